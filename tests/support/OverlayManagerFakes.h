/*
 * Lets a test drive alarm and overlay code without real tiles, GPS or routes: the fakes answer
 * from public fields that the test sets beforehand and can read afterwards. Route answers are
 * reached through a chain held by the navigation service: its system hands out a route, and the
 * route hands out the alarms object that keeps the last query. Accepted and refused icons alike
 * end up in the alarm core's list. Nothing here locks, so setting fields while another thread
 * calls a fake is a data race.
 */
#pragma once
// Fakes around the overlay managers: an overlay description with categories, a manager that
// records what it is told and hands out the test's tiles, an overlay icon whose answers the test
// sets, an alarm service recording the alarmed items, a navigation whose route answers a set
// distance, and an overlay service listing the test's managers.
#include <API/OverlayCategory.h>
#include <API/OverlayInfo.h>
#include <Engine/ApiImpl/AlarmServiceImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/OverlayServiceImpl.h>
#include <Engine/MapOverlay/OverlayCategory.h>
#include <Engine/MapOverlay/OverlayManager.h>
#include <Engine/Navigation/NavigationSys.h>

#include <map>
#include <string>
#include <vector>

namespace qortest {

// Categories by parent uid; GetCategories of an unknown parent fails with -12.
class FakeOverlayInfo : public qor::IOverlayInfo {
public:
    explicit FakeOverlayInfo(int uid, unsigned impact = 0) : m_Uid(uid), m_Impact(impact) {}
    int GetUid() const override { return m_Uid; }
    // On success the caller gets a newly allocated list that this fake keeps no pointer to. The
    // failing path leaves `out` untouched, so the result must be checked before the list is used.
    int GetCategories(qor::IList<qor::IOverlayCategory>*& out, int parentUid) const override
    {
        const auto found = m_Categories.find(parentUid);
        if (found == m_Categories.end())
            return -12;
        auto* list = new qorImpl::CObjListImpl<qor::IOverlayCategory, qorImpl::COverlayCategory, qor::OverlayCategory>();
        // Keeps the stored order and any duplicates: {4, 4, 9} gives three categories.
        for (int uid : found->second)
            list->ToStd().emplace_back(
                new qorImpl::COverlayCategory(this, uid, m_Uid, qorImpl::CString(u"c", -1), icon::CIconContainer()),
                qor::AdoptTag{});
        out = list;
        return 0;
    }
    // Tests for the key, not for content: a parent mapped to an empty vector answers true here,
    // and GetCategories then returns 0 with an empty list.
    bool HasCategories(int parentUid) const override { return m_Categories.count(parentUid) != 0; }
    unsigned GetImpactRadius() const override { return m_Impact; }

    int m_Uid;
    unsigned m_Impact;
    std::map<int, std::vector<int>> m_Categories;
};

class FakeOverlayManager : public COverlayManager {
public:
    explicit FakeOverlayManager(const qor::IOverlayInfo* info = nullptr)
    {
        // Without a description the base's InitOverlayInfo is not run at all, so a test can also
        // have a manager that was never given one.
        if (info)
            InitOverlayInfo(info);
    }
    // Appends without clearing, and the rectangle does not filter: with two tiles set, two calls
    // on the same vector leave four entries. The tiles are handed over even when m_LoadResult is
    // false.
    bool LoadTilesInRectangle(pz::vector<pz::shared_ptr<COverlayQuadtreeTile>>& tiles,
                              const pz::Envelope<int>& rect) override
    {
        m_Asked.push_back(rect);
        for (const auto& tile : m_Tiles)
            tiles.push_back(tile);
        return m_LoadResult;
    }
    bool LoadTileData(TOverlayGeometryList&, TOverlayItemIconList&, COverlayQuadtreeTile*, bool) override { return false; }
    void RequestMissingData() override { ++m_Requests; }
    bool AddIconToSelection(IOverlaySelection&, const dp::ITileObject*, bool, uint32, uint32) override { return false; }
    bool AddItemToSelection(IOverlaySelection&, const pz::Envelope<int>&) override { return false; }
    // Keeps the size of each update, not its tiles, so an empty update still shows up as a 0.
    void AlarmTilesUpdated(const pz::vector<pz::shared_ptr<COverlayQuadtreeTile>>& tiles) override
    {
        m_Updated.push_back(tiles.size());
    }
    int EnableOfflineDataGrabber(bool) override { return -4; }
    bool IsOfflineDataGrabberEnabled() const override { return false; }
    bool IsOfflineDataGrabberSupported() const override { return false; }
    // Opens the base's timer to tests; being a reference, it also shows a timer set or replaced
    // later.
    const pz::shared_ptr<pz::EmulTimer>& Timer() const { return m_timer; }

