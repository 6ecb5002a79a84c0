// The decision tree over calculation links with junction models made in the test, the analysis
// answering from a script per junction that records every question in order; and once with the
// real analysis over junctions that the junction-model builder made from a small map.
#include <Routing/Description/RouteDescriptionDecisionTree.h>

#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RCLink.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteProgressData.h>
#include <Routing/RDAbstractGeometry.h>

#include "support/AGJunctionFixtures.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {
namespace RouteDescriptionDecisionTree_test {

using A = CRDDecisionAnalysis;
using D = CAGAnalyzeData;
using G = IRDGuidanceDirection;
// Marks a link index that is unset. The tests below expect m_pendingSlope to read this value once
// no slope junction is waiting.
constexpr size_t kNone = CRDDecisionTree::kNone;

// Turns a question into the word that the expected strings use. The enumerator is the index into
// the table, so the names must stand in the order of EQuestion; a new question needs its name at
// the same position.
const char* Name(A::EQuestion q)
{
    static const char* const names[] = {"Nearby",   "Ambiguity",  "Straight",     "TShape",     "Relevant",
                                        "ProjRight", "ProjLeft",   "DominantSlope", "Slope",      "EntersT",
                                        "Leaves",    "Cross",      "Closer",        "CloserStrict", "RealStraight",
                                        "RampPass",  "Light",      "AllRestricted", "CloserToBasic", "PassExit"};
    // Compares only the number of names with the number of questions. The order is not checked
    // here, so moving an enumerator means moving its name by hand.
    static_assert(sizeof(names) / sizeof(names[0]) == A::eQuestionCount, "one name per question");
    return names[q];
}

// One country's traffic side: the analysis writes 1 for right-hand traffic, the link attributes
// flag left-hand traffic.
struct TCountry {
    bool leftHand;
    // The two encodings run opposite ways: leftHand true gives 0 here, while the link attribute
    // takes leftHand as it is. Keeping both behind one flag stops a script from setting them at
    // odds by accident.
    uint32 AnalysisDriveSide() const { return leftHand ? 0 : 1; }
};
const TCountry kRightHand{false}, kLeftHand{true};

// What the analysis says about one junction.
struct TScript {
    // One per analysis in turn, the last repeated.
    std::vector<D::EBasicDirection> basics{D::eAhead};
    // Analyze writes this to the drive side of the data and to the in and out attributes, so a
    // drive side set directly in those two attributes is overwritten.
    TCountry country = kRightHand;
    // The default lies above 22.5, the widest spread at which a row below still gets the slot
    // boundaries tried. Scripts that leave it alone therefore show neither Relevant nor
    // SlotBoundaries after Angular.
    double spread = 30.0;
    TAGBBasicLinkAttribute in, out, left, right;
    bool hasLeft = false, hasRight = false;
    // Questions missing from the set are answered no, so an empty set describes a junction with
    // nothing remarkable around it.
    std::set<A::EQuestion> yes;
    // Three is the even case. In the rows for a route going ahead past a nearby street, 2 keeps
    // the junction at once, while 3 leads on to the ambiguity question.
    int domination = 3;
    // The first answers strict requests and the second loose ones. They are separate so that a
    // test notices when the tree asks with the wrong strictness.
    D::EDirectionVariation variation = D::eVariationNone, looseVariation = D::eVariationNone;
    bool sharpen = false, boundaries = false;
    bool angular = false, slotBoundaries = false;
    // Handed out together with shift, and only when angular or slotBoundaries says that the
    // ambiguity was resolved.
    uint8 arm = 0;
    int8_t shift = 0;
    bool exit = false, exitChanged = false;
    // Holds begin slots, not positions in the item list. With {9, 12}, the streets starting at
    // slots 9 and 12 are the ones that may go.
    std::set<int> discardableSlots;
};

// Replaces the analysis by a lookup. Each override finds the script of the model it is given and
// answers from it; the judging questions are also written to asked, which lets a test compare the
// tree's path through its rules as one string. Exit handling, discardable streets, link attributes
// and the map level answer without leaving a trace there.
class TScriptedAnalysis : public CRDDecisionAnalysis {
public:
    // The overrides below work from the scripts alone and need neither of the two objects that the
    // base constructor takes.
    TScriptedAnalysis() : CRDDecisionAnalysis(nullptr, nullptr) {}

    // The first access creates a default script, so a model that a test never mentions is ahead
    // with no to every question. References into a std::map survive later insertions, which is why
    // tests may hold the scripts of two junctions at once.
    TScript& S(const CRDAbstractGeometry& m) { return scripts[&m]; }
    // Joins the record with single blanks and no blank at the ends, the exact form of the expected
    // strings. Nothing asked gives an empty string.
    std::string Asked() const
    {
        std::string s;
        for (const std::string& q : asked)
            s += (s.empty() ? "" : " ") + q;
        return s;
    }

    // Fills the data from the script as one reading of the junction. The tree may read a model
    // again after changing its arms, and the per-model counter lets the script give a different
    // direction then.
    void Analyze(CRDAbstractGeometry& model, D& data, qor::ERouteTransportMode mode) override
    {
        // The same data object may be filled more than once, so values from an earlier reading
        // must go first.
        data.Reset();
        const TScript& s = S(model);
        const size_t n = analyses[&model]++;
        // The index stops at the last entry. With {ahead, right} the first reading gives ahead,
        // the second right, and a third has min(2, 1) = 1 and gives right again. The list must
        // hold at least one entry, or the subtraction wraps round.
        data.m_eBasicDirection = s.basics[std::min(n, s.basics.size() - 1)];
        data.m_eDriveSide = s.country.AnalysisDriveSide();
        data.m_eTransportMode = mode;
        data.m_dRouteAngleSpread = s.spread;
        data.m_routeInAttr = s.in;
        data.m_routeOutAttr = s.out;
        // Written after the two attributes were copied, so the country wins over whatever the
        // script's attributes hold. The left and right street attributes keep their own flag.
        data.m_routeInAttr.m_bLeftDriveSide = data.m_routeOutAttr.m_bLeftDriveSide = s.country.leftHand;
        data.m_leftAttr = s.left;
        data.m_rightAttr = s.right;
        data.m_bHasLeft = s.hasLeft;
        data.m_bHasRight = s.hasRight;
    }
    // Records before answering, so a question answered no shows up in the string as well.
    bool Ask(EQuestion q, const CRDAbstractGeometry& m, D&) override
    {
        Record(m, Name(q));
        return S(m).yes.count(q) > 0;
    }
    int GetRouteDomination(const CRDAbstractGeometry& m, D&) override
    {
        Record(m, "Domination");
        return S(m).domination;
    }
    // The strict flag picks both the recorded word and the scripted answer, so the strings tell
    // the two kinds of request apart.
    D::EDirectionVariation GetRouteVariation(const CRDAbstractGeometry& m, D&, bool strict) override
    {
        Record(m, strict ? "Variation" : "LooseVariation");
        return strict ? S(m).variation : S(m).looseVariation;
    }
    // The boundaries output is written even when the answer is no, so a caller sees the scripted
    // value in both cases. The last parameter has no influence.
    bool CanSharpenAGSlots(const CRDAbstractGeometry& m, D&, bool& sharpen, bool& boundaries, bool) override
    {
        Record(m, "CanSharpen");
        sharpen = S(m).sharpen;
        boundaries = S(m).boundaries;
        return sharpen;
    }
    bool ResolveAngularAmbiguity(const CRDAbstractGeometry& m, D&, uint8& arm, int8_t& shift) override
    {
        Record(m, "Angular");
        return Resolve(S(m).angular, S(m), arm, shift);
    }
    bool ResolveSlotBoundaries(const CRDAbstractGeometry& m, D&, uint8& arm, int8_t& shift, bool) override
    {
        Record(m, "SlotBoundaries");
        return Resolve(S(m).slotBoundaries, S(m), arm, shift);
    }
    // Leaves no record: it is put per street arm, and the expected strings would otherwise depend
    // on the number of arms.
    bool StreetIsDiscardable(const CRDAbstractGeometry& m, const D&, const TAGBBasicLinkAttribute&, int8_t slot) override
    {
        return S(m).discardableSlots.count(slot) > 0;
    }
    // Reports the change even without an exit. That combination is used below to show that a moved
    // arm counts for nothing unless the junction is an exit.
    bool SetExit(CRDAbstractGeometry& m, D&, bool& changed) override
    {
        changed = S(m).exitChanged;
        return S(m).exit;
    }
    // Counts the calls and moves no slot, so a test sees that a re-spread was requested while the
    // arms stay as it built them.
    void AdjustAGSlots(CRDAbstractGeometry&, bool) override { ++adjusted; }
    // Looks up attributes of links between junctions, which have no model and hence no script. A
    // link that the test did not enter yields false and leaves the output untouched.
    bool GetLinkAttribute(TAGBLinkAttribute& attribute, const CRCLink& link) override
    {
        const auto it = linkAttributes.find(&link);
        if (it == linkAttributes.end())
            return false;
        // Assigns just the basic part; whatever the larger attribute type adds keeps the value it
        // had when the caller passed it in.
        static_cast<TAGBBasicLinkAttribute&>(attribute) = it->second;
        return true;
    }
    uint32 GetMapFormatLevel() override { return formatLevel; }

