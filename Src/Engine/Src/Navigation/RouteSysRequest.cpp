// The online route request: the whole request as one group-framed message of the struct codec,
// with the recalculation, route-links and track blocks, posted to the routing service.
#include <Engine/Navigation/RouteSys.h>

#include "RouteSysRequestParams.h"

#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/SdkSettingsImpl.h>
#include <Engine/ApiImpl/TrafficImpl.h>
#include <Engine/MapOverlay/TrafficDownloader.h>
#include <Engine/MapOverlay/TrafficManager.h>
#include <Engine/Navigation/NavigationSys.h>
#include <Engine/SDK/SDKHttp.h>

#include <DBReader/MapDBReader.h>
#include <DBTools/DBTools.h>
#include <Platform/Compression/ZCompressor.h>
#include <Platform/IO/MemStream.h>
#include <Platform/IO/VarInt.h>
#include <Platform/Serialization/StructEncoder.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RoutePreferencesModule.h>
#include <Routing/Module/RouteWaypoint.h>
#include <Routing/RouteDescription.h>
#include <Routing/RoutingParams.h>
#include <Traffic/UserRoadblocks.h>

#include <cmath>
#include <string>

namespace {

constexpr uint32 kProtocolVersion = 4;
// Recalculation block format 1 in the top four bits.
constexpr uint16 kRecalculationFormat = 0x1000;
// RouteRequest's answers and the request's.
constexpr int kQueued = 0;
constexpr int kNoServiceAddress = -24;
constexpr int kRequestFailed = 5;
constexpr int kRequestNoAddress = 17;
// Waypoint custom flags the request reads.
constexpr uint32 kFlagNotSent = 8;
constexpr uint32 kFlag16 = 16;
constexpr uint32 kFlag32 = 32;

// Writes a base-128 varint, lowest seven bits first, with the top bit set on each byte that has a
// successor. 300 becomes AC 02, and 0 still takes one byte, because the last push runs
// unconditionally.
void PutVarint(std::string& out, uint64 v)
{
    while (v >= 0x80) {
        out.push_back(char(uint8(v) | 0x80));
        v >>= 7;
    }
    out.push_back(char(uint8(v)));
}

// Shifting the bytes out one at a time fixes the order as lowest byte first whatever the host's
// own order is: 0x12345678 goes out as 78 56 34 12.
void PutLE32(std::string& out, uint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char(uint8(v >> (8 * i))));
}

// Replaces the stream's contents by their raw deflate at zlib's level 9.
bool Deflate(const std::string& plain, pz::BinMem& stream)
{
    // The stream is emptied and rewound first, so nothing from an earlier use stays in front of or
    // behind the new data.
    if (!stream.SetSize(0) || !stream.SeekStart())
        return false;
    // Empty input leaves the stream at zero bytes and counts as success. The compressor is never
    // run, so no deflate end block appears for an empty list.
    if (plain.empty())
        return true;
    pz::ZCompressor compressor;
    if (!compressor.Init(pz::Zip::eLevelBest, false))
        return false;
    return compressor.Compress(plain.data(), uint32(plain.size()), stream, true);
}

// Latitude low, longitude high.
uint64 PackCoordinate(const pz::Vec2<int>& p) { return uint64(uint32(p.y)) | (uint64(uint32(p.x)) << 32); }

// An envelope's corner packed as a coordinate: (left, top) first, (right, bottom) second.
unsigned long FirstCorner(const pz::Envelope<int>& e) { return PackCoordinate(pz::Vec2<int>(e.left, e.top)); }
unsigned long SecondCorner(const pz::Envelope<int>& e) { return PackCoordinate(pz::Vec2<int>(e.right, e.bottom)); }

// Returns an empty pointer when there is no traffic object, so the caller has to test the result.
// Holding the shared pointer keeps the overlay alive while the request is built from it.
pz::shared_ptr<CTrafficManager> TrafficOverlay()
{
    const qorImpl::CTraffic* traffic = qorImpl::SDK::GetTraffic();
    return traffic ? traffic->GetTrafficOverlay() : pz::shared_ptr<CTrafficManager>();
}

