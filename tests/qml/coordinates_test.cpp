/*
 * Checks the QObject point that QML code handles, in which NaN marks a field that is not set,
 * against the API point it converts to and from. A typical test builds a point through its
 * setters, attaches a Recorder, acts, then compares the fields and the signals that arrived. The
 * Recorder has to come after the setup, or the setup's own signals would be counted. Tables of
 * cases drive the setter, conversion, destination and stream tests, with a trace that names the
 * failing row. Since NaN equals nothing, fields that may hold it are compared through isnan or
 * sameDouble.
 */
#include <coordinates.h>

#include "support/FakeSdkFixture.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QJSValue>
#include <QDataStream>
#include <QGeoCoordinate>
#include <QMetaProperty>
#include <QQmlEngine>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace coordinates_test {

using Qorvane::Coordinates;

// Marks an unset field on the QML side. It compares unequal even to itself, so EXPECT_EQ against
// it would fail on correct results.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// What a default-made API point reports for latitude and longitude. It is an ordinary number, not
// NaN, so the two sides mark "unset" differently and the conversion has to bridge that.
constexpr double kUnsetApi = 2147483647.0;

// Every signal of one object, in the order they arrive: the signal's name and its value (NaN for
// validChanged, which carries none).
struct Recorder {
    struct Event {
        std::string signal;
        double value;
    };
    std::vector<Event> events;

    // The connections capture this and have no context object, so they last as long as c does. A
    // recorder must therefore stay where it was made (no copy, no move) and must outlive the last
    // signal of c.
    explicit Recorder(Coordinates& c)
    {
        // Makes one slot per signal: the outer call fixes the name, the inner lambda receives the
        // value. Only the name's pointer is kept, which is enough for string literals.
        auto add = [this](const char* name) { return [this, name](double v) { events.push_back({name, v}); }; };
        QObject::connect(&c, &Coordinates::latitudeChanged, add("latitude"));
        QObject::connect(&c, &Coordinates::longitudeChanged, add("longitude"));
        QObject::connect(&c, &Coordinates::altitudeChanged, add("altitude"));
        QObject::connect(&c, &Coordinates::horizontalAccuracyChanged, add("horizontalAccuracy"));
        QObject::connect(&c, &Coordinates::verticalAccuracyChanged, add("verticalAccuracy"));
        QObject::connect(&c, &Coordinates::validChanged, [this] { events.push_back({"valid", kNaN}); });
    }
};

// The API's points are made by an SDK on a running platform, here the tests' own; both outlive
// every handle of a test.
using WithSdk = qortest::FakeSdkTest;
using CoordinatesSetters = WithSdk;
using CoordinatesEquality = WithSdk;
using CoordinatesCopies = WithSdk;
using CoordinatesApi = WithSdk;
using CoordinatesDestination = WithSdk;
using CoordinatesDistance = WithSdk;
using CoordinatesStream = WithSdk;

