// Search results into landmarks: 10^4 street and point-of-interest results, each with three
// contour ids, converted with every group into fresh landmarks (microseconds per result), and
// the contour-id step alone (the ids packed little-endian and Base64-encoded) beside OpenSSL's
// EVP_EncodeBlock on the same bytes, each side writing into one reused text. Nanoseconds per
// result, the ratio.
#include "support/BenchMain.h"

#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/Searching/SearchModelHelper.h>

#include <openssl/evp.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kResults = 10000;

std::vector<TLocationData> g_records;

std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

void MakeRecords()
{
    g_records.resize(kResults);
    for (size_t i = 0; i < kResults; ++i) {
        TLocationData& r = g_records[i];
        const std::string n = std::to_string(i);
        const bool street = i % 2 == 0;
        r.m_kind = street ? 255 : 12;
        r.m_objectType = uint16(i % 40);
        r.m_subcategory = uint16(i % 6);
        r.m_Pos = pz::Vec2<int>(int(32000000 + i * 10), int(160000000 - i * 10));
        r.m_distance = int32(i);
        r.m_streetSide = DBReader::ePRLocStreetSide(i % 3);
        const std::string name = street ? "Main Street " + n + " [City " + std::to_string(i % 211) + "; State " +
                                              std::to_string(i % 13) + "]"
                                        : "Cafe " + n + " [Quarter; City " + std::to_string(i % 211) + "]\r<" +
                                              std::to_string(1 + i % 250) + "> Main Street\r(" +
                                              std::to_string(10000 + i % 89999) + ")\rTel:+33 1 " + n;
        r.m_Name = U16(name).c_str();
        r.m_mapVersion = 7;
        r.m_boundingBox.left = 32000000, r.m_boundingBox.top = 160000000;
        r.m_boundingBox.right = 35200000, r.m_boundingBox.bottom = 156800000;
        r.m_auxBoundingBox = r.m_boundingBox;
        r.m_contourIds = {uint64(i) << 32 | 7u, uint64(i + 1) << 32 | 8u, uint64(i + 2) << 32 | 9u};
    }
}

void PerResult(benchmark::State& state, size_t written)
{
    if (written != kResults)
        state.SkipWithError("a result was not converted whole");
    state.counters["ns_per_result"] = benchmark::Counter(double(state.iterations() * kResults) / 1e9,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void FillAll(benchmark::State& state)
{
    CSearchModelHelper helper;
    helper.Initialize();
    CSearchResults::ItemPOI item;
    size_t written = 0;
    for (auto _ : state) {
        written = 0;
        for (TLocationData& record : g_records) {
            item.m_pLocation = &record;
            qorImpl::CLandmark landmark;
            helper.FillLandmarkFromPOI(item, &landmark, 0xFF);
            written += landmark.GetExtraInfo().GetCount() > 0;
        }
        benchmark::DoNotOptimize(written);
    }
    PerResult(state, written);
}

void ContoursOurs(benchmark::State& state)
{
    CSearchResults::ItemPOI item;
    pz::StringA text; // one text for all: the step, not the allocator
    size_t written = 0;
    for (auto _ : state) {
        written = 0;
        for (TLocationData& record : g_records) {
            item.m_pLocation = &record;
            written += CSearchModelHelper::EncodeContourIds(item, text);
            benchmark::DoNotOptimize(text.GetPtr());
        }
        benchmark::DoNotOptimize(written);
    }
    // The text has no stored length (reading it is a strlen the peer's returned count does not
    // pay): the last one is checked once.
    if (text.GetLength() != 32)
        written = 0;
    PerResult(state, written);
}

// The same ids packed into bytes, then one EVP_EncodeBlock into one reused string.
void ContoursPeer(benchmark::State& state)
{
    std::string text(33, '\0'); // with the terminator the encoder writes
    size_t written = 0;
    for (auto _ : state) {
        written = 0;
        for (const TLocationData& record : g_records) {
            unsigned char bytes[24];
            for (size_t i = 0; i < 3; ++i)
                for (int b = 0; b < 8; ++b)
                    bytes[i * 8 + size_t(b)] = uint8(record.m_contourIds[i] >> (8 * b));
            const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&text[0]), bytes, 24);
            written += length == 32;
            benchmark::DoNotOptimize(text.data());
        }
        benchmark::DoNotOptimize(written);
    }
    PerResult(state, written);
}

void RegisterAll()
{
    MakeRecords();
    benchmark::RegisterBenchmark("fill/all/streets_and_pois", FillAll)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("contours/openssl/3ids", ContoursPeer)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("contours/helper/3ids", ContoursOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
}

void TearDown() { g_records = std::vector<TLocationData>(); }

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "openssl", "helper", RegisterAll, true, TearDown);
}
