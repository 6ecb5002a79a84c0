// The junction model builder's driver over routes on small maps written by the routing map
// writer: the evaluator, masks and thresholds, the descriptor pass (manoeuvres given through the
// builder's walk hooks), waypoint models, zero-length waypoint links, transitions that suppress
// or force a model, merging close decision points, and broken invariants that must not run past
// the route's end.
#include <Routing/Description/RouteAbstractGeometryBuilder.h>

#include <Routing/Dijkstra/RoutingCDMEval.h>
#include <Routing/Module/RouteProgressData.h>

#include "support/AGBuilderMapFixture.h"
#include "support/AssertionLines.h"
#include "support/CaptureLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {
namespace RouteAbstractGeometryBuilderBuild_test {

// Gives the manoeuvres that the walks would find, and records what the intersection model is
// asked.
class HookedBuilder : public CAGBuilder {
public:
    using CAGBuilder::CAGBuilder;

    // Keyed in m_manoeuvres_ by route link index: out names the map link the manoeuvre leaves by,
    // and connected is only a count, since the entries themselves stay default.
    struct TManoeuvre {
        std::string out;
        size_t connected;
    };
    // One entry per question, in the order asked. mergeOffered is the flag as the builder passed
    // it in, before the hook answers through the same reference.
    struct TAsked {
        int64 position;
        bool mergeOffered;
        double distance;
    };

    // Stands in for the first half of a walk. It notes the route index of the link being walked,
    // which ProcessForwardManoeuvre then reads back as the last entry, so for each link this hook
    // has to run before the other.
    bool ProcessConnectedManoeuvre(double&, uint32& distance, TLinkIter position, uint64,
                                   TManoeuvreDescriptor& descriptor) override
    {
        EXPECT_EQ(distance, 50u);
        descriptor = TManoeuvreDescriptor();
        m_walked.push_back(int64(position - m_pRouteBase->GetRCData()->m_links.begin()));
        return true;
    }
    // Finds the manoeuvre by the last index in m_walked, so that list must not be empty here. An
    // index without an entry leaves the descriptor as the first hook reset it, and still returns
    // true so that the pass goes on to the next link.
    bool ProcessForwardManoeuvre(double&, uint32&, TLinkIter&, TManoeuvreDescriptor& descriptor) override
    {
        const auto found = m_manoeuvres_.find(m_walked.back());
        if (found != m_manoeuvres_.end()) {
            descriptor.outLink.m_attributes.m_uuid = m_ids(found->second.out);
            // The elements are default ones; the tests only care how many there are, or whether
            // the builder has emptied the list.
            descriptor.connectedLinks.resize(found->second.connected);
        }
        return true;
    }
    bool GetAGForIntersections(CRDAbstractGeometry* model, const TAGBLinkAttribute&, const TAGBLinkAttribute& current,
                               const TAGBLinkAttribute&, bool& merge) override
    {
        // A model forced by a ferry or access change alone has no descriptor and must not get
        // here; the transition tests rely on this and count the questions.
        EXPECT_NE(current.m_pManoeuvreDescriptor, nullptr);
        m_asked.push_back({current.m_nRouteIndex, merge, model->m_distance});
        // merge is both question and answer. The hook can confirm an offer but never start a merge
        // itself, and with m_confirmMerge at its default every offer is declined.
        merge = merge && m_confirmMerge;
        const auto fork = m_basicForks.find(current.m_nRouteIndex);
        if (fork != m_basicForks.end())
            model->m_basicForkType = fork->second;
        return true;
    }

