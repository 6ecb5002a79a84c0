// The services-list exchange: the request, the reply's header and body on the transfer thread,
// the fallback steps after a failure, and the completion that applies the list on the API thread.
#include <Engine/ApiImpl/OffboardDataTransferStatistics.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/SDK/OnlineServicesController.h>
#include <Platform/Internet/HttpEngineHeader.h>
#include <Platform/Internet/HttpLogRedaction.h>
#include <Platform/IO/Log.h>
#include <Platform/Serialization/StructDecoder.h>
#include <Platform/Serialization/StructEncoder.h>
#include <Platform/Strings/Base64.h>
#include <Platform/Utils/AppVariant.h>

#include "OnlineServicesLocks.h"

namespace online_services_exchange_detail {

// A failure that no fallback step can help is retried after this delay, as is step 2.
constexpr uint32 kRetryDelayMs = 5000;

struct TRetry {
    uint32 m_nStep;
    uint32 m_nDelayMs;
};

// The fallback step after a failed request and the delay of its retry:
//
//   -42, -24, -1:  0 -> 1 at once;  1 -> 3 at once (-42, -1, no custom URL), else 1 -> 2;
//                  3 -> 4 at once;  4 -> 2;  2 -> 2          (2: every 5 s)
//   any other:     0, every 5 s
TRetry NextFallbackStep(int32 result, uint32 step, bool customUrl)
{
    if (result != pz::eHttpTlsConnectError && result != pz::eHttpNoConnection && result != pz::eHttpGeneralError)
        return {0, kRetryDelayMs};
    switch (step) {
    case 0:
        return {1, 0};
    case 1:
        if (result != pz::eHttpNoConnection && !customUrl)
            return {3, 0};
        return {2, kRetryDelayMs};
    case 3:
        return {4, 0};
    default:
        return {2, kRetryDelayMs};
    }
}

// What the completion step applies: a copy taken on the transfer thread, where the record is
// written, so that a later reply cannot change it under the API thread.
struct TDecodedList : public pzAlloc {
    pz::map<uint32, COnlineServicesController::TService> m_services;
    pz::StringA m_strToken;
};

// The value of a response field as a log line may show it: secrets and queries left out.
pz::StringA LoggableHeaderValue(const pz::StringA& name, const pz::StringA& value)
{
    pz::StringA line(name);
    line += ": ";
    const uint32 prefix = line.GetLength();
    line += value.GetString();
    const pz::StringA shown = pz::HttpLogRedactHeaders(line.GetString(), line.GetLength());
    if (shown.GetLength() < prefix)
        return pz::StringA(pz::kHttpRedactedValue);
    return pz::StringA(shown.GetString() + prefix);
}

} // namespace online_services_exchange_detail

using namespace online_services_detail;
using namespace online_services_exchange_detail;

pz::StringA COnlineServicesController::GetServicesListUrl() const
{
    TSharedLock lock(m_lock);
    return m_endpoints.m_servicesUrl;
}

COnlineServicesController::TDecoder* COnlineServicesController::ServicesListRecord() const
{
    if (!m_servicesListDecoder)
        return nullptr;
    // The decoder holds the record for its whole life.
    return static_cast<TDecoder*>(m_servicesListDecoder->get_struct_ptr().get());
}

void COnlineServicesController::RequestServicesList()
{
    if (m_connectionState.load() != Connected)
        return;
    pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "E")
        .LogA("<%s><%s> Request services list", "SDK", PZ_FUNC_NAME);
    const pz::shared_ptr<pz::BinMem> body = pz::make_shared<pz::BinMem>(0);
    if (!body)
        return;
    {
        pz::StructEncoder encoder(body);
        if (!encoder.begin() || !encoder.encode(1, pz::TAppVariant::GetCompatibleAppVariant()) || !encoder.end())
            return;
    }
    pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance();
    if (!pool)
        return;
    // One services-list request at a time: the one before is stopped before the record is touched.
    pool->Cancel(kServicesListRequestType, false, 0, true, true);
    m_servicesListRequest.fetch_add(1);
    SetConnectionState(RequestingServicesList);

    const uint32 step = m_fallbackStep.load();
    const bool relay = step == 3 || step == 4;
    if (TDecoder* record = ServicesListRecord()) {
        record->m_bUseRelayUrls = relay;
        record->m_strRelayBase = m_endpoints.m_relayUrl;
    }
    pz::StringA url;
    {
        TSharedLock lock(m_lock);
        url = m_customServicesListUrl;
    }
    if (url.IsEmpty()) {
        if (relay) {
            url = m_endpoints.m_relayUrl;
            url += pz::HTTPConnectionPool::GetHostName(GetServicesListUrl().GetString(), true, 0).GetString();
        } else {
            url = GetServicesListUrl();
        }
    }
    url += "/services_list";
    const pz::shared_ptr<qorImpl::TOffboardDataTransferStatistics> statistics = qorImpl::SDK::GetTransferStatistics();
    // Set before the request goes: its completion may come before MakeRequest returns.
    m_servicesListInFlight.store(true);
    if (!pool->MakeRequest(url, pz::HTTPConnectionPool::TPostStreamData(body), pz::SafeHttpEngineObserver(this),
                           kServicesListRequestType, 0, false, statistics.get(), 0, 0, false)) {
        m_servicesListInFlight.store(false);
        SetConnectionState(Connected);
    }
}

