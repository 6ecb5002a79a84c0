// The records of an online route answer around the route chain: preferences, waypoints, the
// route's own fields, coordinates, envelopes, time and distance, the terrain profile, the guidance
// point's parts (signpost, junction model; its attributes are LinkNameRecords.cpp's) and the
// public-transport records. Every record is decoded straight into its target object; only values
// whose form differs on the wire (timestamps, waypoint indexes, attribute bit fields, seconds)
// pass through the mapper's scratch.
#include <Engine/Navigation/RouteSerializer.h>

#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBTools/DBTools.h>
#include <Engine/ApiImpl/PTRoute.h>
#include <Platform/Serialization/FieldDecoders.h>
#include <Platform/Serialization/NestedDecoders.h>
#include <Platform/Serialization/StructDecoder.h>
#include <Platform/Utils/System.h>
#include <Routing/Description/RouteDescriptionImpl.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/Coordinate.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteStateVector.h>
#include <Routing/Module/RouteWaypoint.h>
#include <Routing/Module/RouteWaypointData.h>
#include <Routing/TerrainProfile.h>

// The members of the route objects that have no setter the answer could go through.
class CRouteAnswerAccess {
public:
    // These accessors return references, not values: the Map methods bind them to the decoder,
    // which then writes the member in place. The object must outlive the decoding of its record.
    static double& Latitude(CCoordinate& c) { return c.m_latitude; }
    static double& Longitude(CCoordinate& c) { return c.m_longitude; }
    static double& Altitude(CCoordinate& c) { return c.m_altitude; }
    static uint8& Flags(CCoordinate& c) { return c.m_flags; }

    // The two coordinates of a waypoint are whole nested records, so they are handed out as
    // objects for add_struct with the coordinate callbacks.
    static CCoordinate& Coordinate(CRouteWaypoint& w) { return w.m_coordinate; }
    static CCoordinate& CoordinateOnLink(CRouteWaypoint& w) { return w.m_coordinateOnLink; }
    static pz::StringA& Name(CRouteWaypoint& w) { return w.m_name; }
    static uint64& CustomId(CRouteWaypoint& w) { return w.m_customId; }
    static uint32& CustomFlags(CRouteWaypoint& w) { return w.m_customFlags; }
    static IRouteWaypoint::EType& Type(CRouteWaypoint& w) { return w.m_type; }
    static uint64& LinkUUID(CRouteWaypoint& w) { return w.m_linkUUID; }
    static double& PositionOnLink(CRouteWaypoint& w) { return w.m_positionOnLink; }
    static double& HeadingOnLink(CRouteWaypoint& w) { return w.m_headingOnLink; }
    static bool& NavigationMode(CRouteWaypoint& w) { return w.m_navigationMode; }

    // The transit data is a part of the route object itself; MapRouteFields fills it through this
    // reference together with the route's own fields.
    static CPTRoute& Transit(CBaseRoute& r) { return r.m_ptRoute; }
    static uint32& TimeStampOffset(CBaseRoute& r) { return r.m_nTimeStampOffset; }
    static uint8& Verbose(CBaseRoute& r) { return r.m_nVerbose; }
    static uint32& MaxCostDiff(CBaseRoute& r) { return r.m_maxCostDiff; }
};

namespace {

using TAccess = CRouteAnswerAccess;
using pz::StructDecoder;

// Binds a target whose own type differs from the wire type. From is the type read and must be
// spelled out, To is deduced: As<bool>(g.m_removed) reads a bool and stores it converted to the
// member's type.
template <class From, class To> StructDecoder::PCastVal<From, To> As(To& target)
{
    return StructDecoder::PCastVal<From, To>(target);
}

// Elevation sample spacing of the open map in metres; 0 without a map.
uint32 ElevationSpacing(const TRouteStateVector* state)
{
    // Each pointer on the way to the reader may be null when no map is open, so they are tested
    // from the outside in before the chain is followed.
    if (!state || !state->m_pDBTools || !state->m_pDBTools->GetReader())
        return 0;
    const DBReader::CMapBaseValues* values = state->m_pDBTools->GetReader()->MapBaseValues();
    return values ? values->ELEVATION_STEP : 0;
}

using TSerializer = CRouteSerializer::TSerializer;

// Terrain-profile field 1: every occurrence's bytes go behind those before, so that a profile
// sent in pieces reads whole. A piece the buffer cannot take fails the description's end.
class TTerrainPieceDecoder : public pz::_CBFieldDecoder<pz::BinMem> {
public:
    // The base decoder fills m_terrainPiece, one piece at a time; the mapper pointer is kept
    // because finished() also needs the collecting buffer and the failure mark.
    explicit TTerrainPieceDecoder(TSerializer& mapper) : _CBFieldDecoder(mapper.m_terrainPiece), m_pMapper(&mapper) {}
    void finished() override
    {
        // Two buffers are needed because the base decoder owns the contents of the piece while the
        // whole has to survive from one occurrence to the next. Pieces of 100 and 50 bytes leave
        // 150 in the whole, in the order they arrived.
        pz::BinMem& piece = m_pMapper->m_terrainPiece;
        pz::BinMem& whole = m_pMapper->m_terrainBuffer;
        const unsigned long n = static_cast<unsigned long>(piece.GetSize());
        // An empty piece is skipped, as it adds nothing and must not count as a failure. A short
        // write does count: a profile with a gap would be read with its later bytes in the wrong
        // place. The callback returns nothing, hence the mark that EndRouteDescription tests.
        if (n && (!whole.SeekEnd() || whole.Write(piece.GetBuffer(), n) != n))
            m_pMapper->m_terrainFailed = true;
        piece.SetSize(0);
    }

private:
    TSerializer* m_pMapper;
};

} // namespace

