/*
 * Turns a road network into the JSON description of a map: base values, then two regions split
 * along a tile column, with their detailed tiles and, when the network has some, their unified
 * tiles. RoutingDescription hands the network to a CDescription, whose Write measures the box of
 * tiles around the nodes, sorts the links into tiles and refuses what the format cannot hold
 * before it appends any text. The terrain flag it sets on the way is read by the helpers that
 * write single links, so it must be settled before the first of them runs. TileColumn and TileRow
 * give the detailed tile of a point throughout.
 */
#include <RoadNet/RoutingDescription.h>

#include <RoadNet/Manoeuvres.h>

#include <algorithm>
#include <map>

namespace roadnet {

namespace {

constexpr int64_t kTileSide = 46880; // level 12, map units
constexpr int64_t kWest = -576000000, kSouth = -288000000;
// About 16 x 16 degrees of level-12 tiles; a 10^6-link grid takes 8,649.
constexpr uint32_t kMaxTiles = 1000000;

// Rounds towards minus infinity, where plain division rounds towards zero: -1 over 46880 gives
// -(46880 / 46880) = -1, not 0, so a point just outside the origin does not share tile 0 with the
// points inside. b must be positive.
int64_t FloorDiv(int64_t a, int64_t b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Keeps only a reference to the network, which must outlive the object.
class CDescription {
public:
    CDescription(const TNetwork& net) : m_Net(net) {}

    bool Write(std::string& out, std::string& error)
    {
        if (m_Net.nodes.empty()) {
            error = "the network has no nodes";
            return false;
        }
        // Starting from the opposite extremes lets the first node set all four bounds; the node
        // list is known not to be empty here.
        m_FirstColumn = m_FirstRow = INT64_MAX;
        int64_t lastColumn = INT64_MIN, lastRow = INT64_MIN;
        for (const TPoint& p : m_Net.nodes) {
            m_FirstColumn = std::min(m_FirstColumn, TileColumn(p));
            m_FirstRow = std::min(m_FirstRow, TileRow(p));
            lastColumn = std::max(lastColumn, TileColumn(p));
            lastRow = std::max(lastRow, TileRow(p));
        }
        // Every tile of the box is written, empty ones too.
        if ((lastColumn - m_FirstColumn + 1) * (lastRow - m_FirstRow + 1) > int64_t(kMaxTiles)) {
            error = "the network spans more than " + std::to_string(kMaxTiles) + " tiles";
            return false;
        }
        // The product of both sides was checked in 64 bits above, so neither side can lose digits
        // when narrowed.
        const uint32_t tileColumns = uint32_t(lastColumn - m_FirstColumn + 1);
        const uint32_t tileRows = uint32_t(lastRow - m_FirstRow + 1);
        // The links of each detailed tile, by the tile of their first node.
        std::vector<std::vector<uint32_t>> tiles(size_t(tileColumns) * tileRows);
        for (uint32_t i = 0; i < m_Net.links.size(); ++i) {
            const TLink& l = m_Net.links[i];
            // Both ends of the link are checked, and the distance is taken between the tiles of
            // the two first nodes, because those tiles are where the two records are stored.
            // Columns 10 and 11 may connect, columns 10 and 12 may not.
            for (bool atEnd : {false, true})
                for (uint32_t c : m_Net.Connections(i, atEnd)) {
                    const TPoint& a = m_Net.nodes[l.from];
                    const TPoint& b = m_Net.nodes[m_Net.links[c].from];
                    if (std::abs(TileColumn(a) - TileColumn(b)) > 1 || std::abs(TileRow(a) - TileRow(b)) > 1) {
                        error = "link " + l.name + " connects to " + m_Net.links[c].name + " more than one tile away";
                        return false;
                    }
                }
            // Row by row from the south-west corner: in a box 4 tiles wide, the tile one row up
            // and two columns in has index 1 * 4 + 2 = 6. The region loop below reads with the
            // same formula.
            const TPoint& p = m_Net.nodes[l.from];
            tiles[size_t(TileRow(p) - m_FirstRow) * tileColumns + size_t(TileColumn(p) - m_FirstColumn)].push_back(i);
        }
        // Keyed by row first, then column; the lookup further down must build its key in the same
        // order.
        std::map<std::pair<uint32_t, uint32_t>, std::vector<uint32_t>> unifiedTiles;
        for (uint32_t i = 0; i < m_Net.unified.size(); ++i)
            unifiedTiles[{m_Net.unified[i].row, m_Net.unified[i].column}].push_back(i);

        // Checked before the shift is used to find the split and the unified tiles' range.
        const uint32_t shift = m_Net.levelShift;
        if (shift < 1 || shift > 8) {
            error = "level shift " + std::to_string(shift) + " is not 1..8";
            return false;
        }
        // The hierarchy's shortcuts are the writer's: a network asking for it brings none of its own.
        if (m_Net.hierarchy && !m_Net.unified.empty()) {
            error = "unified link " + m_Net.unified[0].name + " in a network written with the road hierarchy";
            return false;
        }
        // One unified selector for the map: the level its unified links' records give them.
        uint32_t selector = 1;
        for (size_t i = 0; i < m_Net.unified.size(); ++i) {
            const uint32_t level = m_Net.unified[i].level;
            if ((level != 254 && level != 255) || (i > 0 && level != m_Net.unified[0].level)) {
                error = "unified link " + m_Net.unified[i].name + " has level " + std::to_string(level) +
                        ": the unified links share one level, 254 or 255";
                return false;
            }
            // Level 254 gives selector 1 and level 255 gives selector 0. Without unified links the
            // starting value 1 stays.
            selector = 255 - level;
        }
        // Surfaces and elevation samples live in the terrain profiles of bit-coded maps with speed
        // groups, whose links have one speed both ways.
        m_Terrain = false;
        // Surfaces alone make a terrain map too, but only elevation samples make a sample distance
        // of 0 an error.
        bool sampled = false;
        for (const TLink& l : m_Net.links) {
            m_Terrain = m_Terrain || l.surface != 0 || !l.elevations.empty();
            sampled = sampled || !l.elevations.empty();
        }
        if (m_Terrain) {
            if ((sampled && m_Net.elevationStepM == 0) || m_Net.elevationStepM > 0xFFFF) {
                error = "a network with elevation samples needs a sample distance of 1..65535 m";
                return false;
            }
            // One link with a surface or samples puts the whole network under this rule, plain
            // links included.
            for (const TLink& l : m_Net.links)
                if (l.reverseSpeed != l.speed) {
                    error = "link " + l.name + " has two speeds, which a map with terrain cannot store";
                    return false;
                }
        }
        // Not on a unified tile's edge, so that one unified tile lies in both regions.
        uint32_t split = tileColumns / 2;
        if ((m_FirstColumn + split) % (int64_t(1) << shift) == 0)
            ++split;
        // Only an estimate of the text per link, to spare repeated growth of the string; longer
        // records still fit.
        out.reserve(m_Net.links.size() * 160);
        if (m_Terrain)
            out += R"({ "worldMap": "WM_7.map", "sections": [ { "id": 0, "baseValues": { "versionLow": 7, "versionHigh": 386,
  "provider": 12, "extIdentity": { "versionLow": 7, "versionHigh": 386, "provider": 12 }, "wideAddrMatch": true,
  "elevation": { "scale": 10, "step": )" + std::to_string(m_Net.elevationStepM) +
                   R"( }, "typeTables": {}, "searchDevelopments": {},
  "linkMaxPoints": 500, "linkMaxShapePoints": 100, "addrMatchA": 65545, "addrMatchB": 65555,
  )";
        else
            out += R"({ "worldMap": "WM_7.map", "sections": [ { "id": 0, "baseValues": { "versionLow": 7, "versionHigh": 0,
  "provider": 2, "linkMaxPoints": 500, "linkMaxShapePoints": 100, "addrMatchA": 65545, "addrMatchB": 65555,
  )";
        // With the hierarchy the writer sizes the composed records by the longest chain it makes.
        if (!m_Net.hierarchy)
            out += "\"ufMaxComposedSize\": " + std::to_string(m_Net.maxComponents) + ", ";
        out += R"("detailedLevel": 12, "zoneLevel": 3, "dataTypes": [ { "type": 2, "params": [[0, )";
        // The map's unified selector (its detailed records' shortcuts name the one below it) and
        // the level shift.
        out += std::to_string(shift << 2 | ((selector + 1) & 3));
        // Terrain maps: two speed groups (car and truck) and bit-coded detailed records.
        out += m_Terrain ? R"(]] }, { "type": 1, "params": [[4, 2]] } ] } },
  { "id": 4, "linksDecoder": [4, 29, 8, 16, 5] },)"
                         : R"(]] } ] } },)";
        out += R"(
  { "id": 10, "hex": "00" } ],
  "routing": { )";
        if (m_Net.hierarchy)
            out += R"("hierarchy": true, )";
        out += R"("levelShift": )";
        out += std::to_string(shift);
        if (m_Terrain)
            out += R"(, "speedGroups": 2)";
        out += R"(, "zoneLevel": 6, "regions": [)";
        for (int region = 0; region < 2; ++region) {
            // Offsets from the first column, with end excluded; the file with id 1 is the west
            // part.
            const uint32_t first = region == 0 ? 0 : split, end = region == 0 ? split : tileColumns;
            out += region == 0 ? "\n{ \"file\": \"Data/Maps/b.cmap\", \"id\": 1" : ",\n{ \"file\": \"Data/Maps/a.cmap\", \"id\": 2";
            out += m_Terrain ? ", \"version\": 7, \"versionHigh\": 386, \"locationHead\": 3, \"tiles\": ["
                             : ", \"version\": 7, \"tiles\": [";
            bool comma = false;
            for (uint32_t tr = 0; tr < tileRows; ++tr)
                for (uint32_t tc = first; tc < end; ++tc) {
                    out += comma ? ",\n" : "\n";
                    comma = true;
                    out += "{ \"column\": " + std::to_string(m_FirstColumn + tc) + ", \"row\": " +
                           std::to_string(m_FirstRow + tr) + ", \"links\": [";
                    // Links stand in the order of their index in the network, since that is how
                    // the tiles were filled.
                    const std::vector<uint32_t>& links = tiles[size_t(tr) * tileColumns + tc];
                    for (size_t k = 0; k < links.size(); ++k)
                        DetailedLink(links[k], m_FirstColumn + tc, m_FirstRow + tr, k ? ",\n " : "\n ", out);
                    out += "] }";
                }
            out += "],\n \"unified\": [";
            // The unified list is a new array, so its first entry must again go without a comma.
            comma = false;
            if (!m_Net.unified.empty())
                for (int64_t ur = m_FirstRow >> shift; ur <= (m_FirstRow + tileRows - 1) >> shift; ++ur)
                    for (int64_t uc = (m_FirstColumn + first) >> shift; uc <= (m_FirstColumn + end - 1) >> shift;
                         ++uc) {
                        out += comma ? ",\n" : "\n";
                        comma = true;
                        // Shifting a detailed column or row right gives its unified one. Rows 6143
                        // to 6145 at shift 2 run from 1535 to 1536, so two unified rows are
                        // written. The tile on the split falls into the range of both regions, and
                        // a tile without links is written with an empty list.
                        const uint32_t column = uint32_t(uc);
                        const uint32_t row = uint32_t(ur);
                        out += "{ \"selector\": " + std::to_string(selector) + ", \"column\": " +
                               std::to_string(column) + ", \"row\": " + std::to_string(row) + ", \"links\": [";
                        // The tile's first part (its west side) lists the components.
                        const bool components = region == 0 || (uc << shift) >= m_FirstColumn + first;
                        // In the example at the split, tile 6144 starts at column 12288, before
                        // region 2 begins at 12289, so region 2 repeats its links without
                        // components. Region 1 lists them even for a tile that starts west of the
                        // box.
                        const auto found = unifiedTiles.find({row, column});
                        if (found != unifiedTiles.end())
                            for (size_t k = 0; k < found->second.size(); ++k) {
                                out += k == 0 ? "\n " : ",\n ";
                                UnifiedLink(m_Net.unified[found->second[k]], components, out);
                            }
                        out += "] }";
                    }
            out += "] }";
        }
        out += "] } }\n";
        return true;
    }

