#pragma once
// The scene node the globe is seen from: one position and one quaternion orientation in the
// globe's frame, attached to a focus object (the globe). It answers where it is and which way it
// faces, builds orientations from headings, pitches and rolls, places itself relative to points
// and targets, and tells its update listeners (type 0) whenever a notifying setter moved it.
// No lock of its own: used under the SDK lock on the render and GUI threads.
#include <Sphere/CGetAltitude.h>
#include <Sphere/FlyEasingData.h>
#include <Sphere/ICamera.h>
#include <Sphere/ICameraMovementEventCompletedCallback.h>
#include <Sphere/ICameraTrackingObserver.h>
#include <Sphere/ICameraView.h>
#include <Sphere/ICollisionCheck.h>
#include <Sphere/SceneNode.h>
#include <Sphere/UpdateNotifier.h>

#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>

#include <functional>
#include <tuple>

class IFocusedObject;
class IScene;

// Statistics of a camera's motion trace. A record layout: the average stays in metres per
// millisecond.
struct _CameraTraceStats {
    double maxSpeedMps = 0.0;
    double averageSpeedMpms = 0.0;
    double distanceMeters = 0.0;
    uint64 startTimeMsec = 0;
    uint64 lastUpdateTimeMsec = 0;
    bool active = false;
};

class Camera : public ICamera, public UpdateNotifier, public ICameraMovementEventCompletedCallback, public SceneNode {
    // The view's animations and the globe's steps for the view keep their record on the camera.
    friend class C3DCameraView;
    friend class CSphereDataCameraSpecific;

public:
    static const double m_sphereEarthRadius;
    static const double m_volumetricMeanRadiusEarthM;
    static const double m_volumetricMeanRadiusEarthMInverse;
    static const double m_volumetricMeanRadiusEarthKm;
    static const double m_volumetricMeanRadiusEarthKmInverse;
    static const double m_maximumDistanceFromOriginAllowed;
    static const double m_zoomInMaxFactor;
    static const double m_zoomOutMaxFactor;
    static const pz::Vec3<double> m_defaultForwardVector;
    static const pz::Vec3<double> m_defaultUpVector;
    static const pz::Vec3<double> m_defaultRightVector;
    static const pz::Vec3<double> m_defaultPosition;
    static const pz::Quat<double> m_defaultOrientationQuat;
    // Cameras constructed so far.
    static unsigned int m_uniqueCameraCounter;

    // One pose sample of the motion history.
    struct _CameraHistoryNode {
        pz::Vec3<double> position;
        pz::Quat<double> orientation;
        uint64 timeMsec = 0;
    };

    // At (3.5, 0, 0) looking at the origin, north up.
    Camera();
    // A flight whose callback is still held ends cancelled: nobody can step it any more.
    ~Camera() override;
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    // Stores the scene (not owned), the name and the id; the first argument is not used. True.
    bool Init(IFocusedObject*, IScene* scene, const pz::StringW& name, unsigned int id);
    pz::StringW GetCameraName() const { return m_cameraName; }
    void SetCameraName(const pz::StringW& name) { m_cameraName = name; }
    IScene* GetScene() const { return m_scene; }
    void ForceRefresh() {}
    // The elevation source; not owned.
    void SetCollisionCheck(ICollisionCheck* check) { m_collisionCheck = check; }
    ICollisionCheck* GetCollisionCheck() const { return m_collisionCheck; }
    // A swipe was handed to the gesture handler since the last stopped flight: a new press then
    // stops the inertia it started. Cleared by the camera view's FlyToStop.
    void SetSwipeFlight(bool on) { m_swipeFlight = on; }
    bool IsSwipeFlight() const { return m_swipeFlight; }
    ICameraView::flightType GetFlightStatus() const { return m_flightStatus; }
    // Sets the motion status only: no flight is started, stopped or told.
    void SetFlightStatus(ICameraView::flightType status) { m_flightStatus = status; }
    bool IsTrackingMode(bool includeMovingTargetFlight) const override;
    pz::vector<ICameraTrackingObserver*>& GetTrackTouchControllers() override { return m_trackTouchControllers; }

    // --- scene node ---
    bool SetPosition(const pz::Vec3<double>& p) override { return SetPosition(p, true); }
    const pz::Vec3<double>& GetPosition() const override { return m_vPosition; }
    bool SetOrientation(const pz::Quat<double>& q) override { return SetOrientation(q, true); }
    const pz::Quat<double>& GetOrientation() const override { return m_qOrientation; }
    using ICamera::GetOrientation;
    // The camera keeps scale 1.
    void SetScale(double) override {}
    double GetScale() const override { return 1.0; }
    void SetCustomData(void* data) override { m_customData = data; }
    void* GetCustomData() const override { return m_customData; }
    void SetFocusObject(ISceneNode* node) override { SceneNode::SetFocusObject(node); }
    void ClearFocusObject() override { SceneNode::ClearFocusObject(); }
    ISceneNode* GetFocusObject() const override { return SceneNode::GetFocusObject(); }
    CSphere* GetSphere() const override { return SceneNode::GetSphere(); }
    ISceneNode* GetFocusObjectDepth() const override { return SceneNode::GetFocusObjectDepth(); }
    // Runs the motion of the current flight status; true when the camera stays idle.
    bool GetNextFramePositionAndOrientation(C3DCameraView* view, pz::Vec3<double>& pos, pz::Quat<double>& q) override;

