#pragma once
// Bytes as upper-case hex pairs separated by blanks ("03 08 04"), for comparing payloads in
// failure messages that a reader can set beside a byte layout; and such text back to bytes.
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

// The bytes of hex pairs; blanks between them are skipped, any other character ends the text.
inline std::string BytesOfHex(const std::string& hex)
{
    const auto digit = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    std::string out;
    for (std::size_t i = 0; i < hex.size();) {
        if (hex[i] == ' ') {
            ++i;
            continue;
        }
        const int high = digit(hex[i]), low = i + 1 < hex.size() ? digit(hex[i + 1]) : -1;
        if (high < 0 || low < 0)
            break;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

} // namespace qortest
