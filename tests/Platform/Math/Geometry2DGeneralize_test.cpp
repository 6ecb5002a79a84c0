// Polyline generalization: the Douglas-Peucker selection with its prefilter and caller indices, the
// split step on its own, and the greedy in-place pass, for the three instances.
#include <Platform/Math/Geometry2D.h>

#include "support/CaptureLog.h"
#include "support/PointLists.h"
#include "support/PlatformFixture.h"
#include <gtest/gtest.h>

#include <pthread.h>

#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {
namespace Geometry2DGeneralize_test {

namespace {

using pz::Geometry2D;
using pz::Vec2;

using Indices = std::vector<unsigned int>;
using Points = std::vector<std::pair<double, double>>;

// Coordinates are written once as doubles and converted per instance. The tables hold whole
// coordinates only, so the int instance sees the same shapes as float and double.
template <class T> std::vector<Vec2<T>> Line(const Points& points)
{
    return qortest::PointList<T>(points);
}

// DPGeneralize works on records that pair a vertex with its index, and it appends that index to
// the result. The index here is the position in the line, so expected lists can be read straight
// against the points.
template <class T> std::vector<typename Geometry2D<T>::GNPoint> Records(const std::vector<Vec2<T>>& line)
{
    std::vector<typename Geometry2D<T>::GNPoint> records;
    for (unsigned int i = 0; i < line.size(); ++i)
        records.push_back({i, line[i]});
    return records;
}

// Copies into a std::vector so that EXPECT_EQ compares order and duplicates too, and so the result
// can outlive the platform vector.
Indices Values(const pz::vector<unsigned int>& v) { return Indices(v.begin(), v.end()); }

// Keeps the order and the duplicates given, because several cases depend on an unsorted or
// repeated entry such as {2, 0} or {1, 1}.
pz::vector<unsigned int> Vector(const Indices& values)
{
    pz::vector<unsigned int> v;
    for (unsigned int i : values)
        v.push_back(i);
    return v;
}

// (i, +-i) alternately: the chord from vertex 0 to vertex k is the diagonal through k, on which
// every other vertex lies, so vertex k - 1 is always the farthest and each split nests in the last.
template <class T> std::vector<Vec2<T>> Zigzag(unsigned int n)
{
    std::vector<Vec2<T>> v;
    // The sign is applied to a double because negating the unsigned i would wrap: i = 3 has to
    // give (3, -3), not a huge positive y. Neighbours are at least 1.41 apart, so the prefilter
    // drops none of them at tolerance 1.
    for (unsigned int i = 0; i < n; ++i)
        v.push_back(Vec2<T>(T(i), T(i % 2 ? -double(i) : double(i))));
    return v;
}

// The keep set and the vectors take their storage from the platform's memory manager.
template <class T> class GeneralizeTyped : public qortest::PlatformTest {};
using Instances = ::testing::Types<int, float, double>;
TYPED_TEST_SUITE(GeneralizeTyped, Instances);

// One call of Generalize: the indices vector is both input and output, so a case gives its content
// before the call and after it.
struct GeneralizeCase {
    const char* what;
    Points points;
    // Held as a double for all instances. A fraction such as 1.5 cannot be passed to the int
    // instance, and the loop skips that case there.
    double tolerance;
    // What the caller has already put in the vector. These vertices stay in the result whatever
    // their distance.
    Indices entry;
    // The whole vector after the call in exact order: ascending, with only the caller's own
    // duplicates repeated.
    Indices expected;
};

// The cases cover both stages. The prefilter drops a vertex no farther than the tolerance from the
// last one kept, which is why a repeated point goes even at tolerance 0. The split then keeps a
// vertex whose distance from the chord reaches the tolerance, so at 0 collinear vertices stay. The
// first and last vertex are in the result in every case that has points.
TYPED_TEST(GeneralizeTyped, SelectsTheShapingVertices)
{
    const GeneralizeCase cases[] = {
        {"two points", {{0, 0}, {3, 4}}, 1, {}, {0, 1}},
        {"a distance equal to the tolerance splits", {{0, 0}, {5, 1}, {10, 0}}, 1, {}, {0, 1, 2}},
        {"a nearer vertex goes", {{0, 0}, {5, 1}, {10, 0}}, 1.5, {}, {0, 2}},
        {"a nearer vertex goes", {{0, 0}, {5, 1}, {10, 0}}, 2, {}, {0, 2}},
        {"the prefilter drops a spike near the start", {{0, 0}, {1, 5}, {100, 0}}, 10, {}, {0, 2}},
        {"the last vertex stays though near the one before", {{0, 0}, {10, 10}, {20, 0}, {20, 1}}, 2, {}, {0, 1, 3}},
        {"a closed ring keeps its shape", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 1, {}, {0, 1, 2, 3, 4}},
        {"a caller's index picked again appears once",
         {{0, 0}, {10, 0}, {20, 0}, {30, 90}, {40, 0}, {50, 0}},
         1,
         {3},
         {0, 2, 3, 4, 5}},
        {"the caller's indices stay, duplicates too, all sorted", {{0, 0}, {5, 0}, {10, 0}}, 1, {1, 1}, {0, 1, 1, 2}},
        {"the caller's ends are not added again", {{0, 0}, {5, 0}, {10, 0}}, 1, {2, 0}, {0, 2}},
        // Chords ending at vertex 1 would leave vertex 2 14.7 away.
        {"a kept vertex does not end the chords", {{0, 0}, {100, 8}, {150, -8}, {400, 0}}, 10, {1}, {0, 1, 3}},
        {"tolerance 0 keeps all but repeats", {{0, 0}, {1, 0}, {1, 0}, {2, 0}}, 0, {}, {0, 1, 3}},
        {"a negative tolerance counts as 0", {{0, 0}, {1, 0}, {1, 0}, {2, 0}}, -5, {}, {0, 1, 3}},
        {"the lowest int tolerance counts as 0", {{0, 0}, {1, 0}, {1, 0}, {2, 0}}, INT_MIN, {}, {0, 1, 3}},
        {"one point", {{4, 4}}, 1, {}, {0}},
        {"no points", {}, 1, {}, {}},
        {"no points, the caller's index stays", {}, 1, {7}, {7}},
    };
    for (const GeneralizeCase& c : cases) {
        // The int instance takes whole tolerances only.
        if (double(TypeParam(c.tolerance)) != c.tolerance)
            continue;
        const auto line = Line<TypeParam>(c.points);
        // Built afresh for each case, since a leftover index would count as one the caller wants
        // kept.
        pz::vector<unsigned int> indices = Vector(c.entry);
        EXPECT_TRUE(Geometry2D<TypeParam>::Generalize(line.data(), unsigned(line.size()), TypeParam(c.tolerance),
                                                      indices))
            << c.what;
        EXPECT_EQ(c.expected, Values(indices)) << c.what;
        EXPECT_FALSE(indices.is_alloc_failed()) << c.what;
    }
}

// The flag is raised by hand, with no allocation having failed. The result of the call must depend
// on its own requests only, so it still answers true and selects vertex 1, which lies 3 from the
// chord at tolerance 1.
TYPED_TEST(GeneralizeTyped, StaleAllocationFlagDoesNotFailTheCall)
{
    const auto line = Line<TypeParam>({{0, 0}, {5, 3}, {10, 0}});
    pz::vector<unsigned int> indices;
    indices.reserve(8);
    indices.set_alloc_failed(true);
    EXPECT_TRUE(Geometry2D<TypeParam>::Generalize(line.data(), 3, TypeParam(1), indices));
    EXPECT_EQ((Indices{0, 1, 2}), Values(indices));
}

// One call of DPGeneralize on its own, without prefilter, end vertices or sorting, so the expected
// list shows the raw order in which splits are found.
struct SplitCase {
    const char* what;
    Points points;
    double tolerance;
    // Indices that are already in the result. They still divide the chord when they are the
    // farthest, but are not appended a second time.
    Indices keep;
    // Holds inner vertices only: the first and last record are the chord's ends and are not
    // appended here.
    Indices expected;
};

// In the first case vertex 2 is 50 from the base chord and splits it. Vertices 1 and 3 are then
// each 5.57 from their new chords, above the tolerance of 1, so the order is 2, 1, 3. Generalize
// sorts afterwards, so this order is visible only here.
TYPED_TEST(GeneralizeTyped, SplitsComeInPreOrder)
{
    const SplitCase cases[] = {
        // 2 first, then the left part's 1 before the right part's 3.
        {"left part before right part", {{0, 0}, {10, 10}, {20, 50}, {30, 10}, {40, 0}}, 1, {}, {2, 1, 3}},
        {"a kept index splits but is not appended", {{0, 0}, {10, 10}, {20, 50}, {30, 10}, {40, 0}}, 1, {1}, {2, 3}},
        {"the first of equally far records wins", {{0, 0}, {10, 5}, {20, 5}, {30, 0}}, 1, {}, {1, 2}},
        {"each split nests in the last", {{0, 0}, {1, -1}, {2, 2}, {3, -3}, {4, 4}, {5, -5}}, 1, {}, {4, 3, 2, 1}},
        {"no record between", {{0, 0}, {5, 5}}, 0, {}, {}},
        {"tolerance 0 splits at every record", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 0, {}, {1, 2}},
        {"a negative tolerance too", {{0, 0}, {1, 0}, {2, 0}}, -1, {}, {1}},
        {"a NaN tolerance splits nothing",
         {{0, 0}, {5, 9}, {10, 0}},
         std::numeric_limits<double>::quiet_NaN(),
         {},
         {}},
        {"a zero chord measures from its end", {{0, 0}, {3, 0}, {5, 5}, {0, 3}, {0, 0}}, 1, {}, {2, 1, 3}},
    };
    for (const SplitCase& c : cases) {
        auto records = Records(Line<TypeParam>(c.points));
        pz::vector<unsigned int> indices;
        pz::set<unsigned int> keep;
        for (unsigned int k : c.keep)
            keep.insert(k);
        // The second pointer is the last record itself, not one past it, hence the - 1. The
        // tolerance stays a double for the int instance too, so the NaN case runs for all three.
        Geometry2D<TypeParam>::DPGeneralize(records.data(), records.data() + records.size() - 1, c.tolerance, indices,
                                            keep);
        EXPECT_EQ(c.expected, Values(indices)) << c.what;
    }
}

// A vertex is measured against the line from its anchor, the last vertex kept, to the vertex after
// it. A distance equal to the tolerance removes it, the reverse of Generalize, where equality
// keeps. A negative tolerance is not raised to 0 either: no distance is that small, so nothing
// goes.
TYPED_TEST(GeneralizeTyped, SimpleGeneralizeRemovesInPlace)
{
    struct Case {
        const char* what;
        Points points;
        double tolerance;
        // The return value: the number of vertices at the front of the array that make up the
        // result.
        unsigned int count;
        // Entries past the count are compared as well. Each removal moves the later vertices down
        // one place, so the tail is left holding copies of the last vertex: 5 points reduced to 3
        // end in (3, 5) three times.
        Points after; // the whole array
    };
    const Case cases[] = {
        {"a collinear vertex goes", {{0, 0}, {5, 0}, {10, 0}, {10, 10}}, 0.5, 3,
         {{0, 0}, {10, 0}, {10, 10}, {10, 10}}},
        {"1 from the line stays at 0.5", {{0, 0}, {5, 1}, {10, 0}}, 0.5, 3, {{0, 0}, {5, 1}, {10, 0}}},
        {"and goes at 1", {{0, 0}, {5, 1}, {10, 0}}, 1, 2, {{0, 0}, {10, 0}, {10, 0}}},
        {"the anchor stays for the next pair",
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 5}},
         0,
         3,
         {{0, 0}, {3, 0}, {3, 5}, {3, 5}, {3, 5}}},
        {"a kept vertex becomes the anchor",
         {{0, 0}, {5, 5}, {10, 0}, {15, 0}, {20, 0}},
         1,
         4,
         {{0, 0}, {5, 5}, {10, 0}, {20, 0}, {20, 0}}},
        {"a negative tolerance removes nothing", {{0, 0}, {5, 0}, {10, 0}}, -1, 3, {{0, 0}, {5, 0}, {10, 0}}},
        {"the lowest int tolerance too", {{0, 0}, {5, 0}, {10, 0}}, INT_MIN, 3, {{0, 0}, {5, 0}, {10, 0}}},
        {"two points", {{0, 0}, {1, 1}}, 5, 2, {{0, 0}, {1, 1}}},
        {"one point", {{1, 1}}, 5, 1, {{1, 1}}},
    };
    for (const Case& c : cases) {
        auto line = Line<TypeParam>(c.points);
        // No case is skipped for int here. A tolerance of 0.5 becomes 0, at which a collinear
        // vertex still goes and one lying 1 from the line still stays.
        EXPECT_EQ(c.count, Geometry2D<TypeParam>::SimpleGeneralize(line.data(), unsigned(line.size()),
                                                                   TypeParam(c.tolerance)))
            << c.what;
        EXPECT_EQ(Line<TypeParam>(c.after), line) << c.what;
    }
    // An empty line may come with a null pointer and gives a count of 0.
    EXPECT_EQ(0u, Geometry2D<TypeParam>::SimpleGeneralize(nullptr, 0, TypeParam(1)));
}

