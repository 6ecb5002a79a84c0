/*
 * Turns a JSON description into a world map and writes it to disk. WriteMapTree calls
 * BuildWorldMap, which parses the text and hands the object to BuildWorldMapOf; there Payload
 * encodes each section by the key that says what it holds, and the area name sections follow.
 * Failures come back as false with a message in error, and the file is written only once the whole
 * map is built. DescribedBaseValues gives access to the base values without building a map.
 */
#include <MapWriter/MapDescription.h>

#include "AdminSections.h"
#include "AreaTiles.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cctype>
#include <filesystem>

namespace mapwriter {

namespace {

uint64_t Num(const QJsonObject& o, const char* key, uint64_t fallback)
{
    const QJsonValue v = o.value(QLatin1String(key));
    // A string may hold what a JSON number cannot carry exactly: base 0 accepts "0x10" as 16, and
    // values above 2^53 keep their low digits. Text that does not parse gives 0, not the fallback.
    if (v.isString())
        return v.toString().toULongLong(nullptr, 0);
    // Going through int64_t lets a negative number wrap as an unsigned one, so -1 becomes all
    // ones; a direct cast from double would be undefined.
    return v.isDouble() ? uint64_t(int64_t(v.toDouble())) : fallback;
}

std::vector<uint32_t> Numbers(const QJsonValue& v)
{
    std::vector<uint32_t> out;
    // An item that is not a number counts as 0, and a value that is not an array gives an empty
    // list. A negative number wraps, so that the envelope can cast it back.
    for (const QJsonValue& item : v.toArray())
        out.push_back(uint32_t(int64_t(item.toDouble())));
    return out;
}

bool Hex(const QString& text, std::vector<uint8_t>& out)
{
    const QByteArray clean = text.toLatin1().replace(' ', "");
    if (clean.size() % 2 != 0)
        return false;
    // fromHex skips characters that are not hex digits, so they have to be refused beforehand. On
    // failure out keeps its old content.
    for (char c : clean)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    const QByteArray bytes = QByteArray::fromHex(clean);
    out.assign(bytes.begin(), bytes.end());
    return true;
}

TBaseValuesDesc BaseValues(const QJsonObject& o)
{
    // Fields read with themselves as the fallback keep the default of the type when their key is
    // absent.
    TBaseValuesDesc d;
    d.versionLow = uint16_t(Num(o, "versionLow", d.versionLow));
    d.versionHigh = uint16_t(Num(o, "versionHigh", d.versionHigh));
    d.provider = uint16_t(Num(o, "provider", d.provider));
    d.idWord = uint16_t(Num(o, "idWord", d.idWord));
    d.idByte = uint8_t(Num(o, "idByte", d.idByte));
    if (o.contains(QLatin1String("extIdentity"))) {
        const QJsonObject e = o.value(QLatin1String("extIdentity")).toObject();
        d.hasExtIdentity = true;
        d.extVersionLow = uint16_t(Num(e, "versionLow", 0));
        d.extVersionHigh = uint16_t(Num(e, "versionHigh", 0));
        d.extProvider = uint16_t(Num(e, "provider", 0));
        d.extIdWord = uint16_t(Num(e, "idWord", 0));
        d.extIdByte = uint8_t(Num(e, "idByte", 0));
    }
    for (const QJsonValue& item : o.value(QLatin1String("dataTypes")).toArray()) {
        const QJsonObject r = item.toObject();
        TDataTypeRecord record;
        record.type = uint8_t(Num(r, "type", 0));
        record.paramA = Num(r, "paramA", 0);
        record.paramB = Num(r, "paramB", 0);
        record.levelMask = uint16_t(Num(r, "levelMask", 0));
        for (const QJsonValue& p : r.value(QLatin1String("params")).toArray()) {
            const std::vector<uint32_t> pair = Numbers(p);
            // A parameter is a pair of numbers; an item of another length is left out without an
            // error.
            if (pair.size() == 2)
                record.params.emplace_back(uint8_t(pair[0]), pair[1]);
        }
        d.dataTypes.push_back(record);
    }
    d.linkMaxPoints = uint16_t(Num(o, "linkMaxPoints", d.linkMaxPoints));
    d.linkMaxShapePoints = uint32_t(Num(o, "linkMaxShapePoints", d.linkMaxShapePoints));
    d.ufMaxComposedSize = uint32_t(Num(o, "ufMaxComposedSize", d.ufMaxComposedSize));
    const std::vector<uint32_t> envelope = Numbers(o.value(QLatin1String("envelope")));
    // With any other length than four the default envelope stays.
    if (envelope.size() == 4)
        for (int i = 0; i < 4; ++i)
            d.envelope[i] = int32_t(envelope[size_t(i)]);
    d.detailedLevel = uint8_t(Num(o, "detailedLevel", d.detailedLevel));
    d.rootColumns = uint16_t(Num(o, "rootColumns", d.rootColumns));
    d.zoneLevel = uint8_t(Num(o, "zoneLevel", d.zoneLevel));
    // One zero count for each level from 0 to detailedLevel, so detailedLevel must be read before
    // this; level 3 gives four zeros. A list in the description replaces them at its own length.
    d.levelZoneCounts.assign(size_t(d.detailedLevel) + 1, 0);
    if (o.contains(QLatin1String("levelZoneCounts")))
        d.levelZoneCounts = Numbers(o.value(QLatin1String("levelZoneCounts")));
    d.wideAddrMatch = o.value(QLatin1String("wideAddrMatch")).toBool(false);
    // The default depends on wideAddrMatch, which is why that is read first: 65535 without it, 0
    // with it.
    d.addrMatchA = uint32_t(Num(o, "addrMatchA", d.wideAddrMatch ? 0 : 65535));
    d.addrMatchB = uint32_t(Num(o, "addrMatchB", d.wideAddrMatch ? 0 : 65535));
    if (o.contains(QLatin1String("elevation"))) {
        const QJsonObject e = o.value(QLatin1String("elevation")).toObject();
        d.hasElevation = true;
        d.elevationScale = uint8_t(Num(e, "scale", 0));
        d.elevationStep = uint16_t(Num(e, "step", 0));
        d.elevationWord = uint16_t(Num(e, "word", 0));
    }
    if (o.contains(QLatin1String("typeTables"))) {
        const QJsonObject t = o.value(QLatin1String("typeTables")).toObject();
        d.hasTypeTables = true;
        d.roadTypes = Numbers(t.value(QLatin1String("roads")));
        d.areaTypes = Numbers(t.value(QLatin1String("areas")));
        d.poiEntries = Numbers(t.value(QLatin1String("pois")));
    }
    if (o.contains(QLatin1String("searchDevelopments"))) {
        const QJsonObject s = o.value(QLatin1String("searchDevelopments")).toObject();
        d.hasSearchDevelopments = true;
        d.searchDevA = uint32_t(Num(s, "a", 0));
        d.searchDevB = uint32_t(Num(s, "b", 0));
        d.searchDevOffset = Num(s, "offset", 0);
    }
    return d;
}

bool Payload(const QJsonObject& root, const QJsonObject& s, std::vector<uint8_t>& out, std::string& error)
{
    // The first key found in this order decides the payload, and the tests further down are not
    // reached. Tiles and countries are tied to one section id each; Num takes a missing id as 0,
    // which is refused as well.
    if (s.contains(QLatin1String("tiles"))) {
        if (Num(s, "id", 0) != 10) {
            error = "tiles go in section 10";
            return false;
        }
        return WorldTilesSection(root, s, out, error);
    }
    if (s.contains(QLatin1String("countries"))) {
        if (Num(s, "id", 0) != 2) {
            error = "the country table goes in section 2";
            return false;
        }
        return CountriesPayload(s, out, error);
    }
    if (s.contains(QLatin1String("hex"))) {
        if (!Hex(s.value(QLatin1String("hex")).toString(), out)) {
            error = "bad hex payload";
            return false;
        }
        return true;
    }
    if (s.contains(QLatin1String("baseValues"))) {
        out = EncodeBaseValues(BaseValues(s.value(QLatin1String("baseValues")).toObject()));
        return true;
    }
    // One of the three keys is enough, and the absent ones are encoded as empty lists.
    if (s.contains(QLatin1String("lanes")) || s.contains(QLatin1String("figures")) ||
        s.contains(QLatin1String("connections"))) {
        std::vector<std::string> lanes;
        for (const QJsonValue& v : s.value(QLatin1String("lanes")).toArray())
            lanes.push_back(v.toString().toStdString());
        std::vector<std::vector<uint16_t>> figures, connections;
        for (const QJsonValue& v : s.value(QLatin1String("figures")).toArray()) {
            const std::vector<uint32_t> n = Numbers(v);
            figures.emplace_back(n.begin(), n.end());
        }
        for (const QJsonValue& v : s.value(QLatin1String("connections")).toArray()) {
            const std::vector<uint32_t> n = Numbers(v);
            connections.emplace_back(n.begin(), n.end());
        }
        out = EncodeLanePatterns(lanes, figures, connections);
        return true;
    }
    if (s.contains(QLatin1String("signSchemes"))) {
        std::vector<std::vector<uint8_t>> schemes;
        for (const QJsonValue& v : s.value(QLatin1String("signSchemes")).toArray()) {
            const std::vector<uint32_t> n = Numbers(v);
            schemes.emplace_back(n.begin(), n.end());
        }
        out = EncodeSignPatterns(schemes);
        return true;
    }
    if (s.contains(QLatin1String("extended"))) {
        std::vector<std::pair<uint64_t, uint64_t>> values;
        for (const QJsonValue& v : s.value(QLatin1String("extended")).toArray()) {
            const QJsonArray kv = v.toArray();
            // The pair is read through double, so whole numbers are exact up to 2^53; a missing
            // half counts as 0.
            values.emplace_back(uint64_t(int64_t(kv.at(0).toDouble())), uint64_t(int64_t(kv.at(1).toDouble())));
        }
        out = EncodeExtendedValues(values);
        return true;
    }
    if (s.contains(QLatin1String("linksDecoder"))) {
        const std::vector<uint32_t> n = Numbers(s.value(QLatin1String("linksDecoder")));
        if (n.size() != 5) {
            error = "linksDecoder takes five numbers";
            return false;
        }
        out = EncodeLinksDecoderParams(uint16_t(n[0]), uint16_t(n[1]), uint8_t(n[2]), uint8_t(n[3]), uint8_t(n[4]));
        return true;
    }
    if (s.contains(QLatin1String("areasDecoder"))) {
        const std::vector<uint32_t> n = Numbers(s.value(QLatin1String("areasDecoder")));
        if (n.size() != 2) {
            error = "areasDecoder takes two numbers";
            return false;
        }
        out = EncodeAreasDecoderParams(uint16_t(n[0]), uint16_t(n[1]));
        return true;
    }
    // A section without a known key is valid and has an empty payload.
    out.clear();
    return true;
}

} // namespace

bool BuildWorldMap(const std::string& json, CWorldMapWriter& out, std::string& worldMapPath, std::string& error)
{
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json), &parse);
    // This catches text that does not parse and also a valid document whose top level is an array.
    if (!doc.isObject()) {
        error = "not a JSON object: " + parse.errorString().toStdString();
        return false;
    }
    return BuildWorldMapOf(doc.object(), out, worldMapPath, error);
}

