// The unified routing level: GetUnifiedTileOffset per lookup over 10^4 unified tile headers of two
// regions (half the queries unknown) against std::lower_bound over the same sorted tile ids; and
// unified routing records, decoded from memory (ParseLinkUfRut) and read through the storage
// (ReadUFRutData), against protozero decoding an equivalent message per record (the same fields:
// counts, attribute word, length, connections, speed, turn costs, the two points) into the same
// structure. The region files lie in a temporary maps folder.
#include "support/BenchMain.h"

#include <DBReader/LinkCommons.h>
#include <DBReader/LinkRoutingData.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/UnifiedTiles.h>
#include <MapWriter/UnifiedWriter.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/LinkRouteTestSupport.h"
#include "support/UnifiedTilesTestSupport.h"

#include <benchmark/benchmark.h>
#include <protozero/pbf_builder.hpp>
#include <protozero/pbf_message.hpp>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Times two sides over one shared workload: Work builds ids, queries and records once from a fixed
// seed, and MakeFixture writes them into two region files and opens a reader on them. The lookup
// and record functions then run over the same queries and offsets. The timed functions add what
// they find to a sum handed to DoNotOptimize, so the compiler can't drop the work. The reader's
// functions make their fixture before the timed loop and stop early when its ok flag is false.
constexpr uint32_t kTilesPerRegion = 5000, kRecords = 1000, kQueries = 4096;
const DBReader::TReaderCustomization kPlain = {DBReader::eDBAccessRouting, nullptr, nullptr};
const uint32_t kRecordTile = qttools::TTileIdOps::BuildID(5, 3, 10);

enum class TField : protozero::pbf_tag_type { counts = 1, w1 = 2, length = 3, connections = 4, speed = 5, costs = 6, points = 7 };

struct TWorkload {
    std::vector<uint32_t> sortedIds;
    std::vector<uint32_t> queries;
    std::vector<uint8_t> records;   // back to back
    // Byte position in records where each one starts. Work also takes a non-empty list to mean
    // that the whole workload is built.
    std::vector<uint32_t> offsets;  // of each record
    std::vector<std::string> messages;
    // Shuffled order: entries 0 to 4999 go to the first region, 5000 to 9999 to the second.
    std::vector<uint32_t> ids; // as the regions list them
};

// The reader over the two regions, made per run: it must go before the platform does.
struct TFixture {
    std::unique_ptr<qortest::UnifiedRegionsMap> map;
    // Filled by the lookup of kRecordTile in MakeFixture; RecordOurs needs it to decode or read
    // that tile's records.
    DBReader::TUFHeaderRec header = {};
    bool ok = false;
};

qortest::TRouteMapOptions Options()
{
    qortest::TRouteMapOptions o;
    o.bitForm = false;
    return o;
}

