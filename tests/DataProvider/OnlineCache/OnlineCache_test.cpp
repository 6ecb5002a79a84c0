#include "../../../Src/DataProvider/Src/OnlineCache/OnlineCache.h"

#include <DataProvider/DataLocation.h>
#include <PayloadWriter/ProviderInfoWriter.h>
#include <PayloadWriter/TilesBatchWriter.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/Utils/Platform.h>

#include "support/CaptureLog.h"
#include "support/Eventually.h"
#include "support/MultiTimerProbe.h"
#include "support/OnlineCacheTestSupport.h"
#include "support/OnlineDownloaderFixture.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace OnlineCache_test {

using dp::cache::COnlineCache;
using qortest::MemoryOnlineCache;
using Calls = std::vector<std::string>;

constexpr int64 kSecond = 1000000;
constexpr int64 kHour = 3600 * kSecond;
constexpr uint32 kStamp = 1700000000;
const uint64 kLevel0 = qttools::TTileIdOps64::BuildID64(0, 0, 0);
const uint64 kLevel2 = qttools::TTileIdOps64::BuildID64(1, 2, 2);

std::atomic<int64> s_nNow{0};
int64 Now() { return s_nNow.load(); }

int64 WallUs()
{
    pz::Time now;
    now.SetUniversalTime();
    return now.GetTime();
}

std::string Info(uint32 stamp, uint32 validity, bool hash = false)
{
    payloadwriter::InfoRecordFields f;
    f.hasTime = true;
    f.datasetTimeMs = uint64_t(stamp) * 1000;
    f.hasValidity = true;
    f.validitySec = validity;
    f.hasHash = true;
    f.hashValidation = hash;
    return payloadwriter::WriteInfoRecord(f);
}
pz::BinMem Over(std::string& bytes)
{
    return pz::BinMem(&bytes[0], static_cast<unsigned long>(bytes.size()), false);
}

// The one line holding needle, checked in full with its level.
void ExpectOneLine(const qortest::ScopedCaptureLog& log, const std::string& needle, int level,
                   const std::string& message)
{
    const std::vector<qortest::LogLine> lines = log.Matching(needle);
    ASSERT_EQ(lines.size(), 1u) << needle;
    EXPECT_EQ(lines[0].level, level) << needle;
    EXPECT_EQ(qortest::LoggedMessage(lines[0]), message);
}
std::string TimeText(const pz::Time& t) { return pz::StringA(t.ToStr()).GetPtr(); }
// What the recording listener hears for a tile.
std::string Updated(uint64 id)
{
    char text[32];
    snprintf(text, sizeof text, "updated %llx", static_cast<unsigned long long>(id));
    return text;
}

// The platform, the locator, the loopback server and a hand-ticked main timer on a clock the
// test moves; caches are made with their stored info and, by default, the recording listener.
class OnlineCacheTest : public qortest::OnlineDownloaderTest {
protected:
    void SetUp() override
    {
        OnlineDownloaderTest::SetUp();
        m_pTimer = pz::Platform::GetMainTimer(true);
        ASSERT_NE(m_pTimer, nullptr);
        pz::MultiTimer::SetNowFunc(&Now);
        s_nNow = 1000000;
        m_pListener = pz::make_shared<qortest::RecordingCacheListener>();
    }
    void TearDown() override
    {
        EndRequests();
        m_pCache.reset();
        pz::EmulTimer::CancelSingleShot(dp::online::CTilesDownloader::RetryKey());
        m_pListener.reset();
        pz::MultiTimer::SetNowFunc(nullptr);
        OnlineDownloaderTest::TearDown();
    }
    pz::shared_ptr<MemoryOnlineCache> Make(uint32 source, uint32 stamp, int64 expiryUs, bool hash = false,
                                           bool withListener = true)
    {
        pz::shared_ptr<MemoryOnlineCache> cache = pz::make_shared<MemoryOnlineCache>(source);
        cache->SetStoredInfo(stamp, expiryUs, hash);
        cache->Init();
        if (withListener)
            cache->AddListener(m_pListener, 0);
        return cache;
    }
    void Online(uint32 source) { Locator().m_Available.insert(int(dp::CDataLocation::ServiceIdOf(source))); }
    void Serve(uint32 source) { Locator().m_Urls[int(dp::CDataLocation::ServiceIdOf(source))] = m_Server.Url("/svc"); }
    // One period of the shared timer.
    void Tick()
    {
        s_nNow += 50000;
        m_pTimer->TimerEvent();
    }
    // Ticks until pred holds; the deadline only bounds a hang.
    template <class P> bool TickUntil(P pred)
    {
        return qortest::Eventually([&] {
            Tick();
            return pred();
        });
    }
    Calls Heard() const { return m_pListener->Heard(); }

    pz::MultiTimer* m_pTimer = nullptr;
    pz::shared_ptr<qortest::RecordingCacheListener> m_pListener;
    pz::shared_ptr<MemoryOnlineCache> m_pCache;
};

// ---------------------------------------------------------------- the shared timer

