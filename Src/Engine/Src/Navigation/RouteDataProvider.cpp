/*
 * Puts one route on the map views, either as a path of layers or as a range polygon in a marker
 * collection. Init picks the kind from the route's preferences and makes the data providers; it
 * has to succeed before AddToMapView shows anything. Each view has a state with its layer ids,
 * which AddToMapView brings in line with the current render settings and RemoveFromMapView takes
 * down. Navigation events reach the geometry and traffic providers through listeners, and the
 * travelled layer is added to the views for navigation. The route is held weakly, so methods lock
 * it before they use it.
 */
#include <Engine/Navigation/RouteDataProviderSys.h>

#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/MarkerCollectionImpl.h>
#include <Engine/ApiImpl/MarkerImpl.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/PathImpl.h>
#include <Engine/ApiImpl/RoutesCollection.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/Navigation/NavigationSys.h>
#include <Routing/Description/RouteDescriptionImpl.h>
#include <Routing/RoutingEngine.h>

#include <Platform/IO/Log.h>
#include <Platform/STL/stl_algo.h>

#include <cstdio>

namespace {

#define ROUTE_PROVIDER_LOG pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "SDK")

// Range results without a colour of their own take these in turn, whichever route they belong to.
int nRangeResultCurrentColorIndex = 0;

// The lowest byte is the first component and the highest the last: 0x40302010 gives Rgba(0x10,
// 0x20, 0x30, 0x40).
qor::Rgba RouteProviderColor(uint32 value)
{
    return qor::Rgba(uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24));
}

// Null while there is no navigation service, so callers have to check the result.
CNavigationSys* RouteProviderNavigation()
{
    qorImpl::CNavigationService* service = qorImpl::SDK::GetNavigationService();
    return service ? service->GetNavigationSys() : nullptr;
}

} // namespace

const uint32 CRouteDataProvider::kRangeResultColors[6] = {0x501ee6b4, 0x50d2aaff, 0x50e6aa00,
                                                          0x5080ffff, 0x50ffaaaa, 0x5078a0ff};

// Returns the colour at the index and moves on; after index 5 it starts at 0 again. The 6 has to
// match the size of the table.
uint32 CRouteDataProvider::NextRangeResultColor()
{
    const uint32 color = kRangeResultColors[nRangeResultCurrentColorIndex];
    nRangeResultCurrentColorIndex = (nRangeResultCurrentColorIndex + 1) % 6;
    return color;
}

// The range collection is owned through a bare pointer and has to be deleted by hand. Clearing the
// states does not take layers off the views; that is the work of RemoveFromAllMapViews, which
// needs the states.
CRouteDataProvider::~CRouteDataProvider()
{
    delete m_rangeCollection;
    m_rangeCollection = nullptr;
    m_states.clear();
    m_turnArrows.reset();
    m_waypoints.reset();
    m_traffic.reset();
    m_geometry.reset();
}

// The caller owns the result. A producer set in the seam takes the place of the normal provider,
// and a null route gives null.
CRouteDataProvider* IRouteDataProvider::Produce(const CRouteSys* route)
{
    if (!route)
        return nullptr;
    const CRouteDataProvider::TProducer& produce = CRouteDataProvider::ProducerSeam();
    if (produce)
        return produce(route);
    // The provider holds the route weakly; the route is always held by a shared pointer.
    return new CRouteDataProvider(const_cast<CRouteSys*>(route)->shared_from_this());
}

// A route that no longer exists counts as no range.
bool CRouteDataProvider::IsRange() const
{
    const pz::shared_ptr<CRouteSys> route = m_route.lock();
    return route && route->GetPreferences().GetRouteResultType() == 1;
}

// ---------------------------------------------------------------------------------------------
// Init and updates

bool CRouteDataProvider::Init()
{
    const pz::shared_ptr<CRouteSys> route = m_route.lock();
    const CRoutingEngine* engine = route ? route->GetRoutingEngine() : nullptr;
    const pz::deque<TLinkPathData>* links = engine ? engine->GetPathLinkObj() : nullptr;
    // A route without links has neither a path nor a range to show, so nothing is made for it.
    if (!links || links->empty())
        return false;
    switch (route->GetPreferences().GetRouteResultType()) {
    case 0:
        return InitPath(route);
    case 1:
        return InitRange(route);
    default:
        return false;
    }
}

