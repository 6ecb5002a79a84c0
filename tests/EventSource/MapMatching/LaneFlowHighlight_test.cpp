// The lane flow tracker's choice of the arrows that lead on at the next crossing, and the lane
// record it publishes from them.
#include <EventSource/MapMatching/LaneFlow.h>

#include "LaneFlowFixture.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Named: the folder is compiled as one unit.
namespace laneflowhighlighttest {

using esm::datatypes::ELaneDirection;
using esm::datatypes::ELaneType;
using esm::datatypes::LaneDirection;
using esm::datatypes::LanesData;
using esm::datatypes::SingleLaneData;
using esm::mm::LaneFlow;
using esm::mm::TXingOutLinkInfo;

constexpr float kLeft = -1.5707964f, kRight = 1.5707964f;

// One lane of lane types `types` offering the arrows `dirs`, those in `selected` selected.
struct Ln {
    std::vector<int> types;
    std::vector<int> dirs;
    std::vector<int> selected = {};
};

LanesData Lanes(const std::vector<Ln>& lanes)
{
    LanesData data;
    for (const Ln& l : lanes) {
        SingleLaneData s;
        for (int t : l.types)
            s.m_laneTypes.push_back(ELaneType(t));
        for (int d : l.dirs) {
            bool sel = false;
            for (int x : l.selected)
                sel = sel || x == d;
            s.m_directions.push_back(LaneDirection(ELaneDirection(d), sel));
        }
        data.m_lanes.push_back(s);
    }
    return data;
}

// Car lanes (type 0) offering the given arrows.
LanesData Car(const std::vector<std::vector<int>>& dirs)
{
    std::vector<Ln> lanes;
    for (const auto& d : dirs)
        lanes.push_back({{0}, d});
    return Lanes(lanes);
}

// The selected arrows of each lane.
std::vector<std::vector<int>> Selected(const LanesData& data)
{
    std::vector<std::vector<int>> out;
    for (const SingleLaneData& l : data.m_lanes) {
        out.emplace_back();
        for (const LaneDirection& d : l.m_directions) {
            if (d.m_selected)
                out.back().push_back(int(d.m_direction));
        }
    }
    return out;
}

TXingOutLinkInfo Out(float angle, float from, float to, bool onRoute = false, int lanes = 1, uint64 id = 0)
{
    TXingOutLinkInfo o;
    o.m_linkId = id;
    o.m_angle = angle;
    o.m_laneCount = uint8(lanes);
    o.m_rangeStart = from;
    o.m_rangeEnd = to;
    o.m_isOnRoute = onRoute;
    return o;
}

// A left, a straight and a right out link with 30, 40 and 30 % of the approach, the one at
// `route` (0, 1, 2) on the route.
std::vector<TXingOutLinkInfo> ThreeWay(int route)
{
    return {Out(kLeft, 0, 30, route == 0), Out(0, 30, 70, route == 1), Out(kRight, 70, 100, route == 2)};
}

class LaneHighlight : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_flow.reset(new LaneFlow());
    }
    void TearDown() override
    {
        m_flow.reset();
        PlatformTest::TearDown();
    }
    bool Highlight(const LanesData& lanes, const std::vector<TXingOutLinkInfo>& out)
    {
        m_flow->m_nextXingLanes = lanes;
        m_flow->m_xingOutLinks.assign(out.begin(), out.end());
        return m_flow->UpdateNextXingData_LaneHighlight();
    }
    std::vector<std::vector<int>> Selected() const { return laneflowhighlighttest::Selected(m_flow->m_nextXingLanes); }
    std::unique_ptr<LaneFlow> m_flow;
};

using Sel = std::vector<std::vector<int>>;

