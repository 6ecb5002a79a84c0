/*
 * Runs the engine's HTTP requests (routing, search, country-and-state, node details, contour)
 * against a loopback server and checks what was sent, what came back and on which thread it was
 * heard. A request passes from a static call on CSDKHttpEngine into the platform's shared
 * connection pool, and a listener feeds the reply to a route, a search object or an operation
 * observer. Replies arrive on transfer threads, while observer procedures and the release of a
 * transfer's route share wait for Tick() on the API thread. Tests therefore poll with Eventually,
 * and tick only where API-thread work is meant to run. The fixture controls timing with a gate
 * that holds replies open and with pool limits that park or refuse requests; those limits outlive
 * a test and must be put back.
 */
#include "support/ApiThreadFixture.h"
#include "support/DBReaderTestSupport.h"
#include "support/CaptureLog.h"
#include "support/Eventually.h"
#include "support/FakeSdk.h"
#include "support/FakeSdkServices.h"
#include "support/HttpHostHooks.h"
#include "support/HttpPoolProbe.h"
#include "support/HttpTestServer.h"
#include "support/OnlineServicesFixture.h"
#include "support/SDKHttpRecorders.h"
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/OffboardDataTransferStatistics.h>
#include <Engine/MapRes/WorldMapDB.h>
#include <Engine/SDK/NodeDetailsReader.h>
#include <Engine/ApiImpl/RoutePreferencesImpl.h>
#include <Engine/Navigation/RouteSys.h>
#include <Engine/SDK/SDKHttp.h>
#include <PayloadWriter/ContourReplyWriter.h>
#include <PayloadWriter/PayloadDescription.h>
#include <DBTools/DBTools.h>
#include <Routing/Module/RouteStateVector.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Internet/HTTPConnectionPool.h>

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace SDKHttpThreads_test {

using Observer = CSDKHttpEngine::TOperationObserver;
using qortest::SDKFullSearchInput;
using qortest::SDKRecordingSearch;
using qortest::SDKRoute;
using qortest::SDKRouteJournal;
using qortest::SDKSearchBody;

// ---- Fixtures -------------------------------------------------------------------------------

// The platform with its pool, an SDK whose controller answers the routing and search URLs of a
// loopback server, and the host's authorization line.
class SDKHttp : public qortest::ApiThreadTest {
protected:
    // Builds from the outside in: platform, fake SDK, registry with its online services, host
    // hooks, server, and last the engine, which registers its request types with the pool.
    // TearDown undoes this in reverse.
    void SetUp() override
    {
        ApiThreadTest::SetUp();
        // Landmarks filled from replies hold icons and texts that go back to the SDK.
        m_pSdk = std::make_unique<qortest::ScopedFakeSdk>();
        m_pRegistry = std::make_unique<qortest::ScopedRegistry>();
        m_pOnline = m_pRegistry->UseOnlineServices();
        ASSERT_NE(m_pOnline, nullptr);
        m_pHost = std::make_unique<qortest::ScopedHttpHost>();
        (*m_pHost)->m_Authorization = "Authorization: Bearer t0ken";
        ASSERT_TRUE(m_Server.Start());
        // Both addresses come from the server after it has started. The engine appends its own
        // path to them, so "/r" becomes "/r/route_maps7" and "/s" becomes "/s/search_maps7";
        // handlers must be set on the full paths.
        m_pOnline->m_Urls[pz::eRouting] = m_Server.Url("/r");
        m_pOnline->m_Urls[pz::eOnlineSearch] = m_Server.Url("/s");
        ASSERT_TRUE(CSDKHttpEngine::Initialize());
    }
    void TearDown() override
    {
        // The gate opens first because a held handler waits inside m_Gate.Pass(), and the server
        // below is stopped only once no handler is stuck there.
        m_Gate.Open();
        // Stops what a failed test left running and gives the pool its limits back.
        ReleaseEngines();
        m_Server.Stop();
        m_pHost.reset();
        m_pRegistry.reset();
        m_pSdk.reset();
        ApiThreadTest::TearDown();
    }
    pz::HTTPConnectionPool& Pool() { return *pz::HTTPConnectionPool::Instance(); }
    // Waits until no transfer is running. Parked requests are not counted, and nothing ticks here,
    // so work posted to the API thread is still pending when this returns.
    bool Idle()
    {
        return qortest::Eventually([&] { return pz::HTTPConnectionPoolProbe::Running(Pool()) == 0; });
    }
    // The path answers 200 in chunked coding: the pieces, then (held) waits at the gate first.
    void Chunked(const std::string& path, std::vector<std::string> pieces, bool held = false)
    {
        m_Server.Handle(path, [this, pieces, held](const httplib::Request&, httplib::Response& res) {
            res.status = 200;
            // The provider is called repeatedly for one reply, so its position lives in a shared
            // counter that survives between calls. Each request makes a new counter and gets the
            // pieces from the start.
            auto sent = std::make_shared<size_t>(0);
            res.set_chunked_content_provider("application/octet-stream", [=](size_t, httplib::DataSink& sink) {
                // The pieces are written before the gate is reached, so a held client already has
                // data while its reply is still unfinished. That is the state the cancel tests
                // need.
                if (*sent == pieces.size()) {
                    if (held)
                        m_Gate.Pass();
                    sink.done();
                    return true;
                }
                const std::string& piece = pieces[(*sent)++];
                return sink.write(piece.data(), piece.size());
            });
        });
    }
    // The pool's one engine busy with a silent request, and room for waiting parked ones.
    void HoldTheOnlyEngine(uint32 waiting)
    {
        // The limits are saved before they are changed, and the flag is set at once, so that
        // ReleaseEngines restores them even if an assertion below fails.
        Pool().GetMaxConnections(m_Saved[0], m_Saved[1], m_Saved[2]);
        m_bRestore = true;
        // With one connection taken by the held request, this argument decides the fate of the
        // next: 0 makes the pool refuse it, 4 lets up to four be parked.
        Pool().SetMaxConnections(1, pz::HTTPConnectionPool::kNoLimit, waiting);
        m_Server.Silent("/held");
        ASSERT_TRUE(Pool().MakeRequest(pz::StringA(m_Server.Url("/held").c_str()), pz::SafeHttpEngineObserver(&m_Held),
                                       0, 0));
        // Only when the server has seen the request is the engine certain to be occupied. Without
        // this wait a test could race with the start of the transfer.
        ASSERT_TRUE(qortest::Eventually([&] { return m_Server.RequestCount() >= 1; }));
    }
    // May be called by a test and again by TearDown. The limits are written back only while
    // m_bRestore is set, so the second call, or one in a test that never saved them, does not
    // apply stale or zero values.
    void ReleaseEngines()
    {
        Pool().Cancel(0, true, 0, true, true);
        if (m_bRestore)
            Pool().SetMaxConnections(m_Saved[0], m_Saved[1], m_Saved[2]);
        m_bRestore = false;
    }
    // Puts the bytes in a memory stream for use as a request body. The length is passed
    // explicitly, so zero bytes inside the string are kept.
    static pz::shared_ptr<pz::Stream> Body(const std::string& bytes)
    {
        const pz::shared_ptr<pz::BinMem> mem = pz::make_shared<pz::BinMem>(0);
        mem->Write(bytes.data(), static_cast<unsigned long>(bytes.size()));
        return pz::shared_ptr<pz::Stream>(mem);
    }

    std::unique_ptr<qortest::ScopedRegistry> m_pRegistry;
    std::unique_ptr<qortest::ScopedFakeSdk> m_pSdk;
    // Not owned: it points into the services made by m_pRegistry and must not be used after that
    // is reset.
    qortest::FakeOnlineServices* m_pOnline = nullptr;
    std::unique_ptr<qortest::ScopedHttpHost> m_pHost;
    // Declared before the server, and so destroyed after it, because the server's handlers reach
    // the gate through the fixture.
    qortest::Gate m_Gate;
    qortest::HttpTestServer m_Server;
    // Observer of the silent request. It is a member and not a local of HoldTheOnlyEngine, since
    // that request goes on after the helper returns and ends only in ReleaseEngines.
    qortest::EndingHttpObserver m_Held;
    // The three pool limits as they were before a test changed them; meaningful only while
    // m_bRestore is true.
    uint32 m_Saved[3] = {};
    bool m_bRestore = false;
};

// The engine's hooks alone, on the platform's heap.
class SDKHttpHooks : public qortest::PlatformTest {};


TEST_F(SDKHttp, InitializeRegistersBothTypesAndKeepsTheStartUpHook)
{
    // SetUp has already run Initialize, so a second registration of either type is turned down.
    // This proves that Initialize did register them.
    EXPECT_FALSE(Pool().RegisterRequestType(0x7000000)) << "already registered";
    EXPECT_FALSE(Pool().RegisterRequestType(0x6000000));
    // A hook returning false makes Initialize fail as a whole. Once it is removed Initialize
    // succeeds again, although the types are registered already, so repeated calls are allowed.
    CSDKHttpEngine::SetInitializeCallback([] { return false; });
    EXPECT_FALSE(CSDKHttpEngine::Initialize());
    CSDKHttpEngine::RemoveInitializeCallback();
    EXPECT_TRUE(CSDKHttpEngine::Initialize());
}

TEST_F(SDKHttp, RouteWithoutUrlLogsOnceAndQueuesNothing)
{
    // With the routing entry erased the request ends before the pool is involved: the result is
    // -24, and neither a running nor a waiting request appears below.
    m_pOnline->m_Urls.erase(pz::eRouting);
    auto journal = std::make_shared<SDKRouteJournal>();
    pz::shared_ptr<CRouteSys> route = SDKRoute(journal);
    qortest::ScopedCaptureLog log;
    EXPECT_EQ(CSDKHttpEngine::RouteRequest(route, Body("x"), nullptr), -24);
    const auto lines = log.Matching("Routing service unavailable");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, pz::Log::eError);
    // The log's level and time, the whole message, then only the log's own " [ file:line ]".
    EXPECT_TRUE(std::regex_match(lines[0].text,
                                 std::regex(R"([^<]*<SDK><CSDKHttpEngine::RouteRequest> Routing service unavailable)"
                                            R"(( \[ [^\]]* \])?)")))
        << lines[0].text;
    // The count of 1 is the test's own share. A listener left behind would hold a second one and
    // keep the route alive.
    EXPECT_EQ(route.use_count(), 1) << "no listener holds the route";
    EXPECT_EQ(pz::HTTPConnectionPoolProbe::Running(Pool()), 0u);
    EXPECT_EQ(pz::HTTPConnectionPoolProbe::Waiting(Pool()), 0u);
    EXPECT_TRUE(journal->Finishes().empty());
}