// Wraps the callbacks that work on scratch members, and so need this very mapper, into callables.
// It must run before MapStateRecords, MapSegmentFields or MapGuidanceFields, which register them.
// Callbacks registered directly as &TSerializer::Name touch only the target they are given.
void CRouteSerializer::TSerializer::BindRecords()
{
    // The callables hold a plain pointer to this mapper. A mapper copied or moved after binding
    // would have callables that still write the scratch of the old object.
    TSerializer* self = this;
    m_fnMapWaypoints = [self](StructDecoder& d, CRouteWaypointData& w) { return self->MapWaypoints(d, w); };
    m_fnEndWaypoints = [self](CRouteWaypointData& w) { return self->EndWaypoints(w); };
    m_fnMapPTInformationBase = [self](StructDecoder& d, CRDPTInformationBase& p) {
        return self->MapPTInformationBase(d, p);
    };
    m_fnEndPTInformationBase = [self](CRDPTInformationBase& p) { return self->EndPTInformationBase(p); };
    m_fnBeginPTInformationBase = [self](CRDPTInformationBase& p, bool& skip) {
        return self->BeginPTInformationBase(p, skip);
    };
    m_fnMapPTInformation = [self](StructDecoder& d, CRDPTInformation& p) { return self->MapPTInformation(d, p); };
    m_fnEndPTInformation = [self](CRDPTInformation& p) { return self->EndPTInformation(p); };
    m_fnBeginPTInformation = [self](CRDPTInformation& p, bool& skip) { return self->BeginPTInformation(p, skip); };
}

// Registers the preferences as field 2 and the waypoints as field 3. An object the state vector
// doesn't have is no error: its field is left unregistered and the result stays true. False means
// that a registration failed.
bool CRouteSerializer::TSerializer::MapStateRecords(StructDecoder& d)
{
    // The casts from the interface pointers are unchecked, so the state vector must hold these
    // concrete classes. The decoder writes into the objects themselves, not into copies.
    CRoutePreferencesData* preferences = static_cast<CRoutePreferencesData*>(m_pStateVector->m_pPreferences.get());
    CRouteWaypointData* waypoints = static_cast<CRouteWaypointData*>(m_pStateVector->m_pWaypoints.get());
    return (!preferences || d.add_struct(2, *preferences, &TSerializer::MapPreferences, &TSerializer::EndPreferences)) &&
           (!waypoints || d.add_struct<CRouteWaypointData>(3, *waypoints, m_fnMapWaypoints, m_fnEndWaypoints));
}

// ---- Preferences and waypoints ----

bool CRouteSerializer::TSerializer::MapPreferences(StructDecoder& d, CRoutePreferencesData& p)
{
    // The registrations are joined by &&, so the first that fails ends the chain and fails the
    // record. The numbers are those of the wire format: renumbering one here would send its value
    // into another member.
    return d.add<uint8>(2, LowByte(p.m_calculationType)) && d.add<uint8>(3, LowByte(p.m_routeType)) &&
           d.add<uint8>(4, LowByte(p.m_transportMode)) && d.add<uint32>(5, p.m_manyToManyMaxWeight) &&
           d.add<bool>(6, p.m_avoidMotorways) && d.add<bool>(7, p.m_avoidFerries) &&
           d.add<bool>(8, p.m_avoidTollRoads) && d.add<bool>(9, p.m_optimalRoute) &&
           d.add<uint8>(10, LowByte(p.m_trafficAvoidance)) && d.add<uint8>(11, LowByte(p.m_departureDirection)) &&
           d.add<uint8>(12, LowByte(p.m_destinationDirection)) &&
           d.add<uint8>(13, p.m_numberOfRequestedAlternativeRoutes) && d.add<uint64>(14, p.m_requestedLinkUUID) &&
           d.add<bool>(15, p.m_requestedLinkInverse) && d.add<uint32>(16, p.m_timeStampOffset);
}

