#pragma once
// One instruction (a turn, an arrival) of a computed route. Only what the map view's centring
// needs is declared here; the instruction's operations join with the route API, in their slot
// order.
#include <API/Shared.h>

namespace qor {

class IRouteInstruction : public IShared {
};

} // namespace qor