TEST_F(SDKHttp, RefusedRouteDeletesItsListener)
{
    // No room for waiting, so the pool must refuse the route request.
    HoldTheOnlyEngine(0);
    auto journal = std::make_shared<SDKRouteJournal>();
    pz::shared_ptr<CRouteSys> route = SDKRoute(journal);
    // The refusal is told by the return value alone. The route gets no finish call, so a caller
    // must handle -26 itself and not wait for the listener.
    EXPECT_EQ(CSDKHttpEngine::RouteRequest(route, Body("x"), nullptr), -26);
    EXPECT_EQ(route.use_count(), 1);
    EXPECT_TRUE(journal->Finishes().empty());
    ReleaseEngines();
}

// Parked requests show what the pool was handed: type, tag, ownership, hook and time-out.
TEST_F(SDKHttp, PoolOptionsOfRouteAndSearchRequests)
{
    // The engine stays busy for the whole test, so the three requests below are parked and can be
    // inspected without ever being sent.
    HoldTheOnlyEngine(4);
    qorImpl::TOffboardDataTransferStatistics statistics(7);
    auto journal = std::make_shared<SDKRouteJournal>();
    pz::shared_ptr<CRouteSys> route = SDKRoute(journal);
    ASSERT_EQ(CSDKHttpEngine::RouteRequest(route, Body("x"), &statistics), 0);
    pz::HTTPConnectionPool::TCachedRequest parked = pz::HTTPConnectionPoolProbe::LastWaiting(Pool());
    EXPECT_EQ(parked.m_nRequestType, 0x7000000u);
    // The tag is the route's address. Together with the request type it is what a later cancel
    // uses to find this transfer.
    EXPECT_EQ(parked.m_nRequestTag, reinterpret_cast<size_t>(route.get()));
    EXPECT_TRUE(parked.m_bOwnObserver);
    EXPECT_EQ(parked.m_pTransfer, &statistics);
    // Only the route request carries an operation time-out here; the search and the
    // country-and-state request below are queued with 0.
    EXPECT_EQ(parked.m_nOperationTimeout, 300u);
    EXPECT_EQ(parked.m_nRangeStart, 0);
    EXPECT_FALSE(parked.m_bStrictTimeout);
    EXPECT_EQ(std::string(parked.m_Url.GetString()), m_Server.Url("/r/route_maps7"));

    SDKRecordingSearch search;
    TSearchInput input;
    // The reply target also serves as the tag, which is why a search is cancelled by the address
    // of its search object.
    input.m_replyTarget = &search;
    ASSERT_EQ(CSDKHttpEngine::SearchRequest(&input, nullptr), 0);
    parked = pz::HTTPConnectionPoolProbe::LastWaiting(Pool());
    EXPECT_EQ(parked.m_nRequestType, 0x6000000u);
    EXPECT_EQ(parked.m_nRequestTag, reinterpret_cast<size_t>(&search));
    EXPECT_TRUE(parked.m_bOwnObserver);
    EXPECT_EQ(parked.m_nOperationTimeout, 0u);
    EXPECT_EQ(std::string(parked.m_Url.GetString()), m_Server.Url("/s/search_maps7"));

    // Here the tag is the number the caller passes, 77, and not the address of an object.
    ASSERT_TRUE(CSDKHttpEngine::RequestCountryAndStateDetails(1, pz::StringW(u"X"), pz::Vec2<int>(0, 0), true,
                                                              pz::TLanguageCode(), pz::TLanguageCode(),
                                                              pz::shared_ptr<qorImpl::CLandmark>(), 77, nullptr,
                                                              Observer()));
    parked = pz::HTTPConnectionPoolProbe::LastWaiting(Pool());
    EXPECT_EQ(parked.m_nRequestTag, 77u);
    EXPECT_EQ(parked.m_nOperationTimeout, 0u);
    // The parked ones complete with -3: the route hears 5, the search nothing.
    ReleaseEngines();
    // A request that was parked and never started still reports its end to the route, with the
    // same 5 that a cancel in mid-transfer gives.
    EXPECT_EQ(journal->Finishes(), std::vector<int>{5});
    EXPECT_TRUE(search.Journal().empty());
}

