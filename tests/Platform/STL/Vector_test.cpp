/*
 * Pins down the vector's capacities, the number of copies and moves each operation makes, and its
 * state after a refused allocation. Most tests run a table of cases: Fill prepares a vector of
 * known capacity and size, an operation runs on it, and the result is compared with literal
 * values. Element counts come from the static counters of Counted, so they are reset after the
 * preparation and read before the test objects die. Capacity 4 with four elements forces growth
 * while 8 leaves room, which takes the same call down both paths.
 */
#include <Platform/STL/stl_allocator_block.h>
#include <Platform/STL/stl_vector.h>
#include "support/CaptureLog.h"
#include "support/CountingType.h"
#include "support/PlatformFixture.h"
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {
namespace Vector_test {

namespace {

using qortest::Counted;
using qortest::Counts;
using qortest::PlatformTest;
using qortest::ScopedHeapFaults;
using IntVec = pz::vector<int>;
using CountedVec = pz::vector<Counted>;

// The value a moved-from Counted reports, so an expected list can name a slot that was emptied by
// a move.
constexpr int kMoved = Counted::kMovedFrom;

int ValueOf(int v) { return v; }
int ValueOf(const Counted& c) { return c.value(); }

// Reads the elements by reference, so calling it does not disturb the copy and move counters that
// a test checks afterwards.
template <class V> std::vector<int> Values(const V& v)
{
    std::vector<int> out;
    for (const auto& e : v)
        out.push_back(ValueOf(e));
    return out;
}

// A vector with exactly `capacity` slots whose first `size` hold 0, 1, 2 ...
template <class T> void Fill(pz::vector<T>& v, std::size_t capacity, std::size_t size)
{
    // The capacity is exact only for a vector that starts without storage; on a full one of 10,
    // reserve(11) gives 20. The temporaries pushed below also count as constructed, moved and
    // destroyed.
    v.reserve(capacity);
    for (std::size_t i = 0; i < size; ++i)
        v.push_back(T(static_cast<int>(i)));
}

// The heap keeps the requested size in front of each block: the bytes the vector asked for.
template <class V> std::size_t BlockBytes(const V& v) { return pz::MemMgr::Size(v.data()); }

// Comparing the counters as text makes a failed check print all six numbers with their names.
std::string Describe(const Counts& c)
{
    std::ostringstream s;
    s << "constructed " << c.constructed << ", copied " << c.copied << ", moved " << c.moved << ", copy-assigned "
      << c.copyAssigned << ", move-assigned " << c.moveAssigned << ", destroyed " << c.destroyed;
    return s.str();
}

class VectorTest : public PlatformTest {
protected:
    void SetUp() override
    {
        // The base prepares the platform first. The counters are static and would otherwise carry
        // over from the test before.
        PlatformTest::SetUp();
        Counted::Reset();
    }
};
class VectorGrowth : public VectorTest {};
class VectorInsert : public VectorTest {};
class VectorErase : public VectorTest {};
class VectorRelocation : public VectorTest {};
class VectorNested : public VectorTest {};
class VectorFailure : public VectorTest {};
class VectorCopy : public VectorTest {};

// ---------------------------------------------------------------------------------------------
// Capacities

struct Wide {
    Wide(int v = 0) : value(v) {}
    int value;
    // Makes the element much larger than an int, so a growth step measured in bytes would give a
    // different list of capacities.
    char pad[36];
};
int ValueOf(const Wide& w) { return w.value; }

template <class T> void ExpectAppendCapacities()
{
    pz::vector<T> v;
    std::vector<std::size_t> seen;
    // One element more than 3024, so the last append forces the final step to 4024.
    for (int i = 0; i < 3025; ++i) {
        v.push_back(T(i));
        if (seen.empty() || seen.back() != v.capacity()) {
            seen.push_back(v.capacity());
            ASSERT_EQ(BlockBytes(v), v.capacity() * sizeof(T)) << "blocks are never rounded";
        }
    }
    // Doubling holds up to 1024. From there the step is min(capacity, 1000), which gives 1024 +
    // 1000 = 2024, then 3024 and 4024.
    const std::vector<std::size_t> expected = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2024, 3024, 4024};
    EXPECT_EQ(seen, expected);
    ASSERT_EQ(v.size(), 3025u);
    EXPECT_EQ(ValueOf(v[0]), 0);
    EXPECT_EQ(ValueOf(v[3024]), 3024);
}

// The step is counted in elements whatever their size.
TEST_F(VectorGrowth, AppendDoublesUpToAThousandThenAddsAThousand)
{
    ExpectAppendCapacities<int>();
    ExpectAppendCapacities<Wide>();
}

TEST_F(VectorGrowth, EachCallerTakesItsOwnRule)
{
    // capacity and size describe the vector before the operation, the two expect fields after it.
    struct Case {
        const char* name;
        std::size_t capacity, size;
        std::function<void(IntVec&)> op;
        std::size_t expectCapacity, expectSize;
    };
    // Longer than the largest step of 1000, so that inserting all of it shows the count winning
    // over the step.
    const std::vector<int> source(1200, 5);
    // With step = min(capacity, 1000), reserve and resize take the larger of n and capacity +
    // step: from 10, 11 gives 20 and 25 gives 25. An insert of n takes capacity + max(n, step): 5
    // into a full 2 gives 7, 3 into 1500 gives 2500, and 1200 into 1500 gives 2700. assign and
    // truncate take exact sizes.
    const Case cases[] = {
        {"reserve just above doubles", 10, 10, [](IntVec& v) { v.reserve(11); }, 20, 10},
        {"reserve far above takes n", 10, 10, [](IntVec& v) { v.reserve(25); }, 25, 10},
        {"reserve below does nothing", 10, 3, [](IntVec& v) { v.reserve(5); }, 10, 3},
        {"resize just above doubles", 10, 10, [](IntVec& v) { v.resize(11); }, 20, 11},
        {"resize far above takes n", 10, 10, [](IntVec& v) { v.resize(25); }, 25, 25},
        {"resize(0) keeps the block", 10, 10, [](IntVec& v) { v.resize(0); }, 10, 0},
        {"clear keeps the block", 10, 10, [](IntVec& v) { v.clear(); }, 10, 0},
        {"erase keeps the block", 10, 10, [](IntVec& v) { v.erase(v.begin(), v.end()); }, 10, 0},
        {"append on an empty vector", 0, 0, [](IntVec& v) { v.push_back(1); }, 1, 1},
        {"append on full 1000", 1000, 1000, [](IntVec& v) { v.emplace_back(1); }, 2000, 1001},
        {"append on full 1500", 1500, 1500, [](IntVec& v) { v.push_back(); }, 2500, 1501},
        {"single insert on full 2", 2, 2, [](IntVec& v) { v.insert(v.begin(), 9); }, 4, 3},
        {"5 copies into full 2", 2, 2, [](IntVec& v) { v.insert(v.begin() + 1, 5, 9); }, 7, 7},
        {"1 copy into full 3", 3, 3, [](IntVec& v) { v.insert(v.end(), std::size_t(1), 9); }, 6, 4},
        {"3 from a range into full 1500", 1500, 1500,
         [&](IntVec& v) { v.insert(v.begin(), source.begin(), source.begin() + 3); }, 2500, 1503},
        {"1200 from a range into full 1500", 1500, 1500,
         [&](IntVec& v) { v.insert(v.begin(), source.begin(), source.end()); }, 2700, 2700},
        {"a range that fits stays in place", 10, 4,
         [&](IntVec& v) { v.insert(v.begin(), source.begin(), source.begin() + 6); }, 10, 10},
        {"_realloc on 1500", 1500, 1500, [](IntVec& v) { EXPECT_TRUE(v._realloc(0)); }, 2500, 1500},
        {"_realloc_and_insert_n of 3 on 2", 2, 2,
         [](IntVec& v) { EXPECT_TRUE(v._realloc_and_insert_n(v.end(), 3, 4)); }, 5, 5},
        {"_malloc on an empty vector", 0, 0, [](IntVec& v) { EXPECT_TRUE(v._malloc(5)); }, 5, 0},
        {"assign of 3 into 2 is exact", 2, 2, [](IntVec& v) { v.assign(std::size_t(3), 1); }, 3, 3},
        {"assign that fits keeps the block", 10, 2, [](IntVec& v) { v.assign(std::size_t(5), 1); }, 10, 5},
        {"truncate below the size", 10, 8, [](IntVec& v) { v.truncate(5); }, 5, 5},
        {"truncate above the size", 10, 3, [](IntVec& v) { v.truncate(6); }, 6, 3},
        {"truncate to the capacity", 10, 3, [](IntVec& v) { v.truncate(10); }, 10, 3},
        {"truncate above the capacity", 10, 3, [](IntVec& v) { v.truncate(12); }, 10, 3},
        {"truncate(0) releases", 10, 3, [](IntVec& v) { v.truncate(0); }, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Measured outside the inner block, so the vector is already destroyed when the total is
        // compared again.
        long before = Mem()->GetCurrentAllocSize();
        {
            IntVec v;
            Fill(v, c.capacity, c.size);
            // Checks the starting point, since a wrong capacity here would make the case exercise
            // another path.
            ASSERT_EQ(v.capacity(), c.capacity);
            c.op(v);
            EXPECT_EQ(v.capacity(), c.expectCapacity);
            EXPECT_EQ(v.size(), c.expectSize);
            EXPECT_FALSE(v.is_alloc_failed());
            // Capacity 0 has to mean no block at all. BlockBytes reads the size stored in front of
            // a block, so it is asked only when there is one.
            if (c.expectCapacity == 0)
                EXPECT_EQ(v.data(), nullptr);
            else
                EXPECT_EQ(BlockBytes(v), c.expectCapacity * sizeof(int));
        }
        EXPECT_EQ(Mem()->GetCurrentAllocSize(), before);
    }
}

// Two integers are a count and a value, for any integer element type.
TEST_F(VectorGrowth, TwoIntegersAreACountAndAValue)
{
    IntVec v;
    // Two arguments of one type could also match an overload for a pair of iterators, so integers
    // have to be told apart from a range.
    v.insert(v.end(), 3, 7);
    EXPECT_EQ(Values(v), (std::vector<int>{7, 7, 7}));
    v.assign(2, 5);
    EXPECT_EQ(Values(v), (std::vector<int>{5, 5}));

    pz::vector<std::size_t> sizes;
    // The same question for an unsigned element type, where count and value share the type
    // exactly.
    sizes.insert(sizes.end(), std::size_t(2), std::size_t(9));
    // Replaces the two nines by a single 4; swapped arguments would leave four ones.
    sizes.assign(std::size_t(1), std::size_t(4));
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0], 4u);
}

// ---------------------------------------------------------------------------------------------
// Insertion

TEST_F(VectorInsert, PositionsOutsideTheElementsClampToTheEnds)
{
    // Selects which overload of insert a case runs; each has its own clamping to get right.
    enum Kind { kSingle, kCopies, kRange };
    struct Case {
        const char* name;
        std::ptrdiff_t offset; // from begin()
        Kind kind;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"single before the start", -2, kSingle, {9, 0, 1, 2, 3}},
        {"single past the end", 7, kSingle, {0, 1, 2, 3, 9}},
        {"single in the middle", 2, kSingle, {0, 1, 9, 2, 3}},
        {"copies before the start", -1, kCopies, {9, 9, 0, 1, 2, 3}},
        {"copies past the end", 5, kCopies, {0, 1, 2, 3, 9, 9}},
        {"range before the start", -3, kRange, {7, 8, 0, 1, 2, 3}},
        {"range past the end", 6, kRange, {0, 1, 2, 3, 7, 8}},
        {"range in the middle", 1, kRange, {0, 7, 8, 1, 2, 3}},
    };
    // Stands outside the vector, so these cases test positions only and not overlap with the
    // source.
    const Counted range[] = {Counted(7), Counted(8)};
    // Four elements fill capacity 4, so an insert moves to a new block; with 8 they are shifted
    // inside the old one.
    for (std::size_t capacity : {4u, 8u}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (capacity == 4 ? ", growing" : ", in place"));
            CountedVec v;
            Fill(v, capacity, 4);
            // Taken after Fill, because the block does not exist before.
            Counted* pos = v.begin() + c.offset;
            if (c.kind == kSingle) {
                Counted* at = v.insert(pos, Counted(9));
                // Offset -2 becomes 0 and 7 becomes 4, the old size.
                std::ptrdiff_t index = c.offset < 0 ? 0 : c.offset > 4 ? 4 : c.offset;
                // begin() is read again after the insert, as a growing vector has a new block and
                // the returned pointer must lie in that one.
                EXPECT_EQ(at, v.begin() + index);
            } else if (c.kind == kCopies) {
                v.insert(pos, 2, Counted(9));
            } else {
                v.insert(pos, range, range + 2);
            }
            EXPECT_EQ(Values(v), c.expected);
        }
    }
}