// Equality in which two NaNs count as the same. A NaN against a number is still different.
bool sameDouble(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

// Passing NaN for a field leaves it unset, since a new object starts with NaN in all five.
// Returning by value relies on the class having its own copy constructor, as QObject has none.
Coordinates point(double lat, double lon, double alt, double h, double v)
{
    Coordinates c;
    c.setLatitude(lat);
    c.setLongitude(lon);
    c.setAltitude(alt);
    c.setHorizontalAccuracy(h);
    c.setVerticalAccuracy(v);
    return c;
}

// ---- setters -------------------------------------------------------------------------------

struct SetterCase {
    const char* name;
    bool startSet; // false: the field starts as NaN
    // Not used when startSet is false.
    double start;
    double value;
    // False also means that the stored value must stay the old one, not just that no signal comes.
    bool emits;
};
// The rows fit the relative rule of qFuzzyCompare, |a - b| * 1e12 <= min(|a|, |b|). On 45, a step
// of 1e-11 gives 10 <= 45 and counts as equal, while 1e-10 gives 100 > 45 and counts as a change.
// Against zero the right side is 0, so even 1e-13 is a change. Comparisons with NaN are false, so
// writing NaN over NaN signals too.
const SetterCase kSetterCases[] = {
    {"same value", true, 45.0, 45.0, false},
    {"within the fuzzy test", true, 45.0, 45.00000000001, false},
    {"just beyond the fuzzy test", true, 45.0, 45.0000000001, true},
    {"NaN on NaN", false, 0, kNaN, true},
    {"zero on zero", true, 0.0, 0.0, false},
    {"tiny on zero", true, 0.0, 1e-13, true},
    {"value on NaN", false, 0, 12.5, true},
    {"NaN on a value", true, 12.5, kNaN, true},
};
// Property names as the meta-object knows them; Recorder uses the same spelling, so a signal's
// name can be compared directly with its field.
const char* const kFields[] = {"latitude", "longitude", "altitude", "horizontalAccuracy", "verticalAccuracy"};

// Runs each row on each field through the property system, 5 x 8 = 40 cases, each on a new object
// so that nothing carries over.
TEST_F(CoordinatesSetters, EachFieldFollowsTheFuzzyTableAndSignalsItselfThenValid)
{
    for (const char* field : kFields) {
        for (const SetterCase& row : kSetterCases) {
            SCOPED_TRACE(std::string(field) + ": " + row.name);
            Coordinates c;
            // An unknown name gives index -1 and an invalid property, which the next check turns
            // into a failure instead of writes that do nothing.
            const QMetaProperty property = c.metaObject()->property(c.metaObject()->indexOfProperty(field));
            ASSERT_TRUE(property.isValid());
            if (row.startSet)
                property.write(&c, row.start);
            const double before = property.read(&c).toDouble();
            // Attached only after the start value is written, which would otherwise add two events
            // of its own.
            Recorder recorder(c);
            property.write(&c, row.value);
            const double after = property.read(&c).toDouble();
            if (!row.emits) {
                EXPECT_TRUE(recorder.events.empty());
                // A write within the tolerance is dropped entirely: after 45.00000000001 the field
                // still reads 45.0.
                EXPECT_TRUE(sameDouble(after, before)) << after;
                continue;
            }
            // Fatal on a mismatch, because the lines below index both events.
            ASSERT_EQ(recorder.events.size(), 2u);
            EXPECT_EQ(recorder.events[0].signal, field);
            EXPECT_TRUE(sameDouble(recorder.events[0].value, row.value));
            // The valid signal follows a change of any field, including altitude and the
            // accuracies, which have no say in validity. It tells that a field changed, not that
            // validity flipped.
            EXPECT_EQ(recorder.events[1].signal, "valid");
            EXPECT_TRUE(sameDouble(after, row.value)) << after;
            // The other four fields are untouched.
            for (const char* other : kFields) {
                if (std::string(other) != field) {
                    EXPECT_TRUE(std::isnan(c.property(other).toDouble())) << other;
                }
            }
        }
    }
}

// Valid means that neither latitude nor longitude is NaN. Latitude 100 and longitude -400 lie off
// the globe and still make a valid point, so callers cannot take valid as a range check.
TEST_F(CoordinatesSetters, ValidNeedsLatitudeAndLongitudeOnlyWithoutRangeCheck)
{
    Coordinates c;
    EXPECT_FALSE(c.isValid());
    c.setLatitude(100.0);
    EXPECT_FALSE(c.property("valid").toBool());
    c.setLongitude(-400.0);
    EXPECT_TRUE(c.property("valid").toBool());
    // A NaN altitude takes nothing from validity, while a NaN longitude below ends it.
    c.setAltitude(kNaN);
    EXPECT_TRUE(c.isValid());
    c.setLongitude(kNaN);
    EXPECT_FALSE(c.isValid());
}

// Clearing sets five fields but signals once. Whoever listens only to latitudeChanged, for
// instance, hears nothing of the reset.
TEST_F(CoordinatesSetters, ClearEmitsValidChangedOnly)
{
    Coordinates c = point(1, 2, 3, 4, 5);
    Recorder recorder(c);
    c.clear();
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(recorder.events[0].signal, "valid");
    for (const char* field : kFields)
        EXPECT_TRUE(std::isnan(c.property(field).toDouble())) << field;
    EXPECT_FALSE(c.isValid());
}

// ---- equality and copies -------------------------------------------------------------------

TEST_F(CoordinatesEquality, AllFiveFieldsCountAndAnyNaNMakesUnequal)
{
    struct Case {
        const char* name;
        double lat, lon, alt, h, v;
        bool equal;
    };
    // Each row after the first differs from the base in a single field, so a comparison that
    // forgot that field would fail on exactly its row.
    const Case cases[] = {
        {"identical", 1, 2, 3, 4, 5, true},
        {"latitude", 1.5, 2, 3, 4, 5, false},
        {"longitude", 1, 2.5, 3, 4, 5, false},
        {"altitude", 1, 2, 3.5, 4, 5, false},
        {"horizontal accuracy", 1, 2, 3, 4.5, 5, false},
        {"vertical accuracy", 1, 2, 3, 4, 5.5, false},
    };
    const Coordinates base = point(1, 2, 3, 4, 5);
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const Coordinates other = point(row.lat, row.lon, row.alt, row.h, row.v);
        EXPECT_EQ(base == other, row.equal);
        // Asked in both directions, since the operator has to be symmetric.
        EXPECT_EQ(other == base, row.equal);
    }
    // The same NaN in both, field by field, and all five NaN: never equal, not even to itself.
    for (const char* field : kFields) {
        SCOPED_TRACE(field);
        Coordinates a = point(1, 2, 3, 4, 5);
        a.setProperty(field, kNaN);
        // A copy has the same NaN in the same field, so the NaN alone is what makes the two
        // unequal.
        Coordinates b(a);
        EXPECT_FALSE(a == b);
        EXPECT_FALSE(a == a);
    }
    const Coordinates none;
    EXPECT_FALSE(none == Coordinates());
    EXPECT_FALSE(none == none);
}

