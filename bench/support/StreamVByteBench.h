#pragma once
// libstreamvbyte, the peer of the bit-code benchmarks: the same values encoded once, and a run
// that decodes them all per iteration and checks the round trip.
#include <benchmark/benchmark.h>
#include <streamvbyte.h>

#include <cstdint>
#include <vector>

namespace qorbench {

inline std::vector<uint8_t> EncodeStreamVByte(const std::vector<uint32_t>& values)
{
    std::vector<uint8_t> out(streamvbyte_max_compressedbytes(uint32_t(values.size())));
    out.resize(streamvbyte_encode(values.data(), uint32_t(values.size()), out.data()));
    return out;
}

inline void DecodeStreamVByte(benchmark::State& state, const std::vector<uint8_t>& encoded,
                              const std::vector<uint32_t>& values)
{
    std::vector<uint32_t> out(values.size());
    for (auto _ : state) {
        streamvbyte_decode(encoded.data(), out.data(), uint32_t(out.size()));
        benchmark::DoNotOptimize(out.data());
    }
    if (out != values)
        state.SkipWithError("streamvbyte round trip differs");
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(values.size()));
}

} // namespace qorbench
