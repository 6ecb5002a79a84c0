#include <Platform/STL/shared_ptr.h>
#include <Platform/Utils/Platform.h>

namespace pz {

bool _ref_platform_alive()
{
    return Platform::GetPlatformDataPtr() != nullptr;
}

} // namespace pz
