// The SDK object's own operations: its services through their interfaces, the feature keys, the
// default scene, the version and the data save policy.
#include <API/ContentStore.h>
#include <API/Debug.h>
#include <API/List.h>
#include <API/LocalizationManager.h>
#include <API/MapScene.h>
#include <API/PushNotificationService.h>
#include <API/Sdk.h>
#include <DBTools/MapDetails.h>
#include <Engine/ApiImpl/ContentStoreImpl.h>
#include <Engine/ApiImpl/DebugImpl.h>
#include <Engine/ApiImpl/GenericCategoriesMapping.h>
#include <Engine/ApiImpl/ISOCodeConversionsImpl.h>
#include <Engine/ApiImpl/LandmarkStoreMgrImpl.h>
#include <Engine/ApiImpl/MapSceneConfigurationImpl.h>
#include <Engine/ApiImpl/OffboardDataTransferStatistics.h>
#include <Engine/ApiImpl/OperationSchedulerImpl.h>
#include <Engine/ApiImpl/OverlayServiceImpl.h>
#include <Engine/ApiImpl/ProjectionServiceImpl.h>
#include <Engine/ApiImpl/PushNotificationServiceImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/SdkSettingsImpl.h>
#include <Engine/ApiImpl/TimezoneServiceImpl.h>
#include <Engine/ApiImpl/TrafficImpl.h>
#include <Engine/ApiImpl/VRPServiceImpl.h>
#include <Engine/ApiImpl/WeatherServiceImpl.h>
#include <Engine/SDK/OnlineServicesController.h>
#include <Engine/SDK/SDKInternal.h>
#include <Engine/SDK/SDKObject.h>
#include <Icon/IconService.h>
#include <Platform/Utils/AppVariant.h>

#include <memory>

namespace qor {

// No SDK produces the list of detector engine types, so the handle stays empty and the factory's
// result is the last API result.
List<adas::NNEngineType> ISdk::GetAvailableDetectorsEngineTypes() { return List<adas::NNEngineType>(); }

} // namespace qor

namespace qorImpl {

namespace sdk_operations_detail {

// The objects of the feature keys, each as the interface its key names.
struct TFeature {
    int key;
    void* (*get)();
};

void* DebugFeature() { return static_cast<qor::IDebug*>(SDK::GetDebug()); }
void* OffboardDetailsFeature()
{
    COnlineServicesController* controller = SDK::GetOnlineServices();
    return controller ? controller->GetOffboardDetails() : nullptr;
}
void* LocalizationFeature() { return SDK::GetLocalization(); }
void* PushNotificationsFeature() { return static_cast<qor::IPushNotificationService*>(SDK::GetPushNotificationService()); }
void* SpeechLocalizationFeature() { return SDK::GetTTSLocalization(); }
void* TopicNotificationsFeature()
{
    return static_cast<qor::ITopicNotificationService*>(SDK::GetPushNotificationService());
}

constexpr TFeature kFeatures[] = {
    {20091130, &DebugFeature},
    {20091215, &OffboardDetailsFeature},
    {20100222, &LocalizationFeature},
    {20100721, &PushNotificationsFeature},
    {20201202, &SpeechLocalizationFeature},
    {20210205, &TopicNotificationsFeature},
};

} // namespace sdk_operations_detail

using sdk_internal::TCollection;

qor::IContentStore* CSdk::ContentStore() { return SDK::GetContentStore(true); }
qor::ITraffic* CSdk::Traffic() { return SDK::GetTraffic(); }
qor::ILandmarkStoreManager* CSdk::LandmarkStoreManager() { return SDK::GetLandmarkService(); }
qor::IOverlayService* CSdk::OverlayService() { return SDK::GetOverlayService(); }
qor::ISocialOverlay* CSdk::SocialOverlay() { return nullptr; }
qor::ISdkSettings* CSdk::SdkSettings() { return SDK::GetSettings(); }
qor::IIconDatabase* CSdk::IconDatabase() { return SDK::GetIconDatabase(); }
qor::IMapDetails* CSdk::MapDetails() { return SDK::GetMapDetails(); }
qor::IGenericCategoriesMapping* CSdk::GenericCategoryMapping() { return SDK::GetGenericCategories(); }
qor::IStringFormatter* CSdk::StringFormatter() { return SDK::StringFormatter(); }
qor::IFileSystem* CSdk::FileSystem() { return SDK::FileSystem(); }
qor::IRenderingUtils* CSdk::RenderingUtils() { return SDK::RenderingUtils(); }
qor::IOperationScheduler* CSdk::OperationScheduler() { return SDK::GetOperationScheduler(); }
qor::IMapSceneConfiguration* CSdk::MapSceneConfiguration() { return SDK::GetMapSceneConfiguration(); }
qor::vrp::IService* CSdk::VRP() { return SDK::GetVRP(); }
qor::ITimezoneService* CSdk::Timezone() { return SDK::GetTimezone(); }
qor::IProjectionService* CSdk::Projection() { return SDK::GetProjectionService(); }
qor::weather::IService* CSdk::Weather() { return SDK::GetWeather(); }
qor::IISOCodeConversions* CSdk::IsoConversions() { return SDK::GetIsoConversions(); }

qor::IScene* CSdk::DefScene(bool create)
{
    TCollection* c = TCollection::Get();
    if (!c)
        return nullptr;
    // A new scene through its handle, which the scene's object points back at.
    if (!c->m_pDefScene && create)
        c->m_pDefScene = qor::MapScene::produce(false);
    return c->m_pDefScene ? c->m_pDefScene->get() : nullptr;
}

void* CSdk::Feature(int key)
{
    for (const sdk_operations_detail::TFeature& feature : sdk_operations_detail::kFeatures)
        if (feature.key == key)
            return feature.get();
    return nullptr;
}

qor::ITransferStatistics* CSdk::TransferStatistics() { return SDK::GetTransferStatistics().get(); }
uint32_t CSdk::GetCapabilities() { return 0xFFFFFFFFu; }
qor::ILogin* CSdk::Login() { return nullptr; }
qor::IFlutterChannel* CSdk::FlutterChannel() { return nullptr; }

qor::EDataSavePolicy CSdk::GetDataSavePolicy()
{
    TCollection* c = TCollection::Get();
    return c ? c->m_DataSavePolicy : qor::DSP_Default;
}

void CSdk::SetDataSavePolicy(qor::EDataSavePolicy policy)
{
    if (TCollection* c = TCollection::Get())
        c->m_DataSavePolicy = policy;
}

qor::SdkVersion CSdk::GetSdkVersion()
{
    using pz::TAppVariant;
    return qor::SdkVersion{static_cast<uint8_t>(TAppVariant::GetMajorVersion()),
                           static_cast<uint8_t>(TAppVariant::GetMinorVersion()),
                           static_cast<uint8_t>(TAppVariant::GetYearVersion()),
                           static_cast<uint8_t>(TAppVariant::GetWeekVersion()), TAppVariant::GetBuildRevision()};
}

uint32_t CSdk::GetAppVariant() { return pz::TAppVariant::GetAppVariant(); }

void CSdk::DumpOSExceptionInfo(qor::EOSExceptionType type, const qor::IString& info)
{
    SDK::DumpOSExceptionInfo(static_cast<int>(type), info);
}

const char16_t* CSdk::GetErrDetails(int code, bool speech) { return SDK::GetErrDetails(code, speech); }

} // namespace qorImpl
