/*
 * Checks how the data provider controller keeps a weak registry of providers by source and
 * parameter, fans calls out over it, and chooses caches and constants per source. The fixture
 * installs a fake locator and then produces the live controller, with which providers register as
 * they are made. Fake providers and listeners write into a shared journal, so a test can compare
 * who was reached and in what order. Two tests also build a second controller by hand and register
 * with it explicitly, to keep entries of dead providers in view. Captured logs show whether a call
 * asserted or just answered with a default.
 */
#include "../../Src/DataProvider/Src/PersistentOnlineCache/PersistentOnlineCache.h"
#include "../../Src/DataProvider/Src/VolatileOnlineCache/VolatileOnlineCache.h"

#include <DataProvider/DataLocation.h>
#include <DataProvider/DataProviderController.h>
#include <DataProvider/TileStamps.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/ApiThreadFixture.h"
#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/DataProviderTestSupport.h"
#include "support/FakeDataProviderSdk.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace DataProviderController_test {

using dp::CDataProviderController;
using qortest::FanOutProvider;
using qortest::RecordingProvider;

// Holds what the tests share. GoogleTest builds a new fixture object for each test, so the journal
// starts empty and no controller is carried over through these members.
class DataProviderControllerTest : public qortest::ApiThreadTest {
protected:
    void SetUp() override
    {
        ApiThreadTest::SetUp();
        // Online providers keep their caches in the locator's temporary folder.
        m_pLocator = std::make_unique<qortest::ScopedFakeLocator>();
        m_pController = CDataProviderController::Produce();
        // A fatal failure in SetUp keeps the test body from running, so the bodies can use
        // m_pController without checking it again.
        ASSERT_TRUE(m_pController);
        ASSERT_EQ(CDataProviderController::GetInstance(), m_pController.get());
    }
    // Undoes SetUp in reverse: the controller goes while the locator and the base fixture's set-up
    // are still in place.
    void TearDown() override
    {
        m_pController.reset();
        m_pLocator.reset();
        ApiThreadTest::TearDown();
    }
    // Constructed with the fixture object, before SetUp runs, so the fake is there when Produce
    // makes its map cache. As the first member declared it is also destroyed last, after the
    // controller.
    qortest::ScopedFakeMapCache m_MapCache;
    std::unique_ptr<qortest::ScopedFakeLocator> m_pLocator;
    // The fixture's one strong reference. Resetting it is enough to end the controller, which the
    // first test relies on when it expects GetInstance to turn null.
    pz::shared_ptr<CDataProviderController> m_pController;
    std::vector<std::string> m_Journal;
};

TEST_F(DataProviderControllerTest, ProduceHandsOutTheLiveControllerAndGetInstanceFollowsIt)
{
    // While a controller lives, Produce gives out that same object and does not build another.
    EXPECT_EQ(CDataProviderController::Produce().get(), m_pController.get());
    EXPECT_NE(m_pController->GetMapCache(), nullptr);
    EXPECT_NE(m_pController->GetDataLocation(), nullptr);
    // Nothing else keeps the controller alive, so GetInstance must stop answering at once. The
    // Produce that follows has to build a new one and make it the instance again.
    m_pController.reset();
    EXPECT_EQ(CDataProviderController::GetInstance(), nullptr);
    m_pController = CDataProviderController::Produce();
    ASSERT_TRUE(m_pController);
    EXPECT_EQ(CDataProviderController::GetInstance(), m_pController.get());
}

