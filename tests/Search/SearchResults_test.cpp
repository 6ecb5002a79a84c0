/*
 * Checks the search result list through its records, its one shared cursor and the passes that
 * thin the list. The tests fill m_locations directly, by Fill or by hand, run an operation and
 * read back what remains, mostly by the place number stored in m_itemId. GetItem points the cursor
 * at a record and returns the cursor, so addresses are compared as well as values. Two tests
 * refuse a heap allocation on purpose, to pin what a copy or a duplicate pass leaves behind when
 * storage runs out.
 */
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include <DBTools/WGS84Utils.h>
#include <Search/LocationEngine.h>

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {
namespace SearchResults_test {

// The cursor is a view of one pointer behind its table of slots, and can never become a base.
static_assert(std::is_final<CSearchResults::ItemPOI>::value, "the cursor is never a base");
static_assert(sizeof(CSearchResults::ItemPOI) == 2 * sizeof(void*), "the table and m_pLocation only");

class SearchResultList : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_owned.reset(new CSearchResults);
    }
    // The list lives on the platform's heap: it goes before the platform stops.
    void TearDown() override
    {
        m_owned.reset();
        PlatformTest::TearDown();
    }
    // The defaults make a record given by name alone a street (kind 255) of rank 1 at 100 m. Rank
    // 1 matters: a nearer duplicate replaces the first only when that first has rank 0, so such
    // cases spell out all five values.
    struct Rec {
        Rec(std::u16string n, uint8 k = 255, pz::Vec2<int> p = pz::Vec2<int>(), uint8 r = 1, int32 d = 100)
            : name(std::move(n)), kind(k), pos(p), rank(r), distance(d)
        {
        }
        std::u16string name;
        uint8 kind;
        pz::Vec2<int> pos;
        uint8 rank;
        int32 distance;
    };
    // Records in the order given; each carries its 1-based place in m_itemId.
    void Fill(const std::vector<Rec>& recs)
    {
        m_owned->Clear();
        for (const Rec& r : recs) {
            TLocationData d;
            d.m_Name = pz::StringW(r.name.c_str());
            d.m_kind = r.kind;
            d.m_Pos = r.pos;
            d.m_rankLevel = r.rank;
            d.m_distance = r.distance;
            // The number is taken before the push, so the first record gets 0 + 1 = 1. It travels
            // with the record, so Ids shows which of several equal names survived and in what
            // order.
            d.m_itemId = uint32(m_owned->m_locations.size() + 1);
            m_owned->m_locations.push_back(d);
        }
    }
    std::vector<uint32> Ids() const
    {
        std::vector<uint32> ids;
        for (const TLocationData& d : m_owned->m_locations)
            ids.push_back(d.m_itemId);
        return ids;
    }
    // A point due north of the origin whose flat distance from it is metres.
    static pz::Vec2<int> North(unsigned metres)
    {
        // Tries 28 to 30 units per metre, so 800 m scans y from 22400 to 23999 and takes the first
        // whose distance is exactly 800. A request for 0 m has an empty range and ends in the
        // failure below.
        for (int y = int(metres * 28); y < int(metres * 30); ++y)
            if (CWGS84Utils::GetDistMFromWGS84(pz::Vec2<int>(0, 0), pz::Vec2<int>(0, y)) == metres)
                return pz::Vec2<int>(0, y);
        ADD_FAILURE() << "no point at " << metres << " m";
        return pz::Vec2<int>(0, 0);
    }

    std::unique_ptr<CSearchResults> m_owned;
    CWGS84Utils m_wgs84;
};

