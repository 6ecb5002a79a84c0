#include "RouteAnswerDescription.h"

#include <PayloadWriter/PayloadBytes.h>
#include <PayloadWriter/RouteAnswerWriter.h>

#include <QJsonArray>

#include <cmath>
#include <cstring>

namespace payloadwriter {

// Named, not anonymous: the unity batches join this file with others of the same helpers.
namespace routeanswer_detail {

// How a key of a record is written.
enum class Kind {
    Unsigned, // varint
    Signed,   // zig-zag varint, 64-bit
    Bool,     // varint 0 or 1
    Double,   // 8 bytes
    Text,     // bytes of the string
    Hex,      // bytes given as hexadecimal pairs
    Record,   // nested record
    List,     // one nested record per element
    Packed,   // a packed route link from its description
    Samples,  // a terrain profile's bytes from its elevations in centimetres
};

struct Schema;
struct Key {
    const char* name;
    uint32_t field;
    Kind kind;
    const Schema* schema;
};
struct Schema {
    const char* name;
    std::vector<Key> keys;
};

const Schema kCoordinate{"coordinate",
                         {{"latitude", 1, Kind::Double, nullptr},
                          {"longitude", 2, Kind::Double, nullptr},
                          {"altitude", 3, Kind::Double, nullptr},
                          {"flags", 4, Kind::Unsigned, nullptr}}};
const Schema kEnvelope{"envelope",
                       {{"top", 1, Kind::Signed, nullptr},
                        {"left", 2, Kind::Signed, nullptr},
                        {"bottom", 3, Kind::Signed, nullptr},
                        {"right", 4, Kind::Signed, nullptr}}};
const Schema kTimeDistance{"timedistance",
                           {{"time", 1, Kind::Unsigned, nullptr},
                            {"distance", 2, Kind::Unsigned, nullptr},
                            {"beginTime", 3, Kind::Unsigned, nullptr},
                            {"beginDistance", 4, Kind::Unsigned, nullptr},
                            {"endTime", 5, Kind::Unsigned, nullptr},
                            {"endDistance", 6, Kind::Unsigned, nullptr}}};
const Schema kPreferences{"preferences",
                          {{"calculationType", 2, Kind::Unsigned, nullptr},
                           {"routeType", 3, Kind::Unsigned, nullptr},
                           {"transportMode", 4, Kind::Unsigned, nullptr},
                           {"manyToManyMaxWeight", 5, Kind::Unsigned, nullptr},
                           {"avoidMotorways", 6, Kind::Bool, nullptr},
                           {"avoidFerries", 7, Kind::Bool, nullptr},
                           {"avoidTollRoads", 8, Kind::Bool, nullptr},
                           {"optimalRoute", 9, Kind::Bool, nullptr},
                           {"trafficAvoidance", 10, Kind::Unsigned, nullptr},
                           {"departureDirection", 11, Kind::Unsigned, nullptr},
                           {"destinationDirection", 12, Kind::Unsigned, nullptr},
                           {"alternatives", 13, Kind::Unsigned, nullptr},
                           {"alternativeLink", 14, Kind::Unsigned, nullptr},
                           {"alternativeLinkInverse", 15, Kind::Bool, nullptr},
                           {"timeStampOffset", 16, Kind::Unsigned, nullptr}}};
const Schema kWaypoint{"waypoint",
                       {{"position", 1, Kind::Record, &kCoordinate},
                        {"positionOnLink", 5, Kind::Record, &kCoordinate},
                        {"name", 9, Kind::Text, nullptr},
                        {"customId", 10, Kind::Unsigned, nullptr},
                        {"customFlags", 11, Kind::Unsigned, nullptr},
                        {"type", 12, Kind::Unsigned, nullptr},
                        {"linkUUID", 13, Kind::Unsigned, nullptr},
                        {"linkPosition", 14, Kind::Double, nullptr},
                        {"linkHeading", 15, Kind::Double, nullptr},
                        {"linkOrientation", 16, Kind::Unsigned, nullptr},
                        {"enumeration", 17, Kind::Unsigned, nullptr},
                        {"restrictedTransport", 18, Kind::Bool, nullptr},
                        {"navigationMode", 19, Kind::Bool, nullptr}}};
const Schema kWaypoints{"waypoints",
                        {{"timestamp", 1, Kind::Signed, nullptr}, {"waypoints", 2, Kind::List, &kWaypoint}}};
const Schema kLinkName{"linkname",
                       {{"name", 1, Kind::Text, nullptr},
                        {"second", 2, Kind::Text, nullptr},
                        {"kind", 3, Kind::Unsigned, nullptr},
                        {"order", 4, Kind::Unsigned, nullptr}}};
const Schema kAttributes{"attributes",
                         {{"class", 1, Kind::Unsigned, nullptr},
                          {"region", 2, Kind::Text, nullptr},
                          {"driveSide", 3, Kind::Unsigned, nullptr},
                          {"multiply", 4, Kind::Bool, nullptr},
                          {"multiLane", 5, Kind::Bool, nullptr},
                          {"ramp", 6, Kind::Bool, nullptr},
                          {"tunnel", 7, Kind::Bool, nullptr},
                          {"bridge", 8, Kind::Bool, nullptr},
                          {"tollway", 9, Kind::Bool, nullptr},
                          {"oneWay", 10, Kind::Bool, nullptr},
                          {"roundabout", 11, Kind::Bool, nullptr},
                          {"joined", 12, Kind::Bool, nullptr},
                          {"intersection", 13, Kind::Bool, nullptr},
                          {"restricted", 14, Kind::Bool, nullptr},
                          {"noUturn", 15, Kind::Bool, nullptr},
                          {"speed", 16, Kind::Double, nullptr},
                          {"limit", 17, Kind::Double, nullptr},
                          {"names", 18, Kind::List, &kLinkName},
                          {"restrictedModes", 19, Kind::Unsigned, nullptr}}};
const Schema kSign{"sign",
                   {{"text", 1, Kind::Text, nullptr},
                    {"phoneme", 2, Kind::Text, nullptr},
                    {"type", 3, Kind::Unsigned, nullptr},
                    {"connection", 4, Kind::Unsigned, nullptr},
                    {"pictogram", 5, Kind::Unsigned, nullptr},
                    {"shield", 6, Kind::Unsigned, nullptr},
                    {"row", 7, Kind::Unsigned, nullptr},
                    {"column", 8, Kind::Unsigned, nullptr},
                    {"ambiguous", 9, Kind::Bool, nullptr},
                    {"sameShieldLevel", 10, Kind::Bool, nullptr}}};
const Schema kSignpost{"signpost",
                       {{"icon", 1, Kind::Signed, nullptr},
                        {"description", 2, Kind::Text, nullptr},
                        {"descriptionAlt", 3, Kind::Text, nullptr},
                        {"background", 4, Kind::Unsigned, nullptr},
                        {"border", 5, Kind::Unsigned, nullptr},
                        {"textColor", 6, Kind::Unsigned, nullptr},
                        {"items", 7, Kind::List, &kSign}}};
const Schema kJunctionItem{"junctionitem",
                           {{"shapeForm", 1, Kind::Unsigned, nullptr},
                            {"shapeType", 2, Kind::Unsigned, nullptr},
                            {"arrowType", 3, Kind::Unsigned, nullptr},
                            {"restrictionType", 4, Kind::Unsigned, nullptr},
                            {"beginSlot", 5, Kind::Signed, nullptr},
                            {"beginArrow", 6, Kind::Unsigned, nullptr},
                            {"endSlot", 7, Kind::Signed, nullptr},
                            {"endArrow", 8, Kind::Unsigned, nullptr},
                            {"slotAllocation", 9, Kind::Unsigned, nullptr},
                            {"beginSlot2", 10, Kind::Signed, nullptr},
                            {"endSlot2", 11, Kind::Signed, nullptr}}};
const Schema kJunction{"junction",
                       {{"anchor", 1, Kind::Unsigned, nullptr},
                        {"leftTurns", 2, Kind::Unsigned, nullptr},
                        {"rightTurns", 3, Kind::Unsigned, nullptr},
                        {"driveSide", 4, Kind::Unsigned, nullptr},
                        {"removed", 5, Kind::Bool, nullptr},
                        {"items", 6, Kind::List, &kJunctionItem}}};
const Schema kStopInformation{"stop",
                              {{"name", 1, Kind::Text, nullptr},
                               {"platform", 2, Kind::Text, nullptr},
                               {"arrival", 3, Kind::Signed, nullptr},
                               {"departure", 4, Kind::Signed, nullptr},
                               {"wheelchair", 5, Kind::Bool, nullptr}}};
const Schema kTranslation{"translation", {{"text", 1, Kind::Text, nullptr}, {"language", 2, Kind::Text, nullptr}}};
const Schema kAlert{"alert",
                    {{"url", 1, Kind::List, &kTranslation},
                     {"header", 2, Kind::List, &kTranslation},
                     {"description", 3, Kind::List, &kTranslation}}};
const Schema kLegInformation{"leg",
                             {{"name", 1, Kind::Text, nullptr},
                              {"shortName", 2, Kind::Text, nullptr},
                              {"routeUrl", 3, Kind::Text, nullptr},
                              {"agencyName", 4, Kind::Text, nullptr},
                              {"agencyPhone", 5, Kind::Text, nullptr},
                              {"agencyUrl", 6, Kind::Text, nullptr},
                              {"agencyFareUrl", 7, Kind::Text, nullptr},
                              {"lineFrom", 8, Kind::Text, nullptr},
                              {"lineTowards", 9, Kind::Text, nullptr},
                              {"arrival", 10, Kind::Signed, nullptr},
                              {"arrivalDelay", 11, Kind::Signed, nullptr},
                              {"departure", 12, Kind::Signed, nullptr},
                              {"departureDelay", 13, Kind::Signed, nullptr},
                              {"wheelchair", 14, Kind::Bool, nullptr},
                              {"bicycle", 15, Kind::Bool, nullptr},
                              {"staySameTransit", 16, Kind::Bool, nullptr},
                              {"transitType", 17, Kind::Unsigned, nullptr},
                              {"realtimeStatus", 18, Kind::Unsigned, nullptr},
                              {"lineBlockId", 19, Kind::Signed, nullptr},
                              {"lineColor", 20, Kind::Signed, nullptr},
                              {"lineTextColor", 21, Kind::Signed, nullptr},
                              {"alerts", 22, Kind::List, &kAlert}}};
const Schema kTicket{"ticket", {{"url", 1, Kind::Text, nullptr}, {"parts", 2, Kind::Hex, nullptr}}};
const Schema kGuidance{"guidance",
                       {{"coordinate", 1, Kind::Record, &kCoordinate},
                        {"heading", 9, Kind::Double, nullptr},
                        {"direction", 11, Kind::Unsigned, nullptr},
                        {"extension", 12, Kind::Unsigned, nullptr},
                        {"roundaboutExit", 13, Kind::Signed, nullptr},
                        {"motorwayAccess", 14, Kind::Unsigned, nullptr},
                        {"attributes", 15, Kind::Record, &kAttributes},
                        {"signpost", 16, Kind::Record, &kSignpost},
                        {"junction", 17, Kind::Record, &kJunction},
                        {"stop", 18, Kind::Record, &kStopInformation}}};
const Schema kRouteLink{"routelink", {{"packed", 25, Kind::Packed, nullptr}, {"bytes", 25, Kind::Hex, nullptr}}};
const Schema kElement{"element",
                      {{"envelope", 1, Kind::Record, &kEnvelope},
                       {"td", 5, Kind::Record, &kTimeDistance},
                       {"nextDestination", 7, Kind::Record, &kTimeDistance},
                       {"finalDestination", 9, Kind::Record, &kTimeDistance},
                       {"type", 11, Kind::Unsigned, nullptr},
                       {"guidance", 12, Kind::Record, &kGuidance},
                       {"links", 13, Kind::List, &kRouteLink}}};
const Schema kSegment{"segment",
                      {{"td", 1, Kind::Record, &kTimeDistance},
                       {"incursCosts", 3, Kind::Bool, nullptr},
                       {"significant", 4, Kind::Bool, nullptr},
                       {"leg", 5, Kind::Record, &kLegInformation},
                       {"envelope", 6, Kind::Record, &kEnvelope},
                       {"type", 10, Kind::Unsigned, nullptr},
                       {"departure", 11, Kind::Unsigned, nullptr},
                       {"destination", 12, Kind::Unsigned, nullptr},
                       {"elements", 13, Kind::List, &kElement}}};
// "samples" writes the profile's stream form: the zig-zag of the first centimetre value, then of
// each difference to the one before, LEB128 each.
const Schema kTerrain{"terrain", {{"bytes", 1, Kind::Hex, nullptr}, {"samples", 1, Kind::Samples, nullptr}}};
const Schema kDescription{"description",
                          {{"name", 1, Kind::Text, nullptr},
                           {"mapProvider", 2, Kind::Unsigned, nullptr},
                           {"mapUUID", 3, Kind::Unsigned, nullptr},
                           {"incursCosts", 4, Kind::Bool, nullptr},
                           {"envelope", 5, Kind::Record, &kEnvelope},
                           {"td", 10, Kind::Record, &kTimeDistance},
                           {"maxCoordinates", 12, Kind::Unsigned, nullptr},
                           {"segments", 13, Kind::List, &kSegment},
                           {"terrain", 14, Kind::Record, &kTerrain},
                           {"terrainIgnored", 15, Kind::Record, &kTerrain}}};
const Schema kRoute{"route",
                    {{"ptValid", 1, Kind::Bool, nullptr},
                     {"ptFrequency", 2, Kind::Unsigned, nullptr},
                     {"ptFare", 3, Kind::Text, nullptr},
                     {"ptRespectsAllConditions", 4, Kind::Bool, nullptr},
                     {"uniqueLink", 5, Kind::Unsigned, nullptr},
                     {"uniqueLinkInverse", 6, Kind::Bool, nullptr},
                     {"timeStampOffset", 7, Kind::Unsigned, nullptr},
                     {"verbose", 8, Kind::Unsigned, nullptr},
                     {"description", 9, Kind::Record, &kDescription},
                     {"tickets", 10, Kind::List, &kTicket},
                     {"maxCostDiff", 11, Kind::Unsigned, nullptr}}};
const Schema kCollection{"routes",
                         {{"timestamp", 1, Kind::Signed, nullptr},
                          {"error", 2, Kind::Unsigned, nullptr},
                          {"routes", 3, Kind::List, &kRoute}}};
const Schema kAnswer{"routeanswer",
                     {{"state", 1, Kind::Unsigned, nullptr},
                      {"preferences", 2, Kind::Record, &kPreferences},
                      {"waypoints", 3, Kind::Record, &kWaypoints},
                      {"routes", 4, Kind::Record, &kCollection}}};

bool Fail(std::string& error, const std::string& what)
{
    error = what;
    return false;
}

bool Integer(const QJsonValue& v, double low, double high, double& out)
{
    if (!v.isDouble())
        return false;
    out = v.toDouble();
    return out >= low && out <= high && out == std::floor(out);
}

bool Hex(const QString& text, std::string& out)
{
    const QByteArray compact = text.toLatin1().replace(' ', QByteArray());
    if (compact.size() % 2)
        return false;
    const QByteArray bytes = QByteArray::fromHex(compact);
    if (bytes.size() * 2 != compact.size())
        return false;
    out.assign(bytes.constData(), size_t(bytes.size()));
    return true;
}

bool PackedPair(const QJsonObject& o, const char* key, uint32_t& a, uint32_t& b, bool* present, std::string& error)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return true;
    const QJsonArray pair = v.toArray();
    double x, y;
    if (pair.size() != 2 || !Integer(pair[0], 0, 4294967295.0, x) || !Integer(pair[1], 0, 4294967295.0, y))
        return Fail(error, std::string("\"") + key + "\" is not a pair of unsigned 32-bit integers");
    a = uint32_t(x);
    b = uint32_t(y);
    if (present)
        *present = true;
    return true;
}

bool PackedTd(const QJsonObject& o, const char* base, const char* begin, const char* end, PackedTimeDistance& td,
              std::string& error)
{
    return PackedPair(o, base, td.time, td.distance, nullptr, error) &&
           PackedPair(o, begin, td.beginTime, td.beginDistance, &td.hasBegin, error) &&
           PackedPair(o, end, td.endTime, td.endDistance, &td.hasEnd, error);
}

template <class T> bool PackedNumber(const QJsonObject& o, const char* key, double low, double high, T& out, std::string& error)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return true;
    double d;
    if (!Integer(v, low, high, d))
        return Fail(error, std::string("\"") + key + "\" is not an integer in range");
    out = T(d);
    return true;
}

