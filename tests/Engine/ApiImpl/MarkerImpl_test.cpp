/*
 * Exercises the engine's marker handle by editing its parts and comparing stored points, returned
 * points, areas, change counts and result codes with values worked out by hand. Small integer
 * points go in as degrees through At and Fill, reach the marker through its edit methods, and come
 * back through Stored, Returned and AreaOf, which read the core, the getter and the envelopes.
 * Handles that share a core see each other's edits, so the tests read that core directly where the
 * public interface hides something. The later fixture puts markers into collections whose
 * providers append to one shared log, and the order and boxes of the logged refreshes are the
 * expected result. Several tests make the heap refuse requests inside a narrow scope, to fix what
 * an edit leaves behind when it fails.
 */
#include "support/FakeSdkFixture.h"
#include "support/MarkerProviderRecorder.h"
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/MarkerCollectionCore.h>
#include <Engine/ApiImpl/MarkerImpl.h>

#include <gtest/gtest.h>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace {
namespace MarkerImpl_test {

namespace {

using qorImpl::CCoordinates;
using qorImpl::CMarker;
using qorImpl::CMarkerCollectionCore;
using qortest::MarkerRefresh;
using Point = pz::Vec2<int>;
using CoordinateList = qorImpl::CObjListImpl<qor::ICoordinates, CCoordinates, qor::Coordinates>;

// The API coordinates of an engine point.
CCoordinates At(const Point& p) { return CCoordinates(p.y / 3200000.0, p.x / 3200000.0, 0.0); }

// Empties the list before filling it, so one list can serve several SetCoordinates calls without
// carrying points over from the previous one.
void Fill(CoordinateList& list, const std::vector<Point>& points)
{
    list.RemoveAll();
    for (const Point& p : points)
        list.AppendItem(At(p));
}

// The stored storage of a part, closing copy included.
std::vector<Point> Stored(const CMarker& marker, int part)
{
    // Reads the core because GetCoordinates leaves the closing copy out. The part index is not
    // checked here, so the part must exist.
    const auto& c = marker.GetCore()->m_parts[static_cast<unsigned>(part)].coordinates;
    return std::vector<Point>(c.begin(), c.end());
}

// Goes through the public getter and turns each item back into integer units, so it shows what a
// caller sees. A failing getter records a test failure and the function still returns whatever the
// list holds.
std::vector<Point> Returned(const CMarker& marker, int part)
{
    CoordinateList list;
    EXPECT_EQ(marker.GetCoordinates(list, part), 0);
    std::vector<Point> out;
    for (int i = 0; i < list.GetCount(); ++i)
        out.push_back(qorImpl::MarkerUnitsOf(*list.GetItem(i)));
    return out;
}

// The default of -2 selects the overload for the whole marker, and any other value is passed on as
// a part index. The area travels as geographic coordinates and is converted back to integer units
// for comparison.
pz::Envelope<int> AreaOf(const CMarker& marker, int part = -2)
{
    qorImpl::CRectangleGeographicArea area;
    if (part == -2)
        marker.GetArea(area);
    else
        marker.GetArea(area, part);
    return area.ToMapEnvelope(true);
}

class MarkerTest : public qortest::FakeSdkTest {
protected:
    // A marker of one part holding points.
    CMarker Make(const std::vector<Point>& points)
    {
        CMarker marker;
        CoordinateList list;
        Fill(list, points);
        // A new marker has no parts, so index 0 equals the part count and the call appends the
        // first part. EXPECT is used since gtest's ASSERT macros cannot stand in a function that
        // returns a value.
        EXPECT_EQ(marker.SetCoordinates(list, 0), 0);
        return marker;
    }
};

// One degree is 3200000 units, with longitude giving x and latitude giving y. 1.5625e-7 degrees is
// 0.5 units and must become 1, while its negative must become -1. Rounding half to even, or half
// upwards, would turn at least one of these into 0. At the large end, 45.0 * 3200000 = 144000000.
TEST_F(MarkerTest, DegreesBecomeUnitsRoundedHalfAwayFromZero)
{
    const struct {
        double latitude, longitude;
        int x, y;
    } cases[] = {
        {1.5625e-7, -1.5625e-7, -1, 1},      // +-0.5 units
        {4.6875e-7, -4.6875e-7, -2, 2},      // +-1.5 units
        {1.25e-7, -1.25e-7, 0, 0},           // +-0.4 units
        {45.0, -179.5, -574400000, 144000000},
    };
    for (const auto& c : cases) {
        CMarker marker;
        // Part 0 does not exist yet, so this call also creates it. The altitude of 120 is there
        // only to show below that it reads back as 0.
        ASSERT_EQ(marker.AddCoordinate(CCoordinates(c.latitude, c.longitude, 120.0), -1, 0), 0);
        EXPECT_EQ(Stored(marker, 0)[0], Point(c.x, c.y)) << c.latitude << " " << c.longitude;
        CoordinateList list;
        ASSERT_EQ(marker.GetCoordinates(list, 0), 0);
        // The latitude read back is that of the rounded unit, not the input: 1.5625e-7 goes in and
        // 1 / 3200000 = 3.125e-7 comes out.
        EXPECT_DOUBLE_EQ(list.GetItem(0)->GetLatitude(), c.y / 3200000.0);
        EXPECT_EQ(list.GetItem(0)->GetAltitude(), 0.0) << "the altitude is dropped";
    }
}

TEST_F(MarkerTest, ClosingCoordinateExistsForThreeOrMoreAndIsNeverReturned)
{
    const std::vector<Point> all = {{10, 10}, {20, 30}, {40, 20}, {30, 50}};
    // Runs through 0 to 4 points to cross the threshold. With 2 points the storage holds 2
    // entries, with 3 it holds 4, and with 4 it holds 5.
    for (size_t n = 0; n <= all.size(); ++n) {
        const std::vector<Point> points(all.begin(), all.begin() + n);
        CMarker marker = Make(points);
        std::vector<Point> stored = points;
        if (n >= 3)
            stored.push_back(points[0]);
        EXPECT_EQ(Stored(marker, 0), stored) << n << " points";
        EXPECT_EQ(Returned(marker, 0), points) << n << " points";
        // Size() counts the points without the closing copy: a part of 4 points reports 4 although
        // its vector has 5 entries. Code that loops over the raw vector has to allow for that
        // difference.
        EXPECT_EQ(marker.GetCore()->m_parts[0].Size(), n);
    }
    // Each edit keeps the copy in step with the first point.
    CMarker marker = Make({{10, 10}, {20, 30}});
    // The third point is the one that brings the closing copy into being, so this insertion takes
    // the storage from 2 entries to 4.
    ASSERT_EQ(marker.AddCoordinate(At({40, 20}), -1, 0), 0);
    EXPECT_EQ(Stored(marker, 0).back(), Point(10, 10));
    // Moving the first point has to rewrite the last entry as well, otherwise the ring would still
    // close at (10, 10).
    ASSERT_EQ(marker.UpdCoordinate(At({5, 5}), 0, 0), 0);
    EXPECT_EQ(Stored(marker, 0), (std::vector<Point>{{5, 5}, {20, 30}, {40, 20}, {5, 5}}));
    ASSERT_EQ(marker.AddCoordinate(At({1, 1}), 0, 0), 0);
    EXPECT_EQ(Stored(marker, 0).back(), Point(1, 1));
    // Removing (1, 1) makes (5, 5) the first point again, so the copy must follow to the new first
    // point. The next deletion leaves two points and has to drop the copy altogether.
    ASSERT_EQ(marker.DelCoordinate(0, 0), 0);
    EXPECT_EQ(Stored(marker, 0).back(), Point(5, 5));
    ASSERT_EQ(marker.DelCoordinate(0, 0), 0);
    EXPECT_EQ(Stored(marker, 0), (std::vector<Point>{{20, 30}, {40, 20}})) << "two points: no copy";
}

TEST_F(MarkerTest, GetCoordinatesAppendsAndChecksThePart)
{
    CMarker marker = Make({{10, 10}, {20, 30}});
    CoordinateList list;
    Fill(list, {{1, 1}});
    ASSERT_EQ(marker.GetCoordinates(list, 0), 0);
    EXPECT_EQ(list.GetCount(), 3) << "not cleared first";
    // Index 1 equals the part count. The editing calls take that as a request to append a part,
    // but a read has nothing to return there and answers -12, as it does for -1.
    for (int part : {1, -1})
        EXPECT_EQ(marker.GetCoordinates(list, part), -12) << part;
}

// Valid part indexes run from 0 to the part count inclusive, where the count itself appends. With
// 3 parts, index 3 would append and index 4 would leave a gap, so it is refused with -12.
TEST_F(MarkerTest, SetCoordinatesReplacesOrAppendsAPart)
{
    CMarker marker = Make({{1, 1}, {2, 2}});
    CoordinateList list;
    Fill(list, {{3, 3}});
    EXPECT_EQ(marker.SetCoordinates(list, 1), 0) << "count appends";
    Fill(list, {{5, 5}, {6, 6}, {7, 7}});
    EXPECT_EQ(marker.SetCoordinates(list, 2), 0);
    EXPECT_EQ(marker.SetCoordinates(list, 4), -12) << "count + 1";
    EXPECT_EQ(marker.SetCoordinates(list, -1), -12);
    // Three parts prove that the two refused calls added nothing.
    ASSERT_EQ(marker.GetPartCount(), 3);

    // Replaces the middle part, to show that the new points land at the same index and that parts
    // 0 and 2 keep their places and contents.
    Fill(list, {{100, 200}, {300, 400}});
    ASSERT_EQ(marker.SetCoordinates(list, 1), 0);
    EXPECT_EQ(Returned(marker, 0), (std::vector<Point>{{1, 1}, {2, 2}}));
    EXPECT_EQ(Returned(marker, 1), (std::vector<Point>{{100, 200}, {300, 400}}));
    EXPECT_EQ(Returned(marker, 2), (std::vector<Point>{{5, 5}, {6, 6}, {7, 7}}));
    // The marker's area is the union over its parts: the minimum (1, 1) comes from part 0 and the
    // maximum (300, 400) from the replaced part 1.
    EXPECT_EQ(AreaOf(marker), pz::Envelope<int>(1, 1, 300, 400, false));
    EXPECT_EQ(AreaOf(marker, 1), pz::Envelope<int>(100, 200, 300, 400, false));
}

// An index of -1, the point count, or anything beyond it puts the point at the end; other indexes
// insert before the point that stands there. With two points, 2 and 7 therefore give the same
// result as -1. Deleting and moving are stricter and reject such indexes.
TEST_F(MarkerTest, AddCoordinatePlacesByIndex)
{
    const struct {
        int index;
        std::vector<Point> want;
    } cases[] = {
        {-1, {{1, 1}, {2, 2}, {9, 9}}},
        {2, {{1, 1}, {2, 2}, {9, 9}}},
        {7, {{1, 1}, {2, 2}, {9, 9}}},
        {0, {{9, 9}, {1, 1}, {2, 2}}},
        {1, {{1, 1}, {9, 9}, {2, 2}}},
    };
    for (const auto& c : cases) {
        CMarker marker = Make({{1, 1}, {2, 2}});
        ASSERT_EQ(marker.AddCoordinate(At({9, 9}), c.index, 0), 0) << c.index;
        EXPECT_EQ(Returned(marker, 0), c.want) << c.index;
    }
    CMarker marker = Make({{1, 1}});
    // Part 1 equals the part count, so a part is created for the point, and point index 0 is valid
    // in it though it is empty. With two parts, index 3 in the next call is past the append
    // position.
    EXPECT_EQ(marker.AddCoordinate(At({9, 9}), 0, 1), 0) << "the part count appends a part";
    EXPECT_EQ(marker.GetPartCount(), 2);
    EXPECT_EQ(marker.AddCoordinate(At({9, 9}), 0, 3), -12);
    EXPECT_EQ(AreaOf(marker), pz::Envelope<int>(1, 1, 9, 9, false));
}

// Deleting a point or a part does not only remove data, it also has to shrink the envelopes, which
// cannot be done by growing them. Here -1 and the count have no append meaning and give -12.
TEST_F(MarkerTest, DeletionsKeepPartsAndShrinkTheArea)
{
    CMarker marker = Make({{5, 5}});
    EXPECT_EQ(marker.DelCoordinate(1, 0), -12);
    EXPECT_EQ(marker.DelCoordinate(-1, 0), -12);
    EXPECT_EQ(marker.DelCoordinate(0, 1), -12);
    ASSERT_EQ(marker.DelCoordinate(0, 0), 0);
    EXPECT_EQ(marker.GetPartCount(), 1) << "an empty part stays";
    // With the last point gone both the part's envelope and the marker's area go back to null,
    // rather than keeping the box of the deleted point.
    EXPECT_TRUE(marker.GetCore()->m_parts[0].envelope.IsNull());
    EXPECT_TRUE(marker.GetCore()->m_area.IsNull());

    CMarker two = Make({{1, 1}, {2, 2}});
    CoordinateList list;
    Fill(list, {{100, 100}, {200, 300}});
    ASSERT_EQ(two.SetCoordinates(list, 1), 0);
    // Two parts have indexes 0 and 1, so the count is refused here although SetCoordinates and
    // AddCoordinate would accept it as an append.
    EXPECT_EQ(two.DelPart(2), -12);
    ASSERT_EQ(two.DelPart(0), 0);
    EXPECT_EQ(AreaOf(two), pz::Envelope<int>(100, 100, 200, 300, false));
    EXPECT_EQ(Returned(two, 0), (std::vector<Point>{{100, 100}, {200, 300}})) << "the later part moved down";
    EXPECT_EQ(two.UpdCoordinate(At({1, 1}), 2, 0), -12);
    // Moves (100, 100) to (150, 50). The left edge goes from 100 to 150, which shows that the area
    // is made anew from the points and not merely extended to cover the new one.
    ASSERT_EQ(two.UpdCoordinate(At({150, 50}), 0, 0), 0);
    EXPECT_EQ(AreaOf(two), pz::Envelope<int>(150, 50, 200, 300, false));
}

TEST_F(MarkerTest, HandlesShareTheCoreAndItsEdits)
{
    // The false argument gives a handle without a core, which reads as id 0 with no parts instead
    // of failing.
    CMarker empty(false);
    EXPECT_EQ(empty.GetId(), 0);
    EXPECT_EQ(empty.GetPartCount(), 0);
    CMarker a = Make({{1, 1}});
    CMarker b(false);
    ASSERT_EQ(b.Assign(a), 0);
    EXPECT_EQ(b.GetId(), a.GetId());
    // The id is the address of the core, so two handles have equal ids exactly when they share one
    // core. The cast selects the const form of GetCore.
    EXPECT_EQ(a.GetId(), reinterpret_cast<long long>(static_cast<const CMarker&>(a).GetCore()));
    EXPECT_TRUE(b.Equals(a));
    EXPECT_FALSE(CMarker().Equals(a));
    // The edit goes in through b and is read through a, so anything that holds one handle must
    // expect changes made through another.
    ASSERT_EQ(b.AddCoordinate(At({2, 2}), -1, 0), 0);
    EXPECT_EQ(Returned(a, 0), (std::vector<Point>{{1, 1}, {2, 2}}));
    ASSERT_EQ(a.SetName("Bridge"), 0);
    EXPECT_EQ(b.GetName()->ConvertToString(0, -1), "Bridge");
    // A marker of a foreign class is never equal to an engine marker in this direction, and
    // assigning from it is refused with -15 since it has no engine core to share.
    EXPECT_EQ(qortest::FakeMarker().Equals(a), false);
    EXPECT_EQ(a.Assign(qortest::FakeMarker()), -15) << "only engine markers share";
    // An empty handle gets a core of its own on its first edit.
    const qor::String ferry("Ferry");
    ASSERT_EQ(empty.SetName(*ferry.getConst()), 0);
    EXPECT_NE(empty.GetId(), 0);
    EXPECT_EQ(empty.GetName()->ConvertToString(0, -1), "Ferry");
}

// Each row runs on a fresh marker with two points and compares the counter's growth, not its
// value, because building the marker has already counted. Refused edits and renaming leave the
// counter alone.
TEST_F(MarkerTest, ChangeCounterCountsEachSuccessfulEdit)
{
    const struct {
        const char* name;
        std::function<int(CMarker&)> op;
        int result;
        unsigned delta;
    } cases[] = {
        {"add", [](CMarker& m) { return m.AddCoordinate(At({9, 9}), -1, 0); }, 0, 1},
        {"delete", [](CMarker& m) { return m.DelCoordinate(0, 0); }, 0, 1},
        {"move", [](CMarker& m) { return m.UpdCoordinate(At({9, 9}), 0, 0); }, 0, 1},
        {"delete a part", [](CMarker& m) { return m.DelPart(0); }, 0, 1},
        {"set a new part",
         [](CMarker& m) {
             CoordinateList l;
             Fill(l, {{3, 3}});
             // Index 1 equals the part count, so nothing has to be removed first and the append
             // counts once.
             return m.SetCoordinates(l, 1);
         },
         0, 1},
        {"set an existing part",
         [](CMarker& m) {
             CoordinateList l;
             Fill(l, {{3, 3}});
             // Part 0 exists, so the old part is taken out and the new one put in, and each of the
             // two steps counts: a delta of 2 where a new part gives 1.
             return m.SetCoordinates(l, 0);
         },
         0, 2},
        {"rename", [](CMarker& m) { return m.SetName("x"); }, 0, 0},
        {"out of range", [](CMarker& m) { return m.DelCoordinate(5, 0); }, -12, 0},
        {"part out of range", [](CMarker& m) { return m.DelPart(3); }, -12, 0},
    };
    for (const auto& c : cases) {
        CMarker marker = Make({{1, 1}, {2, 2}});
        const unsigned before = marker.GetCore()->m_changeCount;
        EXPECT_EQ(c.op(marker), c.result) << c.name;
        EXPECT_EQ(marker.GetCore()->m_changeCount - before, c.delta) << c.name;
    }
}

// Replacing a part is not all or nothing. The old part is removed before storage for the new one
// is obtained, so a refusal at that point returns -14 and the old points are lost. A caller that
// needs them must keep its own copy.
TEST_F(MarkerTest, SetCoordinatesWithoutMemoryFailsWithThePartTakenOut)
{
    CMarker marker = Make({{1, 1}, {2, 2}});
    CoordinateList list;
    std::vector<Point> many;
    for (int i = 0; i < 2000; ++i)
        many.push_back({i, i});
    Fill(list, many);
    const unsigned before = marker.GetCore()->m_changeCount;
    {
        // 2000 points of two ints take about 16000 bytes, well over the limit of 8000, so the
        // storage for the new part is refused. The braces end the refusals before the checks below
        // run.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(8000));
        EXPECT_EQ(marker.SetCoordinates(list, 0), -14);
    }
    // The single count is the removal of the old part; the second count of a normal replacement is
    // missing because the new part did not go in.
    EXPECT_EQ(marker.GetCore()->m_changeCount - before, 1u);
    EXPECT_EQ(marker.GetPartCount(), 0);
    EXPECT_TRUE(marker.GetCore()->m_area.IsNull());
}

// A long part grown point by point asks for half its size again; when the heap refuses that, the
// point still goes in with the vector's own step, and the part keeps every point and its closing copy.
TEST_F(MarkerTest, AddCoordinateFallsBackToTheVectorsStepWhenALargeGrowthIsRefused)
{
    CMarker marker;
    std::vector<Point> points;
    // A function rather than a saved reference, so every use reads the core's storage as it is at
    // that moment, after any growth.
    const auto& stored = [&marker]() -> const pz::vector<Point>& { return marker.GetCore()->m_parts[0].coordinates; };
    // Until the storage is full past the point where half again asks more than the vector's step.
    do {
        // Lays the points out in rows of 97, so x stays within 0 to 96 and y is the row number.
        // That is where the right edge of 96 in the final area comes from.
        points.push_back(Point(int(points.size() % 97), int(points.size() / 97)));
        ASSERT_EQ(marker.AddCoordinate(At(points.back()), -1, 0), 0);
    } while (stored().size() < stored().capacity() || stored().capacity() <= 2000);
    // The storage is now exactly full, so the next point must make it grow. For a capacity of 3000
    // the vector's step asks for 4000 entries and half again for 4500; the limit below falls at
    // 4250, which refuses the larger request and lets the smaller one through.
    const size_t full = stored().capacity();
    // Lies outside the grid on the left and below, so the final area shows that the point added
    // under refusal was counted in the envelope too.
    points.push_back(Point(-5, 400));
    {
        // Between the vector's step (1000 more) and half again, whatever the heap adds to a request.
        const size_t between = (full + 1000 + full + full / 2) / 2;
        qortest::ScopedHeapFaults faults(
            qortest::ScopedHeapFaults::AtLeast(static_cast<unsigned long>(between * sizeof(Point))));
        ASSERT_EQ(marker.AddCoordinate(At(points.back()), -1, 0), 0);
    }
    // The first, refused attempt must not leave the allocator marked as failed, or later users of
    // the vector would take its contents for incomplete.
    EXPECT_FALSE(stored().get_allocator().is_alloc_failed());
    std::vector<Point> ring = points;
    ring.push_back(points.front());
    EXPECT_EQ(Stored(marker, 0), ring);
    EXPECT_EQ(AreaOf(marker), pz::Envelope<int>(-5, 0, 96, 400, false));
}

// An insertion the heap refuses leaves the marker as it was, a new part too.
TEST_F(MarkerTest, AddCoordinateWithoutMemoryChangesNothing)
{
    // Part 0 is an existing part and part 1 a new one, so the second round also covers undoing the
    // creation of a part. Refusing the first, second, third and fourth request in turn moves the
    // failure through the steps of the insertion.
    for (int part : {0, 1})
        for (uint64 k = 1; k <= 4; ++k) {
            CMarker marker = Make({{1, 1}, {2, 2}, {3, 3}});
            const unsigned before = marker.GetCore()->m_changeCount;
            int result;
            {
                qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(k));
                result = marker.AddCoordinate(At({9, 9}), -1, part);
            }
            // The insertion can still succeed, for instance when it makes fewer than k requests.
            // Such a round has no failure to examine.
            if (result == 0)
                continue;
            EXPECT_EQ(result, -14) << part << " " << k;
            EXPECT_EQ(marker.GetPartCount(), 1) << part << " " << k;
            EXPECT_EQ(Returned(marker, 0), (std::vector<Point>{{1, 1}, {2, 2}, {3, 3}})) << part << " " << k;
            EXPECT_EQ(AreaOf(marker), pz::Envelope<int>(1, 1, 3, 3, false)) << part << " " << k;
            EXPECT_EQ(marker.GetCore()->m_changeCount, before) << part << " " << k;
        }
}

// The triangle (0, 0), (1000, 0), (1000, 1000) has the box (0, 0)-(1000, 1000) however the box is
// grown: the point at the origin counts, though its box alone is the all-zero "none".
TEST_F(MarkerTest, APointAtTheOriginCountsInEveryBoxGrownOverIt)
{
    // The origin comes first on purpose. If its box were mistaken for none, the box would start at
    // (1000, 0) and the left edge would stay at 1000 instead of 0.
    const std::vector<Point> triangle{{0, 0}, {1000, 0}, {1000, 1000}};
    const auto pointByPoint = [&] {
        CMarker marker;
        for (const Point& p : triangle)
            EXPECT_EQ(marker.AddCoordinate(At(p), -1, 0), 0);
        return marker;
    };
    // Puts each point into a part of its own: k equals the part count on every pass, so both calls
    // append. The flag chooses between AddCoordinate and SetCoordinates, which have to reach the
    // same area.
    const auto partPerPoint = [&](bool added) {
        CMarker marker;
        CoordinateList list;
        for (size_t k = 0; k < triangle.size(); ++k) {
            Fill(list, {triangle[k]});
            EXPECT_EQ(added ? marker.AddCoordinate(At(triangle[k]), 0, int(k)) : marker.SetCoordinates(list, int(k)), 0);
        }
        return marker;
    };
    const struct {
        const char* name;
        std::function<pz::Envelope<int>()> box;
    } cases[] = {
        {"a part's points added one by one", [&] { return AreaOf(pointByPoint(), 0); }},
        {"the marker's area, its points added one by one", [&] { return AreaOf(pointByPoint()); }},
        {"the marker's area over parts of a point each, added", [&] { return AreaOf(partPerPoint(true)); }},
        {"the marker's area over parts of a point each, set", [&] { return AreaOf(partPerPoint(false)); }},
        {"the area made again after a part goes",
         [&] {
             // The extra part at (5000, 5000) stretches the area past the triangle, so deleting it
             // forces the area to be made again from the three remaining parts, the one at the
             // origin included.
             CMarker marker = partPerPoint(false);
             CoordinateList list;
             Fill(list, {{5000, 5000}});
             EXPECT_EQ(marker.SetCoordinates(list, 3), 0);
             EXPECT_EQ(marker.DelPart(3), 0);
             return AreaOf(marker);
         }},
        {"a collection's area over markers of a point each",
         [&] {
             auto core = CMarkerCollectionCore::Create(qor::MT_Point);
             // A marker without points adds nothing, wherever it stands in the list.
             CMarker none;
             EXPECT_TRUE(core->AddMarker(none));
             for (const Point& p : triangle)
                 EXPECT_TRUE(core->AddMarker(Make({p})));
             return core->GetArea();
         }},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.box(), pz::Envelope<int>(0, 0, 1000, 1000, false)) << c.name;

    // A hit test at the origin goes by those areas, and finds the point there.
    auto core = CMarkerCollectionCore::Create(qor::MT_Point);
    ASSERT_TRUE(core->AddMarker(pointByPoint()));
    std::vector<Point> hits;
    // The searched box reaches 10 units to each side of the origin. The other two points of the
    // triangle lie at x = 1000, so exactly one hit is expected.
    core->HitTest(pz::Envelope<int>(-10, -10, 10, 10, false),
                  [&](const CMarker&, const qorImpl::TMatchDetails& d) { hits.push_back(d.position); }, nullptr);
    EXPECT_EQ(hits, std::vector<Point>{Point(0, 0)});
}

// A part or a marker without points stands for no box: the areas over them leave the origin out.
TEST_F(MarkerTest, PartsAndMarkersWithoutPointsAddNoBox)
{
    // The left edge of 1000 is the telling value: a single empty part or marker counted as a box
    // at (0, 0) would pull it to 0.
    const pz::Envelope<int> box(1000, 0, 1000, 1000, false);
    // An empty first part, then points added to a second one, and the area made again over both
    // when a point goes.
    CMarker marker;
    CoordinateList none;
    // An empty list is accepted and creates a part with no points, which then takes up index 0.
    ASSERT_EQ(marker.SetCoordinates(none, 0), 0);
    for (const Point& p : {Point(1000, 0), Point(1000, 1000), Point(2000, 2000)})
        ASSERT_EQ(marker.AddCoordinate(At(p), -1, 1), 0);
    EXPECT_EQ(AreaOf(marker), pz::Envelope<int>(1000, 0, 2000, 2000, false)) << "points added";
    // Removes (2000, 2000), which held the right and bottom edges, so the area has to be rebuilt
    // over the empty part as well as the filled one.
    ASSERT_EQ(marker.DelCoordinate(2, 1), 0);
    EXPECT_EQ(AreaOf(marker), box) << "made again";

    auto core = CMarkerCollectionCore::Create(qor::MT_Point);
    EXPECT_TRUE(core->AddMarker(CMarker()));
    EXPECT_TRUE(core->AddMarker(Make({{1000, 0}})));
    EXPECT_TRUE(core->AddMarker(Make({{1000, 1000}})));
    EXPECT_EQ(core->GetArea(), box) << "a collection with a marker without points";
}

// Refreshes seen by the collections that hold a marker.
class MarkerRefreshTest : public MarkerTest {
protected:
    // The collections go before the platform does: blocks freed after it are never given back.
    void TearDown() override
    {
        // The providers were built on the cores, so they are released first.
        m_Providers.clear();
        m_Cores.clear();
        MarkerTest::TearDown();
    }
    // A collection of the type with recording providers, tagged by its position here.
    pz::shared_ptr<CMarkerCollectionCore> Collection(qor::EMarkerType type)
    {
        auto core = CMarkerCollectionCore::Create(type);
        // The tag is the number of cores held before this one is stored: 0 for the first
        // collection, 1 for the second. The core must therefore be pushed after its providers are
        // made.
        m_Providers.push_back(std::make_unique<qortest::RecordedProviders>(core, m_Log, int(m_Cores.size())));
        m_Cores.push_back(core);
        return core;
    }
    std::vector<MarkerRefresh>& Log() { return m_Log.refreshes; }
    // A marker of one part held by a point collection (tag 0) and a polygon collection (tag 1),
    // the log empty.
    CMarker HeldByPointsAndPolygons(const std::vector<Point>& points)
    {
        // The order of these two calls fixes the tags that the expected records use.
        auto pointCore = Collection(qor::MT_Point);
        auto polygonCore = Collection(qor::MT_Polygon);
        CMarker marker = Make(points);
        EXPECT_TRUE(pointCore->AddMarker(marker));
        EXPECT_TRUE(polygonCore->AddMarker(marker));
        Log().clear();
        return marker;
    }

