#pragma once
// Stand-in for the generator of the navigation position log until navigation lands here: it
// never runs. Its owner replaces the bodies in this file.

class GPSLogGenerator {
public:
    static void Stop() {}
};
