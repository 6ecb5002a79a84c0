#pragma once
// Stand-in for the engine's route segment until the route API lands here: it keeps the values the
// route object sets and copies them on Assign. Its owner replaces the bodies in this file.
#include <API/RouteSegment.h>
#include <API/TimeDistance.h>
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Strings/DString.h>

class CRouteSys;

namespace qorImpl {

class CRouteSegment : public qor::IRouteSegment, public pzAlloc {
public:
    CRouteSegment() = default;
    CRouteSegment(const CRouteSegment& other) : qor::IRouteSegment(other) { Copy(other); }
    CRouteSegment& operator=(const CRouteSegment& other)
    {
        Copy(other);
        return *this;
    }

    // leg: the index of the leg; first: the index of its first instruction.
    virtual void SetValues(const pz::shared_ptr<CRouteSys>& route, unsigned leg, const CRectangleGeographicArea& area,
                           bool incursCosts, const pz::StringW& text, unsigned first, const qor::TimeDistance& td)
    {
        m_route = route;
        m_leg = leg;
        m_area.Assign(area);
        m_incursCosts = incursCosts;
        m_text = text;
        m_first = first;
        m_timeDistance = td;
    }
    int Assign(const qor::IRouteSegment& other) override
    {
        const CRouteSegment* from = dynamic_cast<const CRouteSegment*>(&other);
        if (!from)
            return -45;
        Copy(*from);
        return 0;
    }

    pz::shared_ptr<CRouteSys> m_route;
    unsigned m_leg = 0;
    CRectangleGeographicArea m_area;
    bool m_incursCosts = false;
    pz::StringW m_text;
    unsigned m_first = 0;
    qor::TimeDistance m_timeDistance;

private:
    void Copy(const CRouteSegment& other)
    {
        if (this == &other)
            return;
        m_route = other.m_route;
        m_leg = other.m_leg;
        m_area.Assign(other.m_area);
        m_incursCosts = other.m_incursCosts;
        m_text = other.m_text;
        m_first = other.m_first;
        m_timeDistance = other.m_timeDistance;
    }
};

} // namespace qorImpl