// Makes the four path providers the first time and refreshes them on later calls. They are kept
// and not replaced, because the layers the views already have were created from them and the
// navigation listeners are registered under their addresses.
bool CRouteDataProvider::InitPath(const pz::shared_ptr<CRouteSys>& route)
{
    // A draft succeeds without providers; AddToMapView then shows nothing for it.
    if (route->GetPreferences().GetResultDetails() == 1)
        return true;
    if (m_geometry) {
        // The index is rebuilt before the flush, so that what is loaded again afterwards comes
        // from the new index.
        m_geometry->BuildQtree();
        m_geometry->FlushData();
        m_geometry->ResetGPSLinkInfo();
    } else {
        m_geometry = pz::make_shared<CRouteGeometryDataProvider>(route);
        if (!m_geometry || !m_geometry->Init())
            return false;
    }
    if (m_traffic) {
        m_traffic->BuildQtree();
        m_traffic->FlushData();
    } else {
        m_traffic = pz::make_shared<CRouteTrafficGeometryDataProvider>(route);
        if (!m_traffic)
            return false;
        m_traffic->Init(8, 8);
        m_traffic->BuildQtree();
    }
    if (!InitWaypoints(route))
        return false;
    if (m_turnArrows) {
        // Flushes, forgets the arrows and empties the tile index.
        m_turnArrows->ResetArrows();
    } else {
        // A new provider makes its own turn points over the route.
        m_turnArrows = pz::make_shared<CTurnArrowsDataProvider>(route);
        if (!m_turnArrows)
            return false;
        m_turnArrows->Init(8, 7);
    }
    // Only views that show a label have a label provider.
    for (auto& entry : m_states)
        if (entry.second.m_labelProvider) {
            entry.second.m_labelProvider->CheckSiblingsConfig(true);
            entry.second.m_labelProvider->FlushData();
        }
    return true;
}

// Shared by path and range; the second call only refreshes.
bool CRouteDataProvider::InitWaypoints(const pz::shared_ptr<CRouteSys>& route)
{
    if (m_waypoints) {
        m_waypoints->BuildQtree();
        m_waypoints->FlushData();
        return true;
    }
    m_waypoints = pz::make_shared<CRouteWaypointsDataProvider>(route);
    if (!m_waypoints)
        return false;
    m_waypoints->Init(8, 4);
    m_waypoints->BuildQtree();
    return true;
}

// Builds the polygon from the raw geometry of the description's first link. The old collection
// stays in place until a new one exists, so a failure before that changes nothing, while a failure
// to fill the new one leaves no collection at all.
bool CRouteDataProvider::InitRange(const pz::shared_ptr<CRouteSys>& route)
{
    const CRouteDescription* description = route->GetDescription();
    if (!description)
        return false;
    IRDIterRLEx first = description->beginRLEx(0, 1, 0);
    if (first == description->endRLEx(IRouteDescription::kRLExWholeRoute))
        return false;

    char name[64];
    // The address of the route keeps the names of routes that exist at the same time apart.
    std::snprintf(name, sizeof(name), "__RANGE_ROUTE__RESULT_%p__", static_cast<const void*>(route.get()));
    const qorImpl::CString named(name, -1);
    qorImpl::CMarkerCollection* collection = qorImpl::CMarkerCollection::Produce(qor::MT_Polygon, &named);
    if (!collection)
        return false;
    // The views hold the old polygon by its core: it leaves them with the collection it replaces,
    // and the next AddToMapView shows the new one.
    if (m_rangeCollection)
        for (auto& entry : m_states) {
            qorImpl::CMapViewMarkerCollections& shown = entry.first->MarkerCollections();
            const int index = shown.IndexOf(*m_rangeCollection);
            if (index >= 0)
                shown.RemoveCollection(index);
        }
    // The views have let go of the old collection by now; deleting it earlier would leave the
    // search above with a dangling reference.
    delete m_rangeCollection;
    m_rangeCollection = collection;

    qorImpl::CPath::TCoordinateList coordinates;
    bool filled = true;
    // After the first failed append the remaining vertices are not appended, and the check below
    // keeps the incomplete polygon out of the collection.
    for (const ICoordinate* vertex : first->GetGeometryRaw())
        filled = filled && coordinates.AppendItem(
                               qorImpl::CCoordinates(vertex->GetLatitude(), vertex->GetLongitude(), -32640.0)) >= 0;
    qorImpl::CMarker marker;
    if (!filled || marker.SetCoordinates(coordinates, 0) != 0 || m_rangeCollection->AddMarker(marker, -1) < 0) {
        delete m_rangeCollection;
        m_rangeCollection = nullptr;
        return false;
    }
    return InitWaypoints(route);
}

