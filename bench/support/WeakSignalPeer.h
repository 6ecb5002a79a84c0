#pragma once
// The peer of the engine's weakly held listener fan-outs: a Boost.Signals2 signal of
// (Source*, kind) whose n slots each track their object weakly (track_foreign), fired once per
// iteration, n taken from the benchmark's argument.
#include <benchmark/benchmark.h>
#include <boost/signals2.hpp>

#include <memory>
#include <vector>

namespace qorbench {

template <class Source, class Kind> void FireWeakSignal(benchmark::State& state, Kind kind)
{
    struct PeerListener {
        void On(Source*, Kind k) { m_count += k; }
        long m_count = 0;
    };
    const int n = static_cast<int>(state.range(0));
    using Signal = boost::signals2::signal<void(Source*, Kind)>;
    Signal signal;
    std::vector<std::shared_ptr<PeerListener>> listeners;
    for (int i = 0; i < n; ++i) {
        listeners.push_back(std::make_shared<PeerListener>());
        PeerListener* raw = listeners.back().get();
        signal.connect(typename Signal::slot_type([raw](Source* s, Kind k) { raw->On(s, k); })
                           .track_foreign(std::weak_ptr<PeerListener>(listeners.back())));
    }
    for (auto _ : state)
        signal(nullptr, kind);
    long total = 0;
    for (const auto& l : listeners)
        total += l->m_count;
    if (total != static_cast<long>(state.iterations()) * n * static_cast<long>(kind))
        state.SkipWithError("a slot missed a notification");
}

} // namespace qorbench
