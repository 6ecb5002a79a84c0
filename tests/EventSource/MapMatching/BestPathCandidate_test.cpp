#include <EventSource/MapMatching/BestPathCandidate.h>

#include "GridMapFixture.h"
#include "RoadLayoutFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using esm::mm::BestPathCandidate;
using esm::mm::MatchState;
using esm::mm::RawState;
using esm::mm::TLatLon;
using esm::mm::TLatLonEx;
using esm::mm::TLink;
using qortest::road::L;

namespace {

constexpr float kPathSpline = 1200.0f;
constexpr uint64 kNoPathLink = ~uint64(0);

// Links of 100 m northwards named c0, c1, ... from (0, -1400), each connected to its neighbours.
std::vector<L> Chain(int count)
{
    const std::string n = "c";
    std::vector<L> links;
    for (int i = 0; i < count; ++i) {
        const double y = -1400.0 + 100.0 * i;
        links.push_back({n + std::to_string(i), 3, {{0, y}, {0, y + 100}},
                         i ? std::vector<std::string>{n + std::to_string(i - 1)} : std::vector<std::string>{},
                         i + 1 < count ? std::vector<std::string>{n + std::to_string(i + 1)} : std::vector<std::string>{}});
    }
    return links;
}

} // namespace

class BestPathCandidateTest : public qortest::road::RoadTest {
protected:
    // The candidate's storage goes while the platform's heap is up.
    void TearDown() override
    {
        m_bp.reset();
        RoadTest::TearDown();
    }
    void Write(const std::vector<L>& links)
    {
        RoadTest::Write(links);
        m_bp.reset(new BestPathCandidate);
        m_bp->SetMapDataHandler(m_handler.get());
    }
    // The point at share t of the named link's first segment, in radians.
    TLatLon At(const char* name, double t) { return On(name, t).toRad(); }
    RawState Raw(const TLatLon& pos)
    {
        RawState r;
        r.m_pos = pos;
        r.m_speed = 10.0f;
        return r;
    }
    MatchState Match(const char* name, double t, bool forward = true)
    {
        MatchState m;
        m.m_matchedPoint = TLatLonEx(At(name, t), Id(name), forward);
        m.m_matchedCourse = 1.5707964f;
        return m;
    }
    // Seeds the path on the named link with the raw position on it.
    bool Seed(const char* name, double t, bool forward = true)
    {
        const MatchState m = Match(name, t, forward);
        return m_bp->CreateBestPath(Raw(m.m_matchedPoint), m, kPathSpline);
    }
    // The link ids of the path, one per run.
    std::vector<uint64> Runs() const
    {
        std::vector<uint64> ids;
        for (const esm::mm::TPathElement& e : m_bp->m_rawPoints) {
            if (ids.empty() || ids.back() != e.m_pathPos.m_linkId)
                ids.push_back(e.m_pathPos.m_linkId);
        }
        return ids;
    }
    std::vector<uint64> Ids(const std::vector<std::string>& names)
    {
        std::vector<uint64> ids;
        for (const std::string& n : names)
            ids.push_back(Id(n.c_str()));
        return ids;
    }

    // The cached link becomes one of its first point alone (the map writer gives every link two).
    void OnePoint(const char* name)
    {
        pz::shared_ptr<TLink> l = pz::make_shared<TLink>(*Link(name));
        l->m_points.resize(1);
        m_handler->Cache().AddLink(l);
    }

    std::unique_ptr<BestPathCandidate> m_bp;
};

// ---- Seeding and the per-position entry ----

