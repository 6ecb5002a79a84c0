#pragma once
// The information tool's choice of the road under a tap: two rules, each a callback of the
// nearest-link walk (GetNearestLinkForInfoTool, which writes the road's candidate point and
// distance into m_Candidate and m_CandidateDistance before each call). The first pass finds the
// nearest road; the second, run by the tool when it wants one, looks for a road that continues
// the first's almost straight through its point, and lets it replace the chosen road.
#include <DataProvider/LinkDataProvider.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Types.h>

namespace dp {

class CInfoToolRoadChoice {
public:
    using CLinkData = CLinkDataProvider::CLinkTile::CLinkData;
    // No distance yet: every real candidate is nearer.
    static constexpr uint32 kNoDistance = 0xFFFFFFFFu;
    // |sin| at N up to this (about 20 degrees off a straight line through T, N and C).
    static constexpr double kMaxContinuationSine = 0.342;

    // Where the walk puts the current road's candidate point C and distance d.
    pz::Vec2<int> m_Candidate{0, 0};
    uint32 m_CandidateDistance = kNoDistance;

    // First pass: the road becomes the chosen one when d is below the best so far.
    void NearestRoad(const CLinkData& road);

    // Starts the second pass: tap is T in the tool's plane, limit L; N is the first pass's point.
    void BeginContinuation(const pz::Vec2<int>& tap, uint32 limit);
    // Second pass: skipped when T or C is N, when C lies beyond L (half the distance T-C,
    // rounded), or when the angle at N is more than about 20 degrees off straight; else the road
    // becomes the chosen one when d is below this pass's best.
    void ContinuingRoad(const CLinkData& road);

    // The chosen road (null: none), from whichever pass chose last.
    const CLinkData* GetRoad() const { return m_pRoad; }
    // Each pass's best point and distance ((0, 0) and kNoDistance until it takes a road).
    const pz::Vec2<int>& GetNearestPoint() const { return m_NearestPoint; }
    uint32 GetNearestDistance() const { return m_NearestDistance; }
    const pz::Vec2<int>& GetContinuationPoint() const { return m_ContinuationPoint; }
    uint32 GetContinuationDistance() const { return m_ContinuationDistance; }

private:
    const CLinkData* m_pRoad = nullptr;
    pz::Vec2<int> m_NearestPoint{0, 0};
    uint32 m_NearestDistance = kNoDistance;
    pz::Vec2<int> m_Tap{0, 0};
    uint32 m_Limit = 0;
    pz::Vec2<int> m_ContinuationPoint{0, 0};
    uint32 m_ContinuationDistance = kNoDistance;
};

} // namespace dp