    // --- completion callback: nothing to do ---
    void onComplete() override {}
    void onCanceled() override {}

    // --- pose setters: false (nothing changed) on NaN input ---
    bool SetPosition(const pz::Vec3<double>& p, bool notify);
    bool SetPosition(const pz::Vec3<float>& p);
    bool SetOrientation(const pz::Quat<double>& q, bool notify);
    bool SetOrientationQuat(const pz::Quat<float>& q);
    bool SetYawPitchRoll(double headingDeg, double pitchDeg, double rollDeg, bool notify);
    bool SetHeadingPitch(double headingDeg, double pitchDeg, bool notify) override;
    bool SetCameraOrientation(const pz::Vec3<double>& headingPitchRollDeg) override;
    bool SetOrientationFromLonLatRad(const pz::Vec2<double>& lonLatRad, double headingRad, double pitchRad) override;
    bool SetOrientationFromRotationAnglesRad(pz::Vec3<double>& eulerZXZ, double a0, double a1, bool notify);
    bool SetCameraPosition(const Cartographic& c) override;
    bool SetCameraTargetCentered(const Cartographic& target, const Spherical& offset) override;
    bool SetCameraRelativeToCenteredTarget(const Cartographic& target, const pz::Vec3<double>& targetHeadingPitchRollDeg,
                                           const Spherical& offset) override;
    bool SetCameraRelativeToTarget(const Cartographic& target, const pz::Vec3<double>& targetHeadingPitchRollDeg,
                                   const Spherical& offset, const pz::Vec3<double>& cameraHeadingPitchRollDeg) override;
    // distanceMeters from target at (heading, pitch) relative to targetOrientation; true.
    bool SetPitchedPosition(const pz::Vec3<double>& target, const pz::Quat<double>& targetOrientation, double headingDeg,
                            double pitchDeg, double distanceMeters, bool notify);
    // Turns the whole camera rigidly about the line through pivot along axis; angle 0 does nothing.
    void RotateAboutSpecifiedAxis(pz::Vec3<double> axis, double angleRad, pz::Vec3<double> pivot, bool notify);

    bool SetTargetPosition(const pz::Vec3<double>& position) override;
    bool SetTargetOrientation(const pz::Quat<double>& orientation) override;
    bool SetTargetRadiusMeters(double radius) override;
    const pz::Vec3<double>& GetTargetPosition() const { return m_targetPosition; }
    const pz::Quat<double>& GetTargetOrientation() const { return m_targetOrientation; }
    double GetTargetRadiusMeters() const { return m_targetRadiusMeters; }

    void SetFixedSphereCenter() { m_fixedSphereCenter = true; }
    void ClearFixedSphereCenter() { m_fixedSphereCenter = false; }
    bool IsFixedSphereCenter() const { return m_fixedSphereCenter; }

    // --- saved state ---
    // The state blob: 03, then fields 1 to 7 (position x, y, z, orientation x, y, z, w) as tag
    // ((field << 3) | 1) and a little-endian double, then 04; 65 bytes.
    bool SaveCameraStateToBuf(pz::BinMem& out) const override;
    // Fields the blob lacks take position 0 and the identity. A half holding a NaN or an infinity,
    // or an orientation of no length, is refused and stays as it was; the other half is applied.
    // False, with nothing applied, when the stream ends before the blob does. Reads one blob: the
    // stream then stands right after it, whatever follows.
    bool RestoreCameraStateFromBuf(pz::BinMem& in) override;
    // The blob as a file at the UTF-8 path, replacing it whole (through path + ".tmp"): a failed or
    // cut-off save leaves the previous file. False when it cannot be written.
    bool SaveCameraStateToDisk(char* path) const;
    // RestoreCameraStateFromBuf over the whole file; false when it cannot be opened or read.
    bool RestoreCameraStateFromDisk(char* path);
    // The raw camera file: 96 bytes of little-endian doubles, the position and then the right, up
    // and backward axes, replacing the file whole as the blob's file does. False when it cannot be
    // written whole.
    bool SaveCamera(const pz::StringW& path) const;
    // Applies a raw camera file with one notice for the whole pose. A file shorter than 96 bytes,
    // or one whose numbers are not all finite or whose axes give no usable orientation, is refused
    // (false) and changes nothing.
    bool RestoreCamera(const pz::StringW& path);

