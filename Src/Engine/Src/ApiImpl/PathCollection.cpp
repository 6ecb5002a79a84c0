// The path collection of a map view, over the view's polyline sketches.
#include <Engine/ApiImpl/PathCollection.h>

#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/MarkerImpl.h>
#include <Engine/ApiImpl/MarkerMatchImpl.h>

#include <algorithm>

namespace qorImpl {

namespace {

// Goes through CPath::GetMarker, which first refreshes the marker if the shared coordinate list
// has changed. A path that is not a CPath, or one without a marker, gives null, and callers have
// to handle that.
const CMarker* MarkerOf(const qor::IPath& path)
{
    const auto* own = dynamic_cast<const CPath*>(&path);
    return own ? own->GetMarker() : nullptr;
}

} // namespace

// Gives back the one reference that AddPath took for each cell. The sketches are not touched here;
// taking the paths' markers out of them is the work of RemoveAllPaths.
CPathCollection::~CPathCollection()
{
    for (TCell& cell : m_paths)
        cell.path->Release();
}

qor::IPath* CPathCollection::GetPath(int index) const
{
    return ListIndexInside(index, m_paths.size()) ? m_paths[static_cast<size_t>(index)].path : nullptr;
}

// Compares whole names after the same conversion on both sides. Names need not be unique: with two
// paths of the same name the one added first is returned.
qor::IPath* CPathCollection::GetPath(const qor::IString& name) const
{
    const std::string wanted = name.ConvertToString(0, -1);
    for (const TCell& cell : m_paths)
        if (cell.path->GetName()->ConvertToString(0, -1) == wanted)
            return cell.path;
    return nullptr;
}

// Finds the marker by its id on each call instead of reusing the path index, because the sketches
// can also hold markers that belong to no path. If an application marker sits at 0 and the first
// path's marker at 1, path 0 gives 1. A bad index, no sketches or no match gives -1.
int CPathCollection::MarkerIndex(int pathIndex) const
{
    qor::IMarkerCollection* sketches = m_markerCollections.GetSketches(qor::MT_Polyline);
    const qor::IPath* path = GetPath(pathIndex);
    const CMarker* marker = path ? MarkerOf(*path) : nullptr;
    if (!sketches || !marker)
        return -1;
    const long long id = marker->GetId();
    for (int i = 0, n = sketches->GetCount(); i < n; ++i)
        if (const qor::IMarker* m = sketches->GetMarker(i))
            if (m->GetId() == id)
                return i;
    return -1;
}

// The reverse of MarkerIndex: from a marker id to the path that owns it. Hits relies on -1 here to
// tell a marker that belongs to no path in this collection.
int CPathCollection::PathIndexOfMarker(long long id) const
{
    for (size_t i = 0; i < m_paths.size(); ++i)
        if (const CMarker* marker = MarkerOf(*m_paths[i].path))
            if (marker->GetId() == id)
                return static_cast<int>(i);
    return -1;
}

// Null covers every failure of the lookup, so the four getters below need one check each. The
// pointer is the one the sketches return, so read it before changing them.
const qor::MarkerRenderSettings* CPathCollection::SettingsOf(int pathIndex) const
{
    const int marker = MarkerIndex(pathIndex);
    qor::IMarkerCollection* sketches = m_markerCollections.GetSketches(qor::MT_Polyline);
    return marker >= 0 && sketches ? sketches->GetRenderSettings(marker) : nullptr;
}

qor::Rgba CPathCollection::GetBorderColor(int index) const
{
    const qor::MarkerRenderSettings* s = SettingsOf(index);
    return s ? s->polylineOuterColor : qor::Rgba();
}

qor::Rgba CPathCollection::GetFillColor(int index) const
{
    const qor::MarkerRenderSettings* s = SettingsOf(index);
    return s ? s->polylineInnerColor : qor::Rgba();
}

// With no settings to read the result is -1.0, which a caller can tell from a width of zero. The
// colour getters have no such mark: they return a default Rgba.
double CPathCollection::GetBorderSize(int index) const
{
    const qor::MarkerRenderSettings* s = SettingsOf(index);
    return s ? s->polylineOuterSizeMM : -1.0;
}

double CPathCollection::GetInnerSize(int index) const
{
    const qor::MarkerRenderSettings* s = SettingsOf(index);
    return s ? s->polylineInnerSizeMM : -1.0;
}

// Builds the complete look of a path's marker from the four values that callers may choose. The
// other fields are fixed here, so paths added through the colour and size overloads differ in
// nothing else.
qor::MarkerRenderSettings CPathCollection::Settings(qor::Rgba border, qor::Rgba fill, double borderSize,
                                                    double innerSize)
{
    qor::MarkerRenderSettings settings;
    settings.image = qor::Image(qor::kNoImageId);
    settings.polylineInnerColor = fill;
    settings.polylineOuterColor = border;
    settings.polygonFillColor = qor::Rgba();
    settings.labelTextColor = qor::Rgba();
    settings.polylineInnerSizeMM = innerSize;
    settings.polylineOuterSizeMM = borderSize;
    settings.labelTextHeightMM = 2147483647.0;
    settings.imageSize = -1.0;
    settings.labelingMode = 0;
    return settings;
}

int CPathCollection::AddPath(const qor::IPath& path, qor::Rgba border, qor::Rgba fill, double borderSize,
                             double innerSize)
{
    return AddPath(path, Settings(border, fill, borderSize, innerSize));
}

// Adds in two steps, first the marker to the sketches and then the cell to m_paths, and undoes the
// first if the second fails. Thus a non-zero result leaves no new path behind. The reference is
// taken last, so no error return has to release it.
int CPathCollection::AddPath(const qor::IPath& path, const qor::MarkerRenderSettings& settings)
{
    // Equals compares the coordinate lists by identity. A second CPath sharing a list already
    // shown is refused with -5, while a path with equal points in a list of its own is accepted.
    for (const TCell& cell : m_paths)
        if (cell.path->Equals(path))
            return -5;
    qor::IMarkerCollection* sketches = m_markerCollections.GetSketches(qor::MT_Polyline);
    if (!sketches)
        return -14;
    const CMarker* marker = MarkerOf(path);
    if (!marker)
        return -15;
    // The count before the call is the index the new marker will have, and both undo branches
    // below delete by it.
    const int at = sketches->GetCount();
    if (const int result = sketches->AddMarker(*marker, -1, settings)) {
        // Sketches keep a marker whose look they could not store: path i must stay marker i.
        if (sketches->GetCount() > at)
            sketches->DelMarker(at);
        return result;
    }
    auto* shown = const_cast<qor::IPath*>(&path);
    const size_t count = m_paths.size();
    // The vector reports a failed allocation by not growing and by a flag, not by an exception.
    // Hence the size check, and the flag is cleared so that the vector can be used again.
    m_paths.push_back(TCell{shown});
    if (m_paths.size() != count + 1) {
        m_paths.set_alloc_failed(false);
        sketches->DelMarker(at);
        return -14;
    }
    // The collection's reference: the path is the application's, shared.
    shown->AddRef();
    return 0;
}

// Stops at the first path that fails and returns its code; the paths added before it stay in the
// collection. Null entries are skipped and do not count as errors.
int CPathCollection::AddSiblingsPaths(const TPaths& paths, qor::Rgba border, qor::Rgba fill, double borderSize,
                                      double innerSize)
{
    const qor::MarkerRenderSettings settings = Settings(border, fill, borderSize, innerSize);
    for (const pz::shared_ptr<CPath>& path : paths)
        if (path)
            if (const int result = AddPath(*path, settings))
                return result;
    return 0;
}

// Takes the path out even when deleting its marker fails, and returns that failure afterwards.
// RemoveAllPaths depends on this: its loop ends because each call shortens m_paths by one.
int CPathCollection::RemovePath(int index)
{
    qor::IMarkerCollection* sketches = m_markerCollections.GetSketches(qor::MT_Polyline);
    // A negative index is passed to the sketches as it is and m_paths stays unchanged, so the
    // result is whatever DelMarker answers, or -12 without sketches.
    if (index < 0)
        return sketches ? sketches->DelMarker(index) : -12;
    if (static_cast<size_t>(index) >= m_paths.size())
        return -11;
    // Must run before the erase, since MarkerIndex reaches the marker through m_paths[index].
    const int marker = MarkerIndex(index);
    // A marker already gone from the sketches leaves nothing to delete there.
    const int result = marker >= 0 && sketches ? sketches->DelMarker(marker) : 0;
    // Keeps the pointer past the erase. Release comes last because it may destroy the path
    // together with its marker.
    qor::IPath* gone = m_paths[static_cast<size_t>(index)].path;
    m_paths.erase(m_paths.begin() + index);
    gone->Release();
    return result;
}

// Matches by address, unlike the duplicate check in AddPath: another path object sharing the same
// list is not found and gives -11.
int CPathCollection::RemovePath(const qor::IPath& path)
{
    for (size_t i = 0; i < m_paths.size(); ++i)
        if (m_paths[i].path == &path)
            return RemovePath(static_cast<int>(i));
    return -11;
}

void CPathCollection::RemoveAllPaths()
{
    // Only the paths' own markers go: the sketches may hold the application's too.
    while (!m_paths.empty())
        RemovePath(static_cast<int>(m_paths.size()) - 1);
}

int CPathCollection::RemoveSiblingsPaths(const TPaths& paths)
{
    if (paths.empty())
        return 0;
    qor::IMarkerCollection* sketches = m_markerCollections.GetSketches(qor::MT_Polyline);
    if (sketches && static_cast<size_t>(sketches->GetCount()) == paths.size()) {
        RemoveAllPaths();
        return 0;
    }
    // One failure does not stop the loop: the remaining paths are still removed and the last
    // non-zero code is returned. A null entry counts as -11.
    int kept = 0;
    for (const pz::shared_ptr<CPath>& path : paths) {
        const int result = path ? RemovePath(*path) : -11;
        if (result)
            kept = result;
    }
    return kept;
}

// Hit tests all the view's markers, then narrows the matches to this collection's paths, nearest
// first. The results are copied into THit as plain values because the match list is local and ends
// with this call.
pz::vector<CPathCollection::THit> CPathCollection::Hits(const qor::IRectangleGeographicArea& area) const
{
    pz::vector<THit> hits;
    qor::IMarkerCollection* sketches = m_markerCollections.GetSketches(qor::MT_Polyline);
    if (!sketches)
        return hits;
    CObjListImpl<qor::IMarkerMatch, CMarkerMatch, qor::MarkerMatch> matches;
    m_markerCollections.HitTest(area, matches, nullptr);
    // Sorts pointers, leaving the match objects where they are. They point into matches, which
    // must outlive this vector.
    pz::vector<const qor::IMarkerMatch*> order;
    for (int i = 0, n = matches.GetCount(); i < n; ++i)
        if (const qor::IMarkerMatch* m = matches.GetItem(i))
            order.push_back(m);
    // A stable sort keeps matches at equal distance in the order the hit test gave them, so the
    // front hit does not depend on the sorting.
    std::stable_sort(order.begin(), order.end(), [](const qor::IMarkerMatch* a, const qor::IMarkerMatch* b) {
        return a->GetDistance() < b->GetDistance();
    });
    for (const qor::IMarkerMatch* m : order) {
        // The hit test covers the view's other marker collections too; matches from those are
        // dropped before the lookup by id.
        if (!m->GetMarkerCollection().Equals(*sketches))
            continue;
        const int path = PathIndexOfMarker(m->GetMarker().GetId());
        if (path < 0)
            continue; // a sketch of the application's own
        const qor::ICoordinates& at = m->GetCoordinates();
        hits.push_back(THit{path, m->GetDistance(), m->GetSegment(), at.GetLatitude(), at.GetLongitude(),
                            at.GetAltitude()});
    }
    return hits;
}

// Appends to the caller's list without clearing it, one entry per hit, nearest first.
void CPathCollection::HitTest(const qor::IRectangleGeographicArea& area, qor::IList<qor::PathMatch>& matches) const
{
    for (const THit& hit : Hits(area)) {
        qor::PathMatch match;
        match.index = hit.path;
        match.coordinates = qor::Coordinates(hit.latitude, hit.longitude, hit.altitude);
        match.distance = hit.distance;
        match.segment = hit.segment;
        matches.AppendItem(match);
    }
}

// Hits are sorted by distance, so the front one is the nearest path. With no hit the result is
// null.
qor::IPath* CPathCollection::HitTest(const pz::Envelope<int>& envelope) const
{
    const pz::vector<THit> hits = Hits(CRectangleGeographicArea(envelope));
    return hits.empty() ? nullptr : GetPath(hits.front().path);
}

} // namespace qorImpl
