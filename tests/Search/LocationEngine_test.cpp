/*
 * Follows location engines from Init through runs to abort and deletion. Most tests go through
 * Run, which executes on the calling thread, and then compare the run record, the error, the
 * captured log lines and the driver calls that the fixture's hook recorded. Table tests put their
 * rows through one engine where they can, which works because a start resets the record, and they
 * clear m_Calls where they count the calls of one row. The pool and cancel tests start runs on the
 * worker instead and must wait for them before they read the outcome.
 */
#include "Search/LocationEngineFixture.h"
#include "support/AssertionLines.h"

#include <DBTools/DBTools.h>
#include <DBTools/WGS84Utils.h>
#include <Routing/RoutingEngine.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>

namespace {
namespace LocationEngine_test {

using qortest::ProbedEngine;
using qortest::TAroundCall;

class LocationEngines : public qortest::LocationEngineTest {
protected:
    // The run of request to its end on the calling thread; the log lines with "Search>" or the
    // message of interest are then in log.
    void Run(ProbedEngine& engine, const TSearchInput& request, IProgress* progress = nullptr)
    {
        // The last argument, false, keeps the run on this thread, so its outcome can be read as
        // soon as Run returns. A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(engine.StartLocationsSearching(request, progress, false));
    }
    // Lines at level whose message contains text.
    static int Count(const qortest::ScopedCaptureLog& log, const std::string& text, int level)
    {
        int n = 0;
        for (const qortest::LogLine& line : log.Matching(text))
            n += line.level == level;
        return n;
    }
    static void WaitUntilIdle(const ProbedEngine& engine)
    {
        // Gives a run on the worker about five seconds, in sleeps of 1 ms, before the assertion
        // reports it as stuck.
        for (int i = 0; i < 5000 && engine.IsSearchLocationsRun(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_FALSE(engine.IsSearchLocationsRun());
    }
};

// An engine without Init hands out one empty list and runs nothing.
TEST_F(LocationEngines, StartNothingBeforeInit)
{
    ProbedEngine& engine = NewEngine(false);
    CSearchResults* results = engine.GetSearchPoiResults();
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(engine.GetSearchPoiResults(), results);
    EXPECT_EQ(results->GetCount(), 0u);
    EXPECT_FALSE(engine.StartLocationsSearching(Request(1), nullptr, false));
    EXPECT_FALSE(engine.StartLocationsSearching(Request(1), nullptr, true));
    EXPECT_TRUE(Calls().empty());
    EXPECT_FALSE(engine.IsSearchLocationsRun());
    EXPECT_EQ(engine.GetError(), 0);
}

// A second Init keeps the record, the result list and the progress holder, so pointers taken after
// the first one stay valid. The tools are replaced, and with them the slot, so nobody may hold on
// to the old tools across an Init.
TEST_F(LocationEngines, InitMakesTheRunObjectsOnceAndTheToolsAnew)
{
    ProbedEngine& engine = NewEngine();
    TLocationSearchInfo* info = engine.Info();
    CSearchResults* results = engine.Results();
    CLocationsProgress* progress = engine.ProgressHolder();
    ASSERT_NE(info, nullptr);
    ASSERT_NE(results, nullptr);
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(engine.GetSearchPoiResults(), results);
    EXPECT_EQ(progress->m_pProgress, nullptr);
    EXPECT_EQ(engine.Tools()->GetReader(), &m_Map->Reader());
    EXPECT_EQ(engine.Tools()->GetSlot(), DBReader::eDBAccessShared);
    ASSERT_TRUE(engine.Init(&m_Map->Reader(), DBReader::eDBAccessSearch));
    EXPECT_EQ(engine.Info(), info);
    EXPECT_EQ(engine.Results(), results);
    EXPECT_EQ(engine.ProgressHolder(), progress);
    EXPECT_EQ(engine.Tools()->GetSlot(), DBReader::eDBAccessSearch) << "tools made anew";
    // Without a reader the tools are bound to the slot only, and no link data is bound.
    ProbedEngine& bare = NewEngine(false);
    EXPECT_TRUE(bare.Init(nullptr, DBReader::eDBAccessShared));
    EXPECT_EQ(bare.Tools()->GetReader(), nullptr);
}

// The heap fault covers the Init call alone, so the log lookup and the start after it allocate
// normally. The failed Init leaves one line at level 4 and an engine that refuses to start.
TEST_F(LocationEngines, InitFailsWithoutToolsOrPool)
{
    ProbedEngine& engine = NewEngine(false);
    qortest::ScopedCaptureLog log;
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(1)); // the tools
        EXPECT_FALSE(engine.Init(&m_Map->Reader(), DBReader::eDBAccessShared));
    }
    const auto lines = log.Matching("Error initialization db reader!");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 4);
    EXPECT_NE(lines[0].text.find("<Search><CLocationEngine::Init> Error initialization db reader!"), std::string::npos)
        << lines[0].text;
    EXPECT_FALSE(engine.StartLocationsSearching(Request(1), nullptr, false));
}

// Every engine holds the one pool; runs of two engines execute on one worker thread.
TEST_F(LocationEngines, ShareOnePoolOfOneWorker)
{
    ProbedEngine& a = NewEngine();
    ProbedEngine& b = NewEngine();
    ASSERT_NE(a.Pool(), nullptr);
    EXPECT_EQ(a.Pool(), b.Pool());
    EXPECT_EQ(a.Pool()->GetThreadsCount(), 1u);
    ASSERT_TRUE(a.StartLocationsSearching(Request(1), nullptr, true));
    ASSERT_TRUE(b.StartLocationsSearching(Request(1), nullptr, true));
    // Both runs have to be over before Calls is read, because the worker adds an entry only when
    // it reaches each run.
    WaitUntilIdle(a);
    WaitUntilIdle(b);
    const std::vector<TAroundCall> calls = Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].thread, calls[1].thread);
    EXPECT_NE(calls[0].thread, std::this_thread::get_id());

    // Release keeps the pool while an engine holds it, and drops it at the last holder.
    pz::weak_ptr<CLocationEngine::CExecutionController> pool = CLocationEngine::CExecutionController::Get();
    // The weak pointer does not keep the pool alive, so lock() tells whether a holder is left:
    // both engines here, b alone after DeleteEngine(a), and none after DeleteEngine(b) and the
    // last Release.
    CLocationEngine::CExecutionController::Release();
    EXPECT_NE(pool.lock(), nullptr);
    DeleteEngine(a);
    CLocationEngine::CExecutionController::Release();
    EXPECT_NE(pool.lock(), nullptr) << "b still holds it";
    DeleteEngine(b);
    CLocationEngine::CExecutionController::Release();
    EXPECT_EQ(pool.lock(), nullptr);
}

