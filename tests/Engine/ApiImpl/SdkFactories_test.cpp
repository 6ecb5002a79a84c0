/*
 * Drives the overloaded Produce factories of the SDK object and checks the result code, what the
 * out pointer holds afterwards and who owns the object. A table describes the factories as rows,
 * each with its expected answer and a bound call; three tests walk it, with memory available and
 * with requests refused. Further tests look closely at single factories, replacing the maker
 * behind one through a seam or refusing chosen allocations. Most run on a fixture whose registry
 * is lent its services, and the last one starts a real SDK.
 */
#include "support/Eventually.h"
#include "support/FakeRenderer.h"
#include "support/FakeSdkServices.h"
#include "support/PlatformFixture.h"
#include "support/SdkDataTree.h"
#include "support/SdkObjectTest.h"
#include <API/ContentStoreItem.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/Utils/Platform.h>
#include <API/AbstractGeometry.h>
#include <API/DataBuffer.h>
#include <API/ExpiredContent.h>
#include <API/ExternalInfo.h>
#include <API/FileSystem.h>
#include <API/GeographicArea.h>
#include <API/Image.h>
#include <API/Language.h>
#include <API/List.h>
#include <API/MapDownloaderService.h>
#include <API/MapScene.h>
#include <API/MapSceneObject.h>
#include <API/MarkerMatch.h>
#include <API/NavigationInstruction.h>
#include <API/NavigationService.h>
#include <API/OverlayCategory.h>
#include <API/OverlayItem.h>
#include <API/Parameter.h>
#include <API/Path.h>
#include <API/RoadInfo.h>
#include <API/PositionService.h>
#include <API/Projection.h>
#include <API/RouteBookmarks.h>
#include <API/SearchPreferences.h>
#include <API/SearchService.h>
#include <API/SettingsService.h>
#include <API/SignpostDetails.h>
#include <API/SignpostItem.h>
#include <API/String.h>
#include <API/TrafficEvent.h>
#include <API/TurnDetails.h>
#include <API/Voice.h>
#include <API/WeatherService.h>
#include <Engine/ApiImpl/AlarmServiceImpl.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/BasicShapesRendererImpl.h>
#include <Engine/ApiImpl/CanvasRenderersImpl.h>
#include <Engine/ApiImpl/ChronometerImpl.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/DataBufferImpl.h>
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Engine/ApiImpl/LandmarkStoreMgrImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/MapSceneConfigurationImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/ParametersImpl.h>
#include <Engine/ApiImpl/PathImpl.h>
#include <Engine/ApiImpl/MarkerImpl.h>
#include <Engine/ApiImpl/PositionServiceImpl.h>
#include <Engine/ApiImpl/RouteBookmarksImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/CanvasImpl.h>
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
namespace SdkFactories_test {

namespace {

using qorImpl::CSdk;
using qorImpl::SDK;

// What a factory does, by the table's Kind column.
enum class Kind { New, List, Service, Produced, Shared, None };
// What a factory leaves in out: an object, null, or what was there before.
enum class Out { Object, Null, Untouched };

// Tells whether T is defined by asking if sizeof(T) is well formed. The answer is fixed at the
// first use in a translation unit, so a header that defines T has to be included before that.
template <class T, class = void> struct IsComplete : std::false_type {
};
template <class T> struct IsComplete<T, std::void_t<decltype(sizeof(T))>> : std::true_type {
};

// The value out holds before the call, so that an untouched out shows.
template <class I> I* Before() { return reinterpret_cast<I*>(static_cast<uintptr_t>(0x5a5a50)); }

// A reference for arguments of types not defined yet: the factories that take them never read them.
template <class T> const T& Unread()
{
    // No T is ever constructed here: the reference has an address and nothing more. The block is
    // static for each T, so the address stays the same, and the data source test compares it to
    // see that a route is passed on unchanged.
    alignas(16) static unsigned char storage[256] = {};
    return *reinterpret_cast<const T*>(storage);
}

// Frees what a factory made, as its interface's ownership says.
template <class I> void Free(I* made)
{
    // The order of the branches matters, as the first match wins and the special cases stand
    // before the general ones. An undefined interface has to be caught first, because
    // std::is_base_of needs a complete class to look at.
    if constexpr (!IsComplete<I>::value) {
        ADD_FAILURE() << "an object of an interface not defined yet";
    } else if constexpr (std::is_same<I, qor::IAlarmService>::value) {
        // Alarm services go back through the SDK and not through Release, since the SDK keeps them
        // in a list. The tests check that this list is empty at their end.
        SDK::DeleteAlarmService(static_cast<qorImpl::CAlarmService*>(made));
    } else if constexpr (std::is_same<I, qor::IMapDownloaderService>::value || std::is_same<I, qor::ICanvas>::value ||
                         std::is_same<I, qor::IScene>::value) {
        // Their Release deletes them only while the SDK is valid.
        if (SDK::IsValid())
            made->Release();
        else
            delete made;
    } else if constexpr (std::is_base_of<qor::ISdkOwner, I>::value) {
        // The SDK's service stays the SDK's.
    } else if constexpr (std::is_base_of<qor::IShared, I>::value) {
        // A new object must have exactly one reference, so that the single Release after this line
        // is the one that ends it.
        EXPECT_EQ(made->GetRefCount(), 1);
        made->Release();
    } else {
        made->Release();
    }
}

// What one call of a row did. The defaults describe a factory that wrote nothing: out untouched,
// no object, and an empty free that must not be called.
struct Outcome {
    int result = 0;
    Out out = Out::Untouched;
    // Used only to compare addresses, which tells a new object from the SDK's one service. It is
    // not read through.
    const void* object = nullptr;
    // Disposes of the object made. In a row with a shared pointer the function holds that pointer,
    // so dropping the whole Outcome releases the object as well; in the other rows an object stays
    // alive until this is called.
    std::function<void()> free;
};

// One factory call with its expected answer. The arguments are bound inside call, so a test can
// repeat the same row as often as it likes, under different memory conditions, without knowing the
// types involved.
struct Row {
    std::string name;
    Kind kind;
    int result;
    Out out;
    std::function<Outcome(CSdk&)> call;
};

template <class I, class... A> Row R(std::string name, Kind kind, int result, Out out, A... args)
{
    // The lambda is mutable so that Produce receives the captured copies as they are, not as
    // constants.
    return Row{std::move(name), kind, result, out, [args...](CSdk& sdk) mutable {
                   I* made = Before<I>();
                   Outcome o;
                   o.result = sdk.Produce(made, args...);
                   // The marker address still being there means that the factory wrote nothing.
                   // The outcome then keeps its defaults, and only the result has been filled in.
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
    // The raw out and the shared pointer are judged apart, because the two need not agree. The
    // sensor record rows expect result 0 with out untouched, while the data source rows expect
    // both to be set or both to be null.
    return Row{std::move(name), Kind::Shared, result, out, [args...](CSdk& sdk) mutable {
                   I* made = Before<I>();
                   std::shared_ptr<I> shared;
                   Outcome o;
                   // The overloads of Produce differ in where the shared pointer stands. Choosing
                   // at compile time keeps the other call from being compiled for argument lists
                   // it does not fit.
                   if constexpr (sharedFirst)
                       o.result = sdk.Produce(made, shared, args...);
                   else
                       o.result = sdk.Produce(made, args..., shared);
                   o.out = made == Before<I>() ? Out::Untouched : made ? Out::Object : Out::Null;
                   // Both directions are checked: result 0 needs an object, and an error must
                   // leave the shared pointer empty.
                   EXPECT_EQ(shared != nullptr, o.result == 0) << "an object only from a maker that made one";
                   // The shared owner keeps the object until the row frees it.
                   o.object = made;
                   o.free = [shared]() mutable { shared.reset(); };
                   return o;
               }};
}

// A factory run on the SDK object, with a registry of its own.
class SdkFactoriesTest : public qortest::SdkObjectTest {
protected:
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
        // Short names for the columns, so that a row reads as name, kind, expected result and
        // state of out. Whatever follows those four is passed to the factory.
        const Kind New = Kind::New, List = Kind::List, Service = Kind::Service, Produced = Kind::Produced,
                   None = Kind::None;
        const Out Obj = Out::Object, Null = Out::Null, Same = Out::Untouched;
        // These pointers lead to members of the fixture, so the rows are good only as long as the
        // test object. Where a factory takes a reference the row wraps it with std::cref, and
        // where it takes a pointer the row passes the pointer itself.
        const qor::IString* key = &m_Key;
        const qor::IDataBuffer* data = &m_Data;
        const qor::IList<qor::ICoordinates>* coordinates = &m_Coordinates;
        const qor::IList<qor::IParameter>* parameters = &m_Parameters;
        const qor::IList<sense::EDataType>* types = &m_Types;
        const auto nn = &Unread<adas::NeuralNetworkConfiguration>();
        const auto init = &Unread<adas::InitializationConfiguration>();
        const qor::String path("p");
        // /proc is a virtual file system in which no folder can be created, so this row fails
        // whatever rights the test runs with.
        const qor::String noFolder("/proc/qor-no-folder/records");
        const std::shared_ptr<sense::IDataSource> noSource;
        const double d = 1.5;
        const int64_t t = 7;
        // A row's kind decides which tests pick it up. New and List rows that expect 0 are run
        // again without memory, and List rows together with the IString rows also go through each
        // refused request. A Service row must give the same address twice, and a row of another
        // kind that makes an object must give two different ones.
        return {
            R<qor::IScreen>("IScreen without a host", Produced, -15, Null, Listener<qor::IOpenGLContext>()),
            R<qor::IMapView>("IMapView kind 3", Produced, -45, Null, Listener<qor::IMapViewListener>(), 3),
            R<qor::ICanvas>("ICanvas", Produced, 0, Obj, Listener<qor::ICanvasListener>()),
            R<qor::IBasicShapesRenderer>("IBasicShapesRenderer without a canvas", Produced, -14, Null,
                                         std::shared_ptr<qor::Canvas>()),
            R<qor::ICanvasBufferRenderer>("ICanvasBufferRenderer without a canvas", Produced, 0, Obj,
                                          std::shared_ptr<qor::Canvas>()),
            R<qor::IPermissionsHelper>("IPermissionsHelper", Produced, -45, Null),
            R<qor::IRecorder>("IRecorder without a configuration", Produced, -15, Null,
                              std::shared_ptr<qor::RecorderConfiguration>()),
            R<qor::ILogMetadata>("ILogMetadata where nothing is", Produced, -11, Null, path),
            R<qor::IRecordsFolder>("IRecordsFolder that cannot be created", Produced, -14, Null, noFolder),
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
            R<qor::IAddressInfo>("IAddressInfo", New, 0, Obj),
            R<qor::ICoordinates>("ICoordinates", New, 0, Obj),
            R<qor::ITime>("ITime", New, 0, Obj),
            R<qor::IString>("IString", New, 0, Obj),
            R<qor::IString>("IString UTF-8", New, 0, Obj, "abc", -1),
            R<qor::IString>("IString UTF-16", New, 0, Obj, u"abc", 2),
            R<qor::IString>("IString UTF-32", New, 0, Obj, U"abc", -1),
            R<qor::ILandmark>("ILandmark", New, 0, Obj),
            R<qor::ILandmarkPosition>("ILandmarkPosition", New, 0, Obj),
            R<qor::ILandmarkCategory>("ILandmarkCategory", New, 0, Obj),
            R<qor::IEntranceLocations>("IEntranceLocations", Produced, 0, Obj),
            R<qor::IAbstractGeometryItem>("IAbstractGeometryItem", New, 0, Obj),
            R<qor::IAbstractGeometry>("IAbstractGeometry", New, 0, Obj),
            R<qor::ITurnDetails>("ITurnDetails", New, 0, Obj),
            R<qor::IRoadInfo>("IRoadInfo", New, 0, Obj),
            R<qor::ISignpostItem>("ISignpostItem", New, 0, Obj),
            R<qor::ISignpostDetails>("ISignpostDetails", New, 0, Obj),
            R<IList<qor::ILandmarkCategory>>("IList<ILandmarkCategory>", List, 0, Obj),
            R<IList<qor::ILandmark>>("IList<ILandmark>", List, 0, Obj),
            R<IList<qor::ILandmarkPosition>>("IList<ILandmarkPosition>", List, 0, Obj),
            R<qor::IContactInfo>("IContactInfo", New, 0, Obj),
            R<IList<qor::IRoute>>("IList<IRoute>", List, 0, Obj),
            R<IList<qor::IContentStoreItem>>("IList<IContentStoreItem>", List, 0, Obj),
            R<qor::IContentStoreItem>("IContentStoreItem", New, 0, Obj),
            R<qor::IRoute>("IRoute", New, 0, Obj),
            R<qor::IRoutePreferences>("IRoutePreferences", New, 0, Obj),
            R<qor::ICircleGeographicArea>("ICircleGeographicArea", New, 0, Obj),
            R<qor::IPolygonGeographicArea>("IPolygonGeographicArea", New, 0, Obj),
            R<qor::IRectangleGeographicArea>("IRectangleGeographicArea", New, 0, Obj),
            R<qor::ITilesCollectionGeographicArea>("ITilesCollectionGeographicArea", New, 0, Obj),
            R<IList<qor::IRouteSegment>>("IList<IRouteSegment>", List, 0, Obj),
            R<qor::IRouteSegment>("IRouteSegment", New, 0, Obj),
            R<IList<qor::IRouteInstruction>>("IList<IRouteInstruction>", List, 0, Obj),
            R<qor::IRouteInstruction>("IRouteInstruction", New, 0, Obj),
            R<qor::INavigationInstruction>("INavigationInstruction", New, 0, Obj),
            R<IList<qor::IString>>("IList<IString>", List, 0, Obj),
            R<IList<qor::ISignpostItem>>("IList<ISignpostItem>", List, 0, Obj),
            R<IList<qor::IAbstractGeometryItem>>("IList<IAbstractGeometryItem>", List, 0, Obj),
            R<IList<qor::IRoadInfo>>("IList<IRoadInfo>", List, 0, Obj),
            R<IList<qor::ICoordinates>>("IList<ICoordinates>", List, 0, Obj),
            R<qor::IPath>("IPath", New, 0, Obj),
            R<qor::IPath>("IPath from coordinates", New, 0, Obj, std::cref(*coordinates),
                          static_cast<const IList<int>*>(nullptr)),
            // A GPX image that no codec reads yet.
            R<qor::IPath>("IPath from a track", Produced, -15, Same, std::cref(*data), 0,
                          Listener<qor::IProgressListener>()),
            R<IList<qor::PathMatch>>("IList<PathMatch>", List, 0, Obj),
            R<qor::ISearchPreferences>("ISearchPreferences", New, 0, Obj),
            R<qor::ISettingsService>("ISettingsService", New, 0, Obj, static_cast<const qor::IString*>(nullptr)),
            R<qor::ISoundPlayingService>("ISoundPlayingService", New, -45, Null),
            R<qor::ISoundPlayer>("ISoundPlayer", None, -4, Null, 0),
            R<qor::ISoundPlayingPreferences>("ISoundPlayingPreferences", New, -45, Null),
            R<qor::ISoundSessionRequestPreferences>("ISoundSessionRequestPreferences", New, -45, Null),
            R<qor::IIcon>("IIcon", New, 0, Obj),
            // Bytes that are no BMP, and a path to no file.
            R<qor::IIcon>("IIcon from bytes", Produced, -15, Same, std::cref(*data), 0),
            R<qor::IIcon>("IIcon from a file", Produced, -11, Same, std::cref(*key)),
            R<qor::IAlarmService>("IAlarmService", New, 0, Obj),
            R<qor::IMapDownloaderService>("IMapDownloaderService", New, 0, Obj),
            R<IList<qor::ICircleGeographicArea>>("IList<ICircleGeographicArea>", List, 0, Obj),
            R<IList<qor::IPolygonGeographicArea>>("IList<IPolygonGeographicArea>", List, 0, Obj),
            R<IList<qor::IRectangleGeographicArea>>("IList<IRectangleGeographicArea>", List, 0, Obj),
            R<qor::ILanguage>("ILanguage", New, 0, Obj),
            R<IList<qor::ILanguage>>("IList<ILanguage>", List, 0, Obj),
            R<qor::IVoice>("IVoice", New, 0, Obj),
            R<IList<qor::IVoice>>("IList<IVoice>", List, 0, Obj),
            // The table's call hands empty strings on: a store needs a name.
            R<qor::IRouteBookmarks>("IRouteBookmarks", New, -15, Null, std::cref(*key), std::cref(*key)),
            R<IList<int>>("IList<int>", List, 0, Obj),
            R<IList<IList<int>>>("IList<IList<int>>", List, 0, Obj),
            R<IList<long>>("IList<long>", List, 0, Obj),
            R<IList<IList<long>>>("IList<IList<long>>", List, 0, Obj),
            R<IList<float>>("IList<float>", List, 0, Obj),
            R<IList<IList<float>>>("IList<IList<float>>", List, 0, Obj),
            R<IList<sense::EDataType>>("IList<sense::EDataType>", List, 0, Obj),
            R<IList<qor::ClimbSection>>("IList<ClimbSection>", List, 0, Obj),
            R<IList<qor::SurfaceSection>>("IList<SurfaceSection>", List, 0, Obj),
            R<IList<qor::RoadTypeSection>>("IList<RoadTypeSection>", List, 0, Obj),
            R<IList<qor::SteepSection>>("IList<SteepSection>", List, 0, Obj),
            R<IList<qor::StyleLayerInfo>>("IList<StyleLayerInfo>", List, -45, Null),
            R<IList<qor::ExpiredContent>>("IList<ExpiredContent>", List, 0, Obj),
            R<qor::IDataBuffer>("IDataBuffer", New, 0, Obj),
            R<qor::IParameter>("IParameter", New, 0, Obj),
            R<qor::IParameter>("IParameter bool", New, 0, Obj, std::cref(*key), true, key),
            R<qor::IParameter>("IParameter long", New, 0, Obj, std::cref(*key), 5L, key),
            R<qor::IParameter>("IParameter double", New, 0, Obj, std::cref(*key), d, key),
            R<qor::IParameter>("IParameter text", New, 0, Obj, std::cref(*key), std::cref(*key), key),
            R<qor::IParameter>("IParameter list", New, 0, Obj, std::cref(*key), std::cref(*parameters), key),
            R<IList<qor::IParameter>>("IList<IParameter>", List, 0, Obj),
            R<qor::IOverlayCategory>("IOverlayCategory", New, 0, Obj),
            R<qor::ISocialReportsOverlayCategory>("ISocialReportsOverlayCategory", None, -4, Same),
            R<qor::IOverlayItem>("IOverlayItem", New, 0, Obj),
            R<qor::IOverlayItemPosition>("IOverlayItemPosition", New, 0, Obj),
            R<IList<qor::IOverlayCategory>>("IList<IOverlayCategory>", List, 0, Obj),
            R<IList<qor::ISocialReportsOverlayCategory>>("IList<ISocialReportsOverlayCategory>", None, -4, Same),
            R<IList<qor::IOverlayItem>>("IList<IOverlayItem>", List, 0, Obj),
            R<IList<qor::IOverlayItemPosition>>("IList<IOverlayItemPosition>", List, 0, Obj),
            R<qor::IExternalInfo>("IExternalInfo", New, 0, Obj),
            R<qor::ITrafficEvent>("ITrafficEvent", New, -45, Null),
            R<qor::IRouteTrafficEvent>("IRouteTrafficEvent", New, 0, Obj),
            R<IList<qor::ITrafficEvent>>("IList<ITrafficEvent>", List, -45, Null),
            R<IList<qor::IRouteTrafficEvent>>("IList<IRouteTrafficEvent>", List, 0, Obj),
            R<qor::ICamera>("ICamera of a scene never made", Produced, -11, Null, std::cref(m_NoScene)),
            R<qor::IScene>("IScene", Produced, 0, Obj, true),
            R<qor::IMarker>("IMarker", New, 0, Obj),
            R<IList<qor::IMarker>>("IList<IMarker>", List, 0, Obj),
            R<qor::IMarkerMatch>("IMarkerMatch", New, 0, Obj),
            R<IList<qor::IMarkerMatch>>("IList<IMarkerMatch>", List, 0, Obj),
            R<qor::IMarkerCollection>("IMarkerCollection", Produced, 0, Obj, 0, key),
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
            R<qor::IWGS84Projection>("IWGS84Projection", New, 0, Obj),
            R<qor::ILAMProjection>("ILAMProjection", New, 0, Obj),
            R<qor::IMGRSProjection>("IMGRSProjection", New, 0, Obj),
            R<qor::IGKProjection>("IGKProjection", New, 0, Obj),
            R<qor::IBNGProjection>("IBNGProjection", New, 0, Obj),
            R<qor::IUTMProjection>("IUTMProjection", New, 0, Obj),
            R<qor::IW3WProjection>("IW3WProjection", New, 0, Obj),
            // No live sensors manager here; no playback over a file or a route opens yet; the
            // application's sources cannot be wrapped yet; the placeholder is always made.
            S<sense::IDataSource, true>("sense::IDataSource live", -14, Null, true),
            S<sense::IDataSource, true>("sense::IDataSource dummy", 0, Obj, false),
            S<sense::IDataSource>("sense::IDataSource log", -40, Null, path),
            S<sense::IDataSource>("sense::IDataSource simulation", -40, Null, std::cref(Unread<qor::Route>())),
            S<sense::IDataSource>("sense::IDataSource external", -15, Null, noSource),
            S<sense::IDataSource>("sense::IDataSource of types", -14, Null, std::cref(*types)),
            S<sense::IPosition>("sense::IPosition", 0, Same, t, d, d, d, d, d, d, d, d, d),
            S<sense::IPosition>("sense::IPosition NMEA", -14, Same, path), // no sentence
            S<sense::IAcceleration>("sense::IAcceleration", 0, Same, t, d, d, d,
                                    static_cast<sense::EUnitOfMeasurement>(0)),
            S<sense::IRotationRate>("sense::IRotationRate", 0, Same, t, d, d, d),
            S<sense::ICamera>("sense::ICamera", 0, Same, t, std::cref(Unread<sense::CameraConfiguration>()),
                              static_cast<void*>(nullptr), static_cast<sense::EDirectBufferType>(0)),
            R<qor::ILogUploader>("ILogUploader", Produced, -45, Null, Listener<qor::ILogUploaderListener>()),
            R<IList<weather::Parameter>>("IList<weather::Parameter>", List, 0, Obj),
            R<IList<weather::Conditions>>("IList<weather::Conditions>", List, 0, Obj),
            R<IList<weather::LocationForecast>>("IList<weather::LocationForecast>", List, 0, Obj),
            R<IList<qor::TimeDistanceCoordinate>>("IList<TimeDistanceCoordinate>", List, 0, Obj),
            R<IList<qor::SoundMark>>("IList<SoundMark>", List, -45, Null),
            R<IList<qor::SceneObjectData>>("IList<SceneObjectData>", List, 0, Obj),
            R<IList<qor::RectType<int>>>("IList<RectType<int>>", List, 0, Obj),
            R<qor::IChronometer>("IChronometer", New, 0, Obj),
        };
    }

    // The services the registry holds for the table's service rows.
    void LendServices()
    {
        // Puts the addresses of fixture members into the registry. Until this has run, the
        // navigation, routing and position factories answer -14, which the services test checks
        // before it calls this. The one navigation object serves the routing row too.
        Registry().Lend(Registry().m_pNavigationService, &m_Navigation);
        Registry().Lend(Registry().m_pPositionService, &m_Position);
    }

    // Serves as key, name and text of the parameter rows and also as the path of the icon row. No
    // file goes by that name, so that row expects -11.
    qorImpl::CString m_Key{"key", -1};
    // The length 12 counts the letters and spaces without the closing zero. The bytes are neither
    // a picture nor a track, so the two rows that try to read them expect -15 and an untouched
    // out.
    qorImpl::CDataBuffer m_Data{"not an image", 12};
    // Default constructed and never set up, which is why the camera row expects -11 and null.
    qorImpl::CScene m_NoScene;
    // Left empty: a path made from no coordinates is still handed out with result 0.
    qorImpl::CObjListImpl<qor::ICoordinates, qorImpl::CCoordinates, qor::Coordinates> m_Coordinates;
    qorImpl::TParameterList m_Parameters;
    qorImpl::CListImpl<qor::sense::EDataType, qor::sense::EDataType> m_Types;
    qorImpl::CNavigationService m_Navigation;
    qorImpl::CPositionService m_Position;
};

// The names stand in the order of the enumerators and the index is not checked, so a new Kind
// needs its name at the same position here.
const char* KindName(Kind kind)
{
    static const char* const names[] = {"new", "list", "service", "produced", "shared", "none"};
    return names[static_cast<int>(kind)];
}

TEST_F(SdkFactoriesTest, EveryRowOfTheTableGivesItsKindsResult)
{
    // The service rows expect 0, so the registry must hold the services before the first row is
    // called.
    LendServices();
    for (const Row& row : Table()) {
        SCOPED_TRACE(row.name + " (" + KindName(row.kind) + ")");
        Outcome first = row.call(Sdk());
        EXPECT_EQ(first.result, row.result);
        EXPECT_EQ(static_cast<int>(first.out), static_cast<int>(row.out));
        // Only rows that hand out an object go on. A sensor record, which leaves out untouched, is
        // released here together with its Outcome.
        if (first.out != Out::Object)
            continue;
        // A new object each time, or the SDK's one service each time.
        Outcome second = row.call(Sdk());
        ASSERT_EQ(second.out, Out::Object);
        // Both objects are alive at this point, so the allocator cannot have given the second one
        // the address of the first. Freeing the first before the second call would make the
        // comparison meaningless.
        EXPECT_EQ(first.object == second.object, row.kind == Kind::Service);
        first.free();
        second.free();
    }
    // The alarm row made two services and freed both, and each must have left the SDK's list.
    EXPECT_TRUE(SDK::GetAlarmServiceList()->empty());
}

TEST_F(SdkFactoriesTest, NewAndListRowsShortOfMemoryGiveMinus14AndNull)
{
    for (const Row& row : Table()) {
        // Rows that already expect an error with memory at hand would show nothing new here.
        if ((row.kind != Kind::New && row.kind != Kind::List) || row.result != 0)
            continue;
        SCOPED_TRACE(row.name);
        Outcome o;
        {
            // The refusals end with this block, so the outcome is checked with the heap working
            // again. A count above 0 shows that the factory did ask for memory; without that the
            // -14 would have some other cause.
            qortest::ScopedHeapFaults faults(pz::MemMgr::PFaultPlan{});
            o = row.call(Sdk());
            EXPECT_GT(faults.Refused(), 0u);
        }
        EXPECT_EQ(o.result, -14);
        // Null is required and not merely untouched: the marker address that out held before the
        // call has to be overwritten on failure.
        EXPECT_EQ(static_cast<int>(o.out), static_cast<int>(Out::Null));
    }
    EXPECT_TRUE(SDK::GetAlarmServiceList()->empty());
}

// Whichever request of a string or list row is refused, the row answers -14 and null: none hands
// out an object that is missing what it could not store (a string's text).
TEST_F(SdkFactoriesTest, StringAndListRowsReportEveryRefusedRequest)
{
    for (const Row& row : Table()) {
        // rfind with position 0 is a test for the beginning of the name. It lets in the default,
        // UTF-8, UTF-16 and UTF-32 string rows next to the list rows.
        if ((row.kind != Kind::List && row.name.rfind("IString", 0) != 0) || row.result != 0)
            continue;
        SCOPED_TRACE(row.name);
        // Each round refuses one request, the k-th, and the loop goes on until a round in which
        // nothing was refused. By then each request has had its turn: a factory that makes three
        // requests is refused in rounds 1 to 3 and ends the loop in round 4.
        for (uint64 k = 1;; ++k) {
            SCOPED_TRACE(k);
            // Keeps the loop from running on without end should the refused count never fall to 0.
            ASSERT_LT(k, 100u);
            Outcome o;
            uint64 refused;
            {
                qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(k));
                o = row.call(Sdk());
                refused = faults.Refused();
            }
            if (refused == 0) {
                // The round without a refusal is an ordinary call and has to succeed.
                EXPECT_EQ(o.result, 0);
                if (o.free)
                    o.free();
                break;
            }
            EXPECT_EQ(o.result, -14);
            EXPECT_EQ(static_cast<int>(o.out), static_cast<int>(Out::Null));
            // free is empty when out is null. Should the check above have failed, the object is
            // still given back and does not disturb the rounds that follow.
            if (o.free)
                o.free();
        }
    }

    // A string handle made from a text without room holds the default, made only now, and -14
    // stays the last result.
    const std::u16string text(200, u'a');
    // Drops the default string that earlier code may have made. Otherwise that one would be used
    // again, and making it right after the refusal would not be tried.
    qor::String::reset_default();
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(256));
        const qor::String s(text.c_str());
        EXPECT_TRUE(s.isDefault());
        EXPECT_EQ(s->GetLength(), 0);
        EXPECT_EQ(qor::TypedApiError<int>::apiError, -14);
    }
    // The last error is global state, so the -14 provoked here is wiped before another test can
    // read it.
    qor::TypedApiError<int>::apiError = 0;
}

