#pragma once
// The SDK's projection service as the API sees it.
// The SDK owns it for its whole life; the operations join with their subsystem, in slot order.
#include <API/Shared.h>

namespace qor {

class IProjectionService : public ISdkOwner {
public:
    virtual ~IProjectionService() = default;
};

} // namespace qor
