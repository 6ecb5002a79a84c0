/*
 * Checks how the records for signposts, road names and junction drawings take over routing values,
 * compare and reset. The tests fill a fake or real routing object, hand it to a record's
 * constructor or Assign, and read the result back through the getters. Equality is probed by
 * changing one field at a time on a fresh copy of the fake. CAbstractGeometry holds a list of
 * CAbstractGeometryItem, so its Equals depends on how arms compare.
 */
#include "support/FakeRDSigns.h"
#include "support/SdkObjectTest.h"
#include <DBReader/LinkName.h>
#include <Engine/ApiImpl/NavigationInstructionImpl.h>
#include <Routing/RDAbstractGeometry.h>
#include <Routing/RDSigns.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {
namespace NavigationInstructionImpl_test {

using qor::ERoadShieldType;
using qorImpl::CAbstractGeometry;
using qorImpl::CAbstractGeometryItem;
using qorImpl::CSignpostItem;
using qorImpl::TRoadInfo;

using qortest::FakeSign;

// Untouched, this matches a default CAbstractGeometryItem with shape 1 and slots of -1, so a test
// sets just what it examines. The bool of the slot getters serves as the index: false reads
// element 0, true element 1.
struct FakeArm : IRDAbstractGeometryItem {
    int32_t form = 0, shape = 1, arrow = 0, restriction = 0, beginArrow = 0, endArrow = 0;
    int8_t begin[2] = {-1, -1}, end[2] = {-1, -1};
    uint8_t allocation = 0;
    int32_t GetShapeForm() const override { return form; }
    int32_t GetShapeType() const override { return shape; }
    int32_t GetArrowType() const override { return arrow; }
    int32_t GetRestrictionType() const override { return restriction; }
    int8_t GetBeginSlot(bool second) const override { return begin[second]; }
    int32_t GetBeginArrowDirection() const override { return beginArrow; }
    int8_t GetEndSlot(bool second) const override { return end[second]; }
    int32_t GetEndArrowDirection() const override { return endArrow; }
    uint8_t GetSlotAllocation() const override { return allocation; }
};

// The items are borrowed pointers to arms that live in the test and must stay alive until Assign
// has read them. driveSide starts at 0 here, while an empty record answers 1.
struct FakeModel : IRDAbstractGeometry {
    int32_t anchor = 0, driveSide = 0;
    uint8_t left = 0, right = 0;
    pz::vector<IRDAbstractGeometryItem*> items;
    bool removed = false;
    int32_t GetAnchorType() const override { return anchor; }
    const pz::vector<IRDAbstractGeometryItem*>& GetItems() const override { return items; }
    uint8_t GetLeftIntermediateTurns() const override { return left; }
    uint8_t GetRightIntermediateTurns() const override { return right; }
    int32_t GetDriveSide() const override { return driveSide; }
    bool GetRemoved() const override { return removed; }
};

std::u16string Text(const qor::IString& s) { return std::u16string(s.GetData(), static_cast<size_t>(s.GetLength())); }

// The lists of the records copy their items through the SDK's factories.
using InstructionRecordsTest = qortest::SdkObjectTest;

TEST_F(InstructionRecordsTest, DefaultsOfEveryRecord)
{
    const CSignpostItem item;
    EXPECT_TRUE(item.HasSameShieldLevel());
    EXPECT_FALSE(item.HasAmbiguity());
    EXPECT_EQ(item.GetType(), 0);
    EXPECT_EQ(item.GetShieldType(), ERoadShieldType::Invalid);
    EXPECT_EQ(item.GetText().GetLength(), 0);
    // A road info starts as County, unlike a signpost item, which starts as Invalid.
    EXPECT_EQ(TRoadInfo().GetShieldType(), ERoadShieldType::County);
    const CAbstractGeometryItem arm;
    EXPECT_EQ(arm.GetShapeType(), 1);
    EXPECT_EQ(arm.GetShapeForm(), qor::SF_Straight);
    for (bool second : {false, true}) {
        EXPECT_EQ(arm.GetBeginSlot(second), -1);
        EXPECT_EQ(arm.GetEndSlot(second), -1);
    }
    const CAbstractGeometry model;
    EXPECT_TRUE(model.IsEmpty());
    EXPECT_EQ(model.GetDriveSide(), 1);
    EXPECT_EQ(model.GetAnchorType(), 0);
}

TEST_F(InstructionRecordsTest, SignpostItemTakesEveryFieldAndComparesAllTen)
{
    FakeSign sign;
    // The literal is split because a hex escape takes in every hex digit that follows, and would
    // swallow the e. The bytes C3 9F are UTF-8 for U+00DF, expected below.
    sign.text = "Stra\xc3\x9f" "e";
    sign.phoneme = "p";
    sign.type = 2, sign.connection = 3, sign.pictogram = 4, sign.shield = 5, sign.row = 6, sign.column = 7;
    sign.ambiguity = true, sign.sameLevel = false;
    const CSignpostItem base(sign);
    EXPECT_EQ(Text(base.GetText()), u"Stra\u00dfe");
    EXPECT_EQ(Text(base.GetPhoneme()), u"p");
    EXPECT_EQ(base.GetType(), 2);
    EXPECT_EQ(base.GetConnectionInfo(), 3);
    EXPECT_EQ(base.GetPictogramType(), 4);
    // The raw value 5 answers to RS_4, so the number in the enumerator's name is not the raw
    // shield value.
    EXPECT_EQ(base.GetShieldType(), ERoadShieldType::RS_4);
    EXPECT_EQ(base.GetRow(), 6);
    EXPECT_EQ(base.GetColumn(), 7);
    EXPECT_TRUE(base.HasAmbiguity());
    EXPECT_FALSE(base.HasSameShieldLevel());

    CSignpostItem copy;
    copy.Assign(base);
    EXPECT_TRUE(copy == base);
    EXPECT_EQ(copy.GetHash(), base.GetHash());

    // One entry for each compared field, with a name to print on failure. A field added to the
    // comparison needs an entry here too.
    const std::vector<std::pair<const char*, std::function<void(FakeSign&)>>> changes = {
        {"text", [](FakeSign& s) { s.text = "Strasse"; }},
        {"phoneme", [](FakeSign& s) { s.phoneme = "q"; }},
        {"type", [](FakeSign& s) { s.type = 1; }},
        {"connection", [](FakeSign& s) { s.connection = 0; }},
        {"pictogram", [](FakeSign& s) { s.pictogram = 0; }},
        {"shield", [](FakeSign& s) { s.shield = 0; }},
        {"row", [](FakeSign& s) { s.row = 1; }},
        {"column", [](FakeSign& s) { s.column = 1; }},
        {"ambiguity", [](FakeSign& s) { s.ambiguity = false; }},
        {"same level", [](FakeSign& s) { s.sameLevel = true; }},
    };
    for (const auto& change : changes) {
        // A fresh copy each round keeps the changes from piling up, so the inequality can come
        // from this one field only.
        FakeSign other = sign;
        change.second(other);
        EXPECT_FALSE(CSignpostItem(other) == base) << change.first;
    }
}

TEST_F(InstructionRecordsTest, SignpostItemHashBitLayout)
{
    FakeSign sign;
    sign.text = "A";
    sign.type = 2, sign.row = 3, sign.column = 4, sign.connection = 5, sign.pictogram = 6, sign.shield = 7;
    sign.ambiguity = false, sign.sameLevel = false;
    const pz::StringW text(u"A"), none;
    // The lower half mixes the hashes of text and phoneme with the constant 1; the cast cuts it to
    // 32 bits, clear of the fields above.
    const uint64_t low = static_cast<uint32_t>(text.HashCode() ^ none.HashCode() ^ 1u);
    // Type starts at bit 33, row at 41, column at 47, connection at 51, pictogram at 55 and shield
    // at 59. That leaves type 8 bits, row 6, and column, connection and pictogram 4 each before
    // the next field begins.
    const uint64_t fields = 2ull << 33 | 3ull << 41 | 4ull << 47 | 5ull << 51 | 6ull << 55 | 7ull << 59;
    EXPECT_EQ(CSignpostItem(sign).GetHash(), low | fields);
    sign.sameLevel = true;
    EXPECT_EQ(CSignpostItem(sign).GetHash(), low | fields | 1ull << 32);
    sign.sameLevel = false, sign.ambiguity = true;
    // Ambiguity alone gives the same hash as same level alone, because both flags share bit 32.
    // Two unequal items can therefore have equal hashes, and a matching hash does not replace
    // operator==.
    EXPECT_EQ(CSignpostItem(sign).GetHash(), low | fields | 1ull << 32);
    sign.ambiguity = false;
    // Wide values spill into their neighbours' bits.
    sign.sameLevel = false, sign.type = 0x1ff;
    // 0x1ff fills nine bits, 33 to 41, so its top bit lands on the lowest bit of row. The fields
    // are joined by OR; a sum would carry further into row.
    EXPECT_EQ(CSignpostItem(sign).GetHash(), low | (fields | 0x1ffull << 33));
}

TEST_F(InstructionRecordsTest, RoadInfoComparesNameAndShield)
{
    const TRoadInfo road(pz::StringW(u"A7"), ERoadShieldType::Federal);
    DBReader::TLinkName link;
    link.m_strName = pz::StringW(u"A7");
    link.m_uiKind = 3;
    // Kind 3 of a database link name matches Federal and kind 2 does not. The name has to match as
    // a whole, so A7 differs from A71.
    EXPECT_TRUE(road == link);
    link.m_uiKind = 2;
    EXPECT_FALSE(road == link);
    link.m_uiKind = 3;
    link.m_strName = pz::StringW(u"A71");
    EXPECT_FALSE(road == link);

    TRoadInfo copy;
    copy.Assign(road);
    EXPECT_TRUE(copy == road);
    EXPECT_FALSE(copy == TRoadInfo(pz::StringW(u"A7"), ERoadShieldType::State));
    EXPECT_FALSE(copy == TRoadInfo(pz::StringW(u"a7"), ERoadShieldType::Federal));
}

TEST_F(InstructionRecordsTest, ArmEqualityLeavesOutTheSecondSlots)
{
    FakeArm fake;
    fake.form = 1, fake.shape = 0, fake.arrow = 2, fake.restriction = 3, fake.beginArrow = 4, fake.endArrow = 5;
    fake.begin[0] = 6, fake.begin[1] = 7, fake.end[0] = 12, fake.end[1] = 11, fake.allocation = 9;
    const CAbstractGeometryItem arm(fake);
    EXPECT_EQ(arm.GetShapeForm(), qor::SF_CircleSegment);
    EXPECT_EQ(arm.GetBeginSlot(false), 6);
    EXPECT_EQ(arm.GetBeginSlot(true), 7);
    EXPECT_EQ(arm.GetEndSlot(false), 12);
    EXPECT_EQ(arm.GetEndSlot(true), 11);
    EXPECT_EQ(arm.GetSlotAllocation(), 9);

    CAbstractGeometryItem copy;
    copy.Assign(arm);
    EXPECT_EQ(copy.GetBeginSlot(true), 7);
    EXPECT_TRUE(copy == arm);

    FakeArm seconds = fake;
    // Only the second slots differ, 7 against 1 and 11 against 2, and the arms still count as
    // equal. Equality therefore does not prove that two arms agree in everything Assign copies.
    seconds.begin[1] = 1, seconds.end[1] = 2;
    EXPECT_TRUE(CAbstractGeometryItem(seconds) == arm);
    const std::vector<std::function<void(FakeArm&)>> changes = {
        [](FakeArm& a) { a.form = 0; },       [](FakeArm& a) { a.shape = 1; },     [](FakeArm& a) { a.arrow = 1; },
        [](FakeArm& a) { a.restriction = 0; }, [](FakeArm& a) { a.begin[0] = 5; }, [](FakeArm& a) { a.beginArrow = 0; },
        [](FakeArm& a) { a.end[0] = 3; },      [](FakeArm& a) { a.endArrow = 0; }, [](FakeArm& a) { a.allocation = 0; },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        FakeArm other = fake;
        changes[i](other);
        EXPECT_FALSE(CAbstractGeometryItem(other) == arm) << "change " << i;
    }
}

TEST_F(InstructionRecordsTest, ModelFromTheRouteDescription)
{
    FakeArm first, second;
    first.end[0] = 3;
    second.end[0] = 9;
    FakeModel model;
    // The null entry is left out of the record, so the second arm moves from index 2 to index 1.
    model.items = {&first, nullptr, &second};
    // A drive side of 5 reads back as 1, while 0 stays 0 further down. The count 250 comes back
    // unchanged, where a signed byte would give -6.
    model.anchor = 1, model.driveSide = 5, model.left = 2, model.right = 250;

    CAbstractGeometry record;
    record.Assign(&model);
    ASSERT_EQ(record.GetItems().GetCount(), 2);
    EXPECT_EQ(record.GetItems().GetItem(0)->GetEndSlot(false), 3);
    EXPECT_EQ(record.GetItems().GetItem(1)->GetEndSlot(false), 9);
    EXPECT_EQ(record.GetAnchorType(), 1);
    EXPECT_EQ(record.GetDriveSide(), 1);
    EXPECT_EQ(record.GetLeftIntermediateTurns(), 2);
    EXPECT_EQ(record.GetRightIntermediateTurns(), 250);

    CAbstractGeometry copy;
    copy.Assign(static_cast<const qor::IAbstractGeometry&>(record));
    EXPECT_EQ(copy.GetItems().GetCount(), 2);
    EXPECT_TRUE(copy.Equals(record).equal);

    model.driveSide = 0;
    record.Assign(&model);
    EXPECT_EQ(record.GetDriveSide(), 0);

    record.Clear();
    EXPECT_TRUE(record.IsEmpty());
    EXPECT_EQ(record.GetAnchorType(), 0);
    EXPECT_EQ(record.GetDriveSide(), 1);
    EXPECT_EQ(record.GetLeftIntermediateTurns(), 2) << "Clear keeps the intermediate counts";
    EXPECT_EQ(record.GetRightIntermediateTurns(), 250);

    // A null source is accepted and empties the record instead of leaving the old items in it.
    copy.Assign(nullptr);
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_EQ(copy.GetDriveSide(), 1);
}

// The junction model keeps its slots as bytes, 255 for none: the record reads them as -1.
TEST_F(InstructionRecordsTest, ModelFromTheJunctionModel)
{
    CRDAbstractGeometry model;
    CRDAbstractGeometryItem* route = new CRDAbstractGeometryItem();
    route->m_shapeForm = CRDAbstractGeometryItem::SF_CircleSegment;
    route->m_shapeType = 0;
    route->m_arrowType = 2;
    route->m_beginSlot = 6;
    route->m_endSlot = 11;
    route->m_endSlot2 = 14;
    route->m_endArrowDirection = 3;
    route->m_slotAllocation = 1;
    model.m_items.push_back(route);
    model.m_items.push_back(new CRDAbstractGeometryItem());
    model.m_anchorType = 1;
    model.m_driveSide = 0;
    model.m_leftIntermediateTurns = 3;

    CAbstractGeometry record;
    record.Assign(&model);
    ASSERT_EQ(record.GetItems().GetCount(), 2);
    const qor::IAbstractGeometryItem& arm = *record.GetItems().GetItem(0);
    EXPECT_EQ(arm.GetShapeForm(), qor::SF_CircleSegment);
    EXPECT_EQ(arm.GetShapeType(), 0);
    EXPECT_EQ(arm.GetArrowType(), 2);
    EXPECT_EQ(arm.GetBeginSlot(false), 6);
    EXPECT_EQ(arm.GetBeginSlot(true), -1);
    EXPECT_EQ(arm.GetEndSlot(false), 11);
    EXPECT_EQ(arm.GetEndSlot(true), 14);
    EXPECT_EQ(arm.GetEndArrowDirection(), 3);
    EXPECT_EQ(arm.GetSlotAllocation(), 1);
    const qor::IAbstractGeometryItem& street = *record.GetItems().GetItem(1);
    EXPECT_EQ(street.GetShapeType(), 1);
    for (bool second : {false, true}) {
        EXPECT_EQ(street.GetBeginSlot(second), -1);
        EXPECT_EQ(street.GetEndSlot(second), -1);
    }
    EXPECT_EQ(record.GetAnchorType(), 1);
    EXPECT_EQ(record.GetDriveSide(), 0);
    EXPECT_EQ(record.GetLeftIntermediateTurns(), 3);
    EXPECT_EQ(record.GetRightIntermediateTurns(), 0);
}

TEST_F(InstructionRecordsTest, ModelEqualsGivesEqualAndSamePicture)
{
    // samePicture can hold without equality when the receiver has fewer intermediate turns on one
    // side only: left 1 against 3 keeps the picture, 3 against 1 does not, and fewer on both sides
    // does not either. So a.Equals(b) and b.Equals(a) can differ.
    struct Case {
        const char* name;
        std::function<void(FakeModel&, FakeArm&)> other;
        uint8_t left, right, otherLeft, otherRight;
        bool equal, samePicture;
    };
    const auto none = [](FakeModel&, FakeArm&) {};
    const std::vector<Case> cases = {
        {"same", none, 1, 1, 1, 1, true, true},
        {"count", [](FakeModel& m, FakeArm& a) { m.items.push_back(&a); }, 0, 0, 0, 0, false, false},
        {"anchor", [](FakeModel& m, FakeArm&) { m.anchor = 2; }, 0, 0, 0, 0, false, false},
        {"drive side", [](FakeModel& m, FakeArm&) { m.driveSide = 0; }, 0, 0, 0, 0, false, false},
        {"item", [](FakeModel&, FakeArm& a) { a.arrow = 2; }, 0, 0, 0, 0, false, false},
        {"left 1 against 3", none, 1, 0, 3, 0, false, true},
        {"left 3 against 1", none, 3, 0, 1, 0, false, false},
        {"right 0 against 4", none, 0, 0, 0, 4, false, true},
        {"left 1 against 3, right 1 against 2", none, 1, 1, 3, 2, false, false},
    };
    for (const Case& c : cases) {
        FakeArm arm, otherArm;
        FakeModel mine, theirs;
        mine.items = {&arm};
        theirs.items = {&otherArm};
        // Both start at 1 so that the drive side case, which sets 0 in the other model, makes a
        // difference; with the fake's own 0 it would change nothing.
        mine.driveSide = theirs.driveSide = 1;
        mine.left = c.left, mine.right = c.right, theirs.left = c.otherLeft, theirs.right = c.otherRight;
        // Has to run after the common values are set, or they would overwrite the change, and
        // before Assign reads the fakes. The count case appends the same arm again, giving two
        // items against one.
        c.other(theirs, otherArm);
        CAbstractGeometry a, b;
        a.Assign(&mine);
        b.Assign(&theirs);
        const CAbstractGeometry::TEquality result = a.Equals(b);
        EXPECT_EQ(result.equal, c.equal) << c.name;
        EXPECT_EQ(result.samePicture, c.samePicture) << c.name;
    }
}

} // namespace NavigationInstructionImpl_test
} // namespace