TEST_F(BestPathCandidateTest, SeedingAppendsTheMatchedLinkInItsDirection)
{
    std::vector<L> links = Chain(2);
    links.push_back({"p", 3, {{500, 500}, {500, 600}}, {}, {}});
    Write(links);
    OnePoint("p");
    // Backward on c1: the geometry reversed, then extended along c0 (entered at its last point).
    ASSERT_TRUE(Seed("c1", 0.5, false));
    ASSERT_GE(m_bp->m_rawPoints.size(), 3u);
    EXPECT_EQ(At("c1", 1.0), m_bp->m_rawPoints[0].m_pathPos);
    EXPECT_EQ(Id("c1"), m_bp->m_rawPoints[0].m_pathPos.m_linkId);
    EXPECT_FALSE(m_bp->m_rawPoints[0].m_pathPos.m_forward);
    EXPECT_EQ(Ids({"c1", "c0"}), Runs());
    EXPECT_FALSE(m_bp->m_rawPoints.back().m_pathPos.m_forward);
    EXPECT_EQ(At("c0", 0.0), m_bp->m_rawPoints.back().m_pathPos);

    // A link of one point, or no link, seeds nothing and leaves the path.
    const size_t before = m_bp->m_rawPoints.size();
    EXPECT_FALSE(Seed("p", 0.0));
    MatchState none = Match("c0", 0.5);
    none.m_matchedPoint.m_linkId = 987654;
    EXPECT_FALSE(m_bp->CreateBestPath(Raw(none.m_matchedPoint), none, kPathSpline));
    EXPECT_EQ(before, m_bp->m_rawPoints.size());
}

TEST_F(BestPathCandidateTest, PerPositionEntry)
{
    Write(Chain(12));
    const MatchState m0 = Match("c0", 0.1);
    // Disabled: true, and a path is cleared.
    EXPECT_TRUE(m_bp->UpdateBestPath(Raw(m0.m_matchedPoint), m0, false, kPathSpline));
    ASSERT_TRUE(m_bp->UpdateBestPath(Raw(m0.m_matchedPoint), m0, true, kPathSpline));
    ASSERT_FALSE(m_bp->m_rawPoints.empty());
    EXPECT_TRUE(m_bp->UpdateBestPath(Raw(m0.m_matchedPoint), m0, false, kPathSpline));
    EXPECT_TRUE(m_bp->m_rawPoints.empty());
    EXPECT_TRUE(m_bp->m_spline.empty());
    // No matched link.
    MatchState none;
    EXPECT_FALSE(m_bp->UpdateBestPath(Raw(m0.m_matchedPoint), none, true, kPathSpline));

    ASSERT_TRUE(m_bp->UpdateBestPath(Raw(m0.m_matchedPoint), m0, true, kPathSpline));
    const std::vector<uint64> seeded = Runs();
    EXPECT_EQ(Ids({"c0", "c1", "c2", "c3"}), seeded);
    // On the path, under 17.5 m on: managed, nothing done; the foot point follows.
    const MatchState m1 = Match("c1", 0.0);
    EXPECT_FALSE(m_bp->UpdateBestPath(Raw(At("c0", 0.25)), m1, true, kPathSpline));
    EXPECT_EQ(Id("c1"), m_bp->m_footpoint.m_linkId);
    EXPECT_EQ(seeded, Runs());
    // Off the path: seeded again after what is there.
    const MatchState m9 = Match("c9", 0.5);
    EXPECT_TRUE(m_bp->UpdateBestPath(Raw(m9.m_matchedPoint), m9, true, kPathSpline));
    // ... and trimmed behind it: c2 holds the element before c3's run, c3's walk stops at c9.
    EXPECT_EQ(Ids({"c2", "c3", "c9", "c10", "c11"}), Runs());
}

TEST_F(BestPathCandidateTest, ManagementWaitsForMovementUnlessForced)
{
    Write(Chain(12));
    ASSERT_TRUE(Seed("c0", 0.0));
    const TLatLon managed = m_bp->m_lastManagePos;
    const MatchState m = Match("c0", 0.1);
    EXPECT_FALSE(m_bp->ManageBestPath(Raw(At("c0", 0.1)), m, kPathSpline, false));
    EXPECT_EQ(managed, m_bp->m_lastManagePos);
    EXPECT_TRUE(m_bp->ManageBestPath(Raw(At("c0", 0.1)), m, kPathSpline, true));
    EXPECT_EQ(At("c0", 0.1), m_bp->m_lastManagePos);
    EXPECT_TRUE(m_bp->ManageBestPath(Raw(At("c0", 0.3)), m, kPathSpline, false));

    // A path of one element is not managed.
    BestPathCandidate one;
    one.SetMapDataHandler(m_handler.get());
    one.m_rawPoints.resize(1);
    EXPECT_FALSE(one.ManageBestPath(Raw(At("c0", 0.3)), m, kPathSpline, true));
}

