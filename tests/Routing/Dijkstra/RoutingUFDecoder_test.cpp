#include <Routing/Dijkstra/RoutingUFDecoder.h>
#include <Routing/Dijkstra/RoutingUFUtil.h>

#include <DBReader/LinkRoutingData.h>
#include <DBTools/DBTools.h>

#include "support/ApiThreadFixture.h"
#include "support/CaptureLog.h"
#include "support/DBReaderTestSupport.h"
#include "support/LinkRouteTestSupport.h"
#include "support/PlatformFixture.h"
#include "support/RoutingGrid.h"
#include "support/RoutingMapTestSupport.h"
#include "support/ShortcutChainMap.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace RoutingUFDecoder_test {

using qortest::kChainMap;

// A directed link as the expansion gives it: name and whether it is travelled first to second.
using TDirected = std::pair<std::string, bool>;

class UFDecoderTest : public qortest::ApiThreadTest {
protected:
    void SetUp() override
    {
        ApiThreadTest::SetUp();
        ASSERT_TRUE(m_Map.OpenJson(MapJson())) << m_Map.Error();
        m_pTools = CDBTools::CreateInstance(DBReader::eDBAccessShared, m_Map.Reader().get());
        ASSERT_TRUE(m_pTools);
    }
    void TearDown() override
    {
        m_pUtil.reset();
        m_pDecoder.reset();
        m_pTools.reset();
        m_Map.Close();
        ApiThreadTest::TearDown();
    }
    virtual std::string MapJson() const { return kChainMap; }

    SEdgeDirID Dir(const std::string& name, bool firstToSecond) const
    {
        const uint64 id = m_Map.Id(name);
        SEdgeDirID d;
        d.m_tileId = uint32(id >> 32);
        d.m_linkDir = uint32(id) | (firstToSecond ? SEdgeDirID::kDirBit : 0);
        return d;
    }
    // The link before a shortcut; none is the id 0.
    static SEdgeDirID None()
    {
        SEdgeDirID d;
        d.m_tileId = 0;
        d.m_linkDir = 0;
        return d;
    }
    std::string Name(uint64 id) const
    {
        for (const auto& kv : m_Map.Tree().linkIds)
            if (kv.second == id)
                return kv.first;
        return "?" + std::to_string(id);
    }
    std::vector<TDirected> Named(const SEdgeDirID* first, const SEdgeDirID* last) const
    {
        std::vector<TDirected> out;
        for (const SEdgeDirID* d = first; d != last; ++d)
            out.emplace_back(Name(d->GetLinkId()), d->IsFirstToSecond());
        return out;
    }
    CRoutingUFUtil& Util()
    {
        if (!m_pUtil) {
            m_pUtil.reset(new CRoutingUFUtil);
            m_pUtil->SetInfo(m_pTools.get());
        }
        return *m_pUtil;
    }
    // Expands through the utility; nullopt-like: a single "null" entry when it fails.
    std::vector<TDirected> Expand(CRoutingUFUtil& util, const SEdgeDirID& prev, const SEdgeDirID& shortcut) const
    {
        const pz::vector<SEdgeDirID>* got = util.DecomposeUFLink(prev, shortcut);
        return got ? Named(got->begin(), got->end()) : std::vector<TDirected>{{"null", false}};
    }
    std::vector<TDirected> Expand(IRoutingUFDecoder& decoder, const SEdgeDirID& prev, const SEdgeDirID& shortcut) const
    {
        const TUFRange* got = decoder.DecomposeUFLink(prev, shortcut);
        return got ? Named(got->begin(), got->end()) : std::vector<TDirected>{{"null", false}};
    }
    CRoutingUFCache& NewCache()
    {
        m_pDecoder.reset(IRoutingUFDecoder::Create(m_pTools.get(), true));
        auto* cache = dynamic_cast<CRoutingUFCache*>(m_pDecoder.get());
        EXPECT_NE(cache, nullptr);
        return *cache;
    }
    // Takes the map away from a decoder's utility: an answer after this was not read from it.
    static void Blind(CRoutingUFUtil& util) { util.m_utils.m_tools = nullptr; }

