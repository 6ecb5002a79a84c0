// The terrain profile's stream form: Serialize and Deserialize of 10^6 samples beside libprotobuf's
// CodedOutputStream / CodedInputStream writing and reading the same zigzag varints (centimetre
// differences) from and to memory, in MB/s of stream bytes; the closing table gives the ratio
// (target at most 1.5: the same varints, ours a byte at a time through the stream). Then the
// climbs and the steepness bands of a 1,000 km profile at spacing 20 (50,001 samples), in ms.
//
// Medians of 3, pinned to one core of a shared machine: Serialize 4.31 ms protobuf, 5.54 ms ours
// (1.29); Deserialize 9.92 ms, 11.4 ms (1.15). Most of the gain over the virtual byte call: on a
// stream that is exactly a BinMem the codec calls its byte write and read directly (still one byte
// at a time), so they inline. Before that: Serialize 7.55 ms (1.64), Deserialize 14.2 ms (1.38);
// before the block-wise walk and the branch-free rebuild of minimum, maximum and totals 8.08 ms
// (1.88) and 20.6 ms (2.13). Climbs 0.89 ms, steepness bands 0.62 ms.
#include "support/BenchMain.h"

#include <Platform/IO/MemStream.h>
#include <Routing/Dijkstra/DefRoutingParams.h>
#include <Routing/TerrainProfile.h>

#include <benchmark/benchmark.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/wire_format_lite.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using google::protobuf::internal::WireFormatLite;

constexpr size_t kSamples = 1000000;

// A hilly walk: steps of up to +-3 m, in whole centimetres so that both sides code the same values.
std::vector<float> Walk(size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> step(-300, 300);
    std::vector<float> out;
    out.reserve(n);
    int cm = 25000;
    for (size_t i = 0; i < n; ++i) {
        cm += step(random);
        out.push_back(float(cm) / 100.0f);
    }
    return out;
}

const std::vector<float>& Samples()
{
    static const std::vector<float> samples = Walk(kSamples, 11);
    return samples;
}

int32_t Cm(float e) { return int32_t(double(e) * 100.0); }

CTerrainProfile* Profile(const std::vector<float>& elevations, unsigned spacing)
{
    CTerrainProfile* p = new CTerrainProfile(spacing, 1.0f);
    for (float e : elevations)
        p->m_elevations.push_back(e);
    p->m_coveredLength = int32(elevations.size() - 1) * int32(spacing);
    p->RebuildMinMax();
    return p;
}

std::string ProtobufBytes()
{
    std::string out;
    {
        google::protobuf::io::StringOutputStream raw(&out);
        google::protobuf::io::CodedOutputStream coded(&raw);
        int32_t previous = 0;
        for (float e : Samples()) {
            const int32_t c = Cm(e);
            coded.WriteVarint32(WireFormatLite::ZigZagEncode32(c - previous));
            previous = c;
        }
    }
    return out;
}

const std::string& StreamBytes()
{
    static const std::string bytes = ProtobufBytes();
    return bytes;
}

void SerializeProtobuf(benchmark::State& state)
{
    const std::vector<float>& samples = Samples();
    std::string out(StreamBytes().size() + 16, '\0');
    for (auto _ : state) {
        google::protobuf::io::ArrayOutputStream raw(&out[0], int(out.size()));
        google::protobuf::io::CodedOutputStream coded(&raw);
        int32_t previous = 0;
        for (float e : samples) {
            const int32_t c = Cm(e);
            coded.WriteVarint32(WireFormatLite::ZigZagEncode32(c - previous));
            previous = c;
        }
        benchmark::DoNotOptimize(coded.ByteCount());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(StreamBytes().size()));
}

