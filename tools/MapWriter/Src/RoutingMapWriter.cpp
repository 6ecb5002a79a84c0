#include <MapWriter/DetailedLinkWriter.h>
#include <MapWriter/LocationHeadWriter.h>
#include <MapWriter/MapDescription.h>
#include <MapWriter/RegionMapWriter.h>
#include <MapWriter/RoutingMapWriter.h>
#include <MapWriter/TileRecordWriter.h>
#include <MapWriter/UnifiedWriter.h>
#include <MapWriter/ZoneFileWriter.h>

#include "AdminSections.h"
#include "AreaTiles.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numeric>
#include <fstream>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace mapwriter {

namespace {

constexpr uint32_t kDetailedLevel = 12;
// The side of a detailed tile in map units.
constexpr double kDetailedTileSide = 46880.0;
// The tile grid's west and south edges in map units.
constexpr double kGridWest = -576000000.0, kGridSouth = -288000000.0;
// A country reference of all ones: the link has no country area.
constexpr uint32_t kNoCountry = 0xFFFFFFFEu;

uint32_t Int(const QJsonObject& o, const char* key, uint32_t fallback = 0)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isDouble() ? uint32_t(int64_t(v.toDouble())) : fallback;
}

std::vector<uint32_t> Numbers(const QJsonObject& o, const char* key)
{
    std::vector<uint32_t> out;
    for (const QJsonValue& v : o.value(QLatin1String(key)).toArray())
        out.push_back(uint32_t(int64_t(v.toDouble())));
    return out;
}

std::vector<std::string> Names(const QJsonObject& o, const char* key)
{
    std::vector<std::string> out;
    for (const QJsonValue& v : o.value(QLatin1String(key)).toArray())
        out.push_back(v.toString().toStdString());
    return out;
}

struct TLinkDesc {
    std::string name;
    bool unified = false;
    uint32_t tileId = 0, column = 0, row = 0, level = 0, selector = 0;
    // Detailed: record offset; unified: record index.
    uint32_t offset = 0;
    uint32_t length = 0, drawType = 0, flags = 0;
    // Bits 0-1 of the first attribute word: 1 first to last shape point only, 2 the other way.
    uint32_t oneWay = 0;
    // Bits 2-10, 12 and 13 of that word as given (the travellers' exclusion bits among them; bit
    // 12 marks a toll road, bit 13 a link beside which no addresses lie).
    uint32_t attributes = 0;
    // The master value (its low bits are the drawing attributes); the name offset (written with
    // attribute byte bit 5) and the odd administrative-part reference, none when negative.
    uint32_t masterValue = 0;
    int64_t nameOffset = -1, adminPart = -1;
    bool verify = false, continues = false, hasFlags = false, hasComponents = false;
    // The region whose tiles hold the link; a shortcut the hierarchy made, with its end points
    // (x1, y1, x2, y2 in 65,535ths of its unified tile from the west and south edges).
    size_t region = 0;
    bool generated = false;
    uint16_t endPoints[4] = {};
    // A shortcut's: the end by which each component is entered along it (0 its first node), and
    // its routing flags word (speed-group maps: bits 7 and 8 carry attribute bits 23 and 24).
    std::vector<uint8_t> entered;
    uint32_t ufFlags = 0;
    // Maps without speed groups: the speed first to last shape point and, when given apart,
    // the other way; the stored turn costs (4 bits) of the start and end connections.
    uint32_t speed = 50, reverseSpeed = 0;
    bool hasReverse = false;
    std::vector<uint32_t> startTurns, endTurns;
    // Drawing fields of a detailed record, written only when given: the second attribute word
    // (attribute byte bit 2), the lane pattern and figure pattern ids with and against the
    // digitised direction (bit 0; the direction code is the one-way value) and the speed pair
    // after the country field (maps without speed groups).
    bool hasSecondWord = false, hasLaneIds = false, hasDrawSpeeds = false;
    uint32_t secondWord = 0;
    uint32_t laneIds[2][2] = {};
    uint32_t drawSpeeds[2] = {};
    std::vector<std::string> start, end, components;
    std::string shortcut;
    // The same names as positions in the builder's links, once they are resolved.
    std::vector<size_t> startLinks, endLinks, componentLinks;
    size_t shortcutLink = 0;
    // Per speed group (car, truck, ...), the speed both ways; absent groups take the first.
    std::vector<uint32_t> speeds;
    // Shape points from the tile's left and bottom edges.
    std::vector<std::pair<int32_t, int32_t>> points;
    // Conditional manoeuvres: the record's flag word, the link the manoeuvre leads into and, for
    // a complex one, the earlier link it starts from (same tile); value2 of a limit.
    struct TCdm {
        uint32_t flags = 0, value2 = 0;
        std::string to, parent;
        size_t toLink = 0, parentLink = 0;
        // The periods in which the manoeuvre holds (written with flag 0x100).
        std::vector<TCdmDateTimeDesc> periods;
    };
    std::vector<TCdm> cdm;
    // The terrain profile of speed-group maps: elevation samples in metres (one per sample
    // distance of the map, the last at the link's end) and the surface class, when given.
    std::vector<double> elevation;
    bool hasSurface = false;
    uint32_t surface = 0;
    // Signs of a detailed link: the link of the same tile from which each is seen, its colour
    // scheme (0 none) and its text in the tile's names section, with a spoken form when given.
    struct TSign {
        std::string from;
        size_t fromLink = 0;
        uint32_t scheme = 0, nameOffset = 0;
    };
    std::vector<TSign> signs;
};

struct TPart {
    size_t region = 0;
    uint32_t selector = 0, tileId = 0, column = 0, row = 0;
    std::vector<size_t> links;
    uint32_t start = 0;    // absolute offset of the records in the region file
    bool first = false;    // the tile's first part: its region holds the component lists
};

struct TTileDesc {
    uint32_t index = 0, tileId = 0;
    // A record without sections: its flags word is 0.
    bool empty = false;
    // Laid out (its links have ids) but not written: a tile absent from the store.
    bool absent = false;
    std::vector<size_t> links;
    // The names (flag 0x01) and areas (flag 0x02) sections; level-12 tiles also hold links.
    uint32_t level = kDetailedLevel;
    bool hasAreas = false;
    std::vector<uint8_t> names, areas;
    // The administrative data (flag 0x20) and the references of its named records.
    std::vector<uint8_t> admin;
    std::map<std::string, uint32_t> adminRefs;
};

struct TZoneDesc {
    uint32_t zone = 0, tileCount = 0;
    std::vector<TTileDesc> tiles;
};

struct TRegionDesc {
    std::string file;
    uint32_t id = 0, version = 0, versionHigh = 0;
    // 2 or 3: an empty location index head of that layout (64-bit offsets) as section 4.
    uint32_t locationHead = 0;
    std::vector<TZoneDesc> zones;
    std::vector<size_t> parts;
};