TEST_F(DataProviderControllerTest, WithoutAMapCacheTheControllerIsNotTheInstance)
{
    // The live controller must go first, or Produce would hand it out again and the maker below
    // would not be asked.
    m_pController.reset();
    // A maker that hands out no cache: as when none can be made.
    dp::cache::CMapCache::SetCreateCallback([]() -> dp::cache::CMapCache* { return nullptr; });
    qortest::ScopedCaptureLog log;
    pz::shared_ptr<CDataProviderController> made = CDataProviderController::Produce();
    // Failure does not show in the returned pointer: the object exists, but it has no map cache
    // and is not the instance. Callers that need a working controller have to check GetInstance or
    // GetMapCache.
    ASSERT_TRUE(made);
    EXPECT_EQ(CDataProviderController::GetInstance(), nullptr);
    EXPECT_EQ(made->GetMapCache(), nullptr);
    // The made pointer is still held here, so the second object cannot happen to get the same
    // address and the comparison is sound.
    EXPECT_NE(CDataProviderController::Produce().get(), made.get()) << "a controller that failed is not handed out again";
    // Two messages because Produce ran twice in this test, and each run tried to make a cache and
    // failed.
    ASSERT_EQ(log.Matching("Fail to create app world map cache").size(), 2u);
    EXPECT_NE(log.Matching("<DataProvider><dp::CDataProviderController::Init> Fail to create app world map cache")
                  .size(),
              0u);
}

// Source 1 folds the link and area variants into one slot; lookups find index 0 only.
TEST_F(DataProviderControllerTest, ParametersOfTheMapSourceFoldIntoOneSlot)
{
    pz::shared_ptr<RecordingProvider> links = RecordingProvider::Make(1, 1);
    pz::shared_ptr<RecordingProvider> areas = RecordingProvider::Make(1, 7);
    pz::shared_ptr<RecordingProvider> other = RecordingProvider::Make(2, 5);
    for (dp::TParamId p : {1u, 5u, 6u, 9u})
        EXPECT_EQ(m_pController->GetDataProvider(1, p).get(), links.get()) << p;
    for (dp::TParamId p : {2u, 7u})
        EXPECT_EQ(m_pController->GetDataProvider(1, p).get(), areas.get()) << p;
    EXPECT_EQ(m_pController->GetDataProvider(2, 5).get(), other.get());
    EXPECT_FALSE(m_pController->GetDataProvider(2, 1)) << "other sources do not fold";
    // 257 is 0x101, whose low 8 bits are 1, so the lookup is treated as source 1 and its folding
    // applies.
    EXPECT_EQ(m_pController->GetDataProvider(257, 1).get(), links.get()) << "only the low 8 bits of a source count";
}

// Parameters are whole 32-bit values: pairs that agree in the low 16 bits are distinct pairs,
// each its own index 0.
TEST_F(DataProviderControllerTest, ParametersBeyondSixteenBitsAreTheirOwnPairs)
{
    // Both orders of registration are tried, since with a shared pair the provider registered
    // first would take index 0 and hide the other. The pointers live inside the loop, so the
    // second turn starts with both pairs empty.
    for (const bool wideFirst : {false, true}) {
        SCOPED_TRACE(wideFirst);
        pz::shared_ptr<RecordingProvider> wide, narrow;
        if (wideFirst)
            wide = RecordingProvider::Make(2, 0x10001);
        narrow = RecordingProvider::Make(2, 1);
        if (!wideFirst)
            wide = RecordingProvider::Make(2, 0x10001);
        EXPECT_EQ(m_pController->GetDataProvider(2, 1).get(), narrow.get());
        EXPECT_EQ(m_pController->GetDataProvider(2, 0x10001).get(), wide.get());
        narrow.reset();
        EXPECT_FALSE(m_pController->GetDataProvider(2, 1)) << "not the other pair's provider";
        EXPECT_EQ(m_pController->GetDataProvider(2, 0x10001).get(), wide.get());
        // A pair whose provider died can be filled again: the new provider is found at once, so it
        // took index 0 and not the index after the dead one.
        narrow = RecordingProvider::Make(2, 1);
        wide.reset();
        EXPECT_FALSE(m_pController->GetDataProvider(2, 0x10001));
        EXPECT_EQ(m_pController->GetDataProvider(2, 1).get(), narrow.get());
    }
}