    qortest::RoutingMapTree m_Map;
    pz::shared_ptr<CDBTools> m_pTools;
    std::unique_ptr<CRoutingUFUtil> m_pUtil;
    std::unique_ptr<IRoutingUFDecoder> m_pDecoder;
};

const std::vector<TDirected> kNull{{"null", false}};

TEST_F(UFDecoderTest, ExpansionOrientsEachComponentByItsPredecessor)
{
    EXPECT_EQ(Util().GetUnifiedLevel(), 10);
    const struct {
        const char* name;
        const char* prev;
        bool prevDir, shortcutDir;
        std::vector<TDirected> expected;
    } cases[] = {
        // a is entered where p ends, b at its second node, c at its first.
        {"with the stored direction", "p", true, true, {{"a", true}, {"b", false}, {"c", true}}},
        // Reversed, each component entered at the end the one before it joins.
        {"against it", "n", false, false, {{"c", false}, {"b", true}, {"a", false}}},
        // Which way prev is travelled does not matter, only the link.
        {"prev of either direction", "p", false, true, {{"a", true}, {"b", false}, {"c", true}}},
        // Nothing before: the first is taken from its first node on.
        {"nothing before", nullptr, false, false, {{"c", true}, {"b", true}, {"a", false}}},
        {"single component", "c", true, true, {{"n", true}}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const SEdgeDirID prev = k.prev ? Dir(k.prev, k.prevDir) : None();
        const char* shortcut = k.expected.size() == 1 ? "S" : "U";
        EXPECT_EQ(Expand(Util(), prev, Dir(shortcut, k.shortcutDir)), k.expected);
    }
}

TEST_F(UFDecoderTest, ExpansionFailsAsAWhole)
{
    const SEdgeDirID headerless = {uint32(m_Map.Id("U") >> 32) + 4, SEdgeDirID::kDirBit | 1};
    const struct {
        const char* name;
        SEdgeDirID prev, shortcut;
    } cases[] = {
        // The first component's connections lack prev.
        {"prev not joined", Dir("n", true), Dir("U", true)},
        {"prev at the far end", Dir("p", true), Dir("U", false)},
        {"components that do not join", Dir("p", true), Dir("G", true)},
        {"no components", None(), Dir("E", true)},
        {"component records missing", None(), Dir("M", true)},
        {"shortcut without a record", None(), headerless},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(Expand(Util(), k.prev, k.shortcut), kNull);
    }
    // A failure leaves nothing behind: the next expansion stands alone.
    EXPECT_EQ(Expand(Util(), Dir("p", true), Dir("U", true)),
              (std::vector<TDirected>{{"a", true}, {"b", false}, {"c", true}}));
}

TEST_F(UFDecoderTest, ComponentCheckStopsAtTheFirstTileNotLoaded)
{
    const struct {
        const char* shortcut;
        bool loaded;
    } cases[] = {{"U", true}, {"S", true}, {"M", false}, {"E", false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.shortcut);
        std::unique_ptr<DBReader::TLinkRoutingData> record = qortest::FilledRouting();
        ASSERT_TRUE(m_pTools->ReadLinkRouteData(record.get(), int64(m_Map.Id(k.shortcut))));
        EXPECT_EQ(Util().VerifyUFLinkComponents(*record), k.loaded);
    }
}

// Entering a component of a shortcut, as the search asks it: at the ends of the chain the
// shortcut is entered by the end its first or last component lies at, in the middle never. The
// answers a search keeps are by link and end, and a search on another map asks afresh.
TEST_F(UFDecoderTest, ShortcutEntryByLinkAndEnd)
{
    struct TEntry {
        bool leads;
        std::string shortcut;
        bool dir;
    };
    const auto entry = [this](CRoutingUFUtil& util, CDBTools& tools, const qortest::RoutingMapTree& map,
                              const char* link, bool atFirst) {
        std::unique_ptr<DBReader::TLinkRoutingData> record = qortest::FilledRouting();
        EXPECT_TRUE(tools.ReadLinkRouteData(record.get(), int64(map.Id(link))));
        SEdgeDirID shortcut;
        uint8 level = 0;
        const bool leads = util.GetShortcutEntry(*record, atFirst, shortcut, level);
        return TEntry{leads, leads ? Name(shortcut.GetLinkId()) : std::string(), leads && shortcut.IsFirstToSecond()};
    };
    const struct {
        const char* link;
        bool atFirst;
        TEntry chain, reversed; // U's components a, b, c; the same map with them c, b, a
    } cases[] = {
        // Left where b joins: U is entered by a's end of it, its first or its last.
        {"a", true, {true, "U", true}, {true, "U", false}},
        {"a", false, {false, "", false}, {false, "", false}},
        {"c", true, {false, "", false}, {false, "", false}},
        {"c", false, {true, "U", false}, {true, "U", true}},
        {"b", true, {false, "", false}, {false, "", false}},
        {"n", true, {true, "S", true}, {true, "S", true}},
        {"n", false, {true, "S", false}, {true, "S", false}},
    };
    std::string reversedJson = MapJson();
    const std::string components = R"("components": ["a", "b", "c"])";
    reversedJson.replace(reversedJson.find(components), components.size(), R"("components": ["c", "b", "a"])");
    qortest::RoutingMapTree reversedMap;
    ASSERT_TRUE(reversedMap.OpenJson(reversedJson)) << reversedMap.Error();
    pz::shared_ptr<CDBTools> reversedTools = CDBTools::CreateInstance(DBReader::eDBAccessShared, reversedMap.Reader().get());
    ASSERT_TRUE(reversedTools);
    ASSERT_EQ(reversedMap.Id("a"), m_Map.Id("a"));

    CRoutingUFUtil& util = Util();
    // Asked twice over, in turn, and on the other map by the same object after a new SetInfo.
    for (int round = 0; round < 2; ++round)
        for (const auto& k : cases) {
            SCOPED_TRACE(std::string(k.link) + (k.atFirst ? " at its first node" : " at its second") + ", round " +
                         std::to_string(round));
            const TEntry got = entry(util, *m_pTools, m_Map, k.link, k.atFirst);
            EXPECT_EQ(got.leads, k.chain.leads);
            EXPECT_EQ(got.shortcut, k.chain.shortcut);
            EXPECT_EQ(got.dir, k.chain.dir);
        }
    util.SetInfo(reversedTools.get());
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.link) + (k.atFirst ? " at its first node" : " at its second") + ", reversed");
        const TEntry got = entry(util, *reversedTools, reversedMap, k.link, k.atFirst);
        EXPECT_EQ(got.leads, k.reversed.leads);
        EXPECT_EQ(got.shortcut, k.reversed.shortcut);
        EXPECT_EQ(got.dir, k.reversed.dir);
    }
    util.SetInfo(m_pTools.get());
    reversedTools.reset();
    reversedMap.Close();
}