    std::map<const CRDAbstractGeometry*, TScript> scripts;
    // Only tests with two junctions need labels, to tell "R.Light" from "C.Light". A model without
    // one is recorded by the bare word.
    std::map<const CRDAbstractGeometry*, std::string> labels;
    // Number of readings per model. It selects the entry of basics and also shows whether a
    // junction was read again.
    std::map<const CRDAbstractGeometry*, size_t> analyses;
    std::map<const CRCLink*, TAGBBasicLinkAttribute> linkAttributes;
    std::vector<std::string> asked;
    uint32 formatLevel = 0;
    int adjusted = 0;

private:
    void Record(const CRDAbstractGeometry& m, const char* what)
    {
        const auto label = labels.find(&m);
        asked.push_back(label == labels.end() ? std::string(what) : label->second + "." + what);
    }
    // On no, arm and shift keep what the caller put there, so a tree that used them regardless
    // would work with its own earlier values.
    static bool Resolve(bool ok, const TScript& s, uint8& arm, int8_t& shift)
    {
        if (ok) {
            arm = s.arm;
            shift = s.shift;
        }
        return ok;
    }
};

// Answers "abort" from its after-th poll on.
class TAbortAfter : public CRouteProgressData {
public:
    // With after = 2 the first two polls answer no and the third yes; with 0 the very first poll
    // aborts.
    explicit TAbortAfter(int after) : m_after(after) {}
    bool IsAbortOperation() const override { return m_calls++ >= m_after; }

private:
    int m_after;
    // Mutable because the poll is a const method and yet has to count its calls.
    mutable int m_calls = 0;
};

TAGBBasicLinkAttribute Attr(int linkClass = 5)
{
    TAGBBasicLinkAttribute a;
    a.m_eClass = IRDRouteLinkAttributes::EClass(linkClass);
    // Set by default because access matters to the side street count: a class 16 street without it
    // is not counted in the rows further down.
    a.m_bFreeAccess = true;
    return a;
}

// The attribute of a link that lies inside an intersection. Joining two junctions into a U-turn
// depends on it: in the rows below, the same pair stays apart when the link between them lacks the
// mark.
TAGBBasicLinkAttribute Intersection()
{
    TAGBBasicLinkAttribute a = Attr();
    a.m_bJoined = true;
    return a;
}

class DecisionTreeTest : public qortest::PlatformTest {
protected:
    void TearDown() override
    {
        // The tree holds plain pointers to the route and the analysis, so it goes before them, and
        // all three go before the platform is taken down.
        m_tree.reset();
        m_route.reset();
        m_analysis.reset();
        PlatformTest::TearDown();
    }
    void SetUp() override
    {
        PlatformTest::SetUp();
        NewRoute();
    }
    // Starts a fresh route for the next row of a table. The old tree must go first because it
    // points into the old route; the next call of Tree() builds a new one. The preferences are not
    // reset, so a transport mode set for one row stays until it is changed.
    void NewRoute(uint8 flags = 0)
    {
        m_tree.reset();
        m_route = std::make_unique<CBaseRoute>(flags, 0);
        m_analysis = std::make_unique<TScriptedAnalysis>();
    }
    CRCLink* AddLink(uint32 length, bool waypoint = false)
    {
        CRCLink* link = new CRCLink;
        // Identifiers start at 1, one above the link's index: the link at index 0 gets 1.
        link->m_uuid = m_route->GetRCData()->m_links.size() + 1;
        link->m_nLengthM = length;
        // Zero is a real waypoint index, so a link without a waypoint needs the special value and
        // cannot be left at 0.
        link->m_nWaypointIndex = waypoint ? 0 : IRCLink::kNoWaypoint;
        m_route->GetRCData()->m_links.push_back(link);
        return link;
    }
    void AddLinks(const std::vector<uint32>& lengths)
    {
        for (uint32 l : lengths)
            AddLink(l);
    }
    // A junction model at the end of link: the route's arm from slot 6 to 12 and streets at 3, 9,
    // 12 and so on.
    CRDAbstractGeometry* AddJunction(size_t link, size_t streets = 2, uint32 anchor = 0, const std::string& label = "")
    {
        // Streets counts the arms beside the route's own. With 0 the model has the route item
        // alone, which is the one-arm junction of the tests below.
        CRDAbstractGeometry* model = new CRDAbstractGeometry;
        model->m_anchorType = anchor;
        CRDAbstractGeometryItem* route = new CRDAbstractGeometryItem;
        route->m_shapeType = 0;
        // Slots are positions on a clock face: coming from 6 and leaving at 12 is straight across.
        // The route item is pushed first, and tests rely on finding it at m_items[0].
        route->m_beginSlot = 6;
        route->m_endSlot = route->m_endSlot2 = 12;
        model->m_items.push_back(route);
        const uint8 slots[] = {3, 9, 12, 1, 11};
        // After five streets the slots repeat from 3, so more than five give arms that share a
        // slot.
        for (size_t i = 0; i < streets; ++i) {
            CRDAbstractGeometryItem* street = new CRDAbstractGeometryItem;
            street->m_beginSlot = slots[i % 5];
            model->m_items.push_back(street);
        }
        // Models queue up on their link in the order of these calls. The tree judges the last one,
        // so a test that puts two on a link decides by the order which one is judged.
        Link(link)->AddAbstractGeometry(model);
        if (!label.empty())
            m_analysis->labels[model] = label;
        return model;
    }
    // An index from 0, without a range check, so the link must have been added before.
    CRCLink* Link(size_t i) const { return static_cast<CRCLink*>(m_route->GetRCData()->m_links[i]); }
    // A link whose last model was deleted has no list at all, which counts as 0 here.
    size_t Models(size_t i) const
    {
        const pz::deque<CRDAbstractGeometry*>* models = Link(i)->GetAbstractGeometries();
        return models ? models->size() : 0;
    }
    // Builds the tree on the first call after NewRoute and returns the same one afterwards, so
    // state set or read through later calls belongs to one walk. The progress argument counts only
    // on the call that builds; a later one ignores it.
    CRDDecisionTree& Tree(IRouteProgressData* progress = nullptr)
    {
        if (!m_tree) {
            m_tree = std::make_unique<CRDDecisionTree>(nullptr, m_route.get(), nullptr, &m_preferences, nullptr,
                                                       progress, nullptr);
            // Must happen before the first judgement, since the tree was built without the objects
            // that it gets in the map test at the end.
            m_tree->SetAnalysis(m_analysis.get());
        }
        return *m_tree;
    }
    TScript& Script(const CRDAbstractGeometry* m) { return m_analysis->S(*m); }

