// The area coordinate decoders against libstreamvbyte on the same 10^6 numbers (a geometric spread
// of widths up to 16 bits): class codes (k = 3, 18 classes) and PFor block values (8 values of
// 16 bits), one by one and a block at a time, in values per second. Then area tiles of 500
// triangulated polygons (12 to 40 points each) loaded in both formats against libstreamvbyte
// decoding the same tile's numbers (zigzag deltas and indices) and summing the deltas back into
// points.
#include "support/BenchMain.h"
#include "support/StreamVByteBench.h"

#include <DBReader/AreasDecoder.h>
#include <DBReader/AreasDecoderPFor.h>
#include <DBReader/AreasProvider.h>
#include <DBReader/MapDBReader.h>
#include <MapWriter/AreaWriter.h>
#include <MapWriter/BitWriter.h>
#include <MapWriter/PForWriter.h>

#include "support/AreaReaderTestSupport.h"

#include <benchmark/benchmark.h>
#include <streamvbyte.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kCount = 1000000;
constexpr uint32_t kPolygons = 500;
const uint32 kTile = qttools::TTileIdOps::BuildID(100, 200, 12);
const mapwriter::TAreaCodeParams kAreaParams{3, 18};

struct TCodes {
    std::vector<uint32_t> values;
    std::vector<uint8_t> classCodes, pfor, streamVByte;
};

const TCodes& Codes()
{
    static TCodes data;
    if (!data.values.empty())
        return data;
    std::mt19937 gen(68);
    std::geometric_distribution<int> widths(0.25);
    mapwriter::CBitWriter classes;
    mapwriter::CPForWriter pfor(16, 8);
    const mapwriter::TLinkCodeParams params{kAreaParams.k, kAreaParams.classCount, 0, 0};
    for (uint32_t i = 0; i < kCount; ++i) {
        const int width = std::min(widths(gen) + 1, 16);
        const uint32_t v = uint32_t(gen()) & ((1u << width) - 1);
        data.values.push_back(v);
        classes.ClassCode(v, params);
        pfor.Value(v);
    }
    if (!classes.Ok() || !pfor.Ok())
        std::fprintf(stderr, "values out of the codes' range\n");
    data.classCodes = classes.Bytes();
    data.pfor = pfor.Bytes();
    data.streamVByte = qorbench::EncodeStreamVByte(data.values);
    return data;
}

