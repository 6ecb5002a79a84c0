/*
 * Picks the matching constants for a transport mode: bike and pedestrian have their own set, and
 * any mode without a case gets the car set.
 */
#include <EventSource/MapMatching/MapMatching.h>

namespace esm {
namespace mm {

pz::shared_ptr<IMatchConstants> MapMatching::BuildProfileConstants(datatypes::ETransportMode mode)
{
    switch (mode) {
    case datatypes::ETransportMode_Bike:
        return pz::make_shared<BikeMatchConstants>();
    case datatypes::ETransportMode_Pedestrian:
        return pz::make_shared<PedestrianMatchConstants>();
    default:
        return pz::make_shared<CarMatchConstants>();
    }
}

} // namespace mm
} // namespace esm
