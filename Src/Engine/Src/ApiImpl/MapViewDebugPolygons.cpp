// Debug drawings of the map view: polygons and rectangles read from coordinate text, a polygon
// from a coordinate list and map links by their ids, each shown as a coloured path of the view's
// path collection and remembered so that the next call or RemoveDisplayPolygons takes it away.
#include <Engine/ApiImpl/DebugCoordinateText.h>
#include <Engine/ApiImpl/MapViewImpl.h>

#include <API/DataBuffer.h>
#include <DBReader/LinkDataHolders.h>
#include <DBReader/MapDBReader.h>
#include <DBTools/DBTools.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/GeographicAreaImpl.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace qorImpl {

namespace {

using TCoordinateList = CPath::TCoordinateList;

// By the path's position in the debug list; black beyond the table.
qor::Rgba DebugPathColor(size_t position)
{
    static const uint32_t kColors[] = {0xFF0000C8u, 0xFF00C800u, 0xFFC80000u, 0xFF009696u, 0xFF960096u, 0xFF969600u};
    const uint32_t value = position < sizeof(kColors) / sizeof(kColors[0]) ? kColors[position] : 0xFF000000u;
    return qor::Rgba(uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24));
}

pz::shared_ptr<TCoordinateList> NewDebugList()
{
    TCoordinateList* list = new TCoordinateList();
    if (!list)
        return {};
    return pz::shared_ptr<TCoordinateList>(list, [](TCoordinateList* held) { held->Release(); });
}

// Collects the polygons of a text as paths over lists of their own.
class CDebugPathSink : public debug_text::IPolygonSink {
public:
    explicit CDebugPathSink(pz::vector<pz::shared_ptr<CPath>>& paths) : m_paths(paths) {}
    bool AddPoint(double latitude, double longitude) override
    {
        if (!m_list && !(m_list = NewDebugList()))
            return false;
        return m_list->AppendItem(CCoordinates(latitude, longitude, 0)) >= 0;
    }
    void ClosePolygon() override
    {
        if (!m_failed && m_list && m_list->GetCount() > 0) {
            pz::shared_ptr<CPath> path = CPath::Produce(*m_list, nullptr, true);
            const size_t count = m_paths.size();
            if (path)
                m_paths.push_back(path);
            m_failed = !path || m_paths.size() != count + 1;
        }
        m_list.reset();
    }
    // A path that could not be made or kept counts as a failed append.
    bool Failed() const { return m_failed; }

private:
    pz::vector<pz::shared_ptr<CPath>>& m_paths;
    pz::shared_ptr<TCoordinateList> m_list;
    bool m_failed = false;
};

} // namespace

size_t CMapView::BeginDebugPaths(bool clearPrevious)
{
    pz::vector<pz::shared_ptr<CPath>>& paths = m_renderState->m_debugPaths;
    if (clearPrevious) {
        for (const pz::shared_ptr<CPath>& path : paths)
            m_paths.RemovePath(*path);
        paths.clear();
    }
    return paths.size();
}

void CMapView::ShowDebugPaths(size_t first)
{
    const pz::vector<pz::shared_ptr<CPath>>& paths = m_renderState->m_debugPaths;
    bool any = false;
    pz::Envelope<int> all;
    for (size_t i = first; i < paths.size(); ++i) {
        const qor::Rgba color = DebugPathColor(i);
        m_paths.AddPath(*paths[i], color, color, 1.5, 0);
        const pz::Envelope<int> box = paths[i]->GetArea();
        if (!any) {
            all = box;
            any = true;
        } else {
            all.left = std::min(all.left, box.left);
            all.top = std::min(all.top, box.top);
            all.right = std::max(all.right, box.right);
            all.bottom = std::max(all.bottom, box.bottom);
        }
    }
    if (!any || all.right == all.left || all.bottom == all.top)
        return;
    const CRectangleGeographicArea area(all);
    const int* cursor = m_renderState->m_cursorPos;
    CenterOnArea(area, -1, qor::XyType<int>{cursor[0], cursor[1]}, static_cast<qor::EAnimation>(0), {}, -1);
}

