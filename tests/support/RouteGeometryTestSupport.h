#pragma once
// What the route geometry tiles' tests share: level-12 tiles and points in them, a position, the
// navigation system and service that tell the vehicle's path link, segment, position and
// remaining distance, a recorder of the zones a provider reloads, and a customisation of either
// side.
#include <API/Position.h>
#include <DataProvider/DataProvider.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/Navigation/NavigationSys.h>
#include <Engine/Navigation/RouteGeometryDataProvider.h>
#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Routing/Description/RDTimeDistance.h>

#include <map>
#include <vector>

namespace qortest {

inline uint32 Tile(uint32 column, uint32 row = 1000) { return qttools::TTileIdOps::BuildID(column, row, 12); }
// Level-12 tiles: A and B share their level-11 parent, C is farther east.
inline const uint32 kA = Tile(2000), kB = Tile(2001), kC = Tile(2004);

// The point at (dx, dy) engine units from the tile's top-left corner.
inline pz::Vec2<int> In(uint32 tile, int dx, int dy)
{
    pz::Envelope<int> e;
    qttools::CQTOps::m_QTDefs.GetTileEnvelope(tile, e);
    return pz::Vec2<int>(e.left + dx, e.top + dy);
}

class RouteTestPosition : public qor::sense::IPosition {
public:
    qor::sense::EDataType getType() const override { return qor::sense::EDataType(0); }
    double getLatitude() const override { return 0; }
    double getLongitude() const override { return 0; }
    bool hasAltitude() const override { return false; }
    double getAltitude() const override { return 0; }
    int getFixQuality() const override { return 1; }
    double getCourse() const override { return 0; }
    double getHorizontalAccuracy() const override { return 0; }
};

// The navigation of the tests: the vehicle's path link, segment, position and remaining distance.
class RouteTestNavigation : public CNavigationSys {
public:
    bool GetCurrentNavigationLinkSegment(int& link, int& segment) const override
    {
        link = m_pathLink, segment = m_segment;
        return m_pathLink >= 0;
    }
    pz::Vec2<int> GetGpsPos() const override { return m_position; }
    pz::shared_ptr<IRDTimeDistance> GetTimeDistanceToFinalDestination() const override
    {
        pz::shared_ptr<CRDTimeDistance> td = pz::make_shared<CRDTimeDistance>();
        td->Assign(0, m_remaining);
        return td;
    }
    void AddNavigationEventsListener(TNavigationEventsListener listener) override
    {
        m_listeners[const_cast<void*>(listener.obj_ref())] = listener;
    }
    void RemoveNavigationEventsListener(void* key) override { m_listeners.erase(key); }

    int m_pathLink = -1, m_segment = 0;
    pz::Vec2<int> m_position{0, 0};
    uint32 m_remaining = 0;
    std::map<void*, TNavigationEventsListener> m_listeners;
};

class RouteTestNavigationService : public qorImpl::CNavigationService {
public:
    CNavigationSys* GetNavigationSys() override { return &m_navigation; }
    RouteTestNavigation m_navigation;
};

// The zones a provider was asked to reload.
class ZoneReloads : public dp::CDataProvider::IListener {
public:
    void OnNewTileData(dp::TTileId, bool, bool) override {}
    void OnNewZoneData(const pz::Envelope<int>& e, bool, bool) override { zones.push_back(e); }
    void OnDatasetReady(bool) override {}
    void CheckDataValidity() override {}
    void CleanAllDataset() override {}
    std::vector<pz::Envelope<int>> zones;
};

// A route line provider with the view's scale set by the test.
template <class T> class ScaledRouteProvider : public T {
public:
    using T::T;
    bool WorldToScreen(float& factor) const override
    {
        factor = m_wts;
        return m_wtsValid;
    }
    float m_wts = 0.f;
    bool m_wtsValid = false;
};

// A customisation of the provider's kind that reads as ahead or travelled.
class RouteLayerSide : public CRouteGeometryDataProvider::CRouteLayerCustomization {
public:
    RouteLayerSide(const CRouteGeometryDataProvider* owner, bool ahead) : CRouteLayerCustomization(owner), m_ahead(ahead) {}
    pz::StringA GetType() const override { return pz::StringA("side"); }
    bool IsFwd() const override { return m_ahead; }
    bool m_ahead;
};

} // namespace qortest