// A path over the application's list, each request refused in turn: the path is handed out with
// its marker holding every point and its waypoints, or not at all with -14.
TEST_F(SdkFactoriesTest, APathFromCoordinatesShortOfMemoryIsWholeOrNone)
{
    // The test's own list: gone before the SDK's teardown counts what is left.
    qorImpl::CObjListImpl<qor::ICoordinates, qorImpl::CCoordinates, qor::Coordinates> coordinates;
    // Three points are the whole content of the path, and the marker of each path handed out must
    // hold exactly these three in one part.
    for (double lat : {48.0, 48.001, 48.002})
        ASSERT_EQ(coordinates.AppendItem(qorImpl::CCoordinates(lat, 11.0, 0.0)), 0);
    qorImpl::CListImpl<int, int> waypoints;
    // Waypoints are positions in the list of coordinates: 0 is the first point and 2 the last of
    // the three.
    ASSERT_EQ(waypoints.AppendItem(0), 0);
    ASSERT_EQ(waypoints.AppendItem(2), 0);
    qortest::RefusalSweep sweep;
    // Each turn repeats the same call with another request refused. The guard returned by Refusing
    // lives in an inner block, so only Produce runs under it and the checks have the heap back.
    while (sweep.Next()) {
        SCOPED_TRACE("refused request " + std::to_string(sweep.Step()));
        qor::IPath* out = nullptr;
        int result;
        {
            auto refusing = sweep.Refusing();
            result = Sdk().Produce(out, coordinates, &waypoints);
        }
        // A refused request does not have to make the call fail. If the call fails the answer is
        // -14 and null; if it succeeds the path must be complete, which the rest of the turn
        // checks.
        if (result != 0) {
            EXPECT_EQ(result, -14);
            EXPECT_EQ(out, nullptr);
            continue;
        }
        ASSERT_NE(out, nullptr);
        const auto& path = static_cast<const qorImpl::CPath&>(*out);
        EXPECT_EQ(path.GetCoordinates(), &coordinates) << "the application's list is shared";
        const qorImpl::CMarker* marker = path.GetMarker();
        const qorImpl::CMarkerCore* core = marker ? marker->GetCore() : nullptr;
        ASSERT_NE(core, nullptr);
        ASSERT_EQ(core->m_parts.size(), 1u);
        EXPECT_EQ(core->m_parts[0].Size(), 3u);
        EXPECT_EQ(path.GetWayPoints().ToStd(), (std::vector<int>{0, 2}));
        // The path points to the caller's list and holds no copy of it, so it is released while
        // the list still exists.
        out->Release();
    }
    // At least one turn must have been refused, or the loop would have checked nothing but the
    // normal case.
    EXPECT_GT(sweep.RefusedSteps(), 0u);
}

