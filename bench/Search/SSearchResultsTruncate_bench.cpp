// The last step of a free-text run and the decoration of an important place.
//
// truncate_group: Truncate (with GroupResults, which it calls) over 10^4 address results of 500
// street names in a 10 km square, 2,000 of them within 200 m of an earlier one of their name,
// beside a Boost.Geometry R-tree (libboost-dev, headers) of the positions: one query per record
// of its 200 m box, the exact distance and the name test on the hits, each record behind the
// first that takes it, and std::stable_partition putting the addresses of each group first. The
// records are restored outside the timing.
// decorate: DecorateResults for a city of a map-writer map with 10^3 nodes around it (stations
// of two categories in two districts, airports, other points of interest), the station and two
// airports read from the map each time; beside the time the decoration's own log line reports
// for the same runs (manual time), so that the ratio is the share of the run the line leaves out.
#include "support/BenchMain.h"
#include "support/CustomizationToolbox.h"
#include "support/LocationRecordsTestSupport.h"

#include "../../Src/Search/Src/SResultFields.h"

#include <DBTools/WGS84Utils.h>
#include <MapWriter/AdminRecordWriter.h>
#include <MapWriter/NodeWriter.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/Platform.h>
#include <Search/SKeywordTokens.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchMaps.h>
#include <Search/SSearchResults.h>

#include <benchmark/benchmark.h>
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using TPoint = bg::model::point<int, 2, bg::cs::cartesian>;
using TBox = bg::model::box<TPoint>;
using TTree = bgi::rtree<std::pair<TPoint, uint32>, bgi::quadratic<16>>;

constexpr int kRecords = 10000;
constexpr int kNames = 500;
// South-west corner of the square of records and the point their distances are measured from; y
// lies at 168,000,000 / 3,200,000 = 52.5 degrees.
constexpr int kBaseX = 42880000, kBaseY = 168000000;
// 200 m in units: 3,200,000 per degree, 111,195 m per degree of latitude; x wider by 1/cos(52.5).
constexpr int kUnitsY = 5756, kUnitsX = 9455;

// The log hook: the decoration's own figure, every other line dropped.
class DecorationLog : public pz::LogInterface {
public:
    void Log(int, char* text, unsigned length) override
    {
        // The text comes with a length, so it is copied into a string before searching and
        // parsing, which need a terminator.
        const std::string line(text, length);
        const size_t at = line.find("Results decoration took ");
        // 24 is the length of the searched phrase including its last space, so atof starts at the
        // figure and stops at the first character that is not part of a number. Change both
        // together.
        if (at != std::string::npos)
            m_lastMs = std::atof(line.c_str() + at + 24);
    }
    int GetLogLevel() const override { return pz::Log::eInfo; }
    bool UseSystemLog() const override { return false; }
    // Milliseconds of the last decoration line; -1 means that none has been seen since the last
    // reset.
    double m_lastMs = -1;
};
DecorationLog* g_pLog = nullptr;

struct TRun {
    // The engine is built with this member's address, so it stays declared before the engine and
    // is destroyed after it.
    TLocationSearchInfo info;
    std::unique_ptr<CSSearchEngine> engine;
    std::unique_ptr<CSKeywordTokens> tokens;
    std::unique_ptr<CSSearchResults> results;
    std::unique_ptr<pz::deque<TLocationData>> records;
    // The untouched input: Restore copies it into records before each run, and the R-tree side
    // reads it directly.
    std::vector<TLocationData> original;
};
TRun* g_pRun = nullptr;

std::u16string Digits(int v)
{
    // Copying char by char into UTF-16 is enough because to_string yields only ASCII digits and a
    // sign.
    const std::string s = std::to_string(v);
    return std::u16string(s.begin(), s.end());
}

// The query's words as the keyword tokens, bit i for word i.
void QueryWords(CSKeywordTokens& tokens, std::initializer_list<const char16_t*> words)
{
    for (const char16_t* word : words) {
        CSKeywordTokens::Token t;
        t.m_text.SetString(word);
        // The size is read before the push, so the first word gets mask 1 and the second 2. The
        // shift is defined for up to 64 words.
        t.m_mask = 1ull << tokens.m_tokens.size();
        tokens.m_tokens.push_back(t);
    }
}