class CRoutingBuilder {
public:
    // params: the world map's link code (detailed records in bit form), null for byte form;
    // unifiedSelector: the base values' unified selector (0: no unified data).
    // composedLimit: the most components of a shortcut the hierarchy may make (0: any number).
    bool Build(const QJsonObject& routing, const TLinkCodeParams* params, uint32_t unifiedSelector,
               uint32_t elevationScale, const TAreaMapDesc& map, uint32_t composedLimit, TRoutingTree& out,
               std::string& error)
    {
        m_UnifiedSelector = unifiedSelector;
        m_Hierarchy = routing.value(QLatin1String("hierarchy")).toBool(false);
        m_ComposedLimit = composedLimit;
        m_ElevationScale = elevationScale;
        m_Map = map;
        m_Shift = Int(routing, "levelShift", 2);
        m_ZoneLevel = Int(routing, "zoneLevel", 6);
        m_SpeedGroups = Int(routing, "speedGroups", 0);
        m_HasParams = params != nullptr;
        if (params)
            m_Params = *params;
        if (m_SpeedGroups && !m_HasParams) {
            error = "speed groups need bit-coded detailed records (a linksDecoder section)";
            return false;
        }
        if (!Read(routing, error) || !Resolve(error) || (m_Hierarchy && !BuildHierarchy(error)) || !Layout(error))
            return false;
        out.hierarchy = m_Report;
        for (size_t r = 0; r < m_Regions.size(); ++r) {
            std::vector<uint8_t> bytes;
            if (!Region(r, bytes, error))
                return false;
            out.files.emplace_back(m_Regions[r].file, bytes);
        }
        for (const TLinkDesc& l : m_Links)
            if (!l.name.empty() && !out.linkIds.count(l.name))
                out.linkIds[l.name] = uint64_t(l.tileId) << 32 | (l.unified ? (l.offset << 2 | l.selector) : l.offset);
        return true;
    }

private:
    bool Read(const QJsonObject& routing, std::string& error)
    {
        for (const QJsonValue& rv : routing.value(QLatin1String("regions")).toArray()) {
            const QJsonObject ro = rv.toObject();
            TRegionDesc region;
            region.file = ro.value(QLatin1String("file")).toString().toStdString();
            region.id = Int(ro, "id");
            region.version = Int(ro, "version", 7);
            region.versionHigh = Int(ro, "versionHigh", 0);
            region.locationHead = Int(ro, "locationHead", 0);
            for (const QJsonValue& tv : ro.value(QLatin1String("tiles")).toArray()) {
                const QJsonObject to = tv.toObject();
                const uint32_t column = Int(to, "column"), row = Int(to, "row");
                TTileDesc tile;
                tile.level = Int(to, "level", kDetailedLevel);
                tile.empty = to.value(QLatin1String("empty")).toBool(false);
                tile.absent = to.value(QLatin1String("absent")).toBool(false);
                // The storage zone of the tile's band, the tile's index among its levels.
                TZoneSlot slot;
                if (!AreaTileId(column, row, tile.level, tile.tileId, error) ||
                    !ZoneSlotOf(column, row, tile.level, m_Map, m_ZoneLevel, slot, error) ||
                    !TileAreaSections(to, column, row, tile.level, m_Map, tile.names, tile.areas, error) ||
                    !TileAdminSection(to, tile.level, m_Map, tile.names, tile.admin, tile.adminRefs, error))
                    return false;
                tile.index = slot.index;
                tile.hasAreas = to.contains(QLatin1String("areas"));
                const uint32_t zoneId = slot.zone;
                if (tile.level != kDetailedLevel && to.contains(QLatin1String("links"))) {
                    error = "links stand in tiles of level " + std::to_string(kDetailedLevel);
                    return false;
                }
                if (tile.empty && tile.hasAreas) {
                    error = "a tile marked empty has areas";
                    return false;
                }
                for (const QJsonValue& lv : to.value(QLatin1String("links")).toArray()) {
                    const QJsonObject lo = lv.toObject();
                    TLinkDesc l;
                    l.name = lo.value(QLatin1String("name")).toString().toStdString();
                    l.tileId = tile.tileId;
                    l.column = column;
                    l.row = row;
                    l.level = m_Hierarchy ? ClassLevel(lo) : Int(lo, "level") & 7;
                    l.region = m_Regions.size();
                    if (m_Hierarchy && lo.contains(QLatin1String("shortcut"))) {
                        error = "link " + l.name + " names a shortcut of its own, which the hierarchy builds";
                        return false;
                    }
                    l.drawType = Int(lo, "drawType", 3) & 31;
                    l.length = Int(lo, "length", 100);
                    l.oneWay = Int(lo, "oneWay") & 3;
                    l.attributes = Int(lo, "attributes") & 0x37FC;
                    l.masterValue = Int(lo, "masterValue") & 0xFFFF;
                    l.nameOffset = lo.value(QLatin1String("nameOffset")).toInt(-1);
                    // A label is a name record of the tile's names section, after the areas' names.
                    if (lo.contains(QLatin1String("label"))) {
                        uint32_t offset = 0;
                        if (l.nameOffset >= 0 || !lo.value(QLatin1String("label")).isString()) {
                            error = "link " + l.name + ": a label is a text, given without a nameOffset";
                            return false;
                        }
                        if (!AppendName(lo.value(QLatin1String("label")).toString().toStdU16String(), tile.level,
                                        m_Map, tile.names, offset, error))
                            return false;
                        l.nameOffset = offset;
                    }
                    for (const QJsonValue& sv : lo.value(QLatin1String("signs")).toArray()) {
                        const QJsonObject so = sv.toObject();
                        TLinkDesc::TSign sign;
                        sign.from = so.value(QLatin1String("from")).toString().toStdString();
                        sign.scheme = Int(so, "scheme") & 0xFFFF;
                        const std::u16string spoken = so.value(QLatin1String("spoken")).toString().toStdU16String();
                        if (!AppendName(so.value(QLatin1String("text")).toString().toStdU16String(), tile.level, m_Map,
                                        tile.names, sign.nameOffset, error,
                                        so.contains(QLatin1String("spoken")) ? &spoken : nullptr))
                            return false;
                        l.signs.push_back(sign);
                    }
                    l.adminPart = lo.value(QLatin1String("adminPart")).toInt(-1);
                    if (lo.contains(QLatin1String("admin"))) {
                        const auto found = tile.adminRefs.find(lo.value(QLatin1String("admin")).toString().toStdString());
                        if (l.adminPart >= 0 || found == tile.adminRefs.end()) {
                            error = "link " + l.name + ": admin names a record of its tile, given without an adminPart";
                            return false;
                        }
                        l.adminPart = found->second;
                    }
                    l.speed = Int(lo, "speed", 50) & 0xFF;
                    l.hasReverse = lo.contains(QLatin1String("reverseSpeed"));
                    l.reverseSpeed = Int(lo, "reverseSpeed") & 0xFF;
                    if (!DrawingFields(lo, l, error))
                        return false;
                    l.startTurns = Numbers(lo, "startTurns");
                    l.endTurns = Numbers(lo, "endTurns");
                    l.start = Names(lo, "start");
                    l.end = Names(lo, "end");
                    l.shortcut = lo.value(QLatin1String("shortcut")).toString().toStdString();
                    l.speeds = Numbers(lo, "speeds");
                    for (const QJsonValue& cv : lo.value(QLatin1String("cdm")).toArray()) {
                        const QJsonObject co = cv.toObject();
                        TLinkDesc::TCdm c;
                        c.flags = Int(co, "flags") & 0xFFFF;
                        c.value2 = Int(co, "value2");
                        c.to = co.value(QLatin1String("to")).toString().toStdString();
                        c.parent = co.value(QLatin1String("parent")).toString().toStdString();
                        if (!Periods(co, l.name, c, error))
                            return false;
                        l.cdm.push_back(c);
                    }
                    for (const QJsonValue& ev : lo.value(QLatin1String("elevation")).toArray())
                        l.elevation.push_back(ev.toDouble());
                    l.hasSurface = lo.contains(QLatin1String("surface"));
                    l.surface = Int(lo, "surface") & 0xFF;
                    for (const QJsonValue& pv : lo.value(QLatin1String("points")).toArray()) {
                        const QJsonArray xy = pv.toArray();
                        l.points.emplace_back(int32_t(xy.at(0).toDouble()), int32_t(xy.at(1).toDouble()));
                    }
                    if (l.points.size() < 2)
                        l.points = {{0, 0}, {100, 100}};
                    tile.links.push_back(Add(l, error));
                }
                TZoneDesc* zone = nullptr;
                for (TZoneDesc& z : region.zones)
                    if (z.zone == zoneId)
                        zone = &z;
                if (!zone) {
                    region.zones.push_back(TZoneDesc());
                    zone = &region.zones.back();
                    zone->zone = zoneId;
                    zone->tileCount = slot.tileCount;
                }
                for (const TTileDesc& other : zone->tiles)
                    if (other.index == tile.index) {
                        error = "tile " + std::to_string(column) + ", " + std::to_string(row) + " of level " +
                                std::to_string(tile.level) + " is listed twice in " + region.file;
                        return false;
                    }
                zone->tiles.push_back(tile);
            }
            for (const QJsonValue& pv : ro.value(QLatin1String("unified")).toArray()) {
                const QJsonObject po = pv.toObject();
                TPart part;
                part.region = m_Regions.size();
                part.selector = Int(po, "selector", 1) & 3;
                // The section holds the header groups of selectors 0 and 1 only.
                if (part.selector > 1) {
                    error = "unified selector " + std::to_string(part.selector) + " is not written";
                    return false;
                }
                part.column = Int(po, "column");
                part.row = Int(po, "row");
                part.tileId = RoutingTileId(part.column, part.row, kDetailedLevel - m_Shift);
                // The tile's first part of its selector holds the component lists.
                const auto parts = m_EarlierParts.emplace(uint64_t(part.tileId) << 2 | part.selector, TNamedLinks());
                part.first = parts.second;
                TNamedLinks& earlier = parts.first->second;
                for (const QJsonValue& lv : po.value(QLatin1String("links")).toArray()) {
                    const QJsonObject lo = lv.toObject();
                    TLinkDesc l;
                    l.unified = true;
                    // The detailed records name the shortcuts of selector 0 alone, the hierarchy's.
                    if (m_Hierarchy) {
                        error = "unified link " + lo.value(QLatin1String("name")).toString().toStdString() +
                                ": more shortcut networks than the map's unified selector allows (the hierarchy "
                                "builds the one it names)";
                        return false;
                    }
                    l.name = lo.value(QLatin1String("name")).toString().toStdString();
                    l.tileId = part.tileId;
                    l.column = part.column;
                    l.row = part.row;
                    l.selector = part.selector;
                    l.level = 255 - part.selector;
                    l.length = Int(lo, "length", 1000);
                    l.offset = uint32_t(part.links.size()) * kRecordSlot;
                    l.verify = lo.value(QLatin1String("verify")).toBool(false);
                    // Also without a later part that lists it (a part that cannot be read).
                    l.continues = lo.value(QLatin1String("continues")).toBool(false);
                    l.hasFlags = lo.contains(QLatin1String("flags"));
                    l.flags = Int(lo, "flags") & 0xF;
                    l.start = Names(lo, "start");
                    l.end = Names(lo, "end");
                    l.components = Names(lo, "components");
                    l.hasComponents = lo.contains(QLatin1String("components"));
                    l.speeds = Numbers(lo, "speeds");
                    l.speed = Int(lo, "speed", 90) & 0xFF;
                    // A link listed again in a later part continues there.
                    if (!l.name.empty()) {
                        const auto found = earlier.find(l.name);
                        if (found != earlier.end())
                            for (size_t i : found->second)
                                m_Links[i].continues = true;
                    }
                    part.links.push_back(m_Links.size());
                    Index(l);
                    m_Links.push_back(l);
                }
                // Only later parts continue this part's links, not the part itself.
                for (size_t i : part.links)
                    if (!m_Links[i].name.empty())
                        earlier[m_Links[i].name].push_back(i);
                region.parts.push_back(m_Parts.size());
                m_Parts.push_back(part);
            }
            m_Regions.push_back(region);
        }
        return error.empty();
    }