bool CMapView::LoadAndDisplayPolygons(const qor::IDataBuffer& buffer, bool clearPrevious, TPolyType kind)
{
    if (!m_renderState)
        return false;
    const size_t first = BeginDebugPaths(clearPrevious);
    CDebugPathSink sink(m_renderState->m_debugPaths);
    const int size = buffer.GetSize();
    const bool read = debug_text::ReadPolygons(static_cast<const char*>(buffer.GetBytes()),
                                               size > 0 ? size_t(size) : 0, kind, sink);
    if (read)
        sink.ClosePolygon();
    if (!read || sink.Failed())
        return false;
    ShowDebugPaths(first);
    return true;
}

bool CMapView::LoadAndDisplayPolygonsCoord(const qor::IList<qor::ICoordinates>& coordinates, bool clearPrevious)
{
    if (!m_renderState)
        return false;
    const size_t first = BeginDebugPaths(clearPrevious);
    CDebugPathSink sink(m_renderState->m_debugPaths);
    for (int i = 0; i < coordinates.GetCount(); ++i)
        if (const qor::ICoordinates* point = coordinates.GetItem(i))
            if (!sink.AddPoint(point->GetLatitude(), point->GetLongitude()))
                return false;
    sink.ClosePolygon();
    if (sink.Failed())
        return false;
    ShowDebugPaths(first);
    return true;
}

bool CMapView::LoadAndDisplayLinksList(const qor::IDataBuffer& buffer, bool clearPrevious)
{
    if (!m_renderState)
        return false;
    const size_t first = BeginDebugPaths(clearPrevious);
    const qor::Rgba color = DebugPathColor(first);
    const int size = buffer.GetSize();
    const std::vector<uint64_t> ids =
        debug_text::ReadLinkIds(static_cast<const char*>(buffer.GetBytes()), size > 0 ? size_t(size) : 0);
    if (ids.empty())
        return true;
    // Tools of this call only: the map may change between debug reads.
    const pz::shared_ptr<DBReader::CDBReader> reader = DBReader::GetDBReaderSingleton();
    const pz::shared_ptr<CDBTools> tools =
        reader ? CDBTools::CreateInstance(DBReader::eDBAccessShared, reader.get()) : pz::shared_ptr<CDBTools>();
    if (!tools)
        return true;
    DBReader::TLinkAllDataEx link(reader);
    for (const uint64_t id : ids) {
        const uint32 tile = uint32(id >> 32);
        // The tools take an all-ones tile id for a caller's fault; no link lives there.
        if (tile == 0xFFFFFFFFu || !tools->GetLinkDrawData(uint32(id), &link, tile, 0x402))
            continue;
        const pz::shared_ptr<TCoordinateList> list = NewDebugList();
        if (!list)
            continue;
        for (int32 i = 0; link.m_pPoints && i < link.m_nNumPoints; ++i)
            list->AppendItem(CCoordinates(link.m_pPoints[i], 0));
        const pz::shared_ptr<CPath> path = CPath::Produce(*list, nullptr, true);
        if (!path)
            continue;
        m_renderState->m_debugPaths.push_back(path);
        char name[24];
        std::snprintf(name, sizeof(name), "%" PRIu64, id);
        path->SetName(CString(name, int(std::strlen(name))));
        m_paths.AddPath(*path, color, color, 0.8, 0);
    }
    return true;
}

bool CMapView::TileAndDisplayPolygon(const qor::IDataBuffer& buffer, bool clearPrevious, TPolyType kind)
{
    return (void)buffer, (void)clearPrevious, (void)kind, false;
}

void CMapView::RemoveDisplayPolygons()
{
    if (!m_renderState)
        return;
    pz::vector<pz::shared_ptr<CPath>>& paths = m_renderState->m_debugPaths;
    // Equal counts alone do not make the collection ours: a debug path never shown, or one the
    // application took away, leaves room for the application's own, which must stay.
    bool allOurs = size_t(m_paths.GetCount()) == paths.size();
    for (size_t i = 0; allOurs && i < paths.size(); ++i) {
        bool shown = false;
        for (int j = 0; !shown && j < m_paths.GetCount(); ++j)
            shown = m_paths.GetPath(j) == paths[i].get();
        allOurs = shown;
    }
    if (allOurs)
        m_paths.RemoveAllPaths();
    else
        for (const pz::shared_ptr<CPath>& path : paths)
            m_paths.RemovePath(*path);
    paths.clear();
}

} // namespace qorImpl