// A refused component buffer is logged, and every question then answers null or false instead of
// reading through it.
TEST_F(UFDecoderTest, RefusedComponentBufferAnswersNothing)
{
    std::unique_ptr<DBReader::TLinkRoutingData> record = qortest::FilledRouting();
    ASSERT_TRUE(m_pTools->ReadLinkRouteData(record.get(), int64(m_Map.Id("U"))));
    std::unique_ptr<CRoutingUFUtil> util(new CRoutingUFUtil);
    {
        qortest::ScopedCaptureLog log;
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(64));
        EXPECT_TRUE(util->SetInfo(m_pTools.get()));
        EXPECT_EQ(qortest::ComponentErrors(log, "DBTools"),
                  std::vector<std::string>{"Failed to allocate 64 bytes for storing UF Components"});
    }
    EXPECT_EQ(util->GetUnifiedLevel(), 10);
    EXPECT_EQ(Expand(*util, Dir("p", true), Dir("U", true)), kNull);
    EXPECT_FALSE(util->VerifyUFLinkComponents(*record));

    // The decoders are made all the same. The direct one asks for its object, then the buffer;
    // the caching one for its object, its first 3 slots, then the buffer.
    const struct {
        bool cache;
        uint64 request;
    } cases[] = {{false, 2}, {true, 3}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.cache);
        qortest::ScopedCaptureLog log;
        {
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(k.request));
            m_pDecoder.reset(IRoutingUFDecoder::Create(m_pTools.get(), k.cache));
        }
        EXPECT_EQ(qortest::ComponentErrors(log, "DBTools"),
                  std::vector<std::string>{"Failed to allocate 64 bytes for storing UF Components"});
        ASSERT_TRUE(m_pDecoder);
        ASSERT_TRUE(m_pDecoder->Init(10));
        EXPECT_EQ(Expand(*m_pDecoder, Dir("p", true), Dir("U", true)), kNull);
        // Nothing stored: the cache holds no component.
        EXPECT_EQ(m_pDecoder->IsInit(), !k.cache);
    }
}