    // Set by OpenMap. An empty std::function throws when called, so it has to be in place before a
    // builder with manoeuvres walks the route.
    std::function<uint64(const std::string&)> m_ids;
    std::map<int64, TManoeuvre> m_manoeuvres_;
    std::map<int64, uint32> m_basicForks;
    // While false, offers are recorded and turned down, so two close decision points both keep
    // their own models.
    bool m_confirmMerge = false;
    std::vector<int64> m_walked;
    std::vector<TAsked> m_asked;
};

class BuilderTest : public qortest::TAGBuilderMapTest<HookedBuilder> {
protected:
    // Manoeuvres, progress and confirmation are set on m_builder after this call, because the id
    // lookup is attached to the builder that exists once the map is open.
    void OpenMap(const std::vector<qortest::TAGMapLink>& links, uint32 timeStamp = 0)
    {
        Open(links, timeStamp);
        m_builder->m_ids = [this](const std::string& name) { return Id(name); };
    }
    // Models on the route link i, in order.
    std::vector<const CRDAbstractGeometry*> Models(size_t i) const
    {
        // A link without a model list gives an empty vector, so the callers need not tell a
        // missing list from an empty one.
        std::vector<const CRDAbstractGeometry*> out;
        if (const pz::deque<CRDAbstractGeometry*>* models = Link(i)->GetAbstractGeometries())
            for (const CRDAbstractGeometry* m : *models)
                out.push_back(m);
        return out;
    }
    CRouteProgressData m_progress;
};

// A road northwards from (0, 0): n links of the given lengths, each with a side street to the
// east at its far end; further JSON members per link.
std::vector<qortest::TAGMapLink> North(const std::vector<double>& lengths, const std::vector<std::string>& extra = {})
{
    // The links come in pairs, n(i) at index 2i and s(i) at 2i + 1. Tests that change a link
    // afterwards count on this: links[2] is n1 and links[4] is n2. With lengths 100 and 10, n0
    // runs from y = 0 to 100, s0 leaves at y = 100, and n1 ends at y = 110.
    std::vector<qortest::TAGMapLink> links;
    double y = 0.0;
    for (size_t i = 0; i < lengths.size(); ++i) {
        // For the first link prev would be "n-1", a name no link has; it is used only when i is
        // above 0.
        const std::string name = "n" + std::to_string(i), next = "n" + std::to_string(i + 1),
                          side = "s" + std::to_string(i), prev = "n" + std::to_string(int(i) - 1);
        std::vector<std::string> start;
        if (i > 0)
            start = {prev, "s" + std::to_string(i - 1)};
        std::vector<std::string> end = {side};
        if (i + 1 < lengths.size())
            end.push_back(next);
        links.push_back({name, {{0, y}, {0, y + lengths[i]}}, start, end, i < extra.size() ? extra[i] : ""});
        // The junction is listed from every arm: the side street names both road links, just as
        // each of those names the side street. The last side street has only one neighbour.
        std::vector<std::string> sideStart = {name};
        if (i + 1 < lengths.size())
            sideStart.push_back(next);
        links.push_back({side, {{0, y + lengths[i]}, {80, y + lengths[i]}}, sideStart, {}, ""});
        y += lengths[i];
    }
    return links;
}

TEST_F(BuilderTest, NoEvaluatorFailsBeforeAnyPass)
{
    OpenMap(North({100, 100}));
    AddLink("n0");
    AddLink("n1", false, 0);
    // A route type for which no evaluator is made. The untouched access flags below show that
    // Build gave up before it took any link's attributes.
    m_preferences.m_routeType = qor::ERouteType(9);
    EXPECT_FALSE(m_builder->Build());
    EXPECT_TRUE(m_builder->m_walked.empty());
    EXPECT_EQ(Link(0)->m_nAccessFlags, CRCLink::kDefaultAccessFlags);
}

TEST_F(BuilderTest, TheRoutesTimeStampReachesTheEvaluator)
{
    OpenMap(North({100}), 1699963200); // 2023-11-14 12:00 universal time
    ASSERT_TRUE(m_builder->Build());
    ASSERT_TRUE(m_builder->m_cdmEval);
    const pz::Time::PDateTime& departure = m_builder->m_cdmEval->GetDeparture();
    EXPECT_EQ(departure.year, 2023);
    EXPECT_EQ(departure.month, 11);
    // The time zone may move noon universal time into a neighbouring day, hence the tolerance of
    // one. Mid-month, the year and the month cannot change with it.
    EXPECT_NEAR(departure.day, 14, 1);
}

TEST_F(BuilderTest, MasksAndThresholdsByTransportMode)
{
    struct Case {
        int mode;
        uint16 access, destination;
        unsigned collapse, check, skip, overlap;
    } cases[] = {
        {0, 0x200, 0x400, 15, 5, 125, 5}, {1, 0x80, 0x100, 15, 5, 125, 5}, {2, 0x8, 0, 150, 25, 25, 15},
        {3, 0x20, 0, 15, 5, 125, 5},      {4, 0, 0, 15, 5, 125, 5},
    };
    OpenMap(North({100}));
    for (const Case& c : cases) {
        m_preferences.m_transportMode = qor::ERouteTransportMode(c.mode);
        // Each avoidance is switched on in one mode only, so modes 2 and 4 must leave the mask as
        // it was, while mode 0 has to end at 0x4001, mode 1 at 0x1001 and mode 3 at 0x2001.
        m_preferences.m_avoidMotorways = c.mode == 0;
        m_preferences.m_avoidTollRoads = c.mode == 1;
        m_preferences.m_avoidFerries = c.mode == 3;
        // A new builder for each case, because the avoidance bits are added to those already set
        // and would pile up over the loop. The route has no links, so Build does little more here
        // than set the masks and thresholds.
        HookedBuilder builder(m_tools.get(), m_route.get(), &m_preferences, nullptr, nullptr, m_linkDD.get());
        builder.m_nAvoidanceMask = 0x0001; // bits already there stay
        ASSERT_TRUE(builder.Build()) << c.mode;
        EXPECT_EQ(builder.m_nModeAccessMask, c.access) << c.mode;
        EXPECT_EQ(builder.m_nModeDestinationMask, c.destination) << c.mode;
        EXPECT_EQ(builder.m_nAvoidanceMask, 0x0001 | (c.mode == 0 ? 0x4000 : c.mode == 1 ? 0x1000 : c.mode == 3 ? 0x2000 : 0))
            << c.mode;
        EXPECT_EQ(builder.GetIntersectionCollapseDistance(), c.collapse) << c.mode;
        EXPECT_EQ(builder.GetAngleSegmentCheckThreshold(), c.check) << c.mode;
        EXPECT_EQ(builder.GetAngleSegmentSkipDistance(), c.skip) << c.mode;
        EXPECT_EQ(builder.GetOverlapDistance(), c.overlap) << c.mode;
    }
    // The getters must answer before Build and without any tools or preferences; the values are
    // those of every mode in the table but 2.
    CAGBuilder bare(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(bare.GetIntersectionCollapseDistance(), 15u);
    EXPECT_EQ(bare.GetAngleSegmentCheckThreshold(), 5u);
    EXPECT_EQ(bare.GetAngleSegmentSkipDistance(), 125u);
    EXPECT_EQ(bare.GetOverlapDistance(), 5u);
}

TEST_F(BuilderTest, DescriptorsByLinkIdWithPositionAndFollowFlag)
{
    OpenMap(North({100, 100, 100}));
    AddWaypoint("n0");
    AddWaypoint("n1");
    AddWaypoint("n2");
    AddLink("n0", false, 0);
    AddLink("n1", false, 1); // arrival, then the same link again as the next departure
    AddLink("n1", false, 1);
    AddLink("n2", false, 2);
    AddLink("");
    // The keys are route indexes, not link ids. The manoeuvre at 0 leaves by n2 although n1 comes
    // next on the route, so its follow flag is false; the one at 2 leaves by n2, which is next at
    // index 3, so its flag is true.
    m_builder->m_manoeuvres_ = {{0, {"n2", 1}}, {2, {"n2", 2}}};
    ASSERT_TRUE(m_builder->ProcessIntersectionAttributes());
    // The repeated link and the invalid one are not walked; the last valid link has no next id.
    EXPECT_EQ(m_builder->m_walked, (std::vector<int64>{0, 2, 3}));
    // Checked before the lookups below, since operator[] would add an entry for a missing id and
    // spoil the count.
    ASSERT_EQ(m_builder->m_manoeuvres.size(), 2u);
    const auto& first = m_builder->m_manoeuvres[Id("n0")];
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0]->position, 0);
    EXPECT_FALSE(first[0]->outLinkFollows);
    const auto& second = m_builder->m_manoeuvres[Id("n1")];
    ASSERT_EQ(second.size(), 1u);
    // Position is the index of the second n1, the departure. A link followed by itself is passed
    // over, so index 1 adds no descriptor under the same id.
    EXPECT_EQ(second[0]->position, 2);
    EXPECT_TRUE(second[0]->outLinkFollows);
    EXPECT_EQ(second[0]->connectedLinks.size(), 2u);

