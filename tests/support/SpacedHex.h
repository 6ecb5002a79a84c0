#pragma once
// Bytes as upper-case hex pairs separated by blanks ("03 08 04"), for comparing payloads in
// failure messages that a reader can set beside a byte layout.
#include <string>

namespace qortest {

inline std::string SpacedHex(const std::string& bytes)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty())
            out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

} // namespace qortest
