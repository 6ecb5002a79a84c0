// The routing traffic maps of one calculation: better-route comparison, the cache keys of the
// routing tiles, and the maps' life when they are emptied under a reader.
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include <Platform/IO/MemStream.h>
#include <Traffic/OpenLR_RoutingSession.h>

#include <gtest/gtest.h>

namespace {
namespace OpenLR_RoutingSession_test {

using qortest::PlatformTest;

struct CompareCase {
    const char* name;
    unsigned remaining, currentDelay, betterTime, betterDelay;
    bool accepted;
    int gain;
};

// Before any speed adjustment a flow slower than free flow counts as slowed: the threshold is 1.0
// in 16.16, not 0 (at 0 no link without a preview would ever count).
TEST(OpenLRRoutingSession, FlowThresholdStartsAtOne)
{
    EXPECT_EQ(COpenLR_RoutingSession::m_nHDFlowSpeedThreshold.load(), 0x10000u);
}

TEST(OpenLRCompareRoutes, AcceptsByGainAndThresholds)
{
    // Thresholds of the shipped parameters: gain 300 s, minimum gain 60 s.
    const CompareCase cases[] = {
        {"better route closed", 1000, 0, 100, 0xFFFFFFFFu, false, -12345},
        {"current route closed", 1000, 0xFFFFFFFFu, 2000, 50, true, 0x7FFFFFFF},
        {"no gain", 1000, 0, 1000, 0, false, 0},
        {"a loss", 1000, 0, 1100, 0, false, -100},
        {"full gain", 1000, 400, 1100, 0, true, 300},
        {"just below the full gain, no shorter", 1000, 299, 1000, 0, false, 299},
        {"shorter, minimum gain, no delay", 1000, 0, 940, 0, true, 60},
        {"shorter, below the minimum gain", 1000, 0, 941, 0, false, 59},
        {"shorter with delay, half the gain", 1000, 200, 990, 60, true, 150},
        {"shorter with delay, below half", 1000, 200, 990, 61, false, 149},
        {"shorter, minimum gain but delayed, below half", 1000, 100, 1000 - 40, 80, false, 60},
        {"not shorter, half the gain", 1000, 200, 1040, 10, false, 150},
        // Sums beyond 32 bits do not wrap.
        {"large sums", 0xF0000000u, 0x20000000u, 0xF0000000u, 0, true, 0x20000000},
    };
    for (const CompareCase& c : cases) {
        int gain = -12345;
        EXPECT_EQ(COpenLR_RoutingSession::CompareRouteVsBetterRoute(c.remaining, c.currentDelay, c.betterTime,
                                                                     c.betterDelay, 300, 60, gain, false),
                  c.accepted)
            << c.name;
        EXPECT_EQ(gain, c.gain) << c.name;
    }
}

TEST(OpenLRTileKeys, UpperLevelAndRoadblockKeys)
{
    EXPECT_EQ(OpenLR_UFTileUniqueId(0, 0), 0xFFF80000u);
    EXPECT_EQ(OpenLR_UFTileUniqueId(5, 3), 0xFFF80000u | 3u << 10 | 5u);
    EXPECT_EQ(OpenLR_UFTileUniqueId(1023, 511), 0xFFFFFFFFu);
    EXPECT_EQ(OpenLR_RBTileUniqueId(0, 0), 0xFFFE0000u);
    EXPECT_EQ(OpenLR_RBTileUniqueId(383, 191), 0xFFFE0000u | 191u << 9 | 383u);
    // The limits are the smallest keys of each kind.
    EXPECT_EQ(COpenLR_RoutingSession::m_nUFMinTileId, OpenLR_UFTileUniqueId(0, 0));
    EXPECT_EQ(COpenLR_RoutingSession::m_nRBMinTileId, OpenLR_RBTileUniqueId(0, 0));
    EXPECT_EQ(COpenLR_RoutingSession::LinkKey(0x80010002u, 7, true), 0x800100020000000Full);
    EXPECT_EQ(COpenLR_RoutingSession::LinkKey(0x80010002u, 7, false), 0x800100020000000Eull);
}

class OpenLRMaps : public PlatformTest {
protected:
    void TearDown() override
    {
        COpenLR_RoutingSession::TileDecoderHook() = nullptr;
        PlatformTest::TearDown();
    }
};

size_t Logged(const qortest::ScopedCaptureLog& log, const char* text)
{
    size_t n = 0;
    for (const qortest::LogLine& line : log.lines())
        n += line.text.find(text) != std::string::npos ? 1 : 0;
    return n;
}

TEST_F(OpenLRMaps, CompareLogsTheRoadblockRejectionOnlyWhenAsked)
{
    qortest::ScopedCaptureLog log;
    int gain = 0;
    EXPECT_FALSE(COpenLR_RoutingSession::CompareRouteVsBetterRoute(10, 0, 5, 0xFFFFFFFFu, 300, 60, gain, false));
    EXPECT_EQ(Logged(log, "Better route rejected because it contains roadblocks"), 0u);
    EXPECT_FALSE(COpenLR_RoutingSession::CompareRouteVsBetterRoute(10, 0, 5, 0xFFFFFFFFu, 300, 60, gain, true));
    EXPECT_EQ(Logged(log, "Better route rejected because it contains roadblocks"), 1u);
}

// Each acceptance names its rule with the gain, the full-gain parameter and, for a faster route,
// how much faster it is; nothing is logged unless asked, nor for a rejection by time.
TEST_F(OpenLRMaps, CompareLogsWhichRuleAccepted)
{
    struct LogCase {
        unsigned remaining, currentDelay, betterTime, betterDelay;
        const char* line;
    };
    const LogCase cases[] = {
        {1000, 300, 1000, 0, "Better route detected, time gain : 300 vs min 300 ( time gain condition met )"},
        {1000, 0, 910, 0,
         "Better route detected, time gain : 90 vs min 300 ( better route has travel time gain 90 and no delays )"},
        {1000, 200, 990, 50, "Better route detected, time gain : 160 vs min 300 ( better route travel time gain 10 )"},
        {1000, 200, 990, 70, nullptr},
    };
    for (const LogCase& c : cases) {
        for (bool asked : {false, true}) {
            qortest::ScopedCaptureLog log;
            int gain = 0;
            EXPECT_EQ(COpenLR_RoutingSession::CompareRouteVsBetterRoute(c.remaining, c.currentDelay, c.betterTime,
                                                                         c.betterDelay, 300, 60, gain, asked),
                      c.line != nullptr);
            const size_t expected = asked && c.line ? 1u : 0u;
            EXPECT_EQ(log.lines().size(), expected) << c.betterDelay;
            if (c.line && expected) {
                EXPECT_EQ(Logged(log, c.line), 1u) << qortest::LoggedMessage(log.lines()[0]);
            }
        }
    }
}

TEST_F(OpenLRMaps, LoadsGoThroughTheDecoderIntoTheCurrentSetAndClearingKeepsAHeldSet)
{
    COpenLR_RoutingSession session;
    pz::BinMem stream;
    // Without a decoder no tile is read.
    EXPECT_FALSE(session.LoadTileRoutingData(0x80000001u, stream, -1, true));

    std::vector<int> kinds;
    COpenLR_RoutingSession::TileDecoderHook() = [&kinds](COpenLR_RoutingSession::TMaps& maps,
                                                         COpenLR_RoutingSession::ETileKind kind, unsigned key,
                                                         pz::Stream&) {
        kinds.push_back(int(kind));
        COpenLR_RoutingSession::TAffectedLink link;
        link.m_speed = 20;
        // The insertion takes its node from the set's arena, selected for the call.
        return maps.m_affectedLinks.insert(pz::make_pair(uint64(key) << 32, link)).second;
    };
    EXPECT_TRUE(session.LoadTileRoutingData(1, stream, -1, true));
    EXPECT_TRUE(session.LoadUFTileRoutingData(2, stream, -1));
    EXPECT_TRUE(session.LoadRBTileRoutingData(3, stream, -1, true));
    EXPECT_EQ(kinds, (std::vector<int>{0, 1, 2}));

    const pz::shared_ptr<COpenLR_RoutingSession::TMaps> held = session.GetMaps();
    ASSERT_EQ(held->m_affectedLinks.size(), 3u);
    EXPECT_GT(held->m_arena.GetTotalAllocSize(), 0u);
    session.ClearEventsList();
    // The reader's set is whole; the session has a new empty one.
    EXPECT_EQ(held->m_affectedLinks.size(), 3u);
    EXPECT_EQ(held->m_affectedLinks.find(uint64(2) << 32)->second.m_speed, 20u);
    EXPECT_NE(session.GetMaps(), held);
    EXPECT_TRUE(session.GetMaps()->m_affectedLinks.empty());
    EXPECT_TRUE(session.GetMaps()->m_tileStatus.empty());
}

TEST(OpenLRAffectedLink, FlagsHoldNoBlendAndTheFreeFlowSpeed)
{
    COpenLR_RoutingSession::TAffectedLink link;
    link.m_flags = 1;
    link.SetFreeFlowSpeed(0x1FF);
    // Eight bits of speed; the no-blend bit untouched.
    EXPECT_EQ(link.GetFreeFlowSpeed(), 0xFFu);
    EXPECT_TRUE(link.NoBlend());
    link.SetFreeFlowSpeed(90);
    EXPECT_EQ(link.m_flags, uint16(1 | 90 << 1));
}

} // namespace OpenLR_RoutingSession_test
} // namespace
