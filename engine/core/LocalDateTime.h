#pragma once
// The device's local date and time, to the second, with one text form that parses back
// exactly: "yyyy-MM-dd HH:mm:ss" (a short date, a blank, a long time). Stored reward times use it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class LocalDateTime {
public:
    LocalDateTime() = default;
    // Fields of the local calendar; out-of-range values are normalised (Feb 30 -> Mar 2).
    static LocalDateTime fromFields(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
    // Now, from the system clock in the local time zone, or the test clock when one is set.
    static LocalDateTime now();
    // Fixes now() at a value (tests); nullopt goes back to the system clock.
    static void setTestClock(std::optional<LocalDateTime> fixed);

    // The text form, and its exact inverse; anything else (including impossible dates) is nullopt.
    std::string toString() const;
    static std::optional<LocalDateTime> parse(std::string_view text);

    LocalDateTime addSeconds(int64_t s) const { return LocalDateTime(seconds_ + s); }
    LocalDateTime addDays(int days) const { return addSeconds(int64_t{days} * 86400); }

    int year() const;
    int month() const;
    int day() const;
    int hour() const { return static_cast<int>(floorMod(seconds_, 86400) / 3600); }
    int minute() const { return static_cast<int>(floorMod(seconds_, 3600) / 60); }
    int second() const { return static_cast<int>(floorMod(seconds_, 60)); }

    auto operator<=>(const LocalDateTime&) const = default;

private:
    explicit LocalDateTime(int64_t s) : seconds_(s) {}
    static int64_t floorMod(int64_t a, int64_t b) { return ((a % b) + b) % b; }
    // Seconds of local civil time since 1970-01-01 00:00:00 (a calendar count, not UTC).
    int64_t seconds_ = 0;
};

}  // namespace engine