// Every request the call makes is refused in turn: each refusal answers false and leaves nothing
// allocated, and the indices hold only what the call had appended. The zigzag nests its splits
// deeper than the split stack's own slots, and the caller's indices give the keep set nodes.
TYPED_TEST(GeneralizeTyped, RefusedMemoryAnswersFalseAndLeaksNothing)
{
    const auto line = Zigzag<TypeParam>(300);
    Indices full;
    for (unsigned int i = 0; i < 300; ++i)
        full.push_back(i);
    qortest::ScopedCaptureLog log; // each refusal logs the manager's out-of-memory line
    unsigned int refusals = 0;
    // The loop has no bound of its own. It ends at the first k beyond the number of requests the
    // call makes: nothing is refused then, and that run must give the complete result.
    for (uint64 k = 1;; ++k) {
        const long before = this->Mem()->GetCurrentAllocSize();
        bool done;
        uint64 refused;
        Indices got;
        {
            // Filled before the faults begin, so its own storage is never the refused request and
            // the two caller's indices are sure to be there.
            pz::vector<unsigned int> indices = Vector({50, 7});
            {
                // The inner scope limits the refusals to the call under test and ends them before
                // the result is copied.
                qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(k));
                done = Geometry2D<TypeParam>::Generalize(line.data(), 300, TypeParam(1), indices);
                refused = faults.Refused();
            }
            got = Values(indices);
        }
        if (refused == 0) {
            EXPECT_TRUE(done);
            EXPECT_EQ(full, got);
            break;
        }
        ++refusals;
        EXPECT_FALSE(done) << "refusing request " << k;
        // Read after the scope above has destroyed the indices vector, whose own storage would
        // otherwise look like a leak.
        EXPECT_EQ(before, this->Mem()->GetCurrentAllocSize()) << "refusing request " << k;
        ASSERT_GE(got.size(), 2u);
        // After a failure the caller's indices are still in front in their original order, 50
        // before 7. In a full run they would be sorted into place.
        EXPECT_EQ(50u, got[0]);
        EXPECT_EQ(7u, got[1]);
        for (unsigned int i : got)
            EXPECT_LT(i, 300u);
    }
    EXPECT_GT(refusals, 5u);
}

