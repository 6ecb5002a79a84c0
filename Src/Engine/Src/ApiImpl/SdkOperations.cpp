// The SDK object's own operations.
#include <API/List.h>
#include <API/Sdk.h>

namespace qor {

// No SDK produces the list of detector engine types, so the handle stays empty and the factory's
// result is the last API result.
List<adas::NNEngineType> ISdk::GetAvailableDetectorsEngineTypes() { return List<adas::NNEngineType>(); }

} // namespace qor
