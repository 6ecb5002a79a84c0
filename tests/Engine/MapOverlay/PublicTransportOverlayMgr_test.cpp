// The public transport overlay's manager: its coverage from the overlay info, the point of
// interest filter over the map's tile countries, its registration with the render parameters,
// its activity, and the extended data of its items from the loopback routing service.
#include "support/CaptureLog.h"
#include "support/Eventually.h"
#include "support/FlushCounter.h"
#include "support/HttpHostHooks.h"
#include "support/HttpPoolProbe.h"
#include "support/HttpTestServer.h"
#include "support/PublicTransportOverlayTestSupport.h"

#include <DataProvider/ExternalInterfaces.h>
#include <Engine/ApiImpl/OffboardDataTransferStatistics.h>
#include <Engine/ApiImpl/ParametersImpl.h>
#include <Engine/ApiImpl/PTExtendedDataDownloader.h>
#include <Engine/SDK/DataProviderCustomization.h>
#include <Platform/Internet/HTTPConnectionPool.h>
#include <Sphere/SceneView.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace PublicTransportOverlayMgr_test {

using namespace qortest::spheremgr;
using namespace qortest::ptoverlay;
using Strings = std::vector<std::string>;

// Journals "start" and "done<result>".
class Progress : public qor::IProgressListener {
public:
    void notifyStart(bool) override { heard.push_back("start"); }
    void notifyComplete(int result, qor::String) override { heard.push_back("done" + std::to_string(result)); }
    Strings heard;
};

// A scene view that shows the overlay layers of the ids it is given.
class OverlaySceneView : public SceneView {
public:
    explicit OverlaySceneView(std::vector<uint32> shown)
        : SceneView(9, 0, 0, 800, 600, nullptr, nullptr, nullptr, 96, 1.0, nullptr, false), m_shown(std::move(shown))
    {
    }
    bool HasOverlayLayer(unsigned int id) const override
    {
        return std::find(m_shown.begin(), m_shown.end(), id) != m_shown.end();
    }

private:
    std::vector<uint32> m_shown;
};

// A map view over such a scene view, never attached.
class OverlayMapView : public qorImpl::CMapView {
public:
    explicit OverlayMapView(std::vector<uint32> shown)
    {
        m_view = pz::shared_ptr<IView>(pz::make_shared<OverlaySceneView>(std::move(shown)));
    }
    void Release() override {}
};

using qortest::FlushCounter;

// The visibility notice registered under an owner, read through the render parameters' own
// member (no public reader: the map drawing calls the notices), empty when none.
class RenderParamsProbe : public dp::IExternalRenderParams {
public:
    static TStateCallback NoticeOf(dp::IExternalRenderParams& params, const void* owner)
    {
        pz::ThreadSyncLock lock(params.*&RenderParamsProbe::m_CallbacksSync);
        const auto& notices = params.*&RenderParamsProbe::m_StateCallbacks;
        const auto it = notices.find(owner);
        return it == notices.end() ? TStateCallback() : it->second;
    }
};

// ---- Coverage ---------------------------------------------------------------------------------

TEST_F(PublicTransportOverlayMgrTest, CoverageIsSortedAndSkipsCodesOfOtherLengths)
{
    CPublicTransportOverlayMgr& m = MakeCovering();
    EXPECT_EQ(Std(m.CoveredCategories()), (std::vector<uint32>{3, 7}));
    EXPECT_EQ(Std(m.CoveredCountries()), (std::vector<uint32>{Pack("FRA"), Pack("DEU")})) << "by packed value";
    // Filled once: a second pass while categories are known adds nothing.
    m.SetCoverageInfo();
    EXPECT_EQ(Std(m.CoveredCategories()), (std::vector<uint32>{3, 7}));
}

TEST_F(PublicTransportOverlayMgrTest, WithoutCategoriesNothingIsCoveredOrFiltered)
{
    CPublicTransportOverlayMgr& m = MakeTransit({Countries({"FRA"})}, kTransit + 1);
    EXPECT_TRUE(m.CoveredCategories().empty());
    EXPECT_FALSE(m.IsPOICategFiltered(3, 0x80000001u));
}

