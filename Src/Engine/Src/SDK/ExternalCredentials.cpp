// Credentials of external services: the decoder of the credentials data of a services-list URL
// record, their fetch for a URL given without them, and the controller's choice, setting and
// invalidation of credentials.
#include <Engine/ApiImpl/OffboardDataTransferStatistics.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/SDK/OnlineServicesServiceData.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/IO/Log.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Serialization/NestedDecoders.h>
#include <Platform/Serialization/StructDecoder.h>

#include "OnlineServicesLocks.h"

#include <cstdlib>
#include <ctime>

namespace external_credentials_detail {

using TCredentials = IOnlineServicesController::TExternalServiceCredentials;
using TCredentialsData = COnlineServicesController::TService::TCredentialsServiceData;

// A list's credentials are asked for again this long after none was left.
constexpr uint32 kMissingCredentialsRefreshMs = 5000;
// Appended to the credentials service's URL.
constexpr const char* CREDENTIALS_GET_URL = "/credentials/get_credentials";

} // namespace external_credentials_detail

using namespace external_credentials_detail;
using namespace online_services_detail;

bool COnlineServicesController::TCredentialsServiceSpecificDataDecoder::Decode(const pz::BinMem& bytes,
                                                                               TCredentialsData& data)
{
    TCredentialsServiceSpecificDataDecoder decoder(data);
    pz::unique_ptr<pz::StructDecoder> main(pz::StructDecoder::create(decoder));
    if (!main)
        return false;
    pz::BinMem in(const_cast<unsigned char*>(bytes.GetBuffer()), static_cast<unsigned long>(bytes.GetSize()), false);
    return main->decode_all(in) == pz::eDone;
}

bool COnlineServicesController::TCredentialsServiceSpecificDataDecoder::begin(bool& skip)
{
    skip = false;
    return true;
}

bool COnlineServicesController::TCredentialsServiceSpecificDataDecoder::map(pz::StructDecoder& decoder)
{
    using TSelf = TCredentialsServiceSpecificDataDecoder;
    const pz::function<bool, TSelf&, bool&> beginService = [](TSelf& t, bool& skip) {
        skip = false;
        t.m_data.m_credentials.push_back(pz::pair<uint32, TCredentialsData::TCredentialsList>());
        return true;
    };
    const pz::function<bool, pz::StructDecoder&, TSelf&> mapService = [](pz::StructDecoder& d, TSelf& t) {
        return t.mapService(d);
    };
    const pz::function<bool, TSelf&> endService = [](TSelf& t) { return t.endService(); };
    return decoder.add_struct<TSelf>(1, *this, mapService, endService, beginService);
}

bool COnlineServicesController::TCredentialsServiceSpecificDataDecoder::mapService(pz::StructDecoder& decoder)
{
    using TSelf = TCredentialsServiceSpecificDataDecoder;
    // A credential that cannot be had fails the data.
    const pz::function<bool, TSelf&, bool&> beginCredential = [](TSelf& t, bool& skip) {
        skip = false;
        const pz::shared_ptr<TCredentials> made = pz::make_shared<TCredentials>();
        if (!made)
            return false;
        t.m_data.m_credentials.back().second.push_back(made);
        return true;
    };
    const pz::function<bool, pz::StructDecoder&, TSelf&> mapCredential = [](pz::StructDecoder& d, TSelf& t) {
        TCredentials& credential = *t.m_data.m_credentials.back().second.back();
        return d.add(1, credential.m_strValue1) && d.add(2, credential.m_strValue2);
    };
    pz::pair<uint32, TCredentialsData::TCredentialsList>& record = m_data.m_credentials.back();
    return decoder.add(1, record.first) &&
           decoder.add_struct<TSelf>(2, *this, mapCredential, nullptr, beginCredential) &&
           decoder.add(3, m_strServiceValue);
}

bool COnlineServicesController::TCredentialsServiceSpecificDataDecoder::endService()
{
    for (const pz::shared_ptr<TCredentials>& credential : m_data.m_credentials.back().second)
        credential->m_strServiceValue = m_strServiceValue;
    return true;
}

