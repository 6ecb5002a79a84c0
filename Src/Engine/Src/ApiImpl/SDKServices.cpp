#include <Engine/ApiImpl/FileSystemImpl.h>
#include <Engine/ApiImpl/RenderingUtilsImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/StringFormatterImpl.h>
#include <Engine/SDK/DataProviderCustomization.h>
#include <Engine/SDK/SDKInternal.h>
#include <Engine/SDK/SDKResources.h>
#include <Platform/Utils/System.h>

#include <new>

namespace qorImpl {

namespace sdk_services_detail {
using sdk_internal::OnDemand;

// Slots of the six shared statistics: groups 31, 1, 2, 11, 8 and 38.
enum EStatsSlot { eStats31, eStats1, eStats2, eStats11, eStats8, eStats38 };

pz::shared_ptr<TOffboardDataTransferStatistics> SharedStats(int slot)
{
    sdk_internal::TCollection* c = sdk_internal::TCollection::Get();
    return c ? c->m_TransferStatistics[slot] : pz::shared_ptr<TOffboardDataTransferStatistics>();
}
} // namespace sdk_services_detail

qor::IFileSystem* SDK::FileSystem()
{
    sdk_internal::TCollection* c = sdk_internal::TCollection::Get();
    return c ? sdk_internal::OnDemand(c->m_pFileSystem) : nullptr;
}

qor::IStringFormatter* SDK::StringFormatter()
{
    sdk_internal::TCollection* c = sdk_internal::TCollection::Get();
    return c ? sdk_internal::OnDemand(c->m_pStringFormatter) : nullptr;
}

qor::IRenderingUtils* SDK::RenderingUtils()
{
    sdk_internal::TCollection* c = sdk_internal::TCollection::Get();
    return c ? sdk_internal::OnDemand(c->m_pRenderingUtils) : nullptr;
}

pz::shared_ptr<TOffboardDataTransferStatistics> SDK::GetDataTransferStatistics(qor::EViewOnlineServiceType type)
{
    using namespace sdk_services_detail;
    static const int kSlotOfViewType[] = {eStats1, eStats2, eStats11, eStats38};
    const unsigned index = static_cast<unsigned>(type);
    if (index >= sizeof kSlotOfViewType / sizeof kSlotOfViewType[0]) {
        PZ_ASSERT(false);
        return pz::shared_ptr<TOffboardDataTransferStatistics>();
    }
    return SharedStats(kSlotOfViewType[index]);
}

pz::shared_ptr<TOffboardDataTransferStatistics> SDK::GetContentTransferStats()
{
    return sdk_services_detail::SharedStats(sdk_services_detail::eStats8);
}

pz::shared_ptr<TOffboardDataTransferStatistics> SDK::GetExternalTransferStats()
{
    return sdk_services_detail::SharedStats(sdk_services_detail::eStats38);
}

pz::shared_ptr<TOffboardDataTransferStatistics> SDK::GetTransferStatistics()
{
    return sdk_services_detail::SharedStats(sdk_services_detail::eStats31);
}

TOffboardDataTransferStatistics* SDK::GetStatisticsTransferStats()
{
    sdk_internal::TCollection* c = sdk_internal::TCollection::Get();
    return c ? c->m_pStatisticsTransferStats.get() : nullptr;
}

TOffboardDataTransferStatistics* SDK::GetDataAcqTransferStats()
{
    sdk_internal::TCollection* c = sdk_internal::TCollection::Get();
    return c ? c->m_pDataAcq.get() : nullptr;
}

TOffboardDataTransferStatistics* SDK::GetResUpdaterTransferStats()
{
    sdk_internal::TCollection* c = sdk_internal::TCollection::Get();
    return c ? c->m_pResourceUpdater.get() : nullptr;
}

// The scratch strings: the lock is taken before the text is set and handed to the loan, which
// releases it.
TLent<qor::IString> SDK::GetApiString(const char* text)
{
    sdk_internal::TCollection* c = sdk_internal::TCollection::Get();
    if (!c)
        return TLent<qor::IString>();
    c->m_ApiStringLock.StartSync();
    c->m_ApiString.Assign(text ? text : "", -1);
    return TLent<qor::IString>(c->m_ApiString, c->m_ApiStringLock);
}

TLent<qor::IString> SDK::GetApiString(const char16_t* text)
{
    sdk_internal::TCollection* c = sdk_internal::TCollection::Get();
    if (!c)
        return TLent<qor::IString>();
    c->m_ApiStringLock.StartSync();
    c->m_ApiString.Assign(text ? text : u"", -1);
    return TLent<qor::IString>(c->m_ApiString, c->m_ApiStringLock);
}

TLent<const pz::StringA> SDK::GetSdkString(const char16_t* text)
{
    sdk_internal::TCollection* c = sdk_internal::TCollection::Get();
    if (!c)
        return TLent<const pz::StringA>();
    c->m_SdkStringLock.StartSync();
    c->m_SdkString.SetString(text ? text : u"");
    return TLent<const pz::StringA>(c->m_SdkString, c->m_SdkStringLock);
}

TLent<const pz::StringA> SDK::GetSdkString(const qor::IString& text)
{
    sdk_internal::TCollection* c = sdk_internal::TCollection::Get();
    if (!c)
        return TLent<const pz::StringA>();
    c->m_SdkStringLock.StartSync();
    c->m_SdkString.SetString(text.GetData(), static_cast<uint32>(text.GetLength()));
    return TLent<const pz::StringA>(c->m_SdkString, c->m_SdkStringLock);
}

} // namespace qorImpl
