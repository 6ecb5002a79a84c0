// The services-list reply: its decoder target and the choice of a service's URL.
#include <Engine/SDK/OnlineServicesController.h>
#include <Engine/SDK/OnlineServicesServiceData.h>
#include <Platform/IO/Log.h>
#include <Platform/Serialization/NestedDecoders.h>
#include <Platform/Serialization/StructDecoder.h>

#include <cstdlib>
#include <ctime>

namespace online_services_list_detail {

// A URL record's service-specific data as its service's decoder reads it; null (logged) when the
// bytes do not decode.
template <class TData, class TDataDecoder>
pz::shared_ptr<COnlineServicesController::TService::TData> DecodeServiceData(const pz::BinMem& bytes, const char* what)
{
    const pz::shared_ptr<TData> data = pz::make_shared<TData>();
    if (data && TDataDecoder::Decode(bytes, *data))
        return data;
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
        .LogA("<Engine><COnlineServicesController::TDecoder::endUrl> Failed decoding %s specific data", what);
    return pz::shared_ptr<COnlineServicesController::TService::TData>();
}

} // namespace online_services_list_detail

using namespace online_services_list_detail;

COnlineServicesController::TService::TUrl COnlineServicesController::TService::randUrlRef() const
{
    return ChosenUrlEntry();
}

const COnlineServicesController::TService::TUrl& COnlineServicesController::TService::ChosenUrlEntry() const
{
    static const TUrl kNoEntry;
    if (m_urls.empty())
        return kNoEntry;
    const int32 count = static_cast<int32>(m_urls.size());
    int32 chosen = m_nChosenUrl.load();
    if (chosen < 0 || chosen >= count) {
        int32 pick = 0;
        if (count > 1) {
            srand(static_cast<unsigned>(time(nullptr)));
            pick = static_cast<int32>(static_cast<unsigned>(rand()) % static_cast<unsigned>(count));
        }
        // A racing first lookup may have stored its own pick: that one holds for everyone.
        if (m_nChosenUrl.compare_exchange_strong(chosen, pick) || chosen < 0 || chosen >= count)
            chosen = pick;
    }
    return m_urls[static_cast<size_t>(chosen)];
}

bool COnlineServicesController::TDecoder::begin(bool& skip)
{
    skip = false;
    m_services.clear();
    m_strToken.Empty();
    m_nServiceId = 0;
    m_strUrl.Empty();
    m_specificData.Empty();
    return true;
}

bool COnlineServicesController::TDecoder::map(pz::StructDecoder& decoder)
{
    TDecoder* self = this;
    using TSelf = TDecoder;
    const pz::function<bool, pz::StructDecoder&, TSelf&> mapToken = [](pz::StructDecoder& d, TSelf& t) {
        return d.add(1, t.m_strToken);
    };
    const pz::function<bool, pz::StructDecoder&, TSelf&> mapUrl = [](pz::StructDecoder& d, TSelf& t) {
        return d.add(1, t.m_strUrl) && d.add(2, t.m_specificData);
    };
    const pz::function<bool, TSelf&> endUrl = [](TSelf& t) { return t.endUrl(); };
    const pz::function<bool, TSelf&, bool&> beginUrl = [](TSelf& t, bool& skip) {
        skip = false;
        t.m_strUrl.Empty();
        t.m_specificData.Empty();
        return true;
    };
    const pz::function<bool, pz::StructDecoder&, TSelf&> mapService = [mapUrl, endUrl, beginUrl](pz::StructDecoder& d,
                                                                                                  TSelf& t) {
        return d.add(1, t.m_nServiceId) && d.add_struct<TSelf>(2, t, mapUrl, endUrl, beginUrl);
    };
    const pz::function<bool, TSelf&> endService = [](TSelf& t) { return t.endService(); };
    const pz::function<bool, TSelf&, bool&> beginService = [](TSelf& t, bool& skip) {
        skip = false;
        t.m_nServiceId = 0;
        return true;
    };
    return decoder.add_struct<TSelf>(1, *self, mapToken) &&
           decoder.add_struct<TSelf>(2, *self, mapService, endService, beginService);
}

bool COnlineServicesController::TDecoder::endUrl()
{
    // No entry is made for service 0, which fails the reply.
    if (m_strUrl.IsEmpty() || m_nServiceId == 0)
        return false;
    TService& service = m_services[m_nServiceId];
    const bool hasData = m_specificData.GetSize() > 0;
    pz::shared_ptr<TService::TData> data;
    switch (m_nServiceId) {
    case pz::eMapService:
        // A URL without data serves with the data of the URL before it.
        if (hasData) {
            data = DecodeServiceData<TService::TMapServiceData, TMapServiceSpecificDataDecoder>(m_specificData,
                                                                                              "map service");
            if (!data)
                return false;
        } else {
            if (service.m_urls.empty())
                return false;
            data = service.m_urls.back().second;
        }
        break;
    case pz::eContentCatalogs:
        if (hasData) {
            data = DecodeServiceData<TService::TContentStoreServiceData, TContentStoreServiceSpecificDataDecoder>(
                m_specificData, "content store service");
            if (!data)
                return false;
        }
        break;
    case pz::eExternalServiceCredentials:
        // A URL without data has its credentials fetched once the list is applied.
        if (hasData) {
            data = DecodeServiceData<TService::TCredentialsServiceData, TCredentialsServiceSpecificDataDecoder>(
                m_specificData, "credentials service");
            if (!data)
                return false;
        }
        break;
    default:
        break;
    }
    // The entry's own text is made once, in its shared block.
    pz::shared_ptr<pz::StringA> url;
    if (m_bUseRelayUrls) {
        url = pz::make_shared<pz::StringA>(m_strRelayBase);
        if (url)
            *url += pz::HTTPConnectionPool::GetHostName(m_strUrl.GetString(), true, 0).GetString();
    } else {
        url = pz::make_shared<pz::StringA>(m_strUrl);
    }
    if (!url)
        return false;
    pz::LogHelper(pz::Log::eVerbose, __FILE__, __LINE__, "E")
        .LogA("<%s><%s> HTTP Service %d: %s", "Engine", "COnlineServicesController::TDecoder::endUrl",
              static_cast<int>(m_nServiceId), url->GetString());
    service.m_urls.push_back(TService::TUrl(url, data));
    return true;
}

bool COnlineServicesController::TDecoder::endService()
{
    const auto it = m_services.find(m_nServiceId);
    return it != m_services.end() && !it->second.m_urls.empty();
}