TEST_F(SdkFactoriesTest, ServicesAreTheSdksOwnObjectsOrMinus14WithoutThem)
{
    {
        qor::INavigationService* navigation = nullptr;
        qor::IRoutingService* routing = nullptr;
        // Starting from the marker address shows that a failing service factory overwrites out
        // with null.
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
    // The two interfaces are different bases of one object, so their addresses may differ. The
    // cast moves the pointer to the routing base before the comparison.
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

    // This comes last because the services compared above depend on the registry. Afterwards the
    // search service, which was available a moment ago, is refused with -14 and null.
    DropRegistry();
    search = Before<qor::ISearchService>();
    EXPECT_EQ(Sdk().Produce(search), -14) << "no registry: no search service to make";
    EXPECT_EQ(search, nullptr);
}


// A maker behind a seam for the test's scope.
template <class Seam> class ScopedMaker {
public:
    // The maker is set on the seam type itself, so there is one at a time for each seam, and two
    // of these objects for the same seam must not overlap. The makers capture locals of the test
    // by reference, so this object is declared after them and is destroyed before they are.
    explicit ScopedMaker(typename Seam::TMaker maker) { Seam::SetMaker(std::move(maker)); }
    ~ScopedMaker() { Seam::RemoveMaker(); }
};

// A stand-in address for objects of interfaces not defined yet; never dereferenced.
template <class T> T* Token(int n)
{
    // n picks one of eight slots of 16 bytes and so must lie between 0 and 7. Different numbers
    // give different addresses and the same number gives the same one again, which lets a test
    // expect Token(6) where a maker handed out Token(6).
    alignas(16) static unsigned char storage[8][16];
    return reinterpret_cast<T*>(storage[n]);
}

// Hears which map views listen to it.
class ListenedStoreMgr : public qorImpl::CLandmarkStoreMgr {
public:
    // Notes the address only; the base class is not told, so nobody is really subscribed. The
    // order of the calls is kept, and the test uses it to see the first view arrive before the
    // second.
    int AddListener(qor::Listener<qor::ILandmarkStoreListener> listener) override
    {
        listeners.push_back(listener.getRawPointer());
        return 0;
    }
    std::vector<qor::ILandmarkStoreListener*> listeners;
};

TEST_F(SdkFactoriesTest, MapViewKindsOneAndTwoAreMadeByTheirOwnProducerWithTheStoreManager)
{
    ListenedStoreMgr manager;
    Registry().Lend(Registry().m_pLandmarkStoreMgr, static_cast<qorImpl::CLandmarkStoreMgr*>(&manager));
    const qor::Listener<qor::IMapViewListener> listener(Token<qor::IMapViewListener>(0));

    // Kind 1 is the view itself, bound to the SDK's store manager and the listener.
    qor::IMapView* view = nullptr;
    ASSERT_EQ(Sdk().Produce(view, listener, 1), 0);
    auto* first = dynamic_cast<qorImpl::CMapView*>(view);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(dynamic_cast<qorImpl::CMapViewV2*>(view), nullptr);
    EXPECT_EQ(manager.listeners, (std::vector<qor::ILandmarkStoreListener*>{first}));
    // The listener is only an address without an object behind it. The test may compare it, but
    // nothing here may lead to a call on it.
    EXPECT_EQ(first->GetListener().m_listener.getRawPointer(), Token<qor::IMapViewListener>(0));
    // Kind 2 is the second kind of view, bound the same way.
    qor::IMapView* other = nullptr;
    ASSERT_EQ(Sdk().Produce(other, listener, 2), 0);
    auto* second = dynamic_cast<qorImpl::CMapViewV2*>(other);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(other->GetMapViewVer(), 2);
    EXPECT_EQ(manager.listeners, (std::vector<qor::ILandmarkStoreListener*>{first, second}));
    EXPECT_EQ(second->GetListener().m_listener.getRawPointer(), Token<qor::IMapViewListener>(0));

    // These are the neighbours on both sides of the two valid kinds. Each is refused with -45, and
    // the marker in out is replaced by null.
    for (int kind : {3, 0, -1}) {
        view = Before<qor::IMapView>();
        EXPECT_EQ(Sdk().Produce(view, listener, kind), -45) << kind;
        EXPECT_EQ(view, nullptr) << kind;
    }

    // The view's own allocation refused, for either kind.
    for (int kind : {1, 2}) {
        view = Before<qor::IMapView>();
        {
            // The limit is the size of the view class, so smaller requests pass and the one for
            // the view is refused. For kind 2 this holds as long as its class is not smaller than
            // CMapView.
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(sizeof(qorImpl::CMapView)));
            EXPECT_EQ(Sdk().Produce(view, listener, kind), -14) << kind;
        }
        EXPECT_EQ(view, nullptr) << kind;
    }
    // The views are released through the pointers kept from the casts, because view has been
    // overwritten by the loops above. They also have to go before the local store manager that
    // heard about them.
    first->Release();
    second->Release();
}

