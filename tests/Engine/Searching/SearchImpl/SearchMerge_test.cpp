// The k-way merge of the finished datasets' results: by result class, then distance (unsigned),
// the dataset that finished first on equal keys, each dataset's own order kept, results outside
// the location hint dropped.
#include "support/CaptureLog.h"
#include "support/SearchRunFixture.h"
#include <Engine/Searching/Search.h>

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace SearchMerge_test {

using qortest::FakeSearchDataset;
using R = FakeSearchDataset::TResult;

// Datasets are finished by hand and no search is started, so the active list stays empty and no
// running dataset holds the merge back. A test calls Finish, merges, then compares Merged(), where
// the letter is the dataset and the digits are the result's index within it.
class SearchMerge : public qortest::SearchRunTest {
protected:
    // Datasets named A, B, C ... holding the results, finished in the order given by finishOrder
    // (indices into results; all of them in order when empty).
    void Finish(const std::vector<std::vector<R>>& results, std::vector<int> finishOrder = {})
    {
        for (std::size_t i = 0; i < results.size(); ++i) {
            m_datasets.push_back(std::make_unique<FakeSearchDataset>(std::string(1, char('A' + i)), nullptr));
            m_datasets.back()->m_results = results[i];
            // With this number a test can name the position of a result as PositionOf(number,
            // index), for example PositionOf(1, 0) for B0.
            m_datasets.back()->m_number = int(i);
            m_run->Register(m_datasets.back().get());
        }
        // An empty order means every dataset in index order, so it cannot be used to finish none
        // of them.
        if (finishOrder.empty())
            for (std::size_t i = 0; i < results.size(); ++i)
                finishOrder.push_back(int(i));
        // Registration above runs A, B, C in every case, so a tie that goes to B can only come
        // from the order of these calls.
        for (const int i : finishOrder)
            m_run->NotifySearchFinish(m_datasets[std::size_t(i)].get());
    }
    // The merged list as "A0 B0 A1".
    std::string Merged() const
    {
        std::string out;
        for (const CSearch::TResultItem& item : m_run->GetResults()) {
            // The cast is unchecked and holds because Finish registers nothing but
            // FakeSearchDataset objects.
            const auto* d = static_cast<const FakeSearchDataset*>(item.m_pDataset);
            out += (out.empty() ? "" : " ") + d->Name() + std::to_string(item.m_index);
        }
        return out;
    }

};

TEST_F(SearchMerge, OrdersByClassThenDistanceKeepingEachDatasetsOwnOrder)
{
    // Compared as signed, this distance would come before 5 and the row using it would start with
    // A0.
    const uint32 far = 0xFFFFFFFF; // -1: the largest distance
    // Each result is {class, distance}. In the last row C finishes first, so C0 beats B0 on the
    // equal key {0, 3}. B0 follows, then A0 with {0, 9}, B1 with class 1, A1 with class 2 and C1
    // with class 9. In the row about heads, A1 has the best key of all but waits behind A0, which
    // loses to B0 because 3 is less than 5.
    const struct {
        const char* what;
        std::vector<std::vector<R>> results;
        std::vector<int> finishOrder;
        const char* merged;
    } cases[] = {
        {"the class wins over the distance", {{{0, 500}, {3, 1}}, {{1, 2}}}, {}, "A0 B0 A1"},
        {"equal classes by distance", {{{2, 30}, {2, 50}}, {{2, 40}}}, {}, "A0 B0 A1"},
        {"equal keys: the first finished first", {{{1, 10}}, {{1, 10}}}, {}, "A0 B0"},
        {"equal keys: B finished first", {{{1, 10}}, {{1, 10}}}, {1, 0}, "B0 A0"},
        {"distance -1 sorts last", {{{1, far}}, {{1, 5}, {1, 0x7FFFFFFF}}}, {}, "B0 B1 A0"},
        {"only heads are compared", {{{5, 10}, {0, 1}}, {{3, 3}}}, {}, "B0 A0 A1"},
        {"an empty dataset takes no part", {{}, {{4, 4}}, {{4, 1}}}, {}, "C0 B0"},
        {"three ways", {{{0, 9}, {2, 1}}, {{0, 3}, {1, 7}}, {{0, 3}, {9, 0}}}, {2, 0, 1}, "C0 B0 A0 B1 A1 C1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Finish indexes m_datasets from zero, so each row needs a new fixture state. The pair
        // also stays balanced with the SetUp and TearDown that the framework runs around the body.
        TearDown();
        SetUp();
        Finish(c.results, c.finishOrder);
        EXPECT_TRUE(m_run->MergeSearchResults());
        EXPECT_EQ(Merged(), c.merged);
        EXPECT_TRUE(m_run->GetFinishedSearchables().empty()) << "consumed";
        // The first merge emptied the finished list, so the second has no input. It must return
        // before clearing, or the check below would find an empty list.
        EXPECT_FALSE(m_run->MergeSearchResults()) << "nothing left to merge";
        EXPECT_EQ(Merged(), c.merged) << "a refused merge changes nothing";
    }
}

TEST_F(SearchMerge, ReadsOnlySortKeysAndPositionsAndTestsEachPositionOnce)
{
    // The merge order is A0, B0, A1, and the hint must be asked about positions in that same
    // order.
    Finish({{{0, 1}, {2, 2}}, {{1, 5}}});
    std::vector<pz::Vec2<int>> tested;
    m_owner->m_testPosition = [&tested](const pz::Vec2<int>& p) {
        tested.push_back(p);
        return true;
    };
    ASSERT_TRUE(m_run->MergeSearchResults());
    // Only two field masks may appear. A merge that filled whole landmarks, as FillItem does with
    // 0xFF, would fail here.
    for (const auto& d : m_datasets)
        for (const FakeSearchDataset::TFill& f : d->m_fills)
            EXPECT_TRUE(f.fields == 0x21 || f.fields == 0x01) << d->Name() << f.index << " " << f.fields;
    EXPECT_EQ(tested, (std::vector<pz::Vec2<int>>{FakeSearchDataset::PositionOf(0, 0), FakeSearchDataset::PositionOf(1, 0),
                                                  FakeSearchDataset::PositionOf(0, 1)}));
    // Each head's keys read afresh every round; one position per result taken.
    std::size_t positions = 0;
    // The masks are compared for equality because 0x21 also contains bit 0x01, and a bit test
    // would count the key reads too.
    for (const auto& d : m_datasets)
        for (const FakeSearchDataset::TFill& f : d->m_fills)
            positions += f.fields == 0x01;
    EXPECT_EQ(positions, 3u);
}

TEST_F(SearchMerge, DropsWhatTheLocationHintRefusesInOrder)
{
    Finish({{{0, 1}, {0, 3}, {0, 5}}, {{0, 2}, {0, 4}}});
    // Without the hint the order is A0 B0 A1 B1 A2. A1 and B1 are refused, yet A2 still arrives,
    // so a refused result is stepped over and does not end its dataset's part in the merge.
    m_owner->m_testPosition = [](const pz::Vec2<int>& p) { return p.x % 2 == 0; };
    ASSERT_TRUE(m_run->MergeSearchResults());
    EXPECT_EQ(Merged(), "A0 B0 A2");
}

TEST_F(SearchMerge, AHintThatHoldsNoResultGivesTrueAndAnEmptyList)
{
    Finish({{{0, 1}}, {{1, 1}, {1, 2}}});
    m_owner->m_testPosition = [](const pz::Vec2<int>&) { return false; };
    // True says that there were results to go through, not that one was kept, so callers have to
    // look at GetItemsCount as well.
    EXPECT_TRUE(m_run->MergeSearchResults());
    EXPECT_EQ(m_run->GetItemsCount(), 0u);
}

TEST_F(SearchMerge, FinishedDatasetsWithoutResultsGiveFalseAndAnEmptyList)
{
    Finish({{}, {}});
    EXPECT_FALSE(m_run->MergeSearchResults());
    EXPECT_EQ(m_run->GetItemsCount(), 0u);
    // The finished list is consumed even though the merge returned false.
    EXPECT_TRUE(m_run->GetFinishedSearchables().empty());
}

TEST_F(SearchMerge, AMergeWithoutFinishedDatasetsIsLoggedAndFalse)
{
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(m_run->MergeSearchResults()) << "refused before the merge";
    EXPECT_TRUE(log.Matching("m_FinishedSearchables.size() > 0").empty());
    // Called directly, the inner merge logs its failed precondition once, while MergeSearchResults
    // returns before reaching it and leaves the log empty.
    EXPECT_FALSE(m_run->MergeResults());
    EXPECT_EQ(log.Matching("m_FinishedSearchables.size() > 0").size(), 1u);
    EXPECT_EQ(m_run->GetItemsCount(), 0u);
}

TEST_F(SearchMerge, ALaterMergeStartsFromAnEmptyList)
{
    Finish({{{0, 1}, {0, 2}}});
    ASSERT_TRUE(m_run->MergeSearchResults());
    ASSERT_EQ(m_run->GetItemsCount(), 2u);
    // The first merge consumed the finished list. Without this second notification the next merge
    // would return false and keep the old two entries.
    m_run->NotifySearchFinish(m_datasets[0].get());
    m_owner->m_testPosition = [](const pz::Vec2<int>& p) { return p.x == 1; };
    ASSERT_TRUE(m_run->MergeSearchResults());
    // Appending to the old list would give "A0 A1 A1" here.
    EXPECT_EQ(Merged(), "A1");
}

TEST_F(SearchMerge, AMergeWithoutMemoryPlacesAllOrNothing)
{
    // Enough results for the list to need blocks of its own: A, B and C take turns.
    std::vector<std::vector<R>> results(3);
    std::string all;
    for (uint32 i = 0; i < 200; ++i)
        for (uint32 d = 0; d < 3; ++d) {
            // All classes are 0 and the distances interleave: A gets 0, 3, 6, B gets 1, 4, 7 and C
            // gets 2, 5, 8. The merge therefore has to switch datasets after every result.
            results[d].push_back({0, 3 * i + d});
            all += (all.empty() ? "" : " ") + std::string(1, char('A' + d)) + std::to_string(i);
        }
    Finish(results);
    // A merge with memory available comes first, so that the expected string is proven before the
    // sweep relies on it.
    ASSERT_TRUE(m_run->MergeSearchResults());
    ASSERT_EQ(Merged(), all);
    int refusedMerges = 0;
    qortest::RefusalSweep sweep;
    while (sweep.Next()) {
        m_run->InitSearch(); // the list's blocks go, so that the merge asks for them again
        // The previous merge consumed the finished list, so each step has to finish the datasets
        // again.
        for (const auto& d : m_datasets)
            m_run->NotifySearchFinish(d.get());
        bool merged = false;
        {
            // The inner scope limits the refusals to the merge, since the checks after it build
            // strings and need memory themselves.
            auto refusing = sweep.Refusing();
            merged = m_run->MergeSearchResults();
        }
        if (merged) {
            EXPECT_EQ(Merged(), all) << sweep.Step();
        } else {
            // A failed merge must not leave the part it had already placed.
            EXPECT_EQ(m_run->GetItemsCount(), 0u) << sweep.Step();
            ++refusedMerges;
        }
        EXPECT_TRUE(m_run->GetFinishedSearchables().empty()) << sweep.Step();
    }
    // Without this the test would also pass if no allocation of the merge had ever been refused.
    EXPECT_GT(refusedMerges, 0);
}

} // namespace SearchMerge_test
} // namespace