    // Run again: the descriptors are made afresh, not added to.
    m_builder->m_walked.clear();
    ASSERT_TRUE(m_builder->ProcessIntersectionAttributes());
    EXPECT_EQ(m_builder->m_manoeuvres[Id("n0")].size(), 1u);

    // An abort stops the pass at the next link.
    m_progress.AbortOperation();
    // The builder has no progress object until now, so the two passes above could not be stopped.
    // Build fails too, as the abort is still in force.
    m_builder->m_pProgress = &m_progress;
    m_builder->m_walked.clear();
    EXPECT_FALSE(m_builder->ProcessIntersectionAttributes());
    EXPECT_TRUE(m_builder->m_walked.empty());
    EXPECT_FALSE(m_builder->Build());
}

TEST_F(BuilderTest, AnAbortStopsTheModelPass)
{
    OpenMap(North({100, 100}));
    AddWaypoint("n0");
    AddWaypoint("n1");
    AddLink("n0", false, 0);
    AddLink("n1", false, 1);
    m_progress.AbortOperation();
    m_builder->m_pProgress = &m_progress;
    // Called directly rather than through Build, so that the abort is met by this pass and not
    // already by the descriptor pass.
    EXPECT_FALSE(m_builder->CreateAbstractGeometry());
    EXPECT_TRUE(Models(0).empty());
    EXPECT_EQ(Link(0)->m_nAccessFlags, CRCLink::kDefaultAccessFlags);
}