    size_t Add(const TLinkDesc& l, std::string& error)
    {
        if (!l.name.empty() && !m_DetailedNames.insert(l.name).second)
            error = "link " + l.name + " named twice";
        Index(l);
        m_Links.push_back(l);
        return m_Links.size() - 1;
    }

    // Before the link joins m_Links: a name keeps the first link that bore it.
    void Index(const TLinkDesc& l) { m_FirstByName.emplace(l.name, m_Links.size()); }

    // The first link of that name (a unified link's first part).
    const TLinkDesc* Find(const std::string& name) const
    {
        const auto found = m_FirstByName.find(name);
        return found == m_FirstByName.end() ? nullptr : &m_Links[found->second];
    }

    // Each name of a link's lists as the position of the link it stands for, which the layout
    // rounds then use without looking names up again.
    bool Resolve(std::string& error)
    {
        for (TLinkDesc& l : m_Links) {
            const std::pair<const std::vector<std::string>*, std::vector<size_t>*> lists[] = {
                {&l.start, &l.startLinks}, {&l.end, &l.endLinks}, {&l.components, &l.componentLinks}};
            for (const auto& list : lists) {
                list.second->clear();
                for (const std::string& n : *list.first) {
                    const auto found = m_FirstByName.find(n);
                    if (found == m_FirstByName.end()) {
                        error = "link " + l.name + " names an unknown link " + n;
                        return false;
                    }
                    list.second->push_back(found->second);
                }
            }
            for (TLinkDesc::TCdm& c : l.cdm) {
                const auto to = m_FirstByName.find(c.to);
                const auto parent = m_FirstByName.find(c.parent);
                if (to == m_FirstByName.end() || ((c.flags & 0x40) && parent == m_FirstByName.end())) {
                    error = "link " + l.name + " has a manoeuvre naming an unknown link";
                    return false;
                }
                c.toLink = to->second;
                c.parentLink = (c.flags & 0x40) ? parent->second : 0;
            }
            for (TLinkDesc::TSign& sign : l.signs) {
                const auto from = m_FirstByName.find(sign.from);
                if (from == m_FirstByName.end() || m_Links[from->second].unified ||
                    m_Links[from->second].tileId != l.tileId) {
                    error = "link " + l.name + " has a sign seen from " + sign.from + ", not a link of its tile";
                    return false;
                }
                sign.fromLink = from->second;
            }
            if (!l.shortcut.empty() && (!Find(l.shortcut) || !Find(l.shortcut)->unified)) {
                error = "link " + l.name + " names an unknown unified link " + l.shortcut;
                return false;
            }
            // A detailed record stores the shortcut's index alone; the reader takes its selector
            // from the map's unified selector.
            if (!l.shortcut.empty() && Find(l.shortcut)->selector != ((m_UnifiedSelector - 1) & 3)) {
                error = "link " + l.name + " names unified link " + l.shortcut + " of selector " +
                        std::to_string(Find(l.shortcut)->selector) + ", the map's unified selector is " +
                        std::to_string(m_UnifiedSelector);
                return false;
            }
            if (!l.shortcut.empty())
                l.shortcutLink = m_FirstByName.find(l.shortcut)->second;
            // Component entries are offsets within the unified tile's block of detailed tiles.
            for (size_t k = 0; k < l.components.size(); ++k) {
                const std::string& n = l.components[k];
                const TLinkDesc& c = m_Links[l.componentLinks[k]];
                if (c.unified) {
                    error = "link " + l.name + " names unified component " + n;
                    return false;
                }
                if ((c.column >> m_Shift) != l.column || (c.row >> m_Shift) != l.row) {
                    error = "link " + l.name + " names component " + n + " outside its unified tile";
                    return false;
                }
            }
        }
        return true;
    }

    // The level of a link's road class in the search's order (0 the most important).
    static uint32_t ClassLevel(const QJsonObject& lo)
    {
        static const std::pair<const char*, uint32_t> kLevels[] = {
            {"motorway", 0}, {"trunk", 1}, {"ramp", 1}, {"primary", 2}, {"secondary", 3}};
        const QString c = lo.value(QLatin1String("class")).toString();
        for (const auto& k : kLevels)
            if (c == QLatin1String(k.first))
                return k.second;
        return 4;
    }

    // The links of levels 0..2 that form the shortcut network.
    static constexpr uint32_t kShortcutLevels = 2;
    // The draw type the reader makes a ferry of. Boarding one costs the search's ferry penalty, a
    // preference no shortcut time can hold, so ferries stay out of the shortcut network.
    static constexpr uint32_t kFerryDrawType = 25;
    // Manoeuvre records about the link itself (destination only, a limit, a travel direction, no
    // access), whose values are no link; the others name the link a turn leads into, plain ones
    // without the complex bit.
    static constexpr uint32_t kOwnCdmFlags = 0x001 | 0x200 | 0x400 | 0x800;
    static constexpr uint32_t kComplexCdm = 0x40;

    // The attribute bits the reader composes for a detailed link, but for its direction code and
    // the bits that only say what its record holds (manoeuvres, a shortcut): what a route search
    // tests, and what the link's shortcut must give back.
    uint32_t RoutingAttributes(const TLinkDesc& l) const
    {
        uint32_t a = l.attributes & 0x17F8;
        if (l.drawType == kFerryDrawType)
            a |= 1u << 13;
        if (l.drawType == 0 || l.drawType == 8)
            a |= 1u << 14;
        if (l.drawType == 15 || l.drawType == 21 || l.drawType == 23 || l.drawType == 24)
            a |= 1u << 24;
        if (m_SpeedGroups && l.hasSurface)
            a = l.surface > 2 ? a | 1u << 24 : a & ~(1u << 24);
        if (l.hasSecondWord) {
            const uint32_t w = l.secondWord;
            const auto bits = [w](uint32_t from, uint32_t count, uint32_t to) {
                return ((w >> from) & ((1u << count) - 1)) << to;
            };
            a |= bits(0, 2, 16) | bits(2, 2, 19) | bits(5, 3, 21) | bits(11, 1, 25) | bits(9, 2, 26) | bits(12, 2, 28) |
                 bits(4, 1, 30) | bits(14, 1, 31);
        }
        return a;
    }

    // Routing attributes as a unified record stores them: its attribute word (bits 3-14 as they
    // read back, but for 8 and 10, which maps without the routing flags word turn into bits 23 and
    // 24) and that flags word. False when the record cannot hold them all.
    bool UnifiedAttributes(uint32_t a, uint32_t& w1, uint32_t& flags) const
    {
        w1 = a & 0x72F8;
        flags = 0;
        uint32_t rest = a & ~0x72F8u;
        if (m_SpeedGroups) {
            w1 |= rest & 0x500;
            flags = (rest >> 23 & 1) << 7 | (rest >> 24 & 1) << 8;
            rest &= ~(0x500u | 3u << 23);
        } else {
            w1 |= (rest >> 23 & 1) << 8 | (rest >> 24 & 1) << 10;
            rest &= ~(3u << 23);
        }
        return rest == 0;
    }

    // A manoeuvre record of `from` names a turn between it and `to` (either way, plain or not).
    bool TurnRecord(size_t from, size_t to) const
    {
        for (const TLinkDesc::TCdm& c : m_Links[from].cdm)
            if (!(c.flags & kOwnCdmFlags) && c.toLink == to)
                return true;
        return false;
    }

    // The time of a link in the fastest-route evaluator's units (1/16 s), rounded as it rounds.
    static double LinkTime(uint32_t length, uint32_t speed)
    {
        return std::floor(double(uint32_t(length * 16u)) * 3.6 / double(speed) + 0.5);
    }

    // A link's speed in km/h travelled first to last (along) or back, in speed group g.
    uint32_t SpeedOf(const TLinkDesc& l, bool along, uint32_t g) const
    {
        if (m_SpeedGroups)
            return g < l.speeds.size() ? l.speeds[g] : (l.speeds.empty() ? 50 : l.speeds[0]);
        return along || !l.hasReverse ? l.speed : l.reverseSpeed;
    }

    bool MayTravel(const TLinkDesc& l, bool along) const
    {
        return (l.oneWay == 0 || l.oneWay == (along ? 1u : 2u)) && SpeedOf(l, along, 0) != 0;
    }

    const std::vector<size_t>& Ends(size_t link, int end) const
    {
        return end ? m_Links[link].endLinks : m_Links[link].startLinks;
    }

    // The position of `to` in a link's connections at an end, or -1.
    int64_t EntryOf(size_t link, int end, size_t to) const
    {
        const std::vector<size_t>& list = Ends(link, end);
        const auto found = std::find(list.begin(), list.end(), to);
        return found == list.end() ? -1 : int64_t(found - list.begin());
    }

