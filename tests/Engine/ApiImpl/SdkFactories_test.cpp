#include "support/FakeSdkServices.h"
#include "support/PlatformFixture.h"
#include <API/ContentStoreItem.h>
#include <API/DataBuffer.h>
#include <API/FileSystem.h>
#include <API/GeographicArea.h>
#include <API/Image.h>
#include <API/Language.h>
#include <API/List.h>
#include <API/MapScene.h>
#include <API/NavigationService.h>
#include <API/Parameter.h>
#include <API/Path.h>
#include <API/PositionService.h>
#include <API/RouteBookmarks.h>
#include <API/SearchService.h>
#include <API/SettingsService.h>
#include <API/String.h>
#include <API/TrafficEvent.h>
#include <API/Voice.h>
#include <Engine/ApiImpl/AlarmServiceImpl.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/CanvasRenderersImpl.h>
#include <Engine/ApiImpl/ChronometerImpl.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/DataBufferImpl.h>
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Engine/ApiImpl/LandmarkStoreMgrImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/ParametersImpl.h>
#include <Engine/ApiImpl/PathImpl.h>
#include <Engine/ApiImpl/PositionServiceImpl.h>
#include <Engine/ApiImpl/RouteBookmarksImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/ScreenImpl.h>
#include <Engine/ApiImpl/SearchServiceImpl.h>
#include <Engine/ApiImpl/SenseDataSource.h>
#include <Engine/ApiImpl/TimeImpl.h>
#include <Engine/SDK/SDKObject.h>
#include <EventSource/ExternalSensorData.h>
#include <Icon/IconContainer.h>
#include <Icon/IconImpl.h>
#include <Icon/StreamIconImpl.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

