// The QML areas over the API's area values: the signals each change emits and their order, what
// the corners and centres read back, the null arguments, the conversions between the kinds, and
// that areas made from one API value never change each other.
#include <coordinates.h>
#include <geographicarea.h>

#include "support/FakeSdkFixture.h"

#include <QCoreApplication>
#include <QJSValue>
#include <QPointer>
#include <QQmlEngine>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace geographicarea_test {

using Qorvane::Coordinates;
using Qorvane::GeographicArea;
using Qorvane::GeographicCircle;
using Qorvane::GeographicPolygon;
using Qorvane::GeographicRectangle;

// Goes in through the setters as a coordinate with no value. It also marks a failed read in
// readPoint: NaN equals nothing, itself included, so EXPECT_DOUBLE_EQ on it always fails.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// What a missing latitude or longitude reads back as. A corner written with kNaN therefore returns
// this number, not NaN, and so do the corners left by an intersection of disjoint rectangles.
constexpr double kNoCoordinate = 2147483647.0;

using Events = std::vector<std::string>;

// Every change signal of one area, by name, in the order they arrive.
struct Recorder {
    Events events;

    // The connected lambdas capture this and name no receiver, so the connections last until the
    // area dies. The recorder must stay at one address, and the area must not change once the
    // recorder is gone.
    explicit Recorder(GeographicArea& area)
    {
        add(area, &GeographicArea::boundingBoxChanged, "boundingBox");
        add(area, &GeographicArea::centerPointChanged, "centerPoint");
        add(area, &GeographicArea::validChanged, "valid");
        // The cast gives null for another kind, so only the signals that the concrete class has
        // are added. A polygon records just the three shared ones.
        if (auto* rectangle = qobject_cast<GeographicRectangle*>(&area)) {
            add(*rectangle, &GeographicRectangle::topLeftChanged, "topLeft");
            add(*rectangle, &GeographicRectangle::bottomRightChanged, "bottomRight");
        }
        if (auto* circle = qobject_cast<GeographicCircle*>(&area))
            add(*circle, &GeographicCircle::radiusChanged, "radius");
    }
    // What arrived since the last take.
    Events take() { return std::exchange(events, {}); }

private:
    // Without a receiver object the lambda runs directly inside the emit, so events holds the true
    // order of emission and is complete as soon as a setter returns.
    template <class Object, class Signal> void add(Object& object, Signal signal, const char* name)
    {
        QObject::connect(&object, signal, [this, name] { events.push_back(name); });
    }
};

// The shared tail of a change, in its fixed order. It is sent even where one of the three values
// stays the same, for example "valid" on an area that was valid before.
const Events kAreaChanged{"boundingBox", "centerPoint", "valid"};
// Puts the area's own signals ahead of the shared ones: {"topLeft"} becomes topLeft, boundingBox,
// centerPoint, valid.
Events withAreaChanged(Events own)
{
    own.insert(own.end(), kAreaChanged.begin(), kAreaChanged.end());
    return own;
}

// A point object; the getters' objects are owned by the test here, as the JavaScript engine's.
std::unique_ptr<Coordinates> point(double latitude, double longitude, double altitude = kNaN)
{
    auto made = std::make_unique<Coordinates>();
    made->setLatitude(latitude);
    made->setLongitude(longitude);
    made->setAltitude(altitude);
    return made;
}

// Takes over what a getter handed out, checking that it went to JavaScript without a parent.
template <class T> std::unique_ptr<T> handedOut(T* object)
{
    // A null object fails the test but does not stop it, and the caller gets an empty pointer.
    // Callers that dereference the result at once rely on the getter having answered.
    EXPECT_NE(object, nullptr);
    if (object) {
        EXPECT_EQ(object->parent(), nullptr);
        EXPECT_EQ(QQmlEngine::objectOwnership(object), QQmlEngine::JavaScriptOwnership);
    }
    // Deleting through the unique_ptr is right only because there is no parent and no script
    // engine holds the object. Either could otherwise delete it as well.
    return std::unique_ptr<T>(object);
}