// Runs once the fields are in, so it replaces whatever field 9 brought, including an explicit
// false.
bool CRouteSerializer::TSerializer::EndPreferences(CRoutePreferencesData& p)
{
    // The service answers the route it was asked for as the optimal one.
    p.m_optimalRoute = true;
    return true;
}

// Prepares the target and the scratch before anything is registered, since the fields are decoded
// after this returns. EndWaypoints later moves the timestamp from the scratch into its object.
bool CRouteSerializer::TSerializer::MapWaypoints(StructDecoder& d, CRouteWaypointData& w)
{
    // Waypoints left from an earlier answer would shift the positions that the segments name by
    // index in EndSegment.
    w.m_waypoints.clear();
    w.m_timestamp.SetTime(0);
    // Without this, a record that lacks field 1 would take over the timestamp of the record
    // decoded before it.
    m_waypointsTimestamp = 0;
    return d.add<int64>(1, m_waypointsTimestamp) &&
           d.add_struct_array(2, w.m_waypoints, &TSerializer::MapWaypoint, &TSerializer::EndWaypoint,
                              &TSerializer::BeginWaypoint);
}

bool CRouteSerializer::TSerializer::EndWaypoints(CRouteWaypointData& w)
{
    w.m_timestamp.SetTime(m_waypointsTimestamp);
    return true;
}

// The list element is only a pointer at this point. It gets its object here, because MapWaypoint
// dereferences it without a test. The second parameter, the skip flag, is left untouched.
bool CRouteSerializer::TSerializer::BeginWaypoint(TWaypointIterator waypoint, bool&)
{
    *waypoint = IRouteWaypoint::Produce(0);
    // A null pointer fails the record before its fields are registered.
    return bool(*waypoint);
}

bool CRouteSerializer::TSerializer::MapWaypoint(StructDecoder& d, TWaypointIterator waypoint)
{
    // Relies on IRouteWaypoint::Produce giving a CRouteWaypoint; another implementation behind the
    // interface would break this cast.
    CRouteWaypoint& w = static_cast<CRouteWaypoint&>(**waypoint);
    // Fields 1 and 5 share the same three callbacks and differ only in their target, so a change
    // to the coordinate callbacks affects both, and the guidance point's coordinate too.
    return d.add_struct(1, TAccess::Coordinate(w), &TSerializer::MapCoordinate, &TSerializer::EndCoordinate,
                        &TSerializer::BeginCoordinate) &&
           d.add_struct(5, TAccess::CoordinateOnLink(w), &TSerializer::MapCoordinate, &TSerializer::EndCoordinate,
                        &TSerializer::BeginCoordinate) &&
           d.add<pz::StringA>(9, TAccess::Name(w)) && d.add<uint64>(10, TAccess::CustomId(w)) &&
           d.add<uint32>(11, TAccess::CustomFlags(w)) && d.add<uint8>(12, LowByte(TAccess::Type(w))) &&
           d.add<uint64>(13, TAccess::LinkUUID(w)) && d.add<double>(14, TAccess::PositionOnLink(w)) &&
           d.add<double>(15, TAccess::HeadingOnLink(w)) && d.add<uint8>(16, LowByte(w.m_orientationOnLink)) &&
           d.add(17, As<uint32>(w.m_enumeration)) && d.add(18, As<bool>(w.m_restrictedTransport)) &&
           d.add<bool>(19, TAccess::NavigationMode(w));
}

// Every field went directly into the waypoint, so nothing is left to convert. The other End
// callbacks that only return true are there for the same reason.
bool CRouteSerializer::TSerializer::EndWaypoint(TWaypointIterator) { return true; }

// ---- Small value records ----

bool CRouteSerializer::TSerializer::BeginCoordinate(CCoordinate& c, bool&)
{
    // Values for fields that the record leaves out, so that nothing from an earlier use of the
    // coordinate shows through.
    TAccess::Latitude(c) = 0.0;
    TAccess::Longitude(c) = 0.0;
    // The same number the packed links use as kNoAltitude: a coordinate without field 3 has no
    // altitude, where 0 would claim a height of zero.
    TAccess::Altitude(c) = -32640.0;
    TAccess::Flags(c) = 0;
    return true;
}

// Takes full doubles, and each coordinate stands for itself. The points of a packed link, by
// contrast, are integer differences that add up in the context and depend on the order of
// decoding.
bool CRouteSerializer::TSerializer::MapCoordinate(StructDecoder& d, CCoordinate& c)
{
    return d.add<double>(1, TAccess::Latitude(c)) && d.add<double>(2, TAccess::Longitude(c)) &&
           d.add<double>(3, TAccess::Altitude(c)) && d.add<uint8>(4, TAccess::Flags(c));
}

