#pragma once
// The SDK's weather service as the API sees it.
// The SDK owns it for its whole life; the operations join with their subsystem, in slot order.
#include <API/Shared.h>

namespace qor {
namespace weather {

class IService : public ISdkOwner {
public:
    virtual ~IService() = default;
};

} // namespace weather
} // namespace qor