struct LatLon {
    double latitude, longitude;
};
// Frees the point it was given once the two numbers are out. A null point becomes a pair of NaN,
// so the comparison that follows fails instead of crashing.
LatLon readPoint(Coordinates* handed)
{
    auto owned = handedOut(handed);
    return owned ? LatLon{owned->latitude(), owned->longitude()} : LatLon{kNaN, kNaN};
}
LatLon topLeftOf(const GeographicRectangle& r) { return readPoint(r.topLeft()); }
LatLon bottomRightOf(const GeographicRectangle& r) { return readPoint(r.bottomRight()); }

// A rectangle set through its QML setters.
std::unique_ptr<GeographicRectangle> rectangle(LatLon topLeft, LatLon bottomRight)
{
    auto made = std::make_unique<GeographicRectangle>();
    // The temporary point is destroyed at the end of this statement, so the setter has to take
    // what it needs during the call. Each test that passes point(...).get() depends on this.
    made->setTopLeft(point(topLeft.latitude, topLeft.longitude).get());
    made->setBottomRight(point(bottomRight.latitude, bottomRight.longitude).get());
    return made;
}

// A macro, so that a failure is reported at the line of the caller. The argument is evaluated
// once, into got, because each getter call makes a new object; the do/while keeps the whole a
// single statement.
#define EXPECT_LATLON(actual, lat, lon)                                                                                \
    do {                                                                                                               \
        const LatLon got = (actual);                                                                                   \
        EXPECT_DOUBLE_EQ(got.latitude, lat);                                                                           \
        EXPECT_DOUBLE_EQ(got.longitude, lon);                                                                          \
    } while (0)

using GeographicRectangleTest = qortest::FakeSdkTest;
using GeographicCircleTest = qortest::FakeSdkTest;
using GeographicAreaKinds = qortest::FakeSdkTest;
using GeographicAreaContainment = qortest::FakeSdkTest;

TEST_F(GeographicRectangleTest, NewRectangleIsInvalidUntilItsFirstChangeAndSignalsInOrder)
{
    GeographicRectangle r;
    Recorder recorder(r);
    EXPECT_EQ(r.type(), GeographicArea::Type::Rectangle);
    // Pins the number as well as the name, so that renumbering the enum fails here.
    EXPECT_EQ(static_cast<int>(r.type()), 2);
    EXPECT_FALSE(r.isValid());
    // An unset corner still hands out a point object, not null; only its coordinates are missing.
    EXPECT_LATLON(topLeftOf(r), kNoCoordinate, kNoCoordinate);

    r.setTopLeft(point(10, 20).get());
    // One corner is enough to make the rectangle valid; the bottom-right one is still unset here.
    EXPECT_TRUE(r.isValid());
    EXPECT_EQ(recorder.take(), withAreaChanged({"topLeft"}));

    // The API's equality (within 1e-6): the same corner, or one within it, is no change.
    r.setTopLeft(point(10, 20).get());
    r.setTopLeft(point(10.0000005, 20).get());
    // A null corner is ignored and does not clear the stored one. The single empty take below
    // covers all three calls.
    r.setTopLeft(nullptr);
    EXPECT_EQ(recorder.take(), Events{});

    r.setBottomRight(point(0, 30).get());
    EXPECT_EQ(recorder.take(), withAreaChanged({"bottomRight"}));
    EXPECT_LATLON(bottomRightOf(r), 0, 30);
}

TEST_F(GeographicRectangleTest, CornerWithoutCoordinatesIsStoredAndSignalledEveryTime)
{
    GeographicRectangle r;
    r.setTopLeft(point(10, 20).get());
    // Connected after the first corner is set, so that only the writes in the loop are recorded.
    Recorder recorder(r);
    for (int i = 0; i < 2; ++i) {
        r.setTopLeft(point(kNaN, 20).get());
        EXPECT_EQ(recorder.take(), withAreaChanged({"topLeft"})) << "round " << i;
    }
    // NaN passes to the API as no value: the corner keeps the API's no-coordinate latitude.
    EXPECT_LATLON(topLeftOf(r), kNoCoordinate, 20);
    // Validity does not look at the coordinates: a rectangle whose corner lacks its latitude stays
    // valid.
    EXPECT_TRUE(r.isValid());
}

