// 10^5 reads of the settings' unitSystem (each one takes the global lock and asks the engine's
// settings) against 10^5 reads of a plain Q_PROPERTY of an object of the bench's own that returns
// a member. Both sides are read the same way, from C++: through QObject::property (the meta-object
// path QML bindings also take) and through the getter.
//
// Ours is ServicesManager.settings when the services manager has that property, else a settings
// object of the bench's own over the started engine's SDK settings (qor::ISdk::SdkSettings()).
// The engine is the real one, started over the module's embedded resource bundle.
//
// A getter read of ours is the scoped lock holder (a copy of the Qt-side manager's shared pointer,
// two atomic count changes, and the function-local static's guard), the recursive mutex's lock and
// unlock, and the engine's virtual read: about ten times a plain member read. Through
// QObject::property the meta-object lookup and the QVariant conversion dominate on both sides.
#include <support/QmlBenchEnvironment.h>
#include <support/RatioReporter.h>

#include <servicesmanager.h>
#include <servicessettings.h>
#include <xqmanager.h>

#include <API/Sdk.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QObject>
#include <QTemporaryDir>
#include <QVariant>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

// The peer: a property that returns a member, with the same enumeration type as ours.
class PlainSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(UnitSystem unitSystem READ unitSystem NOTIFY unitSystemChanged)
public:
    enum UnitSystem { Metric = 0, ImperialUK = 1, ImperialUS = 2 };
    Q_ENUM(UnitSystem)
    // Not inlined into the loop: ours is a call into another library too.
    __attribute__((noinline)) UnitSystem unitSystem() const { return m_unitSystem; }

signals:
    void unitSystemChanged();

private:
    UnitSystem m_unitSystem = Metric;
};

namespace {

constexpr int kReads = 100000;

Qorvane::ServicesSettings* g_ours = nullptr;
PlainSettings* g_peer = nullptr;

// One read the way the run names: through QObject::property or through the getter.
template <class Object> int ReadUnitSystem(Object* object, bool viaProperty)
{
    return viaProperty ? object->property("unitSystem").toInt() : int(object->unitSystem());
}

template <class Object> void Reads(benchmark::State& state, Object* object, bool viaProperty)
{
    for (auto _ : state) {
        int sum = 0;
        for (int i = 0; i < kReads; ++i) {
            // An opaque object each time: the peer's read is not hoisted out of the loop.
            benchmark::DoNotOptimize(object);
            sum += ReadUnitSystem(object, viaProperty);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["ns_per_read"] =
        benchmark::Counter(double(kReads) * double(state.iterations()), benchmark::Counter::kIsRate |
                                                                            benchmark::Counter::kInvert);
}

} // namespace

int main(int argc, char** argv)
{
    // The engine's writable folder is removed at the end.
    QTemporaryDir data;
    qorbench::UseQmlBenchEnvironment(data);
    QGuiApplication app(argc, argv);
    // The module's resource bundle is in the linked library, whose registration nothing else pulls in.
    Q_INIT_RESOURCE(qorvanedata);

    // Starts the engine.
    Qorvane::ServicesManager* manager = Qorvane::ServicesManager::instance();
    std::unique_ptr<Qorvane::ServicesSettings> own;
    g_ours = qobject_cast<Qorvane::ServicesSettings*>(manager->property("settings").value<QObject*>());
    const char* source = "ServicesManager.settings";
    if (!g_ours) {
        qor::ISdk* sdk = Qorvane::XqManager::instance()->manager();
        own = std::make_unique<Qorvane::ServicesSettings>(sdk ? sdk->SdkSettings() : nullptr, nullptr);
        g_ours = own.get();
        source = "the bench's own settings over the SDK's";
    }
    PlainSettings peer;
    g_peer = &peer;
    if (g_ours->property("unitSystem").toInt() != peer.property("unitSystem").toInt()) {
        std::fprintf(stderr, "the engine's unit system is not metric\n");
        return 2;
    }

    benchmark::Initialize(&argc, argv);
    for (const bool viaProperty : {true, false}) {
        const std::string how = viaProperty ? "property" : "getter";
        benchmark::RegisterBenchmark(("UnitSystemReads/peer/" + how).c_str(), Reads<PlainSettings>, g_peer, viaProperty)
            ->Repetitions(3)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("UnitSystemReads/ours/" + how).c_str(), Reads<Qorvane::ServicesSettings>, g_ours,
                                     viaProperty)
            ->Repetitions(3)
            ->Unit(benchmark::kMillisecond);
    }
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    qorbench::RatioReporter reporter("peer", "ours");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("ours: %s\n", source);
    // Ours goes before the engine does.
    own.reset();
    return 0;
}

#include "servicessettings_bench.moc"