// The body goes byte for byte, the reply's chunks reach the route in order, and the listener
// keeps the route alive after its caller let go.
TEST_F(SDKHttp, RouteRoundTripOnLoopback)
{
    // The last piece is 70000 bytes long, so the reply is more than a couple of tiny chunks. The
    // check below compares the joined bytes and does not depend on how they were split on the way.
    Chunked("/r/route_maps7", {"alpha", "beta", std::string(70000, 'g')});
    auto journal = std::make_shared<SDKRouteJournal>();
    // The explicit length of 10 is needed because the third byte is zero; without it the string
    // would end after two bytes.
    const std::string body("\x03\x08\x00\xFF\x04route", 10);
    {
        // The inner scope drops the test's share right after sending. From then on only the
        // transfer keeps the route alive.
        pz::shared_ptr<CRouteSys> route = SDKRoute(journal);
        ASSERT_EQ(CSDKHttpEngine::RouteRequest(route, Body(body), nullptr), 0);
    }
    // The transfer's share goes on the API thread, at a tick.
    ASSERT_TRUE(qortest::Eventually([&] { return Tick(), journal->m_bGone.load(); }));
    // The finish must come before the route is destroyed, or the listener would be calling into an
    // object that is gone.
    EXPECT_TRUE(journal->m_bFinishedBeforeGone);
    EXPECT_EQ(journal->Finishes(), std::vector<int>{0});
    EXPECT_EQ(journal->m_Bytes, "alphabeta" + std::string(70000, 'g'));
    const qortest::SeenRequest seen = m_Server.Last();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.path, "/r/route_maps7");
    EXPECT_EQ(seen.body, body);
    EXPECT_EQ(seen.Header("Authorization"), "Bearer t0ken");
}

// A route let go mid-transfer: the transfer's share is its last, and it dies on the API thread,
// not on the transfer's thread beside the unlocked live list.
TEST_F(SDKHttp, ARouteDroppedMidTransferDiesOnTheApiThread)
{
    Chunked("/r/route_maps7", {"one"});
    auto journal = std::make_shared<SDKRouteJournal>();
    {
        pz::shared_ptr<CRouteSys> route = SDKRoute(journal);
        ASSERT_EQ(CSDKHttpEngine::RouteRequest(route, Body("b"), nullptr), 0);
    }
    // This wait does not tick, on purpose. A tick here could release the route early and hide on
    // which thread it dies.
    ASSERT_TRUE(qortest::Eventually([&] { return !journal->Finishes().empty(); }));
    // Waiting for the transfer to end as well makes the next check mean something: the transfer is
    // over, yet its share of the route is still held.
    ASSERT_TRUE(Idle());
    EXPECT_FALSE(journal->m_bGone.load()) << "not on the transfer's thread";
    // One tick is enough to run the posted release, which drops the last share and destroys the
    // route.
    Tick();
    EXPECT_TRUE(journal->m_bGone.load());
}

