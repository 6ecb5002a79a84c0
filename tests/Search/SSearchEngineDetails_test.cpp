// The engine's detail reads: one item by name over a region whose split keyword tables hold the
// words looked up, the country and state records with their contour boxes over a node tile, and
// the landmark details list. The single-item search of each map is the engine's hook, set here to
// record what it is given and to answer as a test needs.
#include <MapWriter/LocationIndexWriter.h>
#include <MapWriter/SearchKeyWriter.h>
#include <MapWriter/SplitBlockWriter.h>

#include "support/CaptureLog.h"
#include "support/LocationIndexTestSupport.h"
#include "support/LocationRecordsFixture.h"
#include "support/PlatformFixture.h"

#include <Search/SSearchComponents.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchMaps.h>
#include <Search/SSearchResults.h>

#include <functional>
#include <map>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace ssearchenginedetails_test {

using qortest::ELocMapKind;

std::string Utf8(const pz::StringW& s)
{
    return pz::StringA(s).GetPtr();
}

// One call of the single-item search: the map it ran on, the token texts with their range counts,
// and the arguments passed through.
struct TItemCall {
    int map;
    std::vector<std::string> tokens;
    std::vector<uint32> rangeCounts;
    uint32 selector;
    uint8 kind, objectKind, category;
    bool detailed;
};

// Records every single-item search into calls; answer decides each (default: nothing found).
void Record(CSSearchEngine& engine, std::vector<TItemCall>& calls,
            std::function<bool(const TItemCall&, TLocationData&)>* answer)
{
    engine.m_singleItemSearch = [&engine, &calls, answer](pz::deque<CSKeywordTokens::Token>& tokens,
                                                          const pz::Vec2<int>&, const uint32& selector,
                                                          const uint8& kind, const uint8& objectKind,
                                                          const uint8& category, const bool& detailed,
                                                          TLocationData& out) {
        TItemCall call{engine.m_pMaps->GetSelectedSlot(), {}, {}, selector, kind, objectKind, category, detailed};
        for (const CSKeywordTokens::Token& t : tokens) {
            call.tokens.push_back(Utf8(t.m_text));
            call.rangeCounts.push_back(t.m_rangeCount);
        }
        calls.push_back(call);
        return *answer && (*answer)(calls.back(), out);
    };
}

// A region of split keyword tables (type = table) holding keys, the selected maps that region
// `maps` times.
class ItemSearch : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_pInfo.reset(new TLocationSearchInfo);
    }
    void TearDown() override
    {
        CSearchComponentHooks::Hook() = nullptr;
        m_pTokens.reset();
        m_pMaps.reset();
        m_pEngine.reset();
        m_pOut.reset();
        m_pInfo.reset();
        m_Map.reset();
        PlatformTest::TearDown();
    }
    void Install(ELocMapKind kind, const std::vector<std::string>& keys, uint32 maps, bool select = true,
                 const std::vector<qortest::TLocSizeClaim>& claims = {})
    {
        m_pTokens.reset();
        m_pMaps.reset();
        m_pEngine.reset();
        m_Map.reset();
        m_Map.reset(new qortest::LocationIndexMap);
        ASSERT_TRUE(m_Map->InstallKeys(kind, keys, 1, claims));
        m_pOut.reset(new CSearchResults);
        m_pEngine.reset(new CSSearchEngine(&m_Map->Tools(), m_pInfo.get(), m_pOut.get(), nullptr));
        CSearchComponentHooks::Hook() = [maps, this](CSSearchEngine&, TSearchComponentCall& call, bool& result) {
            const std::string op(call.m_op);
            if (op == "CollectFiles")
                call.m_value = maps;
            if (op == "Load" && call.m_map == m_FailLoad)
                result = false;
        };
        Record(*m_pEngine, m_Calls, &m_Answer);
        if (!select)
            return;
        m_pMaps.reset(new CSSearchMaps(m_pEngine.get()));
        m_pTokens.reset(new CSKeywordTokens(m_pEngine.get()));
        m_pEngine->m_pMaps = m_pMaps.get();
        m_pEngine->m_pTokens = m_pTokens.get();
        ASSERT_TRUE(m_pMaps->CollectFiles(pz::Vec2<int>(0, 0)));
    }
    bool Search(const char16_t* name, uint32 selector = 0, TLocationData* record = nullptr)
    {
        TLocationData local;
        return m_pEngine->SearchForItem(pz::StringW(name), pz::Vec2<int>(5, 6), selector, 1, 18, 11, false,
                                        record ? *record : local);
    }

    std::unique_ptr<qortest::LocationIndexMap> m_Map;
    std::unique_ptr<TLocationSearchInfo> m_pInfo;
    std::unique_ptr<CSearchResults> m_pOut;
    std::unique_ptr<CSSearchEngine> m_pEngine;
    std::unique_ptr<CSSearchMaps> m_pMaps;
    std::unique_ptr<CSKeywordTokens> m_pTokens;
    std::vector<TItemCall> m_Calls;
    std::function<bool(const TItemCall&, TLocationData&)> m_Answer;
    int m_FailLoad = -1;
};