    // Declared before the providers that are handed it, so it is destroyed after them.
    qortest::MarkerRefreshLog m_Log;
    std::vector<pz::shared_ptr<CMarkerCollectionCore>> m_Cores;
    std::vector<std::unique_ptr<qortest::RecordedProviders>> m_Providers;
};

// Builds the expected log record for the box around the given points. The box starts at the first
// point, so the span must not be empty, and the order of the points does not matter. R(0, 1, {P1,
// Q, P0, P2}) with the points of the next test gives the box (10, 10)-(100, 90).
MarkerRefresh R(int collection, int kind, std::vector<Point> span)
{
    pz::Envelope<int> e(span[0], span[0]);
    for (const Point& p : span)
        e.Compute(p);
    return {collection, kind, e.left, e.top, e.right, e.bottom};
}

// The open line and the closed ring differ at their ends. Moving the last point P3 to Q in a line
// involves only P2 and gives (30, 20)-(100, 90); in a polygon the closing segment to P0 is touched
// too, so the box becomes (10, 10)-(100, 90).
TEST_F(MarkerRefreshTest, NeighbourEnvelopesOfPointEdits)
{
    const Point P0{10, 10}, P1{20, 30}, P2{40, 20}, P3{30, 50}, Q{100, 90};
    enum Op { Add, Del, Upd };
    // Kind 0 spans the point (old and new for a move); kinds 1 and 2 the segments that meet it,
    // taken after an insertion and before a deletion or a move.
    const struct {
        const char* name;
        Op op;
        // g is the collection's type number and n the point index. A collection logs kinds 0 up to
        // g, so points give one record, lines two and polygons three.
        int g, n;
        std::vector<MarkerRefresh> want;
    } cases[] = {
        {"move middle, points", Upd, 0, 1, {R(0, 0, {P1, Q})}},
        {"move middle, lines", Upd, 1, 1, {R(0, 0, {P1, Q}), R(0, 1, {P1, Q, P0, P2})}},
        {"move middle, polygons", Upd, 2, 1,
         {R(0, 0, {P1, Q}), R(0, 1, {P1, Q, P0, P2}), R(0, 2, {P1, Q, P0, P2})}},
        {"move last, lines", Upd, 1, 3, {R(0, 0, {P3, Q}), R(0, 1, {P3, Q, P2})}},
        {"move last, polygons", Upd, 2, 3,
         {R(0, 0, {P3, Q}), R(0, 1, {P3, Q, P2, P0}), R(0, 2, {P3, Q, P2, P0})}},
        {"move first, lines", Upd, 1, 0, {R(0, 0, {P0, Q}), R(0, 1, {P0, Q, P1})}},
        {"move first, polygons", Upd, 2, 0,
         {R(0, 0, {P0, Q}), R(0, 1, {P0, Q, P3, P1}), R(0, 2, {P0, Q, P3, P1})}},
        {"insert middle, lines", Add, 1, 1, {R(0, 0, {Q}), R(0, 1, {Q, P0, P1})}},
        {"insert middle, polygons", Add, 2, 1, {R(0, 0, {Q}), R(0, 1, {Q, P0, P1}), R(0, 2, {Q, P0, P1})}},
        {"append, polygons", Add, 2, -1, {R(0, 0, {Q}), R(0, 1, {Q, P3, P0}), R(0, 2, {Q, P3, P0})}},
        {"prepend, lines", Add, 1, 0, {R(0, 0, {Q}), R(0, 1, {Q, P0})}},
        {"delete middle, lines", Del, 1, 1, {R(0, 0, {P1}), R(0, 1, {P1, P0, P2})}},
        {"delete middle, points", Del, 0, 2, {R(0, 0, {P2})}},
        {"delete last, lines", Del, 1, 3, {R(0, 0, {P3}), R(0, 1, {P3, P2})}},
        {"delete first, polygons", Del, 2, 0, {R(0, 0, {P0}), R(0, 1, {P0, P3, P1}), R(0, 2, {P0, P3, P1})}},
    };
    for (const auto& c : cases) {
        // Dropping the collections of the previous row also restarts the tags, so every row can
        // expect tag 0.
        m_Providers.clear();
        m_Cores.clear();
        auto core = Collection(static_cast<qor::EMarkerType>(c.g));
        CMarker marker = Make({P0, P1, P2, P3});
        ASSERT_TRUE(core->AddMarker(marker));
        // Cleared after the marker is added, so that only the refreshes of the edit itself are
        // compared.
        Log().clear();
        const int result = c.op == Add   ? marker.AddCoordinate(At(Q), c.n, 0)
                           : c.op == Del ? marker.DelCoordinate(c.n, 0)
                                         : marker.UpdCoordinate(At(Q), c.n, 0);
        ASSERT_EQ(result, 0) << c.name;
        EXPECT_EQ(Log(), c.want) << c.name;
    }
}

// Parts of one and two points: the first point has no neighbour but itself, the ring of two
// closes over the other point.
TEST_F(MarkerRefreshTest, NeighbourEnvelopesOfShortParts)
{
    const Point P{10, 10}, Q{40, 20};
    // Type 0 is left out because a point collection has no segments and so no neighbours to test.
    for (int g : {1, 2}) {
        m_Providers.clear();
        m_Cores.clear();
        auto core = Collection(static_cast<qor::EMarkerType>(g));
        CMarker marker;
        // The marker joins while it has no parts, so the very first point is already reported to
        // the collection.
        ASSERT_TRUE(core->AddMarker(marker));
        // Lines expect kind 1 for the span, and polygons expect kind 2 for the same span as well.
        const auto kinds = [g](std::vector<Point> span) {
            std::vector<MarkerRefresh> r = {R(0, 1, span)};
            if (g == 2)
                r.push_back(R(0, 2, span));
            return r;
        };
        const auto with = [](MarkerRefresh first, std::vector<MarkerRefresh> rest) {
            rest.insert(rest.begin(), first);
            return rest;
        };
        Log().clear();
        ASSERT_EQ(marker.AddCoordinate(At(P), -1, 0), 0);
        EXPECT_EQ(Log(), with(R(0, 0, {P}), kinds({P}))) << g << ": the first point of a new part";
        Log().clear();
        ASSERT_EQ(marker.AddCoordinate(At(Q), -1, 0), 0);
        EXPECT_EQ(Log(), with(R(0, 0, {Q}), kinds({Q, P}))) << g << ": the second point";
        Log().clear();
        ASSERT_EQ(marker.DelCoordinate(0, 0), 0);
        // The neighbours are taken before the deletion, so the segment box still covers both P and
        // Q although only Q remains.
        EXPECT_EQ(Log(), with(R(0, 0, {P}), kinds({P, Q}))) << g << ": the first of two goes";
    }
}

TEST_F(MarkerRefreshTest, AMarkerInTwoCollectionsRefreshesEachByItsKind)
{
    const Point P0{10, 10}, P1{20, 30}, P2{40, 20}, Q{100, 90};
    CMarker marker = HeldByPointsAndPolygons({P0, P1, P2});
    ASSERT_EQ(marker.UpdCoordinate(At(Q), 1, 0), 0);
    // The records come one collection after the other, in the order in which the marker was added,
    // and the point collection gets no segment records.
    EXPECT_EQ(Log(), (std::vector<MarkerRefresh>{R(0, 0, {P1, Q}), R(1, 0, {P1, Q}), R(1, 1, {P1, Q, P0, P2}),
                                                 R(1, 2, {P1, Q, P0, P2})}));

    // A whole part: its old and its new envelope, points in both, lines and areas in the polygons.
    Log().clear();
    CoordinateList list;
    Fill(list, {Q});
    ASSERT_EQ(marker.SetCoordinates(list, 0), 0);
    // The part is now P0, Q, P2 after the move above, so its old box is (10, 10)-(100, 90). Both
    // collections are refreshed for the old box before either is refreshed for the new one.
    const MarkerRefresh oldPart[] = {R(0, 0, {P0, Q, P2}), R(1, 0, {P0, Q, P2}), R(1, 1, {P0, Q, P2}),
                                     R(1, 2, {P0, Q, P2})};
    const MarkerRefresh newPart[] = {R(0, 0, {Q}), R(1, 0, {Q}), R(1, 1, {Q}), R(1, 2, {Q})};
    std::vector<MarkerRefresh> want(std::begin(oldPart), std::end(oldPart));
    want.insert(want.end(), std::begin(newPart), std::end(newPart));
    EXPECT_EQ(Log(), want);

    Log().clear();
    ASSERT_EQ(marker.SetName("quiet"), 0);
    EXPECT_TRUE(Log().empty()) << "renaming refreshes nothing";

    // A collection that is gone is skipped.
    m_Providers.clear();
    m_Cores.clear();
    // The marker does not keep its collections alive, so an edit has to cope with entries whose
    // collection has been destroyed.
    EXPECT_EQ(marker.UpdCoordinate(At(P0), 0, 0), 0);
    EXPECT_EQ(marker.GetCore()->m_collections.size(), 2u) << "dead entries stay listed";
}

// The same marker may stand in a collection more than once, while its own list names that
// collection once. The entry may go only with the last copy; dropping it earlier would leave the
// remaining copy without refreshes.
TEST_F(MarkerRefreshTest, LeavingACollectionCountsAndUnlistsOnlyTheLastCopy)
{
    auto core = Collection(qor::MT_Point);
    CMarker marker = Make({{1, 1}});
    ASSERT_TRUE(core->AddMarker(marker));
    ASSERT_TRUE(core->AddMarker(marker));
    EXPECT_EQ(marker.GetCore()->m_collections.size(), 1u) << "listed once";
    const unsigned before = marker.GetCore()->m_changeCount;

    ASSERT_TRUE(core->DeleteMarker(0));
    EXPECT_EQ(marker.GetCore()->m_changeCount - before, 1u);
    ASSERT_EQ(marker.GetCore()->m_collections.size(), 1u) << "the other copy is still there";
    Log().clear();
    ASSERT_EQ(marker.UpdCoordinate(At({5, 5}), 0, 0), 0);
    EXPECT_EQ(Log(), (std::vector<MarkerRefresh>{R(0, 0, {{1, 1}, {5, 5}})})) << "later edits still refresh it";

    ASSERT_TRUE(core->DeleteMarker(0));
    // Three counts since the reading above: the first removal, the move to (5, 5) and the second
    // removal.
    EXPECT_EQ(marker.GetCore()->m_changeCount - before, 3u);
    EXPECT_TRUE(marker.GetCore()->m_collections.empty());
    Log().clear();
    ASSERT_EQ(marker.UpdCoordinate(At({1, 1}), 0, 0), 0);
    EXPECT_TRUE(Log().empty());
}

// True when a tile of the core's points can be built on another thread within a few seconds, that
// is, when no edit left the core's write hold taken.
bool TilesCanBeBuilt(const pz::shared_ptr<qortest::RecordingPoints>& points)
{
    // The promise is shared with the thread because the wait below may give up first. The detached
    // thread then still owns the promise and the points it uses, and returning does not block on
    // it.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> built = done->get_future();
    std::thread([points, done] {
        points->Process(points->CreateTile(1), pz::BinMem());
        done->set_value();
    }).detach();
    // A timeout means that the tile is still waiting, which is reported as false instead of
    // hanging the test.
    return built.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
}

// The heap refuses one request at a time during a move of a vertex held by two collections: the
// move either succeeds with every refresh and both holds given back, or fails with -14 and the
// marker as it was; a collection is never left out nor left locked.
TEST_F(MarkerRefreshTest, AMoveWithoutMemoryRefreshesEveryHolderOrChangesNothing)
{
    const Point P0{10, 10}, P1{20, 30}, P2{40, 20}, Q{100, 90};
    const std::vector<MarkerRefresh> want = {R(0, 0, {P1, Q}), R(1, 0, {P1, Q}), R(1, 1, {P1, Q, P0, P2}),
                                             R(1, 2, {P1, Q, P0, P2})};
    // Each round starts from new collections and a new marker, so a refusal in one round cannot
    // affect the next.
    for (uint64 k = 1; k <= 8; ++k) {
        m_Providers.clear();
        m_Cores.clear();
        CMarker marker = HeldByPointsAndPolygons({P0, P1, P2});
        int result;
        {
            // Covers only the move, so building the marker before it and reading it afterwards
            // work with a normal heap.
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(k));
            result = marker.UpdCoordinate(At(Q), 1, 0);
        }
        if (result == 0) {
            EXPECT_EQ(Log(), want) << "request " << k;
            EXPECT_EQ(Returned(marker, 0), (std::vector<Point>{P0, Q, P2})) << "request " << k;
        } else {
            EXPECT_EQ(result, -14) << "request " << k;
            // An empty log on failure shows that the move was refused before any collection was
            // told of it, not halfway through the holders.
            EXPECT_TRUE(Log().empty()) << "request " << k;
            EXPECT_EQ(Returned(marker, 0), (std::vector<Point>{P0, P1, P2})) << "request " << k;
        }
        // Both collections are checked after success and after failure alike, since a hold left on
        // either would stop its tiles from being built.
        for (auto* providers : {m_Providers[0].get(), m_Providers[1].get()})
            ASSERT_TRUE(TilesCanBeBuilt(providers->points)) << "request " << k << ": a write hold was kept";
    }
}

} // namespace

} // namespace MarkerImpl_test
} // namespace