// A route's own request end to end: the framed message is posted to the routing address; a
// reply the route cannot take (no state to decode into) ends its online phase with 8.
TEST_F(SDKHttp, RouteSendsItsRequestAndHearsTheEnd)
{
    Chunked("/r/route_maps7", {"reply"});
    pz::shared_ptr<CRouteSys> route = CRouteSys::Create(qor::Listener<qor::IProgressListener>(),
                                                        qorImpl::CRoutePreferences(), pz::shared_ptr<CRouteSys>(), false);
    ASSERT_TRUE(route);
    ASSERT_EQ(route->SendRouteRequest(), 0);
    // The listener's share is released at a tick, so a count of 1 shows that the transfer has
    // ended and that its listener is gone too.
    ASSERT_TRUE(qortest::Eventually([&] { return Tick(), route.use_count() == 1; }));
    ASSERT_TRUE(Idle());
    const qortest::SeenRequest seen = m_Server.Last();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.path, "/r/route_maps7");
    // An assertion and not an expectation, since front() and back() below must not be called on an
    // empty string.
    ASSERT_GE(seen.body.size(), 2u);
    EXPECT_EQ(seen.body.front(), '\x03');
    EXPECT_EQ(seen.body.back(), '\x04');
    EXPECT_EQ(route->GetError(), 8) << "the refused chunk aborts the transfer";

    m_pOnline->m_Urls.erase(pz::eRouting);
    // The same missing address that RouteRequest reports as -24 comes out of SendRouteRequest as
    // 17, so the two result ranges must not be mixed up.
    EXPECT_EQ(route->SendRouteRequest(), 17) << "no routing address";
    EXPECT_EQ(route.use_count(), 1);
}

// A reply held mid-answer while the route starts over: the cancel returns only after the old
// transfer's last callback, so nothing of it lands in the new request's state or error.
TEST_F(SDKHttp, ACancelledReplyLeavesTheNextRequestUntouched)
{
    // The using-declaration makes the inherited m_stateVector accessible, so the test can give the
    // route a state and later swap it.
    class StatedRoute : public CRouteSys {
    public:
        using CRoutingEngine::m_stateVector;
    };
    std::string answer, why;
    ASSERT_TRUE(payloadwriter::WritePayload(
        R"({"record": "routeanswer", "state": 4, "routes": {"timestamp": 9, "error": 0}})", answer, why))
        << why;
    // Only the first half of a valid answer is sent before the gate holds the reply. The route is
    // thus left in the middle of decoding when the cancel comes.
    Chunked("/r/route_maps7", {answer.substr(0, answer.size() / 2)}, true);
    pz::shared_ptr<CRouteSys> route = CRouteSys::Create(qor::Listener<qor::IProgressListener>(),
                                                        qorImpl::CRoutePreferences(), pz::shared_ptr<CRouteSys>(), false);
    ASSERT_TRUE(route);
    StatedRoute& open = static_cast<StatedRoute&>(*route);
    // Without a state the route would refuse the first chunk and end with 8, as in the test above,
    // and there would be no transfer left to cancel.
    open.m_stateVector = TRouteStateVector::Produce(
        CDBTools::CreateInstance(DBReader::eDBAccessDefault, pz::shared_ptr<DBReader::CDBReader>()), nullptr);
    ASSERT_TRUE(open.m_stateVector);
    ASSERT_EQ(route->SendRouteRequest(), 0);
    // The handler arrives at the gate only after writing its piece, so from here on the transfer
    // is open and waiting for more.
    ASSERT_TRUE(qortest::Eventually([&] { return m_Gate.Arrived() == 1; }));

    route->CancelRouteRequest();
    // Checked at once, with no polling and no tick. A cancel that returned early could let the old
    // transfer write its 5 after the reset below.
    EXPECT_EQ(route->GetError(), 5) << "the cancelled transfer ended before the cancel returned";
    // The next request: a fresh state and no error.
    const pz::shared_ptr<TRouteStateVector> next = TRouteStateVector::Produce(
        CDBTools::CreateInstance(DBReader::eDBAccessDefault, pz::shared_ptr<DBReader::CDBReader>()), nullptr);
    ASSERT_TRUE(next);
    // The state's value is noted before the gate opens, to be compared once the old handler has
    // run to its end.
    const uint32 fresh = next->GetState();
    open.m_stateVector = next;
    // Clears the 5 left by the cancel. The new state and the cleared error must both be in place
    // before the gate opens, or a late callback could not be told from the old result.
    route->SetRouteCalculationError(0);
    m_Gate.Open();
    ASSERT_TRUE(Idle());
    Tick();
    EXPECT_EQ(open.m_stateVector, next);
    EXPECT_EQ(next->GetState(), fresh);
    EXPECT_EQ(route->GetError(), 0);
}

TEST_F(SDKHttp, RejectedRouteChunkFailsTheTransfer)
{
    Chunked("/r/route_maps7", {"one", "two"});
    auto journal = std::make_shared<SDKRouteJournal>();
    // Refusal starts with the first chunk: m_nChunks counts it, but m_Bytes stays empty, and the
    // finish code is 8.
    journal->m_nRejectFrom = 1;
    // The route is passed as a temporary, so the transfer holds the only share and m_bGone can be
    // used to see the end.
    ASSERT_EQ(CSDKHttpEngine::RouteRequest(SDKRoute(journal), Body("b"), nullptr),
              0);
    // The transfer's share goes on the API thread, at a tick.
    ASSERT_TRUE(qortest::Eventually([&] { return Tick(), journal->m_bGone.load(); }));
    EXPECT_EQ(journal->Finishes(), std::vector<int>{8});
    EXPECT_EQ(journal->m_Bytes, "");
    EXPECT_EQ(journal->m_nChunks, 1) << "nothing is delivered after the refused chunk";
}

