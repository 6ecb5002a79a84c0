#include <PayloadWriter/OverlayTileWriter.h>

#include <QJsonArray>
#include <QJsonObject>

namespace payloadwriter {

namespace {

// Unsigned integers of a JSON array; false when one is not.
bool Numbers(const QJsonValue& value, std::vector<uint64_t>& out)
{
    for (const QJsonValue& item : value.toArray()) {
        const double v = item.toDouble(-1);
        if (!item.isDouble() || v < 0 || v != double(uint64_t(v)))
            return false;
        out.push_back(uint64_t(v));
    }
    return true;
}

// String indices to offsets into the string block; without a block the numbers as given.
bool Offsets(const QJsonValue& value, const std::vector<uint64_t>* offsets, std::vector<uint64_t>& out)
{
    std::vector<uint64_t> indices;
    if (!Numbers(value, indices))
        return false;
    for (uint64_t i : indices) {
        if (offsets && i >= offsets->size())
            return false;
        out.push_back(offsets ? (*offsets)[size_t(i)] : i);
    }
    return true;
}

} // namespace

bool WriteOverlayTileDescription(const QJsonObject& o, std::string& bytes, std::string& error)
{
    const bool sectioned = o.value(QLatin1String("version")).toDouble(2.0) >= 2.0;
    std::vector<std::string> strings;
    for (const QJsonValue& s : o.value(QLatin1String("strings")).toArray())
        strings.push_back(s.toString().toStdString());
    std::vector<uint64_t> offsets;
    OverlayTileInfo info;
    info.strings = WriteOverlayStringBlock(strings, &offsets);
    const std::vector<uint64_t>* block = sectioned ? &offsets : nullptr;
    if (!Offsets(o.value(QLatin1String("labelKeys")), block, info.labelKeys) ||
        !Offsets(o.value(QLatin1String("iconKeys")), block, info.iconKeys)) {
        error = "a label or icon key is not a string index";
        return false;
    }
    std::vector<OverlayFeature> features;
    for (const QJsonValue& item : o.value(QLatin1String("features")).toArray()) {
        const QJsonObject f = item.toObject();
        OverlayFeature feature;
        feature.id = uint64_t(f.value(QLatin1String("id")).toDouble(0));
        feature.hasGeometryType = f.contains(QLatin1String("type"));
        feature.geometryType = f.value(QLatin1String("type")).toInt(0);
        for (const QJsonValue& p : f.value(QLatin1String("points")).toArray())
            feature.points.push_back({p.toArray().at(0).toInt(0), p.toArray().at(1).toInt(0), false, 0});
        std::vector<uint64_t> keys, values;
        if (!Offsets(f.value(QLatin1String("keys")), block, keys) ||
            !Offsets(f.value(QLatin1String("values")), block, values)) {
            error = "a key or value is not a string index";
            return false;
        }
        feature.keys.assign(keys.begin(), keys.end());
        feature.values.assign(values.begin(), values.end());
        features.push_back(feature);
    }
    const std::string records = WriteOverlayFeatures(features);
    bytes = sectioned ? WriteOverlayTile(WriteOverlayTileInfo(info), records) : records;
    return true;
}

} // namespace payloadwriter