    // --- pose readers ---
    unsigned int GetCameraID() const override { return m_cameraID; }
    pz::Vec3<float> GetPositionVec3() const;
    pz::Quat<float> GetOrientationQuatf() const;
    using ICamera::GetForwardVector;
    using ICamera::GetRightVector;
    using ICamera::GetUpVector;
    pz::Vec3<double> GetForwardVector() const override { return GetForwardVector(m_qOrientation); }
    pz::Vec3<double> GetUpVector() const override { return GetUpVector(m_qOrientation); }
    pz::Vec3<double> GetRightVector() const override { return GetRightVector(m_qOrientation); }
    // The default axes, ready also while other files' statics are built (the class constants
    // above may not be yet).
    static const pz::Vec3<double>& GetDefaultForwardVector();
    static const pz::Vec3<double>& GetDefaultUpVector();
    static const pz::Vec3<double>& GetDefaultRightVector();
    // Right, up and backward: the columns of the orientation's rotation matrix.
    const pz::Vec3<double>* GetDirectionAxesd() const { return m_directionAxes; }
    // The same nine numbers as floats, refreshed by this call.
    const float* GetDirectionAxes();
    uint64 GetLastTranslationTmsec() const { return m_lastTranslationTmsec; }
    uint64 GetLastRotationTmsec() const { return m_lastRotationTmsec; }

    // --- geodesy; the centre is the focused sphere's, else the origin ---
    // Longitude in [0, 2pi).
    pz::Vec2<double> GetLonLatRad() const;
    static pz::Vec2<double> GetLonLatRad(pz::Vec3<double> v);
    pz::Vec2<double> GetLonLatDeg(bool fullCircle) const override;
    pz::Vec3<double> GetLocalZenithVector() const override;
    pz::Vec3<double> GetLocalZenithVector(pz::Vec3<double> p) const;
    // Returns the zenith at p.
    pz::Vec3<double> GetLocalZenithNorthEastVector(pz::Vec3<double> p, pz::Vec3<double>& north, pz::Vec3<double>& east) const;
    // The compass heading of the up direction in [0, 360), with the frame it was measured in.
    double GetCardinalVectors(pz::Vec3<double>& zenith, pz::Vec3<double>& pole, pz::Vec3<double>& east, pz::Vec3<double>& up,
                              pz::Vec3<double>& right) const;
    double GetCardinalVectors(pz::Vec3<double>& position, pz::Quat<double>& orientation, pz::Vec3<double>& zenith,
                              pz::Vec3<double>& pole, pz::Vec3<double>& east, pz::Vec3<double>& up, pz::Vec3<double>& right) const;
    // The same heading, in (-180, 180] unless fullCircle.
    double GetHeadingDegForTargetObj(pz::Vec3<double>& position, pz::Quat<double>& orientation, bool fullCircle) const;
    double GetHeadingToLonLatDeg(pz::Vec2<double> to) const override;
    double GetHeadingToLonLatDeg(pz::Vec2<double> from, pz::Vec2<double> to) const override;
    // An orientation standing at the camera's place, facing and tilted towards target.
    pz::Quat<double> GetOrientationQuatToTarget(pz::Vec3<double> target) const;
    // The focused sphere's centre; radius gets its radius (1 without a sphere).
    pz::Vec3<double> GetFocusedObj(double& radius) const;

    double GetAltitudeMetersToFocusedSphereSurface() const override;
    double GetAltitudeMetersToFocusedSphereSurface(const pz::Vec3<double>& p) const override;
    // In globe units.
    double GetAltitudeToFocusedObj() const;
    double GetAltitudeToFocusedObj(const pz::Vec3<double>& p) const;
    double GetCameraAltitudeAboveFocusedSphereSurfaceNoElevation() const;
    // Metres of a map zoom level; 0 without a sphere.
    double ZoomLevelToMeters(float zoomLevel) const;

    // Terrain height in metres from the elevation source; 0 (has3dElevation false) without one,
    // and 0 for heights of -414 m or less (no data).
    int GetTopographyAltitudeMetersAboveSphereSurfaceSeaLevelAtLonLatDeg(pz::Vec2<double> lonLatDeg, bool& has3dElevation,
                                                                        bool a, bool b) const;
    int GetTopographyAltitudeMetersAboveSphereSurfaceSeaLevelAtLonLatDeg(pz::Vec3<double> direction, bool& has3dElevation,
                                                                        bool a, bool b) const;
    int GetTopographyAltitudeMetersAboveSphereSurfaceSeaLevelAtCameraPosition(bool& has3dElevation, bool a, bool b) const;

