#pragma once
// Key and axis names compare without case. ASCII only, as std::tolower in the "C" locale the
// game runs in, but inline: names are looked up many times a frame.
#include <string>
#include <string_view>

namespace engine {

inline char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string lowerKeyName(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = lowerAscii(c);
    return out;
}

}  // namespace engine
