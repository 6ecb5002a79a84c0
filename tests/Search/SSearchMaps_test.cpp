/*
 * Builds location index maps in memory and checks how the map list orders them, loads one and
 * reads its index. The fixture encodes regions into a fake storage, puts an engine over it and a
 * CSSearchMaps over the engine. CollectFiles has to fill and sort the list before Load can select
 * a slot, and the section, hash and kind queries then answer for the selected map. Failures show
 * up as a false result, in some cases with an error number left in the engine. Two plain tests
 * cover the static key and bit position functions, and another covers the reset of a Candidate.
 */
#include "support/CaptureLog.h"
#include "support/LocationHeadSamples.h"
#include "support/LocationIndexTestSupport.h"
#include "support/PlatformFixture.h"

#include <MapWriter/LocationHeadWriter.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchMaps.h>

#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace SSearchMaps_test {

using qortest::ELocMapKind;
using qortest::LocationIndexMap;

// Regions of a world map of the kind (version 1 plain, 2 narrow hash, 3 wide hash and 64-bit
// offsets), an engine over them and its map list.
class SearchMaps : public qortest::PlatformTest {
protected:
    // The list was built with a pointer to the engine and the engine with a pointer to the map's
    // tools, so each goes before what it points to, and the platform goes last.
    void TearDown() override
    {
        m_Maps.reset();
        m_Engine.reset();
        m_Map.reset();
        PlatformTest::TearDown();
    }
    // Replaces the map, engine and list as a whole. References returned by an earlier call, and
    // anything taken from the old engine, are dangling afterwards.
    CSSearchMaps& Install(ELocMapKind kind, const std::vector<LocationIndexMap::TRegion>& regions)
    {
        m_Maps.reset();
        m_Engine.reset();
        m_Map.reset(); // one fake storage at a time
        m_Map.reset(new LocationIndexMap);
        EXPECT_TRUE(m_Map->Create(kind, {}, 16));
        EXPECT_TRUE(m_Map->PutRegions(regions));
        m_Engine.reset(new CSSearchEngine(&m_Map->Tools(), nullptr, nullptr, nullptr));
        m_Maps.reset(new CSSearchMaps(m_Engine.get()));
        return *m_Maps;
    }
    // One region holding the index over a world map of the kind, loaded.
    CSSearchMaps& InstallOne(ELocMapKind kind, mapwriter::TLocIndexDesc index)
    {
        // The kind fixes the head's format and overrides what the caller set: ePlainKeys gives
        // version 1, eKeyLengths version 2, and eSplit version 3 with 64-bit offsets and a wide
        // hash.
        index.version = kind == ELocMapKind::ePlainKeys ? 1 : kind == ELocMapKind::eKeyLengths ? 2 : 3;
        index.offsets64 = index.wideHash = kind == ELocMapKind::eSplit;
        LocationIndexMap::TRegion region;
        region.location = mapwriter::EncodeLocIndex(index);
        EXPECT_FALSE(region.location.empty());
        CSSearchMaps& maps = Install(kind, {region});
        EXPECT_TRUE(maps.CollectFiles(pz::Vec2<int>(0, 0)));
        EXPECT_TRUE(maps.Load(0));
        return maps;
    }
    // Gives a region with these bounds and a version 2 index that is otherwise left at its
    // defaults. Tests that need sections or a hash table replace the location bytes afterwards.
    static LocationIndexMap::TRegion Region(int x1, int y1, int x2, int y2)
    {
        mapwriter::TLocIndexDesc index;
        index.version = 2;
        LocationIndexMap::TRegion r;
        r.x1 = x1;
        r.y1 = y1;
        r.x2 = x2;
        r.y2 = y2;
        r.location = mapwriter::EncodeLocIndex(index);
        return r;
    }
    // The envelopes of the map list in its order.
    std::vector<int> OrderOfLefts() const
    {
        // After sorting, a list slot is no longer a region number, so each head is looked up
        // through the slot's m_locIndex and its left edge serves as the region's name.
        std::vector<int> lefts;
        for (uint32 i = 0; i < m_Maps->GetCount(); ++i)
            lefts.push_back(m_Map->Reader().LocHeader(m_Maps->GetMapFile(i).m_locIndex)->m_Envelope.left);
        return lefts;
    }

