#pragma once
// The route selection's candidates and their order, apart so that the order can be measured alone.
#include <Engine/Navigation/RouteSys.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>

namespace qorImpl {
namespace infotool {

// A route under the cursor.
struct TSelRoute {
    pz::shared_ptr<CRouteSys> route; // may be empty
    int distance = 0;
    int detail = 0;
    pz::Vec2<int> nearest;
};

// Map units: a route nearer than reach is under the cursor; two within tolerance tie.
struct TRouteReach {
    int reach = 0;
    int tolerance = 0;
};
// 2 mm and 0.5 mm on the screen, in 32nds of a scaled pixel; wts only when valid.
TRouteReach RouteReach(float pixelsPerMM, bool wtsValid, float wts);
// Within tolerance the route ordered later first, else the nearer.
bool RouteBefore(const TSelRoute& a, const TSelRoute& b, int tolerance);
// Orders candidates by RouteBefore, never reaching outside them.
void OrderRoutes(pz::vector<TSelRoute>& candidates, int tolerance);

} // namespace infotool
} // namespace qorImpl
