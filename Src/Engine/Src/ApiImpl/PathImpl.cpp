// Paths: a shared coordinate list, waypoints and the marker that keeps name and area.
#include <Engine/ApiImpl/PathImpl.h>

#include <DBTools/WGS84Utils.h>
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Engine/ApiImpl/MarkerImpl.h>
#include <Platform/Math/Geometry2D.h>


namespace qorImpl {

namespace {

using TCoordinateList = CPath::TCoordinateList;

// The list goes through its own Release, whether the path made it or shares the caller's.
pz::shared_ptr<TCoordinateList> HoldList(TCoordinateList* list)
{
    // No empty handle is built around null, so callers can test the result to detect a failed
    // allocation.
    if (!list)
        return {};
    return pz::shared_ptr<TCoordinateList>(list, [](TCoordinateList* held) { held->Release(); });
}

// Converts to integer units with longitude as the first component and latitude as the second. A
// null item becomes (0, 0) and is not dropped, so that index i in the result still means item i of
// the list, which Project needs for its altitudes.
pz::vector<pz::Vec2<int>> ToUnits(const qor::IList<qor::ICoordinates>& list)
{
    pz::vector<pz::Vec2<int>> points;
    const int count = list.GetCount();
    points.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const qor::ICoordinates* c = list.GetItem(i);
        points.push_back(c ? pz::Vec2<int>(DegreesToUnits(c->GetLongitude()), DegreesToUnits(c->GetLatitude()))
                           : pz::Vec2<int>(0, 0));
    }
    return points;
}

double AltitudeAt(const qor::IList<qor::ICoordinates>& list, int index)
{
    const qor::ICoordinates* c = list.GetItem(index);
    return c ? c->GetAltitude() : 0.0;
}

// The nearest point of the polyline to c, its segment and its altitude interpolated on it.
struct TProjection {
    pz::Vec2<int> point;
    int segment = 0;
    double altitude = 0.0;
};

// Needs at least two points, since it reads points[s] and points[s + 1]; CloneStartEnd checks this
// beforehand. The points must come from the same list, because the segment number also indexes
// list for the altitudes.
TProjection Project(const pz::vector<pz::Vec2<int>>& points, const qor::IList<qor::ICoordinates>& list,
                    const qor::ICoordinates& c)
{
    TProjection p;
    const pz::Vec2<int> at(DegreesToUnits(c.GetLongitude()), DegreesToUnits(c.GetLatitude()));
    unsigned int segment = 0;
    p.point = pz::Geometry2D<int>::PolylinePoint(points.data(), static_cast<unsigned>(points.size()), at, &segment);
    p.segment = static_cast<int>(segment);
    const size_t s = segment;
    const double t = pz::Geometry2D<int>::SegmentPointRatio(points[s], points[s + 1], p.point);
    // Linear interpolation along the segment: with altitudes 100 and 200 at its ends and t = 0.25,
    // the result is 0.75 * 100 + 0.25 * 200 = 125.
    p.altitude = (1.0 - t) * AltitudeAt(list, p.segment) + t * AltitudeAt(list, p.segment + 1);
    return p;
}

int AppendPoint(TCoordinateList& list, const pz::Vec2<int>& point, double altitude)
{
    return list.AppendItem(CCoordinates(point, altitude));
}

// Both ends are included, and first greater than last copies nothing. CloneStartEnd uses this when
// a cut begins on the last segment or stays within one.
int AppendCopies(TCoordinateList& out, const qor::IList<qor::ICoordinates>& from, int first, int last)
{
    for (int i = first; i <= last; ++i)
        if (const qor::ICoordinates* c = from.GetItem(i))
            if (const int result = out.AppendItem(*c))
                return result;
    return 0;
}

} // namespace

CPath::CPath() : m_marker(CMarker::Produce()) {}

// The result of Set is lost here; Make is the way to create a path and learn whether it was
// filled.
CPath::CPath(const qor::IList<qor::ICoordinates>& coordinates, const qor::IList<int>* waypoints, bool share)
    : CPath()
{
    Set(coordinates, waypoints, share);
}

// Releases the marker obtained from CMarker::Produce. The coordinate list needs no line here: its
// handle releases it through HoldList's deleter.
CPath::~CPath()
{
    if (m_marker)
        m_marker->Release();
}

// Drops the error code, so a caller sees just an empty pointer. The deleter uses Release, as the
// path is reference counted and others may still hold it.
pz::shared_ptr<CPath> CPath::Produce(const qor::IList<qor::ICoordinates>& coordinates,
                                     const qor::IList<int>* waypoints, bool share)
{
    int result = 0;
    CPath* path = Make(coordinates, waypoints, share, result);
    if (!path)
        return {};
    return pz::shared_ptr<CPath>(path, [](CPath* held) { held->Release(); });
}

