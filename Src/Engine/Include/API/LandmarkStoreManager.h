#pragma once
// The SDK's landmark store manager as the API sees it.
// The SDK owns it for its whole life; the operations join with their subsystem, in slot order.
#include <API/Shared.h>

namespace qor {

class ILandmarkStoreManager : public ISdkOwner {
public:
    virtual ~ILandmarkStoreManager() = default;
};

} // namespace qor