TYPED_TEST(GeneralizeTyped, RefusedSplitStackStopsWithTheFlag)
{
    // 100 nested splits overflow the stack's own slots into the heap, which is refused.
    auto records = Records(Zigzag<TypeParam>(100));
    pz::vector<unsigned int> indices;
    // Room for all 98 possible splits is taken before the faults begin, and the keep set stays
    // empty, so the split stack is the only one left to ask for memory.
    indices.reserve(200);
    pz::set<unsigned int> keep;
    qortest::ScopedCaptureLog log;
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
        Geometry2D<TypeParam>::DPGeneralize(records.data(), records.data() + 99, 1.0, indices, keep);
        // Exactly one refusal: the call gives up at the first one and does not ask again.
        EXPECT_EQ(1u, faults.Refused());
    }
    // DPGeneralize reports failure through the flag of the output vector. Splits found before it
    // remain, starting with 98, the farthest from the chord 0 to 99, but fewer than the full 98
    // are there.
    EXPECT_TRUE(indices.is_alloc_failed());
    ASSERT_FALSE(indices.empty());
    EXPECT_EQ(98u, indices[0]);
    EXPECT_LT(indices.size(), 98u);
}

// A large arbitrary line: every vertex left out lies within twice the tolerance of the line
// through the kept vertices around it (once for the prefilter, once for the chord).
TYPED_TEST(GeneralizeTyped, MillionPointWalkStaysWithinTheTolerance)
{
    using T = TypeParam;
    constexpr unsigned int n = 1000000;
    std::mt19937 gen(7);
    std::uniform_int_distribution<int> step(-20, 20);
    std::vector<Vec2<T>> line(n);
    int x = 0, y = 0;
    for (unsigned int i = 0; i < n; ++i) {
        // The extra 3 makes the walk drift to the right, to an x of about 3 million after all
        // steps. That is below 2^24, up to which a float holds whole numbers exactly, so the three
        // instances get the same line.
        x += step(gen) + 3;
        y += step(gen);
        line[i] = Vec2<T>(T(x), T(y));
    }
    const double tolerance = 25;
    pz::vector<unsigned int> indices;
    ASSERT_TRUE(Geometry2D<T>::Generalize(line.data(), n, T(tolerance), indices));
    ASSERT_GE(indices.size(), 2u);
    EXPECT_EQ(0u, indices.front());
    EXPECT_EQ(n - 1, indices.back());
    // Guards against a result that meets the distance bound merely by keeping nearly everything:
    // at least four fifths of the vertices must go.
    EXPECT_LT(indices.size(), n / 5);
    unsigned int far = 0;
    for (std::size_t k = 0; k + 1 < indices.size(); ++k) {
        const unsigned int a = indices[k], b = indices[k + 1];
        ASSERT_LT(a, b);
        const double ax = double(line[a].x), ay = double(line[a].y);
        const double dx = double(line[b].x) - ax, dy = double(line[b].y) - ay;
        const double len = std::sqrt(dx * dx + dy * dy);
        for (unsigned int i = a + 1; i < b; ++i) {
            // The distance is recomputed in double for every instance, as the cross product with
            // the chord over its length, so that the check does not share the rounding of the
            // tested type.
            const double d = std::fabs((double(line[i].y) - ay) * dx - (double(line[i].x) - ax) * dy) / len;
            // int truncates each cross product: one unit more.
            far += d > 2 * tolerance + 1;
        }
    }
    EXPECT_EQ(0u, far);
}

