#pragma once
// Stand-in for the navigation system's snapshot of one processed position until navigation lands
// here: only the two facts the navigation instruction reads of it. Its owner grows this file.
struct TNavigationInfo {
    // No route is followed yet.
    bool m_bWaitingForRoute = true;
    // Positions are missing or have no fix.
    bool m_bWaitingForPosition = false;
};