    // The stored turn cost (4 bits) of leaving a link at an end into `to`.
    uint32_t TurnOf(size_t link, int end, size_t to) const
    {
        const std::vector<uint32_t>& turns = end ? m_Links[link].endTurns : m_Links[link].startTurns;
        const int64_t k = EntryOf(link, end, to);
        return k >= 0 && size_t(k) < turns.size() ? turns[size_t(k)] & 15 : 0;
    }

    // A node's position in map units from a link's end.
    std::pair<double, double> NodeOf(const TLinkDesc& l, int end) const
    {
        const std::pair<int32_t, int32_t>& p = end ? l.points.back() : l.points.front();
        const double side = kDetailedTileSide;
        return {kGridWest + double(l.column) * side + p.first, kGridSouth + double(l.row + 1) * side - p.second};
    }

    // The road hierarchy's shortcut network over the detailed links (see RoutingMapWriter.h).
    bool BuildHierarchy(std::string& error)
    {
        const size_t n = m_Links.size();
        // Nodes: the link ends (2 link + end) joined where one lists the other.
        std::vector<size_t> parent(2 * n);
        std::iota(parent.begin(), parent.end(), size_t(0));
        const auto root = [&parent](size_t x) {
            while (parent[x] != x)
                x = parent[x] = parent[parent[x]];
            return x;
        };
        for (size_t i = 0; i < n; ++i)
            for (int e = 0; e < 2; ++e)
                for (size_t j : Ends(i, e)) {
                    // The end of j that lists i. When both do (j runs beside i from node to node),
                    // the one at i's node: the links meeting there, each with the others listed.
                    const bool atStart = EntryOf(j, 0, i) >= 0, atEnd = EntryOf(j, 1, i) >= 0;
                    if (!atStart && !atEnd)
                        continue;
                    const auto meeting = [this](size_t link, int end) {
                        std::vector<size_t> all = Ends(link, end);
                        all.push_back(link);
                        std::sort(all.begin(), all.end());
                        return all;
                    };
                    int f = atEnd ? 1 : 0;
                    if (atStart && atEnd)
                        f = meeting(j, 1) == meeting(i, e) ? 1
                            : meeting(j, 0) == meeting(i, e) ? 0
                                                             : (Ends(j, 1).size() == Ends(i, e).size() ? 1 : 0);
                    parent[root(2 * i + e)] = root(2 * j + f);
                }
        // A link whose attributes a shortcut's record cannot hold, or with manoeuvre records about
        // itself (which a shortcut does not carry), stays a detailed link alone, as a ferry does:
        // over it a shortcut would let a route through what the link keeps it from.
        const auto major = [this](size_t i) {
            const TLinkDesc& l = m_Links[i];
            uint32_t w1 = 0, flags = 0;
            if (l.unified || l.level > kShortcutLevels || l.drawType == kFerryDrawType ||
                !(MayTravel(l, true) || MayTravel(l, false)) || !UnifiedAttributes(RoutingAttributes(l), w1, flags))
                return false;
            for (const TLinkDesc::TCdm& c : l.cdm)
                if (c.flags & kOwnCdmFlags)
                    return false;
            return true;
        };
        // The shortcut network's link ends at each node.
        std::unordered_map<size_t, std::vector<size_t>> at;
        for (size_t i = 0; i < n; ++i)
            if (major(i))
                for (int e = 0; e < 2; ++e)
                    at[root(2 * i + e)].push_back(2 * i + e);
        // A chain runs on through a node of two such ends, of two links that name each other there,
        // in one unified tile, of the same attributes and without a turn record between them: the
        // other end, or none.
        const auto through = [&](size_t end) -> int64_t {
            const std::vector<size_t>& ends = at[root(end)];
            if (ends.size() != 2)
                return -1;
            const size_t other = ends[0] == end ? ends[1] : ends[0];
            const size_t i = end / 2, j = other / 2;
            const TLinkDesc &a = m_Links[i], &b = m_Links[j];
            if (i == j || EntryOf(i, int(end % 2), j) < 0 || EntryOf(j, int(other % 2), i) < 0 ||
                (a.column >> m_Shift) != (b.column >> m_Shift) || (a.row >> m_Shift) != (b.row >> m_Shift))
                return -1;
            // A shortcut carries one set of attributes, and its components' turns cannot be banned
            // within it: both end its chains.
            if (RoutingAttributes(a) != RoutingAttributes(b) || TurnRecord(i, j) || TurnRecord(j, i))
                return -1;
            return int64_t(other);
        };

        struct TChain {
            // Components in order with the end each is entered by along the chain.
            std::vector<std::pair<size_t, int>> links;
            bool along = true, back = true;
        };
        std::vector<TChain> chains;
        std::vector<bool> assigned(n, false);
        const auto walk = [&](size_t first, int entered) {
            TChain chain;
            size_t cur = first;
            for (;;) {
                const bool fwd = MayTravel(m_Links[cur], entered == 0), bwd = MayTravel(m_Links[cur], entered != 0);
                // A component of other ways than the chain's starts a chain of its own: a one-way
                // link would else narrow a two-way road's whole shortcut to its one way, leaving
                // the other way no shortcut where the road has one.
                if (!chain.links.empty() && (chain.along != fwd || chain.back != bwd)) {
                    chains.push_back(chain);
                    chain = TChain();
                }
                chain.links.emplace_back(cur, entered);
                chain.along = chain.along && fwd;
                chain.back = chain.back && bwd;
                assigned[cur] = true;
                const int64_t next = through(2 * cur + size_t(1 - entered));
                if (next < 0 || assigned[size_t(next) / 2])
                    break;
                cur = size_t(next) / 2;
                entered = int(size_t(next) % 2);
            }
            chains.push_back(chain);
        };
        // From every end that no chain runs through, then round the rings that remain.
        for (size_t i = 0; i < n; ++i)
            for (int e = 0; e < 2; ++e)
                if (major(i) && !assigned[i] && through(2 * i + size_t(e)) < 0)
                    walk(i, e);
        for (size_t i = 0; i < n; ++i)
            if (major(i) && !assigned[i])
                walk(i, 0);

        // The shortcuts, one part per unified tile in the region of its first one.
        std::map<std::pair<uint32_t, uint32_t>, size_t> parts;
        std::unordered_map<size_t, std::vector<std::pair<size_t, int>>> meeting;
        const size_t firstShortcut = m_Links.size();
        for (const TChain& chain : chains) {
            const TLinkDesc& head = m_Links[chain.links.front().first];
            if (m_ComposedLimit && chain.links.size() > m_ComposedLimit) {
                error = "link " + head.name + " starts a chain of " + std::to_string(chain.links.size()) +
                        " links, over the map's limit of " + std::to_string(m_ComposedLimit) + " components";
                return false;
            }
            TLinkDesc u;
            u.unified = u.generated = u.hasComponents = true;
            u.name = "~" + head.name;
            u.column = head.column >> m_Shift;
            u.row = head.row >> m_Shift;
            u.selector = (m_UnifiedSelector - 1) & 3;
            u.level = 255 - u.selector;
            u.tileId = RoutingTileId(u.column, u.row, kDetailedLevel - m_Shift);
            const auto part = parts.emplace(std::make_pair(u.column, u.row), m_Parts.size());
            if (part.second) {
                TPart p;
                p.region = head.region;
                p.selector = u.selector;
                p.column = u.column;
                p.row = u.row;
                p.tileId = u.tileId;
                p.first = true;
                m_Regions[p.region].parts.push_back(m_Parts.size());
                m_Parts.push_back(p);
            }
            TPart& p = m_Parts[part.first->second];
            u.offset = uint32_t(p.links.size()) * kRecordSlot;
            p.links.push_back(m_Links.size());
            // Time each way (1/16 s, per speed group): the components' and the turns between them.
            const uint32_t groups = std::max(m_SpeedGroups, 1u);
            std::vector<double> along(groups, 0), back(groups, 0);
            for (size_t k = 0; k < chain.links.size(); ++k) {
                const size_t c = chain.links[k].first;
                const bool forward = chain.links[k].second == 0;
                const TLinkDesc& l = m_Links[c];
                u.length += l.length;
                u.components.push_back(l.name);
                u.componentLinks.push_back(c);
                u.entered.push_back(uint8_t(chain.links[k].second));
                for (uint32_t g = 0; g < groups; ++g) {
                    if (chain.along)
                        along[g] += LinkTime(l.length, SpeedOf(l, forward, g));
                    if (chain.back)
                        back[g] += LinkTime(l.length, SpeedOf(l, !forward, g));
                }
                if (k + 1 < chain.links.size()) {
                    const size_t next = chain.links[k + 1].first;
                    const int exit = 1 - chain.links[k].second, entry = chain.links[k + 1].second;
                    for (uint32_t g = 0; g < groups; ++g) {
                        along[g] += 32.0 * TurnOf(c, exit, next);
                        back[g] += 32.0 * TurnOf(next, entry, c);
                    }
                }
            }
            std::vector<uint32_t> speedAlong(groups), speedBack(groups);
            for (uint32_t g = 0; g < groups; ++g) {
                speedAlong[g] = Account(u.length, along[g], chain.along, head.name);
                speedBack[g] = Account(u.length, back[g], chain.back, head.name);
                if (!chain.along)
                    speedAlong[g] = speedBack[g];
                if (!chain.back)
                    speedBack[g] = speedAlong[g];
            }
            u.oneWay = chain.along && chain.back ? 0 : (chain.along ? 1 : 2);
            // The components' attributes, which are the same along the chain.
            UnifiedAttributes(RoutingAttributes(head), u.attributes, u.ufFlags);
            u.speed = speedAlong[0];
            u.speeds = speedAlong;
            u.reverseSpeed = speedBack[0];
            u.hasReverse = speedBack[0] != speedAlong[0];
            // End points within the unified tile.
            const double side = kDetailedTileSide * double(1u << m_Shift);
            const double left = kGridWest + double(u.column) * side, south = kGridSouth + double(u.row) * side;
            const double unit = (side + 1000.0) / 65535.0;
            const auto quantised = [unit](double v) { return uint16_t(std::min(65535.0, std::max(0.0, std::floor(v / unit + 0.5)))); };
            const std::pair<size_t, int> &first = chain.links.front(), &last = chain.links.back();
            const std::pair<double, double> a = NodeOf(m_Links[first.first], first.second);
            const std::pair<double, double> b = NodeOf(m_Links[last.first], 1 - last.second);
            u.endPoints[0] = quantised(a.first - left);
            u.endPoints[1] = quantised(a.second - south);
            u.endPoints[2] = quantised(b.first - left);
            u.endPoints[3] = quantised(b.second - south);
            meeting[root(2 * first.first + size_t(first.second))].emplace_back(m_Links.size(), 0);
            meeting[root(2 * last.first + size_t(1 - last.second))].emplace_back(m_Links.size(), 1);
            m_Report.shortcuts += 1;
            m_Report.components += uint32_t(chain.links.size());
            m_Report.longestChain = std::max(m_Report.longestChain, uint32_t(chain.links.size()));
            Index(u);
            m_Links.push_back(u);
        }
        // Who meets whom: at each end the other shortcuts of its node, with the turn cost its
        // component there stores towards theirs; its first and last component name it.
        for (size_t s = firstShortcut; s < m_Links.size(); ++s) {
            TLinkDesc& u = m_Links[s];
            for (int end = 0; end < 2; ++end) {
                const size_t c = end ? u.componentLinks.back() : u.componentLinks.front();
                // The end of the component at the shortcut's end.
                const int cEnd = end ? 1 - u.entered.back() : u.entered.front();
                std::vector<size_t>& list = end ? u.endLinks : u.startLinks;
                std::vector<uint32_t>& turns = end ? u.endTurns : u.startTurns;
                for (const std::pair<size_t, int>& other : meeting[root(2 * c + size_t(cEnd))]) {
                    if (other.first == s)
                        continue;
                    const TLinkDesc& v = m_Links[other.first];
                    const size_t vc = other.second ? v.componentLinks.back() : v.componentLinks.front();
                    list.push_back(other.first);
                    (end ? u.end : u.start).push_back(v.name);
                    turns.push_back(TurnOf(c, cEnd, vc));
                    // A plain turn ban between the two components holds between the shortcuts,
                    // forward on the one left and backward on the one entered, as on them.
                    for (const TLinkDesc::TCdm& cdm : m_Links[c].cdm)
                        if (!(cdm.flags & (kOwnCdmFlags | kComplexCdm)) && cdm.toLink == vc) {
                            TLinkDesc::TCdm mirrored = cdm;
                            mirrored.to = v.name;
                            mirrored.toLink = other.first;
                            u.cdm.push_back(mirrored);
                        }
                }
            }
            // Only the ends name it: the search enters a shortcut by its first or last component
            // and takes any other that names one for a broken map (a warning and a component
            // read each time); the map tools walk back over the unnamed middle to the end that does.
            for (size_t c : {u.componentLinks.front(), u.componentLinks.back()}) {
                m_Links[c].shortcut = u.name;
                m_Links[c].shortcutLink = s;
            }
        }
        return true;
    }