    std::unique_ptr<CBaseRoute> m_route;
    std::unique_ptr<TScriptedAnalysis> m_analysis;
    CRoutePreferencesData m_preferences{nullptr};
    // Declared after everything it points to. Members are destroyed in reverse order, so the tree
    // goes first there too.
    std::unique_ptr<CRDDecisionTree> m_tree;
};

// Distances are summed from the front of the route: 10, 10 + 20 = 30, 30 + 30 = 60. With no
// junction to restart it, the sum runs on to the last link.
TEST_F(DecisionTreeTest, LinksWithoutModelsGetTheRunningDistanceAndNoSideStreets)
{
    AddLinks({10, 20, 30});
    ASSERT_TRUE(Tree().Process());
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(Link(i)->m_nDecisionMark, 0u) << i;
    EXPECT_EQ(Link(0)->m_nDistanceFromAGM, 10);
    EXPECT_EQ(Link(1)->m_nDistanceFromAGM, 30);
    EXPECT_EQ(Link(2)->m_nDistanceFromAGM, 60);
}

// Every link holds a one-arm junction, which the walk deletes before evaluation; the walk
// visits the links from the last one.
TEST_F(DecisionTreeTest, AnAbortStopsTheWalkBeforeTheNextLink)
{
    // There is one poll per link, before the link is handled. With 2, links 3 and 2 lose their
    // junctions and the third poll stops the walk, leaving links 1 and 0 as they were. With 4, no
    // poll answers yes and the walk completes.
    const struct {
        int abortAfter;
        bool result;
        std::vector<size_t> models;
    } rows[] = {{0, false, {1, 1, 1, 1}}, {2, false, {1, 1, 0, 0}}, {4, true, {0, 0, 0, 0}}};
    for (const auto& row : rows) {
        NewRoute();
        AddLinks({10, 10, 10, 10});
        for (size_t i = 0; i < 4; ++i) {
            AddJunction(i, 0);
            // An impossible distance, so that a walk cut short can be seen to have written none at
            // all, not even for the links it had passed.
            Link(i)->m_nDistanceFromAGM = -1;
        }
        TAbortAfter progress(row.abortAfter);
        EXPECT_EQ(Tree(&progress).Process(), row.result) << row.abortAfter;
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(Models(i), row.models[i]) << row.abortAfter << " link " << i;
            EXPECT_EQ(Link(i)->m_nDistanceFromAGM, row.result ? int32(10 * (i + 1)) : -1) << row.abortAfter;
        }
        // The tree keeps a pointer to progress, which dies at the end of this round.
        m_tree.reset();
    }
}

// Which junctions are deleted before any question, which are judged, and which are always kept.
TEST_F(DecisionTreeTest, OneArmJunctionsAreDroppedUnevaluatedUnlessSpecial)
{
    // The script answers no throughout, so a junction that survives does so by its kind and not by
    // an answer. Judged and kept are independent: access changes 5 and 7 are judged and stay,
    // change 3 is judged and goes, and the waypoint model, the roundabout of kind 0 and the ferry
    // boarding stay without a single question.
    const struct {
        const char* what;
        size_t streets;
        uint32 anchor, ferry, access, roundaboutKind;
        bool waypointLink, judged, kept;
    } rows[] = {
        {"ordinary one-arm junction", 0, 0, 0, 0, 0, false, false, false},
        {"one-arm roundabout of kind 2", 0, 1, 0, 0, 2, false, false, false},
        {"one-arm junction on a waypoint's link", 0, 0, 0, 0, 0, true, true, false},
        {"one-arm access change", 0, 0, 0, 3, 0, false, true, false},
        {"one-arm entry into a no-access area (5)", 0, 0, 0, 5, 0, false, true, true},
        {"entry into a no-access area (7)", 2, 0, 0, 7, 0, false, true, true},
        {"one-arm waypoint model", 0, 2, 0, 0, 0, false, false, true},
        {"roundabout of kind 0", 0, 1, 0, 0, 0, false, false, true},
        {"roundabout of kind 2 with arms", 2, 1, 0, 0, 2, false, true, false},
        {"ferry boarding", 0, 0, 2, 0, 0, false, false, true},
    };
    for (const auto& row : rows) {
        NewRoute();
        AddLinks({50, 50, 50});
        if (row.waypointLink)
            Link(1)->m_nWaypointIndex = 1;
        CRDAbstractGeometry* j = AddJunction(1, row.streets, row.anchor);
        j->m_ferryAccess = row.ferry;
        j->m_accessChange = row.access;
        j->m_roundaboutKind = row.roundaboutKind;
        ASSERT_TRUE(Tree().Process()) << row.what;
        // The record of questions is the evidence for judging: an empty one means that the tree
        // decided from the model's fields alone.
        EXPECT_EQ(!m_analysis->asked.empty(), row.judged) << row.what << ": " << m_analysis->Asked();
        EXPECT_EQ(Models(1), row.kept ? 1u : 0u) << row.what;
        EXPECT_EQ(Link(1)->GetAbstractGeometries() != nullptr, row.kept) << row.what << ": the list goes too";
    }
}

TEST_F(DecisionTreeTest, AlwaysKeptJunctionsResetTheCounterAndLeaveTheLastKeptOne)
{
    const struct {
        const char* what;
        uint32 anchor, ferry, roundaboutKind;
    } rows[] = {{"waypoint", 2, 0, 0}, {"roundabout of kind 1", 1, 0, 1}, {"ferry leaving", 0, 3, 0}};
    for (const auto& row : rows) {
        NewRoute();
        AddLinks({50, 50, 50, 50});
        CRDAbstractGeometry* j = AddJunction(1, 2, row.anchor);
        j->m_ferryAccess = row.ferry;
        j->m_roundaboutKind = row.roundaboutKind;
        AddJunction(2);
        CRDDecisionTree& tree = Tree();
        // Each of these fields starts away from its neutral value, so that a reset can be told
        // from a field that was never touched.
        tree.m_intermediateCount = 4;
        tree.m_lastGuided = 3;
        tree.m_lastGuidedIsExit = true;
        tree.m_lastGuidedDirection = 1;
        // Link 2 carries the waiting slope junction. Its model has to be gone after the call,
        // together with this index.
        tree.m_pendingSlope = 2;
        EXPECT_TRUE(tree.EvaluateAG(1)) << row.what;
        // The link takes the count reached so far, 4, before the counter goes back to 0. In the
        // opposite order the mark would be 0.
        EXPECT_EQ(Link(1)->m_nDecisionMark, 4u) << row.what;
        EXPECT_EQ(tree.m_intermediateCount, 0u) << row.what;
        EXPECT_FALSE(tree.m_lastGuidedIsExit) << row.what;
        EXPECT_EQ(tree.m_lastGuidedDirection, 0) << row.what;
        // A junction that is kept without judgement does not become the last guided one; the index
        // still names link 3.
        EXPECT_EQ(tree.m_lastGuided, 3u) << row.what;
        EXPECT_EQ(tree.m_pendingSlope, kNone) << row.what << ": the pending slope junction is dropped";
        EXPECT_EQ(Models(2), 0u) << row.what;
        EXPECT_EQ(Models(1), 1u) << row.what;
        EXPECT_EQ(m_analysis->Asked(), "") << row.what;
        EXPECT_FALSE(tree.EvaluateAG(0)) << "no model";
    }
}