// A copy becomes a child of the source's parent, whereas assignment takes over the values alone:
// the target keeps its own parent and its listeners hear nothing.
TEST_F(CoordinatesCopies, CopyKeepsTheParentAndAssignmentEmitsNothing)
{
    // Declared first so that it is destroyed last. The points on the stack then detach themselves
    // before the parent would delete its remaining children.
    QObject parent;
    Coordinates source(&parent);
    source.setLatitude(10);
    source.setLongitude(20);
    source.setAltitude(30);
    source.setHorizontalAccuracy(4);
    source.setVerticalAccuracy(5);

    const Coordinates copy(source);
    EXPECT_EQ(copy.parent(), &parent);
    EXPECT_TRUE(copy == source);

    Coordinates target;
    Recorder recorder(target);
    target = source;
    EXPECT_TRUE(target == source);
    // Assigning an API point is as silent as assigning another object; the single check below
    // covers both assignments.
    target = qor::Coordinates(7, 8, 9);
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(target.parent(), nullptr);
}

TEST_F(CoordinatesCopies, CloneIsANewJavaScriptOwnedCopyWithTheSourcesParent)
{
    QObject parent;
    Coordinates source(&parent);
    source.setLatitude(-3.25);
    source.setLongitude(40.5);
    source.setVerticalAccuracy(2);

    // Two clones from one source, to show that each call makes a new object and not a shared one.
    std::unique_ptr<Coordinates> first(source.clone());
    std::unique_ptr<Coordinates> second(source.clone());
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
    EXPECT_NE(first.get(), &source);
    for (Coordinates* clone : {first.get(), second.get()}) {
        EXPECT_EQ(clone->parent(), &parent);
        EXPECT_EQ(QQmlEngine::objectOwnership(clone), QQmlEngine::JavaScriptOwnership);
        EXPECT_EQ(clone->latitude(), -3.25);
        EXPECT_EQ(clone->longitude(), 40.5);
        // Unset fields stay unset in the clone; they do not turn into 0.
        EXPECT_TRUE(std::isnan(clone->altitude()));
        EXPECT_TRUE(std::isnan(clone->horizontalAccuracy()));
        EXPECT_EQ(clone->verticalAccuracy(), 2);
    }
    // Independent of the source afterwards.
    source.setLatitude(1);
    EXPECT_EQ(first->latitude(), -3.25);
    // Given back before the parent goes, which would delete them a second time.
    first->setParent(nullptr);
    second->setParent(nullptr);
}