bool PackedLinkOf(const QJsonObject& o, PackedLink& l, std::string& error)
{
    const double u32 = 4294967295.0, u53 = 9007199254740992.0, s32 = 2147483647.0;
    if (!PackedTd(o, "next", "nextBegin", "nextEnd", l.next, error) || !PackedTd(o, "td", "tdBegin", "tdEnd", l.link, error) ||
        !PackedNumber(o, "uuid", 0, u53, l.uuid, error) || !PackedNumber(o, "turnCost", 0, u32, l.turnCost, error) ||
        !PackedNumber(o, "intermediate", 0, u32, l.intermediate, error) ||
        !PackedNumber(o, "flags", 0, u53, l.flags, error) || !PackedNumber(o, "modes", 0, u32, l.restrictedModes, error) ||
        !PackedNumber(o, "class", 0, u32, l.roadClass, error) || !PackedNumber(o, "surface", 0, u32, l.surface, error) ||
        !PackedNumber(o, "type", 0, u32, l.type, error) || !PackedNumber(o, "count", 0, u32, l.count, error))
        return false;
    for (const QJsonValue& bit : o.value(QLatin1String("bits")).toArray()) {
        double b;
        if (!Integer(bit, 0, 63, b))
            return Fail(error, "a bit of \"bits\" is not 0 to 63");
        l.flags |= uint64_t(1) << int(b);
    }
    l.speed = float(o.value(QLatin1String("speed")).toDouble(0));
    l.limit = float(o.value(QLatin1String("limit")).toDouble(0));
    if (o.contains(QLatin1String("region")))
        l.region = o.value(QLatin1String("region")).toString().toStdString();
    for (const QJsonValue& c : o.value(QLatin1String("conditional")).toArray()) {
        const QJsonArray e = c.toArray();
        double v[4];
        if (e.size() != 4)
            return Fail(error, "a conditional limit is not [day mask, begin, end, km/h]");
        for (int i = 0; i < 4; ++i)
            if (!Integer(e[i], 0, u32, v[i]))
                return Fail(error, "a conditional limit is not four unsigned integers");
        l.conditional.push_back({uint32_t(v[0]), uint32_t(v[1]), uint32_t(v[2]), uint32_t(v[3])});
    }
    for (const QJsonValue& n : o.value(QLatin1String("names")).toArray()) {
        const QJsonObject name = n.toObject();
        PackedName p;
        p.name = name.value(QLatin1String("name")).toString().toStdString();
        p.second = name.value(QLatin1String("second")).toString().toStdString();
        if (!PackedNumber(name, "kind", 0, u32, p.kind, error) || !PackedNumber(name, "order", 0, u32, p.order, error))
            return false;
        l.names.push_back(p);
    }
    const QJsonArray colors = o.value(QLatin1String("colors")).toArray();
    if (!colors.isEmpty()) {
        double fill, outline;
        if (colors.size() != 2 || !Integer(colors[0], -s32 - 1, s32, fill) || !Integer(colors[1], -s32 - 1, s32, outline))
            return Fail(error, "\"colors\" is not a pair of signed 32-bit integers");
        l.fill = int32_t(fill);
        l.outline = int32_t(outline);
    }
    const QJsonArray box = o.value(QLatin1String("box")).toArray();
    if (!box.isEmpty()) {
        double v[4];
        if (box.size() != 4 || !Integer(box[0], -s32 - 1, s32, v[0]) || !Integer(box[1], -s32 - 1, s32, v[1]) ||
            !Integer(box[2], 0, u32, v[2]) || !Integer(box[3], 0, u32, v[3]))
            return Fail(error, "\"box\" is not [top, left, width, height]");
        l.top = int32_t(v[0]);
        l.left = int32_t(v[1]);
        l.width = uint32_t(v[2]);
        l.height = uint32_t(v[3]);
    }
    for (const QJsonValue& p : o.value(QLatin1String("points")).toArray()) {
        const QJsonArray d = p.toArray();
        double v[3] = {0, 0, 0};
        if (d.size() < 2 || d.size() > 3)
            return Fail(error, "a point is not [dx, dy] or [dx, dy, dz]");
        for (int i = 0; i < d.size(); ++i)
            if (!Integer(d[i], -s32 - 1, s32, v[i]))
                return Fail(error, "a point difference is not a signed 32-bit integer");
        l.points.push_back({int32_t(v[0]), int32_t(v[1]), int32_t(v[2])});
    }
    if (o.contains(QLatin1String("trailing")) && !Hex(o.value(QLatin1String("trailing")).toString(), l.trailing))
        return Fail(error, "\"trailing\" is not hexadecimal");
    return true;
}