class ScreenWithRenderer : public qorImpl::CScreen {
public:
    // Gives the screen a renderer of its own, so the way from canvas to screen to renderer can be
    // followed without creating a real one.
    renderer::IRenderer* GetRenderer() const override { return &m_renderer; }

private:
    // Mutable because GetRenderer is const and yet hands out a pointer through which the renderer
    // may be changed.
    mutable qortest::FakeRenderer m_renderer;
};
class CanvasOn : public qorImpl::CCanvas {
public:
    // The canvas simply reports the screen it was given and is never attached to it. Null stands
    // for a canvas on no screen. The screen is not owned and must outlive the canvas.
    explicit CanvasOn(qorImpl::CScreen* screen) : m_pScreen(screen) {}
    qorImpl::CScreen* GetScreen() const override { return m_pScreen; }

private:
    qorImpl::CScreen* m_pScreen;
};
// A canvas of the application's own, not the engine's.
class ForeignCanvas : public qor::ICanvas {
public:
    // Deletes the object itself, so a ForeignCanvas has to be made with new, as the case below
    // does.
    void Release() override { delete this; }
};

TEST_F(SdkFactoriesTest, CanvasRenderersDrawWithTheRendererOfTheCanvasScreen)
{
    ScreenWithRenderer screen;
    // AdoptTag gives the new canvas to the handle, which is why the test never releases a canvas
    // itself.
    const auto handle = [](qor::ICanvas* canvas) {
        return std::make_shared<qor::Canvas>(canvas, qor::AdoptTag{});
    };
    // The last column is the renderer that should be found by going from the canvas to its screen.
    // Only the first case gets there. The others stop at a canvas without a screen, at a canvas of
    // a foreign class and at no canvas, and each of them gives null.
    const struct {
        const char* name;
        std::shared_ptr<qor::Canvas> canvas;
        renderer::IRenderer* renderer;
    } cases[] = {
        {"on a screen", handle(new CanvasOn(&screen)), screen.GetRenderer()},
        {"on no screen", handle(new CanvasOn(nullptr)), nullptr},
        {"not the engine's", handle(new ForeignCanvas()), nullptr},
        {"no canvas", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qor::ICanvasBufferRenderer* bufferOut = nullptr;
        // Starts at the marker address, since in three of the four cases the factory fails and has
        // to replace it by null. The frame renderer is made in each case, so its pointer can start
        // out null.
        qor::IBasicShapesRenderer* shapesOut = Before<qor::IBasicShapesRenderer>();
        // The frame renderer is made over any canvas and keeps what it was given.
        ASSERT_EQ(Sdk().Produce(bufferOut, c.canvas), 0);
        auto* buffer = dynamic_cast<qorImpl::CBufferRenderer*>(bufferOut);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->GetCanvas(), c.canvas);
        if (c.canvas) {
            EXPECT_GE(c.canvas.use_count(), 2) << "the renderer holds its own copy";
        }
        // The frame renderer exists even where no renderer could be found, and then it answers
        // null here.
        EXPECT_EQ(buffer->GetRenderer(), c.renderer);
        bufferOut->Release();
        // The shapes renderer is made only over a renderer, which it keeps.
        EXPECT_EQ(Sdk().Produce(shapesOut, c.canvas), c.renderer ? 0 : -14);
        if (c.renderer) {
            auto* made = dynamic_cast<qorImpl::CBasicShapesRenderer*>(shapesOut);
            ASSERT_NE(made, nullptr);
            EXPECT_EQ(made->GetRenderer(), c.renderer);
            shapesOut->Release();
        } else {
            EXPECT_EQ(shapesOut, nullptr);
        }
    }
}