void SerializeRouting(benchmark::State& state)
{
    CTerrainProfile* profile = Profile(Samples(), 20);
    pz::BinMem out(static_cast<unsigned long>(StreamBytes().size() + 16), 0);
    for (auto _ : state) {
        out.SeekStart();
        if (!profile->Serialize(out))
            state.SkipWithError("Serialize failed");
        benchmark::DoNotOptimize(out.Tell());
    }
    if (out.Tell() != long(StreamBytes().size()) ||
        std::string(reinterpret_cast<const char*>(out.GetBuffer()), StreamBytes().size()) != StreamBytes())
        state.SkipWithError("the two sides wrote different bytes");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(StreamBytes().size()));
    delete profile;
}

void DeserializeProtobuf(benchmark::State& state)
{
    const std::string& bytes = StreamBytes();
    for (auto _ : state) {
        // The same store as ours: blocks of samples that never move.
        pz::deque<float> samples;
        google::protobuf::io::CodedInputStream coded(reinterpret_cast<const uint8_t*>(bytes.data()), int(bytes.size()));
        uint32_t running = 0, u = 0;
        while (coded.ReadVarint32(&u)) {
            running += uint32_t(WireFormatLite::ZigZagDecode32(u));
            samples.push_back(float(double(int32_t(running)) / 100.0));
        }
        benchmark::DoNotOptimize(samples.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void DeserializeRouting(benchmark::State& state)
{
    const std::string& bytes = StreamBytes();
    CTerrainProfile profile(20, 1.0f);
    for (auto _ : state) {
        pz::BinMem in(const_cast<char*>(bytes.data()), static_cast<unsigned long>(bytes.size()), false);
        if (!profile.Deserialize(in, unsigned(kSamples * 20)))
            state.SkipWithError("Deserialize failed");
    }
    if (profile.GetElevations().size() != kSamples)
        state.SkipWithError("the profile read other samples");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

// 1,000 km at spacing 20, with climbs: the walk over ramps of 8 % every 20 km.
CTerrainProfile* LongProfile()
{
    std::vector<float> e = Walk(50001, 5);
    float lift = 0.0f;
    for (size_t i = 0; i < e.size(); ++i) {
        if (i % 1000 < 100)
            lift += 1.6f;
        e[i] = e[i] * 0.1f + lift;
    }
    return Profile(e, 20);
}

void ClimbsRouting(benchmark::State& state)
{
    CTerrainProfile* profile = LongProfile();
    CDefRoutingParams parameters;
    size_t count = 0;
    for (auto _ : state) {
        // Kept after the first call: dropped so that every pass builds them.
        profile->m_climbSections.reset();
        count = profile->GetClimbSections(parameters, 0).size();
        benchmark::DoNotOptimize(count);
    }
    state.counters["sections"] = double(count);
    delete profile;
}

void SteepRouting(benchmark::State& state)
{
    CTerrainProfile* profile = LongProfile();
    pz::vector<float> thresholds;
    for (float t : {-10.0f, -6.0f, -2.0f, 2.0f, 6.0f, 10.0f})
        thresholds.push_back(t);
    size_t count = 0;
    for (auto _ : state) {
        count = profile->GetSteepSections(thresholds, 300).size();
        benchmark::DoNotOptimize(count);
    }
    state.counters["sections"] = double(count);
    delete profile;
}

} // namespace

int main(int argc, char** argv)
{
    qorbench::BenchFlags flags(argc, argv, false);
    return qorbench::RunWithPlatform(flags, "protobuf", "routing", [] {
        benchmark::RegisterBenchmark("TerrainProfile/protobuf/Serialize1M", SerializeProtobuf)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("TerrainProfile/routing/Serialize1M", SerializeRouting)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("TerrainProfile/protobuf/Deserialize1M", DeserializeProtobuf)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("TerrainProfile/routing/Deserialize1M", DeserializeRouting)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("TerrainProfileSections/routing/Climbs1000km", ClimbsRouting)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("TerrainProfileSections/routing/Steep1000km", SteepRouting)->Unit(benchmark::kMillisecond);
    });
}
