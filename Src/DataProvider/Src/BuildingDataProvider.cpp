#include <DataProvider/BuildingDataProvider.h>
#include <DataProvider/Cache/MapCache.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/TileData.h>
#include <Platform/Math/Geometry2D.h>
#include <Platform/Utils/System.h>

#include "ArenaItems.h"
#include "HitTest.h"
#include "MapSection.h"

#include <initializer_list>

namespace dp {

namespace {

using CBuildingTile = CBuildingDataProvider::CBuildingTile;
using CBuildingData = CBuildingTile::CBuildingData;

using arena_items::ArenaOf;

// Whether the strip pair (x, y) runs along the wall of a skipped edge s: (2s, 2s + 3) either way.
bool SkipsWall(uint32 x, uint32 y, const uint16* skips, uint32 count)
{
    uint32 foot;
    if (y == x + 3 && (x & 1u) == 0)
        foot = x;
    else if (x == y + 3 && (y & 1u) == 0)
        foot = y;
    else
        return false;
    for (uint32 i = 0; i < count; ++i)
        if (2u * skips[i] == foot)
            return true;
    return false;
}

// The strip as it grows: counted only (out null) to size it, then written. Sizing also counts
// the pairs along skipped walls, up to the skip count, as the skip scan will meet them.
class CStrip {
public:
    explicit CStrip(uint16* out, const uint16* skips = nullptr, uint32 skipCount = 0)
        : m_out(out), m_skips(skips), m_skipCount(skipCount)
    {
    }
    void Push(uint32 v)
    {
        if (m_out)
            m_out[m_length] = uint16(v);
        if (m_length && m_matches < m_skipCount && SkipsWall(m_last, v, m_skips, m_skipCount))
            ++m_matches;
        m_beforeLast = m_last;
        m_last = v;
        ++m_length;
    }
    void Push(std::initializer_list<uint32> vs)
    {
        for (uint32 v : vs)
            Push(v);
    }
    uint32 Length() const { return m_length; }
    bool Odd() const { return (m_length & 1u) != 0; }
    uint32 U() const { return m_beforeLast; }
    uint32 M() const { return m_last; }
    uint32 Matches() const { return m_matches; }

private:
    uint16* m_out;
    const uint16* m_skips;
    uint32 m_skipCount;
    uint32 m_matches = 0;
    uint32 m_length = 0;
    uint32 m_beforeLast = 0, m_last = 0;
};

// Joins triangle (a, b, c) to the strip so that it is drawn once with its own winding; a strip
// triangle starting at an odd position counts reversed.
void StitchTriangle(CStrip& strip, uint32 a, uint32 b, uint32 c)
{
    const uint32 u = strip.U(), m = strip.M();
    if (strip.Odd()) {
        // The edge m -> u closes the next triangle, reversed, in the triangle's own order.
        if (a == m && b == u)
            strip.Push(c);
        else if (b == m && c == u)
            strip.Push(a);
        else if (c == m && a == u)
            strip.Push(b);
        else if (m == a)
            strip.Push({m, c, b});
        else if (m == b)
            strip.Push({m, a, c});
        else if (m == c)
            strip.Push({m, b, a});
        else
            strip.Push({m, b, b, a, c});
        return;
    }
    if (a == u && b == m)
        strip.Push(c);
    else if (b == u && c == m)
        strip.Push(a);
    else if (c == u && a == m)
        strip.Push(b);
    else if (m == a)
        strip.Push({m, b, c});
    else if (m == b)
        strip.Push({m, c, a});
    else
        strip.Push({m, a, a, b, c});
}

// Walls, roof and the even-length end, without the edge skips.
void BuildStrip(CStrip& strip, uint32 n, const uint16* roof, uint32 roofEntries)
{
    strip.Push(1);
    for (uint32 k = 0; k < n; ++k)
        strip.Push({2 * k + 1, 2 * k});
    strip.Push({1, 0});
    const uint32 triangles = roof ? roofEntries / 3 : 0;
    if (triangles == 0) {
        // The tops taken alternately from both ends of the outline: a fan-free zigzag.
        strip.Push(1);
        uint32 low = 0, high = n;
        for (uint32 used = 0; used < n; ++used)
            strip.Push(2 * ((used & 1u) ? --high : low++) + 1);
    } else {
        bool first = true;
        for (uint32 t = 0; t < triangles; ++t) {
            const uint32 a = roof[3 * t], b = roof[3 * t + 1], c = roof[3 * t + 2];
            // A triangle with a repeated vertex draws nothing: it takes no entries.
            if (a == b || b == c || a == c)
                continue;
            if (first)
                strip.Push({0, 0, a, a, b, c});
            else
                StitchTriangle(strip, a, b, c);
            first = false;
        }
    }
    const uint32 last = strip.M();
    strip.Push(last);
    if (!strip.Odd())
        return;
    strip.Push(last);
}

} // namespace

// --- CBuildingData ---

bool CBuildingData::ComputeIndices(DBReader::IAllocator& allocator)
{
    const uint32 n = m_unVerticesCount & kVerticesCountMask;
    const uint32 skipCount = m_pEdgeSkips ? m_unEdgeSkipsCount : 0u;
    CStrip sizing(nullptr, m_pEdgeSkips, skipCount);
    BuildStrip(sizing, n, m_pIndices, m_unIndicesCount);
    const uint32 length = sizing.Length();
    const uint32 final = length + 2 * sizing.Matches();
    // A longer strip would wrap the 16-bit count and the layer would draw a cut one; checked
    // before the arena gives space it keeps until the tile goes.
    if (final > 0xFFFFu)
        return false;
    uint16* out = static_cast<uint16*>(allocator.Alloc((length + 2 * skipCount) * uint32(sizeof(uint16))));
    if (!out)
        return false;
    CStrip strip(out);
    BuildStrip(strip, n, m_pIndices, m_unIndicesCount);

    // The scan doubles both ends of the first skipCount pairs along a skipped wall, which makes
    // that wall's two triangles degenerate. A pair of copies never matches, so the pairs that
    // count are the matching pairs of the unexpanded strip up to the skipCount-th one.
    uint32 matches = 0, lastCounted = 0;
    for (uint32 i = 0; i + 1 < length && matches < skipCount; ++i) {
        if (SkipsWall(out[i], out[i + 1], m_pEdgeSkips, skipCount)) {
            ++matches;
            lastCounted = i;
        }
    }
    if (matches) {
        // In place from the end: an entry is written no earlier than where it was.
        uint32 w = final;
        uint32 next = 0;
        for (uint32 j = length; j-- > 0;) {
            const uint32 v = out[j];
            uint32 copies = 1;
            if (j + 1 < length && j <= lastCounted && SkipsWall(v, next, m_pEdgeSkips, skipCount))
                ++copies;
            if (j >= 1 && j - 1 <= lastCounted && SkipsWall(out[j - 1], v, m_pEdgeSkips, skipCount))
                ++copies;
            while (copies--)
                out[--w] = uint16(v);
            next = v;
        }
    }
    m_pIndices = out;
    m_unIndicesCount = uint16(final);
    return true;
}

// --- CBuildingTile ---

CBuildingTile::CBuildingTile(TTileId id) : ITile(id), m_allocator(false), m_buildings(ArenaOf(&m_allocator)) {}

CBuildingTile::~CBuildingTile()
{
    m_buildings.clear();
    m_allocator.Free();
}

bool CBuildingTile::IsLayerSelected(pz::Envelope<int> envelope, uint32)
{
    const pz::Vec2<int> centre = hit::Centre(envelope);
    const pz::Vec2<double> point(centre.x, centre.y);
    pz::vector<pz::Vec2<double>> outline;
    for (const CBuildingData& building : m_buildings) {
        const pz::Envelope<int>& box = building.GetBoundingBox();
        if (!hit::HoldsHalfOpen(box, centre))
            continue;
        const pz::Vec2<int>* vertices = building.GetVertices();
        const uint32 count = vertices ? building.GetVerticesCount() & CBuildingData::kVerticesCountMask : 0u;
        outline.clear();
        for (uint32 i = 0; i < count; ++i)
            outline.push_back(pz::Vec2<double>(double(vertices[i].x) + box.left, double(vertices[i].y) + box.top));
        if (outline.size() == count && count != 0 &&
            pz::Geometry2D<double>::PointInPolygon(outline.data(), count, point))
            return true;
    }
    return false;
}

bool CBuildingTile::Resize(uint32 count) { return arena_items::Reserve(m_buildings, count); }

DBReader::TOutlineDrawBuilding* CBuildingTile::NewOutlineBuilding()
{
    // The room is the reader's Resize: a full array never grows here.
    CBuildingData* building = arena_items::Append(m_buildings);
    if (!building)
        return nullptr;
    building->m_rcBoundingBox = pz::Envelope<int>();
    return building;
}

// --- CBuildingDataProvider ---

TTilePtr CBuildingDataProvider::CreateTile(TTileId id) { return TTilePtr(pz::make_shared<CBuildingTile>(id)); }

void CBuildingDataProvider::Process(TTilePtr tile, const pz::BinMem& data) const
{
    CBuildingTile* buildings = dynamic_cast<CBuildingTile*>(tile.get());
    if (!buildings)
        return;
    pz::shared_ptr<DBReader::CDBReader> reader;
    const DBReader::TTileData* tileData =
        map_section::Header(GetCache(), tile->m_id, DBReader::eTileSectionBuildings, data, reader);
    if (!tileData)
        return;
    DBReader::TReaderCustomization custom = {DBReader::eDBAccessShared, buildings, nullptr};
    // The result is not used: what the reader delivered before a failure stays in the tile.
    reader->LoadTileBuildings(*tileData, data.GetBuffer(), custom, *buildings);
    // A building whose strip cannot be had keeps the reader's triangles; the others go on.
    for (CBuildingData& building : buildings->GetBuildings())
        building.ComputeIndices(*buildings);
}

} // namespace dp