// Every cache ticks once per period on one timer, also after a second Init. One timer means
// one phase: a cache made between two ticks ticks with the others at the next one.
TEST_F(OnlineCacheTest, EveryCacheTicksOnceOnTheSharedTimer)
{
    pz::shared_ptr<MemoryOnlineCache> a = Make(2, 0, 0);
    s_nNow += 30000;
    m_pTimer->TimerEvent();
    EXPECT_EQ(a->m_nTicks.load(), 0);
    pz::shared_ptr<MemoryOnlineCache> b = Make(3, 0, 0);
    a->Init();
    s_nNow += 20000;
    m_pTimer->TimerEvent();
    EXPECT_EQ(a->m_nTicks.load(), 1);
    EXPECT_EQ(b->m_nTicks.load(), 1) << "50 ms after the first cache joined, 20 ms after the second";
    for (int i = 2; i <= 3; ++i) {
        Tick();
        EXPECT_EQ(a->m_nTicks.load(), i);
        EXPECT_EQ(b->m_nTicks.load(), i);
    }
    s_nNow += 20000;
    m_pTimer->TimerEvent();
    EXPECT_EQ(a->m_nTicks.load(), 3) << "not before 50 ms";
    a.reset();
    Tick();
    EXPECT_EQ(b->m_nTicks.load(), 4) << "the timer lives on for the last cache";
}

// The shared timer lives while a cache holds it: the last cache to go takes it off the main
// timer, and the next cache starts a fresh one, in the phase of its own Init.
TEST_F(OnlineCacheTest, LastCacheToGoEndsTheSharedTimer)
{
    const size_t baseline = pz::MultiTimerProbe::RepeatingTimers(*m_pTimer);
    pz::shared_ptr<MemoryOnlineCache> a = Make(2, 0, 0);
    pz::shared_ptr<MemoryOnlineCache> b = Make(3, 0, 0);
    EXPECT_EQ(pz::MultiTimerProbe::RepeatingTimers(*m_pTimer), baseline + 1);
    a.reset();
    Tick();
    EXPECT_EQ(pz::MultiTimerProbe::RepeatingTimers(*m_pTimer), baseline + 1);
    EXPECT_EQ(b->m_nTicks.load(), 1);
    b.reset();
    Tick();
    EXPECT_EQ(pz::MultiTimerProbe::RepeatingTimers(*m_pTimer), baseline);

    // 80 ms after the old timer's last tick, 50 ms after the new cache's Init.
    s_nNow += 30000;
    m_pTimer->TimerEvent();
    pz::shared_ptr<MemoryOnlineCache> c = Make(6, 0, 0);
    EXPECT_EQ(pz::MultiTimerProbe::RepeatingTimers(*m_pTimer), baseline + 1);
    s_nNow += 20000;
    m_pTimer->TimerEvent();
    EXPECT_EQ(c->m_nTicks.load(), 0) << "not in the old timer's phase";
    s_nNow += 30000;
    m_pTimer->TimerEvent();
    EXPECT_EQ(c->m_nTicks.load(), 1);
}

// ---------------------------------------------------------------- info

// WMTS and the foreign databases ask nothing: their dataset holds for 30 days from each check.
TEST_F(OnlineCacheTest, SourcesWithoutInfoServiceHoldThirtyDays)
{
    for (uint32 source : {11u, 12u, 13u}) {
        SCOPED_TRACE(source);
        Online(source);
        Serve(source);
        pz::shared_ptr<MemoryOnlineCache> cache = Make(source, 0, 0, false, false);
        for (int i = 0; i < 2; ++i) {
            const int64 before = WallUs();
            Tick();
            const int64 after = WallUs();
            EXPECT_EQ(cache->GetDatasetTimestamp(), 0x7FFFFFFFu);
            EXPECT_GE(cache->GetExpiry().GetTime(), before + 2592000 * kSecond);
            EXPECT_LE(cache->GetExpiry().GetTime(), after + 2592000 * kSecond);
        }
        EXPECT_EQ(m_Server.RequestCount(), 0u);
    }
}

