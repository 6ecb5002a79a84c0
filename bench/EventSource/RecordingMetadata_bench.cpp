// The recording metadata: the sensor offset lookup over the index of a week-long recording (one
// entry per minute, 10080 entries) beside std::upper_bound on the same entries, which gives the
// same answer on sorted entries; and a copy of the whole record (that index, 100 user metadata
// blobs, the user data offsets, kinds and decoded scalar keys) beside a std::map/std::vector
// record of the same content. The lookup scans linearly, so its ratio is reported, not held to a
// target; the copy is held to at most 1.5 of the peer.
// Measured at the head, medians of 3 runs of 3 repetitions (load average about 2): the copy
// 10.0 us against 9.15 us, 1.10 (runs 1.07 to 1.13), where it was 18.2 us against 9.31 us, 1.96,
// while each small block of its maps came from the C heap with two counter updates; the lookup
// 6.40 ms against 0.238 ms per 4096 queries (1.56 us against 58 ns a query), 27.
#include <EventSource/DataStorage/Metadata.h>

#include "support/BenchMain.h"

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <variant>
#include <vector>

namespace {

using esm::datastorage::TMetadata;

constexpr int64_t kStart = 1700000000000; // ms since 1970
constexpr int kEntries = 7 * 24 * 60;     // one per minute of a week
constexpr int kBlobs = 100;
constexpr int kBlobBytes = 256;
constexpr int kQueries = 4096;

// The peer's record of the same content in standard containers.
struct PeerMetadata {
    int32_t storageType = 1;
    int64_t startTimestamp = 0, endTimestamp = 0;
    std::pair<double, double> startPosition, endPosition;
    esm::datastorage::TCameraInformation camera;
    std::vector<std::pair<double, double>> route;
    std::vector<esm::datastorage::TSoundMark> soundMarks;
    std::string dataSourceDescription, deviceModel;
    float logVersion = 0;
    std::map<std::string, std::vector<unsigned char>> userMetadata;
    uint64_t logSize = 0;
    std::vector<std::pair<int32_t, std::u16string>> dataTypes;
    std::vector<std::pair<int64_t, uint64_t>> sensorOffsets;
    std::vector<uint64_t> userDataOffsets;
    bool uploaded = false, isProtected = false;
    std::map<std::string, std::variant<int64_t, double, bool, std::string>> metadataMap;
};

struct TData {
    TMetadata ours;
    PeerMetadata peer;
    std::vector<int64_t> queries;
};
TData* g_data = nullptr;

TData& Data()
{
    if (g_data)
        return *g_data;
    g_data = new TData;
    TMetadata& m = g_data->ours;
    PeerMetadata& p = g_data->peer;
    std::mt19937_64 random(465);
    m.m_startTimestamp = p.startTimestamp = kStart;
    m.m_endTimestamp = p.endTimestamp = kStart + int64_t(kEntries) * 60000;
    m.m_dataSourceDescription = "Sensors DS";
    p.dataSourceDescription = "Sensors DS";
    m.m_deviceModel = "Phone 7";
    p.deviceModel = "Phone 7";
    uint64_t offset = 0;
    for (int i = 0; i < kEntries; ++i) {
        const int64_t t = kStart + int64_t(i) * 60000 + int64_t(random() % 500);
        m.AddSensorOffset(t, offset);
        p.sensorOffsets.emplace_back(t, offset);
        offset += 20000 + random() % 40000;
    }
    for (int b = 0; b < kBlobs; ++b) {
        const std::string key = "user_key_" + std::to_string(b);
        std::vector<unsigned char> bytes(kBlobBytes);
        for (unsigned char& c : bytes)
            c = static_cast<unsigned char>(random());
        m.m_userMetadata[pz::StringA(key.c_str())].Write(bytes.data(), bytes.size());
        p.userMetadata[key] = bytes;
        m.m_userDataOffsets.push_back(uint64_t(b) * 1000003);
        p.userDataOffsets.push_back(uint64_t(b) * 1000003);
    }
    const char16_t* descriptions[] = {u"GNSS", u"accelerometer", u"gyroscope", u"compass", u"camera"};
    const int kinds[] = {1, 2, 3, 13, 12};
    for (int k = 0; k < 5; ++k) {
        m.m_dataTypes.push_back(TMetadata::TDataTypeEntry(kinds[k], pz::StringW(descriptions[k])));
        p.dataTypes.emplace_back(kinds[k], descriptions[k]);
    }
    const char* keys[] = {"STORAGE", "START_TIMESTAMP", "END_TIMESTAMP", "FRAME_WIDTH", "FRAME_HEIGHT",
                          "FIRST_RECORDED_TIMESTAMP_MILLIS"};
    for (const char* key : keys) {
        m.m_metadataMap[pz::StringA(key)] = pz::Variant(int64(random() % 100000));
        p.metadataMap[key] = int64_t(random() % 100000);
    }
    const char* doubles[] = {"LOG_VERSION", "HORIZONTAL_FOV", "VERTICAL_FOV", "FRAME_RATE", "MIN_EXPOSURE", "MAX_EXPOSURE"};
    for (const char* key : doubles) {
        m.m_metadataMap[pz::StringA(key)] = pz::Variant(1.25);
        p.metadataMap[key] = 1.25;
    }
    m.m_metadataMap[pz::StringA("UPLOADED")] = pz::Variant(false);
    p.metadataMap["UPLOADED"] = false;
    m.m_metadataMap[pz::StringA("DEVICE_MODEL")] = pz::Variant("Phone 7");
    p.metadataMap["DEVICE_MODEL"] = std::string("Phone 7");

    // Over the whole week and a little past both ends.
    for (int q = 0; q < kQueries; ++q)
        g_data->queries.push_back(kStart - 60000 + int64_t(random() % (uint64_t(kEntries + 2) * 60000)));
    return *g_data;
}

// The last entry strictly before t by bisection: the first entry reaching t, then the one before.
uint64_t UpperBoundOffset(const TMetadata& m, int64_t t)
{
    const auto first = m.m_sensorOffsets.begin();
    const auto last = m.m_sensorOffsets.end();
    const auto reach = std::upper_bound(first, last, t, [](int64_t time, const TMetadata::TSensorOffset& e) { return time <= e.first; });
    return reach == first ? 0 : (reach - 1)->second;
}

void PerQuery(benchmark::State& state) { state.SetItemsProcessed(int64_t(state.iterations()) * kQueries); }

void LookupStd(benchmark::State& state)
{
    const TData& d = Data();
    for (auto _ : state) {
        uint64_t sum = 0;
        for (int64_t t : d.queries)
            sum += UpperBoundOffset(d.ours, t);
        benchmark::DoNotOptimize(sum);
    }
    PerQuery(state);
}

void LookupOurs(benchmark::State& state)
{
    const TData& d = Data();
    for (int64_t t : d.queries) {
        if (d.ours.GetSensorOffset(t) != UpperBoundOffset(d.ours, t)) {
            state.SkipWithError("the scan and the bisection disagree");
            return;
        }
    }
    for (auto _ : state) {
        uint64_t sum = 0;
        for (int64_t t : d.queries)
            sum += d.ours.GetSensorOffset(t);
        benchmark::DoNotOptimize(sum);
    }
    PerQuery(state);
}

void CopyStd(benchmark::State& state)
{
    const TData& d = Data();
    for (auto _ : state) {
        PeerMetadata copy(d.peer);
        benchmark::DoNotOptimize(copy.sensorOffsets.data());
        benchmark::ClobberMemory();
    }
}

void CopyOurs(benchmark::State& state)
{
    const TData& d = Data();
    for (auto _ : state) {
        TMetadata copy;
        copy = d.ours;
        benchmark::DoNotOptimize(&copy.m_sensorOffsets[0]);
        benchmark::ClobberMemory();
    }
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "std", "pz",
        [] {
            Data();
            const std::string entries = std::to_string(kEntries);
            benchmark::RegisterBenchmark(("sensor_offset/std/" + entries).c_str(), &LookupStd);
            benchmark::RegisterBenchmark(("sensor_offset/pz/" + entries).c_str(), &LookupOurs);
            benchmark::RegisterBenchmark(("metadata_copy/std/" + entries).c_str(), &CopyStd)->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("metadata_copy/pz/" + entries).c_str(), &CopyOurs)->Unit(benchmark::kMicrosecond);
        },
        false, [] {
            delete g_data;
            g_data = nullptr;
        });
}
