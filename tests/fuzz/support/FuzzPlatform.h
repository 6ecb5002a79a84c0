#pragma once
// What every fuzz target and the seed writer share: a running platform with a silent log (the
// readers log an assertion for every bad input), and a scratch folder of the process's own for
// the readers that only take a path.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qorfuzz {

// A property every target checks: a broken one stops the run where it broke.
inline void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// The wire format's base-128 varint, for targets that frame the input in records of their own.
inline void AppendVarint(std::string& out, uint64_t value)
{
    while (value >= 0x80) {
        out += char(uint8_t(value) | 0x80);
        value >>= 7;
    }
    out += char(uint8_t(value));
}

// The input's little-endian UTF-16 units up to the first zero, zero-terminated; length gets their
// count. The vector holds size / 2 + 1 units, so a reader running past the text's end stays inside.
inline std::vector<char16_t> Utf16Units(const uint8_t* data, size_t size, size_t& length)
{
    std::vector<char16_t> text(size / 2 + 1, 0);
    for (length = 0; length < size / 2; ++length) {
        const char16_t unit = char16_t(data[2 * length] | data[2 * length + 1] << 8);
        if (!unit)
            break;
        text[length] = unit;
    }
    return text;
}

// Starts the platform once for the process and silences its log.
void StartPlatform();

// <scratch>/name, the scratch folder made on first use (under /dev/shm when there is one) and
// removed when the process exits.
std::string ScratchPath(const std::string& name);
std::u16string ToU16(const std::string& path);

// Replaces the file at path with the bytes; false when it cannot be written whole.
bool WriteFile(const std::string& path, const void* data, size_t size);

} // namespace qorfuzz