// One request; the expiry stays at the maximum until the answer, which is handled on the API
// thread: a new dataset is saved and reported, the same one again only extended, a failed save
// asks again.
TEST_F(OnlineCacheTest, InfoAnswersUpdateOrExtendTheDataset)
{
    Online(6);
    Serve(6);
    std::string record = Info(kStamp, 3600, true);
    m_Server.Reply("/svc/overlays/info", 200, record, {}, "application/octet-stream");
    m_Server.Mirta("/svc/overlays/data", "");
    qortest::ScopedCaptureLog log;
    m_pCache = Make(6, 0, 0);
    Tick();
    EXPECT_EQ(m_pCache->GetExpiry().GetTime(), COnlineCache::kExpiryPending);
    const int64 before = WallUs();
    ASSERT_TRUE(TickUntil([&] { return !Heard().empty(); }));
    const int64 after = WallUs();
    EXPECT_EQ(Heard(), (Calls{"ready 1"}));
    EXPECT_EQ(m_Server.RequestCount(), 1u);
    EXPECT_EQ(m_pCache->m_nSaveInfo.load(), 1);
    EXPECT_EQ(m_pCache->SavedInfo(), record);
    EXPECT_EQ(m_pCache->GetDatasetTimestamp(), kStamp);
    EXPECT_GE(m_pCache->GetExpiry().GetTime(), before + 3602 * kSecond);
    EXPECT_LE(m_pCache->GetExpiry().GetTime(), after + 3602 * kSecond);
    ExpectOneLine(log, "Update dataset", pz::Log::eInfo,
                  "<DataProvider><dp::cache::COnlineCache::HandleInfo> Update dataset provider 6 : param 0. Valid until " +
                      TimeText(m_pCache->GetExpiry()) + " UTC");

    // The same stamp: extended, not saved; the new validity and hash flag hold.
    m_pListener->Clear();
    m_pCache->OnInfoDownloaded(kStamp, 100, Over(record), false);
    EXPECT_TRUE(Heard().empty()) << "handled on the next tick";
    const int64 beforeExtend = WallUs();
    Tick();
    const int64 afterExtend = WallUs();
    EXPECT_EQ(Heard(), (Calls{"ready 0"}));
    EXPECT_EQ(m_pCache->m_nSaveInfo.load(), 1);
    ExpectOneLine(log, "Extend dataset", pz::Log::eInfo,
                  "<DataProvider><dp::cache::COnlineCache::HandleInfo> Extend dataset provider 6 : param 0. Valid until " +
                      TimeText(m_pCache->GetExpiry()) + " UTC");
    EXPECT_GE(m_pCache->GetExpiry().GetTime(), beforeExtend + 102 * kSecond);
    EXPECT_LE(m_pCache->GetExpiry().GetTime(), afterExtend + 102 * kSecond);
    const std::string hash(32, '\x5A');
    m_pCache->PutTile(kLevel0, kStamp - 1, "OLD", hash);
    uint32 size = 0;
    EXPECT_EQ(m_pCache->GetBestLoadableTileId(kLevel0, 0, size, 0), kLevel0);
    Tick();
    ASSERT_TRUE(qortest::Eventually([&] { return m_Server.RequestCount() == 2u; }));
    EXPECT_EQ(m_Server.Last().path, "/svc/overlays/data");
    EXPECT_EQ(m_Server.Last().body.find(hash), std::string::npos) << "the extension turned the hash off";
    EXPECT_EQ(m_pCache->m_nHashReads.load(), 0);
    // The empty answer fails the tile: out of flight first, then the listener is told, on the
    // transfer thread; both must be over before the listener is cleared.
    EXPECT_TRUE(qortest::Eventually([&] {
        const Calls heard = Heard();
        return !m_pCache->IsDataExpected() && std::find(heard.begin(), heard.end(), Updated(kLevel0)) != heard.end();
    }));

    // A new stamp that cannot be saved: asked again at the next tick.
    m_pListener->Clear();
    m_pCache->m_FailSaveInfo = true;
    std::string next = Info(kStamp + 10, 3600);
    m_pCache->OnInfoDownloaded(kStamp + 10, 3600, Over(next), false);
    Tick();
    EXPECT_TRUE(Heard().empty()) << ::testing::PrintToString(Heard());
    EXPECT_EQ(m_pCache->GetExpiry().GetTime(), 0);
    EXPECT_EQ(m_pCache->GetDatasetTimestamp(), kStamp);
}

// An answer posted for a cache that is gone by the next tick is dropped.
TEST_F(OnlineCacheTest, PostedAnswerOfAGoneCacheIsSkipped)
{
    m_pCache = Make(6, 0, 0);
    std::string record = Info(kStamp, 60);
    m_pCache->OnInfoDownloaded(kStamp, 60, Over(record), false);
    m_pCache.reset();
    Tick();
    EXPECT_TRUE(Heard().empty());
}

// An answer that cannot be posted to the API thread leaves the dataset due again, not pending.
TEST_F(OnlineCacheTest, UnpostedAnswerMakesTheInfoDueAgain)
{
    m_pCache = Make(6, 0, COnlineCache::kExpiryPending);
    std::string record = Info(kStamp, 60);
    m_pTimer->Stop();
    m_pCache->OnInfoDownloaded(kStamp, 60, Over(record), false);
    ASSERT_NE(pz::Platform::GetMainTimer(true), nullptr);
    EXPECT_EQ(m_pCache->GetExpiry().GetTime(), 0);
}

