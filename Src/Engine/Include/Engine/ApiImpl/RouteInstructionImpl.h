#pragma once
// Stand-in for the engine's route instruction until the route API lands here: an instruction
// names no route. Its owner replaces the bodies in this file.
#include <API/RouteInstruction.h>
#include <Platform/STL/shared_ptr.h>

class CRouteSys;

namespace qorImpl {

class CRouteInstruction : public qor::IRouteInstruction {
public:
    // The route object the instruction belongs to (empty when none) and its index in the route.
    virtual void GetValues(pz::shared_ptr<CRouteSys>& route, unsigned& index) const
    {
        route.reset();
        index = 0;
    }
};

} // namespace qorImpl
