/*
 * Writes the route part of a link and the cost block that also stands alone. WriteLinkRoute puts
 * out the header, the optional words, the length, the connections and the cdm records, then calls
 * WriteCost; WriteSpeedValues and WriteCondSpeedGroups are shared with the detailed link writer.
 * The fields go through a CRouteOut, so one sequence of calls serves the bit and the byte form.
 */
#include <MapWriter/LinkRouteWriter.h>
#include <MapWriter/MapBytes.h>

#include "RouteOut.h"

namespace mapwriter {

namespace {

void WriteCdm(CRouteOut& out, const TCdmDesc& cdm)
{
    out.Small16(cdm.flags);
    out.Value(cdm.value1);
    if (cdm.flags & 0x240)
        out.Value(cdm.value2);
    if (!(cdm.flags & 0x100))
        return;
    out.Small(uint32_t(cdm.dateTimes.size()));
    for (const TCdmDateTimeDesc& dt : cdm.dateTimes) {
        out.Small(dt.presence);
        // The top six bits of presence choose the fields, 0x80 for the first; the low two announce
        // the day mask and the kind. 0xC1 writes fields 0 and 1, then the kind.
        for (uint32_t f = 0; f < 6; ++f)
            if (dt.presence & (0x80u >> f))
                out.Small16(dt.fields[f]);
        if (dt.presence & 2)
            out.Small(dt.dayMask);
        if (dt.presence & 1)
            out.Small(dt.kind);
    }
}

void WriteSpeeds(CRouteOut& out, const TLinkCostDesc& cost, bool unified)
{
    if (!cost.speedBlock) {
        out.Small(cost.speed);
        if (cost.hasReverse)
            out.Small(cost.reverse);
        return;
    }
    WriteSpeedValues(out, cost);
    WriteCondSpeedGroups(out, cost, unified);
}

void WriteCost(CRouteOut& out, const TLinkCostDesc& cost)
{
    WriteSpeeds(out, cost, false);
    out.Costs(cost.costsA, cost.costsB);
    out.Plain(cost.x1);
    out.Plain(cost.y1);
}

} // namespace

void WriteSpeedValues(CRouteOut& out, const TLinkCostDesc& cost)
{
    out.Wide(cost.speedMask);
    for (uint8_t v : cost.speedValues)
        out.Small(v);
}

void WriteCondSpeedGroups(CRouteOut& out, const TLinkCostDesc& cost, bool unified)
{
    for (const std::vector<TCondSpeedDesc>& group : cost.condGroups) {
        out.Small(uint32_t(group.size()));
        for (const TCondSpeedDesc& e : group) {
            // The unified form stores the end of the span, where the other form stores its
            // duration.
            if (unified) {
                out.ByteOut().U8(e.speed).U8(e.dayMask).U8(uint32_t(e.qualifier) | uint32_t(e.unit) << 2);
                out.ByteOut().VarUInt(e.start).VarUInt(e.end);
                continue;
            }
            out.Small(e.speed);
            out.Raw(e.qualifier, 2);
            out.Small(e.dayMask);
            out.Raw(e.unit, 2);
            out.Small16(e.start);
            out.Small16(e.duration);
        }
    }
}

void WriteLinkRoute(CRouteOut& out, const TLinkRouteDesc& d)
{
    if (!d.longHeader) {
        // Bit 0 stays clear to mark the short header. Code 5, selector 1 and kind 2 give 10 + 16 +
        // 128 = 154.
        out.Plain(uint32_t(d.connectionCode & 7) << 1 | uint32_t(d.selector & 3) << 4 | uint32_t(d.kind & 3) << 6);
    } else {
        // A count has four bits, with 15 as the sign that the rest follows in a field of its own:
        // 20 is stored as 15, then 5.
        const uint32_t a = d.countA < 15 ? d.countA : 15, b = d.countB < 15 ? d.countB : 15;
        const uint32_t w = 1 | b << 1 | a << 6 | uint32_t(d.selector & 3) << 12 | uint32_t(d.kind & 3) << 14;
        out.Plain(w & 0xFF);
        out.Plain(w >> 8);
        if (a == 15)
            out.Plain(d.countA - 15);
        if (b == 15)
            out.Plain(d.countB - 15);
    }
    out.Small(d.attrByte);
    if (d.selector == 0)
        out.Word(d.w1);
    if (d.attrByte & 4)
        out.Word(d.w2);
    out.Small(d.classByte);
    if (d.hasUfRef)
        out.Ref24(d.ufRef);
    out.LengthFlags(d.length, d.crossFlags);
    // No count goes before the connections, so the caller must keep the list in step with the
    // header.
    for (uint32_t v : d.connections)
        out.Value(v);
    if (d.hasCdm) {
        out.Small(uint32_t(d.cdm.size()));
        for (const TCdmDesc& cdm : d.cdm)
            WriteCdm(out, cdm);
    }
    WriteCost(out, d.cost);
    if (d.hasTerrain && out.IsBits())
        WriteTerrainProfile(out.BitOut(), d.terrain, *out.Params());
}

std::vector<uint8_t> EncodeLinkRoute(const TLinkRouteDesc& d, const TLinkCodeParams* params)
{
    CRouteOut out(params);
    WriteLinkRoute(out, d);
    return out.Bytes();
}

std::vector<uint8_t> EncodeLinkCost(const TLinkCostDesc& desc, const TLinkCodeParams* params)
{
    CRouteOut out(params);
    WriteCost(out, desc);
    return out.Bytes();
}

std::vector<uint8_t> EncodeUnifiedLinkCost(const TLinkCostDesc& cost)
{
    // The unified form is written as bytes only, so no code parameters are given.
    CRouteOut out(nullptr);
    WriteSpeeds(out, cost, true);
    out.Costs(cost.costsA, cost.costsB);
    out.ByteOut().U16(cost.x1).U16(cost.y1).U16(cost.x2).U16(cost.y2);
    return out.Bytes();
}

} // namespace mapwriter