namespace {

using qorImpl::CSdk;
using qorImpl::SDK;

// What a factory does, by the table's Kind column.
enum class Kind { New, List, Service, Produced, Shared, None };
// What a factory leaves in out: an object, null, or what was there before.
enum class Out { Object, Null, Untouched };

template <class T, class = void> struct IsComplete : std::false_type {
};
template <class T> struct IsComplete<T, std::void_t<decltype(sizeof(T))>> : std::true_type {
};

// The value out holds before the call, so that an untouched out shows.
template <class I> I* Before() { return reinterpret_cast<I*>(static_cast<uintptr_t>(0x5a5a50)); }

// A reference for arguments of types not defined yet: the factories that take them never read them.
template <class T> const T& Unread()
{
    alignas(16) static unsigned char storage[256] = {};
    return *reinterpret_cast<const T*>(storage);
}

// Frees what a factory made, as its interface's ownership says.
template <class I> void Free(I* made)
{
    if constexpr (!IsComplete<I>::value) {
        ADD_FAILURE() << "an object of an interface not defined yet";
    } else if constexpr (std::is_same<I, qor::IAlarmService>::value) {
        SDK::DeleteAlarmService(static_cast<qorImpl::CAlarmService*>(made));
    } else if constexpr (std::is_base_of<qor::ISdkOwner, I>::value) {
        // The SDK's service stays the SDK's.
    } else if constexpr (std::is_base_of<qor::IShared, I>::value) {
        EXPECT_EQ(made->GetRefCount(), 1);
        made->Release();
    } else {
        made->Release();
    }
}

struct Outcome {
    int result = 0;
    Out out = Out::Untouched;
    const void* object = nullptr;
    std::function<void()> free;
};

struct Row {
    std::string name;
    Kind kind;
    int result;
    Out out;
    std::function<Outcome(CSdk&)> call;
};

template <class I, class... A> Row R(std::string name, Kind kind, int result, Out out, A... args)
{
    return Row{std::move(name), kind, result, out, [args...](CSdk& sdk) mutable {
                   I* made = Before<I>();
                   Outcome o;
                   o.result = sdk.Produce(made, args...);
                   if (made == Before<I>())
                       return o;
                   o.out = made ? Out::Object : Out::Null;
                   if (!made)
                       return o;
                   o.object = made;
                   o.free = [made]() { Free(made); };
                   return o;
               }};
}

// The shared-pointer factories: out and the caller's shared pointer (last, or with sharedFirst
// right after out).
template <class I, bool sharedFirst = false, class... A> Row S(std::string name, int result, Out out, A... args)
{
    return Row{std::move(name), Kind::Shared, result, out, [args...](CSdk& sdk) mutable {
                   I* made = Before<I>();
                   std::shared_ptr<I> shared;
                   Outcome o;
                   if constexpr (sharedFirst)
                       o.result = sdk.Produce(made, shared, args...);
                   else
                       o.result = sdk.Produce(made, args..., shared);
                   o.out = made == Before<I>() ? Out::Untouched : made ? Out::Object : Out::Null;
                   EXPECT_EQ(shared, nullptr) << "no maker stands behind the seam";
                   return o;
               }};
}

// A factory run on the SDK object, with a registry of its own.
class SdkFactoriesTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_pRegistry = std::make_unique<qortest::ScopedRegistry>();
        m_pSdk.reset(new CSdk());
        qor::SDKPtr = m_pSdk.get();
    }
    void TearDown() override
    {
        m_pSdk.reset();
        qor::SDKPtr = nullptr;
        m_pRegistry.reset();
        PlatformTest::TearDown();
    }
    CSdk& Sdk() { return *m_pSdk; }
    qortest::ScopedRegistry& Registry() { return *m_pRegistry; }

    // Every row of the factory table, in the interface's order.
    std::vector<Row> Table()
    {
        using qor::IList;
        using qor::Listener;
        namespace adas = qor::adas;
        namespace bh = qor::bh;
        namespace vrp = qor::vrp;
        namespace sense = qor::sense;
        namespace weather = qor::weather;
        const Kind New = Kind::New, List = Kind::List, Service = Kind::Service, Produced = Kind::Produced,
                   None = Kind::None;
        const Out Obj = Out::Object, Null = Out::Null, Same = Out::Untouched;
        const qor::IString* key = &m_Key;
        const qor::IDataBuffer* data = &m_Data;
        const qor::IList<qor::ICoordinates>* coordinates = &m_Coordinates;
        const qor::IList<qor::IParameter>* parameters = &m_Parameters;
        const qor::IList<sense::EDataType>* types = &m_Types;
        const auto nn = &Unread<adas::NeuralNetworkConfiguration>();
        const auto init = &Unread<adas::InitializationConfiguration>();
        const qor::String path("p");
        const std::shared_ptr<sense::IDataSource> noSource;
        const double d = 1.5;
        const int64_t t = 7;
        return {
            R<qor::IScreen>("IScreen", Produced, -45, Null, Listener<qor::IOpenGLContext>()),
            R<qor::IMapView>("IMapView kind 3", Produced, -45, Null, Listener<qor::IMapViewListener>(), 3),
            R<qor::ICanvas>("ICanvas", Produced, -45, Null, Listener<qor::ICanvasListener>()),
            R<qor::IBasicShapesRenderer>("IBasicShapesRenderer", Produced, -45, Null, std::shared_ptr<qor::Canvas>()),
            R<qor::ICanvasBufferRenderer>("ICanvasBufferRenderer", Produced, -45, Null,
                                          std::shared_ptr<qor::Canvas>()),
            R<qor::IPermissionsHelper>("IPermissionsHelper", Produced, -45, Null),
            R<qor::IRecorder>("IRecorder", Produced, -45, Null, std::shared_ptr<qor::RecorderConfiguration>()),
            R<qor::ILogMetadata>("ILogMetadata", Produced, -45, Null, path),
            R<qor::IRecordsFolder>("IRecordsFolder", Produced, -45, Null, path),
            R<adas::IObjectLaneDetector>("adas::IObjectLaneDetector", None, -45, Null, std::cref(*nn), true),
            R<adas::IObjectDetector>("adas::IObjectDetector", None, -45, Null, std::cref(*nn), false),
            R<IList<adas::DetectedObject>>("IList<adas::DetectedObject>", None, -45, Null),
            R<adas::ILaneDetector>("adas::ILaneDetector", None, -45, Null, std::cref(*nn), true),
            R<adas::IBrakeClassifier>("adas::IBrakeClassifier", None, -45, Null, std::cref(*nn), true),
            R<adas::ITrafficSignClassifier>("adas::ITrafficSignClassifier", None, -45, Null, std::cref(*nn), true),
            R<adas::IVehicleClassifier>("adas::IVehicleClassifier", None, -45, Null, std::cref(*nn), true),
            R<adas::ISignClassifier>("adas::ISignClassifier", None, -45, Null, std::cref(*nn), true),
            R<adas::IQorvaneADAS>("adas::IQorvaneADAS text, listener", None, -45, Null, noSource, path,
                                  Listener<adas::IQorvaneADASListener>()),
            R<adas::IQorvaneADAS>("adas::IQorvaneADAS text, other listener", None, -45, Null, noSource, path,
                                  Listener<adas::IPellucorADASListener>()),
            R<adas::IQorvaneADAS>("adas::IQorvaneADAS configuration, listener", None, -45, Null, noSource,
                                  std::cref(*init), Listener<adas::IQorvaneADASListener>()),
            R<adas::IQorvaneADAS>("adas::IQorvaneADAS configuration, other listener", None, -45, Null, noSource,
                                  std::cref(*init), Listener<adas::IPellucorADASListener>()),
            R<adas::IADASBenchmark>("adas::IADASBenchmark", None, -45, Null),
            R<adas::IPerformanceStats>("adas::IPerformanceStats", None, -45, Null),
            R<adas::IPerformanceStatsUtils>("adas::IPerformanceStatsUtils", None, -45, Null),
            R<IList<adas::NNEngineType>>("IList<adas::NNEngineType>", None, -45, Null),
            R<IList<adas::Line>>("IList<adas::Line>", None, -45, Null),
            R<bh::IDriverBehaviour>("bh::IDriverBehaviour", None, -45, Null, noSource, true),
            R<bh::IMappedDrivingEvent>("bh::IMappedDrivingEvent", None, -45, Null),
            R<bh::IDrivingScores>("bh::IDrivingScores", None, -45, Null),
            R<bh::IDriverBehaviourAnalysis>("bh::IDriverBehaviourAnalysis", None, -45, Null),
            R<IList<bh::IMappedDrivingEvent>>("IList<bh::IMappedDrivingEvent>", None, -45, Null),
            R<IList<bh::IDriverBehaviourAnalysis>>("IList<bh::IDriverBehaviourAnalysis>", None, -45, Null),
            R<qor::ISearchService>("ISearchService", Service, 0, Obj),
            R<qor::IGuidedAddressSearchService>("IGuidedAddressSearchService", Service, 0, Obj),
            R<qor::INavigationService>("INavigationService", Service, 0, Obj),
            R<qor::IRoutingService>("IRoutingService", Service, 0, Obj),
            R<qor::IPositionService>("IPositionService", Service, 0, Obj),
            R<qor::IAddressInfo>("IAddressInfo", New, -45, Null),
            R<qor::ICoordinates>("ICoordinates", New, 0, Obj),
            R<qor::ITime>("ITime", New, 0, Obj),
            R<qor::IString>("IString", New, 0, Obj),
            R<qor::IString>("IString UTF-8", New, 0, Obj, "abc", -1),
            R<qor::IString>("IString UTF-16", New, 0, Obj, u"abc", 2),
            R<qor::IString>("IString UTF-32", New, 0, Obj, U"abc", -1),
            R<qor::ILandmark>("ILandmark", New, -45, Null),
            R<qor::ILandmarkPosition>("ILandmarkPosition", New, -45, Null),
            R<qor::ILandmarkCategory>("ILandmarkCategory", New, -45, Null),
            R<qor::IEntranceLocations>("IEntranceLocations", Produced, -45, Null),
            R<qor::IAbstractGeometryItem>("IAbstractGeometryItem", New, -45, Null),
            R<qor::IAbstractGeometry>("IAbstractGeometry", New, -45, Null),
            R<qor::ITurnDetails>("ITurnDetails", New, -45, Null),
            R<qor::IRoadInfo>("IRoadInfo", New, -45, Null),
            R<qor::ISignpostItem>("ISignpostItem", New, -45, Null),
            R<qor::ISignpostDetails>("ISignpostDetails", New, -45, Null),
            R<IList<qor::ILandmarkCategory>>("IList<ILandmarkCategory>", List, -45, Null),
            R<IList<qor::ILandmark>>("IList<ILandmark>", List, -45, Null),
            R<IList<qor::ILandmarkPosition>>("IList<ILandmarkPosition>", List, -45, Null),
            R<qor::IContactInfo>("IContactInfo", New, -45, Null),
            R<IList<qor::IRoute>>("IList<IRoute>", List, -45, Null),
            R<IList<qor::IContentStoreItem>>("IList<IContentStoreItem>", List, 0, Obj),
            R<qor::IContentStoreItem>("IContentStoreItem", New, 0, Obj),
            R<qor::IRoute>("IRoute", New, -45, Null),
            R<qor::IRoutePreferences>("IRoutePreferences", New, -45, Null),
            R<qor::ICircleGeographicArea>("ICircleGeographicArea", New, 0, Obj),
            R<qor::IPolygonGeographicArea>("IPolygonGeographicArea", New, 0, Obj),
            R<qor::IRectangleGeographicArea>("IRectangleGeographicArea", New, 0, Obj),
            R<qor::ITilesCollectionGeographicArea>("ITilesCollectionGeographicArea", New, 0, Obj),
            R<IList<qor::IRouteSegment>>("IList<IRouteSegment>", List, -45, Null),
            R<qor::IRouteSegment>("IRouteSegment", New, -45, Null),
            R<IList<qor::IRouteInstruction>>("IList<IRouteInstruction>", List, -45, Null),
            R<qor::IRouteInstruction>("IRouteInstruction", New, -45, Null),
            R<qor::INavigationInstruction>("INavigationInstruction", New, -45, Null),
            R<IList<qor::IString>>("IList<IString>", List, 0, Obj),
            R<IList<qor::ISignpostItem>>("IList<ISignpostItem>", List, -45, Null),
            R<IList<qor::IAbstractGeometryItem>>("IList<IAbstractGeometryItem>", List, -45, Null),
            R<IList<qor::IRoadInfo>>("IList<IRoadInfo>", List, -45, Null),
            R<IList<qor::ICoordinates>>("IList<ICoordinates>", List, 0, Obj),
            R<qor::IPath>("IPath", New, -45, Null),
            R<qor::IPath>("IPath from coordinates", New, -45, Null, std::cref(*coordinates),
                          static_cast<const IList<int>*>(nullptr)),
            R<qor::IPath>("IPath from a track", Produced, -45, Same, std::cref(*data), 0,
                          Listener<qor::IProgressListener>()),
            R<IList<qor::PathMatch>>("IList<PathMatch>", List, -45, Null),
            R<qor::ISearchPreferences>("ISearchPreferences", New, -45, Null),
            R<qor::ISettingsService>("ISettingsService", New, 0, Obj, static_cast<const qor::IString*>(nullptr)),
            R<qor::ISoundPlayingService>("ISoundPlayingService", New, -45, Null),
            R<qor::ISoundPlayer>("ISoundPlayer", None, -4, Null, 0),
            R<qor::ISoundPlayingPreferences>("ISoundPlayingPreferences", New, -45, Null),
            R<qor::ISoundSessionRequestPreferences>("ISoundSessionRequestPreferences", New, -45, Null),
            R<qor::IIcon>("IIcon", New, 0, Obj),
            R<qor::IIcon>("IIcon from bytes", Produced, -45, Same, std::cref(*data), 0),
            R<qor::IIcon>("IIcon from a file", Produced, -45, Same, std::cref(*key)),
            R<qor::IAlarmService>("IAlarmService", New, 0, Obj),
            R<qor::IMapDownloaderService>("IMapDownloaderService", New, -45, Null),
            R<IList<qor::ICircleGeographicArea>>("IList<ICircleGeographicArea>", List, 0, Obj),
            R<IList<qor::IPolygonGeographicArea>>("IList<IPolygonGeographicArea>", List, 0, Obj),
            R<IList<qor::IRectangleGeographicArea>>("IList<IRectangleGeographicArea>", List, 0, Obj),
            R<qor::ILanguage>("ILanguage", New, 0, Obj),
            R<IList<qor::ILanguage>>("IList<ILanguage>", List, 0, Obj),
            R<qor::IVoice>("IVoice", New, 0, Obj),
            R<IList<qor::IVoice>>("IList<IVoice>", List, 0, Obj),
            R<qor::IRouteBookmarks>("IRouteBookmarks", New, -45, Null, std::cref(*key), std::cref(*key)),
            R<IList<int>>("IList<int>", List, 0, Obj),
            R<IList<IList<int>>>("IList<IList<int>>", List, 0, Obj),
            R<IList<long>>("IList<long>", List, 0, Obj),
            R<IList<IList<long>>>("IList<IList<long>>", List, 0, Obj),
            R<IList<float>>("IList<float>", List, 0, Obj),
            R<IList<IList<float>>>("IList<IList<float>>", List, 0, Obj),
            R<IList<sense::EDataType>>("IList<sense::EDataType>", List, 0, Obj),
            R<IList<qor::ClimbSection>>("IList<ClimbSection>", List, -45, Null),
            R<IList<qor::SurfaceSection>>("IList<SurfaceSection>", List, -45, Null),
            R<IList<qor::RoadTypeSection>>("IList<RoadTypeSection>", List, -45, Null),
            R<IList<qor::SteepSection>>("IList<SteepSection>", List, -45, Null),
            R<IList<qor::StyleLayerInfo>>("IList<StyleLayerInfo>", List, -45, Null),
            R<IList<qor::ExpiredContent>>("IList<ExpiredContent>", List, -45, Null),
            R<qor::IDataBuffer>("IDataBuffer", New, 0, Obj),
            R<qor::IParameter>("IParameter", New, 0, Obj),
            R<qor::IParameter>("IParameter bool", New, 0, Obj, std::cref(*key), true, key),
            R<qor::IParameter>("IParameter long", New, 0, Obj, std::cref(*key), 5L, key),
            R<qor::IParameter>("IParameter double", New, 0, Obj, std::cref(*key), d, key),
            R<qor::IParameter>("IParameter text", New, 0, Obj, std::cref(*key), std::cref(*key), key),
            R<qor::IParameter>("IParameter list", New, 0, Obj, std::cref(*key), std::cref(*parameters), key),
            R<IList<qor::IParameter>>("IList<IParameter>", List, 0, Obj),
            R<qor::IOverlayCategory>("IOverlayCategory", New, -45, Null),
            R<qor::ISocialReportsOverlayCategory>("ISocialReportsOverlayCategory", None, -4, Same),
            R<qor::IOverlayItem>("IOverlayItem", New, -45, Null),
            R<qor::IOverlayItemPosition>("IOverlayItemPosition", New, -45, Null),
            R<IList<qor::IOverlayCategory>>("IList<IOverlayCategory>", List, -45, Null),
            R<IList<qor::ISocialReportsOverlayCategory>>("IList<ISocialReportsOverlayCategory>", None, -4, Same),
            R<IList<qor::IOverlayItem>>("IList<IOverlayItem>", List, -45, Null),
            R<IList<qor::IOverlayItemPosition>>("IList<IOverlayItemPosition>", List, -45, Null),
            R<qor::IExternalInfo>("IExternalInfo", New, -45, Null),
            R<qor::ITrafficEvent>("ITrafficEvent", New, -45, Null),
            R<qor::IRouteTrafficEvent>("IRouteTrafficEvent", New, -45, Null),
            R<IList<qor::ITrafficEvent>>("IList<ITrafficEvent>", List, -45, Null),
            R<IList<qor::IRouteTrafficEvent>>("IList<IRouteTrafficEvent>", List, -45, Null),
            R<qor::ICamera>("ICamera", Produced, -45, Null, std::cref(Unread<qor::IScene>())),
            R<qor::IScene>("IScene", Produced, -45, Null, true),
            R<qor::IMarker>("IMarker", Produced, -45, Null),
            R<IList<qor::IMarker>>("IList<IMarker>", List, -45, Null),
            R<qor::IMarkerMatch>("IMarkerMatch", Produced, -45, Null),
            R<IList<qor::IMarkerMatch>>("IList<IMarkerMatch>", List, -45, Null),
            R<qor::IMarkerCollection>("IMarkerCollection", Produced, -45, Null, 0, key),
            R<IList<qor::IIcon>>("IList<IIcon>", List, 0, Obj),
            R<IList<qor::MountInfo>>("IList<MountInfo>", List, -45, Null),
            R<IList<qor::FileSystemFile>>("IList<FileSystemFile>", List, 0, Obj),
            R<IList<qor::FileSystemFolder>>("IList<FileSystemFolder>", List, 0, Obj),
            R<vrp::ICustomer>("vrp::ICustomer", New, -45, Null),
            R<vrp::IDepot>("vrp::IDepot", New, -45, Null),
            R<vrp::IOrder>("vrp::IOrder", New, -45, Null),
            R<vrp::IOptimizationOrder>("vrp::IOptimizationOrder", New, -45, Null),
            R<vrp::IRouteOrder>("vrp::IRouteOrder", New, -45, Null),
            R<vrp::IVehicle>("vrp::IVehicle", New, -45, Null),
            R<vrp::ITerritory>("vrp::ITerritory", New, -45, Null),
            R<vrp::IVehicleConstraints>("vrp::IVehicleConstraints", New, -45, Null),
            R<vrp::IConfigurationParameters>("vrp::IConfigurationParameters", New, -45, Null),
            R<vrp::IDeparture>("vrp::IDeparture", New, -45, Null),
            R<vrp::IDestination>("vrp::IDestination", New, -45, Null),
            R<vrp::IOptimization>("vrp::IOptimization", New, -45, Null),
            R<vrp::IRoute>("vrp::IRoute", New, -45, Null),
            R<IList<vrp::ICustomer>>("IList<vrp::ICustomer>", List, -45, Null),
            R<IList<vrp::IDepot>>("IList<vrp::IDepot>", List, -45, Null),
            R<IList<vrp::IOrder>>("IList<vrp::IOrder>", List, -45, Null),
            R<IList<vrp::IOptimizationOrder>>("IList<vrp::IOptimizationOrder>", List, -45, Null),
            R<IList<vrp::IRouteOrder>>("IList<vrp::IRouteOrder>", List, -45, Null),
            R<IList<vrp::IVehicle>>("IList<vrp::IVehicle>", List, -45, Null),
            R<IList<vrp::ITerritory>>("IList<vrp::ITerritory>", List, -45, Null),
            R<IList<vrp::IVehicleConstraints>>("IList<vrp::IVehicleConstraints>", List, -45, Null),
            R<IList<vrp::IOptimization>>("IList<vrp::IOptimization>", List, -45, Null),
            R<IList<vrp::IRoute>>("IList<vrp::IRoute>", List, -45, Null),
            R<IList<vrp::OrderPair>>("IList<vrp::OrderPair>", List, -45, Null),
            R<IList<vrp::CustomData>>("IList<vrp::CustomData>", List, -45, Null),
            R<IList<vrp::IDeparture>>("IList<vrp::IDeparture>", List, -45, Null),
            R<IList<vrp::IDestination>>("IList<vrp::IDestination>", List, -45, Null),
            R<IList<vrp::FuelPricePair>>("IList<vrp::FuelPricePair>", List, -45, Null),
            R<IList<vrp::FuelPrices>>("IList<vrp::FuelPrices>", List, -45, Null),
            R<IList<vrp::CustomerOrder>>("IList<vrp::CustomerOrder>", List, -45, Null),
            R<vrp::rs::IRide>("vrp::rs::IRide", None, -45, Null),
            R<IList<vrp::rs::IRide>>("IList<vrp::rs::IRide>", None, -45, Null),
            R<vrp::rs::IDriver>("vrp::rs::IDriver", None, -45, Null,
                                std::cref(Unread<vrp::rs::DriverPreferences>()),
                                Listener<vrp::rs::IDriverListener>()),
            R<vrp::rs::IRider>("vrp::rs::IRider", None, -45, Null, Listener<vrp::rs::IRiderListener>()),
            R<vrp::rs::IFleet>("vrp::rs::IFleet", None, -45, Null),
            R<qor::ITimezoneResult>("ITimezoneResult", New, -45, Null),
            R<qor::IWGS84Projection>("IWGS84Projection", New, -45, Null),
            R<qor::ILAMProjection>("ILAMProjection", New, -45, Null),
            R<qor::IMGRSProjection>("IMGRSProjection", New, -45, Null),
            R<qor::IGKProjection>("IGKProjection", New, -45, Null),
            R<qor::IBNGProjection>("IBNGProjection", New, -45, Null),
            R<qor::IUTMProjection>("IUTMProjection", New, -45, Null),
            R<qor::IW3WProjection>("IW3WProjection", New, -45, Null),
            S<sense::IDataSource, true>("sense::IDataSource live", -45, Null, true),
            S<sense::IDataSource, true>("sense::IDataSource dummy", -45, Null, false),
            S<sense::IDataSource>("sense::IDataSource log", -45, Null, path),
            S<sense::IDataSource>("sense::IDataSource simulation", -45, Null, std::cref(Unread<qor::Route>())),
            S<sense::IDataSource>("sense::IDataSource external", -45, Null, noSource),
            S<sense::IDataSource>("sense::IDataSource of types", -45, Null, std::cref(*types)),
            S<sense::IPosition>("sense::IPosition", -45, Same, t, d, d, d, d, d, d, d, d, d),
            S<sense::IPosition>("sense::IPosition NMEA", -45, Same, path),
            S<sense::IAcceleration>("sense::IAcceleration", -45, Same, t, d, d, d,
                                    static_cast<sense::EUnitOfMeasurement>(0)),
            S<sense::IRotationRate>("sense::IRotationRate", -45, Same, t, d, d, d),
            S<sense::ICamera>("sense::ICamera", -45, Same, t, std::cref(Unread<sense::CameraConfiguration>()),
                              static_cast<void*>(nullptr), static_cast<sense::EDirectBufferType>(0)),
            R<qor::ILogUploader>("ILogUploader", Produced, -45, Null, Listener<qor::ILogUploaderListener>()),
            R<IList<weather::Parameter>>("IList<weather::Parameter>", List, -45, Null),
            R<IList<weather::Conditions>>("IList<weather::Conditions>", List, -45, Null),
            R<IList<weather::LocationForecast>>("IList<weather::LocationForecast>", List, -45, Null),
            R<IList<qor::TimeDistanceCoordinate>>("IList<TimeDistanceCoordinate>", List, -45, Null),
            R<IList<qor::SoundMark>>("IList<SoundMark>", List, -45, Null),
            R<IList<qor::SceneObjectData>>("IList<SceneObjectData>", List, -45, Null),
            R<IList<qor::RectType<int>>>("IList<RectType<int>>", List, 0, Obj),
            R<qor::IChronometer>("IChronometer", New, 0, Obj),
        };
    }

    // The services the registry holds for the table's service rows.
    void LendServices()
    {
        Registry().Lend(Registry().m_pNavigationService, &m_Navigation);
        Registry().Lend(Registry().m_pPositionService, &m_Position);
    }

    std::unique_ptr<qortest::ScopedRegistry> m_pRegistry;
    std::unique_ptr<CSdk> m_pSdk;
    qorImpl::CString m_Key{"key", -1};
    qorImpl::CDataBuffer m_Data{"not an image", 12};
    qorImpl::CObjListImpl<qor::ICoordinates, qorImpl::CCoordinates, qor::Coordinates> m_Coordinates;
    qorImpl::TParameterList m_Parameters;
    qorImpl::CListImpl<qor::sense::EDataType, qor::sense::EDataType> m_Types;
    qorImpl::CNavigationService m_Navigation;
    qorImpl::CPositionService m_Position;
};

