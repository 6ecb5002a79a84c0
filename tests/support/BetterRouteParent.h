#pragma once
// A ready route over three described links whose middle link (high word 5, low word 0x1234) is
// passed backwards with a turn cost of 300 s: the parent of a better-route search, and the
// source of header links.
#include "support/DescribedRouteSys.h"

#include <string>

namespace qortest {

inline pz::shared_ptr<DescribedRouteSys> BetterRouteParent()
{
    std::string text = RouteText(ThreeLinks());
    const std::string second = "L 4294967298 class=5";
    const size_t at = text.find(second);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos)
        text.replace(at, second.size(), "L 21474841140 class=5 inv cost=300");
    pz::shared_ptr<DescribedRouteSys> route = pz::make_shared<DescribedRouteSys>();
    EXPECT_TRUE(route && route->Describe(text));
    return route;
}

} // namespace qortest
