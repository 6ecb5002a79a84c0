#pragma once
// Transfer statistics of a group of online services as the API sees them.
// The SDK owns it for its whole life; the operations join with their subsystem, in slot order.
#include <API/Shared.h>

namespace qor {

class ITransferStatistics : public ISdkOwner {
public:
    virtual ~ITransferStatistics() = default;
};

} // namespace qor
