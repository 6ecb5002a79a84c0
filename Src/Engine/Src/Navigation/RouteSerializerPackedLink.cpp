// The packed form of one route link (field 25 of a route link record):
//
//   next-element time, distance, flags [, restricted begin pair] [, restricted end pair]
//   UUID | turn cost | intermediate | F [| restricted modes (F 19)]
//   F 9 clear:  class | speed f32 | limit f32, or (F 22) n conditional entries
//               [region 3 bytes (F 7 clear)] [names (F 6 clear)] [surface (F 21)]
//               link time, distance, flags, pairs | type [| fill, outline (type 1, 2)]
//               top, left (zig-zag) | width, height | N | N points
//   F 9 set:    the rest is the first registered link of the UUID
//
// Plain varints except where noted; points are zig-zag differences from the previous point of
// the answer (F 20), with an altitude difference (F 2).
#include <Engine/Navigation/RouteSerializer.h>

#include <DBReader/LinkRoutingData.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBTools/DBTools.h>
#include <Routing/Description/RouteDescriptionImpl.h>
#include <Routing/Module/Coordinate.h>
#include <Routing/Module/RouteStateVector.h>

#include <cstring>

namespace {

// The conditional limits of one link: the plain limit and 30 conditional ones.
constexpr uint64 kMaxConditionalEntries = 31;
// An altitude that says none; the previous altitude after points without one.
constexpr int32 kNoAltitude = -32640;

enum : uint64 {
    kFNoUturn = 1ull << 0,
    kFDriveLeft = 1ull << 1,
    kFAltitudes = 1ull << 2,
    kFOneWay = 1ull << 3,
    kFInverse = 1ull << 4,
    kFRecalculation = 1ull << 5,
    kFPreviousNames = 1ull << 6,
    kFPreviousRegion = 1ull << 7,
    kFMultiLane = 1ull << 8,
    kFRepeated = 1ull << 9,
    kFJoined = 1ull << 10,
    kFIntersection = 1ull << 11,
    kFRestricted = 1ull << 12,
    kFMultiply = 1ull << 13,
    kFRamp = 1ull << 14,
    kFTunnel = 1ull << 15,
    kFBridge = 1ull << 16,
    kFTollway = 1ull << 17,
    kFCircular = 1ull << 18,
    kFRestrictedModes = 1ull << 19,
    kFPoints = 1ull << 20,
    kFSurface = 1ull << 21,
    kFConditional = 1ull << 22,
};

// Reads over the link buffer; every read fails once the bytes run out. The short reads are
// forced inline: called for every value of every point, the compiler would keep them as calls.
class TPackedReader {
public:
    TPackedReader(const uint8* data, unsigned long size) : m_p(data), m_end(data + size) {}

