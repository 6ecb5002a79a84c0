/*
 * Checks the tagged value type pz::Variant: how each kind starts out, converts to numbers and
 * text, compares, copies, moves, is released and copes with a refused heap block. Values are built
 * directly or through MapOf and ListOf, then read back with get<T>(), find() or the getter of
 * their kind. Conversions and equality run through tables of cases, so a new rule usually means a
 * new row. Assertion behaviour is read from a captured log, while ownership is observed from
 * outside through use counts, element addresses and the platform heap's current size.
 */
#include <Platform/Utils/VariantType.h>
#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include "support/VariantTrees.h"

#include <cmath>
#include <limits>
#include <string>

namespace {
namespace VariantType_test {

namespace {

using pz::Variant;
using qortest::ListOf;
using qortest::MapOf;

class VariantTest : public qortest::PlatformTest {
protected:
    // The characters are copied into the std::string before the full expression ends, so the
    // result does not depend on how long the string from get() lives.
    static std::string Text(const Variant& v) { return v.get<pz::StringA>().GetString(); }
};

TEST_F(VariantTest, FreshValueOfEveryKind)
{
    // The kinds are walked as integers, so the loop covers those numbered from vtEmpty to
    // vtShared. A kind added after vtShared is not reached until the bound moves.
    for (int k = Variant::vtEmpty; k <= Variant::vtShared; ++k) {
        Variant v(static_cast<Variant::TType>(k));
        SCOPED_TRACE(k);
        EXPECT_EQ(v.GetType(), k);
        EXPECT_EQ(v.get<long>(), 0);
        EXPECT_EQ(v.get<double>(), 0.0);
        EXPECT_FALSE(v.get<bool>());
        // Two separately built values of one kind must be equal, which for the container kinds
        // means comparing content and not storage addresses.
        EXPECT_EQ(v, Variant(static_cast<Variant::TType>(k)));
    }
    EXPECT_TRUE(Variant(Variant::vtMap).GetMap()->empty());
    EXPECT_TRUE(Variant(Variant::vtList).GetList()->empty());
    EXPECT_EQ(Variant(Variant::vtBlob).GetBlob()->GetSize(), 0);
    EXPECT_EQ(Variant(Variant::vtBlob).GetBlob()->GetGranularity(), 1024);
    EXPECT_EQ(Text(Variant(Variant::vtTime)), "0");
    // Four components start at zero, each written with six decimals and joined by commas without
    // spaces.
    EXPECT_EQ(Text(Variant(Variant::vtVec4)), "0.000000,0.000000,0.000000,0.000000");
}

TEST_F(VariantTest, BadKindAssertsAndKeepsNoValue)
{
    qortest::ScopedCaptureLog log;
    // 14 names no kind. The constructor asserts but still stores the tag, so later calls meet a
    // value whose kind they do not know.
    Variant bad(static_cast<Variant::TType>(14));
    EXPECT_EQ(bad.GetType(), 14);
    EXPECT_EQ(bad.get<long>(), 0);
    EXPECT_EQ(Text(bad), "");
    // With an unknown kind, equality reports false even for a value compared with itself, and it
    // logs an assertion.
    EXPECT_FALSE(bad == bad);
    Variant copied(bad);
    Variant target(pz::StringA("x"));
    // Assigning from an unknown kind goes through copy(), the same routine the copy constructor
    // uses, hence two copy lines in the expected log.
    target = static_cast<const Variant&>(bad);
    Variant moved(std::move(bad));
    // The expected order follows the statements above: construction, comparison, copy
    // construction, copy assignment, move construction. The two get() conversions add no line. The
    // log is read while all four values are still alive, so their destruction is not part of the
    // check.
    EXPECT_EQ(qortest::AssertionLines(log),
              (std::vector<std::string>{"pz::Variant::Variant|false", "pz::Variant::operator==|false",
                                        "pz::Variant::copy|false", "pz::Variant::copy|false", "pz::Variant::move|false"}));
}

TEST_F(VariantTest, IntegerConversions)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        Variant value;
        int asInt;
        unsigned int asUInt;
        long asLong;
        unsigned long asULong;
    };
    // The limits and the expected numbers rely on a 64-bit long: 4294967301 would not fit into a
    // 32-bit one.
    const long kMax = std::numeric_limits<long>::max(), kMin = std::numeric_limits<long>::min();
    // For doubles, the unsigned int is the low 32 bits of the saturated long, while int saturates
    // by itself. So 4294967301.0, which is 2^32 + 5, gives int 2147483647 but unsigned int 5, and
    // -1e300 gives 0, the low half of the smallest long. An unsigned long keeps positive values
    // beyond the long range, such as 2^63, and takes the long's bits for negative ones. Text must
    // be a number from its first to its last character: a leading space, a plus sign or a trailing
    // letter gives 0.
    const Case cases[] = {
        {Variant(3.9), 3, 3u, 3, 3ul},
        {Variant(-3.9), -3, 0xFFFFFFFDu, -3, static_cast<unsigned long>(-3l)},
        // Beyond the range: saturated, not undefined; NaN is 0.
        {Variant(1e300), 2147483647, 0xFFFFFFFFu, kMax, ~0ul},
        {Variant(-1e300), -2147483647 - 1, 0u, kMin, static_cast<unsigned long>(kMin)},
        {Variant(nan), 0, 0u, 0, 0ul},
        {Variant(4294967301.0), 2147483647, 5u, 4294967301l, 4294967301ul},
        {Variant(9223372036854775808.0), 2147483647, 0xFFFFFFFFu, kMax, 9223372036854775808ul},
        {Variant(1e20), 2147483647, 0xFFFFFFFFu, kMax, ~0ul},
        // Integers keep their low 32 bits.
        {Variant(0x100000005ll), 5, 5u, 0x100000005l, 0x100000005ul},
        {Variant(true), 1, 1u, 1, 1ul},
        {Variant(pz::StringA("-42")), -42, static_cast<unsigned int>(-42), -42, static_cast<unsigned long>(-42l)},
        {Variant(pz::StringA("42x")), 0, 0u, 0, 0ul},
        {Variant(pz::StringA("+42")), 0, 0u, 0, 0ul},
        {Variant(pz::StringA(" 42")), 0, 0u, 0, 0ul},
        {Variant(pz::StringA("")), 0, 0u, 0, 0ul},
        {Variant(pz::Time(1234567)), 1234567, 1234567u, 1234567, 1234567ul},
        {Variant(2.0, 3.0), 0, 0u, 0, 0ul},
        {Variant(Variant::vtMap), 0, 0u, 0, 0ul},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(c.value));
        EXPECT_EQ(c.value.get<int>(), c.asInt);
        EXPECT_EQ(c.value.get<unsigned int>(), c.asUInt);
        EXPECT_EQ(c.value.get<long>(), c.asLong);
        EXPECT_EQ(c.value.get<unsigned long>(), c.asULong);
    }
    // A double becomes a bool by comparison with zero and not through its integer form: NaN and
    // 0.25 both convert to integer 0, yet both are true. Negative zero equals zero and is false.
    EXPECT_TRUE(Variant(nan).get<bool>());
    EXPECT_TRUE(Variant(0.25).get<bool>());
    EXPECT_FALSE(Variant(-0.0).get<bool>());
    EXPECT_TRUE(Variant(pz::StringA("7")).get<bool>());
    // Text is judged as a number, so "7" is true and "true" is false. The text form of a bool
    // therefore does not convert back.
    EXPECT_FALSE(Variant(pz::StringA("true")).get<bool>());
    int object = 0;
    Variant pointer(static_cast<void*>(&object));
    // A pointer converts to its address as a number, and the double form holds that same address
    // rounded to double precision.
    EXPECT_EQ(pointer.get<unsigned long>(), reinterpret_cast<std::uintptr_t>(&object));
    EXPECT_EQ(pointer.get<double>(), static_cast<double>(reinterpret_cast<std::uintptr_t>(&object)));
}

