#pragma once
// A colour of the API: four bytes red, green, blue, alpha, each 0 to 255. As a 32-bit colour
// value red is bits 0-7 and alpha bits 24-31.
#include <cstdint>

namespace qor {

struct Rgba {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    Rgba() = default;
    Rgba(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) : r(red), g(green), b(blue), a(alpha) {}
    uint32_t Value() const { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24; }
    bool operator==(const Rgba& o) const { return Value() == o.Value(); }
    bool operator!=(const Rgba& o) const { return !(*this == o); }
};

} // namespace qor