// Refreshes geometry, labels and traffic after a change of the route's shape. Waypoints are not
// included and have their own update. The layers stay on the views.
void CRouteDataProvider::UpdateGeometry()
{
    if (m_geometry) {
        m_geometry->BuildQtree();
        m_geometry->FlushData();
        m_geometry->ResetGPSLinkInfo();
    }
    for (auto& entry : m_states)
        if (entry.second.m_labelProvider) {
            entry.second.m_labelProvider->CheckSiblingsConfig(true);
            entry.second.m_labelProvider->FlushData();
        }
    UpdateTraffic();
}

void CRouteDataProvider::UpdateWaypoints()
{
    if (m_waypoints) {
        m_waypoints->BuildQtree();
        m_waypoints->FlushData();
    }
}

// Does nothing for a range or a draft, which have no traffic provider.
void CRouteDataProvider::UpdateTraffic()
{
    if (m_traffic) {
        m_traffic->BuildQtree();
        m_traffic->FlushData();
    }
}

// ---------------------------------------------------------------------------------------------
// Views

const CRouteDataProvider::TRouteState* CRouteDataProvider::GetState(const qorImpl::CMapView* view) const
{
    // Null means the view has no state. The cast only serves the key type; the view is not
    // changed.
    const auto found = m_states.find(const_cast<qorImpl::CMapView*>(view));
    return found == m_states.end() ? nullptr : &found->second;
}

// Adds an empty state the first time a view is seen, so the log line appears once per stay on a
// view. The reference must not be used after RemoveFromMapView, which erases the entry.
CRouteDataProvider::TRouteState& CRouteDataProvider::StateOf(qorImpl::CMapView* view)
{
    auto found = m_states.find(view);
    if (found != m_states.end())
        return found->second;
    ROUTE_PROVIDER_LOG.LogA("<%s><%s> Add to map service %p", "SDK", "AddToMapView", static_cast<void*>(view));
    return m_states.insert(pz::make_pair(view, TRouteState())).first->second;
}

// A negative id from the view becomes 0, the mark for no layer, so the next AddToMapView tries
// again.
uint64 CRouteDataProvider::CreateLayer(qorImpl::CMapView* view, const ILayerCustomization& customization)
{
    const long id = view->CreateLayer(customization, -1);
    return id < 0 ? 0 : uint64(id);
}

// Sets the caller's id to 0 so that a second call does nothing. Whoever still needs the id has to
// copy it first.
void CRouteDataProvider::RemoveLayer(qorImpl::CMapView* view, uint64& id)
{
    if (id == 0)
        return;
    view->RemoveLayer((unsigned long)id);
    id = 0;
}

// Acts only on a difference: a wanted layer that exists is left alone, and so is an unwanted one
// that does not.
void CRouteDataProvider::KeepLayer(qorImpl::CMapView* view, uint64& id, bool wanted,
                                   const ILayerCustomization& customization)
{
    if (wanted && id == 0)
        id = CreateLayer(view, customization);
    else if (!wanted)
        RemoveLayer(view, id);
}

// Can be called again for the same view to apply new settings. The checks come before StateOf, so
// a view gets no state while there is nothing to show. Of the flags, bit 1 reloads the ahead and
// arrow layers that already exist and bit 2 the label.
void CRouteDataProvider::AddToMapView(qorImpl::CMapView* view, unsigned flags)
{
    const pz::shared_ptr<CRouteSys> route = m_route.lock();
    if (!view || !route)
        return;
    if (route->GetPreferences().GetRouteResultType() == 1) {
        if (m_rangeCollection)
            AddRange(view, StateOf(view));
        return;
    }
    // A draft, or a route whose providers could not be made, has nothing to show.
    if (route->GetPreferences().GetResultDetails() == 1 || !m_geometry || !m_traffic || !m_waypoints || !m_turnArrows)
        return;
    AddPath(view, StateOf(view), flags);
}