// One junction, no other on the route: the questions of each branch in order, the verdict, and
// the route arm's end slots afterwards (for a kept junction).
TEST_F(DecisionTreeTest, QuestionsOfEachBranchInOrder)
{
    using Q = std::set<A::EQuestion>;
    // One scripted junction and its outcome. Fork and mapFork go into the model, the other inputs
    // into the script, the preferences or the analysis. The three slot fields at the end are
    // checked for kept junctions only, and their defaults mean that nothing moved.
    struct Row {
        const char* what;
        std::vector<D::EBasicDirection> basics;
        uint32 fork;
        Q yes;
        const char* asked;
        // True means that the junction is still attached and is not a slope junction waiting to be
        // dropped.
        bool kept;
        int domination = 3;
        bool slopeIn = false, pedestrian = false;
        bool sharpen = false, boundaries = false, angular = false, slotBoundaries = false;
        double spread = 30.0;
        // Counted in clock slots, positive clockwise. It takes effect only where angular or
        // slotBoundaries is set and the tree gets as far as asking.
        int8_t shift = 0;
        uint8 endSlotBefore = 12, endSlotAfter = 12, endSlot2After = 12;
        uint32 mapFork = 0, formatLevel = 0;
    };
    const D::EBasicDirection ahead = D::eAhead, right = D::eRight, back = D::eBack, left = D::eLeft;
    // A row traced: the plain right turn hears no from Nearby, Ambiguity, Straight, TShape and
    // Relevant, then no from Slope, and is dropped; Light closes every string, whatever the
    // verdict. In the shift rows 12 + 1 becomes 1, 1 - 1 = 0 is written as 12, and the second end
    // slot becomes 255. Slot boundaries are tried at spread 22.5 and domination 5, but not at 22.6
    // or at domination 6.
    Row rows[] = {
        {"turn, nothing around", {right}, 0, {}, "Nearby Ambiguity Straight TShape Relevant Slope Light", false},
        {"right turn projected left", {right}, 0, {A::eHasGuidanceRelevantStreets, A::eRouteIsProjectedTowardsLeft},
         "Nearby Ambiguity Straight TShape Relevant ProjLeft Light", true},
        {"left turn not projected right", {left}, 0, {A::eHasGuidanceRelevantStreets},
         "Nearby Ambiguity Straight TShape Relevant ProjRight Slope Light", false},
        {"turn back", {back}, 0, {A::eHasGuidanceRelevantStreets}, "Nearby Ambiguity Straight TShape Relevant Light",
         true},
        {"turn by a nearby street", {right}, 0, {A::eHasNearbyStreets}, "Nearby DominantSlope Light", true},
        {"turn onto a dominant slope, the slope asked", {left}, 0, {A::eHasStraightStreet, A::eRouteIsDominantSlope,
         A::eRouteIsSlope}, "Nearby Ambiguity Straight DominantSlope Slope Light", false},
        {"fork without relevant streets", {right}, 2, {}, "Relevant Slope Light", false},
        {"fork from a slope takes the slope rule", {right}, 2, {}, "DominantSlope Light", true, 3, true},
        {"fork of type 5", {right}, 5, {A::eHasGuidanceRelevantStreets}, "Relevant Light", true},
        {"fork, map fork 4 on a map of level 2", {right}, 3, {A::eHasGuidanceRelevantStreets}, "Relevant Light", true,
         3, false, false, false, false, false, false, 30.0, 0, 12, 12, 12, 4, 2},
        {"fork, map fork 4 on a map of level 0", {right}, 3, {A::eHasGuidanceRelevantStreets},
         "Relevant Domination RealStraight Light", true, 3, false, false, false, false, false, false, 30.0, 0, 12, 12,
         12, 4, 0},
        {"turning fork, dominant and closer to straight", {right}, 3,
         {A::eHasGuidanceRelevantStreets, A::eRouteIsCloserToStraightStrict},
         "Relevant Domination CloserStrict Slope Light", false, 4},
        {"fork ahead of type 2, dominating", {ahead}, 2, {A::eHasGuidanceRelevantStreets},
         "Relevant Domination CanSharpen Slope Light", false},
        {"fork ahead of type 1, no ramp pass", {ahead}, 1, {A::eHasGuidanceRelevantStreets}, "Relevant RampPass Light",
         true},
        {"fork ahead of type 3 takes no shortcut", {ahead}, 3, {A::eHasGuidanceRelevantStreets},
         "Relevant Domination RealStraight Light", true},
        {"ahead by a nearby street, dominated", {ahead}, 0, {A::eHasNearbyStreets},
         "Nearby Domination Angular Light", true, 2},
        {"ahead, equal and ambiguous, not closer", {ahead}, 0, {A::eHasNearbyStreets, A::eHasAmbiguity},
         "Nearby Domination Ambiguity Closer Angular Light", true},
        {"ahead, equal and ambiguous, closer", {ahead}, 0, {A::eHasNearbyStreets, A::eHasAmbiguity,
         A::eRouteIsCloserToStraight}, "Nearby Domination Ambiguity Closer CanSharpen Slope Light", false},
        {"ahead into a T priority", {ahead}, 0, {A::eRouteEntersTPriority}, "Nearby EntersT Angular Light", true},
        {"ahead leaving the turning priority", {ahead}, 0, {A::eRouteLeavesTurningPriorityStrict},
         "Nearby EntersT Leaves Angular Light", true},
        {"ahead across a shifted priority", {ahead}, 0, {A::eRouteCrossPriorityShifted},
         "Nearby EntersT Leaves Cross Angular Light", true},
        {"ahead, plain", {ahead}, 0, {}, "Nearby EntersT Leaves Cross CanSharpen Slope Light", false},
        // Slot shifts on kept junctions: modulo 12 with 0 as 12, second end slot cleared.
        {"kept, shifted clockwise", {ahead}, 0, {A::eRouteEntersTPriority}, "Nearby EntersT Angular Light", true, 3,
         false, false, false, false, true, false, 30.0, 1, 12, 1, 255},
        {"kept, shifted back to 12", {ahead}, 0, {A::eRouteEntersTPriority}, "Nearby EntersT Angular Light", true, 3,
         false, false, false, false, true, false, 30.0, -1, 1, 12, 255},
        {"kept, boundaries resolved", {ahead}, 0, {A::eRouteEntersTPriority, A::eHasGuidanceRelevantStreets},
         "Nearby EntersT Angular Relevant Domination SlotBoundaries Light", true, 5, false, false, false, false, false,
         true, 22.5, 1, 11, 12, 255},
        {"kept, boundaries not tried for a wide route angle", {ahead}, 0, {A::eRouteEntersTPriority},
         "Nearby EntersT Angular Light", true, 5, false, false, false, false, false, true, 22.6, 1},
        {"kept, boundaries not tried above domination 5", {ahead}, 0,
         {A::eRouteEntersTPriority, A::eHasGuidanceRelevantStreets}, "Nearby EntersT Angular Relevant Domination Light",
         true, 6, false, false, false, false, false, true, 10.0, 1},
        {"sharpened, turning after the shift", {ahead, right}, 0, {}, "Nearby EntersT Leaves Cross CanSharpen Angular Light",
         true, 3, false, false, true, false, true, false, 30.0, 1, 12, 1, 255},
        {"sharpen refused, no boundaries", {ahead}, 0, {}, "Nearby EntersT Leaves Cross CanSharpen Slope Light", false,
         3, false, false, false, false},
        {"pedestrian, plain, no streets", {ahead}, 0, {}, "Nearby EntersT Leaves Cross CanSharpen Light", false, 3,
         false, true},
    };
    for (const Row& row : rows) {
        NewRoute();
        AddLinks({50, 50, 50});
        CRDAbstractGeometry* j = AddJunction(1);
        j->m_basicForkType = row.fork;
        j->m_mapForkType = row.mapFork;
        // Only the first end slot is replaced. The second keeps 12 from AddJunction, which is what
        // the rows without a shift expect to find afterwards.
        static_cast<CRDAbstractGeometryItem*>(j->m_items[0])->m_endSlot = row.endSlotBefore;
        TScript& s = Script(j);
        s.basics = row.basics;
        s.yes = row.yes;
        s.domination = row.domination;
        s.in.m_bManoeuvre = row.slopeIn;
        s.sharpen = row.sharpen;
        s.boundaries = row.boundaries;
        s.angular = row.angular;
        s.slotBoundaries = row.slotBoundaries;
        s.spread = row.spread;
        s.shift = row.shift;
        m_analysis->formatLevel = row.formatLevel;
        m_preferences.m_transportMode =
            row.pedestrian ? qor::ERouteTransportMode_Pedestrian : qor::ERouteTransportMode_Car;
        // Judges the one link directly, without the whole walk, so the clean-up and the distances
        // that Process adds do not blur the result.
        EXPECT_TRUE(Tree().EvaluateAG(1)) << row.what;
        EXPECT_EQ(m_analysis->Asked(), row.asked) << row.what;
        // A waiting slope junction still has its model, so the number of models alone would read
        // as kept.
        const bool pending = Tree().m_pendingSlope == 1;
        EXPECT_EQ(Models(1) == 1 && !pending, row.kept) << row.what;
        if (row.kept && Models(1) == 1) {
            const CRDAbstractGeometryItem& arm = *static_cast<CRDAbstractGeometryItem*>(j->m_items[0]);
            EXPECT_EQ(arm.m_endSlot, row.endSlotAfter) << row.what;
            EXPECT_EQ(arm.m_endSlot2, row.endSlot2After) << row.what;
            EXPECT_EQ(Tree().m_lastGuided, 1u) << row.what;
        }
    }
    m_preferences.m_transportMode = qor::ERouteTransportMode_Car;
}

