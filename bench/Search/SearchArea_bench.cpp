// Search areas through the struct codec, and the location record's copy and Reset.
// - areas: 10^5 polygons of 50 points (51 with the closing one) and 10^5 tile lists of 100 tiles,
//   each encoded (Encode inside a record of its own), decoded (Decode registering its fields) and
//   produced (ProduceArea), beside protozero writing the same values with add_packed_uint64 /
//   add_packed_uint32 into one nested message each and reading them back into a vector of points
//   or tiles. MB/s of the encoded bytes; the target is a ratio of at most 1.5.
// - records: 10^6 copies of records with four strings and eight attributes, each copy reset and
//   dropped, beside the same for a plain struct of std::u16string and std::vector members with the
//   same content (the floor). Nanoseconds per record.
// The head's figures, median of 5 (ratio range): polygons 129 ms beside 103 ms, 1.26 (1.06-1.42);
// tile lists 129 ms beside 134 ms, 0.96 (0.92-1.00); records 533 ms beside 194 ms, 2.75 (2.35-3.12),
// of which a third is the platform heap's atomic use counters on each of a copy's 13 blocks.
#include "support/BenchMain.h"

#include <Engine/Searching/AtomicSearchObj.h>
#include <Engine/Searching/SearchDecoder.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Serialization/StructDecoder.h>
#include <Platform/Serialization/StructEncoder.h>

#include <benchmark/benchmark.h>
#include <protozero/pbf_reader.hpp>
#include <protozero/pbf_writer.hpp>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using ISearchArea = TSearchInput::ISearchArea;
using TArea = pz::shared_ptr<ISearchArea>;

constexpr int kAreas = 100000;
constexpr int kPoints = 50;
constexpr int kTiles = 100;
constexpr int kRecords = 1000000;

uint64 Pack(const pz::Vec2<int>& p) { return uint64(uint32(p.x)) | uint64(uint32(p.y)) << 32; }

struct TAreas {
    std::vector<TArea> polygons, tiles;
    std::vector<std::vector<uint64>> polygonValues; // the same points packed, closing one included
    std::vector<std::vector<uint32>> tileValues;
};

TAreas* g_pAreas = nullptr;

void MakeAreas()
{
    g_pAreas = new TAreas;
    for (int i = 0; i < kAreas; ++i) {
        pz::vector<pz::Vec2<int>> points;
        std::vector<uint64> packed;
        for (int k = 0; k < kPoints; ++k) {
            // Around 52 degrees north: coordinates of five-byte varints, some negative x.
            const pz::Vec2<int> p(-300000 + 977 * k + 13 * i, 166000000 + 131 * ((k * 7) % kPoints) + i);
            points.push_back(p);
            packed.push_back(Pack(p));
        }
        packed.push_back(packed.front());
        g_pAreas->polygons.push_back(ISearchArea::ProducePolygonArea(std::move(points)));
        g_pAreas->polygonValues.push_back(std::move(packed));

        pz::vector<unsigned int> tiles;
        std::vector<uint32> ids;
        for (int k = 0; k < kTiles; ++k) {
            const uint32 id = 0x1000000u + uint32(i) * 37u + uint32(k);
            tiles.push_back(id);
            ids.push_back(id);
        }
        g_pAreas->tiles.push_back(ISearchArea::ProduceTilesArea(std::move(tiles)));
        g_pAreas->tileValues.push_back(std::move(ids));
    }
}

// Every record produced at its end; the produced areas are counted and dropped.
struct TAreaStream {
    unsigned int type = 0;
    ISearchArea::TDecodeInfo* info = nullptr;
    uint64 produced = 0;
    uint64 values = 0;
    bool begin(bool&) { return true; }
    bool map(pz::StructDecoder& d)
    {
        info = ISearchArea::Decode(type, d);
        return info != nullptr;
    }
    bool end()
    {
        const TArea area = ISearchArea::ProduceArea(type, info);
        info = nullptr;
        if (!area)
            return false;
        ++produced;
        values += type == 2 ? area->GetContour()->size() : area->GetCoveredTiles()->size();
        return true;
    }
};

