#pragma once
// What the geographic codec benchmarks share: one large track as the items of a document, the
// document an encoder makes of them, the tally both sides of a decoding compare, and the timed
// loops that check a side's result before timing it.
#include <EventSource/GeoParser/GeographicFile.h>

#include <Platform/IO/MemStream.h>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace qorbench {
namespace geocodec {

using TItems = pz::vector<pz::shared_ptr<geoparser::TGenericType>>;

// The items of one document, a track of count points made by fill(i, coordinate), on the
// platform's heap: Drop() lets them go before the platform stops.
class Corpus {
public:
    template <class F> const TItems& Items(size_t count, F fill)
    {
        if (!m_items) {
            pz::shared_ptr<geoparser::TTrack> track = pz::make_shared<geoparser::TTrack>();
            for (size_t i = 0; i < count; ++i) {
                geoparser::TCoordinate c;
                fill(i, c);
                track->m_coordinates.push_back(std::move(c));
            }
            m_items = new TItems;
            m_items->push_back(track);
        }
        return *m_items;
    }
    const geoparser::TTrack& Track() const { return static_cast<const geoparser::TTrack&>(*(*m_items)[0]); }
    void Drop()
    {
        delete m_items;
        m_items = nullptr;
    }

private:
    TItems* m_items = nullptr;
};

// The bytes an encoder writes for the items into a memory stream grown a megabyte at a time, as a
// writer of a large document would ask; empty when it fails.
template <class E> std::string Encoded(const TItems& items)
{
    E encoder;
    pz::BinMem out(1 << 20);
    if (!encoder.Write(items, out))
        return std::string();
    return std::string(reinterpret_cast<const char*>(out.GetBuffer()), out.GetSize());
}

// The same run without the copy out: the points written when the document has the expected size.
template <class E> size_t EncodedPoints(const TItems& items, size_t expectedBytes, size_t points)
{
    E encoder;
    pz::BinMem out(1 << 20);
    if (!encoder.Write(items, out))
        return 0;
    return static_cast<size_t>(out.GetSize()) == expectedBytes ? points : 0;
}

// A decoded document's points, the sum of their positions in engine units and of their values.
struct Tally {
    size_t points = 0;
    long long sum = 0;
    double extra = 0;
    bool operator==(const Tally& o) const { return points == o.points && sum == o.sum && extra == o.extra; }
};

// Times run after one checked run; bytes per iteration give the rate.
template <class C, class R> void TimedRuns(benchmark::State& state, C check, R run, size_t bytes, const char* failure)
{
    if (!check()) {
        state.SkipWithError(failure);
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(run());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// A peer tool (argv null-terminated, argv[0] its name on the path) as a process of its own; its
// peak resident set in MB through maxRssMB when given. True when it exited with 0.
inline bool RunTool(const char* const* argv, double* maxRssMB = nullptr)
{
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[0], const_cast<char* const*>(argv));
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
        return false;
    if (maxRssMB)
        *maxRssMB = usage.ru_maxrss / 1024.0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace geocodec
} // namespace qorbench