// An empty answer comes in two kinds. Source 2 with an unknown parameter stays silent, while an
// unknown source, or source 1 with parameter 0 or 10, also logs one assertion. 0x10021 agrees with
// 33 in its low 16 bits and must still be answered as a parameter of its own.
TEST_F(DataProviderControllerTest, PairsWithoutAProviderClassAnswerEmpty)
{
    const struct {
        dp::TSourceId source;
        dp::TParamId param;
        bool asserts;
    } cases[] = {{2, 4, false}, {7, 1, true}, {1, 0, true}, {1, 10, true}, {0, 1, true}, {14, 1, true},
                 {2, 32, false}, {2, 38, false}, {2, 0x10021, false}};
    for (const auto& c : cases) {
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(m_pController->GetDataProvider(c.source, c.param)) << c.source << "," << c.param;
        const std::vector<std::string> asserted = qortest::AssertionLines(log);
        EXPECT_EQ(asserted.size(), c.asserts ? 1u : 0u) << c.source << "," << c.param;
        if (!asserted.empty()) {
            EXPECT_NE(asserted[0].find("|false"), std::string::npos) << asserted[0];
        }
    }
}

// Two providers of one pair take indexes 0 and 1; once index 0 died the lookup finds nothing
// (index 1 is no stand-in), and the next registration purges the dead entry and takes 0. The
// registry is a second controller's, which the providers' own unregistration does not reach, so
// that dead entries stay.
TEST_F(DataProviderControllerTest, IndexesOfOnePairAndTheirReuse)
{
    // Built directly and not through Produce, so it does not become the instance. Providers made
    // below register with the fixture's controller by themselves and with this one through the
    // explicit calls.
    CDataProviderController other(pz::unique_ptr<CDataProviderController::IDataLocation>(new dp::CDataLocation()));
    pz::shared_ptr<FanOutProvider> first = FanOutProvider::Make(&m_Journal, "first", 2, 10);
    pz::shared_ptr<FanOutProvider> second = FanOutProvider::Make(&m_Journal, "second", 2, 10);
    other.RegisterDataProvider(first);
    other.RegisterDataProvider(second);
    EXPECT_EQ(other.GetDataProvider(2, 10).get(), first.get());
    first.reset();
    // The second provider is alive at index 1, but the lookup asks for index 0, whose weak
    // reference has expired.
    EXPECT_FALSE(other.GetDataProvider(2, 10));
    pz::shared_ptr<FanOutProvider> third = FanOutProvider::Make(&m_Journal, "third", 2, 10);
    other.RegisterDataProvider(third);
    EXPECT_EQ(other.GetDataProvider(2, 10).get(), third.get());
    // Registered again, kept once.
    other.RegisterDataProvider(second);
    other.RegisterDataProvider(second);
    // The journal shows the final layout: third at index 0, second after it, and second once
    // despite being registered three times in all.
    other.CancelAllRequests(2);
    EXPECT_EQ(m_Journal, (std::vector<std::string>{"cancel third", "cancel second"}));
}

// A use count of 1 right after registration shows that the registry added no strong reference.
// Whoever made the provider decides when it dies, and a lookup after that gives an empty pointer.
TEST_F(DataProviderControllerTest, TheRegistryHoldsItsProvidersWeakly)
{
    pz::shared_ptr<RecordingProvider> provider = RecordingProvider::Make(2, 1);
    pz::weak_ptr<RecordingProvider> watch = provider;
    EXPECT_EQ(provider.use_count(), 1);
    provider.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(m_pController->GetDataProvider(2, 1));
}