// Every allocation of the production refused in turn: no manager is made then, the failed
// creation of the manager itself is logged, and nothing crashes.
TEST_F(PublicTransportOverlayMgrTest, AManagerThatCannotBeMadeIsLogged)
{
    m_pCache->customInfo = CoverageInfo({Categories({3}), Countries({"FRA"})});
    m_pTransitProvider = ProviderOf(kTransit);
    ASSERT_TRUE(m_pTransitProvider);
    const std::vector<qortest::LogLine> logged = LoggedFailuresUnderEachRefusal(
        [&] { return CPublicTransportOverlayMgr::Produce(m_pTransitProvider); },
        "Could not produce public transport overlays manager");
    ASSERT_EQ(logged.size(), 2u) << "the manager's block and its self cell, once each";
    for (const qortest::LogLine& line : logged)
        EXPECT_EQ(qortest::LoggedMessage(line), "<SDK><Produce> Could not produce public transport overlays manager");
}

// ---- Filter -----------------------------------------------------------------------------------

TEST_F(PublicTransportOverlayMgrTest, FilterHidesCoveredCategoriesInCoveredCountriesAndCachesTheAnswer)
{
    // The map's tile holds FRA and BEL (country ids 2 and 1).
    auto probe = std::make_unique<qortest::ScopedCountryMap>(std::vector<mapwriter::TCountryDesc>{
        {"BEL", 0, 0, {}}, {"FRA", 0, 0, {}}});
    ASSERT_TRUE(probe->IsValid());
    const pz::Vec2<int> paris(int(2.35 * 3200000), int(48.85 * 3200000));
    const uint32 tile = probe->TileAt(paris);
    probe.reset();
    qortest::ScopedCountryMap map({{"BEL", 0, 0, {}}, {"FRA", 0, 0, {}}}, {{2, 1}}, {{qortest::TileUnitKey(tile), 0}});
    ASSERT_TRUE(map.IsValid());
    ASSERT_NE(map.Reader().GetTileCountryISOs(tile), nullptr);

    CPublicTransportOverlayMgr& m = MakeCovering();
    const struct {
        uint32 category;
        bool filtered;
    } cases[] = {{3, true}, {5, false}, {7, true}};
    for (const auto& c : cases)
        EXPECT_EQ(m.IsPOICategFiltered(c.category, tile), c.filtered) << c.category;

    // The same question again: the answer comes from the cache, not from the (now gone) map.
    EXPECT_TRUE(m.IsPOICategFiltered(7, tile));
    DBReader::RegisterDBReaderSingleton(pz::shared_ptr<DBReader::CDBReader>());
    EXPECT_TRUE(m.IsPOICategFiltered(7, tile)) << "from the cache";
    EXPECT_FALSE(m.IsPOICategFiltered(3, tile)) << "a new question, no map";
}

// ---- Registration and activity ----------------------------------------------------------------

TEST_F(PublicTransportOverlayMgrTest, AKeyAlreadyRegisteredKeepsItsEntries)
{
    const pz::shared_ptr<dp::IExternalRenderParams> params = dp::IExternalRenderParams::Instance();
    ASSERT_TRUE(params);
    const char owner = 0;
    params->AddCallbacks(&owner, [](uint32, uint32) { return true; }, nullptr, nullptr);
    params->AddCallbacks(&owner, [](uint32, uint32) { return false; }, nullptr, nullptr);
    EXPECT_TRUE(params->AskPairCallbacks(1, 2)) << "the first entry stays";
    params->RemoveCallbacks(&owner);
    EXPECT_FALSE(params->AskPairCallbacks(1, 2));
    params->RemoveCallbacks(&owner); // absent: nothing
}