const char* KindName(Kind kind)
{
    static const char* const names[] = {"new", "list", "service", "produced", "shared", "none"};
    return names[static_cast<int>(kind)];
}

TEST_F(SdkFactoriesTest, EveryRowOfTheTableGivesItsKindsResult)
{
    LendServices();
    for (const Row& row : Table()) {
        SCOPED_TRACE(row.name + " (" + KindName(row.kind) + ")");
        Outcome first = row.call(Sdk());
        EXPECT_EQ(first.result, row.result);
        EXPECT_EQ(static_cast<int>(first.out), static_cast<int>(row.out));
        if (first.out != Out::Object)
            continue;
        // A new object each time, or the SDK's one service each time.
        Outcome second = row.call(Sdk());
        ASSERT_EQ(second.out, Out::Object);
        EXPECT_EQ(first.object == second.object, row.kind == Kind::Service);
        first.free();
        second.free();
    }
    EXPECT_TRUE(SDK::GetAlarmServiceList()->empty());
}

TEST_F(SdkFactoriesTest, NewAndListRowsShortOfMemoryGiveMinus14AndNull)
{
    for (const Row& row : Table()) {
        if ((row.kind != Kind::New && row.kind != Kind::List) || row.result != 0)
            continue;
        SCOPED_TRACE(row.name);
        Outcome o;
        {
            qortest::ScopedHeapFaults faults(pz::MemMgr::PFaultPlan{});
            o = row.call(Sdk());
            EXPECT_GT(faults.Refused(), 0u);
        }
        EXPECT_EQ(o.result, -14);
        EXPECT_EQ(static_cast<int>(o.out), static_cast<int>(Out::Null));
    }
    EXPECT_TRUE(SDK::GetAlarmServiceList()->empty());
}

