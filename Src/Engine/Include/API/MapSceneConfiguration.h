#pragma once
// The SDK's map scene configuration as the API sees it.
// The SDK owns it for its whole life; the operations join with their subsystem, in slot order.
#include <API/Shared.h>

namespace qor {

class IMapSceneConfiguration : public ISdkOwner {
public:
    virtual ~IMapSceneConfiguration() = default;
};

} // namespace qor