// Returns a completely filled path or null with the reason in result. A partly filled one is
// released here and does not reach the caller.
CPath* CPath::Make(const qor::IList<qor::ICoordinates>& coordinates, const qor::IList<int>* waypoints, bool share,
                   int& result)
{
    CPath* path = new CPath();
    result = path && path->m_marker ? path->Set(coordinates, waypoints, share) : -14;
    if (result == 0 && !path->m_coordinates)
        result = -14;
    if (result == 0)
        return path;
    if (path)
        path->Release();
    return nullptr;
}

// Continues after a failure, so the path may be partly updated when an error is returned. Null
// waypoints leave the present ones as they are.
int CPath::Set(const qor::IList<qor::ICoordinates>& coordinates, const qor::IList<int>* waypoints, bool share)
{
    int result = 0;
    // Keeps the first negative code; later failures do not replace it, and positive values are not
    // treated as errors.
    const auto keep = [&result](int r) {
        if (r < 0 && result == 0)
            result = r;
    };
    if (waypoints)
        keep(m_waypoints.Assign(*waypoints));
    if (m_marker)
        keep(m_marker->SetCoordinates(coordinates, 0));
    TListRef list;
    auto* engineList = dynamic_cast<TCoordinateList*>(const_cast<qor::IList<qor::ICoordinates>*>(&coordinates));
    // Sharing works only for the engine's own list type; any other list is copied even when share
    // is set. The AddRef pairs with the Release in HoldList's deleter, whereas a new copy already
    // brings the reference that its handle gives back.
    if (share && engineList) {
        engineList->AddRef();
        list = HoldList(engineList);
    } else if (auto* copy = new TCoordinateList()) {
        keep(copy->Assign(coordinates));
        list = HoldList(copy);
    } else {
        keep(-14);
    }
    m_coordinates = std::move(list);
    // The cached length belongs to the old list. Recording the current change count tells Refresh
    // that the marker, filled above, is up to date.
    m_length = 0;
    m_seenChanges = m_coordinates ? m_coordinates->GetChangeCount() : 0;
    return result;
}

// Afterwards both paths share one coordinate list, so a later change of its points shows in both,
// while marker and waypoints are assigned into this path's own objects. Assigning a path to itself
// does nothing.
int CPath::Assign(const qor::IPath& other)
{
    if (&other == this)
        return 0;
    const auto* path = dynamic_cast<const CPath*>(&other);
    if (!path)
        return -15;
    m_coordinates = path->m_coordinates;
    if (m_marker && path->m_marker)
        m_marker->Assign(*path->m_marker);
    m_waypoints.Assign(path->m_waypoints);
    // Length and change count go together: if the other path had not yet noticed a change, this
    // one has the older count too and refreshes at its next use.
    m_length = path->m_length;
    m_seenChanges = path->m_seenChanges;
    return 0;
}

// Equal means the very same list object, not equal points. A path without a list equals nothing,
// itself included.
bool CPath::Equals(const qor::IPath& other) const
{
    const auto* path = dynamic_cast<const CPath*>(&other);
    return path && m_coordinates && m_coordinates.get() == path->m_coordinates.get();
}

// A shared list can change without the path being told, so its change counter is compared with the
// last one seen. On a difference the cached length is dropped and the marker gets the new points.
// Methods that use the marker's geometry or the length must call this first.
void CPath::Refresh() const
{
    if (!m_coordinates || m_coordinates->GetChangeCount() == m_seenChanges)
        return;
    m_seenChanges = m_coordinates->GetChangeCount();
    m_length = 0;
    if (m_marker)
        m_marker->SetCoordinates(*m_coordinates, 0);
}

CMarker* CPath::GetMarker() const
{
    Refresh();
    return m_marker;
}

void CPath::GetArea(qor::IRectangleGeographicArea& area) const
{
    Refresh();
    if (m_marker)
        m_marker->GetArea(area);
    else
        area.Assign(CRectangleGeographicArea());
}

pz::Envelope<int> CPath::GetArea() const
{
    CRectangleGeographicArea area;
    GetArea(area);
    return area.ToMapEnvelope(true);
}

qor::String CPath::GetName() const { return m_marker ? m_marker->GetName() : qor::String(""); }

int CPath::SetName(const qor::IString& name) { return m_marker ? m_marker->SetName(name) : -14; }

