// Style containers: the typed readers and what they leave in their out argument, the writers, the
// order buffer and deep copies.
#include <Sphere/StyleContainer.h>
#include <support/CaptureLog.h>
#include <support/PlatformFixture.h>
#include <support/StyleValues.h>
#include <gtest/gtest.h>
#include <functional>
#include <string>

namespace {
namespace StyleContainer_test {

using pz::shared_ptr;

// Checks a container that files values under numeric ids, with a separate store for each kind of
// value and for child containers. The argument's type alone selects the kind in InsertKeyValue, so
// the literals' spelling matters: 12u, 0.25, false and 1ul << 40 go to four different stores.
// Getters return whether the id was found and deliver the value through an out argument, which the
// tests preset to tell a write from no write. Where memory failures matter, large values are
// combined with a heap that refuses big requests, so that small bookkeeping still succeeds.
class StyleContainerTest : public qortest::PlatformTest {};

// Narrows each UTF-16 unit to one char, which is right for ASCII text only. A null string gives an
// empty result.
std::string Utf8(const pz::StringW& s)
{
    std::string out;
    for (const char16_t* p = s.GetString(); p && *p; ++p)
        out += static_cast<char>(*p);
    return out;
}

// Goes by the stored size, not by a terminator, so zero bytes would be kept.
std::string Bytes(const pz::BinMem& m)
{
    return std::string(reinterpret_cast<const char*>(m.GetBuffer()), static_cast<size_t>(m.GetSize()));
}

// The terminator is not stored: Blob("ab") is 2 bytes long.
pz::BinMem Blob(const char* text)
{
    pz::BinMem m;
    m.Write(text, static_cast<unsigned long>(std::strlen(text)));
    return m;
}

// Every reader over a stored value, the uint32 unset marker and an absent entry; out starts as a
// recognisable value, so that "untouched" shows.
TEST_F(StyleContainerTest, ReadersSetOrLeaveTheirOut)
{
    // One row is one lookup of id 5: fill prepares the container, read calls a getter, reports its
    // result through the bool and returns the out argument as text. Turning everything into text
    // lets a single table cover all value types.
    struct Case {
        const char* name;
        std::function<void(CStyleContainer&)> fill;
        std::function<std::string(const IStyleContainer&, bool&)> read;
        bool found;
        std::string out;
    };
    const auto uint32 = [](const IStyleContainer& c, bool& ok) {
        // 77 separates the two ways of failing: an absent id leaves it alone, while the stored
        // unset marker also answers false but overwrites it with 0.
        unsigned int out = 77;
        ok = c.GetUInt32Value(5, out);
        return std::to_string(out);
    };
    const auto text = [](const IStyleContainer& c, bool& ok) {
        pz::StringW out("old");
        ok = c.GetStringValue(5, out);
        return Utf8(out);
    };
    // The stored string read in place answers as the copying reader does.
    const auto inPlace = [](const IStyleContainer& c, bool& ok) {
        const pz::StringW* stored = c.FindStringValue(5);
        ok = stored != nullptr;
        // There is no out argument here, so "old" is supplied by hand to match the rows of the
        // copying reader.
        return stored ? Utf8(*stored) : std::string("old");
    };
    const auto dbl = [](const IStyleContainer& c, bool& ok) {
        double out = 7.5;
        ok = c.GetDoubleValue(5, out);
        // std::to_string prints six decimals, hence "0.250000" for 0.25 in the table.
        return std::to_string(out);
    };
    const auto flag = [](const IStyleContainer& c, bool& ok) {
        // Starts as true because the stored value is false; the other way round, an untouched out
        // would look like a successful read.
        bool out = true;
        ok = c.GetBoolValue(5, out);
        return std::string(out ? "true" : "false");
    };
    const auto u64 = [](const IStyleContainer& c, bool& ok) {
        // The stored 1ul << 40 is 1099511627776, whose low 32 bits are all 0, so a value cut to 32
        // bits would read as 0. The shift needs a 64-bit unsigned long.
        unsigned long out = 77;
        ok = c.GetUint64Value(5, out);
        return std::to_string(out);
    };
    const auto array = [](const IStyleContainer& c, bool& ok) {
        pz::vector<pz::StringW> out;
        // Each item is closed with a semicolon, so an untouched array reads "old;" and a cleared
        // one reads as empty text.
        out.push_back(pz::StringW("old"));
        ok = c.GetStringArray(5, out);
        std::string all;
        for (const pz::StringW& s : out)
            all += Utf8(s) + ";";
        return all;
    };
    const auto blob = [](const IStyleContainer& c, bool& ok) {
        // The old content is longer than the stored "ab": appending would give "previousab" and
        // overwriting in place "abevious".
        pz::BinMem out = Blob("previous");
        ok = c.GetBinMemValue(5, out);
        return Bytes(out);
    };
    // The rows insert this string by address and capture it by reference, so it has to outlive the
    // loop.
    const pz::StringW hello("hello");
    const Case cases[] = {
        {"uint32 stored", [](CStyleContainer& c) { c.InsertKeyValue(5, 12u); }, uint32, true, "12"},
        {"uint32 unset marker", [](CStyleContainer& c) { c.InsertKeyValue(5, IStyleContainer::kUnsetValue); }, uint32,
         false, "0"},
        {"uint32 absent", [](CStyleContainer& c) { c.InsertKeyValue(6, 12u); }, uint32, false, "77"},
        {"string stored", [&](CStyleContainer& c) { c.InsertKeyValue(5, &hello); }, text, true, "hello"},
        {"string absent", [](CStyleContainer&) {}, text, false, "old"},
        {"string in place", [&](CStyleContainer& c) { c.InsertKeyValue(5, &hello); }, inPlace, true, "hello"},
        {"string in place, another id", [&](CStyleContainer& c) { c.InsertKeyValue(6, &hello); }, inPlace, false,
         "old"},
        {"double stored", [](CStyleContainer& c) { c.InsertKeyValue(5, 0.25); }, dbl, true, "0.250000"},
        {"double absent", [](CStyleContainer&) {}, dbl, false, "7.500000"},
        {"bool stored", [](CStyleContainer& c) { c.InsertKeyValue(5, false); }, flag, true, "false"},
        {"bool absent", [](CStyleContainer&) {}, flag, false, "true"},
        {"uint64 stored", [](CStyleContainer& c) { c.InsertKeyValue(5, 1ul << 40); }, u64, true, "1099511627776"},
        {"uint64 absent", [](CStyleContainer&) {}, u64, false, "77"},
        {"binary replaces out", [](CStyleContainer& c) {
             pz::BinMem b = Blob("ab");
             c.InsertKeyValue(5, &b);
         }, blob, true, "ab"},
        {"binary absent", [](CStyleContainer&) {}, blob, false, "previous"},
        {"string array absent", [](CStyleContainer&) {}, array, false, "old;"},
    };
    for (const Case& c : cases) {
        CStyleContainer container;
        c.fill(container);
        // Starts as the opposite of the expected answer, so a read that failed to set it could not
        // pass.
        bool found = !c.found;
        EXPECT_EQ(c.read(container, found), c.out) << c.name;
        EXPECT_EQ(found, c.found) << c.name;
    }
}

TEST_F(StyleContainerTest, Uint32IdIsTakenAsUnsigned32Bits)
{
    CStyleContainer c;
    // The key 4294967295 and the -1 used for reading are the same id only once both are reduced to
    // unsigned 32 bits, 0xFFFFFFFF.
    c.InsertKeyValue(4294967295l, 9u);
    unsigned int out = 0;
    EXPECT_TRUE(c.GetUInt32Value(-1, out));
    EXPECT_EQ(out, 9u);
}

TEST_F(StyleContainerTest, WritersOverwriteAndKindsDoNotMeet)
{
    shared_ptr<CStyleContainer> c = pz::make_shared<CStyleContainer>();
    c->InsertKeyValue(3, 1u);
    c->InsertKeyValue(3, 2u);
    // The first blob is the longer one, so a rewrite that kept the old length would leave a tail
    // behind "xy".
    pz::BinMem first = Blob("long content");
    pz::BinMem second = Blob("xy");
    c->InsertKeyValue(4, &first);
    c->InsertKeyValue(4, &second);
    shared_ptr<IStyleContainer> child = pz::make_shared<IStyleContainer>();
    c->InsertKeyValue(3, child);

    unsigned int u = 0;
    EXPECT_TRUE(c->GetUInt32Value(3, u));
    EXPECT_EQ(u, 2u);
    // The same id holds a uint32 and a child at once.
    EXPECT_EQ(c->GetStyleAtId(3), child.get());
    EXPECT_EQ(c->GetStyleAtId(8), nullptr);
    pz::BinMem out;
    EXPECT_TRUE(c->GetBinMemValue(4, out));
    EXPECT_EQ(Bytes(out), "xy");
}

// A writer whose copy cannot be made leaves the entry missing, also over an older value; the blob
// reader whose copy cannot be made answers false with out empty.
TEST_F(StyleContainerTest, AllocationFailureLeavesNoPartialValue)
{
    // At 64 KiB the content is well over the 32 KiB from which requests are refused below, while
    // short values stay under it.
    const std::string big(64 * 1024, 'b');
    pz::BinMem blob = Blob(big.c_str());
    const pz::StringW text(big.c_str());
    CStyleContainer c;
    pz::BinMem small = Blob("old");
    c.InsertKeyValue(2, &small);
    // Stored before the faults begin, so that the failing read further down has a complete value
    // to copy.
    c.InsertKeyValue(3, &blob);
    {
        qortest::ScopedCaptureLog quiet;
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(32 * 1024));
        c.InsertKeyValue(1, &blob);
        c.InsertKeyValue(2, &blob);
        c.InsertKeyValue(4, &text);
        pz::BinMem out = Blob("previous");
        EXPECT_FALSE(c.GetBinMemValue(3, out));
        // A failed copy loses the previous content of out, unlike an absent id, which leaves it as
        // it was.
        EXPECT_EQ(out.GetSize(), 0);
        // Four copies are attempted above, three writes and one read, so at least four refusals
        // are expected. This ties the missing values to the heap faults.
        EXPECT_GT(faults.Refused(), 3u);
    }
    // The results are read after the faults have ended, so a false here means a missing entry and
    // not another refused copy.
    EXPECT_EQ(qortest::StyleValueText(c, IStyleContainer::eDataBinary, 1), "false:");
    EXPECT_EQ(qortest::StyleValueText(c, IStyleContainer::eDataBinary, 2), "false:");
    EXPECT_EQ(qortest::StyleValueText(c, IStyleContainer::eDataString, 4), "false:?");
    // The read that failed did not damage the stored blob.
    EXPECT_EQ(qortest::StyleValueText(c, IStyleContainer::eDataBinary, 3), big);
}

TEST_F(StyleContainerTest, ReplacedChildLosesOneReference)
{
    CStyleContainer parent;
    shared_ptr<IStyleContainer> a = pz::make_shared<IStyleContainer>();
    shared_ptr<IStyleContainer> b = pz::make_shared<IStyleContainer>();
    parent.InsertKeyValue(1, a);
    // One reference is the test's and one the parent's. Replacing the child must drop exactly the
    // parent's, from 2 to 1.
    EXPECT_EQ(a.use_count(), 2);
    parent.InsertKeyValue(1, b);
    EXPECT_EQ(a.use_count(), 1);
    EXPECT_EQ(b.use_count(), 2);
}

TEST_F(StyleContainerTest, OrderBufferIsCopied)
{
    CStyleContainer c;
    EXPECT_TRUE(c.GetOrderBuffer().empty());
    for (int k = 0; k < 1500; ++k)
        c.InsertInOrderBuffer(k);
    pz::vector<int> copy = c.GetOrderBuffer();
    ASSERT_EQ(copy.size(), 1500u);
    EXPECT_EQ(copy[0], 0);
    EXPECT_EQ(copy[1499], 1499);
    // Writing to the returned vector must not reach the container, whose first entry stays 0.
    copy[0] = 42;
    EXPECT_EQ(c.GetOrderBuffer()[0], 0);

    // The limit is exactly the size of the copy, 6000 bytes with 4-byte ints, so the copy is
    // refused. A buffer with no entries is empty too; is_alloc_failed is what tells the two apart.
    qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1500 * sizeof(int)));
    pz::vector<int> failed = c.GetOrderBuffer();
    EXPECT_TRUE(failed.empty());
    EXPECT_TRUE(failed.is_alloc_failed());
}