// Each failure sets the time of the next attempt.
TEST_F(OnlineCacheTest, InfoFailuresSetTheNextAttempt)
{
    m_pCache = Make(6, kStamp, 0);
    const struct {
        int error;
        int64 waitSeconds; // -1: at once
    } cases[] = {{-24, 60}, {-30, 60}, {-11, 600}, {-15, -1}, {-3, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        qortest::ScopedCaptureLog log;
        const int64 before = WallUs();
        m_pCache->OnInfoDownloadFailed(c.error);
        const int64 after = WallUs();
        const int64 expiry = m_pCache->GetExpiry().GetTime();
        if (c.waitSeconds < 0) {
            EXPECT_EQ(expiry, 0);
        } else {
            EXPECT_GE(expiry, before + c.waitSeconds * kSecond);
            EXPECT_LE(expiry, after + c.waitSeconds * kSecond);
        }
        ExpectOneLine(log, "Request error", pz::Log::eError,
                      "<DataProvider><dp::cache::COnlineCache::OnInfoDownloadFailed> Request error: " +
                          std::to_string(c.error) + " for data provider type 6, param: 0");
    }
}

// Offline, the info request stays due and nothing is sent; online, the next tick sends it.
TEST_F(OnlineCacheTest, OfflineKeepsTheInfoRequestDue)
{
    Serve(6);
    m_Server.Reply("/svc/overlays/info", 200, Info(kStamp, 3600), {}, "application/octet-stream");
    m_pCache = Make(6, 0, 0);
    for (int i = 0; i < 3; ++i)
        Tick();
    EXPECT_EQ(m_Server.RequestCount(), 0u);
    EXPECT_EQ(m_pCache->GetExpiry().GetTime(), 0);
    Online(6);
    Tick();
    EXPECT_EQ(m_pCache->GetExpiry().GetTime(), COnlineCache::kExpiryPending);
    ASSERT_TRUE(TickUntil([&] { return m_pCache->GetDatasetTimestamp() == kStamp; }));
    EXPECT_EQ(m_Server.RequestCount(), 1u);
}

// ---------------------------------------------------------------- queueing and batches

// No tile is queued while the source is offline, downloads are forbidden or the dataset is not
// valid.
TEST_F(OnlineCacheTest, TilesAreQueuedOnlyForAValidDatasetOnline)
{
    const int64 later = WallUs() + kHour;
    const struct {
        const char* name;
        bool online;
        bool noDownload;
        uint32 stamp;
        int64 expiry;
        bool queued;
    } cases[] = {
        {"valid", true, false, kStamp, later, true},
        {"offline", false, false, kStamp, later, false},
        {"no download", true, true, kStamp, later, false},
        {"no dataset", true, false, 0, later, false},
        {"request under way", true, false, kStamp, COnlineCache::kExpiryPending, false},
        {"expired", true, false, kStamp, WallUs() - kSecond, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Locator().m_Available.clear();
        if (c.online)
            Online(2);
        pz::shared_ptr<MemoryOnlineCache> cache = Make(2, c.stamp, c.expiry, false, false);
        uint32 size = 7;
        EXPECT_FALSE(cache->IsTileLoadable(kLevel0, c.noDownload, true, size));
        EXPECT_EQ(size, 0u);
        EXPECT_EQ(cache->IsDataExpected(), c.queued);
        cache->CancelAllRequests();
    }
}

// A refused batch (no service URL) fails every tile with -21, largest id first; a tile in flight
// is not queued again whatever its hint; zones are queued when missing or stale (not when
// current), never for WMTS.
TEST_F(OnlineCacheTest, RefusedBatchFailsEachQueuedTileOnce)
{
    for (uint32 source : {2u, 11u}) {
        SCOPED_TRACE(source);
        Online(source);
        m_pListener->Clear();
        pz::shared_ptr<MemoryOnlineCache> cache = Make(source, kStamp, WallUs() + kHour);
        cache->m_ZonesCurrentByDefault = false;
        const uint64 zoneOfA = cache->m_ZoneOf(0x81);
        const uint64 zoneOfC = cache->m_ZoneOf(0x83);
        cache->PutZone(cache->m_ZoneOf(0x82), kStamp);
        cache->PutZone(zoneOfC, kStamp - 1);
        uint32 size = 0;
        cache->IsTileLoadable(0x81, false, true, size);
        cache->IsTileLoadable(0x82, false, true, size);
        cache->IsTileLoadable(0x83, false, true, size);
        EXPECT_EQ(cache->GetBestLoadableTileId(0x81, 0, size, 0), 0u);
        cache->CheckTileDataValidity(0x82);
        EXPECT_TRUE(cache->IsDataExpected());
        Tick();
        if (source == 11) {
            // WMTS fetches tile by tile: each fails on its own transfer.
            ASSERT_TRUE(TickUntil([&] { return Heard().size() >= 3; }));
            Calls heard = Heard();
            std::sort(heard.begin(), heard.end());
            EXPECT_EQ(heard, (Calls{"updated 81", "updated 82", "updated 83"}));
        } else {
            EXPECT_EQ(Heard(), (Calls{Updated(zoneOfC), Updated(zoneOfA), "updated 83", "updated 82", "updated 81"}));
        }
        EXPECT_FALSE(cache->IsDataExpected());
    }
}

// Refuses the k-th heap request and every later one: the heap's own retry does not rescue it.
pz::MemMgr::PFaultPlan FromKth(uint64 k)
{
    pz::MemMgr::PFaultPlan plan;
    plan.skip = k - 1;
    return plan;
}

// The foreign databases go through their connector, not the batch downloader.
TEST_F(OnlineCacheTest, ForeignDatabasesAskTheirConnector)
{
    for (uint32 source : {12u, 13u}) {
        SCOPED_TRACE(source);
        Online(source);
        Serve(source);
        const size_t requests = m_Server.RequestCount();
        pz::shared_ptr<MemoryOnlineCache> cache = Make(source, kStamp, WallUs() + kHour, false, false);
        uint32 size = 0;
        cache->IsTileLoadable(0x81, false, true, size);
        Tick();
        ASSERT_TRUE(qortest::Eventually([&] { return m_Server.RequestCount() > requests; }));
        EXPECT_EQ(m_Server.Last().path.rfind("/svc/externaldb_connector/federated_server", 0), 0u)
            << m_Server.Last().path;
        EXPECT_TRUE(qortest::Eventually([&] { return !cache->IsDataExpected(); }));
    }
}

// Whichever heap request fails first, no tile stays in flight without being queued or reported, and no
// missing timer or downloader is used: the cache makes do and the next tick catches up.
TEST_F(OnlineCacheTest, AllocationFailuresLeaveNoTileInFlight)
{
    Online(2);
    Online(6);
    {
        pz::shared_ptr<MemoryOnlineCache> cache = pz::make_shared<MemoryOnlineCache>(2);
        cache->SetStoredInfo(kStamp, WallUs() + kHour, false);
        uint64 n = 0;
        {
            qortest::ScopedHeapFaults count(qortest::ScopedHeapFaults::CountOnly());
            EXPECT_TRUE(cache->Init());
            n = count.Requests();
        }
        ASSERT_GT(n, 0u);
        cache.reset();
        for (uint64 k = 1; k <= n; ++k) {
            SCOPED_TRACE("timer, request " + std::to_string(k));
            cache = pz::make_shared<MemoryOnlineCache>(2);
            cache->SetStoredInfo(kStamp, WallUs() + kHour, false);
            qortest::ScopedHeapFaults faults(FromKth(k));
            EXPECT_TRUE(cache->Init());
            cache.reset();
        }
    }

    // Batches are refused (no service URL), so every queued tile is reported at the tick.
    pz::shared_ptr<MemoryOnlineCache> cache = Make(2, kStamp, WallUs() + kHour);
    Tick();
    const auto requests = [](const std::function<void()>& step) {
        qortest::ScopedHeapFaults count(qortest::ScopedHeapFaults::CountOnly());
        step();
        return count.Requests();
    };
    uint32 size = 0;
    const auto queueBoth = [&] {
        cache->IsTileLoadable(0x81, false, true, size);
        cache->IsTileLoadable(0x82, false, true, size);
    };
    const uint64 nQueue = requests(queueBoth);
    Tick();
    queueBoth();
    const uint64 nBatch = requests([&] { Tick(); });
    ASSERT_GT(nQueue, 0u);
    ASSERT_GT(nBatch, 0u);
    for (uint64 k = 1; k <= nQueue + nBatch; ++k) {
        SCOPED_TRACE("tiles, request " + std::to_string(k));
        m_pListener->Clear();
        {
            qortest::ScopedHeapFaults faults(FromKth(k));
            queueBoth();
            Tick();
        }
        for (int i = 0; i < 3; ++i)
            Tick();
        EXPECT_FALSE(cache->IsDataExpected());
        Calls heard = Heard();
        std::sort(heard.begin(), heard.end());
        EXPECT_LE(heard.size(), 2u);
        EXPECT_EQ(std::unique(heard.begin(), heard.end()), heard.end());
    }

    // An expired dataset asks for its info at each tick while no request could be made.
    pz::shared_ptr<MemoryOnlineCache> info = Make(6, kStamp, 0);
    const uint64 nInfo = requests([&] { Tick(); });
    ASSERT_GT(nInfo, 0u);
    for (uint64 k = 1; k <= nInfo; ++k) {
        SCOPED_TRACE("info, request " + std::to_string(k));
        {
            qortest::ScopedHeapFaults faults(FromKth(k));
            Tick();
        }
        Tick();
        EXPECT_EQ(info->GetExpiry().GetTime(), COnlineCache::kExpiryPending);
    }
}

// The stored hash goes out only when the request and the info both ask for it.
TEST_F(OnlineCacheTest, StoredHashIsSentOnlyWhenBothAskForIt)
{
    Online(6);
    Serve(6);
    m_Server.Mirta("/svc/overlays/data", "");
    const std::string hash(32, '\x5A');
    const std::string hashField("\x12\x20", 2); // field 2, 32 bytes
    const struct {
        bool infoHash;
        bool viaStaleTile; // send hash: the stale cached copy; else a missing tile (no hash)
        const char* stored; // the stale copy's stored hash
        bool sent;
        int hashReads;
    } cases[] = {
        {true, true, "5A..", true, 1},
        {false, true, "5A..", false, 0},
        {true, false, "", false, 0},
        // None stored: 32 zero bytes, which the request leaves out.
        {true, true, "", false, 1},
    };
    size_t requests = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.infoHash << c.viaStaleTile << c.stored);
        pz::shared_ptr<MemoryOnlineCache> cache = Make(6, kStamp, WallUs() + kHour, c.infoHash, false);
        if (c.viaStaleTile)
            cache->PutTile(kLevel0, kStamp - 1, "DATA", *c.stored ? hash : std::string());
        uint32 size = 0;
        cache->GetBestLoadableTileId(kLevel0, 0, size, 0);
        EXPECT_EQ(cache->m_nHashReads.load(), c.hashReads);
        Tick();
        ASSERT_TRUE(qortest::Eventually([&] { return m_Server.RequestCount() > requests; }));
        requests = m_Server.RequestCount();
        const std::string body = m_Server.Last().body;
        EXPECT_EQ(body.find(hashField + hash) != std::string::npos, c.sent);
        EXPECT_EQ(body.find(hashField) != std::string::npos, c.sent);
        // The answer is in, and the cache gone, before the next cache asks: a cache that goes
        // cancels the requests of its provider, which would be the next cache's too.
        EXPECT_TRUE(qortest::Eventually([&] { return !cache->IsDataExpected(); }));
        const pz::weak_ptr<MemoryOnlineCache> gone(cache);
        cache.reset();
        EXPECT_TRUE(qortest::Eventually([&] { return gone.expired(); }));
    }
}

