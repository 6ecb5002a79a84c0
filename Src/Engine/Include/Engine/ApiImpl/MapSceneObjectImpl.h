#pragma once
// The scene objects of the API. CMapSceneObject is an object of the main controller's object
// factory placed in the engine scene behind an API scene. CPositionTrackerSceneObject shows the
// tracked position (an arrow over an accuracy circle) and places every camera that follows it:
// one record per camera id with the camera's heading, pitch, distance, ground distance and height
// relative to the position, their follow, turn and manual targets and five easings toward them.
// While a route is navigated the camera zooms in ahead of each turn and back out after it. Set-up
// runs on the API thread, the placement on the thread of the camera update; both under the SDK's
// global lock, no lock of their own.
#include <API/DataSource.h>
#include <EventSource/HeadingSmoother.h>
#include <API/MapSceneObject.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Sphere/ICamera.h>
#include <Sphere/ICameraView.h>

#include <Platform/Math/Vectors/Vector4.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_map.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/Math/Quaternion.h>
#include <Platform/Types.h>

#include <functional>
#include <memory>
#include <tuple>
#include <utility>

class IView;
class MainController;
namespace qor {
class ICamera;
}
namespace pz {
class BinMem;
}

namespace qorImpl {

// What a scene object is, as the API's functions tell them apart.
enum TSceneObjectPredefinedType : int {
    eSceneObjectModel = 0,           // a plain 3D model object
    eSceneObjectPositionTracker = 1, // the position tracker
};

// An API scene object over one engine object of a factory type: what it shows, where it stands,
// how it is turned and scaled. The node leads back to it through its custom data while it lives.
class CMapSceneObject : public qor::IMapSceneObject {
public:
    using TProducedObject = std::pair<CMapSceneObject*, int>;
    // A plain object of the ground kind in the scene showing the data: the object and 0, or null
    // and the error of the set-up or of the data (the node made is removed again).
    static TProducedObject Produce(const qor::IList<qor::SceneObjectData>& data, const qor::IScene& scene);
    // The API object a node of the scene belongs to; null for a null node or one of the core's own.
    static CMapSceneObject* GetSDKObjectFromSphereObject(const ISceneNode* node);

    CMapSceneObject() = default;
    CMapSceneObject(const CMapSceneObject&) = delete;
    CMapSceneObject& operator=(const CMapSceneObject&) = delete;
    // Removes the node from its scene, when both were made and the scene still is.
    virtual ~CMapSceneObject();
    // Deleted only while the SDK is: after its shut-down a late release leaves the object alone.
    void Release() override;

    // Makes the main object of the factory type in scene's engine scene (through the main
    // controller, made when needed): 0; -14 without a controller; -11 for a scene that is not the
    // engine's; else CreateObjectInScene's status as an API code; else what the virtual SetData
    // answers for data, the object being adopted by its node only when that is 0.
    int InitInstance(const qor::IList<qor::SceneObjectData>& data, const qor::IScene& scene, const char16_t* type);

    const pz::shared_ptr<MainController>& GetMainController() const { return m_pMainController; }
    unsigned int GetSceneId() const { return m_nSceneId; }
    const pz::shared_ptr<ISceneNode>& GetObject() const { return m_pObject; }
    // The node that draws the object, for those that keep it (a following camera); empty before
    // the object is made.
    pz::shared_ptr<ISceneNode> GetSphereObject() const { return m_pObject; }
    // The API handle made for this object; empty when it is gone or none was made.
    std::shared_ptr<qor::MapSceneObject> GetAPIObject() const;
    // All ones while there is no object.
    unsigned long GetObjectId() const { return m_nObjectId; }
    int GetType() const override { return eSceneObjectModel; }

