// The link bit decoder's class codes and byte groups (pointer form over one record of 10^6
// values) against libstreamvbyte decoding the same 10^6 values, in values per second. The values
// are link-record-like: mostly small, a geometric spread of widths up to 20 bits.
#include "support/BenchMain.h"
#include "support/StreamVByteBench.h"

#include <DBReader/LinksDecoder.h>
#include <MapWriter/BitWriter.h>

#include <benchmark/benchmark.h>
#include <streamvbyte.h>

#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr uint32_t kCount = 1000000;
// The writer and the decoder are both set from this one object; values coded with other parameters
// than the decoder's would not come back as written.
const mapwriter::TLinkCodeParams kParams{3, 18, 8, 16};

struct TData {
    std::vector<uint32_t> values;
    std::vector<uint8_t> classCodes, byteGroups, streamVByte;
};

const TData& Data()
{
    static TData data;
    if (!data.values.empty())
        return data;
    std::mt19937 gen(63);
    std::geometric_distribution<int> widths(0.25);
    mapwriter::CBitWriter classes, groups;
    for (uint32_t i = 0; i < kCount; ++i) {
        // The distribution starts at 0 with a mean of 3, so widths start at 1 and average about 4;
        // the cap at 20 is reached by some 0.4 percent of the values.
        const int width = std::min(widths(gen) + 1, 20);
        // The width is an upper bound, since the top bit may be 0: width 5 masks with 31 and gives
        // 0 to 31.
        const uint32_t v = uint32_t(gen()) & ((1u << width) - 1);
        data.values.push_back(v);
        classes.ClassCode(v, kParams);
        groups.ByteGroups(v);
    }
    if (!classes.Ok() || !groups.Ok())
        std::fprintf(stderr, "values out of the codes' range\n");
    data.classCodes = classes.Bytes();
    data.byteGroups = groups.Bytes();
    data.streamVByte = qorbench::EncodeStreamVByte(data.values);
    return data;
}

// One body for both codes. The choice is a compile-time constant, so the test inside the loop
// costs nothing at run time.
template <bool kClassCodes> void Ours(benchmark::State& state)
{
    const TData& data = Data();
    // A copy, because the decoder is given a pointer to non-const bytes and the shared data is
    // const. It is made before the timed loop.
    std::vector<uint8_t> record = kClassCodes ? data.classCodes : data.byteGroups;
    // Made per run: its table lives on the platform's heap, which stops before static objects go.
    DBReader::CLinksDecoder decoder;
    decoder.Init(kParams.p, kParams.c, kParams.len0, kParams.len1, 0);
    // The limit is in bits, as is pos: a record of 1000 bytes ends at 8000.
    const uint32 limit = uint32(record.size() * 8);
    uint64_t sum = 0;
    for (auto _ : state) {
        uint8* start = record.data();
        // The position carries over from value to value, and starting it at 0 here makes each
        // iteration decode the record from its beginning.
        uint32 pos = 0, v = 0;
        for (uint32_t i = 0; i < kCount; ++i) {
            const bool ok = kClassCodes ? decoder.DecodeValue(v, start, pos, limit) : decoder.DecodeValueNG(v, start, pos, limit);
            if (!ok) {
                state.SkipWithError("decode failed");
                break;
            }
            sum += v;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}

void StreamVByte(benchmark::State& state)
{
    qorbench::DecodeStreamVByte(state, Data().streamVByte, Data().values);
}

void RegisterAll()
{
    // The peer's work is the same under both names; it is registered twice so that each of our two
    // codes has a partner with the same ending.
    for (const char* workload : {"class-codes-1M", "byte-groups-1M"}) {
        benchmark::RegisterBenchmark((std::string("LinkCodes/streamvbyte/") + workload).c_str(), StreamVByte)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("LinkCodes/dbreader/class-codes-1M", Ours<true>)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LinkCodes/dbreader/byte-groups-1M", Ours<false>)->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "streamvbyte", "dbreader", RegisterAll, true);
}