// The nested splits of a zigzag on a thread with a small stack: a split per call frame would not
// fit it.
template <class T> struct DeepRun {
    std::vector<typename Geometry2D<T>::GNPoint> records;
    Indices result;
    // Has the signature pthread_create needs and gets the DeepRun through the argument. It makes
    // no assertions itself and leaves the result in the object for the test to check after the
    // join.
    static void* Run(void* arg)
    {
        auto* self = static_cast<DeepRun*>(arg);
        pz::vector<unsigned int> indices;
        pz::set<unsigned int> keep;
        Geometry2D<T>::DPGeneralize(self->records.data(), self->records.data() + self->records.size() - 1, 1.0,
                                    indices, keep);
        self->result = Values(indices);
        return nullptr;
    }
};

TYPED_TEST(GeneralizeTyped, DeepSplitsRunOnASmallStack)
{
    constexpr unsigned int n = 8000;
    DeepRun<TypeParam> run;
    run.records = Records(Zigzag<TypeParam>(n));
    pthread_attr_t attr;
    ASSERT_EQ(0, pthread_attr_init(&attr));
    // 7998 nested splits on 128 KiB would leave about 16 bytes for each, too little for a call
    // frame, so recursion per split would overflow.
    ASSERT_EQ(0, pthread_attr_setstacksize(&attr, 128 * 1024));
    pthread_t thread;
    ASSERT_EQ(0, pthread_create(&thread, &attr, &DeepRun<TypeParam>::Run, &run));
    // The thread reads and writes run, a local of this test, so it has to finish before the result
    // is read and run goes out of scope.
    ASSERT_EQ(0, pthread_join(thread, nullptr));
    pthread_attr_destroy(&attr);
    ASSERT_EQ(n - 2, run.result.size());
    // The splits come from the far end down: with 8000 vertices the first is 7998 and the last is
    // 1.
    for (unsigned int k = 0; k < n - 2; ++k)
        ASSERT_EQ(n - 2 - k, run.result[k]);
}

