#pragma once
// The engine's holder of the application's network provider: the handle, replaced on the API
// thread and read from any thread (a transfer asks the public address), and the calls the online
// services make on the provider, each on the provider the handle yields at that moment.
#include <API/NetworkProvider.h>
#include <Platform/Strings/String.h>
#include <Platform/Threads/ThreadSync.h>

namespace qorImpl {

class NetworkProvider {
public:
    // The result of Connect when the handle yields no provider.
    static constexpr int kNoProvider = -13;

    void Set(const qor::Listener<qor::INetworkProvider>& provider);
    qor::Listener<qor::INetworkProvider> Get() const;
    // True while the handle yields a provider (a plain pointer, or a weak one still alive).
    bool IsHeld() const;

    // Hands the listener to the provider (null detaches); nothing without a provider.
    void SetListener(qor::INetworkListener* listener) const;
    // Drops the handle; a provider held through a reference that still lives is told to drop
    // its listener first. A plain pointer is not called: the host may have freed it already, and
    // a host that keeps one beyond the listener detaches it itself.
    void Release();
    // The provider's answer to a connection request; kNoProvider without one.
    int Connect() const;
    void ConnectionError(const char* host) const;
    // The provider's public address in UTF-8; empty without a provider.
    pz::StringA GetPublicIp() const;

private:
    mutable pz::ThreadSync m_Sync; // guards the handle only: the provider is called outside it
    qor::Listener<qor::INetworkProvider> m_Provider;
};

} // namespace qorImpl
