// Link routing records read one link at a time in the order a route search settles them (a
// Dijkstra run with random weights over the links' connections), over 400 tiles of 250 bit-coded
// links each (about 1.2 MB, some 150 chunks of 8 KB): ReadLinkRoute with the caller's copy of each
// tile's link records, and without one, every read served by a chunk cache of 50 chunks (most
// reads miss and go to the file) or of 1,500 (all hit), over a file of the tiles in the temporary
// folder; against protozero decoding an equivalent message per link (the same fields: counts,
// attribute words, length, connections, speeds and turn costs, the point) into the same structure.
#include "support/BenchMain.h"

#include <DBReader/LinkCommons.h>
#include <DBReader/LinkRoutingData.h>
#include <DBReader/MapDBReader.h>
#include <MapWriter/LinkRouteWriter.h>
#include <Platform/IO/BinFile.h>
#include <Platform/IO/MultiFileReadCache.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/LinkRouteTestSupport.h"

#include <benchmark/benchmark.h>
#include <protozero/pbf_message.hpp>
#include <protozero/pbf_builder.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <queue>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kTiles = 400, kLinksPerTile = 250, kChunkBytes = 8192;
const DBReader::TReaderCustomization kPlain = {DBReader::eDBAccessRouting, nullptr, nullptr};

uint32_t TileId(uint32_t t)
{
    return qttools::TTileIdOps::BuildID(100 + t % 20, 200 + t / 20, 12);
}

enum class TField : protozero::pbf_tag_type { counts = 1, w1 = 2, w2 = 3, length = 4, connections = 5, speed = 6, costs = 7, point = 8 };

struct TLinks {
    std::vector<mapwriter::TLinkRouteDesc> descs;         // per link, tile by tile
    std::vector<std::vector<uint8_t>> records[kTiles];    // bit form, per tile
    std::vector<uint32_t> offsets[kTiles];                // record offsets per tile
    std::vector<uint8_t> areas[kTiles];                   // each tile's records back to back
    std::vector<std::string> messages;                    // the protozero form per link
    std::vector<uint32_t> order;                          // links in settling order
};

const TLinks& Links()
{
    static TLinks l;
    if (!l.order.empty())
        return l;
    std::mt19937 gen(64);
    const uint32_t total = kTiles * kLinksPerTile;
    std::vector<std::vector<uint32_t>> next(total);
    for (uint32_t i = 0; i < total; ++i) {
        mapwriter::TLinkRouteDesc d;
        d.longHeader = true;
        d.countA = 1 + gen() % 3;
        d.countB = 1 + gen() % 3;
        d.attrByte = 4;
        d.w1 = uint16_t(3 | (gen() & 0x10F0));
        d.w2 = uint16_t(gen());
        d.classByte = uint8_t(gen());
        d.length = 10 + gen() % 3000;
        const uint32_t tile = i / kLinksPerTile;
        for (uint32_t c = 0; c < d.countA + d.countB; ++c) {
            // Links of the same tile, near this one.
            const uint32_t to = tile * kLinksPerTile + (i % kLinksPerTile + 1 + gen() % 20) % kLinksPerTile;
            next[i].push_back(to);
            // Link indices in the tile stand in for record offsets (the reader does not follow them).
            d.connections.push_back(to % kLinksPerTile);
        }
        d.cost.speed = uint8_t(30 + gen() % 100);
        d.cost.costsA.assign(d.countA >= 2 ? d.countA : 0, uint8_t(gen() % 16));
        d.cost.costsB.assign(d.countB >= 2 ? d.countB : 0, uint8_t(gen() % 16));
        d.cost.x1 = uint16_t(gen() & 0xFF);
        d.cost.y1 = uint16_t(gen() & 0xFF);
        l.descs.push_back(d);
    }
    // Connections name their links by index, sorted within each group and delta coded.
    const mapwriter::TLinkCodeParams params = qortest::RouteCodeParams();
    for (uint32_t i = 0; i < total; ++i) {
        mapwriter::TLinkRouteDesc& d = l.descs[i];
        std::vector<uint32_t> full = d.connections;
        std::sort(full.begin(), full.begin() + d.countA);
        std::sort(full.begin() + d.countA, full.end());
        for (uint32_t c = 0; c < full.size(); ++c)
            d.connections[c] = (c == 0 || c == d.countA) ? full[c] : full[c] - full[c - 1];
        const uint32_t t = i / kLinksPerTile;
        l.offsets[t].push_back(uint32_t(l.areas[t].size()));
        l.records[t].push_back(mapwriter::EncodeLinkRoute(d, &params));
        l.areas[t].insert(l.areas[t].end(), l.records[t].back().begin(), l.records[t].back().end());
    }
    for (const mapwriter::TLinkRouteDesc& d : l.descs) {
        std::string data;
        protozero::pbf_builder<TField> pbf(data);
        pbf.add_uint32(TField::counts, d.countA | d.countB << 8);
        pbf.add_uint32(TField::w1, d.w1);
        pbf.add_uint32(TField::w2, d.w2);
        pbf.add_uint32(TField::length, d.length);
        pbf.add_packed_uint32(TField::connections, d.connections.begin(), d.connections.end());
        pbf.add_uint32(TField::speed, d.cost.speed);
        std::vector<uint32_t> costs(d.cost.costsA.begin(), d.cost.costsA.end());
        costs.insert(costs.end(), d.cost.costsB.begin(), d.cost.costsB.end());
        pbf.add_packed_uint32(TField::costs, costs.begin(), costs.end());
        pbf.add_uint32(TField::point, d.cost.x1 | d.cost.y1 << 8);
        l.messages.push_back(data);
    }
    // Settling order of a Dijkstra run with random weights from link 0 (tiles joined in a row).
    std::vector<bool> settled(total, false);
    for (uint32_t t = 0; t + 1 < kTiles; ++t)
        next[t * kLinksPerTile + kLinksPerTile - 1].push_back((t + 1) * kLinksPerTile);
    using TItem = std::pair<uint64_t, uint32_t>;
    std::priority_queue<TItem, std::vector<TItem>, std::greater<TItem>> open;
    for (uint32_t t = 0; t < kTiles; ++t)
        open.push({0, t * kLinksPerTile});
    while (!open.empty()) {
        const TItem item = open.top();
        open.pop();
        if (settled[item.second])
            continue;
        settled[item.second] = true;
        l.order.push_back(item.second);
        for (uint32_t to : next[item.second])
            if (!settled[to])
                open.push({item.first + 1 + gen() % 1000, to});
    }
    for (uint32_t i = 0; i < total; ++i)
        if (!settled[i])
            l.order.push_back(i);
    return l;
}