// The pedestrian's verdict after sharpening: kept only between close streets on both sides.
TEST_F(DecisionTreeTest, PedestriansKeepAheadJunctionsBetweenCloseStreets)
{
    // The route comes in on class 5. A street of class 6 on the right still counts as close, one
    // of class 12 on the left does not, and a secondary street fails whatever its class. One
    // failing or absent side is enough to drop the junction.
    const struct {
        const char* what;
        bool hasLeft, hasRight;
        int leftClass, rightClass;
        bool rightSecondary, kept;
    } rows[] = {
        {"close streets on both sides", true, true, 5, 6, false, true},
        {"only on the right", false, true, 5, 5, false, false},
        {"the right one secondary", true, true, 5, 5, true, false},
        {"the left one three levels down", true, true, 12, 5, false, false},
    };
    m_preferences.m_transportMode = qor::ERouteTransportMode_Pedestrian;
    for (const auto& row : rows) {
        NewRoute();
        AddLinks({50, 50, 50});
        CRDAbstractGeometry* j = AddJunction(1);
        TScript& s = Script(j);
        s.in = Attr(5);
        s.hasLeft = row.hasLeft;
        s.hasRight = row.hasRight;
        s.left = Attr(row.leftClass);
        s.right = Attr(row.rightClass);
        s.right.m_bLinkFlag16 = row.rightSecondary;
        EXPECT_TRUE(Tree().EvaluateAG(1)) << row.what;
        EXPECT_EQ(Models(1), row.kept ? 1u : 0u) << row.what << ": " << m_analysis->Asked();
    }
    m_preferences.m_transportMode = qor::ERouteTransportMode_Car;
}

// A kept exit whose arm moved is re-spread and read again; only an exit ahead counts as one.
TEST_F(DecisionTreeTest, KeptExitsAreReadjustedAndRemembered)
{
    // The rows traced: an exit whose arm moved is re-spread once and read again. In the first row
    // the single direction repeats, so it is still ahead and remembered as an exit. In the third
    // the second reading turns right, so it is not. In the last the arm moved without an exit, and
    // nothing is re-spread.
    const struct {
        bool exit, changed;
        std::vector<D::EBasicDirection> basics;
        int adjusted;
        bool lastIsExit;
    } rows[] = {
        {true, true, {D::eAhead}, 1, true},
        {true, false, {D::eAhead}, 0, true},
        {true, true, {D::eAhead, D::eRight}, 1, false},
        {false, true, {D::eAhead}, 0, false},
    };
    for (const auto& row : rows) {
        NewRoute();
        AddLinks({50, 50, 50});
        CRDAbstractGeometry* j = AddJunction(1);
        TScript& s = Script(j);
        // Makes the junction ahead a kept one; the exit handling under test concerns kept
        // junctions.
        s.yes = {A::eRouteEntersTPriority};
        s.exit = row.exit;
        s.exitChanged = row.changed;
        s.basics = row.basics;
        CRDDecisionTree& tree = Tree();
        tree.m_intermediateCount = 9;
        EXPECT_TRUE(tree.EvaluateAG(1));
        EXPECT_EQ(Models(1), 1u);
        EXPECT_EQ(m_analysis->adjusted, row.adjusted);
        EXPECT_EQ(tree.m_lastGuidedIsExit, row.lastIsExit);
        EXPECT_EQ(tree.m_intermediateCount, 0u);
        // Zero even in the row whose second reading turns right: keeping a junction does not store
        // its direction at this point.
        EXPECT_EQ(tree.m_lastGuidedDirection, 0);
    }
}

TEST_F(DecisionTreeTest, DiscardableStreetArmsAreDeletedUnlessClarificationIsNeeded)
{
    for (const bool light : {false, true}) {
        NewRoute();
        AddLinks({50, 50, 50});
        // Three streets give begin slots 3, 9 and 12 behind the route's own 6, so the full list
        // reads "6 3 9 12".
        CRDAbstractGeometry* j = AddJunction(1, 3);
        TScript& s = Script(j);
        s.yes = {A::eRouteEntersTPriority};
        if (light)
            s.yes.insert(A::eRouteNeedsLightClarification);
        s.discardableSlots = {9, 12};
        EXPECT_TRUE(Tree().EvaluateAG(1));
        std::string slots;
        for (const IRDAbstractGeometryItem* item : j->m_items)
            slots += std::to_string(uint8(item->GetBeginSlot(false))) + " ";
        EXPECT_EQ(slots, light ? "6 3 9 12 " : "6 3 ") << light;
        // Deleting arms makes the first reading stale, hence the second. When the arms stay
        // because clarification is needed, one reading is enough.
        EXPECT_EQ(m_analysis->analyses[j], light ? 1u : 2u) << "read again after arms went";
    }
}

// C at the end of link 1, R at the end of link 3; links 2 and 3 lie between them.
TEST_F(DecisionTreeTest, CloseJunctionsJoinIntoOneManoeuvre)
{
    // A U-turn needs headings about opposite, at most 15 m between the junctions, an intersection
    // link between them and divided roads at both ends. At 167.5 degrees the pair rule takes over,
    // which joins right with left in either order but not two turns to the same side. For cars the
    // pair limit is 15 m as well, for pedestrians 150 m. The traffic side only chooses the name:
    // left-left becomes EDUTurnLeft when both junctions have right-hand traffic.
    const struct {
        const char* what;
        D::EBasicDirection bc, br;
        uint32 between;
        // Direction of the road into C and of the road out of R. Their difference decides on a
        // U-turn: 0 and 180 are opposite, and so are 10 and -170.
        double entryC, exitR;
        bool multiply = true, intersection = true;
        TCountry countryC = kRightHand, countryR = kRightHand;
        uint32 forced = 26; // 26: not joined
        D::EDirectionVariation varC = D::eVariationNone, varR = D::eVariationNone;
        bool pedestrian = false, waypoint = false;
    } rows[] = {
        {"U-turn left-left", D::eLeft, D::eLeft, 15, 0, 180, true, true, kLeftHand, kLeftHand, G::EDLeftLeft},
        {"U-turn left-left, right-hand traffic", D::eLeft, D::eLeft, 15, 0, 180, true, true, kRightHand, kRightHand,
         G::EDUTurnLeft},
        {"U-turn left-left, traffic sides differ", D::eLeft, D::eLeft, 15, 0, 180, true, true, kRightHand, kLeftHand,
         G::EDLeftLeft},
        {"U-turn 16 m apart", D::eLeft, D::eLeft, 16, 0, 180},
        {"U-turn right-right", D::eRight, D::eRight, 15, 10, -170, true, true, kRightHand, kRightHand,
         G::EDRightRight},
        {"U-turn right-right, left-hand traffic", D::eRight, D::eRight, 15, 10, -170, true, true, kLeftHand, kLeftHand,
         G::EDUTurnRight},
        {"U-turn, ahead twice but drifting left", D::eAhead, D::eAhead, 15, 0, 180, true, true, kLeftHand, kLeftHand,
         G::EDLeftLeft, D::eVariationLeft, D::eVariationLeft},
        {"U-turn left then right", D::eRight, D::eLeft, 15, 0, 180},
        {"U-turn headings 167.5 apart take the pair rule", D::eLeft, D::eLeft, 15, 0, 167.5},
        {"U-turn over a non-intersection link", D::eLeft, D::eLeft, 15, 0, 180, true, false},
        {"U-turn from a single carriageway", D::eLeft, D::eLeft, 15, 0, 180, false},
        {"right then left", D::eRight, D::eLeft, 15, 0, 90, true, true, kRightHand, kRightHand, G::EDRightLeft},
        {"left then right", D::eLeft, D::eRight, 15, 0, 90, true, true, kRightHand, kRightHand, G::EDLeftRight},
        {"right then right, no U-turn", D::eRight, D::eRight, 15, 0, 90},
        {"right then left, 16 m", D::eRight, D::eLeft, 16, 0, 90},
        {"pedestrian, 150 m", D::eRight, D::eLeft, 150, 0, 90, true, true, kRightHand, kRightHand, G::EDRightLeft,
         D::eVariationNone, D::eVariationNone, true},
        {"pedestrian, 151 m", D::eRight, D::eLeft, 151, 0, 90, true, true, kRightHand, kRightHand, 26,
         D::eVariationNone, D::eVariationNone, true},
        {"a waypoint between", D::eRight, D::eLeft, 10, 0, 90, true, true, kRightHand, kRightHand, 26,
         D::eVariationNone, D::eVariationNone, false, true},
    };
    for (const auto& row : rows) {
        NewRoute();
        // Link 3 has length 0, so the distance from C to R is exactly the length of link 2.
        AddLinks({100, 50, row.between, 0, 100});
        Link(2)->m_nWaypointIndex = row.waypoint ? 1 : IRCLink::kNoWaypoint;
        CRDAbstractGeometry* c = AddJunction(1, 2, 0, "C");
        CRDAbstractGeometry* r = AddJunction(3, 2, 0, "R");
        c->m_entryHeading = row.entryC;
        r->m_exitHeading = row.exitR;
        TScript& sc = Script(c);
        TScript& sr = Script(r);
        sc.basics = {row.bc};
        sr.basics = {row.br};
        sc.country = row.countryC;
        sr.country = row.countryR;
        sc.variation = row.varC;
        sr.variation = row.varR;
        // Only the outer ends matter, the road into C and the road out of R. A U-turn leads from
        // one carriageway to the other, so both must belong to a divided road.
        sc.in.m_bMultiply = row.multiply;
        sr.out.m_bMultiply = row.multiply;
        m_analysis->linkAttributes[Link(2)] = row.intersection ? Intersection() : Attr();
        // Link 3 is inside the intersection in every row, so that the attribute of link 2 alone
        // makes the difference.
        m_analysis->linkAttributes[Link(3)] = Intersection();
        m_preferences.m_transportMode =
            row.pedestrian ? qor::ERouteTransportMode_Pedestrian : qor::ERouteTransportMode_Car;
        CRDDecisionTree& tree = Tree();
        // Names R as the junction to join with, as if the walk from the end of the route had just
        // kept it.
        tree.m_lastGuided = 3;
        const bool joined = row.forced != 26;
        EXPECT_EQ(tree.GetAGForConcatenation(1), joined) << row.what << ": " << m_analysis->Asked();
        EXPECT_EQ(uint32(c->m_forcedDirection), row.forced) << row.what;
        // C takes over the whole manoeuvre through its forced direction, so R has to go; otherwise
        // the driver would be told about the second turn again.
        EXPECT_EQ(Models(3), joined ? 0u : 1u) << row.what;
        EXPECT_EQ(Link(2)->m_bInsideJunction, joined) << row.what;
        EXPECT_EQ(Link(3)->m_bInsideJunction, joined) << row.what;
        // Link 1 leads up to C and is still road before the manoeuvre. Only the links from C to R
        // are inside it.
        EXPECT_FALSE(Link(1)->m_bInsideJunction) << row.what;
    }
    m_preferences.m_transportMode = qor::ERouteTransportMode_Car;
}

