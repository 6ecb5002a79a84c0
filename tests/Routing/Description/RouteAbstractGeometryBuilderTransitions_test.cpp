// Two links meeting at a decision point: the turn angle with its estimates, quadrant and
// neighbour checks, the arrow bend, the map's fork type (a map written by the routing map writer),
// the ferry and restricted-access transitions and the turn restriction test.
#include <Routing/Description/RouteAbstractGeometryBuilder.h>

#include <DBReader/LinkDataHolders.h>
#include <Routing/Dijkstra/RoutingCDMEval.h>

#include "support/AGBuilderMapFixture.h"
#include "support/CaptureLog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {
namespace RouteAbstractGeometryBuilderTransitions_test {

// Checks the questions CAGBuilder answers about a pair of links, one method to a test. Most tests
// fill an arriving and a leaving link by hand, call the method for each table row and compare the
// value it returns or writes. The restriction test works on route records with a stand-alone
// evaluator, and the fork type test reads its records from a small map that it writes first.
// Methods that return true for success deliver their answer through a reference, so both are
// checked.
class TransitionTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_builder = std::make_unique<CAGBuilder>(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        // The builder is destroyed before the base class takes the platform down; left to the
        // member's own destructor it would outlive the platform.
        m_builder.reset();
        qortest::PlatformTest::TearDown();
    }
    std::unique_ptr<CAGBuilder> m_builder;
};

// Headings of the arriving link at its far end and of the leaving link at its near end.
struct Headings {
    // The last value is the heading of the link beyond: the one before the arriving link in From,
    // the one after the leaving link in To.
    double exact, skip, at15, at50, neighbour;
};

// Only the far end is filled, since that is where the arriving link meets the other. The length
// decides whether the neighbour heading counts: the rows use 100 for a long link and 20 for a
// short one.
TAGBLinkAttribute From(const Headings& h, uint32 length = 100)
{
    TAGBLinkAttribute f;
    f.m_dFarHeading = h.exact;
    f.m_dFarHeadingSkip = h.skip;
    f.m_dFarHeading15 = h.at15;
    f.m_dFarHeading50 = h.at50;
    f.m_dPrecedingHeading = h.neighbour;
    f.m_nLengthM = length;
    return f;
}

TAGBLinkInfo To(const Headings& h, uint32 length = 100)
{
    TAGBLinkInfo t;
    t.m_attributes.m_dNearHeading = h.exact;
    t.m_attributes.m_dNearHeadingSkip = h.skip;
    t.m_attributes.m_dNearHeading15 = h.at15;
    t.m_attributes.m_dNearHeading50 = h.at50;
    t.m_attributes.m_dOnwardHeading = h.neighbour;
    t.m_attributes.m_nLengthM = length;
    return t;
}

