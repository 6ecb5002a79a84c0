#pragma once
// The road ahead as a route's alarm area last collected it for one alarm service: pieces of
// planar polyline (the local half-metre plane of CWGS84Utils) in driving order from the vehicle.
// The alarm service owns it and shares it with the alarm area that fills it.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>

// One link's share of the road ahead.
struct TAlarmRoutePiece {
    int32 length = 0;                    // metres of route the piece covers
    pz::vector<pz::Vec2<int>> points;    // planar units, in driving order
    pz::Envelope<int> box;               // of the points; all zero without a point
};

class IRouteAlarmData : public pzAlloc {
public:
    virtual ~IRouteAlarmData() = default;
    // A new, empty TAlarmRouteData; empty when memory is short.
    static pz::shared_ptr<IRouteAlarmData> Produce();
};

class TAlarmRouteData : public IRouteAlarmData {
public:
    pz::vector<TAlarmRoutePiece> m_pieces;
};

inline pz::shared_ptr<IRouteAlarmData> IRouteAlarmData::Produce()
{
    return pz::make_shared<TAlarmRouteData>();
}