TEST_F(DataProviderControllerTest, CancelsReachTheirSourceOnly)
{
    pz::shared_ptr<FanOutProvider> a = FanOutProvider::Make(&m_Journal, "3a", 3, 1);
    pz::shared_ptr<FanOutProvider> b = FanOutProvider::Make(&m_Journal, "2", 2, 1);
    pz::shared_ptr<FanOutProvider> c = FanOutProvider::Make(&m_Journal, "3b", 3, 2);
    m_pController->CancelAllRequests(3);
    EXPECT_EQ(m_Journal, (std::vector<std::string>{"cancel 3a", "cancel 3b"}));
    m_Journal.clear();
    // Source 0 stands for every source here. The order follows the keys (2,1), (3,1), (3,2) and
    // not registration, in which 3a came first.
    m_pController->CancelAllRequests(0);
    EXPECT_EQ(m_Journal, (std::vector<std::string>{"cancel 2", "cancel 3a", "cancel 3b"})) << "in key order";
}

// The answer is true unless some provider objects, which is why an empty registry gives true. One
// provider with m_bExpected set is enough to turn it false, whatever the others say.
TEST_F(DataProviderControllerTest, DataAvailability)
{
    EXPECT_TRUE(m_pController->GetDataAvailability()) << "an empty registry";
    pz::shared_ptr<FanOutProvider> a = FanOutProvider::Make(&m_Journal, "a", 3, 1);
    pz::shared_ptr<FanOutProvider> b = FanOutProvider::Make(&m_Journal, "b", 3, 2);
    EXPECT_TRUE(m_pController->GetDataAvailability());
    b->m_bExpected = true;
    EXPECT_FALSE(m_pController->GetDataAvailability());
}

TEST_F(DataProviderControllerTest, MapDataUpdatedFlushesEveryProvider)
{
    pz::shared_ptr<RecordingProvider> a = RecordingProvider::Make(1, 3);
    pz::shared_ptr<RecordingProvider> b = RecordingProvider::Make(6, 1);
    qortest::JournalListener la("a", &m_Journal), lb("b", &m_Journal);
    a->AddListener(&la);
    b->AddListener(&lb);
    // The load is waited for so that none is still running when the flush comes. The last check
    // then shows that the flush dropped a tile the provider had held.
    a->LoadTile(0x80, nullptr, nullptr).first->WaitForLoad();
    m_pController->MapDataUpdated();
    EXPECT_EQ(m_Journal, (std::vector<std::string>{"a: clean", "b: clean"}));
    EXPECT_FALSE(a->GetCachedTile(0x80));
}

// The walk upgrades its lock at the first dead entry and goes on from there by key. The entries
// of the dead go: their weak references are all that is left of the dead providers' blocks.
TEST_F(DataProviderControllerTest, CleanupReachesTheLiveAndPurgesTheDead)
{
    CDataProviderController other(pz::unique_ptr<CDataProviderController::IDataLocation>(new dp::CDataLocation()));
    pz::shared_ptr<FanOutProvider> a = FanOutProvider::Make(&m_Journal, "a", 3, 1);
    pz::shared_ptr<FanOutProvider> dead = FanOutProvider::Make(&m_Journal, "dead", 3, 2);
    pz::shared_ptr<FanOutProvider> c = FanOutProvider::Make(&m_Journal, "c", 3, 3);
    pz::shared_ptr<FanOutProvider> dead2 = FanOutProvider::Make(&m_Journal, "dead2", 3, 4);
    pz::shared_ptr<FanOutProvider> d = FanOutProvider::Make(&m_Journal, "d", 6, 1);
    for (auto* p : {&a, &dead, &c, &dead2, &d})
        other.RegisterDataProvider(*p);
    // Weak watches leave the providers free to die but keep their reference blocks readable, so
    // the counts can be checked before and after the purge.
    const pz::weak_ptr<FanOutProvider> watch = dead, watch2 = dead2;
    dead.reset();
    dead2.reset();
    // The watch's and the registry's.
    ASSERT_EQ(watch._get_ref()->weak_count(), 2);
    ASSERT_EQ(watch2._get_ref()->weak_count(), 2);
    other.CleanupExpiredData();
    EXPECT_EQ(m_Journal, (std::vector<std::string>{"cleanup a", "cleanup c", "cleanup d"}));
    EXPECT_EQ(watch._get_ref()->weak_count(), 1) << "purged";
    EXPECT_EQ(watch2._get_ref()->weak_count(), 1) << "purged";
    m_Journal.clear();
    // A second walk meets no dead entries and must reach the same three providers, so the purge
    // removed no live one.
    other.CleanupExpiredData();
    EXPECT_EQ(m_Journal, (std::vector<std::string>{"cleanup a", "cleanup c", "cleanup d"}));
}

