#pragma once
// The SDK's map details service as the API sees it.
// The SDK owns it for its whole life; the operations join with their subsystem, in slot order.
#include <API/Shared.h>

namespace qor {

class IMapDetails : public ISdkOwner {
public:
    virtual ~IMapDetails() = default;
};

} // namespace qor
