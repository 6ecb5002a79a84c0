#pragma once
// The SDK's push notification service and its topic subscriptions, reached through Feature keys.
#include <API/Shared.h>

namespace qor {

class IPushNotificationService : public ISdkOwner {
public:
    virtual ~IPushNotificationService() = default;
};

class ITopicNotificationService : public ISdkOwner {
public:
    virtual ~ITopicNotificationService() = default;
};

} // namespace qor