bool CRouteSerializer::TSerializer::EndCoordinate(CCoordinate&) { return true; }

// Fields 3 and 4 carry the bottom and right edges themselves, not a size. A packed link with top
// 10 and height 5 works out bottom 15; here field 3 holds 15 already.
bool CRouteSerializer::TSerializer::MapEnvelope(StructDecoder& d, pz::Envelope<int>& e)
{
    return d.add<int32>(1, e.top) && d.add<int32>(2, e.left) && d.add<int32>(3, e.bottom) && d.add<int32>(4, e.right);
}

bool CRouteSerializer::TSerializer::EndEnvelope(pz::Envelope<int>&) { return true; }

bool CRouteSerializer::TSerializer::BeginTimeDistance(CRDTimeDistance& td, bool&)
{
    // Clears the restricted pairs as well, so that a record that omits them doesn't keep those of
    // an earlier value.
    td.Reset();
    return true;
}

bool CRouteSerializer::TSerializer::MapTimeDistance(StructDecoder& d, CRDTimeDistance& td)
{
    // The restricted pairs have fields of their own and need no flags to announce them, unlike the
    // packed form that ReadTimeDistance takes apart.
    return d.add<uint32>(1, td.m_nUnrestrictedTimeS) && d.add<uint32>(2, td.m_nUnrestrictedDistanceM) &&
           d.add<uint32>(3, td.m_nRestrictedBeginTimeS) && d.add<uint32>(4, td.m_nRestrictedBeginDistanceM) &&
           d.add<uint32>(5, td.m_nRestrictedEndTimeS) && d.add<uint32>(6, td.m_nRestrictedEndDistanceM);
}

bool CRouteSerializer::TSerializer::EndTimeDistance(CRDTimeDistance& td)
{
    // Set whatever fields came: a record that is present but empty still counts as valid, with the
    // values Reset gave it.
    td.m_bValid = true;
    return true;
}

// Takes the mapper as the record's target, because the bytes collect in the mapper and not in the
// description. It is registered without an End callback; EndRouteDescription does the closing
// work.
bool CRouteSerializer::TSerializer::MapTerrainProfile(StructDecoder& d, TSerializer& mapper)
{
    // Emptied before field 1 is registered, since the piece decoder only ever appends to this
    // buffer.
    mapper.m_terrainBuffer.SetSize(0);
    mapper.m_terrainFailed = false;
    return d.add_decoder<TTerrainPieceDecoder>(1, mapper);
}

// A time-and-distance or envelope record in place.
#define QOR_ADD_TD(field, target)                                                                                    \
    d.add_struct((field), (target), &TSerializer::MapTimeDistance, &TSerializer::EndTimeDistance,                    \
                 &TSerializer::BeginTimeDistance)
// There is no Begin callback here, in contrast to the time-and-distance macro: an edge missing
// from the record leaves the target's edge as it was.
#define QOR_ADD_ENVELOPE(field, target) d.add_struct((field), (target), &TSerializer::MapEnvelope, &TSerializer::EndEnvelope)

// ---- The route and its description ----

bool CRouteSerializer::TSerializer::MapRouteFields(StructDecoder& d, CBaseRoute& route)
{
    CPTRoute& transit = TAccess::Transit(route);
    // Fields 5, 6 and 9 are not registered here. The members come from two objects, the transit
    // part and the route, but share one numbering.
    return d.add<bool>(1, transit.m_valid) && d.add<uint16>(2, transit.m_frequency) &&
           d.add<pz::StringA>(3, transit.m_fare) && d.add<bool>(4, transit.m_respectsAllConditions) &&
           d.add<uint32>(7, TAccess::TimeStampOffset(route)) && d.add<uint8>(8, TAccess::Verbose(route)) &&
           d.add_struct_array(10, transit.m_buyTicketData, &TSerializer::MapBuyTicketData,
                              &TSerializer::EndBuyTicketData, &TSerializer::BeginBuyTicketData) &&
           d.add<uint32>(11, TAccess::MaxCostDiff(route));
}

bool CRouteSerializer::TSerializer::MapDescriptionFields(StructDecoder& d, CRouteDescription& description)
{
    // Cleared here as well as in MapTerrainProfile, because a description without field 14 never
    // gets there, and EndRouteDescription would then read the bytes of an earlier description as
    // its own.
    m_terrainBuffer.SetSize(0);
    m_terrainFailed = false;
    // Field 15 has the terrain record's shape and nothing of it is kept: a record registering nothing.
    bool (*const skipAll)(StructDecoder&, TSerializer&) = nullptr;
    // Field 14 only gathers bytes. The profile is built in EndRouteDescription, as it needs the
    // distance from field 10, and that way the order of the two fields in the answer doesn't
    // matter.
    return d.add<pz::StringA>(1, description.m_name) && d.add<uint8>(2, LowByte(description.m_mapProvider)) &&
           d.add<uint64>(3, description.m_mapUUID) && d.add<bool>(4, description.m_incursCosts) &&
           QOR_ADD_ENVELOPE(5, description.m_envelope) && QOR_ADD_TD(10, description.m_timeDistance) &&
           d.add<uint32>(12, description.m_routeLinkMaxNumberOfCoordinates) &&
           d.add_struct(14, *this, &TSerializer::MapTerrainProfile) && d.add_struct(15, *this, skipAll);
}