TEST_F(SdkFactoriesTest, ServicesAreTheSdksOwnObjectsOrMinus14WithoutThem)
{
    {
        qor::INavigationService* navigation = nullptr;
        qor::IRoutingService* routing = nullptr;
        qor::IPositionService* position = Before<qor::IPositionService>();
        EXPECT_EQ(Sdk().Produce(navigation), -14);
        EXPECT_EQ(Sdk().Produce(routing), -14);
        EXPECT_EQ(Sdk().Produce(position), -14);
        EXPECT_EQ(position, nullptr);
    }
    LendServices();
    qor::INavigationService* navigation = nullptr;
    qor::IRoutingService* routing = nullptr;
    ASSERT_EQ(Sdk().Produce(navigation), 0);
    ASSERT_EQ(Sdk().Produce(routing), 0);
    EXPECT_EQ(navigation, static_cast<qor::INavigationService*>(&m_Navigation));
    EXPECT_EQ(routing, static_cast<qor::IRoutingService*>(&m_Navigation)) << "one object, two interfaces";

    qor::IPositionService* first = nullptr;
    qor::IPositionService* second = nullptr;
    ASSERT_EQ(Sdk().Produce(first), 0);
    ASSERT_EQ(Sdk().Produce(second), 0);
    EXPECT_EQ(first, &m_Position);
    EXPECT_EQ(second, first);

    qor::ISearchService* search = nullptr;
    qor::IGuidedAddressSearchService* guided = nullptr;
    ASSERT_EQ(Sdk().Produce(search), 0);
    ASSERT_EQ(Sdk().Produce(guided), 0);
    EXPECT_EQ(search, static_cast<qor::ISearchService*>(SDK::GetSearchService()));
    EXPECT_EQ(guided, static_cast<qor::IGuidedAddressSearchService*>(SDK::GetSearchService()));

    m_pRegistry.reset();
    search = Before<qor::ISearchService>();
    EXPECT_EQ(Sdk().Produce(search), -14) << "no registry: no search service to make";
    EXPECT_EQ(search, nullptr);
}

} // namespace