TEST_F(DecisionTreeTest, JoinsAskTheirQuestionsInOrder)
{
    // For the U-turn to the left a junction is asked for its variation only if its basic direction
    // is not already left, R before C. Two plain left turns therefore need no question. The pair
    // rule works on the basic directions and then asks Light of both, again R first.
    const struct {
        const char* what;
        D::EBasicDirection bc, br;
        D::EDirectionVariation varC, varR;
        double exitR;
        const char* asked;
    } rows[] = {
        {"U-turn, both left", D::eLeft, D::eLeft, D::eVariationNone, D::eVariationNone, 180, ""},
        {"U-turn, R drifting left, C left", D::eLeft, D::eAhead, D::eVariationNone, D::eVariationLeft, 180,
         "R.Variation"},
        {"U-turn, both drifting left", D::eAhead, D::eAhead, D::eVariationLeft, D::eVariationLeft, 180,
         "R.Variation C.Variation"},
        {"U-turn, R ahead and straight", D::eLeft, D::eAhead, D::eVariationNone, D::eVariationNone, 180,
         "R.Variation"},
        {"U-turn, R right, C ahead", D::eAhead, D::eRight, D::eVariationNone, D::eVariationNone, 180,
         "R.Variation C.Variation"},
        {"pair", D::eRight, D::eLeft, D::eVariationNone, D::eVariationNone, 90, "R.Light C.Light"},
    };
    for (const auto& row : rows) {
        NewRoute();
        AddLinks({100, 50, 10, 0, 100});
        CRDAbstractGeometry* c = AddJunction(1, 2, 0, "C");
        CRDAbstractGeometry* r = AddJunction(3, 2, 0, "R");
        r->m_exitHeading = row.exitR;
        Script(c).basics = {row.bc};
        Script(r).basics = {row.br};
        Script(c).variation = row.varC;
        Script(r).variation = row.varR;
        // Both carriageway flags are set so that the rows with opposite headings get as far as the
        // direction questions and are not turned away before them.
        Script(c).in.m_bMultiply = Script(r).out.m_bMultiply = true;
        m_analysis->linkAttributes[Link(2)] = m_analysis->linkAttributes[Link(3)] = Intersection();
        CRDDecisionTree& tree = Tree();
        tree.m_lastGuided = 3;
        tree.GetAGForConcatenation(1);
        EXPECT_EQ(m_analysis->Asked(), row.asked) << row.what;
    }
}

// R's route comes in over a slope and every street at R is restricted: R goes, C keeps its
// direction; with R still pending the join waits.
TEST_F(DecisionTreeTest, ATurnOntoASlopeDeletesTheReference)
{
    for (const bool pending : {false, true}) {
        NewRoute();
        AddLinks({100, 50, 10, 0, 100});
        CRDAbstractGeometry* c = AddJunction(1, 2, 0, "C");
        CRDAbstractGeometry* r = AddJunction(3, 2, 0, "R");
        Script(c).basics = Script(r).basics = {D::eRight};
        // With the restriction in the next line this makes R the far end of a slope road that
        // leaves no other choice. Two right turns are no pair, so a true result here can come only
        // from the slope rule.
        Script(r).in.m_bManoeuvre = true;
        Script(r).yes = {A::eAllConnectedStreetsAreRestricted};
        CRDDecisionTree& tree = Tree();
        (pending ? tree.m_pendingSlope : tree.m_lastGuided) = 3;
        // The result also reports that R was removed, not just that the two were combined: the
        // direction of C stays EDNone in both runs.
        EXPECT_EQ(tree.GetAGForConcatenation(1), !pending) << pending;
        EXPECT_EQ(Models(3), pending ? 1u : 0u) << pending;
        EXPECT_EQ(c->m_forcedDirection, G::EDNone) << pending;
        EXPECT_EQ(Link(3)->m_bInsideJunction, !pending) << pending;
    }
}

// A slope junction waits attached while the next one up the route is judged, which drops it; a
// pending one that is kept in the end stays.
TEST_F(DecisionTreeTest, APendingSlopeJunctionIsDroppedByTheNextJudgement)
{
    for (const bool noAccess : {false, true}) {
        NewRoute();
        // The ends of links 1 and 3 lie 100 + 50 = 150 m apart, far beyond the 15 m for joining,
        // so the waiting junction can go only by being dropped.
        AddLinks({100, 50, 100, 50, 100});
        CRDAbstractGeometry* up = AddJunction(1, 2, 0, "U");
        CRDAbstractGeometry* slope = AddJunction(3, 2, 0, "S");
        // Access change 5 is an entry that is kept whatever the answers are. It turns the same
        // slope junction from a waiting one into a finally kept one.
        slope->m_accessChange = noAccess ? 5 : 0;
        Script(slope).basics = {D::eLeft};
        // TShape makes the turn worth judging, and the dominant slope then leaves it waiting
        // instead of kept.
        Script(slope).yes = {A::eRouteIsTShape, A::eRouteIsDominantSlope};
        Script(up).basics = {D::eBack};
        Script(up).yes = {A::eHasGuidanceRelevantStreets};
        CRDDecisionTree& tree = Tree();
        EXPECT_TRUE(tree.EvaluateAG(3));
        // The model is still attached in both runs. Only m_pendingSlope tells whether it is
        // staying or waiting.
        EXPECT_EQ(Models(3), 1u) << noAccess;
        EXPECT_EQ(tree.m_pendingSlope, noAccess ? kNone : 3u) << noAccess;
        EXPECT_TRUE(tree.EvaluateAG(1));
        // Judging link 1 removes the waiting model on link 3, although link 1's own junction is
        // kept. The no-access entry was never waiting and survives.
        EXPECT_EQ(Models(3), noAccess ? 1u : 0u) << noAccess;
        EXPECT_EQ(Models(1), 1u) << noAccess;
        EXPECT_EQ(tree.m_pendingSlope, kNone) << noAccess;
    }
}