using TSource = std::shared_ptr<qor::sense::IDataSource>;
// A source the test can tell apart and see released: it shares its anchor's count.
TSource SourceToken(const std::shared_ptr<int>& anchor, int n)
{
    // This is the aliasing constructor: the pointer shows the token, while the reference count
    // belongs to anchor. Nothing is ever deleted through the token, and the use count of anchor
    // tells how many such sources are still held.
    return TSource(anchor, Token<qor::sense::IDataSource>(n));
}

TEST_F(SdkFactoriesTest, DataSourcesReplaceTheSharedOutAndHandOnTheProducersResult)
{
    const auto anchor = std::make_shared<int>(0);
    const qor::String path("recording.log");
    const qor::Route& route = Unread<qor::Route>();
    // Each maker adds its name here, so a case can check that exactly one maker ran and that it
    // was the right one.
    std::vector<std::string> heard;
    using qorImpl::SenseDataSource;
    ScopedMaker<SenseDataSource::TLiveSeam> live([&](TSource& out) {
        heard.push_back("live");
        out = SourceToken(anchor, 1);
        return 0;
    });
    ScopedMaker<SenseDataSource::TDummySeam> dummy([&](TSource& out) {
        heard.push_back("dummy");
        out = SourceToken(anchor, 2);
        return 0;
    });
    ScopedMaker<SenseDataSource::TLogSeam> log([&](TSource& out, const qor::String& p) {
        heard.push_back("log " + std::string(p->ConvertToString(0, -1).c_str()));
        // This maker sets a source and still reports an error. The factory must hand on both as
        // they are: the log case expects token 3 together with -11.
        out = SourceToken(anchor, 3);
        return -11;
    });
    ScopedMaker<SenseDataSource::TSimulationSeam> simulation([&](TSource& out, const qor::Route& r) {
        // Comparing addresses shows that the route arrives by reference and was not copied. Its
        // content must not be read, because no route was constructed there.
        EXPECT_EQ(&r, &route);
        heard.push_back("simulation");
        out = nullptr;
        return -14;
    });
    ScopedMaker<SenseDataSource::TExternalSeam> external([&](TSource& out, TSource source) {
        // Shared pointers compare by the address they show, so a token made anew with number 5
        // equals the one that the case passes in.
        heard.push_back(source == SourceToken(anchor, 5) ? "external of 5" : "external of another");
        out = SourceToken(anchor, 6);
        return 0;
    });

    // source is expected twice, in the shared pointer and in the plain out. The overload is chosen
    // by the arguments: true and false give the live and the dummy source, a string the log, a
    // route the simulation and another source the external one.
    const struct {
        const char* name;
        std::function<int(qor::sense::IDataSource*&, TSource&)> call;
        int result;
        qor::sense::IDataSource* source;
        const char* heard;
    } cases[] = {
        {"live", [&](auto& out, auto& shared) { return Sdk().Produce(out, shared, true); }, 0,
         Token<qor::sense::IDataSource>(1), "live"},
        {"dummy", [&](auto& out, auto& shared) { return Sdk().Produce(out, shared, false); }, 0,
         Token<qor::sense::IDataSource>(2), "dummy"},
        {"log", [&](auto& out, auto& shared) { return Sdk().Produce(out, path, shared); }, -11,
         Token<qor::sense::IDataSource>(3), "log recording.log"},
        {"simulation", [&](auto& out, auto& shared) { return Sdk().Produce(out, route, shared); }, -14, nullptr,
         "simulation"},
        {"external", [&](auto& out, auto& shared) { return Sdk().Produce(out, SourceToken(anchor, 5), shared); }, 0,
         Token<qor::sense::IDataSource>(6), "external of 5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        heard.clear();
        // A new anchor for each case. It counts two owners while shared holds token 7, and a count
        // of 1 after the call means that the old source was let go and that only held itself is
        // left.
        const auto held = std::make_shared<int>(0);
        TSource shared = SourceToken(held, 7);
        qor::sense::IDataSource* out = Before<qor::sense::IDataSource>();
        EXPECT_EQ(c.call(out, shared), c.result);
        EXPECT_EQ(shared.get(), c.source);
        EXPECT_EQ(out, c.source);
        EXPECT_EQ(held.use_count(), 1) << "what the shared pointer held before is released";
        EXPECT_EQ(heard, std::vector<std::string>{c.heard});
    }
}

TEST_F(SdkFactoriesTest, DataSourceOfTypesWrapsAnApplicationFedSourceOfACopyOfTheList)
{
    const auto anchor = std::make_shared<int>(0);
    qorImpl::CListImpl<qor::sense::EDataType, qor::sense::EDataType> types;
    types.AppendItem(static_cast<qor::sense::EDataType>(1));
    types.AppendItem(static_cast<qor::sense::EDataType>(12));
    std::weak_ptr<qor::sense::IDataSource> fed;
    // Stands in for the wrapper and looks at the source while it is being passed in. After the
    // call the test has only a weak pointer to it, so the type, the list and the stopped state
    // have to be checked here.
    ScopedMaker<qorImpl::SenseDataSource::TExternalSeam> wrap([&](TSource& out, TSource source) {
        const auto external = std::dynamic_pointer_cast<qorImpl::ExternalDataSource>(source);
        EXPECT_TRUE(external) << "an application-fed source";
        if (external) {
            const qor::List<qor::sense::EDataType> copy = external->getAvailableDataTypes();
            EXPECT_NE(copy.getConst(), &types) << "a copy, not the caller's list";
            EXPECT_EQ(copy->ToStd(), types.ToStd());
            EXPECT_TRUE(external->isStopped());
        }
        // A weak pointer watches the source without keeping it alive. The token put into out
        // shares the count of anchor, so it does not hold the source either.
        fed = source;
        out = SourceToken(anchor, 6);
        return 0;
    });
    TSource shared;
    qor::sense::IDataSource* out = nullptr;
    EXPECT_EQ(Sdk().Produce(out, types, shared), 0);
    EXPECT_EQ(out, Token<qor::sense::IDataSource>(6));
    EXPECT_EQ(shared.get(), out);
    EXPECT_TRUE(fed.expired()) << "the wrapper that did not keep the source let it go";
}

TEST_F(SdkFactoriesTest, SensorRecordsGoOnlyIntoTheSharedOut)
{
    const auto held = std::make_shared<int>(0);
    // Common to the four kinds of record. P is recovered from the type of out, so that the marker
    // address can be rebuilt for the right interface. shared comes by reference, so the checks see
    // what Produce stored in it although that call is itself an argument. kind is the number that
    // the record must report as its type.
    auto check = [&](auto* out, auto& shared, int result, int kind) {
        using P = std::remove_pointer_t<decltype(out)>;
        EXPECT_EQ(result, 0) << kind;
        EXPECT_EQ(out, Before<P>()) << kind << ": the plain out is not written";
        ASSERT_TRUE(shared) << kind;
        EXPECT_EQ(int(shared->getType()), kind);
        EXPECT_EQ(shared.use_count(), 1) << kind << ": the caller's pointer is the record's one owner";
        EXPECT_EQ(shared->getAcquisitionTimestamp(), 1) << kind;
    };
    {
        std::shared_ptr<qor::sense::IPosition> shared(held, Token<qor::sense::IPosition>(7));
        qor::sense::IPosition* out = Before<qor::sense::IPosition>();
        // After the timestamp 1 come nine different values, 2 to 10. A pair swapped on the way
        // into the record would therefore show in the comparison with the getters below.
        check(out, shared, Sdk().Produce(out, 1, 2., 3., 4., 5., 6., 7., 8., 9., 10., shared), 8);
        const std::vector<double> values = {shared->getLatitude(),           shared->getLongitude(),
                                            shared->getAltitude(),           shared->getCourse(),
                                            shared->getSpeed(),              shared->getSpeedAccuracy(),
                                            shared->getHorizontalAccuracy(), shared->getVerticalAccuracy(),
                                            shared->getCourseAccuracy()};
        EXPECT_EQ(values, (std::vector<double>{2, 3, 4, 5, 6, 7, 8, 9, 10}));
    }
    {
        std::shared_ptr<qor::sense::IAcceleration> shared(held, Token<qor::sense::IAcceleration>(7));
        qor::sense::IAcceleration* out = Before<qor::sense::IAcceleration>();
        check(out, shared,
              Sdk().Produce(out, 1, 2., 3., 4., static_cast<qor::sense::EUnitOfMeasurement>(1), shared), 0);
        EXPECT_EQ((std::vector<double>{shared->getX(), shared->getY(), shared->getZ()}),
                  (std::vector<double>{2, 3, 4}));
        EXPECT_EQ(int(shared->getUnit()), 1);
    }
    {
        std::shared_ptr<qor::sense::IRotationRate> shared(held, Token<qor::sense::IRotationRate>(7));
        qor::sense::IRotationRate* out = Before<qor::sense::IRotationRate>();
        check(out, shared, Sdk().Produce(out, 1, 2., 3., 4., shared), 10);
        EXPECT_EQ((std::vector<double>{shared->getX(), shared->getY(), shared->getZ()}),
                  (std::vector<double>{2, 3, 4}));
    }
    {
        std::shared_ptr<qor::sense::ICamera> shared(held, Token<qor::sense::ICamera>(7));
        qor::sense::ICamera* out = Before<qor::sense::ICamera>();
        qor::sense::CameraConfiguration configuration;
        configuration.frameWidth = 4;
        configuration.frameHeight = 2;
        unsigned char* buffer = new unsigned char[12];
        check(out, shared,
              Sdk().Produce(out, 1, configuration, static_cast<void*>(buffer),
                            static_cast<qor::sense::EDirectBufferType>(1), shared),
              4);
        // The same address comes back, so the record keeps the caller's buffer and makes no copy
        // of the frame.
        EXPECT_EQ(shared->getDirectBuffer(), buffer);
        EXPECT_EQ(shared->getCameraConfiguration()->frameWidth, 4);
    }
    EXPECT_EQ(held.use_count(), 1) << "every record replaced what the shared pointer held";
}

TEST_F(SdkFactoriesTest, PositionOfASentenceIsTheParsersOrNoMemory)
{
    // Two complete sentences of different types that carry the same position, and one that breaks
    // off after its first field. The parser makes nothing of the last one, and the factory reports
    // that as -14.
    const struct {
        const char* sentence;
        int expected;
    } answers[] = {
        {"$GPRMC,123519,A,4807.0380,N,01131.0000,E,022.4,084.4,230394,003.1,W*6A", 0},
        {"$GPGGA,123519,4807.0380,N,01131.0000,E,1,08,0.9,545.4,M,46.9,M,,*47", 0},
        {"$GPRMC,1", -14},
    };
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.sentence);
        const auto held = std::make_shared<int>(0);
        // A handle sharing no object with the token's address (the public records know their own
        // shared handle, which an owning handle would fill in through the token).
        std::shared_ptr<qor::sense::IPosition> shared(held, Token<qor::sense::IPosition>(7));
        qor::sense::IPosition* out = Before<qor::sense::IPosition>();
        EXPECT_EQ(Sdk().Produce(out, qor::String(answer.sentence), shared), answer.expected);
        EXPECT_EQ(out, Before<qor::sense::IPosition>()) << "the plain out is not written";
        // On failure the shared pointer ends up empty; it does not keep the token that it held
        // before the call.
        EXPECT_EQ(bool(shared), answer.expected == 0);
        if (shared) {
            // NMEA writes degrees and minutes together: 4807.0380 is 48 degrees and 7.038 minutes,
            // and 7.038 / 60 = 0.1173, which gives 48.1173.
            EXPECT_NEAR(shared->getLatitude(), 48.1173, 1e-9);
        }
        EXPECT_EQ(held.use_count(), 1) << "the position replaced what the shared pointer held";
    }
}

