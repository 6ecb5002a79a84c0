/*
 * Declares the concrete class behind the qor::ISdk interface. An instance starts empty; Startup
 * gives it a registry, the accessors hand out that registry's services as interface pointers, and
 * Shutdown takes the services down again before the destructor works through the registered
 * clean-ups. Beside that life cycle stands a long run of factory overloads, which deliver their
 * object through the first argument and a status code as the result. Callers therefore see
 * interfaces, while engine code can get at the registry itself through the raw pointer kept here.
 */
#pragma once
// The one SDK object of the process: it owns the service registry from start-up to shut-down and
// the clean-ups that the API registers for its default instances. Made by SDK::Produce and
// published in qor::SDKPtr before its start-up runs; freed by Release().
#include <API/Sdk.h>
// Before the producers below name its lists: the handle of a traffic event is specialised there.
#include <API/TrafficEvent.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/stl_deque.h>

namespace sdk_internal {
// The incomplete type is enough here because the class below only stores and returns a pointer to
// it. Code that reads the registry's members, or deletes it, must include SDKInternal.h first:
// deleting through an incomplete type would not run the registry's destructor properly.
class TCollection;
// Creates the application's folders under each writable data root (the second only when it
// differs from the first).
void InitAppFolders();
} // namespace sdk_internal

namespace qorImpl {

// Deriving from pzAlloc puts the object on the platform heap, where new answers null once the heap
// is exhausted, so whoever makes one has to test the pointer before publishing or starting it.
class CSdk : public qor::ISdk, public pzAlloc {
public:
    using TCleanup = void (*)();

    // Makes nothing, and has no way to report a failure; the work and its result code belong to
    // Startup. As the object is published before Startup runs, code called during start-up can
    // already find it while GetRegistry() is still null.
    CSdk() = default;
    // Shutdown, then every clean-up from front to back.
    ~CSdk() override;
    // A copy would carry the same raw m_pRegistry and the same list of clean-ups, so two
    // destructors would shut down one registry and run each clean-up twice.
    CSdk(const CSdk&) = delete;
    CSdk& operator=(const CSdk&) = delete;

    // Creates the registry and starts the services in their fixed order; 0 or the failing step's
    // code. What a failed start made stays in the registry for Shutdown.
    int Startup(const char16_t* language, const char16_t* ttsLanguage, qor::EDataSavePolicy savePolicy,
                qor::CrashCallback crashCallback);
    // Stops the services in the order that keeps no thread working on a freed one.
    void Shutdown();

    // Concerns the one object passed in. The overload without an argument further down ends the
    // whole SDK, so dropping the argument from a call still compiles but does something entirely
    // different.
    void Release(qor::IShared* object) override;
    // Appends without a duplicate check; an entry the list cannot hold is lost.
    void RegisterAPICleanup(TCleanup cleanup) override;
    // The text sits in the registry's single m_ErrDetails buffer. With p = GetErrDetailsA(a,
    // false) followed by q = GetErrDetailsA(b, false), p may no longer be used once the second
    // call is made; copy the first text before asking for another. The pointer also ends with the
    // registry.
    const char* GetErrDetailsA(int code, bool speech) override;
    // Releases the whole SDK: services, clean-ups, the object, qor::SDKPtr, the core.
    void Release() override;
    // The registry's matching state, m_ForegroundState, starts at 1, so a new registry counts as
    // being in the foreground until something writes 0 to it.
    void NotifyBackgroundEvent(qor::EBackgroundEvent event) override;
    void NotifyMemoryCardEvent(qor::EMmcEvent event) override;

    // The pointer is borrowed and must not be deleted by the caller. Non-null does not prove that
    // the SDK is running: after a failed Startup the registry is still here, holding only the
    // services made before the failing step, so test each member as well.
    sdk_internal::TCollection* GetRegistry() const { return m_pRegistry; }

