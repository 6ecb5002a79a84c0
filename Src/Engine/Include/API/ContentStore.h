#pragma once
// The SDK's content store as the API sees it.
// The SDK owns it for its whole life; the operations join with their subsystem, in slot order.
#include <API/Shared.h>

namespace qor {

class IContentStore : public ISdkOwner {
public:
    virtual ~IContentStore() = default;
};

} // namespace qor
