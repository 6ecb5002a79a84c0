#include <Engine/ApiImpl/MapDownloaderService.h>

#include <DBReader/MapDBReader.h>
#include <DataProvider/Cache/MapCache.h>
#include <DataProvider/DataProviderController.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/SafeProgressListener.h>
#include <Engine/ApiImpl/SDKImpl.h>

#include "support/ApiThreadFixture.h"
#include "support/FakeSdk.h"
#include "support/FakeSdkServices.h"
#include "support/TileStorageTestSupport.h"
#include "support/WorldMapDBTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace MapDownloaderService_test {

using qorImpl::CMapDownloaderService;
using qortest::DownloadingMapCache;
using Heard = std::vector<std::string>;

using TRectangles = qorImpl::CObjListImpl<qor::IRectangleGeographicArea, qorImpl::CRectangleGeographicArea,
                                          qor::RectangleGeographicArea>;

// Journals what the application hears and whether it came on the API thread.
class JournalListener : public qor::IProgressListener {
public:
    void notifyStart(bool hasProgress) override { Add(hasProgress ? "start+" : "start"); }
    int getNotifyProgressInterval() const override { return 0; }
    void notifyProgress(int progress) override { Add("p" + std::to_string(progress)); }
    void notifyComplete(int result, qor::String) override { Add("done" + std::to_string(result)); }
    void Add(const std::string& what) { m_Heard.push_back(what + (qorImpl::IsApiThread() ? "" : " off-thread")); }
    Heard m_Heard;
};

// A rectangle in map units: left, south, right, north.
qorImpl::CRectangleGeographicArea Rect(int left, int south, int right, int north)
{
    return qorImpl::CRectangleGeographicArea(qorImpl::UnitsToDegrees(south), qorImpl::UnitsToDegrees(north),
                                             qorImpl::UnitsToDegrees(left), qorImpl::UnitsToDegrees(right));
}
const int kDegree = int(qorImpl::kUnitsPerDegree);

// A rectangle one degree wide, symmetric about the equator, of exactly squareKm whole km².
qorImpl::CRectangleGeographicArea OfSquareKm(uint64 squareKm)
{
    int lo = 1, hi = 60 * kDegree;
    while (lo < hi) {
        const int half = lo + (hi - lo) / 2;
        if (CMapDownloaderService::AreaM2(Rect(0, -half, kDegree, half).ToMapEnvelope(true)) / 1000000 < squareKm)
            lo = half + 1;
        else
            hi = half;
    }
    return Rect(0, -lo, kDegree, lo);
}

class MapDownloaderServiceTest : public qortest::ApiThreadTest {
protected:
    void SetUp() override
    {
        ApiThreadTest::SetUp();
        m_pReader = std::make_unique<qortest::TileReader>();
        ASSERT_TRUE(m_pReader->IsValid());
        DBReader::RegisterDBReaderSingleton(m_pReader->Reader().shared_from_this());
        dp::cache::CMapCache::SetCreateCallback([]() -> dp::cache::CMapCache* { return new DownloadingMapCache(); });
        DownloadingMapCache::Reset();
        m_pSdk = std::make_unique<qortest::ScopedFakeSdk>();
        m_pRegistry = std::make_unique<qortest::ScopedRegistry>();
        m_pOnline = m_pRegistry->UseOnlineServices();
        ASSERT_NE(m_pOnline, nullptr);
        m_pOnline->m_Online.insert(1);
        m_pController = dp::CDataProviderController::Produce();
        ASSERT_TRUE(m_pController);
        m_pListener = std::make_shared<JournalListener>();
        // The engine's heap serves it: made once the platform is up.
        m_pService.reset(new CMapDownloaderService());
        ASSERT_TRUE(m_pService);
    }
    void TearDown() override
    {
        m_pService.reset();
        Tick();
        // The refusal and the holding scripted here would reach the next test's downloads.
        DownloadingMapCache::Reset();
        m_pController.reset();
        dp::cache::CMapCache::RemoveCreateCallback();
        m_pRegistry.reset();
        m_pSdk.reset();
        DBReader::RegisterDBReaderSingleton(pz::shared_ptr<DBReader::CDBReader>());
        m_pReader.reset();
        ApiThreadTest::TearDown();
    }
    int Start(const std::vector<qorImpl::CRectangleGeographicArea>& rects)
    {
        TRectangles areas;
        for (const auto& r : rects)
            areas.AppendItem(r);
        return m_pService->StartDownload(areas, qor::Listener<qor::IProgressListener>(m_pListener), nullptr);
    }
    // The tiles of the envelope at a level, as the reader visits them.
    std::vector<uint64> TilesAt(const qorImpl::CRectangleGeographicArea& r, uint32 level)
    {
        std::vector<uint64> ids;
        m_pReader->Reader().CollectTilesInEnvelope(r.ToMapEnvelope(true), pz::function<bool, uint32, uint32>([&](uint32 id, uint32) {
                                                       ids.push_back(id);
                                                       return true;
                                                   }),
                                                   level);
        return ids;
    }