CNavigationSys* Navigation()
{
    qorImpl::CNavigationService* service = qorImpl::SDK::GetNavigationService();
    return service ? service->GetNavigationSys() : nullptr;
}

// The avoid-traffic profile around the request's reference position.
bool EncodeAvoidTrafficProfile(pz::StructEncoder& message, const pz::Vec2<int>& reference)
{
    const CTrafficParamsEx& params = CTrafficParamsEx::Instance();
    const CTrafficParams::TAvoidTrafficProfile& profile = *params.GetAvoidTrafficProfile();
    // The nested encoder gets no stream of its own. It is tied to the message through its parent
    // and field number, which must both be set before begin().
    pz::StructEncoder out((pz::shared_ptr<pz::Stream>()));
    out.m_parent = &message;
    out.m_field = 33;
    // The pairs ending in + 5 are begin and end pointers, so fields 3, 4, 7, 8 and 9 each carry
    // five values. If the profile's arrays change length, these ends must change with them. The
    // chain stops at the first failed write and returns false.
    return out.begin() && out.encode(1, int(reference.x)) && out.encode(2, int(reference.y)) &&
           out.encode(3, profile.m_enterPenaltyS, profile.m_enterPenaltyS + 5) &&
           out.encode(4, profile.m_trafficSpeedWeight, profile.m_trafficSpeedWeight + 5) &&
           out.encode(5, params.GetUpdateRadius()) && out.encode(6, profile.m_proportionalPenalty) &&
           out.encode(7, profile.m_minDetourLenM, profile.m_minDetourLenM + 5) &&
           out.encode(8, profile.m_minDetourTimeGainS, profile.m_minDetourTimeGainS + 5) &&
           out.encode(9, profile.m_detourMaxTravelTimeFactor, profile.m_detourMaxTravelTimeFactor + 5) && out.end();
}

// The user's roadblocks for the mode; no roadblocks object is the form of none held.
bool EncodeUserRoadblocks(pz::BinMem& out, uint32 mode)
{
    qorImpl::CNavigationService* service = qorImpl::SDK::GetNavigationService();
    const CUserRoadblocks* roadblocks = service ? service->GetUserRoadblocks() : nullptr;
    if (roadblocks)
        return roadblocks->Serialize(out, mode);
    // A missing service or roadblocks object still yields one zero byte, so the field built from
    // this stream is never left empty in that case.
    return out.Write(static_cast<unsigned char>(0));
}

} // namespace

// The values are written back to back with no keys, so their order and widths are the format: the
// 16-bit format word, two direction bytes, the two start match values, end position, end heading,
// then the two link ids. Moving a line or changing a member's type changes what the reader gets.
// SendRouteRequest only uses this for a nonzero update mode.
bool CRouteSys::EncodeRoutingInfo(pz::Stream& stream) const
{
    const TRoutingInfo& info = m_routingInfo;
    return stream.Write(kRecalculationFormat) && stream.Write(static_cast<signed char>(info.m_departureDirection)) &&
           stream.Write(static_cast<signed char>(info.m_destinationDirection)) &&
           stream.Write(info.nfMatchPositionOnLinkStart) && stream.Write(info.nfMatchHeadingOnLinkStart) &&
           stream.Write(info.m_endPosition) && stream.Write(info.m_endHeading) &&
           stream.Write(static_cast<unsigned long>(uint64(info.m_startLink))) &&
           stream.Write(static_cast<unsigned long>(uint64(info.m_endLink)));
}