TEST_F(VariantTest, TextAndNumberForms)
{
    // Each row gives the text and the number expected from one value. Vectors and pairs have a
    // text but no number, so they read as 0. 9007199254740993 is 2^53 + 1, which a double cannot
    // hold: the text keeps all digits while the number rounds to 9007199254740992. A string is
    // returned as written, so "2.5e1" is not normalised although its number is 25.
    const struct {
        Variant value;
        const char* text;
        double number;
    } cases[] = {
        {Variant(2.0), "2.000000", 2.0},
        {Variant(1.5, 2.0, 3.0), "1.500000,2.000000,3.000000", 0.0},
        {Variant(1.0, 2.0), "1.000000,2.000000", 0.0},
        {Variant(pz::pair<double, double>(1.0, 2.0)), "1.000000,2.000000", 0.0},
        {Variant(1.0, 2.0, 3.0, 4.0), "1.000000,2.000000,3.000000,4.000000", 0.0},
        {Variant(true), "true", 1.0},
        {Variant(false), "false", 0.0},
        // A 64-bit value is written whole.
        {Variant(9007199254740993ll), "9007199254740993", 9007199254740992.0},
        {Variant(-5), "-5", -5.0},
        {Variant(pz::Time(-1500000)), "-1500000", -1500000.0},
        {Variant(pz::StringA("2.5e1")), "2.5e1", 25.0},
        {Variant(nullptr), "(nil)", 0.0},
        {Variant(Variant::vtMap), "", 0.0},
        {Variant(Variant::vtList), "", 0.0},
        {Variant(Variant::vtBlob), "", 0.0},
        {Variant(), "", 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text(c.value), c.text);
        EXPECT_EQ(c.value.get<double>(), c.number) << c.text;
        // The float form must match the double form narrowed to float, so both follow one rule.
        EXPECT_EQ(c.value.get<float>(), static_cast<float>(c.number)) << c.text;
    }
}

