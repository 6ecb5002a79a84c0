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
#include <charconv>
#include <iterator>
#include <system_error>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace qorImpl {

namespace debug_text {

namespace {

// A piece of the caller's text: lines and tokens are read in place.
struct TPiece {
    const char* data;
    size_t size;
    std::string Copy() const { return std::string(data, size); }
};

// Separator sets as tables of the byte values.
struct TSeparators {
    explicit TSeparators(const char* set)
    {
        for (; *set; ++set)
            is[uint8_t(*set)] = true;
    }
    bool is[256] = {};
};
const TSeparators kPolygonSeparators(",;/\\ \t<>");
const TSeparators kLinkSeparators(",;/\\ \t<>[]");

// Calls visit(line) for each line, a trailing carriage return dropped; stops when visit answers
// false.
template <class F>
void ForEachLine(const char* text, size_t size, F&& visit)
{
    size_t at = 0;
    while (at < size) {
        const char* begin = text + at;
        const void* found = std::memchr(begin, '\n', size - at);
        const size_t length = found ? size_t(static_cast<const char*>(found) - begin) : size - at;
        size_t used = length;
        if (used > 0 && begin[used - 1] == '\r')
            --used;
        if (!visit(TPiece{begin, used}))
            return;
        at += length + 1;
    }
}

void Tokens(TPiece line, const TSeparators& separators, std::vector<TPiece>& tokens)
{
    tokens.clear();
    size_t at = 0;
    while (at < line.size) {
        while (at < line.size && separators.is[uint8_t(line.data[at])])
            ++at;
        const size_t start = at;
        while (at < line.size && !separators.is[uint8_t(line.data[at])])
            ++at;
        if (at > start)
            tokens.push_back(TPiece{line.data + start, at - start});
    }
}

bool IsNumberChar(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// What strtod and strtoll make of the piece: from_chars agrees with them on pieces of digits,
// "-" and "." alone, except where it gives up (nothing read, out of range), which they decide.
double Real(TPiece piece)
{
    double value = 0;
    const std::from_chars_result r = std::from_chars(piece.data, piece.data + piece.size, value);
    return r.ec == std::errc() ? value : std::strtod(piece.Copy().c_str(), nullptr);
}

double UnitsAsDegrees(TPiece piece)
{
    long long value = 0;
    const std::from_chars_result r = std::from_chars(piece.data, piece.data + piece.size, value);
    if (r.ec != std::errc())
        value = std::strtoll(piece.Copy().c_str(), nullptr, 10);
    return double(value) / kUnitsPerDegree;
}

// Tokens not cleaned may hold anything strtod or strtoll take (signs, blanks, exponents).
double RawNumber(TPiece piece)
{
    const std::string token = piece.Copy();
    return token.find('.') == std::string::npos ? double(std::strtoll(token.c_str(), nullptr, 10)) / kUnitsPerDegree
                                                : std::strtod(token.c_str(), nullptr);
}

bool ReadPairs(const char* text, size_t size, bool latitudeFirst, IPolygonSink& sink)
{
    std::vector<TPiece> tokens;
    std::vector<TPiece> numbers;
    // Cleaned copies of the tokens that need them; kept until the line is read.
    std::vector<std::string> cleaned;
    bool ok = true;
    ForEachLine(text, size, [&](TPiece line) {
        Tokens(line, kPolygonSeparators, tokens);
        if (tokens.empty())
            return true;
        if (tokens.size() == 1) {
            sink.ClosePolygon();
            return true;
        }
        numbers.clear();
        // Room for every token's copy first: pieces point into the copies, which must not move.
        cleaned.reserve(tokens.size());
        size_t copies = 0;
        for (const TPiece& token : tokens) {
            if (std::all_of(token.data, token.data + token.size, IsNumberChar)) {
                numbers.push_back(token);
                continue;
            }
            if (copies == cleaned.size())
                cleaned.emplace_back();
            std::string& kept = cleaned[copies];
            kept.clear();
            std::copy_if(token.data, token.data + token.size, std::back_inserter(kept), IsNumberChar);
            if (!kept.empty()) {
                ++copies;
                numbers.push_back(TPiece{kept.data(), kept.size()});
            }
        }
        for (size_t i = 0; i + 1 < numbers.size(); i += 2) {
            const double first = Real(numbers[i]);
            const bool degrees = std::fabs(first) < 180.0;
            const double a = degrees ? first : UnitsAsDegrees(numbers[i]);
            const double b = degrees ? Real(numbers[i + 1]) : UnitsAsDegrees(numbers[i + 1]);
            if (!(latitudeFirst ? sink.AddPoint(a, b) : sink.AddPoint(b, a))) {
                ok = false;
                return false;
            }
        }
        return true;
    });
    return ok;
}

bool ReadRectangle(const char* text, size_t size, bool longitudeFirst, IPolygonSink& sink)
{
    std::vector<TPiece> tokens;
    double numbers[4] = {0, 0, 0, 0};
    int count = 0;
    bool failed = false;
    ForEachLine(text, size, [&](TPiece line) {
        Tokens(line, kPolygonSeparators, tokens);
        for (const TPiece& token : tokens) {
            numbers[count++] = RawNumber(token);
            if (count < 4)
                continue;
            const double lat1 = longitudeFirst ? numbers[1] : numbers[0];
            const double lat2 = longitudeFirst ? numbers[3] : numbers[2];
            const double lon1 = longitudeFirst ? numbers[0] : numbers[1];
            const double lon2 = longitudeFirst ? numbers[2] : numbers[3];
            const double south = std::min(lat1, lat2), north = std::max(lat1, lat2);
            const double west = std::min(lon1, lon2), east = std::max(lon1, lon2);
            failed = !(sink.AddPoint(south, west) && sink.AddPoint(south, east) && sink.AddPoint(north, east) &&
                       sink.AddPoint(north, west) && sink.AddPoint(south, west));
            // Whatever follows the fourth number is not read.
            return false;
        }
        return true;
    });
    return !failed;
}

// The unsigned 64-bit value of a token's leading digits; 0 for none or too many.
uint64_t LinkNumber(TPiece token)
{
    uint64_t value = 0;
    for (size_t i = 0; i < token.size; ++i) {
        const char c = token.data[i];
        if (c < '0' || c > '9')
            break;
        const uint64_t digit = uint64_t(c - '0');
        if (value > (UINT64_MAX - digit) / 10)
            return 0;
        value = value * 10 + digit;
    }
    return value;
}

} // namespace

bool ReadPolygons(const char* text, size_t size, int kind, IPolygonSink& sink)
{
    if (!text)
        return true;
    switch (kind) {
    case qor::IMapDebugDetails::ePolyLatLon:
        return ReadPairs(text, size, true, sink);
    case qor::IMapDebugDetails::ePolyLonLat:
        return ReadPairs(text, size, false, sink);
    case qor::IMapDebugDetails::eRectLonLat:
        return ReadRectangle(text, size, true, sink);
    case qor::IMapDebugDetails::eRectLatLon:
        return ReadRectangle(text, size, false, sink);
    default:
        return true;
    }
}

std::vector<uint64_t> ReadLinkIds(const char* text, size_t size)
{
    std::vector<uint64_t> ids;
    if (!text)
        return ids;
    std::vector<TPiece> tokens;
    ForEachLine(text, size, [&](TPiece line) {
        Tokens(line, kLinkSeparators, tokens);
        uint64_t id = 0;
        for (const TPiece& token : tokens)
            id = std::max(id, LinkNumber(token));
        if ((id >> 32) != 0)
            ids.push_back(id);
        return true;
    });
    return ids;
}

} // namespace debug_text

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