// Turns each callback into a line of text in trail, so that one vector comparison checks the order
// of the calls and their values together. Begin and End use the comma operator to record first and
// then return true, which lets the run go on.
class RecordedProgress : public IProgress {
public:
    bool Begin() override { return trail.push_back("Begin"), true; }
    bool SetPos(int pos) override
    {
        // SetPos does not store pos, so the line shows the argument beside the range, step and
        // position that the base class holds at that moment.
        trail.push_back("SetPos(" + std::to_string(pos) + ") " + std::to_string(m_min) + ".." +
                        std::to_string(m_max) + " step " + std::to_string(m_step) + " at " + std::to_string(m_pos));
        return true;
    }
    bool End() override { return trail.push_back("End"), true; }
    std::vector<std::string> trail;
};

// A run's record starts from its reset values whatever the run before left, with the request's
// text cut, and its kind and distances bounded when it executes.
TEST_F(LocationEngines, RunsFromAResetRecord)
{
    ProbedEngine& engine = NewEngine();
    TLocationSearchInfo& info = *engine.Info();
    TLocationData stale;
    engine.Results()->m_locations.push_back(stale);
    // Each field gets a value that differs from the one expected after the run, so a field left
    // out of the reset would show. The stale location above does the same for the result list.
    info.m_aborted = 1;
    info.m_engineParam1 = 9;
    info.m_fuzzyErrorRatio = 0.9;
    info.m_maxFuzzyErrors = 9;
    info.m_engineParam2 = info.m_engineParam3 = info.m_engineParam4 = info.m_engineParam5 = 9;
    info.m_error = 3;
    info.m_hint = 3;
    TSearchInput request = Request(0x21, std::u16string(150, u'a').c_str());
    RecordedProgress progress;
    Run(engine, request, &progress);
    EXPECT_EQ(engine.Results()->GetCount(), 0u);
    EXPECT_EQ(info.m_aborted, 0);
    EXPECT_EQ(info.m_engineParam1, 0);
    EXPECT_EQ(info.m_fuzzyErrorRatio, 0.5);
    EXPECT_EQ(info.m_maxFuzzyErrors, 4);
    EXPECT_EQ(info.m_engineParam2, 3);
    EXPECT_EQ(info.m_engineParam3, 1);
    EXPECT_EQ(info.m_engineParam4, 1);
    EXPECT_EQ(info.m_engineParam5, 20);
    EXPECT_EQ(info.m_error, 0);
    EXPECT_EQ(info.m_hint, 0u);
    // The 150 characters come out as 99, one fewer than the text of 100 characters that is kept
    // further down.
    EXPECT_EQ(info.m_input.m_text.GetLength(), 99u);
    EXPECT_EQ(engine.ProgressHolder()->m_pProgress, &progress);
    const std::vector<TAroundCall> calls = Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].op, "Around");
    EXPECT_EQ(calls[0].type, 1u) << "0x21 runs as kind 1";
    // One value carries both parts: 0x21 reaches the driver as kind 1 with sub kind 2.
    EXPECT_EQ(calls[0].subKind, 2u);
    EXPECT_EQ(progress.trail, (std::vector<std::string>{"Begin", "SetPos(100) 0..100 step 1 at 1", "End"}));
    // A text of 100 characters is kept whole.
    Run(engine, Request(1, std::u16string(100, u'a').c_str()));
    EXPECT_EQ(info.m_input.m_text.GetLength(), 100u);
}

