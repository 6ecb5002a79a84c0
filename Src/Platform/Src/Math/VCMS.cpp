#include <Platform/Math/VCMS.h>

namespace pz {

// No kernels yet: nothing to fill.
void VCMSInitFunctions() {}

} // namespace pz
