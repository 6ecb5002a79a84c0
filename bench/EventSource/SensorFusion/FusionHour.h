#pragma once
// One hour of the fusion simulator's 100 Hz drive for the fusion benchmarks: sixty one-minute
// drives back to back, each starting where the previous one stopped, with their fixes.
#include <support/FusionTrajectory.h>

#include <vector>

namespace qorbench {
namespace fusionhour {

struct Sample {
    double t;
    float f[3], w[3];
    float speed; // the simulator's true speed
};

struct Fix {
    double t, lat, lon;
    float accuracy, speed, course;
};

struct Hour {
    std::vector<Sample> samples;
    std::vector<Fix> fixes;
};

// The drives take the configuration's device mount and noise; seeds 1 to 60.
inline Hour MakeHour(qortest::FusionTrajectoryConfig c)
{
    Hour h;
    for (int drive = 0; drive < 60; ++drive) {
        c.seed = 1 + drive;
        const qortest::FusionTrajectory t(c);
        const double offset = drive * qortest::FusionTrajectory::kDuration;
        for (const auto& s : t.Imu()) {
            if (drive > 0 && s.time == 0)
                continue;
            h.samples.push_back({offset + s.time, {s.force[0], s.force[1], s.force[2]},
                                 {s.rate[0], s.rate[1], s.rate[2]}, float(t.Truth(s.time).speed)});
        }
        for (const auto& f : t.Fixes())
            if (!(drive > 0 && f.time == 0))
                h.fixes.push_back({offset + f.time, f.latitude, f.longitude, f.accuracy, f.speed, f.course});
        const auto end = t.Truth(qortest::FusionTrajectory::kDuration);
        c.startLatitude = end.latitude;
        c.startLongitude = end.longitude;
        c.startCourse = end.course;
    }
    return h;
}

} // namespace fusionhour
} // namespace qorbench