TEST_F(UFDecoderTest, DirectDecoderReadsEveryTime)
{
    m_pDecoder.reset(IRoutingUFDecoder::Create(m_pTools.get(), false));
    auto* direct = dynamic_cast<CRoutingUFDirect*>(m_pDecoder.get());
    ASSERT_NE(direct, nullptr);
    EXPECT_TRUE(direct->Init(10));
    EXPECT_TRUE(direct->IsInit());
    EXPECT_EQ(direct->GetUFLevel(), 10u);
    const std::vector<TDirected> forward{{"a", true}, {"b", false}, {"c", true}};
    EXPECT_EQ(Expand(*direct, Dir("p", true), Dir("U", true)), forward);
    EXPECT_EQ(Expand(*direct, Dir("p", true), Dir("U", true)), forward);
    EXPECT_EQ(direct->GetOptimizeRatio(), 0u);
    EXPECT_EQ(direct->GetMemSize(), 0u);
    Blind(direct->m_util);
    EXPECT_EQ(Expand(*direct, Dir("p", true), Dir("U", true)), kNull);
}

TEST_F(UFDecoderTest, CacheSizes)
{
    CRoutingUFCache& cache = NewCache();
    EXPECT_EQ(cache.GetUFLevel(), 10u);
    EXPECT_FALSE(cache.IsInit());
    EXPECT_EQ(cache.m_map.slot_count(), 3u);
    const struct {
        unsigned links;
        size_t buckets, reserve;
    } cases[] = {
        {10, 101, 500},
        // Fewer than 50 links: kept at 101 once it has more than 99.
        {49, 101, 500},
        // 2 x 50 = 100 wanted; 101 is the prime.
        {50, 101, 500},
        {200, 401, 2000},
        // A small path after a large one keeps the larger table.
        {10, 401, 2000},
        {150, 401, 2000},
        {1000, 2003, 10000},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.links);
        ASSERT_TRUE(cache.Init(k.links));
        EXPECT_EQ(cache.m_map.slot_count(), k.buckets);
        EXPECT_EQ(cache.m_cached.capacity(), k.reserve);
        EXPECT_EQ(cache.GetMemSize(), uint32(k.reserve * 8 + k.buckets * 16));
        EXPECT_FLOAT_EQ(cache.m_map.m_LoadFactor, 0.5f);
    }
}