// ---- Extension ----

TEST_F(BestPathCandidateTest, ExtensionAppendsUntilTheEndIs350MetresAhead)
{
    Write(Chain(12));
    ASSERT_TRUE(Seed("c0", 0.0));
    // 100, 200, 300, then 400 m ahead: junction points held once, by the later link.
    EXPECT_EQ(Ids({"c0", "c1", "c2", "c3"}), Runs());
    ASSERT_EQ(5u, m_bp->m_rawPoints.size());
    EXPECT_EQ(At("c1", 0.0), m_bp->m_rawPoints[1].m_pathPos);
    EXPECT_EQ(Id("c1"), m_bp->m_rawPoints[1].m_pathPos.m_linkId);
    for (size_t i = 0; i < m_bp->m_rawPoints.size(); ++i)
        EXPECT_EQ(i + 1 == m_bp->m_rawPoints.size(), m_bp->m_rawPoints[i].m_isPathEnd) << i;
    EXPECT_TRUE(m_bp->m_smoothed);
    EXPECT_GT(m_bp->m_spline.size(), 100u);

    // At most 350 m per call: from far behind the path's end the extension stops after 350 m.
    const MatchState m = Match("c0", 0.0);
    EXPECT_TRUE(m_bp->ManageBestPath(Raw(At("c0", 0.0)), m, kPathSpline, true));
    EXPECT_EQ(Ids({"c0", "c1", "c2", "c3"}), Runs());
    BestPathCandidate far;
    far.SetMapDataHandler(m_handler.get());
    ASSERT_TRUE(far.CreateBestPath(Raw(At("c3", 0.5)), Match("c0", 0.0), kPathSpline));
    // Seeded on c0 350 m behind the position: the 400 m appended end it at c4, 150 m ahead.
    EXPECT_EQ(Id("c4"), far.m_rawPoints.back().m_pathPos.m_linkId);
}

namespace {

// From (200, 0): s straight on, l 30 degrees to the left, r 60 degrees to the right.
struct ForkRow {
    const char* name;
    int sType, lType, rType;
    int sOneWay;
    bool withL, withR;
    // The map's manoeuvre records forbid cars from b onto s.
    bool banS;
    const char* chosen;
};

std::vector<L> Fork(const ForkRow& r)
{
    std::vector<std::string> exits = {"s"};
    if (r.withL)
        exits.push_back("l");
    if (r.withR)
        exits.push_back("r");
    std::vector<L> links = {
        {"a", 3, {{0, 0}, {100, 0}}, {}, {"b"}},
        {"b", 3, {{100, 0}, {200, 0}}, {"a"}, exits, 0, false, r.banS ? R"(, "cdm": [{"flags": 20, "to": "s"}])" : ""},
        {"s", r.sType, {{200, 0}, {300, 0}}, {"b", "l", "r"}, {}, r.sOneWay},
        {"l", r.lType, {{200, 0}, {287, 50}}, {"b", "s", "r"}, {}},
        {"r", r.rType, {{200, 0}, {250, -87}}, {"b", "s", "l"}, {}},
    };
    for (L& l : links) {
        const auto keep = [&](const std::string& n) { return n == "a" || n == "b" || n == "s" || (n == "l" && r.withL) || (n == "r" && r.withR); };
        l.start.erase(std::remove_if(l.start.begin(), l.start.end(), [&](const std::string& n) { return !keep(n); }), l.start.end());
    }
    return links;
}

} // namespace

