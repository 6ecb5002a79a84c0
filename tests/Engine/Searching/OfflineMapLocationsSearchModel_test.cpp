// The installed maps as a search dataset: how it starts its engine, what it reports when a start
// fails, its progress, and its results filled into landmarks by index.
#include "Engine/Searching/SearchModelFixture.h"
#include "support/AssertionLines.h"
#include "support/Eventually.h"
#include "support/FakeSearchListener.h"
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/MapRes/WorldMapDB.h>
#include <Engine/Searching/OfflineMapLocationsSearchModel.h>

#include <gtest/gtest.h>

namespace {
namespace OfflineMapLocationsSearchModel_test {

using qortest::ScriptedEngine;
using Model = COfflineMapLocationsSearchModel;

// Fixture on top of the shared scripted-engine fixture; it adds a blocking helper so that tests
// can read results after a run without racing the worker.
class OfflineMapModel : public qortest::SearchModelTest {
protected:
    // Starts model with start and waits for the run's end.
    static void RunToEnd(Model& model, void (Model::*start)(ISearchListener*))
    {
        (model.*start)(nullptr);
        // Two separate conditions are waited for, the search's end and the closing of its thread,
        // and the callers read results and recorded calls only after both. A fatal assertion here
        // leaves just this helper, so the calling test goes on after a timeout.
        ASSERT_TRUE(qortest::Eventually([&] { return model.IsSearchEnded(); }));
        ASSERT_TRUE(qortest::Eventually([&] { return model.IsSearchThreadClosed(); }));
    }
};

TEST_F(OfflineMapModel, EveryStartCreatesInitialisesAndPostsTheRequest)
{
    // Each start method gets a fresh model and must leave the same trace of engine calls.
    for (const auto& s : qortest::Starts<Model>()) {
        SCOPED_TRACE(s.name);
        // The call log outlives a single model, so calls of the previous start would otherwise
        // break the exact comparison of operations below.
        ScriptedEngine::Calls().clear();
        ScriptedEngine::Script().run = [](ScriptedEngine& e) { e.Results().m_locations.push_back(qortest::Record(u"Bakery", 120)); };
        {
            // The inner block destroys the model before the last expectation, which needs the
            // engine's deletion to be in the log already.
            Model model(m_Request);
            EXPECT_FALSE(model.IsSearchEnded());
            RunToEnd(model, s.start);
            const std::vector<ScriptedEngine::TCall>& calls = ScriptedEngine::Calls();
            ASSERT_EQ(Ops(), (std::vector<std::string>{"create", "init", "start"}));
            // Index 1 is the init call and index 2 the start call, as the operation list just
            // asserted guarantees. The offline model reads from the map manager, while the online
            // model is tested against the database reader singleton.
            EXPECT_EQ(calls[1].reader, static_cast<const void*>(qorImpl::SDK::GetMapMgr().get()));
            EXPECT_EQ(calls[1].slot, 1u);
            EXPECT_EQ(calls[2].input, &m_Request) << "the owner's request itself";
            EXPECT_NE(calls[2].progress, nullptr);
            EXPECT_TRUE(calls[2].async);
            // The converter exists: the result fills a landmark.
            ASSERT_EQ(model.GetCount(), 1u);
            qorImpl::CLandmark landmark;
            uint32 distance = 0;
            model.FillItem(0, landmark, 0xFF, distance);
            EXPECT_EQ(distance, 120u);
            EXPECT_EQ(Utf8(landmark.GetName()), "Bakery");
        }
        EXPECT_EQ(Ops().back(), "delete") << "the model deletes its engine";
    }
}

TEST_F(OfflineMapModel, BothInterfacesAreTheModelsOwn)
{
    Model model(m_Request);
    ISearchLocationDataset& dataset = model;
    EXPECT_TRUE(dataset.IsHighPriority());
    // The cast matters because the model has several bases: the address of its result-set part may
    // differ from the address of the model itself. A null and a real listener must both lead to
    // that same part.
    EXPECT_EQ(dataset.SearchResultSet(nullptr), static_cast<ISearchResultSet*>(&model));
    qortest::FakeSearchListener anyListener;
    EXPECT_EQ(dataset.SearchResultSet(&anyListener), static_cast<ISearchResultSet*>(&model));
}

// A search that cannot start ends at once, so that the run never waits for it.
TEST_F(OfflineMapModel, AStartThatFailsEndsTheSearchWithTheGeneralError)
{
    // Every row breaks one step and lists the engine calls expected up to that point. A failed
    // init deletes the engine at once, whereas a refused run keeps it, so the third list has no
    // delete while the model still lives.
    const struct {
        const char* name;
        bool create, init, start;
        const char* logged; // nullptr: nothing at the error level
        std::vector<std::string> ops;
    } cases[] = {
        {"no engine", false, true, true, nullptr, {"create"}},
        {"Init fails", true, false, true, "Init failed", {"create", "init", "delete"}},
        {"the worker takes no run", true, true, false, nullptr, {"create", "init", "start"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedEngine::Calls().clear();
        ScriptedEngine::Script().create = c.create;
        ScriptedEngine::Script().init = c.init;
        ScriptedEngine::Script().start = c.start;
        qortest::ScopedCaptureLog log;
        Model model(m_Request);
        // The start is called directly and not through the waiting helper, since the end, the
        // closed thread and the error must all be visible as soon as the call returns.
        model.AsyncSearchText(nullptr);
        EXPECT_EQ(Ops(), c.ops);
        EXPECT_TRUE(model.IsSearchEnded());
        EXPECT_TRUE(model.IsSearchThreadClosed());
        TAlgErrors error = 0;
        model.GetError(error);
        EXPECT_EQ(error, Model::kStartFailed);
        EXPECT_EQ(model.GetCount(), 0u);
        if (c.logged) {
            const std::vector<qortest::LogLine> lines = log.Matching(c.logged);
            // The size is asserted before the first line is indexed, so a missing log line fails
            // the test instead of reading past the vector.
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].text.find("<SDK><"), std::string::npos) << lines[0].text;
        }
    }
}

TEST_F(OfflineMapModel, InitializeStartsNothing)
{
    Model model(m_Request);
    EXPECT_TRUE(model.Initialize());
    EXPECT_EQ(Ops(), (std::vector<std::string>{"create", "init"}));
    // After a successful initialisation the search counts as not ended, although nothing runs yet.
    // A failed one, below, reports the end straight away.
    EXPECT_FALSE(model.IsSearchEnded());
    // The script is changed after the first model has its engine, so the refusal hits the second
    // model alone.
    ScriptedEngine::Script().init = false;
    Model failing(m_Request);
    EXPECT_FALSE(failing.Initialize());
    EXPECT_TRUE(failing.IsSearchEnded());
}

TEST_F(OfflineMapModel, WithoutAnEngineNothingIsFilled)
{
    qortest::ScopedCaptureLog log;
    Model model(m_Request);
    qorImpl::CLandmark landmark;
    // A name set beforehand tells an untouched landmark from one that was cleared or filled with
    // an empty name.
    landmark.SetName(qorImpl::CString(u"kept", -1));
    uint32 distance = 0;
    model.FillItem(0, landmark, 0xFF, distance);
    // The distance is written even without an engine: it changes from 0 to the largest 32-bit
    // value, so a caller does not take the missing result for one at distance 0.
    EXPECT_EQ(distance, 0xFFFFFFFFu);
    EXPECT_EQ(Utf8(landmark.GetName()), "kept");
    // The assertion lines are taken here, before the other getters run, so the count of one
    // belongs to the fill alone.
    const std::vector<std::string> asserted = qortest::AssertionLines(log);
    ASSERT_EQ(asserted.size(), 1u);
    EXPECT_NE(asserted[0].find("|nullptr != m_pLocationEngine"), std::string::npos) << asserted[0];

    // Starting from 9 proves that the getter writes 0, while the hint's 77 proves the opposite for
    // the hint, which is not written.
    TAlgErrors error = 9;
    model.GetError(error);
    EXPECT_EQ(error, 0u) << "no start yet";
    TAlgHints hint = 77;
    model.GetHint(hint);
    EXPECT_EQ(hint, 77u) << "left as it was";
    EXPECT_TRUE(model.IsSearchThreadClosed());
}

// A model whose engine exists but whose converter does not: its results are counted, not filled.
class ModelWithoutConverter : public Model {
public:
    using Model::Model;
    void DropConverter()
    {
        // The pointer must be cleared after the delete: the fill tests it against null, and a
        // stale value would pass that test and lead to freed memory.
        delete m_pSearchModelHelper;
        m_pSearchModelHelper = nullptr;
    }
};

TEST_F(OfflineMapModel, WithoutAConverterTheDistanceComesButTheLandmarkStays)
{
    ScriptedEngine::Script().run = [](ScriptedEngine& e) { e.Results().m_locations.push_back(qortest::Record(u"Mill", 40)); };
    ModelWithoutConverter model(m_Request);
    RunToEnd(model, &Model::AsyncSearchText);
    // The converter is dropped after the run has ended and its thread has closed, so no worker can
    // still be using it.
    model.DropConverter();
    qortest::ScopedCaptureLog log;
    qorImpl::CLandmark landmark;
    uint32 distance = 0;
    model.FillItem(0, landmark, 0xFF, distance);
    // The distance of 40 comes from the stored result and needs no converter; the name does, and
    // so stays empty.
    EXPECT_EQ(distance, 40u);
    EXPECT_TRUE(landmark.GetName().IsEmpty());
    const std::vector<std::string> asserted = qortest::AssertionLines(log);
    ASSERT_EQ(asserted.size(), 1u);
    EXPECT_NE(asserted[0].find("|nullptr != m_pSearchModelHelper"), std::string::npos) << asserted[0];
}

TEST_F(OfflineMapModel, ResultsFillByIndexWithTheirFields)
{
    ScriptedEngine::Script().run = [](ScriptedEngine& e) {
        TLocationData first = qortest::Record(u"First", 10, {3200000, 6400000});
        first.m_importance = 2;
        first.m_mapDataId = 0x1f;
        first.m_mapCode = 7;
        // Of 0x0104 the landmark later shows 4, the value of the low byte; the high byte 0x01 does
        // not appear in that variable.
        first.m_subcategory = 0x0104;
        e.Results().m_locations.push_back(first);
        e.Results().m_locations.push_back(qortest::Record(u"Second", 20));
        e.Info().m_hint = 4098;
    };
    Model model(m_Request);
    RunToEnd(model, &Model::AsyncSearchText);
    ASSERT_EQ(model.GetCount(), 2u);
    TAlgHints hint = 0;
    model.GetHint(hint);
    EXPECT_EQ(hint, 4098u);

    // The sort fill: the result class and the guided-search variables, not the position.
    qorImpl::CLandmark sortKeys;
    uint32 distance = 0;
    model.FillItem(0, sortKeys, 0x20, distance);
    EXPECT_EQ(distance, 10u);
    EXPECT_EQ(sortKeys.GetResultTag(), 2);
    EXPECT_EQ(sortKeys.GetCustomHexVar(u"XQ_ESD", u"XQ_MA"), 0x1f);
    EXPECT_EQ(sortKeys.GetCustomHexVar(u"XQ_ESD", u"XQ_MC"), 7);
    EXPECT_EQ(sortKeys.GetCustomHexVar(u"XQ_ESD", u"XQ_ML"), 4);
    EXPECT_FALSE(sortKeys.GetCoordinates().HasCoordinates());

    // A new landmark for each fill keeps fields of the previous one from hiding a field that the
    // given flags failed to set or should have left alone.
    qorImpl::CLandmark position;
    model.FillItem(0, position, 0x01, distance);
    EXPECT_EQ(position.GetResultTag(), qorImpl::CLandmark::kNoResultTag);
    // Positions are stored at 3200000 units per degree with x as the longitude: 3200000 gives 1.0
    // and 6400000 gives 2.0.
    EXPECT_DOUBLE_EQ(position.GetCoordinates().GetLongitude(), 1.0);
    EXPECT_DOUBLE_EQ(position.GetCoordinates().GetLatitude(), 2.0);

    qorImpl::CLandmark second;
    model.FillItem(1, second, 0xFF, distance);
    EXPECT_EQ(distance, 20u);
    EXPECT_EQ(Utf8(second.GetName()), "Second");
}

TEST_F(OfflineMapModel, ProgressTakesStepsAndTheEnd)
{
    Model::Progress progress;
    EXPECT_EQ(progress.m_pos, 0);
    EXPECT_EQ(progress.m_step, 0);
    EXPECT_FALSE(progress.IsSearchEnded());
    progress.m_pos = 10;
    progress.m_step = 5;
    progress.m_max = 100;
    // The position carries over from row to row. From 10, a target of 12 is 2 away and stays; 15
    // is exactly 5 away and moves; 9 is ignored; 100 is 85 away, less than the step of 90, but
    // moves because it is the maximum.
    const struct {
        int to, step, expected;
    } steps[] = {
        {12, 5, 10},   // below the step
        {15, 5, 15},   // a whole step
        {9, 5, 15},    // never back
        {100, 90, 100}, // the maximum even with a larger step
    };
    for (const auto& s : steps) {
        progress.m_step = s.step;
        // The call returns true even when the position does not move, so its result says nothing
        // about progress.
        EXPECT_TRUE(progress.SetPos(s.to));
        EXPECT_EQ(progress.m_pos, s.expected) << "to " << s.to;
    }
    // Beginning again resets the position from 100 to 0, which setting a lower position cannot do.
    EXPECT_TRUE(progress.Begin());
    EXPECT_EQ(progress.m_pos, 0);
    EXPECT_TRUE(progress.End());
    EXPECT_TRUE(progress.IsSearchEnded());
}

// A model whose progress a test sets.
class ModelWithProgress : public Model {
public:
    using Model::Model;
    void Set(int pos, int max)
    {
        m_progress.m_pos = pos;
        m_progress.m_max = max;
    }
};

TEST_F(OfflineMapModel, PercentOfTheRange)
{
    const struct {
        // The quotient is cut, not rounded up: 1 of 3 gives 33. A maximum of 0 or below gives 0
        // instead of a division, and a negative position gives 0 too.
        int pos, max, expected;
    } cases[] = {{37, 100, 37}, {37, 0, 0}, {5, -3, 0}, {-1, 100, 0}, {1, 3, 33}, {100, 100, 100}};
    ModelWithProgress model(m_Request);
    for (const auto& c : cases) {
        model.Set(c.pos, c.max);
        EXPECT_EQ(model.GetPercentPos(), c.expected) << c.pos << " of " << c.max;
    }
}

} // namespace OfflineMapLocationsSearchModel_test
} // namespace
