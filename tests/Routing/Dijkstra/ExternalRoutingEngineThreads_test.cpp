#include <Routing/Dijkstra/ExternalRoutingEngine.h>

#include <Platform/Internet/HttpEngineHeader.h>
#include <Routing/Dijkstra/ExternalRouteAnswerReader.h>
#include <Routing/Module/RouteWaypoint.h>

#include "support/DijkstraTestSupport.h"
#include "support/ExternalRouteAnswers.h"
#include "support/HttpTestServer.h"
#include "support/PlatformFixture.h"
#include "support/StartGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace qortest {
namespace ExternalRoutingEngineThreads_test {

struct ClientPrefs : SearchPrefs {
    std::string url;
    pz::StringA GetChServerURL() const override { return pz::StringA(url.c_str()); }
};

class ExternalRouteClientThreads : public PlatformTest {
protected:
    static constexpr int kClients = 4;

    // Client c's answer: one path of c + 2 points, with distance, weight and node of its own.
    static std::string AnswerOf(int c)
    {
        return ExternalRouteAnswer({ExternalRoutePath(ExternalRouteAlong({0, 0}, {1000 * (c + 1), 0}, 1000),
                                                      std::to_string(100 + c), std::to_string(10 + c),
                                                      "[" + std::to_string(c) + "]")},
                                   unsigned(c));
    }
    // Whether d holds client c's path and nothing else.
    static bool HoldsOwn(const ExternalRouteDownloader& d, int c)
    {
        if (d.GetError() != 0 || d.GetRoutes().size() != 1)
            return false;
        const CDBTools::ExternalRoute& r = d.GetRoutes()[0];
        return r.m_distance == 100 + c && r.m_weight == 10 + c && r.m_points.size() == size_t(c + 2) &&
               r.m_osmNodes.size() == 1 && r.m_osmNodes[0] == unsigned(c);
    }
    // Runs client(c) on kClients threads at once; the number of wrong answers.
    template <class F> static int OnThreads(F client)
    {
        StartGate gate(kClients);
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int c = 0; c < kClients; ++c)
            threads.emplace_back([&, c] {
                gate.Arrive();
                wrong += client(c);
            });
        for (std::thread& t : threads)
            t.join();
        return wrong.load();
    }
};

// Several clients completing their answers at once, as several transfer threads do: each reads
// only its own paths, and under ThreadSanitizer the lending of the readers shows no race.
TEST_F(ExternalRouteClientThreads, ConcurrentAnswersEachReadTheirOwn)
{
    constexpr int kAnswers = 200;
    EXPECT_EQ(0, OnThreads([](int c) {
        const std::string body = AnswerOf(c);
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
        int wrong = 0;
        for (int i = 0; i < kAnswers; ++i) {
            ExternalRouteDownloader d;
            d.HttpHeaderReceived(pz::HttpEngineHeader(pz::StringA(head.c_str()), false));
            d.HttpDataReceived(reinterpret_cast<const signed char*>(body.data()), uint32(body.size()));
            d.HttpRequestCompleted(0);
            wrong += !HoldsOwn(d, c);
        }
        return wrong;
    }));
    // No more idle readers than answers read at once.
    EXPECT_LE(ExternalRouteAnswerReader::CountIdle(), unsigned(kClients));
    EXPECT_GE(ExternalRouteAnswerReader::CountIdle(), 1u);
}

// The same through the pool, each client with a service of its own: the readers pass between
// the pool's transfer threads.
TEST_F(ExternalRouteClientThreads, ClientsThroughThePoolReadTheirOwn)
{
    constexpr int kRequests = 25;
    HttpTestServer server;
    ASSERT_TRUE(server.Start());
    std::vector<pz::shared_ptr<ClientPrefs>> prefs;
    for (int c = 0; c < kClients; ++c) {
        const std::string base = "/c" + std::to_string(c);
        server.Reply(base + "/route/", 200, AnswerOf(c), {}, "application/json");
        prefs.push_back(pz::make_shared<ClientPrefs>());
        ASSERT_TRUE(prefs.back());
        prefs.back()->url = server.Url(base);
    }
    EXPECT_EQ(0, OnThreads([&](int c) {
        CRouteWaypoint start(0), destination(0);
        const pz::shared_ptr<IRoutePreferencesData> shared = prefs[c];
        int wrong = 0;
        for (int i = 0; i < kRequests; ++i) {
            pz::shared_ptr<ExternalRouteDownloader> d = ExternalRouteDownloader::Produce();
            wrong += !d || !d->ExecuteRequest(&start, &destination, shared, nullptr, 20000) ||
                     d->WasInterrupted() || !HoldsOwn(*d, c);
        }
        return wrong;
    }));
    EXPECT_EQ(size_t(kClients * kRequests), server.RequestCount());
    server.Stop();
}

} // namespace ExternalRoutingEngineThreads_test
} // namespace qortest