TEST_F(UFDecoderTest, CacheAnswersARepeatFromMemory)
{
    CRoutingUFCache& cache = NewCache();
    ASSERT_TRUE(cache.Init(10));
    const std::vector<TDirected> forward{{"a", true}, {"b", false}, {"c", true}};
    EXPECT_EQ(Expand(cache, Dir("p", true), Dir("U", true)), forward);
    EXPECT_TRUE(cache.IsInit());
    EXPECT_EQ(cache.GetOptimizeRatio(), 0u);

    Blind(cache.m_util);
    // Whatever prev is, even none or one that joins nowhere.
    for (const SEdgeDirID& prev : {Dir("p", true), None(), Dir("n", false)})
        EXPECT_EQ(Expand(cache, prev, Dir("U", true)), forward);
    EXPECT_EQ(cache.m_hitCount, 3u);
    EXPECT_EQ(cache.m_expandCount, 1u);
    EXPECT_EQ(cache.GetOptimizeRatio(), 75u);
    // The other direction is another key: it has to be read.
    EXPECT_EQ(Expand(cache, Dir("n", false), Dir("U", false)), kNull);
    EXPECT_EQ(cache.m_expandCount, 2u);

    // A new Init forgets every stored expansion and the counts.
    cache.m_util.m_utils.m_tools = m_pTools.get();
    ASSERT_TRUE(cache.Init(10));
    EXPECT_FALSE(cache.IsInit());
    EXPECT_EQ(cache.GetOptimizeRatio(), 0u);
    Blind(cache.m_util);
    EXPECT_EQ(Expand(cache, Dir("p", true), Dir("U", true)), kNull);
}

TEST_F(UFDecoderTest, CacheStoresNoFailedExpansion)
{
    CRoutingUFCache& cache = NewCache();
    ASSERT_TRUE(cache.Init(10));
    EXPECT_EQ(Expand(cache, Dir("n", true), Dir("U", true)), kNull);
    EXPECT_EQ(cache.m_map.size(), 0u);
    const std::vector<TDirected> reverse{{"c", false}, {"b", true}, {"a", false}};
    EXPECT_EQ(Expand(cache, Dir("n", false), Dir("U", false)), reverse);
    Blind(cache.m_util);
    EXPECT_EQ(Expand(cache, Dir("n", false), Dir("U", false)), reverse);
    EXPECT_EQ(cache.m_expandCount, 2u);
    EXPECT_EQ(cache.m_hitCount, 1u);
}

// A decoder not yet sized has 3 slots at load 0.9: a fourth key finds it full, and is answered
// without being stored. The store grows by what it must take while it is small.
TEST_F(UFDecoderTest, FullCacheExpandsWithoutStoring)
{
    CRoutingUFCache& cache = NewCache();
    const struct {
        const char* prev;
        bool prevDir;
        const char* shortcut;
        bool dir;
    } keys[] = {{"p", true, "U", true}, {"n", false, "U", false}, {"c", true, "S", true}, {"c", false, "S", false}};
    for (const auto& k : keys)
        EXPECT_NE(Expand(cache, Dir(k.prev, k.prevDir), Dir(k.shortcut, k.dir)), kNull) << k.shortcut << k.dir;
    EXPECT_EQ(cache.m_map.size(), 3u);
    EXPECT_EQ(cache.m_cached.size(), 7u);
    // 0 + 3, then 3 + 3, then 6 + 6 for the single component.
    EXPECT_EQ(cache.m_cached.capacity(), 12u);
    EXPECT_EQ(cache.m_expandCount, 4u);

    Blind(cache.m_util);
    EXPECT_EQ(Expand(cache, None(), Dir("S", true)), (std::vector<TDirected>{{"n", true}}));
    EXPECT_EQ(Expand(cache, None(), Dir("S", false)), kNull);
    EXPECT_EQ(cache.m_hitCount, 1u);
    EXPECT_EQ(cache.m_expandCount, 5u);
}

