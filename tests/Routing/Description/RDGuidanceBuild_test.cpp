// The guidance point of a route element: waypoint models, roundabouts, ferries, forced directions
// and the directions chosen from the junction's analysis, which a script answers per case while
// recording every question in order.
#include <Routing/Description/RDBuilder.h>

#include <Routing/Description/RouteDescriptionImpl.h>
#include <Routing/Helpers/RoutingHelpers.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteWaypoint.h>
#include <Routing/RDAbstractGeometry.h>

#include "support/AGJunctionFixtures.h"
#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {
namespace RDGuidanceBuild_test {

using D = CAGAnalyzeData;
using G = IRDGuidanceDirection;
using Q = CRDGuidanceAnalysis;

// The table is indexed by the enumerator's value without a range check, so its order must be that
// of EQuestion: a question added or moved there needs the same change here, or the record would
// carry wrong names.
const char* Name(Q::EQuestion q)
{
    static const char* const names[] = {"Closer", "CloserOrEqual", "Light", "UTurn", "Crossing",
                                        "Perpendicular", "Exit", "Continuation", "Slope", "Bifurcation"};
    return names[q];
}

// One country's traffic side as the junction model and its analysis give it: both count 1 as
// right-hand traffic (the link attributes flag left-hand traffic instead).
struct TCountry {
    bool leftHand;
    uint32 DriveSide() const { return leftHand ? 0 : 1; }
};
const TCountry kRightHand{false}, kLeftHand{true};

// What the analysis says about the junction.
struct TScript {
    // An integer rather than the enum, so that a test can put in a value outside the enumerators,
    // such as 4.
    uint32 basic = D::eAhead;
    int8_t exitSlot = 12;
    TCountry country = kRightHand;
    bool hasLeft = false, hasRight = false;
    bool relevantLeft = false, relevantRight = false;
    // The route arm went through a joined link.
    bool connection = false;
    std::set<Q::EQuestion> yes;
    bool fork3 = false;
    D::EDirectionVariation forkVariation = D::eVariationNone;
    D::EDirectionVariation strict = D::eVariationNone, loose = D::eVariationNone;
};

// Takes the place of the real junction analysis: it answers from script and adds a word to asked
// for each call, so a test can check the chosen direction and also which questions led to it, and
// in which order. SetGuidanceAnalysis puts it into the builder.
class TScriptedAnalysis : public CRDGuidanceAnalysis {
public:
    void Analyze(CRDAbstractGeometry&, D& data, qor::ERouteTransportMode mode) override
    {
        Record(std::string("Analyze") + std::to_string(int(mode)));
        data.Reset();
        data.m_eBasicDirection = D::EBasicDirection(script.basic);
        data.m_nRouteEndSlot = script.exitSlot;
        data.m_eDriveSide = script.country.DriveSide();
        data.m_bHasLeft = script.hasLeft;
        data.m_bHasRight = script.hasRight;
        data.m_routeOutAttr.m_bJoined = script.connection;
        // Marks telling the two streets apart.
        data.m_leftAttr.m_nSpeedLimit = 1;
        data.m_rightAttr.m_nSpeedLimit = 2;
    }
    bool Ask(EQuestion q, D&) override
    {
        Record(Name(q));
        return script.yes.count(q) > 0;
    }
    bool Is3Fork(D&, D::EDirectionVariation& variation) override
    {
        Record("3Fork");
        variation = script.forkVariation;
        return script.fork3;
    }
    D::EDirectionVariation GetRouteVariation(D&, bool strict) override
    {
        Record(strict ? "Variation" : "LooseVariation");
        return strict ? script.strict : script.loose;
    }
    // The street is told by the mark that Analyze put in its speed limit, 1 for left and any other
    // value for right, so Analyze has to run first. The mode goes into the record: RelevantLeft0
    // for a car, RelevantLeft2 for a pedestrian.
    bool GuidanceRelevantStreet(const TAGBBasicLinkAttribute& street, const TAGBBasicLinkAttribute&,
                                qor::ERouteTransportMode mode) override
    {
        const bool left = street.m_nSpeedLimit == 1;
        Record(std::string(left ? "RelevantLeft" : "RelevantRight") + std::to_string(int(mode)));
        return left ? script.relevantLeft : script.relevantRight;
    }
    // Puts a space before every word but the first, for example "Analyze0 3Fork Crossing". The
    // string grows until a test clears it.
    void Record(const std::string& what) { asked += (asked.empty() ? "" : " ") + what; }