    // The whole km/h that gives a shortcut of that length the time (1/16 s) most nearly, its
    // excess counted into the report; a way the chain does not allow: 0.
    uint32_t Account(uint32_t length, double time, bool allowed, const std::string& first)
    {
        if (!allowed)
            return 0;
        uint32_t best = 255;
        if (time > 0) {
            const double exact = double(uint32_t(length * 16u)) * 3.6 / time;
            best = 1;
            for (double s : {std::floor(exact), std::ceil(exact)}) {
                const uint32_t v = uint32_t(std::min(255.0, std::max(1.0, s)));
                if (std::fabs(LinkTime(length, v) - time) < std::fabs(LinkTime(length, best) - time))
                    best = v;
            }
        }
        const double excess = LinkTime(length, best) - time;
        m_Report.componentTime += uint64_t(time);
        m_Report.excessTime += int64_t(excess);
        const double ratio = time > 0 ? excess / time : 0;
        if (std::fabs(ratio) > std::fabs(m_Report.worstExcessRatio)) {
            m_Report.worstExcessRatio = ratio;
            m_Report.worstExcessLink = first;
        }
        return best;
    }

    // A connection entry as stored in the cross-tile form: steps in the low four bits.
    static bool Step(uint32_t from, uint32_t to, uint32_t& code)
    {
        if (to == from)
            code = 0;
        else if (to == from + 1)
            code = 1;
        else if (to + 1 == from)
            code = 2;
        else
            return false;
        return true;
    }

    bool Connections(const TLinkDesc& l, const std::vector<size_t>& links, std::vector<uint32_t>& out,
                     std::string& error) const
    {
        for (size_t i : links) {
            const TLinkDesc& t = m_Links[i];
            const std::string& n = t.name;
            uint32_t dx = 0, dy = 0;
            if (!Step(l.column, t.column, dx) || !Step(l.row, t.row, dy) || t.unified != l.unified) {
                error = "link " + l.name + " connects to " + n + ", not in a neighbouring tile of its level";
                return false;
            }
            const uint32_t value = t.offset << 4 | dy << 2 | dx;
            // Detailed entries carry the level of the link they name.
            out.push_back(l.unified ? value : value << 3 | (t.level & 7));
        }
        return true;
    }

    // The manoeuvre records (attribute bit 2): the link led into in the connections' cross-tile
    // form when the link has any connections, else by offset in the link's own tile; a complex
    // record's earlier link by offset in the same tile. Offsets are stored plus one (0: none).
    bool Manoeuvres(const TLinkDesc& l, TLinkRouteDesc& d, std::string& error) const
    {
        if (l.cdm.empty())
            return true;
        d.w1 |= 4;
        d.hasCdm = true;
        for (const TLinkDesc::TCdm& c : l.cdm) {
            const TLinkDesc& to = m_Links[c.toLink];
            TCdmDesc out;
            out.flags = uint16_t(c.flags);
            uint32_t dx = 0, dy = 0;
            if (d.crossFlags & 3) {
                if (!Step(l.column, to.column, dx) || !Step(l.row, to.row, dy) || to.unified != l.unified) {
                    error = "link " + l.name + " has a manoeuvre into " + to.name + ", not in a neighbouring tile";
                    return false;
                }
                out.value1 = (to.offset + 1) << 4 | dy << 2 | dx;
            } else if (to.tileId != l.tileId) {
                error = "link " + l.name + " has a manoeuvre into " + to.name + " of another tile";
                return false;
            } else {
                out.value1 = to.offset + 1;
            }
            out.value2 = c.value2;
            if (!c.periods.empty()) {
                out.flags |= 0x100;
                out.dateTimes = c.periods;
            }
            if (c.flags & 0x40) {
                const TLinkDesc& parent = m_Links[c.parentLink];
                if (parent.tileId != l.tileId || parent.unified) {
                    error = "link " + l.name + " has a complex manoeuvre from " + parent.name + " of another tile";
                    return false;
                }
                out.value2 = (parent.offset + 1) << 1;
            }
            d.cdm.push_back(out);
        }
        return true;
    }

    // A manoeuvre's "periods": each entry's given fields, the rest absent. Times of day are
    // minutes after midnight; "days" is the weekday mask (bit 0 Sunday), "kind" the period's kind
    // bits (0x10: the manoeuvre holds outside the period).
    // The keys of the drawing fields: "secondAttributes" (the word), "laneIds" ([pattern,
    // figure] with, then against the digitised direction) and "drawSpeeds" ([with, against]).
    static bool DrawingFields(const QJsonObject& lo, TLinkDesc& l, std::string& error)
    {
        l.hasSecondWord = lo.contains(QLatin1String("secondAttributes"));
        l.secondWord = Int(lo, "secondAttributes") & 0xFFFF;
        l.hasLaneIds = lo.contains(QLatin1String("laneIds"));
        if (l.hasLaneIds) {
            const QJsonArray sides = lo.value(QLatin1String("laneIds")).toArray();
            if (sides.size() != 2) {
                error = "link " + l.name + ": laneIds holds two [pattern, figure] pairs";
                return false;
            }
            for (int side = 0; side < 2; ++side) {
                std::vector<uint32_t> ids;
                for (const QJsonValue& v : sides[side].toArray())
                    ids.push_back(uint32_t(int64_t(v.toDouble())));
                if (ids.size() != 2 || (ids[0] == 0 && ids[1] != 0) || ids[0] > 0xFFFF || ids[1] > 0xFFFF) {
                    error = "link " + l.name + ": a lane pair is [pattern, figure] of 16 bits, no figure without a pattern";
                    return false;
                }
                l.laneIds[side][0] = ids[0];
                l.laneIds[side][1] = ids[1];
            }
        }
        l.hasDrawSpeeds = lo.contains(QLatin1String("drawSpeeds"));
        if (l.hasDrawSpeeds) {
            const std::vector<uint32_t> speeds = Numbers(lo, "drawSpeeds");
            if (speeds.size() != 2 || speeds[0] > 0xFF || speeds[1] > 0xFF) {
                error = "link " + l.name + ": drawSpeeds holds two speeds of 8 bits";
                return false;
            }
            l.drawSpeeds[0] = speeds[0];
            l.drawSpeeds[1] = speeds[1];
        }
        return true;
    }