// Compares the settings with what the view has and creates or removes the difference. It relies on
// AddToMapView having checked the geometry, traffic, waypoint and arrow providers, which are used
// here without a test.
void CRouteDataProvider::AddPath(qorImpl::CMapView* view, TRouteState& state, unsigned flags)
{
    const pz::shared_ptr<CRouteSys> route = m_route.lock();
    qorImpl::CRoutesCollection& routes = *view->RoutesCollection();
    const bool main = routes.IsMainRoute(route.get());
    const bool labelled = routes.HasLabel(route.get());
    const pz::shared_ptr<const qor::RouteRenderSettings> held = routes.GetRenderSettings(route.get());
    const qor::RouteRenderSettings settings = held ? *held : qor::RouteRenderSettings();
    const bool highlights = settings.Has(qor::RouteRenderSettings::ShowHighlights);

    // The ahead layer's type name and customisation depend on the main state and the highlights.
    if (state.m_ahead && (state.m_wasMainRoute != main || state.m_highlights != highlights))
        RemoveLayer(view, state.m_ahead);
    else if (state.m_ahead && (flags & 1))
        m_geometry->FlushData();
    // Reached with no id on the first call, after the removal above and after an earlier creation
    // that failed.
    if (!state.m_ahead)
        state.m_ahead = CreateLayer(view, m_geometry->ChooseCustomization(highlights, false));

    CNavigationSys* navigation = RouteProviderNavigation();
    // Only the route being navigated gets a travelled part at this point.
    if (!state.m_travelled && navigation && navigation->GetRoutePtr().get() == route.get())
        state.m_travelled = CreateLayer(view, m_geometry->ChooseCustomization(highlights, true));

    // The provider is notified only when the layer appears or goes, not on calls that leave it as
    // it was.
    const bool traffic = settings.Has(qor::RouteRenderSettings::ShowTraffic);
    if (traffic && !state.m_traffic) {
        state.m_traffic = CreateLayer(view, *m_traffic);
        m_traffic->NotifyRouteTrafficLayerVisibilityChanged();
    } else if (!traffic && state.m_traffic) {
        RemoveLayer(view, state.m_traffic);
        m_traffic->NotifyRouteTrafficLayerVisibilityChanged();
    }

    KeepLayer(view, state.m_waypoints, settings.Has(qor::RouteRenderSettings::ShowWaypoints), *m_waypoints);

    const bool arrows = settings.Has(qor::RouteRenderSettings::ShowTurnArrows);
    // Only an existing arrow layer is flushed; one created by the next step has nothing to reload.
    if (arrows && state.m_turnArrows && (flags & 1))
        m_turnArrows->FlushData();
    KeepLayer(view, state.m_turnArrows, arrows, *m_turnArrows);

    // Without a label both provider and layer go. A missing layer or a change of the main route
    // makes the layer anew, keeping a provider that exists. Otherwise only flag 2 has an effect.
    if (!labelled) {
        state.m_labelProvider.reset();
        RemoveLayer(view, state.m_label);
    } else if (!state.m_label || state.m_wasMainRoute != main) {
        if (!state.m_labelProvider) {
            state.m_labelProvider = pz::make_shared<CRouteLabelDataProvider>(route);
            if (state.m_labelProvider) {
                state.m_labelProvider->Init(8, 10);
                state.m_labelProvider->BuildQtree();
            }
        } else {
            state.m_labelProvider->CheckSiblingsConfig(false);
            state.m_labelProvider->FlushData();
        }
        RemoveLayer(view, state.m_label);
        if (state.m_labelProvider)
            state.m_label = CreateLayer(view, *state.m_labelProvider);
    } else if (flags & 2) {
        // The provider needs no test: a label layer is created only from one, and both are dropped
        // together.
        state.m_labelProvider->FlushData();
    }

    // Stored last, because the ahead layer and the label above are compared with the values of the
    // previous call.
    state.m_wasMainRoute = main;
    state.m_highlights = highlights;
}

