#pragma once
// A link's box in an SQLite R*Tree of (id, minLat, maxLat, minLon, maxLon), from its points as
// latitude, longitude pairs in degrees: the peers of the map data handler's benchmarks.
#include <sqlite3.h>

#include <algorithm>
#include <vector>

namespace qorbench {

// Runs the prepared "INSERT INTO box VALUES (?, ?, ?, ?, ?)" for the row and resets it.
inline void InsertLinkBox(sqlite3_stmt* box, sqlite3_int64 row, const std::vector<double>& p)
{
    double minLat = p[0], maxLat = p[0], minLon = p[1], maxLon = p[1];
    for (size_t k = 0; k < p.size(); k += 2) {
        minLat = std::min(minLat, p[k]);
        maxLat = std::max(maxLat, p[k]);
        minLon = std::min(minLon, p[k + 1]);
        maxLon = std::max(maxLon, p[k + 1]);
    }
    sqlite3_bind_int64(box, 1, row);
    sqlite3_bind_double(box, 2, minLat);
    sqlite3_bind_double(box, 3, maxLat);
    sqlite3_bind_double(box, 4, minLon);
    sqlite3_bind_double(box, 5, maxLon);
    sqlite3_step(box);
    sqlite3_reset(box);
}

} // namespace qorbench