TEST_F(SearchResultList, CursorReadsTheRecordItDesignates)
{
    EXPECT_EQ(m_owned->m_cursor.m_pLocation, nullptr);
    EXPECT_EQ(m_owned->GetCount(), 0u);

    TLocationData d;
    d.m_mapVersion = 42;
    // The id needs more than 32 bits; cut to 32 it would read back as 7.
    d.m_contourIds.push_back(0x500000007ull);
    d.m_contourIds.push_back(9);
    d.m_boundingBox = pz::Envelope<int>(1, 2, 3, 4, false);
    d.m_auxBoundingBox = pz::Envelope<int>(-5, -6, -7, -8, false);
    d.m_importanceFactor = 0.25;
    d.m_attributes.push_back(pz::pair<uint32, pz::StringW>(7, pz::StringW(u"phone")));
    d.m_attributeCount = 3; // the stored counter, not the number of pairs
    m_owned->m_locations.push_back(TLocationData());
    m_owned->m_locations.push_back(d);
    ASSERT_EQ(m_owned->GetCount(), 2u);

    // The list has one cursor, which GetItem retargets and returns. A reference from an earlier
    // call thus follows the latest one, so finish with one record before asking for the next.
    const CSearchResults::ItemPOI& item = m_owned->GetItem(1);
    EXPECT_EQ(&item, &m_owned->m_cursor);
    EXPECT_EQ(item.m_pLocation, &m_owned->m_locations[1]);
    EXPECT_EQ(item.GetMapVersion(), 42u);
    EXPECT_TRUE(item.HasContour());
    EXPECT_EQ(item.GetNumberOfContours(), 2u);
    uint64 id = 0;
    EXPECT_TRUE(item.GetContour(0, id));
    EXPECT_EQ(id, 0x500000007ull);
    id = 77;
    EXPECT_FALSE(item.GetContour(2, id)) << "index equal to the count";
    EXPECT_EQ(id, 77u) << "the output stays untouched";
    EXPECT_EQ(item.GetBoundingBox(), pz::Envelope<int>(1, 2, 3, 4, false));
    EXPECT_EQ(item.GetAuxBoundingBox(), pz::Envelope<int>(-5, -6, -7, -8, false));
    EXPECT_EQ(item.GetImportanceFactor(), 0.25);
    EXPECT_EQ(item.GetExtraInfoCount(), 3u);
    const pz::vector<pz::pair<uint32, pz::StringW>> extra = item.GetExtraInfo();
    ASSERT_EQ(extra.size(), 1u);
    EXPECT_EQ(extra[0].first, 7u);
    EXPECT_EQ(extra[0].second.Compare(u"phone"), 0);
    EXPECT_FALSE(extra.is_alloc_failed());
    {
        // GetExtraInfo returns a copy, and copying needs the heap. With the first allocation
        // refused the result is empty with its failure flag set, which is how a caller tells this
        // from a record without attributes.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(1));
        const pz::vector<pz::pair<uint32, pz::StringW>> none = item.GetExtraInfo();
        EXPECT_TRUE(none.empty());
        EXPECT_TRUE(none.is_alloc_failed());
    }

    const CSearchResults::ItemPOI& first = m_owned->GetItem(0);
    EXPECT_FALSE(first.HasContour());
    EXPECT_EQ(first.GetNumberOfContours(), 0u);
    EXPECT_FALSE(first.GetContour(0, id));
}

TEST_F(SearchResultList, FuzzyWhenThePartialHitOrElseTheInexactHitIsSet)
{
    // The flags are tested for non-zero, not for 1, as the value 3 shows; one of the two is
    // enough.
    const struct {
        uint8 partial, inexact;
        bool fuzzy;
    } cases[] = {{0, 0, false}, {0, 1, true}, {1, 0, true}, {3, 0, true}};
    m_owned->m_locations.push_back(TLocationData());
    for (const auto& c : cases) {
        m_owned->m_locations[0].m_flags[4] = c.partial;
        m_owned->m_locations[0].m_flags[5] = c.inexact;
        EXPECT_EQ(m_owned->GetItem(0).IsFuzzyLocationResult(), c.fuzzy) << int(c.partial) << " " << int(c.inexact);
    }
}

TEST_F(SearchResultList, ClearEmptiesRecordsAndContoursButLeavesTheCursor)
{
    Fill({{u"A"}, {u"B"}});
    m_owned->m_contour.m_Parts.push_back(2);
    m_owned->m_contour.m_Points.push_back(pz::Vec2<int>(1, 1));
    const CSearchResults::ItemPOI& item = m_owned->GetItem(1);
    // Clear does not reset the cursor, which keeps the address of a record that is gone. The test
    // compares that address but does not read through it; the cursor needs a new GetItem before it
    // is read again.
    TLocationData* before = item.m_pLocation;
    m_owned->Clear();
    EXPECT_EQ(m_owned->GetCount(), 0u);
    EXPECT_TRUE(m_owned->m_contour.m_Parts.empty());
    EXPECT_TRUE(m_owned->m_contour.m_Points.empty());
    EXPECT_EQ(m_owned->m_cursor.m_pLocation, before);
}

