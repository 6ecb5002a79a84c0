// The map's lane codes as lane records: lane types from the flag nibble, arrows from the figure
// word, separators from the marking code, and how well an arrow fits a turn angle.
#include <EventSource/MapMatching/LaneFlow.h>

#include <algorithm>

namespace esm {
namespace mm {

namespace {

// Arrow values of figure word bits 0..11.
constexpr datatypes::ELaneDirection kArrowOfBit[12] = {
    datatypes::ELaneDirection(0),  datatypes::ELaneDirection(1),   datatypes::ELaneDirection(2),
    datatypes::ELaneDirection(3),  datatypes::ELaneDirection(4),   datatypes::ELaneDirection(-1),
    datatypes::ELaneDirection(-2), datatypes::ELaneDirection(-3),  datatypes::ELaneDirection(-4),
    datatypes::ELaneDirection(10), datatypes::ELaneDirection(-10), datatypes::ELaneDirection(127)};

// Separators of marking codes 0..13.
constexpr int32 kSeparatorOfCode[14] = {0, 2, 5, 4, 6, 7, 1, 8, 9, 10, 11, 3, 12, 13};

// Turn-angle windows in degrees of the arrows -4..4; every other arrow is straight on.
constexpr double kWindowLow[9] = {-180, -160, -100, -25, -10, 10, 45, 120, 140};
constexpr double kWindowHigh[9] = {-140, -120, -45, -10, 10, 25, 100, 160, 180};
constexpr double kDefaultLow = -10, kDefaultHigh = 10;
constexpr double kRadPerDeg = 0.017453292519943295;

} // namespace

pz::vector<datatypes::ELaneType> LaneFlow::GetLaneTypes(uint8 flags)
{
    if (flags == 0)
        return {datatypes::ELaneType(0)};
    pz::vector<datatypes::ELaneType> types;
    for (int bit = 0; bit < 4; ++bit) {
        if (flags & (1u << bit))
            types.push_back(datatypes::ELaneType(bit + 1));
    }
    if (types.empty())
        types.push_back(datatypes::LT_Unknown);
    return types;
}

pz::vector<datatypes::LaneDirection> LaneFlow::GetLaneDirections(uint16 figure)
{
    pz::vector<datatypes::LaneDirection> dirs;
    for (int bit = 0; bit < 12; ++bit) {
        if (figure & (1u << bit))
            dirs.push_back(datatypes::LaneDirection(kArrowOfBit[bit], false));
    }
    // Bits 12..15 are no arrows.
    if (dirs.empty())
        dirs.push_back(datatypes::LaneDirection(datatypes::LD_NoDirection, false));
    return dirs;
}

datatypes::ELaneSeparator LaneFlow::GetLaneSeparator(uint16 code)
{
    return code < 14 ? datatypes::ELaneSeparator(kSeparatorOfCode[code]) : datatypes::LS_Invalid;
}

float LaneFlow::GetTurnAngleDiff(datatypes::ELaneDirection direction, float angle)
{
    const int index = int(direction) + 4;
    const bool windowed = index >= 0 && index <= 8;
    const double low = (windowed ? kWindowLow[index] : kDefaultLow) * kRadPerDeg;
    const double high = (windowed ? kWindowHigh[index] : kDefaultHigh) * kRadPerDeg;
    double d;
    if (angle < low)
        d = low - angle;
    else if (angle > high)
        d = angle - high;
    else
        return 0.0f;
    return std::max(-kPiF, std::min(kPiF, float(3.0 * d)));
}

bool LaneFlow::IsSingleLaneRoad(uint8 roadType)
{
    return roadType == 5 || roadType == 6 || roadType == 7 || roadType == 13 || roadType == 24;
}

bool LaneFlow::IsCarLane(uint8 flags) { return (flags & 0x0C) == 0; }

bool LaneFlow::IsCarLane(const pz::vector<datatypes::ELaneType>& types)
{
    // Read unsigned, the unknown type -1 is no car lane.
    return std::any_of(types.begin(), types.end(), [](datatypes::ELaneType t) { return uint32(t) <= 2; });
}

} // namespace mm
} // namespace esm