TEST_F(PublicTransportOverlayMgrTest, WithoutAViewTheRegistrationGoesAndTheDestructorRemovesIt)
{
    qortest::ScopedCountryMap probe({{"FRA", 0, 0, {}}});
    const uint32 tile = ParisTile(probe);
    qortest::ScopedCountryMap map({{"FRA", 0, 0, {}}}, {{1}}, {{qortest::TileUnitKey(tile), 0}});
    CPublicTransportOverlayMgr& m = MakeCovering();
    const pz::shared_ptr<dp::IExternalRenderParams> params = dp::IExternalRenderParams::Instance();
    ASSERT_TRUE(params);
    // Stand in for a view that shows the overlay: the registration step itself.
    params->AddCallbacks(
        &m, [&m](uint32 c, uint32 t) { return m.IsPOICategFiltered(c, t); }, nullptr, nullptr);
    EXPECT_TRUE(params->AskPairCallbacks(3, tile));
    m.OnCurrentViewChange(nullptr, nullptr);
    EXPECT_FALSE(params->AskPairCallbacks(3, tile)) << "no view shows the overlay";

    params->AddCallbacks(
        &m, [&m](uint32 c, uint32 t) { return m.IsPOICategFiltered(c, t); }, nullptr, nullptr);
    m_pTransit.reset();
    EXPECT_FALSE(params->AskPairCallbacks(3, tile)) << "the destructor removed it";
}

TEST_F(PublicTransportOverlayMgrTest, ActiveWhileOnlineAndEnabledWithoutAView)
{
    CPublicTransportOverlayMgr& m = MakeCovering();
    EXPECT_TRUE(m.IsOverlayActive());
    m.Disable(-1);
    EXPECT_FALSE(m.IsOverlayActive()) << "disabled";
    m.Enable(-1);
    m_pOnline->m_Online.clear();
    EXPECT_FALSE(m.IsOverlayActive()) << "offline";
}

// Each explicit switch of the current view registers the manager's filter when the new view shows
// the overlay, while the tiles are online and the overlay enabled, and takes it off otherwise.
TEST_F(PublicTransportOverlayMgrTest, RegistrationFollowsTheCurrentView)
{
    qortest::ScopedCountryMap probe({{"FRA", 0, 0, {}}});
    const uint32 tile = ParisTile(probe);
    qortest::ScopedCountryMap map({{"FRA", 0, 0, {}}}, {{1}}, {{qortest::TileUnitKey(tile), 0}});
    OverlayMapView showing({kTransit});
    OverlayMapView other({1});
    CPublicTransportOverlayMgr& m = MakeCovering();
    const pz::shared_ptr<dp::IExternalRenderParams> params = dp::IExternalRenderParams::Instance();
    ASSERT_TRUE(params);
    const auto filtered = [&] { return params->AskPairCallbacks(3, tile); };

    qorImpl::SDK::SetCurrentMapView(&showing, true);
    EXPECT_TRUE(filtered()) << "a view with the overlay's layer";
    // Its notice beside the filter: a covered category's change has the overlay built again.
    FlushCounter counter;
    m_pTransitProvider->AddListener(&counter);
    const dp::IExternalRenderParams::TStateCallback notice = RenderParamsProbe::NoticeOf(*params, &m);
    ASSERT_TRUE(notice);
    notice(3, true);
    EXPECT_EQ(counter.flushes, 1);
    m_pTransitProvider->RemoveListener(&counter);
    qorImpl::SDK::SetCurrentMapView(&other, true);
    EXPECT_FALSE(filtered()) << "a view without it";
    EXPECT_FALSE(RenderParamsProbe::NoticeOf(*params, &m)) << "the notice went too";
    qorImpl::SDK::SetCurrentMapView(&showing, true);
    EXPECT_TRUE(filtered()) << "back again";
    qorImpl::SDK::SetCurrentMapView(&showing, true);
    EXPECT_TRUE(filtered()) << "registered twice, still there";

    m.Disable(-1);
    qorImpl::SDK::SetCurrentMapView(&showing, true);
    EXPECT_FALSE(filtered()) << "disabled";
    m.Enable(-1);
    m_pOnline->m_Online.clear();
    qorImpl::SDK::SetCurrentMapView(&showing, true);
    EXPECT_FALSE(filtered()) << "offline";
    m_pOnline->m_Online.insert(pz::eGenericOnlineTiles);
    qorImpl::SDK::SetCurrentMapView(&showing, true);
    EXPECT_TRUE(filtered());
    m_pTransit.reset();
    EXPECT_FALSE(filtered()) << "the destructor removed it";
}

