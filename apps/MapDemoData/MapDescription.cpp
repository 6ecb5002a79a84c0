/*
 * Merges country shapes into a town's JSON map description. The text is parsed and checked, then
 * the countries are cut twice: at the world level for the tiles of section 10, and at the town
 * level inside a box around the first region's tiles. Both cuts pass through the same conversion
 * to tile-relative JSON. Qt's JSON containers are values, so each changed part has to be inserted
 * back into its parent, from the innermost outwards, before the text is written.
 */
#include "MapDescription.h"

#include "DemoStyle.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <limits>
#include <map>

namespace mapdemodata {

namespace {

// Points of a piece as the writer takes them: from the tile's left edge and its northern edge.
QJsonArray PointsOf(const std::vector<TPoint>& points, const TPoint& origin, int64_t side)
{
    // The y axis is turned round, so 0 is the northern edge: with the origin at (1000, 2000) and a
    // side of 4096, the point (1010, 2000) becomes (10, 4096). The sums are done in 64 bits so
    // that the tile's far edge need not fit 32.
    QJsonArray out;
    for (const TPoint& p : points)
        out.append(QJsonArray{double(int64_t(p.first) - origin.first), double(origin.second + side - int64_t(p.second))});
    return out;
}

QJsonObject AreasOf(const TTileAreas& areas, uint32_t column, uint32_t row, uint32_t level)
{
    const TPoint origin = TileOrigin(column, row, level);
    const int64_t side = TileSide(level);
    QJsonArray polygons, polylines;
    for (const TAreaPiece& piece : areas.land) {
        QJsonObject polygon{{"type", double(kLandClass)}, {"name", QString::fromStdString(piece.name)}};
        // A land piece without points means the whole tile, and is written as a polygon with no
        // "points" key.
        if (!piece.points.empty())
            polygon.insert("points", PointsOf(piece.points, origin, side));
        polygons.append(polygon);
    }
    for (const TAreaPiece& piece : areas.borders)
        polylines.append(QJsonObject{{"type", double(kBorderClass)}, {"points", PointsOf(piece.points, origin, side)}});
    return QJsonObject{{"polygons", polygons}, {"polylines", polylines}};
}

// Bit n of the mask stands for level n: a mask of 4097 has bits 0 and 12 set, so levels 0 and 12
// pass and level 5 does not. The first entry of type 4 decides; without one the answer is false.
bool StoresAreasAt(const QJsonObject& baseValues, uint32_t level)
{
    for (const QJsonValue& v : baseValues.value("dataTypes").toArray()) {
        const QJsonObject type = v.toObject();
        if (type.value("type").toInt(-1) == 4)
            return (uint32_t(type.value("levelMask").toDouble()) >> level) & 1;
    }
    return false;
}

} // namespace

// description is assigned at the very end, so a failed call leaves it as it was and puts the
// reason in error.
bool DemoMapDescription(const std::string& townJson, const std::vector<TCountryShape>& countries,
                        std::string& description, std::string& error)
{
    QJsonParseError parse;
    const QJsonDocument town = QJsonDocument::fromJson(QByteArray::fromStdString(townJson), &parse);
    // A failed parse gives a null document, which is refused here, as is a top-level array.
    if (!town.isObject()) {
        error = "the town's description: " + parse.errorString().toStdString();
        return false;
    }
    QJsonObject out = town.object();

    // The world's areas in the world map's section 10.
    QJsonArray sections = out.value("sections").toArray();
    // Positions in the sections array, not ids. If an id occurs twice, the later section is used.
    int base = -1, zones = -1;
    for (int i = 0; i < sections.size(); ++i) {
        const int id = sections[i].toObject().value("id").toInt(-1);
        base = id == 0 ? i : base;
        zones = id == 10 ? i : zones;
    }
    if (base < 0 || zones < 0) {
        error = "the town's description has no base values (section 0) or no zone section (10) for the world's tiles";
        return false;
    }
    // Both levels are checked before the costly cutting starts.
    const QJsonObject baseValues = sections[base].toObject().value("baseValues").toObject();
    for (uint32_t level : {kWorldAreaLevel, kTownAreaLevel})
        if (!StoresAreasAt(baseValues, level)) {
            error = "the town's base values store no areas at level " + std::to_string(level) +
                    " (data type 4's level mask)";
            return false;
        }
    TLevelAreas world;
    if (!CutAreas(countries, kWorldAreaLevel, world, error))
        return false;
    QJsonObject zoneSection = sections[zones].toObject();
    // Tiles already in the section are kept and the world's follow them, row by row from the
    // south, in the map's key order.
    QJsonArray worldTiles = zoneSection.value("tiles").toArray();
    for (const auto& tile : world)
        worldTiles.append(QJsonObject{{"level", double(kWorldAreaLevel)},
                                      {"column", double(tile.first.second)},
                                      {"row", double(tile.first.first)},
                                      {"areas", AreasOf(tile.second, tile.first.second, tile.first.first, kWorldAreaLevel)}});
    zoneSection.insert("tiles", worldTiles);
    sections[zones] = zoneSection;
    out.insert("sections", sections);

    // The town's areas in its region's street tiles and those around them.
    QJsonObject routing = out.value("routing").toObject();
    QJsonArray regions = routing.value("regions").toArray();
    if (regions.isEmpty()) {
        error = "the town's description has no region";
        return false;
    }
    // The areas go into the first region; further regions stay as they are.
    QJsonObject region = regions[0].toObject();
    QJsonArray tiles = region.value("tiles").toArray();
    // Position in the tiles array of each town-level tile, so that its entry can be extended
    // below.
    std::map<TTileKey, int> listed;
    // The bounds start inside out, so the first tile sets all four; south copies west's starting
    // maximum.
    uint32_t west = std::numeric_limits<uint32_t>::max(), east = 0, south = west, north = 0;
    for (int i = 0; i < tiles.size(); ++i) {
        const QJsonObject t = tiles[i].toObject();
        // A tile that names no level counts as a town-level one. Tiles of other levels stay
        // unchanged and do not widen the box.
        if (t.value("level").toInt(int(kTownAreaLevel)) != int(kTownAreaLevel))
            continue;
        const uint32_t column = uint32_t(t.value("column").toDouble()), row = uint32_t(t.value("row").toDouble());
        listed[TTileKey(row, column)] = i;
        // With a margin of 1, tiles in columns 100 and 102 give a block from column 99 to 103.
        west = std::min(west, column - kTownAreaMargin);
        east = std::max(east, column + kTownAreaMargin);
        south = std::min(south, row - kTownAreaMargin);
        north = std::max(north, row + kTownAreaMargin);
    }
    if (listed.empty()) {
        error = "the town's region has no street-level tiles";
        return false;
    }
    // A tile's origin is its south-west corner, so the block's north-east corner is the origin of
    // the tile one step beyond it: for east = 103, column 104.
    const TPoint low = TileOrigin(west, south, kTownAreaLevel), high = TileOrigin(east + 1, north + 1, kTownAreaLevel);
    const std::vector<int32_t> clip = {low.first, low.second, high.first, high.second};
    TLevelAreas townAreas;
    if (!CutAreas(countries, kTownAreaLevel, townAreas, error, &clip))
        return false;
    // Every tile of the town's block gets an areas block, the sea's an empty one, so that none of
    // them shows the coarse world's coast instead.
    for (uint32_t row = south; row <= north; ++row)
        for (uint32_t column = west; column <= east; ++column) {
            const auto found = townAreas.find(TTileKey(row, column));
            const QJsonObject areas =
                AreasOf(found == townAreas.end() ? TTileAreas() : found->second, column, row, kTownAreaLevel);
            const auto at = listed.find(TTileKey(row, column));
            if (at != listed.end()) {
                // A listed tile keeps its other values; just its "areas" is set or replaced.
                QJsonObject t = tiles[at->second].toObject();
                t.insert("areas", areas);
                tiles[at->second] = t;
            } else {
                // The new tile has no "level", which the loop above reads as the town's. Appending
                // does not shift the positions held in listed.
                tiles.append(QJsonObject{{"column", double(column)}, {"row", double(row)}, {"areas", areas}});
            }
        }
    region.insert("tiles", tiles);
    regions[0] = region;
    routing.insert("regions", regions);
    out.insert("routing", routing);
    description = QJsonDocument(out).toJson(QJsonDocument::Compact).toStdString();
    return true;
}

} // namespace mapdemodata
