#include <PayloadWriter/ForeignTileWriter.h>
#include <PayloadWriter/OverlayTileWriter.h>
#include <PayloadWriter/PayloadBytes.h>

namespace payloadwriter {

std::string WriteForeignFeature(const ForeignFeature& f)
{
    std::string out;
    if (f.hasId) {
        PutKey(out, 1, 0);
        PutVarInt(out, f.id);
    }
    if (f.hasGeometryType)
        PutZigZag(out, 2, f.geometryType);
    for (const ForeignCoordinate& c : f.coordinates) {
        std::string coordinate;
        if (c.hasX)
            PutZigZag(coordinate, 1, c.dx);
        if (c.hasY)
            PutZigZag(coordinate, 2, c.dy);
        PutNested(out, 3, coordinate);
    }
    PutPackedVarInts(out, 4, f.keyOffsets);
    PutPackedVarInts(out, 5, f.valueOffsets);
    if (f.hasCount)
        PutZigZag(out, 6, f.count);
    PutPackedVarInts(out, 7, f.triangles);
    PutPackedVarInts(out, 8, f.clipIndices);
    return out;
}

std::string WriteForeignStringPool(const std::vector<std::string>& strings, std::vector<uint64_t>* offsets)
{
    // The overlays' string block has the same layout.
    return WriteOverlayStringBlock(strings, offsets);
}

std::string WriteForeignTile(const std::vector<ForeignFeature>& features, const std::string* pool)
{
    std::string out(1, kRecordStart);
    for (const ForeignFeature& f : features)
        PutNested(out, 1, WriteForeignFeature(f));
    if (pool)
        PutNested(out, 2, *pool);
    out.push_back(kRecordEnd);
    return out;
}

} // namespace payloadwriter