// An angle is the leaving heading minus the arriving one, positive to the right: -80 - 10 gives
// -90. In the quadrant row four estimates of 110 move 100 to 105, 107.5, 108.75 and 109.375; the
// result then falls back to 100, except at a ramp.
TEST_F(TransitionTest, TurnAngle)
{
    struct Case {
        const char* what;
        Headings from, to;
        uint32 fromLength, toLength;
        // The carriageway flag reverses the neighbour check: with a neighbour heading of 20 the
        // result is 50 - 20 = 30, although that is narrower than 50.
        bool fromRamp, fromMultiply;
        double raw, skip, turn;
    } cases[] = {
        {"a plain right turn", {0, 0, 0, 0, 0}, {90, 90, 90, 90, 90}, 100, 100, false, false, 90, 90, 90},
        {"skip on the other side of the U-turn keeps raw's side",
         {0, 0, 0, 0, 0}, {170, -170, -170, -170, 170}, 100, 100, false, false, 170, 170, 170},
        // Each estimate averages with the angle so far: 60, 65, 67.5, 68.75, 69.375.
        {"estimates within 15 degrees refine the angle",
         {0, 0, 0, 0, 0}, {60, 60, 70, 70, 60}, 100, 100, false, false, 60, 60, 69.375},
        {"estimates on the other side are ignored",
         {0, 0, 0, 0, 0}, {60, 60, -20, -20, 60}, 100, 100, false, false, 60, 60, 60},
        // Estimates move 100 to 109.375, a quadrant away from raw 170: back to the skip angle.
        {"quadrant check falls back to the skip angle",
         {0, 0, 0, 0, 0}, {170, 100, 110, 110, 170}, 100, 100, false, false, 170, 100, 100},
        {"no quadrant check at a ramp",
         {0, 0, 0, 0, 0}, {170, 100, 110, 110, 170}, 100, 100, true, false, 170, 100, 109.375},
        // A short arriving link: the turn measured from the link before it, 50 - (-20).
        {"neighbour check widens a moderate turn",
         {0, 0, 0, 0, -20}, {50, 50, 50, 50, 50}, 20, 100, false, false, 50, 50, 70},
        {"neighbour check not taken 30 degrees away",
         {0, 0, 0, 0, -30}, {50, 50, 50, 50, 50}, 20, 100, false, false, 50, 50, 50},
        {"a multiply carriageway takes the narrower neighbour angle",
         {0, 0, 0, 0, 20}, {50, 50, 50, 50, 50}, 20, 100, false, true, 50, 50, 30},
        // A long arriving link and a short leaving one: onward heading against the far heading.
        {"short leaving link uses the onward heading",
         {0, 0, 0, 0, 5}, {50, 50, 50, 50, 70}, 100, 20, false, false, 50, 50, 70},
        {"left turns are negative", {10, 10, 10, 10, 10}, {-80, -80, -80, -80, -80}, 100, 100, false, false, -90,
         -90, -90},
    };
    for (const Case& c : cases) {
        TAGBLinkAttribute from = From(c.from, c.fromLength);
        from.m_bRamp = c.fromRamp;
        from.m_bMultiply = c.fromMultiply;
        TAGBLinkInfo to = To(c.to, c.toLength);
        // The three angles are written into the leaving link, so from and to are built anew for
        // each row.
        EXPECT_TRUE(m_builder->GetAngleBetweenLinks(from, to)) << c.what;
        EXPECT_DOUBLE_EQ(to.m_dRawAngle, c.raw) << c.what;
        EXPECT_DOUBLE_EQ(to.m_dSkipAngle, c.skip) << c.what;
        EXPECT_DOUBLE_EQ(to.m_dTurnAngle, c.turn) << c.what;
    }
}