TEST_F(BuilderTest, AZeroLengthOutLinkLeavesNoDecisionPoint)
{
    OpenMap(North({100, 100, 100}));
    AddWaypoint("n0");
    AddWaypoint("n2");
    AddLink("n0", false, 0);
    // The waypoint argument is spelled out only to reach the length after it, which is zero.
    AddLink("n1", false, IRCLink::kNoWaypoint, 0);
    AddLink("n2", false, 1);
    m_builder->m_manoeuvres_ = {{0, {"n1", 2}}};
    ASSERT_TRUE(m_builder->Build());
    EXPECT_TRUE(m_builder->m_asked.empty());
    EXPECT_EQ(Models(0).size(), 1u) << "the departure's model only";
    // The descriptor itself stays in the map, but its two connected links are cleared. That is
    // what takes the decision point away: the intersection model is never asked about n0.
    ASSERT_EQ(m_builder->m_manoeuvres[Id("n0")].size(), 1u);
    EXPECT_TRUE(m_builder->m_manoeuvres[Id("n0")][0]->connectedLinks.empty());
}

TEST_F(BuilderTest, WaypointModelsOnly)
{
    OpenMap(North({100, 100}));
    AddWaypoint("n0");
    AddWaypoint("n0");
    // Both route links lie on the same map link: the first is the departure with 40 m, the second
    // the arrival with 30 m. With no manoeuvre given, any model found must come from the
    // waypoints.
    AddLink("n0", false, 0, 40);
    AddLink("n0", false, 1, 30);
    ASSERT_TRUE(m_builder->Build());
    for (size_t i = 0; i < 2; ++i) {
        const std::vector<const CRDAbstractGeometry*> models = Models(i);
        ASSERT_EQ(models.size(), 1u) << i;
        EXPECT_EQ(models[0]->m_anchorType, 2u);
        ASSERT_EQ(models[0]->m_items.size(), 1u) << "no side item without orientation";
        const IRDAbstractGeometryItem* route = models[0]->m_items[0];
        EXPECT_EQ(route->GetShapeForm(), 0);
        EXPECT_EQ(route->GetShapeType(), 0);
        EXPECT_EQ(route->GetSlotAllocation(), 1);
        EXPECT_EQ(route->GetArrowType(), i == 0 ? 2 : 1);
        // 255 marks a slot left unset. A departure has no way in and leaves at 12, straight ahead;
        // an arrival comes in at 6 and has no way out.
        EXPECT_EQ(uint8(route->GetBeginSlot(false)), i == 0 ? 255 : 6);
        EXPECT_EQ(uint8(route->GetEndSlot(false)), i == 0 ? 12 : 255);
        EXPECT_EQ(uint8(route->GetBeginSlot(true)), 255);
        EXPECT_EQ(uint8(route->GetEndSlot(true)), 255);
    }
    EXPECT_TRUE(m_builder->m_asked.empty());
}

