#pragma once
// The application's view of the network, asked by the online services.
#include <API/String.h>

namespace qor {

class INetworkProvider {
public:
    virtual ~INetworkProvider() = default;
    virtual void connectionError(const String& error) { (void)error; }
    // The device's public address; a placeholder when the application does not know it.
    virtual String getPublicIp() { return String("XX.XX.XX.XX"); }
};

} // namespace qor
