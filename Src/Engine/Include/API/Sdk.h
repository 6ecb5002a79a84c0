/*
 * Declares ISdk, the abstract entry point to the engine, and CreateSDKInstance, which makes the
 * one object behind it. A caller gets that object first, then takes borrowed services from its
 * getters or has Produce make new objects that the caller owns. The static type of the out
 * pointer, together with the arguments, picks the Produce overload, and the int result says
 * whether the pointer may be used. The bodies given here are fallbacks for what an implementation
 * leaves out: getters answer null, zero or a default, and factories go through Missing. The
 * interfaces handed out are only forward declared, so code that uses one must also include its own
 * header.
 */
#pragma once
// The one SDK object as the API sees it: its own operations, then one factory per interface and
// argument list, then the releases, clean-ups and error texts. Every virtual keeps its slot, so
// operations are only ever added at the end.
#include <API/Listener.h>
#include <API/Shared.h>

#include <cstdint>
#include <memory>
#include <utility>

namespace qor {

// Forward declarations suffice because the types below appear only behind pointers and references,
// as template arguments or in declarations without a body. Giving a function here a body that
// looks inside one of them would force its full header in.
class IString;
class String;
// The pointers to IList<T> below do not instantiate the template, so T itself may stay incomplete
// in this header.
template <class T> class IList;
// The second parameter is declared without its default here, so the one use below has to spell it
// out as List<T, void>.
template <class T, class> class List;
template <class T> struct RectType;
class IDataBuffer;
class ITime;
class IParameter;
class IChronometer;
class IIcon;
class IIconDatabase;
class IMarker;
class IMarkerMatch;
class IMarkerCollection;
class ILandmark;
class ILandmarkPosition;
class ILandmarkCategory;
class IEntranceLocations;
class IAddressInfo;
class IContactInfo;
class ICoordinates;
class IGeographicArea;
class ICircleGeographicArea;
class IRectangleGeographicArea;
class IPolygonGeographicArea;
class ITilesCollectionGeographicArea;
class IScreen;
class IMapView;
class IMapViewListener;
class ICanvas;
class ICanvasListener;
class Canvas;
class IOpenGLContext;
class IBasicShapesRenderer;
class ICanvasBufferRenderer;
class IPermissionsHelper;
class IRecorder;
class RecorderConfiguration;
class ILogMetadata;
class IRecordsFolder;
class ISearchService;
class IGuidedAddressSearchService;
class ISearchPreferences;
class INavigationService;
class IRoutingService;
class IPositionService;
class IAbstractGeometryItem;
class IAbstractGeometry;
class ITurnDetails;
class IRoadInfo;
class ISignpostItem;
class ISignpostDetails;
// This is qor::IRoute. The vrp namespace declares another, unrelated IRoute, and the two have
// separate factories, so the qualifier on the out pointer decides which one is made.
class IRoute;
class Route;
class IRoutePreferences;
class IRouteSegment;
class IRouteInstruction;
class INavigationInstruction;
class IRouteBookmarks;
class IContentStoreItem;
class IPath;
class IProgressListener;
class ISettingsService;
class ISoundPlayingService;
class ISoundPlayer;
class ISoundPlayingPreferences;
class ISoundSessionRequestPreferences;
class IAlarmService;
class IMapDownloaderService;
class ILanguage;
class IVoice;
class IOverlayCategory;
class ISocialReportsOverlayCategory;
class IOverlayItem;
class IOverlayItemPosition;
class IExternalInfo;
class ITrafficEvent;
class IRouteTrafficEvent;
// The scene's camera, a different type from sense::ICamera, which stands for camera data with a
// time stamp.
class ICamera;
class IScene;
class ITimezoneResult;
class IWGS84Projection;
class ILAMProjection;
class IMGRSProjection;
class IGKProjection;
class IBNGProjection;
class IUTMProjection;
class IW3WProjection;
class ILogUploader;
class ILogUploaderListener;
class ExpiredContent;
// Keep struct and class as in each type's definition. Some compilers, MSVC among them, encode the
// keyword in the linker name, so a mismatch can leave the Produce overloads that name the type
// unresolved.
struct FileSystemFile;
struct FileSystemFolder;
struct MountInfo;
struct PathMatch;
struct ClimbSection;
struct SurfaceSection;
struct RoadTypeSection;
struct SteepSection;
struct StyleLayerInfo;
struct TimeDistanceCoordinate;
struct SoundMark;
struct SceneObjectData;

// The services the SDK owns.
class IContentStore;
class ITraffic;
class ILandmarkStoreManager;
class IOverlayService;
class ISocialOverlay;
class ISdkSettings;
class IMapDetails;
class IGenericCategoriesMapping;
class IStringFormatter;
class IFileSystem;
class IRenderingUtils;
class IOperationScheduler;
class IMapSceneConfiguration;
class ITimezoneService;
class IProjectionService;
class IISOCodeConversions;
class ITransferStatistics;
class ILogin;
class IFlutterChannel;

namespace adas {
class IObjectLaneDetector;
class IObjectDetector;
class ILaneDetector;
class IBrakeClassifier;
class ITrafficSignClassifier;
class IVehicleClassifier;
class ISignClassifier;
class IQorvaneADAS;
class IQorvaneADASListener;
class IPellucorADASListener;
class IADASBenchmark;
class IPerformanceStats;
class IPerformanceStatsUtils;
struct NeuralNetworkConfiguration;
struct InitializationConfiguration;
struct DetectedObject;
struct Line;
// An enum can be declared ahead of its enumerators only with a fixed underlying type, and the
// definition must repeat the same type, here int, or it does not compile.
enum NNEngineType : int;
} // namespace adas

namespace bh {
class IDriverBehaviour;
class IMappedDrivingEvent;
class IDrivingScores;
class IDriverBehaviourAnalysis;
} // namespace bh

namespace vrp {
class IService;
class ICustomer;
class IDepot;
class IOrder;
class IOptimizationOrder;
class IRouteOrder;
class IVehicle;
class ITerritory;
class IVehicleConstraints;
class IConfigurationParameters;
class IDeparture;
class IDestination;
class IOptimization;
// Inside vrp the plain name IRoute means this class. ISdk lies outside the namespace and has to
// write vrp::IRoute.
class IRoute;
struct OrderPair;
struct CustomData;
struct FuelPricePair;
struct FuelPrices;
struct CustomerOrder;
namespace rs {
class IRide;
class IDriver;
class IDriverListener;
class IRider;
class IRiderListener;
class IFleet;
struct DriverPreferences;
} // namespace rs
} // namespace vrp

namespace sense {
class IDataSource;
class IPosition;
class IAcceleration;
class IRotationRate;
class ICamera;
struct CameraConfiguration;
// With int fixed as the underlying type these enums are already complete, so the factories below
// can take them by value without seeing the enumerators.
enum EDataType : int;
enum EUnitOfMeasurement : int;
enum EDirectBufferType : int;
} // namespace sense

namespace weather {
// Shares its short name with vrp::IService; VRP() and Weather() return the two under their
// qualified names.
class IService;
struct Parameter;
struct Conditions;
struct LocationForecast;
} // namespace weather

// How much the SDK keeps of what it downloads, by which data root must be writable: 0 the phone
// root, 1 the memory-card root, others both.
enum EDataSavePolicy : int { DSP_Phone = 0, DSP_MemoryCard = 1, DSP_Both = 2, DSP_Default = 3 };
// 1 in the foreground (active), 0 in the background.
enum EBackgroundEvent : int { BE_Background = 0, BE_Foreground = 1 };
// 1 the card was removed or is about to be.
enum EMmcEvent : int { MMC_Inserted = 0, MMC_Removed = 1 };
// The kind of a system exception the host reports.
enum EOSExceptionType : int;

// The engine's version: numbers one byte each, the revision a zero-terminated text.
struct SdkVersion {
    // One byte holds 0 to 255, so a four-digit year does not fit: 2024 would be stored as 2024 - 7
    // * 256 = 232. Convert these numbers to int before writing them to a C++ stream, which prints
    // a uint8_t as a character.
    uint8_t major;
    uint8_t minor;
    uint8_t year;
    uint8_t week;
    // A borrowed pointer: copying the struct copies the address and not the text, and nothing here
    // frees it.
    const char* revision;
};

// Three operations are pure and must be supplied by an implementation: Release(IShared*),
// RegisterAPICleanup and GetErrDetailsA. The rest may be left to the fallbacks. Overriding one
// Produce or one Release in a derived class hides the other overloads of that name for calls
// through the derived type, unless it brings them in with a using declaration; calls through ISdk
// still see them all.
class ISdk {
public:
    // Virtual so that deleting an implementation through an ISdk pointer runs its own destructor.
    // Users end the SDK with the Release that takes no argument; the one taking an IShared ends a
    // single produced object.
    virtual ~ISdk() = default;