// Writes the base route's links as a compressed list of differences. Each link gives one varint
// for its low id word and flags, and a second one when its tile changes. With no base route,
// description or segments the list stays empty, which is still a success.
bool CRouteSys::EncodeRouteLinks(pz::BinMem& stream) const
{
    std::string plain;
    const pz::shared_ptr<IBaseRoute> base = GetBaseRoute();
    const IRouteDescription* description = base ? base->GetDescription() : nullptr;
    bool anyRecalculation = false;
    if (description && !description->GetSegments().empty()) {
        const IRDIterRLEx first = description->beginRLEx(0, 1, 0);
        const IRDIterRLEx end = description->endRLEx(0);
        IRDIterRLEx it = first;
        // A skip count of -1 means the list starts at the first link. Otherwise that many links
        // are passed over, and a count that reaches the end falls back to the first link instead
        // of producing an empty list.
        if (m_routingInfo.m_startLinkSkipCount != -1) {
            for (int32 n = 0; n < m_routingInfo.m_startLinkSkipCount && it != end; ++n)
                ++it;
            if (it == end)
                it = first;
        }
        // Direction 0 switches the stop test off, so the list then runs to the end of the route.
        const uint8 stopDirection = m_routingInfo.m_destinationDirection;
        const uint64 stopLink = uint64(m_routingInfo.m_endLink);
        uint32 previous = 0;
        uint32 previousTile = 0;
        for (; it != end; ++it) {
            const uint64 id = it->GetUUID();
            const uint32 low = uint32(id);
            const uint32 tile = uint32(id >> 32);
            // The high id word is sent only when it differs from the previous link's. Since
            // previousTile starts at 0, a first link whose high word is 0 is not marked as a new
            // tile.
            const bool newTile = tile != previousTile;
            const bool recalculation = it->GetRecalculationAllowed();
            const bool inverse = it->GetInverse();
            anyRecalculation = anyRecalculation || recalculation;
            // The top three bits of the low word are dropped; the service decodes it so.
            const uint32 v = (low << 3) | (newTile ? 1u : 0u) | (recalculation ? 2u : 0u) | (inverse ? 4u : 0u);
            // The difference is taken in unsigned arithmetic, so it wraps instead of overflowing,
            // and zigzag keeps small negative steps short. For low word 100 in a new tile, v is
            // 801, zigzag gives 1602 and the bytes are C2 0C. If the next link is 101 in the same
            // tile with recalculation allowed, v is 810, the step is 9 and the byte is 12 in hex.
            PutVarint(plain, pz::ZigZagEncode<int32>(int32(v - previous)));
            if (newTile) {
                PutVarint(plain, pz::ZigZagEncode<int32>(int32(tile - previousTile)));
                previousTile = tile;
            }
            previous = v;
            // Tested after the link is written, so the stop link is itself part of the list.
            // Direction 2 matches the inverse link and any other nonzero direction the forward
            // one, so passing the same link the other way does not end the list.
            if (stopDirection != 0 && id == stopLink && (stopDirection == 2) == inverse)
                break;
        }
    }
    // If none of the links written allows recalculation, the whole list is dropped and the stream
    // ends up empty.
    if (!anyRecalculation)
        plain.clear();
    return Deflate(plain, stream);
}

// Layout before compression: point count, points, control point count, control indexes, then
// elevations. The counts and the first entry of the first two lists are fixed 32-bit words, and
// the rest are varint differences. Without a track nothing is written, not even a count.
bool CRouteSys::EncodeRouteTrack(pz::BinMem& stream) const
{
    std::string plain;
    const IRoutePreferencesData* data = m_prefModule ? &m_prefModule->data() : nullptr;
    const TRouteTrackPoints* track = data ? data->GetTrack() : nullptr;
    const TRouteIndexList* controls = data ? data->GetTrackCtrlPts() : nullptr;
    const TRouteElevations* elevations = data ? data->GetTrackElevs() : nullptr;
    if (track) {
        // An empty list is its count 0 alone.
        PutLE32(plain, uint32(track->size()));
        if (!track->empty()) {
            PutLE32(plain, uint32((*track)[0].x));
            PutLE32(plain, uint32((*track)[0].y));
            for (size_t i = 1; i < track->size(); ++i) {
                // Both coordinates are made unsigned before subtracting, since the signed
                // difference of two far apart values could overflow. The wrapped result converts
                // back to the right signed step, so x going from 500 to 497 is sent as -3, zigzag
                // 5.
                PutVarint(plain, pz::ZigZagEncode<int32>(int32(uint32((*track)[i].x) - uint32((*track)[i - 1].x))));
                PutVarint(plain, pz::ZigZagEncode<int32>(int32(uint32((*track)[i].y) - uint32((*track)[i - 1].y))));
            }
        }
        // A missing control list is written the same way as an empty one, as count 0, so the count
        // is present whenever there is a track.
        const size_t controlCount = controls ? controls->size() : 0;
        PutLE32(plain, uint32(controlCount));
        if (controlCount) {
            PutLE32(plain, (*controls)[0]);
            // These steps are plain varints without zigzag, so short output relies on ascending
            // indexes: 3 then 10 sends 7 in one byte, while a step down wraps to a large number of
            // up to five bytes.
            for (size_t i = 1; i < controlCount; ++i)
                PutVarint(plain, uint32((*controls)[i] - (*controls)[i - 1]));
        }
        // Elevations come last and carry no count of their own, so nothing can be appended after
        // them without changing the format.
        if (elevations) {
            for (size_t i = 0; i < elevations->size(); ++i) {
                const float step = i == 0 ? (*elevations)[0] : (*elevations)[i] - (*elevations)[i - 1];
                // Steps are sent in hundredths, cut toward zero. Elevations 12.5 and 13.25 give
                // 1250 and 75, which zigzag turns into 2500 and 150.
                PutVarint(plain, pz::ZigZagEncode<int32>(int32(std::trunc(step * 100.0f))));
            }
        }
    }
    return Deflate(plain, stream);
}

