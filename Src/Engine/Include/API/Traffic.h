#pragma once
// The SDK's traffic object as the API sees it.
// The SDK owns it for its whole life; the operations join with their subsystem, in slot order.
#include <API/Shared.h>

namespace qor {

class ITraffic : public ISdkOwner {
public:
    virtual ~ITraffic() = default;
};

} // namespace qor