    // Shuts the SDK down and frees it.
    virtual void Release() {}
    // The value 1 reports the loss of the card, not its arrival, so a host flag meaning "card
    // present" has to be inverted before it is turned into an EMmcEvent.
    virtual void NotifyMemoryCardEvent(EMmcEvent) {}
    // The argument is the new state, and 1 means foreground. A host flag meaning "is in the
    // background" must therefore be inverted: true becomes BE_Background, which is 0.
    virtual void NotifyBackgroundEvent(EBackgroundEvent) {}

    // The SDK's own services; they stay the SDK's. Null when it has none.
    virtual IContentStore* ContentStore() { return nullptr; }
    // Like the getters around it, this lends a pointer: no reference is handed over, so the caller
    // must not pass it to Release. Test it for null before use, since null is the answer of an SDK
    // without the service.
    virtual ITraffic* Traffic() { return nullptr; }
    virtual ILandmarkStoreManager* LandmarkStoreManager() { return nullptr; }
    virtual IOverlayService* OverlayService() { return nullptr; }
    virtual ISocialOverlay* SocialOverlay() { return nullptr; }
    virtual ISdkSettings* SdkSettings() { return nullptr; }
    virtual IIconDatabase* IconDatabase() { return nullptr; }
    virtual IMapDetails* MapDetails() { return nullptr; }
    virtual IGenericCategoriesMapping* GenericCategoryMapping() { return nullptr; }
    virtual IStringFormatter* StringFormatter() { return nullptr; }
    virtual IFileSystem* FileSystem() { return nullptr; }
    virtual IRenderingUtils* RenderingUtils() { return nullptr; }
    virtual IOperationScheduler* OperationScheduler() { return nullptr; }
    virtual IMapSceneConfiguration* MapSceneConfiguration() { return nullptr; }
    // Returns the service of the vrp namespace, whose customers, orders, vehicles and so on are
    // made by the vrp factories further down.
    virtual vrp::IService* VRP() { return nullptr; }
    virtual ITimezoneService* Timezone() { return nullptr; }
    virtual IProjectionService* Projection() { return nullptr; }
    virtual weather::IService* Weather() { return nullptr; }
    virtual IISOCodeConversions* IsoConversions() { return nullptr; }
    // The default map scene; with create it is made first when missing.
    virtual IScene* DefScene(bool /*create*/) { return nullptr; }
    // The object a feature key names, as the interface of that key; null for other keys.
    virtual void* Feature(int /*key*/) { return nullptr; }
    virtual ITransferStatistics* TransferStatistics() { return nullptr; }
    // Zero from the fallback says that nothing is reported, which differs from the null that the
    // service getters around it give.
    virtual uint32_t GetCapabilities() { return 0; }
    virtual ILogin* Login() { return nullptr; }
    virtual IFlutterChannel* FlutterChannel() { return nullptr; }
    // The detector engine types the SDK can run.
    virtual List<adas::NNEngineType, void> GetAvailableDetectorsEngineTypes();
    // The fallback pair keeps no state: after SetDataSavePolicy(DSP_Phone) this still answers
    // DSP_Default, 3, unless an implementation overrides both.
    virtual EDataSavePolicy GetDataSavePolicy() { return DSP_Default; }
    virtual void SetDataSavePolicy(EDataSavePolicy) {}
    // The braces fill the struct by position, so the order of the fields in SdkVersion matters
    // here. The revision points at a string literal, which lives as long as the program, so the
    // returned copy stays usable.
    virtual SdkVersion GetSdkVersion() { return SdkVersion{0, 0, 0, 0, ""}; }
    virtual uint32_t GetAppVariant() { return 0; }