TEST_F(BestPathCandidateTest, SuccessorIsTheStraightestMostImportantRoadThatMayBeEntered)
{
    const ForkRow rows[] = {
        {"straight on", 3, 3, 3, 0, true, true, false, "s"},
        // Level 4 straight on scores 2 pi; level 2 at 30 degrees pi + 0.52.
        {"importance", 6, 3, 3, 0, true, true, false, "l"},
        {"level 5 dropped", 14, 3, 3, 0, true, true, false, "l"},
        {"one-way against dropped", 3, 3, 3, 2, true, true, false, "l"},
        {"one-way along kept", 3, 3, 3, 1, true, true, false, "s"},
        {"turn ban dropped", 3, 3, 3, 0, true, true, true, "l"},
        {"60 degrees of level 0 before 30 of level 2", 3, 3, 0, 2, true, true, false, "r"},
        // A single successor is taken whatever it is.
        {"single one-way against", 3, 3, 3, 2, false, false, false, "s"},
        {"single level 5", 14, 3, 3, 0, false, false, false, "s"},
        {"single banned", 3, 3, 3, 0, false, false, true, "s"},
    };
    for (const ForkRow& r : rows) {
        Write(Fork(r));
        ASSERT_TRUE(Seed("a", 0.0)) << r.name;
        const std::vector<uint64> runs = Runs();
        ASSERT_EQ(3u, runs.size()) << r.name;
        EXPECT_EQ(Id(r.chosen), runs[2]) << r.name;
    }
}

TEST_F(BestPathCandidateTest, EqualScoresGoToTheEarlierConnection)
{
    // Two mirror branches 45 degrees either side.
    Write({{"a", 3, {{0, 0}, {100, 0}}, {}, {"u", "v"}},
           {"u", 3, {{100, 0}, {171, 71}}, {"a", "v"}, {}},
           {"v", 3, {{100, 0}, {171, -71}}, {"a", "u"}, {}}});
    const pz::shared_ptr<TLink> a = Link("a");
    ASSERT_EQ(2u, m_handler->GetLink(Id("a"), false)->m_endLinks.size());
    const uint64 first = m_handler->GetLink(Id("a"), false)->m_endLinks[0];
    ASSERT_TRUE(Seed("a", 0.0));
    const std::vector<uint64> runs = Runs();
    ASSERT_EQ(2u, runs.size());
    EXPECT_EQ(first, runs[1]);
}

TEST_F(BestPathCandidateTest, ALinkOnThePathIsNeverChosenAtAFork)
{
    // A triangle t0 -> t1 -> t2 back to t0's start, where t0 (level 2, 150 degrees) would beat
    // the exit e (level 4, 120 degrees) if it were not on the path already.
    Write({{"t0", 3, {{0, 0}, {100, 0}}, {"t2", "e"}, {"t1"}},
           {"t1", 3, {{100, 0}, {50, 87}}, {"t0"}, {"t2"}},
           {"t2", 3, {{50, 87}, {0, 0}}, {"t1"}, {"t0", "e"}},
           {"e", 6, {{0, 0}, {0, -100}}, {"t0", "t2"}, {}}});
    ASSERT_TRUE(Seed("t0", 0.5));
    EXPECT_EQ(Ids({"t0", "t1", "t2", "e"}), Runs());
}

// ---- Zero-length links ----

TEST_F(BestPathCandidateTest, ZeroLengthLinksLeadingToEachOtherEndTheExtension)
{
    // At the dead end (100, 0): z1 and z2 of no length, each leading to the other.
    Write({{"a", 3, {{0, 0}, {100, 0}}, {}, {"z1"}},
           {"z1", 3, {{100, 0}, {100, 0}}, {"a", "z2"}, {"a", "z2"}},
           {"z2", 3, {{100, 0}, {100, 0}}, {"z1"}, {"z1"}}});
    ASSERT_EQ(2u, Link("z1")->m_points.size());
    ASSERT_TRUE(Seed("a", 0.0));
    // The last element is the junction point, held by the last zero-length link chosen.
    ASSERT_EQ(2u, m_bp->m_rawPoints.size());
    const uint64 last = m_bp->m_rawPoints.back().m_pathPos.m_linkId;
    EXPECT_TRUE(last == Id("z1") || last == Id("z2"));
    EXPECT_TRUE(m_bp->m_rawPoints.back().m_isPathEnd);
}