TEST_F(BuilderTest, IntermediateWaypointsAndOrientation)
{
    OpenMap(North({100, 100}));
    CRouteWaypoint* start = AddWaypoint("n0", 1);
    CRouteWaypoint* middle = AddWaypoint("n1", 1);
    // The return to n0 has a waypoint of its own with orientation 2, so the swap on reversed links
    // is seen in both directions: 2 becomes 1 here, and 1 becomes 2 at the middle.
    AddWaypoint("n0", 2);
    AddLink("n0", false, 0, 50);
    AddLink("n1", false, 1, 50);
    // The route turns back on n1: two consecutive route links share waypoint 1, one travelled
    // forwards and one backwards. Both have route on either side, so both fill slot 6 and slot 12.
    AddLink("n1", true, 1, 50);
    AddLink("n0", true, 2, 50);
    ASSERT_TRUE(m_builder->Build());
    // Departure, arrival at the middle, departure from it, final arrival: arrow, begin, end and side
    // slots; travelled backwards, orientation 1 becomes 2 (side at 3) and 2 becomes 1 (side at 9).
    const int expected[4][4] = {{2, 255, 12, 9}, {1, 6, 12, 9}, {2, 6, 12, 3}, {1, 6, 255, 9}};
    for (size_t i = 0; i < 4; ++i) {
        const std::vector<const CRDAbstractGeometry*> models = Models(i);
        // A link may hold further models; the waypoint's is the first one.
        ASSERT_FALSE(models.empty()) << i;
        ASSERT_EQ(models[0]->m_items.size(), 2u) << i;
        const IRDAbstractGeometryItem* route = models[0]->m_items[0];
        const IRDAbstractGeometryItem* side = models[0]->m_items[1];
        EXPECT_EQ(route->GetArrowType(), expected[i][0]) << i;
        EXPECT_EQ(uint8(route->GetBeginSlot(false)), expected[i][1]) << i;
        EXPECT_EQ(uint8(route->GetEndSlot(false)), expected[i][2]) << i;
        EXPECT_EQ(side->GetShapeForm(), 2) << i;
        EXPECT_EQ(side->GetArrowType(), 0) << i;
        EXPECT_EQ(uint8(side->GetEndSlot(false)), 255) << i;
        EXPECT_EQ(uint8(side->GetBeginSlot(false)), expected[i][3]) << i;
    }
    // Seen only once and forwards, so the orientation is still as given.
    EXPECT_EQ(start->GetOrientationOnLink(), 1);
    // The middle waypoint was seen forwards (1) then backwards, which swaps it to 2.
    EXPECT_EQ(middle->GetOrientationOnLink(), 2);
}

