/*
 * Checks the shape, the contents and the out-of-memory behaviour of the set and map built on the
 * red-black tree. Probe opens up the header node, and ExpectValidTree walks from it through the
 * whole tree to test links, colours and black heights. Key order is outside that walk, so tests
 * compare iteration with std::map, std::set or a written list. The failure tests refuse heap
 * requests within a scope and inspect the container after the scope closes, because looking up a
 * string key needs the heap too. A failed insert shows as a null node and a raised flag, not as
 * end().
 */
#include <Platform/STL/stl_map.h>
#include <Platform/STL/stl_set.h>
#include <Platform/Strings/DString.h>
#include "support/CountingType.h"
#include "support/PlatformFixture.h"

#include <map>
#include <random>
#include <functional>
#include <set>
#include <string>

namespace {
namespace Tree_test {

namespace {

using qortest::ScopedHeapFaults;
using Base = pz::_Rb_tree_node_base;

// Exposes the header so that the tests can check the tree's shape.
template <class T> struct Probe : T {
    using T::T;
    // Null for a container that was moved from or whose header request failed, so a caller checks
    // it before following it.
    const Base* Header() const { return this->_M_header; }
};
using IntSet = Probe<pz::set<int>>;
using IntMap = Probe<pz::map<int, int>>;

// Black height of the subtree at x, or -1 when a rule is broken.
int BlackHeight(const Base* x, const Base* parent)
{
    // A missing child counts as height 1, which keeps a valid result above zero and apart from the
    // -1 of a broken tree.
    if (!x)
        return 1;
    // The caller passes the header as the parent of the root, so this also checks the link from
    // the root back to the header.
    if (x->_M_parent != parent)
        return -1;
    // A red node may not have a red child; the equal black heights alone would not reveal such a
    // pair.
    if (x->_M_color == pz::_rb_red && ((x->_M_left && x->_M_left->_M_color == pz::_rb_red) ||
                                       (x->_M_right && x->_M_right->_M_color == pz::_rb_red)))
        return -1;
    int l = BlackHeight(x->_M_left, x), r = BlackHeight(x->_M_right, x);
    // A broken right side gives r = -1, which differs from a valid l, so testing l for the sign is
    // enough.
    if (l < 0 || l != r)
        return -1;
    // Only black nodes add to the height. A black root with two red leaves gets 1 from each leaf
    // and answers 2.
    return l + (x->_M_color == pz::_rb_black ? 1 : 0);
}

// The ASSERT inside leaves only this helper, and the calling test goes on. Order of the keys is
// not looked at here, so a caller has to compare the contents itself.
template <class Tree> void ExpectValidTree(const Tree& t)
{
    const Base* h = t.Header();
    ASSERT_NE(h, nullptr);
    // Header and root are each other's parent, so the links cannot tell them apart; the header is
    // red and the root black.
    EXPECT_EQ(h->_M_color, pz::_rb_red);
    const Base* root = h->_M_parent;
    if (!root) {
        EXPECT_EQ(t.size(), 0u);
        // With no root the header points to itself on both sides, which makes begin() equal end().
        EXPECT_EQ(h->_M_left, h);
        EXPECT_EQ(h->_M_right, h);
        return;
    }
    EXPECT_EQ(root->_M_color, pz::_rb_black);
    EXPECT_GT(BlackHeight(root, h), 0) << "red-red edge, broken parent link or unequal black heights";
    // The header keeps the leftmost and rightmost nodes at hand. The two walks find them again
    // from the root, so a stale link left by an insert or erase shows up.
    const Base* lo = root;
    while (lo->_M_left)
        lo = lo->_M_left;
    const Base* hi = root;
    while (hi->_M_right)
        hi = hi->_M_right;
    EXPECT_EQ(h->_M_left, lo);
    EXPECT_EQ(h->_M_right, hi);
}

class TreeTest : public qortest::PlatformTest {};

TEST_F(TreeTest, FirstInsertIsRootLeftmostAndRightmostInBlack)
{
    IntSet s;
    auto r = s.insert(5);
    ASSERT_TRUE(r.second);
    const Base* h = s.Header();
    // A single node fills three roles at once: root, smallest and largest.
    EXPECT_EQ(h->_M_parent, r.first._M_node);
    EXPECT_EQ(h->_M_left, r.first._M_node);
    EXPECT_EQ(h->_M_right, r.first._M_node);
    EXPECT_EQ(r.first._M_node->_M_color, pz::_rb_black);
}

TEST_F(TreeTest, ModelAgainstStdMapOverRandomInsertsFindsAndErases)
{
    IntMap m;
    std::map<int, int> model;
    std::mt19937 rng(7);
    // Ops 0 to 4 insert, 5 to 7 erase and 8 to 9 search, so half of the steps insert. With 20001
    // possible keys over 100000 steps, both present and absent keys turn up in each kind of step.
    std::uniform_int_distribution<int> key(0, 20000), op(0, 9);
    for (int i = 0; i < 100000; ++i) {
        int k = key(rng);
        int o = op(rng);
        if (o < 5) {
            auto mine = m.emplace(k, i);
            auto ref = model.emplace(k, i);
            // A refused allocation is reported by a null node, and the checks below dereference
            // the iterator.
            ASSERT_NE(mine.first._M_node, nullptr);
            ASSERT_EQ(mine.second, ref.second);
            // The value is the step number i, so for a key already present this proves that the
            // older value was kept.
            ASSERT_EQ(mine.first->second, ref.first->second);
        } else if (o < 8) {
            ASSERT_EQ(m.erase(k), model.erase(k));
        } else {
            auto it = m.find(k);
            auto ref = model.find(k);
            ASSERT_EQ(it == m.end(), ref == model.end());
            if (ref != model.end()) {
                ASSERT_EQ(it->second, ref->second);
            }
        }
        // The check visits the whole tree, so it runs on every ten-thousandth step only.
        if (i % 10000 == 0)
            ExpectValidTree(m);
    }
    ExpectValidTree(m);
    // Equal sizes are asserted first, because the loop below advances ref without testing it
    // against model.end().
    ASSERT_EQ(m.size(), model.size());
    auto ref = model.begin();
    for (auto it = m.begin(); it != m.end(); ++it, ++ref)
        ASSERT_TRUE(it->first == ref->first && it->second == ref->second);
    // Stepping back from end() needs at least one element.
    ASSERT_FALSE(m.empty());
    EXPECT_EQ((--m.end())->first, model.rbegin()->first);
}

TEST_F(TreeTest, SetModelKeepsOrderAndInvariantsWhileErasingByIterator)
{
    IntSet s;
    std::set<int> model;
    std::mt19937 rng(11);
    // 20000 draws from 5000 keys must repeat many of them, so the refusal of duplicates is
    // compared as well.
    for (int i = 0; i < 20000; ++i) {
        int k = static_cast<int>(rng() % 5000);
        ASSERT_EQ(s.insert(k).second, model.insert(k).second);
    }
    // The iterator of an erased node is dead, so the walk continues from the one that erase
    // returns. Keys divisible by 3 go, and the others are stepped over.
    for (auto it = s.begin(); it != s.end();)
        it = (*it % 3 == 0) ? s.erase(it) : ++it;
    for (auto it = model.begin(); it != model.end();)
        it = (*it % 3 == 0) ? model.erase(it) : ++it;
    ExpectValidTree(s);
    ASSERT_EQ(s.size(), model.size());
    // std::equal reads as many elements from s as the model has, hence the size check before it.
    EXPECT_TRUE(std::equal(model.begin(), model.end(), s.begin()));
}

TEST_F(TreeTest, ExistingKeyReturnsItsNodeAndFalse)
{
    pz::map<int, int> m;
    auto first = m.emplace(1, 10);
    auto again = m.emplace(1, 20);
    EXPECT_FALSE(again.second);
    EXPECT_EQ(again.first, first.first);
    // The second emplace must not overwrite: 10 stays and 20 is dropped.
    EXPECT_EQ(again.first->second, 10);
    EXPECT_EQ(m.size(), 1u);
}

// Takes references, so comparing adds no copies or moves to the counters.
struct CountedLess {
    bool operator()(const qortest::Counted& a, const qortest::Counted& b) const { return a.value() < b.value(); }
};

TEST_F(TreeTest, EmplacedValueIsBuiltInItsNode)
{
    using qortest::Counted;
    Probe<pz::map<Counted, Counted, CountedLess>> m;
    for (int k : {5, 2, 8, 1, 9, 3}) {
        Counted key(k);
        // Reset comes after key is built, so only the work of the emplace is counted.
        Counted::Reset();
        // The key goes in twice: first to search by, then to build the node from. std::move is
        // only a cast, so the search still reads an intact key.
        auto placed = m.emplace_unique(key, std::move(key), Counted(k * 10));
        EXPECT_TRUE(placed.second);
        EXPECT_EQ(placed.first->first.value(), k);
        // The const key is moved in, not copied; nothing is built twice.
        EXPECT_EQ(Counted::counts.copied, 0);
        // One move takes the key into the node and the other takes the temporary holding k * 10.
        EXPECT_EQ(Counted::counts.moved, 2);
    }
    ExpectValidTree(m);
    Counted key(8);
    Counted::Reset();
    // Key 8 is present with value 80. Nothing may be built from the arguments then, so key still
    // holds 8 and no move is counted.
    auto again = m.emplace_unique(key, std::move(key), Counted(0));
    EXPECT_FALSE(again.second);
    EXPECT_EQ(again.first->second.value(), 80);
    EXPECT_EQ(key.value(), 8);
    EXPECT_EQ(Counted::counts.moved, 0);
    std::string order;
    for (const auto& entry : m)
        order += std::to_string(entry.first.value()) + ",";
    EXPECT_EQ(order, "1,2,3,5,8,9,");
}

TEST_F(TreeTest, EraseOfAbsentKeyIsZeroAndOfTheOnlyKeyKeepsTheHeader)
{
    IntSet s;
    EXPECT_EQ(s.erase(3), 0u);
    s.insert(3);
    const Base* header = s.Header();
    EXPECT_EQ(s.erase(4), 0u);
    EXPECT_EQ(s.erase(3), 1u);
    // The header outlives the last node, so end() stays valid and the next insert needs no new
    // header.
    EXPECT_EQ(s.Header(), header);
    EXPECT_TRUE(s.begin() == s.end());
    ExpectValidTree(s);
    EXPECT_TRUE(s.insert(8).second);
}

// Counts the comparisons so that a search from the root shows.
struct CountingLess {
    // Static, so that calls are counted together whichever comparator object makes them.
    static int calls;
    bool operator()(int a, int b) const
    {
        ++calls;
        return a < b;
    }
};
int CountingLess::calls = 0;

TEST_F(TreeTest, EndHintAfterTheLargestKeyMakesOneComparison)
{
    pz::set<int, CountingLess> s;
    for (int i = 0; i < 1000; ++i)
        s.insert(s.end(), i);
    // The thousand inserts that build the set have used the counter too.
    CountingLess::calls = 0;
    auto it = s.insert(s.end(), 1000);
    // The one comparison is with the largest key; a descent from the root through 1000 nodes would
    // take several.
    EXPECT_EQ(CountingLess::calls, 1) << "no search from the root";
    EXPECT_EQ(*it, 1000);
    EXPECT_EQ(*--s.end(), 1000);
}

TEST_F(TreeTest, HintedInsertLandsInOrderWhateverTheHint)
{
    struct Case {
        int key;
        int hintKey; // -1: end()
    };
    const Case cases[] = {
        {0, 10},  // before the leftmost, hint leftmost
        {15, 10}, // right after the leftmost
        {25, 30}, // right before the hint
        {35, 30}, // right after the hint
        {99, -1}, // after the rightmost, end() hint
        {5, -1},  // wrong end() hint
        {45, 10}, // wrong leftmost hint
        {12, 50}, // wrong middle hint
        {30, 30}, // equal to the hint
        {30, 50}, // equal, wrong hint
    };
    for (const Case& c : cases) {
        IntSet s;
        for (int k : {10, 20, 30, 40, 50})
            s.insert(k);
        // A negative hintKey stands for end(); the others are present in the set and find gives
        // their node.
        auto hint = c.hintKey < 0 ? s.end() : s.find(c.hintKey);
        auto it = s.insert(hint, c.key);
        ASSERT_NE(it._M_node, nullptr);
        EXPECT_EQ(*it, c.key) << c.key << " hint " << c.hintKey;
        ExpectValidTree(s);
        // The model drops a repeated key, so it expects five elements for key 30 and six
        // otherwise. Key 12 with the wrong hint 50 must still land between 10 and 20.
        std::set<int> model{10, 20, 30, 40, 50, c.key};
        EXPECT_EQ(s.size(), model.size());
        EXPECT_TRUE(std::equal(model.begin(), model.end(), s.begin())) << c.key << " hint " << c.hintKey;
    }
}

TEST_F(TreeTest, FailedNodeAllocationAnswersFalseWithANullIteratorAndTheFlag)
{
    IntMap m;
    m.emplace(1, 1);
    {
        ScopedHeapFaults faults(ScopedHeapFaults::Kth(1));
        auto r = m.emplace(2, 2);
        EXPECT_EQ(r.first._M_node, nullptr);
        // Comparing the result with end() does not reveal the failure; the node pointer or the
        // flag has to be looked at.
        EXPECT_NE(r.first, m.end());
        EXPECT_FALSE(r.second);
        EXPECT_TRUE(m.is_alloc_failed());
    }
    EXPECT_EQ(m.size(), 1u);
    EXPECT_EQ(m.count(2), 0u);
    ExpectValidTree(m);
    {
        ScopedHeapFaults faults(ScopedHeapFaults::Kth(1));
        // The hinted insert returns no bool, so the null node is its only direct answer.
        EXPECT_EQ(m.insert(m.end(), pz::pair<const int, int>(3, 3))._M_node, nullptr);
    }
    {
        ScopedHeapFaults faults(ScopedHeapFaults::Kth(1));
        m[4] = 7; // lands in a scratch slot, no node
    }
    EXPECT_EQ(m.size(), 1u);
    // The key is absent until this index inserts it with a default 0. The 7 written above is gone,
    // and the size grows to 2.
    EXPECT_EQ(m[4], 0) << "the scratch slot is not a node";
    EXPECT_EQ(m.size(), 2u);
}

// A map whose header could not be had at construction still answers an index with a scratch
// slot, stays empty and says why.
TEST_F(TreeTest, IndexOfAMapWithoutAHeaderLandsInAScratchSlot)
{
    // Set up before the map, so that the request refused is the one for the header.
    ScopedHeapFaults faults(ScopedHeapFaults::Kth(1));
    IntMap m;
    ASSERT_EQ(m.Header(), nullptr);
    m[4] = 7;
    // The earlier 7 must not show through, so the scratch slot has to be reset between uses.
    EXPECT_EQ(m[4], 0) << "the scratch slot is not a node";
    EXPECT_EQ(m.size(), 0u);
    EXPECT_EQ(m.find(4), m.end());
    EXPECT_TRUE(m.is_alloc_failed());
}

TEST_F(TreeTest, FailedCopyLeavesTheTargetEmptyWithTheFlag)
{
    IntSet src;
    for (int i = 0; i < 50; ++i)
        src.insert(i);
    IntSet dst;
    dst.insert(99);
    {
        // The source has 50 keys, so the refusal falls in the middle of the copy. The nodes
        // already made are discarded and the old 99 does not come back.
        ScopedHeapFaults faults(ScopedHeapFaults::Kth(20));
        dst = src;
    }
    EXPECT_EQ(dst.size(), 0u);
    EXPECT_TRUE(dst.is_alloc_failed());
    // The header survives the failed copy, so the same target can take the assignment again below.
    ExpectValidTree(dst);
    dst = src;
    EXPECT_TRUE(dst == src);
    ExpectValidTree(dst);
}

TEST_F(TreeTest, AssignmentToItselfAndFromEmpty)
{
    IntSet s;
    for (int k : {3, 1, 2})
        s.insert(k);
    IntSet& same = s;
    // Clearing the target before reading the source would lose all three keys here.
    s = same;
    EXPECT_EQ(s.size(), 3u);
    ExpectValidTree(s);
    s = IntSet();
    EXPECT_TRUE(s.empty());
    ExpectValidTree(s);
}

TEST_F(TreeTest, IndexInsertsDefaultOnlyForANewKey)
{
    pz::map<int, int> m;
    // The first use inserts 1 with 0 and adds 5; the second finds the key and brings it to 10.
    m[1] += 5;
    m[1] += 5;
    EXPECT_EQ(m.size(), 1u);
    EXPECT_EQ(m[1], 10);
    pz::map<int, int> other = m;
    EXPECT_TRUE(other == m);
    // The copy has its own nodes, so changing it leaves m at 10 and the two compare unequal by
    // value alone.
    other[1] = 11;
    EXPECT_TRUE(other != m);
}

TEST_F(TreeTest, DescendingComparatorAndIterationBothWays)
{
    pz::set<int, pz::greater<int>> s;
    for (int k : {4, 9, 1, 7})
        s.insert(k);
    const int want[] = {9, 7, 4, 1};
    int i = 0;
    for (int k : s)
        EXPECT_EQ(k, want[i++]);
    auto it = s.end();
    // end() holds no element, so each step moves back before it reads. Four steps end at begin().
    for (i = 3; i >= 0; --i)
        EXPECT_EQ(*--it, want[i]);
    EXPECT_TRUE(it == s.begin());
}

TEST_F(TreeTest, MoveTakesTheHeaderAndLeavesTheSourceHeaderless)
{
    IntSet a;
    a.insert(1);
    a.insert(2);
    const Base* header = a.Header();
    IntSet b(std::move(a));
    EXPECT_EQ(b.Header(), header);
    EXPECT_EQ(b.size(), 2u);
    // The source gives its header away and gets no new one, yet size() still answers 0 and the set
    // can be assigned to again.
    EXPECT_EQ(a.Header(), nullptr);
    EXPECT_EQ(a.size(), 0u);
    a = std::move(b);
    EXPECT_EQ(a.Header(), header);
    EXPECT_EQ(a.count(2), 1u);
}

// A string key whose copy the heap refuses would be an empty key: the insert fails with the flag
// instead, and no node with a wrong key stays. Each heap request of each operation is refused in
// turn; the keys already there stay findable whatever happened.
// Orders strings of either family by their characters, as the string-keyed maps do.
struct TextLess {
    // A template, so that one comparator serves both the narrow and the wide string.
    template <class S> bool operator()(const S& a, const S& b) const { return a.Compare(b.GetPtr()) < 0; }
};

template <class S> void ExpectStringKeyedInsertsWholeOrNot()
{
    using Map = Probe<pz::map<S, int, TextLess>>;
    using Set = Probe<pz::set<S, TextLess>>;
    using Value = typename Map::value_type;
    const char* const present[] = {"alpha-harbour-road", "mike-junction-road", "zulu-terminal-road"};
    // Sorts between the alpha and mike keys, so the new node has neighbours on both sides and
    // end() is a wrong hint for it.
    const char* const key = "kilo-crossing-road";
    struct Op {
        const char* name;
        // Runs the insert of the key k or the value v (made before the refusals start) on the map
        // or the set, and answers whether it says it inserted.
        std::function<bool(Map&, Set&, const S& k, Value& v)> run;
    };
    // An op must report success exactly when its key went in, since the checks below compare that
    // answer with a search. Names have to begin with "map" or "set", because the prefix selects
    // the container to check.
    const Op ops[] = {
        {"map insert", [](Map& m, Set&, const S&, Value& v) { return m.insert(static_cast<const Value&>(v)).second; }},
        {"map insert moved", [](Map& m, Set&, const S&, Value& v) { return m.insert(std::move(v)).second; }},
        {"map insert at hint", [](Map& m, Set&, const S&, Value& v) { return m.insert(m.end(), v)._M_node != nullptr; }},
        {"map emplace", [&](Map& m, Set&, const S&, Value&) { return m.emplace(key, 5).second; }},
        {"map index",
         [](Map& m, Set&, const S& k, Value&) {
             m[k] = 5;
             // Indexing returns a reference even on failure, so the flag is the only sign. It
             // starts clear, as each pass builds a new map.
             return !m.is_alloc_failed();
         }},
        {"set insert", [](Map&, Set& s, const S& k, Value&) { return s.insert(k).second; }},
        {"set insert at hint", [](Map&, Set& s, const S& k, Value&) { return s.insert(s.end(), k)._M_node != nullptr; }},
    };
    for (const Op& op : ops) {
        uint64 refusedSteps = 0;
        for (qortest::RefusalSweep sweep; sweep.Next();) {
            Map m;
            Set s;
            for (const char* p : present) {
                m[S(p)] = 1;
                s.insert(S(p));
            }
            const S k(key);
            Value v(S(key), 5);
            bool inserted = false;
            {
                // Refusals end with this block. The checks after it build S(key) and other
                // strings, which need the heap themselves.
                auto refusing = sweep.Refusing();
                inserted = op.run(m, s, k, v);
            }
            const std::string at = std::string(op.name) + " step " + std::to_string(sweep.Step());
            const bool onMap = std::string(op.name).compare(0, 3, "map") == 0;
            const std::size_t size = onMap ? m.size() : s.size();
            if (onMap) {
                ExpectValidTree(m);
                for (auto it = m.begin(); it != m.end(); ++it)
                    EXPECT_FALSE(it->first.IsEmpty()) << at << ": a node with an empty key";
                EXPECT_EQ(m.find(S(key)) != m.end(), inserted) << at;
                if (inserted) {
                    EXPECT_EQ(m.find(S(key))->second, 5) << at;
                }
                for (const char* p : present)
                    EXPECT_NE(m.find(S(p)), m.end()) << at;
            } else {
                ExpectValidTree(s);
                for (auto it = s.begin(); it != s.end(); ++it)
                    EXPECT_FALSE(it->IsEmpty()) << at << ": a node with an empty key";
                EXPECT_EQ(s.find(S(key)) != s.end(), inserted) << at;
            }
            // Three keys were there before, so a success makes four and a failure leaves three.
            EXPECT_EQ(size, inserted ? 4u : 3u) << at;
            if (!inserted) {
                EXPECT_TRUE(onMap ? m.is_alloc_failed() : s.is_alloc_failed()) << at;
            }
            refusedSteps = sweep.RefusedSteps();
        }
        // Guards the sweep itself: if no request were refused, the checks above would pass without
        // having tested a failure.
        EXPECT_GE(refusedSteps, 2u) << op.name << ": the node and the key copy were both refused once";
    }
}

TEST_F(TreeTest, StringKeyedInsertsThatLoseTheirKeyCopyFailWithoutAnEmptyKey)
{
    ExpectStringKeyedInsertsWholeOrNot<pz::StringA>();
    ExpectStringKeyedInsertsWholeOrNot<pz::StringW>();
}

// A copy of a string-keyed map whose key copies are refused is empty with the flag, never a map
// with empty keys.
TEST_F(TreeTest, StringKeyedCopyRefusedAnywhereIsWholeOrEmpty)
{
    using Map = Probe<pz::map<pz::StringA, int, TextLess>>;
    Map src;
    // 101 is prime and does not divide 7919, so the 20 numbers differ. They come out of order: 0,
    // 41, 82, 22 and so on.
    for (int i = 0; i < 20; ++i)
        src[pz::StringA(("waypoint-" + std::to_string(i * 7919 % 101)).c_str())] = i;
    for (qortest::RefusalSweep sweep; sweep.Next();) {
        Map dst;
        // Must be gone whether the copy succeeds or fails.
        dst[pz::StringA("kept-before-copy")] = 1;
        {
            auto refusing = sweep.Refusing();
            dst = src;
        }
        ExpectValidTree(dst);
        // The source holds 20 keys, so an empty target can only come from a refused copy.
        if (dst.size() == 0) {
            EXPECT_TRUE(dst.is_alloc_failed()) << "step " << sweep.Step();
            continue;
        }
        ASSERT_EQ(dst.size(), src.size()) << "step " << sweep.Step();
        // Both maps use the same order and have equal sizes, so walking them in step pairs equal
        // keys.
        for (auto a = dst.begin(), b = src.begin(); a != dst.end(); ++a, ++b)
            EXPECT_TRUE(a->first.Compare(b->first.GetPtr()) == 0 && a->second == b->second) << "step " << sweep.Step();
    }
}

} // namespace

} // namespace Tree_test
} // namespace