    // --- generators: change nothing ---
    // base * Rz(e.x) * Rx(e.y) * Rz(e.z - a0) * Rx(a1) * Rz(a2); the last two are left out when
    // their angle is 0 or NaN. e.z is decreased by a0 in place.
    static pz::Quat<double> GenerateOrientationFromAnglesRad(const pz::Quat<double>& base, pz::Vec3<double>& eulerZXZ, double a0,
                                                             double a1, double a2);
    static pz::Quat<double> GenerateOrientationFromAnglesRad(pz::Vec3<double>& eulerZXZ, double a0, double a1, double a2);
    // At the camera's place; the roll turns about the zenith before the pitch.
    pz::Quat<double> GenerateHeadingPitchRollOrientation(double headingDeg, double pitchDeg, double rollDeg) const;
    pz::Quat<double> GenerateOrientationOnSurfaceFromLonLatDeg(const pz::Vec2<double>& lonLatDeg, double headingDeg,
                                                               double pitchDeg) const override;
    static pz::Quat<double> GenerateOrientationOnSurfaceFromLonLatRad(const pz::Vec2<double>& lonLatRad, double headingRad,
                                                                      double pitchRad);
    // The roll turns about the tilted view axis.
    static pz::Quat<double> GenerateOrientationOnSurfaceFromLonLatRad(const pz::Vec2<double>& lonLatRad, double headingRad,
                                                                      double pitchRad, double rollRad);
    static pz::Quat<double> GenerateOrientationOnSurfaceFromCamPosVec(const pz::Vec3<double>& direction, double headingRad,
                                                                      double pitchRad);
    void GeneratePositionAndOrientation(const Cartographic& c, pz::Vec3<double>& pos, pz::Quat<double>& q) const override;
    void GeneratePositionAndOrientation(const Cartographic& c, const pz::Vec3<double>& headingPitchRollDeg, pz::Vec3<double>& pos,
                                        pz::Quat<double>& q) const override;
    void GeneratePositionAndOrientationTargetCentered(const Cartographic& target, const Spherical& offset, pz::Vec3<double>& pos,
                                                      pz::Quat<double>& q) const override;
    void GeneratePositionAndOrientationRelativeToCenteredTarget(const Cartographic& target, const pz::Quat<double>& targetOrientation,
                                                                const Spherical& offset, pz::Vec3<double>& pos,
                                                                pz::Quat<double>& q) const;
    void GeneratePositionAndOrientationRelativeToCenteredTarget(const Cartographic& target,
                                                                const pz::Vec3<double>& targetHeadingPitchRollDeg,
                                                                const Spherical& offset, pz::Vec3<double>& pos,
                                                                pz::Quat<double>& q) const override;
    void GeneratePositionAndOrientationRelativeToTarget(const Cartographic& target, const pz::Vec3<double>& targetHeadingPitchRollDeg,
                                                        const Spherical& offset, const pz::Vec3<double>& cameraHeadingPitchRollDeg,
                                                        pz::Vec3<double>& pos, pz::Quat<double>& q) const override;
    // offset = (heading, pitch, distance); with offsetIsHeight and 0 <= pitch < 90 the distance
    // is a height above the target. True.
    bool ComputeDestinationPositionAndOrientation(const pz::Vec3<double>& target, const pz::Quat<double>& targetOrientation,
                                                  const pz::Vec3<double>& offset, pz::Vec3<double>& pos, pz::Quat<double>& q,
                                                  bool offsetIsHeight) const;