    TScript script;
    std::string asked;
};

class GuidanceBuild : public qortest::PlatformTest {
protected:
    // The builder gets no tools, route, waypoints or progress, so these tests can call only steps
    // that work from the element and segment given to them. It keeps a pointer to m_preferences,
    // which is declared before it, so a test can change the transport mode later.
    GuidanceBuild() : m_preferences(nullptr), m_builder(nullptr, nullptr, &m_preferences, nullptr, nullptr)
    {
        m_preferences.m_transportMode = qor::ERouteTransportMode_Car;
        m_builder.SetGuidanceAnalysis(&m_analysis);
    }

    // A route element whose last link ends at (lat, lon).
    static void AddLink(CRDRouteElement& element, double lat, double lon)
    {
        pz::shared_ptr<CRDRouteLink> link = pz::make_shared<CRDRouteLink>();
        // Two points, the first 0.001 degrees south of the second: for latitude 44.5 they are
        // 44.499 and 44.5. A step that took the first point instead of the last would show.
        for (double d : {0.001, 0.0}) {
            CCoordinate* c = new CCoordinate;
            c->SetLatitude(lat - d);
            c->SetLongitude(lon);
            link->m_geometryRaw.push_back(c);
        }
        element.m_routeLinks.push_back(link);
    }
    static void AddItem(CRDAbstractGeometry& model, uint32 arrow)
    {
        CRDAbstractGeometryItem* item = new CRDAbstractGeometryItem;
        item->m_arrowType = arrow;
        model.m_items.push_back(item);
    }
    // Writes into the element's own direction and reads it back from there, so the model has to be
    // filled in before the call. The builder is expected to return true in the logged error cases
    // as well.
    G::EDirection Direct(CRDRouteElement& element)
    {
        EXPECT_TRUE(m_builder.AddGuidanceDirection(element.m_guidance.m_guidanceDirection, &element));
        return element.m_guidance.m_guidanceDirection.GetDirection();
    }