// A slope junction is pending while it is judged itself: the join it then tries has no partner,
// even where its own headings and carriageways read as a U-turn.
TEST_F(DecisionTreeTest, AJunctionIsNeverJoinedWithItself)
{
    AddLinks({100, 50, 100});
    CRDAbstractGeometry* slope = AddJunction(1);
    // Opposite headings, a left turn and divided roads at both ends meet the U-turn rule at
    // distance 0. If the junction could be its own partner, the join would force a direction on it
    // and then delete it as the reference.
    slope->m_entryHeading = 0;
    slope->m_exitHeading = 180;
    TScript& s = Script(slope);
    s.basics = {D::eLeft};
    s.yes = {A::eRouteIsTShape, A::eRouteIsDominantSlope};
    s.in.m_bMultiply = s.out.m_bMultiply = true;
    CRDDecisionTree& tree = Tree();
    EXPECT_TRUE(tree.EvaluateAG(1));
    ASSERT_EQ(Models(1), 1u);
    // Still waiting after its own judgement; it falls only when the next junction up the route is
    // judged.
    EXPECT_EQ(tree.m_pendingSlope, 1u);
    EXPECT_EQ(slope->m_forcedDirection, G::EDNone);
}

// Joined with the pending junction, the link's other model stays when the next junction is judged.
TEST_F(DecisionTreeTest, JoiningThePendingJunctionEndsItsWait)
{
    AddLinks({100, 50, 10, 0, 100});
    CRDAbstractGeometry* c = AddJunction(1, 2, 0, "C");
    // The waypoint model goes on first, so R, added next, is the last model of the link and the
    // one that the join removes.
    AddJunction(3, 2, 2);
    CRDAbstractGeometry* r = AddJunction(3, 2, 0, "R");
    Script(c).basics = {D::eRight};
    Script(r).basics = {D::eLeft};
    CRDDecisionTree& tree = Tree();
    tree.m_pendingSlope = 3;
    EXPECT_TRUE(tree.GetAGForConcatenation(1));
    EXPECT_EQ(c->m_forcedDirection, G::EDRightLeft);
    // The join moves the index from waiting to last guided, although R's model is gone by now.
    EXPECT_EQ(tree.m_lastGuided, 3u);
    EXPECT_EQ(tree.m_pendingSlope, kNone);
    // The wait must have ended with the join. If index 3 were still pending, this call would
    // delete the last model of link 3, which is now the waypoint's.
    EXPECT_FALSE(tree.DiscardAG());
    ASSERT_EQ(Models(3), 1u);
    EXPECT_EQ(Link(3)->GetAbstractGeometries()->back()->GetAnchorType(), 2);
}

// K, the last kept turn, at the end of link 3; C, going ahead, at the end of link 1.
TEST_F(DecisionTreeTest, AJunctionJustBeforeTheNextTurnFoldsIntoIt)
{
    // C folds into K when it goes ahead, drifts to the side K turns to, lies at most 100 m before
    // it and is the closest choice for its direction. Left with left at 100 m folds; 101 m, the
    // opposite drift, a C that turns itself or a K that turns back each prevent it.
    const struct {
        const char* what;
        D::EBasicDirection bk, bc;
        D::EDirectionVariation variation;
        uint32 between;
        bool closer, folds;
    } rows[] = {
        {"drifting left before a left turn", D::eLeft, D::eAhead, D::eVariationLeft, 100, true, true},
        {"drifting right before a right turn", D::eRight, D::eAhead, D::eVariationRight, 60, true, true},
        {"101 m before", D::eLeft, D::eAhead, D::eVariationLeft, 101, true, false},
        {"drifting right before a left turn", D::eLeft, D::eAhead, D::eVariationRight, 60, true, false},
        {"not closer to its direction", D::eLeft, D::eAhead, D::eVariationLeft, 60, false, false},
        {"itself turning", D::eLeft, D::eLeft, D::eVariationLeft, 60, true, false},
        {"before a turn back", D::eBack, D::eAhead, D::eVariationLeft, 60, true, false},
    };
    for (const auto& row : rows) {
        NewRoute();
        AddLinks({100, 50, row.between, 0, 100});
        CRDAbstractGeometry* c = AddJunction(1, 2, 0, "C");
        CRDAbstractGeometry* k = AddJunction(3, 2, 0, "K");
        Script(k).basics = {row.bk};
        Script(c).basics = {row.bc};
        // Set as the loose variation only. The strict one stays none, so a tree that asked
        // strictly would see no drift.
        Script(c).looseVariation = row.variation;
        if (row.closer)
            Script(c).yes = {A::eRouteIsCloserToBasicDirection, A::eRouteIsCloserToStraight};
        CRDDecisionTree& tree = Tree();
        tree.m_lastGuided = 3;
        EXPECT_EQ(tree.CanRemoveFromConcatenation(1), row.folds) << row.what << ": " << m_analysis->Asked();
    }
    NewRoute();
    AddLinks({100, 50});
    AddJunction(1);
    // A fresh tree has no last guided junction, and the answer is no without a partner to fold
    // into.
    EXPECT_FALSE(Tree().CanRemoveFromConcatenation(1)) << "no kept turn";
}

// A dropped junction at the end of link 1 and the last kept one at the end of link 3, the
// distance between them on link 2.
TEST_F(DecisionTreeTest, SideStreetsAreCountedOnTheSideOfTheComingTurn)
{
    enum EStreet { eOpen, eClosed, eClosedRamp, eExcluded, eNotAccessible };
    // Directions are 1 right, 2 back and 3 left, and only the street on the side of the coming
    // turn counts. Closed streets count from 51 m on unless they are ramps. A class 16 street is
    // left out when the route comes in on class 15, but not on 16. Before an exit only passed
    // exits count, up to 300 m back on class 3 and up to 100 m on class 4.
    const struct {
        const char* what;
        int direction;
        bool exit;
        uint32 distance;
        bool onRight;
        EStreet street;
        int streetClass, inClass;
        bool passExit;
        int counted;
    } rows[] = {
        {"right street before a right turn", 1, false, 50, true, eOpen, 5, 5, false, 1},
        {"left street before a right turn", 1, false, 50, false, eOpen, 5, 5, false, 0},
        {"left street before a left turn", 3, false, 50, false, eOpen, 5, 5, false, 1},
        {"before a turn back", 2, false, 50, true, eOpen, 5, 5, false, 0},
        {"an excluded street", 1, false, 50, true, eExcluded, 5, 5, false, 0},
        {"not accessible, class 16", 1, false, 50, true, eNotAccessible, 16, 17, false, 0},
        {"not accessible, class 15", 1, false, 50, true, eNotAccessible, 15, 5, false, 1},
        {"closed, within 50 m", 1, false, 50, true, eClosed, 5, 5, false, 0},
        {"closed, 51 m back", 1, false, 51, true, eClosed, 5, 5, false, 1},
        {"closed ramp, 51 m back", 1, false, 51, true, eClosedRamp, 5, 5, false, 0},
        {"class 16 from a major road", 1, false, 50, true, eOpen, 16, 15, false, 0},
        {"class 16 from a minor road", 1, false, 50, true, eOpen, 16, 16, false, 1},
        {"exit passed within 300 m", 1, true, 300, true, eOpen, 5, 3, true, 1},
        {"exit passed 301 m back", 1, true, 301, true, eOpen, 5, 3, true, 0},
        {"exit passed 100 m back from a minor road", 1, true, 100, true, eOpen, 5, 4, true, 1},
        {"exit passed 101 m back from a minor road", 1, true, 101, true, eOpen, 5, 4, true, 0},
        {"after an exit, no exit passed", 1, true, 50, true, eOpen, 5, 3, false, 0},
    };
    for (const auto& row : rows) {
        // The second start checks the upper end: the counter is 8 bits wide and must stay at 255,
        // where 255 + 1 would wrap to 0 and report no side streets.
        for (const int start : {0, 255}) {
            NewRoute();
            // As in the joining tests, link 3 has length 0, so link 2 alone sets the distance to
            // the last guided junction.
            AddLinks({100, 50, row.distance, 0, 100});
            CRDAbstractGeometry* j = AddJunction(1);
            AddJunction(3);
            Script(j).yes = row.passExit ? std::set<A::EQuestion>{A::ePassExit} : std::set<A::EQuestion>{};
            // Built by hand because AddIntermediateLinks receives the finished data. Of the
            // script, only the passed exit matters here.
            D data;
            data.m_routeInAttr = Attr(row.inClass);
            TAGBBasicLinkAttribute s = Attr(row.streetClass);
            s.m_bNoEntry = row.street == eClosed || row.street == eClosedRamp;
            s.m_bRamp = row.street == eClosedRamp;
            s.m_bIgnorable = row.street == eExcluded;
            s.m_bFreeAccess = row.street != eNotAccessible;
            (row.onRight ? data.m_rightAttr : data.m_leftAttr) = s;
            (row.onRight ? data.m_bHasRight : data.m_bHasLeft) = true;
            CRDDecisionTree& tree = Tree();
            tree.m_lastGuided = 3;
            // Set directly, since the junction on link 3 was never judged in this test and has the
            // default script.
            tree.m_lastGuidedDirection = row.direction;
            tree.m_lastGuidedIsExit = row.exit;
            tree.m_intermediateCount = uint8(start);
            EXPECT_TRUE(tree.AddIntermediateLinks(1, data));
            const int expected = std::min(255, start + row.counted);
            EXPECT_EQ(tree.m_intermediateCount, expected) << row.what << " from " << start;
            EXPECT_EQ(Link(1)->m_nDecisionMark, expected) << row.what;
        }
    }
}

