/*
 * Tests the around search's run loop and the steps a candidate passes through. A scripted
 * controller hands out tiles and a scripted provider hands out their candidates. Run-level tests
 * fill both through Script, call Run and compare the result list, error, hint, progress and
 * recorded calls; others call matching, decorating or merging directly on records they build. One
 * driver, list and request serve a whole test, so a test with several runs must reset whatever
 * should not carry over. The last tests cover arena selection and the tile ids of a rectangle.
 */
#include "Search/SSearchAround/SearchAroundScripts.h"
#include "support/PlatformFixture.h"
#include "support/StringReaderTestSupport.h"

#include <DBTools/DBTools.h>
#include <MapWriter/StringRecordWriter.h>
#include <Platform/STL/stl_algo.h>
#include <Platform/Utils/Platform.h>
#include <QTreeTools/QTreeDef.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>

namespace {
namespace SSearchAround_test {

using qortest::RecordingProgress;
using qortest::ScriptedController;
using qortest::ScriptedProvider;
using qortest::TScriptedCandidate;

// The string is widened byte by byte with no decoding, so test names must stay ASCII: a letter of
// two UTF-8 bytes would become two separate code units.
std::u16string U(const std::string& s) { return std::u16string(s.begin(), s.end()); }
// Inverse of U for names read back from results. Each code unit is cut to one char and the loop
// ends at the first zero, so text outside ASCII would not survive the round trip.
std::string A(const pz::StringW& s)
{
    std::string out;
    for (const char16_t* p = s.GetPtr(); *p; ++p)
        out += char(*p);
    return out;
}

// One driver, wired in SetUp to one list, one request and the progress slot. Tests either describe
// tiles with Script and call Run, or put results in the list with Add and pass a Record straight
// to one of the driver's methods.
class SearchAround : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_state.reset(new TState());
        m_state->info.m_input.m_type = TSearchInput::eAround;
        m_state->progress.m_pProgress = &m_state->sink;
        // The driver is given addresses inside m_state, so the state must exist before it.
        // m_pTools is still null at this point and stays null unless the test calls
        // UseAbbreviations.
        m_driver.reset(new CSSearchAround(m_pTools.get(), &m_state->info, &m_state->results, &m_state->progress, m_state->tokens, 0));
    }
    void TearDown() override
    {
        // Users go before what they use: the driver points into the state and the tools, and the
        // tools were created on the string reader. The platform stops last.
        m_driver.reset();
        m_state.reset();
        m_pTools.reset();
        m_pStrings.reset();
        qortest::PlatformTest::TearDown();
    }
    // A reader whose abbreviation table holds the pairs, behind the driver's tools.
    void UseAbbreviations(const std::vector<std::pair<std::string, std::string>>& pairs)
    {
        std::vector<mapwriter::TAbbrevPairDesc> p;
        // Ids are numbered from 1 in the order of the pairs.
        for (size_t i = 0; i < pairs.size(); ++i)
            p.push_back({uint32_t(i + 1), pairs[i].first, pairs[i].second});
        // The encoded bytes go to a member, not a local, because the reader built next receives
        // their address and stays in use until the test ends.
        m_tables = mapwriter::EncodeAbbreviations(p, true, {});
        m_pStrings.reset(new qortest::StringTileReader(qortest::TestLanguagesSection(), &m_tables));
        // A failed assertion leaves only this helper, not the test that called it; the driver
        // would then go on with its former tools.
        ASSERT_TRUE(m_pStrings->IsValid());
        m_pTools = CDBTools::CreateInstance(DBReader::eDBAccessSearch, &m_pStrings->Reader());
        // The driver was built in SetUp with a null tools pointer, so its raw pointer is replaced
        // by hand. m_pTools owns the new tools and must hold them as long as the driver runs.
        m_driver->m_pTools = m_pTools.get();
    }
    void SetTokens(const std::vector<std::u16string>& tokens)
    {
        // The list may hold at most kMaxTokens texts, the size of the array. Texts of an earlier,
        // longer list stay behind the new ones, and the count set at the end excludes them:
        // SetTokens({}) leaves no token to match without touching a string.
        for (size_t i = 0; i < tokens.size(); ++i)
            m_state->tokens[i].m_text.SetString(tokens[i].c_str());
        m_driver->m_nTokens = int(tokens.size());
    }
    // Tiles 1..n of the script, each reaching as far as its nearest candidate.
    void Script(const std::vector<std::vector<TScriptedCandidate>>& tiles)
    {
        // The ids are added to whatever the controller already lists, so a second script in the
        // same test needs a Reset of the controller first, or ids 1, 2 and so on would be listed
        // twice.
        for (size_t t = 0; t < tiles.size(); ++t) {
            const unsigned id = unsigned(t + 1);
            m_state->controller.m_tileList.push_back(id);
            m_state->provider.m_tiles[id] = tiles[t];
            // Starting from the largest value lets the first candidate set the minimum: distances
            // 35, 15 and 30 give a reach of 15. An empty tile has no nearest candidate and gets no
            // entry.
            unsigned reach = 0xFFFFFFFF;
            for (const TScriptedCandidate& c : tiles[t])
                reach = std::min(reach, c.distance);
            if (!tiles[t].empty())
                m_state->controller.m_tileReach[id] = reach;
        }
    }
    // The default limit is the largest unsigned value, which shuts out none of the scripted
    // distances. The same value shows up in the controller's recorded limits while a run is
    // unbounded.
    bool Run(unsigned limit = 0xFFFFFFFF) { return m_driver->SearchLocations(&m_state->controller, &m_state->provider, limit); }
    // The names come in list order, so comparing the vector also checks the order the driver left.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> out;
        for (const TLocationData& r : m_state->results.m_locations)
            out.push_back(A(r.m_Name));
        return out;
    }
    std::vector<int> Distances() const
    {
        std::vector<int> out;
        for (const TLocationData& r : m_state->results.m_locations)
            out.push_back(r.m_distance);
        return out;
    }
    // Puts a result into the list without a run. The defaults, kind 255 and type 0, make a street;
    // 255 with type 2 makes an address point, and kind 11 a point of interest. The returned
    // reference lets a test fill in boxes, contours and position.
    TLocationData& Add(const std::string& name, int distance, uint8 kind = 255, uint16 type = 0)
    {
        m_state->results.m_locations.push_back(TLocationData());
        TLocationData& r = m_state->results.m_locations.back();
        r.m_Name.SetString(U(name).c_str());
        r.m_distance = distance;
        r.m_kind = kind;
        r.m_objectType = type;
        return r;
    }
    // Same fields and defaults as Add, but the record stays outside the list: it plays the newly
    // read item that DecorateItem may rename or MergeItem may fold into a kept result.
    static TLocationData Record(const std::string& name, int distance, uint8 kind = 255, uint16 type = 0)
    {
        TLocationData r;
        r.m_Name.SetString(U(name).c_str());
        r.m_distance = distance;
        r.m_kind = kind;
        r.m_objectType = type;
        return r;
    }

    // What lives on the platform's heap: made after the platform starts, gone before it stops.
    struct TState {
        TLocationSearchInfo info;
        CSearchResults results;
        RecordingProgress sink;
        CLocationsProgress progress;
        // The driver reads this array through a pointer; its own m_nTokens says how many entries
        // count.
        TLocationSearchToken tokens[CLocationEngine::kMaxTokens];
        ScriptedController controller;
        ScriptedProvider provider;
    };
    std::unique_ptr<TState> m_state;
    std::vector<uint8_t> m_tables;
    std::unique_ptr<qortest::StringTileReader> m_pStrings;
    pz::shared_ptr<CDBTools> m_pTools;
    std::unique_ptr<CSSearchAround> m_driver;
};

