#pragma once
// Stand-in for the push notification service of the notifications layer until it lands here: it
// is made and owned by the SDK and answers nothing yet. Its owner replaces the body in this file.
#include <API/PushNotificationService.h>
#include <Platform/Alloc/MemMgr.h>

namespace qorImpl {

class CPushNotificationService : public qor::IPushNotificationService,
                                 public qor::ITopicNotificationService,
                                 public pzAlloc {
public:
    CPushNotificationService() = default;
};

} // namespace qorImpl