void AreasOurs(benchmark::State& state, const std::vector<TArea>& areas, unsigned int type)
{
    // Both sides write into an output that already holds the room of a run (a run before the
    // timing), so that neither times the growth of a 40 MB buffer.
    const pz::shared_ptr<pz::BinMem> out = pz::make_shared<pz::BinMem>(0ul, 1 << 20);
    bool warm = false;
    uint64 bytes = 0;
    for (auto _ : state) {
        if (!warm) {
            state.PauseTiming();
            pz::StructEncoder encoder(out);
            for (const TArea& area : areas)
                encoder.begin() && area->Encode(encoder) && encoder.end();
            warm = true;
            state.ResumeTiming();
        }
        out->SetSize(0);
        out->SeekStart();
        {
            pz::StructEncoder encoder(out);
            for (const TArea& area : areas)
                if (!encoder.begin() || !area->Encode(encoder) || !encoder.end())
                    state.SkipWithError("encode");
        }
        bytes = uint64(out->GetSize());
        TAreaStream target;
        target.type = type;
        std::unique_ptr<pz::StructDecoder> decoder(pz::StructDecoder::create(target));
        out->SeekStart();
        if (!decoder || decoder->decode_all(*out) != pz::eDone || target.produced != areas.size())
            state.SkipWithError("decode");
        benchmark::DoNotOptimize(target.values);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
}

template <class V, class Write, class Read>
void AreasProtozero(benchmark::State& state, const std::vector<std::vector<V>>& lists, Write write, Read read)
{
    std::string out;
    bool warm = false;
    for (auto _ : state) {
        if (!warm) {
            state.PauseTiming();
            protozero::pbf_writer top(out);
            for (const std::vector<V>& values : lists) {
                protozero::pbf_writer area(top, 28);
                write(area, values);
            }
            warm = true;
            state.ResumeTiming();
        }
        out.clear();
        {
            protozero::pbf_writer top(out);
            for (const std::vector<V>& values : lists) {
                protozero::pbf_writer area(top, 28);
                write(area, values);
            }
        }
        uint64 count = 0, values = 0;
        protozero::pbf_reader reader(out);
        while (reader.next(28)) {
            protozero::pbf_reader area = reader.get_message();
            values += read(area);
            ++count;
        }
        if (count != lists.size())
            state.SkipWithError("decode");
        benchmark::DoNotOptimize(values);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * out.size()));
}

void PolygonsOurs(benchmark::State& state) { AreasOurs(state, g_pAreas->polygons, 2); }
void TilesOurs(benchmark::State& state) { AreasOurs(state, g_pAreas->tiles, 3); }

void PolygonsProtozero(benchmark::State& state)
{
    AreasProtozero(
        state, g_pAreas->polygonValues,
        [](protozero::pbf_writer& w, const std::vector<uint64>& v) { w.add_packed_uint64(1, v.begin(), v.end()); },
        [](protozero::pbf_reader& r) {
            std::vector<pz::Vec2<int>> points;
            while (r.next(1))
                for (uint64 packed : r.get_packed_uint64())
                    points.emplace_back(int32(uint32(packed)), int32(uint32(packed >> 32)));
            return points.size();
        });
}

void TilesProtozero(benchmark::State& state)
{
    AreasProtozero(
        state, g_pAreas->tileValues,
        [](protozero::pbf_writer& w, const std::vector<uint32>& v) { w.add_packed_uint32(1, v.begin(), v.end()); },
        [](protozero::pbf_reader& r) {
            std::vector<uint32> tiles;
            while (r.next(1))
                for (uint32 id : r.get_packed_uint32())
                    tiles.push_back(id);
            return tiles.size();
        });
}

// ---- Records ----

