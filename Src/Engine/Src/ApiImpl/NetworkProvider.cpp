/*
 * Keeps one network provider handle behind m_Sync and forwards calls to the provider it refers to.
 * Get copies the handle under the lock and the forwarding methods work on that copy, so the
 * provider is called with the lock free and may call back into Set or Get. getLockedPointer fills
 * a local shared pointer that lives until the call has returned.
 */
#include <Engine/ApiImpl/NetworkProvider.h>

#include <memory>
#include <utility>

namespace qorImpl {

void NetworkProvider::Set(const qor::Listener<qor::INetworkProvider>& provider)
{
    pz::ThreadSyncLock lock(m_Sync);
    m_Provider = provider;
}

qor::Listener<qor::INetworkProvider> NetworkProvider::Get() const
{
    pz::ThreadSyncLock lock(m_Sync);
    return m_Provider;
}

bool NetworkProvider::IsHeld() const { return Get().getRawPointer() != nullptr; }

void NetworkProvider::SetListener(qor::INetworkListener* listener) const
{
    const qor::Listener<qor::INetworkProvider> handle = Get();
    std::shared_ptr<qor::INetworkProvider> hold;
    if (qor::INetworkProvider* provider = handle.getLockedPointer(hold))
        provider->setListener(listener);
}

void NetworkProvider::Release()
{
    // Declared outside the block so that the old handle is destroyed after the lock is given up.
    // The swap leaves m_Provider empty, so a second Release takes an empty handle.
    qor::Listener<qor::INetworkProvider> handle;
    {
        pz::ThreadSyncLock lock(m_Sync);
        std::swap(handle, m_Provider);
    }
    std::shared_ptr<qor::INetworkProvider> hold;
    qor::INetworkProvider* provider = handle.getLockedPointer(hold);
    if (provider && hold)
        provider->setListener(nullptr);
}

int NetworkProvider::Connect() const
{
    const qor::Listener<qor::INetworkProvider> handle = Get();
    std::shared_ptr<qor::INetworkProvider> hold;
    qor::INetworkProvider* provider = handle.getLockedPointer(hold);
    return provider ? provider->connect() : kNoProvider;
}

void NetworkProvider::ConnectionError(const char* host) const
{
    const qor::Listener<qor::INetworkProvider> handle = Get();
    std::shared_ptr<qor::INetworkProvider> hold;
    if (qor::INetworkProvider* provider = handle.getLockedPointer(hold))
        provider->connectionError(qor::String(host ? host : ""));
}

pz::StringA NetworkProvider::GetPublicIp() const
{
    const qor::Listener<qor::INetworkProvider> handle = Get();
    std::shared_ptr<qor::INetworkProvider> hold;
    qor::INetworkProvider* provider = handle.getLockedPointer(hold);
    if (!provider)
        return pz::StringA();
    const qor::String ip = provider->getPublicIp();
    // The text belongs to ip, so its characters are copied into the result before ip goes out of
    // scope.
    const qor::IString* text = ip.getConst();
    if (!text || !text->GetData())
        return pz::StringA();
    return pz::StringA(text->GetData(), static_cast<uint32>(text->GetLength()));
}

} // namespace qorImpl
