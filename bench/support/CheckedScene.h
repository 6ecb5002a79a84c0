#pragma once
// Benchmark programs that cast the same rays through one scene on both sides: the scene is made
// once the platform is up, the two sides' answers compared before anything is timed (a program
// whose sides disagree ends with 1), and the scene goes before the platform stops.
#include "support/BenchMain.h"

#include <cstdio>
#include <cstdlib>

namespace qorbench {

// scene is the program's pointer to its S; same() compares the sides over it (printing what they
// found), registerAll() registers the benchmarks. shortRuns as in RunWithPlatform.
template <class S, class Same, class Register>
int RunOverCheckedScene(int argc, char** argv, const char* peer, const char* ours, S*& scene, Same same,
                        Register registerAll, bool shortRuns)
{
    return RunWithPlatform(
        argc, argv, peer, ours,
        [&] {
            scene = new S;
            if (!same()) {
                std::fprintf(stderr, "the two sides disagree\n");
                std::exit(1);
            }
            registerAll();
        },
        shortRuns,
        [&] {
            delete scene;
            scene = nullptr;
        });
}

} // namespace qorbench
