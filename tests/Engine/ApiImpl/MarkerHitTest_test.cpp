#include "support/FakeSdkFixture.h"
#include <DBTools/WGS84Utils.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/MarkerCollectionCore.h>

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {
namespace MarkerHitTest_test {

namespace {

using qorImpl::CMarker;
using qorImpl::CMarkerCollectionCore;
using qorImpl::TMatchDetails;
using Point = pz::Vec2<int>;
using Part = std::vector<Point>;
using Shape = std::vector<Part>;

constexpr int kPoints = qor::MT_Point, kLines = qor::MT_Polyline, kPolygons = qor::MT_Polygon;
// Metres on the ellipsoid are only checked where the table gives them.
constexpr int kAnyMetres = -1;

struct Hit {
    int type;
    int marker;
    int part;
    int segment;
    Point position;
    int metres;
};

struct Case {
    const char* name;
    int collectionType;
    std::vector<Shape> markers;
    pz::Envelope<int> area;
    std::vector<Hit> expected;
    // Index of the marker left out, -1 for none.
    int excluded = -1;
    // Markers added a second time, appended in this order after the others.
    std::vector<int> again = {};
};

pz::Envelope<int> Area(int l, int t, int r, int b) { return pz::Envelope<int>(l, t, r, b, false); }

// Squares around the square area (0, 0)-(2000, 2000) of centre (1000, 1000).
const Part kAroundWide = {{-5000, -5000}, {6000, -5000}, {6000, 6000}, {-5000, 6000}};
const Part kAroundNarrow = {{-4000, -4000}, {5000, -4000}, {5000, 5000}, {-4000, 5000}};
const Part kFarSquare = {{90000, 90000}, {95000, 90000}, {95000, 95000}, {90000, 95000}};
// Its first segment, x = 1500, passes 500 from the centre, which lies outside it.
const Part kBesideTriangle = {{1500, 8000}, {1500, -5000}, {8000, -5000}};
const pz::Envelope<int> kSquareArea = Area(0, 0, 2000, 2000);

std::vector<Case> Cases()
{
    return {
        // Coordinates: the half-open area, the nearest, the newest of equals, the centre's rounding.
        {"left edge is inside", kPoints, {{{{0, 1000}}}}, kSquareArea, {{1, 0, 0, 0, {0, 1000}, kAnyMetres}}},
        {"top edge is inside", kPoints, {{{{1000, 0}}}}, kSquareArea, {{1, 0, 0, 0, {1000, 0}, kAnyMetres}}},
        {"right edge is outside", kPoints, {{{{2000, 1000}}}}, kSquareArea, {}},
        {"bottom edge is outside", kPoints, {{{{1000, 2000}}}}, kSquareArea, {}},
        {"the nearest coordinate wins over a later marker", kPoints, {{{{1100, 1000}}}, {{{1500, 1500}}}},
         kSquareArea, {{1, 0, 0, 0, {1100, 1000}, kAnyMetres}}},
        {"of two markers on one coordinate the later wins", kPoints, {{{{1200, 900}}}, {{{1200, 900}}}},
         kSquareArea, {{1, 1, 0, 0, {1200, 900}, kAnyMetres}}},
        {"the nearest coordinate of a later part", kPoints, {{{{1900, 1900}}, {{1800, 50}, {1001, 1001}}}},
         kSquareArea, {{1, 0, 1, 1, {1001, 1001}, kAnyMetres}}},
        // (-3 + 0) / 2 is -1: the centre is (-1, -1), not (-2, -2).
        {"the centre truncates toward zero", kPoints, {{{{-1, -1}}}, {{{-2, -2}}}}, Area(-3, -3, 0, 0),
         {{1, 0, 0, 0, {-1, -1}, 0}}},
        // Its area is the all-zero box, which must still count as the point (0, 0) among others.
        {"a marker at the origin beside a far one", kPoints, {{{{0, 0}}}, {{{5000, 5000}}}}, Area(-100, -100, 100, 100),
         {{1, 0, 0, 0, {0, 0}, 0}}},
        {"metres from the centre on the equator", kPoints, {{{{3200, 0}}}}, Area(-4000, -4000, 4000, 4000),
         {{1, 0, 0, 0, {3200, 0}, 111}}},
        {"an excluded marker takes no part", kPoints, {{{{1200, 900}}}, {{{1200, 900}}}}, kSquareArea,
         {{1, 0, 0, 0, {1200, 900}, kAnyMetres}}, 1},
        {"a point collection reports one match at most", kPoints, {{kAroundWide}, {{{1500, 1500}, {9000, 9000}}}},
         kSquareArea, {{1, 1, 0, 0, {1500, 1500}, kAnyMetres}}},
        {"a point collection has no insides nor lines", kPoints, {{kAroundWide}, {kBesideTriangle}}, kSquareArea,
         {}},

        // Lines: the nearest point truncated, the limit (T >> 1)^2, the segment gate.
        {"the nearest segment, its point truncated", kLines, {{{{-3000, 2500}, {700, 2500}, {2500, -500}}}},
         kSquareArea, {{3, 0, 0, 1, {1441, 1264}, kAnyMetres}}},
        {"a line at half the larger side is reported", kLines, {{{{-5000, 2000}, {5000, 2000}}}}, kSquareArea,
         {{3, 0, 0, 0, {1000, 2000}, kAnyMetres}}},
        // It touches the area's corner only: 2000^2 + 1000^2 is beyond 2000^2.
        {"a line farther than half the larger side is not", kLines, {{{{4000, 2000}, {8000, 6000}}}},
         Area(0, 0, 4000, 2000), {}},
        {"the nearer of two lines wins", kLines, {{{{-5000, 1800}, {5000, 1800}}}, {{{-5000, 1500}, {5000, 1500}}}},
         kSquareArea, {{3, 1, 0, 0, {1000, 1500}, kAnyMetres}}},
        {"metres to the line on the equator", kLines, {{{{3200, -9000}, {3200, 9000}}}},
         Area(-4000, -4000, 4000, 4000), {{3, 0, 0, 0, {3200, 0}, 111}}},
        // Its envelope covers the area, but of its open segments none comes near it.
        {"a long line is measured only when a segment meets the area", kLines,
         {{{{-1000, 1500}, {5000, 1500}, {5000, -1000}}}}, Area(0, 0, 4000, 1000), {}},
        {"a coordinate match leaves its marker out of the lines", kLines,
         {{{{-5000, 1100}, {1500, 1500}, {5000, 1100}}}}, kSquareArea, {{1, 0, 0, 1, {1500, 1500}, kAnyMetres}}},
        // An empty part has the all-zero envelope, which meets an area around the origin.
        {"an empty part is no line", kLines, {{{}, {{-5000, 2900}, {5000, 2900}}}}, Area(-3200, -3200, 3200, 3200),
         {{3, 0, 1, 0, {0, 2900}, kAnyMetres}}},
        // On the right edge: no coordinate match, but the line test measures the point itself.
        {"a lone point is its own line", kLines, {{{{3200, 0}}}}, Area(-3200, -3200, 3200, 3200),
         {{3, 0, 0, 0, {3200, 0}, 111}}},

        // Insides: every containing part, the later marker first, then the line.
        {"overlapping polygons and a third's outline", kPolygons,
         {{kFarSquare, kAroundWide}, {kAroundNarrow, kAroundWide}, {kBesideTriangle}}, kSquareArea,
         {{4, 1, 0, 0, {1000, 1000}, 0},
          {4, 1, 1, 0, {1000, 1000}, 0},
          {4, 0, 1, 0, {1000, 1000}, 0},
          {3, 2, 0, 0, {1500, 1000}, kAnyMetres}}},
        {"one test reports the coordinate, the insides, then the line", kPolygons,
         {{{{500, 500}, {5000, 500}, {5000, 5000}, {500, 5000}}}, {kAroundWide}, {kBesideTriangle}}, kSquareArea,
         {{1, 0, 0, 0, {500, 500}, kAnyMetres}, {4, 1, 0, 0, {1000, 1000}, 0}, {3, 2, 0, 0, {1500, 1000}, kAnyMetres}}},
        {"an excluded polygon is not reported", kPolygons, {{kAroundWide}, {kAroundNarrow}}, kSquareArea,
         {{4, 0, 0, 0, {1000, 1000}, 0}}, 1},
        // The closing segment opens the gate; the line then runs open, so its nearest point is on
        // the first segment, y = 1500.
        {"a ring's closing segment lets its outline be measured", kPolygons,
         {{{{-1000, 1500}, {5000, 1500}, {5000, -1000}}}}, Area(0, 0, 4000, 1000),
         {{4, 0, 0, 0, {2000, 500}, 0}, {3, 0, 0, 0, {2000, 1500}, kAnyMetres}}},
        {"a marker added twice is reported once as a coordinate", kPolygons,
         {{{{500, 500}, {5000, 500}, {5000, 5000}, {500, 5000}}}}, kSquareArea,
         {{1, 1, 0, 0, {500, 500}, kAnyMetres}}, -1, {0}},
    };
}

std::string Describe(const Hit& h)
{
    return "type " + std::to_string(h.type) + " marker " + std::to_string(h.marker) + " part " +
           std::to_string(h.part) + " segment " + std::to_string(h.segment) + " at (" + std::to_string(h.position.x) +
           ", " + std::to_string(h.position.y) + ") " + std::to_string(h.metres) + " m";
}

class MarkerHitTest : public qortest::FakeSdkTest {
protected:
    CMarker Make(const Shape& shape)
    {
        CMarker marker;
        for (size_t k = 0; k < shape.size(); ++k) {
            if (shape[k].empty()) {
                // A part left without points stays, empty.
                EXPECT_EQ(marker.AddCoordinate(qorImpl::CCoordinates(Point(1, 1), 0.0), -1, static_cast<int>(k)), 0);
                EXPECT_EQ(marker.DelCoordinate(0, static_cast<int>(k)), 0);
            }
            for (const Point& p : shape[k])
                EXPECT_EQ(marker.AddCoordinate(qorImpl::CCoordinates(p, 0.0), -1, static_cast<int>(k)), 0);
        }
        return marker;
    }
};

TEST_F(MarkerHitTest, ReportsCoordinatesInsidesAndLinesInOrder)
{
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        pz::shared_ptr<CMarkerCollectionCore> core =
            CMarkerCollectionCore::Create(static_cast<qor::EMarkerType>(c.collectionType));
        ASSERT_TRUE(core);
        std::vector<CMarker> markers;
        for (const Shape& shape : c.markers)
            markers.push_back(Make(shape));
        for (const CMarker& m : markers)
            ASSERT_TRUE(core->AddMarker(m));
        for (int again : c.again)
            ASSERT_TRUE(core->AddMarker(markers[static_cast<size_t>(again)]));
        const qorImpl::CMarkerCore* excluded = c.excluded < 0 ? nullptr : markers[size_t(c.excluded)].GetCore().get();

        const Point centre((c.area.left + c.area.right) / 2, (c.area.top + c.area.bottom) / 2);
        // The first taps after a change walk every marker, the next builds the index, the last uses it.
        for (unsigned tap = 0; tap < CMarkerCollectionCore::kHitScansBeforeIndex + 2; ++tap) {
            SCOPED_TRACE("tap " + std::to_string(tap));
            std::vector<Hit> got;
            std::vector<const qorImpl::CMarkerCore*> gotCores;
            core->HitTest(
                c.area,
                [&](const CMarker& marker, const TMatchDetails& d) {
                    got.push_back(Hit{d.type, d.markerIndex, d.partIndex, d.segment, d.position, d.distance});
                    gotCores.push_back(marker.GetCore());
                },
                excluded);

            ASSERT_EQ(got.size(), c.expected.size());
            for (size_t i = 0; i < got.size(); ++i) {
                const Hit& e = c.expected[i];
                Hit want = e;
                if (want.metres == kAnyMetres)
                    want.metres = static_cast<int>(CWGS84Utils::GetGlobalDistMWGS84(centre, e.position));
                EXPECT_EQ(Describe(got[i]), Describe(want)) << "match " << i;
                // The marker handed over is the one at the reported index.
                EXPECT_EQ(gotCores[i], core->GetMarker(unsigned(got[i].marker))->GetCore());
            }
        }
        core->DeleteAllMarkers();
    }
}

// Every match as one line, the marker handed over included, for comparing two runs.
std::vector<std::string> Matches(const CMarkerCollectionCore& core, const pz::Envelope<int>& area,
                                 const qorImpl::CMarkerCore* excluded, bool byScan)
{
    std::vector<std::string> out;
    const qorImpl::TMatchCallback record = [&out](const CMarker& marker, const TMatchDetails& d) {
        out.push_back(Describe(Hit{d.type, d.markerIndex, d.partIndex, d.segment, d.position, d.distance}) + " core " +
                      std::to_string(reinterpret_cast<uintptr_t>(marker.GetCore())));
    };
    if (byScan)
        core.HitTestByScan(area, record, excluded);
    else
        core.HitTest(area, record, excluded);
    return out;
}

// Random markers in three collections of each type, edited at random between taps through the
// markers, the collections and the entries' handles; every tap answers as the walk over every
// marker, match for match in order.
class MarkerHitIndexTest : public MarkerHitTest {
protected:
    using List = qorImpl::CObjListImpl<qor::ICoordinates, qorImpl::CCoordinates, qor::Coordinates>;

    std::mt19937 rng;
    const qorImpl::CMarkerCore* lastEdited = nullptr;

    int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

    // Mostly near the taps; now and then the origin (whose box is the all-zero one) or far out.
    Point RandomPoint()
    {
        const int kind = Uniform(0, 19);
        if (kind == 0)
            return Point(0, 0);
        if (kind == 1)
            return Point(Uniform(-500000000, 500000000), Uniform(-250000000, 250000000));
        return Point(Uniform(-6000, 6000), Uniform(-6000, 6000));
    }

    CMarker RandomMarker()
    {
        Shape shape(static_cast<size_t>(Uniform(0, 3)));
        for (Part& part : shape) {
            part.resize(static_cast<size_t>(Uniform(0, 6)));
            for (Point& p : part)
                p = RandomPoint();
        }
        return Make(shape);
    }

    // Most taps on a point of the marker edited last or of one of the collection's markers, so that
    // a change an index missed shows.
    pz::Envelope<int> RandomArea(const CMarkerCollectionCore& core)
    {
        Point c = RandomPoint();
        const int on = Uniform(0, 2);
        const qorImpl::CMarkerCore* m = on == 0 ? lastEdited
                                        : on == 1 && core.GetMarkerCount() > 0
                                            ? core.GetMarker(unsigned(Uniform(0, int(core.GetMarkerCount()) - 1)))->GetCore()
                                            : nullptr;
        if (m && !m->m_parts.empty()) {
            const auto& part = m->m_parts[unsigned(Uniform(0, int(m->m_parts.size()) - 1))];
            if (part.Size() > 0)
                c = part.coordinates[unsigned(Uniform(0, int(part.Size()) - 1))] +
                    Point(Uniform(-300, 300), Uniform(-300, 300));
        }
        const int w = Uniform(0, 2500), h = Uniform(0, 2500);
        // A flipped rectangle now and then: the closed test still decides.
        if (Uniform(0, 9) == 0)
            return Area(c.x + w, c.y + h, c.x - w, c.y - h);
        return Area(c.x - w, c.y - h, c.x + w, c.y + h);
    }

    void Edit(std::vector<CMarker>& pool, std::vector<pz::shared_ptr<CMarkerCollectionCore>>& collections)
    {
        CMarker& m = pool[static_cast<size_t>(Uniform(0, int(pool.size()) - 1))];
        lastEdited = m.GetCore().get();
        CMarkerCollectionCore& c = *collections[static_cast<size_t>(Uniform(0, int(collections.size()) - 1))];
        const int parts = m.GetPartCount();
        const int part = Uniform(0, parts);
        const int size = part < parts ? int(m.GetCore()->m_parts[unsigned(part)].Size()) : 0;
        const int index = Uniform(-1, size);
        switch (Uniform(0, 11)) {
        case 0:
        case 1:
            m.AddCoordinate(qorImpl::CCoordinates(RandomPoint(), 0.0), index, part);
            break;
        case 2:
            m.DelCoordinate(index, part);
            break;
        case 3:
        case 4:
            m.UpdCoordinate(qorImpl::CCoordinates(RandomPoint(), 0.0), index, part);
            break;
        case 5:
            m.DelPart(part);
            break;
        case 6: {
            List list;
            for (int k = Uniform(0, 5); k > 0; --k)
                list.AppendItem(qorImpl::CCoordinates(RandomPoint(), 0.0));
            m.SetCoordinates(list, part);
            break;
        }
        case 7:
            if (Uniform(0, 1) == 0)
                pool.push_back(RandomMarker());
            c.InsertMarker(pool[static_cast<size_t>(Uniform(0, int(pool.size()) - 1))],
                           Uniform(-1, int(c.GetMarkerCount())));
            break;
        case 8:
            c.DeleteMarker(static_cast<unsigned>(Uniform(0, int(c.GetMarkerCount()))));
            break;
        case 9:
            // An entry of the collection made to share another marker's core, as the API's handle allows.
            if (c.GetMarkerCount() > 0)
                const_cast<CMarker*>(c.GetMarker(unsigned(Uniform(0, int(c.GetMarkerCount()) - 1))))->Assign(m);
            break;
        case 10:
            c.SetType(Uniform(0, 2));
            break;
        default:
            if (Uniform(0, 9) == 0)
                c.DeleteAllMarkers();
            break;
        }
    }
};

TEST_F(MarkerHitIndexTest, AnswersAsTheWalkOverEveryMarkerThroughEdits)
{
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        rng.seed(seed);
        // The marker edited last belonged to the previous seed's pool, freed with it.
        lastEdited = nullptr;
        std::vector<pz::shared_ptr<CMarkerCollectionCore>> collections;
        for (int type : {kPoints, kLines, kPolygons})
            collections.push_back(CMarkerCollectionCore::Create(static_cast<qor::EMarkerType>(type)));
        std::vector<CMarker> pool;
        for (int i = 0; i < 300; ++i) {
            pool.push_back(RandomMarker());
            // Some markers in two collections, some twice in one.
            for (int k = Uniform(1, 2); k > 0; --k)
                ASSERT_TRUE(collections[static_cast<size_t>(Uniform(0, 2))]->AddMarker(pool.back()));
        }
        for (int step = 0; step < 250; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            for (int edits = Uniform(0, 2); edits > 0; --edits)
                Edit(pool, collections);
            for (const auto& c : collections)
                // Enough taps that the index is built and used at every step.
                for (unsigned tap = 0; tap < CMarkerCollectionCore::kHitScansBeforeIndex + 3; ++tap) {
                    const pz::Envelope<int> area = RandomArea(*c);
                    const qorImpl::CMarkerCore* excluded =
                        Uniform(0, 3) == 0 ? pool[static_cast<size_t>(Uniform(0, int(pool.size()) - 1))].GetCore().get()
                                           : nullptr;
                    const std::vector<std::string> want = Matches(*c, area, excluded, true);
                    ASSERT_EQ(Matches(*c, area, excluded, false), want) << "type " << c->GetType() << " tap " << tap;
                }
        }
        for (const auto& c : collections)
            c->DeleteAllMarkers();
    }
}

// Taps that meet hundreds of markers order them through the index's bit set, those that meet a few by
// a sort; both answer as the walk, over a collection with gaps left by deletions.
TEST_F(MarkerHitIndexTest, WideTapsAnswerAsTheWalk)
{
    const auto c = CMarkerCollectionCore::Create(static_cast<qor::EMarkerType>(kPoints));
    std::vector<CMarker> pool;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            pool.push_back(Make({{Point(100 * x, 100 * y)}}));
            ASSERT_TRUE(c->AddMarker(pool.back()));
        }
    for (unsigned i = 700; i > 0; i -= 7)
        c->DeleteMarker(i);
    struct {
        const char* name;
        pz::Envelope<int> area;
    } const taps[] = {
        {"every marker", Area(-50, -50, 4000, 2000)},
        {"the lower half", Area(-50, 950, 4000, 2000)},
        {"a column of 20", Area(1450, -50, 1550, 2000)},
        {"the last rows", Area(-50, 1650, 4000, 2000)},
    };
    for (const auto& t : taps) {
        SCOPED_TRACE(t.name);
        const std::vector<std::string> want = Matches(*c, t.area, nullptr, true);
        ASSERT_FALSE(want.empty());
        for (unsigned tap = 0; tap < CMarkerCollectionCore::kHitScansBeforeIndex + 2; ++tap)
            ASSERT_EQ(Matches(*c, t.area, nullptr, false), want) << "tap " << tap;
    }
    c->DeleteAllMarkers();
}

} // namespace

} // namespace MarkerHitTest_test
} // namespace