    std::vector<pz::shared_ptr<COverlayQuadtreeTile>> m_Tiles;
    bool m_LoadResult = true;
    std::vector<pz::Envelope<int>> m_Asked;
    std::vector<size_t> m_Updated;
    int m_Requests = 0;
};

class FakeOverlayIcon : public IOverlayIcon {
public:
    FakeOverlayIcon(const pz::shared_ptr<IOverlayManagerBase>& manager, pz::Vec2<int> position)
        : IOverlayIcon(manager), m_Position(position)
    {
    }
    int GetUid() const override { return m_Uid; }
    qorImpl::CCoordinates GetPosition() const override { return qorImpl::CCoordinates(m_Position, 0.0); }
    pz::StringW GetName() const override { return pz::StringW(u"item"); }
    // The pointer leads into this icon and is valid only while the icon lives. Filling
    // m_Directions has no effect until m_HasDirections is set.
    const TOverlayDirections* GetDirections() const override { return m_HasDirections ? &m_Directions : nullptr; }
    const qor::IIcon* GetIcon() const override { return nullptr; }
    uint32 GetImpactRadius() const override { return m_Impact; }
    pz::StringW GetPreviewUrl(const qor::SizeType<int>&) const override { return pz::StringW(); }
    int GetPreviewData(qor::IString&, qor::EPreviewDataType) const override { return 0; }
    int GetPreviewData(qor::IList<qor::IParameter>&) const override { return 0; }
    int GetCategoryId() const override { return m_Category; }
    uint32 GetAlarmFOV(bool navigating) const override { return navigating ? m_FovNavigating : m_FovFree; }
    bool IsAlarmOppositeToGPS() const override { return m_Opposite; }
    int GetPriority() const override { return 0; }
    bool IsAlarming() const override { return m_Alarming; }

    pz::Vec2<int> m_Position;
    int m_Uid = 7;
    uint32 m_Impact = 0;
    int m_Category = 0;
    bool m_HasDirections = false;
    TOverlayDirections m_Directions;
    // Equal by default, so a test that checks which of the two was used must give them different
    // values.
    uint32 m_FovNavigating = 45, m_FovFree = 45;
    bool m_Opposite = true;
    bool m_Alarming = true;
};

class FakeAlarmCore : public qorImpl::IAlarmServiceCore {
public:
    const qorImpl::CLandmarkStoresCollection& LandmarkStores() const override { return m_Stores; }
    // Handed out by reference: what the caller changes in the list stays changed in the fake.
    pz::vector<pz::shared_ptr<dp::ITile>>& GetLandmarkAlarmsDomain() override { return m_Landmarks; }
    pz::Envelope<int> GetGPSAlarmEnvelope() const override { return m_Envelope; }
    // Uses the same envelope as GetGPSAlarmEnvelope, so the area and the point test cannot
    // disagree.
    bool IsPointInGPSAlarmArea(const pz::Vec2<int>& p) const override { return m_Envelope.PointInEnvelope(p); }
    double GetDistanceToGPS(const pz::Vec2<int>&) const override { return 0.0; }
    double GetAlarmDistance() const override { return m_AlarmDistance; }
    qorImpl::CLandmark* AddLandmark(int, int) override { return nullptr; }
    pz::vector<pz::shared_ptr<dp::ITile>>& GetOverlayItemAlarmsDomain() override { return m_Domain; }
    bool AddOverlayItem(const pz::shared_ptr<IOverlayIcon>& icon, int distance) override
    {
        // Recorded before the answer, so a refused item is listed too. The raw pointer does not
        // keep the icon alive, so the test must hold it to look inside. A negative distance wraps:
        // -1 is stored as 4294967295.
        m_Alarmed.push_back({icon.get(), uint32(distance)});
        return m_Accept;
    }