// The tiles' records back to back in one file, read in chunks through the platform's chunk cache.
class CTileFileCache : public pz::MultiFileReadCache<unsigned int> {
public:
    struct TSpan {
        uint32_t start, size;
    };
    bool Open(const std::string& path, uint32_t chunks)
    {
        const std::u16string path16(path.begin(), path.end());
        m_nChunkSize = kChunkBytes;
        return m_File.Open(path16.c_str(), pz::BinFile::eRead) && m_Cache.resize(chunks, true, kChunkBytes, 0.5f);
    }
    pz::BinFile* GetFileData(const unsigned int& tileId, unsigned int, unsigned int& position, unsigned int& keyLocation,
                             unsigned int& size) override
    {
        const auto span = m_Spans.find(tileId);
        if (span == m_Spans.end())
            return nullptr;
        // Chunks are the file's, shared by neighbouring tiles: the readable end is the file's.
        position += span->second.start;
        keyLocation = 0;
        size = m_nFileSize;
        return &m_File;
    }
    int64 GetKey(const unsigned int&, unsigned int, unsigned int chunk) const override { return chunk; }
    // The read of the storage: the tile's bytes at offset, at most to the tile's end.
    uint32_t ReadTile(uint32_t tileId, uint32_t offset, uint8_t* buffer, uint32_t size)
    {
        const auto span = m_Spans.find(tileId);
        if (span == m_Spans.end() || offset >= span->second.size)
            return 0;
        return Read(tileId, 0, offset, buffer, std::min(size, span->second.size - offset));
    }

    std::map<uint32_t, TSpan> m_Spans;
    uint32_t m_nFileSize = 0;
    pz::BinFile m_File;
};

// The file of the tiles, written once; its spans by tile id.
const std::string& TilesFile(std::map<uint32_t, CTileFileCache::TSpan>& spans)
{
    static std::string path;
    static std::map<uint32_t, CTileFileCache::TSpan> kept;
    if (path.empty()) {
        const TLinks& l = Links();
        path = (std::filesystem::temp_directory_path() / "qorvane_bench_link_route.tiles").string();
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        uint32_t at = 0;
        for (uint32_t t = 0; t < kTiles; ++t) {
            const std::vector<uint8_t> bytes = qortest::LinkRouteMap::TileBytes(TileId(t), l.areas[t], 3);
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            kept[TileId(t)] = {at, uint32_t(bytes.size())};
            at += uint32_t(bytes.size());
        }
        if (!out)
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
    }
    spans = kept;
    return path;
}

