/*
 * Answers questions about a calculated route by passing them to the engine route behind m_route,
 * and converts the results to the public interface types. Without an engine route, methods return
 * an error code, null or a neutral default instead of failing. Public-transport values are the
 * exception to plain forwarding: FillPTValues reads them on first use and keeps them in members
 * until Assign resets them. Assign takes over the other object's engine route pointer, and Equals
 * compares those pointers, so two routes are equal when they refer to the same engine route, not
 * when their content matches.
 */
#include <Engine/ApiImpl/RouteImpl.h>

#include <API/RoutePreferences.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/DataBufferImpl.h>
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/PathImpl.h>
#include <Engine/ApiImpl/RoutePreferencesImpl.h>
#include <Platform/IO/MemStream.h>

namespace qorImpl {

namespace {

using TLandmarkList = CObjListImpl<qor::ILandmark, CLandmark, qor::Landmark>;

} // namespace

// The new list passes to the caller, who has to release it. With -18, no engine route, out is not
// written.
int CRoute::GetWaypoints(qor::IList<qor::ILandmark>*& out) const
{
    if (!m_route)
        return -18;
    TLandmarkList* list = new TLandmarkList();
    if (!list)
        return -14;
    Object()->GetWaypoints(*list, -1);
    out = list;
    return 0;
}

int CRoute::GetWaypointsVia(qor::IList<qor::ILandmark>*& out, const qor::ILandmark& via) const
{
    if (!m_route)
        return -18;
    TLandmarkList* list = new TLandmarkList();
    if (!list)
        return -14;
    // A list without via is no answer to the question: the caller gets the error, not it.
    if (const int result = Object()->GetWaypoints(*list, via)) {
        // The list has not been handed out yet, so it must be released here or it would leak; out
        // keeps its old value.
        list->Release();
        return result;
    }
    out = list;
    return 0;
}

// The caller's area object decides the shape through its Type(), and its content is replaced to
// match. A type not handled here, or a missing engine route, leaves the area unchanged.
void CRoute::GetGeographicArea(qor::IGeographicArea& area) const
{
    if (!m_route)
        return;
    const qor::EGeographicAreaType type = area.Type();
    if (type == qor::EGAT_TilesCollection) {
        CTileCollectionGeographicArea::TTiles tiles;
        Object()->GetTilesList(tiles);
        CTileCollectionGeographicArea collection;
        collection.SetTilesList(tiles);
        // The static_cast relies on Type() naming the interface the object really implements; a
        // new area type needs its own branch with the matching cast.
        static_cast<qor::ITilesCollectionGeographicArea&>(area).Assign(collection);
        return;
    }
    if (type == qor::EGAT_Polygon) {
        pz::vector<pz::Vec2<double>> points;
        Object()->GetPolygon(points);
        CPath::TCoordinateList vertices;
        // The engine's points have longitude in x and latitude in y, while the coordinates take
        // latitude first, hence the swapped order.
        for (const pz::Vec2<double>& p : points)
            vertices.AppendItem(CCoordinates(p.y, p.x, 0.0));
        static_cast<qor::IPolygonGeographicArea&>(area).SetCoordinates(vertices);
        return;
    }
    if (type != qor::EGAT_Circle && type != qor::EGAT_Rectangle)
        return;
    // Circle and rectangle both start from the box around the path: the rectangle takes it
    // directly, the circle is converted from it.
    const CRectangleGeographicArea box(Object()->GetRectEnclosePath());
    if (type == qor::EGAT_Rectangle)
        static_cast<qor::IRectangleGeographicArea&>(area).Assign(box);
    else
        box.Convert(area);
}

pz::Envelope<int> CRoute::GetGeographicArea(unsigned int from, unsigned int to) const
{
    return m_route ? Object()->GetRectEnclosePath(from, to) : pz::Envelope<int>();
}

// Tolls are the one cost considered, so this gives the same answer as HasTollRoads.
bool CRoute::GetIncursCosts() const { return m_route && Object()->HasTollRoads(-1); }

void CRoute::GetSummary(qor::IString& out) const
{
    pz::StringW text;
    if (m_route)
        Object()->GetSummary(text);
    // Assigned even without an engine route, so the caller's string becomes empty and does not
    // keep its former text.
    out.Assign(text.GetString(), int(text.GetLength()));
}

// Accepts only another CRoute, since the engine route has to be taken from it; anything else gives
// -15 and changes nothing. Assigning a route to itself returns before the reset and so keeps the
// public-transport values already read.
int CRoute::Assign(const qor::IRoute& other)
{
    const CRoute* engine = dynamic_cast<const CRoute*>(&other);
    if (engine == nullptr)
        return -15;
    if (engine == this)
        return 0;
    m_route = engine->m_route;
    // The next public-transport access reads the new route; nothing of the old one stays behind,
    // not even for the offer getter that does not read.
    m_ptFilled = false;
    m_fare.Assign(u"", 0);
    m_offers.Clear();
    m_frequency = 0;
    m_respectsAllConditions = false;
    m_isPT = false;
    return 0;
}

bool CRoute::Equals(const qor::IRoute& other) const
{
    const CRoute* engine = dynamic_cast<const CRoute*>(&other);
    return engine != nullptr && engine->m_route.get() == m_route.get();
}

const qor::IPTInformationRoute* CRoute::GetPTInformationRoute() const
{
    // The result is this same object seen through another interface, so it lives no longer than
    // the route. The check may trigger the first read of the public-transport values.
    return IsPTRoute() ? static_cast<const qor::IPTInformationRoute*>(this) : nullptr;
}

void CRoute::SetRouteListener(qor::Listener<qor::IRouteListener> listener)
{
    // Without an engine route the listener is dropped, not remembered for a route assigned later.
    if (m_route)
        Object()->SetRouteListener(listener);
}

qor::Listener<qor::IRouteListener> CRoute::GetRouteListener() const
{
    return m_route ? Object()->GetRouteListener() : qor::Listener<qor::IRouteListener>();
}

qor::TimeDistance CRoute::GetTimeDistance(bool activePart) const
{
    return m_route ? Object()->GetTimeDistance(activePart) : qor::TimeDistance();
}

int CRoute::GetTrafficEvents(qor::IList<qor::IRouteTrafficEvent>*& out) const
{
    if (!m_route) {
        // Here out is cleared when there is no route, unlike in GetWaypoints, which leaves it
        // alone.
        out = nullptr;
        return -18;
    }
    return Object()->GetTrafficEvents(out);
}

void CRoute::GetSegments(qor::IList<qor::IRouteSegment>& list) const
{
    // A range result has no legs to list.
    if (m_route && Object()->GetResultType() != 1)
        Object()->PopulateSegmentsList(list);
}

int CRoute::GetClosestSegment(const qor::ICoordinates& coordinates) const
{
    return m_route ? Object()->GetClosestSegment(coordinates) : -1;
}

bool CRoute::HasFerryConnections() const { return m_route && Object()->HasFerryConnections(-1); }

bool CRoute::HasTollRoads() const { return m_route && Object()->HasTollRoads(-1); }

int CRoute::GetStatus() const
{
    if (!m_route)
        return 0;
    // Engine states -1 (failed) to 6 (ready): failed, none, calculating, waiting to retry, then
    // posted, sent and finishing count as calculating.
    static const int kStatus[] = {4, 0, 1, 2, 1, 1, 1, 3};
    const int state = Object()->GetEngineState();
    // The table is shifted by one because the states start at -1: state -1 reads entry 0 and gives
    // 4, state 6 reads entry 7 and gives 3. A state outside the range gives 0, the same as no
    // route.
    return state >= -1 && state <= 6 ? kStatus[state + 1] : 0;
}

// A route that is still being calculated is refused with -18, just like a missing one. The buffer
// reaches out only after a successful export and is released otherwise.
int CRoute::Export(qor::IDataBuffer*& out, int format) const
{
    if (!m_route || !Object()->IsReady())
        return -18;
    CDataBuffer* buffer = new CDataBuffer();
    if (!buffer)
        return -14;
    pz::BinMem stream;
    if (!Object()->ExportRoute(stream, format)) {
        buffer->Release();
        return -14;
    }
    buffer->AttachFrom(stream);
    out = buffer;
    return 0;
}

int CRoute::GetTerrainProfile(const qor::IRouteTerrainProfile*& out) const
{
    const qor::IRouteTerrainProfile* profile = m_route ? Object()->GetTerrainProfile() : nullptr;
    // No profile is an ordinary outcome with its own code, -11, also used when there is no engine
    // route; out is then left unwritten.
    if (!profile)
        return -11;
    out = profile;
    return 0;
}

int CRoute::GetCoordinateOnRoute(int distance, qor::ICoordinates& out) const
{
    if (!m_route)
        return -18;
    pz::Vec2<int> position;
    if (const int result = Object()->GetPositionOnRoute(distance, position, -1, true, nullptr))
        return result;
    float elevation = 0.0f;
    const qor::IRouteTerrainProfile* profile = nullptr;
    // Elevation is optional: a missing profile or a failed lookup does not fail the call. The
    // value is set back to 0 because a failed lookup may have written to it.
    if (GetTerrainProfile(profile) != 0 || !profile || profile->GetElevation(distance, elevation) != 0)
        elevation = 0.0f;
    // Engine positions are integers of 1/3,200,000 degree, with y as latitude: y = 41,600,000
    // becomes 13.0 degrees.
    out.Assign(position.y / 3200000.0, position.x / 3200000.0, double(elevation), 0);
    return 0;
}

int CRoute::GetDistanceOnRoute(int& out, const qor::ICoordinates& position, bool activePart) const
{
    if (!m_route)
        return -18;
    unsigned toDestination = 0;
    if (const int result = Object()->GetDistanceToDest(position, toDestination))
        return result;
    const qor::TimeDistance whole = GetTimeDistance(activePart);
    // Distance travelled is the whole length less what remains: 12,000 unrestricted plus 500
    // restricted with 4,500 to go gives 8,000. Both sides become int before the subtraction, so a
    // remainder larger than the whole gives a negative number instead of wrapping around.
    out = int(whole.unrestrictedDistance + whole.restrictedDistance) - int(toDestination);
    return 0;
}

int CRoute::GetPath(int from, int to, qor::IPath*& out) const
{
    return m_route ? Object()->GetPath(from, to, out) : -18;
}

int CRoute::GetTimeDistanceCoordinates(int from, int to, int step, bool byDistance,
                                       qor::IList<qor::TimeDistanceCoordinate>*& out) const
{
    return m_route ? Object()->GetTimeDistanceCoordinates(from, to, step, byDistance, out) : -18;
}

const qor::IRoutePreferences* CRoute::GetPreferences() const
{
    // The pointer refers to an object the engine route gave by reference, so it should not be kept
    // beyond an Assign, which may let go of that route. GetDominantRoads works the same way.
    return m_route ? &Object()->GetPreferences() : nullptr;
}

const qor::IList<qor::IString>* CRoute::GetDominantRoads() const
{
    return m_route ? &Object()->GetDominantRoads() : nullptr;
}

// From here to SetExtraInfo a missing engine route is reported as -15, not as the -18 used by the
// methods above; callers that compare codes depend on the difference.
int CRoute::Dump(qor::IDataBuffer& out) const { return m_route ? Object()->Dump(out) : -15; }

int CRoute::GetRouteTrack(qor::IPath*& out) const { return m_route ? Object()->GetTrack(out) : -15; }

int CRoute::GetExtraInfo(qor::IList<qor::IParameter>& out) const
{
    return m_route ? Object()->GetExtraInfo(out) : -15;
}

int CRoute::SetExtraInfo(const qor::IList<qor::IParameter>& info)
{
    return m_route ? Object()->SetExtraInfo(info) : -15;
}

void CRoute::FillPTValues() const
{
    if (m_ptFilled || !m_route)
        return;
    // The flag takes the engine's own result, so an unsuccessful read is tried again at the next
    // access, while a successful one is not repeated until Assign clears the flag. One call fills
    // all five values together.
    m_ptFilled = Object()->GetPTInformationRoute(m_fare, m_frequency, m_respectsAllConditions, m_isPT, m_offers);
}

bool CRoute::IsPTRoute() const
{
    FillPTValues();
    return m_isPT;
}

const qor::IString& CRoute::GetPTFare() const
{
    FillPTValues();
    return m_fare;
}

int CRoute::GetCountBuyTicketInformation() const
{
    FillPTValues();
    // Reading the count also loads the offers, so it is the natural call to make before fetching
    // them by index.
    return m_offers.GetCount();
}

// Does not trigger the read itself: until another public-transport getter has done so, it looks
// into an offer list that is still empty.
const qor::IPTBuyTicketInformation* CRoute::GetBuyTicketInformation(int index) const { return m_offers.GetItem(index); }

uint16_t CRoute::GetPTFrequency() const
{
    FillPTValues();
    return m_frequency;
}

bool CRoute::GetPTRespectsAllConditions() const
{
    FillPTValues();
    return m_respectsAllConditions;
}

} // namespace qorImpl
