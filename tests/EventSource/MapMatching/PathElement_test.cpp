// Raw path points: equality by link and direction, removing consecutive duplicates, and densifying
// long gaps (including gaps that measure no distance because an end is the null point).
#include <EventSource/MapMatching/PathElement.h>

#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {
namespace PathElement_test {

using namespace esm::mm;

constexpr double R = 6371010.0;
constexpr double kLat = 0.8;

// Equality by link and direction ignores the place, so tests that compare places give the elements
// different links, while the other tests can leave the link at 1.
TPathElement Element(double lat, double lon, uint64 link = 1, bool marked = false, bool forward = true)
{
    TPathElement e;
    e.m_pathPos = TLatLonEx(lat, lon, link, forward);
    e.m_isPathEnd = marked;
    return e;
}

// A point east of (0.8, 0.1) by metres, in the frame the geodesy measures in.
TPathElement East(double metres, uint64 link = 1)
{
    // At latitude 0.8 the circle of latitude is shorter than the equator by the cosine, about
    // 0.697, so 100 m east is 100 / (6371010 x 0.697), about 2.25e-5 radians. Without the cosine
    // the gaps would measure about 30 percent too short.
    return Element(kLat, 0.1 + metres / (R * TLatLon::CosLatitude(kLat)), link);
}

// Paths live on the platform's heap.
class TPathElementRemoveDuplicatesTest : public qortest::PlatformTest {};
class TPathElementInterpolatePointsTest : public qortest::PlatformTest {};

TEST(TPathElement, DefaultsAndEqualityByLinkAndDirection)
{
    const TPathElement d;
    EXPECT_EQ(d.m_pathPos.m_lat, 0.0);
    // A link id with all bits set stands for no link, so a default element cannot be taken for one
    // on link 0.
    EXPECT_EQ(d.m_pathPos.m_linkId, ~uint64(0));
    EXPECT_TRUE(d.m_pathPos.m_forward);
    EXPECT_FALSE(d.m_isPathEnd);

    // Both the place and the path-end mark differ here and the elements still compare equal, so
    // neither takes part in the comparison.
    EXPECT_TRUE(Element(0.1, 0.2, 9) == Element(0.5, 0.6, 9, true));
    EXPECT_FALSE(Element(0.1, 0.2, 9) != Element(0.5, 0.6, 9));
    EXPECT_TRUE(Element(0.1, 0.2, 9) != Element(0.1, 0.2, 8));
    EXPECT_TRUE(Element(0.1, 0.2, 9, false, true) != Element(0.1, 0.2, 9, false, false));
}

// Paths written as letters (the place) with '*' after a marked element; each element's link id is
// its index, so the survivors show which of the duplicates stayed.
pz::vector<TPathElement> Path(const std::string& text)
{
    // A '*' changes the element before it, so a text must not begin with one: on an empty path the
    // index size() - 1 would wrap round.
    pz::vector<TPathElement> path;
    for (char c : text) {
        if (c == '*') {
            path[path.size() - 1].m_isPathEnd = true;
            continue;
        }
        // One letter is 1e-6 radians of latitude, about 6.4 m, far more than the 8e-9 within which
        // places count as equal. The size is read before the element goes in, so the first link id
        // is 0.
        path.push_back(Element(0.5 + (c - 'A') * 1e-6, 0.2, path.size()));
    }
    return path;
}

// Reverses Path so that a result can be compared as text. Rounding to the nearest step absorbs the
// floating point error of the subtraction; plain truncation could turn a B into an A.
std::string Text(const pz::vector<TPathElement>& path)
{
    std::string text;
    for (const TPathElement& e : path) {
        text += char('A' + std::lround((e.m_pathPos.m_lat - 0.5) / 1e-6));
        text += std::to_string(e.m_pathPos.m_linkId);
        if (e.m_isPathEnd)
            text += '*';
    }
    return text;
}

TEST_F(TPathElementRemoveDuplicatesTest, RunsKeepTheirLastElement)
{
    // With keepEnds a mark inside a run moves to the survivor: "A*AB" has the run A0*, A1, of
    // which A1 stays and takes the mark, giving "A1*B2". Without it the mark goes with the removed
    // element, yet a survivor keeps a mark of its own, as in "AA*B". Links differ within a run, so
    // places decide what is a duplicate. "ABA" stays whole because its equal places are not
    // neighbours.
    struct Row {
        const char* path;
        bool keepEnds;
        const char* result;
    } rows[] = {
        {"", true, ""},
        {"A*", true, "A0*"},
        {"AAB", false, "A1B2"},
        {"A*AB", false, "A1B2"},
        {"A*AB", true, "A1*B2"},
        {"AA*B", false, "A1*B2"},
        {"AAA", false, "A2"},
        {"A*AA", true, "A2*"},
        {"ABA", true, "A0B1A2"},
        {"ABBBC*C", true, "A0B3C5*"},
        {"ABBBC*C", false, "A0B3C5"},
    };
    for (const Row& r : rows) {
        pz::vector<TPathElement> path = Path(r.path);
        TPathElement::RemoveDuplicates(path, r.keepEnds);
        EXPECT_EQ(Text(path), r.result) << r.path << (r.keepEnds ? " keeping ends" : "");
    }
    // Within the 8e-9 equality, not beyond it.
    pz::vector<TPathElement> near;
    // The second point is 5e-9 from the first, so the first is dropped and id 1 survives. The
    // third is 1.5e-8 from the second and stays. 8e-9 radians is about 5 cm on the ground.
    near.push_back(Element(0.5, 0.2, 0));
    near.push_back(Element(0.5 + 5e-9, 0.2, 1));
    near.push_back(Element(0.5 + 2e-8, 0.2, 2));
    TPathElement::RemoveDuplicates(near, false);
    ASSERT_EQ(near.size(), 2u);
    EXPECT_EQ(near[0].m_pathPos.m_linkId, 1u);
}

// An interpolated path taken apart into three lists of equal length; index i in each of them
// describes the same element.
struct Gaps {
    std::vector<double> metres; // from the first point
    std::vector<bool> marks;
    std::vector<uint64> links;
};

// Builds a path from distances, densifies it and measures it back with the inverse of East. Link
// ids count up from 10, so an inserted point shows which original element it was copied from.
Gaps Interpolated(const std::vector<double>& metres)
{
    pz::vector<TPathElement> path;
    for (size_t i = 0; i < metres.size(); ++i)
        path.push_back(East(metres[i], 10 + i));
    TPathElement::InterpolatePoints(path);
    Gaps g;
    for (const TPathElement& e : path) {
        g.metres.push_back((e.m_pathPos.m_lon - 0.1) * R * TLatLon::CosLatitude(kLat));
        g.marks.push_back(e.m_isPathEnd);
        g.links.push_back(e.m_pathPos.m_linkId);
    }
    return g;
}

TEST_F(TPathElementInterpolatePointsTest, GapsAreFilledFrom16To32Metres)
{
    // In paths of three or more points a gap is split by how often 16 m fits into it: 48.001 m
    // holds it three times and gets two points, 40 m twice and gets one at 20 m, 31.9 m once and
    // gets none. The steps need not be even: 100 m is cut at 16, 33, 50, 67 and 84. Points
    // inserted in the first gap are marked as path ends, those in later gaps are not. Inputs such
    // as 32.001 sit just above a limit so that rounding cannot push them under it.
    struct Row {
        std::vector<double> in, out;
        std::vector<bool> marks;
    } rows[] = {
        {{0}, {0}, {false}},
        {{0, 1}, {0, 0.5, 1}, {false, false, false}},
        {{0, 200}, {0, 100, 200}, {false, false, false}}, // two points: only the midpoint
        {{0, 10, 20}, {0, 10, 20}, {false, false, false}},
        {{0, 31.9, 40}, {0, 31.9, 40}, {false, false, false}},
        {{0, 32.001, 40}, {0, 16, 32, 40}, {false, true, false, false}},
        {{0, 10, 58.001}, {0, 10, 26, 42, 58}, {false, false, false, false, false}},
        {{0, 64.001, 70}, {0, 16, 32, 48, 64, 70}, {false, true, true, true, false, false}},
        {{0, 100, 105}, {0, 16, 33, 50, 67, 84, 100, 105}, {false, true, true, true, true, true, false, false}},
        {{0, 10, 110, 150}, {0, 10, 26, 43, 60, 77, 94, 110, 130, 150},
         {false, false, false, false, false, false, false, false, false, false}},
    };
    for (const Row& r : rows) {
        const Gaps g = Interpolated(r.in);
        // The loop below indexes the result by the expected length, so a wrong count has to end
        // the test here.
        ASSERT_EQ(g.metres.size(), r.out.size()) << r.in.size() << " points, last " << r.in.back();
        for (size_t i = 0; i < r.out.size(); ++i)
            EXPECT_NEAR(g.metres[i], r.out[i], 0.01) << i << " of the path ending " << r.in.back();
        EXPECT_EQ(g.marks, r.marks) << r.in.size() << " points, last " << r.in.back();
    }
    // Inserted points copy the gap's first element (link and direction).
    const Gaps g = Interpolated({0, 10, 58.001});
    EXPECT_EQ(g.links, (std::vector<uint64>{10, 11, 11, 11, 12}));
}

TEST_F(TPathElementInterpolatePointsTest, GapsThatMeasureNoDistanceGetNoPoints)
{
    // Comparisons with a NaN are false, so a distance limit tested the wrong way round would let
    // this point through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        const char* what;
        TPathElement middle;
    } rows[] = {
        {"the null point", Element(0, 0)},
        {"within 1e-5 of the origin", Element(5e-6, -5e-6)},
        {"not a number", Element(nan, 0.1)},
    };
    for (const Row& r : rows) {
        pz::vector<TPathElement> path;
        // Both gaps that touch the middle point stay as they are, and only 40 to 80 m is filled.
        // Four points therefore become five, with the new one at index 3, 60 m from the start.
        path.push_back(East(0));
        path.push_back(r.middle);
        path.push_back(East(40));
        path.push_back(East(80));
        TPathElement::InterpolatePoints(path);
        // The measurable gap 40-80 still gets its midpoint.
        ASSERT_EQ(path.size(), 5u) << r.what;
        // A point count derived from a meaningless distance could ask for a huge block, and the
        // vector would record the refusal in this flag.
        EXPECT_FALSE(path.is_alloc_failed()) << r.what;
        EXPECT_NEAR((path[3].m_pathPos.m_lon - 0.1) * R * TLatLon::CosLatitude(kLat), 60, 0.01) << r.what;
    }
}

} // namespace PathElement_test
} // namespace