TEST_F(LaneHighlight, GivesUpWithoutTouchingAFlag)
{
    const struct {
        const char* what;
        LanesData lanes;
    } cases[] = {
        {"no lane", LanesData()},
        {"one lane with one arrow", Lanes({{{0}, {2}, {2}}})},
        {"a car lane without arrows", Lanes({{{0}, {0, 2}, {2}}, {{1}, {}}})},
        {"a car lane whose figure word was 0", Lanes({{{0}, {0, 2}, {2}}, {{0}, {-127}}})},
        {"a car lane with -127 first", Lanes({{{0}, {0, 2}, {2}}, {{2}, {-127, 0}}})},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(Highlight(c.lanes, ThreeWay(2))) << c.what;
        EXPECT_EQ(Selected(), laneflowhighlighttest::Selected(c.lanes)) << c.what;
        EXPECT_EQ(m_flow->m_xingOutLinks.size(), 3u) << c.what;
    }
    // Lanes that are not for cars may lack arrows; without any car lane there is no candidate:
    // false, with every flag cleared.
    EXPECT_FALSE(Highlight(Lanes({{{3}, {2}, {2}}, {{-1}, {-127}}, {{}, {0}, {0}}}), ThreeWay(2)));
    EXPECT_EQ(Selected(), (Sel{{}, {}, {}}));
    // One lane with two arrows is enough to choose between.
    EXPECT_TRUE(Highlight(Car({{0, 2}}), ThreeWay(2)));
    EXPECT_EQ(Selected(), (Sel{{2}}));
}

TEST_F(LaneHighlight, SelectsTheArrowsThatFitTheRoutesOutLink)
{
    const struct {
        const char* what;
        LanesData lanes;
        std::vector<TXingOutLinkInfo> out;
        Sel selected;
    } cases[] = {
        {"right turn from left, straight, straight+right", Car({{-2}, {0}, {0, 2}}), ThreeWay(2), {{}, {}, {2}}},
        {"left turn", Car({{-2}, {0}, {0, 2}}), ThreeWay(0), {{-2}, {}, {}}},
        {"straight on: the arrow in every lane", Car({{-2}, {0}, {0, 2}}), ThreeWay(1), {{}, {0}, {0}}},
        // The bus lane is skipped in the lane indices and never selected, though it offers the arrow.
        {"a lane that is not for cars", Lanes({{{3}, {2}}, {{0}, {-2}}, {{0}, {0}}, {{0}, {0, 2}}}), ThreeWay(2),
         {{}, {}, {}, {2}}},
        // Spans count car lanes only: 5 (shifted 25 %) on car lane 0 lies less over the route's
        // share than 0 on car lane 1; counted with the bus lane, 5 would lie over it and win.
        {"spans in car-lane indices", Lanes({{{3}, {0}}, {{0}, {5}}, {{0}, {0}}}),
         {Out(-1.5f, 0, 60), Out(0, 60, 100, true)}, {{}, {}, {0}}},
        // Straight spans all five lanes, more than twice the route's share: weak, so only the lanes
        // within 20 % of the share; with a share of 60 % it decides alone, in every lane.
        {"a straight arrow spanning far more than the route's share", Car({{0}, {0}, {0}, {0}, {0, 2}}),
         {Out(kLeft, 0, 20), Out(0, 40, 60, true), Out(kRight, 80, 100)}, {{}, {0}, {0}, {0}, {}}},
        {"the same arrow over a wide route share", Car({{0}, {0}, {0}, {0}, {0, 2}}),
         {Out(kLeft, 0, 20), Out(0, 20, 80, true), Out(kRight, 80, 100)}, {{0}, {0}, {0}, {0}, {0}}},
        // No out link on the route: every score 0, the first candidate wins and is weak; no lane
        // lies near an on-route share, so its arrow is taken everywhere.
        {"no out link on the route", Car({{-2}, {0}, {0, 2}}), ThreeWay(-1), {{-2}, {}, {}}},
        // The same angles with nothing on the route: the main step selects nothing and the default
        // takes the arrow nearest straight on.
        {"same angles, nothing on the route", Car({{-2}, {0}, {0, 2}}), {Out(0, 0, 50), Out(0.03f, 50, 100)},
         {{}, {0}, {0}}},
        // Same angles: every arrow of the lanes under the route's share (p = 16.7, 50, 83.3; share
        // 50..100 reaches lane 1 by its 1 % margin).
        {"same angles: the lanes under the route's share", Car({{-2}, {0}, {0, 1}}),
         {Out(-0.02f, 0, 50), Out(0.02f, 50, 100, true)}, {{}, {0}, {0, 1}}},
        {"same angles across the wrap", Car({{-2}, {0}, {0, 1}}),
         {Out(-3.13f, 0, 50), Out(3.13f, 50, 100, true)}, {{}, {0}, {0, 1}}},
        // Straight over the route's whole share (lane term 33) at 28 degrees, 18 outside its window:
        // its angle term 23 is raised to 33, beating the slight right that fits the angle better
        // but lies beside the share.
        {"a full lane fit lifts a middling angle fit", Car({{1}, {0}, {0}}),
         {Out(-1.2f, 0, 38), Out(0.4887f, 38, 100, true, 2)}, {{}, {0}, {0}}},
        // The same at 34.2 degrees, where the angle term falls below 10: the linear angle term and
        // half as much again of the lane term.
        {"a full lane fit with a poor angle fit", Car({{1}, {0}, {0}}),
         {Out(-1.2f, 0, 38), Out(0.597f, 38, 100, true, 2)}, {{}, {0}, {0}}},
        // No out link at all: positions cannot match, the best is weak, the default picks straight.
        {"no out link", Car({{-2}, {0}, {0, 2}}), {}, {{}, {0}, {0}}},
        // Only 10 and -10: whatever is chosen is never shown.
        {"arrows that are never shown", Car({{10}, {-10}}), ThreeWay(1), {{}, {}}},
        // 127 scores nothing on lanes (its span moves 635 % away); the straight lanes beside it win.
        {"an arrow of kind 127", Car({{127}, {0}, {0}}), {Out(0, 0, 50, true), Out(kRight, 50, 100)},
         {{}, {0}, {0}}},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(Highlight(c.lanes, c.out)) << c.what;
        EXPECT_EQ(Selected(), c.selected) << c.what;
    }
}