// The length is computed on demand and cached, with 0 meaning not yet computed. A path whose
// length really is 0 is simply summed again on each call.
unsigned int CPath::GetLength()
{
    Refresh();
    if (m_length != 0 || !m_coordinates)
        return m_length;
    const pz::vector<pz::Vec2<int>> points = ToUnits(*m_coordinates);
    for (size_t i = 1; i < points.size(); ++i)
        m_length += CWGS84Utils::GetDistMFromWGS84(points[i - 1], points[i]);
    return m_length;
}

// Shares the new list with the clone instead of copying it: Make takes a reference of its own, so
// the caller's handle can go afterwards. Only success sets out.
int CPath::MakeClone(TListRef list, const qor::IList<int>& waypoints, qor::IPath*& out) const
{
    int result = 0;
    CPath* clone = Make(*list, &waypoints, true, result);
    if (!clone)
        return result;
    // A clone whose marker lacks the name is no clone: it is handed out whole or not at all.
    if (m_marker && m_marker->GetCore())
        if ((result = clone->m_marker->SetName(m_marker->GetCore()->m_name.GetPtr())) != 0) {
            clone->Release();
            return result;
        }
    out = clone;
    return 0;
}

// Projects both positions onto the path and copies the vertices between them into a new list. The
// cut follows the direction of the path, so an end on an earlier segment than the start is
// reachable only if the path is closed.
int CPath::CloneStartEnd(const qor::ICoordinates& start, const qor::ICoordinates& end, qor::IPath*& out)
{
    // Without a list, or with no segment to project on, there is nothing to cut.
    if (!m_coordinates || m_coordinates->GetCount() < 2)
        return -15;
    const TListRef list = HoldList(new TCoordinateList());
    if (!list)
        return -14;
    const qor::IList<qor::ICoordinates>& own = *m_coordinates;
    const pz::vector<pz::Vec2<int>> points = ToUnits(own);
    const int n = static_cast<int>(points.size());
    // Closed is judged by distance, 50 or less between first and last point, so a round trip need
    // not end exactly on its first vertex.
    const bool closed = CWGS84Utils::GetDistMFromWGS84(points.front(), points.back()) <= 50;
    const bool same = start.Equals(end);
    const TProjection s = Project(points, own, start);
    const TProjection e = same ? s : Project(points, own, end);

    int result = AppendPoint(*list, s.point, s.altitude);
    // Runs through the join of a closed path. With five points, start on segment 3 and end on
    // segment 1, the clone is start, 4, 0, 1, end.
    if (e.segment < s.segment) {
        if (!closed)
            return -15;
        if (!result)
            result = AppendCopies(*list, own, s.segment + 1, n - 1);
        if (!result)
            result = AppendCopies(*list, own, 0, e.segment);
    } else if (same) {
        // Equal start and end ask for a whole tour, not an empty cut. On a closed path of five
        // points, from segment 1, this gives start, 2, 3, 4, 0, 1, end.
        if (!result)
            result = AppendCopies(*list, own, s.segment + 1, n - 1);
        if (closed) {
            if (!result)
                result = AppendCopies(*list, own, 0, e.segment);
        } else {
            // An open path has no way round, so the tour goes to the last point and back. With
            // four points, from segment 1: start, 2, 3, 3, 2, end.
            for (int i = n - 1; !result && i > e.segment; --i)
                result = AppendCopies(*list, own, i, i);
        }
    } else if (!result) {
        // The plain forward cut: start on segment 0 and end on segment 2 copy vertices 1 and 2. On
        // a common segment nothing lies between and just the two projected points remain.
        result = AppendCopies(*list, own, s.segment + 1, e.segment);
    }
    if (!result)
        result = AppendPoint(*list, e.point, e.altitude);
    if (result)
        return -14;
    // The original waypoints are not carried over; the clone's waypoints are its first and last
    // point.
    CListImpl<int, int> waypoints;
    waypoints.AppendItem(0);
    waypoints.AppendItem(list->GetCount() - 1);
    return MakeClone(list, waypoints, out);
}

int CPath::CloneReverse(qor::IPath*& out)
{
    if (!m_coordinates)
        return -15;
    const TListRef list = HoldList(new TCoordinateList());
    if (!list)
        return -14;
    const int n = m_coordinates->GetCount();
    for (int i = n - 1; i >= 0; --i)
        if (AppendCopies(*list, *m_coordinates, i, i))
            return -14;
    CListImpl<int, int> waypoints;
    // Each index is mirrored as n - 1 - index and the order is reversed, so ascending waypoints
    // stay ascending: with five points, 0, 1, 4 become 0, 3, 4.
    for (int i = m_waypoints.GetCount() - 1; i >= 0; --i)
        waypoints.AppendItem(n - 1 - *m_waypoints.GetItem(i));
    return MakeClone(list, waypoints, out);
}

} // namespace qorImpl
