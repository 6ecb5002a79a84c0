#pragma once
// A small town written as a searchable map: its places (a town, villages, a district, points of
// interest of several categories) and a street as node and street records of the location records
// map, filed under their names' search keys in the split keyword tables of the search index
// writer. The form is that of compact records with their own area, whose base values state the
// split index and 64-bit search offsets; with the real storage another reader (the SDK's map
// database) can open the same files.
#include "support/CrossStreetTown.h"
#include "support/LocationRecordsTestSupport.h"

#include <MapWriter/AdminRecordWriter.h>
#include <MapWriter/LocationRecordWriter.h>
#include <MapWriter/NodeWriter.h>
#include <MapWriter/SearchIndexWriter.h>
#include <MapWriter/StreetRecordWriter.h>

#include <string>
#include <vector>

namespace qortest {

struct TTownPlace {
    std::u16string name;
    uint8_t type;          // node type: 1 town, 2-4 villages, 12 point of interest, 18 district
    uint16_t category = 0; // of a point of interest
};

// Index kind of a node type: towns 1, villages 3, districts 2, points of interest 8.
inline uint8_t TownPlaceKind(uint8_t type)
{
    switch (type) {
    case 0: case 1: return 1;
    case 2: case 3: case 4: return 3;
    case 18: return 2;
    default: return 8;
    }
}

inline const std::vector<TTownPlace>& TownPlaces()
{
    static const std::vector<TTownPlace> kPlaces = {
        {u"Quellbach", 1},
        {u"Quellbach Nord", 18},
        {u"Oberquell", 3},
        {u"Mühlental", 4},
        {u"Hotel Quellbach", 12, 5},
        {u"Café am Markt", 12, 3},
        {u"Museum Quellbach", 12, 7},
        {u"Mühle Café", 12, 3},
        {u"Bahnhof Quellbach", 12, 18},
        {u"Hotel zur Post", 12, 5},
    };
    return kPlaces;
}

// The houses of the town's street, "Mühlweg", each far enough from the others to be a house of
// its own.
inline const std::vector<mapwriter::TSearchHouse>& TownHouses()
{
    static const std::vector<mapwriter::TSearchHouse> kHouses = {
        {2, mapwriter::kNoHouseText, 200, 150}, {4, mapwriter::kNoHouseText, 220, 700},
        {13, mapwriter::kNoHouseText, 240, 1250}};
    return kHouses;
}

// Writes the places into map, place i at (20 + 15i, 10 + 12i) of the node tile, the street and
// their index; the hash indexes of the places in the order given, then the street's (empty when
// the index cannot be written). With drawnStreet (a map with links) the town also has
// "Bachgasse", drawn by two links and crossed by "Kirchgasse" at its start and "Schulweg" at its
// end, filed after "Mühlweg". The map still needs its Publish.
inline std::vector<uint32_t> WriteSearchTown(LocationRecordsMap& map,
                                             const std::vector<TTownPlace>& places = TownPlaces(),
                                             bool drawnStreet = false)
{
    std::vector<mapwriter::TSearchPlace> indexed;
    // The localities lie in the town, the points of interest in the records map's country (an
    // odd reference would give them an extent).
    mapwriter::TAdminRecordDesc admin;
    admin.countryId = uint16_t(LocationRecordsMap::kCountryId);
    admin.present[3] = true;
    admin.offsets[3] = map.AddName(u"Quellbach");
    const uint32_t adminOffset = map.AddAdmin(mapwriter::EncodeAdminRecord(admin));
    const uint32_t adminRef = mapwriter::AdminRecordRef(adminOffset);
    for (size_t i = 0; i < places.size(); ++i) {
        const TTownPlace& p = places[i];
        mapwriter::TNodeRecordDesc node;
        node.type = p.type;
        node.x = uint32_t(20 + 15 * i);
        node.y = uint32_t(10 + 12 * i);
        node.names = mapwriter::NameFields({map.AddName(p.name)});
        node.admin = p.type == 12 ? mapwriter::AdminCountryRef(LocationRecordsMap::kCountryId) : adminRef;
        node.hasModifier = true;
        node.modifier = p.category;
        node.hasWiki = node.hasExtra = true;
        node.hasImportance = node.hasContour = true; // the contour field holds no parts
        mapwriter::TNodeLocationDesc record;
        record.kind = p.type;
        record.nodeOffset = map.AddNode(node);
        record.tile = LocationRecordsMap::NodeTile();
        record.compact = true;
        record.hasArea = true;
        record.extraId = i + 1;
        mapwriter::TSearchPlace s;
        s.record = map.AddRecord(mapwriter::EncodeNodeLocation(record));
        s.kind = TownPlaceKind(p.type);
        s.name = p.name;
        // The localities are the places of the country's address search.
        if (p.type != 12)
            s.keys.push_back({57, u".a001"});
        indexed.push_back(s);
    }
    // A street of the town: its name a location string, placed by the address points of its
    // houses. The town's administrative area id, as the records' reading leaves it, is 0: the
    // street is filed under the place key of the streets of area 0.
    {
        mapwriter::TSearchStreet street;
        street.hasArea = true;
        street.name = map.AddLocationString(u"Mühlweg");
        for (const mapwriter::TSearchHouse& house : TownHouses()) {
            mapwriter::TNodeRecordDesc point;
            point.admin = adminOffset; // an address point's admin value is its record's offset
            point.hasWiki = point.hasExtra = true;
            point.hasImportance = point.hasContour = true;
            if (!mapwriter::AddressPointNode(house, point))
                return {};
            street.points.push_back({map.AddNode(point), LocationRecordsMap::NodeTile()});
        }
        mapwriter::TSearchPlace s;
        std::vector<uint8_t> record;
        if (!mapwriter::EncodeSearchStreet(street, record) || !mapwriter::TownStreetsKey(0, s.keys.emplace_back()))
            return {};
        s.record = map.AddRecord(record);
        s.kind = 6;
        s.name = u"Mühlweg";
        indexed.push_back(s);
    }
    if (drawnStreet) {
        const uint32_t bach = map.AddName(u"Bachgasse"), kirch = map.AddName(u"Kirchgasse"),
                       schul = map.AddName(u"Schulweg");
        // Links name their streets by the tile's first administrative record: the town's.
        const std::vector<uint32_t> links = WriteTown(
            map, {{bach, {2, 2}, {1, 1}}, {bach, {0, 0}, {3, 3}}, {kirch, {0, 0}, {0, 0}}, {schul, {1, 1}, {1, 1}}});
        mapwriter::TSearchStreet street;
        street.hasArea = true;
        street.links = {{links[0], LocationRecordsMap::NodeTile()}, {links[1], LocationRecordsMap::NodeTile()}};
        mapwriter::TSearchPlace s;
        std::vector<uint8_t> record;
        if (!mapwriter::EncodeSearchStreet(street, record) || !mapwriter::TownStreetsKey(0, s.keys.emplace_back()))
            return {};
        s.record = map.AddRecord(record);
        s.kind = 6;
        s.name = u"Bachgasse";
        indexed.push_back(s);
    }
    // Node reads take a record's greatest length: a map's tile holds more data after its nodes.
    map.AddNodeBytes(std::vector<uint8_t>(DBReader::kNODE_DATA_RECORD_MAX_LEN, 0));
    mapwriter::TSearchIndex index;
    if (!mapwriter::BuildSearchIndex(indexed, false, index))
        return {};
    map.SetSearchIndex(index);
    return index.hashIndex;
}

} // namespace qortest
