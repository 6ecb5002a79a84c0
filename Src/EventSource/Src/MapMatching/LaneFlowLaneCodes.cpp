// Predicates on the map's lane codes used by the lane flow tracker.
#include <EventSource/MapMatching/LaneFlow.h>

namespace esm {
namespace mm {

bool LaneFlow::CanFlowThrough(const pz::vector<uint16>& a, const pz::vector<uint16>& b)
{
    if (a.size() < 2 || a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Bits 0..13 are arrows; bit 14 only marks a word that holds them.
        if ((a[i] & b[i] & 0x3FFF) == 0)
            return false;
    }
    return true;
}

} // namespace mm
} // namespace esm
