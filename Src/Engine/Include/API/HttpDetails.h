#pragma once
// The details of the SDK's HTTP requests as the API sees them.
// The SDK owns it for its whole life; the operations join with their subsystem, in slot order.
#include <API/Shared.h>

namespace qor {

class IHttpDetails : public ISdkOwner {
public:
    virtual ~IHttpDetails() = default;
};

} // namespace qor