void MakeRecords()
{
    TRun& r = *g_pRun;
    r.engine.reset(new CSSearchEngine(nullptr, &r.info, nullptr, nullptr));
    r.engine->m_searchKind = 1;
    r.info.m_input.m_filter = 0;
    r.tokens.reset(new CSKeywordTokens(r.engine.get()));
    QueryWords(*r.tokens, {u"main", u"street"});
    r.engine->m_pTokens = r.tokens.get();
    r.results.reset(new CSSearchResults(r.engine.get()));
    r.engine->m_pSearchResults = r.results.get();
    r.records.reset(new pz::deque<TLocationData>);
    std::mt19937 random(7);
    // One kUnits step is 200 m, so 50 of them make the 10 km side: 472,750 units in x and 287,800
    // in y.
    std::uniform_int_distribution<int> x(0, 50 * kUnitsX), y(0, 50 * kUnitsY), name(0, kNames - 1);
    for (int i = 0; i < kRecords; ++i) {
        TLocationData d;
        const int n = name(random);
        d.m_Name.SetString((u"Street " + Digits(n) + u" [Mitte;Stadt;;;Land;DEU]").c_str());
        // Ranks repeat by index: 0, 5, 10 and so on get 90, the others 50. The R-tree side tells
        // addresses by the 50, so the two places must agree.
        sresult::Rank(d) = i % 5 == 0 ? 90 : 50;
        sresult::Type(d) = i % 5 == 0 ? 12 : 255;
        sresult::Category(d) = i % 5 == 0 ? 176 : 0;
        sresult::HitCount(d) = sresult::ExactHitCount(d) = 2;
        sresult::AllTokensMatched(d) = 1;
        d.m_boundingBox = pz::Envelope<int>(INT_MAX, INT_MIN, INT_MIN, INT_MAX, false);
        // Every fifth record close to an earlier one of its name.
        if (i >= 5 && i % 5 == 1) {
            // Record 6 copies the name of record 1, and record 11 that of record 6, so the offsets
            // add up along the chain. The reference must not be used after the push_back below,
            // which may move the records.
            const TLocationData& near = r.original[size_t(i - 5)];
            d.m_Name = near.m_Name;
            // 1,000 units are about 21 m in x and 35 m in y, together about 41 m, well within the
            // 200 m limit.
            d.m_Pos = pz::Vec2<int>(near.m_Pos.x + 1000, near.m_Pos.y + 1000);
        } else {
            d.m_Pos = pz::Vec2<int>(kBaseX + x(random), kBaseY + y(random));
        }
        d.m_distance = int32(CWGS84Utils::GetGlobalDistMWGS84(pz::Vec2<int>(kBaseX, kBaseY), d.m_Pos));
        r.original.push_back(d);
    }
}

void Restore()
{
    TRun& r = *g_pRun;
    // The refs are iterators into records, so they are dropped before the records they point to.
    r.results->m_resultRefs.clear();
    r.records->clear();
    for (const TLocationData& d : r.original)
        r.records->push_back(d);
    // Iterators are taken in a second pass, when the container has its final size and no further
    // push_back can invalidate them.
    for (auto it = r.records->begin(); it != r.records->end(); ++it)
        r.results->m_resultRefs.push_back(it);
}

void TruncateOurs(benchmark::State& state)
{
    size_t kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Truncate changes the records and refs in place, so each iteration needs the full input
        // again, copied while the clock is stopped.
        Restore();
        state.ResumeTiming();
        // The limit equals the number of records, so it gives no reason of its own to cut the
        // list.
        g_pRun->results->Truncate(*g_pRun->records, kRecords);
        kept = g_pRun->records->size();
    }
    state.counters["kept"] = double(kept);
}

std::u16string BaseName(const TLocationData& d)
{
    const std::u16string s = d.m_Name.GetString();
    // The space before the bracket stays in the result, and the containment test depends on it:
    // "Street 1 " is not part of "Street 12 ", while "Street 1" would be. Without a bracket the
    // whole name is returned.
    return s.substr(0, s.find(u'['));
}

