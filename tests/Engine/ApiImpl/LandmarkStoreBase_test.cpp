// The store base: its header, lendings given back, the dataset defaults it keeps, its slots, the
// store-name check, whether a landmark is the store's, and the name and house number of a landmark.
#include "support/FakeSdkFixture.h"
#include "support/VtableSlot.h"
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/LandmarkStoreBase.h>

#include <gtest/gtest.h>

#include <string>

namespace {
namespace LandmarkStoreBase_test {

using qorImpl::CLandmarkStoreBase;
using qorImpl::CString;
using qortest::SlotOf;

std::string Utf8(const qor::IString& s) { return s.ConvertToString(0, -1); }

// The least a store adds to the base.
class BareStore : public CLandmarkStoreBase {
public:
    using CLandmarkStoreBase::CLandmarkStoreBase;
    // These overrides only make the class concrete. The tests below call none of them on the
    // store, so their answers carry no meaning.
    ISearchResultSet* SearchResultSet(const ISearchListener*) const override { return nullptr; }
    void AsyncSearchAround(ISearchListener*) override {}
    void AsyncSearchInArea(ISearchListener*) override {}
    void AsyncSearchText(ISearchListener*) override {}
    int GetLandmarkStoreType() const override { return 1; }
    int Init(bool, const char16_t*) override { return 0; }
};
// A store that answers an id of its own.
class OwnIdStore : public BareStore {
public:
    // The header id of this store is left at its initial -1, so 0x08000009 can be seen only by a
    // caller that goes through the virtual method.
    OwnIdStore() : BareStore(u"own") {}
    int GetLandmarkStoreId() const override { return 0x08000009; }
};
// A landmark that answers a store id of its own.
class OwnStoreLandmark : public qorImpl::CLandmark {
public:
    int GetLandmarkStoreId() const override { return 0x08000009; }
};

class LandmarkStoreBase : public qortest::FakeSdkTest {};

TEST_F(LandmarkStoreBase, NewStoreAndItsLendings)
{
    // The inherited constructor takes just the name. The other header values checked below are the
    // ones the base fills in by itself.
    BareStore store(u"Trips");
    const qorImpl::TLmkStoreHeader& h = store.GetHeader();
    EXPECT_EQ(h.m_nId, -1);
    EXPECT_EQ(Utf8(h.m_Name), "Trips");
    EXPECT_EQ(h.m_nStorageTileLevel, 5);
    EXPECT_EQ(h.m_nUid, -1);
    EXPECT_EQ(h.m_nAccess, 0);
    EXPECT_EQ(store.GetUseCount(), 0u);
    EXPECT_EQ(store.GetLandmarkStoreId(), -1);
    EXPECT_EQ(Utf8(store.GetLandmarkStoreName()), "Trips");

    // Giving back a store that was not lent answers 0. The two lendings that follow then count
    // down 2, 1, 0, and a further Release stays at 0; the count is unsigned, so a plain decrement
    // there would wrap.
    EXPECT_EQ(store.Release(), 0);
    store.IncUseCount();
    store.IncUseCount();
    // The same object is released through its interface, so the count has to be reached by virtual
    // dispatch as well.
    qor::ILandmarkStore& api = store;
    EXPECT_EQ(api.Release(), 1);
    EXPECT_EQ(api.Release(), 0);
    EXPECT_EQ(api.Release(), 0) << "never below 0";
}

TEST_F(LandmarkStoreBase, DatasetDefaultsAndSlots)
{
    BareStore store(u"s");
    ISearchLocationDataset& dataset = store;
    EXPECT_FALSE(dataset.IsHighPriority());
    dataset.CancelSearch(11);
    EXPECT_TRUE(dataset.IsSearchEnded());
    EXPECT_TRUE(dataset.IsSearchThreadClosed());
    dataset.DoCleanup(nullptr);
    // Starting from 99 proves that GetError writes its argument; a method that left it alone would
    // fail the check for 0. The hint below starts at 0 for the same reason.
    TAlgErrors error = 99;
    dataset.GetError(error);
    EXPECT_EQ(error, 0u);
    TAlgHints hint = 0;
    dataset.GetHint(hint);
    EXPECT_EQ(hint, 0x1000u);

    // After the dataset's twelve: the store's three, then Init.
    const struct {
        // These are positions in the virtual table. Adding, removing or reordering a virtual
        // method ahead of one of them shifts its number, and with it the layout that callers
        // through the table rely on.
        size_t slot, expected;
        const char* name;
    } slots[] = {
        {SlotOf(&CLandmarkStoreBase::GetHint), 12, "GetHint"},
        {SlotOf(&CLandmarkStoreBase::GetLandmarkStoreId), 13, "GetLandmarkStoreId"},
        {SlotOf(&CLandmarkStoreBase::GetLandmarkStoreName), 14, "GetLandmarkStoreName"},
        {SlotOf(&CLandmarkStoreBase::Release), 15, "Release"},
        {SlotOf(&CLandmarkStoreBase::Init), 16, "Init"},
    };
    for (const auto& s : slots)
        EXPECT_EQ(s.slot, s.expected) << s.name;
}

TEST_F(LandmarkStoreBase, IsInstanceAsksBothSides)
{
    BareStore store(u"s");
    // A new store has id -1, so the header is given a real id before landmarks are compared with
    // it.
    store.GetHeader().m_nId = 0x08000002;
    qorImpl::CLandmark mine, none;
    mine.m_nLandmarkStoreId = 0x08000002;
    EXPECT_TRUE(store.IsInstance(mine));
    EXPECT_FALSE(store.IsInstance(none)) << "store id -1";

    // Both classes answer 0x08000009 from their overrides while their stored ids stay untouched.
    // Reading the stored id on just one side would compare it with 0x08000009 and fail.
    OwnIdStore own;
    OwnStoreLandmark answering;
    EXPECT_TRUE(own.IsInstance(answering)) << "both through their virtual slots";
    EXPECT_FALSE(own.IsInstance(mine));
}

TEST_F(LandmarkStoreBase, CheckName)
{
    // The refused control characters form two ranges, tested at their edges: up to U+001F with
    // U+0020 accepted, and U+007F to U+009F with U+00A0 accepted. A slash, a dot and the empty
    // name pass.
    const struct {
        std::u16string name;
        bool ok;
    } cases[] = {
        {u"", true},
        {u"Trips 2024", true},
        {u"Café-Zürich.old/2", true},
        {u"\u00C5lesund", true},
        {u"a:b", false},
        {u"why?", false},
        {u"a|b", false},
        {u"say \"hi\"", false},
        {u"back\\slash", false},
        {u"star*", false},
        {u"<x>", false},
        {u"x>", false},
        {u"tab\there", false},
        {u"\u0001", false},
        {u"\u001F", false},
        {u"\u007F", false},
        {u"next\u0085line", false},
        {u"\u0080", false},
        {u"\u009F", false},
        {u"\u00A0", true},
        {u"\u0020", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CLandmarkStoreBase::CheckName(c.name.c_str()), c.ok) << std::string(c.name.begin(), c.name.end());
}

TEST_F(LandmarkStoreBase, LandmarkNameAndHouseNumber)
{
    qorImpl::CLandmark l;
    // Asked before any field is set, the house number is an empty string.
    EXPECT_EQ(Utf8(qorImpl::GetLandmarkHouseNumber(l)), "") << "an empty address";
    l.SetName(CString(u"Home", -1));
    l.GetAddress().SetFieldName(CString(u"12a", -1), qor::AF_StreetNumber);
    l.GetAddress().SetFieldName(CString(u"Main Street", -1), qor::AF_StreetName);
    EXPECT_EQ(Utf8(qorImpl::GetLandmarkName(l)), "Home");
    EXPECT_EQ(Utf8(qorImpl::GetLandmarkHouseNumber(l)), "12a");
}

} // namespace LandmarkStoreBase_test
} // namespace