TEST_F(LaneHighlight, MergesOutLinksOfNearlyTheSameAngleWhileTheyOutnumberTheArrows)
{
    // Two arrows, four out links: one pass at 0.02 rad leaves two.
    std::vector<TXingOutLinkInfo> out = {Out(-1.0f, 0, 10, false, 1, 1), Out(-0.99f, 10, 30, true, 3, 2),
                                         Out(0.5f, 30, 60, false, 2, 3), Out(0.51f, 60, 100, false, 1, 4)};
    out[0].m_isRoundabout = true;
    EXPECT_TRUE(Highlight(Car({{-2}, {0}}), out));
    const pz::vector<TXingOutLinkInfo>& m = m_flow->m_xingOutLinks;
    ASSERT_EQ(m.size(), 2u);
    EXPECT_FLOAT_EQ(m[0].m_angle, -0.995f);
    EXPECT_FLOAT_EQ(m[1].m_angle, 0.505f);
    EXPECT_EQ(m[0].m_linkId, 1u);
    EXPECT_EQ(m[1].m_linkId, 3u);
    EXPECT_FLOAT_EQ(m[0].m_rangeStart, 0);
    EXPECT_FLOAT_EQ(m[0].m_rangeEnd, 30);
    EXPECT_FLOAT_EQ(m[1].m_rangeStart, 30);
    EXPECT_FLOAT_EQ(m[1].m_rangeEnd, 100);
    EXPECT_TRUE(m[0].m_isOnRoute);
    EXPECT_FALSE(m[1].m_isOnRoute);
    EXPECT_EQ(m[0].m_laneCount, 3);
    EXPECT_EQ(m[1].m_laneCount, 2);
    EXPECT_TRUE(m[0].m_isRoundabout);

    const struct {
        const char* what;
        std::vector<float> angles;
        LanesData lanes;
        std::vector<float> merged;
    } cases[] = {
        {"the merged entry meets its new successor", {-1.0f, -0.99f, -0.98f}, Car({{0}, {0}}), {-0.9875f}},
        {"as many out links as arrows", {-1.0f, -0.99f}, Car({{-2}, {0}}), {-1.0f, -0.99f}},
        {"the threshold grows per pass", {0.0f, 0.1f, 1.0f}, Car({{-2}, {0}}), {0.05f, 1.0f}},
        {"the last pass merges within 0.38 rad", {0.0f, 0.37f}, Car({{0}, {0}}), {0.185f}},
        {"nothing beyond 0.38 rad", {0.0f, 0.39f}, Car({{0}, {0}}), {0.0f, 0.39f}},
    };
    for (const auto& c : cases) {
        std::vector<TXingOutLinkInfo> links;
        for (float a : c.angles)
            links.push_back(Out(a, 0, 100));
        Highlight(c.lanes, links);
        std::vector<float> angles;
        for (const TXingOutLinkInfo& o : m_flow->m_xingOutLinks)
            angles.push_back(o.m_angle);
        ASSERT_EQ(angles.size(), c.merged.size()) << c.what;
        for (size_t i = 0; i < angles.size(); ++i) {
            EXPECT_NEAR(angles[i], c.merged[i], 1e-6) << c.what;
        }
    }
}

