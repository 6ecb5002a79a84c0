#pragma once
// Stand-in for the playback data source of the event sources until it lands here: only the
// bounds of its speed multiplier, which the navigation's simulation reports. Its owner replaces
// this file.

namespace esm {
namespace datasource {

class IPlaybackDataSource {
public:
    // The accepted range of the playback speed, both ends allowed.
    static double GetPlaybackMinSpeedMultiplier() { return 0.001; }
    static double GetPlaybackMaxSpeedMultiplier() { return 10.0; }
};

} // namespace datasource
} // namespace esm
