#pragma once
// The SDK's timezone service as the API sees it.
// The SDK owns it for its whole life; the operations join with their subsystem, in slot order.
#include <API/Shared.h>

namespace qor {

class ITimezoneService : public ISdkOwner {
public:
    virtual ~ITimezoneService() = default;
};

} // namespace qor