    static bool Periods(const QJsonObject& co, const std::string& link, TLinkDesc::TCdm& c, std::string& error)
    {
        static const char* const kFields[6] = {"timeEnd", "timeStart", "rangeStart", "rangeEnd", "yearStart", "yearEnd"};
        for (const QJsonValue& pv : co.value(QLatin1String("periods")).toArray()) {
            const QJsonObject po = pv.toObject();
            TCdmDateTimeDesc p;
            for (int k = 0; k < 6; ++k)
                if (po.contains(QLatin1String(kFields[k]))) {
                    p.presence |= uint8_t(0x80 >> k);
                    p.fields[k] = uint16_t(Int(po, kFields[k]));
                }
            if (po.contains(QLatin1String("days"))) {
                p.presence |= 2;
                p.dayMask = uint8_t(Int(po, "days"));
            }
            // The kind is always stored: an absent one reads as 0xFF, which negates the period
            // and would make it the times the manoeuvre does not hold in.
            p.presence |= 1;
            p.kind = uint8_t(Int(po, "kind", 0));
            c.periods.push_back(p);
        }
        // The reader keeps 30 periods of a record.
        if (c.periods.size() > 30) {
            error = "link " + link + " has a manoeuvre with more than 30 periods";
            return false;
        }
        return true;
    }

    // The terrain profile: the surface (flag 2) and the samples (flag 8) in the map's elevation
    // units, the first as is, then each change from the one before; a change equal to the last
    // value read is a repeat bit alone.
    bool Terrain(const TLinkDesc& l, TTerrainProfileDesc& t, std::string& error) const
    {
        if (l.hasSurface) {
            t.flags |= 2;
            t.surface = uint8_t(l.surface);
        }
        if (l.elevation.empty())
            return true;
        if (m_ElevationScale == 0) {
            error = "link " + l.name + ": elevation samples need the map's elevation scale";
            return false;
        }
        if (l.elevation.size() > 1000) {
            error = "link " + l.name + " has more than 1000 elevation samples";
            return false;
        }
        t.flags |= 8;
        t.count = uint32_t(l.elevation.size());
        std::vector<int32_t> v;
        for (double m : l.elevation)
            v.push_back(int32_t(std::lround(m * m_ElevationScale)));
        t.first = v[0];
        int32_t last = v[0];
        for (size_t i = 1; i < v.size(); ++i) {
            TElvDeltaDesc d;
            d.delta = v[i] - v[i - 1];
            d.repeat = v.size() > 2 && d.delta == last;
            last = d.delta;
            t.deltas.push_back(d);
        }
        return true;
    }

    // The one point a detailed record's routing block gives for both of its nodes (the search's
    // straight-line estimate reads it): the middle of the link's chord in 255ths of the tile side
    // from the west and south edges; the shape's y runs down from the north edge. A link without
    // a shape keeps the south-west corner.
    static void RepresentativePoint(const TLinkDesc& l, TLinkCostDesc& cost)
    {
        if (l.points.empty())
            return;
        const double x = (double(l.points.front().first) + double(l.points.back().first)) / 2;
        const double y = kDetailedTileSide - (double(l.points.front().second) + double(l.points.back().second)) / 2;
        const auto quantised = [](double v) {
            return uint16_t(std::min(255L, std::max(0L, std::lround(v * 255.0 / kDetailedTileSide))));
        };
        cost.x1 = quantised(x);
        cost.y1 = quantised(y);
    }

    // A drawable master record: the routing block, the shape points, no name, no country area.
    bool DetailedRecord(const TLinkDesc& l, std::vector<uint8_t>& out, std::string& error) const
    {
        TDetailedLinkDesc link;
        TLinkRouteDesc& d = link.route;
        d.longHeader = true;
        d.countA = uint32_t(l.start.size());
        d.countB = uint32_t(l.end.size());
        d.kind = 3;
        d.classByte = uint8_t(l.level << 5 | l.drawType);
        d.w1 = uint16_t(l.oneWay | l.attributes);
        if (!l.shortcut.empty()) {
            d.w1 |= 0x800;
            d.hasUfRef = true;
            d.ufRef = m_Links[l.shortcutLink].offset;
        }
        d.length = l.length;
        d.crossFlags = uint8_t((d.countA ? 1 : 0) | (d.countB ? 2 : 0));
        if (!Connections(l, l.startLinks, d.connections, error) || !Connections(l, l.endLinks, d.connections, error))
            return false;
        if (!Manoeuvres(l, d, error))
            return false;
        d.cost.speed = 50;
        if (m_SpeedGroups) {
            // The speed-group maps end the routing block with a terrain profile (here empty) and
            // repeat the speeds after the country field.
            SpeedBlock(l, 50, d.cost);
            d.hasTerrain = true;
            if (!Terrain(l, d.terrain, error))
                return false;
            link.speedGroupsStored = true;
            link.speedGroups = d.cost;
        }
        if (!m_SpeedGroups && (l.hasSurface || !l.elevation.empty())) {
            error = "link " + l.name + ": a surface or elevation samples need a map with speed groups";
            return false;
        }
        if (!m_SpeedGroups) {
            d.cost.speed = uint8_t(l.speed);
            if (l.hasReverse) {
                // Attribute word bit 15: a reverse speed follows.
                d.w1 |= 0x8000;
                d.cost.hasReverse = true;
                d.cost.reverse = uint8_t(l.reverseSpeed);
            }
        }
        // Turn costs are stored for groups of two connections or more at an end the link may be
        // left by.
        d.cost.costsA.assign(d.countA >= 2 && l.oneWay != 1 ? d.countA : 0, 0);
        d.cost.costsB.assign(d.countB >= 2 && l.oneWay != 2 ? d.countB : 0, 0);
        const std::pair<const std::vector<uint32_t>*, std::vector<uint8_t>*> turns[] = {{&l.startTurns, &d.cost.costsA},
                                                                                      {&l.endTurns, &d.cost.costsB}};
        for (const auto& t : turns) {
            if (!t.first->empty() && t.first->size() != t.second->size()) {
                error = "link " + l.name + ": " + std::to_string(t.first->size()) + " turn costs where " +
                        std::to_string(t.second->size()) + " are stored";
                return false;
            }
            for (size_t k = 0; k < t.first->size(); ++k)
                (*t.second)[k] = uint8_t((*t.first)[k] & 15);
        }
        RepresentativePoint(l, d.cost);
        link.points = l.points;
        link.masterValue = l.masterValue;
        if (l.nameOffset >= 0) {
            link.route.attrByte |= 0x20;
            link.nameField = uint32_t(l.nameOffset) << 1;
        }
        if (!l.signs.empty()) {
            link.route.attrByte |= 0x40;
            for (const TLinkDesc::TSign& sign : l.signs) {
                TSignDesc out;
                out.text = sign.nameOffset << 1 | (sign.scheme ? 1u : 0u);
                out.value = sign.scheme;
                // A link of the same tile, by its offset.
                out.target = m_Links[sign.fromLink].offset << 1;
                link.signs.push_back(out);
            }
        }
        // The reader sets bit 0 of the country field (which says the speeds follow) itself.
        const uint32_t country = l.adminPart >= 0 ? uint32_t(l.adminPart) & ~1u : kNoCountry;
        link.countryField = country | (m_SpeedGroups ? 1 : 0);
        if (l.hasSecondWord) {
            d.attrByte |= 4;
            d.w2 = uint16_t(l.secondWord);
        }
        if (l.hasLaneIds) {
            d.attrByte |= 1;
            for (int side = 0; side < 2; ++side)
                link.laneIds[side] = TLaneIdsDesc{l.laneIds[side][0], l.laneIds[side][1]};
        }
        if (l.hasDrawSpeeds) {
            // Speed-group maps take the drawing speeds from their groups; the byte form keeps
            // the first speed in the number's low 5 bits.
            if (m_SpeedGroups || (!m_HasParams && l.drawSpeeds[0] > 0x1F)) {
                error = "link " + l.name + (m_SpeedGroups ? ": drawSpeeds need a map without speed groups"
                                                          : ": the byte form's first drawing speed is below 32");
                return false;
            }
            link.countryField |= 1;
            link.linkSpeeds[0] = m_HasParams ? l.drawSpeeds[0] : l.drawSpeeds[0] | l.drawSpeeds[1] << 5;
            link.linkSpeeds[1] = l.drawSpeeds[1];
        }
        out = EncodeDetailedLink(link, m_HasParams ? &m_Params : nullptr);
        if (out.empty()) {
            error = "link " + l.name + ": " + Unstorable(l);
            return false;
        }
        return true;
    }

