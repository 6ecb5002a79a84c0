#pragma once
// pz::CTrigEmulator: sine, cosine, tangent, cotangent, arc sine, arc cosine and arc tangent read
// from precomputed tables of doubles, with or without linear interpolation between neighbours.
// The caller picks the tables and their size at construction and builds them with one call.
#include <Platform/Alloc/MemMgr.h>

namespace pz {

class CTrigEmulator : public pzAlloc {
public:
    // Bits of flags, tried in this order by InitializeBuffers: 0x001 sine, 0x002 arc sine,
    // 0x004 cosine, 0x008 arc cosine, then tangent and arc tangent in turn (0x010 to 0x800). A
    // table named by several set bits is built once per bit, each build replacing the last.

    // Entries of the arc-tangent table, whatever the size: atan(-100 + i/10).
    static constexpr int kATanEntries = 2000;
    // What the arc sine and arc cosine give outside [-1, 1] (and for NaN), and the cotangent of
    // a zero tangent; the float overloads give the same value rounded to float.
    static constexpr double kOutOfDomain = 2147483647.0;
    static constexpr float kOutOfDomainF = 2147483648.0f;

    // Stores both and the scales; builds nothing. size entries of the sine, arc-sine, cosine,
    // arc-cosine and tangent tables; a size below 360 makes every sine and cosine entry 0.
    CTrigEmulator(int flags, int size);
    ~CTrigEmulator();
    CTrigEmulator(const CTrigEmulator&) = delete;
    CTrigEmulator& operator=(const CTrigEmulator&) = delete;

    // Builds the tables flags asks for, in bit order; false at the first build that fails (the
    // tables built before it stay).
    bool InitializeBuffers();

    // Each frees its table, takes a new one from the platform heap and fills it; false (table
    // null) when the heap refuses the block or, for the size-dependent ones, the size is negative.
    bool PopulateSinBuffer();
    bool PopulateASinBuffer();
    bool PopulateCosBuffer();
    bool PopulateACosBuffer();
    bool PopulateTanBuffer();
    bool PopulateATanBuffer();

    // Lookups, in radians. A lookup whose table is missing (never built, refused, or a size of 0)
    // answers 0 whatever the argument; a NaN or infinite angle answers NaN. Angles too large for
    // an int index keep wrapping the sine and cosine tables exactly.
    double sin(double x, bool interpolate) const;
    float sin(float x, bool interpolate) const;
    double cos(double x, bool interpolate) const;
    float cos(float x, bool interpolate) const;
    // x = 1, and the last interval when interpolating, use the exact end value (pi/2, 0).
    double asin(double x, bool interpolate) const;
    float asin(float x, bool interpolate) const;
    double acos(double x, bool interpolate) const;
    float acos(float x, bool interpolate) const;
    // Within 9 entries of pi/2 the library tangent of the reduced angle.
    double tan(double x, bool interpolate) const;
    float tan(float x, bool interpolate) const;
    // 1 / tan, or kOutOfDomain where the tangent is exactly 0.
    double ctan(double x, bool interpolate) const;
    float ctan(float x, bool interpolate) const;
    // Always interpolated. Arguments in (-100.1, -100] and [99.9, 100.1) give the nearest entry
    // (atan(-100), atan(99.9)); beyond +-2147483647 the limits +-pi/2.
    double atan(double x, bool interpolate) const;
    float atan(float x, bool interpolate) const;
    // The double overload answers in [-pi, pi), the float one in (-pi/2, 3pi/2).
    double atan2(double y, double x, bool interpolate) const;
    float atan2(float y, float x, bool interpolate) const;

private:
    double* m_pSinTable = nullptr;
    double* m_pASinTable = nullptr;
    double* m_pCosTable = nullptr;
    double* m_pACosTable = nullptr;
    double* m_pTanTable = nullptr;
    double* m_pATanTable = nullptr;
    int size;
    int flags;
    double m_AngleScale;   // entries per radian of the sine and cosine tables
    float m_AngleScaleF;
    double m_TanScale;     // entries per radian of the tangent table

    // The size-dependent table, or null when it is missing or has no entries.
    const double* Sized(const double* table) const { return size > 0 ? table : nullptr; }
};

} // namespace pz