// A suite without int, which has no NaN and truncates its cross products.
template <class T> class GeneralizeFloating : public qortest::PlatformTest {};
using FloatingInstances = ::testing::Types<float, double>;
TYPED_TEST_SUITE(GeneralizeFloating, FloatingInstances);

TYPED_TEST(GeneralizeFloating, NaNKeepsTheEndsAndNaNDistancesKeepPoints)
{
    using T = TypeParam;
    const T nan = std::numeric_limits<T>::quiet_NaN();
    const auto line = Line<T>({{0, 0}, {5, 9}, {10, 0}, {15, 9}});
    pz::vector<unsigned int> indices;
    // Every comparison with a NaN tolerance is false, so neither stage picks an inner vertex and
    // only the ends remain.
    EXPECT_TRUE(Geometry2D<T>::Generalize(line.data(), 4, nan, indices));
    EXPECT_EQ((Indices{0, 3}), Values(indices));

    // A NaN vertex is never farther than the tolerance from the last one kept, never the farthest
    // from a chord, and never within the tolerance of its neighbours' line.
    auto withNaN = Line<T>({{0, 0}, {5, 0}, {5, 9}, {10, 0}});
    withNaN[1].x = nan;
    indices.clear();
    EXPECT_TRUE(Geometry2D<T>::Generalize(withNaN.data(), 4, T(0), indices));
    EXPECT_EQ((Indices{0, 2, 3}), Values(indices));
    auto records = Records(withNaN);
    indices.clear();
    Geometry2D<T>::DPGeneralize(records.data(), records.data() + 3, 1.0, indices, pz::set<unsigned int>());
    EXPECT_EQ((Indices{2}), Values(indices));
    // Vertex 2 stays as well, although 100 exceeds any distance in this line: the NaN vertex
    // before it was kept and is now its anchor, which makes its own distance NaN too.
    EXPECT_EQ(4u, Geometry2D<T>::SimpleGeneralize(withNaN.data(), 4, T(100)));
}

