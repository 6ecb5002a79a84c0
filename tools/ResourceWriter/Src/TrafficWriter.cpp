// The traffic-and-routing parameters resource writer: JSON names to field numbers and wire forms.
#include <ResourceWriter/TrafficWriter.h>

#include <ResourceWriter/WireBytes.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstring>

namespace resourcewriter {

namespace {

using wire::Bytes;
using wire::Key;
using wire::Varint;

// A kind fixes both the JSON type Field accepts and the form on the wire: kU32 and kBool are
// var-ints (type 0), kF64 eight bytes (type 1), kF32 four bytes (type 5), and the rest have a
// length (type 2). A new kind needs its own case in Field.
enum EKind { kU32, kBool, kF32, kF64, kPackedF64, kPackedF32, kText, kRecord, kRecords };

// The tables drive both the check of names and the writing. Record writes in table order, so rows
// must stand in ascending field number to keep the output in number order.
struct TField {
    // Matched exactly, including case, against the JSON member, and used as a step of the path in
    // error messages.
    const char* name;
    uint32_t number;
    EKind kind;
    // Must be set for the two record kinds, since Field passes it to Record, which reads it at
    // once.
    const TField* record; // kRecord, kRecords: the record's fields, ended by a null name
};

// The tables carry no count; the loops in Record run until this null name, so a table without it
// would be read past its end.
constexpr TField kEnd = {nullptr, 0, kU32, nullptr};

// Tables are listed from the innermost outwards, because each must be declared before another can
// point to it. The criterion {5000, 12, 0} becomes 08 88 27 10 0C 18 00.
const TField kCriterion[] = {{"minLengthM", 1, kU32, nullptr}, {"minGradePercent", 2, kU32, nullptr},
                             {"category", 3, kU32, nullptr}, kEnd};
// Shared by the bike, car and pedestrian tables, so a change here alters all three. Each criterion
// is a separate field 1; the shipped list has 15 of them.
const TField kClimb[] = {{"criteria", 1, kRecords, kCriterion}, {"windowLengthM", 2, kU32, nullptr},
                         {"minGradePercent", 3, kU32, nullptr}, {"minVariation", 4, kF32, nullptr}, kEnd};
// Used for bike, car and pedestrian alike; only the number of the enclosing field differs: 16, 3
// and 5.
const TField kAltLimits[] = {{"maxPlateauCostSec", 1, kU32, nullptr}, {"maxUniqueLengthM", 2, kU32, nullptr},
                             {"maxCostIncreaseSec", 3, kU32, nullptr}, {"fastestCostDiffSec", 4, kU32, nullptr},
                             {"shortestCostDiffM", 5, kU32, nullptr},  {"maxRouteLengthKm", 6, kU32, nullptr},
                             kEnd};
// Shared by four tables: bike, car, pedestrian and pt. The shipped 2147483647 takes five var-int
// bytes, FF FF FF FF 07.
const TField kMaxDist[] = {{"maxWaypointDistM", 1, kU32, nullptr}, {"maxWaypointDistDraftM", 2, kU32, nullptr}, kEnd};

// Fields 2 to 10 are doubles on the wire; 3, 4, 6, 7 and 8 the profiles' generic factors.
const TField kBikeGeneric[] = {{"field1", 1, kU32, nullptr},
                               {"pushSpeedFactor", 2, kF64, nullptr},
                               {"laneFactor", 3, kF64, nullptr},
                               {"laneMinorFactor", 4, kF64, nullptr},
                               {"footwayFactor", 5, kF64, nullptr},
                               {"class0Factor", 6, kF64, nullptr},
                               {"class1Factor", 7, kF64, nullptr},
                               {"class3Factor", 8, kF64, nullptr},
                               {"class2WalkFactor", 9, kF64, nullptr},
                               {"class4Factor", 10, kF64, nullptr},
                               {"slopes", 11, kPackedF64, nullptr},
                               {"slopeSpeedFactors", 12, kPackedF64, nullptr},
                               {"slopeHillPenalties", 13, kPackedF64, nullptr},
                               {"fastRoadSpeedKmh", 14, kU32, nullptr},
                               {"climb", 15, kRecord, kClimb},
                               {"altLimits", 16, kRecord, kAltLimits},
                               {"maxDist", 17, kRecord, kMaxDist},
                               {"defaultRiderMassKg", 18, kF32, nullptr},
                               {"dragCoefficient", 19, kF32, nullptr},
                               {"astarSpeedKmh", 20, kU32, nullptr},
                               {"astarErrorPercent", 21, kU32, nullptr},
                               kEnd};
// Names shared with kBikeGeneric differ here in number and width: laneFactor is field 7 with four
// bytes here, field 3 with eight bytes there. The two arrays also differ: eight
// surfaceSpeedFactors take 64 bytes as doubles, nine rollingResistance values 36 bytes as floats.
const TField kProfile[] = {{"name", 1, kText, nullptr},
                           {"defaultSpeedKmh", 2, kU32, nullptr},
                           {"surfaceSpeedFactors", 3, kPackedF64, nullptr},
                           {"bikeMassKg", 4, kF32, nullptr},
                           {"rollingResistance", 5, kPackedF32, nullptr},
                           {"onlineTuningValue", 6, kU32, nullptr},
                           {"laneFactor", 7, kF32, nullptr},
                           {"laneMinorFactor", 8, kF32, nullptr},
                           {"class0Factor", 9, kF32, nullptr},
                           {"class1Factor", 10, kF32, nullptr},
                           {"class3Factor", 11, kF32, nullptr},
                           kEnd};
// Five floats of five bytes each with the key, so a full record is 25 bytes long.
const TField kEBike[] = {{"auxPowerDayW", 1, kF32, nullptr},         {"auxPowerNightW", 2, kF32, nullptr},
                         {"motorEfficiency", 3, kF32, nullptr},      {"drivetrainEfficiency", 4, kF32, nullptr},
                         {"type1EnergyReduction", 5, kF32, nullptr}, kEnd};
// Numbering starts at 3. Fields 1 and 2 have no name here, so a description can supply them only
// through "#raw".
const TField kBikeSettings[] = {{"generic", 3, kRecord, kBikeGeneric}, {"profiles", 4, kRecords, kProfile},
                                {"ebike", 5, kRecord, kEBike}, kEnd};
// The climb, altLimits and maxDist layouts are the bike's and the pedestrian's too, but under this
// record's own numbers.
const TField kCar[] = {{"defaultSpeedKmh", 1, kU32, nullptr}, {"climb", 2, kRecord, kClimb},
                       {"altLimits", 3, kRecord, kAltLimits}, {"maxDist", 4, kRecord, kMaxDist}, kEnd};
// A record around a single record: the JSON needs the "params" level, and the file gets a second
// key and length around the car's fields.
const TField kCarSettings[] = {{"params", 1, kRecord, kCar}, kEnd};
// The factors and both arrays are doubles, while the climb's minVariation inside stays a float. A
// single factor such as stairsFactor takes nine bytes with its key.
const TField kPedestrian[] = {{"defaultSpeedKmh", 1, kU32, nullptr},  {"stairsFactor", 2, kF64, nullptr},
                              {"roadWalkFactor", 3, kF64, nullptr},   {"climb", 4, kRecord, kClimb},
                              {"altLimits", 5, kRecord, kAltLimits},  {"maxDist", 6, kRecord, kMaxDist},
                              {"slopes", 7, kPackedF64, nullptr},     {"slopeSpeedFactors", 8, kPackedF64, nullptr},
                              {"astarErrorPercent", 9, kU32, nullptr}, kEnd};
const TField kPedestrianSettings[] = {{"params", 1, kRecord, kPedestrian}, kEnd};
// Of the limits only maxDist is named here, so "climb" or "altLimits" under pt is refused as an
// unknown name.
const TField kPT[] = {{"maxDist", 1, kRecord, kMaxDist}, kEnd};
const TField kPTSettings[] = {{"params", 1, kRecord, kPT}, kEnd};
// Numbers 3 and 17 are skipped. A row added later should keep the ascending order instead of going
// to the end by habit.
const TField kTrack[] = {{"aroundPathRadius", 1, kU32, nullptr}, {"aroundPathAngle", 2, kU32, nullptr},
                         {"mergeDistance", 4, kU32, nullptr},    {"trackFlag", 5, kBool, nullptr},
                         {"aroundPathFactor", 6, kF32, nullptr}, {"aroundPathLimit", 7, kU32, nullptr},
                         {"trimDistance", 8, kU32, nullptr},     {"splitGeometryA", 9, kU32, nullptr},
                         {"splitGeometryB", 10, kU32, nullptr},  {"splitGeometryC", 11, kU32, nullptr},
                         {"favLinkA", 12, kU32, nullptr},        {"favLinkB", 13, kU32, nullptr},
                         {"favLinkC", 14, kU32, nullptr},        {"favLinkD", 15, kU32, nullptr},
                         {"onlineTrackValue", 16, kU32, nullptr}, {"splitLengthA", 18, kU32, nullptr},
                         {"splitLengthB", 19, kU32, nullptr},    kEnd};
// Percentages are whole numbers: 25 is accepted, 25.5 is refused by the kU32 check.
const TField kThresholds[] = {{"plateauCostPercent", 1, kU32, nullptr}, {"uniqueLengthPercent", 2, kU32, nullptr},
                              {"plateauKeepPercent", 3, kU32, nullptr}, {"costIncreasePercent", 4, kU32, nullptr},
                              kEnd};
// The getters' names without "Get"; field 5 a var-int bool, field 10 a double.
const TField kNavigation[] = {
    {"DownloadDataAheadDistance", 1, kU32, nullptr},    {"AlongRouteRadius", 2, kU32, nullptr},
    {"AlarmCheckInterval", 3, kU32, nullptr},           {"PrioritySortAlarmDistance", 4, kU32, nullptr},
    {"ShowBubbleAlarm", 5, kBool, nullptr},             {"TTSAnnounceMinTrafficDelay", 6, kU32, nullptr},
    {"MinSpeedForAlarms", 7, kU32, nullptr},            {"MaxAlarmDistance", 8, kU32, nullptr},
    {"WaypointDropRadius", 9, kU32, nullptr},           {"WaypointDropDistanceThreshold", 10, kF64, nullptr},
    {"WaypointDropMinDistance", 11, kU32, nullptr},     {"RouteRedrawThresholdM", 12, kU32, nullptr},
    {"LastMatchedValidityValidityDistance", 13, kU32, nullptr}, {"DayNightCheckInterval", 14, kU32, nullptr},
    {"DominantRoadMinLengthPercent", 15, kU32, nullptr}, {"RouteRedrawThresholdSec", 16, kU32, nullptr},
    {"TimeBeforeTurnPresentationSec", 17, kU32, nullptr}, {"NewPositionFixMsec", 18, kU32, nullptr},
    {"MidTurnReactionTimeSec", 19, kU32, nullptr},      {"NearTurnReactionTimeSec", 20, kU32, nullptr},
    {"FarTurnReactionTimeSec", 21, kU32, nullptr},      {"FarTurnReactionLowSpeedKmh", 22, kU32, nullptr},
    {"FarTurnReactionHighSpeedKmh", 23, kU32, nullptr}, {"MaxFarTurnDistLevel1M", 24, kU32, nullptr},
    {"MaxFarTurnDistLevel2M", 25, kU32, nullptr},       {"MaxFarTurnDistLevel3M", 26, kU32, nullptr},
    {"MaxMidTurnDistM", 27, kU32, nullptr},             {"MaxMidTurnDistImperialM", 28, kU32, nullptr},
    {"NearTurnDistM", 29, kU32, nullptr},               {"MaxNearTurnDistM", 30, kU32, nullptr},
    {"MinMidTurnDistM", 31, kU32, nullptr},             {"MinNearTurnDistM", 32, kU32, nullptr},
    {"MinFarTurnDistM", 33, kU32, nullptr},             {"HideNextPosTurnDistM", 34, kU32, nullptr},
    {"MaxMidTurnExitDistM", 35, kU32, nullptr},         {"MaxMidTurnExitImperialDistM", 36, kU32, nullptr},
    {"PedestrianMidTurnDistM", 37, kU32, nullptr},      {"PedestrianNearTurnDistM", 38, kU32, nullptr},
    {"BikeMidTurnDistM", 39, kU32, nullptr},            {"BikeNearTurnDistM", 40, kU32, nullptr},
    {"DiscardNextPosTurnDistM", 41, kU32, nullptr},     {"MidTurnSkipDistM", 42, kU32, nullptr},
    {"NearTurnSkipDistM", 43, kU32, nullptr},           {"TurnSkipTimeSec", 44, kU32, nullptr},
    {"MotorwayExitDistM", 45, kU32, nullptr},           {"MajorRoadExitDistM", 46, kU32, nullptr},
    {"ExitDistM", 47, kU32, nullptr},                   {"KeepDistM", 48, kU32, nullptr},
    {"MotorwayTurnConcatDistM", 49, kU32, nullptr},     {"MajorRoadTurnConcatDistM", 50, kU32, nullptr},
    {"RampTurnConcatDistM", 51, kU32, nullptr},         {"TurnConcatDistM", 52, kU32, nullptr},
    {"ShortTurnConcatDistM", 53, kU32, nullptr},        {"GpsSlowSpeedKmh", 54, kU32, nullptr},
    {"LaneShowReactionTimeSec", 55, kU32, nullptr},     {"RecalcFastSpeedLimitKmh", 56, kU32, nullptr},
    {"RecalcFastReactionTimeSec", 57, kU32, nullptr},   {"RecalcSlowReactionTimeSec", 58, kU32, nullptr},
    {"MaxUturnRecalc", 59, kU32, nullptr},              {"MinUturnEnableTimeSec", 60, kU32, nullptr},
    {"MinUturnDistM", 61, kU32, nullptr},               {"UturnDistSec", 62, kU32, nullptr},
    {"FollowRoadDistM", 63, kU32, nullptr},             {"DistErrorM", 64, kU32, nullptr},
    {"GroupWaypointsMinCount", 65, kU32, nullptr},      kEnd};
// The step {"bound": 5000, "distance": 150} becomes 08 88 27 10 96 01, six bytes, and stands in
// the routing record after the key 9A 01 and the length 06.
const TField kSteepness[] = {{"bound", 1, kU32, nullptr}, {"distance", 2, kU32, nullptr}, kEnd};
// All are single precision on the wire, so a value such as 9.80665 is rounded to the nearest float
// when written.
const TField kEnvironment[] = {{"gravity", 1, kF32, nullptr},      {"seaLevelPressurePa", 2, kF32, nullptr},
                               {"gasConstant", 3, kF32, nullptr},  {"frontalAreaM2", 4, kF32, nullptr},
                               {"defaultTemperatureC", 5, kF32, nullptr}, kEnd};
// Penalties: restriction kinds 4 (restricted), 2 (no routing), 1 (avoided), no-through-traffic
// coming from outside and leaving, each for shortest (metres) and fastest (seconds) costs.
const TField kRouting[] = {{"restrictedShortest", 1, kU32, nullptr},
                           {"restrictedFastest", 2, kU32, nullptr},
                           {"noRoutingShortest", 3, kU32, nullptr},
                           {"noRoutingFastest", 4, kU32, nullptr},
                           {"avoidedShortest", 5, kU32, nullptr},
                           {"avoidedFastest", 6, kU32, nullptr},
                           {"nttFromOutsideShortest", 7, kU32, nullptr},
                           {"nttFromOutsideFastest", 8, kU32, nullptr},
                           {"ferry", 9, kU32, nullptr},
                           {"nttLeavingShortest", 10, kU32, nullptr},
                           {"nttLeavingFastest", 11, kU32, nullptr},
                           {"bike", 12, kRecord, kBikeSettings},
                           {"car", 13, kRecord, kCarSettings},
                           {"pedestrian", 14, kRecord, kPedestrianSettings},
                           {"track", 15, kRecord, kTrack},
                           {"thresholds", 16, kRecord, kThresholds},
                           {"navigation", 17, kRecord, kNavigation},
                           {"pt", 18, kRecord, kPTSettings},
                           {"steepness", 19, kRecords, kSteepness},
                           {"environment", 20, kRecord, kEnvironment},
                           {"astarFastestSpeed", 21, kU32, nullptr},
                           {"fallbackMultiplier", 22, kF32, nullptr},
                           kEnd};
// A topic's level is written whenever the JSON has it, 0 included; leaving the member out is the
// only way to omit the field.
const TField kTopic[] = {{"name", 1, kText, nullptr}, {"topic", 2, kText, nullptr}, {"path", 3, kText, nullptr},
                         {"level", 4, kU32, nullptr}, kEnd};
// Each topic is a field 1 of its own, in the order of the JSON array, and the two levels follow
// after the last topic.
const TField kRidesharing[] = {{"topics", 1, kRecords, kTopic}, {"driversLowGeoIdLevel", 2, kU32, nullptr},
                               {"driversHighGeoIdLevel", 3, kU32, nullptr}, kEnd};
// Fields 4 and 5 with wire type 2 give the keys 22 and 2A. Record also compares its table pointer
// with this one to know that it is at the top level, where "signature" is allowed.
const TField kRoot[] = {{"routing", 4, kRecord, kRouting}, {"ridesharing", 5, kRecord, kRidesharing}, kEnd};

// Writes the value without a key, because packed arrays put many values after a single key; for a
// single value Field writes the key first.
void Fixed32(std::string& out, float value)
{
    char b[4];
    std::memcpy(b, &value, 4);
    out.append(b, 4);
}

// The eight-byte counterpart of Fixed32, also without a key: 1.0 is six zero bytes, then F0 3F on
// a little-endian machine.
void Fixed64(std::string& out, double value)
{
    char b[8];
    std::memcpy(b, &value, 8);
    out.append(b, 8);
}

// The bytes are appended to out, after whatever it already holds, and only once the checks have
// passed.
bool Hex(const QString& text, std::string& out)
{
    const QByteArray in = text.toLatin1();
    // Two digits make a byte, so a text of odd length such as "0A1" is refused.
    if (in.size() % 2 != 0)
        return false;
    const QByteArray bytes = QByteArray::fromHex(in);
    if (bytes.size() * 2 != in.size())
        return false;
    out.append(bytes.constData(), size_t(bytes.size()));
    return true;
}

// Declared ahead because Field and Record call each other: a record field leads back into Record
// with the nested table. The depth is bounded, since no table leads back to itself.
bool Record(const QJsonObject& object, const TField* fields, const std::string& where, std::string& out,
            std::string& error);

// One field's key and value.
bool Field(const TField& f, const QJsonValue& v, const std::string& where, std::string& out, std::string& error)
{
    // The path grows with each level, so an error reads like "/routing/car/params/defaultSpeedKmh:
    // not an unsigned 32-bit number".
    const std::string at = where + "/" + f.name;
    // Sets the reason and returns false, so each check can fail in a single return statement.
    auto fail = [&](const char* what) {
        error = at + ": " + what;
        return false;
    };
    switch (f.kind) {
    case kU32: {
        const double d = v.toDouble(-1);
        // JSON numbers arrive as doubles, which hold every 32-bit integer exactly, so range and
        // wholeness can be tested here: 70 and 4294967295 pass; -1, 70.5 and 4294967296 do not.
        // Without this the conversion below would cut or wrap them unnoticed.
        if (!v.isDouble() || d < 0 || d > 4294967295.0 || d != std::floor(d))
            return fail("not an unsigned 32-bit number");
        Key(out, f.number, 0);
        Varint(out, uint64_t(d));
        return true;
    }
    case kBool:
        // The numbers 0 and 1 are not taken for a bool, although that is what the wire holds.
        if (!v.isBool())
            return fail("not a bool");
        Key(out, f.number, 0);
        Varint(out, v.toBool() ? 1 : 0);
        return true;
    case kF32:
        if (!v.isDouble())
            return fail("not a number");
        Key(out, f.number, 5);
        // The JSON double is rounded to single precision here; kF64 below keeps it unchanged.
        Fixed32(out, float(v.toDouble()));
        return true;
    case kF64:
        if (!v.isDouble())
            return fail("not a number");
        Key(out, f.number, 1);
        Fixed64(out, v.toDouble());
        return true;
    case kPackedF64:
    case kPackedF32: {
        if (!v.isArray())
            return fail("not an array of numbers");
        // Collected separately because the length in bytes must stand before the values. The
        // bike's 16 slopes make 128 bytes, so field 11 starts 5A 80 01. An empty array still
        // writes its key and a zero length.
        std::string packed;
        for (const QJsonValue item : v.toArray()) {
            if (!item.isDouble())
                return fail("not an array of numbers");
            if (f.kind == kPackedF64)
                Fixed64(packed, item.toDouble());
            else
                Fixed32(packed, float(item.toDouble()));
        }
        Bytes(out, f.number, packed);
        return true;
    }
    case kText:
        if (!v.isString())
            return fail("not a text");
        Bytes(out, f.number, v.toString().toStdString());
        return true;
    case kRecord: {
        if (!v.isObject())
            return fail("not an object");
        std::string payload;
        // The nested call has already set error with its own deeper path, so it is passed on
        // rather than replaced through fail. An empty object is valid and gives a key with length
        // 0.
        if (!Record(v.toObject(), f.record, at, payload, error))
            return false;
        Bytes(out, f.number, payload);
        return true;
    }
    case kRecords: {
        if (!v.isArray())
            return fail("not an array of objects");
        const QJsonArray items = v.toArray();
        // Each item gets its own key and length, so an empty array writes nothing at all, unlike a
        // packed one. The index goes into the path, as in "/routing/steepness[1]/bound".
        for (int k = 0; k < items.size(); ++k) {
            if (!items[k].isObject())
                return fail("not an array of objects");
            std::string payload;
            if (!Record(items[k].toObject(), f.record, at + "[" + std::to_string(k) + "]", payload, error))
                return false;
            // Items before a bad one are already in out when the call fails. That does no harm, as
            // TrafficFromJson collects everything in a local string and drops it on failure.
            Bytes(out, f.number, payload);
        }
        return true;
    }
    }
    return fail("unknown kind");
}

// The record's "#raw" bytes, then its fields in number order.
bool Record(const QJsonObject& object, const TField* fields, const std::string& where, std::string& out,
            std::string& error)
{
    // All names are checked before anything of this record is written, so a misspelt member is
    // reported instead of being silently left out of the file.
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string key = it.key().toStdString();
        // "#raw" is allowed at each level, "signature" only in the outermost object; in a nested
        // one it counts as an unknown name.
        if (key == "#raw" || (fields == kRoot && key == "signature"))
            continue;
        const TField* f = fields;
        // The null test has to come first, as the comparison would otherwise read a null name at
        // the end of the table.
        while (f->name && key != f->name)
            ++f;
        if (!f->name) {
            error = where + "/" + key + ": unknown name";
            return false;
        }
    }
    // The raw bytes come before all named fields whatever field numbers they contain, and they are
    // not parsed, so they must form complete fields themselves to keep the rest of the record
    // readable.
    if (object.contains("#raw") && !Hex(object.value("#raw").toString(), out)) {
        error = where + "/#raw: not hex bytes";
        return false;
    }
    // Walking the table, not the object, puts the fields in number order whatever the order in the
    // JSON. Absent members are left out without a default, but a member given as null counts as
    // present and fails its type check.
    for (const TField* f = fields; f->name; ++f)
        if (object.contains(f->name) && !Field(*f, object.value(f->name), where, out, error))
            return false;
    return true;
}

} // namespace