// Counts its destructions.
class CountedIcon : public icon::IconImpl {
public:
    // The counter belongs to the test and is reached through a pointer, so it has to outlive the
    // icon.
    CountedIcon(unsigned id, int* gone) : icon::IconImpl(id), m_pGone(gone) {}
    ~CountedIcon() override { ++*m_pGone; }

private:
    int* m_pGone;
};

TEST_F(SdkFactoriesTest, IconsFromBytesOrAFileComeInAContainer)
{
    int gone = 0;
    // Optional, so that the refusals can begin inside the maker and last beyond its return. A
    // local guard in the maker would be gone before the container is requested.
    std::optional<qortest::ScopedHeapFaults> faults;
    bool refuseContainer = false;
    std::vector<int> formats;
    ScopedMaker<icon::StreamIconImpl::TBytesSeam> bytes(
        [&](qor::IIcon*& out, qor::EImageFileFormat format, const unsigned char* data, unsigned size) {
            // Noted before the bytes are looked at, so a refused call leaves its format in the
            // list too.
            formats.push_back(static_cast<int>(format));
            if (std::string(reinterpret_cast<const char*>(data), size) != "PNG!")
                return -15;
            out = new CountedIcon(77, &gone);
            // Switched on only after the icon exists. The next request is the one for the
            // container, and that is the one refused.
            if (refuseContainer)
                faults.emplace(qortest::ScopedHeapFaults::Kth(1));
            return 0;
        });
    std::string opened;
    // Takes the place of the file reader and opens nothing. It notes the path it was given and
    // hands out an icon with another number, so the two ways of making an icon can be told apart.
    ScopedMaker<icon::StreamIconImpl::TFileSeam> file([&](qor::IIcon*& out, const char16_t* path) {
        opened = qorImpl::CString(path, -1).ConvertToString(0, -1).c_str();
        out = new CountedIcon(78, &gone);
        return 0;
    });

    qor::IIcon* out = Before<qor::IIcon>();
    EXPECT_EQ(Sdk().Produce(out, qorImpl::CDataBuffer("GIF?", 4), 3), -15) << "the producer's error";
    EXPECT_EQ(out, Before<qor::IIcon>()) << "and out untouched";

    ASSERT_EQ(Sdk().Produce(out, qorImpl::CDataBuffer("PNG!", 4), 2), 0);
    auto* container = dynamic_cast<icon::CIconContainer*>(out);
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->GetUid(), 77);
    // The 3 comes from the refused call and the 2 from the one that succeeded: the format is
    // handed to the maker unchanged.
    EXPECT_EQ(formats, (std::vector<int>{3, 2}));
    out->Release();
    EXPECT_EQ(gone, 1) << "the container holds the icon's only reference";

    ASSERT_EQ(Sdk().Produce(out, qorImpl::CString("icons/a.png", -1)), 0);
    EXPECT_EQ(opened, "icons/a.png");
    EXPECT_EQ(out->GetUid(), 78);
    out->Release();
    EXPECT_EQ(gone, 2);

    refuseContainer = true;
    out = Before<qor::IIcon>();
    EXPECT_EQ(Sdk().Produce(out, qorImpl::CDataBuffer("PNG!", 4), 2), -14);
    // Read before reset, because the guard holds the count. The refusals also go on until that
    // reset, so nothing else is produced in between.
    EXPECT_EQ(faults->Refused(), 1u);
    faults.reset();
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(gone, 3) << "the stream icon is released";
}