// 0x7FFFFFFF means that no distance was given and yields 30000 for the radius and 200 for the
// corridor. Larger values are capped at 100000 and 1000, so 250000 and 5000 become exactly these.
// A negative value also ends at the cap, while 0 stays 0 and does not count as missing.
TEST_F(LocationEngines, BoundTheRunDistances)
{
    struct Case {
        int32 radius, corridor, radiusRun, corridorRun;
    };
    const Case cases[] = {
        {0x7FFFFFFF, 0x7FFFFFFF, 30000, 200}, {250000, 5000, 100000, 1000}, {100000, 1000, 100000, 1000},
        {500, 50, 500, 50},                   {-1, -1, 100000, 1000},       {0, 0, 0, 0},
    };
    ProbedEngine& engine = NewEngine();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.radius) + " " + std::to_string(c.corridor));
        // Emptied for each row, so that the single call expected below belongs to this run.
        m_Calls.clear();
        TSearchInput request = Request(1);
        request.m_searchRadius = c.radius;
        request.m_routeCorridor = c.corridor;
        Run(engine, request);
        const std::vector<TAroundCall> calls = Calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].radius, c.radiusRun);
        EXPECT_EQ(calls[0].corridor, c.corridorRun);
    }
}

// The local plane's scale: the route's, else the reference latitude's cosine (at least 0.34),
// else as it was; stored with its rounded factor as the utilities' own Init does.
TEST_F(LocationEngines, ScaleTheLocalPlaneByRouteOrLatitude)
{
    ProbedEngine& engine = NewEngine();
    // Compares the cosine and also the factor derived from it, which a second utilities object
    // computes from the same scale. A run that stored a new cosine and left the old factor in
    // place would fail here.
    const auto expectScale = [&](double scale) {
        CWGS84Utils expected;
        expected.Init(INT_MAX, scale);
        EXPECT_DOUBLE_EQ(engine.Tools()->GetWGS84Utils().GetCosine(), scale);
        EXPECT_EQ(engine.Tools()->GetWGS84Utils().GetLongitudeFactor(), expected.GetLongitudeFactor());
    };
    TSearchInput request = Request(9);
    request.m_refPosition = pz::Vec2<int>(0, 60 * 3200000);
    Run(engine, request);
    expectScale(std::cos(60.0 * M_PI / 180.0));
    // The cosine of 80 degrees is about 0.17, below the floor, so 0.34 is expected. The cosine of
    // 60 degrees before it is 0.5 and is used as it is.
    request.m_refPosition = pz::Vec2<int>(0, 80 * 3200000);
    Run(engine, request);
    expectScale(0.34);
    // Read as a latitude this would be about 671 degrees, with a cosine near 0.66. The expected
    // 0.34 therefore shows that the value is taken as unknown and the scale of the previous run is
    // kept. The order of the runs matters here.
    request.m_refPosition = pz::Vec2<int>(0, 0x7FFFFFFF);
    Run(engine, request);
    expectScale(0.34);
    CRoutingEngine route(nullptr); // without a reader its median is its default
    request.m_routingEngine = &route;
    // The request now has both a route and a known latitude, and the route's median is the scale
    // expected.
    request.m_refPosition = pz::Vec2<int>(0, 60 * 3200000);
    Run(engine, request);
    expectScale(double(route.GetArcCosMedian(true)));
}

// Only a client-side reader on the map models' slot gets the large caches for a run.
TEST_F(LocationEngines, ResizeTheFileCachesOnlyOnTheMapModelsSlot)
{
    for (DBReader::TDBAccessSlot slot : {DBReader::eDBAccessSearch, DBReader::eDBAccessShared}) {
        SCOPED_TRACE(int(slot));
        ProbedEngine& engine = NewEngine(true, slot);
        // The map keeps counting across both slots, so the resizes of a run are measured as the
        // difference from the count before it.
        const int before = m_Map->Counts().resizes;
        Run(engine, Request(1));
        if (slot == DBReader::eDBAccessSearch) {
            EXPECT_EQ(m_Map->Counts().resizes, before + 2);
            EXPECT_EQ(m_Map->Counts().resizeMain, 50u);
            EXPECT_EQ(m_Map->Counts().resizeAux, 10u);
        } else {
            EXPECT_EQ(m_Map->Counts().resizes, before);
        }
    }
}

