// A route link filled from the map: the used part of the link's shape with altitudes, its names
// in shield order, class, flags, speed limit with the conditions of the driven direction, the
// access marks of the request, and its time and distance in the part of the record that the
// restriction puts them in. Stands alone in its object so that a test program's doubles of
// IRDRouteLink::Assign can take its place at link time.
#include <Routing/Description/RouteDescriptionImpl.h>

#include <DBReader/LinkDataHolders.h>
#include <DBReader/LinkRoutingData.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBTools/CountryData.h>
#include <DBTools/DBTools.h>
#include <DBTools/FixedSizeIso.h>
#include <DBTools/HelperFunctions.h>
#include <DBTools/WGS84Utils.h>
#include <Platform/Math/EnvelopeBuilder.h>
#include <Platform/Math/Math.h>
#include <Platform/Utils/System.h>
#include <Routing/Description/LinkDD.h>
#include <Routing/Helpers/RoutingHelpers.h>
#include <Routing/Module/RCLink.h>
#include <Routing/Module/RoutePreferencesData.h>

#include "RDRouteLinkClip.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Draw-data attribute flags.
constexpr uint32 kCircular = 1u << 0, kRamp = 1u << 1, kMultiLane = 1u << 2, kJoined3 = 1u << 3, kJoined4 = 1u << 4,
                 kMultiply = 1u << 5, kOneWay11 = 1u << 11, kOneWay12 = 1u << 12, kTunnel = 1u << 14,
                 kBridge = 1u << 18;
// Routing-record flags.
constexpr uint32 kToll = 1u << 12, kFerry = 1u << 13, kMotorway = 1u << 14;
// Restriction word: the kinds present, and where the restricted stretch lies.
constexpr uint16 kRestrictionKinds = 0x7000, kRestrictionAtBegin = 0x10;
// Either of these two bits in a link's access word lets RestrictionWord exempt an emergency
// vehicle from the restricted marks.
constexpr uint32 kEmergencyMarkers = 0x30000000;
// The draw type that class 30 (none) maps back to: its default speed stands in for draw types
// beyond the table.
constexpr uint8 kFallbackDrawType = 5;
constexpr uint16 kDrawReadMask = 0x147F;

uint32 RoundToUnsigned(double v) { return v <= 0.0 ? 0u : uint32(rdclip::RoundHalfAway(v)); }

// The altitude at w metres from the link's digitised start, from samples every step metres.
float AltitudeAt(double w, uint32 length, uint32 step, const float* h, uint32 count)
{
    // The caller must pass at least one sample. The running distance is a sum of point distances,
    // so it can end slightly below 0 or above length; this test and the next catch both ends.
    if (w < 1.0 || count == 1)
        return h[0];
    if (w >= double(length))
        return h[count - 1];
    // A map without a step would divide by zero: the first sample holds the whole link.
    if (step == 0)
        return h[0];
    const uint32 at = uint32(w);
    const uint32 i = at / step;
    const uint32 base = i * step;
    // The last interval is shorter when length is no multiple of step: with length 250 and step
    // 100, w = 220 gives i = 2, base = 200 and span = 50.
    const uint32 span = base + step > length ? length - base : step;
    // Past the last pair of samples the last one holds, which keeps h[i + 1] below inside the
    // array.
    if (span == 0 || i >= count - 1)
        return h[std::min(i, count - 1)];
    // Linear between two samples. In the case of w = 220 above, h[2] weighs (200 - 220 + 50) / 50
    // = 0.6 and h[3] weighs 20 / 50 = 0.4.
    return (float(base) - float(w) + float(span)) * h[i] / float(span) + float(at % step) * h[i + 1] / float(span);
}

