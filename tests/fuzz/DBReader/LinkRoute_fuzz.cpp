// Link routing records from outside bytes. Byte 0: bit 0 the bit form (else the byte form), bits
// 1-2 the speed group asked for, bit 3 the read mask's points bit, bit 4 a bit-form map with three
// speed groups and conditional speeds; the rest is the record. The pointer form must stay inside
// the record and, with a null output, walk to the same position; in bit form, wherever the
// pointer form succeeds the chunked form over the same bytes must give the same record after the
// same bits. The record is then read through ReadLinkRoute as a tile's. Records of the speed-group
// map end with a terrain profile, its samples stored into a buffer of the map's shape point
// limit; for them the cost section is also read alone.
#include <DBReader/LinkCommons.h>
#include <DBReader/LinkRoutingData.h>
#include <DBReader/MapDBReader.h>
#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/ChunkedBits.h"
#include "support/LinkRouteTestSupport.h"
#include "support/FuzzPlatform.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using qorfuzz::Check;

// The map's shape point limit (100) of samples, shared by every record of an input: the parsers
// only write into it.
float g_Samples[2][100];

std::unique_ptr<DBReader::TLinkRoutingData> Filled(int samples = -1)
{
    auto out = qortest::FilledRouting(0x5A);
    out->pElvSamples = samples < 0 ? nullptr : g_Samples[samples];
    return out;
}

qortest::TRouteMapOptions SpeedGroupsMap()
{
    qortest::TRouteMapOptions o;
    o.speedsAndExtraInfo = true;
    o.speedGroups = 3;
    return o;
}

std::unique_ptr<qortest::LinkRouteMap> MakeMap(const qortest::TRouteMapOptions& options)
{
    std::unique_ptr<qortest::LinkRouteMap> map(new qortest::LinkRouteMap(options));
    // Every input reads and most report the tile: kept, they would grow without end.
    map->Storage().m_bKeepReads = false;
    map->Storage().m_bKeepReports = false;
    return map;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::unique_ptr<qortest::LinkRouteMap> maps[3] = {MakeMap(qortest::TRouteMapOptions{false}),
                                                             MakeMap(qortest::TRouteMapOptions{}), MakeMap(SpeedGroupsMap())};
    if (size < 1)
        return 0;
    const bool speedGroups = data[0] & 0x10;
    const bool bitForm = speedGroups || (data[0] & 1);
    qortest::LinkRouteMap& map = *maps[speedGroups ? 2 : bitForm ? 1 : 0];
    if (!map.IsValid())
        return 0;
    const uint8 group = (data[0] >> 1) & 3;
    const uint16 mask = (data[0] & 8) ? 0x100 : 0;
    // An exact copy, so that the sanitizer sees any read past the record.
    std::vector<uint8_t> record(data + 1, data + size);
    uint8* start = record.empty() ? nullptr : record.data();
    const uint32 bytes = uint32(record.size());
    const uint32 tileId = qttools::TTileIdOps::BuildID(1, 2, 12);
    DBReader::TTileData tile = DBReader::TTileData();
    tile.m_uiID = tileId;
    qttools::CQTOps::m_QTDefs.GetTileEnvelope(tileId, tile.m_Envelope);

    DBReader::CDBReader& reader = map.Reader();
    auto pointer = Filled(0);
    DBReader::TLinkCommons commons;
    commons.unReadMask = mask;
    uint32 pos = 0;
    const bool parsed = start && reader.ParseLinkRut(start, pos, pointer.get(), commons, tile, group, bytes);
    Check(!parsed || pos <= (bitForm ? bytes * 8 : bytes));
    if (speedGroups) {
        // The count is the fill (0x5A) until the parse reaches the group asked for.
        Check(pointer->nbCondSpeedCount <= DBReader::kLinkMaxCondSpeeds || pointer->nbCondSpeedCount == 0x5A);
        Check(!parsed || pointer->unElvSampleCount <= 100);
        auto cost = Filled();
        cost->nbConnStartCount = uint8(group);
        cost->nbConnEndCount = 2;
        uint8* cursor = start;
        uint32 costPos = 0;
        DBReader::TLinkCommons costCommons;
        costCommons.unReadMask = mask;
        if (start && reader.ParseLinkCost(cursor, *cost, costCommons, &tile, false, costPos, group, bytes))
            Check(costPos <= bytes * 8);
        Check(cost->nbCondSpeedCount <= DBReader::kLinkMaxCondSpeeds || cost->nbCondSpeedCount == 0x5A);
    }
    if (parsed) {
        DBReader::TLinkCommons walkCommons;
        walkCommons.unReadMask = mask;
        uint32 walked = 0;
        Check(reader.ParseLinkRut(start, walked, nullptr, walkCommons, tile, group, bytes) && walked == pos);
        Check(pointer->nbConnStartCount + pointer->nbConnEndCount <= DBReader::kLinkMaxConnections);
        Check(pointer->nCdmCount >= 0 && uint32(pointer->nCdmCount) <= DBReader::kLinkMaxCdm);
    }
    if (bitForm && parsed) {
        qortest::ChunkSource source(record);
        uint64 accumulator = 0;
        pz::procedure<bool> refill = source.Refill(accumulator);
        uint32 counter = 0;
        auto chunked = Filled(1);
        DBReader::TLinkCommons chunkCommons;
        chunkCommons.unReadMask = mask;
        Check(reader.ParseLinkRut(accumulator, refill, counter, chunked.get(), chunkCommons, tile, group));
        Check(counter == pos);
        Check(chunked->unElvSampleCount == pointer->unElvSampleCount);
        if (speedGroups)
            Check(std::memcmp(g_Samples[0], g_Samples[1], sizeof(float) * pointer->unElvSampleCount) == 0);
        chunked->pElvSamples = pointer->pElvSamples;
        Check(std::memcmp(pointer.get(), chunked.get(), sizeof(DBReader::TLinkRoutingData)) == 0);
    }

    map.PutTile(tileId, record, 1);
    auto read = Filled();
    const bool found = reader.ReadLinkRoute(tileId, 0, nullptr, read.get(), mask, {DBReader::eDBAccessShared, nullptr, nullptr}, group);
    Check(!found || !reader.IsTileFound() || read->nbConnStartCount + read->nbConnEndCount <= DBReader::kLinkMaxConnections);
    return 0;
}