// The int instance gives a different answer for the same points and tolerance: there truncation
// turns one of the two distances of 5.57 into 6, and vertex 3 is split off as well.
TYPED_TEST(GeneralizeFloating, CrossProductsStayInTheirType)
{
    // The two lower splits lie 5.57 from their chords: below 5.7.
    auto records = Records(Line<TypeParam>({{0, 0}, {10, 10}, {20, 50}, {30, 10}, {40, 0}}));
    pz::vector<unsigned int> indices;
    pz::set<unsigned int> keep;
    Geometry2D<TypeParam>::DPGeneralize(records.data(), records.data() + 4, 5.7, indices, keep);
    EXPECT_EQ((Indices{2}), Values(indices));
}

class GeneralizeInt : public qortest::PlatformTest {};

TEST_F(GeneralizeInt, EachCrossProductIsTruncated)
{
    // c = -5.57 and 0 on the left chord give 5; 31.57 and 37.14 on the right chord give 6.
    auto records = Records(Line<int>({{0, 0}, {10, 10}, {20, 50}, {30, 10}, {40, 0}}));
    pz::vector<unsigned int> indices;
    pz::set<unsigned int> keep;
    // Against 5.7 the truncated 6 splits and the truncated 5 does not, so 3 is found without 1. At
    // 5.0 below, both reach the tolerance and 1 comes first as the left part.
    Geometry2D<int>::DPGeneralize(records.data(), records.data() + 4, 5.7, indices, keep);
    EXPECT_EQ((Indices{2, 3}), Values(indices));
    indices.clear();
    Geometry2D<int>::DPGeneralize(records.data(), records.data() + 4, 5.0, indices, keep);
    EXPECT_EQ((Indices{2, 1, 3}), Values(indices));
}

