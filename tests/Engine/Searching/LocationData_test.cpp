/*
 * Checks the TLocationData record: the types of selected members at compile time, then reset
 * values, storage reuse, copying and the distance order at run time. One table, Members(), holds
 * for every listed member a way to give it a test value, to recognise its reset value and to
 * compare it between two records. Filled() runs the table's setters over a fresh record, and the
 * reset and copy tests walk the same table, so a row added there is covered by both. The storage
 * and ordering tests build their own records instead.
 */
#include <Engine/Searching/SearchDecoder.h>

#include "../../support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace LocationData_test {
namespace {

// Strips one array extent before comparing, so an array member such as m_flags is judged by its
// element type and a plain member by its own type.
template <class M, class T> constexpr bool Is = std::is_same<std::remove_extent_t<M>, T>::value;
// The widths are fixed here because the run-time rows can't see them: integer promotion makes a
// comparison such as r.m_kind == 255 hold for a wider member too.
static_assert(Is<decltype(TLocationData::m_kind), uint8> && Is<decltype(TLocationData::m_kindAux), uint8> &&
                  Is<decltype(TLocationData::m_importance), uint8>,
              "kind, kind auxiliary and importance are bytes");
static_assert(Is<decltype(TLocationData::m_objectType), uint16> && Is<decltype(TLocationData::m_subcategory), uint16> &&
                  Is<decltype(TLocationData::m_iconId), uint16> && Is<decltype(TLocationData::m_providerId), uint16> &&
                  Is<decltype(TLocationData::m_attributeCount), uint16>,
              "object type, subcategory, icon and provider ids and attribute count are 16-bit");
static_assert(Is<decltype(TLocationData::m_candidateRef), uint64> && Is<decltype(TLocationData::m_engineRef), uint64> &&
                  Is<decltype(TLocationData::m_engineRef2), uint64> && Is<decltype(TLocationData::m_surface1), int64> &&
                  Is<decltype(TLocationData::m_surface2), int64>,
              "candidate and engine references and surfaces are 64-bit");
static_assert(Is<decltype(TLocationData::m_importanceFactor), double>, "the importance factor is a double");
// Size and element type together give the length: 7 bytes of uint8 means seven elements.
static_assert(sizeof(TLocationData::m_flags) == 7 && Is<decltype(TLocationData::m_flags), uint8>, "seven flag bytes");
static_assert(sizeof(TLocationData::m_matchInfo) == 6 && Is<decltype(TLocationData::m_matchInfo), uint8>,
              "six match bytes");
// The street side is held to its size alone; its table row assigns DBReader enumerators to it.
static_assert(Is<decltype(TLocationData::m_distance), int32> && Is<decltype(TLocationData::m_engineShort), int16> &&
                  Is<decltype(TLocationData::m_engineShort2), int16> && sizeof(TLocationData::m_streetSide) == 4,
              "signed distance, engine shorts and a 32-bit street side");

class LocationRecord : public qortest::PlatformTest {};

// One row per member: a value unlike its reset value, the reset value, and member equality.
struct TMember {
    // Spelled like the member, so that a failure message tells which row broke.
    const char* name;
    // Scalars, texts and byte arrays are overwritten, but the list setters append, so running one
    // twice on the same record doubles its entries.
    std::function<void(TLocationData&)> set;
    std::function<bool(const TLocationData&)> isReset;
    // Compares contents, never addresses, so two records with separate storage can be equal.
    std::function<bool(const TLocationData&, const TLocationData&)> same;
};

// The lambdas capture nothing: member, value and reset value are pasted into their bodies, and #m
// turns the member into the row's name. An argument may hold a comma only inside parentheses.
#define QOR_SCALAR(m, value, reset)                                                                                    \
    TMember { #m, [](TLocationData& r) { r.m = value; }, [](const TLocationData& r) { return r.m == (reset); },        \
              [](const TLocationData& a, const TLocationData& b) { return a.m == b.m; } }
// For true arrays only: sizeof must give the whole member, and std::begin rejects a pointer. The
// setter makes every byte non-zero, and the reset check demands zero in every one, so a Reset that
// clears only part of the array fails.
#define QOR_BYTES(m)                                                                                                   \
    TMember { #m, [](TLocationData& r) { std::memset(r.m, 0x5A, sizeof r.m); },                                        \
              [](const TLocationData& r) { return std::all_of(std::begin(r.m), std::end(r.m), [](auto v) { return v == 0; }); }, \
              [](const TLocationData& a, const TLocationData& b) { return std::memcmp(a.m, b.m, sizeof a.m) == 0; } }
// The adjacent literals join into one UTF-16 text naming the member, for example "text of m_Name
// long enough for the heap". Each text member thus gets a different value, and a copy that mixes
// two of them up is noticed.
#define QOR_TEXT(m)                                                                                                    \
    TMember { #m, [](TLocationData& r) { r.m = pz::StringW(u"text of " #m " long enough for the heap"); },            \
              [](const TLocationData& r) { return r.m.IsEmpty(); },                                                    \
              [](const TLocationData& a, const TLocationData& b) { return a.m.Compare(b.m.GetString()) == 0; } }

// Only the four edges count; the last constructor argument used in the rows below is not compared.
bool SameEnvelope(const pz::Envelope<int>& a, const pz::Envelope<int>& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// One row per member, built on the first call and shared by the tests. Values of the 64-bit
// members need more than 32 bits, so a truncating copy shows: 25ull << 40 would become 0. The
// distance and both coordinates of m_Pos reset to 2147483647, not to zero.
const std::vector<TMember>& Members()
{
    static const std::vector<TMember> members = {
        {"m_Pos", [](TLocationData& r) { r.m_Pos = pz::Vec2<int>(-3, 4); },
         [](const TLocationData& r) { return r.m_Pos.x == 2147483647 && r.m_Pos.y == 2147483647; },
         [](const TLocationData& a, const TLocationData& b) { return a.m_Pos.x == b.m_Pos.x && a.m_Pos.y == b.m_Pos.y; }},
        QOR_SCALAR(m_itemId, 11u, 0u),
        QOR_SCALAR(m_mapDataId, 12u, 0u),
        QOR_SCALAR(m_extraInfoValue1, 13u, 0u),
        QOR_SCALAR(m_extraInfoValue2, 14u, 0u),
        QOR_SCALAR(m_candidateRef, 0x1234567890ull, 0u),
        QOR_SCALAR(m_mapVersion, 15u, 0u),
        QOR_SCALAR(m_engineShort, int16(-16), 0),
        {"m_entranceOffset", [](TLocationData& r) { r.m_entranceOffset[0] = -1, r.m_entranceOffset[1] = 2; },
         [](const TLocationData& r) { return r.m_entranceOffset[0] == 0 && r.m_entranceOffset[1] == 0; },
         [](const TLocationData& a, const TLocationData& b) {
             return a.m_entranceOffset[0] == b.m_entranceOffset[0] && a.m_entranceOffset[1] == b.m_entranceOffset[1];
         }},
        QOR_SCALAR(m_mapCode, 17u, 0u),
        QOR_BYTES(m_matchInfo),
        QOR_SCALAR(m_engineValue1, -18, 0),
        QOR_SCALAR(m_engineValue2, -19, 0),
        QOR_TEXT(m_Name),
        QOR_TEXT(m_nativeName),
        QOR_TEXT(m_englishName),
        QOR_SCALAR(m_distance, -5, 2147483647),
        QOR_SCALAR(m_distanceAux, 21, 0),
        QOR_TEXT(m_encyclopaediaText),
        QOR_SCALAR(m_streetSide, DBReader::ePRLocStreetSide2, DBReader::ePRLocStreetSide0),
        QOR_SCALAR(m_rankLevel, uint8(22), 0),
        QOR_SCALAR(m_kind, uint8(12), 255),
        QOR_SCALAR(m_kindAux, uint8(23), 255),
        QOR_BYTES(m_flags),
        QOR_SCALAR(m_engineShort2, int16(-24), 0),
        QOR_SCALAR(m_engineRef, 25ull << 40, 0u),
        QOR_SCALAR(m_objectType, uint16(2), 32767),
        QOR_SCALAR(m_subcategory, uint16(26), 32767),
        QOR_SCALAR(m_importance, uint8(3), 255),
        QOR_SCALAR(m_iconId, uint16(27), 65535),
        QOR_SCALAR(m_providerId, uint16(28), 65535),
        QOR_SCALAR(m_engineRef2, 29ull << 33, 0u),
        QOR_SCALAR(m_importanceFactor, 0.75, 0.0),
        QOR_SCALAR(m_engineCount, 30, 0),
        {"m_boundingBox", [](TLocationData& r) { r.m_boundingBox = pz::Envelope<int>(1, 2, 3, 4, false); },
         [](const TLocationData& r) { return SameEnvelope(r.m_boundingBox, pz::Envelope<int>()); },
         [](const TLocationData& a, const TLocationData& b) { return SameEnvelope(a.m_boundingBox, b.m_boundingBox); }},
        {"m_auxBoundingBox", [](TLocationData& r) { r.m_auxBoundingBox = pz::Envelope<int>(5, 6, 7, 8, false); },
         [](const TLocationData& r) { return SameEnvelope(r.m_auxBoundingBox, pz::Envelope<int>()); },
         [](const TLocationData& a, const TLocationData& b) { return SameEnvelope(a.m_auxBoundingBox, b.m_auxBoundingBox); }},
        QOR_SCALAR(m_surface1, -(31ll << 35), 0),
        QOR_SCALAR(m_surface2, 32ll << 36, 0),
        {"m_contourIds", [](TLocationData& r) { r.m_contourIds.push_back(33ull << 32 | 7), r.m_contourIds.push_back(34); },
         [](const TLocationData& r) { return r.m_contourIds.empty(); },
         [](const TLocationData& a, const TLocationData& b) {
             // The sizes are compared first because std::equal takes the second range's length on
             // trust and would read past a shorter list.
             return a.m_contourIds.size() == b.m_contourIds.size() &&
                    std::equal(a.m_contourIds.begin(), a.m_contourIds.end(), b.m_contourIds.begin());
         }},
        QOR_TEXT(m_auxText),
        QOR_SCALAR(m_attributeCount, uint16(3), 0),
        {"m_attributes",
         [](TLocationData& r) {
             // The rows are independent: m_attributeCount is set to 3 by its own row while two
             // entries go in here, so a filled record is not meant to be consistent in itself.
             r.m_attributes.push_back(pz::pair<uint32, pz::StringW>(35, pz::StringW(u"first attribute text")));
             r.m_attributes.push_back(pz::pair<uint32, pz::StringW>(36, pz::StringW(u"second attribute text")));
         },
         [](const TLocationData& r) { return r.m_attributes.empty(); },
         [](const TLocationData& a, const TLocationData& b) {
             // Equal sizes are needed before the loop, which indexes both lists with the same i.
             if (a.m_attributes.size() != b.m_attributes.size())
                 return false;
             for (std::size_t i = 0; i < a.m_attributes.size(); ++i)
                 if (a.m_attributes[i].first != b.m_attributes[i].first ||
                     a.m_attributes[i].second.Compare(b.m_attributes[i].second.GetString()) != 0)
                     return false;
             return true;
         }},
        // The record readers' own members.
        QOR_SCALAR(m_placeId, 41u, 0u),
        QOR_SCALAR(m_areaRef, 42u, 0u),
        QOR_SCALAR(m_areaTile, 43u, 0u),
        QOR_SCALAR(m_extentWidth, 44u, 0u),
        QOR_SCALAR(m_extentHeight, 45u, 0u),
        QOR_SCALAR(m_regionKey, 46u, 0u),
        QOR_SCALAR(m_tokenScore, uint8(47), 0),
        QOR_TEXT(m_secondName),
        QOR_TEXT(m_thirdName),
        QOR_TEXT(m_localAdmin),
        QOR_SCALAR(m_language, 2, 0),
        QOR_SCALAR(m_detailLevel, uint8(1), 0),
        QOR_SCALAR(m_namesIncomplete, uint8(1), 0),
        QOR_SCALAR(m_streetResult, uint8(1), 0),
        QOR_SCALAR(m_streetCategory, uint8(48), 0),
        QOR_SCALAR(m_hnSource, uint8(2), 0),
        QOR_SCALAR(m_linkCount, 49u, 0u),
        QOR_SCALAR(m_extraId, 50ull << 34, 0u),
        QOR_SCALAR(m_attribute1, uint16(51), 0),
        QOR_SCALAR(m_attribute2, uint16(52), 0),
        QOR_SCALAR(m_addressLinkRef, 53ull << 40, 0u),
    };
    return members;
}

// Starts from a new record each time and runs each setter once, so two calls give equal records.
// The copy test relies on that to rebuild the source's expected state.
TLocationData Filled()
{
    TLocationData r;
    for (const TMember& m : Members())
        m.set(r);
    return r;
}

TEST_F(LocationRecord, EveryMemberTakesItsResetValueAtConstructionAndReset)
{
    // A new member needs a row in Members() and a matching change of this sum.
    ASSERT_EQ(Members().size(), 42u + 21u) << "the record's members and the record readers' ones";
    const TLocationData fresh;
    TLocationData reset = Filled();
    // Without this check a row whose test value equals its reset value would pass even if Reset
    // left the member alone.
    for (const TMember& m : Members())
        ASSERT_FALSE(m.isReset(reset)) << m.name << ": the test value must differ from the reset value";
    reset.Reset();
    for (const TMember& m : Members()) {
        EXPECT_TRUE(m.isReset(fresh)) << m.name << " after construction";
        EXPECT_TRUE(m.isReset(reset)) << m.name << " after Reset";
    }
}

// Reset has to empty the lists without giving up their buffers, while the texts held by the
// entries must be freed.
TEST_F(LocationRecord, ResetKeepsTheListsStorageAndDestroysTheTexts)
{
    TLocationData r;
    for (uint32 i = 0; i < 1000; ++i) {
        r.m_contourIds.push_back(uint64(i) << 32 | i);
        r.m_attributes.push_back(pz::pair<uint32, pz::StringW>(i, pz::StringW(u"an attribute text on the heap")));
    }
    // Taken before the reset, as the comparison needs the capacity reached by growing to 1000
    // entries.
    const std::size_t contourCapacity = r.m_contourIds.capacity();
    const std::size_t attributeCapacity = r.m_attributes.capacity();
    // Read once both lists are full, so the drop measured afterwards comes from Reset alone. The
    // attribute text has 29 characters and a terminator, 30 units or 60 bytes, hence at least
    // 60000 bytes for the thousand.
    const long before = Mem()->GetCurrentAllocSize();
    r.Reset();
    EXPECT_TRUE(r.m_contourIds.empty());
    EXPECT_TRUE(r.m_attributes.empty());
    EXPECT_EQ(r.m_contourIds.capacity(), contourCapacity);
    EXPECT_EQ(r.m_attributes.capacity(), attributeCapacity);
    // The thousand texts went: at least 30 units of two bytes each.
    EXPECT_GE(before - Mem()->GetCurrentAllocSize(), 1000 * 60);

    // Counting starts after the reset, so only the appends below are measured. Their texts are
    // empty to keep text storage out of the count; a single regrowth of either list would make it
    // non-zero.
    qortest::ScopedHeapFaults counting(qortest::ScopedHeapFaults::CountOnly());
    for (uint32 i = 0; i < 1000; ++i) {
        r.m_contourIds.push_back(i);
        r.m_attributes.push_back(pz::pair<uint32, pz::StringW>(i, pz::StringW()));
    }
    EXPECT_EQ(counting.Requests(), 0u) << "appending 1000 again reuses the storage";
    EXPECT_EQ(r.m_attributes.size(), 1000u);
}

TEST_F(LocationRecord, CopiesAreEqualAndShareNothing)
{
    // Allocated with new so that it can be destroyed while both copies live on.
    TLocationData* source = new TLocationData(Filled());
    TLocationData constructed(*source);
    TLocationData assigned;
    // Gives the target an entry of its own, so assignment must replace the list: appending would
    // leave three attributes instead of two and fail the comparison.
    assigned.m_attributes.push_back(pz::pair<uint32, pz::StringW>(99, pz::StringW(u"overwritten")));
    assigned = *source;
    for (const TMember& m : Members()) {
        EXPECT_TRUE(m.same(constructed, *source)) << m.name << " copy-constructed";
        EXPECT_TRUE(m.same(assigned, *source)) << m.name << " assigned";
    }

    // Changes an existing entry, the list's length and a plain text in one copy, and a list
    // element in the other; a buffer shared with the source would carry a change over.
    constructed.m_attributes[0].second.SetString(u"changed");
    constructed.m_attributes.push_back(pz::pair<uint32, pz::StringW>(37, pz::StringW(u"added")));
    constructed.m_Name.SetString(u"changed name");
    assigned.m_contourIds[0] = 0;
    // Built afresh, so it shows what the source held before the copies were altered.
    const TLocationData untouched = Filled();
    for (const TMember& m : Members())
        EXPECT_TRUE(m.same(*source, untouched)) << m.name << " of the source";

    // The copies stand alone once the source is gone (AddressSanitizer sees any shared block).
    delete source;
    // Entry 1 is read here because entry 0 of this copy was changed above; the assigned copy still
    // has its original entry 0.
    EXPECT_EQ(std::u16string(constructed.m_attributes[1].second.GetString()), u"second attribute text");
    EXPECT_EQ(std::u16string(assigned.m_attributes[0].second.GetString()), u"first attribute text");
    EXPECT_EQ(std::u16string(assigned.m_encyclopaediaText.GetString()),
              u"text of m_encyclopaediaText long enough for the heap");
}

// CompareLocations answers whether the first record comes strictly before the second, which is
// what a sort predicate must do.
TEST_F(LocationRecord, CompareLocationsOrdersBySignedDistance)
{
    // The pair -5 and 3 fails under an unsigned comparison, where -5 would become 4294967291.
    // Equal distances must give false both ways, as strict ordering requires. The last two cases
    // put a record with the reset distance, 2147483647, behind one at 0.
    const struct {
        int32 a, b;
        bool less;
    } cases[] = {{-5, 3, true}, {3, -5, false}, {7, 7, false}, {2147483647, 0, false}, {0, 2147483647, true}};
    for (const auto& c : cases) {
        TLocationData a, b;
        a.m_distance = c.a;
        b.m_distance = c.b;
        EXPECT_EQ(CompareLocations(a, b), c.less) << c.a << " < " << c.b;
    }
}

} // namespace
} // namespace LocationData_test
