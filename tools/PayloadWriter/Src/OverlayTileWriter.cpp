#include <PayloadWriter/OverlayTileWriter.h>
#include <PayloadWriter/PayloadBytes.h>

namespace payloadwriter {

namespace {

template <class T> void PutLittle(std::string& out, T value)
{
    for (unsigned i = 0; i < sizeof(T); ++i)
        out.push_back(char(uint8_t(uint64_t(value) >> (8 * i))));
}

} // namespace

std::string WriteOverlayFeature(const OverlayFeature& f)
{
    std::string out(1, kRecordStart);
    PutKey(out, 1, 0);
    PutVarInt(out, f.id);
    if (f.hasGeometryType)
        PutZigZag(out, 2, f.geometryType);
    if (f.hasBox) {
        std::string box;
        for (uint32_t i = 0; i < 4; ++i)
            PutZigZag(box, i + 1, f.box[i]);
        PutNested(out, 3, box);
    }
    for (const OverlayPoint& p : f.points) {
        std::string point;
        PutZigZag(point, 3, p.x);
        PutZigZag(point, 4, p.y);
        if (p.hasTag) {
            PutKey(point, 5, 0);
            PutVarInt(point, p.tag);
        }
        PutNested(out, 4, point);
    }
    PutPackedVarInts(out, 5, f.triangles);
    PutPackedVarInts(out, 6, f.keys);
    PutPackedVarInts(out, 7, f.values);
    if (f.hasCentre) {
        std::string centre;
        PutZigZag(centre, 1, f.centre[0]);
        PutZigZag(centre, 2, f.centre[1]);
        PutNested(out, 8, centre);
    }
    out.push_back(kRecordEnd);
    return out;
}

std::string WriteOverlayFeatures(const std::vector<OverlayFeature>& features)
{
    std::string out;
    for (const OverlayFeature& f : features)
        out += WriteOverlayFeature(f);
    return out;
}

std::string WriteOverlayStringBlock(const std::vector<std::string>& strings, std::vector<uint64_t>* offsets)
{
    std::string out;
    for (const std::string& s : strings) {
        if (offsets)
            offsets->push_back(out.size());
        PutLittle(out, uint32_t(s.size()));
        out += s;
    }
    return out;
}

std::string WriteOverlayTileInfo(const OverlayTileInfo& info)
{
    std::string out;
    PutLittle(out, info.hasDeclaredSize ? info.declaredSize : uint64_t(info.strings.size()));
    out += info.strings;
    PutLittle(out, info.hasDeclaredCounts ? info.declaredLabelCount : uint32_t(info.labelKeys.size()));
    for (uint64_t v : info.labelKeys)
        PutLittle(out, v);
    PutLittle(out, info.hasDeclaredCounts ? info.declaredIconCount : uint32_t(info.iconKeys.size()));
    for (uint64_t v : info.iconKeys)
        PutLittle(out, v);
    return out;
}

std::string WriteOverlayTile(const std::string& info, const std::string& features, const uint64_t* declaredInfoSize)
{
    std::string out;
    PutLittle(out, declaredInfoSize ? *declaredInfoSize : uint64_t(info.size()));
    out += info;
    PutLittle(out, uint64_t(features.size()));
    out += features;
    return out;
}

std::string WriteOverlayDataTile(const OverlayDataTile& tile)
{
    std::string record(1, kRecordStart);
    PutKey(record, 1, 0);
    PutVarInt(record, tile.field1);
    if (!tile.field2.empty())
        PutNested(record, 2, tile.field2);
    if (tile.hasFeatures) {
        if (tile.hasDeclaredFeaturesSize) {
            PutKey(record, 3, 2);
            PutVarInt(record, tile.declaredFeaturesSize);
            record += tile.features;
        } else {
            PutNested(record, 3, tile.features);
        }
    }
    PutKey(record, 4, 0);
    PutVarInt(record, tile.field4);
    record.push_back(kRecordEnd);
    return tile.head + record;
}

} // namespace payloadwriter