    // Factories: int Produce(I*& out, arguments...); 0 and the new object (count 1, the caller's)
    // on success, a negative result otherwise. A factory this SDK lacks gives null and -45.
    virtual int Produce(IScreen*& out, const Listener<IOpenGLContext>&) { return Missing(out); }
    virtual int Produce(IMapView*& out, const Listener<IMapViewListener>&, int /*kind*/) { return Missing(out); }
    virtual int Produce(ICanvas*& out, const Listener<ICanvasListener>&) { return Missing(out); }
    // The canvas comes by value, so the callee holds its own share and the Canvas handle stays
    // alive for the call, and longer if the callee keeps the copy. It is the handle type Canvas
    // and not the interface ICanvas.
    virtual int Produce(IBasicShapesRenderer*& out, std::shared_ptr<Canvas>) { return Missing(out); }
    virtual int Produce(ICanvasBufferRenderer*& out, std::shared_ptr<Canvas>) { return Missing(out); }
    virtual int Produce(IPermissionsHelper*& out) { return Missing(out); }
    virtual int Produce(IRecorder*& out, std::shared_ptr<RecorderConfiguration>) { return Missing(out); }
    // Takes the same argument as the records folder factory after it. Only the type of out tells
    // the two apart.
    virtual int Produce(ILogMetadata*& out, const String& /*path*/) { return Missing(out); }
    virtual int Produce(IRecordsFolder*& out, const String& /*path*/) { return Missing(out); }
    // The configuration is a reference that the caller keeps alive during the call. The detector
    // and classifier factories below take the same arguments and again differ by out alone.
    virtual int Produce(adas::IObjectLaneDetector*& out, const adas::NeuralNetworkConfiguration&, bool)
    {
        return Missing(out);
    }
    virtual int Produce(adas::IObjectDetector*& out, const adas::NeuralNetworkConfiguration&, bool)
    {
        return Missing(out);
    }
    // The elements are plain structs here, while lists such as IList<ILandmark> name an interface.
    // The factory looks the same for both, because the element type matters only to the list.
    virtual int Produce(IList<adas::DetectedObject>*& out) { return Missing(out); }
    virtual int Produce(adas::ILaneDetector*& out, const adas::NeuralNetworkConfiguration&, bool)
    {
        return Missing(out);
    }
    virtual int Produce(adas::IBrakeClassifier*& out, const adas::NeuralNetworkConfiguration&, bool)
    {
        return Missing(out);
    }
    virtual int Produce(adas::ITrafficSignClassifier*& out, const adas::NeuralNetworkConfiguration&, bool)
    {
        return Missing(out);
    }
    virtual int Produce(adas::IVehicleClassifier*& out, const adas::NeuralNetworkConfiguration&, bool)
    {
        return Missing(out);
    }
    virtual int Produce(adas::ISignClassifier*& out, const adas::NeuralNetworkConfiguration&, bool)
    {
        return Missing(out);
    }
    // Four factories make this interface: the setup is either a String or an
    // InitializationConfiguration, and the listener is one of two kinds. The listener must already
    // have its exact type, because an empty pair of braces would fit both kinds and leave the call
    // ambiguous.
    virtual int Produce(adas::IQorvaneADAS*& out, std::shared_ptr<sense::IDataSource>, const String&,
                        Listener<adas::IQorvaneADASListener>)
    {
        return Missing(out);
    }
    virtual int Produce(adas::IQorvaneADAS*& out, std::shared_ptr<sense::IDataSource>, const String&,
                        Listener<adas::IPellucorADASListener>)
    {
        return Missing(out);
    }
    // From here the setup is a struct instead of a String; the source and the two listener kinds
    // are as in the pair above.
    virtual int Produce(adas::IQorvaneADAS*& out, std::shared_ptr<sense::IDataSource>,
                        const adas::InitializationConfiguration&, Listener<adas::IQorvaneADASListener>)
    {
        return Missing(out);
    }
    virtual int Produce(adas::IQorvaneADAS*& out, std::shared_ptr<sense::IDataSource>,
                        const adas::InitializationConfiguration&, Listener<adas::IPellucorADASListener>)
    {
        return Missing(out);
    }
    virtual int Produce(adas::IADASBenchmark*& out) { return Missing(out); }
    virtual int Produce(adas::IPerformanceStats*& out) { return Missing(out); }
    virtual int Produce(adas::IPerformanceStatsUtils*& out) { return Missing(out); }
    // A list object the caller owns, unlike GetAvailableDetectorsEngineTypes, which returns a List
    // by value.
    virtual int Produce(IList<adas::NNEngineType>*& out) { return Missing(out); }
    virtual int Produce(IList<adas::Line>*& out) { return Missing(out); }
    virtual int Produce(bh::IDriverBehaviour*& out, std::shared_ptr<sense::IDataSource>, bool) { return Missing(out); }
    virtual int Produce(bh::IMappedDrivingEvent*& out) { return Missing(out); }
    virtual int Produce(bh::IDrivingScores*& out) { return Missing(out); }
    virtual int Produce(bh::IDriverBehaviourAnalysis*& out) { return Missing(out); }
    virtual int Produce(IList<bh::IMappedDrivingEvent>*& out) { return Missing(out); }
    virtual int Produce(IList<bh::IDriverBehaviourAnalysis>*& out) { return Missing(out); }
    virtual int Produce(ISearchService*& out) { return Missing(out); }
    virtual int Produce(IGuidedAddressSearchService*& out) { return Missing(out); }
    virtual int Produce(INavigationService*& out) { return Missing(out); }
    virtual int Produce(IRoutingService*& out) { return Missing(out); }
    virtual int Produce(IPositionService*& out) { return Missing(out); }
    virtual int Produce(IAddressInfo*& out) { return Missing(out); }
    virtual int Produce(ICoordinates*& out) { return Missing(out); }
    virtual int Produce(ITime*& out) { return Missing(out); }
    virtual int Produce(IString*& out) { return Missing(out); }
    // The character type of the text picks among the three overloads: char, char16_t or char32_t.
    // A wchar_t pointer matches none of them, even on platforms where its size equals one of
    // theirs, since it is a distinct type.
    virtual int Produce(IString*& out, const char* /*text*/, int /*length*/) { return Missing(out); }
    virtual int Produce(IString*& out, const char16_t* /*text*/, int /*length*/) { return Missing(out); }
    virtual int Produce(IString*& out, const char32_t* /*text*/, int /*length*/) { return Missing(out); }
    virtual int Produce(ILandmark*& out) { return Missing(out); }
    virtual int Produce(ILandmarkPosition*& out) { return Missing(out); }
    virtual int Produce(ILandmarkCategory*& out) { return Missing(out); }
    virtual int Produce(IEntranceLocations*& out) { return Missing(out); }
    virtual int Produce(IAbstractGeometryItem*& out) { return Missing(out); }
    virtual int Produce(IAbstractGeometry*& out) { return Missing(out); }
    virtual int Produce(ITurnDetails*& out) { return Missing(out); }
    virtual int Produce(IRoadInfo*& out) { return Missing(out); }
    virtual int Produce(ISignpostItem*& out) { return Missing(out); }
    virtual int Produce(ISignpostDetails*& out) { return Missing(out); }
    virtual int Produce(IList<ILandmarkCategory>*& out) { return Missing(out); }
    virtual int Produce(IList<ILandmark>*& out) { return Missing(out); }
    virtual int Produce(IList<ILandmarkPosition>*& out) { return Missing(out); }
    virtual int Produce(IContactInfo*& out) { return Missing(out); }
    // Makes the list object alone. Single routes come from the IRoute factory below, and each of
    // the two results is released on its own account.
    virtual int Produce(IList<IRoute>*& out) { return Missing(out); }
    virtual int Produce(IList<IContentStoreItem>*& out) { return Missing(out); }
    virtual int Produce(IContentStoreItem*& out) { return Missing(out); }
    virtual int Produce(IRoute*& out) { return Missing(out); }
    virtual int Produce(IRoutePreferences*& out) { return Missing(out); }
    virtual int Produce(ICircleGeographicArea*& out) { return Missing(out); }
    virtual int Produce(IPolygonGeographicArea*& out) { return Missing(out); }
    virtual int Produce(IRectangleGeographicArea*& out) { return Missing(out); }
    virtual int Produce(ITilesCollectionGeographicArea*& out) { return Missing(out); }
    virtual int Produce(IList<IRouteSegment>*& out) { return Missing(out); }
    virtual int Produce(IRouteSegment*& out) { return Missing(out); }
    virtual int Produce(IList<IRouteInstruction>*& out) { return Missing(out); }
    virtual int Produce(IRouteInstruction*& out) { return Missing(out); }
    virtual int Produce(INavigationInstruction*& out) { return Missing(out); }
    virtual int Produce(IList<IString>*& out) { return Missing(out); }
    virtual int Produce(IList<ISignpostItem>*& out) { return Missing(out); }
    virtual int Produce(IList<IAbstractGeometryItem>*& out) { return Missing(out); }
    virtual int Produce(IList<IRoadInfo>*& out) { return Missing(out); }
    virtual int Produce(IList<ICoordinates>*& out) { return Missing(out); }
    virtual int Produce(IPath*& out) { return Missing(out); }
    // The coordinates are a reference and must exist, while parts is a pointer, so a caller can
    // pass null to give none.
    virtual int Produce(IPath*& out, const IList<ICoordinates>& /*coordinates*/, const IList<int>* /*parts*/)
    {
        return Missing(out);
    }
    // The format is a plain int, so the compiler does not check that it is a known one or that it
    // belongs to the data.
    virtual int Produce(IPath*& out, const IDataBuffer& /*data*/, int /*format*/, Listener<IProgressListener>)
    {
        return Missing(out);
    }
    virtual int Produce(IList<PathMatch>*& out) { return Missing(out); }
    virtual int Produce(ISearchPreferences*& out) { return Missing(out); }
    virtual int Produce(ISettingsService*& out, const IString* /*name*/) { return Missing(out); }
    virtual int Produce(ISoundPlayingService*& out) { return Missing(out); }
    virtual int Produce(ISoundPlayer*& out, int) { return Missing(out); }
    virtual int Produce(ISoundPlayingPreferences*& out) { return Missing(out); }
    virtual int Produce(ISoundSessionRequestPreferences*& out) { return Missing(out); }
    virtual int Produce(IIcon*& out) { return Missing(out); }
    // Told apart from the path overload below by its arguments: data with a format here, a single
    // IString there.
    virtual int Produce(IIcon*& out, const IDataBuffer& /*data*/, int /*format*/) { return Missing(out); }
    virtual int Produce(IIcon*& out, const IString& /*path*/) { return Missing(out); }
    virtual int Produce(IAlarmService*& out) { return Missing(out); }
    virtual int Produce(IMapDownloaderService*& out) { return Missing(out); }
    // Each of these three lists holds one kind of area. The list that mixes kinds has the general
    // IGeographicArea as its element and is the last virtual of this class.
    virtual int Produce(IList<ICircleGeographicArea>*& out) { return Missing(out); }
    virtual int Produce(IList<IPolygonGeographicArea>*& out) { return Missing(out); }
    virtual int Produce(IList<IRectangleGeographicArea>*& out) { return Missing(out); }
    virtual int Produce(ILanguage*& out) { return Missing(out); }
    virtual int Produce(IList<ILanguage>*& out) { return Missing(out); }
    virtual int Produce(IVoice*& out) { return Missing(out); }
    virtual int Produce(IList<IVoice>*& out) { return Missing(out); }
    // Both strings have the same type, so swapping them compiles without a warning. Keep their
    // order when overriding or calling.
    virtual int Produce(IRouteBookmarks*& out, const IString&, const IString&) { return Missing(out); }
    // int and long are distinct types even where both have 32 bits, as on Windows, so these lists
    // and their overloads never collide. Where long is 64 bits wide, as on 64-bit Linux, a list of
    // one cannot stand in for the other.
    virtual int Produce(IList<int>*& out) { return Missing(out); }
    virtual int Produce(IList<IList<int>>*& out) { return Missing(out); }
    virtual int Produce(IList<long>*& out) { return Missing(out); }
    virtual int Produce(IList<IList<long>>*& out) { return Missing(out); }
    virtual int Produce(IList<float>*& out) { return Missing(out); }
    virtual int Produce(IList<IList<float>>*& out) { return Missing(out); }
    // A list of enum values is not a list of int, although the enum is stored as one, so it needs
    // its own factory.
    virtual int Produce(IList<sense::EDataType>*& out) { return Missing(out); }
    // These four lists have the types that the section getters of IRouteTerrainProfile hand out.
    // Both ways give null on failure, but with different codes: -14 from the profile's fallback
    // and -45 from the one here. Test for a negative result instead of one code.
    virtual int Produce(IList<ClimbSection>*& out) { return Missing(out); }
    virtual int Produce(IList<SurfaceSection>*& out) { return Missing(out); }
    virtual int Produce(IList<RoadTypeSection>*& out) { return Missing(out); }
    virtual int Produce(IList<SteepSection>*& out) { return Missing(out); }
    virtual int Produce(IList<StyleLayerInfo>*& out) { return Missing(out); }
    virtual int Produce(IList<ExpiredContent>*& out) { return Missing(out); }
    virtual int Produce(IDataBuffer*& out) { return Missing(out); }
    virtual int Produce(IParameter*& out) { return Missing(out); }
    // The type of the value picks among the five keyed overloads. Pass exactly bool, long or
    // double: a plain int such as 5 converts equally well to all three, so the call is ambiguous,
    // whereas 5L takes the long one.
    virtual int Produce(IParameter*& out, const IString& /*key*/, bool /*value*/, const IString* /*name*/)
    {
        return Missing(out);
    }
    virtual int Produce(IParameter*& out, const IString& /*key*/, long /*value*/, const IString* /*name*/)
    {
        return Missing(out);
    }
    virtual int Produce(IParameter*& out, const IString& /*key*/, double /*value*/, const IString* /*name*/)
    {
        return Missing(out);
    }
    // A text value must be an IString. A raw char pointer would convert to bool and so land in the
    // bool overload above.
    virtual int Produce(IParameter*& out, const IString& /*key*/, const IString& /*value*/, const IString* /*name*/)
    {
        return Missing(out);
    }
    // The value is itself a list of parameters, which lets parameters nest to any depth.
    virtual int Produce(IParameter*& out, const IString& /*key*/, const IList<IParameter>& /*value*/,
                        const IString* /*name*/)
    {
        return Missing(out);
    }
    virtual int Produce(IList<IParameter>*& out) { return Missing(out); }
    virtual int Produce(IOverlayCategory*& out) { return Missing(out); }
    virtual int Produce(ISocialReportsOverlayCategory*& out) { return Missing(out); }
    virtual int Produce(IOverlayItem*& out) { return Missing(out); }
    virtual int Produce(IOverlayItemPosition*& out) { return Missing(out); }
    virtual int Produce(IList<IOverlayCategory>*& out) { return Missing(out); }
    virtual int Produce(IList<ISocialReportsOverlayCategory>*& out) { return Missing(out); }
    virtual int Produce(IList<IOverlayItem>*& out) { return Missing(out); }
    virtual int Produce(IList<IOverlayItemPosition>*& out) { return Missing(out); }
    virtual int Produce(IExternalInfo*& out) { return Missing(out); }
    virtual int Produce(ITrafficEvent*& out) { return Missing(out); }
    virtual int Produce(IRouteTrafficEvent*& out) { return Missing(out); }
    virtual int Produce(IList<ITrafficEvent>*& out) { return Missing(out); }
    virtual int Produce(IList<IRouteTrafficEvent>*& out) { return Missing(out); }
    // The scene is required, as a reference, and is const, so the factory cannot change it through
    // this argument.
    virtual int Produce(ICamera*& out, const IScene&) { return Missing(out); }
    virtual int Produce(IScene*& out, bool) { return Missing(out); }
    virtual int Produce(IMarker*& out) { return Missing(out); }
    virtual int Produce(IList<IMarker>*& out) { return Missing(out); }
    virtual int Produce(IMarkerMatch*& out) { return Missing(out); }
    virtual int Produce(IList<IMarkerMatch>*& out) { return Missing(out); }
    // The type is a plain int without a check by the compiler. The name is a pointer, so null can
    // stand for no name.
    virtual int Produce(IMarkerCollection*& out, int /*type*/, const IString* /*name*/) { return Missing(out); }
    virtual int Produce(IList<IIcon>*& out) { return Missing(out); }
    virtual int Produce(IList<MountInfo>*& out) { return Missing(out); }
    virtual int Produce(IList<FileSystemFile>*& out) { return Missing(out); }
    virtual int Produce(IList<FileSystemFolder>*& out) { return Missing(out); }
    virtual int Produce(vrp::ICustomer*& out) { return Missing(out); }
    virtual int Produce(vrp::IDepot*& out) { return Missing(out); }
    virtual int Produce(vrp::IOrder*& out) { return Missing(out); }
    virtual int Produce(vrp::IOptimizationOrder*& out) { return Missing(out); }
    virtual int Produce(vrp::IRouteOrder*& out) { return Missing(out); }
    virtual int Produce(vrp::IVehicle*& out) { return Missing(out); }
    virtual int Produce(vrp::ITerritory*& out) { return Missing(out); }
    virtual int Produce(vrp::IVehicleConstraints*& out) { return Missing(out); }
    virtual int Produce(vrp::IConfigurationParameters*& out) { return Missing(out); }
    virtual int Produce(vrp::IDeparture*& out) { return Missing(out); }
    virtual int Produce(vrp::IDestination*& out) { return Missing(out); }
    virtual int Produce(vrp::IOptimization*& out) { return Missing(out); }
    // Makes the route of the vrp namespace; a variable declared as qor::IRoute* goes to the other
    // factory above.
    virtual int Produce(vrp::IRoute*& out) { return Missing(out); }
    virtual int Produce(IList<vrp::ICustomer>*& out) { return Missing(out); }
    virtual int Produce(IList<vrp::IDepot>*& out) { return Missing(out); }
    virtual int Produce(IList<vrp::IOrder>*& out) { return Missing(out); }
    virtual int Produce(IList<vrp::IOptimizationOrder>*& out) { return Missing(out); }
    virtual int Produce(IList<vrp::IRouteOrder>*& out) { return Missing(out); }
    virtual int Produce(IList<vrp::IVehicle>*& out) { return Missing(out); }
    virtual int Produce(IList<vrp::ITerritory>*& out) { return Missing(out); }
    virtual int Produce(IList<vrp::IVehicleConstraints>*& out) { return Missing(out); }
    virtual int Produce(IList<vrp::IOptimization>*& out) { return Missing(out); }
    virtual int Produce(IList<vrp::IRoute>*& out) { return Missing(out); }
    virtual int Produce(IList<vrp::OrderPair>*& out) { return Missing(out); }
    virtual int Produce(IList<vrp::CustomData>*& out) { return Missing(out); }
    virtual int Produce(IList<vrp::IDeparture>*& out) { return Missing(out); }
    virtual int Produce(IList<vrp::IDestination>*& out) { return Missing(out); }
    virtual int Produce(IList<vrp::FuelPricePair>*& out) { return Missing(out); }
    virtual int Produce(IList<vrp::FuelPrices>*& out) { return Missing(out); }
    virtual int Produce(IList<vrp::CustomerOrder>*& out) { return Missing(out); }
    virtual int Produce(vrp::rs::IRide*& out) { return Missing(out); }
    virtual int Produce(IList<vrp::rs::IRide>*& out) { return Missing(out); }
    // The listener is taken by value, so the callee has its own Listener object and does not
    // depend on the caller's variable after the call. The preferences are a reference and must
    // outlive the call.
    virtual int Produce(vrp::rs::IDriver*& out, const vrp::rs::DriverPreferences&, Listener<vrp::rs::IDriverListener>)
    {
        return Missing(out);
    }
    virtual int Produce(vrp::rs::IRider*& out, Listener<vrp::rs::IRiderListener>) { return Missing(out); }
    virtual int Produce(vrp::rs::IFleet*& out) { return Missing(out); }
    virtual int Produce(ITimezoneResult*& out) { return Missing(out); }
    virtual int Produce(IWGS84Projection*& out) { return Missing(out); }
    virtual int Produce(ILAMProjection*& out) { return Missing(out); }
    virtual int Produce(IMGRSProjection*& out) { return Missing(out); }
    virtual int Produce(IGKProjection*& out) { return Missing(out); }
    virtual int Produce(IBNGProjection*& out) { return Missing(out); }
    virtual int Produce(IUTMProjection*& out) { return Missing(out); }
    virtual int Produce(IW3WProjection*& out) { return Missing(out); }
    // The shared pointer is a second output. It is a non-const reference, so the caller must pass
    // a named variable and not a temporary. The fallback does not touch it: after -45 it holds
    // what it held before, so decide by the result and not by this pointer.
    virtual int Produce(sense::IDataSource*& out, std::shared_ptr<sense::IDataSource>& /*shared*/, bool /*live*/)
    {
        return Missing(out);
    }
    virtual int Produce(sense::IDataSource*& out, const String& /*path*/,
                        std::shared_ptr<sense::IDataSource>& /*shared*/)
    {
        return Missing(out);
    }
    virtual int Produce(sense::IDataSource*& out, const Route&, std::shared_ptr<sense::IDataSource>& /*shared*/)
    {
        return Missing(out);
    }
    // The first shared pointer is the input, passed by value, and the second the output. Both have
    // the same type, so their order is all that separates them. The overload with the live flag
    // has the output first instead.
    virtual int Produce(sense::IDataSource*& out, std::shared_ptr<sense::IDataSource> /*source*/,
                        std::shared_ptr<sense::IDataSource>& /*shared*/)
    {
        return Missing(out);
    }
    virtual int Produce(sense::IDataSource*& out, const IList<sense::EDataType>& /*types*/,
                        std::shared_ptr<sense::IDataSource>& /*shared*/)
    {
        return Missing(out);
    }
    // Nine doubles in a row make a wrong order invisible to the compiler. Latitude comes before
    // longitude, and the accuracies are not in the order of their values: the speed accuracy
    // follows the speed directly, while the course accuracy comes last.
    virtual int Produce(sense::IPosition*& out, int64_t /*time*/, double /*latitude*/, double /*longitude*/,
                        double /*altitude*/, double /*course*/, double /*speed*/, double /*speedAccuracy*/,
                        double /*horizontalAccuracy*/, double /*verticalAccuracy*/, double /*courseAccuracy*/,
                        std::shared_ptr<sense::IPosition>& /*shared*/)
    {
        return Missing(out);
    }
    // Takes the whole position as one text, so no time or coordinates are passed beside it.
    virtual int Produce(sense::IPosition*& out, const String& /*sentence*/,
                        std::shared_ptr<sense::IPosition>& /*shared*/)
    {
        return Missing(out);
    }
    // The unit applies to x, y and z together, as there is one argument for all three.
    virtual int Produce(sense::IAcceleration*& out, int64_t /*time*/, double /*x*/, double /*y*/, double /*z*/,
                        sense::EUnitOfMeasurement, std::shared_ptr<sense::IAcceleration>& /*shared*/)
    {
        return Missing(out);
    }
    // Unlike an acceleration, a rotation rate carries no unit argument, so the caller has to
    // supply values in the unit the implementation expects.
    virtual int Produce(sense::IRotationRate*& out, int64_t /*time*/, double /*x*/, double /*y*/, double /*z*/,
                        std::shared_ptr<sense::IRotationRate>& /*shared*/)
    {
        return Missing(out);
    }
    // The buffer is a bare pointer without a byte count. The configuration and the buffer type are
    // the only arguments that describe it, so they have to agree with what it really holds.
    virtual int Produce(sense::ICamera*& out, int64_t /*time*/, const sense::CameraConfiguration&, void* /*buffer*/,
                        sense::EDirectBufferType, std::shared_ptr<sense::ICamera>& /*shared*/)
    {
        return Missing(out);
    }
    virtual int Produce(ILogUploader*& out, Listener<ILogUploaderListener>) { return Missing(out); }
    virtual int Produce(IList<weather::Parameter>*& out) { return Missing(out); }
    virtual int Produce(IList<weather::Conditions>*& out) { return Missing(out); }
    virtual int Produce(IList<weather::LocationForecast>*& out) { return Missing(out); }
    virtual int Produce(IList<TimeDistanceCoordinate>*& out) { return Missing(out); }
    virtual int Produce(IList<SoundMark>*& out) { return Missing(out); }
    virtual int Produce(IList<SceneObjectData>*& out) { return Missing(out); }
    // The lists of plain values end with rectangles of int coordinates; RectType of another number
    // type would be a different list and has no factory here.
    virtual int Produce(IList<RectType<int>>*& out) { return Missing(out); }
    virtual int Produce(IChronometer*& out) { return Missing(out); }