TEST_F(SDKHttp, CancelRouteReturnsAfterTheLastCallback)
{
    Chunked("/r/route_maps7", {"first"}, true);
    auto journal = std::make_shared<SDKRouteJournal>();
    pz::shared_ptr<CRouteSys> route = SDKRoute(journal);
    ASSERT_EQ(CSDKHttpEngine::RouteRequest(route, Body("b"), nullptr), 0);
    // Both conditions are needed: the server has written its piece, and the route has received it.
    // The lock is there because the transfer's thread changes the chunk count.
    ASSERT_TRUE(qortest::Eventually([&] {
        std::lock_guard<std::mutex> lock(journal->m_Mutex);
        return m_Gate.Arrived() == 1 && journal->m_nChunks > 0;
    }));
    CSDKHttpEngine::CancelRouteRequest(route);
    // Read without waiting, since the cancel must not return before the finish call was made.
    EXPECT_EQ(journal->Finishes(), std::vector<int>{5});
    EXPECT_EQ(journal->m_Bytes, "first");
    // Two shares: the test's own and the transfer's, which is released only by the tick below.
    EXPECT_EQ(route.use_count(), 2) << "the transfer's share waits for the API thread";
    Tick();
    EXPECT_EQ(route.use_count(), 1) << "the listener is gone";
}

// A cancel stops only the requests of its type and tag: two routes and two country-and-state
// requests whose tags are the routes' addresses are in transfer at once.
TEST_F(SDKHttp, CancelsMatchTypeAndTag)
{
    Pool().GetMaxConnections(m_Saved[0], m_Saved[1], m_Saved[2]);
    m_bRestore = true;
    // Four connections let both routes and both country-and-state requests be in transfer
    // together. With fewer, some would be parked and the wait for four arrivals at the gate would
    // fail.
    Pool().SetMaxConnections(4, pz::HTTPConnectionPool::kNoLimit, pz::HTTPConnectionPool::kNoLimit);
    Chunked("/r/route_maps7", {"first"}, true);
    Chunked("/s/search_maps7", {qortest::SDKNamedReply("part")}, true);
    const std::shared_ptr<SDKRouteJournal> journals[2] = {std::make_shared<SDKRouteJournal>(),
                                                          std::make_shared<SDKRouteJournal>()};
    const pz::shared_ptr<CRouteSys> routes[2] = {SDKRoute(journals[0]), SDKRoute(journals[1])};
    pz::shared_ptr<int32> cells[2];
    std::atomic<int> successes[2] = {{0}, {0}};
    std::atomic<int> failures[2] = {{0}, {0}};
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(CSDKHttpEngine::RouteRequest(routes[i], Body("b"), nullptr), 0);
        // The cell starts at 1, which neither outcome in this test writes: a cancel stores -3 and
        // a success 0.
        cells[i] = pz::make_shared<int32>(1);
        // The lambdas capture these pointers by value. They run long after this pass of the loop,
        // when i has changed.
        std::atomic<int>* success = &successes[i];
        std::atomic<int>* failure = &failures[i];
        const Observer observer(pz::procedure<void>([success] { ++*success; }),
                                pz::procedure<void>([failure] { ++*failure; }), cells[i]);
        // The route's address is reused as the tag, so the requests of a pair differ only in type.
        // A cancel that looked at the tag alone would stop both.
        ASSERT_TRUE(CSDKHttpEngine::RequestCountryAndStateDetails(
            1, pz::StringW(u"X"), pz::Vec2<int>(0, 0), true, pz::TLanguageCode(), pz::TLanguageCode(),
            pz::make_shared<qorImpl::CLandmark>(), reinterpret_cast<size_t>(routes[i].get()), nullptr, observer));
    }
    // Takes the journal's lock for each read, because the chunks are counted on the transfer
    // threads.
    const auto chunks = [&](int i) {
        std::lock_guard<std::mutex> lock(journals[i]->m_Mutex);
        return journals[i]->m_nChunks;
    };
    ASSERT_TRUE(qortest::Eventually([&] { return m_Gate.Arrived() == 4 && chunks(0) > 0 && chunks(1) > 0; }));

    CSDKHttpEngine::CancelRouteRequest(routes[0]);
    EXPECT_EQ(journals[0]->Finishes(), std::vector<int>{5});
    EXPECT_TRUE(journals[1]->Finishes().empty()) << "another route";
    // Uses the address of the second route, whose own transfer is still running. Only the
    // country-and-state request under that tag may end.
    CSDKHttpEngine::CancelSearchRequest(reinterpret_cast<size_t>(routes[1].get()));
    EXPECT_TRUE(journals[1]->Finishes().empty()) << "a route under the search's tag";
    // The cancel stores the result, but the failure procedure is posted to the API thread, so
    // ticks are needed to see it.
    ASSERT_TRUE(qortest::Eventually([&] {
        Tick();
        return failures[1].load() > 0;
    }));
    EXPECT_EQ(*cells[1], -3);
    EXPECT_EQ(failures[0].load(), 0) << "a search-service request under the cancelled route's address";
    EXPECT_EQ(successes[0].load(), 0);

    // Two transfers are left, the second route and the first country-and-state request. Both must
    // now finish normally, which shows that the cancels did not touch them.
    m_Gate.Open();
    ASSERT_TRUE(qortest::Eventually([&] { return !journals[1]->Finishes().empty(); }));
    EXPECT_EQ(journals[1]->Finishes(), std::vector<int>{0});
    EXPECT_EQ(journals[1]->m_Bytes, "first");
    ASSERT_TRUE(qortest::Eventually([&] {
        Tick();
        return successes[0].load() > 0;
    }));
    EXPECT_EQ(*cells[0], 0);
    EXPECT_EQ(failures[0].load(), 0);
    // The cancelled request reports exactly once: its failure is not followed by a late success
    // after the gate has opened.
    EXPECT_EQ(successes[1].load() + failures[1].load(), 1);
}