// Results handed to JavaScript: the parentless ones are the collector's, a clone of a parented
// object stays with that parent.
TEST_F(CoordinatesCopies, TheCollectorTakesParentlessResultsOnly)
{
    // The plug-in's registration makes the slots' result type known; no module here.
    qRegisterMetaType<Coordinates*>();
    // Before the parent, whose end destroys the parented clone and reports it here.
    std::vector<bool> gone(3, false);
    QObject parent;
    // Declared after the parent, so the engine goes first, while the parented objects it wraps
    // still exist.
    QQmlEngine engine;
    auto* parented = new Coordinates(&parent);
    parented->setLatitude(5);
    parented->setLongitude(6);
    Coordinates loose;
    loose.setLatitude(7);
    loose.setLongitude(8);
    // An object without a parent that is handed to the engine could otherwise be taken by the
    // collector, which must not delete one that lives on the stack.
    QQmlEngine::setObjectOwnership(&loose, QQmlEngine::CppOwnership);
    engine.globalObject().setProperty("parented", engine.newQObject(parented));
    engine.globalObject().setProperty("loose", engine.newQObject(&loose));

    // Made inside a function and returned in an array, so no global name in the engine keeps the
    // results alive. The array in made is the only hold on them.
    QJSValue made = engine.evaluate(
        "(function () { return [loose.clone(), loose.atDistanceAndAzimuth(10, 20), parented.clone()] })()");
    ASSERT_FALSE(made.isError()) << made.toString().toStdString();
    std::vector<QObject*> objects;
    for (int i = 0; i < 3; ++i)
        objects.push_back(made.property(quint32(i)).toQObject());
    for (size_t i = 0; i < objects.size(); ++i) {
        ASSERT_NE(objects[i], nullptr) << i;
        // Captures i by value and gone by reference; the flags must therefore outlive the objects.
        QObject::connect(objects[i], &QObject::destroyed, [&gone, i] { gone[i] = true; });
    }
    EXPECT_EQ(objects[0]->parent(), nullptr);
    EXPECT_EQ(objects[1]->parent(), nullptr);
    EXPECT_EQ(objects[2]->parent(), &parent);
    EXPECT_EQ(qobject_cast<Coordinates*>(objects[2])->latitude(), 5);

    // Drops the last reference to the array. Without this the results stay reachable and no
    // collection would free them.
    made = QJSValue();
    // The engine deletes its objects through deferred-delete events. No event loop runs here, so
    // they are sent by hand after each collection.
    for (int round = 0; round < 3; ++round) {
        engine.collectGarbage();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(gone[0]) << "clone of a parentless point";
    EXPECT_TRUE(gone[1]) << "destination";
    // Its parent still owns it here, although nothing in JavaScript refers to it any more.
    EXPECT_FALSE(gone[2]) << "clone of a parented point";
}

// ---- API values ----------------------------------------------------------------------------

TEST_F(CoordinatesApi, FromAnApiValueTheAccuraciesAreZeroAndTheParentIsKept)
{
    QObject parent;
    const Coordinates c(qor::Coordinates(1.5, -2.25, 100), &parent);
    EXPECT_EQ(c.parent(), &parent);
    EXPECT_EQ(c.latitude(), 1.5);
    EXPECT_EQ(c.longitude(), -2.25);
    EXPECT_EQ(c.altitude(), 100);
    // The API point carries no accuracies, and they arrive as 0 rather than NaN. Such a point can
    // equal another, unlike one whose accuracies were never set.
    EXPECT_EQ(c.horizontalAccuracy(), 0);
    EXPECT_EQ(c.verticalAccuracy(), 0);
    EXPECT_TRUE(c.isValid());
}

// The API's unset value is a plain number, so the object counts as valid although the API point
// has no coordinates. Callers that convert a default API point cannot rely on isValid to notice
// it.
TEST_F(CoordinatesApi, TheUnsetPointRoundTripsAsAValidObject)
{
    const Coordinates c(qor::Coordinates(), nullptr);
    EXPECT_EQ(c.latitude(), kUnsetApi);
    EXPECT_EQ(c.longitude(), kUnsetApi);
    EXPECT_EQ(c.altitude(), 0);
    EXPECT_TRUE(c.isValid());

    const qor::Coordinates back = c.toXqCoordinate();
    ASSERT_NE(back.getConst(), nullptr);
    // Going back does not turn the unset point into a set one.
    EXPECT_FALSE(back->HasCoordinates());
    EXPECT_EQ(back->GetLatitude(), kUnsetApi);
    EXPECT_EQ(back->GetLongitude(), kUnsetApi);
    EXPECT_EQ(back->GetAltitude(), 0);
}

TEST_F(CoordinatesApi, OnlyFieldsThatAreSetArePassed)
{
    struct Case {
        const char* name;
        double lat, lon, alt;
        double apiLat, apiLon, apiAlt;
        // Expected HasCoordinates. It is stricter than isValid: 100, 200 is passed on unchanged
        // and makes a valid object, yet the API reports no coordinates for it.
        bool has;
    };
    // A NaN field is skipped, so the API point keeps its default there: kUnsetApi for latitude or
    // longitude, 0 for altitude. An unset altitude and a real 0 thus look alike after conversion.
    const Case cases[] = {
        {"all set", 48.1, 11.6, 520, 48.1, 11.6, 520, true},
        {"no altitude", 48.1, 11.6, kNaN, 48.1, 11.6, 0, true},
        {"no latitude", kNaN, 11.6, 5, kUnsetApi, 11.6, 5, false},
        {"no longitude", 48.1, kNaN, 5, 48.1, kUnsetApi, 5, false},
        {"nothing set", kNaN, kNaN, kNaN, kUnsetApi, kUnsetApi, 0, false},
        {"out of range is passed as given", 100, 200, -7, 100, 200, -7, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Accuracies are set too and have no API field to reach.
        const Coordinates c = point(row.lat, row.lon, row.alt, 3, 4);
        const qor::Coordinates value = c.toXqCoordinate();
        ASSERT_NE(value.getConst(), nullptr);
        EXPECT_EQ(value->GetLatitude(), row.apiLat);
        EXPECT_EQ(value->GetLongitude(), row.apiLon);
        EXPECT_EQ(value->GetAltitude(), row.apiAlt);
        EXPECT_EQ(value->HasCoordinates(), row.has);
    }
}

// Should the conversion write into a point that default-made handles share, the handle taken
// before it and the one made after it would both read 10 instead of the unset value.
TEST_F(CoordinatesApi, ConversionLeavesOtherHandlesOfTheDefaultAlone)
{
    const qor::Coordinates untouched;
    const Coordinates c = point(10, 20, 30, kNaN, kNaN);
    const qor::Coordinates value = c.toXqCoordinate();
    EXPECT_EQ(value->GetLatitude(), 10);
    EXPECT_EQ(untouched->GetLatitude(), kUnsetApi);
    EXPECT_EQ(qor::Coordinates()->GetLatitude(), kUnsetApi);
}

// ---- destination, distance and azimuth -----------------------------------------------------

TEST_F(CoordinatesDestination, MatchesQtPositioningOnTheSameSphere)
{
    struct Case {
        const char* name;
        double lat, lon, distance, azimuth;
    };
    // Azimuths wrap, so -90 means 270 and 450 means 90; a negative distance goes the opposite way,
    // -80000 at 30 being 80 km at 210. Starting at 89.9999, about 11 m from the pole, 100 km north
    // crosses it and comes down on the opposite meridian, from longitude 10 to -170.
    const Case cases[] = {
        {"east over the antimeridian", 0, 179.999, 1000, 90},
        {"west over the antimeridian", 0, -179.999, 1000, 270},
        {"far east over the antimeridian", 10, 170, 3e6, 60},
        {"far west over the antimeridian", -10, -170, 3e6, 240},
        {"from the north pole", 90, 0, 1000, 180},
        {"from the south pole", -90, 45, 5000, 0},
        {"over the north pole", 89.9999, 10, 100000, 0},
        {"over the south pole", -89.5, -100, 200000, 180},
        {"no distance", 45, 90, 0, 123},
        {"mid latitudes", 52.5, 13.4, 2e6, 300},
        {"a quarter of the earth", -33.9, 151.2, 1e7, 135},
        {"negative azimuth", 20, -60, 50000, -90},
        {"azimuth past a turn", 20, -60, 50000, 450},
        {"negative distance", 35, 139, -80000, 30},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Coordinates start;
        start.setLatitude(row.lat);
        start.setLongitude(row.lon);
        start.setAltitude(10);
        // The third argument is a climb added to the start's altitude: 10 + 5 gives the 15
        // expected below. The caller owns the result.
        std::unique_ptr<Coordinates> ours(start.atDistanceAndAzimuth(row.distance, row.azimuth, 5));
        const QGeoCoordinate theirs =
            QGeoCoordinate(row.lat, row.lon, 10).atDistanceAndAzimuth(row.distance, row.azimuth, 5);
        ASSERT_TRUE(theirs.isValid());
        // 1e-9 degrees is about a tenth of a millimetre on the ground, so both must use the same
        // earth radius.
        EXPECT_NEAR(ours->latitude(), theirs.latitude(), 1e-9);
        EXPECT_NEAR(ours->longitude(), theirs.longitude(), 1e-9);
        EXPECT_GE(ours->longitude(), -180.0);
        EXPECT_LE(ours->longitude(), 180.0);
        EXPECT_EQ(ours->altitude(), 15);
        EXPECT_EQ(ours->parent(), nullptr);
        EXPECT_TRUE(std::isnan(ours->horizontalAccuracy()));
        EXPECT_TRUE(std::isnan(ours->verticalAccuracy()));
    }
}

TEST_F(CoordinatesDestination, WrapsOverTheAntimeridianToTheExpectedPoint)
{
    Coordinates start;
    start.setLatitude(0);
    start.setLongitude(179.999);
    std::unique_ptr<Coordinates> east(start.atDistanceAndAzimuth(1000, 90));
    EXPECT_NEAR(east->latitude(), 0, 1e-12);
    // 1000 m is about 0.008993 degrees on the sphere, so 179.999 becomes 180.007993, which wraps
    // to -179.992007.
    EXPECT_NEAR(east->longitude(), -179.992, 5e-4);
    // No altitude at the start: none at the destination, whatever the climb.
    EXPECT_TRUE(std::isnan(east->altitude()));
    std::unique_ptr<Coordinates> up(start.atDistanceAndAzimuth(1000, 90, 250));
    EXPECT_TRUE(std::isnan(up->altitude()));
}

// Missing either coordinate gives a fresh point with nothing set, not null and not the start
// itself. The altitude of 30 is not carried over, nor is the parent.
TEST_F(CoordinatesDestination, AnInvalidStartGivesANewInvalidPoint)
{
    QObject parent;
    for (const char* missing : {"latitude", "longitude"}) {
        SCOPED_TRACE(missing);
        Coordinates start(&parent);
        start.setLatitude(10);
        start.setLongitude(20);
        start.setAltitude(30);
        start.setProperty(missing, kNaN);
        std::unique_ptr<Coordinates> result(start.atDistanceAndAzimuth(1000, 45, 1));
        ASSERT_NE(result, nullptr);
        EXPECT_NE(result.get(), &start);
        EXPECT_EQ(result->parent(), nullptr);
        EXPECT_FALSE(result->isValid());
        for (const char* field : kFields)
            EXPECT_TRUE(std::isnan(result->property(field).toDouble())) << field;
    }
}

// Distance and azimuth are taken on the ellipsoid, whereas atDistanceAndAzimuth walks on a sphere.
// Going some metres and measuring back therefore need not give the same number.
TEST_F(CoordinatesDistance, OverTheEllipsoidIgnoringAltitudeAndAccuracies)
{
    Coordinates a = point(0, 0, kNaN, kNaN, kNaN);
    Coordinates b = point(0, 1, kNaN, kNaN, kNaN);
    // One degree of the equator on the WGS84 ellipsoid; the sphere would give 111195 m.
    EXPECT_NEAR(a.distance(&b), 111319.49, 0.01);
    EXPECT_NEAR(a.azimuth(&b), 90, 1e-9);
    const double distance = a.distance(&b);
    const double azimuth = a.azimuth(&b);
    a.setAltitude(5000);
    b.setAltitude(-300);
    a.setHorizontalAccuracy(10);
    b.setVerticalAccuracy(20);
    // Exact equality is meant: altitude and accuracies must not enter the calculation at all, not
    // even as a small correction.
    EXPECT_EQ(a.distance(&b), distance);
    EXPECT_EQ(a.azimuth(&b), azimuth);

    const Coordinates north = point(10, 5, kNaN, kNaN, kNaN);
    Coordinates south = point(-10, 5, kNaN, kNaN, kNaN);
    EXPECT_NEAR(north.azimuth(&south), 180, 1e-9);
    const qor::Coordinates apiNorth = north.toXqCoordinate();
    // The object adds nothing of its own; its distance is the one the API gives for the two
    // converted points.
    EXPECT_EQ(north.distance(&south), apiNorth->GetDistance(*south.toXqCoordinate()));
}

// Null is a permitted argument and answers NaN, so the result has to be tested with isnan before
// use.
TEST_F(CoordinatesDistance, ANullPointGivesNaN)
{
    const Coordinates a = point(1, 2, 3, 4, 5);
    EXPECT_TRUE(std::isnan(a.distance(nullptr)));
    EXPECT_TRUE(std::isnan(a.azimuth(nullptr)));
    const Coordinates none;
    EXPECT_TRUE(std::isnan(none.distance(nullptr)));
}

// ---- stream form ---------------------------------------------------------------------------

// (1.5, -2.25, 100, NaN, 0) as five big-endian IEEE doubles, and as five floats.
const unsigned char kGoldenDouble[40] = {
    0x3F, 0xF8, 0, 0, 0, 0, 0, 0, 0xC0, 0x02, 0, 0, 0, 0, 0, 0, 0x40, 0x59, 0, 0,
    0,    0,    0, 0, 0x7F, 0xF8, 0, 0, 0, 0, 0, 0, 0,    0,    0, 0, 0, 0, 0, 0,
};
const unsigned char kGoldenSingle[20] = {
    0x3F, 0xC0, 0, 0, 0xC0, 0x10, 0, 0, 0x42, 0xC8, 0, 0, 0x7F, 0xC0, 0, 0, 0, 0, 0, 0,
};

struct StreamCase {
    const char* name;
    // The stream does not record its precision, so writer and reader must set the same one; the
    // form is five bare numbers without a header.
    QDataStream::FloatingPointPrecision precision;
    QByteArray bytes;
};
// 40 bytes are five doubles of 8, and 20 are five floats of 4.
const StreamCase kStreamCases[] = {
    {"double", QDataStream::DoublePrecision, QByteArray(reinterpret_cast<const char*>(kGoldenDouble), 40)},
    {"single", QDataStream::SinglePrecision, QByteArray(reinterpret_cast<const char*>(kGoldenSingle), 20)},
};

TEST_F(CoordinatesStream, WritesTheGoldenBytes)
{
    // 1.5, -2.25, 100 and 0 are exact in a float too, which lets the single-precision row be
    // checked without a tolerance.
    const Coordinates c = point(1.5, -2.25, 100, kNaN, 0);
    for (const StreamCase& row : kStreamCases) {
        SCOPED_TRACE(row.name);
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setFloatingPointPrecision(row.precision);
        out << c;
        EXPECT_EQ(out.status(), QDataStream::Ok);
        // Compared as hex text so that a failure shows which bytes differ.
        EXPECT_EQ(bytes.toHex().toStdString(), row.bytes.toHex().toStdString());
    }
}

TEST_F(CoordinatesStream, ReadsTheGoldenBytesSilentlyKeepingNaN)
{
    const Coordinates source = point(1.5, -2.25, 100, kNaN, 0);
    for (const StreamCase& row : kStreamCases) {
        SCOPED_TRACE(row.name);
        QDataStream in(row.bytes);
        in.setFloatingPointPrecision(row.precision);
        Coordinates c;
        Recorder recorder(c);
        in >> c;
        EXPECT_EQ(in.status(), QDataStream::Ok);
        // Reading takes exactly five numbers and leaves nothing behind, so whatever follows a
        // point in a stream stays aligned.
        EXPECT_TRUE(in.atEnd());
        // Reading bypasses the setters' signals, as assignment does; listeners are not told of the
        // new values.
        EXPECT_TRUE(recorder.events.empty());
        EXPECT_EQ(c.latitude(), 1.5);
        EXPECT_EQ(c.longitude(), -2.25);
        EXPECT_EQ(c.altitude(), 100);
        EXPECT_TRUE(std::isnan(c.horizontalAccuracy()));
        EXPECT_EQ(c.verticalAccuracy(), 0);
        EXPECT_TRUE(c.isValid());
        // The NaN survived the stream, and for that very reason the two points are unequal.
        EXPECT_FALSE(c == source);
    }
}

TEST_F(CoordinatesStream, RoundTripIsEqualWithoutNaN)
{
    // No field is NaN, so == can judge the whole point. The stream's default double precision
    // matters here, as -33.8688 would not survive a float.
    const Coordinates source = point(-33.8688, 151.2093, 58.25, 3.5, 7.125);
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        source.streamOut(out);
    }
    Coordinates back;
    QDataStream in(bytes);
    back.streamIn(in);
    EXPECT_TRUE(back == source);
}

// All five numbers must be read before one is stored. At 39 bytes four doubles are complete and
// only the last lacks a byte, yet the point must keep its old values.
TEST_F(CoordinatesStream, AShortStreamEndsWithReadPastEndAndChangesNothing)
{
    const QByteArray full(reinterpret_cast<const char*>(kGoldenDouble), 40);
    // Nothing at all, exactly one whole double, and one byte short of the full 40.
    for (int size : {0, 8, 39}) {
        SCOPED_TRACE(size);
        // Set to five numbers without NaN, so that the comparison with the copy taken before can
        // succeed.
        Coordinates c = point(10, 20, 30, 40, 50);
        const Coordinates before(c);
        Recorder recorder(c);
        QDataStream in(full.left(size));
        in >> c;
        EXPECT_EQ(in.status(), QDataStream::ReadPastEnd);
        EXPECT_TRUE(recorder.events.empty());
        EXPECT_TRUE(c == before);
    }
}

} // namespace coordinates_test
} // namespace
