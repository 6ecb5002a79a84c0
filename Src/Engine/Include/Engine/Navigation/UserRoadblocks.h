#pragma once
// The roadblocks a user set, as the link evaluators of a route's searches ask them. The route's
// routing traffic session (Engine/Navigation/RouteSysTraffic.h) implements it over the user
// roadblocks of the routing-and-navigation service.

class IUserRoadblocks {
public:
    virtual ~IUserRoadblocks() = default;
    // A roadblock covers the directed link for the transport mode (0 car ... 3 bicycle).
    virtual bool IsUserRoadblock(unsigned linkWord, unsigned tileId, bool dir, unsigned transportMode) = 0;
    // The cost of a roadblock link: seconds, or metres when shortest; entering from outside one,
    // else going on inside one.
    virtual unsigned GetRoadblockPenalty(bool shortest, bool entering) = 0;
};