// Turns the gathered terrain bytes into the description's profile, after all fields are in. It
// returns true when there are no bytes and false when gathering, allocating or reading fails.
bool CRouteSerializer::TSerializer::EndRouteDescription(CRouteDescription& description)
{
    // Tested before the size: a first piece that failed to be stored leaves an empty buffer, which
    // would otherwise pass for a description without a profile.
    if (m_terrainFailed)
        return false;
    // No terrain bytes is a normal answer. Nothing is created, and a profile the description
    // already has stays as it is.
    if (m_terrainBuffer.GetSize() == 0)
        return true;
    // Appending left the position behind the last byte, so reading has to go back to the start.
    m_terrainBuffer.SeekStart();
    // The threshold as the preferences stand now: an earlier preferences record may have set it.
    const IRoutePreferencesData* preferences = m_pStateVector->m_pPreferences.get();
    // Without preferences the threshold is 0.
    const float minVariation = preferences ? preferences->GetBuildTerrainProfileMinVariation() : 0.0f;
    // An existing profile is filled again rather than replaced; the spacing and threshold worked
    // out here count only for a new one.
    if (!description.m_terrainProfile) {
        description.m_terrainProfile = new CTerrainProfile(ElevationSpacing(m_pStateVector), minVariation);
        if (!description.m_terrainProfile)
            return false;
    }
    const bool read = description.m_terrainProfile->Deserialize(
        m_terrainBuffer, description.m_timeDistance.GetDistanceM(IRDTimeDistance::ETDTAll));
    // Emptied whether or not the reading succeeded, so the bytes cannot be taken for those of a
    // later description.
    m_terrainBuffer.SetSize(0);
    return read;
}

bool CRouteSerializer::TSerializer::MapSegmentFields(StructDecoder& d, CRDSegment& segment)
{
    // Index 0 is a real waypoint, so an absent field needs a value that cannot be one. The largest
    // uint32 fails the range test in EndSegment, and so a missing index is refused like one that
    // is too large.
    m_unWPIndexDeparture = 0xFFFFFFFFu;
    m_unWPIndexDestination = 0xFFFFFFFFu;
    // The waypoint indexes wait in the mapper, which has one pair for all segments. Each segment
    // must therefore be finished by EndSegment before the next one is mapped.
    return QOR_ADD_TD(1, segment.m_timeDistance) && d.add<bool>(3, segment.m_incursCosts) &&
           d.add<bool>(4, segment.m_isSignificant) &&
           d.add_struct<CRDPTInformation>(5, segment.m_ptInformation, m_fnMapPTInformation, m_fnEndPTInformation,
                                          m_fnBeginPTInformation) &&
           QOR_ADD_ENVELOPE(6, segment.m_envelope) && d.add<uint8>(10, LowByte(segment.m_segmentType)) &&
           d.add<uint32>(11, m_unWPIndexDeparture) && d.add<uint32>(12, m_unWPIndexDestination);
}

// Resolves the two indexes to waypoints. The waypoint record has to be decoded before the
// segments, or the list is still empty or old when it is asked here.
bool CRouteSerializer::TSerializer::EndSegment(TSegmentIterator segment)
{
    CRDSegment& s = static_cast<CRDSegment&>(**segment);
    const CRouteWaypointData* pWaypoints = static_cast<const CRouteWaypointData*>(m_pStateVector->m_pWaypoints.get());
    if (!pWaypoints) {
        PZ_ASSERT(pWaypoints);
        return false;
    }
    // A segment without both of its waypoints would reach the route objects half made: the
    // answer fails instead.
    const bool departure = m_unWPIndexDeparture < pWaypoints->GetWaypoints().size();
    // With three waypoints the indexes 0 to 2 pass, while 3 and the preset 0xFFFFFFFF fail. Both
    // results are taken before either is acted on, so the assertions below can cover both.
    const bool destination = m_unWPIndexDestination < pWaypoints->GetWaypoints().size();
    PZ_ASSERT(m_unWPIndexDeparture < pWaypoints->GetWaypoints().size());
    PZ_ASSERT(m_unWPIndexDestination < pWaypoints->GetWaypoints().size());
    if (!departure || !destination)
        return false;
    // The list is indexed only after both tests passed, and the segment gets both ends or neither.
    s.m_departure = pWaypoints->GetWaypoints()[m_unWPIndexDeparture];
    s.m_destination = pWaypoints->GetWaypoints()[m_unWPIndexDestination];
    return true;
}

