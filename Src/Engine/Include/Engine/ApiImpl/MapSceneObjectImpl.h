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
#include <API/MapSceneObject.h>
#include <Sphere/ICamera.h>
#include <Sphere/ICameraView.h>

#include <Platform/Math/Vectors/Vector4.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_map.h>
#include <Platform/Types.h>

#include <functional>
#include <memory>
#include <utility>

class IView;
class MainController;
namespace pz {
class BinMem;
}

namespace qorImpl {

// What a scene object is, as the API's functions tell them apart.
enum TSceneObjectPredefinedType : int {
    eSceneObjectModel = 0,           // a plain 3D model object
    eSceneObjectPositionTracker = 1, // the position tracker
};

// An API scene object over one engine object of a factory type. Its other operations (the data,
// the type, position and visibility) join with the screen and scene layer, in their slot order.
class CMapSceneObject : public qor::IMapSceneObject {
public:
    // Makes the main object of the factory type in scene's engine scene (through the main
    // controller, made when needed): 0; -14 without a controller; -11 for a scene that is not the
    // engine's; else CreateObjectInScene's status as an API code. The data is not read yet.
    int InitInstance(const qor::IList<qor::SceneObjectData>& data, const qor::IScene& scene, const char16_t* type);

    const pz::shared_ptr<MainController>& GetMainController() const { return m_pMainController; }
    unsigned int GetSceneId() const { return m_nSceneId; }
    const pz::shared_ptr<ISceneNode>& GetObject() const { return m_pObject; }
    // All ones while there is no object.
    unsigned long GetObjectId() const { return m_nObjectId; }
    virtual TSceneObjectPredefinedType GetType() const { return eSceneObjectModel; }

protected:
    pz::shared_ptr<MainController> m_pMainController;
    unsigned int m_nSceneId = 0;
    pz::shared_ptr<ISceneNode> m_pObject;
    unsigned long m_nObjectId = ~0ul;
};

// A scene object that reports a fixed type.
template <int Type> class CMapSceneObjectWithType : public CMapSceneObject {
public:
    TSceneObjectPredefinedType GetType() const override { return TSceneObjectPredefinedType(Type); }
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
        bool trackingActive = false;
        // Keep the angles, adapt only the height to the speed.
        bool autoZoomFixedAngle = false;
        bool autoZoom = true;
        bool autoRotation = false;
        bool fixedHeight = true;
        bool demo[3] = {false, false, false}; // heading, pitch, distance
        double distanceToTurn = 100; // metres
        double timeToTurn = 8000;    // ms
        // degrees and metres
        TValues current{{0, 0, 110, 0, 110}};
        TValues follow{{0, 56, 110, 0, 110}};
        TValues turn{{0, 35, 110, 0, 110}};
        TValues manual{{0, 56, 110, 0, 110}};
        TValues easingStart{{0, 56, 110, 0, 110}};
        uint64 easingStartTime[eValueCount] = {}; // 0: stopped
        double easingDuration[eValueCount] = {};  // ms
        double lastDistanceToTurn = 0;
        uint64 turnPassedTime = 0;
        int autoZoomEasing = ICameraView::EasingQuinticOut;
        pz::Vec4<double> speedBands;   // km/h
        pz::Vec4<double> speedHeights; // metres
        // 0 none, 2 zoomed in for a turn, 3 zooming back out
        int turnState = 0;
        bool turnPassed = false;
    };
    using TRecord = TrackedObjectRelativeCameraPosition;

    // The default duration of a tracking easing, ms.
    static constexpr int kDefaultEasingMs = 1500;

    // --- set-up ---
    using TProduced = std::pair<std::shared_ptr<CPositionTrackerSceneObject>, int>;
    // A tracker set up in scene, holding a reference to itself until Release; empty with the
    // set-up's code when that fails.
    static TProduced Produce(const qor::IList<qor::SceneObjectData>& data, const qor::IScene& scene,
                             std::shared_ptr<qor::sense::IDataSource> dataSource);
    // Builds the accuracy circle and the arrow ("navarrow" objects, hidden until a position
    // comes) and registers on dataSource for improved positions: 0, or the API code also recorded
    // as the thread's last error; a failure drops the reference to itself, and the objects made so
    // far stay in the scene.
    int InitInstance(const qor::IList<qor::SceneObjectData>& data, const qor::IScene& scene,
                     std::shared_ptr<qor::sense::IDataSource> dataSource);
    // Drops the tracker's reference to itself.
    void Release() override;
    // Follows source (empty: none) in place of the source followed so far, which stops hearing
    // from the tracker; the nodes are hidden until the next position comes.
    void SetDataSource(std::shared_ptr<qor::sense::IDataSource> source);
    double GetPositionAccuracy() const { return m_dPositionAccuracy; }