bool Body(const QJsonObject& o, const Schema& schema, std::string& out, std::string& error);

bool Value(const QJsonValue& v, const Key& key, const Schema& schema, std::string& out, std::string& error)
{
    const std::string where = std::string(schema.name) + "." + key.name;
    double d;
    switch (key.kind) {
    case Kind::Unsigned:
        if (!Integer(v, 0, 18446744073709551615.0, d))
            return Fail(error, "\"" + where + "\" is not an unsigned integer");
        PutKey(out, key.field, 0);
        PutVarInt(out, uint64_t(d));
        return true;
    case Kind::Signed: {
        if (!Integer(v, -9223372036854775808.0, 9223372036854775807.0, d))
            return Fail(error, "\"" + where + "\" is not an integer");
        const int64_t s = int64_t(d);
        PutKey(out, key.field, 0);
        PutVarInt(out, (uint64_t(s) << 1) ^ uint64_t(s >> 63));
        return true;
    }
    case Kind::Bool:
        if (!v.isBool())
            return Fail(error, "\"" + where + "\" is not a boolean");
        PutKey(out, key.field, 0);
        PutVarInt(out, v.toBool() ? 1 : 0);
        return true;
    case Kind::Double: {
        if (!v.isDouble())
            return Fail(error, "\"" + where + "\" is not a number");
        const double x = v.toDouble();
        uint64_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        PutKey(out, key.field, 1);
        for (int i = 0; i < 8; ++i)
            out.push_back(char(uint8_t(bits >> (8 * i))));
        return true;
    }
    case Kind::Text: {
        if (!v.isString())
            return Fail(error, "\"" + where + "\" is not a string");
        const QByteArray utf8 = v.toString().toUtf8();
        PutBytes(out, key.field, std::string(utf8.constData(), size_t(utf8.size())));
        return true;
    }
    case Kind::Hex: {
        std::string bytes;
        if (!v.isString() || !Hex(v.toString(), bytes))
            return Fail(error, "\"" + where + "\" is not hexadecimal");
        PutBytes(out, key.field, bytes);
        return true;
    }
    case Kind::Record: {
        std::string body;
        if (!v.isObject())
            return Fail(error, "\"" + where + "\" is not an object");
        if (!Body(v.toObject(), *key.schema, body, error))
            return false;
        PutNested(out, key.field, body);
        return true;
    }
    case Kind::List:
        if (!v.isArray())
            return Fail(error, "\"" + where + "\" is not an array");
        for (const QJsonValue& item : v.toArray()) {
            std::string body;
            if (!item.isObject())
                return Fail(error, "an element of \"" + where + "\" is not an object");
            if (!Body(item.toObject(), *key.schema, body, error))
                return false;
            PutNested(out, key.field, body);
        }
        return true;
    case Kind::Samples: {
        if (!v.isArray())
            return Fail(error, "\"" + where + "\" is not an array");
        std::string bytes;
        int64_t previous = 0;
        for (const QJsonValue& sample : v.toArray()) {
            if (!Integer(sample, -2147483648.0, 2147483647.0, d))
                return Fail(error, "a sample of \"" + where + "\" is not a 32-bit integer");
            const int64_t step = int64_t(d) - previous;
            previous = int64_t(d);
            PutVarInt(bytes, (uint64_t(step) << 1) ^ uint64_t(step >> 63));
        }
        PutBytes(out, key.field, bytes);
        return true;
    }
    case Kind::Packed: {
        PackedLink link;
        if (!v.isObject())
            return Fail(error, "\"" + where + "\" is not an object");
        if (!PackedLinkOf(v.toObject(), link, error))
            return false;
        PutBytes(out, key.field, WritePackedLink(link));
        return true;
    }
    }
    return false;
}