void TruncateRtree(benchmark::State& state)
{
    const std::vector<TLocationData>& records = g_pRun->original;
    const size_t n = records.size();
    std::vector<std::u16string> bases;
    for (const TLocationData& d : records)
        bases.push_back(BaseName(d));
    std::vector<uint32> leader(n), order(n);
    std::vector<std::pair<TPoint, uint32>> hits;
    size_t grouped = 0;
    for (auto _ : state) {
        // Filling the values and building the tree belong to the timed work, since the positions
        // are new to each run; only the base names are prepared outside.
        std::vector<std::pair<TPoint, uint32>> values;
        values.reserve(n);
        for (size_t i = 0; i < n; ++i)
            values.push_back({TPoint(records[i].m_Pos.x, records[i].m_Pos.y), uint32(i)});
        const TTree tree(values.begin(), values.end());
        // A record that is its own leader is either still free or the head of a group.
        for (size_t i = 0; i < n; ++i)
            leader[i] = uint32(i);
        grouped = 0;
        for (size_t i = 0; i < n; ++i) {
            // A taken record takes no others, so groups do not grow through their members: if 1
            // takes 6, a record near 6 but too far from 1 is left for a later leader.
            if (leader[i] != i)
                continue;
            const pz::Vec2<int>& p = records[i].m_Pos;
            hits.clear();
            // The box only preselects: its corners are about 283 m from the centre, so the exact
            // distance is still tested below.
            tree.query(bgi::intersects(TBox(TPoint(p.x - kUnitsX, p.y - kUnitsY), TPoint(p.x + kUnitsX, p.y + kUnitsY))),
                       std::back_inserter(hits));
            for (const auto& h : hits) {
                const uint32 j = h.second;
                // Skips the record itself and earlier ones, which have had their turn as leaders,
                // and keeps a record with the first leader that took it.
                if (j <= i || leader[j] != j)
                    continue;
                if (CWGS84Utils::GetGlobalDistMWGS84(p, records[j].m_Pos) >= 200)
                    continue;
                // Either name may contain the other; equal names pass too.
                if (bases[i].find(bases[j]) == std::u16string::npos && bases[j].find(bases[i]) == std::u16string::npos)
                    continue;
                leader[j] = uint32(i);
                ++grouped;
            }
        }
        // Each record behind its leader, then the addresses of each group first.
        for (size_t i = 0; i < n; ++i)
            order[i] = uint32(i);
        // A leader has the lowest index of its group, so the stable sort puts it first and keeps
        // the others in input order: leaders 0, 1, 0, 3 give the order 0, 2, 1, 3.
        std::stable_sort(order.begin(), order.end(), [&](uint32 a, uint32 b) { return leader[a] < leader[b]; });
        for (size_t s = 0; s < n;) {
            size_t e = s + 1;
            while (e < n && leader[order[e]] == leader[order[s]])
                ++e;
            // Groups of one need no reordering. The const_cast is there because sresult::Rank
            // returns a writable reference; the predicate only reads through it.
            if (e - s > 1)
                std::stable_partition(order.begin() + long(s), order.begin() + long(e),
                                      [&](uint32 k) { return sresult::Rank(const_cast<TLocationData&>(records[k])) == 50; });
            s = e;
        }
        benchmark::DoNotOptimize(order.data());
    }
    state.counters["grouped"] = double(grouped);
}

// ---- Decoration over a map ----

struct TMapRun {
    std::unique_ptr<qortest::LocationRecordsMap> map;
    qortest::CustomizationToolbox toolbox;
    TLocationSearchInfo info;
    std::unique_ptr<CSSearchEngine> engine;
    std::unique_ptr<CSKeywordTokens> tokens;
    std::unique_ptr<CSSearchResults> results;
    std::unique_ptr<CSSearchMaps> maps;
    std::unique_ptr<pz::deque<TLocationData>> records;
    TLocationData city;
};
TMapRun* g_pMapRun = nullptr;

// Turns a node's offsets within the tile into a map position; y is subtracted, so a larger offset
// gives a smaller coordinate. The city and its airport attributes use it to land on the nodes
// encoded in MakeMap.
pz::Vec2<int> NodePosition(const qortest::LocationRecordsMap& map, uint32 x, uint32 y)
{
    const pz::Envelope<int> tile = map.NodeEnvelope();
    return pz::Vec2<int>(tile.left + int(x), tile.bottom - int(y));
}