TEST_F(UFDecoderTest, UnsizableCacheGivesWayToADirectDecoder)
{
    m_pDecoder.reset(IRoutingUFDecoder::Create(m_pTools.get(), true));
    IRoutingUFDecoder* decoder = m_pDecoder.release();
    {
        qortest::ScopedCaptureLog log;
        // The 401 slots are the first request and had; the store of 2000 components, the
        // second, is not.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(2));
        EXPECT_TRUE(IRoutingUFDecoder::InitOrDirect(decoder, m_pTools.get(), 200));
        EXPECT_EQ(qortest::ComponentErrors(log, "Routing", true),
                  std::vector<std::string>{"<Routing><IRoutingUFDecoder::InitOrDirect> Fail to allocate UF cache"});
    }
    m_pDecoder.reset(decoder);
    ASSERT_NE(dynamic_cast<CRoutingUFDirect*>(decoder), nullptr);
    EXPECT_EQ(Expand(*decoder, Dir("p", true), Dir("U", true)),
              (std::vector<TDirected>{{"a", true}, {"b", false}, {"c", true}}));
    // A sized decoder is left alone.
    EXPECT_TRUE(IRoutingUFDecoder::InitOrDirect(decoder, m_pTools.get(), 200));
    EXPECT_EQ(decoder, m_pDecoder.get());

    // Slots refused: none are left, and the cache still answers, storing nothing.
    CRoutingUFCache& cache = NewCache();
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1000));
        EXPECT_FALSE(cache.Init(200));
    }
    EXPECT_EQ(cache.m_map.slot_count(), 0u);
    EXPECT_NE(Expand(cache, Dir("p", true), Dir("U", true)), kNull);
    EXPECT_EQ(cache.m_map.size(), 0u);
}

// Over a perturbed street grid whose rows make shortcuts of their east-going links: each
// shortcut, both ways, gives its components in order with the direction they are travelled in,
// or fails where a left-out link breaks the row.
class UFGridTest : public UFDecoderTest {
protected:
    UFGridTest() : m_Grid(20, 40, 7) {}
    // Room for a whole row of a unified tile among the components.
    std::string MapJson() const override
    {
        std::string json = m_Grid.Json();
        const std::string small = "\"ufMaxComposedSize\": 8", large = "\"ufMaxComposedSize\": 64";
        const size_t at = json.find(small);
        if (at != std::string::npos)
            json.replace(at, small.size(), large);
        return json;
    }
    qortest::RoutingGrid m_Grid;
};

TEST_F(UFGridTest, EveryShortcutBothWays)
{
    const uint32 span = qortest::RoutingGrid::kNodesPerTile << qortest::RoutingGrid::kShift;
    const uint32 columns = m_Grid.Columns();
    // The east-going link from each node, by row and column.
    std::vector<std::vector<std::string>> east(m_Grid.Rows(), std::vector<std::string>(columns));
    for (const qortest::TGridLink& l : m_Grid.Links())
        if (l.east)
            east[l.from / columns][l.from % columns] = l.name;
    uint32 whole = 0, broken = 0;
    for (uint32 r = 0; r < m_Grid.Rows(); ++r)
        for (uint32 u = 0; u * span < columns; ++u) {
            // A link from column c ends where the one from c + 1 begins: a left-out link between
            // two parts breaks the chain.
            std::vector<std::string> parts;
            bool joined = true;
            uint32 last = 0;
            for (uint32 c = u * span; c < std::min(columns, (u + 1) * span); ++c) {
                if (east[r][c].empty())
                    continue;
                if (!parts.empty() && c != last + 1)
                    joined = false;
                parts.push_back(east[r][c]);
                last = c;
            }
            const std::string name = "u" + std::to_string(r) + "_" + std::to_string(u);
            SCOPED_TRACE(name);
            std::vector<TDirected> forward, backward;
            for (const std::string& p : parts)
                forward.emplace_back(p, true);
            for (auto it = parts.rbegin(); it != parts.rend(); ++it)
                backward.emplace_back(*it, false);
            if (!backward.empty())
                backward.front().second = true;  // nothing before it
            if (parts.empty() || !joined) {
                forward = kNull;
                backward = kNull;
                ++broken;
            } else {
                ++whole;
            }
            EXPECT_EQ(Expand(Util(), None(), Dir(name, true)), forward);
            EXPECT_EQ(Expand(Util(), None(), Dir(name, false)), backward);
        }
    // Both kinds occur on this grid.
    EXPECT_GT(whole, 10u);
    EXPECT_GT(broken, 0u);
}

} // namespace RoutingUFDecoder_test
} // namespace