    // Members are destroyed in reverse order of declaration, so this order also takes down the
    // list before the engine and the engine before the map.
    std::unique_ptr<LocationIndexMap> m_Map;
    std::unique_ptr<CSSearchEngine> m_Engine;
    std::unique_ptr<CSSearchMaps> m_Maps;
};

TEST(MapSortKey, InsideOutsideAndEdges)
{
    const pz::Envelope<int> box(0, 0, 100, 50, false);
    const pz::Vec2<int> centre(50, 25);
    // The keys of maps that do not hold the position start here, and the keys of those that do are
    // held below it, so any containing map sorts before any other.
    const uint32 outside = 0x7FFFFFFFu;
    struct Case {
        const char* name;
        pz::Envelope<int> envelope;
        pz::Vec2<int> position;
        uint32 key;
    };
    // A map holding the position gets width + height + the Manhattan distance to its centre. For
    // (10, 40) in the 100 by 50 box that is 150 + 40 + 15 = 205. The left and top edges belong to
    // the box, the right and bottom edges do not, so adjoining maps do not both claim a position
    // on their shared edge.
    const Case cases[] = {
        {"centre", box, centre, 150},
        {"left and top edges inside", box, {0, 0}, 150 + 50 + 25},
        {"Manhattan distance", box, {10, 40}, 150 + 40 + 15},
        {"right edge outside", box, {100, 25}, 0},
        {"bottom edge outside", box, {50, 50}, 0},
        {"reversed envelope normalised", pz::Envelope<int>(100, 50, 0, 0, false), {10, 40}, 150 + 40 + 15},
        {"outside by the centre distance", box, {50, 125}, 0},
        // Width + height alone is 2^33 - 2 here: a 32-bit sum wraps to a small key.
        // 0: outside, the key is FastDistance to the centre after the inside keys.
        {"world-size map held below the outside keys", pz::Envelope<int>(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, false),
         {0, 0}, outside - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The distance is added in unsigned arithmetic, since the sum goes beyond the largest
        // signed value. The centre is that of the 100 by 50 box, so a row with key 0 has to use
        // that box.
        const uint32 want = c.key ? c.key : outside + uint32(c.position.FastDistance(centre));
        EXPECT_EQ(CSSearchMaps::MapSortKey(c.envelope, c.position), want);
    }
}

TEST_F(SearchMaps, CollectFilesOrdersInsideMapsBySizeThenOutsideByDistance)
{
    // Lefts name the regions: 0 big, 1 small, 5000 far away, 1200 near outside; 4 and 5 are of one
    // size, 5's centre nearer the position.
    CSSearchMaps& maps = Install(ELocMapKind::eKeyLengths,
                                 {Region(0, 0, 1000, 1000), Region(1, 400, 201, 600), Region(5000, 5000, 5100, 5100),
                                  Region(1200, 500, 1300, 600), Region(4, 0, 304, 800), Region(5, 100, 305, 900)});
    // Keys at (150, 500), as size plus distance to the centre: left 1 has 400 + 49 = 449, left 5
    // has 1100 + 5 = 1105, left 4 has 1100 + 104 = 1204 and left 0 has 2000 + 350 = 2350. Lefts
    // 1200 and 5000 do not hold the position and follow by distance.
    ASSERT_TRUE(maps.CollectFiles(pz::Vec2<int>(150, 500)));
    EXPECT_EQ(OrderOfLefts(), (std::vector<int>{1, 5, 4, 0, 1200, 5000}));
    for (uint32 i = 0; i < maps.GetCount(); ++i) {
        const CSSearchMaps::TMapFile& file = maps.GetMapFile(i);
        EXPECT_EQ(file.m_regionBase, 0u);
        EXPECT_EQ(file.m_tokensFound, 0u);
        EXPECT_EQ(file.m_wordsFound, 0u);
        EXPECT_TRUE(file.m_name.IsEmpty());
    }
    EXPECT_EQ(m_Engine->m_error, 0);
}

TEST_F(SearchMaps, CollectFilesWithOneMapOrNone)
{
    CSSearchMaps& one = Install(ELocMapKind::eKeyLengths, {Region(5000, 5000, 5100, 5100)});
    ASSERT_TRUE(one.CollectFiles(pz::Vec2<int>(0, 0)));
    ASSERT_EQ(one.GetCount(), 1u);
    // The key is filled in even when there is no second map to sort against.
    EXPECT_EQ(one.GetMapFile(0).m_sortKey, CSSearchMaps::MapSortKey(pz::Envelope<int>(5000, 5000, 5100, 5100, false), {0, 0}));

    qortest::ScopedCaptureLog log;
    // This Install destroys the list that one refers to, so one must not be used from here on.
    CSSearchMaps& none = Install(ELocMapKind::eKeyLengths, {});
    EXPECT_FALSE(none.CollectFiles(pz::Vec2<int>(0, 0)));
    EXPECT_EQ(none.GetCount(), 0u);
    EXPECT_EQ(m_Engine->m_error, 10);
    const std::vector<qortest::LogLine> lines = log.Matching("<Search><");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("> No valid target maps, search aborted"), std::string::npos);
    EXPECT_EQ(lines[0].level, pz::Log::eError);
    // With an empty list slot 0 does not exist, and Load reports that by its result.
    EXPECT_FALSE(none.Load(0));
}