private:
    // Takes indices into the network's links and writes their names as a JSON array, "[]" when
    // there are none.
    void Names(const std::vector<uint32_t>& links, std::string& out) const
    {
        out += '[';
        for (size_t k = 0; k < links.size(); ++k) {
            out += k ? ", \"" : "\"";
            out += m_Net.links[links[k]].name;
            out += '"';
        }
        out += ']';
    }

    static void Numbers(const char* key, const std::vector<uint8_t>& values, std::string& out)
    {
        out += ", \"";
        out += key;
        out += "\": [";
        for (size_t k = 0; k < values.size(); ++k)
            out += (k ? ", " : "") + std::to_string(values[k]);
        out += ']';
    }

    // Tile rows count northwards while the written y counts southwards, hence the north edge, (row
    // + 1) sides above the origin. The point (0, 0) lies in column 12286, row 6143 and is written
    // as [32320, 30720]. The result is not limited to the tile: a point one unit west of it gets x
    // = -1.
    static void Point(const TPoint& p, int64_t column, int64_t row, std::string& out)
    {
        // From the tile's left edge and, southwards, from its north edge.
        out += '[' + std::to_string(p.first - (kWest + column * kTileSide)) + ", " +
               std::to_string(kSouth + (row + 1) * kTileSide - p.second) + ']';
    }

    // The writer's name of a link's road class; a link without one is named by its level.
    static const char* ClassName(const TLink& l)
    {
        static const char* const kByLevel[] = {"motorway", "trunk", "primary", "secondary"};
        switch (l.roadClass) {
        case ERoadClass::Motorway: return "motorway";
        case ERoadClass::Trunk: return "trunk";
        case ERoadClass::Ramp: return "ramp";
        case ERoadClass::Primary: return "primary";
        case ERoadClass::Secondary: return "secondary";
        case ERoadClass::Local: return "local";
        case ERoadClass::Unset: break;
        }
        // Reached only for an unset class. The bound keeps the index inside the four names: level
        // 1 gives "trunk", level 4 and above give "local".
        return l.level < 4 ? kByLevel[l.level] : "local";
    }

    // The column and row are those of the tile holding the link's first node, and all its points
    // are written relative to that tile, also those that lie in a neighbour. Keys whose value is
    // the default are left out.
    void DetailedLink(uint32_t i, int64_t column, int64_t row, const char* lead, std::string& out) const
    {
        const TLink& l = m_Net.links[i];
        out += lead;
        out += "{ \"name\": \"" + l.name + "\", \"length\": " + std::to_string(l.length);
        // With the hierarchy the class takes the place of the level; otherwise level 0 is the
        // default and goes unwritten.
        if (m_Net.hierarchy)
            out += std::string(", \"class\": \"") + ClassName(l) + '"';
        else if (l.level)
            out += ", \"level\": " + std::to_string(l.level);
        if (l.oneWay)
            out += ", \"oneWay\": " + std::to_string(l.oneWay);
        // Only what differs from the writer's defaults, so that a plain grid reads as it always did.
        if (l.drawType != kDrawPlain)
            out += ", \"drawType\": " + std::to_string(l.drawType);
        // The routing record's toll bit; the master value's bits of a divided road's carriageway
        // (5) and of a link within a junction (3).
        if (l.toll)
            out += ", \"attributes\": 4096";
        // Both flags together give 32 + 8 = 40.
        if (l.divided || l.joining)
            out += ", \"masterValue\": " + std::to_string((l.divided ? 0x20 : 0) | (l.joining ? 0x08 : 0));
        // A terrain map writes the speed for all links, as a list. Elsewhere 50 both ways writes
        // nothing, while 50 one way and 30 the other writes both keys, so that the reverse speed
        // does not stand alone.
        if (m_Terrain)
            out += ", \"speeds\": [" + std::to_string(l.speed) + ']';
        else if (l.speed != 50 || l.reverseSpeed != l.speed)
            out += ", \"speed\": " + std::to_string(l.speed);
        if (l.reverseSpeed != l.speed)
            out += ", \"reverseSpeed\": " + std::to_string(l.reverseSpeed);
        if (!l.startTurns.empty())
            Numbers("startTurns", l.startTurns, out);
        if (!l.endTurns.empty())
            Numbers("endTurns", l.endTurns, out);
        out += ", \"start\": ";
        Names(m_Net.Connections(i, false), out);
        out += ", \"end\": ";
        Names(m_Net.Connections(i, true), out);
        // Left out with the hierarchy, for which the writer makes its own shortcuts.
        if (!l.shortcut.empty() && !m_Net.hierarchy)
            out += ", \"shortcut\": \"" + l.shortcut + '"';
        if (!m_Net.manoeuvres.empty())
            out += ManoeuvresJson(m_Net, i);
        if (m_Terrain)
            out += ", \"surface\": " + std::to_string(l.surface);
        // The first sample opens the array and the last one closes it, so a link without samples
        // gets no key at all.
        for (size_t k = 0; k < l.elevations.size(); ++k)
            out += (k ? ", " : ", \"elevation\": [") + std::to_string(l.elevations[k]) +
                   (k + 1 == l.elevations.size() ? "]" : "");
        // From the first node through the via points to the last node; the order gives the link
        // its direction.
        out += ", \"points\": [";
        Point(m_Net.nodes[l.from], column, row, out);
        for (const TPoint& p : l.via) {
            out += ", ";
            Point(p, column, row, out);
        }
        out += ", ";
        Point(m_Net.nodes[l.to], column, row, out);
        out += "] }";
    }

    // The neighbours are already names, while the components are indices that Names has to look
    // up.
    void UnifiedLink(const TUnifiedLink& u, bool components, std::string& out) const
    {
        // Merges a single name, skipped when empty, with a list of further names into one array:
        // "A" with B and C gives ["A", "B", "C"], and nothing at all gives [].
        const auto joined = [&out](const std::string& one, const std::vector<std::string>& more) {
            out += '[';
            bool comma = false;
            if (!one.empty()) {
                out += '"' + one + '"';
                comma = true;
            }
            for (const std::string& m : more) {
                out += comma ? ", \"" : "\"";
                out += m + '"';
                comma = true;
            }
            out += ']';
        };
        out += "{ \"name\": \"" + u.name + "\", \"start\": ";
        joined(u.previous, u.start);
        out += ", \"end\": ";
        joined(u.next, u.end);
        out += ", \"length\": " + std::to_string(u.length);
        // A speed of 0 counts as not given. Terrain maps wrap the value in a list, as for the
        // detailed links.
        if (u.speed)
            out += (m_Terrain ? ", \"speeds\": [" : ", \"speed\": ") + std::to_string(u.speed) + (m_Terrain ? "]" : "");
        if (components) {
            out += ", \"components\": ";
            Names(u.components, out);
        }
        out += " }";
    }

    const TNetwork& m_Net;
    int64_t m_FirstColumn = 0, m_FirstRow = 0;
    bool m_Terrain = false;
};

} // namespace

int64_t TileColumn(const TPoint& p)
{
    return FloorDiv(p.first - kWest, kTileSide);
}

// Counts northwards from the south edge, so a larger row lies further north.
int64_t TileRow(const TPoint& p)
{
    return FloorDiv(p.second - kSouth, kTileSide);
}

// An empty result means failure, with the reason in error; on success error is left as it was.
std::string RoutingDescription(const TNetwork& network, std::string& error)
{
    std::string out;
    if (!CDescription(network).Write(out, error))
        out.clear();
    return out;
}

} // namespace roadnet
