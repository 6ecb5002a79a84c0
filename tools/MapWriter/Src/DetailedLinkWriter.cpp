/*
 * Writes one road link in its detailed form: the link route first, then the road attributes.
 * WriteRoadAttributes picks the master or slave part from route.kind and then appends the optional
 * parts that route.attrByte announces, so the order of the calls is the format. Both parts go
 * through one CRouteOut, whose bit or byte form decides some field layouts and whether address
 * points are written. The public link functions differ in where they start and in whether they
 * return bytes or a bit count.
 */
#include <MapWriter/DetailedLinkWriter.h>
#include <MapWriter/MapBytes.h>

#include "RouteOut.h"

namespace mapwriter {

std::vector<uint8_t> EncodeZLevels(const std::vector<TZLevelGroupDesc>& groups)
{
    // Each number holds the count from bit 2 up, restart in bit 1 and, in bit 0, whether another
    // group follows. A last group of 3 with restart gives 12 + 2 = 14; no groups give no bytes.
    CMapBytes out;
    for (size_t i = 0; i < groups.size(); ++i)
        out.VarUInt(uint64_t(groups[i].count) << 2 | (groups[i].restart ? 2u : 0u) | (i + 1 < groups.size() ? 1u : 0u));
    return out.Bytes();
}

uint32_t ZigZag(int32_t v)
{
    // Adding 1 before negating keeps the lowest int32_t from overflowing. 3 becomes 6, and -3
    // becomes 2 << 1 | 1 = 5.
    return v >= 0 ? uint32_t(v) << 1 : ((uint32_t(-(v + 1)) << 1) | 1u);
}

namespace {

void WriteShape(CRouteOut& out, const TDetailedLinkDesc& d)
{
    if (out.IsBits()) {
        WritePoints(out.BitOut(), d.points, d.selectorX, d.selectorY, *out.Params());
        return;
    }
    int32_t x = 0, y = 0;
    for (size_t i = 0; i < d.points.size(); ++i) {
        if (i == 0) {
            out.ByteOut().VarUInt(uint32_t(d.points[0].first)).VarUInt(uint32_t(d.points[0].second));
        } else {
            // Placed y runs downwards from the bottom edge: its delta is the stored one negated.
            out.ByteOut().VarUInt(ZigZag(d.points[i].first - x)).VarUInt(ZigZag(-(d.points[i].second - y)));
        }
        x = d.points[i].first;
        y = d.points[i].second;
    }
}

void WriteMaster(CRouteOut& out, const TDetailedLinkDesc& d)
{
    out.Wide(d.masterValue);
    if (d.route.attrByte & 8)
        out.Wide(d.secondValue);
    // The two end points are left out of the count: 5 points with an own count of 4 write 3 << 1 |
    // 1 = 7, then 2.
    const uint32_t total = d.points.size() >= 2 ? uint32_t(d.points.size()) - 2 : 0;
    out.Wide(total << 1 | (d.ownCountStored ? 1u : 0u));
    if (d.ownCountStored)
        out.Wide(d.ownCount - 2);
    WriteShape(out, d);
    if (d.route.attrByte & 0x20)
        out.Value(d.nameField);
    out.Wide(d.countryField);
    if (d.speedGroupsStored) {
        if (d.countryField & 1)
            WriteSpeedValues(out, d.speedGroups);
        WriteCondSpeedGroups(out, d.speedGroups, false);
        return;
    }
    if (d.countryField & 1) {
        if (out.IsBits()) {
            out.Wide(d.linkSpeeds[0]);
            out.Wide(d.linkSpeeds[1]);
        } else {
            out.Wide(d.linkSpeeds[0]);
        }
    }
}

void WriteSlave(CRouteOut& out, const TDetailedLinkDesc& d)
{
    out.Value(d.masterDistance);
    if (out.IsBits()) {
        out.Wide(d.start - 1);
        out.Wide(d.count - 2);
        return;
    }
    // start counts from 1 and count from 2. The short form packs both with bit 0 clear, so count -
    // 2 must fit seven bits; start 3 and count 5 give 2 << 8 | 3 << 1 = 518.
    if (!d.longForm && d.count - 2 < 0x80) {
        out.Wide((d.start - 1) << 8 | (d.count - 2) << 1);
        return;
    }
    out.Wide((d.count - 2) << 1 | 1u);
    out.Wide(d.start - 1);
}

void WriteRoadAttributes(CRouteOut& out, const TDetailedLinkDesc& d)
{
    if (d.route.kind & 2)
        WriteMaster(out, d);
    else
        WriteSlave(out, d);
    const uint8_t attr = d.route.attrByte;
    if (attr & 1) {
        const uint32_t direction = d.route.w1 & 3;
        for (uint32_t side = 0; side < 2; ++side) {
            // Direction 2 leaves out side 0 and direction 1 leaves out side 1; 0 and 3 write both.
            if (direction == (side == 0 ? 2u : 1u))
                continue;
            out.Wide(d.laneIds[side].pattern);
            if (d.laneIds[side].pattern != 0)
                out.Wide(d.laneIds[side].figure);
        }
    }
    if (attr & 2) {
        out.Small(uint32_t(d.lanes.size()));
        for (const auto& lane : d.lanes) {
            out.Value(lane.first);
            out.Wide(lane.second);
        }
    }
    if (attr & 0x40) {
        out.Small(uint32_t(d.signs.size()));
        for (const TSignDesc& sign : d.signs) {
            out.Wide(sign.text);
            if (sign.text & 1)
                out.Wide(sign.value);
            out.Value(sign.target);
        }
    }
    if ((attr & 0x10) && out.IsBits())
        WriteAddressPoints(out.BitOut(), d.addressPoints, *out.Params());
}

void WriteDetailedLink(CRouteOut& out, const TDetailedLinkDesc& d)
{
    WriteLinkRoute(out, d.route);
    WriteRoadAttributes(out, d);
}

} // namespace

std::vector<uint8_t> EncodeDetailedLink(const TDetailedLinkDesc& d, const TLinkCodeParams* params)
{
    CRouteOut out(params);
    WriteDetailedLink(out, d);
    return out.Bytes();
}

std::vector<uint8_t> EncodeRoadAttributes(const TDetailedLinkDesc& d, const TLinkCodeParams* params)
{
    CRouteOut out(params);
    WriteRoadAttributes(out, d);
    return out.Bytes();
}

uint32_t DetailedLinkBitCount(const TDetailedLinkDesc& d, const TLinkCodeParams& params)
{
    CRouteOut out(&params);
    WriteDetailedLink(out, d);
    return out.BitOut().BitCount();
}

} // namespace mapwriter
