#pragma once
// What the application's network provider tells the online services: a connection made (with
// the network's type and proxies) or lost. The provider may call from any thread.
#include <API/String.h>

namespace qor {

class INetworkListener {
public:
    enum ENetworkType : int {
        ENT_WiFi = 0,
        ENT_Mobile = 1,
    };

    // A proxy of the connection; type 0 none, 1 HTTP, 2 SOCKS, 3 HTTPS.
    struct ProxyDetails {
        ProxyDetails() = default;
        ProxyDetails(int proxyType, const String& proxyHost, int proxyPort)
            : type(proxyType), host(proxyHost), port(proxyPort)
        {
        }
        int type = 0;
        String host;
        int port = 0;
    };

    virtual ~INetworkListener() = default;
    // result 0: connected on a network of the type, through the proxies given.
    virtual void onConnectFinished(int result, ENetworkType type, const ProxyDetails& https,
                                   const ProxyDetails& http) = 0;
    virtual void onNetworkFailed(int reason) = 0;
    virtual void onMobileCountryCodeChanged(int code) = 0;
};

} // namespace qor
