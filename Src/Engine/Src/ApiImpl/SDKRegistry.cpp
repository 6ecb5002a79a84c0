#include <Engine/SDK/SDKInternal.h>

#include <API/LocalizationManager.h>
#include <API/Sdk.h>
#include <DBTools/CountryData.h>
#include <DBTools/MapDetails.h>
#include <Engine/ApiImpl/AlarmServiceImpl.h>
#include <Engine/ApiImpl/ContentStoreImpl.h>
#include <Engine/ApiImpl/DebugImpl.h>
#include <Engine/ApiImpl/FileSystemImpl.h>
#include <Engine/ApiImpl/GenericCategoriesMapping.h>
#include <Engine/ApiImpl/ISOCodeConversionsImpl.h>
#include <Engine/ApiImpl/LandmarkStoreMgrImpl.h>
#include <Engine/ApiImpl/MapSceneConfigurationImpl.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/OffboardDataTransferStatistics.h>
#include <Engine/ApiImpl/OperationSchedulerImpl.h>
#include <Engine/ApiImpl/OverlayServiceImpl.h>
#include <Engine/ApiImpl/PositionServiceImpl.h>
#include <Engine/ApiImpl/ProjectionServiceImpl.h>
#include <Engine/ApiImpl/PushNotificationServiceImpl.h>
#include <Engine/ApiImpl/RenderingUtilsImpl.h>
#include <Engine/ApiImpl/SdkSettingsImpl.h>
#include <Engine/ApiImpl/SearchServiceImpl.h>
#include <Engine/ApiImpl/StringFormatterImpl.h>
#include <Engine/ApiImpl/TimezoneServiceImpl.h>
#include <Engine/ApiImpl/TrafficImpl.h>
#include <Engine/ApiImpl/VRPServiceImpl.h>
#include <Engine/ApiImpl/WeatherServiceImpl.h>
#include <Engine/MapRes/WorldMapDB.h>
#include <Engine/SDK/DataProviderCustomization.h>
#include <Engine/SDK/OnlineDataStorage.h>
#include <Engine/SDK/Prompt.h>
#include <Engine/SDK/SDKResources.h>
#include <Icon/IconService.h>
#include <Platform/Graphics/FontRenderer.h>
#include <Sphere/MainController.h>
#include <Sphere/MapSchemeResource.h>

namespace sdk_internal {

TCollection::TCollection() : m_DataSavePolicy(static_cast<qor::EDataSavePolicy>(3)) {}

// The members free themselves, the last declared first; shut-down has freed the services that
// must go in an order of their own before it destroys the registry.
TCollection::~TCollection() = default;

} // namespace sdk_internal
