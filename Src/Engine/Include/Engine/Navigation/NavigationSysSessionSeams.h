#pragma once
// Stand-in bodies of the navigation members the navigation sessions call, until navigation lands
// here: nothing is followed, so no waypoint is left to skip and nothing is announced. Inline, so
// that the navigation system's table stays with every user and the API layer links nothing
// above it. Drop this file (and its include) when the real bodies land.

inline bool CNavigationSys::SkipNextWaypoint() { return false; }
inline void CNavigationSys::ResetTurnAnnounced() {}
inline void CNavigationSys::UserRoadblocksOnRouteUpdated() {}
