/*
 * Serialises a street record either in the compact layout of form 1 or in a fuller one that adds
 * area, street name, points and ranges. Links and points after the first are written as
 * differences from the one before, and the points of a range start from the record's own position.
 */
#include <MapWriter/MapBytes.h>
#include <MapWriter/StreetRecordWriter.h>

namespace mapwriter {

namespace {

// Folds the sign into bit 0 so that small negatives stay short: 0, -1, 1, -2 become 0, 1, 2, 3.
uint32_t ZigzagOf(int32_t v) { return (uint32_t(v) << 1) ^ uint32_t(v >> 31); }

// A negative stated count means the real size. Any other value replaces the count alone; the
// callers still write the items they hold.
uint32_t Stated(int64_t stated, size_t size) { return stated < 0 ? uint32_t(size) : uint32_t(stated); }

// The caller writes the first link. With a flag set only the low byte of a difference is kept, and
// the tile byte is then two's complement, not zigzag.
void Steps(CMapBytes& out, uint8_t flags, const std::vector<std::pair<uint32_t, uint32_t>>& links)
{
    for (size_t i = 1; i < links.size(); ++i) {
        const uint32_t dOffset = links[i].first - links[i - 1].first;
        const int32_t dTile = int32_t(links[i].second - links[i - 1].second);
        if (flags & 0x04)
            out.U8(dOffset & 0xFF);
        else
            out.VarUInt(dOffset);
        if (flags & 0x08)
            out.U8(uint32_t(dTile) & 0xFF);
        else
            out.VarUInt(ZigzagOf(dTile));
    }
}

void Range(CMapBytes& out, const TStreetRangeDesc& r, int32_t x, int32_t y, bool withArea)
{
    out.VarUInt(r.tile);
    if (r.tile == 0)
        return;
    out.VarUInt(r.kinds);
    for (uint32_t k = 0; k < 3; ++k)
        if (r.kinds & (1u << k))
            out.VarUInt(r.intervals[k].a).VarUInt(ZigzagOf(r.intervals[k].b)).VarUInt(r.intervals[k].spare);
    out.VarUInt(Stated(r.statedPoints, r.points.size()));
    // Differences are taken as unsigned because a signed subtraction of distant coordinates could
    // overflow.
    int32_t px = x, py = y;
    for (const auto& p : r.points) {
        out.VarUInt(ZigzagOf(int32_t(uint32_t(p.first) - uint32_t(px))))
            .VarUInt(ZigzagOf(int32_t(uint32_t(p.second) - uint32_t(py))));
        px = p.first;
        py = p.second;
    }
    if (withArea)
        out.VarUInt(r.area);
}

} // namespace

// First 10 and last 14 give a = 20 and b = -8, so last is (a - b) / 2.
TStreetInterval StreetInterval(uint32_t first, uint32_t last)
{
    TStreetInterval i;
    i.a = first << 1;
    i.b = int32_t(i.a - (last << 1));
    return i;
}

std::vector<uint8_t> EncodeStreetRecord(const TStreetRecordDesc& r)
{
    CMapBytes out;
    const uint32_t links = Stated(r.statedLinks, r.links.size());
    const uint8_t flags = r.flags & 0x0C;
    if (r.form == 1) {
        // Up to 15 links fit the high nibble. Beyond that, bit 0x02 marks a second count byte: 300
        // links with no flags give 0x12, 0x2C.
        if (links < 16)
            out.U8(links << 4 | flags);
        else
            out.U8(((links >> 8) & 0x0F) << 4 | 0x02 | flags).U8(links & 0xFF);
        out.VarUInt(r.extraName).VarUInt(ZigzagOf(r.x)).VarUInt(ZigzagOf(r.y));
        if (!r.links.empty())
            out.VarUInt(uint64_t(r.links[0].first) << 1 | (r.houseNumbers ? 1u : 0u)).VarUInt(r.links[0].second);
        Steps(out, flags, r.links);
        return out.Bytes();
    }
    out.U8(flags).VarUInt(links).VarUInt(r.extraName).VarUInt(ZigzagOf(r.x)).VarUInt(ZigzagOf(r.y));
    if (r.hasArea)
        out.VarUInt(r.area).VarUInt(r.areaTile);
    // The stated count decides here, not the list, so a stated 0 brings in the street name even
    // when links follow.
    if (links == 0)
        out.VarUInt(r.streetName);
    if (!r.links.empty())
        out.VarUInt(uint64_t(r.links[0].first) << 1).VarUInt(r.links[0].second);
    Steps(out, flags, r.links);
    out.VarUInt(Stated(r.statedPoints, r.points.size()));
    for (size_t i = 0; i < r.points.size(); ++i) {
        if (i == 0) {
            out.VarUInt(r.points[0].first).VarUInt(r.points[0].second);
            continue;
        }
        out.VarUInt(ZigzagOf(int32_t(r.points[i].first - r.points[i - 1].first)))
            .VarUInt(ZigzagOf(int32_t(r.points[i].second - r.points[i - 1].second)));
    }
    out.VarUInt(Stated(r.statedRanges, r.ranges.size()));
    const bool withArea = links == 0 && Stated(r.statedPoints, r.points.size()) == 0;
    for (const TStreetRangeDesc& range : r.ranges)
        Range(out, range, r.x, r.y, withArea);
    return out.Bytes();
}

} // namespace mapwriter
