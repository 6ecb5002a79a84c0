/*
 * Runs a real pz::HttpEngine against a loopback test server and checks the order of its callbacks,
 * its result codes, its log lines and its busy state. A test registers answers by path, starts a
 * request through the fixture's Get or directly on the engine, and then reads what the
 * RecordingObserver noted. Callbacks and their hooks run on the engine's transfer thread while the
 * test body runs on its own, so tests that bypass Get wait for a result or an idle engine before
 * they look. An observer has to outlive its request, which is why it is declared outside the
 * engine's block where the engine dies busy.
 */
#include "../../IO/FileTestUtil.h"
#include "HttpEngineTestKit.h"
#include <Platform/IO/BinFile.h>
#include <chrono>
#include <regex>

namespace {
namespace CurlHttpEngine_test {

namespace {

using qortest::A;
using qortest::Eventually;
using qortest::HttpTestServer;
using qortest::RecordingObserver;
using qortest::ServerTls;

class HttpEngineTest : public qortest::HttpEngineFixture { };

TEST_F(HttpEngineTest, GetDeliversHeaderBodyStatusStatisticsAndCompletionInOrder)
{
    HttpTestServer server;
    ASSERT_TRUE(server.Start());
    server.Reply("/hello", 200, "hello world");
    pz::HttpEngine engine;
    RecordingObserver obs;
    EXPECT_EQ(Get(engine, server.Url("/hello"), obs), 0);
    EXPECT_EQ(obs.Body(), "hello world");
    // The status follows the body here. "data" stands once however many pieces the body came in,
    // because the observer folds consecutive pieces into one event.
    const std::vector<std::string> want = {"header 200", "data", "status 200", "statistics 0", "completed 0"};
    EXPECT_EQ(obs.Events(), want);
    // "hello world" is 11 bytes, so a count above 11 shows that more than the body was counted.
    EXPECT_GT(obs.m_nDown, 11u) << "header and body bytes";
    EXPECT_EQ(CountLogs("<Platform><CurlHttp> Curl init new session done"), 1u);
    EXPECT_EQ(CountLogs("] IP=127.0.0.1("), 1u) << "one statistics line";
}

TEST_F(HttpEngineTest, ErrorStatusesCompleteWithSuccessAfterTheStatus)
{
    HttpTestServer server;
    ASSERT_TRUE(server.Start());
    server.Reply("/missing", 404, "nope");
    server.HeaderOnly("/empty", 403);
    pz::HttpEngine engine;
    RecordingObserver missing;
    // An HTTP error is a completed transfer: Get returns 0 for a 404, and the code has to be taken
    // from the status or header event.
    EXPECT_EQ(Get(engine, server.Url("/missing"), missing), 0);
    EXPECT_EQ(missing.Events(),
        (std::vector<std::string> {"header 404", "data", "status 404", "statistics 0", "completed 0"}));
    // Without body bytes the header comes from the completion step, after the status.
    RecordingObserver empty;
    EXPECT_EQ(Get(engine, server.Url("/empty"), empty), 0);
    EXPECT_EQ(empty.Events(), (std::vector<std::string> {"status 403", "header 403", "statistics 0", "completed 0"}));
}

TEST_F(HttpEngineTest, TransportFailuresMapToTheirResults)
{
    pz::HttpEngine engine;
    RecordingObserver closed;
    EXPECT_EQ(Get(engine, "http://127.0.0.1:" + std::to_string(qortest::ClosedLoopbackPort()) + "/", closed), -24);
    // Statistics and completion still arrive after a failed connection, so a listener can rely on
    // the completion to end its wait.
    EXPECT_EQ(closed.Events(), (std::vector<std::string> {"statistics -24", "completed -24"}))
        << "no status, no header";
    EXPECT_EQ(CountLogs("<Platform><CurlHttp>Curl error: "), 1u);

    // The empty label makes the resolver refuse the name itself: no query leaves the machine.
    RecordingObserver unresolved;
    // Cleared so that the next count covers this request alone. It finds no new session because
    // the one made for the refused connection is still in use.
    Logs().Clear();
    EXPECT_EQ(Get(engine, "http://nohost..invalid/", unresolved), -30);
    EXPECT_EQ(CountLogs("Curl init new session done"), 0u);
    RecordingObserver next;
    Logs().Clear();
    // The outcome is ignored; the request is made for its log line. One new session here, against
    // none after the refused connection, shows that the failed name lookup is what dropped the old
    // one.
    Get(engine, "http://127.0.0.1:" + std::to_string(qortest::ClosedLoopbackPort()) + "/", next);
    EXPECT_EQ(CountLogs("<Platform><CurlHttp> Curl init new session done"), 1u)
        << "a failed resolution renews the session";
}

TEST_F(HttpEngineTest, CleanCacheRenewsTheSessionAndMovesEveryEngineOffTheOldShare)
{
    HttpTestServer server;
    ASSERT_TRUE(server.Start());
    server.Reply("/ok", 200, "fine");
    pz::HttpEngine one;
    pz::HttpEngine two;
    RecordingObserver obs;
    ASSERT_EQ(Get(one, server.Url("/ok"), obs), 0);
    ASSERT_EQ(Get(two, server.Url("/ok"), obs), 0);
    EXPECT_EQ(Host().m_nSharesMade.load(), 1) << "both engines on the host's one share";
    Logs().Clear();
    ASSERT_EQ(Get(one, server.Url("/ok"), obs), 0);
    EXPECT_EQ(CountLogs("Curl init new session done"), 0u) << "the session is kept between requests";

    one.CleanCache();
    // CleanCache takes effect on the next request: new sessions go from 0 to 1 and shares from 1
    // to 2. Engine two notices on its own next request, which brings sessions to 2 and leaves
    // shares at 2.
    ASSERT_EQ(Get(one, server.Url("/ok"), obs), 0);
    EXPECT_EQ(CountLogs("Curl init new session done"), 1u);
    EXPECT_EQ(Host().m_nSharesMade.load(), 2) << "the old share was invalidated and a fresh one made";
    ASSERT_EQ(Get(two, server.Url("/ok"), obs), 0);
    EXPECT_EQ(CountLogs("Curl init new session done"), 2u) << "the other engine left the invalid share";
    EXPECT_EQ(Host().m_nSharesMade.load(), 2) << "and joined the fresh one";
}

TEST_F(HttpEngineTest, HostProxyCarriesTheRequest)
{
    // The test server stands in for the proxy: the request for the other host reaches it.
    HttpTestServer proxy;
    ASSERT_TRUE(proxy.Start());
    Host().m_nProxyKind = 2;
    Host().m_Proxy = "127.0.0.1";
    Host().m_nProxyPort = static_cast<unsigned>(proxy.Port());
    pz::HttpEngine engine;
    RecordingObserver obs;
    // Names under .invalid do not resolve, so the request can reach the server only by way of the
    // proxy settings.
    EXPECT_EQ(Get(engine, "http://origin.invalid/via-proxy?q=1", obs), 0);
    // The status comes first because this 404 has no body bytes; with a body the header event
    // would lead.
    EXPECT_EQ(obs.Events().front(), "status 404") << "the proxy knows no such path";
    ASSERT_EQ(proxy.RequestCount(), 1u);
    // The Host header still names the origin, not the proxy's own address.
    EXPECT_EQ(proxy.Last().Header("Host"), "origin.invalid");
}

TEST_F(HttpEngineTest, BusyEngineRefusesASecondRequestWithoutDisturbingTheFirst)
{
    // The first answer waits for the test: the engine is still busy with it at the second
    // request, however slow the machine is in between.
    qortest::Gate gate; // outlives the server's handler
    HttpTestServer server;
    ASSERT_TRUE(server.Start());
    server.Handle("/slow", [&gate](const httplib::Request&, httplib::Response& res) {
        gate.Pass();
        res.set_content("slow body", "text/plain");
    });
    // Opens the gate on every way out, including a failed ASSERT. Being declared after the server,
    // it is destroyed before it, so no handler is still held at the gate when the server goes.
    struct OpenAtEnd {
        qortest::Gate& gate;
        ~OpenAtEnd() { gate.Open(); }
    } openAtEnd{gate};
    pz::HttpEngine engine;
    RecordingObserver first;
    RecordingObserver second;
    ASSERT_EQ(engine.GetRequest(A(server.Url("/slow")), first, 0), 0);
    EXPECT_TRUE(engine.IsBusy());
    // A busy engine answers -10 through the return value alone. The refused observer gets no
    // callback, so waiting on it would run into the timeout.
    EXPECT_EQ(engine.GetRequest(A(server.Url("/slow")), second, 0), -10);
    EXPECT_EQ(engine.PostRequest(A(server.Url("/slow")), pz::shared_ptr<pz::Stream>(), second, 0), -10);
    gate.Open();
    EXPECT_EQ(first.WaitResult(), 0);
    EXPECT_EQ(first.Body(), "slow body");
    EXPECT_TRUE(second.Events().empty());
    EXPECT_TRUE(Eventually([&] { return !engine.IsBusy(); }));
    EXPECT_EQ(server.RequestCount(), 1u);
}

TEST_F(HttpEngineTest, CancelCompletesWithItsCodeAndWaitReturnsAfterCompletion)
{
    HttpTestServer server;
    ASSERT_TRUE(server.Start());
    server.Silent("/silent");
    pz::HttpEngine engine;

    RecordingObserver plain;
    ASSERT_EQ(engine.GetRequest(A(server.Url("/silent")), plain, 0), 0);
    // Waits until the server has the request, so that the cancel meets a transfer in flight and
    // not one still to be picked up.
    ASSERT_TRUE(Eventually([&] { return server.RequestCount() == 1; }));
    // A cancel code of 0 reaches the observer as -3, while a nonzero code such as -77 below is
    // delivered unchanged.
    EXPECT_EQ(engine.Cancel(false, 0), 0);
    EXPECT_EQ(plain.WaitResult(), -3);
    // The cancel above does not wait, and a request made before the engine is idle would be
    // refused with -10.
    ASSERT_TRUE(Eventually([&] { return !engine.IsBusy(); }));

    RecordingObserver coded;
    ASSERT_EQ(engine.GetRequest(A(server.Url("/silent")), coded, 0), 0);
    ASSERT_TRUE(Eventually([&] { return server.RequestCount() == 2; }));
    EXPECT_EQ(engine.Cancel(true, -77), 0);
    // No waiting here: the completion must already have happened.
    EXPECT_EQ(coded.Result(), -77);
    EXPECT_FALSE(engine.IsBusy());

    // On an idle engine a cancel returns at once and leaves the next request alone.
    EXPECT_EQ(engine.Cancel(true, -5), 0);
    server.Reply("/ok", 200, "fine");
    RecordingObserver after;
    EXPECT_EQ(Get(engine, server.Url("/ok"), after), 0);
    EXPECT_EQ(after.Body(), "fine");
}

TEST_F(HttpEngineTest, CancelBeforeTheThreadPicksTheRequestUpIsKept)
{
    HttpTestServer server;
    ASSERT_TRUE(server.Start());
    server.Reply("/ok", 200, "fine");
    pz::HttpEngine engine;
    RecordingObserver first;
    RecordingObserver second;
    // Started and cancelled on the transfer thread itself, before it returns to pick the
    // request up: the window between start and pick-up, held open.
    first.m_bFinish = true;
    first.m_OnFinished = [&] {
        EXPECT_EQ(engine.GetRequest(A(server.Url("/ok")), second, 0), 0);
        engine.Cancel(false, 0);
    };
    ASSERT_EQ(engine.GetRequest(A(server.Url("/ok")), first, 0), 0);
    EXPECT_EQ(second.WaitResult(), -3);
    // The cancel belongs to the second request; the first keeps the result it had already
    // completed with.
    EXPECT_EQ(first.Result(), 0);
    EXPECT_EQ(server.RequestCount(), 1u) << "the cancelled request is never sent";
    EXPECT_TRUE(Eventually([&] { return !engine.IsBusy(); }));
}

TEST_F(HttpEngineTest, ARequestFromCompletionIsRefusedAndFromFinishedStarts)
{
    HttpTestServer server;
    ASSERT_TRUE(server.Start());
    server.Reply("/a", 200, "A");
    server.Reply("/b", 200, "B");
    pz::HttpEngine engine;
    RecordingObserver first;
    RecordingObserver second;
    // Written on the transfer thread without a lock. The read is ordered by second.WaitResult,
    // since the second request starts only after this value is set.
    int32 fromCompleted = 0;
    first.m_bFinish = true;
    // During completion the engine still counts as busy and answers -10. By the time HttpFinished
    // runs it is free, and the same call returns 0.
    first.m_OnCompleted = [&] { fromCompleted = engine.GetRequest(A(server.Url("/b")), second, 0); };
    first.m_OnFinished = [&] { EXPECT_EQ(engine.GetRequest(A(server.Url("/b")), second, 0), 0); };
    // Ranged, so that a handle not reset before the request started from HttpFinished shows.
    ASSERT_EQ(engine.GetRequest(A(server.Url("/a")), first, 7), 0);
    EXPECT_EQ(second.WaitResult(), 0);
    EXPECT_EQ(fromCompleted, -10);
    EXPECT_EQ(second.Body(), "B");
    // The last request is the one for /b, started with range 0. A Range header on it would be left
    // over from the 7 of the first.
    EXPECT_FALSE(server.Last().Has("Range"));
    EXPECT_TRUE(Eventually([&] { return !engine.IsBusy(); }));
}

TEST_F(HttpEngineTest, WaitingCancelOnTheTransferThreadReturns)
{
    HttpTestServer server;
    ASSERT_TRUE(server.Start());
    server.Reply("/a", 200, "A");
    pz::HttpEngine engine;
    RecordingObserver obs;
    bool returned = false;
    // A waiting cancel from this callback would wait for the very thread it runs on, so it has to
    // return without waiting.
    obs.m_OnCompleted = [&] { returned = engine.Cancel(true, 0) == 0; };
    EXPECT_EQ(Get(engine, server.Url("/a"), obs), 0);
    EXPECT_TRUE(returned);
    RecordingObserver next;
    EXPECT_EQ(Get(engine, server.Url("/a"), next), 0) << "the late cancel does not reach the next request";
}

TEST_F(HttpEngineTest, SilentServerTimesOutAfterConnectionPlusOperationTime)
{
    HttpTestServer server;
    ASSERT_TRUE(server.Start());
    server.Silent("/silent");
    pz::HttpEngine engine;
    engine.SetNetworkConnectionTimeout(1);
    engine.SetNetworkOperationTimeout(1);
    RecordingObserver obs;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Get(engine, server.Url("/silent"), obs), -29);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // One second for connecting plus one for the operation gives the lower bound of 2; the upper
    // bound leaves room for a slow machine.
    EXPECT_GT(seconds, 2.0);
    EXPECT_LT(seconds, 12.0);
    const auto lines = Logs().Matching("Operation timeout");
    // Has to be an ASSERT, because lines[0] below would be out of range on an empty result.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(std::regex_search(lines[0].text, std::regex("<Platform><CurlHttp>\\[0x[0-9a-f]+\\] Operation timeout")))
        << lines[0].text;
    EXPECT_EQ(lines[0].level, pz::Log::eError);
}

TEST_F(HttpEngineTest, StrictTimeoutEndsATransferThatKeepsReceiving)
{
    HttpTestServer server;
    ASSERT_TRUE(server.Start());
    // Two seconds leave room for a slow start (sanitizers, a loaded machine) before the first
    // piece; the whole body would take twelve.
    server.Trickle("/trickle", 60, 200, "piece");
    pz::HttpEngine engine;
    engine.SetNetworkOperationTimeout(2);
    engine.SetStrictTimeout(true);
    RecordingObserver obs;
    EXPECT_EQ(Get(engine, server.Url("/trickle"), obs), -29);
    EXPECT_FALSE(obs.Body().empty()) << "data was flowing";
    // The full body is 60 pieces of 5 bytes, 300 in all. At 200 ms a piece, two seconds let about
    // ten through, some 50 bytes.
    EXPECT_LT(obs.Body().size(), 60u * 5);
}

TEST_F(HttpEngineTest, ListenerErrorAbortsTheTransferWithItsResult)
{
    HttpTestServer server;
    ASSERT_TRUE(server.Start());
    server.Reply("/data", 200, std::string(100000, 'x'));
    pz::HttpEngine engine;
    RecordingObserver obs;
    // A nonzero return from HttpDataReceived stops the transfer, and that same value becomes the
    // request's result.
    obs.m_nDataResult = -21;
    EXPECT_EQ(Get(engine, server.Url("/data"), obs), -21);
}

TEST_F(HttpEngineTest, ThreadThatCannotStartReleasesTheObserver)
{
    HttpTestServer server;
    ASSERT_TRUE(server.Start());
    server.Reply("/ok", 200, "fine");
    pz::HttpEngine engine;
    RecordingObserver refused;
    {
        // The inner block ends the heap faults before the checks and the second request, which
        // needs memory to start its thread.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(0));
        EXPECT_EQ(engine.GetRequest(A(server.Url("/ok")), refused, 0), -1);
    }
    EXPECT_FALSE(engine.IsBusy());
    RecordingObserver next;
    EXPECT_EQ(Get(engine, server.Url("/ok"), next), 0);
    EXPECT_EQ(next.Body(), "fine");
    // A request that fails to start reports through its return value only; no completion follows.
    EXPECT_TRUE(refused.Events().empty());
}

TEST_F(HttpEngineTest, DestroyingABusyEngineCancelsAndWaits)
{
    HttpTestServer server;
    ASSERT_TRUE(server.Start());
    server.Silent("/silent");
    RecordingObserver obs;
    {
        pz::HttpEngine engine;
        ASSERT_EQ(engine.GetRequest(A(server.Url("/silent")), obs, 0), 0);
        ASSERT_TRUE(Eventually([&] { return server.RequestCount() == 1; }));
    }
    // Read without waiting: the engine's destructor returns after the completion, which carries
    // the same -3 as a cancel with code 0.
    EXPECT_EQ(obs.Result(), -3);
}

TEST_F(HttpEngineTest, DeletedFromItsOwnFinishedIsFreedWhenTheTransferReturns)
{
    HttpTestServer server;
    ASSERT_TRUE(server.Start());
    server.Reply("/a", 200, "A");
    {
        // What outlives a first request (the host's reference to the share) is not the engine's.
        pz::HttpEngine first;
        RecordingObserver obs;
        ASSERT_EQ(Get(first, server.Url("/a"), obs), 0);
    }
    // The baseline is taken once the first engine is gone, so that what it leaves with the host is
    // already included.
    const long before = Mem()->GetCurrentAllocSize();
    {
        pz::HttpEngine* engine = new pz::HttpEngine;
        ASSERT_NE(engine, nullptr);
        RecordingObserver obs;
        obs.m_bFinish = true;
        // Set on the transfer thread and polled by the test thread, hence atomic.
        std::atomic<bool> deleted {false};
        obs.m_OnFinished = [&] {
            delete engine;
            deleted = true;
        };
        ASSERT_EQ(engine->GetRequest(A(server.Url("/a")), obs, 0), 0);
        EXPECT_TRUE(Eventually([&] { return deleted.load(); }, 20000)) << "the delete waits for its own thread";
        // The delete ran inside a callback, so the transfer thread still had to return through the
        // engine. Without this wait the memory could still be held when it is compared with the
        // baseline.
        pz::HttpEngine::WaitReleasedEngines();
        EXPECT_EQ(obs.Events(),
            (std::vector<std::string> {"header 200", "data", "status 200", "statistics 0", "completed 0", "finished 0"}));
    }
    EXPECT_EQ(Mem()->GetCurrentAllocSize(), before) << "the engine and its share are freed";
}

} // namespace

} // namespace CurlHttpEngine_test
} // namespace
