/*
 * Lays out a zone's tiles in two ways. EncodeZoneIndex writes a presence bitmap, the sizes and
 * then the records, while EncodeZoneFile starts with a table of u32 positions and aligns each
 * record to a unit. In both, a tile whose index is out of range gets no bit or table entry, but
 * its record is still written.
 */
#include <MapWriter/MapBytes.h>
#include <MapWriter/RegionMapWriter.h>
#include <MapWriter/ZoneFileWriter.h>

namespace mapwriter {

std::vector<uint8_t> EncodeZoneIndex(uint32_t tileCount, const std::vector<TZoneTile>& tiles)
{
    // Rounds up to whole bytes, so 9 tiles take 2; the test for zero keeps tileCount - 1 from
    // wrapping.
    std::vector<uint8_t> bits(tileCount ? ((tileCount - 1) >> 3) + 1 : 0, 0);
    for (const TZoneTile& tile : tiles)
        if (tile.index < tileCount)
            bits[tile.index >> 3] |= uint8_t(1u << (tile.index & 7));
    CMapBytes out(bits);
    // Sizes and records follow the list, not the bitmap, so tiles should come in ascending index,
    // each once, for the bits to match them.
    for (const TZoneTile& tile : tiles) {
        const uint64_t size = tile.claimedSize >= 0 ? uint64_t(tile.claimedSize) : tile.record.size();
        out.VarUInt(size | tile.highBits);
    }
    for (const TZoneTile& tile : tiles)
        out.Raw(tile.record);
    return out.Bytes();
}

namespace {

void PadTo(std::vector<uint8_t>& bytes, uint32_t unit)
{
    if (unit != 0 && bytes.size() % unit != 0)
        bytes.resize(bytes.size() + unit - bytes.size() % unit, 0);
}

void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = uint8_t(v >> (8 * i));
}

} // namespace

TZoneFile EncodeZoneFile(uint32_t tileCount, uint32_t unit, const std::vector<TZoneTile>& tiles)
{
    TZoneFile file;
    file.bytes.assign(size_t(tileCount) * 4, 0);
    // With 3 tiles and unit 16 the 12-byte table is padded to 16, where the first record starts;
    // if that has 5 bytes, the next starts at 32. Tiles not listed keep position 0.
    PadTo(file.bytes, unit);
    for (const TZoneTile& tile : tiles) {
        const uint32_t at = uint32_t(file.bytes.size());
        file.positions.push_back(at);
        if (tile.index < tileCount)
            PutU32(file.bytes, size_t(tile.index) * 4, at);
        file.bytes.insert(file.bytes.end(), tile.record.begin(), tile.record.end());
        PadTo(file.bytes, unit);
    }
    return file;
}

std::vector<uint8_t> EncodeWorldMapZones(const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& zones)
{
    // The same layout as a region map's zone directory.
    return EncodeZoneDirectory(zones);
}

std::string ZoneFileName(uint32_t mapVersion, uint32_t zone)
{
    return "WM_" + std::to_string(mapVersion) + "_" + std::to_string(zone) + ".dat1";
}

} // namespace mapwriter
