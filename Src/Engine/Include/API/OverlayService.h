#pragma once
// The SDK's overlay service as the API sees it.
// The SDK owns it for its whole life; the operations join with their subsystem, in slot order.
#include <API/Shared.h>

namespace qor {

class IOverlayService : public ISdkOwner {
public:
    virtual ~IOverlayService() = default;
};

} // namespace qor
