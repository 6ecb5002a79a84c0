// The QML point object "Coordinates" from JavaScript, 10^5 calls of atDistanceAndAzimuth and of
// distance per iteration, against the same calls on QtPositioning's coordinate values
// (QtPositioning.coordinate(...)) in the same QML engine; and its QDataStream form written and read
// for 10^5 points against QGeoCoordinate's own stream operators.
//
// The module is linked in and started as the example application starts it (its types, then the
// engine's start for this QML engine). Both sides' points are the same 1000 spread over the globe,
// made once, with altitude 100 m. A JavaScript iteration is one call of a QML function looping
// over the points, then a garbage collection and the deferred deletions it queued: our
// destination is a new QObject each call, reclaimed through deleteLater, and that is part of what a
// call costs. call_ns and reclaim_ns split the time per call; ns_per_call is their sum.
//
// The Direct runs make the same calls from C++ on the first 1000 of the stream's points, which
// tells the computation's own cost from what the QML engine's binding adds to each call. The
// stream form writes five doubles a point, QGeoCoordinate's three (bytes_per_point).
//
// Before timing, both sides' results are set side by side: the destinations within 1e-9 degrees
// (the same sphere), the distances within 0.6 % (ours is on the ellipsoid, QtPositioning's on the
// sphere), the stream read-back equal to its source.
#include <support/QmlBenchEnvironment.h>
#include <support/RatioReporter.h>

#include <coordinates.h>
#include <qorvaneplugin.h>

#include <QAbstractEventDispatcher>
#include <QByteArray>
#include <QCoreApplication>
#include <QDataStream>
#include <QEvent>
#include <QGeoCoordinate>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QVariant>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kCalls = 100000;
constexpr int kJsPoints = 1000;
constexpr int kStreamPoints = 100000;

// Both sides' points and loops; the loops differ only in the method that each side names.
const char* const kQml = R"(
import QtQml 2.15
import QtPositioning 5.15
import Qorvane 2.0 as Q

QtObject {
    id: root
    property Component pointMaker: Component { Q.Coordinates {} }
    property var ours: []
    property var peer: []

    // An even spread within the valid latitudes of both sides (golden-ratio steps).
    function latitudeAt(i) { return -85 + 170 * ((i * 0.6180339887498949) % 1) }
    function longitudeAt(i) { return -180 + 360 * ((i * 0.7548776662466927) % 1) }
    function distanceAt(i) { return 1000 + (i % 1000) * 10 }
    function azimuthAt(i) { return (i * 37) % 360 }

    function setUp(count) {
        var o = [], p = []
        for (var i = 0; i < count; ++i) {
            o.push(pointMaker.createObject(root, { latitude: latitudeAt(i), longitude: longitudeAt(i),
                                                   altitude: 100 }))
            p.push(QtPositioning.coordinate(latitudeAt(i), longitudeAt(i), 100))
        }
        ours = o
        peer = p
        return o.length === count && o[count - 1] !== null
    }

    function destinations(points, calls) {
        var n = points.length, sum = 0
        for (var i = 0; i < calls; ++i)
            sum += points[i % n].atDistanceAndAzimuth(1000 + (i % 1000) * 10, (i * 37) % 360).latitude
        return sum
    }
    function oursDestinations(calls) { return destinations(ours, calls) }
    function peerDestinations(calls) { return destinations(peer, calls) }

    function oursDistances(calls) {
        var points = ours, n = points.length, sum = 0
        for (var i = 0; i < calls; ++i)
            sum += points[i % n].distance(points[(i + 1) % n])
        return sum
    }
    function peerDistances(calls) {
        var points = peer, n = points.length, sum = 0
        for (var i = 0; i < calls; ++i)
            sum += points[i % n].distanceTo(points[(i + 1) % n])
        return sum
    }

    // The largest differences between the sides over all points: destination in degrees (the
    // longitude taken round the antimeridian), altitude in metres, relative distance.
    function differences() {
        var n = ours.length, degrees = 0, metres = 0, relative = 0
        for (var i = 0; i < n; ++i) {
            var a = ours[i].atDistanceAndAzimuth(distanceAt(i), azimuthAt(i), 5)
            var b = peer[i].atDistanceAndAzimuth(distanceAt(i), azimuthAt(i), 5)
            var dlon = Math.abs(a.longitude - b.longitude)
            degrees = Math.max(degrees, Math.abs(a.latitude - b.latitude), Math.min(dlon, 360 - dlon))
            metres = Math.max(metres, Math.abs(a.altitude - b.altitude))
            var x = ours[i].distance(ours[(i + 1) % n]), y = peer[i].distanceTo(peer[(i + 1) % n])
            relative = Math.max(relative, Math.abs(x - y) / y)
        }
        return [degrees, metres, relative]
    }
}
)";