TEST_F(SdkFactoriesTest, PathsFromATrackReportOnlyToAListenerThatIsThere)
{
    qortest::RecordingProgress plain;
    auto alive = std::make_shared<qortest::RecordingProgress>();
    auto gone = std::make_shared<qortest::RecordingProgress>();
    // Built while its object is alive, which is then dropped by the reset below. The factory has
    // to treat this listener like none at all and read the track at once.
    const qor::Listener<qor::IProgressListener> expired(gone);
    gone.reset();
    const struct {
        const char* name;
        qor::Listener<qor::IProgressListener> listener;
        qortest::RecordingProgress* heard;
    } cases[] = {
        {"none", qor::Listener<qor::IProgressListener>(), nullptr},
        {"plain pointer", qor::Listener<qor::IProgressListener>(&plain), &plain},
        {"weak, alive", qor::Listener<qor::IProgressListener>(alive), alive.get()},
        {"weak, gone", expired, nullptr},
    };
    const char text[] = "48.5;2.25\n48.6;2.35\n";
    // The size leaves out the closing zero of the literal. The text has two lines with a pair of
    // numbers each, and the finished path must hold two coordinates.
    const qorImpl::CDataBuffer track(text, sizeof text - 1);
    // The work for a listener is delivered through this timer, and the loop below drives it by
    // hand.
    pz::MultiTimer* timer = pz::Platform::GetMainTimer(true);
    ASSERT_NE(timer, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qor::IPath* out = Before<qor::IPath>();
        ASSERT_EQ(Sdk().Produce(out, track, 4, c.listener), 0);
        ASSERT_NE(out, Before<qor::IPath>());
        // heard is null for an absent listener and for one that has gone, and in both cases the
        // path must be filled by the time Produce returns.
        if (!c.heard) {
            EXPECT_TRUE(out->IsValid()) << "read at once without a listener";
        } else {
            // The job fills the path on the API thread and tells only the listener given.
            EXPECT_FALSE(out->IsValid());
            EXPECT_TRUE(qortest::Eventually([&] {
                timer->TimerEvent();
                // The test for empty stands first because back() must not be called on an empty
                // vector.
                return !c.heard->m_Events.empty() && c.heard->m_Events.back() == "complete 0";
            }));
            // The whole list is compared, so a second start, or any other event before the
            // completion, would show as well.
            EXPECT_EQ(c.heard->m_Events, (std::vector<std::string>{"start", "complete 0"}));
            EXPECT_TRUE(out->IsValid());
        }
        ASSERT_NE(out->GetCoordinates(), nullptr);
        EXPECT_EQ(out->GetCoordinates()->GetCount(), 2);
        out->Release();
    }
    // A failure leaves out untouched.
    const qorImpl::CDataBuffer bad("12.5\n", 5);
    qor::IPath* out = Before<qor::IPath>();
    EXPECT_EQ(Sdk().Produce(out, bad, 4, qor::Listener<qor::IProgressListener>()), -15);
    EXPECT_EQ(out, Before<qor::IPath>());
}

TEST_F(SdkFactoriesTest, AlarmServicesAreListedAndHandedOutEvenWhenTheListCannotGrow)
{
    qor::IAlarmService* listed = nullptr;
    ASSERT_EQ(Sdk().Produce(listed), 0);
    // A reference to the SDK's own list, so the sizes checked further down are the current ones
    // and not those of a copy.
    pz::vector<qorImpl::CAlarmService*>& list = *SDK::GetAlarmServiceList();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(static_cast<qor::IAlarmService*>(list[0]), listed);

    // The service's own requests come first, then the list's growth.
    uint64 made = 0;
    {
        qortest::ScopedHeapFaults counting(qortest::ScopedHeapFaults::CountOnly());
        // Makes and deletes a service only to count its requests, with none of them refused. If
        // that gives 3, the fourth request of the factory is the first one beyond the service
        // itself, and made + 1 refuses exactly that.
        delete new qorImpl::CAlarmService();
        made = counting.Requests();
    }
    qor::IAlarmService* unlisted = nullptr;
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(made + 1));
        EXPECT_EQ(Sdk().Produce(unlisted), 0);
        // Confirms that a request was in fact made after the service was built, and thus that the
        // list had to grow for a second entry.
        EXPECT_EQ(faults.Refused(), 1u);
    }
    ASSERT_NE(unlisted, nullptr);
    // Only the first service is on the list. The second was handed out with result 0 all the same.
    EXPECT_EQ(list.size(), 1u);
    // This service never got onto the list, so DeleteAlarmService must also accept one that it
    // cannot find there.
    SDK::DeleteAlarmService(static_cast<qorImpl::CAlarmService*>(unlisted));
    SDK::DeleteAlarmService(static_cast<qorImpl::CAlarmService*>(listed));
    EXPECT_TRUE(list.empty());
}

TEST_F(SdkFactoriesTest, RouteBookmarksAreHandedOutOnlyOnceTheirDatabaseOpened)
{
    // Captured by reference in the maker, so the test can change how the next opening ends without
    // setting another maker.
    int answer = 0;
    std::vector<std::string> opened;
    // Keeps the address that the maker saw, to show that the object handed out is the very one
    // that was opened.
    const qorImpl::CRoutesBookmarks* initialised = nullptr;
    ScopedMaker<qorImpl::CRoutesBookmarks::TInitSeam> open(
        [&](qorImpl::CRoutesBookmarks& bookmarks, const qor::IString& name, const qor::IString& folder) {
            initialised = &bookmarks;
            // Both strings are kept in the order in which the maker gets them, so name and folder
            // changing places would show.
            opened = {name.ConvertToString(0, -1).c_str(), folder.ConvertToString(0, -1).c_str()};
            return answer;
        });
    const qorImpl::CString folder("Data/Routes", -1), name("bookmarks", -1);

    qor::IRouteBookmarks* out = nullptr;
    ASSERT_EQ(Sdk().Produce(out, name, folder), 0);
    EXPECT_EQ(out, static_cast<const qor::IRouteBookmarks*>(initialised));
    EXPECT_EQ(opened, (std::vector<std::string>{"bookmarks", "Data/Routes"}));
    out->Release();

    answer = -6;
    // Measured after the first bookmarks have been released, so that the comparison covers the
    // failed call alone.
    const long before = Mem()->GetCurrentAllocSize();
    out = Before<qor::IRouteBookmarks>();
    EXPECT_EQ(Sdk().Produce(out, name, folder), -6) << "Init's result";
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(Mem()->GetCurrentAllocSize(), before) << "the bookmarks that failed to open are destroyed";

    // Emptied so that a call of the maker would leave a trace. Without memory there is no
    // bookmarks object, and so nothing that could be opened.
    opened.clear();
    out = Before<qor::IRouteBookmarks>();
    {
        qortest::ScopedHeapFaults faults(pz::MemMgr::PFaultPlan{});
        EXPECT_EQ(Sdk().Produce(out, name, folder), -14);
    }
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(opened.empty()) << "nothing to open";
}