bool CRouteSerializer::TSerializer::MapElementFields(StructDecoder& d, CRDRouteElement& e)
{
    // The three time-and-distance records look the same on the wire; only the field numbers 5, 7
    // and 9 decide which member each one fills.
    return QOR_ADD_ENVELOPE(1, e.m_envelope) && QOR_ADD_TD(5, e.m_timeDistance) &&
           QOR_ADD_TD(7, e.m_nextDestinationTD) && QOR_ADD_TD(9, e.m_finalDestinationTD) &&
           d.add<uint8>(11, LowByte(e.m_elementType));
}

#undef QOR_ADD_TD
#undef QOR_ADD_ENVELOPE

// ---- The guidance point (its attributes beside their names, LinkNameRecords.cpp) ----

bool CRouteSerializer::TSerializer::MapGuidanceFields(StructDecoder& d, CRDGuidance& g)
{
    CRDGuidanceDirection& direction = g.m_guidanceDirection;
    // Field 18 uses the bound callables because the stop's times wait in the mapper's scratch. The
    // signs and the geometry need no scratch and use the plain callbacks.
    return d.add_struct(1, g.m_coordinate, &TSerializer::MapCoordinate, &TSerializer::EndCoordinate,
                        &TSerializer::BeginCoordinate) &&
           d.add<double>(9, g.m_heading) && d.add<uint8>(11, LowByte(direction.m_eDirection)) &&
           d.add<uint8>(12, LowByte(direction.m_nExtension)) && d.add(13, As<int32>(direction.m_nRoundaboutExit)) &&
           d.add<uint8>(14, LowByte(g.m_motorwayAccess)) &&
           d.add_struct(16, g.m_signs, &TSerializer::MapSigns, &TSerializer::EndSigns) &&
           d.add_struct(17, g.m_abstractGeometry, &TSerializer::MapAg, &TSerializer::EndAg) &&
           d.add_struct<CRDPTInformationBase>(18, g.m_ptInformation, m_fnMapPTInformationBase,
                                              m_fnEndPTInformationBase, m_fnBeginPTInformationBase);
}

bool CRouteSerializer::TSerializer::MapSigns(StructDecoder& d, CRDSigns& s)
{
    // Fields 1 to 6 describe the signpost as a whole; each occurrence of field 7 adds one sign,
    // created by BeginSign before MapSign fills it.
    return d.add<int32>(1, s.m_nIcon) && d.add<pz::StringA>(2, s.m_strDescription1) &&
           d.add<pz::StringA>(3, s.m_strDescription2) && d.add<uint32>(4, s.m_nBackgroundColor) &&
           d.add<uint32>(5, s.m_nBorderColor) && d.add<uint32>(6, s.m_nTextColor) &&
           d.add_struct_array(7, s.m_signs, &TSerializer::MapSign, &TSerializer::EndSign, &TSerializer::BeginSign);
}

bool CRouteSerializer::TSerializer::EndSigns(CRDSigns&) { return true; }

bool CRouteSerializer::TSerializer::BeginSign(TSignIterator sign, bool&)
{
    // Owned by the signpost from here on, whatever follows.
    *sign = new CRDSign();
    // A null ends the record here, since MapSign dereferences the element without a test.
    return *sign != nullptr;
}

bool CRouteSerializer::TSerializer::MapSign(StructDecoder& d, TSignIterator sign)
{
    // BeginSign put a CRDSign behind the interface pointer, which is what makes this cast hold.
    CRDSign& s = static_cast<CRDSign&>(**sign);
    return d.add<pz::StringA>(1, s.m_strText) && d.add<pz::StringA>(2, s.m_strTextPhoneme) &&
           d.add<uint8>(3, LowByte(s.m_nType)) && d.add<uint8>(4, LowByte(s.m_nConnectionInfo)) &&
           d.add<uint8>(5, LowByte(s.m_nPictogramType)) && d.add<uint8>(6, LowByte(s.m_nShieldType)) &&
           d.add<uint8>(7, s.m_nRow) && d.add<uint8>(8, s.m_nColumn) && d.add<bool>(9, s.m_bHasAmbiguity) &&
           d.add<bool>(10, s.m_bHasSameShieldLevel);
}

bool CRouteSerializer::TSerializer::EndSign(TSignIterator) { return true; }

