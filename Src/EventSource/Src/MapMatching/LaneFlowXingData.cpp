// The data of the next crossing. Its out links and lanes are not computed yet: the crossing
// reports no data, so the lanes before it stay empty.
#include <EventSource/MapMatching/LaneFlow.h>

namespace esm {
namespace mm {

bool LaneFlow::UpdateNextXingData() { return false; }

} // namespace mm
} // namespace esm