    __attribute__((always_inline)) bool VarInt(uint64& v)
    {
        // Most values of a link take one byte: that case stays small enough to inline.
        if (m_p != m_end && !(*m_p & 0x80)) {
            v = *m_p++;
            return true;
        }
        return LongVarInt(v);
    }
    bool LongVarInt(uint64& v)
    {
        v = 0;
        for (uint32 shift = 0; shift < 64; shift += 7) {
            if (m_p == m_end)
                return false;
            const uint8 b = *m_p++;
            v |= uint64(b & 0x7F) << shift;
            if (!(b & 0x80))
                return true;
        }
        return false;
    }
    template <class T> __attribute__((always_inline)) bool Cut(T& v)
    {
        uint64 wide;
        if (!VarInt(wide))
            return false;
        v = T(wide);
        return true;
    }
    __attribute__((always_inline)) bool ZigZag(int32& v)
    {
        uint32 n;
        if (!Cut(n))
            return false;
        v = int32((n >> 1) ^ (0u - (n & 1)));
        return true;
    }
    bool Float(float& v)
    {
        if (Left() < sizeof v)
            return false;
        std::memcpy(&v, m_p, sizeof v);
        m_p += sizeof v;
        return true;
    }
    bool Raw(char* out, unsigned long n)
    {
        if (Left() < n)
            return false;
        std::memcpy(out, m_p, n);
        m_p += n;
        return true;
    }
    // A 32-bit little-endian byte count, then UTF-8; length the UTF-16 units it gave.
    bool Text(pz::StringW& out, uint32& length)
    {
        length = 0;
        uint8 count[4];
        if (!Raw(reinterpret_cast<char*>(count), sizeof count))
            return false;
        const uint32 n = uint32(count[0]) | uint32(count[1]) << 8 | uint32(count[2]) << 16 | uint32(count[3]) << 24;
        if (Left() < n)
            return false;
        out.Empty();
        if (n) {
            out.SetString(reinterpret_cast<const char*>(m_p), n);
            length = out.GetLength();
        }
        m_p += n;
        return true;
    }
    unsigned long Left() const { return static_cast<unsigned long>(m_end - m_p); }

private:
    const uint8* m_p;
    const uint8* m_end;
};

// A text of known length: SetString, even with the length, scans the text for its end again.
bool CopyText(const pz::StringW& from, uint32 length, pz::StringW& to)
{
    if (!length) {
        to.Empty();
        return true;
    }
    if (!to.SetLength(length))
        return false;
    std::memcpy(to.GetPtr(), from.GetPtr(), length * sizeof(wchar));
    return true;
}

// The names of the link before into to, which keeps the room its strings have. The lengths the
// context holds spare each text its measuring; an absent spoken form (the usual case) takes no
// block. False when the heap refuses a text: a link must not lose its names unnoticed.
bool CopyLastNames(const CRouteSerializer::TDecodingContext& ctx, pz::vector<DBReader::TLinkName>& to)
{
    const pz::vector<DBReader::TLinkName>& from = ctx.m_lastNames;
    to.resize(from.size());
    if (to.size() != from.size())
        return false;
    for (std::size_t i = 0; i < from.size(); ++i) {
        const uint32 nameLength = ctx.m_lastNameLengths[2 * i], phonemeLength = ctx.m_lastNameLengths[2 * i + 1];
        DBReader::TLinkName& name = to[i];
        if (!CopyText(from[i].m_strName, nameLength, name.m_strName) ||
            !CopyText(from[i].m_strPhoneme, phonemeLength, name.m_strPhoneme))
            return false;
        name.m_uiKind = from[i].m_uiKind;
        name.m_ucPriority = from[i].m_ucPriority;
    }
    return true;
}

// A time-and-distance value: the unrestricted pair, flags, then the restricted pairs they name.
bool ReadTimeDistance(TPackedReader& r, CRDTimeDistance& td)
{
    td.m_bValid = true;
    uint32 flags;
    if (!r.Cut(td.m_nUnrestrictedTimeS) || !r.Cut(td.m_nUnrestrictedDistanceM) || !r.Cut(flags))
        return false;
    if ((flags & 1) && (!r.Cut(td.m_nRestrictedBeginTimeS) || !r.Cut(td.m_nRestrictedBeginDistanceM)))
        return false;
    if ((flags & 2) && (!r.Cut(td.m_nRestrictedEndTimeS) || !r.Cut(td.m_nRestrictedEndDistanceM)))
        return false;
    return true;
}

void ApplyFlags(uint64 f, CRDRouteLink& link)
{
    CRDRouteLinkAttributes& a = link.m_attributes;
    a.m_bNoUturn = (f & kFNoUturn) != 0;
    a.m_eDriveSide = (f & kFDriveLeft) ? IRDRouteLinkAttributes::eDriveRight : IRDRouteLinkAttributes::eDriveLeft;
    a.m_bOneWay = (f & kFOneWay) != 0;
    a.m_bMultiLane = (f & kFMultiLane) != 0;
    a.m_bJoinedLink = (f & kFJoined) != 0;
    a.m_bPartOfIntersection = (f & kFIntersection) != 0;
    a.m_bRestrictedAccess = (f & kFRestricted) != 0;
    a.m_bMultiply = (f & kFMultiply) != 0;
    a.m_bRamp = (f & kFRamp) != 0;
    a.m_bTunnel = (f & kFTunnel) != 0;
    a.m_bBridge = (f & kFBridge) != 0;
    a.m_bTollway = (f & kFTollway) != 0;
    a.m_bCircular = (f & kFCircular) != 0;
    link.m_inverse = (f & kFInverse) != 0;
    link.m_recalculationAllowed = (f & kFRecalculation) != 0;
}

// The conditional table of from, rebuilt entry by entry (its speeds round back to whole km/h).
void CopySpeedLimit(const CRDRouteLinkAttributes& from, CRDRouteLinkAttributes& to)
{
    const pz::vector<CRDRouteLinkAttributes::TConditionalSpeed>* table = from.GetConditionalSpeeds();
    if (!table || table->empty()) {
        to.SetSpeedLimitMS(from.GetSpeedLimitMS(pz::Time::PDateTime()), nullptr, 0);
        return;
    }
    DBReader::TLinkConditionalSpeeds entries[kMaxConditionalEntries] = {};
    uint32 count = 0;
    for (std::size_t i = 1; i < table->size() && count < kMaxConditionalEntries; ++i, ++count) {
        const CRDRouteLinkAttributes::TConditionalSpeed& e = (*table)[i];
        entries[count].nbDayMask = uint8(e.m_nDayMask);
        entries[count].unTimeStart = uint16(e.m_nStart);
        entries[count].unTimeEnd = uint16(e.m_nEnd);
        entries[count].nbSpeed = uint8(int32(e.m_nSpeed * 3.6 / 100.0 + 0.5));
    }
    to.SetSpeedLimitMS((*table)[0].m_nSpeed / 100.0, entries, count);
}

// Everything a repeated link takes over from the first link of its UUID.
bool CopyRegistered(const CRDRouteLink& from, CRDRouteLink& to)
{
    const CRDRouteLinkAttributes& fa = from.m_attributes;
    CRDRouteLinkAttributes& ta = to.m_attributes;
    ta.m_eClass = fa.m_eClass;
    ta.m_dSpeedMS = fa.m_dSpeedMS;
    CopySpeedLimit(fa, ta);
    ta.m_region = fa.m_region;
    ta.m_names = fa.m_names;
    ta.m_nSurfaceType = fa.m_nSurfaceType;
    to.m_timeDistance = from.m_timeDistance;
    to.m_linkType = from.m_linkType;
    to.m_envelope = from.m_envelope;
    to.m_geometryRaw.reserve(from.m_geometryRaw.size());
    for (const ICoordinate* point : from.m_geometryRaw) {
        CCoordinate* copy = new CCoordinate(*static_cast<const CCoordinate*>(point));
        if (!copy)
            return false;
        to.m_geometryRaw.push_back(copy);
    }
    return true;
}

// Elevation units per metre of the open map; 0 when there is no map to ask.
uint32 ElevationResolution(const TRouteStateVector* state)
{
    if (!state || !state->m_pDBTools || !state->m_pDBTools->GetReader())
        return 0;
    const DBReader::CMapBaseValues* values = state->m_pDBTools->GetReader()->MapBaseValues();
    return values ? values->ELEVATION_SCALE : 0;
}

} // namespace