// The defaults describe a point of interest, so a street has to be asked for with 255 and 0. The
// difference matters when names repeat: streets merge by name, candidates of type 1 do not.
TScriptedCandidate C(const std::string& name, unsigned distance, uint8 kind = 11, uint16 type = 1)
{
    TScriptedCandidate c;
    c.name = U(name);
    c.distance = distance;
    c.kind = kind;
    c.objectType = type;
    return c;
}

// ---- Result codes and progress ----

TEST_F(SearchAround, NoMatchAllowedFailsBeforeReading)
{
    Script({{C("a", 1)}});
    // The tile would give a match, so code 10 comes from the maximum alone. The checks below place
    // the refusal before the first tile is read and before the opening progress value.
    m_state->info.m_input.m_maxMatches = 0;
    EXPECT_FALSE(Run());
    EXPECT_EQ(m_state->info.GetError(), 10u);
    EXPECT_TRUE(m_state->provider.m_read.empty());
    EXPECT_TRUE(m_state->sink.m_positions.empty());
}

TEST_F(SearchAround, ProviderFailuresStopTheRun)
{
    // In the first case the read of tile 2 fails and the driver adds no code of its own, so the
    // error stays at the 0 set before the run although the run returns false. In the second case
    // the driver itself reports 12.
    struct Case {
        const char* what;
        unsigned failReadAt;
        int failDescribeAt;
        TAlgErrors error;
    } cases[] = {
        {"tile not read: the provider's own code", 2, -1, 0},
        {"candidate not described", 0, 1, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one driver and state, so list, error and both scripts are put back by
        // hand. The hint is not, and still reads 0 afterwards because a failed run writes none.
        m_state->results.Clear();
        m_state->info.SetError(0);
        m_state->provider.Reset();
        m_state->controller.Reset();
        Script({{C("a", 1)}, {C("b", 2), C("c", 3)}});
        m_state->provider.m_failReadAt = c.failReadAt;
        m_state->provider.m_failDescribeAt = c.failDescribeAt;
        EXPECT_FALSE(Run());
        EXPECT_EQ(m_state->info.GetError(), c.error);
        EXPECT_EQ(m_state->info.m_hint, 0u);
    }
}

TEST_F(SearchAround, AbortSeenBeforeATileKeepsTheResultsSoFar)
{
    Script({{C("a", 5), C("b", 4)}, {C("c", 1)}});
    // The hook is called for each candidate index and once more after the last, so index 2 of a
    // tile with two candidates is its end. The flag rises with "b" already in the list and is seen
    // before tile 2 is read.
    m_state->provider.m_onStep = [this](unsigned tile, size_t index) {
        if (tile == 1 && index == 2)
            m_state->info.Abort();
    };
    EXPECT_FALSE(Run());
    EXPECT_EQ(m_state->info.GetError(), 11u);
    EXPECT_EQ(m_state->provider.m_read, std::vector<unsigned>({1}));
    // The distances are 5 and 4, so this is reading order: an aborted run leaves out the closing
    // sort.
    EXPECT_EQ(Names(), std::vector<std::string>({"a", "b"}));
}

// A list that cannot grow fails with 13 and its flag cleared, whether it appends (unbounded) or
// inserts before kept results (bounded, where the insert itself clears the flag).
TEST_F(SearchAround, AListThatCannotGrowFailsWith13)
{
    // Size in bytes of one node of the result deque. The fault below is set for heap requests of
    // at least this size, so that short name strings can still be allocated while the list cannot
    // get another node.
    const unsigned long node = pz::_deque_node_elems(sizeof(TLocationData)) * sizeof(TLocationData);
    for (bool bounded : {false, true}) {
        SCOPED_TRACE(bounded ? "bounded" : "unbounded");
        m_state->results.Clear();
        m_state->info.SetError(0);
        m_state->provider.Reset();
        m_state->controller.Reset();
        std::vector<TScriptedCandidate> first, second;
        for (unsigned i = 0; i < 5; ++i)
            first.push_back(C("f" + std::to_string(i), 1000 + i));
        // Each nearer than every kept one: inserted at the front, which soon needs a node.
        for (unsigned i = 0; i < 40; ++i)
            second.push_back(C("s" + std::to_string(i), 900 - i));
        Script({first, second});
        // With a maximum of 3 the five results of tile 1 overflow it, and tile 2 inserts into a
        // bounded list. With 100 the 45 candidates never exceed the maximum, so tile 2 keeps
        // appending.
        m_state->info.m_input.m_maxMatches = bounded ? 3 : 100;
        std::unique_ptr<qortest::ScopedHeapFaults> faults;
        // The fault is armed at the first step of tile 2, so the first tile fills the list
        // undisturbed. Its owner lives outside the hook because the fault has to last until the
        // run returns.
        m_state->provider.m_onStep = [&faults, node](unsigned tile, size_t index) {
            if (tile == 2 && index == 0)
                faults.reset(new qortest::ScopedHeapFaults(qortest::ScopedHeapFaults::AtLeast(node)));
        };
        EXPECT_FALSE(Run());
        // Lifted before the checks, so that allocations made from here on succeed again.
        faults.reset();
        EXPECT_EQ(m_state->info.GetError(), 13u);
        EXPECT_FALSE(m_state->results.m_locations.is_alloc_failed());
    }
}

TEST_F(SearchAround, ProgressFromTwentyToHundred)
{
    // Four tiles: the controller's 0..80 moves by 20 after each; its first 20 equals the last
    // value reported.
    Script({{C("a", 1)}, {C("b", 2)}, {C("c", 3)}, {C("d", 4)}});
    EXPECT_TRUE(Run());
    // After tiles 2, 3 and 4 the controller stands at 40, 60 and 80, and the run reports 20 more:
    // 60, 80 and 100. No 40 appears, because the controller's 20 after tile 1 is dropped. The last
    // 100 is the run's closing report, sent even though 100 was just reported.
    EXPECT_EQ(m_state->sink.m_positions, std::vector<int>({20, 60, 80, 100, 100}));
    // A run that ends unbounded writes the hint: 0x1000 when results are left, 0x1002 when the
    // list is empty, as in the second part.
    EXPECT_EQ(m_state->info.m_hint, 0x1000u);

    // An empty tile list.
    m_state->sink.m_positions.clear();
    m_state->results.Clear();
    // The provider keeps its tiles, but with no ids listed none of them is asked for.
    m_state->controller.Reset();
    EXPECT_TRUE(Run());
    EXPECT_EQ(m_state->sink.m_positions, std::vector<int>({20, 100}));
    EXPECT_EQ(m_state->info.m_hint, 0x1002u);

    // No sink, and no slot: nothing reported, the run the same.
    for (CLocationsProgress* slot : {&m_state->progress, static_cast<CLocationsProgress*>(nullptr)}) {
        // The sink is null in both passes: first the driver has a slot that leads to no sink, then
        // no slot at all. Both have to be checked wherever progress is reported.
        m_state->progress.m_pProgress = nullptr;
        m_driver->m_pProgress = slot;
        m_state->results.Clear();
        m_state->controller.Reset();
        m_state->provider.Reset();
        Script({{C("a", 1)}, {C("b", 2)}});
        EXPECT_TRUE(Run());
        EXPECT_EQ(m_state->results.GetCount(), 2u);
    }
}

// ---- The two states ----

TEST_F(SearchAround, FirstOverflowSortsCutsAndBoundsTheNextTiles)
{
    m_state->info.m_input.m_maxMatches = 3;
    // Sorted, tile 1 is a 10, b 20, c 30, d 40, e 50; cut to three, it leaves a bound of 30. Tile
    // 2 reaches in to 15 and is read, while tile 3 starts at 31.
    Script({{C("e", 50), C("b", 20), C("d", 40), C("a", 10), C("c", 30)},
            {C("far", 35), C("near", 15), C("tie", 30)},
            {C("never", 31)}});
    std::vector<size_t> sizes;
    m_state->provider.m_onStep = [&](unsigned tile, size_t) {
        if (tile == 1)
            sizes.push_back(m_state->results.GetCount());
    };
    EXPECT_TRUE(Run());
    // Unbounded through the first tile: all five appended.
    EXPECT_EQ(sizes, std::vector<size_t>({0, 1, 2, 3, 4, 5}));
    // Tile 2 tested against the third's distance, then its candidates limited to the bound as it
    // shrinks; tile 3 lies beyond the bound that tile 2 left.
    ASSERT_EQ(m_state->controller.m_checkTileCalls.size(), 2u);
    // Tile 1 is absent because no bound existed before it. The second number is the distance of
    // the third kept result: 30 after the cut, 20 once "a", "near" and "b" are kept.
    EXPECT_EQ(m_state->controller.m_checkTileCalls[0], std::make_pair(2u, 30u));
    EXPECT_EQ(m_state->controller.m_checkTileCalls[1], std::make_pair(3u, 20u));
    // The first five limits belong to tile 1. The three of tile 2 are all 30, although "near" had
    // moved the bound to 20 before "tie" was asked for: the limit is taken once for the tile.
    // "far" at 35 fails it.
    EXPECT_EQ(std::vector<unsigned>(m_state->controller.m_limits.begin() + 5, m_state->controller.m_limits.end()),
              std::vector<unsigned>({30, 30, 30}));
    // "near" pushed "c" out and left the bound at 20: "tie", within the tile's limit of 30, went
    // in behind the kept ones and out again.
    EXPECT_EQ(Names(), std::vector<std::string>({"a", "near", "b"}));
    EXPECT_EQ(m_state->provider.m_read, std::vector<unsigned>({1, 2}));
    // A bounded end writes no hint.
    EXPECT_EQ(m_state->info.m_hint, 0u);
    EXPECT_EQ(m_state->sink.m_positions.back(), 100);
}

TEST_F(SearchAround, ANewResultAtTheBoundPrecedesTheKeptOneOfThatDistance)
{
    m_state->info.m_input.m_maxMatches = 3;
    // Tile 1 overflows the maximum, loses "d" and leaves a bound of 30. A tile that reaches
    // exactly the bound is still read, and "tie" goes in before "c", which then falls off the end.
    Script({{C("a", 10), C("b", 20), C("c", 30), C("d", 40)}, {C("tie", 30)}});
    EXPECT_TRUE(Run());
    EXPECT_EQ(Names(), std::vector<std::string>({"a", "b", "tie"}));
    EXPECT_EQ(m_state->info.m_hint, 0u);
}

TEST_F(SearchAround, ABoundOfZeroAppendsAsIfUnbounded)
{
    m_state->info.m_input.m_maxMatches = 2;
    // Three results at distance 0 are cut to two, and the distance of the last kept one is 0. That
    // value also stands for "no bound yet", so the cut does not switch the run to its bounded
    // state.
    Script({{C("x", 0), C("y", 0), C("z", 0)}, {C("p", 7), C("q", 5)}});
    EXPECT_TRUE(Run());
    // Tile 2 is not tested, its candidates come unlimited and the unbounded end sorts and cuts.
    EXPECT_TRUE(m_state->controller.m_checkTileCalls.empty());
    EXPECT_EQ(m_state->controller.m_limits.back(), 0xFFFFFFFFu);
    // The list 0, 0, 7, 5 is sorted and cut back to two. Distances are compared, not names,
    // because a heap sort does not keep equal elements in their order.
    EXPECT_EQ(Distances(), std::vector<int>({0, 0}));
    EXPECT_EQ(m_state->info.m_hint, 0x1000u);
}

TEST_F(SearchAround, ATileBeyondTheBoundEndsTheRun)
{
    m_state->info.m_input.m_maxMatches = 1;
    // "d" at 1 is nearer than the kept "a" at 3 and is still never read. The run stops for good at
    // the first tile beyond the bound, so it relies on the controller handing tiles out nearest
    // first.
    Script({{C("a", 3), C("b", 4)}, {C("c", 9)}, {C("d", 1)}});
    EXPECT_TRUE(Run());
    EXPECT_EQ(m_state->provider.m_read, std::vector<unsigned>({1}));
    EXPECT_EQ(Names(), std::vector<std::string>({"a"}));
    // With three tiles the controller moves by 80 / 3, so it stands at 26 after tile 1 and the run
    // reports 20 + 26 = 46. The closing 100 follows although two tiles were skipped.
    EXPECT_EQ(m_state->sink.m_positions, std::vector<int>({20, 46, 100}));
    EXPECT_EQ(m_state->info.m_hint, 0u);
}

// The around search's second run (the streets) works on the list the first left, starting
// unbounded again, and a street merges into a point of interest of the first run.
TEST_F(SearchAround, ASecondRunStartsUnboundedOnTheListTheFirstLeft)
{
    m_state->info.m_input.m_maxMatches = 2;
    Script({{C("a", 10), C("Elm St", 20), C("c", 30)}});
    EXPECT_TRUE(Run());
    EXPECT_EQ(Names(), std::vector<std::string>({"a", "Elm St"}));

    // The scripts are replaced but the result list is deliberately kept: "a" at 10 and "Elm St" at
    // 20 are what the second run starts from.
    m_state->controller.Reset();
    m_state->provider.Reset();
    Script({{C("Elm St", 5, 255, 0), C("d", 50)}});
    // An unbounded run tests no tile, so it has to manage without any reach.
    m_state->controller.m_tileReach.clear();
    EXPECT_TRUE(Run());
    // Not bounded by the first run: no tile test, no limit, "d" appended, then the tile's end cuts.
    EXPECT_TRUE(m_state->controller.m_checkTileCalls.empty());
    EXPECT_EQ(m_state->controller.m_limits, std::vector<unsigned>({0xFFFFFFFF, 0xFFFFFFFF}));
    // The street lowers the kept "Elm St" from 20 to 5 without adding an entry, and "d" makes
    // three. The cut to two sorts first, which puts "Elm St" ahead of "a" and drops "d".
    EXPECT_EQ(Names(), std::vector<std::string>({"Elm St", "a"}));
    EXPECT_EQ(Distances(), std::vector<int>({5, 10}));
}

// Random scripts against a brute-force nearest-N: the kept distances are the N smallest, the list
// nearest first, every result a distinct candidate; a run that never overflows before its end, or
// reads one tile, equals the heap sort of every candidate in reading order, cut to N.
TEST_F(SearchAround, NearestNAgainstABruteForceOracle)
{
    // The fixed seed gives the same scripts on each execution, so the maximum and round in the
    // trace are enough to find a failing case again.
    std::mt19937 random(411);
    for (unsigned maximum : {1u, 3u, 50u}) {
        for (int round = 0; round < 40; ++round) {
            SCOPED_TRACE(testing::Message() << "maximum " << maximum << " round " << round);
            // All 120 rounds use one driver. The hint has to be cleared too: a bounded end writes
            // none, so the value of an earlier round would otherwise remain.
            m_state->results.Clear();
            m_state->info.SetError(0);
            m_state->info.m_hint = 0;
            m_state->controller.Reset();
            m_state->provider.Reset();
            m_state->info.m_input.m_maxMatches = uint16(maximum);
            // Tile t holds distances from 10 t on, some equal, tile 0 some 0; 10 t is a lower
            // bound of the tile and every later one, so it is the tile's reach.
            const int tileCount = 1 + int(random() % 6);
            std::vector<std::vector<TScriptedCandidate>> tiles(tileCount);
            std::vector<std::pair<unsigned, std::string>> all;
            int n = 0;
            for (int t = 0; t < tileCount; ++t) {
                const int count = int(random() % 30);
                for (int i = 0; i < count; ++i) {
                    // Tile t covers 10 t to 10 t + 24, so neighbours overlap: tile 2 spans 20 to
                    // 44 and tile 3 spans 30 to 54. A later tile can therefore still push out
                    // results of an earlier one.
                    unsigned d = unsigned(t * 10) + unsigned(random() % 25);
                    if (t == 0 && random() % 5 == 0)
                        d = 0;
                    // The running number makes each name unique, which lets the checks below find
                    // a result's source candidate by name alone.
                    const std::string name = "n" + std::to_string(n++);
                    tiles[t].push_back(C(name, d));
                    all.push_back({d, name});
                }
            }
            Script(tiles);
            // Replaces the reach that Script took from the nearest candidate, and gives empty
            // tiles one as well. The reaches must not fall from tile to tile, since the run ends
            // at the first tile beyond the bound.
            for (int t = 0; t < tileCount; ++t)
                m_state->controller.m_tileReach[unsigned(t + 1)] = unsigned(t * 10);
            ASSERT_TRUE(Run());

            // The oracle holds distances without names: which of several equally distant
            // candidates survives depends on the order of insertion, but the N smallest distances
            // do not.
            std::vector<unsigned> expected;
            for (const auto& a : all)
                expected.push_back(a.first);
            std::sort(expected.begin(), expected.end());
            if (expected.size() > maximum)
                expected.resize(maximum);
            std::vector<unsigned> got;
            // If a candidate were listed twice, the set would end up smaller than the list.
            std::set<std::string> names;
            for (const TLocationData& r : m_state->results.m_locations) {
                got.push_back(unsigned(r.m_distance));
                names.insert(A(r.m_Name));
                auto it = std::find_if(all.begin(), all.end(),
                                       [&](const std::pair<unsigned, std::string>& a) { return a.second == A(r.m_Name); });
                ASSERT_NE(it, all.end());
                EXPECT_EQ(it->first, unsigned(r.m_distance));
            }
            EXPECT_EQ(names.size(), got.size());
            EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
            EXPECT_EQ(got, expected);

            // Never bounded, or one tile: one heap sort of everything, ties as it leaves them.
            if (all.size() <= maximum || tileCount == 1) {
                // The records are filled in reading order with the kind and type that C gives by
                // default. The order matters because the way a heap sort leaves equal distances
                // depends on its input.
                std::vector<TLocationData> oracle;
                for (const auto& a : all)
                    oracle.push_back(Record(a.second, int(a.first), 11, 1));
                pz::hsort(oracle.begin(), oracle.end(), CompareLocations);
                if (oracle.size() > maximum) {
                    oracle.resize(maximum);
                    // A bound of 0 stays unbounded: the run's end sorts the cut list again.
                    if (oracle.back().m_distance == 0)
                        pz::hsort(oracle.begin(), oracle.end(), CompareLocations);
                }
                std::vector<std::string> want;
                for (const TLocationData& r : oracle)
                    want.push_back(A(r.m_Name));
                EXPECT_EQ(Names(), want);
                if (all.size() <= maximum) {
                    // All candidates fit within the maximum, so the run ended unbounded and wrote
                    // a hint, whatever the number of tiles.
                    EXPECT_EQ(m_state->info.m_hint, all.empty() ? 0x1002u : 0x1000u);
                }
            }
        }
    }
}

// ---- What a candidate goes through ----

TEST_F(SearchAround, ImportanceByTypeAndDistance)
{
    // For search type 0 the value steps up with distance: 252 below 15000, 254 from 15000, 255
    // from 1000000. The pairs 14999 and 15000, and 999999 and 1000000, pin both edges. The other
    // types listed give 3 at any of the distances tried.
    struct Case {
        uint32 type;
        unsigned distance;
        uint8 importance;
    } cases[] = {
        {0, 0, 252},      {0, 14999, 252},  {0, 15000, 254}, {0, 999999, 254},
        {0, 1000000, 255}, {1, 10, 3},      {2, 2000000, 3}, {10, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " at " << c.distance);
        m_state->results.Clear();
        m_state->controller.Reset();
        m_state->provider.Reset();
        // This is the type of the search request, not of the object; the candidate keeps object
        // type 1 in each case.
        m_state->info.m_input.m_type = c.type;
        Script({{C("a", c.distance)}});
        ASSERT_TRUE(Run());
        ASSERT_EQ(m_state->results.GetCount(), 1u);
        EXPECT_EQ(m_state->results.m_locations[0].m_importance, c.importance);
        EXPECT_EQ(unsigned(m_state->results.m_locations[0].m_distance), c.distance);
    }
}

TEST_F(SearchAround, CandidatesFilteredByTokensNamesAndTypes)
{
    SetTokens({u"ma"});
    // Apart from "Roma" and the blank name, each name starts with the token, so those that still
    // drop out do so for their ending or their type.
    Script({{C("Main Road", 1, 255, 0), C("Roma", 2), C("   ", 3, 255, 0), C("Market ]", 4),
             C("Mall [x]", 5, 255, 0), C("Mast", 6, 11, 212), C("Marsh", 7, 11, 216)}});
    EXPECT_TRUE(Run());
    // "Roma" has the token inside a word; the point of interest ending in "]" is nameless, the
    // street is not; type 212 is never listed.
    EXPECT_EQ(Names(), std::vector<std::string>({"Main Road", "Mall [x]", "Marsh"}));

    // An external source's items may be nameless.
    m_state->results.Clear();
    m_state->controller.Reset();
    m_state->provider.Reset();
    // The token has to go, since neither of the next two names has a word starting with "ma".
    SetTokens({});
    Script({{C("", 1, 255, 32767), C("Item ]", 2, 255, 32767)}});
    // The provider grants this permission. Without it an empty name and an ending in "]" would
    // both count as nameless.
    m_state->provider.m_allowUnnamed = true;
    EXPECT_TRUE(Run());
    EXPECT_EQ(Names(), std::vector<std::string>({"", "Item ]"}));
}

TEST_F(SearchAround, MatchTokens)
{
    // Maps the word "saint" to "st". The cases show that the mapping counts in free text mode and
    // not outside it.
    UseAbbreviations({{"saint", "st"}});
    // Outside free text mode a token must start a word: "lan" matches "Park Lane", "ark" does not.
    // In free text mode it may also sit inside a word or equal the abbreviation of a whole word,
    // so "Saint" answers to "st" and "Saints" does not.
    struct Case {
        const char* name;
        std::vector<std::u16string> tokens;
        bool freeText;
        bool match;
    } cases[] = {
        {"Park Lane", {u"ark"}, false, false},
        {"Park Lane", {u"lan"}, false, true},
        {"Park Lane", {u"ark"}, true, true},
        {"PARK  Lane", {u"park", u"lane"}, false, true}, // normalised
        {"Park Lane", {u"park", u"road"}, false, false}, // every token
        {"Saint Paul", {u"st"}, false, false},
        {"Saint Paul", {u"st", u"pa"}, true, true}, // abbreviation of a whole word
        {"<12>Saint", {u"st"}, true, true},         // words split at "<" and ">"
        {"Saints Paul", {u"st"}, true, false},
        {"  lane ", {u"lane"}, false, true},        // trimmed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << (c.freeText ? " free text" : ""));
        SetTokens(c.tokens);
        m_driver->m_freeTextMode = c.freeText;
        pz::StringW work;
        EXPECT_EQ(m_driver->MatchTokens(pz::StringW(U(c.name).c_str()), work), c.match);
    }
    // Names seen again and names new among thousands: each matched, and left in the work text,
    // in its own normalised form.
    SetTokens({u"ost"});
    m_driver->m_freeTextMode = false;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 3000; ++i) {
            // Each third name starts with "OST" and matches the token; "West" does not contain it.
            // The second round repeats the same 3000 names, so an answer remembered from the first
            // must give the same result and the same work text.
            const std::string name = (i % 3 ? "West " : "OST ") + std::to_string(i);
            const pz::StringW text(U(name).c_str());
            pz::StringW work, normal = text;
            // The expected text is normalised separately from the call, so the work string is
            // checked also for names that do not match.
            normal.Normalize(false);
            ASSERT_EQ(m_driver->MatchTokens(text, work), i % 3 == 0) << name;
            ASSERT_EQ(A(work), A(normal)) << name;
        }
    }
}