TEST_F(BestPathCandidateTest, ZeroLengthConnectorsAreFollowedThrough)
{
    struct Row {
        const char* name;
        std::vector<L> links;
    } rows[] = {
        // Entered at a tie of both ends, a link of no length is left from its first point.
        {"one connector",
         {{"a", 3, {{0, 0}, {100, 0}}, {}, {"z"}},
          {"z", 3, {{100, 0}, {100, 0}}, {"a", "b"}, {"a", "b"}},
          {"b", 3, {{100, 0}, {600, 0}}, {"z"}, {}}}},
        {"two connectors",
         {{"a", 3, {{0, 0}, {100, 0}}, {}, {"z"}},
          {"z", 3, {{100, 0}, {100, 0}}, {"a", "y"}, {"a", "y"}},
          {"y", 3, {{100, 0}, {100, 0}}, {"b"}, {"z"}},
          {"b", 3, {{100, 0}, {600, 0}}, {"y"}, {}}}},
        {"a single point",
         {{"a", 3, {{0, 0}, {100, 0}}, {}, {"z"}},
          {"z", 3, {{100, 0}, {100, 0}}, {"a", "b"}, {"a", "b"}},
          {"b", 3, {{100, 0}, {600, 0}}, {"z"}, {}}}},
    };
    for (const Row& r : rows) {
        Write(r.links);
        if (std::string(r.name) == "a single point")
            OnePoint("z");
        ASSERT_TRUE(Seed("a", 0.0)) << r.name;
        // The connectors' ids were replaced by b's at the junction point.
        EXPECT_EQ(Ids({"a", "b"}), Runs()) << r.name;
        EXPECT_EQ(At("b", 1.0), m_bp->m_rawPoints.back().m_pathPos) << r.name;
    }
}

// ---- Trimming and giving up ----

TEST_F(BestPathCandidateTest, TrimmingKeepsTheMatchedLinkAndWhatLiesBefore100Metres)
{
    Write(Chain(12));
    ASSERT_TRUE(Seed("c0", 0.0));
    // 350 m on, on c3: c0 is cut off, and c2's walk stops before the matched link.
    MatchState m = Match("c3", 0.5);
    ASSERT_TRUE(m_bp->UpdateBestPath(Raw(m.m_matchedPoint), m, true, kPathSpline));
    std::vector<uint64> runs = Runs();
    ASSERT_GE(runs.size(), 4u);
    EXPECT_EQ(Ids({"c1", "c2", "c3"}), std::vector<uint64>(runs.begin(), runs.begin() + 3));
    EXPECT_EQ(At("c1", 0.0), m_bp->m_rawPoints.front().m_pathPos);

    // While the first link is the matched one nothing is cut, however far.
    BestPathCandidate kept;
    kept.SetMapDataHandler(m_handler.get());
    ASSERT_TRUE(kept.CreateBestPath(Raw(At("c0", 0.0)), Match("c0", 0.0), kPathSpline));
    m = Match("c0", 0.5);
    ASSERT_TRUE(kept.ManageBestPath(Raw(At("c3", 0.5)), m, kPathSpline, true));
    EXPECT_EQ(Id("c0"), kept.m_rawPoints.front().m_pathPos.m_linkId);
    EXPECT_EQ(At("c0", 0.0), kept.m_rawPoints.front().m_pathPos);

    // From 100 m behind the position only; the cut to c1 brings the first element within 100 m.
    for (double t : {0.95, 1.05}) {
        BestPathCandidate near;
        near.SetMapDataHandler(m_handler.get());
        ASSERT_TRUE(near.CreateBestPath(Raw(At("c0", 0.0)), Match("c0", 0.0), kPathSpline));
        m = Match("c3", 0.5);
        ASSERT_TRUE(near.ManageBestPath(Raw(At("c0", t)), m, kPathSpline, true));
        EXPECT_EQ(At(t < 1.0 ? "c0" : "c1", 0.0), near.m_rawPoints.front().m_pathPos) << t;
    }
}

