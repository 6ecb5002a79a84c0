// The decoders of the map-service and content-store data of a services-list URL record.
#include <Engine/SDK/OnlineServicesServiceData.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Serialization/NestedDecoders.h>
#include <Platform/Serialization/StructDecoder.h>

namespace online_services_data_detail {

constexpr uint64 kMsPerDay = 86400000;

// Runs one decoder over a whole URL record's bytes: anything short of complete messages fails.
template <class TRecord> bool DecodeAll(const pz::BinMem& bytes, TRecord& record)
{
    pz::unique_ptr<pz::StructDecoder> decoder(pz::StructDecoder::create(record));
    if (!decoder)
        return false;
    pz::BinMem in(const_cast<unsigned char*>(bytes.GetBuffer()), static_cast<unsigned long>(bytes.GetSize()), false);
    return decoder->decode_all(in) == pz::eDone;
}

using TMapServiceDataOf = COnlineServicesController::TService::TMapServiceData;
using TMapServiceItems = pz::deque<pz::pair<int, long>>;
using TContentStoreDataOf = COnlineServicesController::TService::TContentStoreServiceData;
using TContentPreviewInfo = qorImpl::CContentUpdatePreview::TInfo;

} // namespace online_services_data_detail

using namespace online_services_data_detail;

bool COnlineServicesController::TMapServiceSpecificDataDecoder::Decode(const pz::BinMem& bytes, TMapServiceDataOf& data)
{
    TMapServiceSpecificDataDecoder decoder(data);
    return DecodeAll(bytes, decoder);
}

bool COnlineServicesController::TMapServiceSpecificDataDecoder::begin(bool& skip)
{
    skip = false;
    m_data.m_maps.push_back(TMapServiceDataOf::TMap());
    m_nPublishSeconds = 0;
    return true;
}

bool COnlineServicesController::TMapServiceSpecificDataDecoder::map(pz::StructDecoder& decoder)
{
    TMapServiceDataOf::TMap& version = m_data.m_maps.back();
    const pz::function<bool, pz::StructDecoder&, TMapServiceItems::iterator> mapItem = [](pz::StructDecoder& d,
                                                                               TMapServiceItems::iterator item) {
        return d.add(1, item->first) && d.add(2, item->second);
    };
    return decoder.add(1, version.m_nVersion) && decoder.add(2, version.m_nRequiredCapability) &&
           decoder.add_struct_array<TMapServiceItems>(3, version.m_items, mapItem) && decoder.add(4, m_nPublishSeconds) &&
           decoder.add(5, version.m_nDelayWindow) && decoder.add(6, version.m_nStorageThresholdMB);
}

bool COnlineServicesController::TMapServiceSpecificDataDecoder::end()
{
    TMapServiceDataOf::TMap& version = m_data.m_maps.back();
    if (version.m_items.empty())
        return false;
    // Taken now: growing the list may have moved the earlier versions.
    const size_t count = m_data.m_maps.size();
    m_pPrevious = count > 1 ? &m_data.m_maps[count - 2] : nullptr;
    for (size_t i = 0; i < version.m_items.size(); ++i) {
        pz::pair<int, long>& item = version.m_items[i];
        if (item.first == 0) {
            // The id of the same position in the version before; a position that version does
            // not have has no id to take.
            if (!m_pPrevious || i >= m_pPrevious->m_items.size())
                return false;
            item.first = m_pPrevious->m_items[i].first;
        } else if (i > 0) {
            item.first = static_cast<int>(static_cast<uint32>(item.first) +
                                          static_cast<uint32>(version.m_items[i - 1].first));
        }
        if (i > 0)
            item.second = static_cast<long>(static_cast<uint64>(item.second) +
                                            static_cast<uint64>(version.m_items[i - 1].second));
    }
    if (m_nPublishSeconds != 0)
        version.m_publishTime.SetTimeFromAnsiTime(static_cast<int32>(m_nPublishSeconds), true);
    if (version.m_nDelayWindow != 0) {
        // 50 days and more do not fit 32-bit milliseconds: the longest window there is.
        const uint64 ms = static_cast<uint64>(version.m_nDelayWindow) * kMsPerDay;
        version.m_nDelayWindow = ms > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32>(ms);
    } else if (m_pPrevious) {
        version.m_nDelayWindow = m_pPrevious->m_nDelayWindow;
        version.m_nStorageThresholdMB = m_pPrevious->m_nStorageThresholdMB;
    }
    return true;
}


bool COnlineServicesController::TContentStoreServiceSpecificDataDecoder::Decode(const pz::BinMem& bytes,
                                                                                TContentStoreDataOf& data)
{
    TContentStoreServiceSpecificDataDecoder decoder(data);
    return DecodeAll(bytes, decoder);
}

bool COnlineServicesController::TContentStoreServiceSpecificDataDecoder::begin(bool& skip)
{
    skip = false;
    m_nContentType = 0;
    return true;
}

bool COnlineServicesController::TContentStoreServiceSpecificDataDecoder::map(pz::StructDecoder& decoder)
{
    using TSelf = TContentStoreServiceSpecificDataDecoder;
    // The item joins the list of the type current at its start.
    const pz::function<bool, TSelf&, bool&> beginItem = [](TSelf& t, bool& skip) {
        skip = false;
        if (t.m_nContentType == 0)
            return false;
        t.m_data.m_previews[t.m_nContentType].push_back(TContentPreviewInfo());
        return true;
    };
    const pz::function<bool, pz::StructDecoder&, TSelf&> mapItem = [](pz::StructDecoder& d, TSelf& t) {
        TContentPreviewInfo& info = t.m_data.m_previews[t.m_nContentType].back();
        return d.add(1, info.m_nItemId) && d.add(2, info.m_nVersion) && d.add(3, info.m_nSize);
    };
    return decoder.add(1, m_nContentType) && decoder.add_struct<TSelf>(2, *this, mapItem, nullptr, beginItem);
}