TEST_F(VariantTest, EqualityIsByKindAndContent)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    pz::BinMem bytes;
    bytes.Write("abc", 3);
    // Same length as the first blob and different in the last byte alone, so a comparison that
    // stopped at the size would wrongly call them equal.
    pz::BinMem other;
    other.Write("abd", 3);
    auto object = pz::make_shared<int>(1);
    // The kind is compared first: 5 and 5.0 differ, and so do a two-component vector and a pair
    // that print the same text. Maps ignore the order of insertion, lists do not. Containers
    // compare their elements by these same rules, so a NaN deep inside makes two otherwise
    // identical lists unequal. Shared values compare by the object they point to, so two separate
    // ints holding 1 are different.
    const struct {
        Variant a, b;
        bool equal;
    } cases[] = {
        {Variant(), Variant(), true},
        {Variant(5), Variant(5.0), false},
        {Variant(5), Variant(5), true},
        {Variant(1.0, 2.0), Variant(pz::pair<double, double>(1.0, 2.0)), false},
        {Variant(1.0, 2.0), Variant(1.0, 2.0), true},
        {Variant(1.0, 2.0, 3.0), Variant(1.0, 2.0, 4.0), false},
        {Variant(nan), Variant(nan), false},
        {Variant(0.0), Variant(-0.0), true},
        {Variant(true), Variant(true), true},
        {Variant(true), Variant(1), false},
        {Variant(pz::StringA("ab")), Variant(pz::StringA("ab")), true},
        {Variant(pz::StringA("ab")), Variant(pz::StringA("abc")), false},
        {Variant(nullptr), Variant(nullptr), true},
        {Variant(pz::Time(7)), Variant(7), false},
        {MapOf({{"a", 1}, {"b", 2}}), MapOf({{"b", 2}, {"a", 1}}), true},
        {MapOf({{"a", 1}, {"b", 2}}), MapOf({{"a", 1}, {"c", 2}}), false},
        {MapOf({{"a", 1}}), MapOf({{"a", 1}, {"b", 2}}), false},
        {MapOf({{"a", ListOf({1, 2})}}), MapOf({{"a", ListOf({1, 2})}}), true},
        {ListOf({1, 2}), ListOf({2, 1}), false},
        {ListOf({1, MapOf({{"x", nan}})}), ListOf({1, MapOf({{"x", nan}})}), false},
        {Variant(bytes), Variant(bytes), true},
        {Variant(bytes), Variant(other), false},
        {Variant(bytes), Variant(Variant::vtBlob), false},
        {Variant(object), Variant(object), true},
        {Variant(object), Variant(pz::make_shared<int>(1)), false},
    };
    for (const auto& c : cases) {
        // The kind is printed as well, because unequal values can have the same text, as the
        // vector and the pair do.
        EXPECT_EQ(c.a == c.b, c.equal) << Text(c.a) << " / " << Text(c.b) << " kinds " << c.a.GetType();
        EXPECT_EQ(c.b == c.a, c.equal);
    }
}