// The rows agree with comparing the angle with the slot's direction, slot times 30. Up to 45
// degrees either way gives 2, so 135 and 45 at slot 3 both do; 150 is 60 above and gives 3, while
// 30 is 60 below and gives 1. At the begin of an arm the sides swap: 0 at slot 3 is 90 below, yet
// gives 3.
TEST_F(TransitionTest, ArrowDirection)
{
    struct Case {
        double angle;
        uint8 slot;
        bool atBegin;
        int direction;
    } cases[] = {
        {100, 3, false, 2}, {150, 3, false, 3}, {-170, 6, true, 2}, {135, 3, false, 2},
        {45, 3, false, 2},  {30, 3, false, 1},  {0, 3, true, 3},    {-10, 12, false, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_builder->GetArrowDirection(c.angle, c.slot, c.atBegin), c.direction)
            << c.angle << " at slot " << int(c.slot) << (c.atBegin ? " begin" : " end");
}

// The result depends on the direction as well as on the class: 4 to 23 gives 2 but 23 to 4 gives
// 3, and with 24 the pair is 4 and 5. Going from 23 or 24 into 23 gives 1.
TEST_F(TransitionTest, FerryAccess)
{
    const int cases[][3] = {{23, 23, 1}, {24, 23, 1}, {4, 24, 4}, {4, 23, 2}, {23, 4, 3}, {24, 4, 5}, {4, 4, 0}};
    for (const auto& c : cases) {
        TAGBLinkAttribute from, to;
        from.m_eClass = IRDRouteLinkAttributes::EClass(c[0]);
        to.m_eClass = IRDRouteLinkAttributes::EClass(c[1]);
        EXPECT_EQ(m_builder->GetFerryAccess(from, to), c[2]) << c[0] << " to " << c[1];
    }
}

// For the highest differing bit n, counted from 0, entering gives 2n + 1 and leaving gives 2n + 2.
// From 0xC to 0x8 bit 2 is left, so the value is 6; from 0x1 to 0x8 bit 3 is entered, so it is 7.
TEST_F(TransitionTest, RestrictedAccess)
{
    struct Case {
        uint16 from, to;
        // With the third argument true, just the values 7 and 5 remain and the others become 0.
        int value, entering;
    } cases[] = {
        {0x8, 0x0, 8, 0}, {0x0, 0x8, 7, 7}, {0x4, 0x0, 6, 0}, {0x0, 0x4, 5, 5}, {0x2, 0x0, 4, 0},
        {0x0, 0x2, 3, 0}, {0x1, 0x0, 2, 0}, {0x0, 0x1, 1, 0}, {0x0, 0x0, 0, 0}, {0xF, 0xF, 0, 0},
        // The highest bit that differs decides.
        {0xC, 0x8, 6, 0}, {0xC, 0xD, 1, 0}, {0x1, 0x8, 7, 7},
    };
    for (const Case& c : cases) {
        TAGBLinkAttribute from, to;
        from.m_nAccessFlags = c.from;
        to.m_nAccessFlags = c.to;
        EXPECT_EQ(m_builder->GetRestrictedAccess(from, to, false), c.value) << c.from << " to " << c.to;
        EXPECT_EQ(m_builder->GetRestrictedAccess(from, to, true), c.entering) << c.from << " to " << c.to;
    }
}

// Holds a restriction active when its flags carry 0x8000; counts the questions.
class FlagEval : public CRoutingCDMEval {
public:
    bool CDMRestrictionActive(const DBReader::TLinkCdmRecord& record) const override
    {
        ++m_calls;
        return (record.unFlags & 0x8000) != 0;
    }
    bool IsVPeriodValid(const DBReader::TLinkCdmRecord&) const override { return false; }
    // Mutable because the override that counts is const.
    mutable int m_calls = 0;
};

// A 64-bit link id is split into its low half, the reference, and its high half, the tile.
DBReader::TLinkCdmRecord Cdm(uint16 flags, uint64 first, uint64 second)
{
    DBReader::TLinkCdmRecord r{};
    r.unFlags = flags;
    r.unRef1 = uint32(first);
    r.unRef1Tile = uint32(first >> 32);
    r.unRef2 = uint32(second);
    // For "no second link" the reference is all ones but the tile is an ordinary 7, so the builder
    // must recognise the missing link without help from the tile.
    r.unRef2Tile = second == ~uint64(0) ? 7 : uint32(second >> 32);
    return r;
}

TEST_F(TransitionTest, IsRestricted)
{
    pz::shared_ptr<FlagEval> eval = pz::make_shared<FlagEval>();
    // The fixture's builder was made without an evaluator, so one is put in here. The test keeps
    // its own pointer to read the counter later.
    m_builder->m_cdmEval = eval;
    const uint64 to = (uint64(7) << 32) | 11, via = (uint64(7) << 32) | 12, other = (uint64(7) << 32) | 13;
    const uint64 none = ~uint64(0);
    struct Case {
        const char* what;
        // 0x10 marks a restriction, 0x80 a fork record, and 0x8000 makes FlagEval call it active.
        // So 0x8010 restricts, while 0x8090 does not despite being active.
        DBReader::TLinkCdmRecord record;
        bool restricted;
    } cases[] = {
        {"into to, no second link", Cdm(0x8010, to, none), true},
        {"through a via link", Cdm(0x8010, to, via), true},
        {"through another link", Cdm(0x8010, to, other), false},
        {"into another link", Cdm(0x8010, other, none), false},
        {"not in force", Cdm(0x0010, to, none), false},
        {"a fork record", Cdm(0x8090, to, none), false},
        {"no restriction bit", Cdm(0x8000, to, none), false},
    };
    pz::set<uint64> vias;
    vias.insert(via);
    std::unique_ptr<DBReader::TLinkRoutingData> record(new DBReader::TLinkRoutingData{});
    for (const Case& c : cases) {
        record->nCdmCount = 2;
        record->arrCdm[0] = Cdm(0x0004, to, none); // neither kind: skipped
        // With this entry first, the method has to go on to the second record to reach the right
        // answer.
        record->arrCdm[1] = c.record;
        bool restricted = false;
        EXPECT_TRUE(m_builder->IsRestricted(*record, to, vias, restricted)) << c.what;
        EXPECT_EQ(restricted, c.restricted) << c.what;
    }
    // Already restricted: nothing is read or asked.
    eval->m_calls = 0;
    record->nCdmCount = 1;
    // This record would not restrict if it were examined, so the flag staying true and the count
    // of 0 show that the method returns early.
    record->arrCdm[0] = Cdm(0x0010, to, none);
    bool restricted = true;
    EXPECT_TRUE(m_builder->IsRestricted(*record, to, vias, restricted));
    EXPECT_TRUE(restricted);
    EXPECT_EQ(eval->m_calls, 0);
}

class ForkTypeTest : public qortest::TAGBuilderMapTest<> {};

// All records belong to link a, so the way back from b to a finds none and gives 0. Two records
// lead to d: the first has 0x2000 but lacks 0x80, so the type comes from the second, whose 0x1000
// gives 4.
TEST_F(ForkTypeTest, FromTheFirstForkRecordIntoTheLink)
{
    std::string cdm = "\"cdm\": [{\"flags\": " + std::to_string(0x80 | 0x4000) + ", \"to\": \"b\"}, {\"flags\": " +
                      std::to_string(0x80 | 0x2000) + ", \"to\": \"c\"}, {\"flags\": " + std::to_string(0x2000) +
                      ", \"to\": \"d\"}, {\"flags\": " + std::to_string(0x80 | 0x1000) + ", \"to\": \"d\"}], ";
    // Link a runs north to the origin, where b, c and d fan out to the left, ahead and to the
    // right.
    Open({{"a", {{0, -100}, {0, 0}}, {}, {"b", "c", "d"}, cdm},
          {"b", {{0, 0}, {-50, 100}}, {"a", "c", "d"}, {}, ""},
          {"c", {{0, 0}, {0, 100}}, {"a", "b", "d"}, {}, ""},
          {"d", {{0, 0}, {50, 100}}, {"a", "b", "c"}, {}, ""}});
    CRCLink* a = AddLink("a");
    CRCLink* b = AddLink("b");
    CRCLink* c = AddLink("c");
    CRCLink* d = AddLink("d");
    struct Case {
        const char* what;
        const CRCLink *from, *to;
        bool entrance;
        uint32 type;
    } cases[] = {
        {"entrance bit with a measured entrance", a, b, true, 5},
        {"entrance bit without one", a, b, false, 0},
        {"bit 13", a, c, false, 3},
        {"a record without bit 7 is passed over", a, d, true, 4},
        {"no record", b, a, false, 0},
        {"no link", nullptr, b, false, 0},
    };
    for (const Case& k : cases) {
        // The start value 9 is not among the expected types, so a 0 afterwards shows that the
        // method wrote it.
        CRDAbstractGeometry::EForkType type = CRDAbstractGeometry::EForkType(9);
        EXPECT_TRUE(m_builder->GetForkType(k.from, k.to, k.entrance, type)) << k.what;
        EXPECT_EQ(uint32(type), k.type) << k.what;
    }

    CRCLink missing;
    // Filling the low 24 bits and adding 1 carries into the higher bits, which gives an id beyond
    // the range a belongs to.
    missing.m_uuid = (Id("a") | 0xFFFFFF) + 1;
    qortest::ScopedCaptureLog log;
    CRDAbstractGeometry::EForkType type = CRDAbstractGeometry::EForkType(9);
    // A failed read is reported by false and one log line, unlike a null link or a missing record,
    // which return true with type 0.
    EXPECT_FALSE(m_builder->GetForkType(&missing, b, false, type));
    EXPECT_EQ(uint32(type), 0u);
    EXPECT_EQ(log.Matching("<Routing><").size(), 1u);
    EXPECT_EQ(log.Matching("> GetAbstractGeometry(): ReadLinkRouteData(" + std::to_string(missing.m_uuid) +
                           ") failed! ")
                  .size(),
              1u);
}

} // namespace RouteAbstractGeometryBuilderTransitions_test
} // namespace
