#pragma once
// What the quadtree tests, fuzz targets and benchmarks share: storage zones over either id form
// with bands given at construction (the stores that own real bands live in later layers), and
// printers for points and envelopes so that a failed comparison shows the coordinates.
#include <QTreeTools/QTreeIdOps.h>
#include <QTreeTools/QTreeZonesDef.h>

#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>

#include <ostream>

namespace qortest {

// Bands from the deepest (band 0) to the top (band 3), each as zone level and last level.
template <class T> class TestZones : public qttools::CQTreeZonesDef<T> {
public:
    TestZones(uint32 z0, uint32 l0, uint32 z1, uint32 l1, uint32 z2, uint32 l2, uint32 z3, uint32 l3)
    {
        this->SetBand(0, z0, l0);
        this->SetBand(1, z1, l1);
        this->SetBand(2, z2, l2);
        this->SetBand(3, z3, l3);
    }
    T BuildID(uint32 c, uint32 r, uint32 l) const override
    {
        if constexpr (sizeof(T) == 8)
            return qttools::TTileIdOps64::BuildID64(c, r, l);
        else
            return qttools::TTileIdOps::BuildID(c, r, l);
    }
    void UnbuildID(T id, uint32& c, uint32& r, uint32& l) const override
    {
        if constexpr (sizeof(T) == 8)
            qttools::TTileIdOps64::UnbuildID64(id, c, r, l);
        else
            qttools::TTileIdOps::UnbuildID(id, c, r, l);
    }
    uint32 GetLevel(T id) const override
    {
        if constexpr (sizeof(T) == 8)
            return qttools::TTileIdOps64::GetLevel64(id);
        else
            return qttools::TTileIdOps::GetLevel(id);
    }
};

// The online caches' bands over 64-bit ids: 11-17, 7-10, 3-6 and 0-2.
inline TestZones<uint64> VolatileCacheZones()
{
    return TestZones<uint64>(11, 17, 7, 10, 3, 6, 0, 2);
}

// Bands inside the 32-bit form's levels 0..12.
inline TestZones<uint32> MapFileZones()
{
    return TestZones<uint32>(9, 12, 6, 8, 2, 5, 0, 1);
}

} // namespace qortest

namespace pz {

template <class T> void PrintTo(const Vec2<T>& v, std::ostream* os)
{
    *os << "(" << v.x << ", " << v.y << ")";
}

template <class T> void PrintTo(const Envelope<T>& e, std::ostream* os)
{
    os->precision(17);
    *os << "(" << e.left << ", " << e.top << ", " << e.right << ", " << e.bottom << ")";
}

} // namespace pz