    // Why a bit-coded record of the link cannot be written: its first point beyond the wide field
    // (selector 1's width), else a delta beyond the last class of the map's class codes.
    std::string Unstorable(const TLinkDesc& l) const
    {
        const auto fits = [this](int32_t v) { return v >= 0 && (m_Params.len1 >= 32 || (uint64_t(v) >> m_Params.len1) == 0); };
        const std::pair<int32_t, int32_t>& p = l.points.front();
        if (!fits(p.first) || !fits(p.second))
            return "point 0 (" + std::to_string(p.first) + ", " + std::to_string(p.second) + ") does not fit " +
                   std::to_string(m_Params.len1) + " unsigned bits, the widest first point field of the map";
        return "a value (a point's change from its prediction, or another field) exceeds the map's class codes";
    }

    // Each tile's records back to back from offset 0. A record's size depends on the offsets it
    // names, so the layout is repeated until no offset moves.
    bool Layout(std::string& error)
    {
        m_Records.assign(m_Links.size(), std::vector<uint8_t>());
        for (int round = 0; round < 16; ++round) {
            for (size_t i = 0; i < m_Links.size(); ++i)
                if (!m_Links[i].unified && !DetailedRecord(m_Links[i], m_Records[i], error))
                    return false;
            bool moved = false;
            for (const TRegionDesc& region : m_Regions)
                for (const TZoneDesc& zone : region.zones)
                    for (const TTileDesc& tile : zone.tiles) {
                        uint32_t at = 0;
                        for (size_t i : tile.links) {
                            moved = moved || m_Links[i].offset != at;
                            m_Links[i].offset = at;
                            at += uint32_t(m_Records[i].size());
                        }
                    }
            if (!moved)
                return true;
        }
        error = "the record offsets do not settle";
        return false;
    }

    bool UnifiedRecord(const TLinkDesc& l, uint32_t componentsAt, std::vector<uint8_t>& out, std::string& error) const
    {
        TUFRouteDesc d;
        d.leading = componentsAt;
        d.route.longHeader = true;
        d.route.countA = uint32_t(l.start.size());
        d.route.countB = uint32_t(l.end.size());
        d.route.kind = uint8_t((l.verify ? 2 : 0) | (l.continues ? 1 : 0));
        // The direction code, the attributes a shortcut carries; bit 15: a reverse speed follows.
        d.route.w1 = uint16_t(l.oneWay | l.attributes | (l.hasReverse && !m_SpeedGroups ? 0x8000 : 0));
        if (l.hasFlags) {
            d.route.w1 |= 0x800;
            d.route.hasUfRef = true;
            d.route.ufRef = l.flags;
        }
        d.route.length = l.length;
        d.route.crossFlags = uint8_t((d.route.countA ? 1 : 0) | (d.route.countB ? 2 : 0));
        if (!Connections(l, l.startLinks, d.route.connections, error) ||
            !Connections(l, l.endLinks, d.route.connections, error) || !Manoeuvres(l, d.route, error))
            return false;
        d.route.cost.speed = uint8_t(l.speed);
        if (l.hasReverse && !m_SpeedGroups) {
            d.route.cost.hasReverse = true;
            d.route.cost.reverse = uint8_t(l.reverseSpeed);
        }
        if (m_SpeedGroups) {
            // Those maps have the routing flags word too.
            d.hasSurfaceFlags = true;
            d.surfaceFlags = l.ufFlags;
            SpeedBlock(l, 90, d.route.cost);
        }
        // An end the link cannot be left by (direction code 1 its start, 2 its end) stores none.
        d.route.cost.costsA.assign(l.oneWay != 1 ? d.route.countA : 0, 0);
        d.route.cost.costsB.assign(l.oneWay != 2 ? d.route.countB : 0, 0);
        for (size_t k = 0; k < l.startTurns.size() && k < d.route.cost.costsA.size(); ++k)
            d.route.cost.costsA[k] = uint8_t(l.startTurns[k] & 15);
        for (size_t k = 0; k < l.endTurns.size() && k < d.route.cost.costsB.size(); ++k)
            d.route.cost.costsB[k] = uint8_t(l.endTurns[k] & 15);
        d.route.cost.x1 = l.endPoints[0];
        d.route.cost.y1 = l.endPoints[1];
        d.route.cost.x2 = l.endPoints[2];
        d.route.cost.y2 = l.endPoints[3];
        out = EncodeUnifiedRoute(d);
        return Fits(l, out, error);
    }

    // Every group's forward speed (mask bit 2g), the reverse the same.
    void SpeedBlock(const TLinkDesc& l, uint32_t fallback, TLinkCostDesc& cost) const
    {
        cost.speedBlock = true;
        cost.speedMask = 0;
        cost.speedValues.clear();
        for (uint32_t g = 0; g < m_SpeedGroups && g < 16; ++g) {
            cost.speedMask |= 1u << (2 * g);
            const uint32_t v = g < l.speeds.size() ? l.speeds[g] : (l.speeds.empty() ? fallback : l.speeds[0]);
            cost.speedValues.push_back(uint8_t(v));
        }
        cost.condGroups.assign(m_SpeedGroups, {});
    }

    bool Fits(const TLinkDesc& l, const std::vector<uint8_t>& record, std::string& error) const
    {
        if (record.size() <= kRecordSlot)
            return true;
        if (l.generated)
            error = "the shortcut over links " + m_Links[l.componentLinks.front()].name + " .. " +
                    m_Links[l.componentLinks.back()].name + " takes " + std::to_string(record.size()) +
                    " bytes, over its " + std::to_string(kRecordSlot) + "-byte slot (" +
                    std::to_string(l.startLinks.size() + l.endLinks.size()) + " shortcuts meet at its ends)";
        else
            error = "the record of " + l.name + " does not fit its slot";
        return false;
    }

    std::vector<uint8_t> Components(const TLinkDesc& l) const
    {
        std::vector<TUFComposedEntry> entries;
        for (size_t i : l.componentLinks) {
            const TLinkDesc& c = m_Links[i];
            entries.push_back({uint8_t(c.column - (l.column << m_Shift)), uint8_t(c.row - (l.row << m_Shift)), c.offset});
        }
        return EncodeUnifiedComposed(entries);
    }

    bool Region(size_t r, std::vector<uint8_t>& bytes, std::string& error)
    {
        const TRegionDesc& region = m_Regions[r];
        TRegionMapDesc map;
        map.header.contentId = region.id;
        map.header.versionLow = uint16_t(region.version);
        map.header.versionHigh = uint16_t(region.versionHigh);
        std::vector<std::pair<uint32_t, std::vector<uint8_t>>> zones;
        for (const TZoneDesc& z : region.zones) {
            std::vector<TZoneTile> tiles;
            std::vector<TTileDesc> sorted = z.tiles;
            std::sort(sorted.begin(), sorted.end(), [](const TTileDesc& a, const TTileDesc& b) { return a.index < b.index; });
            for (const TTileDesc& t : sorted) {
                if (t.absent)
                    continue;
                TTileRecordDesc record;
                record.id = t.tileId;
                record.sectionFlags = t.empty || t.level != kDetailedLevel ? 0 : 0x40;
                if (!t.empty)
                    record.sectionFlags |= (t.names.empty() ? 0u : 0x01u) | (t.hasAreas ? 0x02u : 0u) |
                                           (t.admin.empty() ? 0u : 0x20u);
                record.sections[0] = t.names;
                record.sections[1] = t.areas;
                record.sections[5] = t.admin;
                if (record.sectionFlags & 0x40) {
                    // One z-level group of every record, then the records.
                    record.sections[6] = EncodeZLevels({{uint32_t(t.links.size()), false}});
                    record.recordsOffset = uint8_t(record.sections[6].size());
                    for (size_t i : t.links)
                        record.sections[6].insert(record.sections[6].end(), m_Records[i].begin(), m_Records[i].end());
                }
                TZoneTile tile;
                tile.index = t.index;
                tile.record = EncodeTileRecord(record, false);
                tiles.push_back(tile);
            }
            zones.emplace_back(z.zone, EncodeZoneIndex(z.tileCount, tiles));
        }
        map.sections.push_back({1, EncodeZoneDirectory(zones)});
        if (!region.parts.empty())
            map.sections.push_back({3, UnifiedHeaders(region)});
        if (region.locationHead == 2 || region.locationHead == 3)
            map.sections.push_back({4, region.locationHead == 2 ? EncodeLocHeadV2(TLocHeadDesc(), true)
                                                                : EncodeLocHeadV3(TLocHeadDesc(), true)});
        // The header's size does not depend on the offsets the unified headers hold.
        const uint32_t base = uint32_t(EncodeRegionMap(map).size());
        std::vector<uint8_t> tail;
        for (size_t p : region.parts) {
            TPart& part = m_Parts[p];
            part.start = base + uint32_t(tail.size());
            std::vector<uint8_t> records(part.links.size() * kRecordSlot, 0);
            std::vector<uint8_t> lists;
            for (size_t k = 0; k < part.links.size(); ++k) {
                const TLinkDesc& l = m_Links[part.links[k]];
                uint32_t componentsAt = 0;
                if (part.first && l.hasComponents) {
                    componentsAt = part.start + uint32_t(records.size() + lists.size());
                    const std::vector<uint8_t> list = Components(l);
                    lists.insert(lists.end(), list.begin(), list.end());
                } else if (!part.first) {
                    componentsAt = FirstPartComponents(part, l);
                }
                m_ComponentsAt[part.tileId << 2 | part.selector][l.offset] = componentsAt;
                std::vector<uint8_t> rec;
                if (!UnifiedRecord(l, componentsAt, rec, error))
                    return false;
                std::copy(rec.begin(), rec.end(), records.begin() + k * kRecordSlot);
            }
            tail.insert(tail.end(), records.begin(), records.end());
            tail.insert(tail.end(), lists.begin(), lists.end());
        }
        if (!region.parts.empty())
            map.sections[1].body = UnifiedHeaders(region);
        map.header.contentSize = int64_t(EncodeRegionMap(map).size() + tail.size());
        map.tail = tail;
        bytes = EncodeRegionMap(map);
        return true;
    }