TEST_F(BestPathCandidateTest, MoreThan10KilometresFromThePathGivesItUp)
{
    Write(Chain(3));
    ASSERT_TRUE(Seed("c0", 0.0));
    ASSERT_FALSE(m_bp->m_rawPoints.empty());
    const TLatLon here = At("c0", 0.0);
    const MatchState m = Match("c0", 0.0);
    EXPECT_FALSE(m_bp->ManageBestPath(Raw(TLatLon(here.m_lat + 0.0016, here.m_lon)), m, kPathSpline, true));
    EXPECT_TRUE(m_bp->m_rawPoints.empty());
}

// ---- Smoothing and lengths ----

TEST_F(BestPathCandidateTest, SmoothingAndConfiguredLengths)
{
    BestPathCandidate bp;
    EXPECT_EQ(350.0f, bp.m_minLength);
    EXPECT_EQ(100.0f, bp.m_minLength2);
    bp.SetMinLength(100, 2000);
    EXPECT_EQ(175.0f, bp.m_minLength);
    EXPECT_EQ(1000.0f, bp.m_minLength2);
    bp.SetMinLength(5000, 10);
    EXPECT_EQ(3500.0f, bp.m_minLength);
    EXPECT_EQ(50.0f, bp.m_minLength2);

    EXPECT_FALSE(bp.Smooth(false));
    Write(Chain(3));
    ASSERT_TRUE(Seed("c0", 0.0));
    EXPECT_TRUE(m_bp->m_smoothed);
    EXPECT_FALSE(m_bp->Smooth(false));
    m_bp->m_spline.clear();
    EXPECT_TRUE(m_bp->Smooth(true));
    EXPECT_GT(m_bp->m_spline.size(), 100u);
}

// ---- A street grid (tools/RoadNet) ----

using BestPathGridTest = qortest::GridMapTest;

TEST_F(BestPathGridTest, PathsRunAlongConnectedLinksAndNeverTurnBack)
{
    for (uint32_t i = 0; i < m_net.links.size(); i += 7) {
        const uint64 id = m_map.Id(m_net.links[i].name);
        const pz::shared_ptr<TLink> seed = m_handler->GetLink(id, false);
        ASSERT_EQ(id, seed->m_linkId);
        BestPathCandidate bp;
        bp.SetMapDataHandler(m_handler.get());
        MatchState m;
        m.m_matchedPoint = TLatLonEx(seed->m_points.front().toRad(), id, true);
        RawState raw;
        raw.m_pos = m.m_matchedPoint;
        ASSERT_TRUE(bp.CreateBestPath(raw, m, kPathSpline)) << i;
        // Each run's link is entered from the previous one's exit node.
        uint64 previous = kNoPathLink;
        bool previousForward = true;
        std::vector<uint64> seen;
        for (const esm::mm::TPathElement& e : bp.m_rawPoints) {
            if (e.m_pathPos.m_linkId == previous)
                continue;
            if (previous != kNoPathLink) {
                const pz::shared_ptr<TLink> p = m_handler->GetLink(previous, false);
                const pz::vector<uint64>& exits = previousForward ? p->m_endLinks : p->m_startLinks;
                EXPECT_NE(exits.end(), std::find(exits.begin(), exits.end(), e.m_pathPos.m_linkId)) << i;
                EXPECT_EQ(seen.end(), std::find(seen.begin(), seen.end(), e.m_pathPos.m_linkId)) << i;
            }
            seen.push_back(e.m_pathPos.m_linkId);
            previous = e.m_pathPos.m_linkId;
            previousForward = e.m_pathPos.m_forward;
        }
        EXPECT_TRUE(bp.m_smoothed) << i;
    }
}
