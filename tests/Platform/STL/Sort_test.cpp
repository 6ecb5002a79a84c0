/*
 * Checks pz::sort and pz::hsort against std::sort, against an unguarded reference sort and against
 * each other, then the small search and move algorithms. Input and Records build the data from
 * fixed seeds, so a repeated call gives the same sequence and a failure can be repeated.
 * Comparators that count their calls bound the work done, and records tagged with their first
 * position show what happens to equal keys. For comparators that do not order the values, the
 * tests ask only that the sort stays in its range and loses no element.
 */
#include <Platform/STL/stl_algo.h>
#include <Platform/STL/stl_deque.h>
#include "support/PlatformFixture.h"
#include "support/UnguardedIntroSort.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {
namespace Sort_test {

namespace {

struct CountingLess {
    // A pointer, so that copies of the comparator made inside a sort all add to the caller's
    // counter.
    long* calls;
    bool operator()(int a, int b) const
    {
        ++*calls;
        return a < b;
    }
};

std::vector<int> Killer(int n)
{
    // Median-of-three killer: every partition peels off two elements.
    std::vector<int> a(n);
    // For n = 8, k is 4 and the loop gives 1 5 3 7 2 4 6 8. With an odd n the last element is not
    // written and stays 0.
    int k = n / 2;
    for (int i = 1; i <= k; ++i) {
        a[i - 1] = (i % 2) ? i : k + i - 1;
        a[k + i - 1] = 2 * i;
    }
    return a;
}

std::vector<int> Input(const char* shape, int n)
{
    std::vector<int> a(n);
    // Built afresh in each call with a fixed seed: the tests call this twice for the expected and
    // the sorted sequence and need the same numbers both times.
    std::mt19937 rng(3);
    // The ascending run is what "sorted" means; a shape name not matched below gets it too.
    for (int i = 0; i < n; ++i)
        a[i] = i;
    std::string s = shape;
    if (s == "reversed")
        std::reverse(a.begin(), a.end());
    else if (s == "random")
        for (int& x : a)
            x = static_cast<int>(rng() % 1000);
    else if (s == "equal")
        std::fill(a.begin(), a.end(), 4);
    else if (s == "killer")
        a = Killer(n);
    return a;
}

TEST(SortOrder, BothSortsOrderEveryShapeAndSizeInNLogN)
{
    const char* shapes[] = {"sorted", "reversed", "random", "equal", "killer"};
    const int sizes[] = {0, 1, 2, 16, 17, 100, 10000};
    for (const char* shape : shapes)
        for (int n : sizes) {
            std::vector<int> want = Input(shape, n);
            std::sort(want.begin(), want.end());
            long calls = 0;
            std::vector<int> a = Input(shape, n);
            pz::sort(a.data(), a.data() + n, CountingLess{&calls});
            EXPECT_EQ(a, want) << "sort " << shape << " " << n;
            // Adding 2 keeps the logarithm defined at n = 0, and the 64 leaves room for small
            // sizes, where the product is near or at zero. For n = 10000 the bound is about
            // 531,600 calls, while a quadratic sort would need tens of millions.
            double bound = 4.0 * n * std::log2(n + 2.0) + 64;
            EXPECT_LT(calls, bound) << "sort " << shape << " " << n;
            calls = 0;
            a = Input(shape, n);
            pz::hsort(a.data(), a.data() + n, CountingLess{&calls});
            EXPECT_EQ(a, want) << "hsort " << shape << " " << n;
            EXPECT_LT(calls, bound) << "hsort " << shape << " " << n;
        }
}

TEST(SortOrder, HeapSortOfTwoMakesOneComparison)
{
    for (auto pair : {std::vector<int>{1, 2}, std::vector<int>{2, 1}}) {
        long calls = 0;
        pz::hsort(pair.data(), pair.data() + 2, CountingLess{&calls});
        // One comparison settles two elements, whichever way round they start; a second would be
        // wasted work.
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(pair, (std::vector<int>{1, 2}));
    }
}

TEST(SortOrder, GreaterGivesDescendingOrder)
{
    std::vector<int> a = Input("random", 500), b = a;
    pz::sort(a.data(), a.data() + a.size(), pz::greater<int>());
    pz::hsort(b.data(), b.data() + b.size(), [](int x, int y) { return x > y; });
    // Read from the back, a descending sequence is ascending.
    EXPECT_TRUE(std::is_sorted(a.rbegin(), a.rend()));
    // Equal ints cannot be told apart, so two correct sorts must agree here even though neither
    // has to be stable.
    EXPECT_EQ(a, b);
}

// Keys with many duplicates, tagged by their first position, so that the order of equal keys
// shows; compared by key only.
struct Rec {
    int key, tag;
    bool operator==(const Rec& o) const { return key == o.key && tag == o.tag; }
};

std::vector<Rec> Records(const char* shape, int n)
{
    std::vector<int> keys = Input(shape, n);
    std::mt19937 rng(11);
    std::vector<Rec> r(n);
    // Random keys are drawn again from 0 to n / 4, so that about four records share each: 1000
    // records get at most 251 different keys. The + 1 avoids a remainder by zero when n is below
    // 4.
    for (int i = 0; i < n; ++i)
        r[i] = {std::string(shape) == "random" ? static_cast<int>(rng() % (n / 4 + 1)) : keys[i], i};
    return r;
}

// For a strict weak ordering the bounded sort is the sort it was: the same order, equal keys
// included, after the same comparisons.
TEST(SortBounds, StrictWeakOrderingsKeepTheOrderAndTheComparisonsOfTheUnboundedSort)
{
    const char* shapes[] = {"random", "sorted", "reversed", "equal", "killer"};
    const int sizes[] = {0, 1, 2, 16, 17, 1000, 100000};
    for (const char* shape : shapes)
        for (int n : sizes) {
            long calls = 0, refCalls = 0;
            // Makes a comparator bound to the counter it is given, so that each of the two sorts
            // counts for itself.
            auto byKey = [](long* c) {
                return [c](const Rec& a, const Rec& b) {
                    ++*c;
                    return a.key < b.key;
                };
            };
            std::vector<Rec> got = Records(shape, n), want = got;
            pz::sort(got.data(), got.data() + n, byKey(&calls));
            qortest::unguarded_sort::sort(want.data(), want.data() + n, byKey(&refCalls));
            // Compares tags as well as keys, so equal keys left in another order fail here even
            // when the keys alone are sorted.
            EXPECT_TRUE(got == want) << shape << " " << n;
            EXPECT_EQ(calls, refCalls) << shape << " " << n;
        }
}

// Comparators that are no strict weak ordering: each sort returns, touches only its range and
// keeps the range's elements. A range on the heap with no room around it shows a read outside
// under AddressSanitizer; one inside a larger buffer shows a read of its canaries by their
// addresses and a write in their values.
using Cmp = std::function<bool(const double&, const double&)>;
using Sorter = void (*)(double*, double*, const Cmp&);

// These three wrappers give the sorts one signature, so that a table of plain function pointers
// can hold them.
void IntroSort(double* f, double* l, const Cmp& c) { pz::sort(f, l, c); }
void HeapSort(double* f, double* l, const Cmp& c) { pz::hsort(f, l, c); }
// The end is passed as the middle too, so the partial sort covers the whole range and this path is
// run directly on each input.
void HeapFallback(double* f, double* l, const Cmp& c) { pz::__partial_sort(f, l, l, static_cast<double*>(nullptr), c); }

std::vector<std::vector<double>> NonOrderingInputs()
{
    std::vector<std::vector<double>> inputs;
    std::mt19937 rng(17);
    for (int n : {0, 1, 2, 16, 17, 1000, 10000})
        for (const char* shape : {"random", "sorted", "reversed", "equal"}) {
            std::vector<double> v;
            // Halves keep unequal values at least 0.5 apart, far more than the tolerance, so the
            // tolerance comparator acts as an ordinary less-than on these inputs.
            for (int x : Input(shape, n))
                v.push_back(x * 0.5);
            inputs.push_back(v);
        }
    // Near-ties: 10^4 values, each within the tolerance of many others, over spans of a few
    // tolerances up to many.
    for (double span : {2e-5, 5e-5, 1e-4, 1e-3, 1e-2}) {
        std::uniform_real_distribution<double> u(1.0, 1.0 + span);
        std::vector<double> v(10000);
        for (double& x : v)
            x = u(rng);
        inputs.push_back(v);
    }
    // Steps of 0.6 tolerances: the partition leaves the least value first in the second piece,
    // past every element of the first, which all lie more than a tolerance above it.
    std::vector<double> steps;
    // Neighbouring levels differ by 0.6e-5 and count as equal, but levels two apart differ by
    // 1.2e-5 and are ordered. So 0 ties with 1 and 1 with 2, yet 0 is less than 2, and ties do not
    // carry over.
    for (int level : {1, 0, 5, 5, 2, 2, 4, 5, 2, 3, 5, 2, 5, 3, 5, 4, 2, 3, 3, 2})
        steps.push_back(1.0 + level * 0.6e-5);
    inputs.push_back(steps);
    return inputs;
}

TEST(SortBounds, NonOrderingsLeaveTheSortInsideItsRangeWithItsElements)
{
    std::mt19937 answers(23);
    // Each breaks another rule: "a <= b" calls an element less than its equal, "random" may
    // contradict itself on the same pair, and "tolerance" has ties that do not carry over.
    const struct {
        const char* name;
        Cmp cmp;
    } comparators[] = {
        {"a <= b", [](const double& a, const double& b) { return a <= b; }},
        {"random", [&answers](const double&, const double&) { return (answers() & 1) != 0; }},
        {"tolerance", [](const double& a, const double& b) { return std::fabs(a - b) < 1e-5 ? false : a < b; }},
    };
    const struct {
        const char* name;
        Sorter sort;
    } sorters[] = {{"sort", IntroSort}, {"hsort", HeapSort}, {"heap fallback", HeapFallback}};
    constexpr int kCanaries = 8;
    const std::vector<std::vector<double>> inputs = NonOrderingInputs();
    for (const auto& c : comparators)
        for (const auto& s : sorters)
            for (std::size_t k = 0; k < inputs.size(); ++k) {
                const std::vector<double>& in = inputs[k];
                const std::size_t n = in.size();
                std::vector<double> want = in;
                // No particular order can be expected from such comparators, so both sides are put
                // in order with the normal less-than and compared as collections of values.
                std::sort(want.begin(), want.end());

                // Exactly n elements, with no slack that could hide a step outside; for n = 0 this
                // is still a valid pointer to an empty range.
                std::unique_ptr<double[]> exact(new double[n]);
                std::copy(in.begin(), in.end(), exact.get());
                s.sort(exact.get(), exact.get() + n, c.cmp);
                std::vector<double> got(exact.get(), exact.get() + n);
                std::sort(got.begin(), got.end());
                ASSERT_EQ(got, want) << c.name << " " << s.name << " input " << k;

                // Canaries that a scan running out would pass (huge on the left, tiny on the
                // right for less-than answers) and, beyond them, ones that stop it.
                std::vector<double> buffer(n + 2 * kCanaries);
                // Counts outward from the range: i = 0 fills buffer[7] and buffer[8 + n], its two
                // direct neighbours.
                for (int i = 0; i < kCanaries; ++i) {
                    buffer[kCanaries - 1 - i] = (i % 2 == 0 ? 1e300 : -1e300);
                    buffer[kCanaries + n + i] = (i % 2 == 0 ? -1e300 : 1e300);
                }
                // Copied before the input goes in; only the canary places are compared later, so
                // the zeros in the middle do not matter.
                const std::vector<double> fence = buffer;
                std::copy(in.begin(), in.end(), buffer.begin() + kCanaries);
                const double *first = buffer.data() + kCanaries, *last = first + n;
                long canaryReads = 0;
                // Works on addresses, which is why Cmp takes references. A pivot that the sort has
                // copied to a variable of its own lies outside the buffer and is rightly not
                // counted.
                auto inCanaries = [&](const double& x) {
                    return (&x >= buffer.data() && &x < first) || (&x >= last && &x < buffer.data() + buffer.size());
                };
                s.sort(buffer.data() + kCanaries, buffer.data() + kCanaries + n,
                       [&](const double& a, const double& b) {
                           canaryReads += inCanaries(a) || inCanaries(b);
                           return c.cmp(a, b);
                       });
                ASSERT_EQ(canaryReads, 0) << c.name << " " << s.name << " input " << k;
                for (int i = 0; i < kCanaries; ++i) {
                    ASSERT_EQ(buffer[i], fence[i]) << c.name << " " << s.name << " input " << k;
                    ASSERT_EQ(buffer[kCanaries + n + i], fence[kCanaries + n + i])
                        << c.name << " " << s.name << " input " << k;
                }
                got.assign(buffer.begin() + kCanaries, buffer.begin() + kCanaries + n);
                std::sort(got.begin(), got.end());
                ASSERT_EQ(got, want) << c.name << " " << s.name << " input " << k;
            }
}

class DequeSort : public qortest::PlatformTest {};

// Pairs ordered by key only, so that an unstable sort's order is visible and must match.
struct Item {
    // The tag is the position at insertion. With 3000 items on 200 keys, about 15 share each key,
    // so ties are frequent.
    int key, tag;
    bool operator<(const Item& o) const { return key < o.key; }
    bool operator==(const Item& o) const { return key == o.key && tag == o.tag; }
};

TEST_F(DequeSort, DequeIteratorsGiveTheOrderOfTheArraySort)
{
    std::mt19937 rng(5);
    std::vector<Item> arr;
    pz::deque<Item> dq;
    for (int i = 0; i < 3000; ++i) {
        Item it{static_cast<int>(rng() % 200), i};
        arr.push_back(it);
        dq.push_back(it);
    }
    // The copies for hsort must be taken before the first sorts run, so that all four containers
    // start from the same sequence.
    std::vector<Item> harr = arr;
    pz::deque<Item> hdq = dq;
    pz::sort(arr.data(), arr.data() + arr.size());
    pz::sort(dq.begin(), dq.end());
    auto less = [](const Item& a, const Item& b) { return a < b; };
    pz::hsort(harr.data(), harr.data() + harr.size(), less);
    pz::hsort(hdq.begin(), hdq.end(), less);
    // Fatal on a mismatch, because the loop below indexes both deques by the size of the array.
    ASSERT_EQ(dq.size(), arr.size());
    for (std::size_t i = 0; i < arr.size(); ++i) {
        ASSERT_TRUE(dq[i] == arr[i]) << i;
        ASSERT_TRUE(hdq[i] == harr[i]) << i;
    }
}

TEST(Search, LowerAndEqualBoundAtTheEdges)
{
    const int a[] = {1, 3, 3, 5, 7};
    const int* end = a + 5;
    auto lt = [](int x, int y) { return x < y; };
    EXPECT_EQ(pz::lower_bound(a, end, 0, lt), a);
    EXPECT_EQ(pz::lower_bound(a, end, 3, lt), a + 1);
    // A missing value gives the place where it would go, here the 5; equal_bound below answers the
    // same search with end.
    EXPECT_EQ(pz::lower_bound(a, end, 4, lt), a + 3);
    EXPECT_EQ(pz::lower_bound(a, end, 8, lt), end);
    EXPECT_EQ(pz::equal_bound(a, end, 3), a + 1);
    EXPECT_EQ(pz::equal_bound(a, end, 4), end) << "absent even though 5 follows";
    EXPECT_EQ(pz::equal_bound(a, end, 9), end);
}

TEST(Search, UniqueCompactsConsecutiveDuplicates)
{
    int a[] = {1, 1, 2, 2, 2, 3, 1};
    int* e = pz::unique(a, a + 7);
    EXPECT_EQ(e, a + 4);
    // The last 1 stays because only neighbours are compared. Only the part up to e is looked at,
    // since what lies behind the new end is left over.
    EXPECT_EQ(std::vector<int>(a, e), (std::vector<int>{1, 2, 3, 1}));
    int b[] = {1, 2, 3};
    EXPECT_EQ(pz::unique(b, b + 3), b + 3);
}

TEST(Search, IntCompareIsTheDifference)
{
    int v[] = {5, -3, 9, 0};
    // qsort uses just the sign of the result, so -3 against 5 has to come out negative.
    qsort(v, 4, sizeof(int), pz::_IntCompare);
    EXPECT_EQ(std::vector<int>(v, v + 4), (std::vector<int>{-3, 0, 5, 9}));
}

TEST(Moves, MoveBackwardHandlesOverlapAndReturnsTheStart)
{
    int a[] = {1, 2, 3, 4, 0, 0};
    // Works from the back: 4 goes to a[5] first and 1 to a[2] last. From the front, the 1 would
    // overwrite the 3 in a[2] before it had been moved.
    EXPECT_EQ(pz::move_backward(a, a + 4, a + 6), a + 2);
    EXPECT_EQ(std::vector<int>(a + 2, a + 6), (std::vector<int>{1, 2, 3, 4}));
    int b[3];
    pz::fill_n(b, 3, 7);
    // Returns the end of what was written, whereas move_backward returns its start.
    EXPECT_EQ(pz::copy(b, b + 3, a), a + 3);
    EXPECT_EQ(a[2], 7);
}

} // namespace

} // namespace Sort_test
} // namespace