// The restriction word of a calculation link for the request; 0 when nothing applies.
uint16 RestrictionWord(uint16 w, const IRoutePreferencesData* preferences, uint32 access, uint32 routing)
{
    // A word without any of the kinds is handed back as it came, its low bits included.
    if ((w & kRestrictionKinds) == 0)
        return w;
    if (!preferences)
        return 0;
    // Indexed by transport mode: kA holds the access bit that marks a link restricted for the
    // mode, kB the bit that closes it. Modes 2 and 3 have no closing bit, and a mode outside 0 to
    // 3 gets neither, which leaves the avoided road kinds as its only test.
    static const uint32 kA[4] = {512, 128, 8, 32}, kB[4] = {1024, 256, 0, 0};
    const int mode = preferences->GetTransportMode();
    const uint32 a = mode >= 0 && mode < 4 ? kA[mode] : 0, b = mode >= 0 && mode < 4 ? kB[mode] : 0;
    uint32 avoid = 0;
    if (preferences->GetAvoidMotorways())
        avoid |= kMotorway;
    if (preferences->GetAvoidTollRoads())
        avoid |= kToll;
    if (preferences->GetAvoidFerries())
        avoid |= kFerry;
    // The exemption needs both the emergency mode and a marker on the link. It lifts the
    // restricted marks only; ERANoAccess and ERAAvoided still apply.
    const uint32 exempt = preferences->GetEmergencyVehicleMode() ? access & kEmergencyMarkers : 0;
    uint16 flags = (avoid & routing) ? IRDRouteLinkAttributes::ERAAvoided : 0;
    if (access & b)
        flags |= IRDRouteLinkAttributes::ERANoAccess;
    // Bit 0x08 is the one kA gives mode 2, so a restricted link in that mode gets
    // ERARestrictedFoot.
    if (exempt == 0 && (access & a))
        flags |= (access & 0x08) ? IRDRouteLinkAttributes::ERARestrictedFoot : IRDRouteLinkAttributes::ERARestrictedMode;
    if (flags == 0)
        return 0;
    // Any mark also gets one of the two positions, and Assign books the link's time and distance
    // by it. A word of 0x1010 has a kind and the begin bit, so it yields ERARouteBegin.
    return flags | ((w & kRestrictionAtBegin) ? IRDRouteLinkAttributes::ERARouteBegin : IRDRouteLinkAttributes::ERARouteEnd);
}

// Route numbers of important roads first, plain names (255) last.
void RankNames(pz::vector<DBReader::TLinkName>& names, const DBReader::CDBReader* reader, uint16 countryId)
{
    // Without a reader the country is the unknown one, and the ranking still runs.
    const TIso3 country(reader ? reader->GetCountryISOById(countryId) : TIso3::kUnknownId);
    for (DBReader::TLinkName& name : names) {
        if (name.m_uiKind == 0) {
            name.m_ucPriority = 255;
            continue;
        }
        const CCountryData::Shield shield = CCountryDataResource::GetShieldForCountry(country, int(name.m_uiKind));
        // Without a valid shield the low byte of the kind serves as the rank.
        name.m_ucPriority = shield.IsValid() ? uint8(shield.GetRoutePriority()) : uint8(name.m_uiKind & 0xFF);
    }
    // A stable sort keeps names of equal rank in the map's order.
    std::stable_sort(names.begin(), names.end(), [](const DBReader::TLinkName& a, const DBReader::TLinkName& b) {
        return DBReader::TLinkName::SortNames(a, b) != 0;
    });
}

} // namespace

