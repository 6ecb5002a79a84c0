#pragma once
// The administrative data of described tiles and the world map's country table. Internal to the
// description writers.
//
// A tile's "admin" lists its administrative records (tile section 5, data type 11), each named
// for the links that lie in it:
//
//   "admin": [ { "name": "centre", "country": 1, "levels": ["Wien", null, "Wien", "Innere Stadt"] } ]
//
// "country" is the 1-based id of the world map's country table; "levels" are the names of levels
// 1..4 (the reverse geocode reads them as state, county, city and district), null or missing for
// an absent level. The names go into the tile's names section in the map's one language (so the
// languages section is written, as for labels); a text used twice is stored once. A link's
// "admin" names a record of its own tile: its administrative part is that record.
//
// The country table is a world map section 2 with "countries": their ISO codes, ids 1..n in order:
//
//   { "id": 2, "countries": ["AUT", "DEU"] }
#include "AreaTiles.h"

#include <QJsonObject>
#include <QJsonValue>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace mapwriter {

// The tile's section 5 and the references (odd, as the reader gives them back) of its named
// records; the level names are appended to names. False with a reason for a record the format
// cannot hold or a description it cannot understand; both empty without "admin".
bool TileAdminSection(const QJsonObject& tile, uint32_t level, const TAreaMapDesc& map, std::vector<uint8_t>& names,
                      std::vector<uint8_t>& admin, std::map<std::string, uint32_t>& refs, std::string& error);

// The level names of a tile's records, for the languages section's bounds.
std::vector<QJsonValue> TileAdminNames(const QJsonObject& tile);

// A section 2 payload from "countries"; false when a code is not three letters.
bool CountriesPayload(const QJsonObject& section, std::vector<uint8_t>& out, std::string& error);

} // namespace mapwriter
