#pragma once
// The host hooks: services the host side (the SDK) supplies to the foundation. Registered with
// Platform::RegisterExtFunct after start-up; may be called on any engine thread.
#include <Platform/DateTime/Time.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Strings/LanguageCode.h>
#include <Platform/Strings/String.h>

namespace pz {

class MultiTimer;
class CurlShareData;

class ExternalFunctions {
public:
    virtual ~ExternalFunctions() = default;
    virtual Time GetCurrentUTC(bool) = 0;
    // Asked after a refused allocation and a heap trim: true when memory was released and the
    // allocation is to be tried again.
    virtual bool LowMemory() = 0;
    virtual TLanguageCode GetInterfaceLanguage() const = 0;
    virtual void PauseExecution() = 0;
    virtual void ResumeExecution() = 0;
    virtual StringA DefHttpAuthorization() const = 0;
    virtual bool IsSslDisabled() const { return false; }
    virtual StringA GetPublicIp() const { return StringA(); }
    // 1 WiFi, 2 mobile, anything else unknown.
    virtual int GetNetworkType() const { return 0; }
    virtual void AppException(const char*, const char*) const {}
    virtual void RegisterThread(unsigned long) {}
    virtual void UnregisterThread(unsigned long) {}
    virtual shared_ptr<CurlShareData> GetCurlShareData() = 0;
    virtual void MaxRAMAllocThresholdHit(unsigned long) {}
    virtual void RAMAllocHit(const char*, unsigned int, unsigned long) {}
    virtual bool StartExternalTimer(unsigned int ms, MultiTimer* timer) = 0;
    virtual void StopExternalTimer(MultiTimer* timer) = 0;
    virtual bool IsExternalTimerAvailable() = 0;
    // 0 no proxy; otherwise host and port are filled: 2 HTTP, 3 HTTPS, other values SOCKS5.
    virtual int GetProxyInfo(StringABase&, unsigned int&) { return 0; }
    virtual void SSLNeedCacertBundleResource() {}
    // Called once by the platform shut-down before it forgets the hooks.
    virtual void Release() {}
};

} // namespace pz