    // Later parts name the list the first part's record names.
    uint32_t FirstPartComponents(const TPart& part, const TLinkDesc& l)
    {
        return m_ComponentsAt[part.tileId << 2 | part.selector][l.offset];
    }

    // Both selector tables, selector 1's group first; each part's records at its start, base
    // number 0.
    std::vector<uint8_t> UnifiedHeaders(const TRegionDesc& region) const
    {
        TUFSectionDesc s;
        s.groups.resize(2);
        for (size_t p : region.parts) {
            const TPart& part = m_Parts[p];
            s.groups[1 - (part.selector & 1)].records.push_back({part.tileId, part.start, 0, 0});
        }
        for (TUFGroupDesc& g : s.groups)
            std::sort(g.records.begin(), g.records.end(),
                      [](const TUFHeaderDesc& a, const TUFHeaderDesc& b) { return a.tileId < b.tileId; });
        return EncodeUnifiedHeaders(s);
    }

    uint32_t m_Shift = 2, m_ZoneLevel = 6, m_SpeedGroups = 0, m_UnifiedSelector = 0, m_ElevationScale = 0;
    bool m_Hierarchy = false;
    uint32_t m_ComposedLimit = 0;
    THierarchyReport m_Report;
    TAreaMapDesc m_Map;
    bool m_HasParams = false;
    TLinkCodeParams m_Params;
    std::vector<TLinkDesc> m_Links;
    // Names looked up once each instead of scanning m_Links: the first link of each name, the
    // names of detailed links (which may not repeat), and per tile and selector that has a part
    // (tile << 2 | selector) the links of its parts so far by name.
    typedef std::unordered_map<std::string, std::vector<size_t>> TNamedLinks;
    std::unordered_map<std::string, size_t> m_FirstByName;
    std::unordered_set<std::string> m_DetailedNames;
    std::unordered_map<uint64_t, TNamedLinks> m_EarlierParts;
    std::vector<TPart> m_Parts;
    std::vector<TRegionDesc> m_Regions;
    std::map<uint64_t, std::map<uint32_t, uint32_t>> m_ComponentsAt;
    std::vector<std::vector<uint8_t>> m_Records;
};

} // namespace

uint32_t RoutingTileId(uint32_t column, uint32_t row, uint32_t level)
{
    return (0x80000000u >> (24 - 2 * level)) | column | row << (level + 4);
}

namespace {

// The unified data type's parameter 0 (the unified selector in bits 0-1, the level shift above)
// and the composed-size limit of a description's base values, set for the hierarchy's shortcut
// network; false when the description has no base values or no unified data type to set them in.
bool SetHierarchyBaseValues(QJsonObject& root, uint32_t shift, uint32_t longestChain, std::string& error)
{
    QJsonArray sections = root.value(QLatin1String("sections")).toArray();
    for (int k = 0; k < sections.size(); ++k) {
        QJsonObject section = sections[k].toObject();
        if (!section.contains(QLatin1String("baseValues")))
            continue;
        QJsonObject values = section.value(QLatin1String("baseValues")).toObject();
        QJsonArray types = values.value(QLatin1String("dataTypes")).toArray();
        bool found = false;
        for (int t = 0; t < types.size(); ++t) {
            QJsonObject type = types[t].toObject();
            if (Int(type, "type") != 2)
                continue;
            QJsonArray params;
            for (const QJsonValue& pv : type.value(QLatin1String("params")).toArray())
                if (!(pv.toArray().size() == 2 && pv.toArray().at(0).toDouble() == 0))
                    params.append(pv);
            params.append(QJsonArray{0, double(shift << 2 | 1)});
            type.insert(QLatin1String("params"), params);
            types[t] = type;
            found = true;
        }
        if (!found)
            break;
        values.insert(QLatin1String("dataTypes"), types);
        if (Int(values, "ufMaxComposedSize") == 0)
            values.insert(QLatin1String("ufMaxComposedSize"), double(std::max(longestChain, 1u)));
        section.insert(QLatin1String("baseValues"), values);
        sections[k] = section;
        root.insert(QLatin1String("sections"), sections);
        return true;
    }
    error = "the road hierarchy needs base values with the unified data type (2) to set its shortcut level in";
    return false;
}

bool BuildTree(const std::string& json, TRoutingTree& out, std::string& error)
{
    out.files.clear();
    out.linkIds.clear();
    out.hierarchy = THierarchyReport();
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json), &parse);
    if (!doc.isObject()) {
        error = "not a JSON object: " + parse.errorString().toStdString();
        return false;
    }
    QJsonObject root = doc.object();
    const QJsonObject routing = root.value(QLatin1String("routing")).toObject();
    const bool hierarchy = routing.value(QLatin1String("hierarchy")).toBool(false);
    // A links decoder section makes the map's detailed records bit coded, in its parameters.
    TLinkCodeParams params;
    bool bitForm = false;
    uint32_t unifiedSelector = 0, elevationScale = 0, composedLimit = 0;
    for (const QJsonValue& sv : root.value(QLatin1String("sections")).toArray()) {
        // The unified selector: the low two bits of the unified data type's parameter 0.
        const QJsonObject values = sv.toObject().value(QLatin1String("baseValues")).toObject();
        // Elevation samples are stored in 1/scale metres.
        if (values.contains(QLatin1String("elevation")))
            elevationScale = Int(values.value(QLatin1String("elevation")).toObject(), "scale") & 0xFF;
        composedLimit = std::max(composedLimit, Int(values, "ufMaxComposedSize"));
        for (const QJsonValue& tv : values.value(QLatin1String("dataTypes")).toArray())
            if (Int(tv.toObject(), "type") == 2)
                for (const QJsonValue& pv : tv.toObject().value(QLatin1String("params")).toArray())
                    if (pv.toArray().size() == 2 && pv.toArray().at(0).toDouble() == 0)
                        unifiedSelector = uint32_t(int64_t(pv.toArray().at(1).toDouble())) & 3;
        const std::vector<uint32_t> n = Numbers(sv.toObject(), "linksDecoder");
        if (n.size() == 5) {
            params.p = uint16_t(n[0]);
            params.c = uint16_t(n[1]);
            params.len0 = uint8_t(n[2]);
            params.len1 = uint8_t(n[3]);
            bitForm = true;
        }
    }
    // The hierarchy's shortcuts are the network of selector 0 that the detailed records name.
    if (hierarchy)
        unifiedSelector = 1;
    CRoutingBuilder builder;
    TRoutingTree regions;
    if (!builder.Build(routing, bitForm ? &params : nullptr, unifiedSelector, elevationScale, AreaMapOf(root),
                       hierarchy ? composedLimit : 0, regions, error))
        return false;
    if (hierarchy && !SetHierarchyBaseValues(root, Int(routing, "levelShift", 2), regions.hierarchy.longestChain, error))
        return false;
    CWorldMapWriter world;
    std::string worldPath;
    if (!BuildWorldMapOf(root, world, worldPath, error))
        return false;
    out.files.emplace_back(worldPath, world.Bytes());
    out.files.insert(out.files.end(), regions.files.begin(), regions.files.end());
    out.linkIds = std::move(regions.linkIds);
    out.hierarchy = regions.hierarchy;
    return true;
}

} // namespace

bool BuildRoutingTree(const std::string& json, TRoutingTree& out, std::string& error)
{
    if (BuildTree(json, out, error))
        return true;
    out = TRoutingTree();
    return false;
}

bool WriteRoutingTree(const std::string& json, const std::string& root, TRoutingTree& out, std::string& error)
{
    if (!BuildRoutingTree(json, out, error))
        return false;
    // Each file beside its place first, then all moved in: a failed write leaves none behind.
    std::vector<std::filesystem::path> written;
    const auto discard = [&written]() {
        std::error_code ignored;
        for (const std::filesystem::path& p : written)
            std::filesystem::remove(p, ignored);
    };
    for (const auto& file : out.files) {
        const std::filesystem::path path = std::filesystem::path(root) / file.first;
        std::filesystem::path temporary = path;
        temporary += ".part";
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
        stream.write(reinterpret_cast<const char*>(file.second.data()), std::streamsize(file.second.size()));
        stream.close();
        if (std::filesystem::exists(temporary))
            written.push_back(temporary);
        if (ec || !stream) {
            discard();
            error = "cannot write " + path.string();
            return false;
        }
    }
    for (size_t k = 0; k < out.files.size(); ++k) {
        std::error_code ec;
        std::filesystem::rename(written[k], std::filesystem::path(root) / out.files[k].first, ec);
        if (ec) {
            discard();
            error = "cannot write " + (std::filesystem::path(root) / out.files[k].first).string();
            return false;
        }
    }
    return true;
}

} // namespace mapwriter