// On success bytes is replaced and error left alone; on failure error is set and bytes keeps its
// earlier content. An empty object is a valid description and gives just the signature, 03 and 04.
bool TrafficFromJson(const std::string& json, std::string& bytes, std::string& error)
{
    QJsonParseError parsed;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(json.data(), int(json.size())), &parsed);
    // Two failures meet here: text that does not parse, reported in the parser's words, and valid
    // JSON whose top level is an array, which has no parser error and needs a reason of its own.
    if (parsed.error != QJsonParseError::NoError || !doc.isObject()) {
        error = parsed.error != QJsonParseError::NoError ? parsed.errorString().toStdString()
                                                         : std::string("the description is not an object");
        return false;
    }
    const QJsonObject root = doc.object();
    std::string out = "q47traffic";
    if (root.contains("signature")) {
        if (!root.value("signature").isString()) {
            error = "/signature: not a text";
            return false;
        }
        // Taken as it is, with no check of its length, so a signature shorter or longer than the
        // usual ten bytes shifts everything after it.
        out = root.value("signature").toString().toStdString();
    }
    out += char(0x03);
    // The starting path is empty, so messages begin with a slash, as in "/routing/ferry". The
    // fields are appended directly after the opening byte, since the group ends with 04 and needs
    // no length.
    if (!Record(root, kRoot, "", out, error))
        return false;
    out += char(0x04);
    bytes = std::move(out);
    return true;
}

// The result is an empty string if the shipped description is refused; the reason stays in the
// local error. To see it, call TrafficFromJson with ShippedTrafficJson directly.
std::string WriteShippedTraffic()
{
    std::string bytes, error;
    TrafficFromJson(ShippedTrafficJson(), bytes, error);
    return bytes;
}

} // namespace resourcewriter