TEST_F(GeographicRectangleTest, CornersAreStoredUnsortedAndReadAsNewPoints)
{
    // South-east given as top-left, north-west as bottom-right.
    auto r = rectangle({-5, 40}, {30, -10});
    EXPECT_LATLON(topLeftOf(*r), -5, 40);
    EXPECT_LATLON(bottomRightOf(*r), 30, -10);

    auto first = handedOut(r->topLeft());
    auto second = handedOut(r->topLeft());
    EXPECT_NE(first.get(), second.get());
    // Points from API values carry accuracies 0.
    EXPECT_EQ(first->horizontalAccuracy(), 0.0);
    EXPECT_EQ(first->verticalAccuracy(), 0.0);

    auto boxA = handedOut(r->boundingBox());
    auto boxB = handedOut(r->boundingBox());
    EXPECT_NE(boxA.get(), boxB.get());
    // Equality goes by value: two separate box objects are equal, and a rectangle's bounding box
    // equals the rectangle itself, even with its corners the wrong way round.
    EXPECT_TRUE(*boxA == *boxB);
    EXPECT_TRUE(*boxA == *r);

    // The midpoint of the corners, as the API gives it.
    auto centre = handedOut(r->centerPoint());
    // (-5 + 30) / 2 = 12.5 and (40 - 10) / 2 = 15; the swapped corners make no difference to the
    // midpoint.
    EXPECT_DOUBLE_EQ(centre->latitude(), 12.5);
    EXPECT_DOUBLE_EQ(centre->longitude(), 15);
}