TEST_F(SdkFactoriesTest, ParametersStoreTheirValueUnderItsVariantTag)
{
    const qorImpl::CString key("speed", -1), label("Speed", -1), text(u"gr\u00fc\u00df", -1);
    qorImpl::TParameterList items;
    items.AppendItem(qorImpl::CParameter(key, true));
    items.AppendItem(qorImpl::CParameter(key, 2.5));
    // The type of the argument alone picks the overload: -3L is a long, 2.5 a double and true a
    // bool. The default parameter carries the same tag 0 as the long one, so the tag cannot tell
    // these two apart.
    const struct {
        const char* name;
        std::function<int(qor::IParameter*&)> make;
        int tag;
    } cases[] = {
        {"default", [&](auto& out) { return Sdk().Produce(out); }, 0},
        {"long", [&](auto& out) { return Sdk().Produce(out, key, -3L, &label); }, 0},
        {"double", [&](auto& out) { return Sdk().Produce(out, key, 2.5, &label); }, 1},
        {"bool", [&](auto& out) { return Sdk().Produce(out, key, true, &label); }, 2},
        {"text", [&](auto& out) { return Sdk().Produce(out, key, text, &label); }, 3},
        {"list", [&](auto& out) { return Sdk().Produce(out, key, items, &label); }, 13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qor::IParameter* out = nullptr;
        ASSERT_EQ(c.make(out), 0);
        const auto* parameter = dynamic_cast<const qorImpl::CParameter*>(out);
        ASSERT_NE(parameter, nullptr);
        const pz::Variant& value = parameter->GetValue();
        EXPECT_EQ(static_cast<int>(value.GetType()), c.tag);
        // The parameter made without arguments has neither key nor name, while the others must
        // return both strings that they were given.
        const bool keyed = std::string(c.name) != "default";
        EXPECT_EQ(out->GetKey().ConvertToString(0, -1), keyed ? "speed" : "");
        EXPECT_EQ(out->GetName().ConvertToString(0, -1), keyed ? "Speed" : "");
        out->Release();
    }

    qor::IParameter* out = nullptr;
    ASSERT_EQ(Sdk().Produce(out, key, text, nullptr), 0);
    const auto* parameter = static_cast<const qorImpl::CParameter*>(out);
    // The two letters after "gr" take two bytes each in UTF-8, so the four UTF-16 units given are
    // stored as six bytes.
    EXPECT_EQ(std::string(parameter->GetValue().get<pz::StringA>().GetPtr()), "gr\xc3\xbc\xc3\x9f") << "UTF-8";
    EXPECT_EQ(out->GetName().ConvertToString(0, -1), "speed") << "no name: the key stands for it";
    out->Release();

    ASSERT_EQ(Sdk().Produce(out, key, -3L, nullptr), 0);
    EXPECT_EQ(out->GetValueAsLargeInteger(), -3);
    out->Release();
    // items is passed by reference and still in use by the test, so the parameter has to hold its
    // own list. The address comparison below checks that.
    ASSERT_EQ(Sdk().Produce(out, key, items, nullptr), 0);
    qor::IList<qor::IParameter>* list = nullptr;
    ASSERT_EQ(out->GetValueAsList(list), 0);
    ASSERT_NE(list, nullptr);
    EXPECT_NE(list, static_cast<qor::IList<qor::IParameter>*>(&items)) << "a list of its own";
    EXPECT_EQ(list->GetCount(), 2);
    // The list obtained from GetValueAsList is the caller's to release, separately from the
    // parameter.
    list->Release();
    out->Release();
}

// Whichever request is refused, the factory never crashes and never hands out a list parameter
// without its list.
TEST_F(SdkFactoriesTest, AListParameterShortOfMemoryIsRefusedOrWhole)
{
    const qorImpl::CString key("k", -1);
    qorImpl::TParameterList items;
    items.AppendItem(qorImpl::CParameter(key, 1.0));
    items.AppendItem(qorImpl::CParameter(key, 2.0));
    // Refuses the first request, then the second and so on, until a round goes through without a
    // refusal. The bound of 100 stops a loop that would never get there.
    for (uint64 k = 1;; ++k) {
        SCOPED_TRACE(k);
        ASSERT_LT(k, 100u);
        // Set to the marker address in each round, so that a failing round has to write the null
        // that is checked below.
        qor::IParameter* out = Before<qor::IParameter>();
        int result;
        uint64 refused;
        {
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(k));
            result = Sdk().Produce(out, key, items, nullptr);
            refused = faults.Refused();
        }
        // A round may have a request refused and still answer 0. The parameter must then be a
        // complete list parameter, and any other answer has to be -14 with null.
        if (result == 0) {
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(out->GetType(), qor::EValueType::V_List);
            EXPECT_EQ(out->GetValueAsLargeInteger(), 2);
            out->Release();
        } else {
            EXPECT_EQ(result, -14);
            EXPECT_EQ(out, nullptr);
        }
        // The refused count ends the loop and not the result, since a successful round may still
        // have had a refusal and later requests would then go untested.
        if (refused == 0)
            break;
    }
}

TEST_F(SdkFactoriesTest, StringsCountTheirLengthInTheirOwnUnits)
{
    // The length counts bytes in UTF-8, units in UTF-16 and code points in UTF-32, and -1 reads up
    // to the closing zero. In the case with 2 code points, the letter and U+1F600 are taken; as
    // the latter needs two UTF-16 units, the stored string has length 3.
    const struct {
        const char* name;
        std::function<int(qor::IString*&)> make;
        std::u16string text;
    } cases[] = {
        {"UTF-8 to the end", [&](auto& out) { return Sdk().Produce(out, "gr\xc3\xbc\xc3\x9f", -1); }, u"gr\u00fc\u00df"},
        {"UTF-8 bytes", [&](auto& out) { return Sdk().Produce(out, "abcdef", 3); }, u"abc"},
        {"UTF-16 to the end", [&](auto& out) { return Sdk().Produce(out, u"ab\U0001F600", -1); }, u"ab\U0001F600"},
        {"UTF-16 units", [&](auto& out) { return Sdk().Produce(out, u"abc", 2); }, u"ab"},
        {"UTF-32 to the end", [&](auto& out) { return Sdk().Produce(out, U"a\U0001F600b", -1); }, u"a\U0001F600b"},
        {"UTF-32 code points", [&](auto& out) { return Sdk().Produce(out, U"a\U0001F600b", 2); }, u"a\U0001F600"},
        {"empty", [&](auto& out) { return Sdk().Produce(out); }, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qor::IString* out = nullptr;
        ASSERT_EQ(c.make(out), 0);
        // Built from the data and the reported length, not from the closing zero, so a wrong
        // length shows even where the characters are right.
        EXPECT_EQ(std::u16string(out->GetData(), static_cast<size_t>(out->GetLength())), c.text);
        out->Release();
    }
}

// The factories through the SDK pointer of a really started SDK: its own services, and the
// objects the API's handles are made of.
TEST(SdkFactoriesStarted, TheRunningSdkHandsOutItsServicesAndNewObjects)
{
    // The SDK is reached through one global pointer, so none may be running when this test starts
    // its own. The last check makes sure that none is left behind for the tests that follow.
    ASSERT_EQ(qor::SDKPtr, nullptr);
    // Declared before the other objects and so destroyed after them: the folder with the data has
    // to be there for as long as the SDK runs.
    qortest::FileScratch dir;
    qortest::MakeSdkDataTree(dir / "phone");
    qortest::ScopedMapListStorage mapStorage;
    qortest::SdkArgs args;
    // Both roots lead to the same tree, so a single set of data files is enough.
    args.phone = dir / "phone";
    args.mmc = dir / "phone";
    ASSERT_EQ(args.Create().second, 0);
    qor::ISdk& sdk = *qor::SDKPtr;

    qor::INavigationService* navigation = nullptr;
    qor::IRoutingService* routing = nullptr;
    qor::IPositionService* first = nullptr;
    qor::IPositionService* second = nullptr;
    ASSERT_EQ(sdk.Produce(navigation), 0);
    ASSERT_EQ(sdk.Produce(routing), 0);
    ASSERT_EQ(sdk.Produce(first), 0);
    ASSERT_EQ(sdk.Produce(second), 0);
    EXPECT_EQ(navigation, static_cast<qor::INavigationService*>(SDK::GetNavigationService()));
    // Routing has no object of its own here either: it is the navigation service seen through its
    // other interface.
    EXPECT_EQ(routing, static_cast<qor::IRoutingService*>(SDK::GetNavigationService()));
    EXPECT_EQ(first, static_cast<qor::IPositionService*>(SDK::GetPositionService()));
    EXPECT_EQ(second, first);

    qor::IAlarmService* alarm = nullptr;
    ASSERT_EQ(sdk.Produce(alarm), 0);
    ASSERT_EQ(SDK::GetAlarmServiceList()->size(), 1u);
    // The alarm service was made on request and belongs to the test, so it is given back before
    // the SDK is released. The services above stay the SDK's.
    SDK::DeleteAlarmService(static_cast<qorImpl::CAlarmService*>(alarm));

    {
        // The handles stand in a block of their own, so that they let go of their objects while
        // the SDK that made them is still running.
        const qor::List<int> numbers;
        const qor::String text("made by the SDK");
        EXPECT_EQ(text->ConvertToString(0, -1), "made by the SDK");
        using TIntList = qorImpl::CListImpl<int, int>;
        // The cast shows that the public list handle, made without any argument, holds the
        // engine's own list class.
        EXPECT_NE(dynamic_cast<const TIntList*>(numbers.getConst()), nullptr);
    }
    // Ends the SDK by hand, before the locals go out of scope, and must leave the global pointer
    // null.
    static_cast<CSdk*>(qor::SDKPtr)->Release();
    EXPECT_EQ(qor::SDKPtr, nullptr);
}

} // namespace

} // namespace SdkFactories_test
} // namespace