// The record's content in standard containers: its scalars, five strings, two lists.
struct TPlainRecord {
    int32 x = 0x7FFFFFFF, y = 0x7FFFFFFF, distance = 0x7FFFFFFF;
    uint8 kind = 255;
    uint16 objectType = 32767;
    std::u16string name, nativeName, englishName, encyclopaediaText, auxText;
    std::vector<uint64> contourIds;
    std::vector<std::pair<uint32, std::u16string>> attributes;
    void Reset()
    {
        x = y = distance = 0x7FFFFFFF;
        kind = 255;
        objectType = 32767;
        name.clear(), nativeName.clear(), englishName.clear(), encyclopaediaText.clear(), auxText.clear();
        contourIds.clear();
        attributes.clear();
    }
};

constexpr int kSources = 1000;
std::vector<TLocationData>* g_pRecords = nullptr;
std::vector<TPlainRecord>* g_pPlain = nullptr;

std::u16string Text(const char* what, int i)
{
    std::u16string text = u"record ";
    for (; *what; ++what)
        text += char16_t(*what);
    return text + u" " + char16_t(u'A' + i % 26) + u" text of some length";
}

void MakeRecords()
{
    g_pRecords = new std::vector<TLocationData>(kSources);
    g_pPlain = new std::vector<TPlainRecord>(kSources);
    for (int i = 0; i < kSources; ++i) {
        TLocationData& r = (*g_pRecords)[i];
        TPlainRecord& p = (*g_pPlain)[i];
        p.name = Text("name", i) + u" [District, Country]";
        p.nativeName = Text("native", i);
        p.englishName = Text("english", i);
        p.encyclopaediaText = Text("encyclopaedia", i) + u" with a longer description of the place";
        r.m_Name = pz::StringW(p.name.c_str());
        r.m_nativeName = pz::StringW(p.nativeName.c_str());
        r.m_englishName = pz::StringW(p.englishName.c_str());
        r.m_encyclopaediaText = pz::StringW(p.encyclopaediaText.c_str());
        r.m_Pos = pz::Vec2<int>(i, -i);
        p.x = i, p.y = -i;
        r.m_distance = p.distance = i;
        for (int k = 0; k < 8; ++k) {
            const std::u16string text = u"attribute value " + std::u16string(1, char16_t(u'a' + k));
            p.attributes.emplace_back(uint32(k), text);
            r.m_attributes.push_back(pz::pair<uint32, pz::StringW>(uint32(k), pz::StringW(text.c_str())));
        }
        r.m_attributeCount = 8;
    }
}

template <class R> void CopyAndReset(benchmark::State& state, const std::vector<R>& sources)
{
    for (auto _ : state) {
        for (int i = 0; i < kRecords; ++i) {
            R copy(sources[std::size_t(i % kSources)]);
            copy.Reset();
            benchmark::DoNotOptimize(copy);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}

void RecordsOurs(benchmark::State& state) { CopyAndReset(state, *g_pRecords); }
void RecordsPlain(benchmark::State& state) { CopyAndReset(state, *g_pPlain); }

void RegisterAll()
{
    MakeAreas();
    MakeRecords();
    const std::string areas = "/" + std::to_string(kAreas);
    benchmark::RegisterBenchmark(("polygons/protozero" + areas).c_str(), PolygonsProtozero)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("polygons/search" + areas).c_str(), PolygonsOurs)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("tiles/protozero" + areas).c_str(), TilesProtozero)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("tiles/search" + areas).c_str(), TilesOurs)->Unit(benchmark::kMillisecond);
    const std::string records = "/" + std::to_string(kRecords);
    benchmark::RegisterBenchmark(("records/plain" + records).c_str(), RecordsPlain)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("records/search" + records).c_str(), RecordsOurs)->Unit(benchmark::kMillisecond);
}

void TearDown()
{
    delete g_pAreas;
    g_pAreas = nullptr;
    delete g_pRecords;
    g_pRecords = nullptr;
    delete g_pPlain;
    g_pPlain = nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "protozero,floor:plain", "search", RegisterAll, true, TearDown);
}