TWorkload& Work()
{
    static TWorkload w;
    if (!w.offsets.empty())
        return w;
    std::mt19937 gen(69);
    // Tiles of level 10, distinct, split over two regions.
    std::vector<uint32_t> ids;
    // Duplicates are dropped only when the list reaches 10000, which can shorten it again, so the
    // loop goes on until 10000 distinct ids remain. With 1536 * 768 = 1179648 possible tiles, some
    // 40 repeats are to be expected in the first fill.
    while (ids.size() < 2 * kTilesPerRegion) {
        ids.push_back(qttools::TTileIdOps::BuildID(gen() % 1536, gen() % 768, 10));
        if (ids.size() == 2 * kTilesPerRegion) {
            std::sort(ids.begin(), ids.end());
            ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        }
    }
    // Undoes the sort above, so that each region gets ids from the whole range and not one half of
    // it.
    std::shuffle(ids.begin(), ids.end(), gen);
    w.ids = ids;
    w.sortedIds = ids;
    std::sort(w.sortedIds.begin(), w.sortedIds.end());
    // Odd queries pick a listed id. Even ones are built at level 9 while the listed tiles are all
    // of level 10, so they can't match.
    for (uint32_t q = 0; q < kQueries; ++q)
        w.queries.push_back(q % 2 ? ids[gen() % ids.size()] : qttools::TTileIdOps::BuildID(gen() % 1536, gen() % 768, 9));

    for (uint32_t i = 0; i < kRecords; ++i) {
        mapwriter::TUFRouteDesc d;
        d.leading = i;
        mapwriter::TLinkRouteDesc& r = d.route;
        r.longHeader = true;
        // Each count is 1 to 3, so a record has 2 to 6 connections and arrConnections[0] is filled
        // for all of them.
        r.countA = 1 + gen() % 3;
        r.countB = 1 + gen() % 3;
        // Bits 0 and 1 are always set, bits 4 to 7 and 12 vary, and the rest stay zero. The peer's
        // mask 0x7FFF therefore loses nothing.
        r.w1 = uint16_t(3 | (gen() & 0x10F0));
        r.length = 10 + gen() % 3000;
        // These values are steps, not final offsets: the running sum restarts at the first
        // connection of the B group, as RecordPeer shows.
        for (uint32_t c = 0; c < r.countA + r.countB; ++c)
            r.connections.push_back(1 + gen() % 40);
        r.cost.speed = uint8_t(30 + gen() % 100);
        r.cost.costsA.assign(r.countA, uint8_t(gen() % 16));
        r.cost.costsB.assign(r.countB, uint8_t(gen() % 16));
        r.cost.x1 = uint16_t(gen());
        r.cost.y1 = uint16_t(gen());
        r.cost.x2 = uint16_t(gen());
        r.cost.y2 = uint16_t(gen());
        // Taken before the bytes are appended, so it is the start of this record and not its end.
        w.offsets.push_back(uint32_t(w.records.size()));
        const std::vector<uint8_t> bytes = mapwriter::EncodeUnifiedRoute(d);
        w.records.insert(w.records.end(), bytes.begin(), bytes.end());

        std::string data;
        protozero::pbf_builder<TField> pbf(data);
        // Count A goes in the low byte and B in the next: 2 and 3 give 2 + 768 = 770. It is
        // written first because the peer needs A before it reaches the connections.
        pbf.add_uint32(TField::counts, r.countA | r.countB << 8);
        pbf.add_uint32(TField::w1, r.w1);
        pbf.add_uint32(TField::length, r.length);
        pbf.add_packed_uint32(TField::connections, r.connections.begin(), r.connections.end());
        pbf.add_uint32(TField::speed, r.cost.speed);
        // A's costs come before B's, in the order of the connections, so one index serves both
        // when decoding.
        std::vector<uint32_t> costs(r.cost.costsA.begin(), r.cost.costsA.end());
        costs.insert(costs.end(), r.cost.costsB.begin(), r.cost.costsB.end());
        pbf.add_packed_uint32(TField::costs, costs.begin(), costs.end());
        // Each coordinate is widened to 64 bits before its shift, since a shift by 32 or 48 would
        // be undefined on a promoted 16-bit value.
        pbf.add_fixed64(TField::points, uint64_t(r.cost.x1) | uint64_t(r.cost.y1) << 16 | uint64_t(r.cost.x2) << 32 |
                                            uint64_t(r.cost.y2) << 48);
        w.messages.push_back(data);
    }

    return w;
}