// The search engine's own outcome: its error logged and kept, its hint copied.
TEST_F(LocationEngines, KeepTheSearchEnginesErrorAndHint)
{
    ProbedEngine& engine = NewEngine();
    {
        qortest::ScopedCaptureLog log;
        // This text makes the free-text search fail with error 10, which must be logged once at
        // level 4 and stay readable through GetError. The plain name below then ends with error 0
        // on the same engine, so an old error does not carry over.
        Run(engine, Request(0, u"Graz<ISO>AT<\\ISO>"));
        EXPECT_EQ(engine.GetError(), 10);
        EXPECT_EQ(Count(log, "<Search><CLocationEngine::Execute> FT Search engine failed with error 10", 4), 1);
    }
    qortest::ScopedCaptureLog log;
    Run(engine, Request(0, u"Graz"));
    EXPECT_EQ(engine.GetError(), 0);
    TAlgHints hint = 0;
    engine.GetHint(hint);
    EXPECT_EQ(hint, 0x1002u) << "nothing found";
    EXPECT_EQ(Count(log, "FT Search engine failed", 4), 0);
    // Neither free-text run has an external source, and neither may reach the search-around
    // driver, whether it fails or finds nothing.
    EXPECT_TRUE(Calls().empty());
}

// Every kind that the search engine leaves to the location engine, with its message and level.
TEST_F(LocationEngines, DispatchTheKindsTheSearchEngineLeaves)
{
    // One row per kind: the start message and its level, the driver entry point that must be
    // called, and the error left after the run. In these rows level 2 goes with a branch that
    // starts and level 4 with a request that is turned down. The row along a route ends with 10
    // although its branch starts, because the request carries no route.
    struct Case {
        const char* name;
        uint32 type;
        bool external;
        const char* message;
        int level;
        const char* driverOp; // "" none
        int32 error;
    };
    const Case cases[] = {
        {"free text, external", 0, true, "External provider location searching started around point.", 2, "Around", 0},
        {"free text, no source", 0, false, "External provider location missing for free text search!", 4, "", 10},
        {"around", 1, false, "Location searching started around point.", 2, "Around", 0},
        {"along route", 2, false, "Location searching started along route", 2, "", 10},
        {"reverse match", 5, false, "Location searching started for a reverse-match using provided coordinates", 2, "",
         0},
        {"country and state", 9, false, "Read country / state details", 2, "", 0},
        {"in area", 10, false, "Location searching started on area", 2, "InArea", 0},
        {"landmark details", 11, false, "Location details filling started", 2, "", 0},
        {"no branch", 3, false, "Invalid search option!", 4, "", 10},
        {"no branch, high kind", 15, false, "Invalid search option!", 4, "", 10},
    };
    ProbedEngine& engine = NewEngine();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Calls.clear();
        TSearchInput request = Request(c.type);
        // The address of m_Progress serves as a non-null marker for a source. The object is no
        // IExternalLocation, so nothing in the run may call through the pointer; the hook answers
        // in place of the driver.
        if (c.external)
            request.m_externalSource = reinterpret_cast<IExternalLocation*>(&m_Progress);
        // Free text without a source reaches the dispatch when the search engine leaves it.
        if (c.type == 0 && !c.external)
            m_Fail = {"CollectFiles"};
        qortest::ScopedCaptureLog log;
        Run(engine, request);
        // The forced failure must not outlive its row, or the free-text search of a later run
        // would meet it as well.
        m_Fail.clear();
        EXPECT_EQ(Count(log, std::string("<Search><CLocationEngine::Execute> ") + c.message, c.level), 1);
        EXPECT_EQ(Count(log, "<Search><CLocationEngine::Execute> Search time ", 2), 1);
        EXPECT_EQ(Count(log, "ms. Found 0 locations", 2), 1);
        EXPECT_EQ(engine.GetError(), c.error);
        const std::vector<TAroundCall> calls = Calls();
        // The first character of an empty string is the terminating zero, so a row with "" expects
        // no driver call.
        EXPECT_EQ(calls.size(), *c.driverOp ? 1u : 0u);
        if (!calls.empty()) {
            EXPECT_EQ(calls[0].op, c.driverOp);
        }
        const std::vector<std::string> asserted = qortest::AssertionLines(log);
        // The reverse match leaves one assertion line in the log and still ends with error 0.
        // Every other row must leave none.
        EXPECT_EQ(asserted, c.type == 5 ? std::vector<std::string>{"CLocationEngine::SearchForReverseMatch|false"}
                                        : std::vector<std::string>{});
    }
}

