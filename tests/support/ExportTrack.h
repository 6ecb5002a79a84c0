#pragma once
// A synthetic trip for the exporters' oracles, seeds and benchmark: a record list for the
// recording writer tool with positions whose every value changes from point to point.
#include <cstdio>
#include <string>

namespace qortest {

// Latitude, longitude, altitude, speed and accuracies of point i of the synthetic trip.
struct TrackPoint {
    long m_time;
    double m_lat, m_lon, m_alt, m_speed, m_hacc, m_vacc;
};

inline TrackPoint SyntheticTrackPoint(int i)
{
    return TrackPoint{1704164645000L + 1000L * i, 48.1 + 0.00031 * i, 11.5 + 0.00047 * i - 0.0000003 * i * i,
                      500.0 + (i % 37) * 1.25, 5.0 + (i % 11) * 0.5, 3.0 + (i % 7) * 0.75, 4.0 + (i % 5)};
}

// The list of a recording of count such positions.
inline std::string SyntheticTrackList(int count, const char* name = "trip")
{
    std::string list = std::string("name ") + name + "\nmin-duration 0\ntype 1 Position\n";
    list.reserve(list.size() + 110u * static_cast<unsigned>(count));
    char line[200];
    for (int i = 0; i < count; ++i) {
        const TrackPoint p = SyntheticTrackPoint(i);
        std::snprintf(line, sizeof line, "fix %ld %.9f %.9f %.3f 90 %.3f %.3f %.3f 1 2 3\n", p.m_time, p.m_lat, p.m_lon,
                      p.m_alt, p.m_speed, p.m_hacc, p.m_vacc);
        list += line;
    }
    return list;
}

} // namespace qortest
