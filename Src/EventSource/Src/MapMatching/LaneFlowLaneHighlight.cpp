// The highlighting of the lanes that lead on. Not worked out yet: no arrow is selected, so the
// lanes before the crossing are never worth showing.
#include <EventSource/MapMatching/LaneFlow.h>

namespace esm {
namespace mm {

bool LaneFlow::UpdateNextXingData_LaneHighlight() { return false; }

} // namespace mm
} // namespace esm