    // The coordinates last given, as given (not read back from the node).
    const qor::ICoordinates& GetCoordinates() const override { return m_Coordinates; }
    // Stands the node at the coordinates over the globe (an altitude of exactly 0 puts it on the
    // ground): 0; -15 when the node refuses them or cannot be placed so. They are kept either way.
    int SetCoordinates(const qor::ICoordinates& coordinates) override;
    // The quaternion (x, y, z, w) in the local frame at the object's position; identity without
    // a node.
    std::tuple<double, double, double, double> GetOrientation() const override;
    // 0; -15 when the node refuses it (a component that is not a number) or there is none.
    int SetOrientation(const std::tuple<double, double, double, double>& orientation) override;
    void SetVisibility(bool visible) override;
    bool GetVisibility() const override;

    // Marks the node as this object's once its data is shown, and logs the object's creation.
    void Adopt();

    // Hands the elements to the main controller for the object, in order: OBJ models, textures
    // under increasing indices (a lone texture first gets the built-in 2 by 2 quad) and glTF
    // models read once per content. 0; -4 at the first unsupported format, the earlier elements
    // staying applied; -14 before the object is made.
    int SetData(const qor::IList<qor::SceneObjectData>& data) override;
    // 0 and the node scaled for a factor in (0, 5]; -12 and nothing changed otherwise.
    int SetScaleFactor(double factor) override;
    double GetScaleFactor() const override { return m_dScaleFactor; }
    double GetMaxScaleFactor() const override { return kMaxScaleFactor; }

    // A plain object keeps no state per camera: -4 for both.
    int SaveState(qor::IDataBuffer& out, const qor::ICamera* camera) const override;
    int RestoreState(const qor::IDataBuffer& in, const qor::ICamera* camera) override;
    // How a camera following the object stands to it; a plain object is followed by none: 0.0.
    double GetTrackingObjectHeading(const qor::ICamera*) override { return 0.0; }
    double GetTrackingObjectPitch(const qor::ICamera*) override { return 0.0; }
    double GetTrackingObjectDistance(const qor::ICamera*) override { return 0.0; }
    double GetTrackingObjectZoomFactor(const qor::ICamera*) override { return 0.0; }

    // Where the object stands and how it is turned for a tracking camera, with the camera's
    // command packed in command (operation, camera id, value); a plain object answers the zero
    // position with the identity orientation and leaves the command alone.
    pz::pair<pz::Vec3<double>, pz::Quat<double>> TrackMethod(pz::Vec2<double>& angles, double& distance,
                                                              pz::Vec2<double>& groundHeight, pz::Vec3<int>& command,
                                                              ICamera::TTrackingEasing easing) override;
    // TrackMethod bound to this object, for a camera that follows it.
    ICamera::TTrackedTargetFunction GetTrackMethod();
    // The object's rectangle on the screen of the last tracking camera: x, y, width, height; all 0
    // before one asked.
    const pz::Vec4<int>& GetScreenRect() const override { return m_ScreenRect; }
    // False while the coordinates are the no-position value (2147483647, 2147483647).
    bool HasCoordinates() const
    {
        return !(m_Coordinates.GetLatitude() == kNoPosition && m_Coordinates.GetLongitude() == kNoPosition);
    }

