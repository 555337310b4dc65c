/*
 * Reads JSON from files and text within fixed limits, and takes numbers out of it with range
 * checks. A file's bytes are read under a size cap, then the text is checked for nesting depth
 * before the parser gets it; failures on this path are thrown as JsonReadError with a kind and the
 * label of the source. The number readers do not throw for a wrong type or range but return an
 * empty optional, the narrower ones building on the wider ones. The UTF-8 check and the short
 * summary for messages work on their own.
 */
#include "engine/core/JsonRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

namespace engine {

namespace {

// Closes the descriptor however the read ends.
struct Fd {
    int fd;
    ~Fd() {
        // A failed open leaves -1 here, and there is nothing to close.
        if (fd >= 0) ::close(fd);
    }
};

// The deepest nesting of arrays and objects, counted without parsing (brackets inside strings
// do not count). Stops as soon as the limit is passed.
int nestingDepth(std::string_view text, int limit) {
    // Brackets are only counted, not matched, so malformed text gets through here and is left to
    // the parser. For example, [{}] gives 2.
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (const char c : text) {
        if (inString) {
            // The character after a backslash is skipped whatever it is, so an escaped quote does
            // not end the string.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            // The result is then exactly limit + 1, enough for the caller's comparison.
            if (deepest > limit) return deepest;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

void summarise(const Json& j, std::string& out, size_t budget, int depth) {
    // The budget may be overshot by a piece; a size above it is how jsonSummary() learns that
    // something was left out.
    if (out.size() > budget) return;
    if (j.is_array() || j.is_object()) {
        const bool array = j.is_array();
        // Containers at depths 0 to 8 are written out and deeper ones abbreviated, which also
        // bounds the recursion.
        if (depth > 8) {
            out += array ? "[...]" : "{...}";
            return;
        }
        out += array ? '[' : '{';
        bool first = true;
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (out.size() > budget) return;
            if (!first) out += ',';
            first = false;
            // Dumping the key as a JSON value gives it quotes and escapes. The replace handler
            // matters because dump() by default throws on invalid UTF-8.
            if (!array) out += Json(it.key()).dump(-1, ' ', false, Json::error_handler_t::replace) + ':';
            summarise(*it, out, budget, depth + 1);
        }
        out += array ? ']' : '}';
        return;
    }
    std::string s = j.dump(-1, ' ', false, Json::error_handler_t::replace);
    // One character over the budget is kept on purpose: with a budget of 10, a text of 50 is cut
    // to 11, and jsonSummary() then shortens it to 7 and adds the dots.
    if (s.size() > budget) s.resize(budget + 1);
    out += s;
}

}  // namespace

Json parseJsonText(std::string_view text, const std::string& label) { return parseJsonText(text, label, nullptr); }

Json parseJsonText(std::string_view text, const std::string& label, const Json::parser_callback_t& callback) {
    using Kind = JsonReadError::Kind;
    // Checked on the raw text, before any value is built from it.
    if (nestingDepth(text, kMaxJsonDepth) > kMaxJsonDepth)
        throw JsonReadError(Kind::TooDeep, label, "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    try {
        return Json::parse(text.begin(), text.end(), callback);
    } catch (const Json::out_of_range& e) {
        // nlohmann reports a number past the double range (1e309) this way.
        throw JsonReadError(Kind::OutOfRange, label, std::string("a number is out of range: ") + e.what());
    } catch (const Json::exception& e) {
        // The out_of_range handler has to stand before this one, because that type derives from
        // Json::exception and would be caught here as plain bad JSON.
        throw JsonReadError(Kind::NotJson, label, std::string("not valid JSON: ") + e.what());
    }
}

std::string readFileText(const std::filesystem::path& file, size_t maxBytes) {
    using Kind = JsonReadError::Kind;
    const std::string label = file.string();
    auto tooLarge = [&] {
        // Sizes are rounded down to whole units but never shown as 0: a limit of 1.5 MB reads as 1
        // MB, and one of 500 bytes as 1 KB.
        const bool mb = maxBytes >= (1u << 20);
        return JsonReadError(Kind::TooLarge, label,
                             "larger than " +
                                 std::to_string(mb ? maxBytes >> 20 : std::max<size_t>(maxBytes >> 10, 1)) +
                                 (mb ? " MB" : " KB"));
    };
    // Non-blocking, so that opening a FIFO with no writer returns at once and is then refused.
    Fd in{::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (in.fd < 0)
        throw JsonReadError(Kind::Unreadable, label, std::string("cannot be read (") + std::strerror(errno) + ")");
    struct stat st {};
    // Asking the open descriptor rather than the path means that the file checked is the one read.
    if (::fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw JsonReadError(Kind::Unreadable, label, "cannot be read (not a regular file)");
    // Comes before the reserve, so an oversized file costs no memory.
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) throw tooLarge();
    std::string text;
    text.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(in.fd, buf, sizeof buf);
        if (n < 0) {
            // A signal interrupted the read before any data came, so it is simply tried again.
            if (errno == EINTR) continue;
            throw JsonReadError(Kind::Unreadable, label, std::string("cannot be read (") + std::strerror(errno) + ")");
        }
        if (n == 0) break;
        text.append(buf, static_cast<size_t>(n));
        // The file may grow while it is read: the size check above is not enough.
        if (text.size() > maxBytes) throw tooLarge();
    }
    return text;
}

Json readJsonFile(const std::filesystem::path& file, size_t maxBytes) {
    return parseJsonText(readFileText(file, maxBytes), file.string());
}

std::optional<long long> jsonInt64(const Json& j) {
    // The parser stores non-negative integers as unsigned, so they are tested first;
    // is_number_integer() is true for them too. 9223372036854775808 is one past the maximum and
    // comes back empty, as does a number stored as floating point, such as 3.0.
    if (j.is_number_unsigned()) {
        const auto u = j.get<unsigned long long>();
        if (u > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) return std::nullopt;
        return static_cast<long long>(u);
    }
    if (j.is_number_integer()) return j.get<long long>();
    return std::nullopt;
}

std::optional<int> jsonInt(const Json& j) {
    const std::optional<long long> v = jsonInt64(j);
    if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(*v);
}

std::optional<double> jsonDouble(const Json& j) {
    if (!j.is_number()) return std::nullopt;
    // Integers are accepted too, and very large ones are rounded to the nearest double.
    const double d = j.get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

std::optional<float> jsonFloat(const Json& j) {
    const std::optional<double> d = jsonDouble(j);
    // The range test must come before the cast, since converting a double beyond the float range
    // is undefined. 1e39 is refused.
    if (!d || std::fabs(*d) > static_cast<double>(std::numeric_limits<float>::max())) return std::nullopt;
    return static_cast<float>(*d);
}

bool validUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        // n is the number of continuation bytes and cp the code point built so far. For E2 82 AC,
        // n is 2 and cp goes from 0x2 to 0x82 to 0x20AC.
        size_t n = 0;
        unsigned cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            n = 1, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3, cp = c & 0x07;
        } else {
            // A continuation byte with no lead, or a byte from F8 up.
            return false;
        }
        for (size_t k = 1; k <= n; ++k) {
            // The text ends in the middle of a sequence.
            if (i + k >= s.size()) return false;
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        static constexpr unsigned kMin[] = {0, 0x80, 0x800, 0x10000};
        // C0 80 decodes to 0, below the 0x80 that a two-byte form must reach, and is refused.
        if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n + 1;
    }
    return true;
}

std::string jsonSummary(const Json& j, size_t maxChars) {
    std::string out;
    summarise(j, out, maxChars, 0);
    if (out.size() > maxChars) {
        // Makes room for the dots within the limit; with a limit of 3 or less only the dots are
        // left.
        out.resize(maxChars > 3 ? maxChars - 3 : 0);
        out += "...";
    }
    return out;
}

}  // namespace engine