// The fill colour comes from the settings, else from the inner line colour, else from the rotating
// table; 0 counts as not set. AddToMapView makes sure the collection exists.
void CRouteDataProvider::AddRange(qorImpl::CMapView* view, TRouteState& state)
{
    const pz::shared_ptr<CRouteSys> route = m_route.lock();
    const pz::shared_ptr<const qor::RouteRenderSettings> held =
        view->RoutesCollection()->GetRenderSettings(route.get());
    const qor::RouteRenderSettings settings = held ? *held : qor::RouteRenderSettings();
    uint32 color = settings.fillColor.Value();
    // The line colour keeps its lower three bytes and gets 0x50 on top: 0xFF102030 becomes
    // 0x50102030.
    if (color == 0 && settings.innerColor.Value() != 0)
        color = (settings.innerColor.Value() & 0x00FFFFFFu) | 0x50000000u;
    if (color == 0)
        color = NextRangeResultColor();

    const qor::Image none(qor::kNoImageId);
    qor::MarkerCollectionRenderSettings marker(none, 0x7FFFFFFF, none, 50, none, 300, none);
    // A line without a colour of its own takes the fill colour, including its top byte.
    marker.polylineInnerColor = settings.innerColor.Value() ? settings.innerColor : RouteProviderColor(color);
    marker.polylineOuterColor = settings.outerColor.Value() ? settings.outerColor : RouteProviderColor(color);
    marker.polygonFillColor = RouteProviderColor(color);
    marker.polylineInnerSizeMM = settings.innerSizeMM;
    marker.polylineOuterSizeMM = settings.outerSizeMM;

    qorImpl::CMapViewMarkerCollections& collections = view->MarkerCollections();
    // A collection the view already has only gets the new settings, so it is not added twice.
    const int index = collections.IndexOf(*m_rangeCollection);
    if (index < 0)
        collections.AddCollection(*m_rangeCollection, marker);
    else
        collections.SetRenderSettings(index, marker);

    // The waypoint provider can be missing here: InitRange sets the collection before it makes the
    // waypoints, and that last step may fail.
    if (m_waypoints)
        KeepLayer(view, state.m_waypoints, settings.Has(qor::RouteRenderSettings::ShowWaypoints), *m_waypoints);
}

// Undoes AddToMapView and the travelled layer for one view; a view without a state is ignored.
void CRouteDataProvider::RemoveFromMapView(qorImpl::CMapView* view)
{
    const auto found = m_states.find(view);
    if (found == m_states.end())
        return;
    ROUTE_PROVIDER_LOG.LogA("<%s><%s> Remove from map service %p", "SDK", __func__, static_cast<void*>(view));
    TRouteState& state = found->second;
    if (!IsRange()) {
        RemoveLayer(view, state.m_ahead);
        RemoveLayer(view, state.m_travelled);
        // Remembered first, because RemoveLayer sets the id to 0 and the notification is meant
        // only for a layer that was there.
        const bool traffic = state.m_traffic != 0;
        RemoveLayer(view, state.m_traffic);
        if (traffic && m_traffic)
            m_traffic->NotifyRouteTrafficLayerVisibilityChanged();
        RemoveLayer(view, state.m_waypoints);
        RemoveLayer(view, state.m_turnArrows);
        RemoveLayer(view, state.m_label);
    } else {
        if (m_rangeCollection) {
            qorImpl::CMapViewMarkerCollections& collections = view->MarkerCollections();
            const int index = collections.IndexOf(*m_rangeCollection);
            if (index >= 0)
                collections.RemoveCollection(index);
        }
        RemoveLayer(view, state.m_waypoints);
    }
    // Comes last: state refers into this entry.
    m_states.erase(found);
}

void CRouteDataProvider::RemoveFromAllMapViews()
{
    // Each call erases the first entry, which ends the loop. A range loop would go on with an
    // iterator to the erased entry.
    while (!m_states.empty())
        RemoveFromMapView(m_states.begin()->first);
}

// ---------------------------------------------------------------------------------------------
// Navigation

void CRouteDataProvider::CreateTravelledLayers(const char* function, bool flush)
{
    // Gives each view without a travelled layer one. The callers have checked the geometry
    // provider. The function name is only for the log, so that it shows the public method that was
    // called.
    const pz::shared_ptr<CRouteSys> route = m_route.lock();
    for (auto& entry : m_states) {
        TRouteState& state = entry.second;
        if (state.m_travelled)
            continue;
        const pz::shared_ptr<const qor::RouteRenderSettings> held =
            entry.first->RoutesCollection()->GetRenderSettings(route.get());
        // Without render settings the highlights count as shown.
        const bool highlights = held ? held->Has(qor::RouteRenderSettings::ShowHighlights) : true;
        state.m_travelled = CreateLayer(entry.first, m_geometry->ChooseCustomization(highlights, true));
        ROUTE_PROVIDER_LOG.LogA("<%s><%s> Create %llu traveled geometry layer", "SDK", function,
                                (unsigned long long)state.m_travelled);
        if (flush)
            m_geometry->FlushData();
    }
}

