/*
 * Pins down the deque's layout and costs as well as its contents. Elements sit in fixed-size
 * nodes, a map holds the node pointers, and _start and _finish mark the used range, with one slot
 * kept free behind the last element. CountingHeap records the requests and live blocks of the
 * deques under test, while Counted records copies, moves and destructions, so tests can prove
 * which side of an insert or erase moved. Both tallies are static and must be reset before a
 * measurement. The last group refuses chosen requests and checks the contents, the return value
 * and the failure flag.
 */
#include <Platform/STL/stl_deque.h>
#include "support/CaptureLog.h"
#include "support/CountingType.h"
#include "support/PlatformFixture.h"
#include <algorithm>
#include <optional>
#include <vector>

namespace {
namespace Deque_test {

namespace {

using qortest::Counted;
using qortest::ScopedHeapFaults;

// The platform heap, watched: every request size in order, and the blocks currently held.
struct CountingHeap : pz::_ptr_provider_heap {
    // Shared by all deques using this provider, so a second live deque adds to the same count;
    // ExpectIntact takes otherBlocks for that reason.
    static int live;
    static std::vector<std::size_t> requests;
    void* get_ptr(std::size_t bytes)
    {
        // Recorded before the outcome is known, so refused requests appear in the list although
        // they do not raise live.
        requests.push_back(bytes);
        void* p = pz::_ptr_provider_heap::get_ptr(bytes);
        live += p != nullptr;
        return p;
    }
    void release_ptr(void* p)
    {
        // A null release must not lower the count, just as a refused request did not raise it.
        live -= p != nullptr;
        pz::_ptr_provider_heap::release_ptr(p);
    }
};
int CountingHeap::live = 0;
std::vector<std::size_t> CountingHeap::requests;

using Alloc = pz::allocator<CountingHeap>;
using IntDeque = pz::deque<int, Alloc>;
using CDeque = pz::deque<Counted, Alloc>;
constexpr int kN = 128; // 4-byte elements per node

class DequeTest : public qortest::PlatformTest {
protected:
    // The base fixture is set up first; the counters then start at zero, so anything allocated
    // during set-up is left out.
    void SetUp() override
    {
        PlatformTest::SetUp();
        ResetCounts();
    }
    void TearDown() override
    {
        // The log capture is dropped before the base fixture is torn down, as it was started after
        // that fixture was set up.
        m_Quiet.reset();
        PlatformTest::TearDown();
    }
    static void ResetCounts()
    {
        Counted::Reset();
        CountingHeap::live = 0;
        CountingHeap::requests.clear();
    }
    // Fault plans log the heap's out-of-memory report; keep it out of the test output.
    std::optional<qortest::ScopedCaptureLog> m_Quiet;
    void Quiet() { m_Quiet.emplace(); }
};

int Value(int v) { return v; }
int Value(const Counted& c) { return c.value(); }

template <class D> std::vector<int> Values(const D& d)
{
    std::vector<int> out;
    for (auto it = d.begin(); it != d.end(); ++it)
        out.push_back(Value(*it));
    return out;
}

// Values 0..n-1, the first half put in by front inserts so that begin lies inside a node.
template <class D> void Fill(D& d, int n)
{
    // For n = 10 this appends 5 to 9 and then puts 4 down to 0 in front, giving 0 to 9. Each value
    // equals its index, which the tests use to work out expected results. With n = 0 neither loop
    // runs.
    for (int i = n / 2; i < n; ++i)
        d.push_back(typename D::value_type(i));
    for (int i = n / 2 - 1; i >= 0; --i)
        d.insert(d.begin(), typename D::value_type(i));
}

std::vector<int> Iota(int n, int from = 0)
{
    std::vector<int> v;
    for (int i = 0; i < n; ++i)
        v.push_back(from + i);
    return v;
}

// The structure agrees with itself, and the only blocks held (besides otherBlocks of other
// deques) are the map and the used nodes.
template <class D> void ExpectIntact(const D& d, int otherBlocks = 0)
{
    // Nothing below can be read without a map, so this stops the helper. It returns to the caller
    // all the same, which goes on.
    ASSERT_NE(d._map, nullptr);
    // The slot at _finish.cur is always a real, free slot in the last node. If cur could equal
    // last, the end position would lie outside its node and no longer match what iterator steps
    // produce.
    EXPECT_LT(d._finish.cur, d._finish.last);
    EXPECT_GE(d._start.node, d._map);
    EXPECT_LT(d._finish.node, d._map_end);
    // Stepping through the nodes and the arithmetic in size() find the length in different ways; a
    // wrong node link or offset makes them disagree.
    std::size_t walked = 0;
    for (auto it = d.begin(); it != d.end(); ++it)
        ++walked;
    EXPECT_EQ(walked, d.size());
    // The 1 is the map. Nodes run from _start.node to _finish.node inclusive, so an empty deque
    // holds two blocks: the map and one node.
    EXPECT_EQ(CountingHeap::live, otherBlocks + 1 + (d._finish.node - d._start.node + 1));
}

std::vector<const void*> Addresses(CDeque& d)
{
    std::vector<const void*> out;
    for (auto& e : d)
        out.push_back(&e);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Nodes and map

template <std::size_t S> struct Blob {
    char bytes[S];
};

// Measured from the outside, through heap requests, so the figures do not depend on the formula
// under test.
struct NodeFacts {
    std::size_t request;   // bytes of the node request
    std::size_t appendsToFill; // the append that takes the second node
};

template <std::size_t S> NodeFacts NodeFactsOf()
{
    CountingHeap::requests.clear();
    NodeFacts facts{0, 0};
    pz::deque<Blob<S>, Alloc> d;
    // A new deque asks for its map first and its first node second, so index 1 is the node. The
    // loop then appends until a third request shows up; the append that caused it is the count
    // returned.
    facts.request = CountingHeap::requests.at(1);
    while (CountingHeap::requests.size() == 2) {
        d.push_back(Blob<S>());
        ++facts.appendsToFill;
    }
    return facts;
}

TEST_F(DequeTest, NodeHoldsMaxOf512OverSizeAndTenElements)
{
    struct Row {
        std::size_t size, n, block;
        NodeFacts facts;
    };
    // The smaller sizes divide into 512: 20 bytes give 25 elements and a 500-byte node. From 56
    // bytes on the quotient falls below ten (512 / 56 is 9), so ten elements are taken and the
    // node grows to 560 bytes.
    const Row rows[] = {
        {4, 128, 512, NodeFactsOf<4>()},     {8, 64, 512, NodeFactsOf<8>()},
        {20, 25, 500, NodeFactsOf<20>()},    {24, 21, 504, NodeFactsOf<24>()},
        {32, 16, 512, NodeFactsOf<32>()},    {40, 12, 480, NodeFactsOf<40>()},
        {48, 10, 480, NodeFactsOf<48>()},    {56, 10, 560, NodeFactsOf<56>()},
        {64, 10, 640, NodeFactsOf<64>()},    {280, 10, 2800, NodeFactsOf<280>()},
        {648, 10, 6480, NodeFactsOf<648>()},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(pz::_deque_node_elems(r.size), r.n) << r.size;
        EXPECT_EQ(r.facts.request, r.block) << r.size;
        // The last slot of a node stays free: its N-th append already needs the next node.
        EXPECT_EQ(r.facts.appendsToFill, r.n) << r.size;
    }
}

TEST_F(DequeTest, The128thAppendTakesTheSecondNode)
{
    IntDeque d;
    // One map slot of 8 bytes, then a node of 128 ints at 4 bytes each. These figures assume
    // 8-byte pointers.
    ASSERT_EQ(CountingHeap::requests, (std::vector<std::size_t>{8, 512}));
    for (int i = 0; i < 127; ++i)
        d.push_back(i);
    EXPECT_EQ(CountingHeap::requests.size(), 2u);
    // 127 elements are stored and one slot is left. The next append fills it, and since _finish
    // must point at a free slot, the second node is needed at once.
    EXPECT_EQ(d._finish.last - d._finish.cur, 1);
    d.push_back(127);
    // The map grows from one slot to two, then the node comes.
    EXPECT_EQ(CountingHeap::requests, (std::vector<std::size_t>{8, 512, 16, 512}));
    EXPECT_EQ(d._finish.node - d._start.node, 1);
    EXPECT_EQ(d._finish.cur, d._finish.first);
    EXPECT_EQ(Values(d), Iota(128));
    ExpectIntact(d);
}

TEST_F(DequeTest, PrependingTakesANodeAtOnceAndTheNextOnlyBeyondTheRoom)
{
    IntDeque d;
    int* const firstNode = d._map[0];
    d.insert(d.begin(), 0);
    EXPECT_EQ(CountingHeap::requests, (std::vector<std::size_t>{8, 512, 16, 512}));
    EXPECT_EQ(d._map_end - d._map, 2);
    EXPECT_EQ(d._start.node, d._map);
    // The old node has moved to the second map slot, but its address is the same: growing the map
    // copies node pointers, not elements.
    EXPECT_EQ(*d._finish.node, firstNode);
    // A new front node is filled from its end, so the first prepended element sits in the last
    // slot.
    EXPECT_EQ(d._start.cur, d._start.last - 1);
    // The front keeps no free slot: 127 more fit before another node is needed.
    for (int i = 1; i <= 127; ++i)
        d.insert(d.begin(), i);
    EXPECT_EQ(CountingHeap::requests.size(), 4u);
    EXPECT_EQ(d._start.cur, d._start.first);
    // The front node is full and the map has no slot before it, so this takes two requests: a
    // larger map and a node.
    d.insert(d.begin(), 128);
    EXPECT_EQ(CountingHeap::requests.size(), 6u);
    EXPECT_EQ(d.front(), 128);
    EXPECT_EQ(d.back(), 0);
    ExpectIntact(d);
}

TEST_F(DequeTest, FullMapDoublesUpToAHundredSlotsThenGrowsByAHundred)
{
    struct Row {
        std::ptrdiff_t slots, grown;
    };
    for (Row r : {Row{2, 4}, Row{64, 128}, Row{100, 200}, Row{150, 250}, Row{250, 350}}) {
        // The tallies are zeroed for each row, so the previous row's deque must already be gone;
        // the inner braces see to that. Otherwise its later releases would push live below the
        // true count.
        ResetCounts();
        {
            IntDeque d;
            // From one slot the map grows by what is asked when that is more than its size.
            d.resize(static_cast<std::size_t>(r.slots - 1) * kN);
            // (slots - 1) * 128 elements fill all nodes but the last, which stays empty as the
            // home of _finish. For 2 slots that is 128 elements in two nodes.
            ASSERT_EQ(d._map_end - d._map, r.slots);
            ASSERT_EQ(d._finish.node, d._map_end - 1);
            for (int i = 0; i < kN - 1; ++i)
                d.push_back(i);
            // After 127 more elements one slot is still free, so the map must not have grown yet.
            // The next append needs a node beyond the last map slot and forces the growth.
            EXPECT_EQ(d._map_end - d._map, r.slots);
            d.push_back(kN - 1);
            EXPECT_EQ(d._map_end - d._map, r.grown) << r.slots;
            // Node pointers keep their indices: the map is not recentred.
            EXPECT_EQ(d._start.node, d._map);
            EXPECT_EQ(d.size(), static_cast<std::size_t>(r.slots * kN));
            EXPECT_EQ(d.back(), kN - 1);
            ExpectIntact(d);
        }
    }
}

TEST_F(DequeTest, FreeSlotsOnTheOtherSideAreUsedByShiftingNotByGrowing)
{
    IntDeque d;
    d.insert(d.begin(), -1);
    d.erase(d.begin()); // gives back the front node: the first slot is free again
    // The map has two slots and only the second is used. Appending past that node finds no slot
    // behind it but a free one in front.
    ASSERT_EQ(d._start.node, d._map + 1);
    int** const map = d._map;
    std::size_t requests = CountingHeap::requests.size();
    for (int i = 0; i < kN; ++i)
        d.push_back(i);
    EXPECT_EQ(d._map, map);
    EXPECT_EQ(d._map_end - d._map, 2);
    // The used node pointers were shifted down by one slot, which made room for the new node at
    // the end without a new map.
    EXPECT_EQ(d._start.node, d._map);
    EXPECT_EQ(d._finish.node, d._map + 1);
    EXPECT_EQ(CountingHeap::requests.size(), requests + 1); // the node alone
    EXPECT_EQ(Values(d), Iota(kN));
    ExpectIntact(d);
}

TEST_F(DequeTest, ElementAddressesSurviveGrowthAtBothEnds)
{
    CDeque d;
    for (int i = 0; i < 10; ++i)
        d.push_back(Counted(i));
    // A plain pointer held across 5000 appends and many front inserts. Only its index changes, by
    // one for each front insert.
    const Counted* third = &d[3];
    Counted** const map = d._map;
    int fronts = 0;
    for (int i = 0; i < 5000; ++i) {
        d.push_back(Counted(100 + i));
        if (i % 3 == 0) {
            d.insert(d.begin(), Counted(-i));
            ++fronts;
        }
    }
    EXPECT_NE(d._map, map);
    EXPECT_EQ(&d[static_cast<std::size_t>(fronts) + 3], third);
    EXPECT_EQ(third->value(), 3);
    // Assignments would mean that existing elements had been shifted into other slots; inserting
    // at either end must not do that.
    EXPECT_EQ(Counted::counts.moveAssigned + Counted::counts.copyAssigned, 0);
    ExpectIntact(d);
}

// ---------------------------------------------------------------------------------------------
// Insert

struct InsertCase {
    int size, idx, n;
    bool front; // the elements before pos move (else those from pos on)
};
// In the pair with size 301, size / 2 is 150: index 149 moves the front part and 150 the back
// part. An empty deque has 0 < 0 false and takes the back side.
const InsertCase kInsertCases[] = {
    {4, 1, 1, true},      {4, 2, 1, false},      // one element: the shorter side moves
    {10, 1, 3, true},     {10, 8, 3, false},     // more new elements than moved ones
    {300, 100, 20, true}, {300, 200, 20, false}, // fewer new than moved, across nodes
    {300, 10, 200, true}, {300, 290, 200, false},
    {301, 149, 5, true},  {301, 150, 5, false},  // idx < size / 2 decides
    {0, 0, 5, false},     {5, 5, 3, false},      {5, 0, 3, true},
};

TEST_F(DequeTest, InsertMovesOnlyTheShorterSideAndKeepsTheOtherInPlace)
{
    for (bool range : {false, true}) {
        for (const InsertCase& c : kInsertCases) {
            SCOPED_TRACE(testing::Message() << "size " << c.size << " idx " << c.idx << " n " << c.n
                                            << (range ? " range" : " copies"));
            ResetCounts();
            {
                CDeque d;
                Fill(d, c.size);
                std::vector<const void*> before = Addresses(d);
                std::vector<Counted> src;
                for (int i = 0; i < c.n; ++i)
                    src.emplace_back(1000 + i);
                // Reset after both the deque and the source are built, so the counters below cover
                // the insert alone and Alive() gives the number of elements added.
                Counted::Reset();

                std::vector<int> expected = Iota(c.size);
                if (range) {
                    EXPECT_TRUE(d.insert(d.begin() + c.idx, src.begin(), src.end()));
                    std::vector<int> added = Iota(c.n, 1000);
                    expected.insert(expected.begin() + c.idx, added.begin(), added.end());
                } else {
                    auto it = d.insert(d.begin() + c.idx, static_cast<std::size_t>(c.n), src[0]);
                    EXPECT_EQ(it - d.begin(), c.idx);
                    EXPECT_EQ(it->value(), 1000);
                    expected.insert(expected.begin() + c.idx, static_cast<std::size_t>(c.n), 1000);
                }
                EXPECT_EQ(Values(d), expected);

                // With size 10, index 1 and 3 copies, one element shifts. The copies form adds one
                // move for its private copy, so two moves and three copies are expected; the range
                // form makes one move.
                int shifted = c.front ? c.idx : c.size - c.idx;
                const qortest::Counts& k = Counted::counts;
                // The copies form builds one private copy and moves it into the last place.
                EXPECT_EQ(k.copied + k.copyAssigned, c.n);
                EXPECT_EQ(k.moved + k.moveAssigned, shifted + (range ? 0 : 1));
                EXPECT_EQ(k.Alive(), c.n);
                std::vector<const void*> after = Addresses(d);
                for (int i = 0; i < c.size; ++i) {
                    bool stays = c.front ? i >= c.idx : i < c.idx;
                    if (stays) {
                        // Elements behind the insertion point have a higher index by n but must
                        // keep their address; those in front keep both when the back part moves.
                        EXPECT_EQ(after[static_cast<std::size_t>(i < c.idx ? i : i + c.n)],
                                  before[static_cast<std::size_t>(i)])
                            << i;
                    }
                }
                ExpectIntact(d);
            }
        }
    }
}

TEST_F(DequeTest, InsertingThreeCopiesBeforeElementOneReturnsTheFirstCopy)
{
    IntDeque d;
    for (int i = 0; i < 10; ++i)
        d.push_back(i);
    // Both arguments are ints and could be mistaken for a pair of iterators; the result shows that
    // they are taken as a count and a value.
    auto it = d.insert(d.begin() + 1, 3, 77);
    EXPECT_EQ(it, d.begin() + 1);
    EXPECT_EQ(Values(d), (std::vector<int>{0, 77, 77, 77, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // Zero copies insert nothing and return the position.
    EXPECT_EQ(d.insert(d.begin() + 4, 0, 5), d.begin() + 4);
    EXPECT_EQ(d.size(), 13u);
}

TEST_F(DequeTest, InsertOfAnElementOfTheSameDequeInsertsItsValue)
{
    struct Row {
        int idx, src, n;
    };
    // The source element lies in the part that moves: in front of pos on the front side, from
    // pos on on the back side.
    for (Row r : {Row{3, 0, 1}, Row{3, 1, 3}, Row{7, 9, 1}, Row{7, 7, 3}, Row{7, 8, 200}, Row{2, 0, 200}}) {
        SCOPED_TRACE(testing::Message() << "idx " << r.idx << " src " << r.src << " n " << r.n);
        CDeque d;
        Fill(d, 10);
        if (r.n == 1)
            d.insert(d.begin() + r.idx, d[static_cast<std::size_t>(r.src)]);
        else
            d.insert(d.begin() + r.idx, static_cast<std::size_t>(r.n), d[static_cast<std::size_t>(r.src)]);
        std::vector<int> expected = Iota(10);
        // Fill makes each value equal to its index, so the inserted value must be r.src. Reading
        // the source after the shift would give a neighbour's value or a moved-from one.
        expected.insert(expected.begin() + r.idx, static_cast<std::size_t>(r.n), r.src);
        EXPECT_EQ(Values(d), expected);
    }

    // At the ends nothing moves, even when the map and a node are taken for the new element.
    CDeque d;
    for (int i = 0; i < kN - 1; ++i)
        d.push_back(Counted(i));
    // The 128th append, with its argument inside the same deque. The element must be built from
    // d[5] although the map and a node are taken during the call.
    d.push_back(d[5]);
    d.emplace_back(d[6]);
    d.insert(d.begin(), d.back());
    d.insert(d.end(), d[1]);
    // The front insert put 6, the last value at that time, at index 0 and raised the other indices
    // by one. So the 5 from the first append is at 128, the 6 at 129, and the final append copied
    // d[1], which is 0.
    EXPECT_EQ(d[0].value(), 6);
    EXPECT_EQ(d[kN].value(), 5);
    EXPECT_EQ(d[kN + 1].value(), 6);
    EXPECT_EQ(d.back().value(), 0);
}

TEST_F(DequeTest, AnRvalueInsertedNTimesGivesEveryCopyItsValue)
{
    for (int idx : {1, 8}) {
        CDeque d;
        Fill(d, 10);
        Counted value(42);
        // Calls the tagged inner form directly to pass an rvalue together with a count. Moving the
        // value into the first place would leave nothing to copy for the other two; indices 1 and
        // 8 test this on both sides.
        auto it = d._insert(d.begin() + idx, 3, std::move(value), pz::_integer_type());
        EXPECT_EQ(it - d.begin(), idx);
        std::vector<int> expected = Iota(10);
        expected.insert(expected.begin() + idx, 3, 42);
        EXPECT_EQ(Values(d), expected) << idx;
    }
}

// ---------------------------------------------------------------------------------------------
// Erase, pop_back, clear, resize

TEST_F(DequeTest, EraseMovesTheShorterSideAndGivesBackEmptiedNodes)
{
    struct Row {
        int size, first, count;
        bool front; // the elements before the range move (ties included)
    };
    // For size 10, erasing 3 elements from index 2 leaves 2 in front and 5 behind, so the front
    // moves; from index 5 it leaves 5 and 2, so the back moves. An empty range moves and destroys
    // nothing.
    const Row rows[] = {
        {10, 2, 3, true},    {10, 5, 3, false},   {10, 3, 4, true}, // 3 before, 3 after: front
        {300, 10, 200, true}, {300, 100, 190, false}, {300, 250, 50, false},
        {300, 0, 300, true},  {300, 0, 150, true},   {300, 120, 0, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "size " << r.size << " first " << r.first << " count " << r.count);
        ResetCounts();
        {
            CDeque d;
            Fill(d, r.size);
            std::vector<const void*> before = Addresses(d);
            Counted::Reset();
            auto it = d.erase(d.begin() + r.first, d.begin() + (r.first + r.count));
            EXPECT_EQ(it - d.begin(), r.first);
            std::vector<int> expected = Iota(r.size);
            expected.erase(expected.begin() + r.first, expected.begin() + r.first + r.count);
            EXPECT_EQ(Values(d), expected);

            int after = r.size - r.first - r.count;
            // The gap is closed by move assignment over the erased elements, so the cost is the
            // length of the moved side. Exactly count leftover objects are then destroyed.
            EXPECT_EQ(Counted::counts.moveAssigned, r.count == 0 ? 0 : r.front ? r.first : after);
            EXPECT_EQ(Counted::counts.destroyed, r.count);
            std::vector<const void*> now = Addresses(d);
            for (int i = 0; i < r.size - r.count; ++i) {
                bool stays = r.front ? i >= r.first : i < r.first;
                if (stays) {
                    EXPECT_EQ(now[static_cast<std::size_t>(i)],
                              before[static_cast<std::size_t>(i < r.first ? i : i + r.count)])
                        << i;
                }
            }
            ExpectIntact(d);
        }
        // The counters were reset after filling, so none of the r.size constructions are counted
        // but all destructions are. A double or missed destruction would change the sum.
        EXPECT_EQ(Counted::counts.Alive(), -r.size); // each destroyed once
    }
}

TEST_F(DequeTest, EraseOfOneElementAtEachPlace)
{
    IntDeque d;
    std::size_t requests = CountingHeap::requests.size();
    // On an empty deque begin() equals end(), and erasing there must neither destroy an element
    // nor ask for memory. pop_back() is held to the same rule.
    EXPECT_EQ(d.erase(d.begin()), d.end());
    d.pop_back();
    EXPECT_TRUE(d.empty());
    EXPECT_EQ(CountingHeap::requests.size(), requests);

    // begin in the last slot of its node: the node goes with the element.
    d.push_back(1);
    d.push_back(2);
    d.insert(d.begin(), 0);
    ASSERT_EQ(d._start.cur, d._start.last - 1);
    // The front node held this single element, so it is given back and _start moves to the first
    // slot of the next node.
    auto it = d.erase(d.begin());
    EXPECT_EQ(*it, 1);
    EXPECT_EQ(d._start.node, d._finish.node);
    ExpectIntact(d);

    for (int i = 3; i < 10; ++i)
        d.push_back(i);
    // The deque holds 1 to 9 here, so index 4 is the value 5 and the iterator returned names the 6
    // that followed it.
    it = d.erase(d.begin() + 4); // middle
    EXPECT_EQ(*it, 6);
    it = d.erase(d.end() - 1); // last
    EXPECT_EQ(it, d.end());
    it = d.erase(d.end()); // nothing there
    EXPECT_EQ(it, d.end());
    EXPECT_EQ(Values(d), (std::vector<int>{1, 2, 3, 4, 6, 7, 8}));
}

TEST_F(DequeTest, EraseOfTheLastElementWhenArenaNodesLieBackToBack)
{
    pz::BlockAllocMgr::PAllocator arena(false);
    pz::BlockAllocMgr::PAllocatorSelector select(&arena);
    // Declared after the arena and its selector, so the deque is destroyed while both still exist;
    // its nodes lie in that arena.
    pz::deque<int, pz::allocator<pz::_ptr_provider_curr_block>> d;
    // Map 1 -> 2 -> 4 slots: the fourth node needs no map and follows the third in the arena.
    for (int i = 0; i < 3 * kN; ++i)
        d.push_back(i);
    ASSERT_EQ(d._finish.cur, d._finish.first);
    // The third node ends exactly where the fourth begins, so one address can mean "past the
    // third" or "first of the fourth". The test has no value unless the nodes touch, hence the
    // assertion.
    ASSERT_EQ(d._finish.node[-1] + kN, d._finish.first) << "the arena no longer packs nodes";

    auto it = d.erase(d.end() - 1);
    EXPECT_EQ(it, d.end());
    EXPECT_EQ(d.size(), static_cast<std::size_t>(3 * kN - 1));
    EXPECT_EQ(d.back(), 3 * kN - 2);
    // Erasing the element before _finish must step back into the third node, to its last slot. A
    // _finish left at the shared address would count as past the end of that node and break the
    // free-slot rule.
    EXPECT_LT(d._finish.cur, d._finish.last);
    EXPECT_GE(d._finish.cur, d._finish.first);
    d.push_back(-5);
    EXPECT_EQ(d.back(), -5);
    EXPECT_EQ(d.size(), static_cast<std::size_t>(3 * kN));
}

TEST_F(DequeTest, PopBackGivesBackTheNodeItLeaves)
{
    CDeque d;
    Fill(d, 3 * kN);
    for (int left = 3 * kN; left > 0; --left) {
        d.pop_back();
        ASSERT_EQ(d.size(), static_cast<std::size_t>(left - 1));
        // Checked after each pop, so a node released one step late or early is caught where it
        // happens, not just in the final count.
        ASSERT_EQ(CountingHeap::live, 1 + (d._finish.node - d._start.node + 1));
    }
    d.pop_back();
    EXPECT_TRUE(d.empty());
    EXPECT_EQ(Counted::counts.Alive(), 0);
    ExpectIntact(d);
}

TEST_F(DequeTest, ClearKeepsOnlyTheNodeOfFinishAndTheMap)
{
    CDeque d;
    Fill(d, 1000);
    d.pop_back(); // _finish somewhere inside its node
    Counted* const finishCur = d._finish.cur;
    Counted* const finishNode = d._finish.first;
    std::ptrdiff_t mapSize = d._map_end - d._map;
    d.clear();
    EXPECT_TRUE(d.empty());
    // _start collapses onto _finish, not the other way round. The next append therefore goes on
    // from the middle of the node, and the map keeps its size for reuse.
    EXPECT_EQ(d._start.cur, finishCur);
    EXPECT_EQ(d._start.first, finishNode);
    EXPECT_EQ(d._map_end - d._map, mapSize);
    EXPECT_EQ(CountingHeap::live, 2);
    EXPECT_EQ(Counted::counts.Alive(), 0);
    d.push_back(Counted(1));
    EXPECT_EQ(Values(d), (std::vector<int>{1}));
}

TEST_F(DequeTest, ResizeValueInitialisesNewElementsAndErasesTheTail)
{
    IntDeque d;
    // Values start at 1 so that a 0 read later can only come from value-initialisation, not from
    // old contents of the slot.
    for (int i = 1; i <= 300; ++i)
        d.push_back(i);
    d.resize(2);
    EXPECT_EQ(Values(d), (std::vector<int>{1, 2}));
    ExpectIntact(d);
    d.resize(5); // the slots still hold 3, 4, 5
    EXPECT_EQ(Values(d), (std::vector<int>{1, 2, 0, 0, 0}));
    d.resize(0);
    EXPECT_TRUE(d.empty());
    ExpectIntact(d);
}

// ---------------------------------------------------------------------------------------------
// Copy, move, assignment, swap

TEST_F(DequeTest, CopyBuildsEachElementOnceAndMoveMovesNone)
{
    CDeque a;
    Fill(a, 300);
    Counted::Reset();
    CDeque b(a);
    EXPECT_EQ(Counted::counts.copied, 300);
    EXPECT_EQ(Values(b), Iota(300));
    b[0] = Counted(-1);
    EXPECT_EQ(a[0].value(), 0);

    Counted::Reset();
    CDeque c(std::move(a));
    // Moving hands over the map and nodes, so the number of element copies and moves is zero
    // whatever the length.
    EXPECT_EQ(Counted::counts.moved + Counted::counts.copied, 0);
    EXPECT_EQ(Values(c), Iota(300));
    // The source is a fresh empty deque with a map and a node of its own.
    ASSERT_NE(a._map, nullptr);
    // The moved-from deque gets a one-slot map and a node, not null pointers, so appending to it
    // needs no special case.
    EXPECT_EQ(a._map_end - a._map, 1);
    EXPECT_TRUE(a.empty());
    a.push_back(Counted(9));
    EXPECT_EQ(Values(a), (std::vector<int>{9}));
}

TEST_F(DequeTest, AssignmentReusesTheCommonLength)
{
    struct Row {
        int dst, src;
    };
    for (Row r : {Row{3, 10}, Row{10, 3}, Row{0, 5}, Row{5, 0}, Row{300, 20}, Row{20, 300}}) {
        SCOPED_TRACE(testing::Message() << r.dst << " <- " << r.src);
        CDeque dst, src;
        for (int i = 0; i < r.dst; ++i)
            dst.push_back(Counted(-i));
        for (int i = 0; i < r.src; ++i)
            src.push_back(Counted(i));
        Counted::Reset();
        dst = src;
        EXPECT_EQ(Values(dst), Iota(r.src));
        // Going from 3 to 10 elements assigns 3 and copies 7; going from 300 to 20 assigns 20 and
        // destroys 280.
        EXPECT_EQ(Counted::counts.copyAssigned, std::min(r.dst, r.src));
        EXPECT_EQ(Counted::counts.copied, std::max(0, r.src - r.dst));
        EXPECT_EQ(Counted::counts.destroyed, std::max(0, r.dst - r.src));
        // Self-assignment must keep the contents; the common length is then the whole length, with
        // nothing to append or erase.
        dst = dst;
        EXPECT_EQ(Values(dst), Iota(r.src));
    }
}

TEST_F(DequeTest, SwapExchangesContentsAndFlags)
{
    IntDeque a, b;
    for (int i = 0; i < 200; ++i)
        a.push_back(i);
    b.push_back(-1);
    b.get_allocator().set_alloc_failed(true);
    int* const aFront = &a.front();
    a.swap(b);
    EXPECT_EQ(Values(a), (std::vector<int>{-1}));
    EXPECT_EQ(Values(b), Iota(200));
    // The same address under the other name shows that nodes were exchanged and no element was
    // moved.
    EXPECT_EQ(&b.front(), aFront);
    EXPECT_TRUE(a.is_alloc_failed());
    EXPECT_FALSE(b.is_alloc_failed());
}

// ---------------------------------------------------------------------------------------------
// Iterators

TEST_F(DequeTest, IteratorArithmeticAcrossNodes)
{
    IntDeque d;
    Fill(d, 1000); // begin at offset 12 of its node: node boundaries at 116, 244, 372, 500, 628 ...
    // The 500 front inserts fill three nodes and put 116 elements in a fourth, leaving 128 - 116 =
    // 12 free slots before begin. The offsets below are chosen around the boundaries this gives.
    ASSERT_EQ(d._start.cur - d._start.first, 12);
    const int offsets[] = {0, 1, 115, 116, 117, 243, 244, 245, 499, 500, 501, 628, 999, 1000};
    // Every pair is tried, which covers negative and zero distances as well as jumps over several
    // nodes.
    for (int i : offsets) {
        for (int j : offsets) {
            SCOPED_TRACE(testing::Message() << i << " -> " << j);
            IntDeque::iterator a = d.begin() + i;
            IntDeque::iterator b = d.begin() + j;
            EXPECT_EQ(b - a, j - i);
            EXPECT_EQ(a + (j - i), b);
            EXPECT_EQ(b - (j - i), a);
            IntDeque::iterator c = a;
            c += j - i;
            EXPECT_EQ(c, b);
            EXPECT_EQ(a < b, i < j);
            EXPECT_EQ(a <= b, i <= j);
            EXPECT_EQ(a == b, i == j);
            // Index 1000 is the end position; it can be compared and subtracted but not
            // dereferenced, so the element checks skip it.
            if (j < 1000) {
                EXPECT_EQ(*b, j);
                EXPECT_EQ(a[j - i], j);
                EXPECT_GE(b.cur, b.first);
                EXPECT_LT(b.cur, b.last);
                EXPECT_EQ(b.last - b.first, kN);
                // After a jump the node pointer and the cached first, last and cur must all refer
                // to one node, or the next step would leave it at the wrong place.
                EXPECT_EQ(*b.node, b.first);
            }
        }
    }
    // Walking both ways crosses every node boundary.
    int expect = 0;
    for (IntDeque::iterator it = d.begin(); it != d.end(); it++)
        ASSERT_EQ(*it, expect++);
    for (IntDeque::iterator it = d.end(); it != d.begin();)
        ASSERT_EQ(*--it, --expect);

    const IntDeque& cd = d;
    IntDeque::const_iterator ci = d.begin() + 5;
    EXPECT_EQ(ci, cd.begin() + 5);
    EXPECT_TRUE(ci < d.end());
    EXPECT_EQ(cd.end() - ci, 995);
    EXPECT_EQ(std::distance(cd.begin(), cd.end()), 1000);
    static_assert(!std::is_convertible<IntDeque::const_iterator, IntDeque::iterator>::value, "const stays const");
}

// ---------------------------------------------------------------------------------------------
// Failure: every request can be refused; nothing leaks and the rules for results and flag hold.

TEST_F(DequeTest, ConstructionWithoutMemoryLeavesAnEmptyDequeThatTakesItsMapLater)
{
    Quiet();
    long heap = Mem()->GetCurrentAllocSize();
    using Action = void (*)(IntDeque&);
    // Each action is a different first way to store an element and leaves the single value 7, so
    // one set of checks fits them all.
    const Action actions[] = {
        [](IntDeque& d) { d.push_back(7); },
        [](IntDeque& d) { d.insert(d.begin(), 7); },
        [](IntDeque& d) { d.insert(d.end(), 1, 7); },
        [](IntDeque& d) { d.resize(1); d[0] = 7; },
        [](IntDeque& d) {
            IntDeque src;
            src.push_back(7);
            d = src;
        },
    };
    for (int refused : {1, 2}) { // the map, the node
        for (Action act : actions) {
            std::optional<ScopedHeapFaults> faults;
            faults.emplace(ScopedHeapFaults::Kth(static_cast<uint64>(refused)));
            IntDeque d;
            faults.reset();
            // When the node is refused, the map already obtained is given back too. The deque
            // therefore has both or neither, and a null map is the one sign of this state.
            EXPECT_EQ(d._map, nullptr);
            EXPECT_TRUE(d.is_alloc_failed());
            EXPECT_EQ(CountingHeap::live, 0);
            EXPECT_TRUE(d.empty());
            EXPECT_EQ(d.size(), 0u);
            EXPECT_EQ(d.begin(), d.end());
            d.clear();
            d.pop_back();
            EXPECT_EQ(d.erase(d.begin()), d.end());
            // The copy is made with memory available again, so it owns a map and a node although
            // its source has none. It outlives the checks below, hence the 2 other blocks.
            IntDeque copy(d);
            EXPECT_TRUE(copy.empty());

            act(d);
            EXPECT_EQ(Values(d), (std::vector<int>{7}));
            EXPECT_FALSE(d.is_alloc_failed());
            ExpectIntact(d, 2); // the copy's map and node
        }
    }
    EXPECT_EQ(Mem()->GetCurrentAllocSize(), heap);
}

TEST_F(DequeTest, LazyDequeTakesNoMemoryUntilItsFirstElement)
{
    long heap = Mem()->GetCurrentAllocSize();
    {
        IntDeque d(pz::_deque_lazy);
        EXPECT_EQ(CountingHeap::live, 0);
        EXPECT_TRUE(d.empty());
        EXPECT_EQ(d.begin(), d.end());
        // No memory was asked for, so the flag stays clear; that tells a lazy deque from one whose
        // construction failed, though neither holds a block.
        EXPECT_FALSE(d.is_alloc_failed());
        d.push_back(7);
        d.push_back(8);
        EXPECT_EQ(Values(d), (std::vector<int>{7, 8}));
        ExpectIntact(d);
    }
    EXPECT_EQ(Mem()->GetCurrentAllocSize(), heap);
}

TEST_F(DequeTest, AppendWithoutMemoryBuildsNothingAndLeavesTheFlagSet)
{
    Quiet();
    CDeque d;
    // Leaves one free slot in the only node of a one-slot map, so any further append needs both a
    // larger map and a node.
    for (int i = 0; i < kN - 1; ++i)
        d.push_back(Counted(i));
    Counted** const map = d._map;
    using Append = void (*)(CDeque&);
    const Append appends[] = {
        [](CDeque& d) { d.push_back(Counted(500)); },
        [](CDeque& d) {
            const Counted c(501);
            d.push_back(c);
        },
        [](CDeque& d) { d.emplace_back(502); },
        [](CDeque& d) { d.insert(d.end(), Counted(503)); },
        [](CDeque& d) { d.resize(kN + 300); },
    };
    // The map request comes first, then the node.
    for (auto plan : {ScopedHeapFaults::Kth(1), ScopedHeapFaults::AtLeast(512)}) {
        for (Append append : appends) {
            Counted::Reset();
            {
                ScopedHeapFaults faults(plan);
                append(d);
                EXPECT_EQ(faults.Refused(), 1u);
            }
            EXPECT_TRUE(d.is_alloc_failed());
            EXPECT_EQ(d.size(), static_cast<std::size_t>(kN - 1));
            EXPECT_EQ(Counted::counts.Alive(), 0);
            // An rvalue argument must not be moved from before the memory is there, or a failed
            // append would lose the caller's value.
            EXPECT_EQ(Counted::counts.moved, 0);
            if (plan.minSize == 0) { // a refused map changes nothing
                EXPECT_EQ(d._map, map);
            }
            ExpectIntact(d);
        }
    }
    // The end path of insert names the last element when it fails.
    {
        ScopedHeapFaults faults(ScopedHeapFaults::AtLeast(512));
        // On failure the result names an existing element, so a caller must look at the flag to
        // tell this from a successful insert.
        EXPECT_EQ(d.insert(d.end(), Counted(9)), d.end() - 1);
    }
    d.push_back(Counted(kN - 1));
    EXPECT_FALSE(d.is_alloc_failed());
    EXPECT_EQ(Values(d), Iota(kN));
}

TEST_F(DequeTest, FrontInsertWithoutMemoryReturnsTheOldBeginAndClearsTheFlag)
{
    Quiet();
    for (uint64 refused : {1, 2}) { // the map growth, the node
        CDeque d;
        for (int i = 0; i < 3; ++i)
            d.push_back(Counted(i));
        Counted::Reset();
        CDeque::iterator it;
        {
            ScopedHeapFaults faults(ScopedHeapFaults::Kth(refused));
            it = d.insert(d.begin(), Counted(-1));
            EXPECT_EQ(faults.Refused(), 1u);
        }
        EXPECT_EQ(it, d.begin());
        EXPECT_EQ(it->value(), 0);
        // Unlike a failed append, a failed front insert ends with the flag clear. The caller
        // learns of it from the returned element or the unchanged size.
        EXPECT_FALSE(d.is_alloc_failed());
        EXPECT_EQ(Values(d), Iota(3));
        EXPECT_EQ(Counted::counts.Alive(), 0);
        ExpectIntact(d);
    }
}

TEST_F(DequeTest, MiddleInsertWithoutMemoryReturnsEndAndChangesNothing)
{
    Quiet();
    long heap = Mem()->GetCurrentAllocSize();
    // 400 new elements take several nodes on either side; any one request may fail, also after
    // earlier nodes of the same call were had.
    for (int idx : {10, 290}) {
        // The 300 elements use four nodes in a four-slot map, with 106 free slots before begin and
        // 105 usable ones behind. 400 more need a larger map and three nodes, so refusals 1 to 4
        // hit each of these requests once.
        for (uint64 refused = 1; refused <= 4; ++refused) {
            SCOPED_TRACE(testing::Message() << "idx " << idx << " refused " << refused);
            {
                CDeque d;
                Fill(d, 300);
                Counted::Reset();
                CDeque::iterator it;
                bool inserted;
                {
                    ScopedHeapFaults faults(ScopedHeapFaults::Kth(refused));
                    it = d.insert(d.begin() + idx, 400, Counted(-7));
                    EXPECT_EQ(faults.Refused(), 1u);
                }
                // end() is the failure result here. Since the flag is cleared as well, this return
                // value is what reports the failure; the range form reports it by returning false.
                EXPECT_EQ(it, d.end());
                EXPECT_FALSE(d.is_alloc_failed());
                {
                    ScopedHeapFaults faults(ScopedHeapFaults::AtLeast(512));
                    std::vector<Counted> many(400, Counted(2));
                    inserted = d.insert(d.begin() + idx, many.begin(), many.end());
                }
                EXPECT_FALSE(inserted);
                EXPECT_FALSE(d.is_alloc_failed());
                EXPECT_EQ(Values(d), Iota(300));
                ExpectIntact(d);
            }
            // The 300 original elements were built before the reset and destroyed after it. Any
            // other total would mean that a failed insert leaked or doubly destroyed an element.
            EXPECT_EQ(Counted::counts.Alive(), -300);
        }
    }
    EXPECT_EQ(Mem()->GetCurrentAllocSize(), heap);
}

TEST_F(DequeTest, CopyWithoutMemoryIsEmptyAndFlagged)
{
    Quiet();
    long heap = Mem()->GetCurrentAllocSize();
    {
        CDeque src;
        Fill(src, 300);
        const int srcBlocks = CountingHeap::live;
        // Requests of the copy: map, node, then map growth and two nodes for the elements.
        for (uint64 refused = 1; refused <= 5; ++refused) {
            SCOPED_TRACE(refused);
            Counted::Reset();
            // Held in an optional so that the refusals can be lifted while the copy made under
            // them is still alive to be examined.
            std::optional<ScopedHeapFaults> faults;
            faults.emplace(ScopedHeapFaults::Kth(refused));
            CDeque copy(src);
            EXPECT_EQ(faults->Refused(), 1u);
            faults.reset();
            EXPECT_TRUE(copy.empty());
            EXPECT_EQ(copy.size(), 0u);
            EXPECT_TRUE(copy.is_alloc_failed());
            // All memory is obtained before the first element is built, so a failed copy never has
            // to destroy a partial one.
            EXPECT_EQ(Counted::counts.copied, 0);
            // Without map or node the copy holds nothing; later it is an empty deque.
            EXPECT_EQ(CountingHeap::live, srcBlocks + (refused <= 2 ? 0 : 2));
        }
        EXPECT_EQ(Values(src), Iota(300));

        // Assignment: the common length is assigned, the rest cannot be appended.
        CDeque dst;
        for (int i = 0; i < 5; ++i)
            dst.push_back(Counted(-1));
        {
            // Five values are assigned in place without memory. The other 295 need a larger map,
            // which is the first request and is refused, so dst ends as 0 to 4 with the flag set.
            ScopedHeapFaults faults(ScopedHeapFaults::Kth(1));
            dst = src;
        }
        EXPECT_TRUE(dst.is_alloc_failed());
        EXPECT_EQ(Values(dst), Iota(5));
    }
    EXPECT_EQ(Mem()->GetCurrentAllocSize(), heap);
    EXPECT_EQ(CountingHeap::live, 0);
}

TEST_F(DequeTest, AStaleFlagDoesNotFailALaterInsertThatNeedsNoMemory)
{
    Quiet();
    IntDeque d;
    d.insert(d.begin(), 0); // room for 127 more at the front
    for (int i = 1; i < kN; ++i)
        d.push_back(i); // the back node is full: the next append needs a node
    {
        ScopedHeapFaults faults(ScopedHeapFaults::AtLeast(512));
        // This fails and leaves the flag set, while the front node still has 127 free slots.
        d.push_back(-1);
    }
    ASSERT_TRUE(d.is_alloc_failed());
    std::size_t requests = CountingHeap::requests.size();

    EXPECT_EQ(*d.insert(d.begin(), -2), -2); // front path
    EXPECT_FALSE(d.is_alloc_failed());
    d.get_allocator().set_alloc_failed(true); // stale again
    // Index 3 of 129 lies in the front half, so three elements move forward into free slots. If
    // the insert judged success by the old flag and not by its own requests, it would report
    // failure here.
    EXPECT_EQ(*d.insert(d.begin() + 3, 2, -3), -3); // front side of the middle
    EXPECT_EQ(CountingHeap::requests.size(), requests);
    std::vector<int> expected = Iota(kN);
    // -2 goes in front of 0, 1, 2 and so on; index 3 then lies between 1 and 2, giving -2, 0, 1,
    // -3, -3, 2.
    expected.insert(expected.begin(), -2);
    expected.insert(expected.begin() + 3, 2, -3);
    EXPECT_EQ(Values(d), expected);
    EXPECT_FALSE(d.is_alloc_failed());
}

} // namespace

} // namespace Deque_test
} // namespace