    std::unique_ptr<qortest::TileReader> m_pReader;
    std::unique_ptr<qortest::ScopedFakeSdk> m_pSdk;
    std::unique_ptr<qortest::ScopedRegistry> m_pRegistry;
    qortest::FakeOnlineServices* m_pOnline = nullptr;
    pz::shared_ptr<dp::CDataProviderController> m_pController;
    std::shared_ptr<JournalListener> m_pListener;
    std::unique_ptr<CMapDownloaderService> m_pService;
};

// The tiles of levels 12, 8 and 5 of each rectangle, in that order, go to the map cache; the
// listener hears the start and the end on the API thread.
TEST_F(MapDownloaderServiceTest, TilesOfTheThreeLevelsGoToTheMapCache)
{
    const qorImpl::CRectangleGeographicArea small = Rect(10 * kDegree, 45 * kDegree, 10 * kDegree + kDegree / 10,
                                                         45 * kDegree + kDegree / 10);
    EXPECT_EQ(m_pService->GetTransferStatistics(), nullptr);
    ASSERT_EQ(Start({small}), 0);
    std::vector<uint64> expected;
    for (uint32 level : {12u, 8u, 5u})
        for (uint64 id : TilesAt(small, level))
            expected.push_back(id);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(DownloadingMapCache::Asked(), expected);
    EXPECT_NE(m_pService->GetTransferStatistics(), nullptr);
    Tick();
    EXPECT_EQ(m_pListener->m_Heard, (Heard{"start", "done0"}));

    // A refusal of the map cache is -14; an empty list -35, nothing asked.
    DownloadingMapCache::Refuses() = true;
    EXPECT_EQ(Start({small}), -14);
    DownloadingMapCache::Asked().clear();
    EXPECT_EQ(Start({}), -35);
    EXPECT_TRUE(DownloadingMapCache::Asked().empty());
}

// Reports made on a transfer thread reach the application on the API thread.
TEST_F(MapDownloaderServiceTest, ListenerHearsOnTheApiThread)
{
    DownloadingMapCache::Holds() = true;
    ASSERT_EQ(Start({Rect(0, 0, kDegree / 10, kDegree / 10)}), 0);
    const dp::TAsyncOpCallback held = DownloadingMapCache::Held();
    std::thread transfer([held] {
        held(dp::eAsyncOpStarted, 1);
        held(dp::eAsyncOpProgress, 50);
        held(dp::eAsyncOpFinished, -6);
    });
    transfer.join();
    EXPECT_TRUE(m_pListener->m_Heard.empty()) << "nothing before the API thread runs";
    Tick();
    EXPECT_EQ(m_pListener->m_Heard, (Heard{"start+", "p50", "done-6"}));
}

// Offline: the controller's reason, no statistics made, nothing asked.
TEST_F(MapDownloaderServiceTest, OfflineAnswersTheControllersReason)
{
    m_pOnline->m_Online.clear();
    for (int reason : {-25, -7}) {
        m_pOnline->m_nOfflineReason = reason;
        EXPECT_EQ(Start({Rect(0, 0, kDegree / 10, kDegree / 10)}), reason);
    }
    EXPECT_EQ(m_pService->GetTransferStatistics(), nullptr);
    EXPECT_TRUE(DownloadingMapCache::Asked().empty());
}