    // --- flights ---
    // The altitude a globe flight from `from` to `to` passes through at mid-flight: a third of
    // the arc, a ninth when an end is above 20 km, at most 1,500 km and never below either end.
    // True.
    bool ComputeFlightCeiling(const pz::Vec3<double>& from, const pz::Vec3<double>& to, double& ceilingMeters) const;
    CGetAltitude& GetAltitudeProfile() { return m_altitudeProfile; }
    bool GlobeFlyToCoordinate(const pz::Vec3<double>& destination, const pz::Vec3<double>& offsets, double durationMs,
                              ICameraMovementEventCompletedCallback* callback, ICameraView::easingType easing) override;
    bool GlobeFlyToCoordinate(const pz::Vec2<double>& lonLatDeg, const pz::Vec3<double>& offsets, double durationMs,
                              ICameraMovementEventCompletedCallback* callback, ICameraView::easingType easing) override;
    bool GlobeFlyToCoordinateAirplaneStyle(const pz::Vec3<double>& destination, const pz::Vec3<double>& offsets, double durationMs,
                                           ICameraMovementEventCompletedCallback* callback, ICameraView::easingType easing) override;
    bool GlobeFlyToCoordinateAirplaneStyle(const pz::Vec2<double>& lonLatDeg, const pz::Vec3<double>& offsets, double durationMs,
                                           ICameraMovementEventCompletedCallback* callback, ICameraView::easingType easing) override;
    bool LinearFly(const pz::Vec3<double>& destination, double durationMs, ICameraMovementEventCompletedCallback* callback,
                   ICameraView::easingType easing) override;
    // The common start of every flight. A running flight's callback other than this one hears
    // onCanceled (onComplete when that flight reached its end); a flight to a moving object that
    // it replaces ends its tracking. True.
    bool Fly3TestDriver(const pz::Vec3<double>& startPosition, const pz::Quat<double>& startOrientation,
                        const pz::Vec3<double>& destination, const pz::Vec3<double>& offsets, double durationMs,
                        _FlightAttributes attributes, ICameraView::easingType easing, ICameraMovementEventCompletedCallback* callback);
    // Ends any flight or tracking; the callback, taken out first, hears onComplete or onCanceled
    // unless noCallback. A flight the callback starts stands. True.
    bool FlyToStop(bool completed, bool noCallback, bool);
    // Zeroes every field of the orbit drive (height asked, speed, heading, pitch, their easing
    // clocks, altitude, target distance and rotations, moving-target flag): a stop forgets it.
    void ResetOrbitDrive();
    bool GlobeFlyToMovingTarget(const pz::Vec3<double>& offsets, double durationMs, pz::weak_ptr<ISceneNode> target,
                                TTrackedTargetFunction targetFunction, TTrackingEasing easingCallback,
                                ICameraMovementEventCompletedCallback* callback, ICameraView::easingType easing) override;
    // The moving-object flight from the given start pose. True.
    bool GlobeFlyToMovingTargetDriver(const pz::Vec3<double>& startPosition, const pz::Quat<double>& startOrientation,
                                      const pz::Vec3<double>& offsets, double durationMs, pz::weak_ptr<ISceneNode> target,
                                      TTrackedTargetFunction targetFunction, TTrackingEasing easingCallback,
                                      ICameraMovementEventCompletedCallback* callback, ICameraView::easingType easing);
    bool FlyToComplete() override { return FlyToStop(true, false, false); }
    bool FlyToCancel() override { return FlyToStop(false, false, false); }
    bool FlyToCancelReset() { return FlyToStop(false, true, false); }
    bool IsFlyToTrackedMovingObject() const;
    // The camera position heightMeters (at least 25 m) above the terrain at point, along the up
    // direction of orientation, lengthened to keep that height when tilted. True.
    bool GetCameraPositionViewingGroundTrack(const pz::Vec3<double>& point, const pz::Quat<double>& orientation, double heightMeters,
                                             pz::Vec3<double>& groundPoint, pz::Vec3<double>& cameraPosition) const;
    bool GetPitchedDestPos(const pz::Vec3<double>& point, const pz::Quat<double>& orientation, double heightMeters,
                           pz::Vec3<double>& cameraPosition) const;
    // Calls member on every tracking observer, on a copy of the list.
    void NotifyCameraTrackingListeners(void (ICameraTrackingObserver::*member)());

    // --- tracking: every request goes to the focus object's track method; without a focus
    // object or a track method each getter and setter fails and sends nothing ---
    void SetTrackingMode(ISceneNode* node) override;
    // Makes target the focus object (none when it is gone), holds it weakly and keeps the easing
    // callable.
    void InitTrackingMode(pz::weak_ptr<ISceneNode> target, TTrackingEasing easingCallback);
    // One placement at the object's default pose; only while tracking. Cancels tracking when the
    // pose cannot be had; an unmoved object and unchanged offsets leave the camera alone unless
    // force.
    void TrackingStep(bool force);
    bool IsManuallyAdjustedTrackingMode() const override;
    // The object's pose and the offsets it asks for; heading in [0, 360]. False while not
    // tracking or when the object has no valid position.
    bool GetTrackingModeDefaultPositionOrientation(pz::Vec3<double>& defaultPosition, pz::Vec3<double>& objectPosition,
                                                   pz::Quat<double>& objectOrientation, pz::Vec2<double>& headingPitch,
                                                   double& distance, double& objectHeading) const;
    bool GetTrackingModeOffsets(pz::Vec3<double>& offsets, pz::Vec2<double>& angles, trackingAutoZoomStates& state) const override;
    // The offset setters need tracking (or a flight to a moving object); an accepted change
    // places the camera at once.
    bool SetTrackingModePitch(double pitchDeg, trackingValueType type);
    bool SetTrackingModeHeading(double headingDeg, trackingValueType type);
    bool SetTrackingModeDistance(double meters, trackingValueType type) override;
    bool SetTrackingModeHeight(double meters, trackingValueType type);
    bool SetTrackingModeGroundDistance(double meters, trackingValueType type);
    bool IsFixedHeightTrackingMode(bool& fixed) const;
    // The setters below send nothing (false) when the value already holds, unless forced.
    bool SetFixedHeightTrackingMode(bool fixed);
    bool GetTrackingModeEasingStartDistanceToTurnMeters(double& meters) const;
    // Whole metres, not negative.
    bool SetTrackingModeEasingStartDistanceToTurnMeters(double meters);
    bool GetTrackingModeEasingStartTimeToTurnMSec(double& ms) const;
    bool SetTrackingModeEasingStartTimeToTurnMSec(double ms);
    bool GetTrackingModeEasingFunction(ICameraView::easingType& easing) const;
    bool SetTrackingModeEasingFunction(ICameraView::easingType easing);
    bool GetTrackingModeAutoZoomState(trackingAutoZoomStates& state) const;
    // Tells the observers that the manual adjustment starts (2) or ends (1).
    bool SetTrackingModeAutoZoomState(trackingAutoZoomStates state, bool force, int durationMs) override;
    bool GetTrackingModeAutoRotationState(trackingAutoZoomStates& state) const;
    bool SetTrackingModeAutoRotationState(trackingAutoZoomStates state, bool force, int durationMs) override;
    bool IsTrackingDemoMode(bool& a, bool& b, bool& c) const;
    bool SetTrackingDemoMode(bool a, bool b, bool c);
    bool IsTrackingActive(bool& active) const;
    // Asks the object to start or stop following; false when it already does as asked.
    bool SetTrackingActive(bool on);

