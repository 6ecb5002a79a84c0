#include <Platform/STL/stl_algo.h>
#include <Platform/STL/stl_deque.h>
#include "support/PlatformFixture.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {
namespace Sort_test {

namespace {

struct CountingLess {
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
    std::mt19937 rng(3);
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
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(pair, (std::vector<int>{1, 2}));
    }
}

TEST(SortOrder, GreaterGivesDescendingOrder)
{
    std::vector<int> a = Input("random", 500), b = a;
    pz::sort(a.data(), a.data() + a.size(), pz::greater<int>());
    pz::hsort(b.data(), b.data() + b.size(), [](int x, int y) { return x > y; });
    EXPECT_TRUE(std::is_sorted(a.rbegin(), a.rend()));
    EXPECT_EQ(a, b);
}

class DequeSort : public qortest::PlatformTest {};

// Pairs ordered by key only, so that an unstable sort's order is visible and must match.
struct Item {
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
    std::vector<Item> harr = arr;
    pz::deque<Item> hdq = dq;
    pz::sort(arr.data(), arr.data() + arr.size());
    pz::sort(dq.begin(), dq.end());
    auto less = [](const Item& a, const Item& b) { return a < b; };
    pz::hsort(harr.data(), harr.data() + harr.size(), less);
    pz::hsort(hdq.begin(), hdq.end(), less);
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
    EXPECT_EQ(std::vector<int>(a, e), (std::vector<int>{1, 2, 3, 1}));
    int b[] = {1, 2, 3};
    EXPECT_EQ(pz::unique(b, b + 3), b + 3);
}

TEST(Search, IntCompareIsTheDifference)
{
    int v[] = {5, -3, 9, 0};
    qsort(v, 4, sizeof(int), pz::_IntCompare);
    EXPECT_EQ(std::vector<int>(v, v + 4), (std::vector<int>{-3, 0, 5, 9}));
}

TEST(Moves, MoveBackwardHandlesOverlapAndReturnsTheStart)
{
    int a[] = {1, 2, 3, 4, 0, 0};
    EXPECT_EQ(pz::move_backward(a, a + 4, a + 6), a + 2);
    EXPECT_EQ(std::vector<int>(a + 2, a + 6), (std::vector<int>{1, 2, 3, 4}));
    int b[3];
    pz::fill_n(b, 3, 7);
    EXPECT_EQ(pz::copy(b, b + 3, a), a + 3);
    EXPECT_EQ(a[2], 7);
}

} // namespace

} // namespace Sort_test
} // namespace