    static constexpr double kMaxScaleFactor = 5.0;

protected:
    pz::shared_ptr<MainController> m_pMainController;
    unsigned int m_nSceneId = 0;
    pz::shared_ptr<ISceneNode> m_pObject;
    unsigned long m_nObjectId = ~0ul;
    double m_dScaleFactor = 1.0;
    CCoordinates m_Coordinates;
    pz::Vec4<int> m_ScreenRect{0, 0, 0, 0};
};

// A scene object that reports a fixed type.
template <int Type> class CMapSceneObjectWithType : public CMapSceneObject {
public:
    int GetType() const override { return Type; }
};

class CPositionTrackerSceneObject : public CMapSceneObjectWithType<eSceneObjectPositionTracker>,
                                    public qor::sense::IDataSourceListener {
public:
    using TEasing = ICamera::trackingEasingType;
    using TValueType = ICamera::trackingValueType;

    // The five placement values, in the order of the easing types 2 to 6.
    enum TValue : int { eHeading = 0, ePitch = 1, eDistance = 2, eGroundDistance = 3, eHeight = 4, eValueCount = 5 };
    struct TValues {
        double v[eValueCount];
        double& operator[](int i) { return v[i]; }
        double operator[](int i) const { return v[i]; }
    };

    struct TrackedObjectRelativeCameraPosition {
        int m_cameraId = 0;
        bool m_trackingActive = false;
        // Keep the angles, adapt only the height to the speed.
        bool m_autoZoomFixedAngle = false;
        bool m_autoZoomActive = true;
        bool m_autoRotationActive = false;
        bool m_fixedHeight = true;
        bool m_demoHeading = false;
        bool m_demoPitch = false;
        bool m_demoDistance = false;
        double m_autoZoomDistanceToTurn = 100; // metres
        double m_autoZoomTimeToTurn = 8000;    // ms
        // degrees and metres
        TValues m_current{{0, 0, 110, 0, 110}};
        TValues m_followTarget{{0, 56, 110, 0, 110}};
        TValues m_turnTarget{{0, 35, 110, 0, 110}};
        TValues m_manualTarget{{0, 56, 110, 0, 110}};
        TValues m_easingStart{{0, 56, 110, 0, 110}};
        // The follow targets kept while demo mode is on.
        TValues m_savedFollowTarget{{0, 56, 110, 0, 110}};
        uint64 m_easingStartTime[eValueCount] = {}; // 0: stopped
        double m_easingDuration[eValueCount] = {};  // ms
        double lastDistanceToTurn = 0;
        uint64 turnPassedTime = 0;
        int m_autoZoomEasing = ICameraView::EasingQuinticOut;
        pz::Vec4<double> m_speedThresholds{0, 30, 70, 120};     // km/h, lower bounds; a bike route's are lower
        pz::Vec4<double> m_speedHeights{110, 200, 290, 380}; // metres
        // The follow state: 1 after a reset (0 once a turn zoom ended), 2 zoomed in for a turn,
        // 3 zooming back out.
        int m_followState = 1;
        // Set when auto zoom comes on again while zoomed in: the turn counts as passed.
        bool m_followStateFlag = false;
    };
    using TRecord = TrackedObjectRelativeCameraPosition;

    // The default duration of a tracking easing, ms.
    static constexpr int kDefaultEasingMs = 1500;
    // Easing curves 0..30 exist.
    static constexpr int kEasingCurves = 31;
    // RestoreState's answer for a buffer that does not decode.
    static constexpr int kStateRefused = -15;
    // The default model, under the application's folders.
    static constexpr const char16_t* kDefaultModel = u"\\Data\\Res\\Obj\\arrow.obj";
    // Flag bit 2: the last data list had a texture.
    static constexpr uint8 kOwnTextureFlag = 4;

    // --- set-up ---
    using TProduced = std::pair<std::shared_ptr<CPositionTrackerSceneObject>, int>;
    // A tracker set up in scene, holding a reference to itself until Release; empty with the
    // set-up's code when that fails.
    static TProduced Produce(const qor::IList<qor::SceneObjectData>& data, const qor::IScene& scene,
                             std::shared_ptr<qor::sense::IDataSource> dataSource);
    // Builds the accuracy circle and the arrow ("navarrow" objects, hidden until a position
    // comes) showing data (none: the default arrow) and registers on dataSource for improved
    // positions: 0, or the API code also recorded
    // as the thread's last error; a failure drops the reference to itself, and the objects made so
    // far stay in the scene.
    int InitInstance(const qor::IList<qor::SceneObjectData>& data, const qor::IScene& scene,
                     std::shared_ptr<qor::sense::IDataSource> dataSource);
    // Drops the tracker's reference to itself.
    void Release() override;
    // As a plain object's, flag bit 2 telling whether the list brings a texture; an empty list
    // shows the default arrow of the resource folder: -36 when it cannot be opened, -14 when no
    // buffer of its size can be had, -6 on a short read (the model shown so far stays).
    int SetData(const qor::IList<qor::SceneObjectData>& data) override;
    // The tracking values of camera's record (0.0 without one): the current ones while the
    // record zooms automatically, else its manual targets.
    double GetTrackingObjectHeading(const qor::ICamera* camera) override;
    double GetTrackingObjectPitch(const qor::ICamera* camera) override;
    double GetTrackingObjectDistance(const qor::ICamera* camera) override;
    // The globe's zoom level for the tracking distance on the API's scale 0..98; 0.0 when the
    // camera looks at no globe.
    double GetTrackingObjectZoomFactor(const qor::ICamera* camera) override;
    // The record of camera (or, without one or without its record, every record by ascending
    // camera id) as struct-codec records that RestoreState reads back: always 0.
    int SaveState(qor::IDataBuffer& out, const qor::ICamera* camera) const override;
    // The records' bytes as SaveState writes them: only camera id's when it has a record, else all.
    pz::BinMem EncodeState(const int* id) const;
    // An engine zoom level (0..20, single precision) on the API's scale 0..98, rounded half away
    // from zero.
    static double ToApiZoom(float level);
    // The engine camera id behind an API camera of the SDK; false for null or a foreign camera.
    static bool CameraIdOf(const qor::ICamera* camera, int& id);
    // Follows source (empty: none) in place of the source followed so far, which stops hearing
    // from the tracker; the nodes are hidden until the next position comes.
    void SetDataSource(std::shared_ptr<qor::sense::IDataSource> source);
    // Not supported: a record must come with its source.
    void onNewData(std::shared_ptr<qor::sense::IData> data) override;
    // A record of source: positions place, colour and turn the arrow; compass headings feed the
    // smoother. Records of any other source, empty ones and other kinds are ignored.
    void onNewData(std::weak_ptr<qor::sense::IDataSource> source, std::shared_ptr<qor::sense::IData> data) override;
    // The last horizontal accuracy in metres, rounded; 0 after a source change.
    double GetPositionAccuracy() const { return m_dPositionAccuracy; }
    // The smoothed compass heading the map turns by in compass mode, degrees; 0 without a smoother.
    double GetCompassAngle() const { return m_dCompassAngle; }
    const pz::shared_ptr<ISceneNode>& GetSphereAccuracyObject() const { return m_pAccuracyObject; }
    void SetVisibility(bool visible) override;
    // The application cannot place the tracker: -7.
    int SetCoordinates(const qor::ICoordinates&) override { return kAccessDenied; }
    int SetOrientation(const std::tuple<double, double, double, double>&) override { return kAccessDenied; }
    // A valid fix paints the arrow in the neutral colour instead of the valid one.
    void SetNeutralColour(bool neutral) { m_neutralColour = neutral; }

    const pz::shared_ptr<ISceneNode>& GetAccuracyObject() const { return m_pAccuracyObject; }
    unsigned long GetAccuracyObjectId() const { return m_nAccuracyObjectId; }
    const std::weak_ptr<qor::sense::IDataSource>& GetDataSource() const { return m_pDataSource; }
    double GetFixedHeading() const { return m_dFixedHeading; }
    // Bit 0 a tracking flag, bit 1 the visibility, bit 2 set when the model brings its texture.
    uint8 GetFlags() const { return m_nFlags; }
    // The scales the arrow and the accuracy circle ask for in a view: 1 until the tracker scales
    // them by view and accuracy.
    double GetArrowAutoScale(const ICamera* camera, const IView* view, const pz::Vec3<double>& position) const;
    double GetAccuracyCircleAutoScale(const ICamera*, const IView*, const pz::Vec3<double>&) const
    {
        return m_dPositionAccuracy / (kEarthRadius * 0.35);
    }
    static constexpr double kEarthRadius = 6371000.0; // metres

    static const pz::Vec4<double> kPosTrackerValidColor;
    static const pz::Vec4<double> kPosTrackerInvalidColor;
    static const pz::Vec4<double> kPosTrackerNeutralColor;

    // The accuracy circle's colour, red, green, blue, alpha.
    static const pz::Vec4<double> kAccuracyCircleColor;
    // The icon drawn on the accuracy circle.
    static constexpr unsigned int kAccuracyCircleIcon = 6023;

    // The record of a camera that starts tracking: a new one (CreateParameters, not quiet), or
    // the one it had; null when none can be made.
    TRecord* StartTrackingCamera(int id);
    TRecord* GetRecord(int id) const;
    // False when id has a record; else makes one with the starting placement and the speed bands of
    // the navigated route's transport mode, and unless quiet hands it a pending saved state.
    bool CreateParameters(int id, bool quiet);
    // Camera ids with a record, ascending, and their count.
    pz::vector<int> GetTrackingMethodIDs() const;
    int GetNTrackingMethods() const { return int(m_trackedCameras.size()); }

    // --- placement getters: (heading, pitch, distance) or (heading, height, ground distance) ---
    bool GetCurrentAnglesDistance(int id, pz::Vec3<double>& v) const;
    bool GetCurrentHeadingHeightGroundDistance(int id, pz::Vec3<double>& v) const;
    bool GetFollowAnglesDistanceTargets(int id, pz::Vec3<double>& v) const;
    bool GetTurnAnglesDistanceTargets(int id, pz::Vec3<double>& v) const;
    bool GetManualAnglesDistanceTargets(int id, pz::Vec3<double>& v) const;
    bool GetManualHeadingHeightGroundDistanceTargets(int id, pz::Vec3<double>& v) const;
    // (heading, pitch, distance) through the three setters, as current values or as targets.
    bool SetCurrentAnglesDistance(int id, const pz::Vec3<double>& v);
    bool SetCurrentAnglesHeight(int id, const pz::Vec3<double>& v);
    bool SetFollowAnglesHeightTargets(int id, const pz::Vec3<double>& v);
    bool SetTurnAnglesHeightTargets(int id, const pz::Vec3<double>& v);
    // As manual targets; alsoCurrent writes them as current values too, as a user adjustment
    // (auto zoom off) unless keepAutoZoom.
    bool SetManualAnglesHeightTargets(int id, const pz::Vec3<double>& v, bool alsoCurrent, bool keepAutoZoom);

    bool IsTrackingModeActive(int id, bool& active) const;
    // Switching off stops every easing and resets the follow state.
    bool SetTrackingModeActive(int id, bool active);
    bool IsFixedHeightTrackingMode(int id, bool& fixed) const;
    bool SetFixedHeightTrackingMode(int id, bool fixed);
    bool IsAutoTrackZoomActive(int id, bool& zoom, bool& rotation) const;
    bool IsTrackingAutoZoomFixedAngle(int id) const;
    // On: heading (without auto rotation) and height ease toward their targets; off: every easing
    // stops.
    bool SetTrackingAutoZoomFixedAngle(int id, bool fixed);
    // Positive values only.
    bool SetAutoZoomTimeToTurnMSec(int id, double ms);
    // True only for a curve 0..30.
    bool GetAutoZoomEasingFunction(int id, ICameraView::easingType& curve) const;
    bool SetAutoZoomEasingFunction(int id, ICameraView::easingType curve);
    bool IsTrackingModeDemo(int id, bool& heading, bool& pitch, bool& distance) const;
    // Any flag on keeps the follow targets aside; all off stops every easing, resets the follow
    // state and brings the kept targets back.
    bool SetTrackingModeDemo(int id, bool heading, bool pitch, bool distance);

    // The camera's command interface: resolves the camera and its view through the main
    // controller, then runs the command (DispatchTrackCommand). Answers 24 done, 25 refused and 21
    // no position in command's operation.
    pz::pair<pz::Vec3<double>, pz::Quat<double>> TrackMethod(pz::Vec2<double>& angles, double& distance,
                                                              pz::Vec2<double>& groundHeight, pz::Vec3<int>& command,
                                                              ICamera::TTrackingEasing easing) override;
    // One command for a camera that the scene has or not (cameraExists), after the record was made
    // for an existing one; view (may be null) adjusts the distance of the follow update.
    void DispatchTrackCommand(bool cameraExists, pz::Vec2<double>& angles, double& distance,
                              pz::Vec2<double>& groundHeight, pz::Vec3<int>& command, ICameraView* view);

    // The saved follow-camera targets: 0 (with a camera) or 1 (taken by the lowest camera id
    // whose record is in the buffer) on success; -15 when the buffer does not decode for the
    // camera. Without a camera a state no entry takes is kept for the cameras added later
    // (replacing one kept before) and 0 is answered.
    int RestoreState(const qor::IDataBuffer& in, const qor::ICamera* camera) override;
    // Decodes bytes into the record of target (only the records of that id when matchId): true
    // when every record was read whole; applied (when given) counts the records the entry took.
    bool DecodeState(const pz::BinMem& bytes, int target, bool matchId, int* applied = nullptr);
    bool HasPendingRestore() const { return bool(m_pendingRestore); }

    // --- easing ---
    bool IsEasing(int id, TEasing type) const;
    // A negative duration means the default one. Starting one easing stops those it would fight.
    bool StartEasing(int id, int durationMs, TEasing type);
    // 1 when the easing has ended, has no duration or the camera has no record.
    double GetCurrentEasedFraction(int id, TEasing type);
    // Sets the start time of the easing to 0; TrackingEasingAll stops all five.
    bool StopEasing(int id, TEasing type);

    // --- auto zoom and rotation ---
    bool GetAutoZoomDistanceMetersToTurn(int id, double& metres) const;
    // Positive values only.
    bool SetAutoZoomDistanceMetersToTurn(int id, double metres);
    bool GetAutoZoomTimeToTurnMSec(int id, double& ms) const;
    // Switching auto zoom on while zoomed in for a turn counts the turn as passed.
    bool SetAutoTrackZoomActive(int id, bool active, bool);
    // Activating turns the heading steadily from where it is; deactivating with a duration eases
    // it back toward its target.
    bool SetAutoTrackRotationActive(int id, bool active, int durationMs);
    // Whether the next turn, distance metres ahead at speed m/s, is near enough to zoom in for;
    // timeMs gets the time to it. With hysteresis a turn that comes sooner than 1.5 times the
    // time since the last one was passed also counts.
    bool isWithinTurnRange(unsigned long passedTime, double distance, double speed, double timeToTurn,
                           double distanceToTurn, double& timeMs, bool hysteresis) const;
    // The step of every pose request: distance to the next turn in metres (0 or negative without
    // one) and speed in m/s.
    void UpdateFollowDistanceAngles(int id, double distanceToTurn, double speed);

    // --- placement setters (degrees, metres); type selects the value set written ---
    // Negative headings are ignored; type 1 also stops every easing and switches auto zoom off.
    bool SetTrackingHeadingAngle(int id, double value, TValueType type);
    // 0 to 90 degrees; with fixed height the distance changes so that the height stays.
    bool SetTrackingPitchAngle(int id, double value, TValueType type);
    // Not negative; ground distance and height follow from pitch and distance.
    bool SetTrackingDistance(int id, double metres, TValueType type);
    // Not negative; pitch and distance (or height without fixed height) follow.
    bool SetTrackingHorizontalGroundDistance(int id, double metres, TValueType type);
    // Not negative; the distance follows from height and pitch.
    bool SetTrackingVerticalHeight(int id, double metres, TValueType type);

    bool IsTrackingModeDemo(int id) const;
    // height = the band's height for speed m/s in km/h; true when the old height was within 0.1
    // of the new one. The last argument is not used.
    bool GetSpeedBasedHeight(double speed, const pz::Vec4<double>& bands, const pz::Vec4<double>& heights,
                             double& height, double&) const;
    // Compass mode makes a smoother and registers for compass records (a failed registration
    // drops it again); the other modes unregister and drop it.
    void SetMapOrientation(qor::EFollowPositionMapRotationMode mode, const double& fixedAngle, bool followsMapRotation);
    qor::EFollowPositionMapRotationMode GetMapRotationMode() const { return m_mapRotationMode; }
    // The rotation by which a following map view turns the map; identity for an unknown mode.
    pz::Quat<double> GetMapOrientation() const;

    // Told the camera id once for every camera id 0 to 6 with an easing under way after a follow
    // update; the scene set-up points it at the camera's redraw.
    std::function<void(int)> m_notifyCamera;

private:
    // Calls write on every value set that type selects; false for an unknown type.
    template <class F> static bool ForTargets(TRecord& r, TValueType type, F write);
    // The setters' shared pattern: a target type writes value into channel of its set; type 0
    // calls current, type 1 also stops every easing, calls manual and switches auto zoom off.
    template <class Current, class Manual>
    bool SetPlacement(int id, TValueType type, int channel, double value, bool clearFixedAngle, Current current,
                      Manual manual);
    bool SetAnglesDistance(int id, const pz::Vec3<double>& v, TValueType type);
    // The transport mode of the navigated route, else of the default route preferences.
    static int NavigatedTransportMode();
    struct TStateRecord;
    // One decoded record into the entry of the pass's target (Restore's rules): false when the
    // record is not the target's or the target has no entry.
    bool ApplyStateRecord(const TStateRecord& record);
    void Tail(int id, TRecord& r, bool demo, double pitchTarget);
    // Value eHeading, ePitch or eDistance of camera's record as the tracking getters read it.
    double TrackingValue(const qor::ICamera* camera, int value);

    pz::map<int, pz::shared_ptr<TrackedObjectRelativeCameraPosition>> m_trackedCameras;
    // A saved state no record took yet: given (camera id, this tracker, match ids) to each camera
    // added later.
    pz::function<bool, unsigned int, CPositionTrackerSceneObject*, bool> m_pendingRestore;
    qor::EFollowPositionMapRotationMode m_mapRotationMode = qor::EFollowPositionMapRotationPositionHeading;

    // Records code as the thread's last error and lets go of the reference to itself; code.
    int FailSetUp(int code);
    // Draws the accuracy circle's icon and writes it as BMP into bmp: 0, the icon's code, or -14.
    static int AccuracyCircleBmp(pz::BinMem& bmp);

    std::shared_ptr<CPositionTrackerSceneObject> m_pSelf;

protected:
    pz::shared_ptr<ISceneNode> m_pAccuracyObject;

private:
    unsigned long m_nAccuracyObjectId = ~0ul;
    std::weak_ptr<qor::sense::IDataSource> m_pDataSource;
    double m_dFixedHeading = 0.0;
    uint8 m_nFlags = 0;
    std::unique_ptr<esm::sf::HeadingSmoother> m_compassSmoother;
    bool m_followsMapRotation = false;
    bool m_neutralColour = false;

    static constexpr int kAccessDenied = -7;
    // Turns the arrow and the accuracy circle by degrees about the nodes' (0, -1, 0) axis.
    void TurnNodes(double degrees);
    void HandlePosition(const qor::sense::IData& data);
    void ShowNodes(bool shown);
    // The orientation of the arrow node; identity without one.
    pz::Quat<double> ArrowOrientation() const;

protected:
    // What the data source last told: the smoothed compass heading (degrees) and the horizontal
    // accuracy (metres, rounded half away from zero).
    double m_dCompassAngle = 0.0;
    double m_dPositionAccuracy = 0.0;
};

// Hands source to object when object is the position tracker; any other object is left alone.
void SetPositionTrackerSceneObjectDataSource(qor::MapSceneObject& object, std::shared_ptr<qor::sense::IDataSource> source);

} // namespace qorImpl
