#include <Routing/Dijkstra/RoutingDijkstra.h>

#include <Engine/Navigation/TrafficHelper.h>

#include "support/DijkstraTestSupport.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace qortest {
namespace {

// The traffic service the search asks while it prices a link: the first time it is asked about
// the link it watches, it lets the test thread know and waits there until told to go on, so
// that the abort arrives from the other thread while that link is being settled.
class PausingTraffic : public ITrafficHelper {
public:
    unsigned GetAffectedSpeed(unsigned linkWord, unsigned tileId, bool, unsigned, unsigned*,
                              const pz::Vec2<int>&) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_paused && linkWord == m_linkWord && tileId == m_tileId) {
            m_paused = true;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_resume; });
        }
        return kNoTraffic;
    }
    unsigned GetEnterTrafficPenalty(unsigned, unsigned, unsigned) override { return 0; }

    void Watch(uint64 linkId)
    {
        m_linkWord = uint32(linkId);
        m_tileId = uint32(linkId >> 32);
    }
    // Until the search pauses or ends without ever pausing; whether it paused.
    bool WaitForPause()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_paused || m_ended; });
        return m_paused;
    }
    // The search returned.
    void End()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ended = true;
        m_changed.notify_all();
    }
    void Resume()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_resume = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    uint32 m_linkWord = 0, m_tileId = 0;
    bool m_paused = false, m_resume = false, m_ended = false;
};

using SearchAbortThreadsTest = DijkstraTest;

// The abort flag raised on another thread while the search settles a link: the search finishes
// that link and ends with 11, without a route.
TEST_F(SearchAbortThreadsTest, AnAbortFromAnotherThreadEndsTheSearchAfterTheCurrentLink)
{
    PausingTraffic traffic;
    traffic.Watch(Id("b"));
    m_pTraffic = &traffic;
    m_prefs.avoidance = 1;
    PlaceStart("a", 0.5);
    PlaceDest("d", 0.5);
    ASSERT_TRUE(Prepare());

    bool computed = true;
    std::thread search([&] {
        computed = m_search->ComputeRoute(0);
        traffic.End();
    });
    const bool paused = traffic.WaitForPause();
    m_progress.AbortOperation();
    traffic.Resume();
    search.join();

    ASSERT_TRUE(paused) << "the search never priced \"b\" with traffic";
    EXPECT_FALSE(computed);
    EXPECT_EQ(kRouteErrCancelled, Error());
    EXPECT_EQ(1u, m_search->GetRoute(true, m_route));
}

} // namespace
} // namespace qortest