// The total is compared in whole km²: the limit itself passes, one more is refused; the sum of
// several rectangles counts, and a refusal fetches nothing of any.
TEST_F(MapDownloaderServiceTest, TotalAreaIsLimitedInWholeSquareKilometres)
{
    EXPECT_EQ(m_pService->GetMaxSquareKm(), 10000);
    const struct {
        const char* what;
        std::vector<qorImpl::CRectangleGeographicArea> rects;
        int maxKm;
        int result;
    } cases[] = {
        {"10,000 km²", {OfSquareKm(10000)}, 10000, 0},
        {"10,001 km²", {OfSquareKm(10001)}, 10000, -12},
        {"two of 6,000 km²", {OfSquareKm(6000), OfSquareKm(6000)}, 10000, -12},
        {"one of 6,000 km²", {OfSquareKm(6000)}, 10000, 0},
        {"1 km² against 0", {OfSquareKm(1)}, 0, -12},
        {"under 1 km² against 0", {Rect(0, -kDegree / 1000, kDegree / 1000, kDegree / 1000)}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_pService->SetMaxSquareKm(c.maxKm);
        DownloadingMapCache::Asked().clear();
        EXPECT_EQ(Start(c.rects), c.result);
        EXPECT_EQ(DownloadingMapCache::Asked().empty(), c.result != 0);
    }
}

// Neither a 360-degree span nor an edge on a pole lets a rectangle pass the limit: it holds for
// the whole world (whose level 12 alone would be some 300 million tiles).
TEST_F(MapDownloaderServiceTest, WholeTurnsAndPolesDoNotPassTheLimit)
{
    const int pole = 90 * kDegree, turn = 180 * kDegree;
    const struct {
        const char* what;
        qorImpl::CRectangleGeographicArea rect;
    } cases[] = {
        {"the whole world", Rect(-turn, -pole, turn, pole)},
        {"a band around the world", Rect(-turn, -kDegree, turn, kDegree)},
        {"a southern edge on the pole", Rect(0, -pole, 10 * kDegree, 0)},
        {"a northern edge on the pole", Rect(0, 0, 10 * kDegree, pole)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_GT(CMapDownloaderService::AreaM2(c.rect.ToMapEnvelope(true)) / 1000000, 1000000u);
        EXPECT_EQ(Start({c.rect}), -12);
    }
    // The longer east-west edge is the width: south of the equator that is the northern one.
    // One degree from 61 to 60 south, 1.64 degrees wide: about 9,800 km² along the southern edge,
    // about 10,100 km² along the northern edge.
    const qorImpl::CRectangleGeographicArea south = Rect(0, -61 * kDegree, 164 * kDegree / 100, -60 * kDegree);
    const uint64 km2 = CMapDownloaderService::AreaM2(south.ToMapEnvelope(true)) / 1000000;
    EXPECT_GT(km2, 10000u);
    EXPECT_LT(km2, 10300u);
    EXPECT_EQ(Start({south}), -12);
    EXPECT_TRUE(DownloadingMapCache::Asked().empty());
}

// CancelDownload cancels the map cache's requests; Release deletes only while the SDK is valid.
TEST_F(MapDownloaderServiceTest, CancelAndRelease)
{
    EXPECT_EQ(m_pService->CancelDownload(), 0);
    EXPECT_EQ(DownloadingMapCache::Cancels(), 1);

    static int s_nDeleted = 0;
    struct Counted : CMapDownloaderService {
        ~Counted() override { ++s_nDeleted; }
    };
    s_nDeleted = 0;
    ASSERT_TRUE(qorImpl::SDK::IsValid());
    (new Counted())->Release();
    EXPECT_EQ(s_nDeleted, 1);
    EXPECT_EQ(DownloadingMapCache::Cancels(), 2) << "the destructor cancels too";

    // With the SDK gone Release leaves the service alone.
    Counted* late = new Counted();
    qor::ISdk* const sdk = qor::SDKPtr;
    qor::SDKPtr = nullptr;
    EXPECT_FALSE(qorImpl::SDK::IsValid());
    late->Release();
    qor::SDKPtr = sdk;
    const bool kept = s_nDeleted == 1;
    EXPECT_TRUE(kept) << "deleted while the SDK was not valid";
    if (kept)
        delete late;
    EXPECT_EQ(s_nDeleted, 2);
}

} // namespace MapDownloaderService_test
} // namespace
