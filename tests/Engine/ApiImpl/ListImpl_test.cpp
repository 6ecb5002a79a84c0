/*
 * Checks the SDK's list implementations and the handles that share them: index limits,
 * notifications, ownership of items, and what is left after a failed copy. The typed tests run the
 * same steps on a list of ints and a list of strings; IntKind and StringKind hide how items are
 * made, read, changed and watched. Each Watcher writes what it is told into a Journal, which is
 * compared as a whole, so a missing, extra or misplaced notice fails. The ListHandleTest cases add
 * copy on write, running out of memory, and working without an SDK.
 */
#include "support/FakeSdk.h"
#include "support/PlatformFixture.h"
#include <API/List.h>
#include <API/String.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/ListImpl.h>

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace ListImpl_test {

namespace {

using Journal = std::vector<std::string>;

// A null item stands for the whole list, so removing 2 reads "-2" and removing everything reads
// "-all".
std::string Heard(const char* sign, const int* item)
{
    return std::string(sign) + (item ? std::to_string(*item) : "all");
}

// Plain values: items are ints.
struct IntKind {
    using List = qortest::CIntList;
    using Item = int;
    static int Make(int v) { return v; }
    static int Value(const int* item) { return *item; }
    static void Change(int* item, int v) { *item = v; }
    struct Watcher : List::IListImplObserver {
        void ItemAdded(const int* item) override { m_Journal.push_back(Heard("+", item)); }
        void ItemRemoved(const int* item) override { m_Journal.push_back(Heard("-", item)); }
        Journal m_Journal;
    };
    static void Watch(List& list, Watcher* w) { list.SetObserver(w); }
};

// API objects: items are strings holding the number.
struct StringKind {
    using List = qortest::CStringList;
    using Item = qorImpl::CString;
    static Item Make(int v) { return Item(std::to_string(v).c_str(), -1); }
    // A default string reads as 0, just as a default int does, so both kinds can share the
    // expected values.
    static int Value(const qor::IString* item) { return item->ConvertToInt(0, -1); }
    static void Change(qor::IString* item, int v) { item->Assign(std::to_string(v).c_str(), -1); }
    struct Watcher : List::IListImplListener {
        void ItemAdded(const qorImpl::CString* item) override { m_Journal.push_back(Say("+", item)); }
        void ItemRemoved(const qorImpl::CString* item) override { m_Journal.push_back(Say("-", item)); }
        static std::string Say(const char* sign, const qorImpl::CString* item)
        {
            // Value would dereference the item, so the null that means the whole list is handled
            // first.
            if (!item)
                return Heard(sign, nullptr);
            const int v = Value(item);
            return Heard(sign, &v);
        }
        Journal m_Journal;
    };
    // String lists report to a listener and int lists to an observer; Watch lets the shared tests
    // ignore that.
    static void Watch(List& list, Watcher* w) { list.SetListener(w); }
};

template <class Kind> class ListImplTest : public qortest::PlatformTest {
protected:
    using List = typename Kind::List;

    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_Sdk = std::make_unique<qortest::ScopedFakeSdk>();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the SDK goes before the platform it was created on.
        m_Sdk.reset();
        qortest::PlatformTest::TearDown();
    }
    static void Fill(List& list, std::vector<int> values)
    {
        for (int v : values)
            list.AppendItem(Kind::Make(v));
    }
    static std::vector<int> Values(const List& list)
    {
        std::vector<int> out;
        for (int i = 0; i < list.GetCount(); ++i)
            out.push_back(Kind::Value(list.GetItem(i)));
        return out;
    }

    std::unique_ptr<qortest::ScopedFakeSdk> m_Sdk;
};

using ListKinds = ::testing::Types<IntKind, StringKind>;
TYPED_TEST_SUITE(ListImplTest, ListKinds);

TYPED_TEST(ListImplTest, IndicesOnThreeItems)
{
    using List = typename TypeParam::List;
    const auto nine = TypeParam::Make(9);
    // A value can be inserted at 0 to count and an item removed at 0 to count - 1; anything else
    // answers -12, changes nothing and tells no one. Calls that return a pointer are mapped to
    // numbers, so a result of 0 means null for the get cases but an item for the default ones.
    // AddItem with a lone int takes it as the index of a default item, even in the int list, and
    // there -1 means append.
    const struct {
        const char* what;
        std::function<int(List&)> op;
        int result;
        std::vector<int> after;
        Journal heard;
    } cases[] = {
        {"get past the end", [](List& l) { return l.GetItem(3) ? 1 : 0; }, 0, {1, 2, 3}, {}},
        {"get negative", [](List& l) { return l.GetItem(-1) || l.GetItemAccess(-1) ? 1 : 0; }, 0, {1, 2, 3}, {}},
        {"copy out negative", [&](List& l) { auto out = TypeParam::Make(5); return l.GetItem(out, -1); }, -12, {1, 2, 3}, {}},
        {"remove past the end", [](List& l) { return l.RemoveItem(3); }, -12, {1, 2, 3}, {}},
        {"remove negative", [](List& l) { return l.RemoveItem(-1); }, -12, {1, 2, 3}, {}},
        {"remove middle", [](List& l) { return l.RemoveItem(1); }, 0, {1, 3}, {"-2"}},
        {"add at count appends", [&](List& l) { return l.AddItem(nine, 3); }, 0, {1, 2, 3, 9}, {"+9"}},
        {"add at front", [&](List& l) { return l.AddItem(nine, 0); }, 0, {9, 1, 2, 3}, {"+9"}},
        {"add past count", [&](List& l) { return l.AddItem(nine, 4); }, -12, {1, 2, 3}, {}},
        {"add negative", [&](List& l) { return l.AddItem(nine, -1); }, -12, {1, 2, 3}, {}},
        {"default at -1 appends", [](List& l) { return l.AddItem(-1) ? 0 : 1; }, 0, {1, 2, 3, 0}, {"+0"}},
        {"default before 1", [](List& l) { return l.AddItem(1) ? 0 : 1; }, 0, {1, 0, 2, 3}, {"+0"}},
        {"append default", [](List& l) { return l.AppendItem() ? 0 : 1; }, 0, {1, 2, 3, 0}, {"+0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        List list;
        // Filled before the watcher is attached, so the journal holds only what the operation
        // reports.
        this->Fill(list, {1, 2, 3});
        typename TypeParam::Watcher watcher;
        TypeParam::Watch(list, &watcher);
        EXPECT_EQ(c.op(list), c.result);
        EXPECT_EQ(this->Values(list), c.after);
        EXPECT_EQ(watcher.m_Journal, c.heard);
        // The watcher is declared after the list and so dies first. Left attached, it would be
        // called by the list's destructor, which reports the removal of its items.
        TypeParam::Watch(list, nullptr);
    }
}

TYPED_TEST(ListImplTest, RemoveAllAndAssignTellWatcherOnce)
{
    using List = typename TypeParam::List;
    typename TypeParam::Watcher watcher;
    List list;
    TypeParam::Watch(list, &watcher);
    // Removing from an empty list is not reported.
    list.RemoveAll();
    EXPECT_TRUE(watcher.m_Journal.empty());

    this->Fill(list, {1, 2});
    watcher.m_Journal.clear();
    list.RemoveAll();
    // One notice covers both items; they are not reported one by one.
    EXPECT_EQ(watcher.m_Journal, (Journal{"-all"}));

    // Dropping items for an assignment is told too, so that a watcher forgets them.
    List source;
    this->Fill(source, {4, 5});
    this->Fill(list, {1});
    watcher.m_Journal.clear();
    EXPECT_EQ(list.Assign(source), 0);
    EXPECT_EQ(this->Values(list), (std::vector<int>{4, 5}));
    // The old content is reported gone first, then each new item, and +all closes the assignment.
    EXPECT_EQ(watcher.m_Journal, (Journal{"-all", "+4", "+5", "+all"}));

    const List empty;
    watcher.m_Journal.clear();
    list.Assign(empty);
    EXPECT_EQ(list.GetCount(), 0);
    // Assigning an empty list reports only the removal, with no closing +all.
    EXPECT_EQ(watcher.m_Journal, (Journal{"-all"}));
    TypeParam::Watch(list, nullptr);

    // The destructor removes all, told as well.
    typename TypeParam::Watcher last;
    {
        // doomed dies at the end of this block while last lives on, so the notice from the
        // destructor still has a live receiver.
        List doomed;
        this->Fill(doomed, {7});
        TypeParam::Watch(doomed, &last);
    }
    EXPECT_EQ(last.m_Journal, (Journal{"-all"}));
}

TYPED_TEST(ListImplTest, ItemsAreTheListsOwnCopies)
{
    using List = typename TypeParam::List;
    List list;
    auto source = TypeParam::Make(1);
    list.AppendItem(source);
    TypeParam::Change(&source, 2);
    EXPECT_EQ(this->Values(list), (std::vector<int>{1}));

    // GetItemAccess gives the stored item itself, so the change shows in the list, whereas GetItem
    // with an out argument copies it.
    TypeParam::Change(list.GetItemAccess(0), 3);
    EXPECT_EQ(this->Values(list), (std::vector<int>{3}));
    auto out = TypeParam::Make(0);
    EXPECT_EQ(list.GetItem(out, 0), 0);
    EXPECT_EQ(TypeParam::Value(&out), 3);
    EXPECT_EQ(list.ToStd().size(), 1u);
}

// Has no SDK of its own: a test that needs one creates a ScopedFakeSdk, and one below depends on
// there being none.
class ListHandleTest : public qortest::PlatformTest {
};

TEST_F(ListHandleTest, PushBackWritesOnlyItsOwnList)
{
    qortest::ScopedFakeSdk sdk;
    qor::List<qor::String> names;
    qor::String first(u"first");
    names.push_back(std::move(first));
    EXPECT_TRUE(first.isDefault());
    ASSERT_EQ(names->GetCount(), 1);

    // Both handles share one list until one of them writes; push_back then gives copy a list of
    // its own, and names stays at one item.
    qor::List<qor::String> copy = names;
    copy.push_back(qor::String(u"second"));
    EXPECT_EQ(names->GetCount(), 1);
    EXPECT_EQ(copy->GetCount(), 2);
    EXPECT_EQ(std::u16string(copy->GetItem(1)->GetData()), u"second");

    qor::List<int> numbers;
    numbers.push_back(5);
    EXPECT_EQ(*numbers->GetItem(0), 5);
}

// A list whose copy cannot hold its strings' texts is refused with -14, never handed out short;
// an item that cannot be copied takes the default's place and its append answers -14.
TEST_F(ListHandleTest, ListCopiesWithoutRoomForTheirStringsAnswerMinus14)
{
    qortest::ScopedFakeSdk sdk;
    const std::u16string text(200, u'a');
    qor::List<qor::String> names;
    names.push_back(qor::String(text.c_str()));
    qor::List<qor::String> copy = names;
    qortest::CStringList list;
    const qorImpl::CString item(text.c_str(), -1);
    {
        // The 200 characters take at least 400 bytes and so cannot be allocated, while smaller
        // requests still succeed. item was built earlier because its own text would fail here too.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(256));
        qor::TypedApiError<int>::apiError = 0;
        EXPECT_EQ(copy.get(), nullptr);
        EXPECT_EQ(qor::TypedApiError<int>::apiError, -14);
        EXPECT_EQ(list.Assign(*names), -14);
        EXPECT_EQ(list.AppendItem(item), -14);
    }
    // The failed get left the handle on the list it shares with names, so the content is still
    // readable through getConst.
    EXPECT_EQ(copy.getConst(), names.getConst());
    EXPECT_EQ(std::u16string(names->GetItem(0)->GetData()), text);
    // Both failed calls left an entry behind: the assignment one, the append another. A -14 for
    // strings therefore does not mean that the count is unchanged.
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_TRUE(list.ToStd()[1].isDefault());
    EXPECT_EQ(list.AppendItem(item), 0);
    EXPECT_EQ(std::u16string(list.GetItem(2)->GetData()), text);
    // The error code is static and would otherwise carry over into later tests.
    qor::TypedApiError<int>::apiError = 0;
}

// With no SDK only strings have standalone copies: an object that cannot be copied is not
// appended as an empty place, and the append says so.
TEST_F(ListHandleTest, WithoutAnSdkAnItemThatCannotBeCopiedIsRefusedNotStoredEmpty)
{
    // The results below hold only while no SDK exists, so one left over from another test must
    // stop this one at once.
    ASSERT_EQ(qor::SDKPtr, nullptr);
    qorImpl::CObjListImpl<qor::ICoordinates, qorImpl::CCoordinates, qor::Coordinates> points;
    const qorImpl::CCoordinates point(48.0, 11.0, 0.0);
    EXPECT_EQ(points.AppendItem(point), -14);
    EXPECT_EQ(points.AddItem(point, 0), -14);
    // A default item cannot be made either; the calls that return an item report this with null
    // instead of -14.
    EXPECT_EQ(points.AddItem(-1), nullptr);
    EXPECT_EQ(points.AppendItem(), nullptr);
    EXPECT_EQ(points.GetCount(), 0);

    qortest::CStringList names;
    EXPECT_EQ(names.AppendItem(qorImpl::CString("kept", -1)), 0);
    ASSERT_EQ(names.GetCount(), 1);
    EXPECT_EQ(names.GetItem(0)->ConvertToString(0, -1), "kept");
}

// Assign copies into the items the list already holds: over longer and shorter texts, more and
// fewer items, each item is its source's and nothing of the old content stays behind.
TEST_F(ListHandleTest, AssignOverHeldItemsKeepsNothingOfThem)
{
    qortest::ScopedFakeSdk sdk;
    auto strings = [](std::vector<std::u16string> texts) {
        auto list = std::make_unique<qortest::CStringList>();
        for (const std::u16string& t : texts)
            EXPECT_EQ(list->AppendItem(qorImpl::CString(t.c_str(), -1)), 0);
        return list;
    };
    auto texts = [](const qortest::CStringList& list) {
        std::vector<std::u16string> out;
        for (int i = 0; i < list.GetCount(); ++i)
            out.push_back(list.GetItem(i)->GetData());
        return out;
    };
    const std::vector<std::u16string> longer{u"a long first text", u"second", u"third text", u"4"};
    const std::vector<std::u16string> shorter{u"x", u"a much longer second text than before"};
    auto target = strings(longer);
    // Starting from four items, the target goes to two, four, two and two. This covers shrinking,
    // growing and equal counts, with texts becoming both longer and shorter in place.
    const std::vector<const std::vector<std::u16string>*> steps{&shorter, &longer, &shorter, &shorter};
    for (const auto* step : steps) {
        auto source = strings(*step);
        EXPECT_EQ(target->Assign(*source), 0);
        EXPECT_EQ(texts(*target), *step);
        for (int i = 0; i < target->GetCount(); ++i)
            EXPECT_NE(target->GetItem(i), source->GetItem(i)) << "items are the list's own";
    }
    // An empty source must also drop the items that are held.
    EXPECT_EQ(target->Assign(*strings({})), 0);
    EXPECT_EQ(target->GetCount(), 0);

    qorImpl::CObjListImpl<qor::ICoordinates, qorImpl::CCoordinates, qor::Coordinates> points, few;
    for (int i = 0; i < 3; ++i)
        points.AppendItem(qorImpl::CCoordinates(10.0 + i, 20.0 + i, 30.0 + i));
    few.AppendItem(qorImpl::CCoordinates(1.0, 2.0, 3.0));
    // Three held points shrink to one, which must take all three of its values from the source.
    EXPECT_EQ(points.Assign(few), 0);
    ASSERT_EQ(points.GetCount(), 1);
    EXPECT_EQ(points.GetItem(0)->GetLatitude(), 1.0);
    EXPECT_EQ(points.GetItem(0)->GetLongitude(), 2.0);
    EXPECT_EQ(points.GetItem(0)->GetAltitude(), 3.0);
}

// A held string that cannot take its source's text keeps none of its own: the list ends as a
// copy into an emptied list would, the items before it copied and the default in its place.
TEST_F(ListHandleTest, AssignOverHeldItemsWithoutRoomLeavesNoOldText)
{
    qortest::ScopedFakeSdk sdk;
    const std::u16string text(200, u'a');
    qortest::CStringList target, source;
    // Three held items meet a source whose second text has no room, so copying stops there: "b"
    // arrives, the second place turns default, and neither the old "z" nor the source's "c" is in
    // the list.
    for (const char* t : {"x", "y", "z"})
        target.AppendItem(qorImpl::CString(t, -1));
    source.AppendItem(qorImpl::CString("b", -1));
    source.AppendItem(qorImpl::CString(text.c_str(), -1));
    source.AppendItem(qorImpl::CString("c", -1));
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(256));
        EXPECT_EQ(target.Assign(source), -14);
    }
    ASSERT_EQ(target.GetCount(), 2);
    EXPECT_EQ(target.GetItem(0)->ConvertToString(0, -1), "b");
    EXPECT_TRUE(target.ToStd()[1].isDefault());
    qor::TypedApiError<int>::apiError = 0;
}

} // namespace

} // namespace ListImpl_test
} // namespace