// The controller gives each provider a progress callback, which the fake keeps in m_Progress for
// the test to call by hand. The grabber counts as running from the first start report to the last
// finish report, and the log marks just those two moments.
TEST_F(DataProviderControllerTest, OverlappingGrabsLogOneStartAndOneStop)
{
    pz::shared_ptr<FanOutProvider> a = FanOutProvider::Make(&m_Journal, "a", 3, 1);
    pz::shared_ptr<FanOutProvider> b = FanOutProvider::Make(&m_Journal, "b", 6, 1);
    qortest::ScopedCaptureLog log;
    m_pController->GrabOfflineData(pz::Envelope<int>(0, 0, 10, 10, true));
    EXPECT_EQ(m_Journal, (std::vector<std::string>{"grab a", "grab b"}));
    // Handing out the grab is not enough: no provider has reported a start yet.
    EXPECT_FALSE(m_pController->IsOfflineDataGrabberRunning());
    a->m_Progress(dp::eAsyncOpStarted, 0);
    b->m_Progress(dp::eAsyncOpStarted, 0);
    a->m_Progress(dp::eAsyncOpProgress, 50);
    EXPECT_TRUE(m_pController->IsOfflineDataGrabberRunning());
    a->m_Progress(dp::eAsyncOpFinished, 0);
    // Two started and one finished, so b still keeps the grabber running.
    EXPECT_TRUE(m_pController->IsOfflineDataGrabberRunning());
    b->m_Progress(dp::eAsyncOpFinished, 0);
    EXPECT_FALSE(m_pController->IsOfflineDataGrabberRunning());
    const auto starts = log.Matching("<DataProvider><dp::CDataProviderController::GrabOfflineData> Start offline data grabber");
    const auto stops = log.Matching("<DataProvider><dp::CDataProviderController::GrabOfflineData> Stop offline data grabber");
    ASSERT_EQ(starts.size(), 1u);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(starts[0].level, pz::Log::eInfo);
}

// Unlike GetDataProvider, this overload does not fold parameters: asking for (1,1) fails although
// the provider of (1,5) would be found by a lookup of (1,1).
TEST_F(DataProviderControllerTest, AGrabForOnePairTakesTheExactPair)
{
    pz::shared_ptr<FanOutProvider> links = FanOutProvider::Make(&m_Journal, "links", 1, 5);
    pz::shared_ptr<FanOutProvider> raster = FanOutProvider::Make(&m_Journal, "raster", 3, 2);
    const pz::Envelope<int> area(0, 0, 10, 10, true);
    EXPECT_FALSE(m_pController->GrabOfflineData(area, 1, 1, nullptr, nullptr)) << "no folding here";
    EXPECT_TRUE(m_pController->GrabOfflineData(area, 1, 5, nullptr, nullptr));
    // The result is the provider's own answer. The journal still gets "grab raster", so the
    // provider was asked and declined, whereas the failed (1,1) call left no entry.
    raster->m_bGrab = false;
    EXPECT_FALSE(m_pController->GrabOfflineData(area, 3, 2, nullptr, nullptr));
    EXPECT_EQ(m_Journal, (std::vector<std::string>{"grab links", "grab raster"}));
}