pz::shared_ptr<IOnlineServicesController::TExternalServiceCredentials>
COnlineServicesController::GetExternalServiceCredentials(pz::TExternalServicesIDs id, bool refreshIfMissing) const
{
    TSharedLock lock(m_lock);
    const auto custom = m_customCredentials.find(id);
    if (custom != m_customCredentials.end())
        return custom->second;
    const auto service = m_services.find(pz::eExternalServiceCredentials);
    if (service == m_services.end()) {
        if (refreshIfMissing)
            DelayedRefreshServicesList(kMissingCredentialsRefreshMs);
        return pz::shared_ptr<TCredentials>();
    }
    const auto* data = dynamic_cast<const TCredentialsData*>(service->second.ChosenUrlEntry().second.get());
    if (!data)
        return pz::shared_ptr<TCredentials>();
    for (const auto& record : data->m_credentials) {
        if (record.first != id || record.second.empty())
            continue;
        srand(static_cast<unsigned>(time(nullptr)));
        return record.second[static_cast<size_t>(static_cast<unsigned>(rand()) % record.second.size())];
    }
    // A fetch in flight brings them, or not: only a finished one is worth a new list.
    if (refreshIfMissing && data->m_nState == 1)
        DelayedRefreshServicesList(kMissingCredentialsRefreshMs);
    return pz::shared_ptr<TCredentials>();
}

void COnlineServicesController::SetExternalServiceCredentials(pz::TExternalServicesIDs id,
                                                              const TExternalServiceCredentials& credentials)
{
    TExclusiveLock lock(m_lock);
    if (credentials.m_strServiceValue.IsEmpty()) {
        m_customCredentials.erase(id);
        return;
    }
    const auto it = m_customCredentials.find(id);
    if (it == m_customCredentials.end()) {
        const pz::shared_ptr<TCredentials> copy = pz::make_shared<TCredentials>(credentials);
        if (copy)
            m_customCredentials[id] = copy;
        return;
    }
    // In place: holders of the record see the new values.
    if (!(*it->second == credentials))
        *it->second = credentials;
}

void COnlineServicesController::InvalidateExternalServiceCredentials(pz::TExternalServicesIDs id,
                                                                     const TExternalServiceCredentials& credentials)
{
    if (m_connectionState.load() == Disconnected)
        return;
    // The id only: the service value is a secret shared by every credential of the service.
    pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "E")
        .LogA("<%s><%s> %u", "SDK", PZ_FUNC_NAME, static_cast<unsigned>(id));
    bool refresh = false;
    {
        TExclusiveLock lock(m_lock);
        const auto service = m_services.find(pz::eExternalServiceCredentials);
        if (service == m_services.end())
            return;
        {
            pz::ThreadSyncLock tagLock(m_ifNoneMatchLock);
            m_ifNoneMatch = kInitialIfNoneMatch;
        }
        TService& credentialsService = service->second;
        const int32 chosen = credentialsService.m_nChosenUrl.load();
        // No entry was ever handed out: nothing of it can have been refused.
        if (chosen < 0)
            return;
        if (static_cast<size_t>(chosen) < credentialsService.m_urls.size()) {
            auto* data = dynamic_cast<TCredentialsData*>(credentialsService.m_urls[static_cast<size_t>(chosen)].second.get());
            if (data) {
                for (auto& record : data->m_credentials) {
                    if (record.first != id)
                        continue;
                    TCredentialsData::TCredentialsList kept;
                    for (const pz::shared_ptr<TCredentials>& credential : record.second)
                        if (!(*credential == credentials))
                            kept.push_back(credential);
                    // Only a list this call emptied: one empty from the start (a record of the id
                    // may come without credentials) says nothing about the entry's other ones.
                    const bool removed = kept.size() != record.second.size();
                    record.second = kept;
                    if (removed && record.second.empty()) {
                        credentialsService.m_urls.erase(credentialsService.m_urls.begin() + chosen);
                        credentialsService.m_nChosenUrl.store(-1);
                        break;
                    }
                }
            }
        }
        refresh = credentialsService.m_urls.empty();
    }
    if (refresh)
        DelayedRefreshServicesList(kMissingCredentialsRefreshMs);
}