// A country code marker becomes the code before a country read; anything else stays.
TEST_F(LocationEngines, ReduceACountryCodeMarker)
{
    // The marker counts only at the start of the text, after optional blanks, with three letters
    // and its closing part; then the code alone remains and what follows is dropped, so a trailing
    // Graz disappears. A letter in front, a code of two letters or a missing end leaves the whole
    // text as it was.
    const std::pair<const char16_t*, const char*> cases[] = {
        {u"<ISO>DEU<\\ISO>", "DEU"},
        {u"  <ISO>DEU<\\ISO> ", "DEU"},
        {u"X<ISO>DEU<\\ISO>", "X<ISO>DEU<\\ISO>"},
        {u"<ISO>DE<\\ISO>", "<ISO>DE<\\ISO>"},
        {u"<ISO>DEU<\\ISO>Graz", "DEU"},
        {u"<ISO>DEU", "<ISO>DEU"},
    };
    ProbedEngine& engine = NewEngine();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        Run(engine, Request(9, c.first));
        EXPECT_EQ(Utf8(engine.Info()->m_input.m_text), c.second);
        EXPECT_EQ(engine.Results()->GetCount(), 0u) << "no split index: nothing found";
    }
}

// Outside the map rectangle (left <= x < right, top <= y < bottom) nothing is searched.
TEST_F(LocationEngines, RefuseAReferenceOutsideTheMap)
{
    const pz::Envelope<int> map = qttools::CQTDef().GetMapRect();
    struct Case {
        const char* name;
        pz::Vec2<int> position;
        bool inside;
    };
    const Case cases[] = {
        {"top left corner", {map.left, map.top}, true},
        {"left of it", {map.left - 1, 0}, false},
        {"on the right side", {map.right, 0}, false},
        {"just inside the right", {map.right - 1, map.bottom - 1}, true},
        {"on the bottom", {0, map.bottom}, false},
        {"above the top", {0, map.top - 1}, false},
        {"unknown", {0x7FFFFFFF, 0x7FFFFFFF}, false},
    };
    ProbedEngine& engine = NewEngine();
    for (const Case& c : cases) {
        // These are the three requests that reach the driver: around, in area, and free text with
        // an external source. Each position has to be accepted or refused alike by all of them,
        // and a refusal means error 10 and no driver call.
        for (uint32 type : {1u, 10u, 0u}) {
            SCOPED_TRACE(std::string(c.name) + " kind " + std::to_string(type));
            m_Calls.clear();
            TSearchInput request = Request(type);
            request.m_refPosition = c.position;
            if (type == 0)
                request.m_externalSource = reinterpret_cast<IExternalLocation*>(&m_Progress);
            Run(engine, request);
            EXPECT_EQ(Calls().size(), c.inside ? 1u : 0u);
            EXPECT_EQ(engine.GetError(), c.inside ? 0 : 10);
            EXPECT_EQ(engine.Results()->GetCount(), 0u);
        }
    }
}