TEST_F(LaneHighlight, PostprocessingFillsGapsAndSuppliesADefault)
{
    const struct {
        const char* what;
        LanesData lanes;
        bool result;
        Sel selected;
    } cases[] = {
        {"straight lanes between two selected ones", Lanes({{{0}, {0}, {0}}, {{0}, {0}}, {{0}, {0}}, {{0}, {0}, {0}}}),
         true, {{0}, {0}, {0}, {0}}},
        {"neighbours leave no gap", Lanes({{{0}, {0}, {0}}, {{0}, {0}, {0}}, {{0}, {0}}, {{0}, {0}}}), true,
         {{0}, {0}, {}, {}}},
        {"no gap filling unless every lane is straight only",
         Lanes({{{0}, {0}, {0}}, {{0}, {0, 2}}, {{0}, {0}, {0}}}), true, {{0}, {}, {0}}},
        {"a selection is kept as it is", Lanes({{{0}, {-2}}, {{0}, {0, 2}, {2}}}), true, {{}, {2}}},
        {"nothing offered", Lanes({{{0}, {-127}}, {{0}, {-127}}}), false, {{}, {}}},
        {"one value: all its arrows", Lanes({{{0}, {2}}, {{0}, {-127}}, {{3}, {2}}}), true, {{2}, {}, {2}}},
        {"the arrow nearest straight on", Car({{-2}, {0}, {0, 2}}), true, {{}, {0}, {0}}},
        {"the earliest of equally near arrows", Car({{1}, {-1}}), true, {{1}, {}}},
        // 10 is not nearer than the starting -10, so -10 is taken.
        {"10 against -10", Car({{10}, {-10}}), true, {{}, {-10}}},
        {"nothing nearer than -10", Car({{10}, {127}}), true, {{}, {}}},
    };
    for (const auto& c : cases) {
        LanesData lanes = c.lanes;
        EXPECT_EQ(m_flow->PostprocessHighlights(lanes), c.result) << c.what;
        EXPECT_EQ(laneflowhighlighttest::Selected(lanes), c.selected) << c.what;
    }
}

using LaneRecord = LaneHighlight;

TEST_F(LaneRecord, DisplayableOnlyNearTheCrossingWithATellingSelection)
{
    const LanesData rightTurn = Lanes({{{0}, {-2}}, {{0}, {0}}, {{0}, {0, 2}, {2}}});
    const struct {
        const char* what;
        LanesData lanes;
        float dist;
        bool displayable;
    } cases[] = {
        {"inside 250 m", rightTurn, 120.0f, true},
        {"exactly 250 m", rightTurn, 250.0f, true},
        {"beyond 250 m", rightTurn, 250.01f, false},
        {"no crossing", rightTurn, FLT_MAX, false},
        {"one lane", Lanes({{{0}, {0, 2}, {2}}}), 50.0f, false},
        {"no lane", LanesData(), 50.0f, false},
        {"every arrow selected", Lanes({{{0}, {0}, {0}}, {{0}, {2}, {2}}}), 50.0f, false},
        {"one arrow left unselected", Lanes({{{0}, {0}, {0}}, {{0}, {0, 2}, {2}}}), 50.0f, true},
        {"lanes without arrows", Lanes({{{0}, {}}, {{0}, {}}}), 50.0f, false},
        {"an arrow the map lacks", Lanes({{{0}, {0}, {0}}, {{3}, {-127}}}), 50.0f, false},
    };
    for (const auto& c : cases) {
        m_flow->m_nextXingLanes = c.lanes;
        m_flow->m_nextXingDist = c.dist;
        LanesData built;
        built.m_displayable = !c.displayable;
        EXPECT_TRUE(m_flow->BuildLaneInfo(built)) << c.what;
        EXPECT_EQ(built.m_displayable, c.displayable) << c.what;
        LanesData expected = c.lanes;
        expected.m_displayable = c.displayable;
        EXPECT_TRUE(built == expected) << c.what;
    }
    // The side of the separators is copied as the working record holds it.
    m_flow->m_nextXingLanes = rightTurn;
    m_flow->m_nextXingLanes.m_separatorOnLeft = false;
    LanesData built;
    m_flow->BuildLaneInfo(built);
    EXPECT_FALSE(built.m_separatorOnLeft);
}

