// The published lane record of the lane flow tracker: built from the lanes before the crossing,
// shown only near the crossing when the selection tells the driver something.
#include <EventSource/MapMatching/LaneFlow.h>

namespace esm {
namespace mm {

namespace {

// Lanes are worth showing only this near the crossing (metres).
constexpr float kDisplayDistM = 250.0f;

// Some arrow is left unselected (a record without arrows has none left) and none says the map
// gives no arrow.
bool SelectionTellsSomething(const datatypes::LanesData& lanes)
{
    bool unselected = false;
    for (const datatypes::SingleLaneData& lane : lanes.m_lanes) {
        for (const datatypes::LaneDirection& dir : lane.m_directions) {
            if (dir.m_direction == datatypes::LD_NoDirection)
                return false;
            unselected = unselected || !dir.m_selected;
        }
    }
    return unselected;
}

} // namespace

bool LaneFlow::BuildLaneInfo(datatypes::LanesData& data)
{
    data.m_lanes = m_nextXingLanes.m_lanes;
    data.m_separatorOnLeft = m_nextXingLanes.m_separatorOnLeft;
    data.m_displayable = m_nextXingDist <= kDisplayDistM && m_nextXingLanes.m_lanes.size() >= 2 && data.IsValid() &&
                         SelectionTellsSomething(data);
    return true;
}

bool LaneFlow::LaneInfoChanged(const datatypes::LanesData& data) { return !m_laneInfo || !(*m_laneInfo == data); }

pz::shared_ptr<datatypes::LanesData> LaneFlow::GetLaneInfo() { return m_laneInfo; }

} // namespace mm
} // namespace esm