bool MakeMap()
{
    // Set before the first step that can fail, so after a false return TearDown finds and frees
    // whatever was built.
    g_pMapRun = new TMapRun;
    TMapRun& m = *g_pMapRun;
    m.map.reset(new qortest::LocationRecordsMap(qortest::ELocRecordForm::eCompactArea, 64, true));
    if (!m.map->IsValid())
        return false;
    qortest::LocationRecordsMap& map = *m.map;
    // The table must reach past the highest index named below, 216.
    map.Utils().m_PoiCategories.resize(300);
    map.Utils().m_PoiCategories[154].m_Name = u"Station";
    map.Utils().m_PoiCategories[216].m_Name = u"Main station";
    map.Utils().m_PoiCategories[4].m_Name = u"Airport";
    uint32 areas[2];
    const char16_t* districts[2] = {u"Mitte", u"Pankow"};
    for (int k = 0; k < 2; ++k) {
        mapwriter::TAdminRecordDesc d;
        d.countryId = qortest::LocationRecordsMap::kCountryId;
        d.present[2] = d.present[3] = true;
        d.offsets[3] = map.AddName(u"Ort");
        d.offsets[2] = map.AddName(districts[k]);
        areas[k] = mapwriter::AdminRecordRef(map.AddAdmin(mapwriter::EncodeAdminRecord(d)));
    }
    mapwriter::TNodesSectionDesc section;
    section.hasFifth = true;
    for (uint32 i = 0; i < 1000; ++i) {
        mapwriter::TNodeRecordDesc d;
        d.type = 11;
        // A grid of 40 columns and 25 rows, 100 units apart: node 0 is at (200, 200) and node 999
        // at (4100, 2600). The airport attributes below repeat this formula and must follow any
        // change to it.
        d.x = 200 + (i % 40) * 100;
        d.y = 200 + (i / 40) * 100;
        const bool airport = i == 0 || i == 999;
        d.hasModifier = d.hasAttribute = true;
        // Apart from the two airports, nodes cycle through three categories: 3 gets 154, 4 gets
        // 216 and 5 gets 100, which is not among the categories requested below.
        d.modifier = airport ? 4 : (i % 3 == 0 ? 154 : (i % 3 == 1 ? 216 : 100));
        d.names = mapwriter::NameFields({map.AddName(u"Node " + Digits(int(i)))});
        // Districts alternate by two and categories by three, so both station categories occur in
        // both districts: node 3 is a 154 in Pankow, node 6 a 154 in Mitte.
        d.admin = areas[i % 2];
        d.hasSecond = true;
        d.hasWiki = d.hasExtra = true;
        d.hasImportance = true;
        d.importance = airport ? 9 : 0;
        d.hasContour = true;
        section.groups[1].push_back(d);
    }
    map.SetNodeBytes(mapwriter::EncodeNodesSection(section));
    // The node bytes must be set before Publish, and the toolbox opens the reader of the published
    // map.
    if (!map.Publish() || !m.toolbox.Open(map.Reader().weak_from_this().lock()))
        return false;
    m.engine.reset(new CSSearchEngine(m.toolbox.m_pTools.get(), &m.info, nullptr, nullptr));
    m.engine->m_searchKind = 1;
    m.engine->m_countryId = qortest::LocationRecordsMap::kCountryId;
    m.tokens.reset(new CSKeywordTokens(m.engine.get()));
    QueryWords(*m.tokens, {u"ort", u"mitte"});
    m.engine->m_pTokens = m.tokens.get();
    m.results.reset(new CSSearchResults(m.engine.get()));
    m.engine->m_pSearchResults = m.results.get();
    m.maps.reset(new CSSearchMaps(m.engine.get()));
    m.engine->m_pMaps = m.maps.get();
    if (!m.maps->CollectFiles(pz::Vec2<int>(0, 0)) || !m.maps->Load(0))
        return false;
    m.info.m_input.m_filter = 0x2;
    for (uint32 c : {4u, 154u, 216u})
        m.info.m_input.AddPoiCategory(c);
    // The place of node 500 (column 20, row 12), so the city lies in the middle of the grid.
    m.engine->m_position = NodePosition(map, 2200, 1400);
    TLocationData& city = m.city;
    city.m_Name.SetString(u"Ort [Ort;Mitte;;;Deutschland;DEU]");
    sresult::Type(city) = 1;
    sresult::Rank(city) = 6;
    sresult::PriorityFlags(city) = 4;
    sresult::HitCount(city) = 2;
    city.m_Pos = m.engine->m_position;
    // The same two indices that the node loop makes airports; each position is stored as text in
    // the form "x;y".
    for (uint32 i : {0u, 999u}) {
        const pz::Vec2<int> p = NodePosition(map, 200 + (i % 40) * 100, 200 + (i / 40) * 100);
        pz::pair<uint32, pz::StringW> e;
        e.first = 13;
        e.second.Format_(u"%d;%d", p.x, p.y);
        city.m_attributes.push_back(e);
    }
    // Kept by hand, so it must equal the number of attributes pushed above.
    city.m_attributeCount = 2;
    m.records.reset(new pz::deque<TLocationData>);
    return true;
}