    struct TAlarmed {
        const IOverlayIcon* icon;
        uint32 distance;
    };
    qorImpl::CLandmarkStoresCollection m_Stores;
    pz::vector<pz::shared_ptr<dp::ITile>> m_Landmarks, m_Domain;
    pz::Envelope<int> m_Envelope;
    double m_AlarmDistance = 100.0;
    bool m_Accept = true;
    std::vector<TAlarmed> m_Alarmed;
};

// Answers m_Distance for every point and records the arguments of the last call; the alarm
// polygon it computes is m_Polygon.
class FakeRouteAlarms : public CRouteAlarms {
public:
    uint32 IsAlarmPointNearRoute(pz::Vec2<int>, uint32 radius, uint32* directions, uint32 count, uint32 fov) override
    {
        m_Radius = radius;
        m_Fov = fov;
        // Copies the values, so they can be read after the caller's array is gone; a count of 0
        // leaves the list empty.
        m_Directions.assign(directions, directions + count);
        return m_Distance;
    }
    // Replaces the caller's envelope rather than extending it.
    void ComputeAlarmPolygon(qorImpl::IAlarmServiceCore&, pz::Envelope<int>& area) override { area = m_Polygon; }
    uint32 m_Distance = 0;
    pz::Envelope<int> m_Polygon;
    uint32 m_Radius = 0, m_Fov = 0;
    std::vector<uint32> m_Directions;
};

class FakeAlarmRoute : public CRouteSys {
public:
    CRouteAlarms* GetAlarms() const override { return &m_Alarms; }
    // Mutable because the const GetAlarms hands out a non-const pointer, through which the query's
    // arguments are recorded.
    mutable FakeRouteAlarms m_Alarms;
};

class FakeNavigationSys : public CNavigationSys {
public:
    bool IsNavigatingRouteValid() const override { return m_Navigating; }
    // Returns the same route on every call, whether or not m_Navigating is set.
    pz::shared_ptr<CRouteSys> GetRoutePtr() override { return m_pRoute; }
    bool CheckInGPSView(pz::Vec2<int>) const override { return m_InView; }
    bool GetGpsDirection(double& radians) const override
    {
        // Written even when the answer is false, so a caller that ignores the result still sees
        // m_Radians.
        radians = m_Radians;
        return m_HasDirection;
    }
    pz::Vec2<int> GetGpsPos() const override { return m_Gps; }

    bool m_Navigating = false;
    // Held by its fake type so that tests reach m_Alarms without a cast.
    pz::shared_ptr<FakeAlarmRoute> m_pRoute = pz::make_shared<FakeAlarmRoute>();
    bool m_InView = true;
    bool m_HasDirection = true;
    double m_Radians = 0.0;
    pz::Vec2<int> m_Gps;
};

class FakeNavigationService : public qorImpl::CNavigationService {
public:
    CNavigationSys* GetNavigationSys() override { return &m_Sys; }
    FakeNavigationSys m_Sys;
};

// Lists the test's managers by overlay id and records every drop asked for, with the use count
// of the manager at that moment (0: not listed).
class FakeOverlayService : public qorImpl::COverlayService {
public:
    // The returned copy raises the use count, so a caller still holding it keeps
    // RemoveOverlayManager from dropping the entry.
    pz::shared_ptr<COverlayManager> GetOverlayManager(uint32 id) const override
    {
        const auto found = m_Listed.find(int(id));
        return found == m_Listed.end() ? pz::shared_ptr<COverlayManager>() : found->second;
    }
    void RemoveOverlayManager(uint32 id) override
    {
        const int overlayUid = int(id);
        const auto found = m_Listed.find(overlayUid);
        // Read through the map entry, since a local copy of the pointer would add one to the
        // count. With the map and one test pointer holding manager 5, a removal records {5, 2} and
        // keeps it; once the test lets go, the next records {5, 1} and erases it.
        const long uses = found == m_Listed.end() ? 0 : long(found->second.use_count());
        m_Removed.push_back({overlayUid, uses});
        // The service's own entry is the last holder: the manager goes.
        if (uses == 1)
            m_Listed.erase(found);
    }

    std::map<int, pz::shared_ptr<COverlayManager>> m_Listed;
    std::vector<std::pair<int, long>> m_Removed;
};

} // namespace qortest
