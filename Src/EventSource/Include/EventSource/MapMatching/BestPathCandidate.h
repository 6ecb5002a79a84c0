#pragma once
// The most likely road ahead when no planned route is loaded: from the matched link a path along
// the straightest, most important successor links until it reaches 350 m ahead of the vehicle,
// trimmed behind it and smoothed into a spline.
#include <EventSource/MapMatching/Candidate.h>
#include <EventSource/MapMatching/MatchState.h>

namespace esm {
namespace mm {

class MapDataHandler;

class BestPathCandidate : public Candidate {
public:
    // The path is managed once per this much raw movement (metres).
    static constexpr float kManageDistM = 17.5f;
    // The path is extended while its end is nearer than this, by at most this much per call.
    static constexpr float kAheadM = 350.0f;
    // The path's part behind the vehicle is kept to this length.
    static constexpr float kTrimM = 100.0f;
    // Farther than this from either end of the path the path is given up.
    static constexpr float kGiveUpM = 10000.0f;

    BestPathCandidate() = default;

    void SetMapDataHandler(MapDataHandler* handler) { m_mapDataHandler = handler; }
    // Stored clamped to [175, 3500] and [50, 1000]; the management keeps its fixed lengths.
    void SetMinLength(float minLength, float minLength2);

    // Per raw position: not enabled clears a path (true); a matched link on the path manages it,
    // any other link seeds it again.
    bool UpdateBestPath(const RawState& raw, const MatchState& match, bool enabled, float splineLength);
    // Appends the matched link in the matched direction, then manages the path at once.
    bool CreateBestPath(const RawState& raw, const MatchState& match, float splineLength);
    // Extends, trims and smooths the path; false when nothing is done (under 17.5 m of movement
    // without force, no path) or the path is given up.
    bool ManageBestPath(const RawState& raw, const MatchState& match, float splineLength, bool force);
    // The smoothing spline of the path (the base smooths otherwise).
    bool Smooth(bool force) override;
    bool AlreadyExists(uint64 linkId) const;

    MapDataHandler* m_mapDataHandler = nullptr;
    float m_minLength = 350.0f;
    float m_minLength2 = 100.0f;
    TLatLon m_lastManagePos{3.141592653589793, 0.0};

private:
    // Appends links at the path's end while it is near; true when the path changed.
    bool Extend(const RawState& raw, float& dEnd);
    // Cuts the path's runs behind the vehicle; true when a cut was made.
    bool Trim(const RawState& raw, uint64 matchedLinkId, float& dStart);
};

} // namespace mm
} // namespace esm