    // --- motion history ---
    // Appends the current pose, then drops samples older than the window.
    void CameraHistoryAdd();
    void CameraHistoryDropFront();
    uint64 CameraHistoryGetSizeMsec() const { return m_historySizeMsec; }
    void CameraHistorySetSizeMsec(unsigned long ms) { m_historySizeMsec = ms; }
    // (metres, milliseconds, 0) of the last step, or of the samples from the oldest on: at most
    // maxSamples of them (when positive), none older than maxAgeMsec before the newest (when
    // at least 1). Zero with fewer than two samples.
    pz::Vec3<double> CameraHistoryGetDeltaMetersMsec(bool lastStepOnly, int maxAgeMsec, int maxSamples) const;
    // Metres per second; 0 without two samples over a positive time.
    double CameraHistoryGetSpeed(bool lastStepOnly) const;
    void CameraHistoryStartTrace();
    void CameraHistoryStopTrace() { m_traceStats.active = false; }
    bool CameraHistoryIsTraceActive() const { return m_traceStats.active; }
    _CameraTraceStats CameraHistoryGetTraceStats() const { return m_traceStats; }
    // Adds the last step to an active trace.
    void CameraTraceUpdate() { CameraTraceUpdate(GetTime()); }

protected:
    // One flight step at fraction t, or at the current time when t < 0. The globe step returns
    // false when its flight ends (or none runs); the straight-line step never ends its flight.
    bool GlobeFlyStep3(double t, pz::Vec3<double>& pos, pz::Quat<double>& q);
    bool LinearFlyStep3(double t, pz::Vec3<double>& pos, pz::Quat<double>& q);
    // Flight fraction t (in [0, 1]) and eased fraction s; forwardS is s before a backwards
    // easing. False, with wait set, while a frame-driven step has no time elapsed to show.
    bool FlightProgress(double t, bool globe, double& tOut, double& s, double& forwardS, int64& elapsedMs, bool& wait) const;
    // One step of waiting for the moving object's first valid position: the flight starts its
    // clock then. False when the object or the track method is gone or no such flight runs: the
    // flight then ends, its callback told onCanceled.
    bool GlobeFlyToMovingTargetDelayUntilValidPosition();
    // True when the focus object is the moving object held weakly and it has died; no request
    // then reaches its track method.
    bool TrackedTargetGone() const;
    // Forgets a focus object that TrackedTargetGone reports.
    void DropGoneTrackedTarget();
    // Starts a flight's clock, easing, start pose and offsets. The running flight's callback
    // makes way for callback: a different one is told onCanceled (onComplete when its flight
    // reached its end), taken out first, also when it starts a flight from there; each at most
    // once per start.
    void BeginFlight(const pz::Vec3<double>& startPosition, const pz::Quat<double>& startOrientation, const pz::Vec3<double>& offsets,
                     double durationMs, ICameraView::easingType easing, ICameraMovementEventCompletedCallback* callback);
    // Re-aims a moving-object flight at the object; false when the step is to return early
    // (result holds what it returns).
    bool ReaimAtMovingTarget(bool& result);
    // Derives the great circle and the destination's longitude and latitude from the start and
    // destination positions; run whenever the destination position is set.
    void CacheFlightArc();
    // One tracking request: (code, camera id, value) with the record's slots; false, with
    // nothing sent, without a focus object or a track method. answer gets the answer code.
    bool SendTrackingRequest(int code, int value, pz::Vec2<double>& headingPitch, double& distance, pz::Vec2<double>& groundHeight,
                             int& answer, int& valueBack, pz::pair<pz::Vec3<double>, pz::Quat<double>>* pose) const;
    // The pose request: the object's pose with the heading, pitch and distance it asks for;
    // valid is false when it has no valid position. False when it cannot be sent.
    bool RequestTrackedPose(pz::pair<pz::Vec3<double>, pz::Quat<double>>& pose, pz::Vec2<double>& headingPitch, double& distance,
                            bool& valid) const;
    // A request with zeros that reports R.value back; false when it cannot be sent.
    bool QueryTrackingValue(int code, int& valueBack) const;
    // A value that is valid when not negative: read, and changed to amount truncated (not
    // negative) unless it holds.
    bool QueryTrackingCount(int code, int& value) const;
    bool ChangeTrackingCount(int getCode, int setCode, double amount);
    // The auto-zoom (15, 16) or auto-rotation (17, 18) state: read, and changed unless it holds
    // and force is clear.
    bool QueryTrackingState(int code, trackingAutoZoomStates& state) const;
    bool ChangeTrackingState(int getCode, int setCode, trackingAutoZoomStates state, bool force, int durationMs);
    // The plain setters 1 to 5: tracking required, success unless refused, then a placement.
    bool SendTrackingOffset(int code, int type, const pz::Vec2<double>& headingPitch, double distance,
                            const pz::Vec2<double>& groundHeight);
    // A setter that sends value, success unless refused.
    bool SendTrackingValue(int code, int value, double distance);

