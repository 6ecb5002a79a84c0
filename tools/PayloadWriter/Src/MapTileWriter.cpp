#include <PayloadWriter/MapTileWriter.h>
#include <PayloadWriter/PayloadBytes.h>

#include <algorithm>

namespace payloadwriter {

namespace {

void PutU32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char(uint8_t(value >> (8 * i))));
}

} // namespace

std::string WriteMapTileRequest(uint32_t mapVersion, std::vector<uint32_t> tiles)
{
    std::sort(tiles.begin(), tiles.end());
    tiles.erase(std::unique(tiles.begin(), tiles.end()), tiles.end());
    std::vector<uint32_t> buildings;
    for (uint32_t t : tiles)
        if (t & 0x80000000u)
            buildings.push_back(t);
    std::string out(1, kRecordStart);
    PutKey(out, 1, 0);
    PutVarInt(out, mapVersion);
    PutPackedVarInts(out, 2, tiles);
    PutPackedVarInts(out, 3, buildings);
    out.push_back(kRecordEnd);
    return out;
}

std::string WriteMapTileBuildingsPart(uint32_t tile, const std::string& buildings, uint32_t offset)
{
    std::string out;
    PutU32(out, tile);
    PutVarInt(out, 0x10);
    PutU32(out, offset);
    PutU32(out, uint32_t(buildings.size()));
    return out + buildings;
}

} // namespace payloadwriter
