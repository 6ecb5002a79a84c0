#pragma once
// What the alarm services' tests stand in for: a navigation whose position, match, speed and
// route the test sets (keeping the services' event listeners by key), the navigation service
// that lends it, and a position record.
#include "support/FakeSdkServices.h"
#include "support/LentLandmarkStore.h"
#include "support/OverlayManagerFakes.h"

#include "support/FakeSdkTimerFixture.h"

#include <API/Position.h>
#include <Engine/ApiImpl/AlarmServiceImpl.h>
#include <Engine/ApiImpl/LandmarkStoreMgrImpl.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Routing/RoutingParams.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace qortest {

class AlarmNavigation : public FakeNavigationSys {
public:
    bool IsNavigationEnabled() const override { return m_enabled; }
    bool IsGpsPosValid() const override { return m_fix; }
    float GetCurrentSpeedKmh() const override { return m_speed; }
    int GetCurrentNavigationMatchInfo(int& providerType) const override
    {
        providerType = m_kind;
        return m_match;
    }
    std::shared_ptr<qor::sense::IPosition> GetCurrentPosition() const override { return m_position; }
    void AddNavigationEventsListener(TNavigationEventsListener listener) override
    {
        if (listener)
            m_listeners.push_back(const_cast<void*>(listener.obj_ref()));
    }
    void RemoveNavigationEventsListener(void* key) override { m_removed.push_back(key); }

    bool m_enabled = false;
    bool m_fix = true;
    float m_speed = 50.0f;
    int m_match = 2;
    int m_kind = 0;
    std::shared_ptr<qor::sense::IPosition> m_position;
    std::vector<void*> m_listeners, m_removed;
};

class AlarmNavigationService : public qorImpl::CNavigationService {
public:
    CNavigationSys* GetNavigationSys() override { return &m_sys; }
    AlarmNavigation m_sys;
};

class AlarmPosition : public qor::sense::IPosition {
public:
    AlarmPosition(double latitude, double longitude, int fix) : m_latitude(latitude), m_longitude(longitude), m_fix(fix)
    {
    }
    qor::sense::EDataType getType() const override { return qor::sense::ImprovedPosition; }
    double getLatitude() const override { return m_latitude; }
    double getLongitude() const override { return m_longitude; }
    bool hasAltitude() const override { return true; }
    double getAltitude() const override { return 120.0; }
    int getFixQuality() const override { return m_fix; }
    double getCourse() const override { return 0.0; }
    double getHorizontalAccuracy() const override { return 5.0; }

    double m_latitude, m_longitude;
    int m_fix;
};

// The service with its state open to the tests.
class ProbeAlarmService : public qorImpl::CAlarmService {
public:
    using CAlarmService::m_crossedBoundaries;
    using CAlarmService::m_dayNightState;
    using CAlarmService::m_gpsAlarmArea;
    using CAlarmService::m_landmarkAlarms;
    using CAlarmService::m_lastDayNightCheck;
    using CAlarmService::m_overlayItemAlarms;
    using CAlarmService::m_positionProviderKind;
};

// Writes every call down as text, arguments included.
class RecordingAlarmListener : public qor::IAlarmListener {
public:
    void onBoundaryCrossed() override { Heard("boundary"); }
    void onMonitoringStateChanged(bool active) override { Heard(active ? "monitoring on" : "monitoring off"); }
    void onTunnelEntered() override { Heard("tunnel in"); }
    void onTunnelLeft() override { Heard("tunnel out"); }
    void onLandmarkAlarmsUpdated() override { Heard("landmarks"); }
    void onOverlayItemAlarmsUpdated() override { Heard("items"); }
    void onLandmarkAlarmsPassedOver() override { Heard("landmarks passed"); }
    void onOverlayItemAlarmsPassedOver() override { Heard("items passed"); }
    void onHighSpeed(double limit, bool low) override { Heard("high", {limit}, low); }
    void onNormalSpeed(double limit, bool low) override { Heard("normal", {limit}, low); }
    void onSpeedLimit(double speed, double limit, bool low) override { Heard("limit", {speed, limit}, low); }
    void onEnterDayMode() override { Heard("day"); }
    void onEnterNightMode() override { Heard("night"); }

    // What was heard since the last call.
    std::vector<std::string> Take() { return std::exchange(m_heard, {}); }

    std::vector<std::string> m_heard;

private:
    void Heard(const char* what, std::initializer_list<double> values = {}, int low = -1)
    {
        std::ostringstream out;
        out << what;
        for (double v : values)
            out << " " << v;
        if (low >= 0)
            out << (low ? " low" : " high");
        m_heard.push_back(out.str());
    }
};

// A landmark store whose search offers the test's candidates and fills what it is given back.
class OfferingLandmarkStore : public qorImpl::CLandmarkStore {
public:
    struct TOffer {
        int distance;
        pz::Vec2<int> position;
        const char16_t* description;
    };
    bool SearchAlarms(qorImpl::IAlarmServiceCore& service) override
    {
        ++m_searches;
        for (const TOffer& offer : m_offers)
            if (qorImpl::CLandmark* landmark = service.AddLandmark(offer.distance, m_storeId)) {
                landmark->SetPosition(offer.position);
                landmark->SetDescription(qorImpl::CString(pz::StringW(offer.description)));
            }
        return m_result;
    }
    // One category of its own, 10000, without a file behind it.
    int GetCategoryById(qor::ILandmarkCategory& out, int id) override
    {
        return id == kCategory ? out.Assign(CategoryOf(id, m_storeId)) : -11;
    }
    int GetCategories(qor::IList<qor::ILandmarkCategory>& list) override
    {
        return list.AppendItem(CategoryOf(kCategory, m_storeId));
    }
    static constexpr int kCategory = 10000;
    int m_storeId = 0x08000001;
    std::vector<TOffer> m_offers;
    bool m_result = true;
    int m_searches = 0;
};