    // Deletes an object whose last reference went (nothing for null).
    virtual void Release(IShared* object) = 0;
    // Records an exception the host caught, with its text.
    virtual void DumpOSExceptionInfo(EOSExceptionType, const IString&) {}
    // Appends a function that the SDK runs at its shut-down (the default instances' clean-ups).
    virtual void RegisterAPICleanup(void (*cleanup)()) = 0;
    // The text for a result code, in the interface language or, with speech, the speech one.
    virtual const char16_t* GetErrDetails(int /*code*/, bool /*speech*/) { return nullptr; }
    // The same in UTF-8, valid until the next call.
    virtual const char* GetErrDetailsA(int code, bool speech) = 0;

    // Mixed-kind area lists, made by their handles.
    virtual int Produce(IList<IGeographicArea>*& out) { return Missing(out); }

protected:
    // The shared answer of the factories above that are not overridden. It is a template because a
    // reference to IMarker* cannot bind to a pointer of another type, so each out type needs its
    // own version. It is static as it uses nothing of the object.
    template <class P> static int Missing(P*& out)
    {
        // Overwrites whatever the caller's variable held, so a failed call never leaves an
        // uninitialised or old pointer behind. Nothing is released here: a variable that still
        // owns an object must give it up before it is passed in again.
        out = nullptr;
        // Negative like other failures, so a caller that only tests for a result below 0 needs no
        // special case for a factory that is not there.
        return -45;
    }
};

// Needed only as template arguments of the Listener parameters of CreateSDKInstance; ISdk itself
// does not mention these two.
class ITimerService;
class IApiCallLogger;

// Called once a crash record is on disk, with whether it could be written.
using CrashCallback = void (*)(bool success);

// Makes the one SDK of the process (call it once, on the API thread that will tick it): the SDK
// and 0, the SDK that exists already and -5, or null and the failure's code.
std::pair<ISdk*, int> CreateSDKInstance(const String& apiVersion, unsigned int appVariant, const String& phonePath,
                                        const String& mmcPath, const Listener<ITimerService>& timer,
                                        EDataSavePolicy savePolicy, const String& language,
                                        const String& ttsLanguage, bool useExceptions,
                                        const Listener<IApiCallLogger>& logger,
                                        const Listener<IProgressListener>& progress, CrashCallback crashCallback);

} // namespace qor
