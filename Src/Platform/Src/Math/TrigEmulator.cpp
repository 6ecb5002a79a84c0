// pz::CTrigEmulator. Every lookup is written once over the argument type R (double or float);
// the float overloads run the same steps in single precision.
#include <Platform/Math/TrigEmulator.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#if defined(__has_include)
#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

namespace pz {

// Named, not anonymous: the unity build puts several maths sources into one unit.
namespace trigemu_detail {

constexpr double kPi = 3.14159265358979323846;

// Tables come from the platform heap, whose header sits right in front of the block: ASan would
// take a read of entry -1 for a read of the block. The header is poisoned while the table lives
// so that a read outside the table is reported on either side.
double* AllocTable(int count)
{
    Platform::PPlatformData* data = Platform::GetPlatformDataPtr();
    if (!data || !data->m_pMemMgr)
        return nullptr;
    void* p = data->m_pMemMgr->Malloc(static_cast<unsigned long>(count) * sizeof(double));
    if (p)
        ASAN_POISON_MEMORY_REGION(static_cast<char*>(p) - MemMgr::kHeaderSize, MemMgr::kHeaderSize);
    return static_cast<double*>(p);
}

void FreeTable(double*& table)
{
    if (!table)
        return;
    ASAN_UNPOISON_MEMORY_REGION(reinterpret_cast<char*>(table) - MemMgr::kHeaderSize, MemMgr::kHeaderSize);
    HeapFree(table);
    table = nullptr;
}

template <class R> inline R NaN() { return std::numeric_limits<R>::quiet_NaN(); }

// The split of t at its whole part i = trunc(t): the weights (i + 1 - t) of entry i and (t - i)
// of entry i + 1. Formed from the exact fraction, so that they still sum to 1 where i + 1 is
// not representable in R (large float arguments).
template <class R> struct Split {
    R whole, hi, lo;
    explicit Split(R t) : whole(std::trunc(t)), hi(t - whole), lo(R(1) - hi) {}
};

// Steps of the sine on |x| (the cosine uses them with its own table): entry trunc(t) mod n,
// interpolated towards the next one. The weights are R, the entries stay double.
template <class R> R Periodic(const double* table, int n, R scale, R x, bool interpolate)
{
    R t = (x < 0 ? -x : x) * scale;
    if (!std::isfinite(t))
        return NaN<R>();
    Split<R> s(t);
    // Beyond int the index still wraps exactly: fmod is exact on whole numbers.
    int a = s.whole < R(2147483647.0) ? int(s.whole) % n : int(std::fmod(double(s.whole), double(n)));
    if (!interpolate)
        return R(table[a]);
    int b = a + 1 == n ? 0 : a + 1;
    return R(table[a] * s.lo + table[b] * s.hi);
}

// Arc sine and arc cosine over entries for [-1, 1) in steps of 2/n; end is the value at x = 1,
// where the table has no entry.
template <class R> R ArcOfRatio(const double* table, int n, R x, R end, R outOfDomain, bool interpolate)
{
    if (!(std::fabs(x) <= R(1)))
        return outOfDomain;
    R t = (R(1) + x) * R(n) * R(0.5);
    Split<R> s(t);
    if (s.whole >= R(n) || int(s.whole) >= n)
        return end;
    int i = int(s.whole);
    if (!interpolate)
        return R(table[i]);
    R next = i + 1 < n ? R(table[i + 1]) : end;
    return R(table[i]) * s.lo + next * s.hi;
}

// The tangent over entries for [0, pi/2), mirrored for (pi/2, pi].
template <class R> R Tangent(const double* table, int n, R scale, R x, bool interpolate)
{
    const R pi = R(kPi);
    R r = x > 0 ? x - std::trunc(x / pi) * pi : x + std::trunc(-x / pi + R(1)) * pi;
    if (!(r >= 0 && r <= pi)) {
        // A non-finite angle, or a reduction that rounding left outside [0, pi].
        r = std::fmod(x, pi);
        if (x <= 0)
            r += pi;
        if (!std::isfinite(r))
            return NaN<R>();
    }
    R t = r * scale;
    Split<R> s(t);
    long long i = static_cast<long long>(s.whole); // up to 2n: beyond int for large sizes
    if (std::llabs(i - n) <= 9)
        return std::tan(r);
    if (i < n) {
        if (!interpolate)
            return R(table[i]);
        return R(table[i]) * s.lo + R(table[(i + 1) % n]) * s.hi;
    }
    long long m = 2ll * n - i;
    // The angle pi, where the mirrored neighbour would lie before the table: tan pi = -entry 0.
    if (m <= 0)
        return -R(table[0]);
    if (!interpolate)
        return -R(table[m]);
    return -(R(table[m]) * s.lo + R(table[m - 1]) * s.hi);
}

template <class R> R Cotangent(const double* table, int n, R scale, R x, bool interpolate, R outOfDomain)
{
    R tv = Tangent<R>(table, n, scale, x, interpolate);
    return tv == 0 ? outOfDomain : R(1) / tv;
}

// Entry i + 1000 is atan(i / 10). limit is the largest argument that reads the table.
template <class R> R ArcTangent(const double* e, R x, R limit)
{
    const R half = R(kPi / 2);
    if (x > limit)
        return half;
    if (x < -limit)
        return -half;
    R t = R(10) * x;
    if (t != t)
        return NaN<R>();
    Split<R> s(t);
    R i = s.whole; // |i| <= 10 * limit: compared as R, converted only where small
    if (i >= 1 && i <= 998) {
        int j = int(i) + 1000;
        return R(e[j]) * s.lo + R(e[j + 1]) * s.hi;
    }
    // Here t <= i: the weights of the entries below and at i.
    if (i >= -999 && i <= 0) {
        int j = int(i) + 1000;
        return -s.hi * R(e[j - 1]) + (R(1) + s.hi) * R(e[j]);
    }
    if (i > 1000)
        return s.lo * R(e[CTrigEmulator::kATanEntries - 1]) + s.hi * half;
    if (i < -1000)
        return -s.hi * R(e[0]) + (R(1) + s.hi) * -half;
    // (-100.1, -100] and [99.9, 100.1), where the steps above would read outside the table.
    return i < 0 ? R(e[0]) : R(e[CTrigEmulator::kATanEntries - 1]);
}

template <class R> R ArcTangent2(const double* e, R y, R x, R limit, bool turnUp)
{
    const R half = R(kPi / 2);
    if (x == 0) {
        if (y > 0)
            return half;
        if (y < 0)
            return -half;
        return y == 0 ? R(0) : NaN<R>();
    }
    R c = ArcTangent<R>(e, y / x, limit);
    if (x > 0)
        return c;
    return turnUp || y > 0 ? c + R(kPi) : c - R(kPi);
}

} // namespace trigemu_detail

namespace temu = trigemu_detail;

CTrigEmulator::CTrigEmulator(int flags, int size) : size(size), flags(flags)
{
    int k = size / 360;
    m_AngleScale = k * (180.0 / temu::kPi);
    m_AngleScaleF = static_cast<float>(m_AngleScale);
    m_TanScale = size / (temu::kPi / 2);
}

CTrigEmulator::~CTrigEmulator()
{
    temu::FreeTable(m_pSinTable);
    temu::FreeTable(m_pASinTable);
    temu::FreeTable(m_pCosTable);
    temu::FreeTable(m_pACosTable);
    temu::FreeTable(m_pTanTable);
    temu::FreeTable(m_pATanTable);
}

bool CTrigEmulator::InitializeBuffers()
{
    for (int bit = 0; bit < 12; ++bit) {
        if (!(flags & (1 << bit)))
            continue;
        bool built;
        switch (bit) {
        case 0: built = PopulateSinBuffer(); break;
        case 1: built = PopulateASinBuffer(); break;
        case 2: built = PopulateCosBuffer(); break;
        case 3: built = PopulateACosBuffer(); break;
        // From 0x010 on the bits alternate: tangent, arc tangent.
        default: built = bit % 2 == 0 ? PopulateTanBuffer() : PopulateATanBuffer(); break;
        }
        if (!built)
            return false;
    }
    return true;
}

namespace trigemu_detail {
// Frees the old table and takes a new one of size entries; false for a negative size.
bool Renew(double*& table, int size)
{
    FreeTable(table);
    if (size < 0) {
        System::Assert(false, "invalid array length", ConvertFuncName(__PRETTY_FUNCTION__, __FUNCTION__),
                       __FILE__, __LINE__);
        return false;
    }
    table = AllocTable(size);
    return table != nullptr;
}
} // namespace trigemu_detail

bool CTrigEmulator::PopulateSinBuffer()
{
    if (!temu::Renew(m_pSinTable, size))
        return false;
    int k = size / 360;
    double step = k == 0 ? temu::kPi / 180 : (temu::kPi / 180) / k;
    double angle = 0;
    for (int i = 0; i < size; ++i, angle += step)
        m_pSinTable[i] = std::sin(angle); // entry 0 is sin 0 = 0
    return true;
}

bool CTrigEmulator::PopulateCosBuffer()
{
    if (!temu::Renew(m_pCosTable, size))
        return false;
    int k = size / 360 == 0 ? 1 : size / 360;
    for (int i = 0; i < size; ++i)
        m_pCosTable[i] = std::cos(i * (temu::kPi / 180) / k);
    return true;
}

bool CTrigEmulator::PopulateASinBuffer()
{
    if (!temu::Renew(m_pASinTable, size))
        return false;
    double x = -1;
    for (int i = 0; i < size; ++i, x += 2.0 / size)
        m_pASinTable[i] = std::asin(x);
    return true;
}

bool CTrigEmulator::PopulateACosBuffer()
{
    if (!temu::Renew(m_pACosTable, size))
        return false;
    double x = -1;
    for (int i = 0; i < size; ++i, x += 2.0 / size)
        m_pACosTable[i] = std::acos(x);
    return true;
}

bool CTrigEmulator::PopulateTanBuffer()
{
    if (!temu::Renew(m_pTanTable, size))
        return false;
    double angle = 0;
    for (int i = 0; i < size; ++i, angle += (temu::kPi / 2) / size)
        m_pTanTable[i] = std::tan(angle);
    return true;
}

bool CTrigEmulator::PopulateATanBuffer()
{
    if (!temu::Renew(m_pATanTable, kATanEntries))
        return false;
    m_pATanTable[0] = std::atan(-100.0);
    double x = -99.9;
    for (int i = 1; i < kATanEntries; ++i, x += 0.1)
        m_pATanTable[i] = std::atan(x);
    return true;
}

// ---- Lookups: a missing table answers 0 before anything else.

double CTrigEmulator::sin(double x, bool interpolate) const
{
    const double* t = Sized(m_pSinTable);
    return t ? (x < 0 ? -1 : 1) * temu::Periodic<double>(t, size, m_AngleScale, x, interpolate) : 0;
}

float CTrigEmulator::sin(float x, bool interpolate) const
{
    const double* t = Sized(m_pSinTable);
    return t ? (x < 0 ? -1 : 1) * temu::Periodic<float>(t, size, m_AngleScaleF, x, interpolate) : 0;
}

double CTrigEmulator::cos(double x, bool interpolate) const
{
    const double* t = Sized(m_pCosTable);
    return t ? temu::Periodic<double>(t, size, m_AngleScale, x, interpolate) : 0;
}

float CTrigEmulator::cos(float x, bool interpolate) const
{
    const double* t = Sized(m_pCosTable);
    return t ? temu::Periodic<float>(t, size, m_AngleScaleF, x, interpolate) : 0;
}

double CTrigEmulator::asin(double x, bool interpolate) const
{
    const double* t = Sized(m_pASinTable);
    return t ? temu::ArcOfRatio<double>(t, size, x, temu::kPi / 2, kOutOfDomain, interpolate) : 0;
}

float CTrigEmulator::asin(float x, bool interpolate) const
{
    const double* t = Sized(m_pASinTable);
    return t ? temu::ArcOfRatio<float>(t, size, x, float(temu::kPi / 2), kOutOfDomainF, interpolate) : 0;
}

double CTrigEmulator::acos(double x, bool interpolate) const
{
    const double* t = Sized(m_pACosTable);
    return t ? temu::ArcOfRatio<double>(t, size, x, 0.0, kOutOfDomain, interpolate) : 0;
}

float CTrigEmulator::acos(float x, bool interpolate) const
{
    const double* t = Sized(m_pACosTable);
    return t ? temu::ArcOfRatio<float>(t, size, x, 0.0f, kOutOfDomainF, interpolate) : 0;
}

double CTrigEmulator::tan(double x, bool interpolate) const
{
    const double* t = Sized(m_pTanTable);
    return t ? temu::Tangent<double>(t, size, m_TanScale, x, interpolate) : 0;
}

float CTrigEmulator::tan(float x, bool interpolate) const
{
    const double* t = Sized(m_pTanTable);
    return t ? temu::Tangent<float>(t, size, float(m_TanScale), x, interpolate) : 0;
}

double CTrigEmulator::ctan(double x, bool interpolate) const
{
    const double* t = Sized(m_pTanTable);
    return t ? temu::Cotangent<double>(t, size, m_TanScale, x, interpolate, kOutOfDomain) : 0;
}

float CTrigEmulator::ctan(float x, bool interpolate) const
{
    const double* t = Sized(m_pTanTable);
    return t ? temu::Cotangent<float>(t, size, float(m_TanScale), x, interpolate, kOutOfDomainF) : 0;
}

double CTrigEmulator::atan(double x, bool) const
{
    return m_pATanTable ? temu::ArcTangent<double>(m_pATanTable, x, 2147483647.0) : 0;
}

float CTrigEmulator::atan(float x, bool) const
{
    return m_pATanTable ? temu::ArcTangent<float>(m_pATanTable, x, 2147483648.0f) : 0;
}

double CTrigEmulator::atan2(double y, double x, bool) const
{
    return m_pATanTable ? temu::ArcTangent2<double>(m_pATanTable, y, x, 2147483647.0, false) : 0;
}

float CTrigEmulator::atan2(float y, float x, bool) const
{
    return m_pATanTable ? temu::ArcTangent2<float>(m_pATanTable, y, x, 2147483648.0f, true) : 0;
}

} // namespace pz
