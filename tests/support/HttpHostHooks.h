#pragma once
// A host for the HTTP tests: hands out one libcurl share as the SDK does (kept by weak reference,
// a new one once it is gone or invalid), answers the TLS switch and the authorization line the
// test sets, and records what the engine tells it.
#include "support/HostHooks.h"
#include <Platform/Internet/CurlShareData.h>
#include <Platform/Utils/Platform.h>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace qortest {

class HttpHostHooks : public TimerHostHooks {
public:
    pz::StringA DefHttpAuthorization() const override { return pz::StringA(m_Authorization.c_str()); }
    bool IsSslDisabled() const override { return m_bSslDisabled; }
    pz::StringA GetPublicIp() const override { return pz::StringA("192.0.2.7"); }
    int GetNetworkType() const override { return 1; }
    void AppException(const char* title, const char* text) const override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Exceptions.push_back(std::string(title) + "\n" + text);
    }
    pz::shared_ptr<pz::CurlShareData> GetCurlShareData() override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        pz::shared_ptr<pz::CurlShareData> share = m_Share.lock();
        if (!share || !share->IsValid()) {
            share = pz::CurlShareData::Produce();
            if (share && !share->InitData())
                share.reset();
            m_Share = share;
            ++m_nSharesMade;
        }
        return share;
    }
    void SSLNeedCacertBundleResource() override { ++m_nBundleNeeded; }
    int GetProxyInfo(pz::StringABase& proxy, unsigned int& port) override
    {
        proxy = m_Proxy.c_str();
        port = m_nProxyPort;
        return m_nProxyKind;
    }

    // Lets go of the share it hands out (its weak hold keeps the share's block on the platform's
    // heap): for a host that outlives the platform it ran on.
    void ForgetShare()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Share.reset();
    }

    std::vector<std::string> Exceptions() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Exceptions;
    }

    std::string m_Authorization;
    bool m_bSslDisabled = false;
    int m_nProxyKind = 0; // as GetProxyInfo answers: 0 none, 2 HTTP, 3 HTTPS, others SOCKS5
    std::string m_Proxy;
    unsigned int m_nProxyPort = 0;
    std::atomic<int> m_nBundleNeeded{0};
    std::atomic<int> m_nSharesMade{0};

private:
    mutable std::mutex m_Mutex;
    mutable std::vector<std::string> m_Exceptions;
    pz::weak_ptr<pz::CurlShareData> m_Share;
};

// Installs the hooks on the running platform for the scope.
class ScopedHttpHost {
public:
    ScopedHttpHost() { pz::Platform::RegisterExtFunct(&m_Hooks); }
    ~ScopedHttpHost()
    {
        if (pz::Platform::GetPlatformDataPtr())
            pz::Platform::RegisterExtFunct(nullptr);
    }
    HttpHostHooks* operator->() { return &m_Hooks; }
    HttpHostHooks& Get() { return m_Hooks; }

private:
    HttpHostHooks m_Hooks;
};

} // namespace qortest
