#pragma once
// The application's listener of the online services: connection state, content available for
// download, the worldwide road-map support and the application's API token. The engine calls it
// through its relay (qorImpl::OffboardListener), mostly on the API thread.
#include <API/List.h>

namespace qor {

// A content item whose version has expired (made by the content store).
class ExpiredContent;

// The groups of online services whose state and permissions the application sees.
enum EServiceGroupType : int {
    EMapDataService = 0,
    ETrafficService = 1,
    EOnlineSearchService = 2,
    EContentService = 3,
};

class IOffboardListener {
public:
    // Why the worldwide road-map support went off; the relay passes the value on unchanged.
    enum EReason : int { NeedMoreDiskSpace = 0, ExpiredSDK = 1 };
    // The local road map against the versions the map service offers (also the content store's
    // update state of a content type); passed on unchanged.
    enum EStatus : int { OldData = 0, ExpiredData = 1, UpToDate = 2 };

    virtual ~IOffboardListener() = default;
    virtual void onConnectionStatusUpdated(bool connected) = 0;
    virtual void onConnectionStatusUpdated(EServiceGroupType group, bool connected) { (void)group, (void)connected; }
    virtual void onTopicNotificationsStatusUpdated(bool) {}
    virtual void onWorldwideRoadMapSupportDisabled(EReason reason) = 0;
    virtual void onWorldwideRoadMapSupportEnabled() {}
    virtual void onWorldwideRoadMapSupportStatus(EStatus status) = 0;
    virtual void onAvailableContentUpdate(int contentType, EStatus status) { (void)contentType, (void)status; }
    virtual void onExpiredContent(int contentType, const List<ExpiredContent>& items) { (void)contentType, (void)items; }
    virtual void onResourcesReadyToDeploy() {}
    virtual bool isResourcesUpdateAllowed() { return true; }
    virtual void onOnlineCacheSizeChange(int) {}
    virtual void onWorldwideRoadMapVersionUpdated() {}
    virtual void onWorldwideRoadMapUnsupportedCapabilities() {}
    virtual void onApiTokenRejected() {}
    virtual void onApiTokenUpdated() {}
    virtual void onLoginStatusUpdated(bool) {}
};

} // namespace qor
