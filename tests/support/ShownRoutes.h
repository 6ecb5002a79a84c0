#pragma once
// Fills a map view's route collection as the application does, through AddRoute: each route is
// appended as the main route unless the settings say otherwise, so that routes shown one after
// the other keep that order.
#include "support/FakeSdk.h"
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/RouteImpl.h>
#include <Engine/ApiImpl/RoutesCollection.h>
#include <Icon/IconContainer.h>

#include <vector>

namespace qortest {

// An SDK whose routes, icons and icon lists are the engine's, so that the collection's copies
// (and GetMapViewRoute's) share the live route and the application's icons.
class RouteCollectionSdk : public FakeSdk {
public:
    int Produce(qor::IRoute*& out) override { return out = new qorImpl::CRoute(), 0; }
    int Produce(qor::IIcon*& out) override { return out = new icon::CIconContainer(), 0; }
    int Produce(qor::IList<qor::IIcon>*& out) override
    {
        return out = new qorImpl::CRoutesCollection::TIconList(), 0;
    }
    using FakeSdk::Produce;
};

// A label icon list holding each icon itself (in a container sharing it), as the application's
// own list would.
inline void FillIcons(qorImpl::CRoutesCollection::TIconList& list, const std::vector<pz::shared_ptr<qor::IIcon>>& icons)
{
    list.RemoveAll();
    for (const pz::shared_ptr<qor::IIcon>& icon : icons)
        list.ToStd().push_back(qor::Image(new icon::CIconContainer(icon), qor::AdoptTag{}));
}

// The collection's result. text null or empty: no label text; icons null: none.
inline int ShowRoute(qorImpl::CRoutesCollection& routes, const pz::shared_ptr<CRouteSys>& route,
                     const char16_t* text = nullptr, const qor::IList<qor::IIcon>* icons = nullptr,
                     qor::RouteRenderSettings settings = qor::RouteRenderSettings(), bool main = true)
{
    if (main)
        settings.options |= qor::RouteRenderSettings::Main;
    const qorImpl::CRoute handle(route);
    const qorImpl::CString label(text ? text : u"", -1);
    return routes.AddRoute(handle, settings, text ? &label : nullptr, icons);
}

// Takes the route out of the collection; -11 when it is not shown.
inline int HideRoute(qorImpl::CRoutesCollection& routes, const pz::shared_ptr<CRouteSys>& route)
{
    return routes.RemoveRoute(qorImpl::CRoute(route));
}

} // namespace qortest