// The fan-outs of the online cache management over the providers of the map cache: each
// provider answers through the cache; a file nobody owns gives the defaults.
TEST_F(DataProviderControllerTest, OnlineCacheQueries)
{
    // Held so that the fan-out has a provider through which to reach the map cache; the registry
    // alone would not keep it alive.
    pz::shared_ptr<RecordingProvider> a = RecordingProvider::Make(1, 3);
    // The fake has no entry for the path yet, so the defaults come back: -1 for the size, which
    // keeps an unknown file apart from an empty one, and a pair of zeros for the trim.
    EXPECT_EQ(m_pController->GetOnlineCacheFileSize(u"/x"), -1);
    const pz::pair<uint64, uint64> none = m_pController->TrimOnlineCache(u"/x", 0.5, 50);
    EXPECT_EQ(none.first, 0u);
    EXPECT_EQ(none.second, 0u);
    EXPECT_TRUE(m_pController->GetOnlineCacheRegisterTypes().empty()) << "an empty type is left out";
    m_MapCache.State().fileSizes[u"/x"] = 77;
    m_MapCache.State().trims[u"/x"] = {1, 9};
    EXPECT_EQ(m_pController->GetOnlineCacheFileSize(u"/x"), 77);
    const pz::pair<uint64, uint64> trimmed = m_pController->TrimOnlineCache(u"/x", 0.5, 50);
    EXPECT_EQ(trimmed.first, 1u);
    EXPECT_EQ(trimmed.second, 9u);
}

// Types T2, T1, T2 and "" give T1, T2; each provider of source 3 gets an online cache of its own.
TEST_F(DataProviderControllerTest, RegisterTypesAreDistinctAndSorted)
{
    const char* types[] = {"T2", "T1", "T2", ""};
    // Runs when a provider of source 3 asks for its cache, and picks the file type by the
    // request's parameter. The parameters used must therefore stay below the four entries of
    // types.
    dp::cache::CPersistentOnlineCache::SetCreateCallback([&](const dp::cache::TOnlineCacheRequest& r) {
        auto state = std::make_shared<qortest::FakeCacheState>();
        state->fileType = types[r.param];
        return pz::shared_ptr<dp::cache::ICache>(new qortest::FakeMapCache(state), [](dp::cache::ICache* c) { delete c; });
    });
    // Keeps the four providers alive until the query; otherwise each would die at the end of its
    // loop turn and the result would be empty.
    std::vector<pz::shared_ptr<RecordingProvider>> held;
    for (dp::TParamId p = 0; p < 4; ++p)
        held.push_back(RecordingProvider::Make(3, p));
    // The callback refers to the local array, so it must not stay installed beyond this test. The
    // caches already made keep their own state and are not affected.
    dp::cache::CPersistentOnlineCache::RemoveCreateCallback();
    const pz::deque<pz::StringW> got = m_pController->GetOnlineCacheRegisterTypes();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(std::string(pz::StringA(got[0]).GetPtr()), "T1");
    EXPECT_EQ(std::string(pz::StringA(got[1]).GetPtr()), "T2");
}

// The per-source constants in one table: reduce level, internal and colour format.
TEST_F(DataProviderControllerTest, PerSourceConstants)
{
    const struct {
        dp::TSourceId source;
        dp::TParamId param;
        int reduce;
        bool reduceAsserts;
        int format;
        bool formatAsserts;
        int colour;
    } cases[] = {
        {1, 1, 12, false, 0, true, 2},   {2, 3, 14, false, 0, true, 2},   {2, 33, 14, false, 3, false, 1},
        {2, 37, 14, false, 3, false, 1}, {2, 38, 14, false, 0, true, 2},  {3, 0, 17, false, 1, false, 2},
        {11, 2, 17, false, 1, false, 2}, {4, 0, 12, false, 2, false, 2},  {5, 0, 12, false, 2, false, 2},
        {6, 0, 12, false, 0, true, 2},   {12, 0, 12, false, 0, true, 2},  {13, 0, 12, false, 0, true, 2},
        {7, 0, 12, true, 0, true, 2},    {0, 0, 12, true, 0, true, 2},    {14, 0, 12, true, 0, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.source) + "," + std::to_string(c.param));
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(m_pController->GetReduceLevel(c.source), c.reduce);
        EXPECT_EQ(qortest::AssertionLines(log).size(), c.reduceAsserts ? 1u : 0u);
        // Cleared between the calls so that an assertion from GetReduceLevel is not counted
        // against GetInternalFormat.
        log.Clear();
        EXPECT_EQ(m_pController->GetInternalFormat(c.source, c.param), c.format);
        EXPECT_EQ(qortest::AssertionLines(log).size(), c.formatAsserts ? 1u : 0u);
        EXPECT_EQ(m_pController->GetColorFormat(c.source, c.param), c.colour);
    }
}

