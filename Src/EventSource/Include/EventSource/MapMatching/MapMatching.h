#pragma once
// The map-matching driver of one matching instance. It takes raw fixes, keeps the raw and match
// states, the candidates and the handlers, and produces the matched position; so far this file
// carries what its neighbours already use: the choice of tuning constants per transport mode.
#include <EventSource/DataTypes/TransportMode.h>
#include <EventSource/MapMatching/MatchConstants.h>

#include <Platform/STL/shared_ptr.h>

namespace esm {
namespace mm {

class MapMatching {
public:
    // A new set on every call: bike for 2, pedestrian for 1, cars for every other mode.
    static pz::shared_ptr<IMatchConstants> BuildProfileConstants(datatypes::ETransportMode mode);
};

} // namespace mm
} // namespace esm
