// The controller as the HTTP pool's request monitor: the host key of a request, the busy mark of
// a Retry-After, the API results of the online services' statuses, the fail-over to another URL
// after a network error and the handling of a rejected token.
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/SDK/OnlineServicesController.h>
#include <Platform/Internet/HttpEngineHeader.h>
#include <Platform/IO/Log.h>

#include <cstring>

#include "OnlineServicesLocks.h"

namespace online_services_detail {

// A rejected services-list token: the next list after this delay.
constexpr uint32 kRejectedTokenRefreshMs = 5000;

// API results of the statuses of the online services.
constexpr int32 kResultBusy = -38;
constexpr int32 kResultNotOurRefusal = -7;
constexpr int32 kResultTokenRejected = -15;

// A token rejection is posted and not yet run; one in the process at most.
std::atomic<bool> g_TokenRejectionPending{false};

// Held by a posted rejection: clears the pending mark once, when the rejection has run or when its
// shot is dropped unrun (a stopped timer deletes its shots), so that a later 403 posts again.
class CTokenRejectionPendingMark {
public:
    CTokenRejectionPendingMark() = default;
    CTokenRejectionPendingMark(const CTokenRejectionPendingMark&) = delete;
    CTokenRejectionPendingMark& operator=(const CTokenRejectionPendingMark&) = delete;
    ~CTokenRejectionPendingMark() { Clear(); }
    void Clear()
    {
        if (m_bHeld.exchange(false))
            g_TokenRejectionPending.store(false);
    }

private:
    std::atomic<bool> m_bHeld{true};
};

// The service of a request type (its top byte); 0 for the types below it, which carry none.
uint32 ServiceOfType(uint32 requestType) { return requestType >> 24; }

// Sets or clears the busy mark of the SDK's controller, whichever it is when the shot runs.
void PostBusyMark(uint32 delayMs, pz::TServicesIDs id, bool set)
{
    pz::EmulTimer::SingleShot(delayMs,
                              pz::EmulTimer::TSingleShotProc(pz::procedure<void>([id, set]() {
                                                                 if (COnlineServicesController* c =
                                                                         qorImpl::SDK::GetOnlineServices())
                                                                     c->SetServiceRestriction(
                                                                         id, COnlineServicesController::kBusy, set);
                                                             }),
                                                             nullptr),
                              nullptr, __FILE__, __LINE__);
}

} // namespace online_services_detail

using namespace online_services_detail;

uint32 COnlineServicesController::RetryAfterMs(const char* text)
{
    if (!text)
        return 0;
    while (*text == ' ' || *text == '\t')
        ++text;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (!digit(text[0]) && !(text[0] == '.' && digit(text[1])))
        return 0;
    // Whole milliseconds on the decimal digits themselves: a binary double would turn 1.0005 into
    // 1000.4999... and round it the wrong way. Far delays saturate.
    constexpr uint64 kMax = 0xFFFFFFFFull;
    uint64 ms = 0;
    for (; digit(*text); ++text)
        ms = ms > kMax ? ms : ms * 10 + static_cast<uint64>(*text - '0') * 1000;
    if (*text == '.') {
        ++text;
        for (uint64 scale = 100; scale > 0 && digit(*text); scale /= 10, ++text)
            ms += static_cast<uint64>(*text - '0') * scale;
        if (*text >= '5' && *text <= '9')
            ++ms;
    }
    return static_cast<uint32>(ms > kMax ? kMax : ms);
}

pz::StringA COnlineServicesController::GetHostName(const char* url)
{
    if (!url)
        return pz::StringA();
    // A relayed URL keeps the relayed host behind the relay.
    const pz::StringA& relay = m_endpoints.m_relayUrl;
    const bool relayed = !relay.IsEmpty() && std::strncmp(url, relay.GetString(), relay.GetLength()) == 0;
    return pz::HTTPConnectionPool::GetHostName(url, false, relayed ? 1 : 0);
}

