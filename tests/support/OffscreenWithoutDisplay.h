#pragma once
// For the mains of Qt test programs: without a display and without a chosen platform, Qt's
// offscreen platform, so that listing the tests at build time and a run outside xvfb-run work.
#include <cstdlib>

namespace qortest {

inline void OffscreenWithoutDisplay()
{
    const char* display = std::getenv("DISPLAY");
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if ((!display || !*display) && (!platform || !*platform))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

} // namespace qortest
