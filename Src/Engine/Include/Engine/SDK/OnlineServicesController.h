#pragma once
// Stand-in for the online services controller until it lands here: offline, no network known, no
// proxy, no authorization. Its owner replaces the bodies in this file.
#include <Platform/Strings/String.h>

class COnlineServicesController {
public:
    virtual ~COnlineServicesController() = default;
    // The type of the current network: 0 WiFi, 1 mobile, other values unknown.
    virtual int GetNetworkType() const { return -1; }
    // The value of the authorization header that online requests carry.
    virtual pz::StringA GetAppAuthorization() const { return pz::StringA(); }
    virtual bool IsSslDisabled() const { return false; }
    virtual pz::StringA GetPublicIp() const { return pz::StringA(); }
    // 0 without a proxy; otherwise host and port are filled and the proxy kind returned.
    virtual int GetProxyInfo(pz::StringABase& host, unsigned int& port) { return (void)host, (void)port, 0; }
};