// A search object cancels before it goes: nothing reaches it after the cancel, whichever of the
// two cancels of the search service it uses.
TEST_F(SDKHttp, SearchServiceCancelsMatchAnyKindByTag)
{
    Chunked("/s/search_maps7", {"part"}, true);
    // Both cancels are given a plain search request, so each pass shows that the function does not
    // depend on the kind of request it is named after.
    for (bool contourCancel : {true, false}) {
        auto search = std::make_unique<SDKRecordingSearch>();
        TSearchInput input;
        input.m_replyTarget = search.get();
        // The gate counts arrivals over the whole test, so each pass compares with the count taken
        // before its own request.
        const int before = m_Gate.Arrived();
        ASSERT_EQ(CSDKHttpEngine::SearchRequest(&input, nullptr), 0);
        // The cancel is tested in mid-reply: the search has its data and the server is still
        // holding the end.
        ASSERT_TRUE(qortest::Eventually([&] { return m_Gate.Arrived() == before + 1 && !search->Journal().empty(); }));
        const unsigned long tag = reinterpret_cast<unsigned long>(search.get());
        if (contourCancel)
            CSDKHttpEngine::CancelContourRequest(tag);
        else
            CSDKHttpEngine::CancelSearchRequest(tag);
        // A cancelled search gets neither an "end" nor an "error" entry, unlike a route, which
        // hears 5.
        EXPECT_EQ(search->Joined(), std::vector<std::string>{"data:part"}) << "a cancel is silent";
        // The search is destroyed straight after the cancel while its handler is still at the
        // gate, so a callback made later would reach a dead object.
        search.reset();
        // The next search's handler must not take this one's ticket.
        m_Gate.Release();
        // Waits until this pass's handler has really left the gate before the next pass sends its
        // request.
        ASSERT_TRUE(qortest::Eventually([&] { return m_Gate.Passed() == before + 1; }));
    }
}

// A country-and-state request under a tag is cancelled by a search cancel of that tag. Its own
// test, so that no released search of another test body shares its gate.
TEST_F(SDKHttp, SearchCancelAlsoEndsACountryAndStateRequestOfItsTag)
{
    Chunked("/s/search_maps7", {qortest::SDKNamedReply("part")}, true);
    auto result = pz::make_shared<int32>(1);
    std::atomic<int> failures{0};
    Observer observer(pz::procedure<void>(), pz::procedure<void>([&failures] { ++failures; }), result);
    const int before = m_Gate.Arrived();
    // The landmark is null here; only the cancel and the observer matter to this test.
    ASSERT_TRUE(CSDKHttpEngine::RequestCountryAndStateDetails(1, pz::StringW(u"X"), pz::Vec2<int>(0, 0), true,
                                                              pz::TLanguageCode(), pz::TLanguageCode(),
                                                              pz::shared_ptr<qorImpl::CLandmark>(), 0x5EED, nullptr,
                                                              observer));
    ASSERT_TRUE(qortest::Eventually([&] { return m_Gate.Arrived() == before + 1; }));
    CSDKHttpEngine::CancelSearchRequest(0x5EED);
    // The result is already stored when the cancel returns, before any tick. The failure procedure
    // runs only at the tick that follows.
    EXPECT_EQ(*result, -3);
    Tick();
    EXPECT_EQ(failures.load(), 1);
}

// The start-up hook and the senders change on one thread while requests read them on another.
TEST_F(SDKHttpHooks, SetWhileRequestsRun)
{
    std::atomic<bool> done{false};
    std::atomic<int> sent{0};
    std::thread setter([&] {
        for (int i = 0; i < 300; ++i) {
            // The sender captures the local counter by reference. Each round ends by removing
            // senders and hook, so none of them is left installed after the thread has finished.
            CSDKHttpEngine::SetNodeDetailsSender([&sent](const uint32&, const pz::Vec2<int>&, const uint8&,
                                                         const uint16&, const uint16&, const uint32&, const uint32&,
                                                         const pz::TLanguageCode&, const pz::TLanguageCode&,
                                                         pz::shared_ptr<qorImpl::CLandmark>, uint64,
                                                         qorImpl::TOffboardDataTransferStatistics*, Observer) {
                ++sent;
                return true;
            });
            CSDKHttpEngine::SetInitializeCallback([] { return false; });
            CSDKHttpEngine::RemoveSenders();
            CSDKHttpEngine::RemoveInitializeCallback();
        }
        done = true;
    });
    int calls = 0;
    // The loop body runs at least once even if the setter is done at once, so the two threads'
    // calls have a chance to overlap but the test never ends without a request.
    do {
        CSDKHttpEngine::RequestNodeDetails(1, pz::Vec2<int>(0, 0), 1, 2, 3, 4, 5, pz::TLanguageCode(),
                                           pz::TLanguageCode(), pz::shared_ptr<qorImpl::CLandmark>(), 6, nullptr,
                                           Observer());
        CSDKHttpEngine::Initialize();
        ++calls;
    } while (!done);
    setter.join();
    // A request calls the sender at most once, and not at all when it finds none installed. The
    // exact number depends on timing, so only the upper bound is checked.
    EXPECT_LE(sent.load(), calls);
    EXPECT_FALSE(CSDKHttpEngine::RequestNodeDetails(1, pz::Vec2<int>(0, 0), 1, 2, 3, 4, 5, pz::TLanguageCode(),
                                                    pz::TLanguageCode(), pz::shared_ptr<qorImpl::CLandmark>(), 6,
                                                    nullptr, Observer()))
        << "removed: nothing is sent";
    EXPECT_TRUE(CSDKHttpEngine::Initialize());
}