// Each source leads to the shared map cache, a persistent cache, a volatile cache or none. Having
// none is silent for (1,8) and source 8, but asserts for sources 0, 7 and 9.
TEST_F(DataProviderControllerTest, CachesBySource)
{
    std::vector<dp::cache::TOnlineCacheRequest> persistent;
    std::vector<dp::cache::TVolatileCacheRequest> volatiles;
    // Both callbacks return this one object, so comparing pointers shows that GetCache passes on
    // what the maker gave. The request lists tell which of the two makers was asked.
    auto stored = pz::shared_ptr<dp::cache::ICache>(new qortest::FakeMapCache(std::make_shared<qortest::FakeCacheState>()),
                                                    [](dp::cache::ICache* c) { delete c; });
    dp::cache::CPersistentOnlineCache::SetCreateCallback([&](const dp::cache::TOnlineCacheRequest& r) {
        persistent.push_back(r);
        return stored;
    });
    dp::cache::CVolatileOnlineCache::SetCreateCallback([&](const dp::cache::TVolatileCacheRequest& r) {
        volatiles.push_back(r);
        return stored;
    });
    const struct {
        dp::TSourceId source;
        dp::TParamId param;
        const char* kind; // "map", "persistent", "volatile", "" (none)
        bool asserts;
    } cases[] = {{1, 1, "map", false},         {1, 8, "", false},           {2, 3, "persistent", false},
                 {3, 1, "persistent", false},  {6, 1, "persistent", false}, {11, 2, "persistent", false},
                 {12, 1, "persistent", false}, {13, 1, "persistent", false}, {4, 1, "volatile", false},
                 {5, 1, "volatile", false},    {8, 1, "", false},           {9, 1, "", true},
                 {7, 1, "", true},             {0, 1, "", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.source) + "," + std::to_string(c.param));
        // Emptied for each case, so the counts below belong to one GetCache call and also show
        // that the other maker was left alone.
        persistent.clear();
        volatiles.clear();
        qortest::ScopedCaptureLog log;
        pz::shared_ptr<dp::cache::ICache> got = m_pController->GetCache(c.source, c.param, 1024, 2, 17);
        const std::string kind = c.kind;
        EXPECT_EQ(qortest::AssertionLines(log).size(), c.asserts ? 1u : 0u);
        if (kind == "map")
            EXPECT_EQ(got.get(), static_cast<dp::cache::ICache*>(m_pController->GetMapCache()));
        else if (kind.empty())
            EXPECT_FALSE(got);
        else
            EXPECT_EQ(got.get(), stored.get());
        ASSERT_EQ(persistent.size(), kind == "persistent" ? 1u : 0u);
        ASSERT_EQ(volatiles.size(), kind == "volatile" ? 1u : 0u);
        if (!persistent.empty()) {
            const dp::cache::TOnlineCacheRequest& r = persistent[0];
            EXPECT_EQ(r.source, c.source);
            EXPECT_EQ(r.param, c.param);
            EXPECT_EQ(r.pageSize, 1024u);
            EXPECT_EQ(r.version, 2u);
            EXPECT_EQ(r.minLevel, 17u);
            // The 64-bit id operations: the level-5 tile of column 3, row 2 and its level-4 parent.
            const uint64 id = r.build(3, 2, 5);
            EXPECT_EQ(id, qttools::TTileIdOps64::BuildID64(3, 2, 5));
            EXPECT_EQ(r.level(id), 5u);
            // Going up one level halves column and row: 3 becomes 1 and 2 becomes 1.
            EXPECT_EQ(r.parent(id, 4), qttools::TTileIdOps64::BuildID64(1, 1, 4));
            uint32 column = 0, row = 0, level = 0;
            EXPECT_TRUE(r.unbuild(id, column, row, level));
            EXPECT_EQ(column, 3u);
            EXPECT_EQ(row, 2u);
            EXPECT_EQ(level, 5u);
        }
        if (!volatiles.empty()) {
            const dp::cache::TVolatileCacheRequest& r = volatiles[0];
            // The stamped-id operations: the stamp stays, the low word climbs.
            const uint64 stamped = (uint64(7) << 32) | qttools::TTileIdOps::BuildID(12, 8, 12);
            EXPECT_EQ(r.level(stamped), 12);
            // Two levels up divides by four: column 12 becomes 3 and row 8 becomes 2, with the 7
            // unchanged above them.
            EXPECT_EQ(r.parent(stamped, 10), (uint64(7) << 32) | qttools::TTileIdOps::BuildID(3, 2, 10));
        }
    }
    // Both callbacks capture locals of this test by reference and must be gone before those locals
    // are.
    dp::cache::CPersistentOnlineCache::RemoveCreateCallback();
    dp::cache::CVolatileOnlineCache::RemoveCreateCallback();
}