bool BuildWorldMapOf(const QJsonObject& root, CWorldMapWriter& out, std::string& worldMapPath, std::string& error)
{
    worldMapPath = root.value(QLatin1String("worldMap")).toString(QLatin1String("Data/Res/WM_1.map")).toStdString();
    // Backslashes become slashes so that the path also splits into directories where a backslash
    // is an ordinary character.
    for (char& c : worldMapPath)
        if (c == '\\')
            c = '/';
    for (const QJsonValue& item : root.value(QLatin1String("sections")).toArray()) {
        const QJsonObject s = item.toObject();
        if (!s.contains(QLatin1String("id"))) {
            error = "a section without an id";
            return false;
        }
        std::vector<uint8_t> payload;
        // Earlier sections have already gone to out by then, so out is to be used only after a
        // true result.
        if (!Payload(root, s, payload, error))
            return false;
        out.Section(uint8_t(Num(s, "id", 0)), payload);
    }
    std::vector<std::pair<uint8_t, std::vector<uint8_t>>> names;
    if (!AreaNameSections(root, names, error))
        return false;
    for (const auto& section : names)
        out.Section(section.first, section.second);
    return true;
}

bool DescribedBaseValues(const QJsonObject& root, TBaseValuesDesc& out)
{
    for (const QJsonValue& item : root.value(QLatin1String("sections")).toArray()) {
        const QJsonObject s = item.toObject();
        // The fallback 1 keeps a section without an id from passing for section 0. The first match
        // wins, and out stays as it was when there is none.
        if (Num(s, "id", 1) == 0 && s.contains(QLatin1String("baseValues"))) {
            out = BaseValues(s.value(QLatin1String("baseValues")).toObject());
            return true;
        }
    }
    return false;
}

bool WriteMapTree(const std::string& json, const std::string& root, std::string& error)
{
    CWorldMapWriter map;
    std::string relative;
    // The map is complete in memory before a directory is made, so a bad description leaves the
    // disk untouched.
    if (!BuildWorldMap(json, map, relative, error))
        return false;
    const std::filesystem::path path = std::filesystem::path(root) / relative;
    std::error_code ec;
    // With an error code the call reports failure through ec instead of throwing, and directories
    // that already exist are no error.
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
        error = "cannot make " + path.parent_path().string();
        return false;
    }
    if (!map.WriteFile(path.string())) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

} // namespace mapwriter