TEST_F(VariantTest, FindLooksUpMapsOnly)
{
    Variant m = MapOf({{"", 0}, {"b", 2}, {"a", 1}, {"ab", 3}});
    EXPECT_EQ(m.find("a"), Variant(1));
    EXPECT_EQ(m.find("ab"), Variant(3));
    EXPECT_EQ(m.find(""), Variant(0));
    // Addresses are compared because a miss must return the one static m_empty object. A stored
    // empty value would equal it by content, so equality alone could not tell a miss from a hit.
    EXPECT_EQ(&m.find("A"), &Variant::m_empty);
    EXPECT_EQ(&m.find("c"), &Variant::m_empty);
    // A null key is accepted and counts as a miss, whereas the empty string is an ordinary key
    // that was found above.
    EXPECT_EQ(&m.find(nullptr), &Variant::m_empty);
    EXPECT_EQ(&Variant(pz::StringA("a")).find("a"), &Variant::m_empty);
    // m_empty is shared by all failed lookups, so it must still be empty after them.
    EXPECT_EQ(Variant::m_empty.GetType(), Variant::vtEmpty);
    // Keys iterate in strcmp order.
    std::string order;
    for (const auto& entry : *m.GetMap())
        order += std::string("[") + entry.first.GetString() + "]";
    EXPECT_EQ(order, "[][a][ab][b]");
}

TEST_F(VariantTest, CopiesAreDeepAndExact)
{
    Variant source = MapOf({{"list", ListOf({1, pz::StringA("x"), 2.5})}, {"n", 1}});
    Variant copy(source);
    // The copy is changed both at its top level and inside its nested list. The source must keep
    // its 2 entries and 3 elements, which a copy sharing inner containers would fail.
    copy.GetMap()->insert(Variant::TMap::value_type(pz::StringA("added"), Variant(true)));
    // find() returns a const reference into the map. The cast lets the test alter the nested list
    // in place, which is valid because the stored value itself is not const.
    const_cast<Variant&>(copy.find("list")).GetList()->push_back(Variant(4));
    EXPECT_EQ(source.GetMap()->size(), 2u);
    EXPECT_EQ(source.find("list").GetList()->size(), 3u);
    // The opposite direction: removing an entry from the source must leave the copy's entry alone.
    source.GetMap()->erase(pz::StringA("n"));
    EXPECT_EQ(copy.find("n"), Variant(1));

    // A copied list has exactly the room its elements need.
    Variant list = ListOf({1, 2, 3});
    // Gives the source spare room, so that a copy taking over the capacity would show 10 and not
    // 3.
    list.GetList()->reserve(10);
    Variant listCopy;
    listCopy = list;
    EXPECT_EQ(listCopy.GetList()->size(), 3u);
    EXPECT_EQ(listCopy.GetList()->capacity(), 3u);
    EXPECT_EQ(Variant(Variant(Variant::vtList)).GetList()->capacity(), 0u);

    pz::BinMem bytes;
    bytes.Write("abc", 3);
    Variant blob(bytes);
    Variant blobCopy(blob);
    blobCopy.GetBlob()->Write("d", 1);
    EXPECT_EQ(blob.GetBlob()->GetSize(), 3);
    // Different buffers show that the unchanged size is not just luck: the two blobs share no
    // bytes.
    EXPECT_NE(blob.GetBlob()->GetBuffer(), blobCopy.GetBlob()->GetBuffer());
}

