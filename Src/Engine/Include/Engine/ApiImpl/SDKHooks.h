#pragma once
// What the SDK gives the foundation: its host hooks over the host's timer and the SDK's online
// services, and its log hook over the host's API call logger. Both resolve the host's listener at
// every call, so a host object that is gone is simply no longer called.
#include <API/ApiCallLogger.h>
#include <API/Listener.h>
#include <API/TimerService.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Internet/CurlShareData.h>
#include <Platform/IO/Log.h>
#include <Platform/Threads/ThreadSync.h>
#include <Platform/Utils/ExternalFunctions.h>

namespace sdk_internal {

class CExternalFunctions : public pz::ExternalFunctions, public qor::ITimerListener, public pzAlloc {
public:
    explicit CExternalFunctions(qor::Listener<qor::ITimerService> timerService);
    // Tells the host's timer to forget the tick receiver.
    ~CExternalFunctions() override;
    CExternalFunctions(const CExternalFunctions&) = delete;
    CExternalFunctions& operator=(const CExternalFunctions&) = delete;

    // The live position time when the device provider has one; else 0 with positionOnly, else
    // the system clock.
    pz::Time GetCurrentUTC(bool positionOnly) override;
    bool LowMemory() override { return false; }
    pz::TLanguageCode GetInterfaceLanguage() const override;
    void PauseExecution() override {}
    void ResumeExecution() override {}
    pz::StringA DefHttpAuthorization() const override;
    bool IsSslDisabled() const override;
    pz::StringA GetPublicIp() const override;
    // 1 WiFi, 2 mobile, 0 unknown.
    int GetNetworkType() const override;
    void AppException(const char* name, const char* text) const override;
    // One share for every caller while it lives and stays valid.
    pz::shared_ptr<pz::CurlShareData> GetCurlShareData() override;
    void MaxRAMAllocThresholdHit(unsigned long size) override;
    void RAMAllocHit(const char* name, unsigned int line, unsigned long size) override;
    // False, without asking the host, while a main timer is registered already.
    bool StartExternalTimer(unsigned int ms, pz::MultiTimer* timer) override;
    void StopExternalTimer(pz::MultiTimer* timer) override;
    bool IsExternalTimerAvailable() override;
    int GetProxyInfo(pz::StringABase& host, unsigned int& port) override;
    void Release() override;

    // The host's tick: with a registered main timer this thread becomes the API thread and the
    // main timer runs; then the SDK's per-tick work.
    void onTimer() override;
    // The main timer that asked for host ticks, or null.
    pz::MultiTimer* GetRegisteredMainTimer() const { return m_pMainTimer; }

    // TLS needs the CA certificate bundle: the resource updater asks for it with every check.
    void SSLNeedCacertBundleResource() override;

private:
    qor::Listener<qor::ITimerService> m_TimerService;
    pz::MultiTimer* m_pMainTimer = nullptr;
    pz::weak_ptr<pz::CurlShareData> m_CurlShare;
    pz::ThreadSync m_Sync;
};

class CLogHook : public pz::LogInterface {
public:
    explicit CLogHook(qor::Listener<qor::IApiCallLogger> logger) : m_Logger(std::move(logger)) {}

    void Log(int level, char* text, unsigned int length) override;
    // 6 (silence) without a live logger.
    int GetLogLevel() const override;
    bool UseSystemLog() const override;
    bool InsertTimePrefixInSystemLogging() const override { return false; }

private:
    qor::Listener<qor::IApiCallLogger> m_Logger;
};

} // namespace sdk_internal
