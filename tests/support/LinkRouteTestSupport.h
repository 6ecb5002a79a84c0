#pragma once
// Maps for the link routing record tests: a reader over in-memory tiles of a provider-0 map (or,
// for the speed groups, a recent provider-12 one) whose base values set the
// speed group count, the unified selector and the predefined attribute words, in bit form (with a
// links decoder section of the given code parameters) or byte form, and tiles whose detailed
// links section holds the given records after a leading block.
#include <DBReader/LinkCommons.h>
#include <DBReader/LinkRoutingData.h>
#include <MapWriter/BitWriter.h>
#include <MapWriter/LinkRouteWriter.h>
#include <MapWriter/TileRecordWriter.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/TileStorageTestSupport.h"

#include <cstring>
#include <memory>
#include <vector>

namespace qortest {

// Code parameters roomy enough for lengths and offsets of a few thousand.
inline mapwriter::TLinkCodeParams RouteCodeParams()
{
    mapwriter::TLinkCodeParams params;
    params.p = 4;
    params.c = 12;
    return params;
}

struct TRouteMapOptions {
    bool bitForm = true;
    mapwriter::TLinkCodeParams params = RouteCodeParams();
    uint8_t speedGroups = 0;
    uint8_t ufSelector = 0;
    uint16_t headerTriples[27] = {};
    uint32_t linkMaxShapePoints = 100;
    // The map's own limit of points per link, which also sizes a record read without its section.
    uint16_t linkMaxPoints = 500;
    // A provider-12 map recent enough for the speed groups (and so the terrain profile too).
    bool speedsAndExtraInfo = false;
    // Its elevation values: samples in 1/scale metre, step metres apart.
    uint8_t elevationScale = 10;
    uint16_t elevationStep = 100;
    uint32_t ufMaxComposedSize = 0;
    // Levels holding the strings and administrative data (0: every tile holds its own).
    uint16_t stringLevels = 0;
};

inline mapwriter::TBaseValuesDesc RouteBaseValues(const TRouteMapOptions& o)
{
    mapwriter::TBaseValuesDesc d = UnifiedAtTenBaseValues();
    d.dataTypes[0].params = {{0, uint32_t(2u << 2 | o.ufSelector)}};
    mapwriter::TDataTypeRecord links;
    links.type = 1;
    links.params = {{4, o.speedGroups}};
    d.dataTypes.push_back(links);
    if (o.stringLevels) {
        // Level maps are made only for types below the record count: the strings (5) need six.
        for (uint8_t type : {0, 3, 4, 5}) {
            mapwriter::TDataTypeRecord r;
            r.type = type;
            d.dataTypes.push_back(r);
        }
        d.dataTypes.back().levelMask = o.stringLevels;
    }
    std::memcpy(d.headerTriples, o.headerTriples, sizeof d.headerTriples);
    d.linkMaxShapePoints = o.linkMaxShapePoints;
    d.linkMaxPoints = o.linkMaxPoints;
    d.ufMaxComposedSize = o.ufMaxComposedSize;
    // Provider 0 has none of the optional map features.
    d.provider = 0;
    if (o.speedsAndExtraInfo) {
        d.provider = 12;
        d.versionLow = 7;
        d.versionHigh = 386;
        d.hasExtIdentity = true;
        d.extProvider = 12;
        d.extVersionLow = 7;
        d.extVersionHigh = 386;
        d.wideAddrMatch = true;
        d.hasElevation = true;
        d.elevationScale = o.elevationScale;
        d.elevationStep = o.elevationStep;
        d.hasTypeTables = true;
        d.hasSearchDevelopments = true;
    }
    return d;
}

class LinkRouteMap {
public:
    explicit LinkRouteMap(const TRouteMapOptions& options = TRouteMapOptions()) : m_Options(options)
    {
        std::vector<std::pair<uint8_t, std::vector<uint8_t>>> sections;
        if (options.bitForm)
            sections.push_back({4, mapwriter::EncodeLinksDecoderParams(options.params.p, options.params.c, options.params.len0,
                                                                       options.params.len1, 5)});
        m_pTiles.reset(new TileReader(RouteBaseValues(options), sections));
    }
    bool IsValid() const { return m_pTiles->IsValid(); }
    DBReader::CDBReader& Reader() { return m_pTiles->Reader(); }
    FakeTileStorage& Storage() { return m_pTiles->Storage(); }
    const FakeDBStorage::TCounts& Counts() const { return m_pTiles->Counts(); }
    const mapwriter::TLinkCodeParams* Params() const { return m_Options.bitForm ? &m_Options.params : nullptr; }

    // A record in the map's form.
    std::vector<uint8_t> Encode(const mapwriter::TLinkRouteDesc& desc) const { return mapwriter::EncodeLinkRoute(desc, Params()); }
    // A tile whose detailed links section is a leading block of leadBytes, then the records.
    void PutTile(uint32_t tileId, const std::vector<uint8_t>& records, uint8_t leadBytes = 3)
    {
        Storage().Put(tileId, TileBytes(tileId, records, leadBytes));
    }
    static std::vector<uint8_t> TileBytes(uint32_t tileId, const std::vector<uint8_t>& records, uint8_t leadBytes)
    {
        mapwriter::TTileRecordDesc record;
        record.id = tileId;
        record.sectionFlags = 0x40;
        record.recordsOffset = leadBytes;
        record.sections[6] = std::vector<uint8_t>(leadBytes, 0xEE);
        record.sections[6].insert(record.sections[6].end(), records.begin(), records.end());
        return mapwriter::EncodeTileRecord(record, false);
    }

private:
    TRouteMapOptions m_Options;
    std::unique_ptr<TileReader> m_pTiles;
};

// One map per coding for a process's many inputs (fuzz targets): byte form, bit form.
inline LinkRouteMap& SharedRouteMap(bool bitForm)
{
    static std::unique_ptr<LinkRouteMap> maps[2] = {std::unique_ptr<LinkRouteMap>(new LinkRouteMap(TRouteMapOptions{false})),
                                                   std::unique_ptr<LinkRouteMap>(new LinkRouteMap(TRouteMapOptions{}))};
    return *maps[bitForm ? 1 : 0];
}

// A plain record: short header code 0 (two connections at each end), w1 read.
inline mapwriter::TLinkRouteDesc PlainRoute()
{
    mapwriter::TLinkRouteDesc d;
    d.length = 100;
    d.connections = {5, 3, 7, 2};
    d.cost.speed = 50;
    d.cost.costsA = {1, 2};
    d.cost.costsB = {3, 4};
    d.cost.x1 = 0x80;
    d.cost.y1 = 0x40;
    return d;
}

// A structure whose every byte is fill, to see what a read left alone.
inline std::unique_ptr<DBReader::TLinkRoutingData> FilledRouting(uint8_t fill = 0xA5)
{
    std::unique_ptr<DBReader::TLinkRoutingData> out(new DBReader::TLinkRoutingData);
    std::memset(static_cast<void*>(out.get()), fill, sizeof(DBReader::TLinkRoutingData));
    return out;
}

} // namespace qortest