TEST_F(VariantTest, SharedCountsStayExact)
{
    // The counts include the two local pointers. For the first object they run 2 with a, 3 with c,
    // 4 once b is assigned, 5 with d, and back to 4 when a is destroyed.
    auto first = pz::make_shared<int>(1);
    auto second = pz::make_shared<int>(2);
    {
        Variant a(first);
        Variant b(second);
        EXPECT_EQ(first.use_count(), 2);
        Variant c(a);
        EXPECT_EQ(c.GetShared()->get(), first.get());
        EXPECT_EQ(first.use_count(), 3);
        // Assignment must drop b's reference to the second object as well as take one to the
        // first.
        b = a;
        EXPECT_EQ(first.use_count(), 4);
        EXPECT_EQ(second.use_count(), 1);
        // A move takes a reference of its own; the source keeps its one.
        Variant d(std::move(c));
        EXPECT_EQ(first.use_count(), 5);
        EXPECT_EQ(c.GetType(), Variant::vtShared);
        // Assigning a value to itself must neither release the object nor count it twice.
        Variant& self = a;
        a = self;
        EXPECT_EQ(first.use_count(), 5);
        a.destroy();
        EXPECT_EQ(first.use_count(), 4);
    }
    // The scope's end drops the references of b, c and d, taking 4 to 1. The already destroyed a
    // must release nothing again.
    EXPECT_EQ(first.use_count(), 1);
    EXPECT_EQ(second.use_count(), 1);
}

TEST_F(VariantTest, MovedFromKeepsItsKindAndIsEmpty)
{
    Variant list = ListOf({1, 2});
    // The element's address is remembered to prove that a move hands over the storage itself and
    // does not copy the elements.
    const Variant* firstElement = &(*list.GetList())[0];
    Variant takenList(std::move(list));
    EXPECT_EQ(list.GetType(), Variant::vtList);
    EXPECT_TRUE(list.GetList()->empty());
    EXPECT_EQ(&(*takenList.GetList())[0], firstElement);

    Variant map = MapOf({{"a", 1}});
    Variant takenMap;
    takenMap = std::move(map);
    EXPECT_EQ(map.GetType(), Variant::vtMap);
    EXPECT_TRUE(map.GetMap()->empty());
    // A moved-from map must stay usable: it can be iterated, searched and compared like a fresh
    // one.
    EXPECT_EQ(map.GetMap()->begin(), map.GetMap()->end());
    EXPECT_EQ(&map.find("a"), &Variant::m_empty);
    EXPECT_EQ(map, Variant(Variant::vtMap));
    EXPECT_EQ(takenMap.find("a"), Variant(1));

    Variant text(pz::StringA("hello"));
    Variant takenText(std::move(text));
    EXPECT_EQ(text.GetType(), Variant::vtString);
    EXPECT_EQ(Text(text), "");
    EXPECT_EQ(Text(takenText), "hello");

    pz::BinMem bytes;
    bytes.Write("abc", 3);
    Variant blob(bytes);
    Variant takenBlob(std::move(blob));
    EXPECT_EQ(blob.GetType(), Variant::vtBlob);
    EXPECT_EQ(blob, Variant(Variant::vtBlob));
    EXPECT_EQ(takenBlob.GetBlob()->GetSize(), 3);
}