    CRoutePreferencesData m_preferences;
    CRDBuilder m_builder;
    TScriptedAnalysis m_analysis;
};

// Altitude is set only on request, so the tests can see whether its presence carries over to the
// guidance point.
pz::shared_ptr<IRouteWaypoint> Waypoint(double lat, double lon, double heading, bool altitude)
{
    pz::shared_ptr<IRouteWaypoint> w = IRouteWaypoint::Produce(1);
    CCoordinate on;
    on.SetLatitude(lat);
    on.SetLongitude(lon);
    if (altitude)
        on.SetAltitude(250.0);
    w->SetCoordinateOnLink(on);
    w->SetHeadingOnLink(heading);
    return w;
}

TEST_F(GuidanceBuild, WaypointModelsTakeTheWaypointOnTheLink)
{
    struct Case {
        const char* what;
        bool departure, uTurn;
        double heading;
        bool altitude;
        double lat, heading2;
        G::EDirection direction;
    };
    // Turning back takes 180 from the heading and adds 360 when the result is below -181: 90 gives
    // -90, 0 gives -180 and stays, -170 gives -350 and so 10. The destination keeps its 30.
    const Case cases[] = {
        {"departure", true, false, 90.0, false, 45.0, 90.0, G::EDDeparture},
        {"departure turning back, 90", true, true, 90.0, true, 45.0, -90.0, G::EDDeparture},
        {"departure turning back, 0 stays above -181", true, true, 0.0, false, 45.0, -180.0, G::EDDeparture},
        {"departure turning back, -170 wraps", true, true, -170.0, false, 45.0, 10.0, G::EDDeparture},
        {"destination, the turn flag ignored", false, true, 30.0, true, 46.0, 30.0, G::EDArrival},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRDSegment segment;
        segment.m_departure = Waypoint(45.0, 7.0, c.heading, c.altitude);
        segment.m_destination = Waypoint(46.0, 8.0, c.heading, c.altitude);
        CRDRouteElement element;
        // Anchor type 2 marks a waypoint's model, the type that GetAGForWaypoints sets; with it
        // AddGuidance takes point and heading from the segment.
        element.m_guidance.m_abstractGeometry.m_anchorType = 2;
        // Neither the links nor the model's heading count for a waypoint.
        element.m_guidance.m_abstractGeometry.m_entryHeading = 77.0;
        AddLink(element, 50.0, 9.0);
        m_builder.m_bUTurnAtWaypoint = c.uTurn;
        EXPECT_TRUE(m_builder.AddGuidance(&segment, &element, c.departure));
        const CRDGuidance& g = element.m_guidance;
        EXPECT_EQ(g.GetGuidanceDirection().GetDirection(), c.direction);
        EXPECT_DOUBLE_EQ(g.GetHeading(), c.heading2);
        EXPECT_DOUBLE_EQ(g.GetCoordinate().GetLatitude(), c.lat);
        EXPECT_TRUE(g.GetCoordinate().IsValid());
        EXPECT_EQ(g.GetCoordinate().HasAltitude(), c.altitude);
        EXPECT_EQ(m_analysis.asked, "");
    }
}

TEST_F(GuidanceBuild, OtherModelsTakeTheLastShapePointAndTheModelsHeading)
{
    CRDSegment segment;
    // A destination that must not be used: the model keeps its default anchor type, so the
    // position 46, 8 and the heading 30 may not show in the result.
    segment.m_destination = Waypoint(46.0, 8.0, 30.0, false);
    CRDRouteElement element;
    AddLink(element, 44.0, 7.0);
    AddLink(element, 44.5, 7.5);
    CRDAbstractGeometry& model = element.m_guidance.m_abstractGeometry;
    model.m_entryHeading = 135.0;
    model.m_forcedDirection = G::EDHalfLeft;
    EXPECT_TRUE(m_builder.AddGuidance(&segment, &element, false));
    const CRDGuidance& g = element.m_guidance;
    EXPECT_EQ(g.GetGuidanceDirection().GetDirection(), G::EDHalfLeft);
    EXPECT_DOUBLE_EQ(g.GetHeading(), 135.0);
    EXPECT_DOUBLE_EQ(g.GetCoordinate().GetLatitude(), 44.5);
    EXPECT_DOUBLE_EQ(g.GetCoordinate().GetLongitude(), 7.5);
    EXPECT_FALSE(g.GetCoordinate().HasAltitude());
}

TEST_F(GuidanceBuild, RoundaboutsByArrowKindAndDriveSide)
{
    struct Case {
        // Arrow 1 arrives: kinds 0 and 1 name the exit, kind 3 turns to the traffic side, right
        // for right-hand and left for left-hand traffic, and kinds 2 and 4 go straight on. Arrow 2
        // leaves and gives the roundabout turn for the traffic side, for kinds 0 and 3 alike.
        uint32 arrow, kind;
        TCountry country;
        G::EDirection direction;
        uint32 exit;
    };
    // The exit number is set whenever the route arrives (arrow 1), never when it leaves.
    const Case cases[] = {
        {1, 0, kRightHand, G::EDRoundaboutExit, 3}, {1, 1, kLeftHand, G::EDRoundaboutExit, 3},
        {1, 3, kRightHand, G::EDRight, 3},          {1, 3, kLeftHand, G::EDLeft, 3},
        {1, 2, kRightHand, G::EDStraight, 3},       {1, 4, kLeftHand, G::EDStraight, 3},
        {2, 0, kRightHand, G::EDRoundaboutRight, 0}, {2, 3, kLeftHand, G::EDRoundaboutLeft, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "arrow " << c.arrow << " kind " << c.kind << " left-hand "
                                        << c.country.leftHand);
        CRDRouteElement element;
        CRDAbstractGeometry& model = element.m_guidance.m_abstractGeometry;
        model.m_anchorType = 1;
        model.m_roundaboutKind = c.kind;
        // The traffic side is read from the model here, not from the analysis, which does not run
        // for a roundabout.
        model.m_driveSide = c.country.DriveSide();
        model.m_roundaboutExit = 3;
        // A forced direction does not count in a roundabout; only the last item's arrow does.
        model.m_forcedDirection = G::EDSharpLeft;
        AddItem(model, 0);
        AddItem(model, c.arrow);
        EXPECT_EQ(Direct(element), c.direction);
        EXPECT_EQ(element.m_guidance.GetGuidanceDirection().GetRoundaboutExit(), c.exit);
    }
    EXPECT_EQ(m_analysis.asked, "");

    // Another arrow: logged, the direction left as it was.
    CRDRouteElement element;
    CRDAbstractGeometry& model = element.m_guidance.m_abstractGeometry;
    model.m_anchorType = 1;
    AddItem(model, 2);
    AddItem(model, 0);
    // A direction set beforehand shows that the failed step writes nothing. The arrow 2 of the
    // first item would have given a roundabout turn, so the last item alone is what counts.
    element.m_guidance.m_guidanceDirection.m_eDirection = G::EDBearLeft;
    qortest::ScopedCaptureLog log;
    EXPECT_EQ(Direct(element), G::EDBearLeft);
    EXPECT_EQ(qortest::AssertionLines(log).size(), 1u);
}

TEST_F(GuidanceBuild, FerriesAndForcedDirectionsComeBeforeTheAnalysis)
{
    struct Case {
        // Access 2 and 4 win over a forced direction: 2 with EDRight still gives the ferry. With
        // 1, 3 and 5 the forced direction stands, and with 0 or 3 and nothing forced the junction
        // is analysed.
        uint32 ferry;
        G::EDirection forced, direction;
        bool analysed;
    };
    const Case cases[] = {
        {2, G::EDRight, G::EDFerry, false},    {4, G::EDRight, G::EDCarTrain, false},
        {2, G::EDNone, G::EDFerry, false},     {3, G::EDRight, G::EDRight, false},
        {5, G::EDExitLeft, G::EDExitLeft, false}, {1, G::EDUTurnLeft, G::EDUTurnLeft, false},
        {3, G::EDNone, G::EDStraight, true},   {0, G::EDNone, G::EDStraight, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ferry " << c.ferry << " forced " << c.forced);
        m_analysis.asked.clear();
        CRDRouteElement element;
        element.m_guidance.m_abstractGeometry.m_ferryAccess = c.ferry;
        element.m_guidance.m_abstractGeometry.m_forcedDirection = c.forced;
        EXPECT_EQ(Direct(element), c.direction);
        // rfind with position 0 can match at the start only, so this asks whether the record
        // begins with Analyze0.
        EXPECT_EQ(m_analysis.asked.rfind("Analyze0", 0) == 0, c.analysed) << m_analysis.asked;
    }
}

TEST_F(GuidanceBuild, TurnsRightLeftAndBackByTheAnalysis)
{
    struct Case {
        const char* what;
        uint32 basic;
        std::set<Q::EQuestion> yes;
        D::EDirectionVariation loose;
        // For back the slot decides: 7 is sharp left, 5 sharp right, and 6 a U-turn, to the left
        // in right-hand and to the right in left-hand traffic. Through a joined link and close to
        // a U-turn, 7 and 5 become the double turns EDLeftLeft and EDRightRight, which are also
        // forced on the model.
        int8_t slot;
        bool connection;
        TCountry country;
        G::EDirection direction;
        // The direction forced on the model afterwards.
        G::EDirection forced;
    };
    const auto N = D::eVariationNone, R = D::eVariationRight, L = D::eVariationLeft;
    // For right and left a yes to closer gives the plain turn, or the half turn if light
    // clarification is needed as well. Without closer the loose variation decides: to the same
    // side as the basic direction sharp, to the other side half, none straight on. The light
    // question then changes nothing, as "right, lies right" shows with its yes.
    const Case cases[] = {
        {"right, closer", D::eRight, {Q::eCloserToBasicDirection}, R, 3, false, kRightHand, G::EDRight, G::EDNone},
        {"right, closer and light", D::eRight, {Q::eCloserToBasicDirection, Q::eNeedsLightClarification}, R, 3,
         false, kRightHand, G::EDHalfRight, G::EDNone},
        {"right, lies right", D::eRight, {Q::eNeedsLightClarification}, R, 3, false, kRightHand, G::EDSharpRight,
         G::EDNone},
        {"right, lies left", D::eRight, {}, L, 3, false, kRightHand, G::EDHalfRight, G::EDNone},
        {"right, neither", D::eRight, {}, N, 3, false, kRightHand, G::EDStraight, G::EDNone},
        {"left, closer", D::eLeft, {Q::eCloserToBasicDirection}, R, 9, false, kRightHand, G::EDLeft, G::EDNone},
        {"left, closer and light", D::eLeft, {Q::eCloserToBasicDirection, Q::eNeedsLightClarification}, N, 9, false,
         kRightHand, G::EDHalfLeft, G::EDNone},
        {"left, lies right", D::eLeft, {}, R, 9, false, kRightHand, G::EDHalfLeft, G::EDNone},
        {"left, lies left", D::eLeft, {}, L, 9, false, kRightHand, G::EDSharpLeft, G::EDNone},
        {"left, neither", D::eLeft, {}, N, 9, false, kRightHand, G::EDStraight, G::EDNone},
        {"back at 7 through a connection, close to a U-turn", D::eBack, {Q::eCloseToUTurn}, N, 7, true, kRightHand,
         G::EDLeftLeft, G::EDLeftLeft},
        {"back at 7 without a connection", D::eBack, {Q::eCloseToUTurn}, N, 7, false, kRightHand, G::EDSharpLeft,
         G::EDNone},
        {"back at 7, not close to a U-turn", D::eBack, {}, N, 7, true, kRightHand, G::EDSharpLeft, G::EDNone},
        {"back at 5 through a connection, close to a U-turn", D::eBack, {Q::eCloseToUTurn}, N, 5, true, kLeftHand,
         G::EDRightRight, G::EDRightRight},
        {"back at 5", D::eBack, {}, N, 5, true, kRightHand, G::EDSharpRight, G::EDNone},
        {"back at 6, right-hand traffic", D::eBack, {Q::eCloseToUTurn}, N, 6, true, kRightHand, G::EDUTurnLeft,
         G::EDNone},
        {"back at 6, left-hand traffic", D::eBack, {}, N, 6, false, kLeftHand, G::EDUTurnRight, G::EDNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_analysis.script = TScript();
        m_analysis.script.basic = c.basic;
        m_analysis.script.yes = c.yes;
        m_analysis.script.loose = c.loose;
        // The strict variation is not the one asked.
        m_analysis.script.strict = c.loose == R ? L : R;
        m_analysis.script.exitSlot = c.slot;
        m_analysis.script.connection = c.connection;
        m_analysis.script.country = c.country;
        CRDRouteElement element;
        EXPECT_EQ(Direct(element), c.direction);
        EXPECT_EQ(element.m_guidance.m_abstractGeometry.m_forcedDirection, c.forced);
    }

    // A basic direction out of range: logged, straight on.
    m_analysis.script = TScript();
    m_analysis.script.basic = 4;
    CRDRouteElement element;
    qortest::ScopedCaptureLog log;
    EXPECT_EQ(Direct(element), G::EDStraight);
    EXPECT_EQ(qortest::AssertionLines(log).size(), 1u);
    EXPECT_EQ(element.m_guidance.m_abstractGeometry.m_forcedDirection, G::EDNone);
}

TEST_F(GuidanceBuild, AheadRulesInTheirOrderAndTheResultForced)
{
    struct Case {
        const char* what;
        TScript s;
        // Fork types 3 and 6 make the builder ask for the loose variation first, 0 and 5 for the
        // strict one. Type 5 ends straight on before the slope question, and an access change of 2
        // turns off bearing away from a lone side street.
        uint32 forkType, accessChange;
        qor::ERouteTransportMode mode;
        G::EDirection direction;
        // The questions asked, in order, after the analysis.
        const char* asked;
    };
    const auto R = D::eVariationRight, L = D::eVariationLeft;
    // The scripts build on one another by copy, so a change to an early one, such as leftStreet or
    // plain, also changes those taken from it.
    TScript fork3;
    fork3.fork3 = true;
    fork3.forkVariation = R;
    TScript fork3Left = fork3;
    fork3Left.forkVariation = L;
    TScript fork3Ahead = fork3;
    fork3Ahead.forkVariation = D::eVariationNone;
    TScript crossing;
    crossing.yes = {Q::eCrossingIntersection};
    TScript perpendicular;
    // The last two answers are not reached: perpendicular and closer settle the direction, and the
    // record ends with Closer.
    perpendicular.yes = {Q::ePerpendicular, Q::eCloserToBasicDirection, Q::eCloserOrEqualToBasicDirection,
                         Q::eContinuation};
    // A relevant street on the left with the route varying to the right makes the route bear
    // right, away from the street, or exit right where the exit question gets a yes.
    TScript leftStreet;
    leftStreet.hasLeft = leftStreet.relevantLeft = true;
    leftStreet.strict = R;
    TScript leftExit = leftStreet;
    leftExit.yes = {Q::eExit};
    // Strict and loose point to opposite sides, so an exit to the right shows that the loose one
    // was used. This script answers no to the exit question; at fork type 6 the direction becomes
    // an exit all the same.
    TScript leftLoose = leftStreet;
    leftLoose.strict = L;
    leftLoose.loose = R;
    TScript rightStreet;
    rightStreet.hasRight = rightStreet.relevantRight = true;
    rightStreet.strict = L;
    rightStreet.yes = {Q::eExit};
    // The street exists but is not relevant. The route is closer or equal to the basic direction
    // yet no continuation, so it bears away from the side that has the street.
    TScript onlyLeft;
    onlyLeft.hasLeft = true;
    onlyLeft.yes = {Q::eCloserOrEqualToBasicDirection};
    TScript onlyRight = onlyLeft;
    onlyRight.hasLeft = false;
    onlyRight.hasRight = true;
    TScript plain;
    plain.yes = {Q::eCloserOrEqualToBasicDirection, Q::eContinuation};
    TScript slope = plain;
    // After a yes to slope the loose variation is asked for to find the side. At fork type 3 it
    // was already asked for earlier, so it appears twice in the record.
    slope.yes.insert(Q::eSlopeManoeuvre);
    slope.loose = L;
    TScript bifurcation = plain;
    bifurcation.yes.insert(Q::eBifurcationGeometry);
    bifurcation.loose = R;
    TScript pedestrian = onlyLeft;
    pedestrian.yes = {};
    const auto car = qor::ERouteTransportMode_Car, foot = qor::ERouteTransportMode_Pedestrian;
    // The rules run in a fixed order: three-way fork, crossing, perpendicular, relevant side
    // street, closeness with continuation, slope, bifurcation. The first one that settles the
    // direction ends the questions, so the last words of asked show which rule it was; if none
    // does, the route goes straight on.
    const Case cases[] = {
        {"3-fork right", fork3, 0, 0, car, G::EDBearRight, "3Fork"},
        {"3-fork left", fork3Left, 0, 0, car, G::EDBearLeft, "3Fork"},
        {"3-fork ahead", fork3Ahead, 0, 0, car, G::EDStraight, "3Fork"},
        {"crossing", crossing, 0, 0, car, G::EDStraight, "3Fork Crossing"},
        {"perpendicular and closer", perpendicular, 0, 0, car, G::EDStraight,
         "3Fork Crossing Perpendicular Closer"},
        {"relevant left street, route to the right", leftStreet, 0, 0, car, G::EDBearRight,
         "3Fork Crossing Perpendicular Variation RelevantLeft0 Exit"},
        {"the same at an exit", leftExit, 0, 0, car, G::EDExitRight,
         "3Fork Crossing Perpendicular Variation RelevantLeft0 Exit"},
        {"the same at fork type 6, by the loose variation", leftLoose, 6, 0, car, G::EDExitRight,
         "3Fork Crossing Perpendicular LooseVariation RelevantLeft0 Exit"},
        {"relevant right street at an exit", rightStreet, 0, 0, car, G::EDExitLeft,
         "3Fork Crossing Perpendicular Variation RelevantRight0 Exit"},
        {"a street only on the left", onlyLeft, 0, 0, car, G::EDBearRight,
         "3Fork Crossing Perpendicular Variation RelevantLeft0 CloserOrEqual Continuation"},
        {"a street only on the right", onlyRight, 0, 0, car, G::EDBearLeft,
         "3Fork Crossing Perpendicular Variation RelevantRight0 CloserOrEqual Continuation"},
        {"a street only on the left, restricted access", onlyLeft, 0, 2, car, G::EDStraight,
         "3Fork Crossing Perpendicular Variation RelevantLeft0 CloserOrEqual Continuation"},
        {"fork type 5 with no side street", plain, 5, 0, car, G::EDStraight,
         "3Fork Crossing Perpendicular Variation CloserOrEqual Continuation"},
        {"pedestrians skip the side-street rule", pedestrian, 0, 0, foot, G::EDStraight,
         "3Fork Crossing Perpendicular Variation RelevantLeft2 Slope Bifurcation"},
        {"plainly ahead", plain, 0, 0, car, G::EDStraight,
         "3Fork Crossing Perpendicular Variation CloserOrEqual Continuation Slope Bifurcation"},
        {"slope to the left", slope, 3, 0, car, G::EDBearLeft,
         "3Fork Crossing Perpendicular LooseVariation CloserOrEqual Continuation Slope LooseVariation"},
        {"bifurcation", bifurcation, 0, 0, car, G::EDBearRight,
         "3Fork Crossing Perpendicular Variation CloserOrEqual Continuation Slope Bifurcation LooseVariation"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_analysis.script = c.s;
        m_analysis.asked.clear();
        m_preferences.m_transportMode = c.mode;
        CRDRouteElement element;
        element.m_guidance.m_abstractGeometry.m_basicForkType = c.forkType;
        element.m_guidance.m_abstractGeometry.m_accessChange = c.accessChange;
        EXPECT_EQ(Direct(element), c.direction);
        // The analysis itself is run with mode 0 for pedestrians too, while the street question
        // gets the real mode, so that row has Analyze0 and RelevantLeft2.
        EXPECT_EQ(m_analysis.asked, std::string("Analyze0 ") + c.asked);
        // Unlike a plain right or left turn, each ahead result is also stored in the model,
        // straight on included, so a later call finds it as a forced direction.
        EXPECT_EQ(element.m_guidance.m_abstractGeometry.m_forcedDirection, c.direction);
    }
}


// The real analysis over junctions that the junction-model builder made from a small map.
class GuidanceBuildMap : public qortest::TAGBuilderMapTest<> {};

TEST_F(GuidanceBuildMap, RealJunctionsGiveTheTurnsDirection)
{
    const struct {
        const char* what;
        std::vector<std::string> route;
        G::EDirection direction;
        // The second link driven against its digitisation.
        bool inverse = false;
    } rows[] = {
        {"T, right from the stem", {"tStem", "tEast"}, G::EDRight},
        {"T, left from the stem", {"tStem", "tWest"}, G::EDLeft, true},
        {"crossing, left", {"cSouth", "cWest"}, G::EDLeft},
        {"crossing, right", {"cSouth", "cEast"}, G::EDRight},
        {"motorway exit", {"xIn", "xRamp"}, G::EDExitRight},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Open(qortest::AGGoldenJunctions());
        AddWaypoint(row.route.front());
        AddWaypoint(row.route.back());
        AddLink(row.route[0], false, 0);
        AddLink(row.route[1], row.inverse, 1);
        // The models are there after Build(), which belongs to the junction-model builder of the
        // base fixture and not to the CRDBuilder created below.
        ASSERT_TRUE(m_builder->Build());
        // Link 0 may also carry models with other anchor types, such as the 2 of a waypoint; 0
        // picks the junction's. If several match, the last one is kept.
        const CRDAbstractGeometry* junction = nullptr;
        if (const pz::deque<CRDAbstractGeometry*>* models = Link(0)->GetAbstractGeometries())
            for (const CRDAbstractGeometry* m : *models)
                if (m->GetAnchorType() == 0)
                    junction = m;
        ASSERT_NE(junction, nullptr);
        CRDRouteElement element;
        element.m_guidance.m_abstractGeometry = *junction;
        // No SetGuidanceAnalysis here, so the builder works with its own analysis and the
        // directions come from the real geometry.
        CRDBuilder builder(m_tools.get(), m_route.get(), &m_preferences, m_waypoints.get(), nullptr);
        EXPECT_TRUE(builder.AddGuidanceDirection(element.m_guidance.m_guidanceDirection, &element));
        EXPECT_EQ(element.m_guidance.GetGuidanceDirection().GetDirection(), row.direction);
        Close();
    }
}

} // namespace RDGuidanceBuild_test
} // namespace