void COnlineServicesController::RequestHeaderComplete(const char* host, uint32 requestType,
                                                      const pz::HttpEngineHeader& header)
{
    (void)host;
    if (header.GetStatusCode() != 429)
        return;
    const uint32 delayMs = RetryAfterMs(header.GetFieldValue(pz::StringA("RETRY-AFTER")).GetString());
    const uint32 service = ServiceOfType(requestType);
    // The table has rows of 32 words: ids above (the external services) get no mark.
    if (delayMs == 0 || service == 0 || service >= 32)
        return;
    const pz::TServicesIDs id = static_cast<pz::TServicesIDs>(service);
    PostBusyMark(0, id, true);
    PostBusyMark(delayMs, id, false);
}

pz::StringA COnlineServicesController::RequestComplete(const char* host, int32& result, uint32 requestType,
                                                       uint32 httpStatus, bool noElapsedTime)
{
    const uint32 service = ServiceOfType(requestType);
    const pz::TServicesIDs id = static_cast<pz::TServicesIDs>(service);
    pz::StringA retryBase;
    if (service != 0 && !IsExternalService(service)) {
        if (result == 0) {
            switch (httpStatus) {
            case 429:
                result = kResultBusy;
                break;
            case 503:
                result = pz::eHttpNoConnection;
                break;
            case 403:
                // The servers of the online services add the elapsed-time field: a refusal
                // without it came from something else on the way, such as a proxy.
                if (noElapsedTime) {
                    result = kResultNotOurRefusal;
                    break;
                }
                result = kResultTokenRejected;
                if (!g_TokenRejectionPending.exchange(true)) {
                    // A shot that is not taken, or never runs, drops the mark with its procedure.
                    const pz::shared_ptr<CTokenRejectionPendingMark> mark =
                        pz::make_shared<CTokenRejectionPendingMark>();
                    if (!mark) {
                        g_TokenRejectionPending.store(false);
                        break;
                    }
                    const pz::procedure<void> reject([mark]() {
                        if (COnlineServicesController* c = qorImpl::SDK::GetOnlineServices())
                            c->OnApiTokenRejected();
                        mark->Clear();
                    });
                    pz::EmulTimer::SingleShot(0, pz::EmulTimer::TSingleShotProc(reject, nullptr), nullptr, __FILE__,
                                              __LINE__);
                }
                break;
            default:
                if (service != pz::eServicesList) {
                    bool unsettled;
                    {
                        TSharedLock lock(m_lock);
                        unsettled = m_tokenAcceptance == 0;
                    }
                    if (unsettled) {
                        TExclusiveLock lock(m_lock);
                        if (m_tokenAcceptance == 0)
                            m_tokenAcceptance = 1;
                    }
                }
                break;
            }
        }
        if (pz::HTTPConnectionPool::IsNetworkError(result)) {
            InvalidateServiceURL(host, id);
            // A base that reduces to the failed host again (a custom URL, or one with a path or
            // a trailing slash, which the invalidation never drops) would send the request to
            // that host once more, and again after each failure: such a request ends here.
            if (const pz::shared_ptr<const pz::StringA> next = GetServiceURL(id, false))
                if (host && GetHostName(next->GetString()).Compare(host) != 0)
                    retryBase = *next;
        }
    }
    if (pz::HTTPConnectionPool::IsConnectionError(result) && m_networkProvider.IsHeld())
        m_networkProvider.ConnectionError(pz::HTTPConnectionPool::GetHostName(host, false, 0).GetString());
    return retryBase;
}

void COnlineServicesController::OnApiTokenRejected()
{
    // The token itself never goes into the log.
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
        .LogA("<%s><%s> API token rejected", "SDK", PZ_FUNC_NAME);
    int32 source;
    {
        TExclusiveLock lock(m_lock);
        source = m_tokenSource;
        if (source == 1)
            m_tokenAcceptance = 2;
    }
    if (source == 1) {
        DelayedRefreshServicesList(kRejectedTokenRefreshMs);
    } else if (source == 2) {
        OffboardRelay().OnAPITokenRejected();
        SetApiToken(nullptr);
    }
}
