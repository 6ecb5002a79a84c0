#pragma once
// pz::Fixed<TInt, TFrac>: a signed fixed-point number held as one raw integer (value = raw / 2^TFrac).
// Only Fixed<int,16> is used, as the component type of Vec2 and Envelope. Sums wrap, products round
// toward minus infinity, quotients truncate toward zero, conversion from double rounds half away
// from zero. Nothing here traps: overflow wraps to the low 32 bits, a zero divisor gives 0 and an
// unrepresentable double saturates (NaN gives 0).
#include <Platform/Types.h>

namespace pz {

template <class TInt, int TFrac> class Fixed {
    static_assert(sizeof(TInt) == 4 && TInt(-1) < TInt(0), "the raw value is a signed 32-bit integer");
    static_assert(TFrac > 0 && TFrac < 31, "fractional bits");

public:
    static constexpr int kFracBits = TFrac;
    static constexpr int64 kOne = int64(1) << TFrac;

    constexpr Fixed() : m_raw(0) {}
    constexpr explicit Fixed(int n) : m_raw(Wrap(uint64(uint32(n)) << TFrac)) {}
    explicit Fixed(double d) : m_raw(RawFromDouble(d)) {}
    explicit Fixed(float f) : m_raw(RawFromDouble(double(f))) {}

    static constexpr Fixed FromRaw(TInt raw)
    {
        Fixed f;
        f.m_raw = raw;
        return f;
    }
    constexpr TInt Raw() const { return m_raw; }

    double ToDouble() const { return double(m_raw) / double(kOne); }
    float ToFloat() const { return float(ToDouble()); }
    explicit operator double() const { return ToDouble(); }
    explicit operator float() const { return ToFloat(); }

    constexpr Fixed operator+(Fixed b) const { return FromRaw(Wrap(uint64(uint32(m_raw)) + uint32(b.m_raw))); }
    constexpr Fixed operator-(Fixed b) const { return FromRaw(Wrap(uint64(uint32(m_raw)) - uint32(b.m_raw))); }
    constexpr Fixed operator-() const { return FromRaw(Wrap(uint64(0) - uint32(m_raw))); }
    // The full 64-bit product, then an arithmetic shift: rounds toward minus infinity.
    constexpr Fixed operator*(Fixed b) const { return FromRaw(Wrap(uint64((int64(m_raw) * b.m_raw) >> TFrac))); }
    // The dividend widened before scaling, so every dividend in range is exact; truncates toward zero.
    constexpr Fixed operator/(Fixed b) const
    {
        return b.m_raw == 0 ? Fixed() : FromRaw(Wrap(uint64(int64(m_raw) * kOne / b.m_raw)));
    }

    Fixed& operator+=(Fixed b) { return *this = *this + b; }
    Fixed& operator-=(Fixed b) { return *this = *this - b; }
    Fixed& operator*=(Fixed b) { return *this = *this * b; }
    Fixed& operator/=(Fixed b) { return *this = *this / b; }

    constexpr bool operator==(Fixed b) const { return m_raw == b.m_raw; }
    constexpr bool operator!=(Fixed b) const { return m_raw != b.m_raw; }
    constexpr bool operator<(Fixed b) const { return m_raw < b.m_raw; }
    constexpr bool operator<=(Fixed b) const { return m_raw <= b.m_raw; }
    constexpr bool operator>(Fixed b) const { return m_raw > b.m_raw; }
    constexpr bool operator>=(Fixed b) const { return m_raw >= b.m_raw; }

    // Two's complement absolute value: the most negative value stays itself.
    constexpr Fixed Abs() const { return m_raw < 0 ? -*this : *this; }
    // raw / 2 truncated toward zero, the same as dividing by 2.0.
    constexpr Fixed Half() const { return FromRaw(m_raw / 2); }

private:
    static constexpr TInt Wrap(uint64 v) { return TInt(uint32(v)); }
    static TInt RawFromDouble(double d)
    {
        const double v = d * double(kOne);
        if (!(v == v))
            return 0;
        const double r = v > 0 ? v + 0.5 : v - 0.5;
        if (r >= 2147483647.0)
            return TInt(2147483647);
        if (r <= -2147483648.0)
            return TInt(-2147483647 - 1);
        return TInt(r);
    }

    TInt m_raw;
};

template <class TInt, int TFrac> constexpr Fixed<TInt, TFrac> abs(Fixed<TInt, TFrac> v) { return v.Abs(); }

} // namespace pz
