#pragma once
// routino's text output, the peer of the route benchmarks.
#include <RoadNet/Network.h>

#include <cstdio>
#include <string>

namespace qorbench {

// One routino-router run for a car between two points (engine units) over the database in dir,
// with options ("--quickest", "--shortest" and any preferences), each line of its text output
// handed to onLine; false when it does not start or fails.
template <class F>
bool RoutinoText(const std::string& dir, const std::string& options, const roadnet::TPoint& a, const roadnet::TPoint& b,
                 F onLine)
{
    char points[160];
    std::snprintf(points, sizeof points, " --lat1=%.7f --lon1=%.7f --lat2=%.7f --lon2=%.7f", double(a.second) / 3.2e6,
                  double(a.first) / 3.2e6, double(b.second) / 3.2e6, double(b.first) / 3.2e6);
    const std::string command = "routino-router --dir=" + dir +
                                " --profile=motorcar --quiet --output-text --output-stdout " + options + points +
                                " 2>/dev/null";
    FILE* f = ::popen(command.c_str(), "r");
    if (!f)
        return false;
    char line[512];
    while (std::fgets(line, sizeof line, f))
        onLine(static_cast<const char*>(line));
    return ::pclose(f) == 0;
}

// The lines of routino's turn-by-turn text (neither comments nor blank) for its quickest route
// between two points: one a waypoint or junction; -1 when it gives none.
inline long RoutinoTextLines(const std::string& dir, const roadnet::TPoint& a, const roadnet::TPoint& b)
{
    long lines = 0;
    const bool ran =
        RoutinoText(dir, "--quickest", a, b, [&](const char* line) { lines += line[0] != '#' && line[0] != '\n'; });
    return ran && lines > 0 ? lines : -1;
}

} // namespace qorbench