    // The history sample of a setter, stamped with the time the setter read: one clock reading
    // per setter, and the sample's time equals the pose's timestamp.
    void CameraHistoryAdd(uint64 now);
    // Erases the samples from the front up to the first one younger than the window at now.
    void CameraHistoryDropOlderThanWindow(uint64 now);
    void CameraTraceUpdate(uint64 now);

    void NotifyMoved() { NotifyListeners(UpdateListener::eUpdateScene, 0, UpdateListener::kNoDetail); }

    unsigned int m_cameraID = 0;
    pz::StringW m_cameraName;
    IScene* m_scene = nullptr;
    ICollisionCheck* m_collisionCheck = nullptr;
    void* m_customData = nullptr;
    pz::Vec3<double> m_targetPosition{0.0, 0.0, 0.0};
    pz::Quat<double> m_targetOrientation{0.0, 0.0, 0.0, 1.0};
    double m_targetRadiusMeters = 0.0;
    pz::Vec3<double> m_directionAxes[3];
    float m_directionAxesFloat[9] = {};
    uint64 m_lastTranslationTmsec = 0;
    uint64 m_lastRotationTmsec = 0;
    bool m_fixedSphereCenter = false;
    bool m_swipeFlight = false;
    ICameraView::flightType m_flightStatus = ICameraView::eIdle;
    pz::deque<_CameraHistoryNode> m_cameraHistory;
    uint64 m_historySizeMsec = 3000;
    _CameraTraceStats m_traceStats;

    // The running flight: its timing and easing, start and destination poses, and how it flies.
    uint64 m_animStartTimeMs = 0;
    int64 m_animDurationMs = 0;
    uint64 m_animLastStepMs = 0;
    ICameraView::easingType m_animEasing = ICameraView::EasingLinear;
    bool m_animReverse = false;
    pz::Vec3<double> m_animStartPosition{0.0, 0.0, 0.0};
    pz::Quat<double> m_animStartOrientation{0.0, 0.0, 0.0, 1.0};
    pz::Vec3<double> m_flightDestinationPoint{0.0, 0.0, 0.0};
    pz::Quat<double> m_flightDestinationFrame{0.0, 0.0, 0.0, 1.0};
    // (heading in degrees, pitch in degrees, distance or height in metres).
    pz::Vec3<double> m_flightOffsets{0.0, 0.0, 0.0};
    pz::Vec3<double> m_animTargetPosition{0.0, 0.0, 0.0};
    pz::Quat<double> m_animTargetOrientation{0.0, 0.0, 0.0, 1.0};
    double m_flightCeilingMeters = 0.0;
    int m_flightOrientationMode = 0;
    int m_flightAltitudeMode = 0;
    double m_flightPitchDeg = 0.0;
    ICameraMovementEventCompletedCallback* m_flightCallback = nullptr; // not owned
    bool m_flyToMovingTarget = false;
    bool m_flightFollowTerrain = false;
    bool m_autoZoomRestarted = false;
    bool m_flightStepActive = false;
    bool m_flightJustFinished = false;
    // The globe flight ended by itself, its callback still held: a flight replacing it tells
    // that callback onComplete.
    bool m_flightReachedEnd = false;
    double m_animProgress = 0.0;
    // The view's zoom: the picked point less its object's centre (rotating zoom), the screen
    // point in pixels, whether it approaches, rotates or runs by speed, the factor or speed, and
    // the way a speed zoom has come so far in globe units.
    pz::Vec3<double> m_zoomPickOffset{0.0, 0.0, 0.0};
    pz::Vec2<int> m_zoomScreenPoint{0, 0};
    bool m_zoomIn = false;
    bool m_zoomRotating = false;
    bool m_zoomBySpeed = false;
    double m_zoomFactor = 0.0;
    double m_zoomTravelled = 0.0;
    // The view's fly-to flight: its path function (the caller's own, or the view's segments
    // over m_flyEasing); its ceiling is m_flightCeilingMeters.
    pz::shared_ptr<ICameraView::TFlyFunction> m_flyFunction;
    bool m_customFlyFunction = false;
    ICameraView::FlyEasingData m_flyEasing;
    // The great circle of the globe flight: the unit start, the unit axis (when the ends are not
    // parallel) and the arc, and the destination position's longitude and latitude in degrees.
    pz::Vec3<double> m_flightArcStart{0.0, 0.0, 0.0};
    pz::Vec3<double> m_flightArcAxis{0.0, 0.0, 0.0};
    bool m_flightArcHasAxis = false;
    double m_flightArcRad = 0.0;
    pz::Vec2<double> m_flightTargetLonLatDeg{0.0, 0.0};
    // Counts flight starts, so that a stop sees a flight its callback started.
    unsigned int m_flightGeneration = 0;
    // The camera views looking through this camera: a flight is stepped only by them.
    int m_cameraViews = 0;
    // An altitude profile for arcs of the globe; the flight steps compute their own altitude.
    CGetAltitude m_altitudeProfile;

