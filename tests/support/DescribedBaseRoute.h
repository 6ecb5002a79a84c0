#pragma once
// A computed route that is only its description, for what reads a route through IBaseRoute (the
// route object adapters): no calculation links, no public-transport part.
#include <Routing/Module/BaseRoute.h>

namespace qortest {

class DescribedBaseRoute : public IBaseRoute {
public:
    // An empty description pointer gives a route not described yet.
    explicit DescribedBaseRoute(pz::shared_ptr<CRouteDescription> description) : m_pDescription(std::move(description)) {}
    bool IsValid() const override { return true; }
    pz::deque<IRCLink*>& GetRouteCalculationLinks() const override { return m_links; }
    IRouteDescription* GetDescription() const override { return m_pDescription.get(); }
    const CPTRoute& GetPTRoute() const override { return m_pt; }

private:
    pz::shared_ptr<CRouteDescription> m_pDescription;
    mutable pz::deque<IRCLink*> m_links;
    CPTRoute m_pt;
};

} // namespace qortest
