#pragma once
// Stand-in for the routing engine of a route until it lands here: only whether its calculation
// has finished. Its owner replaces the body in this file.

class CRoutingEngine {
public:
    virtual ~CRoutingEngine() = default;
    // True when the calculation has finished successfully.
    virtual bool IsReady() const { return false; }
};