    // The registry's services through their interfaces; null without a registry or a service.
    qor::IContentStore* ContentStore() override;
    // The registry header only forward-declares the implementing classes, and turning such a class
    // pointer into its interface pointer needs the complete class. That is why these accessors are
    // defined out of line. What they return stays the registry's property: callers neither delete
    // it nor keep it past shut-down.
    qor::ITraffic* Traffic() override;
    qor::ILandmarkStoreManager* LandmarkStoreManager() override;
    qor::IOverlayService* OverlayService() override;
    // The registry has m_pOverlayService but no separate member for social overlays, so a change
    // to that service's lifetime has to take this accessor into account too.
    qor::ISocialOverlay* SocialOverlay() override;
    qor::ISdkSettings* SdkSettings() override;
    // Look-ups in the icon databases are made with the registry's m_IconDatabaseLock held. Having
    // the pointer is not the same as holding that lock.
    qor::IIconDatabase* IconDatabase() override;
    qor::IMapDetails* MapDetails() override;
    // The registry keeps the mapping in a TMadeOnce because data provider threads ask for it too.
    // If two threads call OnDemand while it is null, one takes the lock and makes the object; the
    // other waits, reads the member again under the lock and returns the same object. Storing a
    // mapping by any other route would lose that guarantee.
    qor::IGenericCategoriesMapping* GenericCategoryMapping() override;
    qor::IStringFormatter* StringFormatter() override;
    qor::IFileSystem* FileSystem() override;
    qor::IRenderingUtils* RenderingUtils() override;
    qor::IOperationScheduler* OperationScheduler() override;
    qor::IMapSceneConfiguration* MapSceneConfiguration() override;
    qor::vrp::IService* VRP() override;
    qor::ITimezoneService* Timezone() override;
    qor::IProjectionService* Projection() override;
    qor::weather::IService* Weather() override;
    qor::IISOCodeConversions* IsoConversions() override;
    // The registry shares the default scene through a std::shared_ptr, but the raw pointer
    // returned here does not extend the scene's life. Do not wrap it in a new shared_ptr: that
    // would start a second count and delete the scene twice.
    qor::IScene* DefScene(bool create) override;
    // The void pointer carries no type, so the caller must cast it back to exactly the pointer
    // type it was made from. For a class with several bases, a cast to a different base can give a
    // wrong address without any diagnostic.
    void* Feature(int key) override;
    // The registry keeps its shared statistics by position, not by group number: group 11 is
    // m_TransferStatistics[3], and using 11 as the index would run past the six entries. Group 16
    // is not in that array; it has m_pStatisticsTransferStats to itself.
    qor::ITransferStatistics* TransferStatistics() override;
    uint32_t GetCapabilities() override;
    qor::ILogin* Login() override;
    qor::IFlutterChannel* FlutterChannel() override;
    // The registry's policy; the default one without a registry.
    qor::EDataSavePolicy GetDataSavePolicy() override;
    // The policy is stored in the registry, not in this object, so it lasts only as long as the
    // registry does; without one, GetDataSavePolicy answers the default again, whatever was set
    // earlier.
    void SetDataSavePolicy(qor::EDataSavePolicy policy) override;
    qor::SdkVersion GetSdkVersion() override;
    uint32_t GetAppVariant() override;
    void DumpOSExceptionInfo(qor::EOSExceptionType type, const qor::IString& info) override;
    // The registry's m_ErrDetails holds the char text of GetErrDetailsA and cannot lend this
    // char16_t text directly, so the rule given for that buffer's lifetime should not be assumed
    // to describe this one.
    const char16_t* GetErrDetails(int code, bool speech) override;

private:
    // Plain function pointers, so a clean-up can reach only static state. They run after Shutdown
    // and must not count on any registry service. Registering A, B, A runs A, B, A, so a clean-up
    // that cannot stand a second run must be registered once by its caller. RegisterAPICleanup
    // returns nothing, so the caller is not told when an entry was lost.
    pz::deque<TCleanup> m_Cleanups;
    bool m_bCleanupsFailed = false;
    // Owning although it is a raw pointer: nothing frees it automatically, so it is up to
    // Shutdown, also after a failed Startup. The destructor calls Shutdown again even if someone
    // already did, so Shutdown has to cope with null here.
    sdk_internal::TCollection* m_pRegistry = nullptr;

public:
    // The factory run in the interface's slot order. The overloads of each owning subsystem are
    // defined in its own SdkFactories<Owner>.cpp; an owner not built yet answers null and -45.
    int Produce(qor::IScreen*& out, const qor::Listener<qor::IOpenGLContext>&) override;
    // The static type of out selects the overload. A reference to a pointer binds only to a
    // variable of exactly that pointer type, so the caller declares an IMapView* and cannot pass a
    // pointer to a derived class.
    int Produce(qor::IMapView*& out, const qor::Listener<qor::IMapViewListener>&, int) override;
    int Produce(qor::ICanvas*& out, const qor::Listener<qor::ICanvasListener>&) override;
    // The canvas comes as a shared_ptr by value, so it stays alive at least for the call, and for
    // as long as the renderer keeps its share.
    int Produce(qor::IBasicShapesRenderer*& out, std::shared_ptr<qor::Canvas>) override;
    int Produce(qor::ICanvasBufferRenderer*& out, std::shared_ptr<qor::Canvas>) override;
    int Produce(qor::IPermissionsHelper*& out) override;
    int Produce(qor::IRecorder*& out, std::shared_ptr<qor::RecorderConfiguration>) override;
    int Produce(qor::ILogMetadata*& out, const qor::String&) override;
    int Produce(qor::IRecordsFolder*& out, const qor::String&) override;
    int Produce(qor::adas::IObjectLaneDetector*& out, const qor::adas::NeuralNetworkConfiguration&, bool) override;
    int Produce(qor::adas::IObjectDetector*& out, const qor::adas::NeuralNetworkConfiguration&, bool) override;
    int Produce(qor::IList<qor::adas::DetectedObject>*& out) override;
    int Produce(qor::adas::ILaneDetector*& out, const qor::adas::NeuralNetworkConfiguration&, bool) override;
    int Produce(qor::adas::IBrakeClassifier*& out, const qor::adas::NeuralNetworkConfiguration&, bool) override;
    int Produce(qor::adas::ITrafficSignClassifier*& out, const qor::adas::NeuralNetworkConfiguration&, bool) override;
    int Produce(qor::adas::IVehicleClassifier*& out, const qor::adas::NeuralNetworkConfiguration&, bool) override;
    int Produce(qor::adas::ISignClassifier*& out, const qor::adas::NeuralNetworkConfiguration&, bool) override;
    // Four overloads fill the same out type, so the later arguments decide: a String or an
    // InitializationConfiguration, combined with one of two listener types. The listener's type
    // must be explicit at the call, as an argument that converts to both would be ambiguous.
    int Produce(qor::adas::IQorvaneADAS*& out, std::shared_ptr<qor::sense::IDataSource>, const qor::String&,
                qor::Listener<qor::adas::IQorvaneADASListener>) override;
    int Produce(qor::adas::IQorvaneADAS*& out, std::shared_ptr<qor::sense::IDataSource>, const qor::String&,
                qor::Listener<qor::adas::IPellucorADASListener>) override;
    int Produce(qor::adas::IQorvaneADAS*& out, std::shared_ptr<qor::sense::IDataSource>,
                const qor::adas::InitializationConfiguration&, qor::Listener<qor::adas::IQorvaneADASListener>) override;
    int Produce(qor::adas::IQorvaneADAS*& out, std::shared_ptr<qor::sense::IDataSource>,
                const qor::adas::InitializationConfiguration&,
                qor::Listener<qor::adas::IPellucorADASListener>) override;
    int Produce(qor::adas::IADASBenchmark*& out) override;
    int Produce(qor::adas::IPerformanceStats*& out) override;
    int Produce(qor::adas::IPerformanceStatsUtils*& out) override;
    int Produce(qor::IList<qor::adas::NNEngineType>*& out) override;
    int Produce(qor::IList<qor::adas::Line>*& out) override;
    int Produce(qor::bh::IDriverBehaviour*& out, std::shared_ptr<qor::sense::IDataSource>, bool) override;
    int Produce(qor::bh::IMappedDrivingEvent*& out) override;
    int Produce(qor::bh::IDrivingScores*& out) override;
    int Produce(qor::bh::IDriverBehaviourAnalysis*& out) override;
    int Produce(qor::IList<qor::bh::IMappedDrivingEvent>*& out) override;
    int Produce(qor::IList<qor::bh::IDriverBehaviourAnalysis>*& out) override;
    int Produce(qor::ISearchService*& out) override;
    int Produce(qor::IGuidedAddressSearchService*& out) override;
    int Produce(qor::INavigationService*& out) override;
    int Produce(qor::IRoutingService*& out) override;
    int Produce(qor::IPositionService*& out) override;
    int Produce(qor::IAddressInfo*& out) override;
    int Produce(qor::ICoordinates*& out) override;
    int Produce(qor::ITime*& out) override;
    int Produce(qor::IString*& out) override;
    // The character type picks among the three text overloads: "a" goes here, u"a" to char16_t and
    // U"a" to char32_t. A bare nullptr fits all three equally and does not compile without a cast,
    // and a wchar_t text fits none.
    int Produce(qor::IString*& out, const char*, int) override;
    int Produce(qor::IString*& out, const char16_t*, int) override;
    int Produce(qor::IString*& out, const char32_t*, int) override;
    int Produce(qor::ILandmark*& out) override;
    int Produce(qor::ILandmarkPosition*& out) override;
    int Produce(qor::ILandmarkCategory*& out) override;
    int Produce(qor::IEntranceLocations*& out) override;
    int Produce(qor::IAbstractGeometryItem*& out) override;
    int Produce(qor::IAbstractGeometry*& out) override;
    int Produce(qor::ITurnDetails*& out) override;
    int Produce(qor::IRoadInfo*& out) override;
    int Produce(qor::ISignpostItem*& out) override;
    int Produce(qor::ISignpostDetails*& out) override;
    int Produce(qor::IList<qor::ILandmarkCategory>*& out) override;
    int Produce(qor::IList<qor::ILandmark>*& out) override;
    int Produce(qor::IList<qor::ILandmarkPosition>*& out) override;
    int Produce(qor::IContactInfo*& out) override;
    int Produce(qor::IList<qor::IRoute>*& out) override;
    int Produce(qor::IList<qor::IContentStoreItem>*& out) override;
    int Produce(qor::IContentStoreItem*& out) override;
    int Produce(qor::IRoute*& out) override;
    int Produce(qor::IRoutePreferences*& out) override;
    int Produce(qor::ICircleGeographicArea*& out) override;
    int Produce(qor::IPolygonGeographicArea*& out) override;
    int Produce(qor::IRectangleGeographicArea*& out) override;
    int Produce(qor::ITilesCollectionGeographicArea*& out) override;
    int Produce(qor::IList<qor::IRouteSegment>*& out) override;
    int Produce(qor::IRouteSegment*& out) override;
    int Produce(qor::IList<qor::IRouteInstruction>*& out) override;
    int Produce(qor::IRouteInstruction*& out) override;
    int Produce(qor::INavigationInstruction*& out) override;
    int Produce(qor::IList<qor::IString>*& out) override;
    int Produce(qor::IList<qor::ISignpostItem>*& out) override;
    int Produce(qor::IList<qor::IAbstractGeometryItem>*& out) override;
    int Produce(qor::IList<qor::IRoadInfo>*& out) override;
    int Produce(qor::IList<qor::ICoordinates>*& out) override;
    int Produce(qor::IPath*& out) override;
    // The coordinates come by reference and must exist; the list of int comes by pointer, the form
    // that can also express that there is none.
    int Produce(qor::IPath*& out, const qor::IList<qor::ICoordinates>&, const qor::IList<int>*) override;
    int Produce(qor::IPath*& out, const qor::IDataBuffer&, int, qor::Listener<qor::IProgressListener>) override;
    int Produce(qor::IList<qor::PathMatch>*& out) override;
    int Produce(qor::ISearchPreferences*& out) override;
    int Produce(qor::ISettingsService*& out, const qor::IString*) override;
    int Produce(qor::ISoundPlayingService*& out) override;
    int Produce(qor::ISoundPlayer*& out, int) override;
    int Produce(qor::ISoundPlayingPreferences*& out) override;
    int Produce(qor::ISoundSessionRequestPreferences*& out) override;
    int Produce(qor::IIcon*& out) override;
    int Produce(qor::IIcon*& out, const qor::IDataBuffer&, int) override;
    int Produce(qor::IIcon*& out, const qor::IString&) override;
    // The registry lists the living alarm services as plain pointers and does not own them. A
    // service has to leave that list through DeleteAlarmService before its memory goes, or the
    // list would keep a dangling pointer.
    int Produce(qor::IAlarmService*& out) override;
    int Produce(qor::IMapDownloaderService*& out) override;
    int Produce(qor::IList<qor::ICircleGeographicArea>*& out) override;
    int Produce(qor::IList<qor::IPolygonGeographicArea>*& out) override;
    int Produce(qor::IList<qor::IRectangleGeographicArea>*& out) override;
    int Produce(qor::ILanguage*& out) override;
    int Produce(qor::IList<qor::ILanguage>*& out) override;
    int Produce(qor::IVoice*& out) override;
    int Produce(qor::IList<qor::IVoice>*& out) override;
    // Both texts have the same type, so a call with the two swapped compiles without a warning.
    int Produce(qor::IRouteBookmarks*& out, const qor::IString&, const qor::IString&) override;
    int Produce(qor::IList<int>*& out) override;
    int Produce(qor::IList<qor::IList<int>>*& out) override;
    // long is a type of its own even where it is as wide as int, so a list of one cannot stand in
    // for a list of the other. Its width varies by platform: 32 bits on Windows, 64 on 64-bit
    // Linux and macOS. Values beyond 32 bits are therefore not portable in these lists.
    int Produce(qor::IList<long>*& out) override;
    int Produce(qor::IList<qor::IList<long>>*& out) override;
    int Produce(qor::IList<float>*& out) override;
    int Produce(qor::IList<qor::IList<float>>*& out) override;
    int Produce(qor::IList<qor::sense::EDataType>*& out) override;
    int Produce(qor::IList<qor::ClimbSection>*& out) override;
    int Produce(qor::IList<qor::SurfaceSection>*& out) override;
    int Produce(qor::IList<qor::RoadTypeSection>*& out) override;
    int Produce(qor::IList<qor::SteepSection>*& out) override;
    int Produce(qor::IList<qor::StyleLayerInfo>*& out) override;
    int Produce(qor::IList<qor::ExpiredContent>*& out) override;
    int Produce(qor::IDataBuffer*& out) override;
    int Produce(qor::IParameter*& out) override;
    // Pass an IString, not a character literal, as the value: a const char* converts to bool by a
    // built-in conversion, so "abc" would select this overload and make a parameter holding true.
    int Produce(qor::IParameter*& out, const qor::IString&, bool, const qor::IString*) override;
    // A plain int is ambiguous, since its conversions to bool, long and double rank equally. Write
    // 5L to get here; 5.0 selects the double overload, and so does 5.0f by promotion.
    int Produce(qor::IParameter*& out, const qor::IString&, long, const qor::IString*) override;
    int Produce(qor::IParameter*& out, const qor::IString&, double, const qor::IString*) override;
    int Produce(qor::IParameter*& out, const qor::IString&, const qor::IString&, const qor::IString*) override;
    // Parameters nest through this overload, so a tree is built from the inside out: first the
    // inner parameters, then their list from the overload below, then the parent that takes the
    // list.
    int Produce(qor::IParameter*& out, const qor::IString&, const qor::IList<qor::IParameter>&,
                const qor::IString*) override;
    int Produce(qor::IList<qor::IParameter>*& out) override;
    int Produce(qor::IOverlayCategory*& out) override;
    int Produce(qor::ISocialReportsOverlayCategory*& out) override;
    int Produce(qor::IOverlayItem*& out) override;
    int Produce(qor::IOverlayItemPosition*& out) override;
    int Produce(qor::IList<qor::IOverlayCategory>*& out) override;
    int Produce(qor::IList<qor::ISocialReportsOverlayCategory>*& out) override;
    int Produce(qor::IList<qor::IOverlayItem>*& out) override;
    int Produce(qor::IList<qor::IOverlayItemPosition>*& out) override;
    int Produce(qor::IExternalInfo*& out) override;
    int Produce(qor::ITrafficEvent*& out) override;
    int Produce(qor::IRouteTrafficEvent*& out) override;
    // The specialised handle from API/TrafficEvent.h must be known before anything instantiates
    // the general template for this element. Specialising it afterwards is ill-formed, and
    // compilers need not report it, so the include at the top has to keep its place.
    int Produce(qor::IList<qor::ITrafficEvent>*& out) override;
    int Produce(qor::IList<qor::IRouteTrafficEvent>*& out) override;
    int Produce(qor::ICamera*& out, const qor::IScene&) override;
    int Produce(qor::IScene*& out, bool) override;
    int Produce(qor::IMarker*& out) override;
    int Produce(qor::IList<qor::IMarker>*& out) override;
    int Produce(qor::IMarkerMatch*& out) override;
    int Produce(qor::IList<qor::IMarkerMatch>*& out) override;
    int Produce(qor::IMarkerCollection*& out, int, const qor::IString*) override;
    int Produce(qor::IList<qor::IIcon>*& out) override;
    int Produce(qor::IList<qor::MountInfo>*& out) override;
    int Produce(qor::IList<qor::FileSystemFile>*& out) override;
    int Produce(qor::IList<qor::FileSystemFolder>*& out) override;
    int Produce(qor::vrp::ICustomer*& out) override;
    int Produce(qor::vrp::IDepot*& out) override;
    int Produce(qor::vrp::IOrder*& out) override;
    int Produce(qor::vrp::IOptimizationOrder*& out) override;
    int Produce(qor::vrp::IRouteOrder*& out) override;
    int Produce(qor::vrp::IVehicle*& out) override;
    int Produce(qor::vrp::ITerritory*& out) override;
    int Produce(qor::vrp::IVehicleConstraints*& out) override;
    int Produce(qor::vrp::IConfigurationParameters*& out) override;
    int Produce(qor::vrp::IDeparture*& out) override;
    int Produce(qor::vrp::IDestination*& out) override;
    int Produce(qor::vrp::IOptimization*& out) override;
    // A different type from the qor::IRoute produced further up. With both namespaces opened by
    // using directives the bare name is ambiguous, so qualify it; the namespace alone selects the
    // overload.
    int Produce(qor::vrp::IRoute*& out) override;
    int Produce(qor::IList<qor::vrp::ICustomer>*& out) override;
    int Produce(qor::IList<qor::vrp::IDepot>*& out) override;
    int Produce(qor::IList<qor::vrp::IOrder>*& out) override;
    int Produce(qor::IList<qor::vrp::IOptimizationOrder>*& out) override;
    int Produce(qor::IList<qor::vrp::IRouteOrder>*& out) override;
    int Produce(qor::IList<qor::vrp::IVehicle>*& out) override;
    int Produce(qor::IList<qor::vrp::ITerritory>*& out) override;
    int Produce(qor::IList<qor::vrp::IVehicleConstraints>*& out) override;
    int Produce(qor::IList<qor::vrp::IOptimization>*& out) override;
    int Produce(qor::IList<qor::vrp::IRoute>*& out) override;
    int Produce(qor::IList<qor::vrp::OrderPair>*& out) override;
    int Produce(qor::IList<qor::vrp::CustomData>*& out) override;
    int Produce(qor::IList<qor::vrp::IDeparture>*& out) override;
    int Produce(qor::IList<qor::vrp::IDestination>*& out) override;
    int Produce(qor::IList<qor::vrp::FuelPricePair>*& out) override;
    int Produce(qor::IList<qor::vrp::FuelPrices>*& out) override;
    int Produce(qor::IList<qor::vrp::CustomerOrder>*& out) override;
    int Produce(qor::vrp::rs::IRide*& out) override;
    int Produce(qor::IList<qor::vrp::rs::IRide>*& out) override;
    int Produce(qor::vrp::rs::IDriver*& out, const qor::vrp::rs::DriverPreferences&,
                qor::Listener<qor::vrp::rs::IDriverListener>) override;
    int Produce(qor::vrp::rs::IRider*& out, qor::Listener<qor::vrp::rs::IRiderListener>) override;
    int Produce(qor::vrp::rs::IFleet*& out) override;
    int Produce(qor::ITimezoneResult*& out) override;
    // The projection is chosen at compile time by the type of out. Code that learns the kind only
    // at run time needs a branch, with its own pointer variable, for each of the seven types.
    int Produce(qor::IWGS84Projection*& out) override;
    int Produce(qor::ILAMProjection*& out) override;
    int Produce(qor::IMGRSProjection*& out) override;
    int Produce(qor::IGKProjection*& out) override;
    int Produce(qor::IBNGProjection*& out) override;
    int Produce(qor::IUTMProjection*& out) override;
    int Produce(qor::IW3WProjection*& out) override;
    // The shared_ptr is taken by non-const reference, so the callee can write to it and the caller
    // must supply a named variable; a temporary does not bind.
    int Produce(qor::sense::IDataSource*& out, std::shared_ptr<qor::sense::IDataSource>&, bool) override;
    int Produce(qor::sense::IDataSource*& out, const qor::String&, std::shared_ptr<qor::sense::IDataSource>&) override;
    int Produce(qor::sense::IDataSource*& out, const qor::Route&, std::shared_ptr<qor::sense::IDataSource>&) override;
    // The source passed by value is an input, while the last argument is a variable the callee can
    // write to. Swapping two named variables still compiles. A call with two sources cannot fall
    // into the bool overload above, because shared_ptr converts to bool only explicitly.
    int Produce(qor::sense::IDataSource*& out, std::shared_ptr<qor::sense::IDataSource>,
                std::shared_ptr<qor::sense::IDataSource>&) override;
    int Produce(qor::sense::IDataSource*& out, const qor::IList<qor::sense::EDataType>&,
                std::shared_ptr<qor::sense::IDataSource>&) override;
    // The compiler cannot tell the doubles apart: two swapped values give a wrong position without
    // an error. Check a call against the order in the definition.
    int Produce(qor::sense::IPosition*& out, int64_t, double, double, double, double, double, double, double, double,
                double, std::shared_ptr<qor::sense::IPosition>&) override;
    int Produce(qor::sense::IPosition*& out, const qor::String&, std::shared_ptr<qor::sense::IPosition>&) override;
    int Produce(qor::sense::IAcceleration*& out, int64_t, double, double, double, qor::sense::EUnitOfMeasurement,
                std::shared_ptr<qor::sense::IAcceleration>&) override;
    // Unlike the acceleration overload this one takes no unit of measurement, so the three values
    // must already be in the unit the implementation works with.
    int Produce(qor::sense::IRotationRate*& out, int64_t, double, double, double,
                std::shared_ptr<qor::sense::IRotationRate>&) override;
    // This is qor::sense::ICamera, unrelated to the qor::ICamera made from a scene. The void
    // pointer says nothing about its buffer; the EDirectBufferType beside it tells what kind it
    // is, so the two must always change together.
    int Produce(qor::sense::ICamera*& out, int64_t, const qor::sense::CameraConfiguration&, void*,
                qor::sense::EDirectBufferType, std::shared_ptr<qor::sense::ICamera>&) override;
    int Produce(qor::ILogUploader*& out, qor::Listener<qor::ILogUploaderListener>) override;
    int Produce(qor::IList<qor::weather::Parameter>*& out) override;
    int Produce(qor::IList<qor::weather::Conditions>*& out) override;
    int Produce(qor::IList<qor::weather::LocationForecast>*& out) override;
    int Produce(qor::IList<qor::TimeDistanceCoordinate>*& out) override;
    int Produce(qor::IList<qor::SoundMark>*& out) override;
    int Produce(qor::IList<qor::SceneObjectData>*& out) override;
    int Produce(qor::IList<qor::RectType<int>>*& out) override;
    // An overload added here must be declared in the interface with the same signature first:
    // override turns any mismatch into a compile error, where otherwise a separate function would
    // appear that calls through the interface never reach.
    int Produce(qor::IChronometer*& out) override;
};

} // namespace qorImpl
