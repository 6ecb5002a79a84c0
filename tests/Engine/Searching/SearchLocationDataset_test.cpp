/*
 * Two independent tests pin down the interfaces between a search run and its datasets. The first
 * creates a dataset that overrides only the required methods and calls the others through the root
 * class, so the root's own bodies answer. The second needs no object: it turns method pointers
 * into virtual table slots and compares them with fixed numbers. Adding, removing or moving a
 * virtual method in these interfaces can therefore fail a test even when everything compiles.
 */
#include "support/VtableSlot.h"
#include <Engine/Searching/SearchLocationDataset.h>

#include <gtest/gtest.h>

namespace {
namespace SearchLocationDataset_test {

using qortest::SlotOf;

// Only what every dataset must provide; everything else is the root's.
class BareDataset : public ISearchLocationDataset, public ISearchResultSet {
public:
    // The object is its own result set. The method is const but returns a mutable pointer, hence
    // the cast.
    ISearchResultSet* SearchResultSet(const ISearchListener*) const override
    {
        return const_cast<BareDataset*>(this);
    }
    void AsyncSearchAround(ISearchListener*) override {}
    void AsyncSearchInArea(ISearchListener*) override {}
    void AsyncSearchText(ISearchListener*) override {}
    uint32 GetCount() const override { return 0; }
    void FillItem(uint32, qorImpl::CLandmark&, uint32, uint32&) const override {}
};

TEST(SearchDataset, RootDefaultsAreThoseOfADatasetWithNothingRunning)
{
    BareDataset dataset;
    ISearchLocationDataset& root = dataset;
    EXPECT_FALSE(root.IsHighPriority());
    EXPECT_TRUE(root.IsSearchEnded());
    EXPECT_TRUE(root.IsSearchThreadClosed());
    root.CancelSearch(11);
    root.DoCleanup(nullptr);
    EXPECT_TRUE(root.IsSearchEnded()) << "cancel and cleanup change nothing";
    // The start values differ from the expected ones, 17 against 0 and 0 against 4096, so a
    // default that wrote nothing would be noticed.
    TAlgErrors error = 17;
    root.GetError(error);
    EXPECT_EQ(error, 0u);
    TAlgHints hint = 0;
    root.GetHint(hint);
    EXPECT_EQ(hint, 4096u);
}

TEST(SearchDataset, SlotsKeepTheirOrder)
{
    // The destructor takes two slots (complete and deleting).
    const struct {
        const char* name;
        // Slots count from 0 within each interface. A virtual method inserted before CancelSearch,
        // for example, would move it from 7 to 8 and shift all those after it.
        std::size_t slot, expected;
    } cases[] = {
        {"IsHighPriority", SlotOf(&ISearchLocationDataset::IsHighPriority), 2},
        {"SearchResultSet", SlotOf(&ISearchLocationDataset::SearchResultSet), 3},
        {"AsyncSearchAround", SlotOf(&ISearchLocationDataset::AsyncSearchAround), 4},
        {"AsyncSearchInArea", SlotOf(&ISearchLocationDataset::AsyncSearchInArea), 5},
        {"AsyncSearchText", SlotOf(&ISearchLocationDataset::AsyncSearchText), 6},
        {"CancelSearch", SlotOf(&ISearchLocationDataset::CancelSearch), 7},
        {"IsSearchEnded", SlotOf(&ISearchLocationDataset::IsSearchEnded), 8},
        {"IsSearchThreadClosed", SlotOf(&ISearchLocationDataset::IsSearchThreadClosed), 9},
        {"DoCleanup", SlotOf(&ISearchLocationDataset::DoCleanup), 10},
        {"GetError", SlotOf(&ISearchLocationDataset::GetError), 11},
        {"GetHint", SlotOf(&ISearchLocationDataset::GetHint), 12},
        {"GetCount", SlotOf(&ISearchResultSet::GetCount), 0},
        {"FillItem", SlotOf(&ISearchResultSet::FillItem), 1},
        {"GetSearchInput", SlotOf(&ISearchListener::GetSearchInput), 0},
        {"NotifySearchStart", SlotOf(&ISearchListener::NotifySearchStart), 1},
        {"NotifySearchFinish", SlotOf(&ISearchListener::NotifySearchFinish), 2},
    };
    // A mismatch does not stop the loop, so one run names every method that has moved.
    for (const auto& c : cases)
        EXPECT_EQ(c.slot, c.expected) << c.name;
}

} // namespace SearchLocationDataset_test
} // namespace