bool CRouteSerializer::TSerializer::MapAg(StructDecoder& d, CRDAbstractGeometry& g)
{
    // Field 5 is read as a bool and converted, because the member has another type. The arms of
    // field 6 are allocated one by one in BeginAgItem.
    return d.add<uint8>(1, LowByte(g.m_anchorType)) && d.add<uint8>(2, g.m_leftIntermediateTurns) &&
           d.add<uint8>(3, g.m_rightIntermediateTurns) && d.add<uint8>(4, LowByte(g.m_driveSide)) &&
           d.add(5, As<bool>(g.m_removed)) &&
           d.add_struct_array(6, g.m_items, &TSerializer::MapAgItem, &TSerializer::EndAgItem, &TSerializer::BeginAgItem);
}

bool CRouteSerializer::TSerializer::EndAg(CRDAbstractGeometry&) { return true; }

bool CRouteSerializer::TSerializer::BeginAgItem(TAgItemIterator item, bool&)
{
    // The new arm goes into the list before it is tested, so the list owns it from the start; the
    // local pointer keeps the concrete type for the presets below.
    CRDAbstractGeometryItem* arm = new CRDAbstractGeometryItem();
    *item = arm;
    if (!arm)
        return false;
    // 255 is what -1 on the wire becomes in an unsigned byte. An arm without fields 10 and 11 thus
    // looks the same as one that sent -1 for both; the 0 of a plain byte would name a slot.
    arm->m_beginSlot2 = 255;
    arm->m_endSlot2 = 255;
    return true;
}

bool CRouteSerializer::TSerializer::MapAgItem(StructDecoder& d, TAgItemIterator item)
{
    CRDAbstractGeometryItem& a = static_cast<CRDAbstractGeometryItem&>(**item);
    // Slots go out signed and are kept as unsigned bytes: -1 reads 255.
    return d.add<uint8>(1, LowByte(a.m_shapeForm)) && d.add<uint8>(2, LowByte(a.m_shapeType)) &&
           d.add<uint8>(3, LowByte(a.m_arrowType)) && d.add<uint8>(4, LowByte(a.m_restrictionType)) &&
           d.add(5, As<signed char>(a.m_beginSlot)) && d.add<uint8>(6, LowByte(a.m_beginArrowDirection)) &&
           d.add(7, As<signed char>(a.m_endSlot)) && d.add<uint8>(8, LowByte(a.m_endArrowDirection)) &&
           d.add<uint8>(9, a.m_slotAllocation) && d.add(10, As<signed char>(a.m_beginSlot2)) &&
           d.add(11, As<signed char>(a.m_endSlot2));
}

bool CRouteSerializer::TSerializer::EndAgItem(TAgItemIterator) { return true; }

// ---- Public transport ----

bool CRouteSerializer::TSerializer::BeginPTInformationBase(CRDPTInformationBase& stop, bool&)
{
    // If decoding fails before EndPTInformationBase, the stop holds zero times and not those of an
    // earlier use.
    stop.m_arrivalTime.SetTime(0);
    stop.m_departureTime.SetTime(0);
    // The scratch serves one stop after another. Without the reset, a stop that omits a time would
    // show the previous stop's.
    m_stopArrival = 0;
    m_stopDeparture = 0;
    return true;
}

bool CRouteSerializer::TSerializer::MapPTInformationBase(StructDecoder& d, CRDPTInformationBase& stop)
{
    // The times are 32-bit timestamps here, unlike the 64-bit one of the waypoint record, and go
    // into the scratch because the stop keeps time objects.
    return d.add<pz::StringA>(1, stop.m_strName) && d.add<pz::StringA>(2, stop.m_strPlatformCode) &&
           d.add<int32>(3, m_stopArrival) && d.add<int32>(4, m_stopDeparture) &&
           d.add<bool>(5, stop.m_bHasWheelchairSupport);
}

bool CRouteSerializer::TSerializer::EndPTInformationBase(CRDPTInformationBase& stop)
{
    // Runs for absent fields as well; those are converted from the 0 that BeginPTInformationBase
    // left.
    stop.m_arrivalTime.FromTimestamp(m_stopArrival);
    stop.m_departureTime.FromTimestamp(m_stopDeparture);
    return true;
}

bool CRouteSerializer::TSerializer::BeginPTInformation(CRDPTInformation& leg, bool&)
{
    leg.m_arrivalTime.SetTime(0);
    leg.m_departureTime.SetTime(0);
    // The leg has its own pair of scratch values, apart from the stop's, so a segment's leg and a
    // guidance point's stop cannot overwrite each other's times.
    m_legArrival = 0;
    m_legDeparture = 0;
    return true;
}

