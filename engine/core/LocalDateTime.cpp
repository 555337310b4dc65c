/*
 * Turns calendar dates into a single count of local seconds since 1970 and back, so that ordering
 * and adding time become plain integer arithmetic. fromFields() is the way in: now() and parse()
 * both build their result with it, and the getters undo it through civilFromDays(). A file-wide
 * test clock, while set, replaces the system clock for now().
 */
#include "engine/core/LocalDateTime.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace engine {

namespace {

std::optional<LocalDateTime> testClock;

// Days from 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's civil algorithms).
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
    // Years are counted from March here, so a leap day comes last and shifts no later month.
    // 1970-01-01 becomes year 1969 with doy 306, and the final subtraction of 719468 brings it to
    // day 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct Civil {
    int64_t y;
    int m, d;
};
Civil civilFromDays(int64_t z) {
    z += 719468;
    // Rounds down for days before year 0 too, which keeps doe within 0..146096.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February were counted with the year before, so they get their year back here.
    return {yoe + era * 400 + (m <= 2), m, d};
}

// Rounds toward minus infinity, where plain / rounds toward zero: floorDiv(-1, 12) is -1, not 0.
int64_t floorDiv(int64_t a, int64_t b) { return (a - ((a % b) + b) % b) / b; }

}  // namespace

LocalDateTime LocalDateTime::fromFields(int year, int month, int day, int hour, int minute, int second) {
    // Months roll into years first, then everything else is a plain count of seconds.
    const int64_t m0 = int64_t{month} - 1;
    const int64_t y = year + floorDiv(m0, 12);
    // Always 1..12: month 0 of 2026 gives m0 = -1, so year 2025 and month 12.
    const int64_t m = m0 - floorDiv(m0, 12) * 12 + 1;
    const int64_t days = daysFromCivil(y, m, 1) + (day - 1);
    return LocalDateTime(days * 86400 + int64_t{hour} * 3600 + int64_t{minute} * 60 + second);
}

LocalDateTime LocalDateTime::now() {
    if (testClock) return *testClock;
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&t, &local);
    return fromFields(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

void LocalDateTime::setTestClock(std::optional<LocalDateTime> fixed) { testClock = fixed; }

// The floor puts a moment before 1970 in its own day: -1 second is day -1, 1969-12-31.
int LocalDateTime::year() const { return static_cast<int>(civilFromDays(floorDiv(seconds_, 86400)).y); }
int LocalDateTime::month() const { return civilFromDays(floorDiv(seconds_, 86400)).m; }
int LocalDateTime::day() const { return civilFromDays(floorDiv(seconds_, 86400)).d; }

std::string LocalDateTime::toString() const {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", year(), month(), day(), hour(), minute(), second());
    return buf;
}

std::optional<LocalDateTime> LocalDateTime::parse(std::string_view text) {
    // Exactly "dddd-dd-dd dd:dd:dd": no signs, blanks or extra characters.
    static constexpr std::string_view kShape = "0000-00-00 00:00:00";
    if (text.size() != kShape.size()) return std::nullopt;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (kShape[i] == '0' ? !digit : text[i] != kShape[i]) return std::nullopt;
    }
    auto num = [&](size_t at, size_t n) {
        int v = 0;
        for (size_t i = at; i < at + n; ++i) v = v * 10 + (text[i] - '0');
        return v;
    };
    const int y = num(0, 4), mo = num(5, 2), d = num(8, 2), h = num(11, 2), mi = num(14, 2), s = num(17, 2);
    // The day has no upper bound here because that depends on the month; the check after
    // fromFields() settles it.
    if (mo < 1 || mo > 12 || d < 1 || h > 23 || mi > 59 || s > 59) return std::nullopt;
    const LocalDateTime t = fromFields(y, mo, d, h, mi, s);
    // An impossible day rolls into a later month and so comes back as a different number: 02-30
    // returns as 2.
    if (t.day() != d) return std::nullopt;  // 2026-02-30 and the like
    return t;
}

}  // namespace engine
