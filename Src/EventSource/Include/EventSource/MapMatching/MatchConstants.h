#pragma once
// The tuning of matching for one transport mode: spline length, route weighting and the windows
// in which a fresh route is not replanned. One fixed set each for cars (also trucks and every
// other mode), bikes and pedestrians.
#include <Platform/Alloc/MemMgr.h>

namespace esm {
namespace mm {

class IMatchConstants : public pzAlloc {
public:
    virtual ~IMatchConstants() = default;
    // Metres of spline the best path and the planned route keep.
    virtual float GetMinSplineLengthM() const = 0;
    // Probability factor of a candidate on the planned route, and penalty of one off it.
    virtual float GetOnRouteMultiplier() const = 0;
    virtual float GetOffRoutePenalty() const = 0;
    virtual float GetNoReplanDistM() const = 0;
    // The near-start window of a freshly loaded route.
    virtual float GetNoReplanAfterStartDistM() const = 0;
    virtual float GetNoReplanAfterStartTimeS() const = 0;
    virtual float GetDefaultSnapDistM() const = 0;
};

class CarMatchConstants final : public IMatchConstants {
public:
    float GetMinSplineLengthM() const override { return 1200.0f; }
    float GetOnRouteMultiplier() const override { return 0.6f; }
    float GetOffRoutePenalty() const override { return 0.75f; }
    float GetNoReplanDistM() const override { return 15.0f; }
    float GetNoReplanAfterStartDistM() const override { return 15.0f; }
    float GetNoReplanAfterStartTimeS() const override { return 5.0f; }
    float GetDefaultSnapDistM() const override { return 50.0f; }
};

class BikeMatchConstants final : public IMatchConstants {
public:
    float GetMinSplineLengthM() const override { return 200.0f; }
    float GetOnRouteMultiplier() const override { return 0.75f; }
    float GetOffRoutePenalty() const override { return 0.5f; }
    float GetNoReplanDistM() const override { return 7.5f; }
    float GetNoReplanAfterStartDistM() const override { return 15.0f; }
    float GetNoReplanAfterStartTimeS() const override { return 5.0f; }
    float GetDefaultSnapDistM() const override { return 10.0f; }
};

class PedestrianMatchConstants final : public IMatchConstants {
public:
    float GetMinSplineLengthM() const override { return 200.0f; }
    float GetOnRouteMultiplier() const override { return 0.75f; }
    float GetOffRoutePenalty() const override { return 0.25f; }
    float GetNoReplanDistM() const override { return 25.0f; }
    float GetNoReplanAfterStartDistM() const override { return 15.0f; }
    float GetNoReplanAfterStartTimeS() const override { return 5.0f; }
    float GetDefaultSnapDistM() const override { return 0.0f; }
};

} // namespace mm
} // namespace esm