TEST_F(VariantTest, SelfAssignmentChangesNothing)
{
    Variant v = MapOf({{"a", ListOf({1, pz::StringA("x")})}});
    const Variant before(v);
    // The address of the first entry is kept because a rebuilt map could still compare equal. If
    // it is unchanged at the end, none of the four self-assignments replaced the storage.
    const void* storage = &*v.GetMap()->begin();
    Variant& same = v;
    v = same;
    EXPECT_EQ(v, before);
    v = std::move(same);
    EXPECT_EQ(v, before);
    // copy() and move() are public entry points, so they must cope with their own object as source
    // when called directly too.
    v.copy(same);
    v.move(std::move(same));
    EXPECT_EQ(v, before);
    EXPECT_EQ(&*v.GetMap()->begin(), storage);
}

TEST_F(VariantTest, NestedValueAssignedOverItsContainer)
{
    // The source lives inside the value being released.
    Variant v = MapOf({{"child", MapOf({{"leaf", ListOf({pz::StringA("a text long enough for the heap"), 2})}})}});
    // find() returns a reference into v's own map. The new content has to be secured before the
    // old map is released, or the source would vanish in the middle of the copy.
    v = v.find("child");
    EXPECT_EQ(v, MapOf({{"leaf", ListOf({pz::StringA("a text long enough for the heap"), 2})}}));
    // The same hazard for a move: the list being taken over belongs to the map that the assignment
    // releases.
    v = std::move(const_cast<Variant&>(v.find("leaf")));
    EXPECT_EQ(v, ListOf({pz::StringA("a text long enough for the heap"), 2}));
    v.copy((*v.GetList())[0]);
    EXPECT_EQ(v, Variant(pz::StringA("a text long enough for the heap")));
}

TEST_F(VariantTest, DestroyLeavesItEmptyAndReleasesOnce)
{
    // Measured before anything is built, so the final comparison shows a block left behind as well
    // as one given back twice.
    const long base = Mem()->GetCurrentAllocSize();
    {
        pz::BinMem bytes;
        bytes.Write("abc", 3);
        Variant v = MapOf({{"a", ListOf({pz::StringA("a long text that lives on the heap"), Variant(bytes)})}});
        // Makes sure the values really use the platform heap; otherwise the closing comparison
        // would prove nothing.
        EXPECT_GT(Mem()->GetCurrentAllocSize(), base);
        v.destroy();
        EXPECT_EQ(v.GetType(), Variant::vtEmpty);
        EXPECT_EQ(v, Variant());
        v.destroy();
        // The destructor and an assignment after destroy() release nothing twice.
        Variant w = ListOf({1});
        w.destroy();
        w = Variant(pz::StringA("again"));
    }
    EXPECT_EQ(Mem()->GetCurrentAllocSize(), base);
}

TEST_F(VariantTest, AllocationFailureLeavesEmptyContainersWithTheFlag)
{
    // An empty key takes no heap block, so the node is the copy's second request.
    Variant full = MapOf({{"", 1}});
    // Both sources are built before any fault is armed, so their own requests neither fail nor
    // shift the count.
    Variant list = ListOf({1, 2, 3});
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(1));
        // Even an empty map asks for a block, so the first refused request already hits its
        // construction. The value must still behave as an empty map that can be searched and
        // compared.
        Variant m(Variant::vtMap);
        EXPECT_TRUE(m.GetMap()->empty());
        EXPECT_TRUE(m.GetMap()->is_alloc_failed());
        EXPECT_EQ(&m.find("a"), &Variant::m_empty);
        EXPECT_EQ(m, Variant(Variant::vtMap));
    }
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(2));
        // The first request succeeds and the entry's node is refused, so the copy ends up empty
        // and flagged although its source has one entry.
        Variant copy(full);
        EXPECT_TRUE(copy.GetMap()->empty());
        EXPECT_TRUE(copy.GetMap()->is_alloc_failed());
    }
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(1));
        // The list's elements need a single block here. Refusing it leaves no element at all, not
        // a part of the three.
        Variant copy(list);
        EXPECT_TRUE(copy.GetList()->empty());
        EXPECT_TRUE(copy.GetList()->is_alloc_failed());
    }
}

} // namespace

} // namespace VariantType_test
} // namespace
