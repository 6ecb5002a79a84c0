// The highlighting of the lanes that lead on: the arrows painted on the car lanes are weighed
// against the geometry of the crossing's out links, and the arrows that best fit the route's out
// link are selected; a default completes a selection the geometry cannot decide.
#include <EventSource/MapMatching/LaneFlow.h>

#include <Platform/Math/Trig.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace esm {
namespace mm {

namespace {

// One arrow value offered by the car lanes.
struct TLaneDirectionCandidate {
    int32 m_direction;
    uint8 m_laneCount;
    // Car-lane indices while collected, then percent of the car lanes.
    float m_spanStart;
    float m_spanEnd;
    float m_score;
    // Fits the route's turn but spans more than twice the route out link's share.
    bool m_wideSpan;
};

// Out links nearer in angle than the threshold are merged; it grows by this much per pass.
constexpr float kMergeStepRad = 0.02f;
constexpr int kMaxMergePasses = 19;
// Out links within this of the first one's angle give no angle to choose by.
constexpr float kSameAngleRad = 0.05f;
// 10 degrees: an arrow this close to the route's turn fits it.
constexpr double kFitRad = 0.17453292519943295;
// The lane term of a span shifts by this many percent per unit of the arrow value.
constexpr float kShiftPerUnit = 5.0f;
// A best candidate scoring below this does not decide alone.
constexpr float kWeakScore = 20.0f;

bool IsNeverShown(int32 d) { return d == -127 || d == -10 || d == 10 || d == 127; }

void SelectEverywhere(datatypes::LanesData& lanes, int32 value)
{
    for (datatypes::SingleLaneData& lane : lanes.m_lanes) {
        for (datatypes::LaneDirection& dir : lane.m_directions) {
            if (dir.m_direction == value)
                dir.m_selected = true;
        }
    }
}

void MergeNearOutLinks(pz::vector<TXingOutLinkInfo>& outLinks, size_t candidates)
{
    float threshold = kMergeStepRad;
    for (int pass = 0; pass < kMaxMergePasses && outLinks.size() > candidates; ++pass) {
        size_t i = 1;
        while (i < outLinks.size()) {
            TXingOutLinkInfo& prev = outLinks[i - 1];
            const TXingOutLinkInfo& cur = outLinks[i];
            if (std::fabs(prev.m_angle - cur.m_angle) < threshold) {
                prev.m_angle = (prev.m_angle + cur.m_angle) * 0.5f;
                prev.m_rangeEnd = cur.m_rangeEnd;
                prev.m_isOnRoute = prev.m_isOnRoute || cur.m_isOnRoute;
                prev.m_laneCount = std::max(prev.m_laneCount, cur.m_laneCount);
                // The merged entry meets its new successor at the same index.
                outLinks.erase(outLinks.begin() + std::ptrdiff_t(i));
            } else {
                ++i;
            }
        }
        threshold += kMergeStepRad;
    }
}

} // namespace

bool LaneFlow::UpdateNextXingData_LaneHighlight()
{
    pz::vector<datatypes::SingleLaneData>& lanes = m_nextXingLanes.m_lanes;
    if (lanes.empty() || (lanes.size() == 1 && lanes.front().m_directions.size() < 2))
        return false;
    // Car lanes are asked once: the answer decides both the give-up and every later step.
    pz::vector<bool> car;
    car.resize(lanes.size());
    for (size_t i = 0; i < lanes.size(); ++i) {
        car[i] = IsCarLane(lanes[i].m_laneTypes);
        if (car[i] && (lanes[i].m_directions.empty() ||
                       lanes[i].m_directions.front().m_direction == datatypes::LD_NoDirection))
            return false;
    }

    for (datatypes::SingleLaneData& lane : lanes) {
        for (datatypes::LaneDirection& dir : lane.m_directions)
            dir.m_selected = false;
    }

    pz::vector<TLaneDirectionCandidate> candidates;
    candidates.reserve(16);
    int carLanes = 0;
    int others = 0;
    for (size_t k = 0; k < lanes.size(); ++k) {
        if (!car[k]) {
            ++others;
            continue;
        }
        // Every car lane has an arrow here.
        ++carLanes;
        const float j = float(int(k) - others);
        for (const datatypes::LaneDirection& dir : lanes[k].m_directions) {
            auto it = std::find_if(candidates.begin(), candidates.end(), [&](const TLaneDirectionCandidate& c) {
                return c.m_direction == dir.m_direction;
            });
            if (it != candidates.end()) {
                ++it->m_laneCount;
                it->m_spanEnd = j + 1.0f;
            } else {
                candidates.push_back({dir.m_direction, 1, j, j + 1.0f, 0.0f, false});
            }
        }
    }
    if (candidates.empty())
        return false;
    if (carLanes > 0) {
        for (TLaneDirectionCandidate& c : candidates) {
            c.m_spanStart = c.m_spanStart * 100.0f / float(carLanes);
            c.m_spanEnd = c.m_spanEnd * 100.0f / float(carLanes);
        }
    }

    MergeNearOutLinks(m_xingOutLinks, candidates.size());

    const float n = float(lanes.size());
    const auto route = std::find_if(m_xingOutLinks.begin(), m_xingOutLinks.end(),
                                    [](const TXingOutLinkInfo& o) { return o.m_isOnRoute; });
    if (route != m_xingOutLinks.end()) {
        const TXingOutLinkInfo& r = *route;
        const float margin = 20.0f / n;
        const float routeShare = r.m_rangeEnd - r.m_rangeStart;
        for (TLaneDirectionCandidate& cand : candidates) {
            const float w = cand.m_spanEnd - cand.m_spanStart;
            float c = 0.0f;
            if (w > kEpsilon) {
                const float shift = kShiftPerUnit * float(cand.m_direction);
                const float overlap = std::min(r.m_rangeEnd + margin, cand.m_spanEnd + shift) -
                                      std::max(r.m_rangeStart - margin, cand.m_spanStart + shift);
                c = (overlap < 0.0f ? 0.0f : 33.0f * overlap) / w;
            }
            const float cWide = 1.5f * c;

            const float x = GetTurnAngleDiff(datatypes::ELaneDirection(cand.m_direction), r.m_angle);
            const float k = pz::Trig<float>::cos(x, pz::Trig<float>::eFast);
            float a, aLinear;
            if (k < 0.0f) {
                a = 0.0f;
                aLinear = 0.0f;
            } else if (k > 1.0f) {
                a = 67.0f;
                aLinear = 50.0f;
            } else {
                a = 67.0f * k * k;
                aLinear = 50.0f * k;
            }

            if (x < kFitRad && w > 2.0f * routeShare)
                cand.m_wideSpan = true;
            // A lane term this strong keeps a middling angle term from sinking the arrow.
            if (c > 32.5f && a > 10.0f && a <= 33.0f && !cand.m_wideSpan)
                a = 33.0f;
            // A clear lane fit with a poor angle fit: the gentler angle weighting, the lanes more.
            if (c > 25.0f && a < 10.0f) {
                a = aLinear;
                c = cWide;
            }
            const float shared = float(std::min(r.m_laneCount, cand.m_laneCount));
            cand.m_score += (shared * 0.3f / float(carLanes) + 0.7f) * a + c;
        }
    }

    const TLaneDirectionCandidate* best = &candidates.front();
    for (const TLaneDirectionCandidate& c : candidates) {
        if (c.m_score > best->m_score)
            best = &c;
    }
    const bool weak = best->m_score < kWeakScore || best->m_wideSpan;

    // Lane i's place across the approach, percent from the left edge.
    const auto position = [n](size_t i) { return (float(i) + 0.5f) * 100.0f / n; };
    const auto nearRoute = [this](float p, float margin) {
        return std::any_of(m_xingOutLinks.begin(), m_xingOutLinks.end(), [&](const TXingOutLinkInfo& o) {
            return o.m_isOnRoute && o.m_rangeStart - margin < p && p < o.m_rangeEnd + margin;
        });
    };

    bool sameAngle = m_xingOutLinks.empty() || candidates.size() <= 1;
    if (!sameAngle) {
        const float first = m_xingOutLinks.front().m_angle;
        sameAngle = std::all_of(m_xingOutLinks.begin(), m_xingOutLinks.end(), [first](const TXingOutLinkInfo& o) {
            return std::fabs(WrapCourseDiff(o.m_angle - first)) <= kSameAngleRad;
        });
    }
    if (sameAngle) {
        // The angles tell the arrows nothing: the lanes under the route's share lead on.
        bool any = false;
        for (size_t i = 0; i < lanes.size(); ++i) {
            if (!nearRoute(position(i), 1.0f))
                continue;
            for (datatypes::LaneDirection& dir : lanes[i].m_directions) {
                dir.m_selected = true;
                any = true;
            }
        }
        if (!any && !weak)
            SelectEverywhere(m_nextXingLanes, best->m_direction);
    } else if (!weak) {
        SelectEverywhere(m_nextXingLanes, best->m_direction);
    } else {
        // A doubtful arrow only where the route's share lies.
        bool any = false;
        for (size_t i = 0; i < lanes.size(); ++i) {
            if (!nearRoute(position(i), 20.0f))
                continue;
            for (datatypes::LaneDirection& dir : lanes[i].m_directions) {
                if (dir.m_direction == best->m_direction) {
                    dir.m_selected = true;
                    any = true;
                }
            }
        }
        if (!any)
            SelectEverywhere(m_nextXingLanes, best->m_direction);
    }

    PostprocessHighlights(m_nextXingLanes);

    for (size_t i = 0; i < lanes.size(); ++i) {
        for (datatypes::LaneDirection& dir : lanes[i].m_directions) {
            if (!car[i] || IsNeverShown(dir.m_direction))
                dir.m_selected = false;
        }
    }
    return true;
}

bool LaneFlow::PostprocessHighlights(datatypes::LanesData& lanes)
{
    if (lanes.HasOnlyStraightDirs()) {
        // Signed 8-bit as the lane indices are kept elsewhere.
        std::int8_t lo = 100, hi = -100;
        for (size_t i = 0; i < lanes.m_lanes.size(); ++i) {
            if (lanes.m_lanes[i].m_directions.front().m_selected) {
                lo = std::min(lo, std::int8_t(i));
                hi = std::max(hi, std::int8_t(i));
            }
        }
        // Straight lanes between two that lead on lead on too.
        if (hi - lo > 1) {
            for (int i = std::max(lo + 1, 0); i < hi; ++i)
                lanes.m_lanes[size_t(i)].m_directions.front().m_selected = true;
        }
    }

    pz::vector<int32> offered;
    int32 closest = -10;
    for (const datatypes::SingleLaneData& lane : lanes.m_lanes) {
        for (const datatypes::LaneDirection& dir : lane.m_directions) {
            if (dir.m_selected)
                return true;
            const int32 d = dir.m_direction;
            if (d != datatypes::LD_NoDirection && std::find(offered.begin(), offered.end(), d) == offered.end())
                offered.push_back(d);
            if (std::abs(d) < std::abs(closest))
                closest = d;
        }
    }
    if (offered.empty())
        return false;
    if (offered.size() == 1) {
        for (datatypes::SingleLaneData& lane : lanes.m_lanes) {
            for (datatypes::LaneDirection& dir : lane.m_directions) {
                if (dir.m_direction != datatypes::LD_NoDirection)
                    dir.m_selected = true;
            }
        }
    } else {
        SelectEverywhere(lanes, closest);
    }
    return true;
}

} // namespace mm
} // namespace esm
