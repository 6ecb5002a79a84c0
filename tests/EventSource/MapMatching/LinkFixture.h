#pragma once
// Matching links built in code: shapes in degrees given as metres north and east of one place,
// in the flat frame the matching geodesy measures in.
#include <EventSource/MapMatching/Link.h>

#include <support/PlatformFixture.h>

#include <cmath>
#include <initializer_list>

namespace linktest {

using namespace esm::mm;

constexpr double kR = 6371010.0;
constexpr double kDeg = 0.017453292519943295;
constexpr double kBaseLat = 48.0;
constexpr double kBaseLon = 11.0;

struct TMetres {
    double north;
    double east;
};

// Degrees.
inline TLatLon At(double north, double east = 0.0)
{
    return TLatLon(kBaseLat + north / kR / kDeg, kBaseLon + east / (kR * std::cos(kBaseLat * kDeg)) / kDeg);
}
// Radians, as positions are.
inline TLatLon Pos(double north, double east = 0.0) { return At(north, east).toRad(); }

inline pz::vector<uint64> Ids(std::initializer_list<uint64> ids)
{
    pz::vector<uint64> v;
    for (uint64 id : ids)
        v.push_back(id);
    return v;
}

inline TLink Link(std::initializer_list<TMetres> shape, uint8 roadType = 3, uint8 oneWay = 0,
                  std::initializer_list<uint64> start = {}, std::initializer_list<uint64> end = {}, uint64 id = 7)
{
    TLink l;
    l.m_linkId = id;
    l.m_roadType = roadType;
    l.m_oneWay = oneWay;
    for (const TMetres& m : shape)
        l.m_points.push_back(At(m.north, m.east));
    l.m_startLinks = Ids(start);
    l.m_endLinks = Ids(end);
    return l;
}

inline pz::shared_ptr<TLink> Shared(const TLink& l) { return pz::make_shared<TLink>(l); }

// Links, paths and shapes live on the platform's heap.
class LinkTest : public qortest::PlatformTest {};

} // namespace linktest
