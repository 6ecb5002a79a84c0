// The lanes before the next crossing: one placeholder per lane of the lane link, then each given
// its types, arrows and separator from the link's lane codes.
#include <EventSource/MapMatching/LaneFlow.h>

namespace esm {
namespace mm {

bool LaneFlow::UpdateNextXingData_LaneCount()
{
    m_nextXingLanes = datatypes::LanesData();
    if (!m_laneLink)
        return false;
    const size_t n = (m_laneLinkForward ? m_laneLink->m_laneTypesFwd : m_laneLink->m_laneTypesBwd).size();
    datatypes::SingleLaneData placeholder;
    placeholder.m_laneTypes = GetLaneTypes(0);
    placeholder.m_directions = GetLaneDirections(0);
    placeholder.m_separator = datatypes::LS_None;
    m_nextXingLanes.m_lanes.assign(n, placeholder);
    return n != 0;
}

bool LaneFlow::UpdateNextXingData_LaneDir()
{
    pz::vector<datatypes::SingleLaneData>& lanes = m_nextXingLanes.m_lanes;
    if (lanes.empty() || m_xingOutLinks.empty())
        return false;
    pz::vector<uint8> types;
    pz::vector<uint16> arrows, marks;
    bool driveOnLeft = false;
    if (m_laneLink) {
        driveOnLeft = m_laneLink->m_driveOnLeft;
        types = m_laneLinkForward ? m_laneLink->m_laneTypesFwd : m_laneLink->m_laneTypesBwd;
        arrows = m_laneLinkForward ? m_laneLink->m_laneArrowsFwd : m_laneLink->m_laneArrowsBwd;
        marks = m_laneLinkForward ? m_laneLink->m_laneMarksFwd : m_laneLink->m_laneMarksBwd;
    }
    // Lists that do not describe the same lanes describe none.
    if (marks.size() != arrows.size() || marks.size() != types.size()) {
        m_nextXingLanes = datatypes::LanesData();
        return false;
    }
    if (types.empty())
        return lanes.size() > 1;

    size_t i = 0;
    for (; i < arrows.size() && i < lanes.size(); ++i) {
        datatypes::SingleLaneData& lane = lanes[i];
        lane.m_laneTypes = GetLaneTypes(types[i]);
        lane.m_directions = GetLaneDirections(arrows[i]);
        if (!driveOnLeft)
            // The marking on a lane's left; an unmarked lane beside another has the plain line.
            lane.m_separator = marks[i] != 0 ? GetLaneSeparator(marks[i])
                                             : (i == 0 ? datatypes::LS_None : GetLaneSeparator(1));
        else
            // In left-hand traffic a lane's marking lies on its right: the left of the next lane.
            lane.m_separator = i == 0 ? datatypes::LS_None : GetLaneSeparator(marks[i - 1]);
    }
    return i == arrows.size();
}

} // namespace mm
} // namespace esm
