#pragma once
// The roadblocks a user set on a live route, as the link evaluators of its searches ask them.
// The route's traffic session implements it; for now only what the evaluators ask.

class IUserRoadblocks {
public:
    virtual ~IUserRoadblocks() = default;
    // A roadblock covers the directed link for the transport mode (0 car ... 3 bicycle).
    virtual bool IsUserRoadblock(unsigned linkWord, unsigned tileId, bool dir, unsigned transportMode) = 0;
    // The cost of a roadblock link: seconds, or metres when shortest; entering from outside one,
    // else going on inside one.
    virtual unsigned GetRoadblockPenalty(bool shortest, bool entering) = 0;
};
