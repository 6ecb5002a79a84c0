#include <Routing/Dijkstra/ExternalRoutingEngine.h>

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

class ExternalRouteClientThreads : public PlatformTest {};

// Several clients on their own threads, each with a service of its own whose answers differ in
// every field: the answer readers, lent and given back across the pool's transfer threads, hand
// each client only its own paths, and under ThreadSanitizer the lending shows no race.
TEST_F(ExternalRouteClientThreads, EachClientReadsItsOwnAnswers)
{
    constexpr int kClients = 4, kRequests = 25;
    HttpTestServer server;
    ASSERT_TRUE(server.Start());
    std::vector<pz::shared_ptr<ClientPrefs>> prefs;
    for (int c = 0; c < kClients; ++c) {
        const std::string base = "/c" + std::to_string(c);
        // Client c's path has c + 2 points and distance, weight and nodes of its own.
        server.Reply(base + "/route/", 200,
                     ExternalRouteAnswer({ExternalRoutePath(ExternalRouteAlong({0, 0}, {1000 * (c + 1), 0}, 1000),
                                                            std::to_string(100 + c), std::to_string(10 + c),
                                                            "[" + std::to_string(c) + "]")},
                                         unsigned(c)),
                     {}, "application/json");
        prefs.push_back(pz::make_shared<ClientPrefs>());
        ASSERT_TRUE(prefs.back());
        prefs.back()->url = server.Url(base);
    }
    StartGate gate(kClients);
    std::atomic<int> wrong{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c)
        clients.emplace_back([&, c] {
            CRouteWaypoint start(0), destination(0);
            const pz::shared_ptr<IRoutePreferencesData> shared = prefs[c];
            gate.Arrive();
            for (int i = 0; i < kRequests; ++i) {
                pz::shared_ptr<ExternalRouteDownloader> d = ExternalRouteDownloader::Produce();
                if (!d || !d->ExecuteRequest(&start, &destination, shared, nullptr, 20000) || d->WasInterrupted() ||
                    d->GetError() != 0 || d->GetRoutes().size() != 1) {
                    ++wrong;
                    continue;
                }
                const CDBTools::ExternalRoute& r = d->GetRoutes()[0];
                if (r.m_distance != 100 + c || r.m_weight != 10 + c || r.m_points.size() != size_t(c + 2) ||
                    r.m_osmNodes.size() != 1 || r.m_osmNodes[0] != unsigned(c))
                    ++wrong;
            }
        });
    for (std::thread& t : clients)
        t.join();
    EXPECT_EQ(0, wrong.load());
    EXPECT_EQ(size_t(kClients * kRequests), server.RequestCount());
    // At most one reader per transfer running at once is left idle.
    EXPECT_LE(ExternalRouteAnswerReader::CountIdle(), unsigned(kClients));
    EXPECT_GE(ExternalRouteAnswerReader::CountIdle(), 1u);
    server.Stop();
}

} // namespace ExternalRoutingEngineThreads_test
} // namespace qortest