// Render parameters that cannot be made (their allocation refused): a view change that would
// register has nowhere to do so and does nothing.
TEST_F(PublicTransportOverlayMgrTest, WithoutRenderParametersAViewChangeRegistersNothing)
{
    OverlayMapView showing({kTransit});
    CPublicTransportOverlayMgr& m = MakeCovering();
    sdk_internal::CDataProviderCustomization::Release();
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(1));
        ASSERT_FALSE(dp::IExternalRenderParams::Instance()) << "the first allocation makes them";
    }
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(1));
        m.OnCurrentViewChange(&showing, nullptr);
    }
    const pz::shared_ptr<dp::IExternalRenderParams> params = dp::IExternalRenderParams::Instance();
    ASSERT_TRUE(params);
    EXPECT_FALSE(RenderParamsProbe::NoticeOf(*params, &m));
}

// The current view decides through its landmark stores whether the first covered category shows;
// without covered categories there is none to wait for.
TEST_F(PublicTransportOverlayMgrTest, ActivityInTheCurrentViewFollowsTheFirstCoveredCategory)
{
    OverlayMapView view({kTransit});
    qorImpl::SDK::SetCurrentMapView(&view, false);
    CPublicTransportOverlayMgr& m = MakeCovering();
    EXPECT_TRUE(m.IsOverlayActive()) << "a new view shows every point of interest category";
    view.LandmarkStores()->RemoveAllStoreCategories(CPublicTransportOverlayMgr::kMapPoiStoreId);
    EXPECT_FALSE(m.IsOverlayActive()) << "the view shows no point of interest category";
    view.LandmarkStores()->AddStoreCategoryId(CPublicTransportOverlayMgr::kMapPoiStoreId, 7);
    EXPECT_FALSE(m.IsOverlayActive()) << "7 is not the first covered category";
    view.LandmarkStores()->AddStoreCategoryId(CPublicTransportOverlayMgr::kMapPoiStoreId, 3);
    EXPECT_TRUE(m.IsOverlayActive());
    m_pOnline->m_Online.clear();
    EXPECT_FALSE(m.IsOverlayActive()) << "offline";

    m_pOnline->m_Online.insert(pz::eGenericOnlineTiles);
    m_pTransit.reset();
    OverlayMapView bare({kTransit});
    qorImpl::SDK::SetCurrentMapView(&bare, false);
    EXPECT_TRUE(MakeTransit({Countries({"FRA"})}, kTransit + 1).IsOverlayActive()) << "no covered category";
}

TEST_F(PublicTransportOverlayMgrTest, VisibilityNoticesAndOnlineChangesFlushTheOverlay)
{
    CPublicTransportOverlayMgr& m = MakeCovering();
    FlushCounter counter;
    m_pTransitProvider->AddListener(&counter);
    m.SetPOICategVisibility(5, true);
    EXPECT_EQ(counter.flushes, 0) << "not covered";
    m.SetPOICategVisibility(3, false);
    EXPECT_EQ(counter.flushes, 1);
    m.SetOnlineMode(false);
    EXPECT_EQ(counter.flushes, 2);
    m_pTransitProvider->RemoveListener(&counter);

    m_pTransit.reset();
    CPublicTransportOverlayMgr& bare = MakeTransit({Countries({"FRA"})}, kTransit + 1);
    m_pTransitProvider->AddListener(&counter);
    bare.SetPOICategVisibility(3, true);
    EXPECT_EQ(counter.flushes, 2) << "nothing covered, nothing flushed";
    m_pTransitProvider->RemoveListener(&counter);
}

// ---- Extended data ----------------------------------------------------------------------------