    const pz::shared_ptr<ISceneNode>& GetAccuracyObject() const { return m_pAccuracyObject; }
    unsigned long GetAccuracyObjectId() const { return m_nAccuracyObjectId; }
    const std::weak_ptr<qor::sense::IDataSource>& GetDataSource() const { return m_pDataSource; }
    double GetFixedHeading() const { return m_dFixedHeading; }
    // Bit 0 a tracking flag, bit 1 the visibility.
    uint8 GetFlags() const { return m_nFlags; }
    // The scales the arrow and the accuracy circle ask for in a view: 1 until the tracker scales
    // them by view and accuracy.
    double GetArrowAutoScale(const ICamera*, const IView*, const pz::Vec3<double>&) const { return 1.0; }
    double GetAccuracyCircleAutoScale(const ICamera*, const IView*, const pz::Vec3<double>&) const { return 1.0; }

    // The accuracy circle's colour, red, green, blue, alpha.
    static const pz::Vec4<double> kAccuracyCircleColor;
    // The icon drawn on the accuracy circle.
    static constexpr unsigned int kAccuracyCircleIcon = 6023;

    // The record of a camera that starts tracking: a new one, or the one it had.
    TRecord* StartTrackingCamera(int id);
    TRecord* GetRecord(int id) const;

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
    // Not negative; the distance follows from height and pitch.
    bool SetTrackingVerticalHeight(int id, double metres, TValueType type);

    bool IsTrackingModeDemo(int id) const;
    // height = the band's height for speed m/s in km/h; true when the old height was within 0.1
    // of the new one. The last argument is not used.
    bool GetSpeedBasedHeight(double speed, const pz::Vec4<double>& bands, const pz::Vec4<double>& heights,
                             double& height, double&) const;
    void SetMapOrientation(qor::EFollowPositionMapRotationMode mode) { m_mapRotationMode = mode; }
    qor::EFollowPositionMapRotationMode GetMapOrientation() const { return m_mapRotationMode; }

    // Told the camera id once for every camera id 0 to 6 with an easing under way after a follow
    // update; the scene set-up points it at the camera's redraw.
    std::function<void(int)> m_notifyCamera;

private:
    // Calls write on every value set that type selects; false for an unknown type.
    template <class F> static bool ForTargets(TRecord& r, TValueType type, F write);
    void Tail(int id, TRecord& r, bool demo, double pitchTarget);

    pz::map<int, pz::shared_ptr<TrackedObjectRelativeCameraPosition>> m_trackedCameras;
    qor::EFollowPositionMapRotationMode m_mapRotationMode = qor::EFollowPositionMapRotationPositionHeading;

    // Records code as the thread's last error and lets go of the reference to itself; code.
    int FailSetUp(int code);
    // Draws the accuracy circle's icon and writes it as BMP into bmp: 0, the icon's code, or -14.
    static int AccuracyCircleBmp(pz::BinMem& bmp);

    std::shared_ptr<CPositionTrackerSceneObject> m_pSelf;
    pz::shared_ptr<ISceneNode> m_pAccuracyObject;
    unsigned long m_nAccuracyObjectId = ~0ul;
    std::weak_ptr<qor::sense::IDataSource> m_pDataSource;
    double m_dFixedHeading = 0.0;
    double m_dPositionAccuracy = 0.0;
    uint8 m_nFlags = 0;
};

// Hands source to object when object is the position tracker; any other object is left alone.
void SetPositionTrackerSceneObjectDataSource(qor::MapSceneObject& object, std::shared_ptr<qor::sense::IDataSource> source);

} // namespace qorImpl
