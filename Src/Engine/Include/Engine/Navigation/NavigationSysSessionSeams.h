#pragma once
// Stand-in bodies of the route-following members the navigation sessions call, until route
// following lands here: no waypoint is skipped, and a roadblock change and a recalculated route
// ask for nothing. Drop this file (and its include) when the real bodies land.

inline bool CNavigationSys::SkipNextWaypoint() { return false; }
inline void CNavigationSys::UserRoadblocksOnRouteUpdated() {}
inline void CNavigationSys::NavigationRouteUpdated() {}
