// Credentials of external services: the decoder of the credentials data of a services-list URL
// record, and the controller's choice, setting and invalidation of credentials.
#include <Engine/SDK/OnlineServicesServiceData.h>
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
                    record.second = kept;
                    if (record.second.empty()) {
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