TEST_F(SearchMaps, LoadSetsTheCurrentMapAndItsHashTable)
{
    struct Case {
        const char* name;
        ELocMapKind kind;
        uint32 version;
        bool wide;
    };
    const Case cases[] = {
        {"narrow entries", ELocMapKind::eKeyLengths, 2, false},
        {"wide entries", ELocMapKind::eSplit, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<LocationIndexMap::TRegion> regions(2);
        for (uint32 r = 0; r < 2; ++r) {
            mapwriter::TLocIndexDesc index;
            index.version = c.version;
            index.offsets64 = c.wide;
            index.wideHash = c.wide;
            index.sections = {{1, 2, 3}};
            index.hash.assign(10 + r, 0);
            const uint32 bounds[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
            std::copy(bounds, bounds + 9, index.kindBounds);
            // Region 1 then has the bounds 2, 2, 3 and so on, still in order and inside its table
            // of 11 entries, so Load leaves them as stored.
            index.kindBounds[0] = 1 + r; // tells the regions apart
            // Region 0 spans x from 0 to 50 and region 1 from 100 to 250, so the position (10, 10)
            // lies in region 0 alone, which puts it in slot 0.
            regions[r] = Region(r * 100, 0, r * 100 + 50 + r * 100, 50);
            regions[r].location = mapwriter::EncodeLocIndex(index);
        }
        CSSearchMaps& maps = Install(c.kind, regions);
        EXPECT_EQ(maps.GetSelected(), -1);
        EXPECT_EQ(maps.GetLocTile(), nullptr);
        ASSERT_TRUE(maps.CollectFiles(pz::Vec2<int>(10, 10))); // region 0 first
        // Slot 1 is loaded before slot 0, so the second round shows that Load replaces the state
        // of the map selected before.
        for (int slot : {1, 0}) {
            ASSERT_TRUE(maps.Load(slot));
            const uint32 head = maps.GetMapFile(uint32(slot)).m_locIndex;
            const uint32 r = uint32(m_Map->Reader().LocHeader(head)->m_Envelope.left / 100);
            EXPECT_EQ(r, uint32(slot)); // region 0 holds the position
            EXPECT_EQ(maps.GetSelectedSlot(), slot);
            EXPECT_EQ(maps.GetSelected(), int(head));
            EXPECT_EQ(m_Map->Tools().GetCurrentMapNumber(), head);
            EXPECT_EQ(maps.GetLocTile(), m_Map->Reader().LocHeader(head));
            // The count is one more than the stored entries: 10 entries give 11.
            EXPECT_EQ(maps.GetLsdHashCount(), 10 + r + 1);
            EXPECT_EQ(maps.GetKindBounds()[0], 1 + r);
            // One slot per entry, 4 or 8 bytes each.
            EXPECT_EQ(maps.GetMainHashSizeForCurrentMap(), 10 + r);
        }
        EXPECT_EQ(m_Map->Tools().LocIndexReader(), m_Map->Tools().GetReaderPtr());
    }
}

TEST_F(SearchMaps, KindOfAHashIndex)
{
    // Ends of kinds 1, 2, 3, 4, 7, 5, 6, 8 and the start of kind 10.
    mapwriter::TLocIndexDesc index;
    index.hash.assign(100, 0);
    const uint32 bounds[9] = {10, 20, 30, 40, 50, 60, 70, 80, 90};
    std::copy(bounds, bounds + 9, index.kindBounds);
    CSSearchMaps& maps = InstallOne(ELocMapKind::eKeyLengths, index);
    struct Case {
        uint32 hash;
        uint8 kind;
    };
    // A bound is the first hash index that no longer belongs to its kind, so 9 is kind 1 and 10 is
    // kind 2. Kind 7 is stored between 4 and 5, hence 40 gives 7 and 50 gives 5. Kind 9 has no
    // bound of its own: it is what lies between the end of kind 8 at 80 and the start of kind 10
    // at 90.
    const Case cases[] = {{0, 1},  {9, 1},  {10, 2}, {29, 3}, {30, 4}, {40, 7}, {50, 5},
                          {60, 6}, {70, 8}, {80, 9}, {89, 9}, {90, 10}, {99, 10}};
    for (const Case& c : cases)
        EXPECT_EQ(maps.GetIndexKind(c.hash), c.kind) << c.hash;

    // A start of 0 is read as absent and not as a position. Otherwise hash index 0 would already
    // be kind 10; instead kind 9 runs on to the end of the table.
    index.kindBounds[8] = 0; // no kind 10
    // Installing again destroys the list behind maps, so the checks go on with the new reference.
    CSSearchMaps& without = InstallOne(ELocMapKind::eKeyLengths, index);
    EXPECT_EQ(without.GetIndexKind(99), 9);
    EXPECT_EQ(without.GetIndexKind(0), 1);
}

TEST_F(SearchMaps, LoadHoldsKindBoundsInOrderAndInsideTheTable)
{
    struct Case {
        const char* name;
        uint32 version;
        uint32 entries; // hash entries, 0 none
        uint32 stored[9];
        uint32 held[9];
        uint8 lastKind; // of the last hash index
    };
    // Load raises a bound that is below the one before it, then holds it to the entry count plus
    // one if there is a table. In the reversed row 20 becomes 50, 10 becomes 60, 0 becomes 70 and
    // the final 30 becomes 80. A 0 is left alone in the ninth place, where it means that there is
    // no kind 10.
    const Case cases[] = {
        {"sound bounds unchanged", 2, 100, {10, 20, 30, 40, 50, 60, 70, 80, 90}, {10, 20, 30, 40, 50, 60, 70, 80, 90}, 10},
        {"reversed bounds raised", 2, 100, {50, 20, 60, 10, 70, 0, 80, 80, 30}, {50, 50, 60, 60, 70, 70, 80, 80, 80}, 10},
        // To one past the last hash index, which keeps its stored kind (7: below the end of 7).
        {"bounds past the table lowered", 2, 40, {10, 20, 30, 40, 50, 60, 70, 80, 90}, {10, 20, 30, 40, 41, 41, 41, 41, 41}, 7},
        {"kind 10 start 0 stays", 2, 100, {10, 20, 30, 40, 50, 60, 70, 80, 0}, {10, 20, 30, 40, 50, 60, 70, 80, 0}, 9},
        {"no table: only the order", 2, 0, {10, 20, 900, 40, 50, 60, 70, 80, 5}, {10, 20, 900, 900, 900, 900, 900, 900, 900}, 0},
        {"version 1 stores eight", 1, 0, {10, 20, 30, 40, 50, 60, 70, 80, 90}, {10, 20, 30, 40, 50, 60, 70, 80, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mapwriter::TLocIndexDesc index;
        index.version = c.version;
        index.hash.assign(c.entries, 0);
        std::copy(c.stored, c.stored + 9, index.kindBounds);
        CSSearchMaps& maps = InstallOne(c.version == 1 ? ELocMapKind::ePlainKeys : ELocMapKind::eKeyLengths, index);
        EXPECT_EQ(std::vector<uint32>(maps.GetKindBounds(), maps.GetKindBounds() + 9),
                  std::vector<uint32>(c.held, c.held + 9));
        EXPECT_EQ(maps.GetLsdHashCount(), c.entries + 1);
        if (c.entries) {
            // In the reversed row hash index 100 is past the ninth bound of 80 and so is kind 10.
            // With a ninth bound of 0 the same index stays kind 9.
            EXPECT_EQ(maps.GetIndexKind(c.entries), c.lastKind);
        }
    }
}

TEST_F(SearchMaps, ReadMainIndexStaysInsideItsSection)
{
    mapwriter::TLocIndexDesc index;
    index.sections = {{1, 2, 3, 4}, {5, 6}, {7, 8, 9}};
    index.hash = {0x11};
    index.records = {0xEE, 0xEE, 0xEE, 0xEE};
    CSSearchMaps& maps = InstallOne(ELocMapKind::eKeyLengths, index);
    struct Case {
        const char* name;
        uint32 section;
        uint64 offset, size;
        bool read;
        int32 error;
        std::vector<uint8_t> bytes;
    };
    // The sections lie back to back, starting at 0, 4 and 6. In the wrapping row 2^32 - 4 plus the
    // start 4 is 2^32, which in 32 bits is 0 and would return the bytes 1 and 2 of section 0. A
    // section number past the count fails without an error, while a bad range or an empty read
    // sets error 12.
    const Case cases[] = {
        {"first section", 0, 1, 3, true, 0, {2, 3, 4}},
        {"later section", 2, 0, 3, true, 0, {7, 8, 9}},
        {"section equal to the count", 3, 0, 1, false, 0, {}},
        {"read past its section", 1, 1, 2, false, 12, {}},
        {"offset past its section", 1, 3, 0, false, 12, {}},
        // In 32 bits offset + start wraps back into section 0.
        {"offset wrapping 32 bits", 1, 0x100000000ull - 4, 2, false, 12, {}},
        {"nothing to read", 0, 4, 0, false, 12, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one engine, so an error left by one row must not be taken for the result
        // of the next.
        m_Engine->m_error = 0;
        std::vector<uint8_t> buffer(8, 0xAA);
        EXPECT_EQ(maps.ReadMainIndex(c.section, c.offset, c.size, buffer.data()), c.read);
        EXPECT_EQ(m_Engine->m_error, c.error);
        if (c.read) {
            EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + long(c.size)), c.bytes);
        }
    }
}

TEST_F(SearchMaps, ReadMainIndexRefusesSectionsAVersion2HeadDidNotStore)
{
    mapwriter::TLocIndexDesc index;
    // Each section holds its own number twice, so the byte read back tells which section it came
    // from. Sections 0 to 8 can be read from a version 2 head; section 9 is refused with error 12
    // although the description lists eleven.
    for (uint8_t s = 0; s < 11; ++s)
        index.sections.push_back({s, s});
    CSSearchMaps& maps = InstallOne(ELocMapKind::eKeyLengths, index);
    uint8_t buffer[2] = {};
    ASSERT_TRUE(maps.ReadMainIndex(8, 0, 2, buffer));
    EXPECT_EQ(buffer[1], 8);
    EXPECT_FALSE(maps.ReadMainIndex(9, 0, 2, buffer));
    EXPECT_EQ(m_Engine->m_error, 12);
}

TEST_F(SearchMaps, ReadLsdHashInfo)
{
    struct Case {
        const char* name;
        ELocMapKind kind;
        uint32 version;
        bool wide;
    };
    const Case cases[] = {
        {"narrow", ELocMapKind::eKeyLengths, 2, false},
        {"wide", ELocMapKind::eSplit, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mapwriter::TLocIndexDesc index;
        index.version = c.version;
        index.offsets64 = c.wide;
        index.wideHash = c.wide;
        index.sections = {{1}};
        // The second value has its top bit set, so it would come back wrong if a narrow entry were
        // sign-extended. The third needs more than 32 bits in the wide table, so a cut to 4 bytes
        // would show.
        index.hash = {0x10, 0xFFFFFFF0u, c.wide ? 0x123456789ull : 0x89ull};
        index.records = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}; // behind the table
        CSSearchMaps& maps = InstallOne(c.kind, index);
        for (uint32 h = 0; h < 3; ++h) {
            uint64 offset = 7;
            EXPECT_TRUE(maps.ReadLsdHashInfo(h, offset, c.wide));
            EXPECT_EQ(offset, index.hash[h]); // zero-extended when narrow
        }
        // Entry 3 would start in the record bytes right behind the table, so the refusal has to
        // come from the entry count. Index 0xFFFFFFFF would become 0 if one were added to it in 32
        // bits. In both cases the offset keeps its 7 and no error is set, unlike a bad range in
        // ReadMainIndex.
        uint64 offset = 7;
        EXPECT_FALSE(maps.ReadLsdHashInfo(3, offset, c.wide));
        EXPECT_FALSE(maps.ReadLsdHashInfo(0xFFFFFFFFu, offset, c.wide));
        EXPECT_EQ(offset, 7u);
        EXPECT_EQ(m_Engine->m_error, 0);
    }
}

TEST_F(SearchMaps, EnvelopeAndCompressionFlags)
{
    struct Case {
        uint8_t main, fuzzy;
        bool mainSet, fuzzySet;
    };
    // A flag counts as set when its byte is exactly 1; other nonzero values such as 2 and 0xFF
    // read as not compressed.
    const Case cases[] = {{1, 0, true, false}, {0, 1, false, true}, {2, 0xFF, false, false}};
    for (const Case& c : cases) {
        mapwriter::TLocIndexDesc index;
        index.offsets64 = true;
        index.mainCompressed = c.main;
        index.fuzzyCompressed = c.fuzzy;
        LocationIndexMap::TRegion region = Region(-50, 20, 70, 90);
        region.location = mapwriter::EncodeLocIndex(index);
        CSSearchMaps& maps = Install(ELocMapKind::eSplit, {region});
        ASSERT_TRUE(maps.CollectFiles(pz::Vec2<int>(0, 0)));
        ASSERT_TRUE(maps.Load(0));
        EXPECT_EQ(maps.IsBitCompressed_MainLocData(), c.mainSet) << int(c.main);
        EXPECT_EQ(maps.IsBitCompressed_FuzzyLocData(), c.fuzzySet) << int(c.fuzzy);
        EXPECT_EQ(maps.GetMapEnvelope(), m_Map->Reader().LocHeader(0)->m_Envelope);
        // The literal edges are checked as well, because the comparison above would also hold if
        // the head itself had stored wrong values.
        EXPECT_EQ(maps.GetMapEnvelope().left, -50);
        EXPECT_EQ(maps.GetMapEnvelope().right, 70);
    }
    // A version-2 head has no flags.
    mapwriter::TLocIndexDesc index;
    index.mainCompressed = 1;
    index.version = 2;
    EXPECT_FALSE(InstallOne(ELocMapKind::eKeyLengths, index).IsBitCompressed_MainLocData());
}

TEST(LocIndexType, KindsToBitPositions)
{
    // The positions go up in steps of 6 from kind 1 at 0 to kind 10 at 42. Kinds 5, 6 and 7 share
    // 24, and kind 0 as well as values above 10 fall back to 42.
    const uint32 want[11] = {42, 0, 6, 12, 18, 24, 24, 24, 30, 36, 42};
    for (uint8 kind = 0; kind <= 10; ++kind)
        EXPECT_EQ(CSSearchMaps::LocIndexType(kind), want[kind]) << int(kind);
    EXPECT_EQ(CSSearchMaps::LocIndexType(255), 42u);
}

TEST(Candidate, ResetKeepsTheBitsItDoesNotOwn)
{
    Candidate c;
    c.m_mapIndex = 3;
    c.m_recordId = 0x123456789ull;
    c.m_kind = 6;
    c.m_auxTokenMask = c.m_tokenMask = c.m_objectTokenMask = c.m_requiredTokenHits = c.m_missingTokenMask = 0xFFFFFFFFu;
    c.m_hasRequiredTokens = c.m_partialHit = c.m_inexactHit = c.m_maskContained = c.m_maskHasGaps = 1;
    c.m_hitCount = c.m_exactHitCount = c.m_hnHitCount = c.m_extraHitCount = 0x7F;
    // Two of the four Kept bits beside the counts are set and two are left at 0, so the checks
    // below show that Reset neither clears nor sets them.
    c.m_hitCountKept = 1;
    c.m_hnHitCountKept = 1;
    c.m_classRank = 3;
    c.m_classRankKept = 0x2A;
    c.m_distance = 9;
    c.m_distanceBonus = 15000;
    c.Reset();
    // A fresh candidate has a zero m_classRankKept, so the 0x2A found after Reset can only be the
    // value assigned above.
    const Candidate zero;
    EXPECT_EQ(c.m_mapIndex, 0u);
    EXPECT_EQ(c.m_recordId, 0u);
    EXPECT_EQ(c.m_kind, 0u);
    EXPECT_EQ(c.m_auxTokenMask | c.m_tokenMask | c.m_objectTokenMask | c.m_requiredTokenHits | c.m_missingTokenMask, 0u);
    EXPECT_EQ(c.m_hasRequiredTokens | c.m_partialHit | c.m_inexactHit | c.m_maskContained | c.m_maskHasGaps, 0);
    EXPECT_EQ(c.m_hitCount | c.m_exactHitCount | c.m_hnHitCount | c.m_extraHitCount | c.m_classRank, 0);
    EXPECT_EQ(c.m_distance | c.m_distanceBonus, 0u);
    EXPECT_EQ(c.m_hitCountKept, 1);
    EXPECT_EQ(c.m_exactHitCountKept, 0);
    EXPECT_EQ(c.m_hnHitCountKept, 1);
    EXPECT_EQ(c.m_extraHitCountKept, 0);
    EXPECT_EQ(c.m_classRankKept, 0x2A);
    EXPECT_EQ(zero.m_classRankKept, 0);
}

// Heads of versions 2 and 3 by the head builder, read back by meaning.
TEST_F(SearchMaps, GoldenHeadsReadBackByMeaning)
{
    for (const bool v3 : {false, true}) {
        SCOPED_TRACE(v3 ? "version 3" : "version 2");
        mapwriter::TLocIndexDesc index;
        index.version = v3 ? 3 : 2;
        index.offsets64 = v3;
        index.wideHash = v3;
        index.blocks = qortest::SampleLocHead(v3);
        index.sections = {{1, 2, 3, 4, 5}, {6, 7}};
        index.hash = {1, 2, 3};
        index.placeCount = 77;
        // The kind bounds are far beyond the three hash entries. The field checks read them from
        // the head before Load, which would hold them to 4.
        for (uint32 i = 0; i < 9; ++i)
            index.kindBounds[i] = 100 + i;
        index.mainCompressed = 1;
        index.fuzzyCompressed = 2;
        index.records = {9, 9, 9};
        index.strings = {'a', 'b', 0};
        LocationIndexMap::TRegion region = Region(10, 20, 30, 40);
        region.location = mapwriter::EncodeLocIndex(index);
        CSSearchMaps& maps = Install(v3 ? ELocMapKind::eSplit : ELocMapKind::eKeyLengths, {region});
        const DBReader::TLocationHead& h = *m_Map->Reader().LocHeader(0);
        // Three hash entries take 8 bytes each in the wide table and 4 bytes each in the narrow
        // one.
        const uint32 hashBytes = v3 ? 24 : 12;
        // Blocks 1, 2 (3, 4 in version 3) and 6 of the sample come before the sections.
        const uint64 before = v3 ? 10 + 1 + 2 + 3 + 4 : 10 + 20 + 1 + 2 + 3 + 4;
        const uint64 headBytes = mapwriter::EncodeLocIndexHead(index).size();
        struct Field {
            const char* name;
            uint64 got, want;
        };
        // The records follow the head, the leading blocks, the 7 section bytes and the hash table:
        // head + 20 + 7 + 24 in version 3 and head + 40 + 7 + 12 in version 2. The compression
        // bytes given above read as 0 in version 2, whose head does not store them.
        const Field fields[] = {
            {"map number", locindex::MapNumber(h), 0},
            {"section count", locindex::SectionCount(h), 2},
            {"section 0 offset", locindex::SectionOffset(h, 0), 0},
            {"section 1 offset", locindex::SectionOffset(h, 1), 5},
            {"section 0 size", locindex::SectionSize(h, 0), 5},
            {"section 1 size", locindex::SectionSize(h, 1), 2},
            {"hash table bytes", locindex::HashTableBytes(h), hashBytes},
            {"place count", locindex::PlaceCount(h), 77},
            {"kind 1 end", locindex::KindBound(h, 0), 100},
            {"kind 8 end", locindex::KindBound(h, 7), 107},
            {"kind 10 start", locindex::KindBound(h, 8), 108},
            {"main compression", locindex::MainDataCompression(h), v3 ? 1u : 0u},
            {"fuzzy compression", locindex::FuzzyDataCompression(h), v3 ? 2u : 0u},
            {"records start", locindex::RecordsStart(h), headBytes + before + 7 + hashBytes},
            {"records size", locindex::RecordsSize(h), 3},
            {"tail value", h.m_TailValue, 0},
        };
        for (const Field& f : fields)
            EXPECT_EQ(f.got, f.want) << f.name;
        EXPECT_EQ(locindex::Envelope(h), pz::Envelope<int>(10, 20, 30, 40, true));

        // And through the map access: sections, hash entries, records and strings.
        ASSERT_TRUE(maps.CollectFiles(pz::Vec2<int>(15, 25)));
        ASSERT_TRUE(maps.Load(0));
        uint8_t bytes[3] = {};
        // The offset counts from the start of the section, so offset 0 of section 1 gives 6, the
        // first byte after the five of section 0.
        ASSERT_TRUE(maps.ReadMainIndex(1, 0, 2, bytes));
        EXPECT_EQ(bytes[0], 6);
        uint64 offset = 0;
        ASSERT_TRUE(maps.ReadLsdHashInfo(2, offset, v3));
        EXPECT_EQ(offset, 3u);
        DBReader::CDBReader& reader = m_Map->Reader();
        const DBReader::TReaderCustomization& custom = m_Map->Tools().GetCustomization();
        // Data type 6 reads the records and 16 the strings, both from an offset within their own
        // block, and the result is the number of bytes read. The last byte was still 0 before this
        // read, so finding 9 there shows that all three arrived.
        ASSERT_EQ(reader.ReadMapData(0, 0, bytes, 3, DBReader::TMapDataTypes(6), custom, nullptr), 3);
        EXPECT_EQ(bytes[2], 9);
        ASSERT_EQ(reader.ReadMapData(0, 0, bytes, 3, DBReader::TMapDataTypes(16), custom, nullptr), 3);
        EXPECT_EQ(bytes[1], 'b');
    }
}

} // namespace SSearchMaps_test
} // namespace