TEST_F(GeographicRectangleTest, IntersectAndUniteInPlace)
{
    struct Case {
        const char* name;
        bool intersection;
        LatLon otherTopLeft, otherBottomRight;
        LatLon topLeft, bottomRight;
    };
    // This rectangle spans latitudes 0 to 10 and longitudes 20 to 30, the other one 5 to 15 and 25
    // to 40. They share 5 to 10 and 25 to 30, hence corners 10, 25 and 5, 30; the union spans 0 to
    // 15 and 20 to 40. With nothing in common, the result is not left as it was: both corners lose
    // their coordinates.
    const Case cases[] = {
        {"overlap", true, {15, 25}, {5, 40}, {10, 25}, {5, 30}},
        {"union", false, {15, 25}, {5, 40}, {15, 20}, {0, 40}},
        {"disjoint", true, {50, 50}, {40, 60}, {kNoCoordinate, kNoCoordinate}, {kNoCoordinate, kNoCoordinate}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = rectangle({10, 20}, {0, 30});
        auto other = rectangle(c.otherTopLeft, c.otherBottomRight);
        Recorder recorder(*r);
        if (c.intersection)
            r->intersectWith(other.get());
        else
            r->uniteWith(other.get());
        EXPECT_EQ(recorder.take(), withAreaChanged({"topLeft", "bottomRight"}));
        EXPECT_LATLON(topLeftOf(*r), c.topLeft.latitude, c.topLeft.longitude);
        EXPECT_LATLON(bottomRightOf(*r), c.bottomRight.latitude, c.bottomRight.longitude);
        // The argument is only read; its corner must come out as it went in.
        EXPECT_LATLON(topLeftOf(*other), c.otherTopLeft.latitude, c.otherTopLeft.longitude);
    }
}

TEST_F(GeographicRectangleTest, CombiningWithItselfOrASharerEmitsAndKeepsTheOther)
{
    auto r = rectangle({10, 20}, {0, 30});
    Recorder recorder(*r);
    r->intersectWith(r.get());
    // Both corner signals arrive although neither corner moved: combining in place does not
    // compare the result with the old corners, as setTopLeft does.
    EXPECT_EQ(recorder.take(), withAreaChanged({"topLeft", "bottomRight"}));
    EXPECT_LATLON(topLeftOf(*r), 10, 20);
    EXPECT_LATLON(bottomRightOf(*r), 0, 30);

    // The sharer starts from the value of r, so uniting it must not write through to r. Its
    // top-left takes the higher latitude and the lower longitude, 50 and 20, while r keeps 10, 20
    // and stays silent.
    auto sharer = handedOut(r->asRectangle());
    auto far = rectangle({50, 50}, {40, 60});
    sharer->uniteWith(far.get());
    EXPECT_LATLON(topLeftOf(*sharer), 50, 20);
    EXPECT_LATLON(topLeftOf(*r), 10, 20);
    EXPECT_EQ(recorder.take(), Events{});
}

TEST_F(GeographicRectangleTest, IntersectedAndUnitedAreNewRectanglesAndLeaveThisOne)
{
    auto r = rectangle({10, 20}, {0, 30});
    auto other = rectangle({15, 25}, {5, 40});
    Recorder recorder(*r);

    auto overlap = handedOut(r->intersected(other.get()));
    EXPECT_LATLON(topLeftOf(*overlap), 10, 25);
    EXPECT_LATLON(bottomRightOf(*overlap), 5, 30);
    // The same question asked twice gives two objects, so each caller owns its own result.
    auto overlapAgain = handedOut(r->intersected(other.get()));
    EXPECT_NE(overlap.get(), overlapAgain.get());

    auto both = handedOut(r->united(other.get()));
    EXPECT_LATLON(topLeftOf(*both), 15, 20);
    EXPECT_LATLON(bottomRightOf(*both), 0, 40);

    EXPECT_LATLON(topLeftOf(*r), 10, 20);
    EXPECT_LATLON(bottomRightOf(*r), 0, 30);
    EXPECT_EQ(recorder.take(), Events{});
}

TEST_F(GeographicRectangleTest, NullArgumentsAnswerFalseOrNullAndEmitNothing)
{
    auto r = rectangle({10, 20}, {0, 30});
    Recorder recorder(*r);
    // contains has a point form and a rectangle form, so a bare nullptr would be ambiguous; the
    // casts pick each form in turn.
    EXPECT_FALSE(r->contains(static_cast<Coordinates*>(nullptr)));
    EXPECT_FALSE(r->contains(static_cast<GeographicRectangle*>(nullptr)));
    EXPECT_FALSE(r->intersects(nullptr));
    EXPECT_EQ(r->intersected(nullptr), nullptr);
    EXPECT_EQ(r->united(nullptr), nullptr);
    r->intersectWith(nullptr);
    r->uniteWith(nullptr);
    r->setBottomRight(nullptr);
    EXPECT_EQ(recorder.take(), Events{});
    EXPECT_LATLON(topLeftOf(*r), 10, 20);
}

TEST_F(GeographicRectangleTest, RectangleContainsAndIntersectsRectangles)
{
    auto r = rectangle({10, 20}, {0, 30});
    struct Case {
        const char* name;
        LatLon topLeft, bottomRight;
        bool contains, intersects;
    };
    // Containing includes equality, so a rectangle contains itself. Sharing only the edge at
    // longitude 30 counts as intersecting, but not as containing.
    const Case cases[] = {
        {"itself", {10, 20}, {0, 30}, true, true},
        {"inside", {8, 22}, {2, 28}, true, true},
        {"overlapping", {15, 25}, {5, 40}, false, true},
        {"touching edge", {10, 30}, {0, 40}, false, true},
        {"apart", {50, 50}, {40, 60}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto other = rectangle(c.topLeft, c.bottomRight);
        EXPECT_EQ(r->contains(other.get()), c.contains);
        EXPECT_EQ(r->intersects(other.get()), c.intersects);
    }
}

TEST_F(GeographicCircleTest, RadiusAndCentreSignalInOrder)
{
    GeographicCircle c;
    Recorder recorder(c);
    EXPECT_EQ(c.type(), GeographicArea::Type::Circle);
    EXPECT_FALSE(c.isValid());
    EXPECT_EQ(c.radius(), 0);

    // Writing the default radius is no change, so it neither signals nor makes the circle valid.
    // The first differing value, 500 below, does both.
    c.setRadius(0);
    EXPECT_EQ(recorder.take(), Events{});
    EXPECT_FALSE(c.isValid());

    c.setRadius(500);
    EXPECT_EQ(recorder.take(), withAreaChanged({"radius"}));
    EXPECT_TRUE(c.isValid());
    c.setRadius(500);
    EXPECT_EQ(recorder.take(), Events{});

    // The centre is stored without comparing, so the same one emits again.
    for (int i = 0; i < 2; ++i) {
        c.setCenterPoint(point(45, 7).get());
        EXPECT_EQ(recorder.take(), kAreaChanged) << "round " << i;
    }
    // Null leaves the stored centre alone: 45, 7 is still read back below.
    c.setCenterPoint(nullptr);
    EXPECT_EQ(recorder.take(), Events{});

    auto centre = handedOut(c.centerPoint());
    EXPECT_DOUBLE_EQ(centre->latitude(), 45);
    EXPECT_DOUBLE_EQ(centre->longitude(), 7);
    EXPECT_EQ(c.radius(), 500);
}

TEST_F(GeographicAreaKinds, CentreWrittenOnRectangleOrPolygonDoesNothing)
{
    auto r = rectangle({10, 20}, {0, 30});
    GeographicPolygon polygon;
    // The casts give both entries one type, which the braced list needs for its element type to be
    // deduced.
    for (GeographicArea* area : {static_cast<GeographicArea*>(r.get()), static_cast<GeographicArea*>(&polygon)}) {
        SCOPED_TRACE(area->metaObject()->className());
        const bool wasValid = area->isValid();
        Recorder recorder(*area);
        // Written by property name, so both kinds take the same route. The variant holds only the
        // raw pointer, and the temporary point lives until the statement ends, long enough for the
        // write.
        area->setProperty("centerPoint", QVariant::fromValue(point(1, 2).get()));
        EXPECT_EQ(recorder.take(), Events{});
        EXPECT_EQ(area->isValid(), wasValid);
    }
    // Still the midpoint of the corners, (10 + 0) / 2 and (20 + 30) / 2, not the 1, 2 that was
    // written.
    EXPECT_LATLON(readPoint(r->centerPoint()), 5, 25);
    EXPECT_EQ(polygon.type(), GeographicArea::Type::Polygon);
    EXPECT_FALSE(polygon.isValid());
}

TEST_F(GeographicAreaKinds, ConversionsGiveNewObjectsOfTheWantedKindOnly)
{
    auto r = rectangle({10, 20}, {0, 30});
    GeographicCircle circle;
    circle.setRadius(100);
    GeographicPolygon polygon;

    // A conversion to another kind answers null and does not approximate the shape.
    EXPECT_EQ(r->asCircle(), nullptr);
    EXPECT_EQ(r->asPolygon(), nullptr);
    EXPECT_EQ(circle.asRectangle(), nullptr);
    EXPECT_EQ(polygon.asCircle(), nullptr);
    auto asCircle = handedOut(circle.asCircle());
    EXPECT_EQ(asCircle->radius(), 100);
    auto asPolygon = handedOut(polygon.asPolygon());
    EXPECT_EQ(asPolygon->type(), GeographicArea::Type::Polygon);

    auto copy = handedOut(r->asRectangle());
    auto other = handedOut(r->asRectangle());
    EXPECT_NE(copy.get(), other.get());
    EXPECT_TRUE(*copy == *r);
    Recorder recorder(*r);
    // Changing one copy must reach neither the rectangle it came from nor a second copy made from
    // the same source.
    copy->setTopLeft(point(12, 18).get());
    EXPECT_LATLON(topLeftOf(*copy), 12, 18);
    EXPECT_LATLON(topLeftOf(*r), 10, 20);
    EXPECT_LATLON(topLeftOf(*other), 10, 20);
    EXPECT_FALSE(*copy == *r);
    EXPECT_EQ(recorder.take(), Events{});
}

TEST_F(GeographicAreaKinds, AreasFromOneApiValueStayIndependent)
{
    qor::RectangleGeographicArea value;
    // As the corners read back below show, the arguments are bottom latitude, top latitude, left
    // longitude, right longitude.
    value.get()->Set(0, 10, 20, 30);
    GeographicRectangle first(value, nullptr);
    GeographicRectangle second(value, nullptr);
    EXPECT_TRUE(first.isValid());
    // Both areas start on the very same API object. This gives the checks below their meaning:
    // each area has to part from the shared object when it is written.
    EXPECT_EQ(first.toXq().getConst(), second.toXq().getConst());

    first.setTopLeft(point(11, 21).get());
    second.setBottomRight(point(-1, 31).get());
    EXPECT_LATLON(topLeftOf(first), 11, 21);
    EXPECT_LATLON(bottomRightOf(first), 0, 30);
    EXPECT_LATLON(topLeftOf(second), 10, 20);
    EXPECT_LATLON(bottomRightOf(second), -1, 31);

    qor::Coordinates corner;
    // The API value itself must also be untouched by both writes: its top latitude is still 10 and
    // its bottom latitude 0.
    value->GetTopLeft(*corner.get());
    EXPECT_DOUBLE_EQ(corner->GetLatitude(), 10);
    value->GetBottomRight(*corner.get());
    EXPECT_DOUBLE_EQ(corner->GetLatitude(), 0);

    // The circle's default is not changed by a change of one QML circle either.
    GeographicCircle a, b;
    a.setRadius(10);
    EXPECT_EQ(b.radius(), 0);
    EXPECT_FALSE(b.isValid());
    // A circle made after the change must start from the untouched default too, not only one that
    // already existed.
    EXPECT_FALSE(GeographicCircle().isValid());
}

TEST_F(GeographicAreaKinds, GenericAreaWrapsAnyKind)
{
    qor::CircleGeographicArea circle;
    circle.get()->SetRadius(250);
    Qorvane::GeographicGeneric generic(circle, nullptr);
    // The type comes from the wrapped value, not from the wrapper's class, so the conversions
    // follow it: asCircle answers and asRectangle gives null.
    EXPECT_EQ(generic.type(), GeographicArea::Type::Circle);
    EXPECT_TRUE(generic.isValid());
    auto typed = handedOut(generic.asCircle());
    EXPECT_EQ(typed->radius(), 250);
    EXPECT_EQ(generic.asRectangle(), nullptr);

    Qorvane::GeographicGeneric empty{qor::GeographicArea(), nullptr};
    EXPECT_EQ(empty.type(), GeographicArea::Type::Undefined);
    EXPECT_FALSE(empty.isValid());
    EXPECT_FALSE(empty.contains(point(0, 0).get()));
    EXPECT_EQ(empty.asCircle(), nullptr);
    // An area without a value equals nothing, not even itself.
    EXPECT_FALSE(empty == empty);
}

// Metres per degree of latitude and of longitude on the WGS84 ellipsoid at a latitude.
double metresPerDegreeLatitude(double latitude)
{
    // The radius of curvature along the meridian, times pi / 180. At latitude 45 this gives about
    // 111,132 m.
    const double a = 6378137.0, e2 = 0.00669437999014, s = std::sin(latitude * M_PI / 180);
    return a * (1 - e2) / std::pow(1 - e2 * s * s, 1.5) * M_PI / 180;
}
double metresPerDegreeLongitude(double latitude)
{
    // The radius of the parallel, times pi / 180: about 78,847 m at latitude 45. It shrinks to
    // nothing at the poles, so the inverse taken below is usable only away from them.
    const double a = 6378137.0, e2 = 0.00669437999014, s = std::sin(latitude * M_PI / 180);
    return a / std::sqrt(1 - e2 * s * s) * std::cos(latitude * M_PI / 180) * M_PI / 180;
}

TEST_F(GeographicAreaContainment, PointsAsTheApiAnswers)
{
    auto r = rectangle({10, 20}, {0, 30});
    GeographicCircle circle;
    circle.setCenterPoint(point(45, 7).get());
    circle.setRadius(1000);
    // Degrees per metre at the circle's centre: 995 m north is about 0.00895 degrees, 995 m east
    // about 0.0126. The cases lie 5 m either side of the 1000 m radius, which leaves room for
    // small differences in how distance is computed.
    const double north = 1 / metresPerDegreeLatitude(45), east = 1 / metresPerDegreeLongitude(45);

    struct Case {
        const char* name;
        GeographicArea* area;
        double latitude, longitude;
        bool inside;
    };
    // Edges and corners belong to the rectangle, while 0.0001 degrees beyond an edge is outside. A
    // point without a latitude is in no rectangle.
    const Case cases[] = {
        {"rectangle inside", r.get(), 5, 25, true},
        {"rectangle top edge", r.get(), 10, 25, true},
        {"rectangle bottom edge", r.get(), 0, 25, true},
        {"rectangle left edge", r.get(), 5, 20, true},
        {"rectangle right edge", r.get(), 5, 30, true},
        {"rectangle corner", r.get(), 0, 30, true},
        {"rectangle above", r.get(), 10.0001, 25, false},
        {"rectangle right of", r.get(), 5, 30.0001, false},
        {"rectangle below", r.get(), -0.0001, 25, false},
        {"rectangle no latitude", r.get(), kNaN, 25, false},
        {"circle centre", &circle, 45, 7, true},
        {"circle 995 m north", &circle, 45 + 995 * north, 7, true},
        {"circle 1005 m north", &circle, 45 + 1005 * north, 7, false},
        {"circle 995 m east", &circle, 45, 7 + 995 * east, true},
        {"circle 1005 m west", &circle, 45, 7 - 1005 * east, false},
        {"circle 995 m south", &circle, 45 - 995 * north, 7, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.area->contains(point(c.latitude, c.longitude).get()), c.inside);
    }
    EXPECT_FALSE(circle.contains(nullptr));
}

using GeographicAreaOwnership = qortest::FakeSdkTest;

TEST_F(GeographicAreaOwnership, HandedOutObjectsGoWithTheirLastJavaScriptReference)
{
    // The slots' return types, as the plug-in's registration makes them known.
    qRegisterMetaType<GeographicCircle*>();
    qRegisterMetaType<GeographicPolygon*>();
    qRegisterMetaType<GeographicRectangle*>();
    QQmlEngine engine;
    auto r = rectangle({10, 20}, {0, 30});
    GeographicCircle circle;
    circle.setRadius(100);
    // Must come before newQObject, which would otherwise let the collector own these parentless
    // objects. One belongs to a unique_ptr and the other lives on the stack, so the engine must
    // never delete them.
    QQmlEngine::setObjectOwnership(r.get(), QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(&circle, QQmlEngine::CppOwnership);
    engine.globalObject().setProperty("rect", engine.newQObject(r.get()));
    engine.globalObject().setProperty("circle", engine.newQObject(&circle));

    // Each expression's object, watched from here; the script keeps none of them.
    const char* const expressions[] = {
        "rect.boundingBox",   "rect.centerPoint",    "rect.topLeft",      "rect.bottomRight",
        "rect.asRectangle()", "rect.intersected(rect)", "rect.united(rect)", "circle.centerPoint",
        "circle.asCircle()",  "circle.boundingBox",
    };
    // A QPointer turns null when its object is destroyed and does not keep it alive, so it can
    // watch without being a reference.
    std::vector<QPointer<QObject>> watched;
    for (const char* expression : expressions) {
        // This value is the only reference to the object and ends with the loop body, which leaves
        // the object free to be collected.
        QJSValue value = engine.evaluate(QString::fromLatin1(expression));
        ASSERT_TRUE(value.isQObject()) << expression << ": " << value.toString().toStdString();
        QObject* object = value.toQObject();
        EXPECT_EQ(object->parent(), nullptr) << expression;
        // The first object is still held by value here, so its address cannot have been reused,
        // and a different pointer proves a new object for each read.
        EXPECT_EQ(engine.evaluate(QString::fromLatin1(expression)).toQObject() == object, false) << expression;
        watched.emplace_back(object);
    }
    engine.collectGarbage();
    // The collector deletes QObjects by deferred delete, and no event loop runs here, so the
    // pending deletions are delivered by hand. Without this the watched pointers would still be
    // set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (size_t i = 0; i < watched.size(); ++i)
        EXPECT_TRUE(watched[i].isNull()) << expressions[i];
    // The areas the script read from stay.
    EXPECT_LATLON(topLeftOf(*r), 10, 20);
    EXPECT_EQ(circle.radius(), 100);
}

} // namespace geographicarea_test
} // namespace