bool CRouteSerializer::TSerializer::ReadPackedLink(CRDRouteLink& link)
{
    TDecodingContext& ctx = *m_pContext;
    pz::BinMem& buffer = ctx.m_linkBuffer;
    buffer.SeekStart();
    TPackedReader r(buffer.GetBuffer(), static_cast<unsigned long>(buffer.GetSize()));
    const unsigned long packedSize = r.Left();

    uint64 f = 0;
    if (!ReadTimeDistance(r, link.m_nextRouteElementTD) || !r.Cut(link.m_uuid) || !r.Cut(link.m_turnCost) ||
        !r.Cut(link.m_intermediate) || !r.VarInt(f))
        return false;
    CRDRouteLinkAttributes& a = link.m_attributes;
    a.m_nRestrictedAccess = 0;
    if ((f & kFRestrictedModes) && !r.Cut(a.m_nRestrictedAccess))
        return false;
    ApplyFlags(f, link);

    if (f & kFRepeated) {
        const CRDRouteLink* registered = ctx.m_linkRegister.Find(link.m_uuid);
        return registered && CopyRegistered(*registered, link);
    }

    uint8 roadClass;
    float speed;
    if (!r.Cut(roadClass) || !r.Float(speed))
        return false;
    a.m_eClass = IRDRouteLinkAttributes::EClass((uint32(a.m_eClass) & ~0xFFu) | roadClass);
    a.m_dSpeedMS = speed;
    if (f & kFConditional) {
        uint64 n;
        // No entry carries no plain limit; more than the table holds cannot be kept.
        if (!r.VarInt(n) || n == 0 || n > kMaxConditionalEntries)
            return false;
        DBReader::TLinkConditionalSpeeds entries[kMaxConditionalEntries] = {};
        for (uint64 i = 0; i < n; ++i) {
            DBReader::TLinkConditionalSpeeds& e = entries[i];
            if (!r.Cut(e.nbDayMask) || !r.Cut(e.unTimeStart) || !r.Cut(e.unTimeEnd) || !r.Cut(e.nbSpeed))
                return false;
        }
        a.SetSpeedLimitMS(entries[0].nbSpeed / 3.6, entries + 1, uint32(n - 1));
    } else {
        float limit;
        if (!r.Float(limit))
            return false;
        a.SetSpeedLimitMS(limit, nullptr, 0);
    }

    if (!(f & kFPreviousRegion)) {
        char region[4] = {};
        if (!r.Raw(region, 3))
            return false;
        ctx.m_lastRegion = region;
    }
    a.m_region = ctx.m_lastRegion.GetString();

    if (!(f & kFPreviousNames)) {
        uint64 count;
        if (!r.VarInt(count))
            return false;
        // A name takes ten bytes at least: a count the data cannot hold must not size a list.
        if (count > r.Left() / 10)
            return false;
        // The names of the link before are overwritten in place: their strings keep their room.
        ctx.m_lastNames.resize(std::size_t(count));
        ctx.m_lastNameLengths.resize(std::size_t(count) * 2);
        if (ctx.m_lastNames.size() != count || ctx.m_lastNameLengths.size() != count * 2)
            return false;
        for (std::size_t i = 0; i < count; ++i) {
            DBReader::TLinkName& name = ctx.m_lastNames[i];
            uint8 kind;
            if (!r.Text(name.m_strName, ctx.m_lastNameLengths[2 * i]) ||
                !r.Text(name.m_strPhoneme, ctx.m_lastNameLengths[2 * i + 1]) || !r.Cut(kind) ||
                !r.Cut(name.m_ucPriority))
                return false;
            name.m_uiKind = kind;
        }
    }
    if (!CopyLastNames(ctx, a.m_names))
        return false;

    if (f & kFSurface) {
        uint32 surface;
        if (!r.Cut(surface))
            return false;
        ctx.m_lastSurface = int32(surface);
    }
    a.m_nSurfaceType = uint32(ctx.m_lastSurface);

    uint8 type;
    if (!ReadTimeDistance(r, link.m_timeDistance) || !r.Cut(type))
        return false;
    link.m_linkType = (link.m_linkType & ~0xFFu) | type;
    if (type == 1 || type == 2) {
        int32 fill, outline;
        if (!r.ZigZag(fill) || !r.ZigZag(outline))
            return false;
        link.m_customFillColor = uint32(fill);
        link.m_customOutlineColor = uint32(outline);
    } else if (!ctx.m_linkRegister.Insert(link.m_uuid, &link)) {
        return false;
    }

    int32 top, left;
    uint32 width, height, count;
    if (!r.ZigZag(top) || !r.ZigZag(left) || !r.Cut(width) || !r.Cut(height) || !r.Cut(count))
        return false;
    link.m_envelope.left = left;
    link.m_envelope.top = top;
    link.m_envelope.right = int32(uint32(left) + width);
    link.m_envelope.bottom = int32(uint32(top) + height);
    // Points without differences read nothing, so only the packed size bounds their count.
    if (count > packedSize)
        return false;

    const bool altitudes = (f & kFAltitudes) != 0;
    const bool differences = (f & kFPoints) != 0;
    const uint32 resolution = altitudes ? ElevationResolution(m_pStateVector) : 0;
    link.m_geometryRaw.reserve(count);
    for (uint32 i = 0; i < count; ++i) {
        if (differences) {
            int32 dx, dy;
            if (!r.ZigZag(dx) || !r.ZigZag(dy))
                return false;
            ctx.m_prevPoint.x = int32(uint32(ctx.m_prevPoint.x) + uint32(dx));
            ctx.m_prevPoint.y = int32(uint32(ctx.m_prevPoint.y) + uint32(dy));
            if (altitudes) {
                int32 dz;
                if (!r.ZigZag(dz))
                    return false;
                ctx.m_prevAltitude = int32(uint32(ctx.m_prevAltitude) + uint32(dz));
            } else {
                ctx.m_prevAltitude = kNoAltitude;
            }
        }
        CCoordinate* point = new CCoordinate();
        if (!point)
            return false;
        link.m_geometryRaw.push_back(point);
        point->AssignN(ctx.m_prevPoint);
        // Without the map's resolution an altitude cannot be had in metres.
        if (altitudes && resolution)
            point->SetAltitude(double(ctx.m_prevAltitude) / resolution);
    }
    return true;
}