TEST_F(BuilderTest, ZeroLengthWaypointLinksTakeTheNeighboursHeading)
{
    // n1 bends from north to east.
    OpenMap({{"n0", {{0, -50}, {0, 0}}, {}, {"n1"}, ""},
             {"n1", {{0, 0}, {0, 100}, {100, 100}}, {"n0"}, {"n2"}, ""},
             {"n2", {{100, 100}, {150, 100}}, {"n1"}, {}, ""}});
    CRouteWaypoint* departure = AddWaypoint("n0");
    CRouteWaypoint* arrival = AddWaypoint("n2");
    // With no length, this link has no direction of its own to give the departure, so the start of
    // n1 has to supply it. The arrival on n2 likewise takes the end of n1.
    AddLink("n0", false, 0, 0);
    AddLink("n1");
    AddLink("n2", false, 1, 0);
    ASSERT_TRUE(m_builder->Build());
    TAGBLinkAttribute bend;
    bend.m_nRouteIndex = 1;
    // Worked out again after Build from the same link, so the waypoint headings can be compared
    // exactly and not within a tolerance.
    ASSERT_TRUE(m_builder->GetAGLinkAttributeFromLink(bend, Link(1)));
    // Makes sure the two ends of n1 differ by a right angle; otherwise a waypoint that took the
    // wrong end would go unnoticed.
    EXPECT_NEAR(std::fabs(bend.m_dFarHeading - bend.m_dNearHeading), 90.0, 1.0);
    EXPECT_EQ(departure->GetHeadingOnLink(), bend.m_dNearHeading);
    EXPECT_EQ(arrival->GetHeadingOnLink(), bend.m_dFarHeading);
    // Every valid link took its attributes' access values.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(Link(i)->m_nAccessFlags, 0u) << i;
}

