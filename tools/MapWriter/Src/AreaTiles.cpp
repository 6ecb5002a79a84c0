/*
 * Turns the described areas and names of tiles into section bytes, and the world map's tiles into
 * its zone section. AreaMapOf reduces the base values to the levels that store areas and strings,
 * and the functions after it work from that summary. WorldTilesSection checks each tile's place,
 * finds its zone slot, has TileAreaSections encode the areas and packs the records zone by zone.
 * AppendName puts a name into a tile's names section, where its byte offset identifies it.
 * AreaNameSections passes over the described tiles once to size the languages section for their
 * names.
 */
#include "AreaTiles.h"

#include "AdminSections.h"

#include <MapWriter/AreaWriter.h>
#include <MapWriter/OtmWriter.h>
#include <MapWriter/StringRecordWriter.h>
#include <MapWriter/TileRecordWriter.h>
#include <MapWriter/ZoneFileWriter.h>

#include <QJsonArray>
#include <QString>

#include <algorithm>
#include <cmath>

namespace mapwriter {

namespace {

// The side of a level-0 tile in map units: the grid's 6 x 3 square root tiles.
constexpr uint32_t kRootSide = 192020480;
constexpr uint32_t kRootColumns = 6, kRootRows = 3;
// What the reader holds of a record: a polyline's point field is 16 bits (n + 2 points), a
// polygon's count with its closing point is 16 bits too.
constexpr size_t kMaxPolylinePoints = 0xFFFF + 2;
constexpr size_t kMaxPolygonPoints = 0xFFFF - 1;
constexpr uint32_t kMaxType = 0xFFFF;
// Names are single-language records of the map's one language, in the trivial dictionary.
constexpr uint32_t kNameLanguageBits = 1;

// The number of tiles one tile splits into n levels further down: 1, 4, 16, 64 and so on.
uint64_t Pow4(uint32_t n)
{
    return uint64_t(1) << (2 * n);
}

std::string TileText(uint32_t column, uint32_t row, uint32_t level)
{
    return "tile (column " + std::to_string(column) + ", row " + std::to_string(row) + ", level " +
           std::to_string(level) + ")";
}

// A whole number held by a JSON value within 0..max.
bool Whole(const QJsonValue& v, double max, int64_t& out)
{
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    // The range test is negated so that a NaN fails it too, and it stands before the cast, which
    // is only defined for values that fit.
    if (!(d >= 0 && d <= max) || std::floor(d) != d)
        return false;
    out = int64_t(d);
    return true;
}

// One text and one entry that points at it by index 0. A spoken form, when given, sits in the
// entry itself and is announced both there and by the record's spokenForms.
TStringRecordDesc NameRecord(const std::u16string& text, const std::u16string* spoken = nullptr)
{
    TStringRecordDesc r;
    r.languageBits = kNameLanguageBits;
    TStringEntryDesc entry;
    entry.language = 1;
    entry.stringIndex = 0;
    if (spoken) {
        r.spokenForms = true;
        entry.hasSpoken = true;
        entry.spoken = *spoken;
    }
    r.entries.push_back(entry);
    r.texts.push_back(text);
    return r;
}

std::vector<uint8_t> NameBytes(const std::u16string& text, const std::u16string* spoken = nullptr)
{
    return StringRecordBytes(TrivialOtmDictionary(), NameRecord(text, spoken));
}

// Calls fn(tile object) for every described tile: the world map's and the regions'.
template <class F> void ForEachTile(const QJsonObject& root, F fn)
{
    for (const QJsonValue& sv : root.value(QLatin1String("sections")).toArray())
        for (const QJsonValue& tv : sv.toObject().value(QLatin1String("tiles")).toArray())
            fn(tv.toObject());
    const QJsonObject routing = root.value(QLatin1String("routing")).toObject();
    for (const QJsonValue& rv : routing.value(QLatin1String("regions")).toArray())
        for (const QJsonValue& tv : rv.toObject().value(QLatin1String("tiles")).toArray())
            fn(tv.toObject());
}

using TOffsets = std::vector<std::pair<int32_t, int32_t>>;

// Triangles over a ring's points for the layer to fill it with; none when the fan from point 0,
// which the layer draws for a polygon without triangles, is right already (no turn against the
// ring's orientation). Ear clipping; a ring that crosses itself, where no ear is left, loses a
// corner at a time so that every point is used.
std::vector<uint32_t> Triangulate(const TOffsets& p)
{
    const size_t n = p.size();
    // Twice the signed area of the triangle a, b, c; its sign tells which way the ring turns at b,
    // and 0 means the three lie in line. The differences are widened to 64 bits because the
    // product of two tile offsets can exceed 32.
    auto cross = [&](size_t a, size_t b, size_t c) {
        return (int64_t(p[b].first) - p[a].first) * (int64_t(p[c].second) - p[a].second) -
               (int64_t(p[b].second) - p[a].second) * (int64_t(p[c].first) - p[a].first);
    };
    int64_t area = 0;
    for (size_t i = 0; i < n; ++i)
        area += cross(0, i, (i + 1) % n);
    // Rings come in either direction, so each turn is multiplied by the sign of the whole ring's
    // area: after that a positive turn is a convex corner for both directions.
    const int64_t sign = area >= 0 ? 1 : -1;
    bool convex = true;
    for (size_t i = 0; i < n && convex; ++i)
        convex = cross((i + n - 1) % n, i, (i + 1) % n) * sign >= 0;
    if (convex)
        return {};
    // The points still in the ring form a circular list of indices into p, so cutting a corner
    // only relinks its two neighbours. At least four points get here, as no corner of a triangle
    // can turn against the triangle's own area.
    std::vector<size_t> prev(n), next(n);
    for (size_t i = 0; i < n; ++i) {
        prev[i] = (i + n - 1) % n;
        next[i] = (i + 1) % n;
    }
    std::vector<uint32_t> out;
    size_t left = n, cur = 0, tried = 0;
    // Traced for (0,0), (4,0), (1,1), (0,4): point 2 turns inwards. Corner 0 is passed over
    // because point 2 lies in its triangle, corner 1 is an ear and gives 0, 1, 2, and the three
    // points left give 3, 0, 2 after the loop.
    while (left > 3) {
        const size_t a = prev[cur], c = next[cur];
        const int64_t turn = cross(a, cur, c) * sign;
        bool ear = turn > 0;
        // Walks the remaining points other than the triangle's own. One inside it or on its edge
        // blocks the ear; one that coincides with a corner does not, so a position the ring passes
        // twice is no obstacle to itself.
        for (size_t q = next[c]; ear && q != a; q = next[q])
            ear = p[q] == p[a] || p[q] == p[cur] || p[q] == p[c] || cross(a, cur, q) * sign < 0 ||
                  cross(cur, c, q) * sign < 0 || cross(c, a, q) * sign < 0;
        // A point in line with its neighbours goes without a triangle.
        if (ear || turn == 0 || tried >= left) {
            if (turn != 0)
                out.insert(out.end(), {uint32_t(a), uint32_t(cur), uint32_t(c)});
            next[a] = c;
            prev[c] = a;
            --left;
            // The cut changes the angles at both neighbours and may have removed the point that
            // blocked another corner, so the count of failed corners starts again and the search
            // resumes one step back.
            tried = 0;
            cur = a;
        } else {
            cur = c;
            // Counts the corners passed over since the last cut. Once it reaches left, a whole
            // round found no ear and the next corner is cut regardless; without that a crossing
            // ring could keep the loop running forever.
            ++tried;
        }
    }
    // The last three points are the last triangle. A ring of n points gives at most n - 2
    // triangles, fewer when corners in line were dropped on the way.
    out.insert(out.end(), {uint32_t(prev[cur]), uint32_t(cur), uint32_t(next[cur])});
    return out;
}

// One record of the block; its name, when it has one, in names.
bool AreaRecord(const QJsonObject& o, bool polygon, uint32_t level, uint32_t shift, const TAreaMapDesc& map,
                std::vector<uint8_t>& names, std::map<std::u16string, uint32_t>& nameIds, TAreaRecordDesc& r,
                std::string& error)
{
    // Exact at each level 0..12, since the root side divides by 2^12 without a remainder: a
    // level-12 tile is 46880 units wide.
    const uint32_t side = kRootSide >> level;
    if (o.contains(QLatin1String("type"))) {
        int64_t type = 0;
        if (!Whole(o.value(QLatin1String("type")), kMaxType, type)) {
            error = "a type is a whole number 0.." + std::to_string(kMaxType);
            return false;
        }
        r.hasType = true;
        r.type = uint32_t(type);
    }
    if (o.contains(QLatin1String("name"))) {
        const QJsonValue nv = o.value(QLatin1String("name"));
        if (!nv.isString()) {
            error = "a name is a text";
            return false;
        }
        const std::u16string text = nv.toString().toStdU16String();
        // nameIds lasts for the whole tile, so a polygon and a polyline with the same text share
        // one record and AppendName runs only for its first use.
        auto found = nameIds.find(text);
        if (found == nameIds.end()) {
            uint32_t offset = 0;
            if (!AppendName(text, level, map, names, offset, error))
                return false;
            found = nameIds.emplace(text, offset).first;
        }
        r.hasName = true;
        r.nameId = found->second;
    }
    const QJsonValue list = o.value(QLatin1String("points"));
    if (!list.isUndefined() && !list.isArray()) {
        error = "\"points\" is a list";
        return false;
    }
    std::vector<std::pair<int64_t, int64_t>> points;
    for (const QJsonValue& pv : list.toArray()) {
        const QJsonArray xy = pv.toArray();
        int64_t x = 0, y = 0;
        if (xy.size() != 2 || !Whole(xy.at(0), side, x) || !Whole(xy.at(1), side, y)) {
            error = "point " + std::to_string(points.size()) + " is not a pair of whole numbers 0.." + std::to_string(side);
            return false;
        }
        points.emplace_back(x, y);
    }
    // A ring may end on its first point; the reader closes polygons itself.
    if (polygon && points.size() > 3 && points.front() == points.back())
        points.pop_back();
    // Counted after the repeated end point is gone: a square given with five points is checked and
    // stored as four.
    const size_t most = polygon ? kMaxPolygonPoints : kMaxPolylinePoints;
    if (points.size() > most) {
        error = std::to_string(points.size()) + " points; a " + (polygon ? "polygon" : "polyline") + " holds at most " +
                std::to_string(most);
        return false;
    }
    // A polygon passes without points, and also without a "points" member, which reads as an empty
    // list. A polyline has no such meaning for an empty list.
    if (polygon ? (points.size() == 1 || points.size() == 2) : points.size() < 2) {
        error = std::to_string(points.size()) + " points; a " +
                (polygon ? "polygon has 3 or more (none: the whole tile)" : "polyline has 2 or more");
        return false;
    }
    // Offsets from the tile's left and top edges in units of 2^shift, to the nearest unit; the
    // description's y runs from the bottom edge, as the links' points do.
    const int64_t half = int64_t(1) << (shift - 1);
    // At level 12 with shift 2 and side 46880 the point (10, 46870) becomes x = (10 + 2) >> 2 = 3
    // and y = (46880 - 46870 + 2) >> 2 = 3. A half goes up, and shift must be at least 1 for there
    // to be a half.
    for (const auto& p : points)
        r.points.emplace_back(int32_t((p.first + half) >> shift), int32_t((int64_t(side) - p.second + half) >> shift));
    // The first point is a pair of 16-bit values, the others deltas of any size.
    if (!r.points.empty() && std::max(r.points[0].first, r.points[0].second) > 0xFFFF) {
        // This is reached when the deepest areas level is a coarse one. A level-9 tile has a side
        // of 375040, up to 93760 units of 4, which is too far; at level 10 the side is 187520, at
        // most 46880 units, and each point fits.
        error = "point 0 lies " + std::to_string(std::max(r.points[0].first, r.points[0].second)) + " units of " +
                std::to_string(1u << shift) + " from the tile's edges, more than 65535: level " +
                std::to_string(map.areaTop) + ", the deepest of data type 4's level mask, stores the finest units";
        return false;
    }
    if (polygon && !r.points.empty()) {
        // Works on the rounded and flipped offsets, the same ones that are written, so the indices
        // match the stored shape. An empty result leaves triangulated false and the fill to the
        // fan.
        r.indices = Triangulate(r.points);
        r.triangulated = !r.indices.empty();
    }
    return true;
}

} // namespace

TAreaMapDesc AreaMapOf(const QJsonObject& root)
{
    TAreaMapDesc m;
    TBaseValuesDesc d;
    if (!DescribedBaseValues(root, d))
        return m;
    // Set only once the base values were read; TileAreaSections refuses areas without it.
    m.known = true;
    m.detailedLevel = d.detailedLevel;
    m.zoneLevel = d.zoneLevel;
    m.searchDevelopments = d.hasSearchDevelopments;
    // The map derives the levels of the types at the record positions it holds (positions are
    // type numbers): a type beyond the record count gets none.
    const size_t positions = std::min<size_t>(d.dataTypes.size(), 15);
    // The level mask of the last record with this type, or 0 when the type's number is not below
    // the record count: with four records type 4 has no levels, whatever its record says.
    auto maskOf = [&](uint8_t type) {
        uint32_t mask = 0;
        for (const TDataTypeRecord& r : d.dataTypes)
            if (r.type == type)
                mask = r.levelMask;
        return type < positions ? mask : 0u;
    };
    m.areaLevels = maskOf(4);
    // Ends on the highest set bit at or below the detailed level, the level to which
    // TileAreaSections gives the finest units.
    for (uint32_t k = 0; k <= m.detailedLevel && k < 16; ++k)
        if (m.areaLevels & (1u << k))
            m.areaTop = k;
    // A run of levels without strings keeps them at the first stored level below it (or 0).
    const uint32_t strings = maskOf(5);
    // A mask of 0 leaves stringLevels empty, and AppendName then refuses no level.
    if (strings != 0) {
        // With detailed level 12 and bits 12 and 6 set, levels 11 to 7 map to 6 and levels 5 to 1
        // map to 0. A level that stores its own strings gets no entry, nor does level 0.
        uint32_t k = std::min<uint32_t>(m.detailedLevel, 12);
        while (k >= 1) {
            if (strings & (1u << k)) {
                --k;
                continue;
            }
            const uint32_t runTop = k;
            while (k >= 1 && !(strings & (1u << k)))
                --k;
            for (uint32_t level = runTop; level > k; --level)
                m.stringLevels[level] = k;
        }
    }
    return m;
}

bool AreaTileId(uint32_t column, uint32_t row, uint32_t level, uint32_t& id, std::string& error)
{
    // The level is tested first because the shifts behind it, and the one in the id, only work for
    // 0..12. A negative number from a description arrives as a huge unsigned one and fails here
    // too.
    if (level > 12 || column >= (kRootColumns << level) || row >= (kRootRows << level)) {
        error = TileText(column, row, level) + " is not in the tile grid (levels 0..12, " +
                std::to_string(kRootColumns) + " x " + std::to_string(kRootRows) + " tiles at level 0)";
        return false;
    }
    // The column takes the low bits, the row starts at bit level + 4, and a marker bit at 2 *
    // level + 7 tells the levels apart; the grid limits above keep the three from overlapping.
    // Level 1, column 3, row 2 gives 0x200 | 0x40 | 3 = 0x243.
    id = (0x80000000u >> (24 - 2 * level)) | column | row << (level + 4);
    return true;
}

bool ZoneSlotOf(uint32_t column, uint32_t row, uint32_t level, const TAreaMapDesc& map, uint32_t bandRoot,
                TZoneSlot& out, std::string& error)
{
    // The storage bands: bandRoot (6) down to the detailed level, the zone level b down to 5,
    // level 0 down to b - 1.
    const uint32_t b = map.zoneLevel > 0 ? map.zoneLevel : 1;
    uint32_t root = 0, last = 0;
    if (level >= bandRoot && level <= map.detailedLevel) {
        root = bandRoot;
        last = map.detailedLevel;
    } else if (level < b) {
        last = b - 1;
    } else if (level <= 5) {
        root = b;
        last = 5;
    } else {
        error = TileText(column, row, level) + " has no storage zone (detailed level " +
                std::to_string(map.detailedLevel) + ", zone level " + std::to_string(b) + ")";
        return false;
    }
    // g is the tile's depth below the zone's root tile; the low g bits of column and row place it
    // inside the zone, the bits above them name the root tile.
    const uint32_t g = level - root, mask = (1u << g) - 1;
    // Slots run from the deepest level up, so a tile comes after the slots of the levels below it.
    // In the band 6..12, level 12 starts at 0, level 11 at 4096, and the root tile takes 5460, the
    // last slot. Level 12, column 70, row 3 is slot 6 + (3 << 6) = 198 of the zone at column 1,
    // row 0.
    const uint64_t deeper = ((Pow4(last - level) - 1) / 3) * Pow4(g + 1);
    out.index = uint32_t(deeper) + (column & mask) + ((row & mask) << g);
    // The slots of a whole zone, absent tiles included: for the band 6..12 that is (4^7 - 1) / 3 =
    // 5461.
    out.tileCount = uint32_t((Pow4(last - root + 1) - 1) / 3);
    return AreaTileId(column >> g, row >> g, root, out.zone, error);
}

bool TileAreaSections(const QJsonObject& tile, uint32_t column, uint32_t row, uint32_t level, const TAreaMapDesc& map,
                      std::vector<uint8_t>& names, std::vector<uint8_t>& areas, std::string& error)
{
    // Both outputs start empty here, even on failure. TileAdminSection only appends to names, so
    // for a shared names vector it has to run after this call or its offsets would point at
    // nothing.
    names.clear();
    areas.clear();
    const QJsonValue block = tile.value(QLatin1String("areas"));
    if (block.isUndefined())
        return true;
    const std::string at = TileText(column, row, level);
    if (!block.isObject()) {
        error = at + ": \"areas\" is an object";
        return false;
    }
    if (!map.known || !map.searchDevelopments) {
        error = at + ": areas are written for a map of the search developments (base values with the "
                     "searchDevelopments block)";
        return false;
    }
    if (!(map.areaLevels & (1u << level))) {
        error = at + ": level " + std::to_string(level) + " does not store areas (the level mask of data type 4)";
        return false;
    }
    // Offsets are in units of 2^(s + 2), s = 0 at the areas level, else the levels to the detailed one.
    const uint32_t s = level == map.areaTop ? 0 : (map.detailedLevel > level ? map.detailedLevel - level : 0);
    const QJsonObject o = block.toObject();
    TAreasSectionDesc section;
    // Shared by both passes of the loop below, so that offsets stay valid across polygons and
    // polylines of the tile.
    std::map<std::u16string, uint32_t> nameIds;
    for (bool polygon : {true, false}) {
        const char* kind = polygon ? "polygons" : "polylines";
        const QJsonValue value = o.value(QLatin1String(kind));
        if (!value.isUndefined() && !value.isArray()) {
            error = at + ": \"" + kind + "\" is a list";
            return false;
        }
        const QJsonArray list = value.toArray();
        for (int i = 0; i < list.size(); ++i) {
            if (!list.at(i).isObject()) {
                error = at + ": " + kind + " " + std::to_string(i) + " is not an object";
                return false;
            }
            TAreaRecordDesc r;
            std::string why;
            // s + 2 is never below 2, which AreaRecord's rounding relies on. With detailed level
            // 12 a level-8 tile above the areas level gets s = 4, units of 64. The reason comes
            // back in why, so that the tile and the record's number can be put before it.
            if (!AreaRecord(list.at(i).toObject(), polygon, level, s + 2, map, names, nameIds, r, why)) {
                error = at + ": " + (polygon ? "polygon " : "polyline ") + std::to_string(i) + ": " + why;
                return false;
            }
            (polygon ? section.polygons : section.polylines).push_back(r);
        }
    }
    bool ok = false;
    // An "areas" object without records is encoded as well; the encoder reports a refusal through
    // ok.
    areas = EncodeAreasSection2(section, &ok);
    if (!ok) {
        error = at + ": the areas cannot be written in the second format";
        return false;
    }
    return true;
}

bool AppendName(const std::u16string& text, uint32_t level, const TAreaMapDesc& map, std::vector<uint8_t>& names,
                uint32_t& offset, std::string& error, const std::u16string* spoken)
{
    const auto moved = map.stringLevels.find(level);
    if (moved != map.stringLevels.end() && moved->second != level) {
        error = "names at level " + std::to_string(level) + " are kept at level " + std::to_string(moved->second) +
                " (the level mask of data type 5): nothing there can be named";
        return false;
    }
    const std::vector<uint8_t> bytes = NameBytes(text, spoken);
    if (bytes.empty()) {
        error = "the name cannot be coded";
        return false;
    }
    // The record's start, so it is taken before the bytes are added. On each refusal above, names
    // and offset stay as they were.
    offset = uint32_t(names.size());
    names.insert(names.end(), bytes.begin(), bytes.end());
    return true;
}

bool AreaNameSections(const QJsonObject& root, std::vector<std::pair<uint8_t, std::vector<uint8_t>>>& out,
                      std::string& error)
{
    out.clear();
    size_t longest = 0, largest = 0;
    bool named = false;
    // Widens the two bounds by one name: longest in UTF-16 units, largest in bytes of the encoded
    // record. A missing or null name is passed over, so the calls below need no test of their own.
    auto note = [&](const QJsonValue& name) {
        if (!name.isString())
            return;
        const std::u16string text = name.toString().toStdU16String();
        named = true;
        longest = std::max(longest, text.size());
        largest = std::max(largest, NameBytes(text).size());
    };
    ForEachTile(root, [&](const QJsonObject& tile) {
        const QJsonObject areas = tile.value(QLatin1String("areas")).toObject();
        for (const char* kind : {"polygons", "polylines"})
            for (const QJsonValue& av : areas.value(QLatin1String(kind)).toArray())
                note(av.toObject().value(QLatin1String("name")));
        for (const QJsonValue& name : TileAdminNames(tile))
            note(name);
        for (const QJsonValue& lv : tile.value(QLatin1String("links")).toArray()) {
            note(lv.toObject().value(QLatin1String("label")));
            // A sign's text and spoken form are names too; the spoken form is decoded into a
            // buffer of the longest name's size.
            for (const QJsonValue& sv : lv.toObject().value(QLatin1String("signs")).toArray()) {
                const QJsonObject so = sv.toObject();
                note(so.value(QLatin1String("text")));
                if (so.value(QLatin1String("spoken")).isString()) {
                    const std::u16string text = so.value(QLatin1String("text")).toString().toStdU16String();
                    const std::u16string spoken = so.value(QLatin1String("spoken")).toString().toStdU16String();
                    // The text alone was noted just above; here the spoken form counts with a
                    // margin of 16 units, and the record is measured with both parts, as it is
                    // written.
                    longest = std::max(longest, spoken.size() + 16);
                    largest = std::max(largest, NameBytes(text, &spoken).size());
                }
            }
        }
    });
    if (!named)
        return true;
    // Checked only when there are names: without them the function has returned, and a description
    // may bring its own sections 1 and 3.
    for (const QJsonValue& sv : root.value(QLatin1String("sections")).toArray()) {
        const double id = sv.toObject().value(QLatin1String("id")).toDouble(-1);
        if (id == 1 || id == 3) {
            error = "names are read with the writer's own languages and dictionary sections (1 and 3); the "
                    "description gives section " + std::to_string(int(id));
            return false;
        }
    }
    // The record size bound is twice the packed field plus 2 bytes.
    const size_t packed = largest > 2 ? (largest - 1) / 2 : 1;
    // The division rounds so that twice packed plus 2 covers the largest record: 7 and 8 bytes
    // both give 3, a bound of 8, and 9 bytes give 4, a bound of 10.
    if (longest > 0xFFFF || packed > 0xFFFF) {
        error = "an area name is too long for the languages section";
        return false;
    }
    TLanguagesSectionDesc languages;
    languages.maxStringLength = uint16_t(std::max<size_t>(longest, 1));
    languages.packedSize = uint32_t(packed);
    languages.languages = {{"eng", "GBR", "Latn", 0, false, u"English", u"English"}};
    out.emplace_back(1, EncodeLanguagesSection(languages));
    out.emplace_back(3, EncodeOtmSection(TrivialOtmDictionary(), TrivialOtmDictionary()));
    return true;
}

bool WorldTilesSection(const QJsonObject& root, const QJsonObject& section, std::vector<uint8_t>& out, std::string& error)
{
    const TAreaMapDesc map = AreaMapOf(root);
    // Zone id -> its tile count and (index, record) pairs.
    std::map<uint32_t, std::pair<uint32_t, std::map<uint32_t, std::vector<uint8_t>>>> zones;
    for (const QJsonValue& tv : section.value(QLatin1String("tiles")).toArray()) {
        const QJsonObject to = tv.toObject();
        const uint32_t level = uint32_t(to.value(QLatin1String("level")).toInt(12));
        const uint32_t column = uint32_t(to.value(QLatin1String("column")).toInt(0));
        const uint32_t row = uint32_t(to.value(QLatin1String("row")).toInt(0));
        if (to.contains(QLatin1String("links"))) {
            error = TileText(column, row, level) + ": the world map's tiles take areas only";
            return false;
        }
        TTileRecordDesc record;
        TZoneSlot slot;
        // The order matters: AreaTileId rejects levels above 12 before the two calls after it
        // shift by the level.
        if (!AreaTileId(column, row, level, record.id, error) || !ZoneSlotOf(column, row, level, map, 6, slot, error) ||
            !TileAreaSections(to, column, row, level, map, record.sections[0], record.sections[1], error))
            return false;
        // Names are announced only when there are some, areas whenever the tile describes them,
        // even as an empty object. A tile with neither still gets a record and counts as present
        // in its zone.
        record.sectionFlags = (record.sections[0].empty() ? 0u : 0x01u) | (to.contains(QLatin1String("areas")) ? 0x02u : 0u);
        auto& zone = zones[slot.zone];
        // Each tile of a zone sets the same value, since the zone's root level fixes the band and
        // so the number of slots.
        zone.first = slot.tileCount;
        // Equal slots in one zone mean equal level, column and row, so a refused insertion is a
        // repeated tile.
        if (!zone.second.emplace(slot.index, EncodeTileRecord(record, false)).second) {
            error = TileText(column, row, level) + " is listed twice";
            return false;
        }
    }
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> blocks;
    // Both maps are sorted, which gives the blocks in ascending zone id and the tiles in the
    // ascending index order that EncodeZoneIndex expects, whatever order the description lists
    // them in.
    for (const auto& zone : zones) {
        std::vector<TZoneTile> tiles;
        for (const auto& tile : zone.second.second) {
            TZoneTile t;
            t.index = tile.first;
            t.record = tile.second;
            tiles.push_back(t);
        }
        blocks.emplace_back(zone.first, EncodeZoneIndex(zone.second.first, tiles));
    }
    out = EncodeWorldMapZones(blocks);
    return true;
}

} // namespace mapwriter