TEST_F(SearchAround, IsUndefinedObject)
{
    // A blank name is undefined whatever the flags say. A closing "]" at the end counts when it is
    // not allowed, and an opening "[" at the start when that check is asked for; spaces outside
    // the brackets change neither.
    struct Case {
        const char* name;
        bool bracketEndAllowed;
        bool checkLeadingBracket;
        bool undefined;
    } cases[] = {
        {"", true, false, true},           {"   \t ", true, false, true},
        {"Cafe [x]", false, false, true},  {"Cafe [x]  ", false, false, true},
        {"Cafe [x]", true, false, false},  {"[x] Cafe", true, false, false},
        {"[x] Cafe", true, true, true},    {" [x] Cafe", false, true, true},
        {"Cafe", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pz::StringW work;
        EXPECT_EQ(m_driver->IsUndefinedObject(c.bracketEndAllowed, pz::StringW(U(c.name).c_str()), work,
                                              c.checkLeadingBracket),
                  c.undefined);
    }
}

TEST_F(SearchAround, AllowItemInListOverTypes0To400)
{
    // The loop checks both directions: these types are refused and each other number up to 400 is
    // accepted, including 228, which has merge rules of its own. A change to the driver's list of
    // types has to be made here too.
    const std::set<unsigned> excluded = {191, 199, 201, 204, 206, 208, 210, 211, 212, 213, 214, 215, 226, 227};
    for (unsigned t = 0; t <= 400; ++t) {
        TLocationData r;
        r.m_objectType = uint16(t);
        EXPECT_EQ(m_driver->AllowItemInList(r), excluded.count(t) == 0) << t;
    }
}

TEST_F(SearchAround, DecorateStreetFromQualifiersOfEarlierResults)
{
    // For a plain street the text comes from an address point that holds "> Elm St\r" after its
    // start. For "Elm St [Town]" it comes from a point of interest holding "[Town]\rElm St\r". In
    // both, a parenthesis must follow at once, and the part up to ")" is appended: of "(South)
    // more" only "(South)" is taken.
    struct Case {
        const char* what;
        std::string street;
        std::vector<std::tuple<std::string, int, uint16>> earlier; // name, distance, object type
        std::string decorated;
    } cases[] = {
        {"the farther address point", "Elm St",
         {{"<3> Elm St\r(North)", 5, 2}, {"<9> Elm St\r(South) more", 8, 2}, {"<1> Elm St\r(East)", 2, 2}},
         "Elm St\r(South)"},
        {"equal distances: the first", "Elm St",
         {{"<3> Elm St\r(North)", 5, 2}, {"<9> Elm St\r(South)", 5, 2}}, "Elm St\r(North)"},
        {"a key at the start does not count", "Elm St", {{"> Elm St\r(North)", 5, 2}}, "Elm St"},
        {"a key that ends the name", "Elm St", {{"<3> Elm St\r", 5, 2}}, "Elm St"},
        {"no closing parenthesis", "Elm St", {{"<3> Elm St\r(North", 5, 2}}, "Elm St"},
        {"not a parenthesis right after", "Elm St", {{"<3> Elm St\rx(North)", 5, 2}}, "Elm St"},
        {"a point of interest by the qualifier", "Elm St [Town]",
         {{"Cafe [Town]\rElm St\r(Old)", 4, 7}}, "Elm St [Town]\r(Old)"},
        {"the qualifier at the name's start counts", "Elm St [Town]",
         {{"[Town]\rElm St\r(Old)", 4, 7}}, "Elm St [Town]\r(Old)"},
        {"no qualifier: only address points", "Elm St", {{"Elm St\r(Old)", 4, 7}}, "Elm St"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_state->results.Clear();
        for (const auto& e : c.earlier)
            Add(std::get<0>(e), std::get<1>(e), 255, std::get<2>(e));
        TLocationData street = Record(c.street, 1);
        // The call returns true also when it finds nothing to add, so the name is the only sign of
        // a decoration.
        EXPECT_TRUE(m_driver->DecorateItem(street));
        EXPECT_EQ(A(street.m_Name), c.decorated);
    }
    // Only streets are decorated: an address point, a point of interest, an external item.
    m_state->results.Clear();
    // This result would lend "(North)" to a street "Elm St", so the records below stay plain
    // because of their kind and type.
    Add("<3> Elm St\r(North)", 5, 255, 2);
    for (const TLocationData& other : {Record("Elm St", 1, 255, 2), Record("Elm St", 1, 11, 0), Record("Elm St", 1, 255, 32767)}) {
        TLocationData r = other;
        EXPECT_TRUE(m_driver->DecorateItem(r));
        EXPECT_EQ(A(r.m_Name), "Elm St");
    }
}

// Within runs the decoration passes the list over while no result can lend a qualifier; a
// lender may come from the caller's list, an earlier run, this run's appends or bounded inserts,
// or a merge that renames a result.
TEST_F(SearchAround, RunsDecorateStreetsFromEveryResultThatCarriesAQualifier)
{
    const auto address = [](const std::string& name, unsigned d) { return C(name, d, 255, 2); };
    const auto street = [](const std::string& name, unsigned d) { return C(name, d, 255, 0); };
    using TTiles = std::vector<std::vector<TScriptedCandidate>>;
    // In the bounded case tile 1 is cut to "a" 1 and "b" 2. The address point at 1 goes in and "b"
    // drops out, then the street at 0 finds it and takes "(North)". In the merge case the second
    // "Cafe" at 5 renames the first, and only the new name holds the key for "Elm St [Town]".
    struct Case {
        const char* what;
        std::string given; // an address point in the list before the runs, when not empty
        TTiles earlier;    // a first run, when not empty
        TTiles tiles;
        unsigned maxMatches;
        std::vector<std::string> names;
    } cases[] = {
        {"the caller's list", "<3> Elm St\r(North)", {}, {{street("Elm St", 6)}}, 10,
         {"<3> Elm St\r(North)", "Elm St\r(North)"}},
        {"an earlier run", "", {{address("<3> Elm St\r(North)", 5)}}, {{street("Elm St", 6)}}, 10,
         {"<3> Elm St\r(North)", "Elm St\r(North)"}},
        {"appended in this run", "", {}, {{address("<3> Elm St\r(North)", 5), street("Elm St", 6)}}, 10,
         {"<3> Elm St\r(North)", "Elm St\r(North)"}},
        {"inserted while bounded", "", {},
         {{C("a", 1), C("b", 2), C("c", 3)}, {address("<3> Elm St\r(North)", 1), street("Elm St", 0)}}, 2,
         {"Elm St\r(North)", "<3> Elm St\r(North)"}},
        {"renamed by a merge", "", {},
         {{C("Cafe [Town]\rOld", 10, 11, 228), C("Cafe [Town]\rElm St\r(Old)", 5, 11, 228), street("Elm St [Town]", 6)}},
         10, {"Cafe [Town]\rElm St\r(Old)", "Elm St [Town]\r(Old)"}},
        {"no parenthesis", "", {}, {{address("<3> Elm St\rNorth", 5), street("Elm St", 6)}}, 10,
         {"<3> Elm St\rNorth", "Elm St"}},
        {"no closing parenthesis", "<3> Elm St\r(North", {}, {{street("Elm St", 6)}}, 10,
         {"<3> Elm St\r(North", "Elm St"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_state->results.Clear();
        m_state->info.m_input.m_maxMatches = uint16(c.maxMatches);
        // Placed in the list without a run, so the driver can learn of this lender only from the
        // list itself.
        if (!c.given.empty())
            Add(c.given, 5, 255, 2);
        if (!c.earlier.empty()) {
            m_state->controller.Reset();
            m_state->provider.Reset();
            Script(c.earlier);
            ASSERT_TRUE(Run());
        }
        // New scripts, same list: what the caller or the first run left there must be able to
        // decorate streets of this run.
        m_state->controller.Reset();
        m_state->provider.Reset();
        Script(c.tiles);
        ASSERT_TRUE(Run());
        EXPECT_EQ(Names(), c.names);
    }
}

TEST_F(SearchAround, MergeStreetsIntoEarlierResultsOfTheSameName)
{
    Add("Oak St", 40);
    // Kind 11 and type 7 show that the kept result need not be a street; the incoming record must
    // be one.
    TLocationData& kept = Add("Elm St", 50, 11, 7); // a result of any kind
    kept.m_boundingBox = pz::Envelope<int>(0, 0, 10, 10, false);
    kept.m_auxBoundingBox = pz::Envelope<int>(0, 0, 10, 10, false);
    kept.m_contourIds.push_back(1);
    kept.m_Pos = pz::Vec2<int>(5, 5);

    // A farther street adds its extent and contours but not its place. The boxes 0, 0, 10, 10 and
    // -5, 2, 4, 20 join to -5, 0, 10, 20, while distance 50 and position 5, 5 stay.
    TLocationData farther = Record("Elm St", 60);
    farther.m_boundingBox = pz::Envelope<int>(-5, 2, 4, 20, false);
    farther.m_auxBoundingBox = farther.m_boundingBox;
    farther.m_contourIds.push_back(2);
    farther.m_Pos = pz::Vec2<int>(9, 9);
    EXPECT_TRUE(m_driver->MergeItem(farther, true));
    TLocationData& r = m_state->results.m_locations[1];
    EXPECT_EQ(r.m_boundingBox, pz::Envelope<int>(-5, 0, 10, 20, false));
    EXPECT_EQ(r.m_auxBoundingBox, pz::Envelope<int>(-5, 0, 10, 20, false));
    EXPECT_EQ(r.m_contourIds.size(), 2u);
    EXPECT_EQ(r.m_distance, 50);
    EXPECT_EQ(r.m_Pos, pz::Vec2<int>(5, 5));

    // Nearer: distance and position taken; a bounded list is sorted again.
    TLocationData nearer = Record("Elm St", 30);
    nearer.m_Pos = pz::Vec2<int>(1, 2);
    EXPECT_TRUE(m_driver->MergeItem(nearer, true));
    // "Elm St" fell from 50 to 30 and passed "Oak St" at 40. A bounded list must stay sorted,
    // since its last entry supplies the bound.
    EXPECT_EQ(Names(), std::vector<std::string>({"Elm St", "Oak St"}));
    EXPECT_EQ(m_state->results.m_locations[0].m_Pos, pz::Vec2<int>(1, 2));
    EXPECT_EQ(m_state->results.m_locations[0].m_distance, 30);
    // Unbounded: no sort.
    TLocationData oak = Record("Oak St", 10);
    // With false the list stays out of order at 30, 10; in a run the sort at the overflow or at
    // the end takes care of that.
    EXPECT_TRUE(m_driver->MergeItem(oak, false));
    EXPECT_EQ(Names(), std::vector<std::string>({"Elm St", "Oak St"}));
    EXPECT_EQ(Distances(), std::vector<int>({30, 10}));

    // Names that only begin alike do not merge.
    for (const char* name : {"Pine St", "Elm", "Elm St x", ""}) {
        // The whole name has to be equal: "Elm" is a prefix of the kept name and "Elm St x"
        // extends it.
        TLocationData other = Record(name, 1);
        EXPECT_FALSE(m_driver->MergeItem(other, true)) << name;
    }
    // Records other than streets and type 228 never merge, external items included.
    for (const TLocationData& rec : {Record("Elm St", 1, 11, 7), Record("Elm St", 1, 255, 2), Record("Elm St", 1, 255, 32767)}) {
        TLocationData copy = rec;
        EXPECT_FALSE(m_driver->MergeItem(copy, true));
    }
}

// A run finds a street's earlier result as the list stands then: after renames, and after the
// caller changed the list between runs.
TEST_F(SearchAround, RunsMergeStreetsIntoTheFirstResultOfTheNameTheListHoldsNow)
{
    const auto street = [](const std::string& name, unsigned d) { return C(name, d, 255, 0); };
    using TTiles = std::vector<std::vector<TScriptedCandidate>>;
    // In the first case "Cafe" at 8 renames the entry of 10, and the street finds it by the new
    // name and lowers it to 5. In the last, "Ash St" was known to the first run but is gone from
    // the list, so it must be added as new, while "Elm St" merges into the caller's entry.
    struct Case {
        const char* what;
        TTiles earlier;                  // a first run, when not empty
        std::vector<std::string> given; // then the list is made these, when not empty
        TTiles tiles;
        std::vector<std::string> names;
        std::vector<int> distances;
    } cases[] = {
        {"renamed by a merge", {}, {},
         {{C("Cafe [Town]\rOld", 10, 11, 228), street("Zed St", 9), C("Cafe [Town]\rNew", 8, 11, 228),
           street("Cafe [Town]\rNew", 5)}},
         {"Cafe [Town]\rNew", "Zed St"}, {5, 9}},
        {"the first of two", {}, {"Elm St", "Oak St", "Elm St"}, {{street("Elm St", 5)}},
         {"Elm St", "Elm St", "Oak St"}, {5, 30, 30}},
        {"changed between runs", {{C("Oak St", 7), C("Ash St", 8)}}, {"Elm St", "Fir St"},
         {{street("Elm St", 5), street("Ash St", 6)}}, {"Elm St", "Ash St", "Fir St"}, {5, 6, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_state->results.Clear();
        m_state->info.m_input.m_maxMatches = 10;
        if (!c.earlier.empty()) {
            m_state->controller.Reset();
            m_state->provider.Reset();
            Script(c.earlier);
            ASSERT_TRUE(Run());
        }
        if (!c.given.empty()) {
            // The list is refilled behind the driver's back, so anything it remembered about the
            // first run's names no longer fits.
            m_state->results.Clear();
            for (const std::string& name : c.given)
                Add(name, 30, 11, 7);
        }
        m_state->controller.Reset();
        m_state->provider.Reset();
        Script(c.tiles);
        ASSERT_TRUE(Run());
        EXPECT_EQ(Names(), c.names);
        EXPECT_EQ(Distances(), c.distances);
    }
}

TEST_F(SearchAround, AStreetWithoutANameOnlyLendsItsNearerGeometry)
{
    for (const char* name : {"", "[Town]"}) {
        SCOPED_TRACE(name);
        m_state->results.Clear();
        TLocationData& kept = Add(name, 50);
        kept.m_boundingBox = pz::Envelope<int>(0, 0, 10, 10, false);
        kept.m_contourIds.push_back(1);
        // The farther record is absorbed, as the true below shows, yet it changes nothing. Joining
        // boxes by name would lump together unrelated streets that merely have no name.
        TLocationData farther = Record(name, 60);
        farther.m_boundingBox = pz::Envelope<int>(20, 20, 30, 30, false);
        farther.m_contourIds.push_back(2);
        EXPECT_TRUE(m_driver->MergeItem(farther, false));
        EXPECT_EQ(m_state->results.m_locations[0].m_boundingBox, pz::Envelope<int>(0, 0, 10, 10, false));
        EXPECT_EQ(m_state->results.m_locations[0].m_contourIds.size(), 1u);

        TLocationData nearer = Record(name, 40);
        nearer.m_boundingBox = pz::Envelope<int>(20, 20, 30, 30, false);
        nearer.m_auxBoundingBox = nearer.m_boundingBox;
        nearer.m_contourIds.push_back(3);
        nearer.m_Pos = pz::Vec2<int>(7, 7);
        EXPECT_TRUE(m_driver->MergeItem(nearer, false));
        // The nearer record replaces the geometry where a named street would extend it: the box is
        // the record's own, not a union, and contour 3 stands in place of contour 1.
        const TLocationData& r = m_state->results.m_locations[0];
        EXPECT_EQ(r.m_boundingBox, nearer.m_boundingBox);
        EXPECT_EQ(r.m_auxBoundingBox, nearer.m_boundingBox);
        EXPECT_EQ(r.m_contourIds.size(), 1u);
        EXPECT_EQ(r.m_contourIds[0], 3u);
        EXPECT_EQ(r.m_distance, 40);
        EXPECT_EQ(r.m_Pos, pz::Vec2<int>(7, 7));
    }
}

TEST_F(SearchAround, Type228MergesByTheTextBeforeTheBracket)
{
    // The double space is deliberate: "Lake  [A]" and "Lake [B]" must still count as the same text
    // before the bracket.
    TLocationData& first = Add("Lake  [A]", 50, 11, 228);
    first.m_auxBoundingBox = pz::Envelope<int>(0, 0, 100, 100, false);
    first.m_boundingBox = pz::Envelope<int>(0, 0, 100, 100, false);
    Add("Hill", 60, 11, 228);

    // Farther, larger auxiliary box, with encyclopaedia text: box, text and contours taken.
    TLocationData farther = Record("Lake [B]", 70, 11, 228);
    // By area the box has 24000 against 10000 for the kept one. Its left edge lies right of its
    // right edge, so a comparison using the signed width would take it for the smaller.
    farther.m_auxBoundingBox = pz::Envelope<int>(200, 0, -200, 60, false); // 400 x 60, flipped
    farther.m_boundingBox = pz::Envelope<int>(0, 0, 200, 200, false);
    farther.m_encyclopaediaText.SetString(u"wiki");
    farther.m_contourIds.push_back(9);
    EXPECT_TRUE(m_driver->MergeItem(farther, true));
    TLocationData& r = m_state->results.m_locations[0];
    // Name and distance stay with the nearer result even though box, text and contours came from
    // the farther one.
    EXPECT_EQ(A(r.m_Name), "Lake  [A]");
    EXPECT_EQ(r.m_distance, 50);
    EXPECT_EQ(r.m_auxBoundingBox, farther.m_auxBoundingBox);
    EXPECT_EQ(r.m_boundingBox, pz::Envelope<int>(0, 0, 200, 200, false));
    EXPECT_EQ(A(r.m_encyclopaediaText), "wiki");
    EXPECT_EQ(r.m_contourIds.size(), 1u);

    // Equal distance: the record's names and position taken, the bounded list sorted again.
    TLocationData equal = Record("Lake [C]", 50, 11, 228);
    equal.m_nativeName.SetString(u"See");
    equal.m_encyclopaediaText.SetString(u"other");
    // At equal distance the new record wins the names, but the text "wiki" gained by the earlier
    // merge is not overwritten by "other".
    EXPECT_TRUE(m_driver->MergeItem(equal, true));
    EXPECT_EQ(A(m_state->results.m_locations[0].m_Name), "Lake [C]");
    EXPECT_EQ(A(m_state->results.m_locations[0].m_nativeName), "See");
    EXPECT_EQ(A(m_state->results.m_locations[0].m_encyclopaediaText), "wiki");

    TLocationData nearer = Record("Hill [D]", 10, 11, 228);
    EXPECT_TRUE(m_driver->MergeItem(nearer, true));
    // "Hill" drops from 60 to 10 and moves ahead of "Lake [C]" at 50.
    EXPECT_EQ(Names(), std::vector<std::string>({"Hill [D]", "Lake [C]"}));

    // No bracket, a bracket first, another base, another type: no merge.
    for (const TLocationData& rec : {Record("Lake", 1, 11, 228), Record("[Lake]", 1, 11, 228),
                                     Record("Lakes [A]", 1, 11, 228), Record("Lake [A]", 1, 11, 227)}) {
        TLocationData copy = rec;
        EXPECT_FALSE(m_driver->MergeItem(copy, true)) << A(rec.m_Name);
    }
}

// ---- Arena and domains ----

TEST_F(SearchAround, BlockMemoryComesFromTheSelectedArena)
{
    // The null result in the next check depends on no arena being selected on this thread, so that
    // is asserted first.
    ASSERT_EQ(pz::Platform::GetCurrentBlockAlloc(), nullptr);
    EXPECT_EQ(CSSearchAround::BlockMemAllocator().Alloc(64), nullptr);
    pz::BlockAllocMgr::PAllocator arena(false);
    {
        // The selection lasts for this block. The arena itself lives on, so its allocations can
        // still be asked about after the selector is gone.
        pz::BlockAllocMgr::PAllocatorSelector selector(&arena);
        EXPECT_NE(CSSearchAround::BlockMemAllocator().Alloc(64), nullptr);
    }
    EXPECT_TRUE(arena.HasAllocations());
}

TEST_F(SearchAround, EntryPointsRestoreTheThreadsArenaOnEarlyErrors)
{
    // An outer arena is selected so that a wrong restore shows: had the call left null or an arena
    // of its own behind, the last check would differ from this address.
    pz::BlockAllocMgr::PAllocator outer(false);
    pz::BlockAllocMgr::PAllocatorSelector selector(&outer);
    // An area search without an area.
    EXPECT_FALSE(m_driver->SearchLocationsInArea());
    EXPECT_EQ(m_state->info.GetError(), 10u);
    EXPECT_EQ(pz::Platform::GetCurrentBlockAlloc(), &outer);
}

TEST_F(SearchAround, SearchDomainOfARectangle)
{
    const qttools::CQTDef& def = qttools::CQTOps::m_QTDefs;
    const int L = qttools::CQTDef::Qtree_Left, T = qttools::CQTDef::Qtree_Top;
    const int R = qttools::CQTDef::Qtree_Right, B = qttools::CQTDef::Qtree_Bottom;
    const int s12 = int(def.GetTileSide(12));
    const int s0 = int(def.GetTileSide(0));
    // Builds the expected id: column in the low bits, row above it, and one marker bit whose place
    // depends on the level. At level 12 the row is shifted by 16 and the marker is bit 31, so
    // column 5, row 7 gives 0x80070005; at level 0 column 5, row 0 gives 0x85.
    auto id = [](unsigned column, unsigned row, unsigned level) {
        return column | row << (level + 4) | 0x80000000u >> ((12 - level) * 2);
    };
    // Right and bottom edges are exclusive: a rectangle ending exactly at L + 3 * s12 covers
    // columns 1 and 2 but not 3, and one ending on the left or top border covers nothing. Parts
    // outside the map are clipped, so the wide rectangle at level 0 gives the six columns 0 to 5.
    struct Case {
        const char* what;
        pz::Envelope<int> rect;
        unsigned level;
        std::vector<unsigned> tiles;
    } cases[] = {
        {"inside one tile", pz::Envelope<int>(L + 5 * s12 + 1, T + 7 * s12 + 1, L + 5 * s12 + 9, T + 7 * s12 + 9, false), 12,
         {id(5, 7, 12)}},
        {"two by two, rows outer", pz::Envelope<int>(L + s12 + 1, T + 1, L + 3 * s12, T + 2 * s12, false), 12,
         {id(1, 0, 12), id(2, 0, 12), id(1, 1, 12), id(2, 1, 12)}},
        {"across the map at level 0", pz::Envelope<int>(L - 100, T - 100, R + 100, T + s0, false), 0,
         {id(0, 0, 0), id(1, 0, 0), id(2, 0, 0), id(3, 0, 0), id(4, 0, 0), id(5, 0, 0)}},
        {"outside the map", pz::Envelope<int>(R + 10, B + 10, R + 20, B + 20, false), 12, {}},
        {"left of the map", pz::Envelope<int>(L - 20, T + 5, L - 10, T + 9, false), 0, {}},
        {"right edge on the left border", pz::Envelope<int>(L - 20, T + 5, L, T + 9, false), 0, {}},
        {"bottom edge on the top border", pz::Envelope<int>(L + 5, T - 20, L + 9, T, false), 0, {}},
        {"right edge on the left border, level 12", pz::Envelope<int>(L - 20, T + 5, L, T + 9, false), 12, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pz::vector<unsigned> tiles;
        // An entry put in beforehand shows that the call appends and leaves the vector's earlier
        // content alone; expected ids therefore start at index 1.
        tiles.push_back(42);
        CSSearchAround::GetSearchDomain(m_pTools.get(), c.rect, c.level, tiles);
        // A fatal check, because the loop below indexes the vector by the expected count.
        ASSERT_EQ(tiles.size(), c.tiles.size() + 1);
        EXPECT_EQ(tiles[0], 42u);
        for (size_t i = 0; i < c.tiles.size(); ++i)
            EXPECT_EQ(tiles[i + 1], c.tiles[i]) << i;
    }
}

} // namespace SSearchAround_test
} // namespace
