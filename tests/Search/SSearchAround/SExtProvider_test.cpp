// The external location provider over a source of its own storage level: storage tiles read once
// per run, slots reused, and items described by name and second text.
#include <DBTools/DBTools.h>
#include <Engine/Searching/ExternalLocation.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Search/SSearchAround.h>
#include <Search/SSearchAround_LocProvider.h>

#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace SExtProvider_test {

// Copies by pointer and length, so that a comparison covers the whole text, even past a zero
// character.
std::u16string Text(const pz::StringW& s)
{
    return std::u16string(s.GetString(), s.GetLength());
}

// The same ids key Source::m_items and come back in m_reads, so a test can name a visited tile, a
// storage tile and an expected read in one way.
uint32 Id(uint32 column, uint32 row, uint32 level)
{
    return qttools::TTileIdOps::BuildID(column, row, level);
}

// Plain aggregate: a short initialiser such as {{1, 1}, u"a", u"", 1} leaves both headings at
// 0xFFFF and the limit at 0xFFFFFFFF, and the provider is expected to pass these on unchanged.
struct TItem {
    pz::Vec2<int> pos;
    const char16_t* name;
    const char16_t* second;
    uint32 id;
    uint16 h0 = 0xFFFF, h1 = 0xFFFF;
    uint32 limit = 0xFFFFFFFF;
};

// Items by storage tile; every read noted.
class Source : public IExternalLocation {
public:
    explicit Source(unsigned level) : m_level(level) {}
    bool ReadLocations(unsigned tile, pz::function<bool, const TLocation&> accept) override
    {
        // Noted before the failure check, so a failing read is recorded too.
        m_reads.push_back(tile);
        if (tile == m_failing)
            return false;
        // operator[] makes an empty list for an unknown tile, which therefore reads as a success
        // without items.
        for (const TItem& i : m_items[tile]) {
            TLocation l;
            l.m_Pos = i.pos;
            l.m_Name = i.name;
            l.m_Details = i.second;
            l.m_nIndex = i.id;
            l.m_headings[0] = i.h0;
            l.m_headings[1] = i.h1;
            l.m_locationLimit = i.limit;
            // A refusal ends the read but is no failure: the result stays true. With
            // m_ignoreRefusals set the loop goes on, and each further item refused is counted as
            // well.
            if (!accept(l)) {
                ++m_refusals;
                if (!m_ignoreRefusals)
                    return true;
            }
        }
        return true;
    }
    unsigned GetStorageTileLevel() const override { return m_level; }

    unsigned m_level;
    std::map<unsigned, std::vector<TItem>> m_items;
    // Kept in call order with repeats, so comparing it with a list of ids proves both the order of
    // the reads and that no tile was read twice.
    std::vector<unsigned> m_reads;
    unsigned m_failing = 0;
    bool m_ignoreRefusals = false; // as the overlay session, which keeps handing items
    unsigned m_refusals = 0;
};

class ExtProvider : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_pInfo.reset(new TLocationSearchInfo);
        m_pArena.reset(new pz::BlockAllocMgr::PAllocator(false));
        // The selector is built on the arena's raw pointer, so the arena has to exist first and
        // outlive it; TearDown releases them in the opposite order.
        m_pSelector.reset(new pz::BlockAllocMgr::PAllocatorSelector(m_pArena.get()));
    }
    void TearDown() override
    {
        m_pSelector.reset();
        m_pArena.reset();
        m_pInfo.reset();
        PlatformTest::TearDown();
    }
    struct TOffered {
        pz::Vec2<int> pos;
        unsigned short headings[2];
        unsigned int limit;
        TLocationData record;
    };
    // Drains the provider: each GetNextLocationPos moves to the next item and GetLocation then
    // describes that same item, so the two calls have to alternate. It returns when the provider
    // has no more items, and a visited tile that brought nothing new gives an empty list.
    std::vector<TOffered> Offer(CExtProvider& provider)
    {
        std::vector<TOffered> out;
        TOffered o;
        while (provider.GetNextLocationPos(o.pos, o.headings, o.limit)) {
            o.record.Reset();
            // Seeding the record gives the later checks for a zero count and an empty list their
            // meaning: GetLocation must have cleared both, not just left them alone.
            o.record.m_attributeCount = 7; // emptied by the description
            o.record.m_attributes.push_back(pz::pair<uint32, pz::StringW>(1, pz::StringW(u"x")));
            // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
            // returns a value.
            EXPECT_TRUE(provider.GetLocation(o.record));
            out.push_back(o);
        }
        return out;
    }

    std::unique_ptr<TLocationSearchInfo> m_pInfo;
    std::unique_ptr<pz::BlockAllocMgr::PAllocator> m_pArena;
    std::unique_ptr<pz::BlockAllocMgr::PAllocatorSelector> m_pSelector;
};