// A whole walk: junctions at the ends of links 1 and 3 that are dropped, the one at link 5 kept;
// the streets on the right of each dropped one count towards the right turn at link 5.
TEST_F(DecisionTreeTest, TheWalkCarriesTheCountToTheLinksBeforeTheTurn)
{
    AddLinks({40, 10, 10, 10, 10, 10, 40});
    CRDAbstractGeometry* turn = AddJunction(5, 2, 0, "T");
    Script(turn).basics = {D::eRight};
    // A turn with a nearby street and no dominant slope is kept, which makes link 5 the junction
    // that the counts lead up to.
    Script(turn).yes = {A::eHasNearbyStreets};
    for (size_t i : {1u, 3u}) {
        CRDAbstractGeometry* j = AddJunction(i);
        Script(j).hasRight = true;
        Script(j).right = Attr();
        Script(j).in = Script(j).out = Intersection();
    }
    ASSERT_TRUE(Tree().Process());
    EXPECT_EQ(Models(5), 1u);
    EXPECT_EQ(Models(1) + Models(3), 0u);
    // Filled from the end: links 6 to 4 have nothing dropped before the turn, link 3 adds its
    // right-hand street and gives 1, link 2 carries it on, and link 1 adds the second and gives 2,
    // which link 0 takes over.
    const uint8 expected[] = {2, 2, 1, 1, 0, 0, 0};
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(Link(i)->m_nDecisionMark, expected[i]) << i;
    // The sum grows to 90 at link 5, where the kept turn ends it, and link 6 starts again with its
    // own 40. The dropped junctions at links 1 and 3 do not interrupt it.
    const int32 distances[] = {40, 50, 60, 70, 80, 90, 40};
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(Link(i)->m_nDistanceFromAGM, distances[i]) << i;
}

// Route flag 2 keeps dropped models with their removed mark; a dropped fork of type 1 on a major
// road ends the distance before the clean-up deletes it.
TEST_F(DecisionTreeTest, RemovedMarksAndDistances)
{
    const struct {
        const char* what;
        uint8 flags;
        uint32 fork;
        int inClass;
        size_t modelsLeft;
        // The distance at link 2. A sum that runs on gives 50 + 50 + 50 = 150; one that ended at
        // link 1 starts again with 50. In the first row it restarts although no model is left to
        // show why.
        int32 distanceAfter;
    } rows[] = {
        {"minor fork on class 3", 0, 1, 3, 0, 50},
        {"minor fork on class 4", 0, 1, 4, 0, 150},
        {"fork of type 2 on class 3", 0, 2, 3, 0, 150},
        {"kept removed with route flag 2", 2, 2, 4, 1, 50},
        {"other route flags", 1 | 4, 1, 4, 0, 150},
    };
    for (const auto& row : rows) {
        // The flags are tested as bits: 1 | 4 does not contain 2, so that row behaves like flag 0.
        NewRoute(row.flags);
        AddLinks({50, 50, 50, 50});
        CRDAbstractGeometry* j = AddJunction(1);
        j->m_basicForkType = row.fork;
        Script(j).in = Attr(row.inClass);
        ASSERT_TRUE(Tree().Process()) << row.what;
        EXPECT_EQ(Models(1), row.modelsLeft) << row.what << ": " << m_analysis->Asked();
        if (row.modelsLeft) {
            EXPECT_TRUE(Link(1)->GetAbstractGeometries()->back()->GetRemoved()) << row.what;
        }
        // The same in every row: the restart affects only the links after the junction, never the
        // link that ends at it.
        EXPECT_EQ(Link(1)->m_nDistanceFromAGM, 100) << row.what;
        EXPECT_EQ(Link(2)->m_nDistanceFromAGM, row.distanceAfter) << row.what;
    }
}

// Of two models on one link only the last is judged and deleted.
TEST_F(DecisionTreeTest, OnlyTheLastModelOfALinkIsJudged)
{
    // The waypoint model is added first and so lies beneath the ordinary one, whose script answers
    // no to everything. One walk takes off the top model and does not go on to judge the one it
    // uncovers.
    AddLinks({50, 50, 50});
    AddJunction(1, 2, 2);
    CRDAbstractGeometry* j = AddJunction(1);
    ASSERT_TRUE(Tree().Process());
    ASSERT_EQ(Models(1), 1u);
    // Compares addresses only. The model was deleted in the walk, so nothing may be read through j
    // here.
    EXPECT_NE(Link(1)->GetAbstractGeometries()->back(), j);
    EXPECT_EQ(Link(1)->GetAbstractGeometries()->back()->GetAnchorType(), 2);
}

// The real analysis over junctions that the builder made from a small map: each link with models
// ends with a junction that keeps guidance.
class DecisionTreeMapTest : public qortest::TAGBuilderMapTest<> {};

TEST_F(DecisionTreeMapTest, RealJunctionsKeepTheTurnsAndDropTheRoadAhead)
{
    const struct {
        const char* what;
        std::vector<std::string> route;
        bool kept;
    } rows[] = {
        {"T, right from the stem", {"tStem", "tEast"}, true},
        {"T, straight on along the main road", {"tWest", "tEast"}, false},
        {"crossing, left", {"cSouth", "cWest"}, true},
        {"crossing, straight on", {"cSouth", "cNorth"}, false},
        {"motorway exit", {"xIn", "xRamp"}, true},
    };
    for (const auto& row : rows) {
        // Every row opens the map afresh, so route, waypoints and models of the row before cannot
        // leak into this one; Close at the end of the round is the counterpart.
        Open(qortest::AGGoldenJunctions());
        AddWaypoint(row.route.front());
        AddWaypoint(row.route.back());
        AddLink(row.route[0], false, 0);
        AddLink(row.route[1], false, 1);
        // The builder attaches the models to the links. The tree only judges what it finds there,
        // so it has to run afterwards.
        ASSERT_TRUE(m_builder->Build()) << row.what;
        // No analysis is set on this tree, unlike in the fixture above, so the questions are
        // answered from the map through the tools passed here.
        CRDDecisionTree tree(m_tools.get(), m_route.get(), m_builder.get(), &m_preferences, m_waypoints.get(),
                             nullptr, m_linkDD.get());
        ASSERT_TRUE(tree.Process()) << row.what;
        bool junction = false;
        for (size_t i = 0; i < 2; ++i) {
            const pz::deque<CRDAbstractGeometry*>* models = Link(i)->GetAbstractGeometries();
            if (!models)
                continue;
            EXPECT_FALSE(models->back()->GetRemoved()) << row.what;
            // Models for other anchors, such as the waypoints at both ends, may remain in every
            // row. Only anchor type 0 is an ordinary junction, so only that one shows whether the
            // turn was kept.
            for (const CRDAbstractGeometry* m : *models)
                junction = junction || m->GetAnchorType() == 0;
        }
        EXPECT_EQ(junction, row.kept) << row.what;
        Close();
    }
}

} // namespace RouteDescriptionDecisionTree_test
} // namespace
