/*
 * Checks lane records at three nested levels: a record holds lanes, and a lane holds arrows, types
 * and a separator. Small builders make the records, which are then hashed, compared, copied and
 * passed through a memory stream. Hashes are built upward, from arrows to lanes to the whole
 * record, so the expected values are combined from three fixed arrow hashes. The stream tests
 * write a record, rewind and read it back, then feed in oversized counts and cut streams to pin
 * what is kept when reading fails.
 */
#include <EventSource/LanesData.h>

#include <Platform/IO/MemStream.h>

#include <gtest/gtest.h>

#include <support/PlatformFixture.h>
#include <support/VtableSlot.h>

#include <cstring>
#include <initializer_list>
#include <vector>

namespace {
namespace LanesData_test {

using namespace esm::datatypes;
using qortest::SlotOf;

// The fixture holds no state of its own. Records and streams are local to each test.
class LaneRecords : public qortest::PlatformTest {};

// Arrow hashes of (code 0, not selected), (code 0, selected) and (code 1, not selected).
constexpr uint64_t kStraight = 0xe4bc4fd9c197a696ull;
// The selected flag is part of the arrow hash, so the same code gives an unrelated value when
// selected.
constexpr uint64_t kStraightSelected = 0xd80d6cae7fd11242ull;
constexpr uint64_t kSlightRight = 0x44c1a3d08a378f6eull;

// Lets a test write an arrow in braces: {0} is code 0 and not selected, {0, true} the same arrow
// selected.
struct A {
    int code;
    bool selected = false;
};

// Codes are plain ints cast to the enums, so tests can use values that have no named enumerator.
// Arrows and types keep the order given, which both the hash and equality depend on.
SingleLaneData Lane(std::initializer_list<A> arrows, std::initializer_list<int> types = {}, int separator = 0)
{
    SingleLaneData lane;
    for (const A& a : arrows)
        lane.m_directions.push_back(LaneDirection(ELaneDirection(a.code), a.selected));
    for (int t : types)
        lane.m_laneTypes.push_back(ELaneType(t));
    lane.m_separator = ELaneSeparator(separator);
    return lane;
}

// Copies the lanes in order and leaves both flags at their defaults: separator on left true,
// displayable false.
LanesData Lanes(std::initializer_list<SingleLaneData> lanes)
{
    LanesData record;
    for (const SingleLaneData& l : lanes)
        record.m_lanes.push_back(l);
    return record;
}

TEST_F(LaneRecords, VirtualSlotsKeepTheirOrderWithTheDestructorLast)
{
    // The getters start at slot 0. A virtual destructor declared ahead of them would take the
    // first slots and push every number up, which is how its place is checked without naming it.
    EXPECT_EQ(SlotOf(&ILaneDirection::GetDirection), 0u);
    EXPECT_EQ(SlotOf(&ILaneDirection::IsSelected), 1u);

    EXPECT_EQ(SlotOf(&ISingleLaneData::GetNumberOfDirections), 0u);
    EXPECT_EQ(SlotOf(&ISingleLaneData::GetLaneDirectionAt), 1u);
    EXPECT_EQ(SlotOf(&ISingleLaneData::GetNumberOfLaneTypes), 2u);
    EXPECT_EQ(SlotOf(&ISingleLaneData::GetLaneTypeAt), 3u);
    EXPECT_EQ(SlotOf(&ISingleLaneData::GetLaneSeparator), 4u);
    EXPECT_EQ(SlotOf(&ISingleLaneData::GetHash), 5u);

    EXPECT_EQ(SlotOf(&ILanesData::GetLanesNumber), 0u);
    EXPECT_EQ(SlotOf(&ILanesData::GetLaneAt), 1u);
    EXPECT_EQ(SlotOf(&ILanesData::IsSeparatorOnLeft), 2u);
    EXPECT_EQ(SlotOf(&ILanesData::IsDisplayable), 3u);
    EXPECT_EQ(SlotOf(&ILanesData::GetHash), 4u);
}

TEST_F(LaneRecords, ArrowHashIsFoldedFnv1aOverSelectedThenLittleEndianCode)
{
    const struct {
        int code;
        bool selected;
        uint64_t hash;
    } cases[] = {{0, false, kStraight}, {0, true, kStraightSelected}, {1, false, kSlightRight}};
    // The cases vary the flag and the code separately, so each is shown to reach the hash.
    for (const auto& c : cases)
        EXPECT_EQ(LaneDirection(ELaneDirection(c.code), c.selected).BitwiseHash(), c.hash) << c.code << c.selected;
}

TEST_F(LaneRecords, LaneHashFoldsArrowsThenEveryTypeAndOrsTheSeparator)
{
    // Expected values are spelled out as shifts and xors, so that a failing row points to the step
    // that went wrong.
    const struct {
        const char* name;
        SingleLaneData lane;
        uint64_t hash;
    } cases[] = {
        {"no arrows, no types", Lane({}), 0},
        {"one arrow", Lane({{0}}), kStraight},
        {"two arrows", Lane({{0}, {1}}), kStraight ^ (kSlightRight << 1)},
        {"three arrows", Lane({{0}, {1}, {0, true}}), kStraight ^ (kSlightRight << 1) ^ (kStraightSelected << 2)},
        // A type of 0 still moves the shift on; types are shifted even when nothing came before.
        {"types after an arrow", Lane({{0}}, {0, 1}), kStraight ^ (1ull << 2)},
        {"a type without arrows", Lane({}, {5}), 5ull << 1},
        {"a negative type is sign-extended", Lane({}, {-1}), ~0ull << 1},
        {"separator or-ed after the types", Lane({{0}}, {0, 1}, 3), (kStraight ^ (1ull << 2)) | (3ull << 3)},
        {"separator alone", Lane({}, {}, 2), 2ull << 1},
        {"negative separator", Lane({}, {}, -1), ~0ull << 1},
    };
    // In these rows type i is shifted by i + 1. With types 0 and 1, the second adds 1 << 2, and
    // separator 3 then lands at shift 3, the next position. The separator is combined by or, so it
    // can set bits but never clear them.
    for (const auto& c : cases)
        EXPECT_EQ(c.lane.GetHash(), c.hash) << c.name;
}

TEST_F(LaneRecords, LanesHashFoldsLaneHashesAndIgnoresTheFlags)
{
    EXPECT_EQ(LanesData().GetHash(), 0u);
    // A lane with one arrow and nothing else has the hash of that arrow, so the constants serve as
    // lane hashes too.
    const SingleLaneData straight = Lane({{0}});
    const SingleLaneData right = Lane({{1}});
    EXPECT_EQ(Lanes({straight}).GetHash(), kStraight);
    // Lanes fold like arrows: the third lane is the first one again, but shifted by 2, so
    // repeating a lane does not cancel it.
    EXPECT_EQ(Lanes({straight, right, straight}).GetHash(), kStraight ^ (kSlightRight << 1) ^ (kStraight << 2));
    // Lanes that hash to 0 are taken as "nothing yet": the next lane is not shifted.
    EXPECT_EQ(Lanes({Lane({}), right}).GetHash(), kSlightRight);

    // Both flags are set to the opposite of their defaults, and the hash stays that of the single
    // lane.
    LanesData shown = Lanes({straight});
    shown.m_displayable = true;
    shown.m_separatorOnLeft = false;
    EXPECT_EQ(shown.GetHash(), kStraight);
}

TEST_F(LaneRecords, ShiftsOfLongListsWrapAtSixtyFour)
{
    // 66 equal lanes: H, then H shifted by 1..63, by 0 (64) and by 1 (65) again.
    const SingleLaneData lane = Lane({{0}});
    // The two wrapped terms equal the first two, and equal terms cancel under xor: H with H, and H
    // << 1 with H << 1.
    LanesData record;
    for (int i = 0; i < 66; ++i)
        record.m_lanes.push_back(lane);
    uint64_t expected = 0;
    // What is left runs from shift 2 to 63. The loop stops there because C++ leaves a shift of a
    // 64-bit value by 64 undefined.
    for (int k = 2; k < 64; ++k)
        expected ^= kStraight << k;
    EXPECT_EQ(record.GetHash(), expected);

    // The same list as arrows of one lane gives the same sum, since each arrow hash equals the
    // hash of the lane used above.
    SingleLaneData many;
    for (int i = 0; i < 66; ++i)
        many.m_directions.push_back(LaneDirection(LD_Straight, false));
    EXPECT_EQ(many.GetHash(), expected);
}

TEST_F(LaneRecords, EmptyLanesRecord)
{
    // A record without lanes is not valid and does not count as having only straight arrows, so
    // the empty case is not taken as trivially true.
    const LanesData record;
    EXPECT_EQ(record.GetLanesNumber(), 0);
    EXPECT_FALSE(record.IsValid());
    EXPECT_FALSE(record.HasOnlyStraightDirs());
    EXPECT_TRUE(record.IsSeparatorOnLeft());
    EXPECT_FALSE(record.IsDisplayable());
    EXPECT_EQ(record.GetHash(), 0u);
}

TEST_F(LaneRecords, ArrowPredicatesOfALaneAndOfTheRecord)
{
    const struct {
        const char* name;
        SingleLaneData lane;
        // The two predicates treat an empty list differently: a lane without arrows is not "only
        // straight", yet its direction is valid. One arrow of code -127 makes the whole lane
        // invalid, even beside a usable one. Selection affects neither.
        bool onlyStraight, directionValid;
    } cases[] = {
        {"straight", Lane({{0}}), true, true},
        {"straight and slight right", Lane({{0}, {1}}), false, true},
        {"no arrows", Lane({}), false, true},
        {"right and no direction", Lane({{1}, {-127}}), false, false},
        {"no direction alone", Lane({{-127}}), false, false},
        {"straight, selected", Lane({{0, true}}), true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.lane.HasOnlyStraightDirs(), c.onlyStraight) << c.name;
        EXPECT_EQ(c.lane.IsDirectionValid(), c.directionValid) << c.name;
    }
    EXPECT_TRUE(Lanes({Lane({{0}}), Lane({{0, true}})}).HasOnlyStraightDirs());
    // One lane with another arrow is enough to make the whole record fail.
    EXPECT_FALSE(Lanes({Lane({{0}}), Lane({{0}, {1}})}).HasOnlyStraightDirs());
    // Record validity asks for a lane, not for arrows: a single empty lane is enough.
    EXPECT_TRUE(Lanes({Lane({})}).IsValid());
}

TEST_F(LaneRecords, EqualityComparesLanesTypesArrowsAndFlags)
{
    // The two lanes differ in shape so that the changes can reach a lane with types and one
    // without, at either position.
    const LanesData base = Lanes({Lane({{0}, {1}}, {0, 2}, 3), Lane({{-1}})});
    const struct {
        const char* name;
        // The lambdas capture nothing, so they convert to plain function pointers. Each makes one
        // change to a fresh copy of the base.
        void (*change)(LanesData&);
    } cases[] = {
        {"displayable", [](LanesData& r) { r.m_displayable = true; }},
        {"separator side", [](LanesData& r) { r.m_separatorOnLeft = false; }},
        {"a lane more", [](LanesData& r) { r.m_lanes.push_back(Lane({})); }},
        {"separator", [](LanesData& r) { r.m_lanes[0].m_separator = ELaneSeparator(4); }},
        {"a type", [](LanesData& r) { r.m_lanes[0].m_laneTypes[1] = ELaneType(1); }},
        {"type order", [](LanesData& r) { std::swap(r.m_lanes[0].m_laneTypes[0], r.m_lanes[0].m_laneTypes[1]); }},
        {"a type more", [](LanesData& r) { r.m_lanes[1].m_laneTypes.push_back(ELaneType(0)); }},
        {"an arrow code", [](LanesData& r) { r.m_lanes[1].m_directions[0].m_direction = LD_Left; }},
        {"an arrow selected", [](LanesData& r) { r.m_lanes[1].m_directions[0].m_selected = true; }},
        {"an arrow more", [](LanesData& r) { r.m_lanes[1].m_directions.push_back(LaneDirection(LD_Straight, false)); }},
    };
    LanesData copy = base;
    EXPECT_TRUE(copy == base);
    for (const auto& c : cases) {
        LanesData changed = base;
        c.change(changed);
        // Both orders are compared, because a check that walks only the left side's lists could
        // miss an extra element on the right.
        EXPECT_FALSE(changed == base) << c.name;
        EXPECT_FALSE(base == changed) << c.name;
    }
    EXPECT_TRUE(Lane({}, {}, 2) == Lane({}, {}, 2));
}

TEST_F(LaneRecords, RecordsDifferingInOneArrowsSelectionAreUnequalWithTheirOwnHashes)
{
    const LanesData plain = Lanes({Lane({{0}})});
    const LanesData selected = Lanes({Lane({{0, true}})});
    EXPECT_FALSE(plain == selected);
    EXPECT_EQ(plain.GetHash(), kStraight);
    EXPECT_EQ(selected.GetHash(), kStraightSelected);

    LanesData shown = plain;
    // Unequal records may share a hash: the displayable flag counts for equality but not for the
    // hash, so equal hashes alone do not prove equal records.
    shown.m_displayable = true;
    EXPECT_FALSE(shown == plain);
    EXPECT_EQ(shown.GetHash(), plain.GetHash());
}

TEST_F(LaneRecords, CopiesOwnTheirLanesTypesAndArrows)
{
    LanesData original = Lanes({Lane({{2, true}}, {1}, 5)});
    const LanesData copy = original;
    // The original is changed after the copy is taken, at the two deepest lists. A copy that
    // shared them would now show LD_Left and type 3.
    original.m_lanes[0].m_directions[0].m_direction = LD_Left;
    original.m_lanes[0].m_laneTypes[0] = ELaneType(3);
    ASSERT_EQ(copy.GetLanesNumber(), 1);
    // The copy is read through the interface, which also checks that the getters return the stored
    // elements by index.
    const ISingleLaneData& lane = copy.GetLaneAt(0);
    ASSERT_EQ(lane.GetNumberOfDirections(), 1);
    EXPECT_EQ(lane.GetLaneDirectionAt(0).GetDirection(), LD_Right);
    EXPECT_TRUE(lane.GetLaneDirectionAt(0).IsSelected());
    ASSERT_EQ(lane.GetNumberOfLaneTypes(), 1);
    EXPECT_EQ(lane.GetLaneTypeAt(0), ELaneType(1));
    EXPECT_EQ(lane.GetLaneSeparator(), ELaneSeparator(5));
}

std::vector<unsigned char> Bytes(pz::BinMem& stream)
{
    // The buffer is sized first because Read fills existing storage. Seeking to the start makes
    // the result independent of where the stream stood.
    std::vector<unsigned char> out(size_t(stream.GetSize()));
    stream.SeekStart();
    stream.Read(out.data(), out.size());
    return out;
}

TEST_F(LaneRecords, StreamFormWritesCountsAsSixtyFourBitsAndCodesAndFlagsAsBytes)
{
    // Negative codes and flags opposite to their defaults are used so that each byte of the
    // expected form has to come from the record. Within a lane the types are written before the
    // arrows.
    LanesData record = Lanes({Lane({{-1, true}}, {2}, -1)});
    record.m_separatorOnLeft = false;
    record.m_displayable = true;
    pz::BinMem stream;
    ASSERT_TRUE(record.Serialize(stream));
    const std::vector<unsigned char> expected = {
        1, 0, 0, 0, 0, 0, 0, 0, // lanes
        1, 0, 0, 0, 0, 0, 0, 0, // lane types
        2,                      // type 2
        1, 0, 0, 0, 0, 0, 0, 0, // arrows
        0xFF, 1,                // code -1, selected
        0xFF,                   // separator -1
        0, 1,                   // separator on left false, displayable true
    };
    EXPECT_EQ(Bytes(stream), expected);

    stream.SeekStart();
    LanesData read;
    // The target already holds a lane. Equality afterwards shows that reading replaces old content
    // instead of appending to it.
    read.m_lanes.push_back(Lane({{3}}));
    ASSERT_TRUE(read.Deserialize(stream));
    EXPECT_TRUE(read == record);
    // Ending exactly at the stream's size shows that reading consumed all that was written, the
    // two trailing flags included.
    EXPECT_EQ(stream.Tell(), stream.GetSize());
}

TEST_F(LaneRecords, StreamFormRoundTripsLongerRecords)
{
    // The codes -127 and 127 need a signed byte to survive, and the empty lane in the middle
    // checks that zero counts do not throw off the lane after it.
    const LanesData record =
        Lanes({Lane({{0}, {1, true}, {-127}}, {0, 1, 2}, 13), Lane({}), Lane({{127}, {-10}}, {-1}, 0)});
    pz::BinMem stream;
    ASSERT_TRUE(record.Serialize(stream));
    stream.SeekStart();
    LanesData read;
    ASSERT_TRUE(read.Deserialize(stream));
    EXPECT_TRUE(read == record);
    EXPECT_EQ(read.GetHash(), record.GetHash());
}

// Stream bytes: a little-endian 64-bit count then raw bytes.
void PutCount(std::vector<unsigned char>& bytes, uint64_t n)
{
    // Shifting by 8 * i sends the lowest byte first, whatever the byte order of the machine.
    for (int i = 0; i < 8; ++i)
        bytes.push_back(static_cast<unsigned char>(n >> (8 * i)));
}

TEST_F(LaneRecords, ACountBeyondTheBytesLeftStopsAtTheEndKeepingWhatWasRead)
{
    // Such counts can be neither looped over nor reserved: reading ends with the bytes.
    const struct {
        const char* name;
        uint64_t lanes, types, arrows;
        // When the type count is too large, the types swallow the rest of the stream: the one real
        // type, 8 bytes of arrow count, 2 arrow bytes and the separator, 12 in all. No arrows
        // remain to be read.
        int lanesKept, typesKept, arrowsKept;
    } cases[] = {
        {"all-ones lane count", ~0ull, 1, 1, 1, 1, 1},
        {"lane count 2^32", 1ull << 32, 1, 1, 1, 1, 1},
        {"type count 2^40", 1, 1ull << 40, 1, 1, 1 + 8 + 2 + 1, 0},
        {"all-ones type count", 1, ~0ull, 1, 1, 1 + 8 + 2 + 1, 0},
        {"arrow count 2^36", 1, 1, 1ull << 36, 1, 1, 1},
    };
    for (const auto& c : cases) {
        // The bytes describe one whole lane: type 4, an arrow of code 2 that is selected, and
        // separator 7. The record's two closing flags are left out.
        std::vector<unsigned char> bytes;
        PutCount(bytes, c.lanes);
        PutCount(bytes, c.types);
        bytes.push_back(4);
        PutCount(bytes, c.arrows);
        // With the arrow count too large, the first arrow is read whole from these two bytes. The
        // separator 7 is then taken as the next arrow's code, and its flag is missing, so only one
        // arrow is kept.
        bytes.insert(bytes.end(), {2, 1});
        bytes.push_back(7);
        pz::BinMem stream(bytes.data(), static_cast<unsigned long>(bytes.size()), false);
        LanesData read;
        {
            // Nothing near the claimed size is asked of the heap.
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(4096));
            EXPECT_FALSE(read.Deserialize(stream)) << c.name;
            EXPECT_EQ(pz::MemMgr::GetRefusedCount(), 0u) << c.name;
        }
        EXPECT_EQ(stream.Tell(), stream.GetSize()) << c.name;
        // The lane count is asserted because the next line takes a reference to lane 0.
        ASSERT_EQ(read.GetLanesNumber(), c.lanesKept) << c.name;
        const SingleLaneData& lane = read.m_lanes[0];
        EXPECT_EQ(lane.GetNumberOfLaneTypes(), c.typesKept) << c.name;
        EXPECT_EQ(lane.GetNumberOfDirections(), c.arrowsKept) << c.name;
        EXPECT_EQ(lane.GetLaneTypeAt(0), ELaneType(4)) << c.name;
    }
}

TEST_F(LaneRecords, AStreamCutInsideALaneKeepsTheLanesBeforeIt)
{
    // The lanes differ in all their lists, so keeping the wrong one as the first would be noticed.
    const LanesData record = Lanes({Lane({{1}}, {0}, 2), Lane({{-2}, {3}}, {1, 2}, 4)});
    pz::BinMem whole;
    ASSERT_TRUE(record.Serialize(whole));
    std::vector<unsigned char> bytes = Bytes(whole);
    // The first lane is 8 + 1 + 8 + 2 + 1 bytes after the lane count.
    for (size_t cut : {size_t(8), size_t(8 + 20), size_t(8 + 20 + 9), bytes.size() - 1}) {
        pz::BinMem stream(bytes.data(), static_cast<unsigned long>(cut), false);
        LanesData read;
        EXPECT_FALSE(read.Deserialize(stream)) << cut;
        EXPECT_EQ(stream.Tell(), long(cut)) << cut;
        // Only a lower bound is checked, as a partly read second lane may be present too. With a
        // cut at 8 no lane has any bytes, so lane 0 is not looked at.
        ASSERT_GE(read.GetLanesNumber(), cut > 8 ? 1 : 0) << cut;
        if (cut > 8) {
            EXPECT_TRUE(read.m_lanes[0] == record.m_lanes[0]) << cut;
        }
    }
}

} // namespace LanesData_test
} // namespace
