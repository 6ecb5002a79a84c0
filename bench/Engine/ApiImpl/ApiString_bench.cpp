// The engine's heap string against QString on the same text, from 1 and 8 threads (each with its
// own strings): appending a short piece, finding a text near the end of 4 KiB, and comparing two
// 1 KiB texts that differ in their last unit.
#include "support/BenchMain.h"
#include <Engine/ApiImpl/CString.h>

#include <QString>
#include <benchmark/benchmark.h>
#include <string>

namespace {

std::u16string BenchHaystack()
{
    std::u16string text;
    while (text.size() < 4096)
        text += u"Hauptstra\u00dfe 12, 10115 Berlin; ";
    return text + u"needle";
}

void AppendCString(benchmark::State& state)
{
    for (auto _ : state) {
        qorImpl::CString s;
        for (int i = 0; i < 64; ++i)
            s.AppendString(u"route ", 6);
        benchmark::DoNotOptimize(s.GetData());
    }
    state.SetItemsProcessed(state.iterations() * 64);
}

void AppendQString(benchmark::State& state)
{
    // Appended as units and a length, like ours: appending a QString to an empty one would share
    // its block instead of copying the units.
    const QString piece = QString::fromUtf16(u"route ", 6);
    for (auto _ : state) {
        QString s;
        for (int i = 0; i < 64; ++i)
            s.append(piece.constData(), 6);
        benchmark::DoNotOptimize(s.constData());
    }
    state.SetItemsProcessed(state.iterations() * 64);
}

void FindCString(benchmark::State& state)
{
    const std::u16string text = BenchHaystack();
    const qorImpl::CString s(text.c_str(), -1);
    for (auto _ : state)
        benchmark::DoNotOptimize(s.FindString(u"needle", 0));
    state.SetItemsProcessed(state.iterations());
}

void FindQString(benchmark::State& state)
{
    const std::u16string text = BenchHaystack();
    const QString s = QString::fromUtf16(text.c_str(), static_cast<int>(text.size()));
    const QString needle = QString::fromUtf16(u"needle");
    for (auto _ : state)
        benchmark::DoNotOptimize(s.indexOf(needle));
    state.SetItemsProcessed(state.iterations());
}

std::u16string BenchKiB(char16_t last)
{
    return std::u16string(1023, u'k') + last;
}

void CompareCString(benchmark::State& state)
{
    const qorImpl::CString a(BenchKiB(u'a').c_str(), -1), b(BenchKiB(u'b').c_str(), -1);
    for (auto _ : state)
        benchmark::DoNotOptimize(a.CompareCaseSensitive(b));
    state.SetItemsProcessed(state.iterations());
}

void CompareQString(benchmark::State& state)
{
    const std::u16string ta = BenchKiB(u'a'), tb = BenchKiB(u'b');
    const QString a = QString::fromUtf16(ta.c_str(), 1024), b = QString::fromUtf16(tb.c_str(), 1024);
    for (auto _ : state)
        benchmark::DoNotOptimize(QString::compare(a, b));
    state.SetItemsProcessed(state.iterations());
}

void BenchRegister(const char* name, void (*fn)(benchmark::State&))
{
    benchmark::RegisterBenchmark(name, fn)->Threads(1)->Threads(8)->UseRealTime();
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "QString", "CString", [] {
        BenchRegister("append/QString", &AppendQString);
        BenchRegister("append/CString", &AppendCString);
        BenchRegister("find/QString", &FindQString);
        BenchRegister("find/CString", &FindCString);
        BenchRegister("compare/QString", &CompareQString);
        BenchRegister("compare/CString", &CompareCString);
    });
}