// The keys in the order of the schema (so fields come in field order), then "raw": bytes
// appended as they are (unknown fields, wrong wire types).
bool Body(const QJsonObject& o, const Schema& schema, std::string& out, std::string& error)
{
    for (auto it = o.begin(); it != o.end(); ++it) {
        bool known = it.key() == QLatin1String("raw") || (&schema == &kAnswer && it.key() == QLatin1String("record"));
        for (const Key& key : schema.keys)
            known = known || it.key() == QLatin1String(key.name);
        if (!known)
            return Fail(error, "unknown key \"" + it.key().toStdString() + "\" in " + schema.name);
    }
    for (const Key& key : schema.keys) {
        const QJsonValue v = o.value(QLatin1String(key.name));
        if (!v.isUndefined() && !Value(v, key, schema, out, error))
            return false;
    }
    if (o.contains(QLatin1String("raw"))) {
        std::string raw;
        if (!Hex(o.value(QLatin1String("raw")).toString(), raw))
            return Fail(error, std::string("\"raw\" of ") + schema.name + " is not hexadecimal");
        out += raw;
    }
    return true;
}

} // namespace routeanswer_detail

bool WriteRouteAnswerDescription(const QJsonObject& description, std::string& bytes, std::string& error)
{
    std::string body;
    if (!routeanswer_detail::Body(description, routeanswer_detail::kAnswer, body, error))
        return false;
    bytes.assign(1, kRecordStart);
    bytes += body;
    bytes.push_back(kRecordEnd);
    return true;
}

} // namespace payloadwriter
