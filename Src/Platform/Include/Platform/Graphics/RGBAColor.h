#pragma once
// Four colour bytes. As a 32-bit colour value R is bits 0-7, G 8-15, B 16-23 and alpha 24-31;
// code that writes pixels turns the value into its image's byte order itself.
#include <Platform/Types.h>

namespace pz {

struct RGBAColor {
    byte r = 0;
    byte g = 0;
    byte b = 0;
    byte a = 0;

    RGBAColor() = default;
    RGBAColor(byte red, byte green, byte blue, byte alpha) : r(red), g(green), b(blue), a(alpha) {}
    // From a colour value.
    RGBAColor(uint32 value) : r(byte(value)), g(byte(value >> 8)), b(byte(value >> 16)), a(byte(value >> 24)) {}
    operator uint32() const { return uint32(r) | uint32(g) << 8 | uint32(b) << 16 | uint32(a) << 24; }
};

} // namespace pz