void ClassCodes(benchmark::State& state)
{
    const TCodes& data = Codes();
    // Made per run: its table lives on the platform's heap, which stops before static objects go.
    DBReader::CAreasDecoder decoder;
    decoder.Init(kAreaParams.k, kAreaParams.classCount);
    const uint32 limit = uint32(data.classCodes.size() * 8);
    uint64_t sum = 0;
    for (auto _ : state) {
        const uint8* start = data.classCodes.data();
        uint32 pos = 0, v = 0;
        for (uint32_t i = 0; i < kCount; ++i) {
            if (!decoder.DecodeValue(v, start, pos, limit)) {
                state.SkipWithError("decode failed");
                break;
            }
            sum += v;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}

// The values one by one, or a block at a time as the location index's readers take them.
template <bool kBlocks> void PForValues(benchmark::State& state)
{
    const TCodes& data = Codes();
    uint8 exceptionSlots[64];
    uint64_t sum = 0;
    for (auto _ : state) {
        DBReader::CAreasDecoder_PFor decoder;
        decoder.Init(16, 8);
        if (!decoder.SetBufferToDecode(data.pfor.data(), exceptionSlots, sizeof exceptionSlots, uint32(data.pfor.size()))) {
            state.SkipWithError("no first block");
            break;
        }
        uint64 block[8];
        for (uint32_t got = 0; got < kCount;) {
            const uint32 n = kBlocks ? decoder.DecodeBlock(block) : decoder.DecodeNumber(block[0]) ? 1 : 0;
            if (n == 0) {
                state.SkipWithError("decode failed");
                break;
            }
            for (uint32 i = 0; i < n; ++i)
                sum += block[i];
            got += n;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}

void StreamVByte(benchmark::State& state)
{
    qorbench::DecodeStreamVByte(state, Codes().streamVByte, Codes().values);
}

// ---- Area tiles ----

class BumpArena final : public DBReader::IAllocator {
public:
    void* Alloc(uint32 byteCount) override
    {
        byteCount = (byteCount + 7) & ~7u;
        if (m_uiUsed + byteCount > m_Block.size())
            return nullptr;
        void* at = m_Block.data() + m_uiUsed;
        m_uiUsed += byteCount;
        return at;
    }
    void Reset() { m_uiUsed = 0; }

private:
    std::vector<uint8> m_Block = std::vector<uint8>(4 << 20);
    uint32 m_uiUsed = 0;
};

class VectorProvider final : public DBReader::IAreasProvider {
public:
    bool Resize(uint32 count) override
    {
        m_Areas.assign(count, DBReader::TDrawArea());
        m_nNext = 0;
        return true;
    }
    DBReader::TDrawArea* GetArea(uint32 index, bool) override { return &m_Areas[index]; }
    DBReader::TDrawArea* GetStartArea(bool) override { return m_Areas.data(); }
    DBReader::TDrawArea* GetNextArea(bool) override { return m_nNext < m_Areas.size() ? &m_Areas[m_nNext++] : nullptr; }
    std::vector<DBReader::TDrawArea> m_Areas;
    size_t m_nNext = 0;
};

struct TTiles {
    std::unique_ptr<qortest::AreaTileReader> maps[2];
    DBReader::TTileData tiles[2];
    std::vector<uint8_t> sections[2];
    // The peer's form: per polygon its point count and index count, then zigzag deltas, then the
    // indices, all in one streamvbyte block.
    std::vector<uint32_t> numbers;
    std::vector<uint8_t> streamVByte;
};
TTiles* g_pTiles = nullptr;

void MakeTiles()
{
    g_pTiles = new TTiles;
    TTiles& t = *g_pTiles;
    std::mt19937 gen(133);
    mapwriter::TAreasSectionDesc desc;
    for (uint32_t i = 0; i < kPolygons; ++i) {
        mapwriter::TAreaRecordDesc r;
        r.hasName = true;
        r.nameId = i * 17;
        r.hasType = (i % 8) == 0;
        r.type = i % 200;
        r.triangulated = true;
        const uint32_t n = 12 + gen() % 29;
        int32_t x = int32_t(gen() % 8000), y = int32_t(gen() % 8000);
        for (uint32_t p = 0; p < n; ++p) {
            r.points.push_back({x, y});
            x += int32_t(gen() % 61) - 30;
            y += int32_t(gen() % 61) - 30;
            x = std::max(0, x);
            y = std::max(0, y);
        }
        // A fan over the closed polygon.
        for (uint32_t k = 1; k + 1 < n; ++k)
            r.indices.insert(r.indices.end(), {0, k, k + 1});
        t.numbers.push_back(n);
        t.numbers.push_back(uint32_t(r.indices.size()));
        for (uint32_t p = 0; p < n; ++p) {
            const int32_t dx = p == 0 ? r.points[0].first : r.points[p].first - r.points[p - 1].first;
            const int32_t dy = p == 0 ? r.points[0].second : r.points[p].second - r.points[p - 1].second;
            t.numbers.push_back((uint32_t(dx) << 1) ^ uint32_t(dx >> 31));
            t.numbers.push_back((uint32_t(dy) << 1) ^ uint32_t(dy >> 31));
        }
        t.numbers.insert(t.numbers.end(), r.indices.begin(), r.indices.end());
        desc.polygons.push_back(r);
    }
    const qortest::TAreaMapKind kinds[2] = {qortest::eAreasFormat1, qortest::eAreasFormat2};
    for (int f = 0; f < 2; ++f) {
        t.maps[f].reset(new qortest::AreaTileReader(kinds[f], kAreaParams));
        bool ok = false;
        t.sections[f] = t.maps[f]->Encode(desc, &ok);
        if (!ok || !t.maps[f]->IsValid())
            std::fprintf(stderr, "area tile %d could not be made\n", f + 1);
        t.tiles[f] = t.maps[f]->Put(kTile, t.sections[f]);
    }
    t.streamVByte = qorbench::EncodeStreamVByte(t.numbers);
}

// Made before each timed loop and dropped after it, so that the readers go before the platform.
void DropTiles()
{
    delete g_pTiles;
    g_pTiles = nullptr;
}

template <int kFormat> void AreaTile(benchmark::State& state)
{
    MakeTiles();
    TTiles& t = *g_pTiles;
    BumpArena arena;
    VectorProvider provider;
    const DBReader::TReaderCustomization custom = {DBReader::eDBAccessShared, &arena, nullptr};
    for (auto _ : state) {
        arena.Reset();
        if (!t.maps[kFormat]->Reader().LoadTileAreas(t.tiles[kFormat], t.sections[kFormat].data(), custom, provider)) {
            state.SkipWithError("load failed");
            break;
        }
        benchmark::DoNotOptimize(provider.m_Areas.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    provider.m_Areas.clear();
    DropTiles();
}

void AreaTilePeer(benchmark::State& state)
{
    MakeTiles();
    TTiles& t = *g_pTiles;
    std::vector<uint32_t> numbers(t.numbers.size());
    std::vector<pz::Vec2<int>> points(64 * kPolygons);
    std::vector<uint16_t> indices(t.numbers.size());
    for (auto _ : state) {
        streamvbyte_decode(t.streamVByte.data(), numbers.data(), uint32_t(numbers.size()));
        size_t at = 0, p = 0, q = 0;
        for (uint32_t i = 0; i < kPolygons; ++i) {
            const uint32_t n = numbers[at++], m = numbers[at++];
            int x = 0, y = 0;
            for (uint32_t k = 0; k < n; ++k, at += 2) {
                x += int32_t((numbers[at] >> 1) ^ (0u - (numbers[at] & 1)));
                y += int32_t((numbers[at + 1] >> 1) ^ (0u - (numbers[at + 1] & 1)));
                points[p++] = pz::Vec2<int>(x, y);
            }
            for (uint32_t k = 0; k < m; ++k)
                indices[q++] = uint16_t(numbers[at++]);
            points[p] = points[p - n];
            ++p;
        }
        benchmark::DoNotOptimize(points.data());
        benchmark::DoNotOptimize(indices.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    DropTiles();
}

void RegisterAll()
{
    for (const char* workload : {"class-codes-1M", "pfor-values-1M", "pfor-blocks-1M"})
        benchmark::RegisterBenchmark((std::string("AreaCodes/streamvbyte/") + workload).c_str(), StreamVByte)
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("AreaCodes/dbreader/class-codes-1M", ClassCodes)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("AreaCodes/dbreader/pfor-values-1M", PForValues<false>)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("AreaCodes/dbreader/pfor-blocks-1M", PForValues<true>)->Unit(benchmark::kMillisecond);
    for (const char* workload : {"tile-format1-500", "tile-format2-500"})
        benchmark::RegisterBenchmark((std::string("AreaCodes/streamvbyte/") + workload).c_str(), AreaTilePeer)
            ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("AreaCodes/dbreader/tile-format1-500", AreaTile<0>)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("AreaCodes/dbreader/tile-format2-500", AreaTile<1>)->Unit(benchmark::kMicrosecond);
}

} // namespace

int main(int argc, char** argv)
{
    const int result = qorbench::RunWithPlatform(argc, argv, "streamvbyte", "dbreader", RegisterAll, true);
    return result;
}