TEST_F(StyleContainerTest, CopyIsDeepAndHasNoSelfReference)
{
    shared_ptr<qortest::StyleContainerWithArrays> source = pz::make_shared<qortest::StyleContainerWithArrays>();
    // Establishes that the source does have a self reference; without this, its absence in the
    // copy below would prove nothing.
    ASSERT_TRUE(source->shared_from_this());
    source->InsertKeyValue(1, 5u);
    const pz::StringW name("road");
    source->InsertKeyValue(2, &name);
    source->AddArrayItem(3, "a");
    source->AddArrayItem(3, "b");
    pz::BinMem blob = Blob("bytes");
    source->InsertKeyValue(4, &blob);
    source->InsertKeyValue(5, 1ul << 40);
    shared_ptr<CStyleContainer> child = pz::make_shared<CStyleContainer>();
    child->InsertKeyValue(1, 0.5);
    shared_ptr<CStyleContainer> grandchild = pz::make_shared<CStyleContainer>();
    grandchild->InsertKeyValue(7, true);
    // The extra pointer converts to the base type for the insert and is then reset, leaving two
    // owners, the test and the parent. The use counts at the end rely on this.
    shared_ptr<IStyleContainer> g = grandchild;
    child->InsertKeyValue(9, g);
    g.reset();
    shared_ptr<IStyleContainer> c = child;
    source->InsertKeyValue(20, c);
    c.reset();
    source->InsertInOrderBuffer(3);

    qortest::StyleContainerWithArrays copy(*source);
    EXPECT_FALSE(copy.shared_from_this());
    // Row k is looked up under id k + 1, so the order of the rows must follow ids 1 to 5 as
    // inserted above: the string array, for example, is row 2 and id 3.
    const std::pair<IStyleContainer::eStyleComponentDataType, const char*> values[] = {
        {IStyleContainer::eDataUInt32, "5"}, {IStyleContainer::eDataString, "road"},
        {IStyleContainer::eDataStringArray, "[a][b]"}, {IStyleContainer::eDataBinary, "bytes"},
        {IStyleContainer::eDataUInt64, "1099511627776"}};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(qortest::StyleValueText(copy, values[k].first, k + 1), values[k].second) << "kind " << values[k].first;
    ASSERT_NE(copy.StoredBlob(4), nullptr);
    // Equal bytes at a different address show that the blob itself was copied, not just the
    // pointer to it.
    EXPECT_NE(copy.StoredBlob(4), source->StoredBlob(4));
    ASSERT_EQ(copy.GetOrderBuffer().size(), 1u);

    IStyleContainer* copiedChild = copy.GetStyleAtId(20);
    ASSERT_NE(copiedChild, nullptr);
    EXPECT_NE(copiedChild, child.get());
    double d = 0;
    EXPECT_TRUE(copiedChild->GetDoubleValue(1, d));
    EXPECT_EQ(d, 0.5);
    // The second level shows that copying recurses; a copy one level deep would hand out the
    // source's own grandchild here.
    IStyleContainer* copiedGrandchild = copiedChild->GetStyleAtId(9);
    ASSERT_NE(copiedGrandchild, nullptr);
    EXPECT_NE(copiedGrandchild, grandchild.get());
    bool flag = false;
    EXPECT_TRUE(copiedGrandchild->GetBoolValue(7, flag));
    EXPECT_TRUE(flag);
    // The copy's empty kinds still take entries; an empty container answers every lookup.
    copy.InsertKeyValue(8, 2.5);
    EXPECT_TRUE(copy.GetDoubleValue(8, d));
    EXPECT_EQ(d, 2.5);
    // Copying a container that never held anything must still give usable stores: the child lookup
    // ends cleanly and a later insert can be read back.
    CStyleContainer empty;
    CStyleContainer emptyCopy(empty);
    EXPECT_TRUE(emptyCopy.GetStyleContainers().find(1) == emptyCopy.GetStyleContainers().end());
    EXPECT_TRUE(emptyCopy.GetStyleContainers().begin() == emptyCopy.GetStyleContainers().end());
    emptyCopy.InsertKeyValue(1, 2u);
    unsigned int u = 0;
    EXPECT_TRUE(emptyCopy.GetUInt32Value(1, u));
    // The source's children are not shared with the copy: held by the test and their parent only.
    EXPECT_EQ(child.use_count(), 2);
    EXPECT_EQ(grandchild.use_count(), 2);
}

} // namespace StyleContainer_test
} // namespace