// The hook plays a driver that either succeeds or sets error 7 and answers false. Success gives a
// line with the time at level 2 and error 0. Failure gives a line at level 4 that names the
// driver's own error, and the run must keep that 7 and not replace it with a general code.
TEST_F(LocationEngines, LogTheDriversOutcome)
{
    ProbedEngine& engine = NewEngine();
    struct Case {
        uint32 type;
        bool ok;
        const char* line;
        int level;
    };
    const Case cases[] = {
        {1, true, "<Search><CLocationEngine::SearchPOIAroundPoint> Exec time = ", 2},
        {1, false, "<Search><CLocationEngine::SearchPOIAroundPoint> SearchPOIAroundPoint(): Failed ( err = 7 )", 4},
        {10, true, "<Search><CLocationEngine::SearchPOIInArea> Exec time = ", 2},
        {10, false, "<Search><CLocationEngine::SearchPOIInArea> SearchPOIInArea(): Failed ( err = 7 )", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The row is captured by reference, which holds because Run executes here and returns
        // before the loop moves on.
        m_AroundAnswer = [&c](CSSearchAround::TCall& call, bool& result) {
            result = c.ok;
            if (!c.ok)
                call.m_pDriver->m_pSearchInfo->SetError(7);
        };
        qortest::ScopedCaptureLog log;
        Run(engine, Request(c.type));
        EXPECT_EQ(Count(log, c.line, c.level), 1);
        EXPECT_EQ(engine.GetError(), c.ok ? 0 : 7);
    }
}

// Without a route, or with one not ready, nothing is searched and the run fails with 10.
TEST_F(LocationEngines, FailAlongARouteThatIsNotReady)
{
    ProbedEngine& engine = NewEngine();
    CRoutingEngine route(nullptr);
    // The second pass of the loop depends on this: a route made without a reader exists but is not
    // ready, so it differs from the null route only in the pointer.
    ASSERT_FALSE(route.IsReady());
    for (CRoutingEngine* r : {static_cast<CRoutingEngine*>(nullptr), &route}) {
        SCOPED_TRACE(r ? "not ready" : "no route");
        qortest::ScopedCaptureLog log;
        TSearchInput request = Request(2);
        request.m_routingEngine = r;
        Run(engine, request);
        EXPECT_EQ(engine.GetError(), 10);
        EXPECT_EQ(Count(log, "<Search><CLocationEngine::SearchPOIAlongRoute> Failed ( err = 10 )", 4), 1);
        EXPECT_TRUE(Calls().empty());
        EXPECT_EQ(engine.Results()->GetCount(), 0u);
    }
}

// The square reaches the radius around the position (60000 local units without one), corners
// ordered, clipped to the map.
TEST_F(LocationEngines, SetTheSearchingRectangle)
{
    ProbedEngine& engine = NewEngine();
    const pz::Envelope<int> map = qttools::CQTDef().GetMapRect();
    struct Case {
        const char* name;
        pz::Vec2<int> position;
        int32 radius;
        // Half the side of the square. The rows use two local units for a metre, so 1000 m gives
        // 2000 and 5000 m gives 10000; the 60000 used without a radius matches 30000 m.
        int64_t half; // local units
    };
    const Case cases[] = {
        {"no radius", {16 * 3200000, 48 * 3200000}, 0x7FFFFFFF, 60000},
        {"1000 m", {16 * 3200000, 48 * 3200000}, 1000, 2000},
        {"south-west", {-70 * 3200000, -33 * 3200000}, 5000, 10000},
        {"at the right edge", {map.right - 10, 0}, 1000, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSearchInput request = Request(9);
        request.m_refPosition = c.position;
        Run(engine, request); // the run's plane at the position's latitude
        // The radius is written into the run record and not into the request, since the rectangle
        // takes it from there. It has to follow the run, because a start fills the record from its
        // request.
        engine.Info()->m_input.m_searchRadius = c.radius;
        pz::Envelope<int> rect;
        ASSERT_TRUE(engine.SetSearchingRectangle(rect, request));
        const CWGS84Utils& plane = engine.Tools()->GetWGS84Utils();
        const pz::Vec2<int> centre = plane.TransformWGS84ToPixel(c.position);
        // The expected corners are worked out in the local plane: project the position, step half
        // to each side, project back. The smaller coordinates belong to left and top, so low is
        // clipped by max and high by min.
        const pz::Vec2<int> low = plane.TransformPixelToWGS84(pz::Vec2<int>(int(centre.x - c.half), int(centre.y - c.half)));
        const pz::Vec2<int> high = plane.TransformPixelToWGS84(pz::Vec2<int>(int(centre.x + c.half), int(centre.y + c.half)));
        EXPECT_EQ(rect.left, std::max(low.x, map.left));
        EXPECT_EQ(rect.top, std::max(low.y, map.top));
        EXPECT_EQ(rect.right, std::min(high.x, map.right));
        EXPECT_EQ(rect.bottom, std::min(high.y, map.bottom));
        EXPECT_LT(rect.left, rect.right);
        EXPECT_LT(rect.top, rect.bottom);
        // A check in metres that does not rest on the local plane: for a radius of 1000 m the
        // bottom side must lie within 10 m of that distance. The row without a radius has no
        // length to compare, and the row 10 units from the right edge is left out.
        if (c.radius != 0x7FFFFFFF && c.position.x < map.right - 1000) {
            // About the radius in metres from the position on each side.
            const double metres = CWGS84Utils::GetGlobalDistMWGS84(c.position, pz::Vec2<int>(c.position.x, rect.bottom));
            EXPECT_NEAR(metres, c.radius, c.radius * 0.01);
        }
    }
}

// An area that brings its own list of tiles. The domain test expects exactly this list back, with
// no question to the driver.
class TileArea : public TSearchInput::ISearchArea {
public:
    uint32 GetType() const override { return 3; }
    bool Encode(pz::StructEncoder&) const override { return true; }
    const pz::Envelope<int>& GetEnvelope() const override { return envelope; }
    const pz::vector<uint32>* GetCoveredTiles() const override { return &tiles; }
    pz::vector<uint32> tiles;
    pz::Envelope<int> envelope;
};
// An area that has only a rectangle and does not override GetCoveredTiles, so its domain has to be
// asked from the driver with this envelope.
class BoxArea : public TSearchInput::ISearchArea {
public:
    uint32 GetType() const override { return 0; }
    bool Encode(pz::StructEncoder&) const override { return true; }
    const pz::Envelope<int>& GetEnvelope() const override { return envelope; }
    pz::Envelope<int> envelope{10, 20, 30, 40, false};
};

// The output starts with tile 1 and the driver's answer is tile 5, so the result names its source:
// 5 came from the driver, 7 and 9 from the area's own list, and a remaining 1 means that the
// output was not touched. The value 0x11 must take the same path as a plain search around a point.
TEST_F(LocationEngines, NameTheSearchDomainByKind)
{
    ProbedEngine& engine = NewEngine();
    pz::shared_ptr<TileArea> tiles = pz::make_shared<TileArea>();
    tiles->tiles.push_back(7);
    tiles->tiles.push_back(9);
    struct Case {
        const char* name;
        uint32 type;
        pz::shared_ptr<TSearchInput::ISearchArea> area;
        const char* op; // the driver's domain call, "" none
        std::vector<unsigned> tiles;
    };
    const Case cases[] = {
        {"along route", 2, {}, "DomainOfRoute", {5}},
        {"free text", 0, {}, "DomainOfRect", {5}},
        {"around", 0x11, {}, "DomainOfRect", {5}},
        {"tiles area", 10, tiles, "", {7, 9}},
        {"box area", 10, pz::make_shared<BoxArea>(), "DomainOfRect", {5}},
        {"no area", 10, {}, "", {1}},
        {"country read", 9, {}, "", {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Calls.clear();
        m_AroundAnswer = [](CSSearchAround::TCall& call, bool&) {
            // The level is checked inside the hook because TAroundCall does not keep it. The list
            // is cleared first since it still holds the 1 put there by the test.
            EXPECT_EQ(call.m_level, 13u);
            call.m_pTiles->clear();
            call.m_pTiles->push_back(5);
        };
        TSearchInput request = Request(c.type);
        request.m_area = c.area;
        pz::vector<unsigned> out;
        out.push_back(1);
        engine.GetSearchDomain(request, 13, out);
        EXPECT_EQ(std::vector<unsigned>(out.begin(), out.end()), c.tiles);
        const std::vector<TAroundCall> calls = Calls();
        ASSERT_EQ(calls.size(), *c.op ? 1u : 0u);
        if (calls.empty())
            continue;
        EXPECT_EQ(calls[0].op, c.op);
        pz::Envelope<int> expected(10, 20, 30, 40, false);
        // With the box area, expected keeps the numbers of its envelope. Without an area the
        // driver must get the rectangle that SetSearchingRectangle computes for the same request.
        if (!c.area)
            engine.SetSearchingRectangle(expected, request);
        if (std::string(c.op) == "DomainOfRect") {
            EXPECT_EQ(calls[0].rect.left, expected.left);
            EXPECT_EQ(calls[0].rect.top, expected.top);
            EXPECT_EQ(calls[0].rect.right, expected.right);
            EXPECT_EQ(calls[0].rect.bottom, expected.bottom);
        }
    }
}

// The request text cut into the driver's tokens.
TEST_F(LocationEngines, CutTheTextIntoTokens)
{
    std::u16string words25;
    // Builds wa to wy, each followed by a blank. Of these only the first 20, wa to wt, are
    // expected, as many as the token array below can hold.
    for (int i = 0; i < 25; ++i)
        words25 += u"w" + std::u16string(1, char16_t(u'a' + i)) + u" ";
    std::vector<std::string> first20;
    for (int i = 0; i < 20; ++i)
        first20.push_back("w" + std::string(1, char('a' + i)));
    struct Case {
        const char* name;
        std::u16string text;
        std::vector<std::string> tokens;
        // The low four bits of each token's flags. Bit 0 is 1 for a token with a digit in it, such
        // as 12-14 or B7, and 0 for Main or an empty token.
        std::vector<uint32> flags; // empty: not checked
    };
    // A hyphen between digits stays in its token, while one between letters separates, as in
    // Main-Street. A word is cut after 29 characters, so 40 give 29 and 11. Each Chinese character
    // is a token of its own, but a Korean word stays whole. A comma or hyphen at the very end
    // leaves an empty last token; a text of blanks gives none.
    const Case cases[] = {
        {"hyphens", u"12-14 Main-Street", {"12-14", "Main", "Street"}, {1, 0, 0}},
        {"hyphen at the ends", u"-12-14-", {"12-14", ""}, {1, 0}},
        {"long word", std::u16string(40, u'x'), {std::string(29, 'x'), std::string(11, 'x')}, {}},
        {"Chinese", u"\u5317\u4eac\u5e02", {"\u5317", "\u4eac", "\u5e02"}, {0, 0, 0}},
        {"Korean", u"\uc11c\uc6b8\uc2dc", {"\uc11c\uc6b8\uc2dc"}, {0}},
        {"25 words", words25, first20, {}},
        {"trailing comma", u"Paris,", {"Paris", ""}, {0, 0}},
        {"separators", u"a;b[c]d(e)f\r\ng", {"a", "b", "c", "d", "e", "f", "g"}, {}},
        {"digits", u"B7 x", {"B7", "x"}, {1, 0}},
        {"spaces only", u"   ", {}, {}},
    };
    ProbedEngine& engine = NewEngine();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine.Info()->m_input.m_text.SetString(c.text.c_str());
        TLocationSearchToken tokens[20];
        // The start value is 0xFFFFFFFE. Bit 0 is clear, so a 1 found there was set by the cut,
        // and the upper 28 bits are set so that a loss of them would show.
        for (TLocationSearchToken& t : tokens)
            t.m_flags = 0xFFFFFFF0u | 0xE; // bits 1 to 3 must be cleared
        int count = -1;
        ASSERT_TRUE(engine.ProcessInputString(tokens, count));
        std::vector<std::string> got;
        for (int i = 0; i < count; ++i)
            got.push_back(Utf8(tokens[i].m_text));
        EXPECT_EQ(got, c.tokens);
        // Also bounded by count, so that a wrong number of tokens is reported by the comparison
        // above and no unfilled entry is judged here.
        for (size_t i = 0; i < c.flags.size() && i < size_t(count); ++i)
            EXPECT_EQ(tokens[i].m_flags & 0xF, c.flags[i]) << i;
        if (count > 0) {
            EXPECT_EQ(tokens[0].m_flags & 0xFFFFFFF0u, 0xFFFFFFF0u) << "the controllers' bits stay";
        }
    }
    // The run hands the driver the tokens of its text.
    m_Calls.clear();
    Run(engine, Request(1, u" 12-14 Main-Street "));
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].tokens, (std::vector<std::string>{"12-14", "Main", "Street"}));
}

// Abort takes effect even when no run is going on: the finished engine turns to aborted with error
// 11 without any wait. The mark lasts only until the next start, which resets it and reaches the
// driver again.
TEST_F(LocationEngines, AbortAtOnce)
{
    ProbedEngine& engine = NewEngine();
    Run(engine, Request(1));
    ASSERT_EQ(engine.GetError(), 0);
    ASSERT_FALSE(engine.IsAborted());
    engine.Abort(false);
    EXPECT_TRUE(engine.IsAborted());
    EXPECT_EQ(engine.GetError(), 11);
    // A kind left to the engine is not dispatched once aborted.
    m_Calls.clear();
    ASSERT_TRUE(engine.StartLocationsSearching(Request(1), nullptr, false));
    EXPECT_EQ(Calls().size(), 1u) << "a new start resets the abort";
}

// Abort(true) removes a queued run, which then never runs; deleting an engine waits for its
// running run, which sees the abort.
TEST_F(LocationEngines, CancelQueuedAndWaitForRunningWork)
{
    ProbedEngine& running = NewEngine();
    ProbedEngine& queued = NewEngine();
    std::atomic<bool> entered{false};
    m_AroundAnswer = [&](CSSearchAround::TCall& call, bool& result) {
        entered = true;
        // Holds the worker until its engine is aborted.
        while (!call.m_pDriver->m_pSearchInfo->IsAborted())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        call.m_pDriver->m_pSearchInfo->SetError(11);
        result = false;
    };
    ASSERT_TRUE(running.StartLocationsSearching(Request(1), nullptr, true));
    // The second engine may start only once the first holds the worker inside the hook. Started
    // earlier, its run could get the worker first and would not be waiting in the queue.
    while (!entered)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(queued.StartLocationsSearching(Request(1), nullptr, true));
    EXPECT_TRUE(running.IsSearchLocationsRun());
    EXPECT_TRUE(queued.IsSearchLocationsRun());
    // The worker is still held by the other engine, so the queued run can end at once only by
    // being taken out of the queue. The engine then reports error 11 although its run never began,
    // and the other run goes on untouched.
    queued.Abort(true);
    EXPECT_FALSE(queued.IsSearchLocationsRun());
    EXPECT_EQ(queued.GetError(), 11);
    EXPECT_TRUE(running.IsSearchLocationsRun());
    // The hook leaves its loop only when it sees the abort, so the return of this call shows both
    // that deletion aborted the run and that it did not hang. The reference running is dead from
    // here on.
    DeleteEngine(running); // aborts and waits
    const std::vector<TAroundCall> calls = Calls();
    ASSERT_EQ(calls.size(), 1u);
    // Only the address of the deleted engine is compared, nothing is read through it. As the
    // single call belongs to it, the cancelled run did not reach the driver.
    EXPECT_EQ(calls[0].engine, &running);
    EXPECT_FALSE(queued.IsSearchLocationsRun());
}

} // namespace LocationEngine_test
} // namespace