void COnlineServicesController::HttpHeaderReceived(const pz::HttpEngineHeader& header)
{
    if (m_servicesListDecoder)
        m_servicesListDecoder->reset();
    m_servicesListComplete = false;
    const uint32 status = static_cast<uint32>(header.GetStatusCode());
    m_servicesListStatus = status;
    const char* function = PZ_FUNC_NAME;
    if (status == 200 || status == 304) {
        const pz::StringA tag = header.GetFieldValue(pz::StringA("ETAG"));
        if (tag.IsEmpty())
            return;
        pz::StringA line("If-None-Match: \"");
        line += tag.GetString();
        line += "\"";
        pz::ThreadSyncLock lock(m_ifNoneMatchLock);
        m_ifNoneMatch = line;
        return;
    }
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
        .LogA("<%s><%s> HTTP error: %u", "SDK", function, static_cast<unsigned>(status));
    for (uint32 i = 0; i < header.GetCount(); ++i) {
        const pz::StringA name = header.GetParamName(i);
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
            .LogA("<%s><%s> Response header: %s : %s", "SDK", function, name.GetString(),
                  LoggableHeaderValue(name, header.GetParamValue(i)).GetString());
    }
}

int32 COnlineServicesController::HttpDataReceived(const signed char* data, uint32 count)
{
    const char* function = PZ_FUNC_NAME;
    if (m_servicesListStatus != 200) {
        pz::StringA dump;
        pz::base64::Encode(dump, reinterpret_cast<const uint8*>(data), count);
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
            .LogA("<%s><%s> Services list dump: %s", "SDK", function, dump.GetString());
        return 0;
    }
    if (!m_servicesListDecoder)
        return pz::eHttpNoMemory;
    // The decoder resumes across chunks: a chunk may end anywhere inside a record.
    pz::BinMem in(const_cast<signed char*>(data), count, false);
    const pz::DecStat decoded = m_servicesListDecoder->decode_all(in);
    if (decoded == pz::eFailed) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
            .LogA("<%s><%s> Error decoding services list response", "SDK", function);
        return pz::eHttpInvalidInput;
    }
    if (count > 0)
        m_servicesListComplete = decoded == pz::eDone;
    return 0;
}

void COnlineServicesController::HttpRequestCompleted(int32 result)
{
    // The last call of the request: once it has returned, the controller may go without a cancel.
    struct TLeave {
        std::atomic<bool>& m_flag;
        ~TLeave() { m_flag.store(false); }
    } leave{m_servicesListInFlight};
    // Whoever cancelled the request decides what follows.
    if (result == pz::eHttpCancelled)
        return;
    const uint32 status = m_servicesListStatus;
    if (result == 0 && status == 200 && !m_servicesListComplete) {
        // Empty or cut short (a close-delimited body ends cleanly): applying it would replace the
        // table by what arrived, or by the list before, as if it were the whole list.
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
            .LogA("<%s><%s> Error decoding services list response", "SDK", PZ_FUNC_NAME);
        result = pz::eHttpInvalidInput;
    }
    if (result == 0 && (status == 200 || status == 304)) {
        pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "E")
            .LogA("<%s><%s> Services list finished", "SDK", PZ_FUNC_NAME);
        const pz::shared_ptr<TDecodedList> list = pz::make_shared<TDecodedList>();
        if (list) {
            // A 304 brings no body: the record still holds the list decoded last.
            if (const TDecoder* record = ServicesListRecord()) {
                list->m_services = record->m_services;
                list->m_strToken = record->m_strToken;
            }
            const uint32 request = m_servicesListRequest.load();
            const bool posted = pz::EmulTimer::SingleShot(
                0,
                pz::EmulTimer::TSingleShotProc(pz::procedure<void>([this, list, request]() {
                                                   ApplyServicesList(list->m_services, list->m_strToken, request);
                                               }),
                                               static_cast<const void*>(this)),
                nullptr, __FILE__, __LINE__);
            if (posted)
                return;
        }
        result = pz::eHttpNoMemory;
    }
    // Any other status is a failure even where the transfer itself succeeded: its body is no
    // list, and applying the last one would report a connection that has none.
    bool customUrl;
    {
        TSharedLock lock(m_lock);
        customUrl = !m_customServicesListUrl.IsEmpty();
    }
    const TRetry retry = NextFallbackStep(result, m_fallbackStep.load(), customUrl);
    RetryServicesList(retry.m_nStep, retry.m_nDelayMs);
}