void Ours(benchmark::State& state, bool withBuffer, uint32_t chunks)
{
    const TLinks& l = Links();
    // The cache outlives the reader that reads through it.
    CTileFileCache cache;
    std::unique_ptr<qortest::LinkRouteMap> map(new qortest::LinkRouteMap());
    const std::string& path = TilesFile(cache.m_Spans);
    cache.m_nFileSize = uint32_t(std::filesystem::file_size(path));
    if (!map->IsValid() || !cache.Open(path, chunks)) {
        state.SkipWithError("no reader or no tiles file");
        return;
    }
    map->Storage().m_bKeepReads = false;
    map->Storage().m_ReadThrough = [&cache](uint32 tileId, uint32 offset, uint8* buffer, uint32 size) {
        return cache.ReadTile(tileId, offset, buffer, size);
    };
    DBReader::CDBReader& reader = map->Reader();
    std::vector<std::vector<uint8_t>> areas(l.areas, l.areas + kTiles);
    DBReader::TLinkRoutingDataEx out(&reader);
    uint64_t sum = 0;
    for (auto _ : state) {
        for (uint32_t link : l.order) {
            const uint32_t t = link / kLinksPerTile, k = link % kLinksPerTile;
            if (!reader.ReadLinkRoute(TileId(t), l.offsets[t][k], withBuffer ? areas[t].data() : nullptr, &out, 0x380, kPlain, 0))
                state.SkipWithError("read failed");
            sum += out.unLength + out.arrConnections[0].unOffset + uint32_t(out.ptStart.x);
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations() * l.order.size()));
    state.counters["chunk_loads_per_link"] =
        benchmark::Counter(double(cache.m_nLoadCount) / double(std::max<uint64_t>(1, state.iterations() * l.order.size())));
}

void Peer(benchmark::State& state)
{
    const TLinks& l = Links();
    std::unique_ptr<DBReader::TLinkRoutingData> out(new DBReader::TLinkRoutingData());
    uint64_t sum = 0;
    for (auto _ : state) {
        for (uint32_t link : l.order) {
            protozero::pbf_message<TField> msg(l.messages[link]);
            uint32_t a = 0;
            while (msg.next()) {
                switch (msg.tag()) {
                case TField::counts: {
                    const uint32_t c = msg.get_uint32();
                    a = c & 0xFF;
                    out->nbConnStartCount = uint8_t(a);
                    out->nbConnEndCount = uint8_t(c >> 8);
                    break;
                }
                case TField::w1: out->unAttributes = msg.get_uint32(); break;
                case TField::w2: out->unAttributes |= msg.get_uint32() << 16; break;
                case TField::length: out->unLength = msg.get_uint32(); break;
                case TField::connections: {
                    uint32_t i = 0, running = 0;
                    for (uint32_t v : msg.get_packed_uint32()) {
                        running = (i == 0 || i == a) ? v : running + v;
                        out->arrConnections[i].unOffset = running;
                        out->arrConnections[i].unTileId = link / kLinksPerTile;
                        ++i;
                    }
                    break;
                }
                case TField::speed: out->nbSpeed = out->nbSpeedReverse = uint8_t(msg.get_uint32()); break;
                case TField::costs: {
                    uint32_t i = 0;
                    for (uint32_t v : msg.get_packed_uint32())
                        out->arrConnections[i++].nbTurnCost = uint8_t(2 * v);
                    break;
                }
                case TField::point: {
                    const uint32_t p = msg.get_uint32();
                    out->ptStart.x = int(p & 0xFF);
                    out->ptStart.y = int(p >> 8);
                    break;
                }
                default: msg.skip();
                }
            }
            sum += out->unLength + out->arrConnections[0].unOffset + uint32_t(out->ptStart.x);
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations() * l.order.size()));
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("LinkRouteVsProtozero/peer/buffer", Peer);
    benchmark::RegisterBenchmark("LinkRouteVsProtozero/dbreader/buffer", Ours, true, 1500u);
    benchmark::RegisterBenchmark("LinkRouteVsProtozero/peer/read-50-chunks", Peer);
    benchmark::RegisterBenchmark("LinkRouteVsProtozero/dbreader/read-50-chunks", Ours, false, 50u);
    benchmark::RegisterBenchmark("LinkRouteVsProtozero/peer/read-1500-chunks", Peer);
    benchmark::RegisterBenchmark("LinkRouteVsProtozero/dbreader/read-1500-chunks", Ours, false, 1500u);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "peer", "dbreader", RegisterAll, true);
}
