// The terrain profile that ends a link's routing block on maps with elevation data, the
// elevation at a point of a link from its samples, and the lookups that read a link by its
// record offset to answer it.
//
//   F [u: F bit 1] [w: F bit 2] [t: F bit 0] [samples: F bit 3]
//   samples: n, f, then per sample 1 .. n - 1 (n > 2) a bit: 1 a new delta, 0 the last value again
#include <DBReader/DrawLink.h>
#include <DBReader/LinkDataHolders.h>
#include <DBReader/LinkRoutingData.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>

#include "ClassCodes.h"
#include "LinkRecordSources.h"

#include <Platform/Math/Geometry2D.h>
#include <Platform/Math/Math.h>
#include <Platform/Utils/System.h>

#include <cmath>

namespace DBReader {

namespace {

using linkrec::CBitChunkIn;
using linkrec::CBitRecordIn;

// Written by SetUnpaved and read back by ImpliedSurface, so a profile that names no surface still
// depends on the state of this bit.
constexpr uint32 kUnpavedBit = 1u << 24;

// Writes the bit both ways, so a named surface overrides whatever the attributes said before: 3
// sets it, 2 clears it.
void SetUnpaved(TLinkRoutingData& out, uint8 surface)
{
    if (surface > 2)
        out.unAttributes |= kUnpavedBit;
    else
        out.unAttributes &= ~kUnpavedBit;
}

// The surface of a record whose profile names none, from the draw type and the unpaved bit.
uint32 ImpliedSurface(const TLinkRoutingData& out)
{
    // The draw type is tested first, so it wins over the unpaved bit. 255 is left for a record
    // where neither says anything, the same filler the terrain values get when absent.
    if (out.nbLinkDrawType == 24)
        return 3;
    return (out.unAttributes & kUnpavedBit) ? 4 : 255;
}

// surfaceOnly: the caller wants the surface alone, and the block is left after it.
template <class In>
bool ReadProfile(const CMapBaseValues& values, In& in, TLinkRoutingData* out, bool surfaceOnly, bool storeSurface,
                 const char* prettyFunction)
{
    // The flags decide which values follow, and the values carry no tag of their own. Each one
    // present must be consumed in the order u, w, t, samples, even when nobody wants it, or the
    // next read starts at the wrong bit.
    uint32 flags = 0;
    uint8 u = 0, w = 0, t = 0;
    if (!in.Group(flags) || ((flags & 2) && !in.Plain(u)))
        return false;
    // This branch dereferences out without a check, so a caller may pass surfaceOnly only with a
    // holder; both overloads below include out in the condition.
    if (surfaceOnly) {
        // Without storeSurface only the unpaved bit is updated and unSurfaceType keeps its value.
        if (storeSurface)
            out->unSurfaceType = (flags & 2) ? u : ImpliedSurface(*out);
        if (flags & 2)
            SetUnpaved(*out, u);
        // The position now stands right after u, with w, t and the samples unread, so nothing that
        // follows the profile can be read from here.
        return true;
    }
    if (((flags & 4) && !in.Plain(w)) || ((flags & 1) && !in.Plain(t)))
        return false;
    // Without a holder or a sample buffer the block is still parsed to its end, which leaves the
    // bit position behind it; just the storing is skipped.
    const bool store = out && out->pElvSamples;
    if (store) {
        if (flags & 2) {
            out->unSurfaceType = u;
            SetUnpaved(*out, u);
        } else {
            // Uses the draw type and the attributes, so both must already be in the holder when
            // the profile is read.
            out->unSurfaceType = ImpliedSurface(*out);
        }
        out->unTerrainValue4 = (flags & 4) ? w : 255;
        out->unTerrainValue1 = (flags & 1) ? t : 255;
        // Cleared before the samples are parsed, so a block without samples, or one that breaks
        // off midway, doesn't leave an earlier record's count in a reused holder.
        out->unElvSampleCount = 0;
    }
    if (!(flags & 8))
        return true;

    uint16 n = 0;
    uint32 first = 0;
    if (!in.Group(n) || !in.Group(first))
        return false;
    // The limits below don't rely on this check: room caps what is stored, whatever n says.
    if (n > kLinkMaxElvSamples)
        pz::System::Assert(false, "pLink->unElvSampleCount <= 1000", pz::ConvertFuncName(prettyFunction, prettyFunction),
                           __FILE__, __LINE__);
    // The holder's buffer has room for the map's shape point limit: the samples past it (or past
    // 1000) are read and dropped.
    uint32 room = values.LINK_MAX_SHAPE_POINTS < kLinkMaxElvSamples ? values.LINK_MAX_SHAPE_POINTS : kLinkMaxElvSamples;
    // A map without a scale (0, the default) gives its values no unit: they are read and dropped.
    if (!store || values.ELEVATION_SCALE == 0)
        room = 0;
    const float scale = float(values.ELEVATION_SCALE);
    int last = classcode::SignInBit0(first);
    // A scale of 0 has already forced room to 0, so the division is reached only with a usable
    // scale.
    float sample = room > 0 ? float(last) / scale : 0.0f;
    if (n > 0 && room > 0)
        out->pElvSamples[0] = sample;
    // The bits store differences, not elevations. With scale 10, a first value of 1000, a new
    // delta of 5 and then a 0 bit, the samples are 100.0, 100.5 and 101.0: the 0 bit repeats the
    // step of 0.5, not the height.
    for (uint32 i = 1; i < n; ++i) {
        uint32 fresh = 1;
        // With two samples no bit is present and the one delta always follows, so fresh must start
        // as 1.
        if (n > 2 && !in.Raw(fresh, 1))
            return false;
        if (fresh) {
            uint32 d = 0;
            if (!in.Class(d))
                return false;
            last = classcode::SignInBit0(d);
        }
        // Samples past room still run through the reads above, as the bit position has to reach
        // the end of the block.
        if (i < room) {
            sample = float(last) / scale + sample;
            out->pElvSamples[i] = sample;
        }
    }
    // The count covers stored samples only: n of 12 with room for 8 gives 8, and 0 when the
    // samples were dropped.
    if (store)
        out->unElvSampleCount = uint16(n < room ? n : room);
    return true;
}

// The record at records + at (bytes readable) into the holders; length: the record's bytes.
bool DecodeLinkRecord(CDBReader& reader, uint8* record, uint32 bytes, uint32 offset, const TTileData& tile,
                      const TReaderCustomization& customization, TLinkRoutingDataEx& route, TLinkAllDataEx& all,
                      uint32& length)
{
    TLinkCommons commons;
    commons.unRecordOffset = offset;
    commons.unReadMask = 0x0002;
    commons.bNoBuffer = 1;
    // The lookups reuse both holders for one record after another. Without these resets, a record
    // that brings no samples or points could be answered with those of the record before.
    route.unElvSampleCount = 0;
    all.m_nNumPoints = 0;
    uint32 pos = 0;
    // Both parsers share pos: the second starts where the first stopped, so their order is fixed,
    // and the final pos is the length of the whole record.
    if (!reader.ParseLinkRut(record, pos, &route, commons, tile, 0, bytes) ||
        !reader.ParseLinkRoa(record, pos, &all, commons, tile, customization, 0, bytes))
        return false;
    length = pos;
    // Callers step to the next record by this length; a length of 0 would make them decode the
    // same record again.
    return length > 0;
}

// The lookups' own customization: the shared slot, local tiles only, no allocator.
TReaderCustomization LookupCustomization()
{
    TReaderCustomization c;
    c.slot = eDBAccessShared;
    c.allocator = nullptr;
    c.tileAccess = nullptr;
    return c;
}

// The tile and the size of its link records area; false when it is not there or has none.
bool LookupTile(CDBReader& reader, uint32 tileId, const TReaderCustomization& custom, TTileData& tile, uint32& area)
{
    bool found = false;
    if (!reader.GetTile(tileId, tile, found, custom) || !found || !tile.HasSection(eTileSectionLinks))
        return false;
    const uint32 size = tile.m_SectionSize[eTileSectionLinks];
    // Guards the unsigned subtraction. An area of 0 still returns true, and callers turn it away
    // because no offset is below it.
    area = size > tile.m_RecordsOffset ? size - tile.m_RecordsOffset : 0;
    return true;
}

// The complete point list of a drawn link and its count.
const pz::Vec2<int>* AllLinkPoints(const TDrawLink& link, uint16& count)
{
    // The count test also keeps the subtraction below from wrapping.
    if ((link.m_uiFlags & eDrawLinkMaster) && link.m_uiNumAllPoints >= link.m_uiNumPoints) {
        count = link.m_uiNumAllPoints;
        // For reversed points the link's own part lies at the end of the complete list, so the
        // list starts before m_pPoints: with 10 points in all and 4 of its own, 6 points earlier.
        if (link.m_uiFlags & eDrawLinkReversedPoints)
            return link.m_pPoints ? link.m_pPoints - (link.m_uiNumAllPoints - link.m_uiNumPoints) : nullptr;
        return link.m_pPoints;
    }
    count = link.m_uiNumPoints;
    return link.m_pPoints;
}

} // namespace

bool CDBReader::ReadTerrainProfile(TLinkRoutingData* out, uint8*& record, uint32& bitPos, bool bNoBuffer, uint32 recordBytes)
{
    if (!m_pLinksDecoder || !m_pMapBaseValues || !record)
        return false;
    CBitRecordIn in(*m_pLinksDecoder, record, bitPos, recordBytes);
    // Here a holder that has a sample buffer gets the full profile even with bNoBuffer set.
    const bool surfaceOnly = out && !out->pElvSamples && bNoBuffer;
    return ReadProfile(*m_pMapBaseValues, in, out, surfaceOnly, false, __PRETTY_FUNCTION__);
}

// Unlike the record overload, bNoBuffer alone limits this one to the surface, whether or not the
// holder has a sample buffer, and unSurfaceType is stored as well.
bool CDBReader::ReadTerrainProfile(uint64& accumulator, pz::procedure<bool>& refill, TLinkRoutingData* out, uint32& bitPos,
                                   bool bNoBuffer)
{
    if (!m_pLinksDecoder || !m_pMapBaseValues)
        return false;
    CBitChunkIn in(*m_pLinksDecoder, accumulator, refill, bitPos);
    return ReadProfile(*m_pMapBaseValues, in, out, out && bNoBuffer, true, __PRETTY_FUNCTION__);
}

// Measures how far along the polyline the point lies, then interpolates between the two samples
// around that distance. Sample i stands at i steps from the start, except the last, which stands
// at the end of the link, so the final span has its own length. A point off the line gives
// kLinkNoElevation.
float CDBReader::InterpolateLinkElevation(const pz::Vec2<int>& point, const pz::Vec2<int>* polyline, uint16 pointCount,
                                          uint32 linkLength, const float* samples, uint16 sampleCount) const
{
    if (!polyline || pointCount == 0 || linkLength == 0 || !samples || sampleCount == 0 || !m_pMapBaseValues)
        return kLinkNoElevation;
    // The ends are answered exactly, without geometry or rounding. On a closed link, where both
    // ends coincide, the first sample wins.
    if (point == polyline[0])
        return samples[0];
    if (point == polyline[pointCount - 1])
        return samples[sampleCount - 1];
    if (pointCount == 1)
        return kLinkNoElevation;
    double m = 0;
    bool on = false;
    for (uint32 i = 0; i + 1 < pointCount && !on; ++i) {
        const pz::Vec2<int>& a = polyline[i];
        const pz::Vec2<int>& b = polyline[i + 1];
        double length = 0;
        // y is passed as the latitude and x as the longitude, both converted from map units to
        // degrees.
        pz::Math<double>::GetDistWGS84(a.y / kUnitsPerDegree, a.x / kUnitsPerDegree, b.y / kUnitsPerDegree,
                                       b.x / kUnitsPerDegree, length);
        on = pz::Geometry2D<int>::PointOnSegment(a, b, point, 1);
        // Segments already passed count in full, the one holding the point in part: 100 and then
        // 60 with a ratio of 0.25 gives 115. The loop ends at the first hit, so a line that
        // crosses itself answers with its earliest pass.
        m += on ? length * pz::Geometry2D<int>::SegmentPointRatio(a, b, point) : length;
    }
    if (!on)
        return kLinkNoElevation;
    // One sample has nothing to interpolate with: it holds for the whole link.
    if (sampleCount == 1)
        return samples[0];
    const double s = m_pMapBaseValues->ELEVATION_STEP;
    if (sampleCount >= 3) {
        // Covers the full steps only. With step 50, samples 10, 20, 40 and m = 30, i is 1 and the
        // result is 10 + 0.6 * 10 = 16.
        for (uint32 i = 1; i + 1 < sampleCount; ++i)
            if (m <= i * s)
                return float(samples[i - 1] + (1.0 - (i * s - m) / s) * (samples[i] - samples[i - 1]));
    }
    // Start of the last span. With two samples it is 0, and the one span covers the whole link.
    const double tail = sampleCount >= 3 ? (sampleCount - 2) * s : 0.0;
    const double rounded = std::round(m);
    // The summed distance can differ slightly from the stored whole length, so it is rounded
    // first: on a link of 90, 90.4 still counts as the end and 90.6 is rejected.
    if (rounded < tail || rounded > linkLength)
        return kLinkNoElevation;
    const float before = samples[sampleCount - 2], last = samples[sampleCount - 1];
    // A link that ends at the last whole step: the point is at its end, and the span is empty.
    if (double(linkLength) == tail)
        return last;
    // Continuing the example with a link of 90 and m = 75: the tail starts at 50, so 20 + 20 * (1
    // - 15 / 40) = 32.5.
    return float(before + (last - before) * (1.0 - (linkLength - rounded) / (linkLength - tail)));
}

// Tries the record at offset and then up to followCount records behind it, until one of them has
// the point on its line. Each record is read separately, because the next offset is known only
// once the current one is decoded.
bool CDBReader::GetElevationInLinkPoint(uint32 offset, uint32 tileId, uint8 followCount, const pz::Vec2<int>& point,
                                        float& elevation)
{
    elevation = kLinkNoElevation;
    if (!m_pMapBaseValues)
        return false;
    const uint32 want = m_pMapBaseValues->LINK_MAX_ROUTE_POINTS;
    TBufferPtr scratch(this);
    if (!scratch.Allocate(want ? want : 1))
        return false;
    const TReaderCustomization custom = LookupCustomization();
    TTileData tile;
    uint32 area = 0;
    if (!LookupTile(*this, tileId, custom, tile, area))
        return false;
    TLinkRoutingDataEx route(this);
    TLinkAllDataEx all(this);
    // ReadProfile stores samples only into a holder with a buffer, so without one no record could
    // give an answer.
    if (!route.pElvSamples || !all.m_pPoints)
        return false;
    // The bound is inclusive: a followCount of 0 still tries the first record.
    for (uint32 k = 0; k <= followCount; ++k) {
        if (offset >= area)
            return false;
        const int32 read = ReadMapData(tileId, tile.m_RecordsOffset + offset, scratch.Get(), want, eMapDataLinks, custom, nullptr);
        if (read < 1)
            return false;
        // Clips the read to the link records area, so the decoder isn't handed bytes behind it:
        // area 1000, offset 900 and 512 bytes read leave 100.
        const uint32 bytes = uint32(read) < area - offset ? uint32(read) : area - offset;
        uint32 length = 0;
        if (!DecodeLinkRecord(*this, scratch.Get(), bytes, offset, tile, custom, route, all, length))
            return false;
        elevation = InterpolateLinkElevation(point, all.m_pPoints, uint16(all.m_nNumPoints), route.unLength, route.pElvSamples,
                                             route.unElvSampleCount);
        if (elevation != kLinkNoElevation)
            return true;
        offset += length;
    }
    return false;
}

// Reads all the records in one go and fills in the points still open from each. It returns true
// only once every point has an elevation; on false, the ones found so far remain in elevations.
bool CDBReader::GetElevationInLinkPoints(uint32 offset, uint32 tileId, uint8 followCount, const pz::Vec2<int>* points,
                                         uint16 count, pz::vector<float>& elevations)
{
    elevations.assign(count, kLinkNoElevation);
    if (elevations.size() != count || !m_pMapBaseValues || (count && !points))
        return false;
    // Computed in 64 bits so that a large point limit can't wrap; the range check below comes
    // before the value is narrowed.
    const uint64 want = uint64(followCount + 1) * m_pMapBaseValues->LINK_MAX_POINTS;
    TBufferPtr scratch(this);
    if (want == 0 || want > 0xFFFFFFFFu || !scratch.Allocate(size_t(want)))
        return false;
    const TReaderCustomization custom = LookupCustomization();
    TTileData tile;
    uint32 area = 0;
    if (!LookupTile(*this, tileId, custom, tile, area) || area == 0 || offset >= area)
        return false;
    const int32 read = ReadMapData(tileId, tile.m_RecordsOffset + offset, scratch.Get(), uint32(want), eMapDataLinks, custom,
                                   nullptr);
    if (read < 1)
        return false;
    const uint32 bytes = uint32(read) < area - offset ? uint32(read) : area - offset;
    TLinkRoutingDataEx route(this);
    TLinkAllDataEx all(this);
    if (!route.pElvSamples || !all.m_pPoints)
        return false;
    uint32 at = 0;
    for (uint32 k = 0; k <= followCount && at < bytes; ++k) {
        uint32 length = 0;
        if (!DecodeLinkRecord(*this, scratch.Get() + at, bytes - at, offset + at, tile, custom, route, all, length))
            return false;
        bool left = false;
        for (uint32 i = 0; i < count; ++i) {
            // A point answered by an earlier record is not touched again, so the first record that
            // contains it decides.
            if (elevations[i] == kLinkNoElevation)
                elevations[i] = InterpolateLinkElevation(points[i], all.m_pPoints, uint16(all.m_nNumPoints), route.unLength,
                                                         route.pElvSamples, route.unElvSampleCount);
            left = left || elevations[i] == kLinkNoElevation;
        }
        if (!left)
            return true;
        at += length;
    }
    return false;
}

bool CDBReader::GetElevationInLinkPoints(const TDrawLink& link, pz::vector<float>& elevations)
{
    uint16 count = 0;
    const pz::Vec2<int>* points = AllLinkPoints(link, count);
    // A link without points is passed with a count of 0, which leaves elevations empty.
    return GetElevationInLinkPoints(link.m_uiOffset, link.m_uiTileID, link.m_ucSlavesCount, points, points ? count : 0,
                                    elevations);
}

bool CDBReader::GetElevationInLinkPoint(const TDrawLink& link, const pz::Vec2<int>& point, float& elevation)
{
    return GetElevationInLinkPoint(link.m_uiOffset, link.m_uiTileID, link.m_ucSlavesCount, point, elevation);
}

// The index refers to the link's own points at m_pPoints, not to the complete list that
// AllLinkPoints returns.
bool CDBReader::GetElevationInLinkPoint(const TDrawLink& link, uint16 pointIndex, float& elevation)
{
    if (!link.m_pPoints || pointIndex >= link.m_uiNumPoints) {
        elevation = kLinkNoElevation;
        return false;
    }
    return GetElevationInLinkPoint(link, link.m_pPoints[pointIndex], elevation);
}

} // namespace DBReader