TEST_F(SDKHttp, OperationObserverStoresThenPostsToTheApiThread)
{
    std::vector<std::string> ran;
    const pz::procedure<void> ok([&ran] { ran.push_back("ok"); });
    const pz::procedure<void> failed([&ran] { ran.push_back("failed"); });
    // Each row gives the result, whether there is a cell, which procedures are set and which one
    // runs. For example, {-15, true, true, false, ""} stores -15 in the cell but runs nothing,
    // because the failure procedure is empty; the success procedure is no substitute.
    const struct {
        int32 result;
        bool cell;
        bool withOk, withFailed;
        const char* runs;
    } cases[] = {
        {0, true, true, true, "ok"},        {-15, true, true, true, "failed"}, {-3, true, true, true, "failed"},
        {0, false, true, true, "ok"},       {-6, false, true, true, "failed"}, {0, true, false, true, ""},
        {-15, true, true, false, ""},
    };
    for (const auto& c : cases) {
        ran.clear();
        // 99 is not a result of any row, so a cell that was never written would show.
        const pz::shared_ptr<int32> cell = c.cell ? pz::make_shared<int32>(99) : pz::shared_ptr<int32>();
        const Observer observer(c.withOk ? ok : pz::procedure<void>(), c.withFailed ? failed : pz::procedure<void>(),
                                cell);
        // A copy shares the cell and the procedures.
        const Observer copy(observer);
        // Completing through the copy on another thread imitates a transfer. The join makes the
        // cell's write visible here before it is read.
        std::thread transfer([&] { copy.Complete(c.result); });
        transfer.join();
        if (cell) {
            EXPECT_EQ(*cell, c.result) << "written on the transfer thread";
        }
        // The result is stored at once but the procedure only posted. The vector has no lock,
        // which is fine because the procedures run on this thread, inside Tick().
        EXPECT_TRUE(ran.empty()) << "nothing runs before the tick";
        Tick();
        EXPECT_EQ(ran.empty() ? std::string() : ran[0], c.runs) << c.result;
        EXPECT_LE(ran.size(), 1u);
    }
}

TEST_F(SDKHttp, SearchResultsOfEachOutcome)
{
    EXPECT_EQ(CSDKHttpEngine::SearchRequest(nullptr, nullptr), -26);
    SDKRecordingSearch refused;
    // Type 5 has no online layout, so the search fails with -26 before an address is needed.
    // Setting the type to 0 below gets past that check and on to the missing address, which gives
    // -24.
    TSearchInput input = SDKFullSearchInput(5);
    input.m_replyTarget = &refused;
    EXPECT_EQ(CSDKHttpEngine::SearchRequest(&input, nullptr), -26) << "no online layout";
    m_pOnline->m_Urls.erase(pz::eOnlineSearch);
    input.m_type = 0;
    EXPECT_EQ(CSDKHttpEngine::SearchRequest(&input, nullptr), -24);
    EXPECT_FALSE(CSDKHttpEngine::RequestCountryAndStateDetails(1, pz::StringW(u"X"), pz::Vec2<int>(0, 0), true,
                                                               pz::TLanguageCode(), pz::TLanguageCode(),
                                                               pz::shared_ptr<qorImpl::CLandmark>(), 1, nullptr,
                                                               Observer()));
    // Must be checked before HoldTheOnlyEngine, which sends a request of its own to the same
    // server.
    EXPECT_EQ(m_Server.RequestCount(), 0u);
    EXPECT_TRUE(refused.Journal().empty());
    // The address is back, so the only obstacle left is the full pool. Its -26 is the same code as
    // for a null input or a missing layout.
    m_pOnline->m_Urls[pz::eOnlineSearch] = m_Server.Url("/s");
    HoldTheOnlyEngine(0);
    EXPECT_EQ(CSDKHttpEngine::SearchRequest(&input, nullptr), -26) << "refused by the pool";
    EXPECT_FALSE(CSDKHttpEngine::RequestCountryAndStateDetails(1, pz::StringW(u"X"), pz::Vec2<int>(0, 0), true,
                                                               pz::TLanguageCode(), pz::TLanguageCode(),
                                                               pz::shared_ptr<qorImpl::CLandmark>(), 1, nullptr,
                                                               Observer()));
    ReleaseEngines();
    EXPECT_TRUE(refused.Journal().empty());
}

TEST_F(SDKHttp, SearchReplyReachesTheSearchObject)
{
    // The SDK's own map gives the body its map version.
    qortest::ScopedFakeStorage storage;
    qortest::WorldMapFolder folder;
    mapwriter::CWorldMapWriter map;
    map.Section(0, mapwriter::EncodeBaseValues(qortest::PlainBaseValues()));
    m_pRegistry->m_pWorldMap = pz::make_shared<CWorldMapDB>();
    ASSERT_TRUE(m_pRegistry->m_pWorldMap->DBReader::CDBReader::Create(folder.Write("WM_1.map", map.Bytes()).c_str(),
                                                                       nullptr));
    const uint32 version = m_pRegistry->m_pWorldMap->GetMapVer();
    // The version goes into the expected body below, so the test first makes sure that the map
    // really supplied one.
    ASSERT_NE(version, 0u);
    Chunked("/s/search_maps7", {"r1", "r2"});
    SDKRecordingSearch search;
    TSearchInput input = SDKFullSearchInput(0);
    input.m_replyTarget = &search;
    ASSERT_EQ(CSDKHttpEngine::SearchRequest(&input, nullptr), 0);
    // "end" is the last call a successful search hears; waiting for it means that all data has
    // been delivered.
    ASSERT_TRUE(qortest::Eventually([&] { return !search.Journal().empty() && search.Journal().back() == "end"; }));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(search.Joined(), (std::vector<std::string>{"data:r1r2", "end"}));
    const qortest::SeenRequest seen = m_Server.Last();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.body, SDKSearchBody(input, version));
    EXPECT_EQ(seen.Header("Authorization"), "Bearer t0ken");

    SDKRecordingSearch rejecting;
    rejecting.m_bReject = true;
    input.m_replyTarget = &rejecting;
    ASSERT_EQ(CSDKHttpEngine::SearchRequest(&input, nullptr), 0);
    ASSERT_TRUE(qortest::Eventually([&] { return !rejecting.Journal().empty(); }));
    ASSERT_TRUE(Idle());
    // A search that rejects its data hears a single error, -6, and no "end" after it.
    EXPECT_EQ(rejecting.Journal(), std::vector<std::string>{"error:-6"});
}