TEST_F(LaneRecord, ChangeIsJudgedAgainstTheSharedPublishedRecord)
{
    const LanesData lanes = Lanes({{{0}, {-2}}, {{0}, {0, 2}, {2}}});
    EXPECT_FALSE(m_flow->GetLaneInfo());
    EXPECT_TRUE(m_flow->LaneInfoChanged(lanes));
    m_flow->m_laneInfo = pz::make_shared<LanesData>(lanes);
    EXPECT_EQ(m_flow->GetLaneInfo().get(), m_flow->m_laneInfo.get());
    EXPECT_FALSE(m_flow->LaneInfoChanged(lanes));
    LanesData other = lanes;
    other.m_lanes[1].m_directions[0].m_selected = true;
    EXPECT_TRUE(m_flow->LaneInfoChanged(other));
}

// ---- Lane guidance along written junctions ----

using qortest::road::L;

// Figure patterns (ids from 1): 1 left, straight, straight+right; 2 the same with the middle word
// lacking its presence bit (no arrow); 3 two straight lanes.
const char* const kFigures = "[[16448, 16385, 16389], [16448, 4, 16389], [16385, 16385]]";

// Forward lanes: three car lanes with figure pattern fig.
std::string ThreeLanes(int fig) { return R"(, "laneIds": [[3, )" + std::to_string(fig) + "], [0, 0]]"; }

// r0 northwards for 400 m onto a node with w to the west, r1 north (two straight lanes, so that
// the lanes do not flow through) and e east.
std::vector<L> Junction(int fig = 1)
{
    return {{"r0", 3, {{0, -400}, {0, 0}}, {}, {"w", "r1", "e"}, 0, false, ThreeLanes(fig)},
            {"r1", 3, {{0, 0}, {0, 100}}, {"r0", "w", "e"}, {}, 0, false, R"(, "laneIds": [[1, 3], [0, 0]])"},
            {"w", 3, {{0, 0}, {-100, 0}}, {"r0", "r1", "e"}, {}},
            {"e", 3, {{0, 0}, {100, 0}}, {"r0", "r1", "w"}, {}},
            {"z", 3, {{500, 500}, {600, 500}}, {}, {}}};
}

// A dual carriageway: the one-way approach a (three lanes) meets the near carriageway at (0, 0),
// w west, a2 on north; the 20 m middle link m reaches the far carriageway with e east, b1
// arriving and b2 leaving southwards.
std::vector<L> DualCarriageway()
{
    return {{"a", 3, {{0, -150}, {0, 0}}, {}, {"w", "m", "a2"}, 1, false, ThreeLanes(1)},
            {"a2", 3, {{0, 0}, {0, 150}}, {"a", "w", "m"}, {}, 1},
            {"w", 3, {{0, 0}, {-150, 0}}, {"a", "m", "a2"}, {}},
            {"m", 3, {{0, 0}, {20, 0}}, {"a", "w", "a2"}, {"e", "b2", "b1"}},
            {"e", 3, {{20, 0}, {170, 0}}, {"m", "b1", "b2"}, {}},
            {"b1", 3, {{20, 150}, {20, 0}}, {}, {"m", "e", "b2"}, 1},
            {"b2", 3, {{20, 0}, {20, -150}}, {"m", "e", "b1"}, {}, 1},
            {"z", 3, {{500, 500}, {600, 500}}, {}, {}}};
}

