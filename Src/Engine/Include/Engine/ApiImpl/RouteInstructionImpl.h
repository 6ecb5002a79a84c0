#pragma once
// Stand-in for the engine's route instruction until the route API lands here: an instruction
// holds its route and index and copies them on Assign. Its owner replaces the bodies in this file.
#include <API/RouteInstruction.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/shared_ptr.h>

class CRouteSys;

namespace qorImpl {

class CRouteInstruction : public qor::IRouteInstruction, public pzAlloc {
public:
    // The route object the instruction belongs to (empty when none) and its index in the route.
    virtual void GetValues(pz::shared_ptr<CRouteSys>& route, unsigned& index) const
    {
        route = m_route;
        index = m_index;
    }
    virtual void SetValues(const pz::shared_ptr<CRouteSys>& route, unsigned index)
    {
        m_route = route;
        m_index = index;
    }
    int Assign(const qor::IRouteInstruction& other) override
    {
        const CRouteInstruction* from = dynamic_cast<const CRouteInstruction*>(&other);
        if (!from)
            return -45;
        if (from != this) {
            m_route = from->m_route;
            m_index = from->m_index;
        }
        return 0;
    }

private:
    pz::shared_ptr<CRouteSys> m_route;
    unsigned m_index = 0;
};

} // namespace qorImpl
