// The lanes record's hash and equality over a million records of 1 to 8 lanes with 1 to 3 arrows
// each, beside XXH3 over the same arrow bytes (selected flag, code's four little-endian bytes):
// a well-known fast hash doing the hashing work. Time per pass of the million records: a
// millisecond per pass is a nanosecond per record.
#include <EventSource/LanesData.h>

#include "support/BenchMain.h"

#include <xxhash.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using namespace esm::datatypes;

constexpr size_t kRecords = 1000000;
// The hot rows go over the first records again and again, the same million evaluations from the
// cache: what the scattered lanes of a million records cost beside the hashing itself.
constexpr size_t kHot = 1000;

struct TData {
    std::vector<LanesData> records;
    std::vector<LanesData> copies;
    std::vector<unsigned char> bytes;
    std::vector<size_t> offsets; // kRecords + 1
};
TData* g_data = nullptr;

TData& Data()
{
    if (g_data)
        return *g_data;
    g_data = new TData;
    std::mt19937 random(428);
    const int codes[] = {0, 1, 2, 3, 4, -1, -2, -3, -4, 10, -10, 127, -127};
    g_data->records.reserve(kRecords);
    g_data->offsets.reserve(kRecords + 1);
    for (size_t r = 0; r < kRecords; ++r) {
        g_data->offsets.push_back(g_data->bytes.size());
        LanesData record;
        const int lanes = 1 + int(random() % 8);
        for (int l = 0; l < lanes; ++l) {
            SingleLaneData lane;
            const int arrows = 1 + int(random() % 3);
            for (int a = 0; a < arrows; ++a) {
                const int32_t code = codes[random() % (sizeof codes / sizeof codes[0])];
                const bool selected = random() % 2 == 0;
                lane.m_directions.push_back(LaneDirection(ELaneDirection(code), selected));
                g_data->bytes.push_back(selected ? 1 : 0);
                for (int i = 0; i < 4; ++i)
                    g_data->bytes.push_back(static_cast<unsigned char>(uint32_t(code) >> (8 * i)));
            }
            if (random() % 2 == 0)
                lane.m_laneTypes.push_back(ELaneType(random() % 5));
            lane.m_separator = ELaneSeparator(random() % 14);
            record.m_lanes.push_back(lane);
        }
        record.m_displayable = lanes > 1;
        g_data->records.push_back(record);
    }
    g_data->offsets.push_back(g_data->bytes.size());
    g_data->copies = g_data->records;
    return *g_data;
}

// Records per second; a nanosecond per record is a pass of a millisecond.
void PerRecord(benchmark::State& state) { state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kRecords)); }

// The record of evaluation i: all million in turn, or the hot few over and over.
template <bool hot> size_t At(size_t i) { return hot ? i % kHot : i; }

template <bool hot> void Xxh3(benchmark::State& state)
{
    const TData& d = Data();
    for (auto _ : state) {
        uint64_t sum = 0;
        for (size_t i = 0; i < kRecords; ++i) {
            const size_t r = At<hot>(i);
            sum += XXH3_64bits(d.bytes.data() + d.offsets[r], d.offsets[r + 1] - d.offsets[r]);
        }
        benchmark::DoNotOptimize(sum);
    }
    PerRecord(state);
}

template <bool hot> void OurHash(benchmark::State& state)
{
    const TData& d = Data();
    for (auto _ : state) {
        uint64_t sum = 0;
        for (size_t i = 0; i < kRecords; ++i)
            sum += d.records[At<hot>(i)].GetHash();
        benchmark::DoNotOptimize(sum);
    }
    PerRecord(state);
}

// Equal records in separate storage: the comparison walks every lane, type and arrow.
template <bool hot> void OurEqual(benchmark::State& state)
{
    const TData& d = Data();
    for (auto _ : state) {
        size_t equal = 0;
        for (size_t i = 0; i < kRecords; ++i)
            equal += d.records[At<hot>(i)] == d.copies[At<hot>(i)] ? 1 : 0;
        benchmark::DoNotOptimize(equal);
        if (equal != kRecords)
            state.SkipWithError("a copy compared unequal");
    }
    PerRecord(state);
}

template <bool hot> void Register(const char* family)
{
    const std::string f(family);
    benchmark::RegisterBenchmark((f + "/xxh3/hash").c_str(), &Xxh3<hot>)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((f + "/pz/hash").c_str(), &OurHash<hot>)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((f + "/xxh3/equal").c_str(), &Xxh3<hot>)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((f + "/pz/equal").c_str(), &OurEqual<hot>)->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "xxh3", "pz",
        [] {
            Data();
            Register<false>("lanes");
            Register<true>("lanes_hot");
        },
        false, [] {
            delete g_data;
            g_data = nullptr;
        });
}