// Loads the draw and routing records, then fills the link step by step. The target must be a
// CRDRouteLink, since the cast is unchecked. Each failing return comes before the first field is
// written, so a failed call leaves the link as Reset made it.
bool IRDRouteLink::Assign(IRDRouteLink& target, CDBTools* tools, CLinkDD* drawData, uint64 linkId, double startPercent,
                          double endPercent, const IRCLink* calculationLink, IRoutePreferencesData* preferences)
{
    CRDRouteLink& link = static_cast<CRDRouteLink&>(target);
    link.Reset();
    if (linkId == ~uint64(0) || !tools)
        return false;

    // The id carries the tile in its upper 32 bits and the record in its lower: 0x0000000500000007
    // is record 7 of tile 5. All bits set means no link.
    const uint32 record = uint32(linkId), tile = uint32(linkId >> 32);
    // Owns the record only when the caller passes no drawData; otherwise draw points into
    // drawData, which must not load another link while this function runs.
    std::unique_ptr<DBReader::TLinkAllDataEx> own;
    const DBReader::TLinkAllData* draw = nullptr;
    if (drawData) {
        if (!drawData->LoadDD(record, tile, false))
            return false;
        draw = &drawData->m_current;
    } else {
        own = std::make_unique<DBReader::TLinkAllDataEx>(tools->GetReaderPtr());
        if (!tools->GetLinkDrawData(record, own.get(), tile, kDrawReadMask))
            return false;
        draw = own.get();
    }
    DBReader::TLinkRoutingDataEx routing(tools->GetReaderPtr());
    if (!tools->ReadLinkRouteData(&routing, int64(linkId)) || !DBReader::HasRoutingData(routing))
        return false;

    link.m_uuid = linkId;
    bool inverse;
    if (calculationLink) {
        link.m_linkType = 0;
        inverse = calculationLink->GetInverse();
    } else {
        link.m_linkType = 3;
        // Without a calculation link the order of the percentages gives the direction: 80 to 20 is
        // inverse, equal values are forward.
        inverse = endPercent < startPercent;
    }
    link.m_inverse = inverse;

    CRDRouteLinkAttributes& attributes = link.m_attributes;
    attributes.m_region = pz::StringA(draw->m_strAdminName).GetPtr();
    // The decoded record holds no drive-side marker: right-hand traffic.
    attributes.m_eDriveSide = CRDRouteLinkAttributes::eDriveRight;

    const uint32 length = routing.unLength;
    const int32 n = draw->m_pPoints ? draw->m_nNumPoints : 0;
    CWGS84Utils* utils = const_cast<CWGS84Utils*>(&tools->GetWGS84Utils());
    const rdclip::TLinkClip clip = rdclip::Cut(utils, draw->m_pPoints, n, length, startPercent, endPercent, inverse);
    // Starts at the cut, not at 0: on a 200 m link, 25 percent forward starts at 50, and a whole
    // inverse link starts at 200.
    double w = clip.w;

    // A result detail of 1 asks for the envelope alone: points go into box, and neither
    // coordinates nor names are stored. Missing preferences count as detailed.
    const bool detailed = !preferences || preferences->GetResultDetails() != 1;
    const uint32 step = tools->GetReader() && tools->GetReader()->MapBaseValues()
                            ? tools->GetReader()->MapBaseValues()->ELEVATION_STEP
                            : 0;
    // A record without samples gives its points no altitude rather than reading past nothing.
    const bool hasSamples = routing.pElvSamples && routing.unElvSampleCount > 0;
    pz::EnvelopeBuilder<int> box;
    bool havePrevious = false;
    pz::Vec2<int> previous;
    rdclip::Walk(draw->m_pPoints, n, inverse, clip, [&](const pz::Vec2<int>& point) {
        if (!detailed) {
            box.Add(point);
            return;
        }
        if (havePrevious) {
            const double d = double(CWGS84Utils::GetDistMFromWGS84(previous, point));
            // Samples are ordered from the digitised start, so w falls when the link is driven
            // against it.
            w += inverse ? -d : d;
        }
        previous = point;
        havePrevious = true;
        CCoordinate* coordinate = new CCoordinate;
        coordinate->SetLatitude(double(point.y) / RoutingHelpers::kUnitsPerDegree);
        coordinate->SetLongitude(double(point.x) / RoutingHelpers::kUnitsPerDegree);
        if (hasSamples)
            coordinate->SetAltitude(AltitudeAt(w, length, step, routing.pElvSamples, routing.unElvSampleCount));
        link.m_geometryRaw.push_back(coordinate);
    });

    if (detailed) {
        attributes.m_names = draw->m_vecNames;
        RankNames(attributes.m_names, tools->GetReader(), draw->m_unCountryId);
    }
    attributes.SetClassFromLegacy(draw->m_ucDrawType);

    const uint32 f = draw->m_uiComposedAttr, r = routing.unAttributes;
    attributes.m_bMultiply = (f & kMultiply) != 0;
    attributes.m_bMultiLane = (f & kMultiLane) != 0;
    attributes.m_bRamp = (f & kRamp) != 0;
    attributes.m_bTunnel = (f & kTunnel) != 0;
    attributes.m_bBridge = (f & kBridge) != 0;
    attributes.m_bTollway = (r & kToll) != 0;
    attributes.m_bOneWay = (f & (kOneWay11 | kOneWay12)) != 0;
    attributes.m_bCircular = (f & kCircular) != 0;
    // Circular together with kJoined3 is not a joined link, even with kJoined4 set; otherwise any
    // one of the three is enough. So 0x01 and 0x10 give true, 0x09 and 0x19 false.
    attributes.m_bJoinedLink = (f & (kCircular | kJoined3)) == (kCircular | kJoined3)
                                   ? false
                                   : (f & (kCircular | kJoined3 | kJoined4)) != 0;
    // The decoded record holds no no-U-turn markers: none is set.
    attributes.m_bNoUturn = false;

    // Matches the bits of a condition's qualifier: 1 along the digitised direction, 2 against it,
    // so a qualifier of 3 applies to both.
    const uint8 direction = inverse ? 2 : 1;
    DBReader::TLinkConditionalSpeeds conditions[DBReader::kLinkMaxCondSpeeds];
    uint32 conditionCount = 0;
    // Capped at the size of conditions, so that a larger count in the record cannot write past the
    // array.
    const uint32 available = std::min<uint32>(draw->m_ucCondSpeedsCount, DBReader::kLinkMaxCondSpeeds);
    for (uint32 i = 0; i < available; ++i)
        if (draw->m_arrCondSpeeds[i].nbQualifier & direction)
            conditions[conditionCount++] = draw->m_arrCondSpeeds[i];
    const uint8 limit = inverse ? draw->m_ucSpeed1 : draw->m_ucSpeed0;
    // 0 and 255 set no limit and drop the conditions too, which leaves the -1.0 from Reset. A
    // limit of 50 km/h is passed on as 13.89 m/s.
    if (limit >= 1 && limit <= 254)
        attributes.SetSpeedLimitMS(double(limit) / 3.6, conditions, conditionCount);

    CRDTimeDistance td(true);
    if (calculationLink) {
        // Null when the calculation link is of another type; the uses of rc below test for that
        // and fall back to plain defaults.
        const CRCLink* rc = dynamic_cast<const CRCLink*>(calculationLink);
        link.m_turnCost = calculationLink->GetTurnCost();
        const bool junction = rc && rc->m_bInsideJunction;
        if (rc)
            link.m_intermediate = rc->m_nIntermediateTurns;
        // Has to come before the next test, because a link inside a junction must not allow
        // recalculation either.
        if (junction)
            attributes.m_bJoinedLink = true;
        if (attributes.m_bJoinedLink)
            link.m_recalculationAllowed = false;
        else
            link.m_recalculationAllowed = !rc || !rc->m_pAbstractGeometries || rc->m_pAbstractGeometries->empty();
        attributes.m_bPartOfIntersection = junction;
        attributes.m_bRestrictedAccess = rc && (rc->m_nRestrictedAccess & 1);
        attributes.m_nRestrictedAccess =
            RestrictionWord(rc ? rc->m_nAccessFlags : uint16(0), preferences, draw->m_uiComposedAttrEx, r);
        const double speed = calculationLink->GetSpeedMS();
        attributes.m_dSpeedMS = speed;
        const uint32 distance = calculationLink->GetLengthM();
        // A speed of 0 gives a time of 0 instead of a division by zero; 1000 m at 12.5 m/s gives
        // 80 s.
        const uint32 time = speed > 0.0 ? RoundToUnsigned(double(distance) / speed) : 0;
        const uint16 word = attributes.m_nRestrictedAccess;
        // Time and distance go into the same part of the record. Begin is tested first, so it wins
        // if a word carries both positions.
        const CRDTimeDistance::ETDSTypeSet part = (word & IRDRouteLinkAttributes::ERARouteBegin)
                                                      ? CRDTimeDistance::ETDSRestrictedBegin
                                                  : (word & IRDRouteLinkAttributes::ERARouteEnd)
                                                      ? CRDTimeDistance::ETDSRestrictedEnd
                                                      : CRDTimeDistance::ETDSUnrestricted;
        td.SetTimeS(time, part);
        td.SetDistanceM(distance, part);
    } else {
        // Without a calculation link the speed comes from the draw type's default in km/h, and the
        // length is measured along the stored shape, which already ends at the cut points.
        uint8 drawType = draw->m_ucDrawType;
        if (drawType >= sizeof(DBReader::kSpeedLimitForDrawType) / sizeof(DBReader::kSpeedLimitForDrawType[0])) {
            pz::System::Assert(false,
                               "pLinkAllData->nbLinkDrawType < (sizeof(DBReader::kSpeedLimitForDrawType) / "
                               "sizeof(DBReader::kSpeedLimitForDrawType[0]))",
                               PZ_FUNC_NAME, __FILE__, __LINE__);
            // Must stay inside the table, as it is the index used next when the assertion lets the
            // program go on.
            drawType = kFallbackDrawType;
        }
        const double speed = double(DBReader::kSpeedLimitForDrawType[drawType]) / 3.6;
        attributes.m_dSpeedMS = speed;
        double total = 0.0;
        const pz::vector<ICoordinate*>& shape = link.m_geometryRaw;
        for (size_t i = 0; i < shape.size(); ++i) {
            box.Add(shape[i]->Vec2iN());
            if (i) {
                double d = 0.0;
                pz::Math<double>::GetDistWGS84(shape[i - 1]->Vec2d(), shape[i]->Vec2d(), d);
                total += d;
            }
        }
        // The time uses the unrounded total, so rounding happens once: 500 m at 50 km/h gives 36
        // s.
        td.SetTimeS(speed > 0.0 ? RoundToUnsigned(total / speed) : 0, CRDTimeDistance::ETDSUnrestricted);
        td.SetDistanceM(RoundToUnsigned(total), CRDTimeDistance::ETDSUnrestricted);
    }
    link.m_envelope = box.Get();
    link.m_envelope.Normalize();
    td.m_bValid = true;
    link.m_timeDistance = td;
    return true;
}