// The level from the marker bit, the column and row below it, and the ancestor at a coarser level.
TEST_F(ExtProvider, TileLevelsAndAncestors)
{
    const struct {
        uint32 column, row, level, to;
    } cases[] = {
        {4095, 2047, 12, 12}, {4095, 2047, 12, 5}, {1234, 567, 12, 0}, {77, 33, 9, 5}, {3, 1, 2, 1}, {0, 0, 1, 1},
        {12345 % 8192, 4000, 12, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.column << "," << c.row << "@" << c.level << "->" << c.to);
        const uint32 tile = Id(c.column, c.row, c.level);
        EXPECT_EQ(CExtProvider::TileLevel(tile), c.level);
        // Each coarser level halves column and row, so the distance in levels is the shift. From
        // level 12 to 5 it is 7, and column 4095, row 2047 become 31 and 15; from 12 to 12 it is 0
        // and the tile is its own ancestor.
        const uint32 d = c.level - c.to;
        EXPECT_EQ(CExtProvider::AncestorTile(tile, c.to), Id(c.column >> d, c.row >> d, c.to));
    }
}

// A storage tile is read once per run, with the first visited tile inside it; a visited tile
// coarser than the storage level fails without an error code; a failing read is error 12.
TEST_F(ExtProvider, StorageTilesReadOncePerRun)
{
    // visited and offered run in parallel, one count per visited tile, while reads is shorter
    // wherever a visit finds its storage tile already read.
    const struct {
        const char* what;
        unsigned level;
        std::vector<uint32> visited;
        std::vector<unsigned> reads;
        std::vector<size_t> offered; // per visited tile
    } cases[] = {
        {"level 12: each visited tile", 12, {Id(10, 10, 12), Id(11, 10, 12), Id(10, 10, 12)},
         {Id(10, 10, 12), Id(11, 10, 12)}, {2, 1, 0}},
        {"level 5: each distinct ancestor", 5, {Id(10, 10, 12), Id(11, 10, 12), Id(300, 10, 12), Id(12, 12, 12)},
         {Id(0, 0, 5), Id(2, 0, 5)}, {3, 0, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Source source(c.level);
        source.m_items[Id(10, 10, 12)] = {{{1, 1}, u"a", u"", 1}, {{2, 2}, u"b", u"", 2}};
        source.m_items[Id(11, 10, 12)] = {{{3, 3}, u"c", u"", 3}};
        // Between levels 12 and 5 the shift is 7: columns 10, 11 and 12 fall into column 0 and
        // column 300 into column 2. The first visit thus brings all three items of tile 0,0, the
        // second none, the third the one of tile 2,0 and the fourth none.
        source.m_items[Id(0, 0, 5)] = {{{1, 1}, u"a", u"", 1}, {{2, 2}, u"b", u"", 2}, {{3, 3}, u"c", u"", 3}};
        source.m_items[Id(2, 0, 5)] = {{{4, 4}, u"d", u"", 4}};
        // The info holds a bare pointer to this case's source, so it has to be set again for every
        // case before a provider is built.
        m_pInfo->m_input.m_externalSource = &source;
        // The second run expects the same reads as the first, which shows that the record of tiles
        // read belongs to the provider and not to the info they share.
        for (int run = 0; run < 2; ++run) {
            // A new provider: its set of storage tiles read starts empty.
            source.m_reads.clear();
            CExtProvider provider(m_pInfo.get());
            std::vector<size_t> offered;
            for (uint32 tile : c.visited) {
                // A visit that needs no read, or finds no items, still succeeds.
                EXPECT_TRUE(provider.ReadLocations(tile));
                offered.push_back(Offer(provider).size());
            }
            EXPECT_EQ(source.m_reads, c.reads);
            EXPECT_EQ(offered, c.offered);
        }
    }
    Source source(12);
    m_pInfo->m_input.m_externalSource = &source;
    CExtProvider provider(m_pInfo.get());
    EXPECT_FALSE(provider.ReadLocations(Id(1, 1, 11)));
    // The empty list shows that the level is checked before the source is asked. The error must
    // still be 0 here, as the failing read below sets it.
    EXPECT_TRUE(source.m_reads.empty());
    EXPECT_EQ(m_pInfo->GetError(), 0u);
    source.m_failing = Id(1, 1, 12);
    EXPECT_FALSE(provider.ReadLocations(Id(1, 1, 12)));
    EXPECT_EQ(m_pInfo->GetError(), 12u);
}

// Slots are reused from tile to tile and the list grows beyond them; each item is described by
// name, CR and second text with its id, headings and limit, attributes emptied.
TEST_F(ExtProvider, SlotsReusedAndItemsDescribed)
{
    Source source(12);
    // Three shapes of item: both texts with headings and limit, no text at all, and a name alone.
    source.m_items[Id(1, 1, 12)] = {{{10, 20}, u"Rathaus", u"Marktplatz 1", 7, 90, 270, 500},
                                    {{11, 21}, u"", u"", 8},
                                    {{12, 22}, u"Dom", u"", 9}};
    source.m_items[Id(2, 1, 12)] = {{{13, 23}, u"Brunnen", u"Platz", 10}};
    source.m_items[Id(3, 1, 12)] = {{{1, 1}, u"a", u"", 1}, {{2, 2}, u"b", u"", 2}, {{3, 3}, u"c", u"", 3},
                                    {{4, 4}, u"d", u"", 4}};
    m_pInfo->m_input.m_externalSource = &source;
    CExtProvider provider(m_pInfo.get());
    ASSERT_TRUE(provider.ReadLocations(Id(1, 1, 12)));
    std::vector<TOffered> offered = Offer(provider);
    ASSERT_EQ(offered.size(), 3u);
    // The CR is written even when a text is missing, so item 8 is described as a lone CR and item
    // 9 ends in one.
    const struct {
        std::u16string name;
        uint32 id;
        uint16 h0, h1;
        uint32 limit;
    } expected[] = {{u"Rathaus\rMarktplatz 1", 7, 90, 270, 500},
                    {u"\r", 8, 0xFFFF, 0xFFFF, 0xFFFFFFFF},
                    {u"Dom\r", 9, 0xFFFF, 0xFFFF, 0xFFFFFFFF}};
    for (size_t i = 0; i < offered.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Text(offered[i].record.m_Name), expected[i].name);
        EXPECT_EQ(offered[i].record.m_itemId, expected[i].id);
        EXPECT_EQ(offered[i].headings[0], expected[i].h0);
        EXPECT_EQ(offered[i].headings[1], expected[i].h1);
        EXPECT_EQ(offered[i].limit, expected[i].limit);
        EXPECT_EQ(offered[i].record.m_Pos, offered[i].pos);
        EXPECT_EQ(offered[i].record.m_attributeCount, 0u);
        EXPECT_TRUE(offered[i].record.m_attributes.empty());
        EXPECT_EQ(offered[i].record.m_kind, 255u);
        EXPECT_EQ(offered[i].record.m_objectType, 32767u);
    }
    EXPECT_EQ(offered[0].pos, pz::Vec2<int>(10, 20));
    ASSERT_TRUE(provider.ReadLocations(Id(2, 1, 12)));
    offered = Offer(provider);
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(Text(offered[0].record.m_Name), u"Brunnen\rPlatz");
    // This slot held heading 90 for the first tile. The new item has none, so 0xFFFF shows that
    // the slot is overwritten in full.
    EXPECT_EQ(offered[0].headings[0], 0xFFFFu) << "the reused slot takes the new item's headings";
    // Only one item is current, yet the list keeps its three slots; the next tile has four items
    // and makes it grow by one.
    EXPECT_EQ(provider.m_items.size(), 3u);
    ASSERT_TRUE(provider.ReadLocations(Id(3, 1, 12)));
    offered = Offer(provider);
    ASSERT_EQ(offered.size(), 4u);
    EXPECT_EQ(Text(offered[3].record.m_Name), u"d\r");
    EXPECT_EQ(provider.m_items.size(), 4u);
}

// A source that goes on after the list could not grow: only the items kept are offered, and the
// list's flag is cleared.
TEST_F(ExtProvider, ItemsTheListCouldNotKeepAreNotOffered)
{
    Source source(12);
    source.m_ignoreRefusals = true;
    std::vector<TItem>& items = source.m_items[Id(1, 1, 12)];
    for (uint32 i = 0; i < 4000; ++i)
        items.push_back({{int(i), 0}, u"n", u"", i});
    m_pInfo->m_input.m_externalSource = &source;
    CExtProvider provider(m_pInfo.get());
    // The bytes of one list node, taken as the threshold for the faults: requests of that size or
    // more fail, while smaller ones still succeed.
    const unsigned long node =
        pz::_deque_node_elems(sizeof(IExternalLocation::TLocation)) * sizeof(IExternalLocation::TLocation);
    // Held by pointer so that the faults can end before the assertions, which may need memory
    // themselves. The result of the read is kept in a variable for the same reason.
    std::unique_ptr<qortest::ScopedHeapFaults> faults(
        new qortest::ScopedHeapFaults(qortest::ScopedHeapFaults::AtLeast(node)));
    const bool read = provider.ReadLocations(Id(1, 1, 12));
    faults.reset();
    ASSERT_TRUE(read);
    // Proves that the list really ran out of room; without a refusal the checks below would show
    // nothing.
    ASSERT_GT(source.m_refusals, 0u);
    EXPECT_LT(provider.m_items.size(), items.size());
    EXPECT_FALSE(provider.m_items.is_alloc_failed());
    EXPECT_EQ(provider.m_itemCount, provider.m_items.size());
    size_t offered = 0;
    pz::Vec2<int> pos;
    unsigned short headings[2];
    unsigned int limit = 0;
    // The bound stops the loop one past the list's size should the provider not come to an end,
    // and the count then fails the comparison below.
    while (offered <= provider.m_items.size() && provider.GetNextLocationPos(pos, headings, limit))
        ++offered;
    EXPECT_EQ(offered, provider.m_items.size());
}

// Through the driver: items of a storage tile outside the search rectangle are offered and
// rejected by the controller; nameless items are kept.
TEST_F(ExtProvider, DriverKeepsOnlyItemsTheControllerAccepts)
{
    CDBTools tools;
    tools.SetWGS84Latitude(160000000);
    const pz::Vec2<int> centre(1000000, 2000000);
    Source source(5);
    pz::vector<unsigned> domain;
    // Asks for the domain at the source's own level, 5. It has to be a single tile, since all the
    // items are stored under domain[0].
    CSSearchAround::GetSearchDomain(&tools, pz::Envelope<int>(centre, 2000, 2000), 5, domain);
    ASSERT_EQ(domain.size(), 1u);
    // The source hands out all three whatever their position. "Far" lies 50000 units off the
    // centre, well outside the search rectangle, so it is left to the controller to drop it.
    source.m_items[domain[0]] = {{{centre.x + 100, centre.y}, u"Near", u"", 1},
                                 {{centre.x, centre.y + 50}, u"", u"", 2},
                                 {{centre.x + 50000, centre.y}, u"Far", u"", 3}};
    m_pInfo->m_input.m_type = TSearchInput::eAround;
    m_pInfo->m_input.m_externalSource = &source;
    // More than the three items on offer, so that "Far" cannot be missing merely because the
    // results were full.
    m_pInfo->m_input.m_maxMatches = 10;
    CSearchResults results;
    CLocationsProgress progress;
    CSSearchAround driver(&tools, m_pInfo.get(), &results, &progress, nullptr, 0);
    ASSERT_TRUE(driver.SearchLocationsAround(pz::Envelope<int>(centre, 2000, 2000)));
    ASSERT_EQ(results.m_locations.size(), 2u);
    // The nearer item comes first: the nameless one at 50 units precedes "Near" at 100, although
    // the source gave them the other way round.
    EXPECT_EQ(Text(results.m_locations[0].m_Name), u"\r");
    EXPECT_EQ(results.m_locations[0].m_itemId, 2u);
    EXPECT_EQ(Text(results.m_locations[1].m_Name), u"Near\r");
    EXPECT_EQ(source.m_reads.size(), 1u);
}

} // namespace SExtProvider_test
} // namespace
