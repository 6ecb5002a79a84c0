#pragma once
// One instruction (a turn, an arrival) of a computed route, and its shareable handle. Only what the
// handle and the map view's centring need is declared here; the instruction's queries join with the
// route API, in their slot order (after Assign).
#include <API/ApiObject.h>

namespace qor {

class IRouteInstruction : public IShared {
public:
    // Takes on the other instruction; -45 (not available) until instructions are made.
    virtual int Assign(const IRouteInstruction& other) { return (void)other, -45; }
};

// Until instructions are made, an empty instruction handle holds null.
class RouteInstruction : public ApiObject<IRouteInstruction, true> {
public:
    RouteInstruction() = default;
    using ApiObject<IRouteInstruction, true>::ApiObject;
};

template <> struct ApiHandle<IRouteInstruction> {
    using type = RouteInstruction;
};

} // namespace qor