// A tile sent in a batch and not answered yet is not queued again, whatever its hint or hash
// flag: its stored hash is read once.
TEST_F(OnlineCacheTest, TileInFlightIsNotQueuedAgain)
{
    Online(6);
    Serve(6);
    m_Server.Silent("/svc/overlays/data");
    m_pCache = Make(6, kStamp, WallUs() + kHour, true, false);
    m_pCache->PutTile(kLevel2, kStamp - 1, "OLD", std::string(32, '\x33'));
    uint32 size = 0;
    EXPECT_EQ(m_pCache->GetBestLoadableTileId(kLevel2, 0, size, 0), kLevel2);
    EXPECT_EQ(m_pCache->m_nHashReads.load(), 1);
    Tick();
    ASSERT_TRUE(qortest::Eventually([&] { return m_Server.RequestCount() == 1u; }));
    EXPECT_TRUE(m_pCache->IsDataExpected()) << "sent, not answered";
    EXPECT_EQ(m_pCache->GetBestLoadableTileId(kLevel2, 0, size, 0), kLevel2);
    EXPECT_FALSE(m_pCache->CheckTileDataValidity(kLevel2));
    EXPECT_TRUE(m_pCache->IsTileLoadable(kLevel2, false, true, size));
    EXPECT_EQ(m_pCache->m_nHashReads.load(), 1);
    m_pCache->CancelAllRequests();
}