class LaneGuidance : public qortest::road::LaneFlowFixture {
protected:
    void SetUp() override
    {
        LaneFlowFixture::SetUp();
        m_laneFigures = kFigures;
    }
    // A fresh tracker over the map, on a car route along the named links' geometry.
    void Drive(const std::vector<L>& links, const std::vector<const char*>& route)
    {
        Write(links);
        m_flow->ResetLaneInfo();
        std::vector<std::pair<const char*, bool>> entries;
        for (const char* n : route)
            entries.push_back({n, false});
        Route(entries);
    }
    // One update at share t of the first route link.
    bool At(const char* name, double t)
    {
        return m_flow->UpdateLaneInfo(0, float(t * 100.0), On(name, t).toRad());
    }
};

TEST_F(LaneGuidance, JunctionsSelectTheLanesOfTheRoutesTurn)
{
    const struct {
        const char* what;
        std::vector<L> links;
        std::vector<const char*> route;
        Sel selected;
        bool displayable;
    } cases[] = {
        {"right turn", Junction(), {"r0", "e"}, {{}, {}, {2}}, true},
        {"left turn", Junction(), {"r0", "w"}, {{-2}, {}, {}}, true},
        {"straight on", Junction(), {"r0", "r1"}, {{}, {0}, {0}}, true},
        {"right turn across a dual carriageway", DualCarriageway(), {"a", "m", "e"}, {{}, {}, {2}}, true},
        {"a lane without its figure word", Junction(2), {"r0", "e"}, {{}, {}, {}}, false},
    };
    for (const auto& c : cases) {
        Drive(c.links, c.route);
        EXPECT_TRUE(At(c.route[0], 0.8)) << c.what;
        const pz::shared_ptr<LanesData> info = m_flow->GetLaneInfo();
        ASSERT_TRUE(info) << c.what;
        EXPECT_LT(m_flow->m_nextXingDist, 250.0f) << c.what;
        EXPECT_EQ(laneflowhighlighttest::Selected(*info), c.selected) << c.what;
        EXPECT_EQ(info->IsDisplayable(), c.displayable) << c.what;
        EXPECT_TRUE(info->IsSeparatorOnLeft()) << c.what;
    }
}

TEST_F(LaneGuidance, PublishedRecordChangesOnlyWithWhatItShows)
{
    Drive(Junction(), {"r0", "e"});
    // 400 m out the crossing is known, its lanes are not read yet.
    EXPECT_TRUE(At("r0", 0.0));
    const pz::shared_ptr<LanesData> far = m_flow->GetLaneInfo();
    ASSERT_TRUE(far);
    EXPECT_FALSE(far->IsDisplayable());
    EXPECT_EQ(far->GetLanesNumber(), 0);
    const LanesData farCopy = *far;

    std::vector<const LanesData*> published = {far.get()};
    for (int step = 1; step < 20; ++step) {
        const double t = step * 0.05;
        const bool changed = At("r0", t);
        const pz::shared_ptr<LanesData> now = m_flow->GetLaneInfo();
        ASSERT_TRUE(now);
        EXPECT_EQ(changed, now.get() != published.back()) << t;
        if (now.get() != published.back())
            published.push_back(now.get());
        EXPECT_EQ(now->IsDisplayable(), m_flow->m_nextXingDist <= 250.0f) << t;
    }
    // Once, when the lanes were read within 250 m, with the right lane selected; the holder of the
    // first record still reads it unchanged.
    ASSERT_EQ(published.size(), 2u);
    EXPECT_EQ(laneflowhighlighttest::Selected(*published[1]), (Sel{{}, {}, {2}}));
    EXPECT_TRUE(published[1]->IsDisplayable());
    EXPECT_TRUE(*far == farCopy);
    EXPECT_FALSE(m_flow->LaneInfoChanged(*m_flow->GetLaneInfo()));
}

} // namespace laneflowhighlighttest
