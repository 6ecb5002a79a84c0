#include <Engine/ApiImpl/FileSystemImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/StringFormatterImpl.h>
#include <Engine/SDK/SDKInternal.h>
#include <Platform/Utils/System.h>

namespace qorImpl {

namespace sdk_services_detail {
// The member, made first when missing (a failed allocation leaves it empty).
template <class T, class I> I* OnDemand(std::unique_ptr<I>& member)
{
    if (!member)
        member.reset(new T());
    return member.get();
}
} // namespace sdk_services_detail

qor::IFileSystem* SDK::FileSystem()
{
    sdk_internal::TCollection* c = sdk_internal::TCollection::Get();
    return c ? sdk_services_detail::OnDemand<CFileSystem>(c->m_pFileSystem) : nullptr;
}

qor::IStringFormatter* SDK::StringFormatter()
{
    sdk_internal::TCollection* c = sdk_internal::TCollection::Get();
    return c ? sdk_services_detail::OnDemand<CStringFormatter>(c->m_pStringFormatter) : nullptr;
}

pz::shared_ptr<TOffboardDataTransferStatistics> SDK::GetDataTransferStatistics(qor::EViewOnlineServiceType type)
{
    // Slots of the groups 1, 2, 11 and 38 among the registry's six.
    static const int kSlotOfViewType[] = {1, 2, 3, 5};
    const unsigned index = static_cast<unsigned>(type);
    if (index >= sizeof kSlotOfViewType / sizeof kSlotOfViewType[0]) {
        PZ_ASSERT(false);
        return pz::shared_ptr<TOffboardDataTransferStatistics>();
    }
    sdk_internal::TCollection* c = sdk_internal::TCollection::Get();
    return c ? c->m_TransferStatistics[kSlotOfViewType[index]] : pz::shared_ptr<TOffboardDataTransferStatistics>();
}

} // namespace qorImpl