// Never returns null: a failed step hands back the fixture with ok still false, which callers must
// test before using the map.
std::unique_ptr<TFixture> MakeFixture()
{
    const TWorkload& w = Work();
    std::unique_ptr<TFixture> f(new TFixture());
    f->map.reset(new qortest::UnifiedRegionsMap(qortest::RouteBaseValues(Options())));
    if (!f->map->Install())
        return f;
    for (uint32_t region = 0; region < 2; ++region) {
        mapwriter::TUFSectionDesc s;
        // The group at index 1 holds the 10000 lookup tiles, later asked for with selector 0; the
        // group at index 0 holds kRecordTile, asked for with selector 1.
        s.groups.resize(2);
        for (uint32_t t = 0; t < kTilesPerRegion && region * kTilesPerRegion + t < w.ids.size(); ++t)
            s.groups[1].records.push_back({w.ids[region * kTilesPerRegion + t], t, t, 0});
        const std::string name = region ? "b.cmap" : "a.cmap";
        if (region == 1) {
            if (f->map->WriteRegion(name, 2, mapwriter::EncodeUnifiedHeaders(s)) == 0)
                return f;
            continue;
        }
        // The records' tile in table 1 of the first region, its records the region's tail.
        s.groups[0].records.push_back({kRecordTile, 0, 0, 0});
        // The tail's offset is known only once the file is written, so the region is written
        // twice: first with offset 0 to learn the position, then with that position in the header.
        // Both passes must put the tail at the same place.
        s.groups[0].records[0].recordOffset = f->map->WriteRegion(name, 1, mapwriter::EncodeUnifiedHeaders(s), w.records);
        if (s.groups[0].records[0].recordOffset == 0 ||
            f->map->WriteRegion(name, 1, mapwriter::EncodeUnifiedHeaders(s), w.records) == 0)
            return f;
    }
    // The order matters: the lookup needs an open map, and it fills the header as a side effect.
    // The count check then proves that the tiles of both regions were taken in.
    f->ok = f->map->Open() && f->map->Reader().GetUnifiedTileOffset(1, kRecordTile, f->header) &&
            f->map->Reader().GetUnifiedTileCount(0) == w.ids.size();
    return f;
}

void LookupOurs(benchmark::State& state)
{
    const TWorkload& w = Work();
    const std::unique_ptr<TFixture> f = MakeFixture();
    if (!f->ok) {
        state.SkipWithError("no map");
        return;
    }
    DBReader::CDBReader& reader = f->map->Reader();
    uint64_t sum = 0;
    for (auto _ : state)
        for (uint32_t q : w.queries) {
            // Left uninitialised, so it may be read only after a successful lookup.
            DBReader::TUFHeaderRec rec;
            if (reader.GetUnifiedTileOffset(0, q, rec))
                sum += rec.m_RecordOffset;
        }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations() * w.queries.size()));
}

void LookupPeer(benchmark::State& state)
{
    const TWorkload& w = Work();
    uint64_t sum = 0;
    for (auto _ : state)
        for (uint32_t q : w.queries) {
            // lower_bound gives the first id not below q, so both the end and a larger id mean
            // unknown. The sum takes the index where the reader's takes a record offset; the two
            // totals aren't meant to match.
            auto at = std::lower_bound(w.sortedIds.begin(), w.sortedIds.end(), q);
            if (at != w.sortedIds.end() && *at == q)
                sum += uint64_t(at - w.sortedIds.begin());
        }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations() * w.queries.size()));
}

// With read set, each record goes through ReadUFRutData; otherwise ParseLinkUfRut decodes it
// straight from w.records. The output structure is allocated once and reused for all records.
void RecordOurs(benchmark::State& state, bool read)
{
    const TWorkload& w = Work();
    const std::unique_ptr<TFixture> f = MakeFixture();
    if (!f->ok) {
        state.SkipWithError("no map");
        return;
    }
    DBReader::CDBReader& reader = f->map->Reader();
    DBReader::TUFHeaderRec header = f->header;
    std::unique_ptr<DBReader::TLinkRoutingData> out(new DBReader::TLinkRoutingData());
    uint64_t sum = 0;
    for (auto _ : state)
        for (uint32_t i = 0; i < kRecords; ++i) {
            bool ok;
            if (read) {
                ok = reader.ReadUFRutData(1, w.offsets[i], out.get(), 0x380, header, kPlain, 0) > 0;
            } else {
                DBReader::TLinkCommons commons;
                // The mask and the selector repeat the values given to ReadUFRutData, so that both
                // forms ask for the same thing.
                commons.unReadMask = 0x380;
                commons.nbUFSelector = 1;
                // A local copy for each record keeps the shared offsets unchanged. The size passed
                // below is that of the whole buffer, not of this record.
                uint32 pos = w.offsets[i];
                ok = reader.ParseLinkUfRut(const_cast<uint8*>(w.records.data()), pos, out.get(), commons, header, 0,
                                           uint32(w.records.size()));
            }
            if (!ok)
                state.SkipWithError("record failed");
            sum += out->unLength + out->arrConnections[0].unOffset + uint32_t(out->ptEnd.x);
        }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations() * kRecords));
}