bool CRouteSerializer::TSerializer::MapPTInformation(StructDecoder& d, CRDPTInformation& leg)
{
    // The two delays are read as signed 16-bit values, so they range from -32768 to 32767 and may
    // be negative. The line colours also travel as signed numbers and are converted on storing.
    return d.add<pz::StringA>(1, leg.m_strName) && d.add<pz::StringA>(2, leg.m_strShortName) &&
           d.add<pz::StringA>(3, leg.m_strRouteUrl) && d.add<pz::StringA>(4, leg.m_strAgencyName) &&
           d.add<pz::StringA>(5, leg.m_strAgencyPhone) && d.add<pz::StringA>(6, leg.m_strAgencyUrl) &&
           d.add<pz::StringA>(7, leg.m_strAgencyFareUrl) && d.add<pz::StringA>(8, leg.m_strLineFrom) &&
           d.add<pz::StringA>(9, leg.m_strLineTowards) && d.add<int32>(10, m_legArrival) &&
           d.add(11, As<int16>(leg.m_nArrivalDelayS)) && d.add<int32>(12, m_legDeparture) &&
           d.add(13, As<int16>(leg.m_nDepartureDelayS)) && d.add<bool>(14, leg.m_bHasWheelchairSupport) &&
           d.add<bool>(15, leg.m_bHasBicycleSupport) && d.add<bool>(16, leg.m_bStayOnSameTransit) &&
           d.add(17, As<uint32>(leg.m_nTransitType)) && d.add<uint8>(18, LowByte(leg.m_nRealtimeStatus)) &&
           d.add<int32>(19, leg.m_nLineBlockID) && d.add(20, As<int32>(leg.m_nLineColor)) &&
           d.add(21, As<int32>(leg.m_nLineTextColor)) &&
           d.add_struct_array(22, leg.m_alerts, &TSerializer::MapPTAlert, &TSerializer::EndPTAlert,
                              &TSerializer::BeginPTAlert);
}

bool CRouteSerializer::TSerializer::EndPTInformation(CRDPTInformation& leg)
{
    leg.m_arrivalTime.FromTimestamp(m_legArrival);
    leg.m_departureTime.FromTimestamp(m_legDeparture);
    return true;
}

bool CRouteSerializer::TSerializer::BeginPTAlert(TAlertIterator alert, bool&)
{
    *alert = pz::make_shared<CRDPTAlert>();
    // A failed allocation stops the alert here, before MapPTAlert dereferences the pointer.
    return bool(*alert);
}

bool CRouteSerializer::TSerializer::MapPTAlert(StructDecoder& d, TAlertIterator alert)
{
    CRDPTAlert& a = static_cast<CRDPTAlert&>(**alert);
    // Has to come before the registrations: the decoder fills these lists afterwards, and a reset
    // at the end would throw the translations away.
    a.Reset();
    // All three lists use the same translation callbacks. The field number alone decides the list:
    // a text and language under field 2 become a header translation, under field 3 a description.
    return d.add_struct_array(1, a.m_urlTranslations, &TSerializer::MapPTTranslation, &TSerializer::EndPTTranslation,
                              &TSerializer::BeginPTTranslation) &&
           d.add_struct_array(2, a.m_headerTextTranslations, &TSerializer::MapPTTranslation,
                              &TSerializer::EndPTTranslation, &TSerializer::BeginPTTranslation) &&
           d.add_struct_array(3, a.m_descriptionTextTranslations, &TSerializer::MapPTTranslation,
                              &TSerializer::EndPTTranslation, &TSerializer::BeginPTTranslation);
}

bool CRouteSerializer::TSerializer::EndPTAlert(TAlertIterator) { return true; }

bool CRouteSerializer::TSerializer::BeginPTTranslation(TTranslationIterator translation, bool&)
{
    *translation = pz::make_shared<CRDPTTranslation>();
    return bool(*translation);
}

bool CRouteSerializer::TSerializer::MapPTTranslation(StructDecoder& d, TTranslationIterator translation)
{
    CRDPTTranslation& t = static_cast<CRDPTTranslation&>(**translation);
    // Text and language make one translation; the languages are kept as sent, with no check for
    // duplicates within a list.
    return d.add<pz::StringA>(1, t.m_strText) && d.add<pz::StringA>(2, t.m_strLanguage);
}

bool CRouteSerializer::TSerializer::EndPTTranslation(TTranslationIterator) { return true; }

bool CRouteSerializer::TSerializer::BeginBuyTicketData(TTicketIterator ticket, bool&)
{
    *ticket = pz::make_shared<CPTBuyTicketData>();
    return bool(*ticket);
}

bool CRouteSerializer::TSerializer::MapBuyTicketData(StructDecoder& d, TTicketIterator ticket)
{
    CPTBuyTicketData& t = static_cast<CPTBuyTicketData&>(**ticket);
    // No wire type is spelled out for field 2, so the call takes it from the list it is given:
    // changing the element type of m_solutionPartIndexes may change how the field is read.
    return d.add<pz::StringA>(1, t.m_url) && d.add_array(2, t.m_solutionPartIndexes);
}

bool CRouteSerializer::TSerializer::EndBuyTicketData(TTicketIterator) { return true; }