// At the first check with the source online and the dataset valid, the listener's default data
// that is missing or stale is queued, once.
TEST_F(OnlineCacheTest, OnlineModeQueuesTheDefaultDataOnce)
{
    Online(2);
    m_pListener->m_Defaults = {0x80, 0x81, 0x82};
    m_pCache = Make(2, kStamp, WallUs() + kHour);
    m_pCache->PutTile(0x81, kStamp, "NOW");
    m_pCache->PutTile(0x82, kStamp - 1, "OLD");
    Tick();
    EXPECT_EQ(Heard(), (Calls{"updated 82", "updated 80"})) << "sent in the extra tick, refused there";
    m_pListener->Clear();
    for (int i = 0; i < 3; ++i)
        Tick();
    EXPECT_TRUE(Heard().empty());
}

// A look-up on another thread neither sends the info request nor starts online mode: no
// downloader is made there, and the API thread's next tick does both.
TEST_F(OnlineCacheTest, OnlyTheApiThreadRequestsInfoOrStartsOnlineMode)
{
    Online(6);
    Serve(6);
    m_Server.Silent("/svc/overlays/info");
    std::mutex mutex;
    std::vector<std::thread::id> makers; // the threads that made a downloader
    Locator().m_OnTransferStats = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        makers.push_back(std::this_thread::get_id());
    };
    const auto made = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return makers;
    };
    m_pListener->m_Defaults = {0x80};
    for (bool infoDue : {true, false}) {
        SCOPED_TRACE(infoDue ? "info due" : "online mode");
        {
            std::lock_guard<std::mutex> lock(mutex);
            makers.clear();
        }
        pz::shared_ptr<MemoryOnlineCache> cache = Make(6, kStamp, WallUs() + kHour);
        cache->PutTile(0x81, kStamp + 1, "NEW");
        std::thread worker([&] {
            if (infoDue) {
                EXPECT_FALSE(cache->CheckTileDataValidity(0x81));
            }
            uint32 size = 0;
            cache->GetBestLoadableTileId(0x82, 0, size, 0);
        });
        worker.join();
        EXPECT_TRUE(made().empty());
        EXPECT_NE(cache->GetExpiry().GetTime(), COnlineCache::kExpiryPending);
        Tick();
        const std::vector<std::thread::id> after = made();
        EXPECT_FALSE(after.empty());
        EXPECT_EQ(std::count(after.begin(), after.end(), std::this_thread::get_id()), std::ptrdiff_t(after.size()));
        EXPECT_EQ(cache->GetExpiry().GetTime() == COnlineCache::kExpiryPending, infoDue);
        cache->CancelAllRequests();
    }
    Locator().m_OnTransferStats = nullptr;
}

// The default data goes out past the pool's limits, lifted for the extra tick of the online-mode
// start only: that tick makes its downloader with no limit of active and waiting requests, and
// later ticks with the usual ones.
TEST_F(OnlineCacheTest, PoolLimitsAreLiftedForTheOnlineModeStartOnly)
{
    Online(2);
    using Limits = std::vector<uint32>;
    pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance();
    ASSERT_NE(pool, nullptr);
    const auto limits = [pool] {
        uint32 engines = 0, active = 0, waiting = 0;
        pool->GetMaxConnections(engines, active, waiting);
        return Limits{engines, active, waiting};
    };
    std::vector<Limits> seen; // at each downloader made
    Locator().m_OnTransferStats = [&] { seen.push_back(limits()); };
    m_pListener->m_Defaults = {0x80};
    m_pCache = Make(2, kStamp, WallUs() + kHour);
    Tick();
    EXPECT_EQ(seen, (std::vector<Limits>{{5, 0xFFFFFFFFu, 0xFFFFFFFFu}}));
    EXPECT_EQ(limits(), (Limits{5, 2, 20}));
    seen.clear();
    uint32 size = 0;
    m_pCache->IsTileLoadable(0x81, false, true, size);
    Tick();
    EXPECT_EQ(seen, (std::vector<Limits>{{5, 2, 20}}));
    Locator().m_OnTransferStats = nullptr;
}

// ---------------------------------------------------------------- results