    // The orbit drive of a view: the height asked above the terrain, the current, start and target
    // speed (km/h), heading and pitch (degrees) with the start times and durations of their eased
    // changes, the altitude above the surface in whole metres and the moving-target mode's offsets.
    double m_orbitMetersAboveTopo = 0.0;
    double m_orbitSpeed = 0.0, m_orbitSpeedStart = 0.0, m_orbitSpeedTarget = 0.0;
    double m_orbitHeading = 0.0, m_orbitHeadingStart = 0.0, m_orbitHeadingTarget = 0.0;
    double m_orbitPitch = 0.0, m_orbitPitchStart = 0.0, m_orbitPitchTarget = 0.0;
    uint64 m_orbitAltitudeEaseStartMs = 0, m_orbitHeadingEaseStartMs = 0, m_orbitPitchEaseStartMs = 0,
           m_orbitSpeedEaseStartMs = 0;
    int m_orbitAltitudeEaseMs = 0, m_orbitHeadingEaseMs = 0, m_orbitPitchEaseMs = 0, m_orbitSpeedEaseMs = 0;
    int m_orbitAltitude = 0, m_orbitAltitudeTarget = 0;
    double m_orbitTargetDistanceMeters = 0.0;
    double m_orbitTargetRotationHorizontal = 0.0;
    double m_orbitTargetRotationVertical = 0.0;
    bool m_orbitMovingTarget = false;
    // A rotation about a target: its axis, the point turned about, the camera's right vector at the
    // start and the (azimuth degrees, altitude degrees, distance metres) it turns by.
    pz::Vec3<double> m_rotationAxis{0.0, 0.0, 0.0};
    pz::Vec3<double> m_rotationTarget{0.0, 0.0, 0.0};
    pz::Vec3<double> m_rotationRightAxis{0.0, 0.0, 0.0};
    pz::Vec3<double> m_rotationAmounts{0.0, 0.0, 0.0};
    // The rotation to a heading, pitch and distance about a target; its destination pose is the
    // animation's target pose. Turn direction: 0 shortest, 2 positive, 1 negative.
    pz::Vec3<double> m_rotation3Target{0.0, 0.0, 0.0};
    pz::Quat<double> m_rotation3SurfaceOrientation{0.0, 0.0, 0.0, 1.0};
    pz::Vec3<double> m_rotation3HeadingAxis{0.0, 0.0, 0.0};
    pz::Vec3<double> m_rotation3PitchAxis{0.0, 0.0, 0.0};
    pz::Vec3<double> m_rotation3HeadingPitchDist{0.0, 0.0, 0.0};
    int m_rotation3TurnDirection = 0;
    int m_rotation3ExtraTurns = 0;

    // Tracking: the observers (not owned), the tracked object's track method, the easing callable
    // handed to every request and the object pose of the last placement. Declared in this order
    // so that the callables go first, then the observer storage, the history and the name.
    pz::vector<ICameraTrackingObserver*> m_trackTouchControllers;
    TTrackedTargetFunction m_trackedTargetFunction;
    TTrackingEasing m_trackingEasingCallback;
    pz::Vec3<double> m_lastTrackedPosition{0.0, 0.0, 0.0};
    pz::Quat<double> m_lastTrackedOrientation{0.0, 0.0, 0.0, 1.0};
    pz::Vec2<double> m_lastTrackedHeadingPitch{0.0, 0.0};
    double m_lastTrackedDistance = 0.0;
    // The moving object flown to and tracked, held weakly so that its death is seen; its address
    // is compared with the focus object's only.
    pz::weak_ptr<ISceneNode> m_trackedTarget;
    ISceneNode* m_trackedTargetNode = nullptr;
};
