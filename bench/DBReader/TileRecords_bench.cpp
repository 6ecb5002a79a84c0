// Tile records: header decodes against protozero's varint decoding of the same fields (the id,
// the flags, the sizes and the records offset, the section offsets summed alike), over 10^4
// headers of mixed sections; and a 2 KiB names section taken through the chunked refill (each 8
// bytes a full ReadMapData, tile header included) against one ReadMapData of the section: the
// reader's own read, so that row is a floor, not an outside peer.
#include "support/BenchMain.h"

#include <DBReader/ChunkedRead.h>
#include <DBReader/MapDBReader.h>
#include <MapWriter/TileRecordWriter.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/TileStorageTestSupport.h"

#include <benchmark/benchmark.h>
#include <protozero/varint.hpp>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr size_t kHeaders = 10000;

struct THeaders {
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> starts; // one past the last: bytes.size()
};

const THeaders& Headers()
{
    static THeaders h;
    if (!h.starts.empty())
        return h;
    std::mt19937 gen(58);
    std::uniform_int_distribution<uint32_t> flags(1, 0x7F), sizes(0, 40000);
    for (size_t i = 0; i < kHeaders; ++i) {
        mapwriter::TTileHeaderDesc d;
        d.id = qttools::TTileIdOps::BuildID(uint32_t(i % 24576), uint32_t(i / 24576), 12);
        d.flags = flags(gen);
        for (uint32_t& s : d.sizes)
            s = sizes(gen) >> (gen() % 12);
        d.recordsOffset = uint8_t(gen());
        const std::vector<uint8_t> one = mapwriter::EncodeTileHeader(d, false);
        h.starts.push_back(uint32_t(h.bytes.size()));
        h.bytes.insert(h.bytes.end(), one.begin(), one.end());
    }
    h.starts.push_back(uint32_t(h.bytes.size()));
    return h;
}

void HeaderOurs(benchmark::State& state)
{
    const THeaders& h = Headers();
    uint64_t sum = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < kHeaders; ++i) {
            DBReader::TTileData tile{};
            const uint8_t* p = h.bytes.data() + h.starts[i];
            std::memcpy(&tile.m_uiID, p, 4);
            if (!DBReader::CDBReader::ReadTileHeader(tile, p, h.starts[i + 1] - h.starts[i], false, false))
                state.SkipWithError("decode failed");
            sum += tile.m_SectionOffset[6];
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations() * kHeaders));
}

void HeaderProtozero(benchmark::State& state)
{
    const THeaders& h = Headers();
    uint64_t sum = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < kHeaders; ++i) {
            const char* p = reinterpret_cast<const char*>(h.bytes.data() + h.starts[i]);
            const char* end = reinterpret_cast<const char*>(h.bytes.data() + h.starts[i + 1]);
            uint32_t id;
            std::memcpy(&id, p, 4);
            p += 4;
            const uint32_t flags = uint32_t(protozero::decode_varint(&p, end));
            uint64_t sizes[7] = {};
            uint32_t records = 0;
            for (int s = 0; s < 7; ++s) {
                if (!(flags & (1u << s)))
                    continue;
                if (s == 6)
                    records = uint8_t(*p++);
                sizes[s] = protozero::decode_varint(&p, end);
            }
            uint64_t at = uint64_t(p - reinterpret_cast<const char*>(h.bytes.data() + h.starts[i]));
            for (int s = 0; s < 6; ++s)
                at += sizes[s];
            sum += at + records + id;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations() * kHeaders));
}

const uint32 kTile = qttools::TTileIdOps::BuildID(10, 20, 12);
const DBReader::TReaderCustomization kPlain = {DBReader::eDBAccessShared, nullptr, nullptr};

// Made per run of a benchmark (outside its timed loop), so that the reader goes before the
// platform does.
std::unique_ptr<qortest::TileReader> MakeTiles()
{
    std::unique_ptr<qortest::TileReader> tiles(new qortest::TileReader());
    if (tiles->IsValid()) {
        mapwriter::TTileRecordDesc record;
        record.id = kTile;
        record.sectionFlags = 0x09;
        record.sections[0] = std::vector<uint8_t>(2048, 0x5A);
        record.sections[3] = std::vector<uint8_t>(300, 0x11);
        tiles->Storage().m_bKeepReads = false;
        tiles->Storage().Put(kTile, mapwriter::EncodeTileRecord(record, false));
    }
    return tiles;
}

void RefillOurs(benchmark::State& state)
{
    const std::unique_ptr<qortest::TileReader> made = MakeTiles();
    qortest::TileReader& tiles = *made;
    if (!tiles.IsValid()) {
        state.SkipWithError("no reader");
        return;
    }
    uint64_t sum = 0;
    for (auto _ : state) {
        DBReader::TChunkedRead read;
        if (!read.Open(tiles.Reader(), kTile, 0, DBReader::eMapDataStrings, kPlain))
            state.SkipWithError("no refill");
        // The whole section, one chunk per 64 bits.
        for (int chunk = 0; chunk < 2048 / 8; ++chunk) {
            if (!read.m_Refill())
                state.SkipWithError("refill failed");
            sum += read.m_Accumulator;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetBytesProcessed(int64_t(state.iterations()) * 2048);
}

void RefillSection(benchmark::State& state)
{
    const std::unique_ptr<qortest::TileReader> made = MakeTiles();
    qortest::TileReader& tiles = *made;
    if (!tiles.IsValid()) {
        state.SkipWithError("no reader");
        return;
    }
    std::vector<uint8> buffer(2048);
    uint64_t sum = 0;
    for (auto _ : state) {
        if (tiles.Reader().ReadMapData(kTile, 0, buffer.data(), 2048, DBReader::eMapDataStrings, kPlain, nullptr) != 2048)
            state.SkipWithError("read failed");
        sum += buffer[2047];
    }
    benchmark::DoNotOptimize(sum);
    state.SetBytesProcessed(int64_t(state.iterations()) * 2048);
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("HeaderVsProtozeroVarint/peer/10k", HeaderProtozero);
    benchmark::RegisterBenchmark("HeaderVsProtozeroVarint/dbreader/10k", HeaderOurs);
    // The peer here is the reader's own whole-section read: the refill's cost per byte is the
    // price of reading one record without loading its section.
    benchmark::RegisterBenchmark("RefillVsOneSectionRead/section-read/2KiB", RefillSection);
    benchmark::RegisterBenchmark("RefillVsOneSectionRead/dbreader/2KiB", RefillOurs);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "peer,floor:section-read", "dbreader", RegisterAll, true);
}