void RecordPeer(benchmark::State& state)
{
    const TWorkload& w = Work();
    std::unique_ptr<DBReader::TLinkRoutingData> out(new DBReader::TLinkRoutingData());
    uint64_t sum = 0;
    for (auto _ : state)
        for (uint32_t i = 0; i < kRecords; ++i) {
            // Only a view of the string, which lives in the static workload and so outlasts it.
            protozero::pbf_message<TField> msg(w.messages[i]);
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
                case TField::w1: out->unAttributes = msg.get_uint32() & 0x7FFF; break;
                case TField::length: out->unLength = msg.get_uint32(); break;
                case TField::connections: {
                    uint32_t c = 0, running = 0;
                    for (uint32_t v : msg.get_packed_uint32()) {
                        // The sum restarts at the first connection of each group. With a = 2 and
                        // values 5, 7, 4 it runs 5, 12, 4, and the stored offsets are 21, 49 and
                        // 17.
                        running = (c == 0 || c == a) ? v : running + v;
                        out->arrConnections[c].unOffset = running << 2 | 1;
                        out->arrConnections[c].unTileId = kRecordTile;
                        ++c;
                    }
                    break;
                }
                case TField::speed: out->nbSpeed = out->nbSpeedReverse = uint8_t(msg.get_uint32()); break;
                case TField::costs: {
                    uint32_t c = 0;
                    // The message holds half the stored cost: a value of 15 becomes 30.
                    for (uint32_t v : msg.get_packed_uint32())
                        out->arrConnections[c++].nbTurnCost = uint8_t(2 * v);
                    break;
                }
                case TField::points: {
                    const uint64_t p = msg.get_fixed64();
                    out->ptStart.x = int(p & 0xFFFF);
                    out->ptStart.y = int((p >> 16) & 0xFFFF);
                    out->ptEnd.x = int((p >> 32) & 0xFFFF);
                    out->ptEnd.y = int(p >> 48);
                    break;
                }
                // protozero needs each field either read or skipped before next() is called again.
                default: msg.skip();
                }
            }
            sum += out->unLength + out->arrConnections[0].unOffset + uint32_t(out->ptEnd.x);
        }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations() * kRecords));
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("UnifiedTileLookup/peer/10k-tiles", LookupPeer);
    benchmark::RegisterBenchmark("UnifiedTileLookup/dbreader/10k-tiles", LookupOurs);
    // The peer is registered under both decode and read, giving each reader row a partner; both of
    // its rows decode from memory. The last argument of the RecordOurs rows is passed on as its
    // read flag.
    benchmark::RegisterBenchmark("UnifiedRecord/peer/decode", RecordPeer);
    benchmark::RegisterBenchmark("UnifiedRecord/dbreader/decode", RecordOurs, false);
    benchmark::RegisterBenchmark("UnifiedRecord/peer/read", RecordPeer);
    benchmark::RegisterBenchmark("UnifiedRecord/dbreader/read", RecordOurs, true);
}

} // namespace

int main(int argc, char** argv)
{
    // The two names are the middle parts of the benchmark names registered above, so a rename has
    // to cover both places.
    return qorbench::RunWithPlatform(argc, argv, "peer", "dbreader", RegisterAll, true);
}