TEST_F(SDKHttp, CountryAndStateRequestOnLoopback)
{
    m_Server.Reply("/s/search_maps7", 200, qortest::SDKNamedReply("reply"), {}, "application/octet-stream");
    auto result = pz::make_shared<int32>(1);
    const auto landmark = pz::make_shared<qorImpl::CLandmark>();
    std::atomic<int> successes{0};
    Observer observer(pz::procedure<void>([&successes] { ++successes; }), pz::procedure<void>(), result);
    ASSERT_TRUE(CSDKHttpEngine::RequestCountryAndStateDetails(3, pz::StringW(u"Ohio"), pz::Vec2<int>(1, -2), false,
                                                              pz::TLanguageCode(), pz::TLanguageCode(),
                                                              landmark, 9, nullptr, observer));
    // The cell is read only after the posted procedure ran here: the post orders the transfer
    // thread's write before this read.
    ASSERT_TRUE(qortest::Eventually([&] {
        Tick();
        return successes.load() > 0;
    }));
    // One completion posts one procedure, so the count is exactly 1 and not merely positive.
    EXPECT_EQ(successes.load(), 1);
    EXPECT_EQ(*result, 0);
    // The body is compared whole, so a change in the order, the encoding or the framing of the
    // fields fails here.
    EXPECT_EQ(m_Server.Last().body, std::string("\x03\x10\x03\x18\x09\x20\x01\x28\xFE\xFF\xFF\xFF\x0F\x32\x04"
                                                "Ohio\x58\x02\x04",
                                                22));
    // The name from the reply is written into the caller's own landmark, and it is in place by the
    // time the success procedure has run.
    EXPECT_EQ(std::string(pz::StringA(landmark->GetName()).GetString()), "reply");
}

TEST_F(SDKHttp, NodeDetailsRequestOnLoopback)
{
    m_Server.Reply("/s/search_maps7", 200, qortest::SDKNamedReply("Museum"), {}, "application/octet-stream");
    const auto result = pz::make_shared<int32>(1);
    const auto landmark = pz::make_shared<qorImpl::CLandmark>();
    std::atomic<int> successes{0};
    const Observer observer(pz::procedure<void>([&successes] { ++successes; }), pz::procedure<void>(), result);
    ASSERT_TRUE(CSDKHttpEngine::RequestNodeDetails(3, pz::Vec2<int>(1, -2), 1, 2, 3, 4, 5, pz::TLanguageCode(),
                                                   pz::TLanguageCode(), landmark, 9, nullptr, observer));
    // As above, the cell and the landmark are read only after the success procedure has run on
    // this thread.
    ASSERT_TRUE(qortest::Eventually([&] {
        Tick();
        return successes.load() > 0;
    }));
    EXPECT_EQ(*result, 0);
    EXPECT_EQ(std::string(pz::StringA(landmark->GetName()).GetString()), "Museum");
    EXPECT_EQ(m_Server.Last().body, std::string("\x03\x10\x03\x18\x08\x20\x01\x28\xFE\xFF\xFF\xFF\x0F"
                                                "\x60\x01\x68\x02\x70\x03\x78\x04\x80\x01\x05\x88\x01\x06\x04",
                                                28));
}

TEST_F(SDKHttp, ContourRequestOnLoopback)
{
    payloadwriter::ContourReply reply;
    reply.contours = {{{2}, {10, 1}, {5, -1}}};
    m_Server.Reply("/s/search_maps7", 200, payloadwriter::WriteContourReply(reply), {}, "application/octet-stream");
    const auto result = pz::make_shared<int32>(1);
    std::atomic<int> successes{0};
    const Observer observer(pz::procedure<void>([&successes] { ++successes; }), pz::procedure<void>(), result);
    // Starts with one entry to show that a reply extends the caller's list and does not replace
    // it. parts and points are filled by the transfer, so they must outlive it.
    pz::vector<uint32> parts{4};
    pz::vector<pz::Vec2<int>> points;
    ASSERT_TRUE(CSDKHttpEngine::RequestContour(3, {0x10}, {0x20}, {1}, parts, points, 9, nullptr, observer));
    ASSERT_TRUE(qortest::Eventually([&] {
        Tick();
        return successes.load() > 0;
    }));
    EXPECT_EQ(*result, 0);
    // The reply's part of 2 points is added to the last end already in the list: 4 + 2 = 6.
    EXPECT_EQ(std::vector<uint32>(parts.begin(), parts.end()), (std::vector<uint32>{4, 6}));
    ASSERT_EQ(points.size(), 2u);
    // The reply holds steps, not positions. The first point is (10, 5) and the second adds (1,
    // -1), which gives (11, 4).
    EXPECT_EQ(points[1], pz::Vec2<int>(11, 4));
    EXPECT_EQ(m_Server.Last().body, std::string("\x03\x10\x03\x18\x04\x42\x06\x08\x20\x10\x10\x18\x01\x04", 14));
}

TEST_F(SDKHttp, RefusedNodeDetailsAndContoursLeaveNoListener)
{
    // No waiting room, so both requests below are refused by the pool after their listeners were
    // made.
    HoldTheOnlyEngine(0);
    const auto cell = pz::make_shared<int32>(1);
    const auto landmark = pz::make_shared<qorImpl::CLandmark>();
    EXPECT_FALSE(CSDKHttpEngine::RequestNodeDetails(3, pz::Vec2<int>(1, 2), 1, 2, 3, 4, 5, pz::TLanguageCode(),
                                                    pz::TLanguageCode(), landmark, 9, nullptr,
                                                    Observer(nullptr, nullptr, cell)));
    pz::vector<uint32> parts;
    pz::vector<pz::Vec2<int>> points;
    EXPECT_FALSE(CSDKHttpEngine::RequestContour(3, {1}, {2}, {3}, parts, points, 9, nullptr,
                                                Observer(nullptr, nullptr, cell)));
    // The listeners, with their copies of the observer and the landmark, are gone.
    EXPECT_EQ(landmark.use_count(), 1);
    // The test's share is the only one left. Both refused requests had copied the observer, and
    // with it the cell.
    EXPECT_EQ(cell.use_count(), 1);
    // A refusal is reported by the false return value only: the observer is not completed, so the
    // cell keeps its starting value.
    EXPECT_EQ(*cell, 1);
    ReleaseEngines();
}

} // namespace SDKHttpThreads_test
} // namespace