TEST_F(OnlineCacheTest, ResultsAreStoredRestampedOrFailed)
{
    Online(2);
    m_pCache = Make(2, kStamp, WallUs() + kHour);
    uint32 size = 0;
    std::string payload = "TILE";
    MemoryOnlineCache::TStoredTile stored;

    // Downloaded: repacked, saved, then told.
    m_pListener->m_RepackPrefix = "R:";
    m_pCache->IsTileLoadable(0x81, false, true, size);
    m_pCache->OnTileDownloaded(0x81, kStamp, Over(payload));
    m_pListener->m_RepackPrefix.clear();
    ASSERT_TRUE(m_pCache->Stored(0x81, stored));
    EXPECT_EQ(stored.bytes, "R:TILE");
    EXPECT_EQ(stored.stamp, kStamp);
    EXPECT_EQ(Heard(), (Calls{"updated 81"}));
    EXPECT_FALSE(m_pCache->IsDataExpected());

    // A failed save is logged, the listener not told.
    m_pListener->Clear();
    {
        qortest::ScopedCaptureLog log;
        m_pCache->m_FailSaveTile = true;
        m_pCache->OnTileDownloaded(0x82, kStamp, Over(payload));
        m_pCache->m_FailSaveTile = false;
        ExpectOneLine(log, "Fail to save", pz::Log::eError,
                      "<DataProvider><dp::cache::COnlineCache::OnTileDownloaded> Fail to save tile to cache: provider 2, "
                      "param 0");
        EXPECT_TRUE(Heard().empty());
    }
    // Nothing is stored when the listener says so, or without a listener.
    m_pListener->m_bStore = false;
    m_pCache->OnTileDownloaded(0x83, kStamp, Over(payload));
    m_pListener->m_bStore = true;
    m_pCache->RemoveListener(0);
    m_pCache->OnTileDownloaded(0x84, kStamp, Over(payload));
    EXPECT_FALSE(m_pCache->Stored(0x83, stored));
    EXPECT_FALSE(m_pCache->Stored(0x84, stored));
    m_pCache->AddListener(m_pListener, 0);

    // Unchanged: restamped without telling the listener; a failure is logged.
    m_pCache->PutTile(0x85, kStamp - 5, "OLD");
    m_pCache->OnTileUnchanged(0x85, kStamp);
    ASSERT_TRUE(m_pCache->Stored(0x85, stored));
    EXPECT_EQ(stored.stamp, kStamp);
    {
        qortest::ScopedCaptureLog log;
        m_pCache->OnTileUnchanged(0x86, kStamp);
        ExpectOneLine(log, "Fail to update", pz::Log::eError,
                      "<DataProvider><dp::cache::COnlineCache::OnTileUnchanged> Fail to update tile stamp to cache: "
                      "provider 2, param 0");
    }
    EXPECT_TRUE(Heard().empty());

    // Failed: out of flight, and the listener stops waiting.
    m_pCache->IsTileLoadable(0x87, false, true, size);
    EXPECT_TRUE(m_pCache->IsDataExpected());
    m_pCache->OnTileDownloadFailed(0x87, -6);
    EXPECT_FALSE(m_pCache->IsDataExpected());
    EXPECT_EQ(Heard(), (Calls{"updated 87"}));
}

// ---------------------------------------------------------------- look-ups