void COnlineServicesController::RetryServicesList(uint32 step, uint32 delayMs)
{
    // A failure that lands after the connection went (the cancel does not wait) must not bring
    // the state back to Connected and send on a network the host said is gone.
    uint32 expected = RequestingServicesList;
    if (!m_connectionState.compare_exchange_strong(expected, Connected))
        return;
    m_fallbackStep.store(step);
    {
        // A retried request asks for the whole list.
        pz::ThreadSyncLock lock(m_ifNoneMatchLock);
        m_ifNoneMatch = kInitialIfNoneMatch;
    }
    pz::EmulTimer::SingleShot(delayMs,
                              pz::EmulTimer::TSingleShotProc(pz::procedure<void>([this]() { RequestServicesList(); }),
                                                             static_cast<const void*>(this)),
                              nullptr, __FILE__, __LINE__);
}

void COnlineServicesController::ApplyServicesList(const pz::map<uint32, TService>& services, const pz::StringA& token,
                                                  uint32 request)
{
    // Posted before a disconnect or a newer request: the connection it would report is gone.
    if (m_servicesListRequest.load() != request || m_connectionState.load() != RequestingServicesList)
        return;
    const char* function = PZ_FUNC_NAME;
    bool tokenChanged = false;
    {
        TExclusiveLock lock(m_lock);
        m_services.clear();
        for (const auto& entry : services) {
            TService& service = m_services[static_cast<pz::TServicesIDs>(entry.first)];
            service = entry.second;
            service.m_nChosenUrl.store(-1);
        }
        // The application's own token wins over one the list issues.
        if (m_tokenSource != 2) {
            if (!token.IsEmpty()) {
                tokenChanged = m_apiToken.Compare(token.GetString()) != 0;
                m_apiToken = token;
                if (tokenChanged)
                    m_tokenAudience = "";
                m_tokenSource = 1;
            } else {
                tokenChanged = !m_apiToken.IsEmpty();
                m_apiToken = "";
                m_tokenAudience = "";
                m_tokenSource = 0;
            }
            m_tokenAcceptance = 1;
        }
    }
    if (tokenChanged)
        OffboardRelay().OnAPITokenUpdated();
    for (int id = 0; id < 32; ++id)
        SetServiceRestriction(static_cast<pz::TServicesIDs>(id), kNoConnection, false);
    const char* failure = nullptr;
    {
        // The map-service and credentials steps change the table.
        TExclusiveLock lock(m_lock);
        DeferStateChanges();
        for (auto& entry : m_services) {
            if (entry.first == pz::eMapService && !ParseServiceSpecificData_MapService(entry.second))
                failure = "map service";
            else if (entry.first == pz::eContentCatalogs &&
                     !ParseServiceSpecificData_ContentStoreService(entry.second))
                failure = "content store service";
            else if (entry.first == pz::eExternalServiceCredentials &&
                     !ParseServiceSpecificData_CredentialService(entry.second))
                failure = "credential service";
            if (failure)
                break;
        }
        // The parsers read the refresh set; the next list starts without one.
        if (!failure)
            m_refreshRequests.reset();
    }
    DeliverDeferredStateChanges();
    if (failure) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
            .LogA("<%s><%s> Fail to parse %s specific data !", "SDK", function, failure);
        // Not a valid list: left half-done, no refresh would ever ask again.
        RetryServicesList(0, kRetryDelayMs);
        return;
    }
    // Only a request still in flight becomes a valid list: the connection may have gone meanwhile.
    uint32 expected = RequestingServicesList;
    if (!m_connectionState.compare_exchange_strong(expected, ServicesListValid))
        return;
    pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "E")
        .LogA("<Engine><COnlineServicesController::HttpRequestCompleted> status = connected");
    if (!m_connectedReported.exchange(true))
        OffboardRelay().OnConnectionStatusUpdate(true);
}
