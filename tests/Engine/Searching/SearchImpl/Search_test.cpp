// The search run over datasets: registration order, the start of every dataset, the poll that
// finishes them, cancel, result access and the cleanup after which no dataset is touched.
#include "support/CaptureLog.h"
#include "support/SearchRunFixture.h"
#include <Engine/Searching/Search.h>

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace Search_test {

using qortest::FakeSearchDataset;
using Journal = std::vector<std::string>;
using Names = std::vector<std::string>;

// Tests add datasets, start the run and compare the journal or the lists by name. How a dataset
// ends is chosen in Add: inside its start, when the test calls End, or never.
class SearchRun : public qortest::SearchRunTest {
protected:
    // The returned reference stays valid while more datasets are added, because each one is a heap
    // object of its own and only the pointers move when the vector grows.
    FakeSearchDataset& Add(const std::string& name, FakeSearchDataset::EEnd end = FakeSearchDataset::eWhenTold,
                           bool high = false)
    {
        m_datasets.push_back(std::make_unique<FakeSearchDataset>(name, &m_journal, end, high));
        // The dataset is shown the run so that its journal entries can list what was active and
        // finished at the moment of the call.
        m_datasets.back()->Show(m_run);
        m_run->Register(m_datasets.back().get());
        return *m_datasets.back();
    }
    // The list may hold only FakeSearchDataset objects or null, as the cast is unchecked. A null
    // entry becomes "null", so it shows up in a failed comparison.
    static Names Of(const pz::deque<ISearchLocationDataset*>& list)
    {
        Names out;
        for (ISearchLocationDataset* d : list)
            out.push_back(d ? static_cast<const FakeSearchDataset*>(d)->Name() : "null");
        return out;
    }

    // All datasets made by Add write here, which makes the order of calls across datasets
    // comparable.
    Journal m_journal;
};

TEST_F(SearchRun, ProducedOnlyForAnOwnerAndReleasedToNull)
{
    EXPECT_EQ(CSearch::Produce(nullptr), nullptr);
    EXPECT_FALSE(m_run->HasSearchables());
    EXPECT_EQ(m_run->GetItemsCount(), 0u);
    EXPECT_EQ(m_run->GetLastFinished(), nullptr);
    EXPECT_EQ(m_run->GetSearchInput(), m_owner->GetSearchInput());
    // Release takes a variable and sets it to null, as the check on other shows. A variable that
    // is already null is accepted.
    CSearch* none = nullptr;
    CSearch::Release(none);
    CSearch* other = CSearch::Produce(m_owner.get());
    ASSERT_NE(other, nullptr);
    CSearch::Release(other);
    EXPECT_EQ(other, nullptr);
}

TEST_F(SearchRun, AHighPriorityDatasetRegisteredLastIsStartedFirst)
{
    Add("store1");
    Add("store2");
    Add("map", FakeSearchDataset::eWhenTold, true);
    EXPECT_TRUE(m_run->HasSearchables());
    // The map goes in front of both stores although it was added after them, and the stores keep
    // their order.
    EXPECT_EQ(Of(m_run->GetSearchables()), (Names{"map", "store1", "store2"}));
    m_run->AsyncSearchLocations();
    EXPECT_EQ(m_journal, (Journal{"text map active=[map] finished=[]", "text store1 active=[map,store1] finished=[]",
                                  "text store2 active=[map,store1,store2] finished=[]"}));
}

TEST_F(SearchRun, EachDatasetIsActiveBeforeItsStartAndOneAnsweringInsideFinishesThere)
{
    Add("map", FakeSearchDataset::eWhenTold, true);
    // s1 leaves the active list during its own start, so the list changes while the run is still
    // starting datasets. The entry for s2 shows s1 already finished, and overlay must still get
    // its turn.
    Add("s1", FakeSearchDataset::eInsideStart);
    Add("s2", FakeSearchDataset::eInsideStart);
    Add("overlay");
    m_run->AsyncSearchLocations();
    EXPECT_EQ(m_journal, (Journal{"text map active=[map] finished=[]", "text s1 active=[map,s1] finished=[]",
                                  "text s2 active=[map,s2] finished=[s1]",
                                  "text overlay active=[map,overlay] finished=[s1,s2]"}));
    EXPECT_EQ(Of(m_run->GetActiveSearchables()), (Names{"map", "overlay"}));
    EXPECT_EQ(Of(m_run->GetFinishedSearchables()), (Names{"s1", "s2"}));
    // Index 2 is s2, as m_datasets keeps the order of the Add calls.
    EXPECT_EQ(m_run->GetLastFinished(), m_datasets[2].get());
}

TEST_F(SearchRun, EveryStartOperationStartsTheDatasetsWithItsKind)
{
    using Start = void (*)(CSearch&);
    // A search along a route, with or without POIs, reaches the datasets as a text start.
    // AsyncSearchAround therefore gives "around" for false and "text" for true.
    const struct {
        const char* what;
        Start start;
        const char* kind;
    } cases[] = {
        {"locations", [](CSearch& r) { r.AsyncSearchLocations(); }, "text"},
        {"around", [](CSearch& r) { r.AsyncSearchAround(false); }, "around"},
        {"along a route", [](CSearch& r) { r.AsyncSearchAround(true); }, "text"},
        {"POIs around", [](CSearch& r) { r.AsyncSearchPoiAround(); }, "around"},
        {"POIs along a route", [](CSearch& r) { r.AsyncSearchPoiAlongRoute(); }, "text"},
        {"in an area", [](CSearch& r) { r.AsyncSearchInArea(); }, "area"},
    };
    Add("a", FakeSearchDataset::eInsideStart);
    for (const auto& c : cases) {
        m_journal.clear();
        // The dataset finishes inside each start, so the finished list has to be emptied before
        // the next row starts.
        m_run->InitSearch();
        c.start(*m_run);
        ASSERT_EQ(m_journal.size(), 1u) << c.what;
        // A journal entry begins with the kind of start, so the text up to the first space is
        // compared.
        EXPECT_EQ(m_journal[0].substr(0, m_journal[0].find(' ')), c.kind) << c.what;
    }
}

TEST_F(SearchRun, AStartWithListsLeftOverLogsAndClearsThem)
{
    const char* assertion = "!m_ActiveSearchables.size() && !m_FinishedSearchables.size()";
    // One dataset stays active and the other finishes at once, so both lists are filled when the
    // second start comes.
    FakeSearchDataset& never = Add("never", FakeSearchDataset::eNever);
    Add("store", FakeSearchDataset::eInsideStart);
    qortest::ScopedCaptureLog log;
    m_run->AsyncSearchLocations();
    EXPECT_TRUE(log.Matching(assertion).empty()) << "a first start is clean";
    m_run->AsyncSearchAround(false);
    EXPECT_EQ(log.Matching(assertion).size(), 1u);
    // One entry in each list, not two, shows that the leftovers went before the datasets were
    // started again.
    EXPECT_EQ(Of(m_run->GetActiveSearchables()), (Names{"never"}));
    EXPECT_EQ(Of(m_run->GetFinishedSearchables()), (Names{"store"}));
    (void)never;
}

TEST_F(SearchRun, ThePollFinishesEndedAndClosedDatasetsInActiveOrder)
{
    FakeSearchDataset& a = Add("a");
    FakeSearchDataset& b = Add("b");
    FakeSearchDataset& c = Add("c");
    m_run->AsyncSearchLocations();
    EXPECT_FALSE(m_run->HasFinished());
    EXPECT_TRUE(m_run->GetFinishedSearchables().empty());
    c.End();
    a.End();
    b.End(false); // ended, its thread still open
    // HasFinished is more than a query: it moves the datasets that are done, so the lists are
    // compared after it. b stays active because both its end and its closed thread are required.
    EXPECT_FALSE(m_run->HasFinished());
    // c ended before a, but the poll walks the active list, which puts a first.
    EXPECT_EQ(Of(m_run->GetFinishedSearchables()), (Names{"a", "c"}));
    EXPECT_EQ(Of(m_run->GetActiveSearchables()), (Names{"b"}));
    EXPECT_EQ(m_run->GetLastFinished(), &c);
    EXPECT_FALSE(m_run->MergeSearchResults()) << "b is still active";
    b.End(true);
    EXPECT_TRUE(m_run->HasFinished());
    // b comes last because it was moved by a later poll.
    EXPECT_EQ(Of(m_run->GetFinishedSearchables()), (Names{"a", "c", "b"}));
}

TEST_F(SearchRun, AFinishTakesTheFirstOccurrenceOffAndAppendsEvenWhenNotActive)
{
    FakeSearchDataset& a = Add("a");
    Add("b");
    m_run->Register(&a); // no test for a dataset registered twice
    FakeSearchDataset stranger("x", &m_journal);
    m_run->AsyncSearchLocations();
    // A dataset registered twice is also started twice and holds two active entries.
    EXPECT_EQ(Of(m_run->GetActiveSearchables()), (Names{"a", "b", "a"}));
    // One finish removes one entry: of a, b, a the first goes and b, a remain.
    m_run->NotifySearchFinish(&a);
    EXPECT_EQ(Of(m_run->GetActiveSearchables()), (Names{"b", "a"}));
    // The stranger was never registered, so nothing leaves the active list, yet it is appended to
    // the finished ones and becomes the last finished.
    m_run->NotifySearchFinish(&stranger);
    EXPECT_EQ(Of(m_run->GetActiveSearchables()), (Names{"b", "a"}));
    EXPECT_EQ(Of(m_run->GetFinishedSearchables()), (Names{"a", "x"}));
    EXPECT_EQ(m_run->GetLastFinished(), &stranger);
}

TEST_F(SearchRun, CancelReachesEveryActiveDatasetAndMovesNone)
{
    FakeSearchDataset& a = Add("a");
    FakeSearchDataset& b = Add("b");
    FakeSearchDataset& c = Add("c");
    Add("done", FakeSearchDataset::eInsideStart);
    // The active list shrinks while the cancel is going through it. A plain walk by index would
    // then skip b, which moves into the place of a.
    a.m_finishOnCancel = true; // leaves the active list during its own cancel
    b.m_endOnCancel = true;
    m_run->AsyncSearchLocations();
    m_journal.clear();
    m_run->AsyncSearchCancel(11);
    // The dataset named done gets no cancel, as it finished inside its start and is no longer
    // active.
    EXPECT_EQ(m_journal, (Journal{"cancel 11 a", "cancel 11 b", "cancel 11 c"}));
    EXPECT_EQ(Of(m_run->GetActiveSearchables()), (Names{"b", "c"}));
    EXPECT_EQ(Of(m_run->GetFinishedSearchables()), (Names{"done", "a"}));
    // b ended on the cancel but stayed active until this poll moves it. c was only told to cancel
    // and did not end, so the poll still returns false.
    EXPECT_FALSE(m_run->HasFinished());
    EXPECT_EQ(Of(m_run->GetActiveSearchables()), (Names{"c"}));
    EXPECT_EQ(Of(m_run->GetFinishedSearchables()), (Names{"done", "a", "b"}));
    (void)c;
}

TEST_F(SearchRun, FillItemOutsideTheListLeavesTheLandmarkUntouched)
{
    FakeSearchDataset& a = Add("a", FakeSearchDataset::eInsideStart);
    a.m_results = {{0, 10}, {1, 20}};
    a.m_number = 3;
    m_run->AsyncSearchLocations();
    ASSERT_TRUE(m_run->MergeSearchResults());
    ASSERT_EQ(m_run->GetItemsCount(), 2u);
    // The merge has read from the dataset too, and those reads must not count below.
    a.m_fills.clear();
    // The list holds two items, so these are an index below it, the first one past its end and one
    // further out.
    for (const int index : {-1, 2, 7}) {
        qorImpl::CLandmark landmark;
        m_run->FillItem(index, landmark);
        EXPECT_EQ(landmark.GetResultTag(), 0xFF) << index;
        EXPECT_FALSE(landmark.GetCoordinates().HasCoordinates()) << index;
    }
    EXPECT_TRUE(a.m_fills.empty());
    qorImpl::CLandmark landmark;
    m_run->FillItem(1, landmark);
    ASSERT_EQ(a.m_fills.size(), 1u);
    EXPECT_EQ(a.m_fills[0].index, 1u);
    EXPECT_EQ(a.m_fills[0].fields, 0xFFu);
    EXPECT_EQ(landmark.GetResultTag(), 1);
    // The position is built from the dataset number 3 and the result index 1.
    EXPECT_EQ(landmark.GetPosition(), FakeSearchDataset::PositionOf(3, 1));
}

TEST_F(SearchRun, NoDatasetIsTouchedAfterTheCleanup)
{
    // The session is kept by raw pointer and not in m_datasets, because it deletes itself. The
    // pointer must not be used after the cleanup.
    FakeSearchDataset* session = FakeSearchDataset::SelfDeleting("session", &m_journal);
    m_run->Register(session);
    FakeSearchDataset& store = Add("store", FakeSearchDataset::eInsideStart);
    store.m_results = {{3, 1}};
    // Class 0 puts the session's result ahead of the store's class 3, so item 0 of the merged list
    // belongs to the dataset that will be gone.
    session->m_results = {{0, 5}};
    m_run->AsyncSearchLocations();
    session->End();
    ASSERT_TRUE(m_run->HasFinished());
    ASSERT_TRUE(m_run->MergeSearchResults());
    ASSERT_EQ(m_run->GetItemsCount(), 2u);
    m_journal.clear();
    m_run->DoCleanup();
    EXPECT_EQ(m_journal, (Journal{"cleanup session", "cleanup store"}));

    // The session is gone: whatever the owner asks now reaches no dataset.
    m_journal.clear();
    store.m_fills.clear();
    qorImpl::CLandmark landmark;
    // Before the cleanup this index led to the session, so an entry left in the list would be read
    // through a deleted object.
    m_run->FillItem(0, landmark);
    EXPECT_EQ(m_run->GetItemsCount(), 0u);
    EXPECT_EQ(m_run->GetLastFinished(), nullptr);
    EXPECT_TRUE(m_run->HasFinished());
    m_run->AsyncSearchCancel(11);
    EXPECT_FALSE(m_run->MergeSearchResults());
    // A second cleanup has no dataset left to call, which the empty journal confirms.
    m_run->DoCleanup();
    EXPECT_TRUE(m_journal.empty());
    EXPECT_TRUE(store.m_fills.empty());
}

} // namespace Search_test
} // namespace
