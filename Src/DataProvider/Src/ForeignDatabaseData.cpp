/*
 * Turns one encoded tile of foreign-database features into objects that layers can draw and query.
 * The decoder maps the record into a feature list and a string pool; the tile then keeps the pool
 * in a shared block and makes one object per usable feature, with absolute coordinates. Each
 * object reaches the pool and the data source only by locking that block, so it can outlive the
 * tile and then merely reports itself invalid. The pool has to be set before the features, because
 * the objects are tied to the block current at their creation.
 */
#include <DataProvider/ForeignDatabaseData.h>

#include <Platform/Math/Envelope.h>
#include <Platform/Math/Geometry2D.h>
#include <Platform/Serialization/NestedDecoders.h>
#include <QTreeTools/QTreeDef.h>

#include <cstring>
#include <utility>

namespace dp {

using CFdwDataTile = CFdwDataSource::CFdwDataTile;
using CFdwData = CFdwDataTile::CFdwData;
using TFdwFeature = CFdwData::TFdwFeature;

namespace {

// The polygon layer indexes the vertices through the triangles without a check of its own, so a
// ragged list or an index past the vertices drops the feature's triangles.
bool TrianglesFit(const TFdwFeature& feature)
{
    const size_t vertices = feature.coordinates.size();
    if (feature.triangleIdxs.size() % 3 != 0)
        return false;
    for (uint16 index : feature.triangleIdxs)
        if (index >= vertices)
            return false;
    return true;
}

// The pair decoded here is a delta, not a position; ProcessFeatures later sums the deltas in
// place.
bool MapCoordinate(pz::StructDecoder& decoder, pz::vector<pz::Vec2<int>>::iterator vertex)
{
    return decoder.add<int32>(1, vertex->x) && decoder.add<int32>(2, vertex->y);
}

} // namespace

bool TFdwTileDecode::mapItem(pz::StructDecoder& decoder, TFdwFeature* f)
{
    return decoder.add<uint64>(1, f->id) && decoder.add<int32>(2, f->geometryType) &&
           decoder.add_struct_array<pz::vector<pz::Vec2<int>>>(3, f->coordinates, &MapCoordinate) &&
           decoder.add_array(4, f->keyOffsets) && decoder.add_array(5, f->valueOffsets) &&
           decoder.add<int32>(6, f->count) && decoder.add_array(7, f->triangleIdxs) &&
           decoder.add_array(8, f->clipVertexIdxs);
}

bool TFdwTileDecode::map(pz::StructDecoder& decoder)
{
    return decoder.add_struct_array<pz::vector<TFdwFeature>>(
               1, features, [](pz::StructDecoder& d, pz::vector<TFdwFeature>::iterator f) { return mapItem(d, &*f); }) &&
           decoder.add<pz::BinMem>(2, stringPool);
}

CFdwDataTile::CFdwDataTile(uint64 tileId, CFdwDataSource* dataSource)
    : m_tileId(tileId), m_shared(pz::make_shared<TShared>())
{
    if (m_shared)
        m_shared->dataSource = dataSource;
}

const pz::BinMem& CFdwDataTile::GetStringPool() const
{
    // Static because a reference is returned: it must outlive the call when the tile has no shared
    // block.
    static const pz::BinMem kNoPool;
    return m_shared ? m_shared->stringPool : kNoPool;
}

void CFdwDataTile::ProcessTileInfo(pz::Stream& stream)
{
    // A fresh block per pool: objects of an earlier pool (symbols may still hold them) go invalid
    // instead of reading their offsets in this one.
    if (!m_shared)
        return;
    // Read before the block is replaced, since the assignment below may free the old one.
    CFdwDataSource* const dataSource = m_shared->dataSource;
    m_shared = pz::make_shared<TShared>();
    if (!m_shared)
        return;
    m_shared->dataSource = dataSource;
    pz::BinMem& pool = m_shared->stringPool;
    // An empty stream or a failed seek leaves the new pool empty, and every string lookup then
    // returns false.
    const long size = stream.GetSize();
    if (size > 0 && stream.SeekStart())
        stream.CopyTo(pool, 0, 0, static_cast<unsigned long>(size));
}

// Consumes the list: kept features are moved out of it. Those without coordinates are skipped, so
// positions in m_data need not match the input.
void CFdwDataTile::ProcessFeatures(uint64 tileId, pz::vector<TFdwFeature>& features)
{
    m_data.clear();
    m_data.reserve(features.size());
    pz::Envelope<int> envelope;
    qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(tileId, envelope);
    for (TFdwFeature& feature : features) {
        if (feature.coordinates.empty())
            continue;
        pz::shared_ptr<CFdwData> data = pz::make_shared<CFdwData>(m_shared);
        if (!data)
            continue;
        data->m_feature = std::move(feature);
        // Wrapping 32-bit sums, as the deltas were made.
        uint32 x = uint32(envelope.left), y = uint32(envelope.bottom);
        // The first delta counts from the envelope's left and bottom, each later one from the
        // vertex before. With a corner of (1000, 500), deltas (10, 5) and (-3, 2) give (1010, 505)
        // and (1007, 507).
        for (pz::Vec2<int>& v : data->m_feature.coordinates) {
            x += uint32(v.x);
            y += uint32(v.y);
            v.x = int32(x);
            v.y = int32(y);
        }
        if (!TrianglesFit(data->m_feature))
            data->m_feature.triangleIdxs.clear();
        m_data.push_back(data);
    }
}

bool CFdwData::IsValid() const
{
    // The locked pointer keeps the block alive until the return, even if the tile swaps its pool
    // meanwhile.
    const pz::shared_ptr<TShared> tile = m_tile.lock();
    return tile && tile->dataSource;
}

pz::Vec2<int> CFdwData::GetLabelCoord() const
{
    const pz::vector<pz::Vec2<int>>& v = m_feature.coordinates;
    if (v.empty())
        return pz::Vec2<int>(0, 0);
    if (m_feature.geometryType == 2)
        return pz::Geometry2D<int>::MiddlePoint(&v[0], uint32(v.size()));
    return v[0];
}

bool CFdwData::GetKeyValueString(uint64 offset, pz::StringA& out) const
{
    out.Empty();
    const pz::shared_ptr<TShared> tile = m_tile.lock();
    if (!tile)
        return false;
    const pz::BinMem& pool = tile->stringPool;
    const uint64 size = uint64(pool.GetSize());
    uint32 count = 0;
    // The order matters: the subtraction is unsigned and would wrap if offset exceeded size.
    if (offset >= size || size - offset < sizeof count)
        return false;
    // Read in place: the symbol layers of several views read one tile at once.
    const unsigned char* at = pool.GetBuffer() + offset;
    // Copied bytewise, as an offset need not be aligned for a uint32.
    std::memcpy(&count, at, sizeof count);
    // In a 10-byte pool, offset 4 leaves 6 bytes, 4 of them the length, so a count above 2 is
    // refused. An empty string also yields false.
    if (count == 0 || count > size - offset - sizeof count)
        return false;
    out.SetString(reinterpret_cast<const char*>(at + sizeof count), count);
    return true;
}

} // namespace dp