// The argument of an append or insert may be an element of the same vector, growing or not.
TEST_F(VectorInsert, ArgumentFromTheSameVectorSurvivesTheInsert)
{
    struct Case {
        const char* name;
        std::size_t capacity;
        std::function<void(CountedVec&)> op;
        std::vector<int> expected;
    };
    using V = CountedVec;
    // In place, shifting 0 1 2 3 by one puts 1 where v[2] was, so an insert at the front that read
    // its argument afterwards would store 1 and not 2. When growing, the argument lives in the old
    // block and must be read before that goes. An element that is moved from stays in the list as
    // kMoved and travels with its neighbours: moving v[2] to the front leaves the marker at index
    // 3.
    const Case cases[] = {
        {"append the first, growing", 4, [](V& v) { v.push_back(v[0]); }, {0, 1, 2, 3, 0}},
        {"append the last, growing", 4, [](V& v) { v.push_back(v[3]); }, {0, 1, 2, 3, 3}},
        {"append one moved, growing", 4, [](V& v) { v.push_back(std::move(v[1])); }, {0, kMoved, 2, 3, 1}},
        {"emplace one, growing", 4, [](V& v) { v.emplace_back(v[2]); }, {0, 1, 2, 3, 2}},
        {"insert at the front, growing", 4, [](V& v) { v.insert(v.begin(), v[2]); }, {2, 0, 1, 2, 3}},
        {"insert at the front, in place", 8, [](V& v) { v.insert(v.begin(), v[2]); }, {2, 0, 1, 2, 3}},
        {"insert the last at the front, in place", 8, [](V& v) { v.insert(v.begin(), v[3]); }, {3, 0, 1, 2, 3}},
        {"insert the element at pos, in place", 8, [](V& v) { v.insert(v.begin() + 1, v[1]); }, {0, 1, 1, 2, 3}},
        {"insert one before pos, in place", 8, [](V& v) { v.insert(v.begin() + 2, v[0]); }, {0, 1, 0, 2, 3}},
        {"insert one moved, in place", 8, [](V& v) { v.insert(v.begin(), std::move(v[2])); }, {2, 0, 1, kMoved, 3}},
        {"copies of one, growing", 4, [](V& v) { v.insert(v.begin() + 1, 2, v[3]); }, {0, 3, 3, 1, 2, 3}},
        {"copies of one, in place", 8, [](V& v) { v.insert(v.begin() + 1, 3, v[2]); }, {0, 2, 2, 2, 1, 2, 3}},
        {"a range across pos, in place", 8, [](V& v) { v.insert(v.begin() + 2, v.begin() + 1, v.end()); },
         {0, 1, 1, 2, 3, 2, 3}},
        {"a range across pos, growing", 4, [](V& v) { v.insert(v.begin() + 2, v.begin() + 1, v.end()); },
         {0, 1, 1, 2, 3, 2, 3}},
        {"all of it at the front, in place", 8, [](V& v) { v.insert(v.begin(), v.begin(), v.end()); },
         {0, 1, 2, 3, 0, 1, 2, 3}},
        {"all of it at the end, in place", 8, [](V& v) { v.insert(v.end(), v.begin(), v.end()); },
         {0, 1, 2, 3, 0, 1, 2, 3}},
        {"assign copies of one beyond the capacity", 4, [](V& v) { v.assign(6, v[3]); }, {3, 3, 3, 3, 3, 3}},
        {"assign its own tail", 4, [](V& v) { v.assign(v.begin() + 1, v.end()); }, {1, 2, 3}},
        {"n copies of one moved, growing", 4,
         [](V& v) { EXPECT_TRUE(v._realloc_and_insert_n(v.begin() + 2, 2, std::move(v[0]))); },
         {kMoved, 1, 0, 0, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            CountedVec v;
            Fill(v, c.capacity, 4);
            c.op(v);
            EXPECT_EQ(Values(v), c.expected);
        }
        // The vector is gone by now, so anything but zero means an element destroyed twice or not
        // at all.
        EXPECT_EQ(Counted::counts.Alive(), 0);
    }
}

// Of n elements built from one rvalue, only the last takes it by move.
TEST_F(VectorInsert, CopiesFromAnRvalueNeverReadAMovedFromValue)
{
    struct Case {
        std::size_t n;
        bool rvalue;
        std::vector<int> expected;
        // sourceAfter is the value left in the argument: kMoved if it was consumed, otherwise the
        // 7 it began with.
        int copied, moved, sourceAfter;
    };
    // In "1 + 2" the 1 is the move out of the source and the 2 are the old elements going to the
    // new block. For n = 3 two copies are made first and the last element takes the move; moving
    // earlier would give the others an emptied value. For n = 0 the source stays whole.
    const Case cases[] = {
        {3, true, {0, 7, 7, 7, 1}, 2, 1 + 2, kMoved},
        {3, false, {0, 7, 7, 7, 1}, 3, 2, 7},
        {1, true, {0, 7, 1}, 0, 1 + 2, kMoved},
        {0, true, {0, 1}, 0, 2, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "n " << c.n << (c.rvalue ? " from an rvalue" : " from an lvalue"));
        CountedVec v;
        Fill(v, 2, 2);
        Counted source(7);
        // Keeps the filling of v and the building of source out of the counts.
        Counted::Reset();
        bool done = c.rvalue ? v._realloc_and_insert_n(v.begin() + 1, c.n, std::move(source))
                             : v._realloc_and_insert_n(v.begin() + 1, c.n, source);
        ASSERT_TRUE(done);
        EXPECT_EQ(Values(v), c.expected);
        // The added room is max(n, 2): n = 3 gives 5, while n = 1 and n = 0 both give 4. The block
        // is replaced even when nothing is inserted.
        EXPECT_EQ(v.capacity(), 2 + (c.n > 2 ? c.n : 2));
        EXPECT_EQ(Counted::counts.copied, c.copied);
        EXPECT_EQ(Counted::counts.moved, c.moved);
        EXPECT_EQ(source.value(), c.sourceAfter);
    }
}

// ---------------------------------------------------------------------------------------------
// Erasure

TEST_F(VectorErase, RangesClampToTheLiveElements)
{
    struct Case {
        const char* name;
        std::ptrdiff_t first, last; // from begin(); first == last + 100 marks a single erase at first
        std::ptrdiff_t result;      // index of the returned element, -1 for null
        std::vector<int> expected;
    };
    // Larger than the span of any range in the table, so it cannot be mistaken for one.
    constexpr std::ptrdiff_t kOne = 100;
    // The range -2 to 2 is cut to 0 to 2, removes the first two elements and returns index 0. One
    // that lies wholly outside removes nothing and returns null, but an empty one inside returns
    // its own position, 2. Where the tail is erased, the index returned is the new end.
    const Case cases[] = {
        {"inside", 1, 3, 1, {0, 3, 4, 5}},
        {"partly before", -2, 2, 0, {2, 3, 4, 5}},
        {"partly after", 4, 9, 4, {0, 1, 2, 3}},
        {"around all of it", -1, 8, 0, {}},
        {"wholly before", -4, -1, -1, {0, 1, 2, 3, 4, 5}},
        {"wholly after", 6, 9, -1, {0, 1, 2, 3, 4, 5}},
        {"empty inside", 2, 2, 2, {0, 1, 2, 3, 4, 5}},
        {"one at the front", 0, kOne, 0, {1, 2, 3, 4, 5}},
        {"the last one", 5, 5 + kOne, 5, {0, 1, 2, 3, 4}},
        {"one before the start", -1, -1 + kOne, -1, {0, 1, 2, 3, 4, 5}},
        {"one at the end", 6, 6 + kOne, -1, {0, 1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountedVec v;
        Fill(v, 6, 6);
        // Stays usable after the erase, because erasing keeps the block; the results are compared
        // against it.
        Counted* begin = v.begin();
        // A case whose last is first + kOne calls the overload for one element; the others pass
        // both ends.
        Counted* r = c.last == c.first + kOne ? v.erase(begin + c.first) : v.erase(begin + c.first, begin + c.last);
        EXPECT_EQ(r, c.result < 0 ? nullptr : begin + c.result);
        EXPECT_EQ(Values(v), c.expected);
        EXPECT_EQ(v.capacity(), 6u);
        // Shows that the slots behind the new end were destroyed and not just left out of the
        // size.
        EXPECT_EQ(Counted::counts.Alive(), static_cast<int>(c.expected.size()));
    }
}

// ---------------------------------------------------------------------------------------------
// How elements are built, relocated and destroyed

TEST_F(VectorRelocation, EachOperationBuildsMovesAndDestroysExactly)
{
    // Built anew for each case, since an operation may move from x. The arguments live outside the
    // vector, so none of them aliases an element.
    struct Scene {
        CountedVec v;
        Counted x{9};
        Counted src[2] = {Counted(7), Counted(8)};
    };
    struct Case {
        const char* name;
        std::size_t capacity, size;
        std::function<void(Scene&)> op;
        Counts expected; // constructed, copied, moved, copy-assigned, move-assigned, destroyed
    };
    // In place, one insert at index 1 of four elements builds a new last slot, moves three
    // elements up by assignment and assigns the argument: 1 constructed, 3 move-assigned, 1
    // copy-assigned. On a full vector a single insert moves the four old elements, whereas a range
    // or n copies copy them too: 4 + 2 = 6. Erasing at index 1 moves two elements down and
    // destroys the last slot.
    const Case cases[] = {
        {"append on full moves the old ones", 4, 4, [](Scene& s) { s.v.push_back(s.x); }, {0, 1, 4, 0, 0, 4}},
        {"append an rvalue on full", 4, 4, [](Scene& s) { s.v.push_back(std::move(s.x)); }, {0, 0, 5, 0, 0, 4}},
        {"emplace on full builds in place", 4, 4, [](Scene& s) { s.v.emplace_back(5); }, {1, 0, 4, 0, 0, 4}},
        {"append with room", 8, 4, [](Scene& s) { s.v.push_back(s.x); }, {0, 1, 0, 0, 0, 0}},
        {"reserve moves", 4, 3, [](Scene& s) { s.v.reserve(6); }, {0, 0, 3, 0, 0, 3}},
        {"truncate moves", 8, 3, [](Scene& s) { s.v.truncate(4); }, {0, 0, 3, 0, 0, 3}},
        {"a range on full copies everything", 4, 4, [](Scene& s) { s.v.insert(s.v.begin() + 2, s.src, s.src + 2); },
         {0, 6, 0, 0, 0, 4}},
        {"copies on full copy everything", 4, 4, [](Scene& s) { s.v.insert(s.v.begin() + 2, 2, s.x); },
         {0, 6, 0, 0, 0, 4}},
        {"one insert on full moves", 4, 4, [](Scene& s) { s.v.insert(s.v.begin() + 1, s.x); }, {0, 1, 4, 0, 0, 4}},
        {"one insert in place shifts by assignment", 8, 4, [](Scene& s) { s.v.insert(s.v.begin() + 1, s.x); },
         {1, 0, 0, 1, 3, 0}},
        {"one rvalue insert in place", 8, 4, [](Scene& s) { s.v.insert(s.v.begin() + 1, std::move(s.x)); },
         {1, 0, 0, 0, 4, 0}},
        {"a range in place", 8, 4, [](Scene& s) { s.v.insert(s.v.begin() + 1, s.src, s.src + 2); },
         {2, 0, 0, 2, 3, 0}},
        {"n copies of an rvalue, growing", 2, 2,
         [](Scene& s) { s.v._realloc_and_insert_n(s.v.begin() + 1, 3, std::move(s.x)); }, {0, 2, 3, 0, 0, 2}},
        {"erase one", 4, 4, [](Scene& s) { s.v.erase(s.v.begin() + 1); }, {0, 0, 0, 0, 2, 1}},
        {"erase a range", 4, 4, [](Scene& s) { s.v.erase(s.v.begin() + 1, s.v.begin() + 3); }, {0, 0, 0, 0, 1, 2}},
        {"resize up value-initialises", 8, 2, [](Scene& s) { s.v.resize(5); }, {3, 0, 0, 0, 0, 0}},
        {"resize down destroys", 4, 4, [](Scene& s) { s.v.resize(1); }, {0, 0, 0, 0, 0, 3}},
        {"assign into room", 8, 1, [](Scene& s) { s.v.assign(s.src, s.src + 2); }, {0, 1, 0, 1, 0, 0}},
        {"assign a shorter range", 4, 4, [](Scene& s) { s.v.assign(s.src, s.src + 2); }, {0, 0, 0, 2, 0, 2}},
        {"assign beyond the capacity", 2, 2, [](Scene& s) { s.v.assign(3, s.x); }, {0, 3, 0, 0, 0, 2}},
        {"clear", 4, 4, [](Scene& s) { s.v.clear(); }, {0, 0, 0, 0, 0, 4}},
        {"copy construction", 8, 3, [](Scene& s) { CountedVec copy(s.v); }, {0, 3, 0, 0, 0, 3}},
        {"move construction touches no element", 4, 4, [](Scene& s) { CountedVec taken(std::move(s.v)); },
         {0, 0, 0, 0, 0, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        Fill(s.v, c.capacity, c.size);
        // The scene and its filling have raised the counters, and only the operation is to be
        // measured.
        Counted::Reset();
        c.op(s);
        // Read while the scene is still alive, so its own destruction is not part of the numbers.
        EXPECT_EQ(Describe(Counted::counts), Describe(c.expected));
    }
}

// Records the address of every destroyed object.
struct Tracer {
    // Shared by all tracers, because a destroyed object cannot be asked any more.
    static std::vector<std::uintptr_t> destroyed;
    Tracer(int v = 0) : value(v) {}
    // Declaring a destructor keeps the compiler from adding the moves by itself, so copies and
    // moves are all asked for by name.
    Tracer(const Tracer&) = default;
    Tracer(Tracer&&) = default;
    Tracer& operator=(const Tracer&) = default;
    Tracer& operator=(Tracer&&) = default;
    // Kept as an integer, which can still be stored and compared once the object is gone.
    ~Tracer() { destroyed.push_back(reinterpret_cast<std::uintptr_t>(this)); }
    int value;
};
std::vector<std::uintptr_t> Tracer::destroyed;

TEST_F(VectorRelocation, DestroysInForwardOrder)
{
    using TV = pz::vector<Tracer>;
    struct Case {
        const char* name;
        std::size_t capacity;
        // Takes the pointer by reference, so the destructor case can delete the vector and set the
        // caller's pointer to null.
        std::function<void(TV*&)> op; // may delete the vector
        // How many entries at the start of the record belong to the operation; later ones may come
        // from temporaries or from the final delete.
        std::size_t destroyed;
    };
    const Case cases[] = {
        {"destructor", 5, [](TV*& v) { delete v; v = nullptr; }, 5},
        {"clear", 5, [](TV*& v) { v->clear(); }, 5},
        {"resize down", 5, [](TV*& v) { v->resize(1); }, 4},
        {"erase a range", 5, [](TV*& v) { v->erase(v->begin() + 1, v->begin() + 4); }, 3},
        {"growth", 5, [](TV*& v) { v->emplace_back(9); }, 5},
        {"truncate", 5, [](TV*& v) { v->truncate(0); }, 5},
        {"assign beyond the capacity", 5, [](TV*& v) { v->assign(std::size_t(8), Tracer(1)); }, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TV* v = new TV;
        Fill(*v, c.capacity, c.capacity);
        // The temporaries used by Fill have left their addresses in the record.
        Tracer::destroyed.clear();
        c.op(v);
        // Has no effect in the destructor case, where the pointer is already null. Elsewhere it
        // appends the remaining elements behind those being checked.
        delete v;
        ASSERT_GE(Tracer::destroyed.size(), c.destroyed);
        std::vector<std::uintptr_t> during(Tracer::destroyed.begin(), Tracer::destroyed.begin() + c.destroyed);
        // Elements lie in one block, so strictly rising addresses mean front to back. An address
        // recorded twice fails as well.
        for (std::size_t i = 1; i < during.size(); ++i)
            EXPECT_LT(during[i - 1], during[i]) << "at " << i;
    }
}

// ---------------------------------------------------------------------------------------------
// Vectors of vectors

TEST_F(VectorNested, InnerVectorsMoveWithoutTouchingTheirElements)
{
    static_assert(std::is_nothrow_move_constructible<CountedVec>::value, "relocation cannot fail");
    pz::vector<CountedVec> outer;
    // Where the elements of each inner vector live. A move hands this address on, while a copy
    // would give another one.
    std::vector<const Counted*> blocks;
    for (int i = 0; i < 5; ++i) {
        outer.emplace_back();
        Fill(outer.back(), 3, 3);
        blocks.push_back(outer.back().data());
    }
    // Raised by hand, to see whether the flag follows its vector through growth, truncate and
    // erase.
    outer[0].set_alloc_failed(true);
    Counted::Reset();
    // Brings the outer vector to 45 elements and through several growths, each of which relocates
    // the five filled ones.
    for (int i = 0; i < 40; ++i)
        outer.emplace_back();
    // Capacity is above 45 by now, so this relocates everything once more into an exact block.
    outer.truncate(45);
    // Closes the gap by move assignment, and the inner vector that drops out destroys its three
    // elements.
    outer.erase(outer.begin() + 1);
    blocks.erase(blocks.begin() + 1);

    for (std::size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(outer[i].data(), blocks[i]) << i;
        EXPECT_EQ(outer[i].capacity(), 3u);
    }
    EXPECT_TRUE(outer[0].is_alloc_failed()) << "the flag moves with its vector";
    // Those three destructions are the only work on Counted since the reset; relocating the outer
    // elements built, copied and moved none.
    EXPECT_EQ(Describe(Counted::counts), Describe(Counts{0, 0, 0, 0, 0, 3}));
}

TEST_F(VectorNested, MoveTakesAllFourMembersAndLeavesAnEmptySource)
{
    long before = Mem()->GetCurrentAllocSize();
    {
        IntVec a;
        Fill(a, 4, 3);
        a.set_alloc_failed(true);
        const int* block = a.data();

        IntVec b(std::move(a));
        EXPECT_EQ(b.data(), block);
        EXPECT_EQ(b.size(), 3u);
        EXPECT_EQ(b.capacity(), 4u);
        EXPECT_TRUE(b.is_alloc_failed());
        EXPECT_EQ(a.data(), nullptr);
        EXPECT_EQ(a.size(), 0u);
        EXPECT_EQ(a.capacity(), 0u);
        // The flag is handed over too, so the source is left like a new vector and not as a failed
        // one.
        EXPECT_FALSE(a.is_alloc_failed());

        // Assignment gives up the target's own block.
        IntVec c;
        Fill(c, 8, 8);
        // The eight integers c held must be freed here; the total compared at the end would show
        // them otherwise.
        c = std::move(b);
        EXPECT_EQ(c.data(), block);
        EXPECT_TRUE(c.is_alloc_failed());
        EXPECT_EQ(b.data(), nullptr);
        EXPECT_FALSE(b.is_alloc_failed());
        EXPECT_EQ(Values(c), (std::vector<int>{0, 1, 2}));
    }
    EXPECT_EQ(Mem()->GetCurrentAllocSize(), before);
}

// ---------------------------------------------------------------------------------------------
// Copies of whole vectors

TEST_F(VectorCopy, CopiesAllocateExactlyTheSize)
{
    IntVec a;
    Fill(a, 8, 5);
    a.set_alloc_failed(true);
    IntVec copy(a);
    EXPECT_NE(copy.data(), a.data());
    // Follows the five elements and not the source's capacity of 8.
    EXPECT_EQ(copy.capacity(), 5u);
    EXPECT_EQ(BlockBytes(copy), 5 * sizeof(int));
    EXPECT_EQ(Values(copy), Values(a));
    EXPECT_FALSE(copy.is_alloc_failed()) << "the flag tells of the copy's own request";

    IntVec empty;
    IntVec emptyCopy(empty);
    // Nothing to copy, so no block is requested.
    EXPECT_EQ(emptyCopy.data(), nullptr);

    IntVec roomy;
    Fill(roomy, 8, 1);
    const int* block = roomy.data();
    roomy = a;
    // Five elements fit into eight slots, so assignment reuses the block.
    EXPECT_EQ(roomy.data(), block);
    EXPECT_EQ(roomy.capacity(), 8u);
    EXPECT_EQ(Values(roomy), Values(a));

    IntVec small;
    Fill(small, 2, 2);
    small = a;
    // Too small a target gets exactly 5; the doubling used for appends does not apply.
    EXPECT_EQ(small.capacity(), 5u);
    EXPECT_EQ(Values(small), Values(a));

    // A const reference to the same object selects the copy assignment. Giving up the old elements
    // before reading the source would lose them.
    const IntVec& self = small;
    small = self;
    EXPECT_EQ(Values(small), Values(a));
}

// ---------------------------------------------------------------------------------------------
// Failure

TEST_F(VectorFailure, GrowthThatFailsChangesNothing)
{
    struct Scene {
        CountedVec v;
        Counted x{9};
        Counted src[2] = {Counted(7), Counted(8)};
    };
    struct Case {
        const char* name;
        std::function<void(Scene&)> op;
    };
    // Each operation needs more than the four slots there are, so each has to ask the heap. A
    // single insert that fails returns its position, and one past the end returns end() after
    // clamping.
    const Case cases[] = {
        {"push_back", [](Scene& s) { s.v.push_back(s.x); }},
        {"push_back of an rvalue", [](Scene& s) { s.v.push_back(std::move(s.x)); }},
        {"push_back()", [](Scene& s) { s.v.push_back(); }},
        {"emplace_back", [](Scene& s) { s.v.emplace_back(5); }},
        {"single insert", [](Scene& s) { EXPECT_EQ(s.v.insert(s.v.begin() + 1, s.x), s.v.begin() + 1); }},
        {"single insert past the end",
         [](Scene& s) { EXPECT_EQ(s.v.insert(s.v.end() + 2, std::move(s.x)), s.v.end()); }},
        {"range insert", [](Scene& s) { s.v.insert(s.v.begin(), s.src, s.src + 2); }},
        {"copies insert", [](Scene& s) { s.v.insert(s.v.begin(), 3, s.x); }},
        {"reserve", [](Scene& s) { s.v.reserve(5); }},
        {"resize", [](Scene& s) { s.v.resize(6); }},
        {"_realloc", [](Scene& s) { EXPECT_FALSE(s.v._realloc(5)); }},
        {"_realloc_and_insert_n",
         [](Scene& s) { EXPECT_FALSE(s.v._realloc_and_insert_n(s.v.begin(), 2, std::move(s.x))); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        Fill(s.v, 4, 4);
        // Remembered to show that the old block is kept and not replaced by an equal one.
        const Counted* block = s.v.data();
        Counted::Reset();
        {
            ScopedHeapFaults faults(ScopedHeapFaults::Kth(1));
            c.op(s);
            // Exactly one refusal: a failed operation does not ask again by itself.
            EXPECT_EQ(faults.Refused(), 1u);
        }
        EXPECT_TRUE(s.v.is_alloc_failed());
        EXPECT_EQ(s.v.data(), block);
        EXPECT_EQ(s.v.capacity(), 4u);
        EXPECT_EQ(Values(s.v), (std::vector<int>{0, 1, 2, 3}));
        EXPECT_EQ(s.x.value(), 9) << "the argument is not consumed";
        // Counted from the reset, so zero means that whatever the operation built was destroyed
        // again and no old element was lost.
        EXPECT_EQ(Counted::counts.Alive(), 0);
        // An assignment would mean that elements had been shifted before the block was certain.
        EXPECT_EQ(Counted::counts.copyAssigned + Counted::counts.moveAssigned, 0);

        // The vector is still full, so this append has to grow, and now the heap allows it.
        s.v.push_back(s.x);
        EXPECT_FALSE(s.v.is_alloc_failed()) << "the next good growth clears the flag";
        EXPECT_EQ(s.v.size(), 5u);
    }
}

TEST_F(VectorFailure, OperationsThatGiveUpTheirBlock)
{
    // Held by pointer so that the refusals can start and stop between statements without a nested
    // scope around the objects under test. Each refuseNext is followed by allow before the checks.
    ScopedHeapFaults* faults = nullptr;
    auto refuseNext = [&] { faults = new ScopedHeapFaults(ScopedHeapFaults::Kth(1)); };
    auto allow = [&] {
        delete faults;
        faults = nullptr;
    };

    // _assign that cannot have its block leaves the vector empty without storage.
    CountedVec v;
    Fill(v, 2, 2);
    refuseNext();
    // Three do not fit in two. Unlike growth, assign does not keep the old contents when the
    // request fails, so both the elements and the block are gone.
    v.assign(3, Counted(5));
    allow();
    EXPECT_EQ(v.data(), nullptr);
    EXPECT_EQ(v.capacity(), 0u);
    EXPECT_TRUE(v.is_alloc_failed());
    EXPECT_EQ(Counted::counts.Alive(), 0);

    // truncate keeps the old block, with the size already cut.
    Fill(v, 8, 4);
    const Counted* block = v.data();
    refuseNext();
    // The size is cut from 4 to 2 before the smaller block is requested. When that is refused, the
    // two elements stay in the old block of 8.
    v.truncate(2);
    allow();
    EXPECT_EQ(v.data(), block);
    EXPECT_EQ(v.capacity(), 8u);
    EXPECT_EQ(Values(v), (std::vector<int>{0, 1}));
    EXPECT_TRUE(v.is_alloc_failed());

    // A copy that cannot have its block is empty and says so; the source is untouched.
    v.set_alloc_failed(false);
    refuseNext();
    CountedVec copy(v);
    allow();
    EXPECT_EQ(copy.data(), nullptr);
    EXPECT_TRUE(copy.is_alloc_failed());
    // The failure belongs to the copy; the flag was cleared above so that this can be told.
    EXPECT_FALSE(v.is_alloc_failed());

    CountedVec target;
    Fill(target, 1, 1);
    refuseNext();
    // The single slot cannot hold two elements, so a new block is needed. The old one is not kept
    // on failure.
    target = v;
    allow();
    EXPECT_EQ(target.data(), nullptr);
    EXPECT_TRUE(target.is_alloc_failed());

    // _malloc on a vector without storage.
    CountedVec fresh;
    refuseNext();
    // Reports the failure both by its answer and by the flag.
    EXPECT_FALSE(fresh._malloc(3));
    allow();
    EXPECT_EQ(fresh.data(), nullptr);
    EXPECT_TRUE(fresh.is_alloc_failed());
}

// A count whose byte size does not fit a size_t fails like an exhausted heap, without a request.
TEST_F(VectorFailure, CountsBeyondTheAddressSpaceFail)
{
    IntVec v;
    Fill(v, 4, 4);
    // Any request would be refused, and counted.
    ScopedHeapFaults watch(ScopedHeapFaults::Kth(1));
    // With ints of four bytes the byte count would wrap round to a small or merely wrong number,
    // so the count has to be checked before the multiplication.
    v.reserve(~std::size_t(0));
    EXPECT_TRUE(v.is_alloc_failed());
    // Cleared before each further attempt, so that the next one has to raise it itself.
    v.set_alloc_failed(false);
    v.resize(~std::size_t(0) / 2);
    EXPECT_TRUE(v.is_alloc_failed());
    v.set_alloc_failed(false);
    // Here the sum of elements overflows as well: 4 plus the largest size_t less 2 wraps to 1,
    // which would look as if it fitted into the four slots.
    v.insert(v.begin(), ~std::size_t(0) - 2, 1);
    EXPECT_TRUE(v.is_alloc_failed());
    // The watch would have refused and counted a request, so zero shows that none reached the
    // heap.
    EXPECT_EQ(watch.Refused(), 0u);
    EXPECT_EQ(v.capacity(), 4u);
    EXPECT_EQ(Values(v), (std::vector<int>{0, 1, 2, 3}));
}

// A heap that refuses large blocks stops the growth at the last capacity it gave.
TEST_F(VectorFailure, AppendsStopWhereTheHeapStops)
{
    IntVec v;
    {
        // With ints of four bytes, 512 elements take 2048 bytes and pass, while the next step to
        // 1024 takes 4096 and is refused.
        ScopedHeapFaults faults(ScopedHeapFaults::AtLeast(4096));
        for (int i = 0; i < 600; ++i)
            v.push_back(i);
        // Appends 513 to 600 find the vector full and each tries to grow again, so 88 requests are
        // refused. An earlier failure does not stop later attempts.
        EXPECT_EQ(faults.Refused(), 600u - 512u);
    }
    EXPECT_EQ(v.size(), 512u);
    EXPECT_EQ(v.capacity(), 512u);
    EXPECT_EQ(v[511], 511);
    EXPECT_TRUE(v.is_alloc_failed());
    // The limit is lifted, so the same step from 512 to 1024 succeeds and clears the flag.
    v.push_back(512);
    EXPECT_EQ(v.capacity(), 1024u);
    EXPECT_FALSE(v.is_alloc_failed());
}

// _malloc on a vector that has storage logs, then carries on with a fresh block and drops the
// old contents, so that nothing leaks.
TEST_F(VectorFailure, MallocWithStorageAssertsAndStartsAfresh)
{
    long before = Mem()->GetCurrentAllocSize();
    {
        qortest::ScopedCaptureLog log;
        CountedVec v;
        // Without storage the call is legitimate and must not log.
        EXPECT_TRUE(v._malloc(3));
        EXPECT_TRUE(log.Matching("_first == nullptr").empty());
        Fill(v, 3, 3);

        EXPECT_TRUE(v._malloc(2));
        // The text searched for includes the source position, so it has to match what the header's
        // assertion reports, character for character.
        auto lines = log.Matching("_first == nullptr ( Platform/Include/Platform/STL/stl_vector:640 )");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].text.find("<RUNTIME ASSERTION>"), std::string::npos);
        EXPECT_NE(lines[0].text.find("_malloc>"), std::string::npos);
        // Two slots were asked for, but the old capacity counts as the step: max(2, min(3, 1000))
        // = 3.
        EXPECT_EQ(v.capacity(), 3u) << "max(n, min(capacity, 1000))";
        EXPECT_EQ(v.size(), 0u);
        // The three old elements are destroyed and the fresh block holds none yet.
        EXPECT_EQ(Counted::counts.Alive(), 0);
    }
    // Both blocks have been returned, the one replaced by the second _malloc included.
    EXPECT_EQ(Mem()->GetCurrentAllocSize(), before);
}

// ---------------------------------------------------------------------------------------------
// Other allocators

TEST_F(VectorGrowth, ArenaVectorGrowsLikeAHeapOne)
{
    // Declared before the vector, so it is destroyed after it and the vector's storage stays valid
    // throughout.
    pz::BlockAllocMgr::PAllocator arena(false);
    pz::allocator<pz::_ptr_provider_block_p> alloc;
    // Ties the allocator to this arena; it has to be set before the vector is constructed from it.
    alloc._allocator = &arena;
    pz::vector<int, pz::allocator<pz::_ptr_provider_block_p>> v(alloc);
    for (int i = 0; i < 1100; ++i)
        v.push_back(i);
    // 1100 elements pass the step at 1024, so the capacity is 1024 + 1000 as with the heap.
    EXPECT_EQ(v.capacity(), 2024u);
    EXPECT_EQ(v[1099], 1099);
    // Taken before the vector gives its block back, for comparison after truncate(0).
    unsigned long used = arena.GetTotalAllocSize();
    v.truncate(0);
    EXPECT_EQ(arena.GetTotalAllocSize(), used) << "an arena frees nothing per block";
}

} // namespace

} // namespace Vector_test
} // namespace
