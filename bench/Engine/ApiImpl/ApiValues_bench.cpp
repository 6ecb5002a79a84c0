// API values beside Qt's: 1000 times written as ISO 8601 text and read back, against QDateTime's
// toString and fromString with Qt::ISODate; a 10^4-entry variant document made into a parameter
// list, against QJsonObject::fromVariantMap of the same document as a QVariantMap.
#include "support/BenchMain.h"
#include "support/FakeSdk.h"
#include <Engine/ApiImpl/ParametersImpl.h>
#include <Engine/ApiImpl/TimeImpl.h>

#include <QDateTime>
#include <QJsonObject>
#include <QVariantMap>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <vector>

namespace {

constexpr int kTimes = 1000;
constexpr int kEntries = 10000;

// Instants spread over 2000 to 2030, whole seconds (the text has no fraction).
std::vector<int64_t> Seconds()
{
    std::vector<int64_t> out;
    // The step is 10 days, 22:58:27, so date, hour, minute and second all vary between texts. The
    // last instant, 946684800 + 999 * 946707 = 1892445093, still falls in December 2029.
    for (int i = 0; i < kTimes; ++i)
        out.push_back(946684800LL + static_cast<int64_t>(i) * 946707LL);
    return out;
}

void QtToString(benchmark::State& state)
{
    // Converted ahead of the loop, so only the formatting is timed.
    std::vector<QDateTime> times;
    for (int64_t s : Seconds())
        times.push_back(QDateTime::fromSecsSinceEpoch(s, Qt::UTC));
    for (auto _ : state)
        for (const QDateTime& t : times)
            benchmark::DoNotOptimize(t.toString(Qt::ISODate));
    state.SetItemsProcessed(state.iterations() * kTimes);
}

void QorToStr(benchmark::State& state)
{
    std::vector<qorImpl::CTime> times;
    // The engine's time counts microseconds, hence the factor: 946684800 s becomes
    // 946684800000000, which needs the 64-bit type.
    for (int64_t s : Seconds())
        times.emplace_back(pz::Time(s * 1000000));
    // One string receives every result, while Qt's toString returns a new one per call.
    qorImpl::CString out;
    for (auto _ : state)
        for (const qorImpl::CTime& t : times) {
            t.ToStr(out, true);
            benchmark::DoNotOptimize(out.GetData());
        }
    state.SetItemsProcessed(state.iterations() * kTimes);
}

// Both parsers read the same texts, written by Qt in UTC. Entry 0 is 2000-01-01T00:00:00Z and
// entry 1 is 2000-01-11T22:58:27Z.
std::vector<QString> Texts()
{
    std::vector<QString> out;
    for (int64_t s : Seconds())
        out.push_back(QDateTime::fromSecsSinceEpoch(s, Qt::UTC).toString(Qt::ISODate));
    return out;
}

void QtFromString(benchmark::State& state)
{
    const std::vector<QString> texts = Texts();
    for (auto _ : state)
        for (const QString& t : texts)
            benchmark::DoNotOptimize(QDateTime::fromString(t, Qt::ISODate));
    state.SetItemsProcessed(state.iterations() * kTimes);
}

void QorFromStr(benchmark::State& state)
{
    std::vector<qorImpl::CString> texts;
    // utf16() gives zero-terminated 16-bit units, so the length can be passed as -1. The list
    // returned by Texts() lives until the loop ends.
    for (const QString& t : Texts())
        texts.emplace_back(reinterpret_cast<const char16_t*>(t.utf16()), -1);
    qorImpl::CTime time;
    for (auto _ : state)
        for (const qorImpl::CString& t : texts)
            benchmark::DoNotOptimize(time.FromStr(t, true));
    state.SetItemsProcessed(state.iterations() * kTimes);
}

// Entry i: an integer, a real or a text by i mod 3; every tenth integer has a "$name" companion.
void Document(pz::Variant::TMap& ours, QVariantMap& qt)
{
    // The longest key, such as key00030$name, takes 13 characters and a terminator.
    char key[32];
    for (int i = 0; i < kEntries; ++i) {
        // The zero padding gives all numbers five digits, so the keys' text order is also their
        // numeric order.
        std::snprintf(key, sizeof key, "key%05d", i);
        if (i % 3 == 0) {
            ours[pz::StringA(key)] = pz::Variant(static_cast<int64_t>(i));
            qt.insert(key, QVariant(static_cast<qlonglong>(i)));
            // Tested only for multiples of 3, so companions sit at 0, 30, 60 and on to 9990. These
            // 334 extra keys bring each map to 10,334.
            if (i % 10 == 0) {
                // Overwrites the buffer, which is why both maps take the plain key first.
                std::snprintf(key, sizeof key, "key%05d$name", i);
                ours[pz::StringA(key)] = pz::Variant("name");
                qt.insert(key, QVariant(QStringLiteral("name")));
            }
        } else if (i % 3 == 1) {
            // Halves keep the value a real even when it is whole: entry 1 holds 0.5 and entry 4
            // holds 2.0.
            ours[pz::StringA(key)] = pz::Variant(i * 0.5);
            qt.insert(key, QVariant(i * 0.5));
        } else {
            ours[pz::StringA(key)] = pz::Variant("some text");
            qt.insert(key, QVariant(QStringLiteral("some text")));
        }
    }
}

void QtFromVariantMap(benchmark::State& state)
{
    pz::Variant::TMap ours;
    QVariantMap qt;
    // Fills both maps in one go, so the two benchmarks convert the same entries; only the Qt map
    // is used here.
    Document(ours, qt);
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonObject::fromVariantMap(qt));
    // Items are the numbered entries; the companions are not counted, on either side.
    state.SetItemsProcessed(state.iterations() * kEntries);
}

void QorVariantMapToParameterList(benchmark::State& state)
{
    pz::Variant::TMap ours;
    QVariantMap qt;
    Document(ours, qt);
    // Declared outside the loop, so that every list is both built and dropped while the fake SDK
    // is in place.
    qortest::ScopedFakeSdk sdk;
    for (auto _ : state) {
        // A new list per pass, so its destruction is timed too, like that of Qt's temporary
        // object.
        qorImpl::TParameterList out;
        if (!qorImpl::CParameter::VariantMapToParameterList(ours, out))
            state.SkipWithError("conversion failed");
        benchmark::DoNotOptimize(out.GetCount());
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "Qt", "qor", [] {
        // Everything here runs on the calling thread, so the default CPU time serves and no
        // real-time option is set. The Qt side uses value types only and needs no application
        // object.
        benchmark::RegisterBenchmark("time_to_text/Qt/1000", &QtToString);
        benchmark::RegisterBenchmark("time_to_text/qor/1000", &QorToStr);
        benchmark::RegisterBenchmark("time_from_text/Qt/1000", &QtFromString);
        benchmark::RegisterBenchmark("time_from_text/qor/1000", &QorFromStr);
        benchmark::RegisterBenchmark("document/Qt/10000", &QtFromVariantMap);
        benchmark::RegisterBenchmark("document/qor/10000", &QorVariantMapToParameterList);
    });
}