// Adds listeners for geometry and traffic and the travelled layers. Needs the geometry provider,
// so it does nothing for a range, a draft or before Init. The link information of an earlier drive
// is reset before new events can arrive.
void CRouteDataProvider::RegisterToNavigationEvents()
{
    if (!m_geometry)
        return;
    m_geometry->ResetGPSLinkInfo();
    if (CNavigationSys* navigation = RouteProviderNavigation()) {
        // Held weakly: a listener the navigation keeps must not keep a provider of a route gone.
        const pz::weak_ptr<CRouteGeometryDataProvider> geometry = m_geometry;
        // The provider's address is the key under which UnregisterFromNavigationEvents removes the
        // listener.
        navigation->AddNavigationEventsListener(CNavigationSys::MakeEventsListener(
            m_geometry.get(),
            [geometry](TNavigationEvents event, std::shared_ptr<qor::sense::IPosition> position, unsigned value) {
                if (const pz::shared_ptr<CRouteGeometryDataProvider> held = geometry.lock())
                    held->NavigationEventsListener(int(event), position, value);
            }));
        if (m_traffic) {
            const pz::weak_ptr<CRouteTrafficGeometryDataProvider> traffic = m_traffic;
            navigation->AddNavigationEventsListener(CNavigationSys::MakeEventsListener(
                m_traffic.get(),
                [traffic](TNavigationEvents event, std::shared_ptr<qor::sense::IPosition> position, unsigned value) {
                    if (const pz::shared_ptr<CRouteTrafficGeometryDataProvider> held = traffic.lock())
                        held->NavigationEventsListener(int(event), position, value);
                }));
        }
    }
    CreateTravelledLayers(__func__, true);
}

// Reverses RegisterToNavigationEvents: listeners first, so that they get no more events, then the
// travelled layers. The layers are removed even when there is no navigation.
void CRouteDataProvider::UnregisterFromNavigationEvents()
{
    if (!m_geometry)
        return;
    m_geometry->ResetGPSLinkInfo();
    if (CNavigationSys* navigation = RouteProviderNavigation()) {
        navigation->RemoveNavigationEventsListener(m_geometry.get());
        if (m_traffic)
            navigation->RemoveNavigationEventsListener(m_traffic.get());
    }
    for (auto& entry : m_states) {
        TRouteState& state = entry.second;
        if (!state.m_travelled)
            continue;
        // Copied for the log, since RemoveLayer sets the state's id to 0.
        const uint64 id = state.m_travelled;
        RemoveLayer(entry.first, state.m_travelled);
        ROUTE_PROVIDER_LOG.LogA("<%s><%s> Remove %llu traveled geometry layer", "SDK", __func__,
                                (unsigned long long)id);
        m_geometry->FlushData();
    }
}

// Returns -15 without a geometry provider, otherwise the provider's own result. The travelled
// layers are created without a flush here, unlike at registration.
int CRouteDataProvider::SetNavigationPresentation()
{
    if (!m_geometry)
        return -15;
    CreateTravelledLayers(__func__, false);
    return m_geometry->SetNavigationPresentation();
}

// ---------------------------------------------------------------------------------------------
// Turn arrows and traffic

void CRouteDataProvider::ShowTurnArrow(unsigned index, qorImpl::CMapView* view, pz::Vec2<int>& position,
                                       double& heading)
{
    // Without arrows position and heading keep the caller's values.
    if (m_turnArrows)
        m_turnArrows->ShowArrow(index, view, position, heading);
}

void CRouteDataProvider::HideTurnArrow(unsigned index, qorImpl::CMapView* view)
{
    if (m_turnArrows)
        m_turnArrows->HideArrow(index, view);
}

bool CRouteDataProvider::HasTileKey(const pz::vector<uint64>& keys, unsigned tile)
{
    return CRouteTrafficGeometryDataProvider::HasTileKey(keys, tile);
}

// False for a route without a traffic provider, such as a range.
bool CRouteDataProvider::IsTrafficRouteTile(unsigned tile) const { return m_traffic && m_traffic->IsTrafficTile(tile); }

bool CRouteDataProvider::IsTrafficRouteLink(unsigned tile, unsigned link) const
{
    // The key has the tile in the upper 32 bits and the link in the lower: tile 2, link 5 give
    // 0x200000005. The tile has to be widened before the shift, because shifting a 32-bit value by
    // 32 is undefined.
    return m_traffic && m_traffic->IsTrafficLink(uint64(tile) << 32 | link);
}