class ExtendedDataTest : public PublicTransportOverlayMgrTest {
protected:
    void SetUp() override
    {
        PublicTransportOverlayMgrTest::SetUp();
        m_pHost = std::make_unique<qortest::ScopedHttpHost>();
        ASSERT_TRUE(m_Server.Start());
    }
    void TearDown() override
    {
        m_Server.Stop();
        if (pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance())
            pool->Cancel(0, true, 0, true, true);
        Tick();
        m_pHost.reset();
        PublicTransportOverlayMgrTest::TearDown();
    }
    // Ticks the API thread until the listener heard a completion or 5 s passed.
    bool WaitDone(const Progress& progress)
    {
        for (int i = 0; i < 500; ++i) {
            Tick();
            for (const std::string& h : progress.heard)
                if (h.rfind("done", 0) == 0)
                    return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // The downloader holds a reference on the list until the pool lets it go, which may be after
    // the completion was heard: a list on the test's stack must not go before.
    static bool WaitReleased(const qorImpl::TParameterList& out)
    {
        return qortest::Eventually([&] { return out.GetRefCount() == 1; });
    }
    static std::string Keys(const qorImpl::TParameterList& list)
    {
        std::string keys;
        for (int i = 0; i < list.GetCount(); ++i)
            if (const qor::IParameter* p = list.GetItem(i))
                keys += (keys.empty() ? "" : ",") + p->GetKey().ConvertToString(0, -1);
        return keys;
    }

    std::unique_ptr<qortest::ScopedHttpHost> m_pHost;
    qortest::HttpTestServer m_Server;
};

TEST_F(ExtendedDataTest, RequestsTheEntityFromTheSchedulerAndAppendsTheReply)
{
    const struct {
        const char* what;
        std::string body;
        int status;
        Strings heard;
        std::string keys;
    } cases[] = {
        {"an object", R"({"name":"Gare","lines":{"a":1}})", 200, {"start", "done0"}, "lines,name"},
        {"an array", R"([{"key":"stop","x":1},{"key":"line","y":2}])", 200, {"start", "done0"}, "stop,line"},
        {"values the parameters cannot hold", R"([{"key":"stop","lines":["B","D"]}])", 200, {"start", "done0"}, ""},
        {"not JSON", "<html>", 200, {"start", "done-1"}, ""},
        {"a document cut short", R"({"name":)", 200, {"start", "done-1"}, ""},
        // The transfer itself succeeds: only the status tells the error page from the data.
        {"an error status", R"({"name":"Gare"})", 500, {"start", "done-1"}, ""},
        {"a missing entity", R"({"name":"Gare"})", 404, {"start", "done-1"}, ""},
    };
    m_pOnline->m_Urls[pz::eRouting] = m_Server.Url("/svc");
    CPublicTransportOverlayMgr& m = MakeCovering();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_Server.Reply("/svc/pt_scheduler_maps7", c.status, c.body, {}, "application/json");
        Progress progress;
        qorImpl::TParameterList out;
        ASSERT_EQ(m.GetPreviewExtendedData(123, out, &progress), 0);
        ASSERT_TRUE(WaitDone(progress));
        EXPECT_EQ(progress.heard, c.heard);
        EXPECT_EQ(m_Server.Last().target, "/svc/pt_scheduler_maps7?request_type=8&entityId=123");
        EXPECT_EQ(Keys(out), c.keys);
        ASSERT_TRUE(WaitReleased(out));
    }
}

TEST_F(ExtendedDataTest, RefusedRequestsAreHeardByNobody)
{
    CPublicTransportOverlayMgr& m = MakeCovering();
    qorImpl::TParameterList out;
    EXPECT_EQ(m.GetPreviewExtendedData(1, out, qor::Listener<qor::IProgressListener>()), -15) << "no listener";
    Progress progress;
    EXPECT_EQ(m.GetPreviewExtendedData(1, out, &progress), -28) << "no routing URL";

    m_pOnline->m_Urls[pz::eRouting] = m_Server.Url("/svc");
    pz::HTTPConnectionPool& pool = *pz::HTTPConnectionPool::Instance();
    pz::HTTPConnectionPoolProbe::SetValid(pool, false);
    EXPECT_EQ(m.GetPreviewExtendedData(1, out, &progress), -28) << "the pool refuses";
    pz::HTTPConnectionPoolProbe::SetValid(pool, true);
    Tick();
    EXPECT_TRUE(progress.heard.empty());
    EXPECT_EQ(m_Server.RequestCount(), 0u);
    EXPECT_EQ(out.GetCount(), 0);
}

// The request runs under its own type, accepted by the pool, with the listener as its id; the
// cancel by that id ends it, whatever its type.
TEST_F(ExtendedDataTest, CancelByTheListenerEndsTheRequest)
{
    const unsigned groups[] = {31, 1, 2, 11, 8, 38};
    for (int i = 0; i < 6; ++i)
        m_pRegistry->m_TransferStatistics[i] = pz::make_shared<qorImpl::TOffboardDataTransferStatistics>(groups[i]);
    m_pOnline->m_Urls[pz::eRouting] = m_Server.Url("/svc");
    m_Server.Delayed("/svc/pt_scheduler_maps7", 3000, "{}");
    CPublicTransportOverlayMgr& m = MakeCovering();
    Progress progress;
    qorImpl::TParameterList out;
    ASSERT_EQ(m.GetPreviewExtendedData(5, out, &progress), 0);
    pz::HTTPConnectionPool& pool = *pz::HTTPConnectionPool::Instance();
    EXPECT_FALSE(pool.RegisterRequestType(0x0700006B)) << "already accepted";
    ASSERT_TRUE(qortest::Eventually(
        [&] { return !pz::HTTPConnectionPoolProbe::RunningTagsAndObservers(pool, 0x0700006B).empty(); }));
    EXPECT_EQ(pz::HTTPConnectionPoolProbe::RunningTagsAndObservers(pool, 0x0700006B)[0].first,
              reinterpret_cast<size_t>(static_cast<qor::IProgressListener*>(&progress)));
    // Counted as public transport preview traffic.
    const pz::shared_ptr<qorImpl::TOffboardDataTransferStatistics> previews =
        qorImpl::SDK::GetDataTransferStatistics(static_cast<qor::EViewOnlineServiceType>(2));
    ASSERT_TRUE(previews);
    EXPECT_EQ(pz::HTTPConnectionPoolProbe::RunningTransfers(pool, 0x0700006B),
              (std::vector<const pz::HTTPConnectionPool::ITransfer*>{previews.get()}));
    m.CancelGetPreviewExtendedData(&progress);
    ASSERT_TRUE(WaitDone(progress));
    EXPECT_EQ(progress.heard, (Strings{"start", "done-1"}));
    ASSERT_TRUE(WaitReleased(out));
}

// ---- The downloader alone -----------------------------------------------------------------------

using PTExtendedDataDownloaderTest = PublicTransportOverlayMgrTest;

// A body that is no JSON stops the transfer with -6 and is logged; the completion is -1, and the
// list gets nothing.
TEST_F(PTExtendedDataDownloaderTest, AParseFailureAbortsTheTransferAndCompletesWithFailure)
{
    qortest::ScopedCaptureLog log;
    Progress progress;
    qorImpl::TParameterList out;
    {
        CPTExtendedDataDownloader downloader(out, &progress);
        EXPECT_EQ(std::string(downloader.GetRequestDetails().GetString()), "pt_preview_data");
        EXPECT_EQ(downloader.GetRequestType(), 0x0700006Bu);
        const char good[] = "[{\"key\":";
        const char bad[] = "}}";
        EXPECT_EQ(downloader.HttpDataReceived(reinterpret_cast<const signed char*>(good), sizeof good - 1), 0);
        EXPECT_EQ(downloader.HttpDataReceived(reinterpret_cast<const signed char*>(bad), sizeof bad - 1), -6);
        downloader.HttpRequestCompleted(-6);
    }
    Tick();
    EXPECT_EQ(progress.heard, Strings{"done-1"});
    EXPECT_EQ(out.GetCount(), 0);
    const std::vector<qortest::LogLine> lines = log.Matching("jsonToVariant parse failure, yajl err: `");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("<SDK><"), std::string::npos);
}

} // namespace PublicTransportOverlayMgr_test
} // namespace