// Hands out a reference to one function object shared by all route systems, created empty on the
// first call. Once it is set, SendRouteRequest passes the finished body to it instead of to the
// HTTP engine and reads its result by the same codes.
std::function<int(const pz::shared_ptr<pz::BinMem>&)>& CRouteSys::RequestSeam()
{
    static std::function<int(const pz::shared_ptr<pz::BinMem>&)> seam;
    return seam;
}

// shared_from_this() requires that this object is already owned by a shared pointer; the same
// holds for sending.
void CRouteSys::CancelRouteRequest() { CSDKHttpEngine::CancelRouteRequest(shared_from_this()); }

// Builds the whole message in memory and posts it only if every step worked. Results of the encode
// calls gather in ok, so after one failure the later ones are skipped and the check near the end
// returns 5. Returns 0 when queued, 17 when the service has no address and 5 for other failures.
// An early return simply drops the body.
int CRouteSys::SendRouteRequest()
{
    // Runs before preferences, waypoints and routing info are read, so the message reflects the
    // state it leaves behind.
    Preprocess();
    const qorImpl::CRoutePreferences& p = m_preferences;
    const qorImpl::CSdkSettings* settings = qorImpl::SDK::GetSettings();
    const int unitSystem = settings ? int(settings->GetUnitSystem()) : 0;
    const IRoutePreferencesData* data = m_prefModule ? &m_prefModule->data() : nullptr;
    const pz::shared_ptr<IBaseRoute> base = GetBaseRoute();
    // Zero marks a fresh request. Any other value adds the position (6), the recalculation block
    // (12) and, for result type 0, the link list (35), and switches waypoints to their on-link
    // coordinates.
    const uint32 navigationKind = uint32(m_routingInfo.m_updateMode);
    const uint32 routeType = uint32(p.GetRouteType());
    const uint32 mode = uint32(p.GetTransportMode());
    const uint32 avoidTraffic = uint32(p.GetAvoidTraffic());

    const pz::shared_ptr<pz::BinMem> body = pz::make_shared<pz::BinMem>();
    if (!body)
        return kRequestFailed;
    pz::StructEncoder message(body);
    bool ok = message.begin();

    // The shared pointer must stay in scope while the raw reader taken from it is used. Without a
    // reader the map version is sent as 0.
    const pz::shared_ptr<CDBTools> tools = GetDBReader();
    DBReader::CDBReader* reader = tools ? tools->GetReader() : nullptr;
    ok = ok && message.encode(2, uint32(reader ? reader->GetMapVer() : 0));

    // Bit 0 takes the low bit of the route type and bits 1 to 3 the transport mode, so type 1 with
    // mode 2 gives 1 | 4 = 5. The route type's second bit goes separately to bit 14, and
    // avoid-traffic is split likewise over bits 10 and 15.
    uint64 flags = (routeType & 1u) | (uint64(mode & 7u) << 1);
    flags |= uint64(p.GetAvoidMotorways()) << 4 | uint64(p.GetAvoidTollRoads()) << 5 | uint64(p.GetAvoidFerries()) << 6;
    // Unit system 1 sets bit 7 alone (128), 2 sets bits 7 and 8 (384), and any other value sets
    // neither.
    flags |= uint64(unitSystem == 1 || unitSystem == 2) << 7 | uint64(unitSystem == 2) << 8;
    flags |= uint64(p.GetAvoidTurnAroundInstruction()) << 9 | uint64(avoidTraffic & 1u) << 10;
    flags |= uint64(p.GetAvoidUnpavedRoads()) << 11 | uint64(p.GetAvoidCarpoolLanes()) << 12;
    flags |= uint64(p.GetBuildTerrainProfile()) << 13 | uint64((routeType >> 1) & 1u) << 14;
    flags |= uint64((avoidTraffic >> 1) & 1u) << 15 | uint64(p.GetIgnoreRestrictionsOverTrack()) << 16;
    // Bit 18 is set in every request. Bit 19 is inverted: it is set when accurate track matching
    // is off.
    flags |= uint64(p.GetEmergencyVehicleMode()) << 17 | uint64(1) << 18 | uint64(!p.GetAccurateTrackMatch()) << 19;
    ok = ok && message.encode(4, static_cast<unsigned long>(flags));
    ok = ok && message.encode(5, navigationKind);
    if (navigationKind)
        ok = ok && message.encode(6, static_cast<unsigned long>(PackCoordinate(m_gpsWaypoint.GetCoordinate())));

    // Two parallel lists: entry n of the flags belongs to entry n of the coordinates. The skip
    // below comes before both pushes, which keeps them equally long.
    pz::vector<unsigned long> coordinates;
    pz::vector<uint32> waypointFlags;
    for (int i = 0; i < m_waypoints.GetCount(); ++i) {
        const TWayPoint* waypoint = m_waypoints.GetWaypoint(i);
        const pz::shared_ptr<IRouteWaypoint> module = waypoint ? waypoint->GetRouteWpt() : nullptr;
        if (!module || module->GetCustomFlagSet(IRouteWaypoint::EFlag(kFlagNotSent)))
            continue;
        coordinates.push_back(PackCoordinate(navigationKind ? waypoint->GetCoordinateOnLink() : waypoint->GetCoordinate()));
        // Only these two flags are passed on, at their own bit values; other custom flags of the
        // waypoint are masked out.
        waypointFlags.push_back((module->GetCustomFlagSet(IRouteWaypoint::EFlag(kFlag16)) ? kFlag16 : 0u) |
                                (module->GetCustomFlagSet(IRouteWaypoint::EFlag(kFlag32)) ? kFlag32 : 0u));
    }
    if (!coordinates.empty()) {
        ok = ok && message.encode(7, coordinates.data(), coordinates.data() + coordinates.size());
        ok = ok && message.encode(8, waypointFlags.data(), waypointFlags.data() + waypointFlags.size());
    }
    ok = ok && message.encode(9, uint32(p.GetEpochTimestamp()));
    // Both strings are kept in locals because the encode calls below take bare pointers into them.
    const pz::StringA interfaceLanguage = qorImpl::SDK::GetUILanguage().ToString();
    const pz::StringA mapLanguage = qorImpl::SDK::GetMapLanguage().ToString();
    ok = ok && message.encode(10, static_cast<const char*>(interfaceLanguage.GetPtr()));
    ok = ok && message.encode(11, static_cast<const char*>(mapLanguage.GetPtr()));
    if (navigationKind) {
        pz::BinMem recalculation;
        ok = ok && EncodeRoutingInfo(recalculation);
        ok = ok && message.encode(12, recalculation);
    }
    ok = ok && message.encode(13, uint32(m_AltRoutes.size()));

    const pz::shared_ptr<CTrafficManager> overlay = TrafficOverlay();
    // Traffic data is asked for only in modes 0 and 1, with the preference on and the downloader
    // online. If any condition fails, the whole block is left out and the request still goes
    // ahead.
    if (overlay && p.GetUseTraffic() && (mode == 0 || mode == 1) && CTrafficDownloader::IsOnline()) {
        // A fresh request looks around its departure; a navigated or bettering one around the
        // vehicle, or where it last started from.
        pz::Vec2<int> reference(0, 0);
        if (!navigationKind && !m_previousRoute) {
            if (const TWayPoint* first = m_waypoints.GetWaypoint(0))
                reference = first->GetCoordinate();
        } else {
            const CNavigationSys* navigation = Navigation();
            reference = navigation && navigation->IsGpsPosValid() ? navigation->GetGpsPos()
                                                                  : m_gpsWaypoint.GetCoordinate();
        }
        const uint8* coverage = nullptr;
        uint32 coverageSize = 0;
        // A reference of exactly (0, 0) counts as no position. Then, or when the overlay gives no
        // coverage list, fields 14 to 17, 24, 25 and 33 are all absent.
        if ((reference.x != 0 || reference.y != 0) && overlay->GetCoverageCountryList(coverage, coverageSize)) {
            const pz::Envelope<int> area = GetRequestTrafficGridRect(reference, false, false);
            const pz::Envelope<int> roadblocks = GetRequestTrafficGridRect(reference, true, false);
            ok = ok && message.encode(14, FirstCorner(area)) && message.encode(15, SecondCorner(area));
            ok = ok && message.encode(24, FirstCorner(roadblocks)) && message.encode(25, SecondCorner(roadblocks));
            pz::BinMem countries;
            // An empty country list only drops field 16; a short write into the buffer counts as a
            // failure.
            if (coverage && coverageSize)
                ok = ok && countries.Write(coverage, coverageSize) == coverageSize && message.encode(16, countries);
            ok = ok && message.encode(17, CTrafficManager::GetTrafficDataText());
            ok = ok && EncodeAvoidTrafficProfile(message, reference);
        }
    }

    if (m_previousRoute && overlay) {
        // The better route is searched from the navigated route's link ahead of the vehicle: a
        // previous route that is no longer navigated, or has no such link, has nothing to better.
        const CRouteSys& previous = *m_previousRoute;
        CNavigationSys* navigation = Navigation();
        const pz::shared_ptr<CRouteSys> navigated = navigation ? navigation->GetRoutePtr() : pz::shared_ptr<CRouteSys>();
        const pz::deque<TLinkPathData>& pathLinks = *previous.GetPathLinkObj();
        const int32 start = previous.m_betterRouteStartLink;
        // The negative test comes first because the index is compared as unsigned afterwards. Any
        // miss here fails the whole request instead of sending it without the better-route fields.
        if (start < 0 || navigated != m_previousRoute || uint32(start) >= uint32(pathLinks.size()) || !data)
            return kRequestFailed;
        const TLinkPathData& link = pathLinks[size_t(start)];
        const uint32 delayFilter = data->GetRouteDelayFilter();
        // A delay filter of all ones also replaces the travel time filter in field 19, so 19 and
        // 26 then carry the same value. A delay filter of 0 sends the travel time filter in 19 and
        // leaves 26 out.
        ok = ok && message.encode(19, delayFilter == 0xFFFFFFFFu ? delayFilter : data->GetRouteTravelTimeFilter());
        if (delayFilter)
            ok = ok && message.encode(26, delayFilter);
        const CTrafficParamsEx& params = CTrafficParamsEx::Instance();
        ok = ok && message.encode(27, params.GetBetterRouteTimeGain());
        ok = ok && message.encode(36, params.GetBetterRouteMinTimeGain());
        // A zero low word is left out, while the high word in field 22 is written in either case.
        if (link.m_linkIdLow != 0)
            ok = ok && message.encode(21, uint32(link.m_linkIdLow));
        ok = ok && message.encode(22, uint32(link.m_linkIdHigh));
        // Direction is coded as 1 for forward and 2 for inverse, matching the test on the stop
        // link in EncodeRouteLinks.
        ok = ok && message.encode(23, uint32(link.m_inverse ? 2 : 1));
        if (const pz::BinMem* header = data->GetHeaderLinksStream())
            ok = ok && message.encode(39, *header);
        ok = ok && message.encode(42, data->GetLinkCountFilter());
        ok = ok && message.encode(43, data->GetDistanceFilter());
        ok = ok && message.encode(44, data->GetCRCFilter());
    }

    pz::BinMem roadblocks;
    if (!EncodeUserRoadblocks(roadblocks, mode))
        return kRequestFailed;
    ok = ok && message.encode(28, roadblocks);
    pz::BinMem transit;
    if (!CRoutingEngine::CPreferencesSerializer::SavePTSettings(p, transit))
        return kRequestFailed;
    ok = ok && message.encode(29, transit);
    // Without a base route, fields 30, 31 and 48 are still encoded, with the value 0.
    ok = ok && message.encode(30, static_cast<unsigned long>(base ? base->GetLinkUniqueUUID() : 0));
    ok = ok && message.encode(31, uint32(base && base->GetLinkUniqueUUIDIsInverse() ? 1 : 0));
    ok = ok && message.encode(48, uint32(base ? base->GetMaxCostDiffFromOptimal() : 0));
    ok = ok && message.encode(32, kProtocolVersion);
    ok = ok && message.encode(40, uint32(p.GetResultDetails()));

    // Routing parameters: the store's tuning and the vehicle's profile.
    if (const pz::shared_ptr<CRoutingParams> store = m_routingParams ? m_routingParams : CRoutingParams::Instance()) {
        // The route's own parameter store wins over the common instance, and with neither field 34
        // is absent. The group must be begun before and ended after the parameters are written, as
        // the callee does neither.
        pz::StructEncoder parameters((pz::shared_ptr<pz::Stream>()));
        parameters.m_parent = &message;
        parameters.m_field = 34;
        ok = ok && parameters.begin() && EncodeRequestRoutingParameters(parameters, *store, p) && parameters.end();
    }

    const int resultType = p.GetResultType();
    // The result type selects the extra blocks: 0 brings the track and links, 1 the ranges group,
    // and any other value adds nothing here.
    if (resultType == 0) {
        // Checked here so that field 37 is absent without a track, rather than present with empty
        // contents.
        if (data && data->GetTrack()) {
            pz::BinMem track;
            if (!EncodeRouteTrack(track))
                return kRequestFailed;
            ok = ok && message.encode(37, track);
        }
        if (navigationKind) {
            pz::BinMem links;
            if (!EncodeRouteLinks(links))
                return kRequestFailed;
            ok = ok && message.encode(35, links);
        }
    } else if (resultType == 1) {
        pz::StructEncoder ranges((pz::shared_ptr<pz::Stream>()));
        ranges.m_parent = &message;
        ranges.m_field = 38;
        pz::vector<uint32> values;
        for (int range : p.GetRouteRanges().ToStd())
            values.push_back(uint32(range));
        ok = ok && ranges.begin();
        ok = ok && ranges.encode(1, values.data(), values.data() + values.size());
        ok = ok && ranges.encode(2, uint32(p.GetRouteRangesQuality()));
        ok = ok && ranges.encode(3, true);
        ok = ok && ranges.end();
    }

    ok = ok && message.encode(45, uint32(p.GetPathAlgorithm()));
    ok = ok && message.encode(49, uint32(p.GetEmergencyVehicleExtraFreedomLevels()));
    const std::pair<double, double> heading = p.GetDepartureHeading();
    ok = ok && message.encode(50, heading.first);
    ok = ok && message.encode(51, heading.second);
    // Closes the outer group opened by begin(), so further fields have to go above this line.
    ok = ok && message.end();
    if (!ok)
        return kRequestFailed;
    // Writing left the position at the end of the body, so it is rewound for whoever reads it
    // next.
    body->SeekStart();
    // The local shared pointer keeps the statistics object alive during the call, which receives
    // only the raw pointer.
    const pz::shared_ptr<qorImpl::TOffboardDataTransferStatistics> statistics =
        qorImpl::SDK::GetDataTransferStatistics(qor::EViewOnlineServiceType(0));
    const int queued = RequestSeam() ? RequestSeam()(body) : CSDKHttpEngine::RouteRequest(shared_from_this(), body, statistics.get());
    if (queued == kQueued)
        return 0;
    // Only the missing address keeps a code of its own, -24 becoming 17. Every other nonzero
    // answer becomes 5.
    return queued == kNoServiceAddress ? kRequestNoAddress : kRequestFailed;
}