TEST_F(ItemSearch, EmptyNameGivesTheEmptyRecord)
{
    Install(ELocMapKind::eSplit, {"graz"}, 1);
    TLocationData record;
    record.m_Name.SetString(u"kept");
    record.m_Pos = pz::Vec2<int>(1, 2);
    ASSERT_TRUE(Search(u"", 0, &record));
    EXPECT_TRUE(record.m_Name.IsEmpty());
    EXPECT_EQ(record.m_Pos, pz::Vec2<int>(0x7FFFFFFF, 0x7FFFFFFF));
    EXPECT_TRUE(m_Calls.empty());
}

// Every token is looked up in every map before the first single-item search: words normalised
// and cut to 24 characters, their ranges counted over the maps; the first map that finds the item
// ends the search.
TEST_F(ItemSearch, TokensLookedUpInEveryMapThenMapsInOrder)
{
    const std::string longKey = "abcdefghijklmnopqrstuvwx"; // 24 characters
    struct Case {
        const char* name;
        int finder; // map whose search answers true; -1 none
        bool found;
        size_t calls;
    };
    const Case cases[] = {
        {"first map finds it", 0, true, 1},
        {"second map finds it", 1, true, 2},
        {"no map finds it", -1, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Calls.clear();
        Install(ELocMapKind::eSplit, {"bad", "ischl", longKey}, 3);
        m_Answer = [&c](const TItemCall& call, TLocationData& out) {
            out.m_Name.SetString(u"Bad Ischl");
            return call.map == c.finder;
        };
        TLocationData record;
        EXPECT_EQ(Search(u"Bad, Ischl ABCDEFGHIJKLMNOPQRSTUVWXYZ", 0, &record), c.found);
        ASSERT_EQ(m_Calls.size(), c.calls);
        for (size_t i = 0; i < m_Calls.size(); ++i) {
            const TItemCall& call = m_Calls[i];
            EXPECT_EQ(call.map, int(i));
            EXPECT_EQ(call.tokens.size(), 3u);
            // One range per token and map, all found before the first search.
            EXPECT_EQ(call.rangeCounts, std::vector<uint32>({3, 3, 3}));
            EXPECT_EQ(call.selector, 0u);
            EXPECT_EQ(call.kind, 1u);
            EXPECT_EQ(call.objectKind, 18u);
            EXPECT_EQ(call.category, 11u);
            EXPECT_FALSE(call.detailed);
        }
        EXPECT_EQ(Utf8(record.m_Name), "Bad Ischl");
        EXPECT_EQ(m_pEngine->m_error, 0);
    }

    // A word the map does not hold counts no range; a name of separators alone has no token.
    m_Calls.clear();
    Install(ELocMapKind::eSplit, {"graz"}, 1);
    EXPECT_FALSE(Search(u"Graz Mitte"));
    ASSERT_EQ(m_Calls.size(), 1u);
    EXPECT_EQ(m_Calls[0].rangeCounts, std::vector<uint32>({1, 0}));
    m_Calls.clear();
    EXPECT_FALSE(Search(u" ,;- "));
    ASSERT_EQ(m_Calls.size(), 1u);
    EXPECT_TRUE(m_Calls[0].tokens.empty());
}

TEST_F(ItemSearch, FailuresAndCancellation)
{
    struct Case {
        const char* name;
        int failLoad;
        bool brokenTable;
        bool abortFirst, abortInSearch;
        int32 error;
        size_t calls;
    };
    const Case cases[] = {
        {"a map that does not load", 1, false, false, false, 12, 0},
        {"a keyword table past the file's end", -1, true, false, false, 12, 0},
        {"cancelled before the lookups", -1, false, true, false, 11, 0},
        {"cancelled while the first map searches", -1, false, false, true, 11, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Calls.clear();
        m_pInfo.reset(new TLocationSearchInfo);
        const mapwriter::TLocationTable table =
            mapwriter::EncodeSplitLocationTable({{u"graz", {1}}});
        std::vector<qortest::TLocSizeClaim> claims;
        if (c.brokenTable)
            claims.push_back({0, uint32_t(table.baseTable.size()) + 100000, table.entryData.size()});
        Install(ELocMapKind::eSplit, {"graz"}, 2, true, claims);
        m_FailLoad = c.failLoad;
        if (c.abortFirst)
            m_pInfo->Abort();
        TLocationSearchInfo* info = m_pInfo.get();
        m_Answer = [&c, info](const TItemCall&, TLocationData&) {
            if (c.abortInSearch)
                info->Abort();
            return false;
        };
        EXPECT_FALSE(Search(u"Graz"));
        EXPECT_EQ(m_pEngine->m_error, c.error);
        EXPECT_EQ(m_Calls.size(), c.calls);
        m_FailLoad = -1;
    }
}

// The country and state reads over the split region: the selection and tokens are the call's own
// and gone after it; the item is searched as kind 1, object kind 18, category 11 or 12.
TEST_F(ItemSearch, CountryAndStateReadsOwnTheirComponents)
{
    Install(ELocMapKind::eSplit, {"bayern", "deutschland"}, 2, false);
    m_Answer = [](const TItemCall& call, TLocationData& out) {
        out.m_Name.SetString(call.tokens[0].c_str());
        out.m_Pos = pz::Vec2<int>(1, 1);
        return call.map == 1;
    };
    for (const bool country : {true, false}) {
        SCOPED_TRACE(country);
        m_Calls.clear();
        TLocationData out;
        ASSERT_TRUE(m_pEngine->ExecuteCountryAndStateDetailsRead(pz::StringW(country ? u"Deutschland" : u"Bayern"),
                                                                 pz::Vec2<int>(5, 6), country, out));
        ASSERT_EQ(m_Calls.size(), 2u);
        EXPECT_EQ(m_Calls[1].category, country ? 11u : 12u);
        EXPECT_EQ(m_Calls[1].rangeCounts, std::vector<uint32>({2}));
        EXPECT_EQ(out.m_mapDataId, m_Map->Reader().MapBaseValues()->MAP_VERSION);
        EXPECT_TRUE(out.m_contourIds.empty());
        EXPECT_EQ(out.m_boundingBox.left, 0) << "no map objects: no box";
        EXPECT_EQ(m_pEngine->m_pMaps, nullptr);
        EXPECT_EQ(m_pEngine->m_pTokens, nullptr);
        EXPECT_EQ(m_pEngine->m_pSearchResults, nullptr);
    }

    // An empty name leaves the record as it was.
    TLocationData kept;
    kept.m_Name.SetString(u"kept");
    EXPECT_FALSE(m_pEngine->ExecuteCountryAndStateDetailsRead(pz::StringW(), pz::Vec2<int>(5, 6), true, kept));
    EXPECT_EQ(Utf8(kept.m_Name), "kept");

    // Heap faults: the selection, then the tokens cannot be made.
    bool mapsLine = false, tokensLine = false;
    for (uint64 k = 1; k <= 4; ++k) {
        qortest::ScopedCaptureLog log;
        TLocationData out;
        bool read = false;
        {
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(k));
            read = m_pEngine->ExecuteCountryAndStateDetailsRead(pz::StringW(u"Bayern"), pz::Vec2<int>(5, 6), false, out);
        }
        mapsLine = mapsLine || !log.Matching("Error creating search maps controller for executing country reads").empty();
        tokensLine = tokensLine || !log.Matching("Error creating keywords controller for executing country reads").empty();
        if (!log.Matching("controller for executing country reads").empty()) {
            EXPECT_FALSE(read);
        }
        EXPECT_EQ(m_pEngine->m_pMaps, nullptr);
    }
    EXPECT_TRUE(mapsLine);
    EXPECT_TRUE(tokensLine);
}

TEST_F(ItemSearch, CountryReadNeedsTheSplitIndex)
{
    Install(ELocMapKind::eKeyLengths, {"deutschland"}, 1, false);
    m_Answer = [](const TItemCall&, TLocationData&) { return true; };
    qortest::ScopedCaptureLog log;
    TLocationData out;
    EXPECT_FALSE(m_pEngine->ExecuteCountryAndStateDetailsRead(pz::StringW(u"Deutschland"), pz::Vec2<int>(5, 6), true, out));
    EXPECT_TRUE(m_Calls.empty());
    EXPECT_TRUE(log.lines().empty());
}

// One record per entry in entry order: a failed or unknown entry is the empty record, a failure
// logged with the entry's name and position.
TEST_F(ItemSearch, LandmarkDetailsOneRecordPerEntry)
{
    Install(ELocMapKind::eSplit, {"bayern", "deutschland", "atlantis"}, 1, false);
    m_Answer = [](const TItemCall& call, TLocationData& out) {
        out.m_Name.SetString(pz::StringW(call.tokens[0].c_str()).GetString());
        return call.tokens[0] == "Deutschland";
    };
    auto entry = [](const char16_t* name, uint8 kind, int x) {
        TSearchInput::TLandmarkDetailsInput e;
        e.m_name.SetString(name);
        e.m_position = pz::Vec2<int>(x, 7);
        e.m_detailKind = kind;
        e.m_nodeAttribute = 3;
        return e;
    };
    for (const TSearchInput::TLandmarkDetailsInput& e :
         {entry(u"Deutschland", 5, 1), entry(u"Bayern", 6, 2), entry(u"Wald", 2, 3), entry(u"Atlantis", 5, 4),
          entry(u"Rathaus", 1, 5)})
        m_pInfo->m_input.m_landmarkDetails.push_back(e);
    {
        qortest::ScopedCaptureLog log;
        ASSERT_TRUE(m_pEngine->ExecuteLandmarkDetailsRead());
        ASSERT_EQ(m_pOut->m_locations.size(), 5u);
        EXPECT_EQ(Utf8(m_pOut->m_locations[0].m_Name), "Deutschland");
        for (size_t i = 1; i < 5; ++i) {
            EXPECT_TRUE(m_pOut->m_locations[i].m_Name.IsEmpty()) << i;
            EXPECT_EQ(m_pOut->m_locations[i].m_Pos, pz::Vec2<int>(0x7FFFFFFF, 0x7FFFFFFF)) << i;
        }
        EXPECT_EQ(log.Matching("Read landmark details for 5 entries").size(), 1u);
        EXPECT_EQ(log.Matching("Error executing State/county details read for Bayern, [2,7]").size(), 1u);
        EXPECT_EQ(log.Matching("Error executing country details read for Atlantis, [4,7]").size(), 1u);
        EXPECT_EQ(log.Matching("Error executing State/county details read for Rathaus, [5,7]").size(), 1u);
        EXPECT_TRUE(log.Matching("Wald").empty());
        EXPECT_EQ(m_pEngine->m_pMaps, nullptr);
    }

    // Missing structures.
    struct Case {
        bool info, out;
        const char* line;
    };
    for (const Case& c : {Case{false, true, "Search info structure not initialized"},
                          Case{true, false, "Search results container structure not initialized"}}) {
        SCOPED_TRACE(c.line);
        CSSearchEngine engine(&m_Map->Tools(), c.info ? m_pInfo.get() : nullptr, c.out ? m_pOut.get() : nullptr,
                              nullptr);
        qortest::ScopedCaptureLog missing;
        EXPECT_FALSE(engine.ExecuteLandmarkDetailsRead());
        EXPECT_EQ(engine.m_error, 12);
        EXPECT_EQ(missing.Matching(c.line).size(), 1u);
    }
}

// Contour boxes of a country or state over area nodes of a node tile: the box of all contours from
// the empty envelope, the largest ring's box kept only when it holds the place. A name of
// separators alone reaches the single-item search with no token to look up, so this map needs no
// keyword tables.
class CountryBoxes : public qortest::LocationRecordsTest {
protected:
    uint32 AddArea(const std::vector<std::pair<int, int>>& ring, uint32 surface)
    {
        mapwriter::TNodeRecordDesc n = Place(3, 40, 60, {m_pMap->AddName(u"Land")});
        n.hasContour = true;
        n.contour.surface1 = surface;
        n.contour.partCounts = {0, uint32_t(ring.size())};
        std::pair<int, int> at{0, 0};
        for (const auto& p : ring) {
            n.contour.deltas.push_back({p.first - at.first, p.second - at.second});
            at = p;
        }
        return m_pMap->AddNode(n);
    }
    std::vector<TItemCall> m_Calls;
    std::function<bool(const TItemCall&, TLocationData&)> m_Answer;
};

TEST_F(CountryBoxes, ContourBoxAndLargestRing)
{
    Map(ELocRecordForm::eCompactArea);
    const uint32 big = AddArea({{0, 0}, {1000, 0}, {1000, 1000}}, 500);
    const uint32 island = AddArea({{3000, 0}, {3100, 0}, {3100, 100}}, 20);
    Open();
    m_pEngine->m_pMaps = nullptr;
    m_pEngine->m_pTokens = nullptr;
    m_pEngine->m_pSearchResults = nullptr;
    const uint32 tile = LocationRecordsMap::NodeTile();
    const pz::Envelope<int> env = m_pMap->NodeEnvelope();
    const pz::Vec2<int> o(env.left + 40, env.bottom - 60);
    struct Case {
        const char* name;
        std::vector<uint64> ids;
        pz::Vec2<int> position;
        pz::Envelope<int> largest;
    };
    const pz::Envelope<int> all(o.x, o.y + 1000, o.x + 3100, o.y, false);
    const pz::Envelope<int> bigRing(o.x, o.y + 1000, o.x + 1000, o.y, false);
    const Case cases[] = {
        {"place inside the largest ring", {uint64(island) << 32 | tile, uint64(big) << 32 | tile},
         pz::Vec2<int>(o.x + 10, o.y + 10), bigRing},
        {"largest ring's minimum included", {uint64(big) << 32 | tile}, o, bigRing},
        {"largest ring's maximum excluded", {uint64(big) << 32 | tile, uint64(island) << 32 | tile},
         pz::Vec2<int>(o.x + 1000, o.y + 10), all},
        {"place on the island", {uint64(big) << 32 | tile, uint64(island) << 32 | tile},
         pz::Vec2<int>(o.x + 3050, o.y + 10), all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Calls.clear();
        m_Answer = [&c](const TItemCall&, TLocationData& out) {
            out.m_Pos = c.position;
            out.m_contourIds.assign(c.ids.begin(), c.ids.end());
            out.m_surface1 = 99;
            return true;
        };
        Record(*m_pEngine, m_Calls, &m_Answer);
        TLocationData out;
        ASSERT_TRUE(m_pEngine->ExecuteCountryAndStateDetailsRead(pz::StringW(u"-"), c.position, false, out));
        ASSERT_EQ(m_Calls.size(), 1u);
        EXPECT_EQ(m_Calls[0].category, 12u);
        const pz::Envelope<int> box = c.ids.size() == 2 ? all : bigRing;
        EXPECT_EQ(out.m_boundingBox.left, box.left);
        EXPECT_EQ(out.m_boundingBox.top, box.top);
        EXPECT_EQ(out.m_boundingBox.right, box.right);
        EXPECT_EQ(out.m_boundingBox.bottom, box.bottom);
        EXPECT_EQ(out.m_auxBoundingBox.left, c.largest.left);
        EXPECT_EQ(out.m_auxBoundingBox.top, c.largest.top);
        EXPECT_EQ(out.m_auxBoundingBox.right, c.largest.right);
        EXPECT_EQ(out.m_auxBoundingBox.bottom, c.largest.bottom);
        EXPECT_NE(out.m_surface1, 99) << "the surfaces start again from 0";
        EXPECT_EQ(out.m_mapDataId, m_pMap->Reader().MapBaseValues()->MAP_VERSION);
        EXPECT_EQ(m_pEngine->m_pMaps, nullptr);
        EXPECT_EQ(m_pEngine->m_pTokens, nullptr);
    }

    // A contour that cannot be read fails the read; so does a cancelled one.
    m_Answer = [&](const TItemCall&, TLocationData& out) {
        out.m_contourIds.clear();
        out.m_contourIds.push_back(uint64(big) << 32 | tile);
        out.m_contourIds.push_back(uint64(0xFFFFF) << 32 | tile);
        return true;
    };
    qortest::ScopedCaptureLog log;
    TLocationData out;
    EXPECT_FALSE(m_pEngine->ExecuteCountryAndStateDetailsRead(pz::StringW(u"-"), o, true, out));
    EXPECT_EQ(log.Matching("Could not read node polyline info.").size(), 1u);
    m_Answer = [&](const TItemCall&, TLocationData& out) {
        out.m_contourIds.clear();
        out.m_contourIds.push_back(uint64(big) << 32 | tile);
        m_pInfo->Abort();
        return true;
    };
    EXPECT_FALSE(m_pEngine->ExecuteCountryAndStateDetailsRead(pz::StringW(u"-"), o, true, out));
    EXPECT_EQ(m_pEngine->m_error, 11);
}

// The item search without a hook: the single-item searcher over a region whose split keyword
// table's entry data is main-index section 0 (one block per word) and whose records are a
// country, a state and a city and POI sharing their words.
class ItemSearchOnAMap : public qortest::LocationRecordsTest {
protected:
    struct TPlace {
        uint32 id; // hash index, 1-based
        uint8 objectKind;
        uint16 category;
        std::u16string name;
    };
    // Ids 1 to 3 are of kind 1, the rest of kind 9.
    void Build(bool compressed)
    {
        Build(compressed,
              {{1, 18, 11, u"Vorland"}, {2, 18, 12, u"Nord Vorland"}, {3, 12, 3, u"Nord Markt"}, {4, 7, 1, u"Vorland"}},
              4);
    }
    // Places with ids 1 to n, those below kindEnd of kind 1, the rest of kind 9; each filed under
    // the keys the writer makes of its name.
    void Build(bool compressed, const std::vector<TPlace>& places, uint32 kindEnd)
    {
        qortest::LocationRecordsMap& map = Map(compressed ? qortest::ELocRecordForm::eCompactArea
                                                          : qortest::ELocRecordForm::eCompact);
        std::vector<uint64_t> hash(places.size(), 0);
        std::map<std::u16string, std::vector<uint32>> words;
        for (const TPlace& p : places) {
            mapwriter::TNodeRecordDesc node = Place(p.objectKind, 10 * p.id, 10 * p.id, {map.AddName(p.name)});
            node.hasModifier = true;
            node.modifier = p.category;
            mapwriter::TNodeLocationDesc record = NodeRecord(p.objectKind, map.AddNode(node));
            record.extraId = p.id;
            hash[p.id - 1] = map.AddRecord(mapwriter::EncodeNodeLocation(record));
            std::vector<std::u16string> keys;
            ASSERT_TRUE(mapwriter::SearchKeys(p.name, keys));
            for (const std::u16string& k : keys)
                if (words[k].empty() || words[k].back() != p.id)
                    words[k].push_back(p.id);
        }
        std::vector<mapwriter::TSplitEntry> entries;
        for (const auto& w : words) {
            mapwriter::TSplitBlockGroup group{0, {}};
            for (uint32 id : w.second)
                group.entries.push_back({id, 0});
            entries.push_back({w.first, mapwriter::EncodeSplitBlock({group}, false, compressed)});
        }
        const mapwriter::TLocationTable table = mapwriter::EncodeSplitLocationTable(entries);
        std::vector<uint32_t> bounds(8, kindEnd);
        bounds.push_back(0);
        map.SetIndex({table.entryData}, hash, bounds, compressed, compressed);
        map.SetBaseTables({table.baseTable});
        Open();
    }
};

TEST_F(ItemSearchOnAMap, FindsTheCountryAndTheStateByName)
{
    struct Case {
        const char* name;
        const char16_t* text;
        uint8 category;
        bool found;
        const char* record; // the name found
    };
    const Case cases[] = {
        {"a country", u"Vorland", 11, true, "Vorland"},
        {"a state of two words", u"nord VORLAND", 12, true, "Nord Vorland"},
        {"no country holds both words", u"Nord Vorland", 11, false, ""},
        {"a word the map lacks", u"Vorland Wald", 11, false, ""},
    };
    for (const bool compressed : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (compressed ? ", compressed" : ", plain"));
            Build(compressed);
            {
                // Gone before the heap shuts down in TearDown.
                TLocationData out;
                EXPECT_EQ(m_pEngine->SearchForItem(pz::StringW(c.text), pz::Vec2<int>(0, 0), 0, 1, 18, c.category,
                                                   false, out),
                          c.found);
                EXPECT_EQ(m_pEngine->m_error, 0);
                EXPECT_EQ(Utf8(out.m_Name), c.record);
            }
            TearDown();
            PlatformTest::SetUp();
        }
}

// A name is found however its letters are typed: case, diacritics, the digraphs that stand for
// them and ligatures, each written as the map's keys hold it.
TEST_F(ItemSearchOnAMap, FindsANameHoweverItsLettersAreTyped)
{
    const std::vector<TPlace> places = {{1, 18, 11, u"Quell"}, {2, 18, 11, u"Straße"},     {3, 18, 11, u"Œuvre"},
                                        {4, 18, 11, u"Åland"}, {5, 18, 11, u"Bär Mühle"}, {6, 18, 11, u"\uFB01eld"}};
    struct Case {
        const char16_t* text;
        const char* record;
    };
    const Case cases[] = {
        {u"quell", "Quell"},        {u"Quell", "Quell"},         {u"QUELL", "Quell"},
        {u"Strasse", "Straße"},     {u"STRASSE", "Straße"},      {u"straße", "Straße"},
        {u"Oeuvre", "Œuvre"},       {u"œuvre", "Œuvre"},         {u"Aland", "Åland"},
        {u"ÅLAND", "Åland"},        {u"Baer Muehle", "Bär Mühle"}, {u"bär MÜHLE", "Bär Mühle"},
        {u"\uFB01eld", "\xEF\xAC\x81" "eld"},
    };
    for (const bool compressed : {false, true}) {
        Build(compressed, places, 7);
        for (const Case& c : cases) {
            SCOPED_TRACE(Utf8(pz::StringW(c.text)) + (compressed ? ", compressed" : ", plain"));
            TLocationData out;
            EXPECT_TRUE(m_pEngine->SearchForItem(pz::StringW(c.text), pz::Vec2<int>(0, 0), 0, 1, 18, 11, false, out));
            EXPECT_EQ(m_pEngine->m_error, 0);
            EXPECT_EQ(Utf8(out.m_Name), c.record);
        }
        TearDown();
        PlatformTest::SetUp();
    }
}

// The decoration of country and state results looks each up by the name before its "[" (a
// country's without the two units before it) among the map's countries (12) and states (11), and
// takes over what the lookup found: contours, encyclopaedia and extra info, a country also the
// position. Other types and unknown names stay as they were.
TEST_F(ItemSearchOnAMap, DecorationTakesOverTheLookedUpItem)
{
    Build(true);
    ASSERT_TRUE(m_pMap->Reader().MapBaseValues()->CheckExtendedMapCapability(DBReader::TExtendedMapCapabilities(8)));
    struct Case {
        const char* name;
        uint8 type;
        const char16_t* text;
        const char16_t* key; // the lookup's text; null: none or nothing found
        uint8 category;
    };
    const Case cases[] = {
        {"a country without its last two units", 100, u"Nord Vorland, [;;;;Vorland;VOR]", u"Nord Vorland", 12},
        {"a state by its whole name", 101, u"Vorland [;;;;Vorland;VOR]", u"Vorland", 11},
        {"a country the map lacks", 100, u"Wald, [;;;;Wald;WLD]", nullptr, 12},
        {"a street is no country", 1, u"Vorland [;;;;Vorland;VOR]", nullptr, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pz::deque<TLocationData> list;
        list.push_back(TLocationData());
        TLocationData& r = list[0];
        r.m_Name.SetString(c.text);
        r.m_kind = c.type; // the result type
        r.m_Pos = pz::Vec2<int>(7, 9);
        // The record's own contour and text, which the map's items (without either) replace.
        r.m_contourIds.push_back(3);
        r.m_encyclopaediaText.SetString(u"own");
        TLocationData found;
        if (c.key) {
            ASSERT_TRUE(m_pEngine->SearchForItem(pz::StringW(c.key), r.m_Pos, 0, 1, 18, c.category, true, found));
            ASSERT_NE(found.m_Pos, r.m_Pos);
        }
        qortest::ScopedCaptureLog log;
        ASSERT_TRUE(m_pResults->DecorateInfoForAddressSearchResults(list));
        EXPECT_EQ(Utf8(r.m_Name), Utf8(pz::StringW(c.text)));
        if (!c.key) {
            EXPECT_EQ(std::vector<uint64>(r.m_contourIds.begin(), r.m_contourIds.end()), std::vector<uint64>{3});
            EXPECT_EQ(Utf8(r.m_encyclopaediaText), "own");
            EXPECT_EQ(r.m_Pos, pz::Vec2<int>(7, 9));
            continue;
        }
        EXPECT_EQ(std::vector<uint64>(r.m_contourIds.begin(), r.m_contourIds.end()),
                  std::vector<uint64>(found.m_contourIds.begin(), found.m_contourIds.end()));
        EXPECT_EQ(Utf8(r.m_encyclopaediaText), Utf8(found.m_encyclopaediaText));
        EXPECT_EQ(r.m_attributeCount, found.m_attributeCount);
        EXPECT_EQ(r.m_Pos, c.type == 100 ? found.m_Pos : pz::Vec2<int>(7, 9));
        EXPECT_FALSE(log.Matching("Decorating address search results took: ").empty());
    }
}

} // namespace ssearchenginedetails_test
} // namespace
