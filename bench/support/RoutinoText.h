#pragma once
// routino's turn-by-turn text, the peer of the route instruction benchmarks.
#include <RoadNet/Network.h>

#include <cstdio>
#include <string>

namespace qorbench {

// The lines of routino's turn-by-turn text (neither comments nor blank) for its quickest car
// route between two points (engine units) over the database in dir: one a waypoint or junction;
// -1 when it gives none.
inline long RoutinoTextLines(const std::string& dir, const roadnet::TPoint& a, const roadnet::TPoint& b)
{
    char command[640];
    std::snprintf(command, sizeof command,
                  "routino-router --dir=%s --profile=motorcar --quickest --quiet --output-text --output-stdout "
                  "--lat1=%.7f --lon1=%.7f --lat2=%.7f --lon2=%.7f 2>/dev/null",
                  dir.c_str(), double(a.second) / 3.2e6, double(a.first) / 3.2e6, double(b.second) / 3.2e6,
                  double(b.first) / 3.2e6);
    FILE* f = ::popen(command, "r");
    if (!f)
        return -1;
    long lines = 0;
    char line[512];
    while (std::fgets(line, sizeof line, f))
        lines += line[0] != '#' && line[0] != '\n';
    return ::pclose(f) == 0 && lines > 0 ? lines : -1;
}

} // namespace qorbench