TEST_F(SearchResultList, RemoveDuplicatesFoldsNeighboursOntoTheFirst)
{
    const pz::Vec2<int> o(0, 0);
    // Equal neighbouring names fold for kind 255 at different positions, but kind 3 needs the same
    // position. Bracketed names fold when the ranks are 5 then 50, the first's text between '>'
    // and '[' matches the second's before '[', and they lie less than 1000 m apart.
    const struct {
        const char* name;
        std::vector<Rec> in;
        std::vector<uint32> kept;
        // Shows whose data the kept slot holds. With rank 0 and distances 500, 300, 400, 100 the
        // second replaces the first, 400 is not nearer than 300, and 100 replaces again, so record
        // 4 remains with 100.
        std::vector<int32> distances; // of the kept records
    } cases[] = {
        {"empty", {}, {}, {}},
        {"one record", {{u"A"}}, {1}, {100}},
        {"streets fold wherever they lie", {{u"A", 255, o}, {u"A", 255, pz::Vec2<int>(900, -900)}}, {1}, {100}},
        {"places one unit apart both stay", {{u"A", 3, o}, {u"A", 3, pz::Vec2<int>(0, 1)}}, {1, 2}, {100, 100}},
        {"only neighbours count", {{u"A"}, {u"B"}, {u"A"}}, {1, 2, 3}, {100, 100, 100}},
        {"names compare exactly", {{u"A"}, {u"a"}}, {1, 2}, {100, 100}},
        {"a nearer member replaces a farther class-0 first",
         {{u"A", 3, o, 0, 500}, {u"A", 3, o, 0, 200}},
         {2},
         {200}},
        {"each nearer member replaces in turn",
         {{u"A", 3, o, 0, 500}, {u"A", 3, o, 0, 300}, {u"A", 3, o, 0, 400}, {u"A", 3, o, 0, 100}},
         {4},
         {100}},
        {"a first of another class keeps its data", {{u"A", 3, o, 2, 500}, {u"A", 3, o, 0, 200}}, {1}, {500}},
        {"a nearer first keeps its data", {{u"A", 3, o, 0, 100}, {u"A", 3, o, 0, 200}}, {1}, {100}},
        {"runs collapse, order kept",
         {{u"A"}, {u"A"}, {u"B"}, {u"B"}, {u"B"}, {u"C"}, {u"D"}, {u"D"}},
         {1, 3, 6, 7},
         {100, 100, 100, 100}},
        {"bracketed names 800 m apart", {{u"Xy>Central [N]", 255, o, 5}, {u"Central [S]", 255, North(800), 50}}, {1}, {100}},
        {"bracketed names 999 m apart", {{u"Xy>Central [N]", 255, o, 5}, {u"Central [S]", 255, North(999), 50}}, {1}, {100}},
        {"bracketed names 1000 m apart",
         {{u"Xy>Central [N]", 255, o, 5}, {u"Central [S]", 255, North(1000), 50}},
         {1, 2},
         {100, 100}},
        {"bracketed names normalise", {{u"Xy> CENTRAL  [N]", 255, o, 5}, {u"central [S]", 255, o, 50}}, {1}, {100}},
        {"bracketed names need ranks 5 then 50",
         {{u"Xy>Central [N]", 255, o, 6}, {u"Central [S]", 255, o, 50}},
         {1, 2},
         {100, 100}},
        {"bracketed names need '>' past position 1",
         {{u"X>Central [N]", 255, o, 5}, {u"Central [S]", 255, o, 50}},
         {1, 2},
         {100, 100}},
        // "[" before ">": there is no piece between them; the rest after ">" must not stand in.
        {"bracketed names with '[' before '>'",
         {{u"Xy [N]>Central", 255, o, 5}, {u"Central [S]", 255, o, 50}},
         {1, 2},
         {100, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qortest::ScopedCaptureLog log;
        Fill(c.in);
        m_owned->RemoveDuplicates(m_wgs84);
        EXPECT_EQ(Ids(), c.kept);
        std::vector<int32> distances;
        for (const TLocationData& d : m_owned->m_locations)
            distances.push_back(d.m_distance);
        EXPECT_EQ(distances, c.distances);
        EXPECT_TRUE(log.Matching("RUNTIME ASSERTION").empty());
    }
}

TEST_F(SearchResultList, RemoveDuplicatesKeepsADuplicateWhoseIndexFindsNoRoom)
{
    // Records 2 and 4 are the duplicates. The index of record 2 cannot be stored, so it stays,
    // while 4 is noted and removed: the failure costs a leftover duplicate, not a lost record.
    Fill({{u"A"}, {u"A"}, {u"B"}, {u"B"}});
    {
        // The first index's vector storage is refused; the next one finds room.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(1));
        m_owned->RemoveDuplicates(m_wgs84);
        EXPECT_EQ(faults.Refused(), 1u);
    }
    EXPECT_EQ(Ids(), (std::vector<uint32>{1, 2, 3}));
}

TEST_F(SearchResultList, RemovePoorResultsKeepsRanksBelowTheLimit)
{
    // The limit is exclusive: ranks 0 and 119 stay, 120 and 255 go.
    Fill({{u"A", 255, {}, 0}, {u"B", 255, {}, 120}, {u"C", 255, {}, 119}, {u"D", 255, {}, 255}});
    m_owned->RemovePoorResults(120);
    EXPECT_EQ(Ids(), (std::vector<uint32>{1, 3}));

    // Every record qualifies: none moves.
    Fill({{u"A", 255, {}, 0}, {u"B", 255, {}, 119}});
    // Equal ids would also come out if the records were copied to a new place. The record address
    // and the name buffer pin that nothing was moved.
    const TLocationData* first = &m_owned->m_locations[0];
    const wchar* name = m_owned->m_locations[1].m_Name.GetPtr();
    m_owned->RemovePoorResults(120);
    EXPECT_EQ(Ids(), (std::vector<uint32>{1, 2}));
    EXPECT_EQ(&m_owned->m_locations[0], first);
    EXPECT_EQ(m_owned->m_locations[1].m_Name.GetPtr(), name);

    Fill({{u"A", 255, {}, 0}});
    // No rank is below 0, so a limit of 0 empties the list, even of a rank-0 record.
    m_owned->RemovePoorResults(0);
    EXPECT_EQ(m_owned->GetCount(), 0u);
}

} // namespace SearchResults_test
} // namespace
