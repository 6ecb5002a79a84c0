/*
 * Turns a binary map tile into a GeoJSON FeatureCollection of points. DecodeTileToGeojson first
 * decodes the overlay info, which later resolves property texts, then the tile's head, which
 * yields the place of the features section. TGeoTileDec collects the raw features from that
 * section, and EndTile must run after it to drop unusable triangle lists. MakeGeojsonFeat converts
 * each feature to degrees and texts, and WriteCollection writes the ones that have points.
 * GetTileSections is a separate helper that finds the sections of a tile by its version.
 */
#include <TileBuilder/Tile/TileDecoder.h>

#include <TileBuilder/Tile/InfoDecoder.h>

#include <Platform/IO/Log.h>
#include <Platform/IO/MemStream.h>
#include <Platform/JSON/YajlGen.h>
#include <Platform/Math/Envelope.h>

#include <QTreeTools/QTreeDef.h>

#include <memory>

namespace tb {

namespace {

const char* const kTileDecoderSrc = "TileBuilder/Src/Tile/TileDecoder";

// The format needs exactly one %s, which receives the fixed function name whichever function uses
// the macro.
#define TILE_LOG(format) \
    pz::LogHelper(pz::Log::eError, kTileDecoderSrc, __LINE__, "TileBuilder").LogA(format, "tb::DecodeTileToGeojson")

// Engine units per degree.
const double kUnitsPerDegree = 3200000.0;

// One little-endian u64 size field; false when fewer than 8 bytes are left.
bool ReadSize(pz::Stream& tile, uint64& size)
{
    unsigned long value = 0;
    if (tile.GetSize() - tile.Tell() < 8 || !tile.Read(value))
        return false;
    size = value;
    return true;
}

uint64 BytesLeft(pz::Stream& tile)
{
    // Clamped at 0 because a negative difference cast to uint64 would become a huge count and let
    // any size pass the comparisons in GetTileSections.
    const long left = tile.GetSize() - tile.Tell();
    return left > 0 ? uint64(left) : 0;
}

} // namespace

bool TGeoTileDec::begin(bool& skip)
{
    (void)skip;
    return true;
}

bool TGeoTileDec::end()
{
    return true;
}

bool TGeoTileDec::map(pz::StructDecoder& decoder)
{
    // The list doubles: past a thousand features the vector's own step is a thousand more, and
    // each step moves every feature again. A refused doubling leaves the vector's own step.
    if (size() == capacity()) {
        // The growth is only an optimisation, so a failed reserve must not look like a failed
        // append. Putting the earlier flag back hides this failure but keeps an older one visible
        // to the check after emplace_back. Capacities run 16, 32, 64 and so on.
        const bool failedBefore = is_alloc_failed();
        reserve(capacity() < 16 ? 16 : 2 * capacity());
        get_allocator().set_alloc_failed(failedBefore);
    }
    emplace_back();
    if (is_alloc_failed())
        return false;
    // The bindings below refer to the newest element directly. A later call to map may reallocate
    // the list and move it, so no reference to a feature may be kept across calls.
    TSerialFeat& f = back();
    return decoder.add<uint64>(1, f.m_id) &&
           decoder.add(2, pz::StructDecoder::PCastVal<std::int8_t, uint8>(f.m_geomType)) &&
           decoder.add_struct<CBox>(3, f.m_bbox, &mapBBox) &&
           decoder.add_struct_array<pz::vector<TSerialPoint>>(4, f.m_points, &mapGeom) &&
           decoder.add_array(5, pz::StructDecoder::PCastVal<uint32, pz::vector<uint16>>(f.m_triangleIdxs)) &&
           decoder.add_array(6, f.m_keyIdxs) && decoder.add_array(7, f.m_valueIdxs) &&
           decoder.add_struct<pz::Vec2<double>>(8, f.m_centre, &mapCentre);
}

// Keeps a triangle list only if it consists of whole triples and each index names an existing
// point; otherwise the entire list is cleared and the feature itself stays. With 4 points, the
// indices 0 1 2 2 3 4 pass the first test, but 4 is not below 4, so all six go. It has to wait
// until decoding is over, when the point count is final.
void TGeoTileDec::EndTile()
{
    for (std::size_t i = 0; i < size(); ++i) {
        TSerialFeat& f = (*this)[i];
        bool whole = f.m_triangleIdxs.size() % 3 == 0;
        for (auto it = f.m_triangleIdxs.begin(); whole && it != f.m_triangleIdxs.end(); ++it)
            whole = *it < f.m_points.size();
        if (!whole)
            f.m_triangleIdxs.clear();
    }
}

bool TGeoTileDec::mapBBox(pz::StructDecoder& d, CBox& box)
{
    using C = pz::StructDecoder::PCastVal<int32, int64>;
    return d.add(1, C(box.m_left)) && d.add(2, C(box.m_top)) && d.add(3, C(box.m_right)) && d.add(4, C(box.m_bottom));
}

bool TGeoTileDec::mapGeom(pz::StructDecoder& d, pz::vector<TSerialPoint>::iterator p)
{
    using C = pz::StructDecoder::PCastVal<int32, double>;
    return d.add(3, C(p->m_x)) && d.add(4, C(p->m_y)) && d.add<uint8>(5, p->m_tag);
}

bool TGeoTileDec::mapCentre(pz::StructDecoder& d, pz::Vec2<double>& c)
{
    using C = pz::StructDecoder::PCastVal<int32, double>;
    return d.add(1, C(c.x)) && d.add(2, C(c.y));
}

// Below version 2 the whole tile is the features section, at offset 0. From 2 on the layout is a
// size, the info bytes, a second size and the feature bytes: with 100 info bytes, featuresOffset
// is 8 + 100 + 8 = 116. On false the outputs may already hold a rejected size and must not be
// used.
bool GetTileSections(pz::Stream& tile, float version, uint64& infoOffset, uint64& infoSize, uint64& featuresOffset,
                     uint64& featuresSize)
{
    tile.SeekStart();
    infoOffset = 0;
    infoSize = 0;
    featuresOffset = 0;
    featuresSize = 0;
    if (double(version) < 2.0) {
        featuresSize = uint64(tile.GetSize());
        return true;
    }
    // Both sizes are outside input: each is compared with the bytes left, never added to a position.
    if (!ReadSize(tile, infoSize) || infoSize > BytesLeft(tile))
        return false;
    tile.Skip(long(infoSize));
    if (!ReadSize(tile, featuresSize))
        return false;
    featuresOffset = uint64(tile.Tell());
    return featuresSize <= BytesLeft(tile);
}

bool TData::begin(bool& skip)
{
    (void)skip;
    return true;
}

bool TData::map(pz::StructDecoder& decoder)
{
    // Field 3 is not decoded here; m_featuresInfo only records the section's offset and size,
    // which DecodeTileToGeojson uses to open it.
    return decoder.add<uint64>(1, m_field1) && decoder.add(2, m_field2) && decoder.add(3, m_featuresInfo) &&
           decoder.add<uint64>(4, m_field4);
}

bool MakeGeojsonFeat(const TSerialFeat& feature, const pz::Vec2<double>& origin, const COverlayInfoDecode& info,
                     TGeojsonFeat& out)
{
    out.m_points.clear();
    out.m_properties.clear();
    if (feature.m_points.empty()) {
        // Nothing to write it at: its texts are not worth resolving.
        out.m_id = 0;
        return false;
    }
    out.m_id = feature.m_id;
    out.m_points.reserve(feature.m_points.size());
    // Points are stored as steps from the previous point, the first one from the tile's origin, so
    // the sum must run over them in order. It stays in engine units and is divided only on output:
    // from origin 0, x steps of 3200000 and 1600000 give 1.0 and 1.5 degrees.
    double x = origin.x, y = origin.y;
    for (const TSerialPoint& p : feature.m_points) {
        x += p.m_x;
        y += p.m_y;
        TSerialPoint degrees;
        degrees.m_tag = p.m_tag;
        degrees.m_x = x / kUnitsPerDegree;
        degrees.m_y = y / kUnitsPerDegree;
        out.m_points.push_back(degrees);
    }
    // Keys and values pair up by position. If the counts differ, say 3 keys and 2 values, no
    // pairing can be relied on, so the feature is kept without properties.
    if (feature.m_keyIdxs.size() == feature.m_valueIdxs.size()) {
        out.m_properties.reserve(feature.m_keyIdxs.size());
        for (std::size_t i = 0; i < feature.m_keyIdxs.size(); ++i) {
            std::pair<pz::StringA, pz::StringA> property;
            info.GetKeyAtOffset(int64(feature.m_keyIdxs[i]), property.first);
            info.GetValueAtOffset(int64(feature.m_valueIdxs[i]), property.second);
            out.m_properties.push_back(std::move(property));
        }
    }
    return true;
}

namespace {

bool Text(pz::YajlGen& gen, const pz::StringA& text)
{
    // The length is passed explicitly, so the text need not end at a terminator.
    return gen.string(text.GetPtr(), static_cast<unsigned int>(text.GetLength()));
}

bool WriteFeature(pz::YajlGen& features, const TGeojsonFeat& f)
{
    // Within a map, successive calls alternate between key and value, so each key must be followed
    // by exactly one value or nested container.
    pz::YajlGen feature = features.map();
    if (!feature.GetRole() || !feature.set("type") || !feature.set("Feature") || !feature.set("id") ||
        !feature.integer(long(int64(f.m_id))) || !feature.set("geometry"))
        return false;
    {
        pz::YajlGen geometry = feature.map();
        if (!geometry.GetRole() || !geometry.set("type") || !geometry.set("Point") || !geometry.set("coordinates"))
            return false;
        pz::YajlGen coordinates = geometry.array();
        // Only the first point is written, whatever the feature's geometry type. Indexing it
        // requires a non-empty list, which holds because MakeGeojsonFeat returns false for
        // features without points.
        if (!coordinates.GetRole() || !coordinates.set(f.m_points[0].m_x) || !coordinates.set(f.m_points[0].m_y) ||
            !coordinates.Close() || !geometry.Close())
            return false;
    }
    if (!feature.set("properties"))
        return false;
    pz::YajlGen properties = feature.map();
    if (!properties.GetRole())
        return false;
    for (const auto& p : f.m_properties) {
        if (!Text(properties, p.first) || !Text(properties, p.second))
            return false;
    }
    return properties.Close() && feature.Close();
}

bool WriteCollection(pz::BinMem& geojson, const pz::vector<TGeojsonFeat>& features)
{
    pz::YajlGen gen;
    if (!gen.Create(geojson, true))
        return false;
    {
        pz::YajlGen root = gen.map();
        if (!root.GetRole() || !root.set("type") || !root.set("FeatureCollection") || !root.set("features"))
            return false;
        pz::YajlGen list = root.array();
        if (!list.GetRole())
            return false;
        for (const TGeojsonFeat& f : features) {
            if (!WriteFeature(list, f))
                return false;
        }
        // Containers are closed explicitly, inner before outer, so that a failure is reported; the
        // short-write check follows once all output has been produced.
        if (!list.Close() || !root.Close())
            return false;
    }
    return !gen.HasShortWrite();
}

} // namespace

bool DecodeTileToGeojson(pz::BinMem& geojson, pz::BinMem& overlayInfo, uint64 tileId, pz::BinMem& tile)
{
    COverlayInfoDecode info;
    if (overlayInfo.GetSize() == 0 || tile.GetSize() == 0) {
        TILE_LOG("<%s> could not decode tile to geojson");
        return false;
    }
    overlayInfo.SeekStart();
    if (!info.DecodeProviderInfo(overlayInfo, pz::StringA("eng"))) {
        TILE_LOG("<%s> could not decode overlay info");
        return false;
    }
    // The 5 leading bytes are not ours to read.
    tile.SeekStart();
    if (tile.GetSize() <= 5 || !tile.Skip(5))
        return false;
    TData data;
    {
        std::unique_ptr<pz::StructDecoder> head(pz::StructDecoder::create(data));
        if (!head || head->decode_all(tile) != pz::eDone)
            return false;
    }
    // The section's place was bounded by the head's decode; it is read in place.
    const pz::StructInfoDecoder& section = data.m_featuresInfo;
    pz::BinMem featureBytes(tile.GetBuffer() + section.m_offset, section.m_size, false);
    TGeoTileDec decoded;
    {
        std::unique_ptr<pz::StructDecoder> decoder(pz::StructDecoder::create(decoded));
        // A failure here is logged but does not end the call: features appended before it are
        // still converted and written.
        if (!decoder || decoder->decode_all(featureBytes) != pz::eDone)
            TILE_LOG("<%s> tile decoding failed");
    }
    decoded.EndTile();

    pz::Envelope<int> envelope;
    // Only the low 32 bits of tileId select the tile. The envelope's left and top become the
    // origin from which every feature's first point is counted.
    qttools::CQTOps::m_QTDefs.GetTileEnvelope(uint32(tileId), envelope);
    const pz::Vec2<double> origin(envelope.left, envelope.top);
    pz::vector<TGeojsonFeat> features;
    features.reserve(decoded.size());
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        const TSerialFeat& f = decoded[i];
        TGeojsonFeat g;
        // A feature without points has no point to be written at.
        if (MakeGeojsonFeat(f, origin, info, g))
            features.push_back(std::move(g));
    }
    // Nothing has been written to geojson yet, so this return leaves it untouched.
    if (features.empty())
        return false;

    // Position and length are remembered because WriteCollection can fail halfway; both are then
    // put back, so no partial JSON stays appended.
    const long start = geojson.Tell();
    const long size = geojson.GetSize();
    if (WriteCollection(geojson, features))
        return true;
    geojson.SetSize(size);
    geojson.Seek(start, pz::Stream::eSeekStart);
    return false;
}

} // namespace tb

#undef TILE_LOG
