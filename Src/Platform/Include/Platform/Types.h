#pragma once
// Fixed-width names used in the foundation's signatures. `wchar` is one UTF-16 code unit.
#include <cstddef>
#include <cstdint>

typedef char16_t wchar;
typedef std::uint8_t uint8;
typedef std::uint8_t byte;
typedef std::int16_t int16;
typedef std::uint16_t uint16;
typedef std::int32_t int32;
typedef std::uint32_t uint32;
typedef std::int64_t int64;
typedef std::uint64_t uint64;