TEST_F(DataProviderControllerTest, StampedLevels)
{
    // The level is read from the low word alone: a stamp of all ones does not change the 12 that
    // 0x80000000 gives, nor does 0x12345678 change the 0 of 0x80.
    EXPECT_EQ(dp::GetLevel_Id32Stamp32(0xFFFFFFFF80000000ull), 12);
    EXPECT_EQ(dp::GetLevel_Id32Stamp32(0x1234567800000080ull), 0);
    const uint64 own = (uint64(3) << 32) | qttools::TTileIdOps::BuildID(5, 1, 4);
    // The edge case of climbing no levels: asking for the tile's own level 4 returns the id as it
    // was, stamp included.
    EXPECT_EQ(dp::GetParentId_Id32Stamp32(own, 4), own);
}

// Blocks come from the pool and go back to it; a freed array's points go with it, so a block
// taken again holds no storage of before.
TEST_F(DataProviderControllerTest, PointsArraysComeFromThePool)
{
    CDataProviderController::TPoints* a = m_pController->AllocPointsArray();
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->empty());
    // Measured with the block already taken, so the difference that follows is the storage of the
    // points and not the block itself.
    const long before = Mem()->GetCurrentAllocSize();
    for (int i = 0; i < 100; ++i)
        a->push_back(pz::Vec2<int>(i, i));
    EXPECT_GT(Mem()->GetCurrentAllocSize(), before);
    m_pController->FreePointsArray(a);
    // Equal to the earlier size, not below it: the points' storage was released while the block
    // stayed with the pool, ready for the next call.
    EXPECT_EQ(Mem()->GetCurrentAllocSize(), before) << "the points were freed with the array";
    CDataProviderController::TPoints* b = m_pController->AllocPointsArray();
    ASSERT_EQ(b, a) << "the block is reused";
    EXPECT_TRUE(b->empty());
    m_pController->FreePointsArray(b);
    // Freeing null is allowed and does nothing that a caller has to guard against.
    m_pController->FreePointsArray(nullptr);
}

} // namespace DataProviderController_test
} // namespace
