// The published lane record of the lane flow tracker. Until the lanes to take are highlighted a
// built record is never worth showing.
#include <EventSource/MapMatching/LaneFlow.h>

namespace esm {
namespace mm {

bool LaneFlow::BuildLaneInfo(datatypes::LanesData& data)
{
    data.m_lanes = m_nextXingLanes.m_lanes;
    data.m_separatorOnLeft = m_nextXingLanes.m_separatorOnLeft;
    data.m_displayable = false;
    return true;
}

bool LaneFlow::LaneInfoChanged(const datatypes::LanesData& data) { return !m_laneInfo || !(*m_laneInfo == data); }

pz::shared_ptr<datatypes::LanesData> LaneFlow::GetLaneInfo() { return m_laneInfo; }

} // namespace mm
} // namespace esm