// Decoration adds its places to the refs, so each run starts again from a fresh copy of the city
// alone. The refs go first because they point into records.
void RestoreCity()
{
    TMapRun& m = *g_pMapRun;
    m.results->m_resultRefs.clear();
    m.records->clear();
    m.records->push_back(m.city);
    m.results->m_resultRefs.push_back(m.records->begin());
}

void DecorateOurs(benchmark::State& state)
{
    size_t placed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RestoreCity();
        state.ResumeTiming();
        benchmark::DoNotOptimize(g_pMapRun->results->DecorateResults(*g_pMapRun->records));
        // One ref is the city itself; the rest are the places added to it.
        placed = g_pMapRun->results->m_resultRefs.size() - 1;
    }
    state.counters["placed"] = double(placed);
}

// The same runs, each timed by the figure of its log line.
void DecorateLogged(benchmark::State& state)
{
    for (auto _ : state) {
        RestoreCity();
        // Clears the former figure, so a run without a decoration line cannot pass off the
        // previous time as its own.
        g_pLog->m_lastMs = -1;
        g_pMapRun->results->DecorateResults(*g_pMapRun->records);
        // The log gives milliseconds and the benchmark expects seconds: 2.5 becomes 0.0025. Under
        // manual time only this value counts, so RestoreCity needs no pause.
        state.SetIterationTime(g_pLog->m_lastMs / 1000.0);
    }
}

void RegisterAll()
{
    g_pLog = new DecorationLog;
    pz::Platform::GetPlatformData()->m_pLog->SetLogHookInterface(g_pLog);
    g_pRun = new TRun;
    MakeRecords();
    benchmark::RegisterBenchmark("truncate_group/rtree/10000", TruncateRtree)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("truncate_group/search/10000", TruncateOurs)->Unit(benchmark::kMillisecond);
    // A failure here drops only the decoration pair; the truncation benchmarks are already
    // registered.
    if (!MakeMap()) {
        std::fprintf(stderr, "decoration map could not be made\n");
        return;
    }
    // Named as the "rtree" side so that it pairs with decorate/search; what it reports is the
    // logged time, and no R-tree is involved.
    benchmark::RegisterBenchmark("decorate/rtree/1000", DecorateLogged)->UseManualTime()->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("decorate/search/1000", DecorateOurs)->Unit(benchmark::kMicrosecond);
}

void TearDown()
{
    if (g_pRun) {
        // Drops the iterators before the records they point into.
        g_pRun->results->m_resultRefs.clear();
        g_pRun->records.reset();
        g_pRun->original.clear();
    }
    delete g_pRun;
    g_pRun = nullptr;
    if (g_pMapRun) {
        // MakeMap may have stopped before the results were made, so the pointer is tested; reset
        // on the other empty pointers does nothing.
        if (g_pMapRun->results)
            g_pMapRun->results->m_resultRefs.clear();
        g_pMapRun->records.reset();
        // Release runs against construction: maps, results and tokens were built with the engine
        // and go before it, the engine goes before its toolbox closes, and the map goes last.
        g_pMapRun->maps.reset();
        g_pMapRun->results.reset();
        g_pMapRun->tokens.reset();
        g_pMapRun->engine.reset();
        g_pMapRun->toolbox.Close();
        g_pMapRun->map.reset();
    }
    delete g_pMapRun;
    g_pMapRun = nullptr;
    pz::Platform::GetPlatformData()->m_pLog->ResetLogHookInterface();
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "rtree", "search", RegisterAll, true, TearDown);
}