TEST_F(OnlineCacheTest, BestLoadableTileIsTheTileOrItsNearestAncestorWithData)
{
    Online(2);
    const uint64 top = 1ull << 63;
    const uint64 parent1 = qttools::TTileIdOps64::BuildParentId64(kLevel2, 1);
    const struct {
        const char* name;
        std::vector<std::pair<uint64, uint32>> tiles; // id, stamp; data "D", or none for stamp 1
        uint64 id;
        int flags;
        uint64 result;
        uint32 size;
        std::vector<uint64> queued; // reported by the refused batch at the next tick
    } cases[] = {
        {"current tile", {{kLevel2, kStamp}}, kLevel2, 0, kLevel2, 1, {}},
        {"stale tile", {{kLevel2, kStamp - 1}}, kLevel2, 0, kLevel2, 1, {kLevel2}},
        {"stale, no download", {{kLevel2, kStamp - 1}}, kLevel2, 4, kLevel2, 1, {}},
        {"empty tile is final", {{kLevel2, 1}}, kLevel2, 2, 0, 0, {}},
        {"ancestor", {{parent1, kStamp}}, kLevel2, 0, parent1, 1, {kLevel2}},
        {"stale ancestor", {{parent1, kStamp - 1}}, kLevel2, 0, parent1, 1, {parent1, kLevel2}},
        {"ancestor, no download", {{parent1, kStamp}}, kLevel2, 4, parent1, 1, {}},
        {"ancestor with bit 63", {{parent1 | top, kStamp}}, kLevel2 | top, 0, parent1 | top, 1, {kLevel2 | top}},
        {"level 0, not cached", {}, kLevel0, 0, 0, 0, {kLevel0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_pListener->Clear();
        pz::shared_ptr<MemoryOnlineCache> cache = Make(2, kStamp, WallUs() + kHour);
        for (const auto& t : c.tiles)
            cache->PutTile(t.first, t.second, t.second == 1 ? "" : "D");
        uint32 size = 0;
        EXPECT_EQ(cache->GetBestLoadableTileId(c.id, 0, size, c.flags), c.result);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(cache->IsDataExpected(), !c.queued.empty());
        Tick();
        Calls expected;
        for (uint64 id : c.queued)
            expected.push_back(Updated(id));
        Calls heard = Heard();
        std::sort(heard.begin(), heard.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(heard, expected);
        EXPECT_FALSE(cache->IsDataExpected());
    }
}

// A level-0 tile that is not cached goes out with no level hint; a deeper one with its ancestor's,
// from the best loadable tile's search or from the validity check alike.
TEST_F(OnlineCacheTest, MissingTileCarriesItsAncestorsLevelAsHint)
{
    Online(6);
    Serve(6);
    m_Server.Mirta("/svc/overlays/data", "");
    pz::shared_ptr<MemoryOnlineCache> cache = Make(6, kStamp, WallUs() + kHour, false, false);
    uint32 size = 0;
    EXPECT_EQ(cache->GetBestLoadableTileId(kLevel0, 0, size, 0), 0u);
    Tick();
    ASSERT_TRUE(qortest::Eventually([&] { return m_Server.RequestCount() == 1u; }));
    payloadwriter::TilesRequestTile noHint;
    noHint.id = kLevel0;
    EXPECT_NE(m_Server.Last().body.find(payloadwriter::WriteTilesRequestTile(noHint)), std::string::npos);
    EXPECT_TRUE(qortest::Eventually([&] { return !cache->IsDataExpected(); }));

    cache->PutTile(kLevel0, kStamp, "D");
    cache->GetBestLoadableTileId(kLevel2, 0, size, 0);
    Tick();
    ASSERT_TRUE(qortest::Eventually([&] { return m_Server.RequestCount() == 2u; }));
    payloadwriter::TilesRequestTile hinted;
    hinted.id = kLevel2;
    hinted.levelHint = 0;
    EXPECT_NE(m_Server.Last().body.find(payloadwriter::WriteTilesRequestTile(hinted)), std::string::npos);
    EXPECT_TRUE(qortest::Eventually([&] { return !cache->IsDataExpected(); }));

    hinted.id = qttools::TTileIdOps64::BuildID64(3, 3, 2);
    EXPECT_FALSE(cache->CheckTileDataValidity(hinted.id));
    Tick();
    ASSERT_TRUE(qortest::Eventually([&] { return m_Server.RequestCount() == 3u; }));
    EXPECT_NE(m_Server.Last().body.find(payloadwriter::WriteTilesRequestTile(hinted)), std::string::npos);
    cache->CancelAllRequests();
}

// Source 6: a tile newer than the dataset is not valid, queues nothing and makes the next check
// ask for the info. Another source takes a newer tile as valid.
TEST_F(OnlineCacheTest, NewerTileOfSourceSixAsksForTheInfo)
{
    Online(2);
    pz::shared_ptr<MemoryOnlineCache> other = Make(2, kStamp, WallUs() + kHour, false, false);
    other->PutTile(0x81, kStamp + 1, "NEW");
    EXPECT_TRUE(other->CheckTileDataValidity(0x81));
    Tick();
    EXPECT_NE(other->GetExpiry().GetTime(), COnlineCache::kExpiryPending) << "no info request";
    other.reset();

    Online(6);
    Serve(6);
    m_Server.Reply("/svc/overlays/info", 200, Info(kStamp + 1, 3600), {}, "application/octet-stream");
    m_pCache = Make(6, kStamp, WallUs() + kHour, false, false);
    m_pCache->PutTile(0x81, kStamp + 1, "NEW");
    m_pCache->PutTile(0x82, kStamp, "NOW");
    EXPECT_TRUE(m_pCache->CheckTileDataValidity(0x82));
    EXPECT_FALSE(m_pCache->CheckTileDataValidity(0x81));
    EXPECT_FALSE(m_pCache->IsDataExpected());
    Tick();
    ASSERT_TRUE(qortest::Eventually([&] { return m_Server.RequestCount() == 1u; }));
    EXPECT_EQ(m_Server.Last().path, "/svc/overlays/info");
}

// Cancelling ends the cache's info request and its batch in the pool: both fail as cancelled.
TEST_F(OnlineCacheTest, CancelAllRequestsEndsTheInfoRequestAndTheBatch)
{
    Online(6);
    Serve(6);
    m_Server.Silent("/svc/overlays/info");
    m_Server.Silent("/svc/overlays/data");
    m_pCache = Make(6, kStamp, WallUs() + kHour);
    m_pCache->PutTile(0x82, kStamp + 1, "NEW");
    uint32 size = 0;
    m_pCache->IsTileLoadable(0x81, false, true, size);
    Tick();
    EXPECT_FALSE(m_pCache->CheckTileDataValidity(0x82));
    Tick();
    ASSERT_TRUE(qortest::Eventually([&] { return m_Server.RequestCount() == 2u; }));
    EXPECT_EQ(m_pCache->GetExpiry().GetTime(), COnlineCache::kExpiryPending);
    qortest::ScopedCaptureLog log;
    m_pCache->CancelAllRequests();
    // The cancelled tile leaves the flight before its listener is told.
    ASSERT_TRUE(qortest::Eventually([&] {
        return !m_pCache->IsDataExpected() && !log.Matching("Request error").empty() && !Heard().empty();
    }));
    EXPECT_EQ(Heard(), (Calls{"updated 81"}));
    ExpectOneLine(log, "Request error", pz::Log::eError,
                  "<DataProvider><dp::cache::COnlineCache::OnInfoDownloadFailed> Request error: -3 for data provider "
                  "type 6, param: 0");
}

// Cancelling drops every retry shot of the tiles downloader, whichever cache armed it.
TEST_F(OnlineCacheTest, CancelAllRequestsDropsTheRetries)
{
    m_pCache = Make(2, kStamp, WallUs() + kHour);
    auto holder = pz::make_shared<pz::unique_ptr<dp::online::CTilesDownloader>>(new dp::online::CTilesDownloader(
        2, 0, pz::shared_ptr<pz::HTTPConnectionPool::ITransfer>(),
        pz::shared_ptr<dp::online::CTilesDownloader::IListener>(m_pCache)));
    dp::online::TReqTiles tiles;
    tiles.insert(dp::online::TReqTile(0x81));
    dp::online::CTilesDownloader::RetryRequest(holder, tiles);
    holder.reset();
    EXPECT_TRUE(Heard().empty());
    m_pCache->CancelAllRequests();
    EXPECT_EQ(Heard(), (Calls{"updated 81"}));
}

} // namespace OnlineCache_test
} // namespace
