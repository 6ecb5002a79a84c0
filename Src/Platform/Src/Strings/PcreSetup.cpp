#include <Platform/Strings/PcreSetup.h>

namespace pz {

// Nothing to route until regular expressions are built.
void PcreInit() {}
void PcreExit() {}

} // namespace pz
