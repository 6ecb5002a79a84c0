#pragma once
// The routing-and-navigation service as the API sees it: the SDK's one service answers both
// interfaces and stays the SDK's. Their operations come with navigation.
#include <API/Shared.h>

namespace qor {

class IRoutingService : public ISdkOwner {
public:
    virtual ~IRoutingService() = default;
};

class INavigationService : public ISdkOwner {
public:
    virtual ~INavigationService() = default;
};

} // namespace qor