using Clock = std::chrono::steady_clock;

double Ns(Clock::duration d) { return std::chrono::duration<double, std::nano>(d).count(); }

QorvanePlugin& Plugin()
{
    static QorvanePlugin plugin;
    return plugin;
}

// The engine and the root object of kQml, made once and kept to the end of the run.
struct JsScene {
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QObject> root;
    std::string error;
};

JsScene* g_scene = nullptr;

JsScene& Scene()
{
    static JsScene scene = [] {
        JsScene made;
        made.engine = std::make_unique<QQmlEngine>();
        Plugin().initializeEngine(made.engine.get(), "Qorvane");
        QQmlComponent component(made.engine.get());
        component.setData(kQml, QUrl());
        made.root.reset(component.create());
        if (!made.root) {
            made.error = component.errorString().toStdString();
            return made;
        }
        QVariant ok;
        QMetaObject::invokeMethod(made.root.get(), "setUp", Q_RETURN_ARG(QVariant, ok), Q_ARG(QVariant, kJsPoints));
        if (!ok.toBool())
            made.error = "the points were not made";
        return made;
    }();
    g_scene = &scene;
    return scene;
}

// Runs one of kQml's loop functions; NaN when the call failed.
double Call(const char* function, int calls)
{
    QVariant result;
    if (!QMetaObject::invokeMethod(Scene().root.get(), function, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, calls)))
        return std::nan("");
    return result.toDouble();
}