// One fetch: its reply has the services-list layout, decoded on the transfer thread into a record
// of its own; the result goes to the controller that made it, on the API thread.
struct COnlineServicesController::TServiceSpecificDataGrabber : public pz::HttpEngineObserver {
    TServiceSpecificDataGrabber(uint32 serviceId, const pz::StringA& url, pz::weak_ptr<COnlineServicesController> owner,
                                const void* ownerKey)
        : m_nServiceId(serviceId), m_strUrl(url), m_owner(owner), m_pOwnerKey(ownerKey),
          m_pReply(pz::make_shared<TDecoder>())
    {
        if (m_pReply)
            m_pDecoder.reset(pz::StructDecoder::create(m_pReply));
    }
    void HttpHeaderReceived(const pz::HttpEngineHeader&) override {}
    int32 HttpDataReceived(const signed char* data, uint32 count) override
    {
        if (!m_pDecoder)
            return pz::eHttpInvalidInput;
        pz::BinMem in(const_cast<signed char*>(data), count, false);
        m_status = m_pDecoder->decode_all(in);
        return m_status == pz::eFailed ? pz::eHttpInvalidInput : 0;
    }
    void HttpRequestCompleted(int32 result) override
    {
        // A body that ended inside its message (or never came) is no reply.
        const bool whole = result == 0 && m_status == pz::eDone;
        const pz::shared_ptr<TDecoder> reply = whole ? m_pReply : pz::shared_ptr<TDecoder>();
        // The owner is not locked here: the last reference could then go on this transfer thread,
        // and the controller's destruction (monitor, pool and timers) with it.
        if (m_owner.expired())
            return;
        const uint32 serviceId = m_nServiceId;
        const pz::StringA url = m_strUrl;
        const pz::weak_ptr<COnlineServicesController> weak = m_owner;
        // Keyed by the controller: its destruction cancels the shot.
        pz::EmulTimer::SingleShot(0,
                                  pz::EmulTimer::TSingleShotProc(pz::procedure<void>([weak, serviceId, url, reply]() {
                                                                     if (const auto c = weak.lock())
                                                                         c->SetServiceSpecificData(
                                                                             static_cast<pz::TServicesIDs>(serviceId),
                                                                             url, reply);
                                                                 }),
                                                                 m_pOwnerKey),
                                  nullptr, __FILE__, __LINE__);
    }

    uint32 m_nServiceId;
    pz::StringA m_strUrl;
    pz::weak_ptr<COnlineServicesController> m_owner;
    // The owner's address, the shot's cancel key.
    const void* m_pOwnerKey;
    pz::shared_ptr<TDecoder> m_pReply;
    pz::unique_ptr<pz::StructDecoder> m_pDecoder;
    // The last chunk's decoding status; transfer thread.
    pz::DecStat m_status = pz::eNeedMore;
};

bool COnlineServicesController::ParseServiceSpecificData_CredentialService(TService& service)
{
    pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance();
    const pz::shared_ptr<qorImpl::TOffboardDataTransferStatistics> statistics = qorImpl::SDK::GetTransferStatistics();
    // The caller holds the table's lock exclusively: the new data pointers replace the old ones
    // under it.
    for (TService::TUrl& entry : service.m_urls) {
        if (entry.second || !entry.first)
            continue;
        const pz::shared_ptr<TService::TCredentialsServiceData> data = pz::make_shared<TService::TCredentialsServiceData>();
        if (!data)
            continue;
        entry.second = data;
        if (!pool)
            continue;
        auto* grabber = new TServiceSpecificDataGrabber(pz::eExternalServiceCredentials, *entry.first, weak_from_this(),
                                                        static_cast<const void*>(this));
        if (!grabber)
            continue;
        pool->RegisterRequestType(kCredentialsRequestType);
        pz::StringA url(*entry.first);
        url += CREDENTIALS_GET_URL;
        // Set before the request goes: its completion may come before MakeRequest returns. An
        // accepted request's grabber is the pool's, deleted after its completion; a refused one
        // stays the caller's.
        data->m_nState = 0;
        if (!pool->MakeRequest(url, pz::SafeHttpEngineObserver(grabber), kCredentialsRequestType,
                               reinterpret_cast<size_t>(grabber), true, statistics.get(), 0, 0, false)) {
            delete grabber;
            data->m_nState = 1;
        }
    }
    return true;
}

void COnlineServicesController::SetServiceSpecificData(pz::TServicesIDs serviceId, const pz::StringA& url,
                                                       pz::shared_ptr<TDecoder> reply)
{
    if (m_connectionState.load() == Disconnected)
        return;
    TExclusiveLock lock(m_lock);
    const auto service = m_services.find(serviceId);
    if (service == m_services.end())
        return;
    for (TService::TUrl& entry : service->second.m_urls) {
        if (!entry.first || entry.first->Compare(url.GetString()) != 0)
            continue;
        if (reply) {
            const auto fetched = reply->m_services.find(static_cast<uint32>(serviceId));
            if (fetched != reply->m_services.end() && !fetched->second.m_urls.empty())
                entry.second = fetched->second.m_urls.front().second;
        }
        if (entry.second)
            entry.second->m_nState = 1;
        return;
    }
}