TEST_F(BuilderTest, TransitionsSuppressOrForceModels)
{
    // Draw types 25 and 26 are the ferry classes 23 and 24; access word 0x200 closes a link to cars.
    auto map = [](int firstType, int secondType, const std::string& secondExtra) {
        std::vector<qortest::TAGMapLink> links = North({100, 100, 100}, {"", secondExtra, ""});
        // n0 takes the first type and n1 the second, so the transition lies at the end of n0. The
        // extra members go to n1 too, which makes n1 the closed link.
        links[0].drawType = firstType;
        links[2].drawType = secondType;
        return links;
    };
    struct Case {
        const char* what;
        int firstType, secondType;
        std::string extra;
        bool descriptor;
        uint32 ferry, access;
        // Counted on the first route link, including the departure's own model: 1 means nothing at
        // the junction, 2 means a model there.
        size_t models;
    } cases[] = {
        {"ferry to ferry suppresses a real junction", 25, 25, "", true, 0, 0, 1},
        {"boarding a ferry forces a model without manoeuvre", 6, 25, "", false, 2, 0, 2},
        {"boarding a ferry keeps its model at a junction", 6, 26, "", true, 4, 0, 2},
        {"entering a closed link forces a model", 6, 6, "\"attributes\": 512, ", false, 0, 5, 2},
        {"no transition and no manoeuvre: no model", 6, 6, "", false, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Access word 0x200 matters only for the mode it closes, so the case needs the car mode
        // whatever was set before.
        m_preferences.m_transportMode = qor::ERouteTransportMode_Car;
        OpenMap(map(c.firstType, c.secondType, c.extra));
        AddWaypoint("n0");
        AddWaypoint("n2");
        AddLink("n0", false, 0);
        AddLink("n1");
        AddLink("n2", false, 1);
        if (c.descriptor)
            m_builder->m_manoeuvres_ = {{0, {"n1", 2}}};
        ASSERT_TRUE(m_builder->Build());
        const std::vector<const CRDAbstractGeometry*> models = Models(0);
        ASSERT_EQ(models.size(), c.models);
        // The intersection model is asked only if a manoeuvre exists and the transition does not
        // suppress it. Ferry to ferry has a manoeuvre but is dropped before the question; a forced
        // model without manoeuvre skips it.
        EXPECT_EQ(m_builder->m_asked.size(), c.models == 2 && c.descriptor ? 1u : 0u);
        if (c.models == 2) {
            EXPECT_EQ(models[1]->m_ferryAccess, c.ferry);
            EXPECT_EQ(models[1]->m_accessChange, c.access);
            if (!c.descriptor) {
                // Without manoeuvre: the route arm alone, straight on into the next route link.
                ASSERT_EQ(models[1]->m_items.size(), 1u);
                EXPECT_EQ(models[1]->m_items[0]->GetShapeType(), 0);
                EXPECT_EQ(uint8(models[1]->m_items[0]->GetBeginSlot(false)), 6);
                EXPECT_EQ(uint8(models[1]->m_items[0]->GetEndSlot(false)), 12);
            }
        }
        // The restriction is noted on the link being entered, while the model that tells of it
        // sits on the link before.
        EXPECT_EQ(Link(1)->m_nRestrictedAccess, c.access ? 1 : 0);
        EXPECT_EQ(Link(1)->m_nAccessFlags, c.access ? 0x4 : 0);
    }
}

TEST_F(BuilderTest, AForcedModelNeverMerges)
{
    // A decision point, then 10 m on a ferry is boarded straight ahead.
    std::vector<qortest::TAGMapLink> links = North({100, 10, 100});
    // Index 4 is n2, so the ferry begins at the end of the 10 m link.
    links[4].drawType = 25;
    OpenMap(links);
    AddWaypoint("n0");
    AddWaypoint("n2");
    AddLink("n0", false, 0);
    AddLink("n1");
    AddLink("n2", false, 1, 50);
    m_builder->m_manoeuvres_ = {{0, {"n1", 2}}};
    // Everything else favours a merge: 10 m is below the 15 m collapse distance, the road runs
    // straight on, and an offer would be accepted. Only the lack of a manoeuvre at the second
    // point keeps the models apart.
    m_builder->m_confirmMerge = true;
    ASSERT_TRUE(m_builder->Build());
    EXPECT_EQ(Models(0).size(), 2u) << "the departure and its junction";
    ASSERT_EQ(Models(1).size(), 1u);
    EXPECT_EQ(Models(1)[0]->m_ferryAccess, 2u);
    EXPECT_FALSE(Link(1)->m_bInsideJunction);
}

TEST_F(BuilderTest, CloseDecisionPointsAreOfferedForMerging)
{
    // The limit is the mode's collapse distance: 15 m in mode 0 and 150 m in mode 2. So a gap of
    // 100 m is too long for the first and short enough for the second, and 200 m is too long for
    // both. The turning case is near enough at 10 m but fails on its heading.
    struct Case {
        int mode;
        double gap;
        bool turn; // the short link turns east, 90 degrees off the first decision point's heading
        bool offered;
    } cases[] = {{0, 10, false, true}, {0, 100, false, false}, {2, 100, false, true}, {2, 200, false, false},
                 {0, 10, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " at " + std::to_string(c.gap) + (c.turn ? " turning" : ""));
        m_preferences.m_transportMode = qor::ERouteTransportMode(c.mode);
        std::vector<qortest::TAGMapLink> links = North({200, c.gap, 100});
        // Moves n1 and n2 onto an eastward line from the first junction. Their neighbours are
        // given by name, so the connections stay as they were.
        if (c.turn) {
            links[2].metres = {{0, 200}, {c.gap, 200}};
            links[4].metres = {{c.gap, 200}, {c.gap + 100, 200}};
        }
        OpenMap(links);
        AddWaypoint("n0");
        AddWaypoint("n2");
        AddLink("n0", false, 0);
        AddLink("n1");
        AddLink("n2", false, 1, 50);
        // Decision points at the ends of n0 and n1, so the gap between them is exactly the length
        // of n1.
        m_builder->m_manoeuvres_ = {{0, {"n1", 2}}, {1, {"n2", 2}}};
        ASSERT_TRUE(m_builder->Build());
        ASSERT_EQ(m_builder->m_asked.size(), 2u);
        // 200 m exceeds even the 150 m of mode 2, so the distance from the start cannot bring
        // about an offer at the first point.
        EXPECT_FALSE(m_builder->m_asked[0].mergeOffered) << "the first is 200 m from the start";
        EXPECT_EQ(m_builder->m_asked[1].mergeOffered, c.offered);
    }
}

TEST_F(BuilderTest, AConfirmedMergeReplacesTheFirstModel)
{
    // The flags are written to the map as a decimal number, 128 + 8192 = 8320. Only n0 gets them,
    // as the list of extras has a single entry.
    const std::string fork = "\"cdm\": [{\"flags\": " + std::to_string(0x80 | 0x2000) + ", \"to\": \"n1\"}], ";
    OpenMap(North({100, 5, 5, 100}, {fork}));
    AddWaypoint("n0");
    AddWaypoint("n3");
    AddLink("n0", false, 0);
    AddLink("n1");
    AddLink("n2");
    AddLink("n3", false, 1, 50);
    // n0 and n2 are decision points; the manoeuvre at n0's end spans n1.
    m_builder->m_manoeuvres_ = {{0, {"n2", 2}}, {2, {"n3", 2}}};
    // Only the first decision point gets a value; the hook leaves the model for index 2 alone.
    m_builder->m_basicForks = {{0, 5}};
    m_builder->m_confirmMerge = true;
    ASSERT_TRUE(m_builder->Build());
    ASSERT_EQ(m_builder->m_asked.size(), 2u);
    EXPECT_TRUE(m_builder->m_asked[1].mergeOffered);
    // The first model set the entrance flag: the second is measured, 5 + 5 m on.
    EXPECT_DOUBLE_EQ(m_builder->m_asked[1].distance, 10.0);

    // The merged model is the second one, with its measured distance, but it is kept on the first
    // decision point's link. Link 2, where it was made, ends up with none.
    ASSERT_EQ(Models(0).size(), 2u) << "the departure and the merged junction";
    EXPECT_TRUE(Models(2).empty());
    const CRDAbstractGeometry* merged = Models(0)[1];
    EXPECT_DOUBLE_EQ(merged->m_distance, 10.0);
    EXPECT_EQ(merged->m_mapForkType, 3u) << "the first model's fork type carries over";
    // The junction now stretches from the end of n0 to the end of n2, so the links between those
    // two points are marked: n1 and n2, but neither the link leading in nor the one leading out.
    EXPECT_FALSE(Link(0)->m_bInsideJunction);
    EXPECT_TRUE(Link(1)->m_bInsideJunction);
    EXPECT_TRUE(Link(2)->m_bInsideJunction);
    EXPECT_FALSE(Link(3)->m_bInsideJunction);
}

TEST_F(BuilderTest, BrokenInvariantsStopAtTheRoutesEnd)
{
    // The first link's out link is not on the route; the last link carries no waypoint; a merge
    // comes up before any decision link (10 m from the start, heading north).
    OpenMap(North({10, 100}));
    AddLink("n0");
    AddLink("n1");
    // s1 is a side street at the far end of n1, so a search along the route for the out link runs
    // through to the end without finding it.
    m_builder->m_manoeuvres_ = {{0, {"s1", 2}}};
    m_builder->m_confirmMerge = true;
    // Has to exist before Build, since it collects the lines logged while it is alive. Build
    // itself still succeeds; the broken invariants show only in the log.
    qortest::ScopedCaptureLog log;
    ASSERT_TRUE(m_builder->Build());
    const std::vector<std::string> assertions = qortest::AssertionLines(log, true);
    auto has = [&](const std::string& text) {
        for (const std::string& a : assertions)
            if (a.find("|" + text + "|RouteAbstractGeometryBuilder") != std::string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(has("itRCLinkNext != m_pRouteBase->GetRouteCalculationLinks().end()"));
    EXPECT_TRUE(has("pRCLinkCurrent->HasWaypoint()"));
    EXPECT_TRUE(has("pRCLinkPrev != nullptr"));
    EXPECT_FALSE(Link(1)->m_bInsideJunction) << "nothing is marked without the out link";
    ASSERT_EQ(m_builder->m_asked.size(), 1u);
    EXPECT_TRUE(m_builder->m_asked[0].mergeOffered);
    // There is no departure model this time, as the link has no waypoint. The merge was confirmed,
    // but with no earlier decision link to move to, the single model stays where it was made.
    EXPECT_EQ(Models(0).size(), 1u) << "the model stays on its own link";
    EXPECT_TRUE(Models(1).empty());
}

} // namespace RouteAbstractGeometryBuilderBuild_test
} // namespace