// What the calls left behind: the collector finds it, our objects then go through deleteLater.
void Reclaim()
{
    Scene().engine->collectGarbage();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The two sides compute the same thing, or there is nothing to compare.
bool SidesAgree(std::string& why)
{
    QVariant result;
    QMetaObject::invokeMethod(Scene().root.get(), "differences", Q_RETURN_ARG(QVariant, result));
    const QVariantList d = result.toList();
    if (d.size() != 3) {
        why = "no differences came back";
        return false;
    }
    char text[200];
    std::snprintf(text, sizeof text, "sides differ: destination %.3g degrees, altitude %.3g m, distance %.3g",
                  d[0].toDouble(), d[1].toDouble(), d[2].toDouble());
    why = text;
    return d[0].toDouble() <= 1e-9 && d[1].toDouble() <= 1e-9 && d[2].toDouble() <= 0.006;
}

void JsCalls(benchmark::State& state, const char* function)
{
    if (!Scene().error.empty()) {
        state.SkipWithError(Scene().error.c_str());
        return;
    }
    static std::string why;
    if (!SidesAgree(why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    // The loop function compiled, as it is after a few calls.
    for (int i = 0; i < 5; ++i)
        Call(function, 100);
    Reclaim();
    double callNs = 0, reclaimNs = 0, sum = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        sum += Call(function, kCalls);
        const Clock::time_point called = Clock::now();
        Reclaim();
        const Clock::time_point end = Clock::now();
        callNs += Ns(called - start);
        reclaimNs += Ns(end - called);
        state.SetIterationTime((Ns(end - start)) / 1e9);
    }
    if (!std::isfinite(sum)) {
        state.SkipWithError("a call failed");
        return;
    }
    const double calls = double(state.iterations()) * kCalls;
    state.counters["call_ns"] = callNs / calls;
    state.counters["reclaim_ns"] = reclaimNs / calls;
    state.counters["ns_per_call"] = (callNs + reclaimNs) / calls;
}

// --- the stream form ---

double StreamLatitude(int i) { return -85 + 170 * std::fmod(i * 0.6180339887498949, 1.0); }
double StreamLongitude(int i) { return -180 + 360 * std::fmod(i * 0.7548776662466927, 1.0); }

struct StreamPoints {
    std::vector<std::unique_ptr<Qorvane::Coordinates>> ours;
    std::vector<QGeoCoordinate> peer;
};

// All fields set on our side (a NaN would not read back equal).
const StreamPoints& Points()
{
    static const StreamPoints points = [] {
        StreamPoints made;
        made.ours.reserve(kStreamPoints);
        made.peer.reserve(kStreamPoints);
        for (int i = 0; i < kStreamPoints; ++i) {
            auto point = std::make_unique<Qorvane::Coordinates>();
            point->setLatitude(StreamLatitude(i));
            point->setLongitude(StreamLongitude(i));
            point->setAltitude(100 + i % 50);
            point->setHorizontalAccuracy(5);
            point->setVerticalAccuracy(8);
            made.ours.push_back(std::move(point));
            made.peer.emplace_back(StreamLatitude(i), StreamLongitude(i), 100 + i % 50);
        }
        return made;
    }();
    return points;
}

const Qorvane::Coordinates& Deref(const std::unique_ptr<Qorvane::Coordinates>& p) { return *p; }
const QGeoCoordinate& Deref(const QGeoCoordinate& p) { return p; }
Qorvane::Coordinates& Deref(std::unique_ptr<Qorvane::Coordinates>& p) { return *p; }
QGeoCoordinate& Deref(QGeoCoordinate& p) { return p; }

template <class Point> QByteArray WriteAll(const std::vector<Point>& points, int reserve)
{
    QByteArray bytes;
    bytes.reserve(reserve);
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    for (const Point& point : points)
        stream << Deref(point);
    return bytes;
}

template <class Point> bool ReadAll(const QByteArray& bytes, std::vector<Point>& points)
{
    QDataStream stream(bytes);
    for (Point& point : points)
        stream >> Deref(point);
    return stream.status() == QDataStream::Ok && stream.atEnd();
}

template <class Point> void StreamWrite(benchmark::State& state, const std::vector<Point>& points)
{
    int size = WriteAll(points, 0).size();
    double ns = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        QByteArray bytes = WriteAll(points, size);
        benchmark::DoNotOptimize(bytes.constData());
        ns += Ns(Clock::now() - start);
        size = bytes.size();
    }
    state.counters["bytes_per_point"] = double(size) / kStreamPoints;
    state.counters["ns_per_call"] = ns / (double(state.iterations()) * kStreamPoints);
}

void OursWrite(benchmark::State& state) { StreamWrite(state, Points().ours); }
void PeerWrite(benchmark::State& state) { StreamWrite(state, Points().peer); }

// A point to read into, and the test of the read-back, on each side.
void MakeBlank(std::unique_ptr<Qorvane::Coordinates>& point) { point = std::make_unique<Qorvane::Coordinates>(); }
void MakeBlank(QGeoCoordinate& point) { point = QGeoCoordinate(); }
bool Same(const std::unique_ptr<Qorvane::Coordinates>& a, const std::unique_ptr<Qorvane::Coordinates>& b)
{
    return *a == *b;
}
bool Same(const QGeoCoordinate& a, const QGeoCoordinate& b) { return a == b; }

template <class Point> void StreamRead(benchmark::State& state, const std::vector<Point>& sources)
{
    const QByteArray bytes = WriteAll(sources, 0);
    std::vector<Point> targets(sources.size());
    for (Point& target : targets)
        MakeBlank(target);
    bool ok = true;
    double ns = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        ok = ReadAll(bytes, targets) && ok;
        ns += Ns(Clock::now() - start);
    }
    for (std::size_t i = 0; ok && i < sources.size(); ++i)
        ok = Same(targets[i], sources[i]);
    if (!ok) {
        state.SkipWithError("the points did not read back equal");
        return;
    }
    state.counters["bytes_per_point"] = double(bytes.size()) / kStreamPoints;
    state.counters["ns_per_call"] = ns / (double(state.iterations()) * kStreamPoints);
}

void OursRead(benchmark::State& state) { StreamRead(state, Points().ours); }
void PeerRead(benchmark::State& state) { StreamRead(state, Points().peer); }

// --- the same calls from C++, without JavaScript: what the engine's binding adds, and what is the
// computation's own ---

