#pragma once
// The application's view of the network, asked by the online services.
#include <API/NetworkListener.h>
#include <API/String.h>

namespace qor {

class INetworkProvider {
public:
    virtual ~INetworkProvider() = default;
    // The listener to tell about connections; null detaches the one given before.
    virtual void setListener(INetworkListener* listener) = 0;
    // Asks for a connection: 0 when the outcome will come through the listener, else an error.
    virtual int connect() = 0;
    // Asks to leave the network; the engine does not call it so far.
    virtual int disconnect() { return 0; }
    virtual void connectionError(const String& error) { (void)error; }
    // The device's public address; a placeholder when the application does not know it.
    virtual String getPublicIp() { return String("XX.XX.XX.XX"); }
};

} // namespace qor