// Lends the test's stores by id, each lookup raising the store's use count.
class OfferingLandmarkStoreMgr : public qorImpl::CLandmarkStoreMgr {
public:
    qorImpl::CLandmarkStore* GetLandmarkStore(int storeId) override
    {
        m_asked.push_back(storeId);
        const auto found = m_stores.find(storeId);
        if (found == m_stores.end())
            return nullptr;
        found->second->IncUseCount();
        return found->second;
    }
    std::map<int, OfferingLandmarkStore*> m_stores;
    std::vector<int> m_asked;
};

// An overlay whose alarm search offers the test's items.
class OfferingOverlayManager : public FakeOverlayManager {
public:
    using FakeOverlayManager::FakeOverlayManager;
    void SearchAlarms(qorImpl::IAlarmServiceCore* service, const pz::set<int>* categories) override
    {
        m_categories.push_back(categories ? std::vector<int>(categories->begin(), categories->end()) : std::vector<int>{-1});
        for (const auto& offer : m_offers)
            service->AddOverlayItem(offer.first, offer.second);
    }
    std::vector<std::pair<pz::shared_ptr<IOverlayIcon>, int>> m_offers;
    std::vector<std::vector<int>> m_categories;
};

// An overlay item with a priority of its own that counts the passed-over calls it hears.
class PriorityOverlayIcon : public FakeOverlayIcon {
public:
    PriorityOverlayIcon(const pz::shared_ptr<IOverlayManagerBase>& manager, int uid, int priority)
        : FakeOverlayIcon(manager, pz::Vec2<int>(0, 0)), m_Priority(priority)
    {
        m_Uid = uid;
    }
    int GetPriority() const override { return m_Priority; }
    void AlarmPassedOver(const qorImpl::IAlarmServiceCore&) override { ++m_PassedOver; }
    int m_Priority;
    int m_PassedOver = 0;
};

class PriorityOverlayInfo : public FakeOverlayInfo {
public:
    PriorityOverlayInfo(int uid, unsigned short priority) : FakeOverlayInfo(uid), m_Priority(priority) {}
    unsigned short GetPriority() const override { return m_Priority; }
    unsigned short m_Priority;
};

inline int64 g_alarmNow = 0;
inline int64 AlarmClock() { return g_alarmNow; }

// A fake SDK with the test's navigation, overlays and landmark stores, its main timer ticked by
// hand on the test clock, and one listed service with a recording listener that watches ahead
// of the vehicle (no route): a matched live position with a fix, moving. Day and night stay
// quiet until a test sets the last day/night check back.
class AlarmServiceCheckTest : public FakeSdkTimerTest {
protected:
    void SetUp() override
    {
        g_alarmNow = 1000000;
        pz::MultiTimer::SetNowFunc(&AlarmClock);
        FakeSdkTimerTest::SetUp();
        m_navigation = std::make_unique<AlarmNavigationService>();
        m_overlays = std::make_unique<FakeOverlayService>();
        m_stores = std::make_unique<OfferingLandmarkStoreMgr>();
        m_registry = std::make_unique<ScopedRegistry>();
        m_registry->Lend(m_registry->m_pNavigationService, m_navigation.get());
        m_registry->Lend(m_registry->m_pOverlayService, m_overlays.get());
        m_registry->Lend(m_registry->m_pLandmarkStoreMgr, static_cast<qorImpl::CLandmarkStoreMgr*>(m_stores.get()));
        m_navigation->m_sys.m_Gps = pz::Vec2<int>(1000000, 0);
        m_service = new ProbeAlarmService();
        qorImpl::SDK::GetAlarmServiceList()->push_back(m_service);
        m_service->SetMonitorWithoutRoute(true);
        m_service->SetAlarmListener(qor::Listener<qor::IAlarmListener>(&m_listener));
        m_service->m_positionProviderKind = 0;
        // Day and night stay quiet (the last check lies ahead) unless a test wants them.
        m_service->m_lastDayNightCheck = pz::Time(int64(1) << 60);
        m_params = CRoutingParams::Instance();
        ASSERT_TRUE(m_params);
    }
    void TearDown() override
    {
        const pz::vector<qorImpl::CAlarmService*>* list = qorImpl::SDK::GetAlarmServiceList();
        if (m_service && list && std::find(list->begin(), list->end(), m_service) != list->end())
            qorImpl::SDK::DeleteAlarmService(m_service);
        m_service = nullptr;
        m_params.reset();
        m_registry.reset();
        m_stores.reset();
        m_overlays.reset();
        m_navigation.reset();
        FakeSdkTimerTest::TearDown();
        pz::MultiTimer::SetNowFunc(nullptr);
    }
    // Runs the main timer over ms of test time, one tick per 10 ms.
    void Advance(int ms)
    {
        for (int i = 0; i < ms / 10; ++i) {
            g_alarmNow += 10000;
            Tick();
        }
    }
    // One alarm check on the service's timer.
    void Check() { Advance(int(m_params->GetAlarmCheckInterval())); }
    AlarmNavigation& Nav() { return m_navigation->m_sys; }

    RecordingAlarmListener m_listener;
    std::unique_ptr<AlarmNavigationService> m_navigation;
    std::unique_ptr<FakeOverlayService> m_overlays;
    std::unique_ptr<OfferingLandmarkStoreMgr> m_stores;
    std::unique_ptr<ScopedRegistry> m_registry;
    pz::shared_ptr<CRoutingParams> m_params;
    ProbeAlarmService* m_service = nullptr;
};

} // namespace qortest