// For the corners only the ends are checked, since wrapped differences make the inner distances
// meaningless. In the second ring the largest difference is 1152000000, which fits in 32 bits, so
// there the exact selection can be expected.
TEST_F(GeneralizeInt, CornersOfTheCoordinateRange)
{
    // Differences wrap in 32 bits and cross products pass 2^31: defined all the same.
    const std::vector<Vec2<int>> corners = {{INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {INT_MAX, INT_MAX},
                                            {INT_MIN, INT_MAX}, {0, 0},             {INT_MIN, INT_MIN}};
    for (int tolerance : {1, 0, -1, INT_MAX, INT_MIN}) {
        pz::vector<unsigned int> indices;
        ASSERT_TRUE(Geometry2D<int>::Generalize(corners.data(), 6, tolerance, indices));
        ASSERT_GE(indices.size(), 2u);
        EXPECT_EQ(0u, indices.front());
        EXPECT_EQ(5u, indices.back());
    }
    // The world in engine units: a closed ring with a vertex inside keeps every vertex.
    const std::vector<Vec2<int>> world = {{-576000000, -288000000}, {576000000, -288000000},
                                          {576000000, 288000000},   {-576000000, 288000000},
                                          {0, 100000000},           {-576000000, -288000000}};
    pz::vector<unsigned int> indices;
    ASSERT_TRUE(Geometry2D<int>::Generalize(world.data(), 6, 1, indices));
    EXPECT_EQ((Indices{0, 1, 2, 3, 4, 5}), Values(indices));
}

// Even rounds draw from the whole int range, where differences wrap, and odd rounds from -50 to
// 50, where repeated and collinear points are likely. Every fifth tolerance is drawn from the
// whole range as well. With no exact answer at hand, the test checks rules that hold for any
// input.
TEST_F(GeneralizeInt, ArbitraryRingsGiveAscendingIndicesInRange)
{
    std::mt19937 gen(99);
    std::uniform_int_distribution<int> any(INT_MIN, INT_MAX), small(-50, 50), count(0, 40);
    for (int round = 0; round < 2000; ++round) {
        const unsigned int n = unsigned(count(gen));
        const bool wide = round % 2 == 0;
        std::vector<Vec2<int>> ring(n);
        for (auto& p : ring)
            p = wide ? Vec2<int>(any(gen), any(gen)) : Vec2<int>(small(gen), small(gen));
        if (n > 1)
            ring[n - 1] = ring[0];
        const int tolerance = round % 5 == 0 ? any(gen) : small(gen);
        pz::vector<unsigned int> indices;
        ASSERT_TRUE(Geometry2D<int>::Generalize(ring.data(), n, tolerance, indices));
        // No points give no indices, one point gives one, and anything longer gives at least its
        // two ends, even though they coincide in a closed ring.
        ASSERT_EQ(std::min(n, 2u), std::min<std::size_t>(indices.size(), 2)) << round;
        if (n > 0) {
            EXPECT_EQ(0u, indices.front());
            EXPECT_EQ(n - 1, indices.back());
        }
        for (std::size_t k = 0; k < indices.size(); ++k) {
            ASSERT_LT(indices[k], n) << round;
            if (k > 0) {
                // Strictly ascending, so no index appears twice. That holds because the vector was
                // empty on entry; a caller's duplicates would have stayed.
                ASSERT_LT(indices[k - 1], indices[k]) << round;
            }
        }
        // Comes last because it rewrites the ring in place, while the checks above concern the
        // ring as Generalize saw it.
        const unsigned int kept = Geometry2D<int>::SimpleGeneralize(ring.data(), n, tolerance);
        ASSERT_LE(kept, n);
        ASSERT_GE(kept, std::min(n, 2u));
    }
}

} // namespace

} // namespace Geometry2DGeneralize_test
} // namespace