// The i-th call of each side, with the JavaScript loops' distances and azimuths. Our destination
// is the caller's to delete.
double DestinationLatitude(const std::unique_ptr<Qorvane::Coordinates>& from, int i)
{
    const std::unique_ptr<Qorvane::Coordinates> to(from->atDistanceAndAzimuth(1000 + (i % 1000) * 10, (i * 37) % 360));
    return to->latitude();
}
double DestinationLatitude(const QGeoCoordinate& from, int i)
{
    return from.atDistanceAndAzimuth(1000 + (i % 1000) * 10, (i * 37) % 360).latitude();
}
double Distance(const std::unique_ptr<Qorvane::Coordinates>& from, const std::unique_ptr<Qorvane::Coordinates>& to)
{
    return from->distance(to.get());
}
double Distance(const QGeoCoordinate& from, const QGeoCoordinate& to) { return from.distanceTo(to); }

template <class Point> void DirectCalls(benchmark::State& state, const std::vector<Point>& points, bool destinations)
{
    double ns = 0, sum = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < kCalls; ++i)
            sum += destinations ? DestinationLatitude(points[i % kJsPoints], i)
                                : Distance(points[i % kJsPoints], points[(i + 1) % kJsPoints]);
        ns += Ns(Clock::now() - start);
    }
    // Without a started module our API values cannot be made, and the distance is NaN at once.
    if (!std::isfinite(sum)) {
        state.SkipWithError("a call gave no number");
        return;
    }
    state.counters["ns_per_call"] = ns / (double(state.iterations()) * kCalls);
}

void OursDirectDestinations(benchmark::State& state) { DirectCalls(state, Points().ours, true); }
void PeerDirectDestinations(benchmark::State& state) { DirectCalls(state, Points().peer, true); }
void OursDirectDistances(benchmark::State& state) { DirectCalls(state, Points().ours, false); }
void PeerDirectDistances(benchmark::State& state) { DirectCalls(state, Points().peer, false); }

void RegisterAll()
{
    // Three runs each: the machine is shared, the ratio is of the medians.
    const struct {
        const char* name;
        const char* function;
    } js[] = {
        {"JS/atDistanceAndAzimuth/qtpositioning/100000", "peerDestinations"},
        {"JS/atDistanceAndAzimuth/ours/100000", "oursDestinations"},
        {"JS/distance/qtpositioning/100000", "peerDistances"},
        {"JS/distance/ours/100000", "oursDistances"},
    };
    for (const auto& run : js)
        benchmark::RegisterBenchmark(run.name, JsCalls, run.function)
            ->Repetitions(3)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
    const struct {
        const char* name;
        void (*function)(benchmark::State&);
    } native[] = {
        {"Direct/atDistanceAndAzimuth/qtpositioning/100000", PeerDirectDestinations},
        {"Direct/atDistanceAndAzimuth/ours/100000", OursDirectDestinations},
        {"Direct/distance/qtpositioning/100000", PeerDirectDistances},
        {"Direct/distance/ours/100000", OursDirectDistances},
        {"Stream/write/qtpositioning/100000", PeerWrite},
        {"Stream/write/ours/100000", OursWrite},
        {"Stream/read/qtpositioning/100000", PeerRead},
        {"Stream/read/ours/100000", OursRead},
    };
    for (const auto& run : native)
        benchmark::RegisterBenchmark(run.name, run.function)
            ->Repetitions(3)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
}

} // namespace

int main(int argc, char** argv)
{
    // No display needed: nothing here draws. The engine's writable folder is removed at the end.
    QTemporaryDir data;
    qorbench::UseQmlBenchEnvironment(data);
    // The module is the linked one: an import path holding the built module would load a second copy.
    ::unsetenv("QML2_IMPORT_PATH");
    QGuiApplication app(argc, argv);
    // The module's resource bundle is in the linked library, whose registration nothing else pulls in.
    Q_INIT_RESOURCE(qorvanedata);
    Plugin().registerTypes("Qorvane");

    benchmark::Initialize(&argc, argv);
    RegisterAll();
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The module started for its QML engine before any run, as in an application: our API values
    // are made by the started engine.
    Scene();
    qorbench::RatioReporter reporter("qtpositioning", "ours");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Each deleteLater wakes the event dispatcher, and the glib one (Qt's default here) does so
    // with a write to its eventfd every time: a share of our JavaScript destinations' cost
    // (QT_NO_GLIB=1 selects Qt's own dispatcher, which wakes once until it runs).
    const QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    std::printf("event dispatcher: %s\n", dispatcher ? dispatcher->metaObject()->className() : "none");
    // The points and the engine go before the application does.
    if (g_scene) {
        g_scene->root.reset();
        g_scene->engine.reset();
    }
    return 0;
}
