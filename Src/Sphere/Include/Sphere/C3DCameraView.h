#pragma once
// C3DCameraView: one view of a camera node: its pixel size and DPI, the field of view, the focus
// point on screen (the 2D screen position), the frustum and the model-view, projection and
// model-view-projection matrices, and the conversions between screen pixels and world points.
// No lock of its own: used under the engine's global lock.
#include <Sphere/ICameraView.h>
#include <Sphere/NCFrustumClip.h>

#include <Platform/Math/Matrices/Matrix4.h>
#include <Platform/Math/Vectors/Vector4.h>
#include <Platform/Math/Quaternion.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_deque.h>

class Camera;
class ICameraMovementEventCompletedCallback;
class ICameraTrackingObserver;
class ISceneCore;
class ISceneNode;
class IView;

class C3DCameraView : public ICameraView {
public:
    // One entry of a scripted sequence, copied in and out by value; type says which fields are
    // read (the unnamed ones are carried only).
    struct _FlightParameters {
        pz::Vec2<double> lonLat;
        pz::Vec2<double> bboxCorner1;
        pz::Vec2<double> bboxCorner2;
        int durationMs = 0;
        int autoCenterEasing = 0;
        int rotationEasing = 0;
        int flyEasing = 0;
        int reserved0[4] = {};
        int zoomEasing = 0;
        pz::Vec2<int> screenPoint;
        double zoomFactor = 0;
        int reserved1 = 0;
        int distanceMeters = 0;
        double heading = 0;
        double pitch = 0;
        pz::Vec3<double> azimuthAltDist;
        pz::Vec3<double> point;
        pz::Vec3<double> rotationTarget;
        pz::Vec3<double> reserved2;
        int reserved3 = 0;
        int type = eIdle;
    };

    // Views constructed so far.
    static int m_uniqueCameraCounter;

    explicit C3DCameraView(pz::shared_ptr<Camera> camera);
    ~C3DCameraView() override;
    C3DCameraView(const C3DCameraView&) = delete;
    C3DCameraView& operator=(const C3DCameraView&) = delete;

    // Creates the frustum when there is none (false when that fails), then sizes the view.
    bool Init(int width, int height);
    void SetParentView(IView* view) { m_parentView = view; }
    IView* GetParentView() const { return m_parentView; }
    Camera* GetCamera() const override { return m_camera.get(); }
    // The view looks through another camera from now on, keeping its own state; its animation
    // and a flight of the camera it leaves end as when the view goes.
    void SetCamera(const pz::shared_ptr<Camera>& camera);
    int GetViewId() const { return m_viewId; }

    // --- sizes and fields of view (w, h = view size; v = half vertical field of view) ---
    // Stores the size, derives the optimal texture quad size and the frustum angles. True.
    bool SetViewSizes(const pz::Vec2<int>& size, bool);
    pz::Vec2<int> GetViewSizes() const { return m_viewSizes; }
    pz::Vec2<float> GetViewCenter() const;
    // The view centre once the scene core is connected, else (0, 0).
    pz::Vec2<float> GetScreenCenterPosPix() const;
    double GetViewAspect() const;
    // (w / h, h / w); (1, 1) when a size is <= 0.
    pz::Vec2<double> GetViewAspects() const;
    void SetDPI(int dpi) { m_dpi = dpi; }
    int GetDPI() const { return m_dpi; }
    int GetOptimalTextureQuadSize() const { return m_optimalTextureQuadSize; }
    // Setting it does not resize the frustum: SetViewSizes does.
    void SetHalfVerticalFovDeg(double v) { m_halfVerticalFovDeg = v; }
    double GetHalfVerticalFovDeg() const { return m_halfVerticalFovDeg; }
    double ComputeHorizontalFovDeg() const;
    double ComputeVerticalFovDeg() const;
    // (horizontal, vertical) full fields of view in degrees; size gets the view size.
    pz::Vec2<double> GetViewFovs(pz::Vec2<int>& size) const;
    double GetSmallerFov() const;
    // pixels gets the smaller of w and h (w when a size is <= 0).
    double GetSmallerFov(double& pixels) const;
    // As GetSmallerFov(pixels) once the scene core is connected; before, 2 * v with pixels 0.
    double GetFovAngleDeg(double& pixels) const;
    // The frustum's half-angles in degrees: left, top, right, bottom.
    void GetFovTopLeftBottomRight(double& left, double& top, double& right, double& bottom) const;
    // near 1e-6 below 0.0014 radii, else 1e-4; far 100.
    static void ComputeNearFarDistances(double& nearDist, double& farDist, const double& altitude);
    // The renderer's near and far: tighter close to the ground, (1e-6, 0.004) or, with a collision
    // distance below -100 m, (1e-5, 0.04); otherwise the frustum's.
    static void ComputeDrawingNearFarDistances(double elevatedRadii, double collisionMeters, double frustumNear,
                                               double frustumFar, double& nearDist, double& farDist);

    // --- projection and matrices ---
    bool SetProjectionMatrixAndFrustumDistances(bool force);
    // Projection, frustum, model-view and model-view-projection from the camera pose. True.
    bool ComputeCamera();
    // Column order, as OpenGL takes them.
    pz::Mat4<float> GetModelView() const;
    pz::Mat4<float> GetPerspective() const;
    pz::Mat4<float> GetMVP() const;
    const pz::Mat4<float>& GetDrawingPerspective() const { return m_drawingPerspective; }
    const pz::Mat4<double>& GetModelViewd() const { return m_modelView; }
    const pz::Mat4<double>& GetPerspectived() const { return m_perspective; }
    const pz::Mat4<double>& GetMVPd() const { return m_mvp; }
    NCFrustumClip* GetFrustum() const { return m_frustum; }
    bool IsPointVisible(const pz::Vec3<double>& p) const;

    // --- screen and world ---
    // Pixels, y downwards; inDepthRange (may be null) tells whether the depth lies in [-1, 1]. No
    // clipping: a point behind the camera comes out mirrored.
    pz::Vec2<double> TransformToScreen(const pz::Vec3<double>& p, bool* inDepthRange) const;
    pz::Vec2<float> TransformToScreen(const pz::Vec3<float>& p, bool* inDepthRange) const;
    // The ray through a pixel from the frustum's near to its far distance, and the point at depth
    // (when depth > 0) along it.
    void GetRay(const pz::Vec2<float>& pixel, pz::Vec3<double>& nearPoint, pz::Vec3<double>& farPoint, double depth,
                pz::Vec3<double>& depthPoint) const;
    void GetRay(const pz::Vec2<float>& pixel, pz::Vec3<double>& nearPoint, pz::Vec3<double>& farPoint) const;
    // Where the ray through the pixel's centre first meets the sphere; (-10, 0, 0) when it misses.
    pz::Vec3<double> TransformScreenToCartesian(const pz::Vec2<int>& pixel, const pz::Vec3<double>& centre,
                                                double radius) const;

    // --- 2D screen position and rectangle ---
    bool Set2DScreenPos(const pz::Vec2<double>& position, bool animate) override;
    bool Get2DScreenPos(pz::Vec2<double>& position, pz::Vec2<int>& size) const override;
    bool Is2DScreenPosSet() const { return m_is2DScreenPosSet; }
    void Clear2DScreenPos();
    // As the immediate Set2DScreenPos, leaving a running focus-change animation alone.
    void Set2DScreenPosHelper(const pz::Vec2<double>& position);
    // Ignored while the view has no size: the centre would divide by zero.
    void Set2DScreenRectangle(const pz::Envelope<int>& rectangle) override;
    void Clear2DScreenRectangle() override;
    bool Get2DScreenRectangle(pz::Envelope<int>& rectangle, pz::Vec2<int>& size) const override;
    bool Is2DScreenRectangleSet() const override { return m_is2DScreenRectangleSet; }
    // False when no position is set.
    bool AnimateFocusChangeStart(const pz::Vec2<double>& target);
    // Moves the position to start + (target - start) * fraction; false when no animation runs.
    bool AnimateFocusChangeIntermediate(double fraction);
    bool AnimateFocusChangeStop(bool apply);
    void SetFocusViewport(const pz::Envelope<int>& viewport) { m_focusViewport = viewport; }
    pz::Envelope<int> GetFocusViewport() const { return m_focusViewport; }

    // --- freezing ---
    // While frozen the tile culling keeps the tiles it had; freezing copies the frustum and pose.
    void Freeze(bool freeze);
    bool IsFrozen() const { return m_freeze; }
    // Tile outlines over the globe (the view's wireframe mode).
    void SetWireFrame(bool on) { m_wireFrame = on; }
    bool IsWireFrame() const { return m_wireFrame; }
    void SaveFrustum();
    void SaveDirPos();
    const pz::Vec3<double>* GetOldFrustumPoints() const { return m_oldFrustumPoints; }
    const pz::Vec3<double>* GetOldDirections() const { return m_oldDirections; }
    pz::Vec3<double> GetOldPosition() const { return m_oldPosition; }

    // --- attitude, degrees ---
    double GetHeadingDeg(bool fullCircle) const override;
    double GetPitchDeg() const override;
    double GetRollDeg() const override;

    // --- touch gestures (0 and 1 stand for the empty and the full set) ---
    bool IsTouchGestureEnabled(int gesture) const;
    uint64 GetTouchGesturesStates() const { return m_touchGesturesStates; }
    // Stored sign-extended.
    void SetTouchGesturesStates(int states) { m_touchGesturesStates = uint64(int64(states)); }
    void SetTouchGestureEnabledState(int gesture, bool enable);

    // --- animated operations ---
    bool RotatingPowerSpeedZoomCenter(double speed, int durationMs, easingType easing, TCallback* callback) override;
    bool PowerSpeedZoomCenter(double speed, int durationMs, easingType easing, TCallback* callback) override;
    bool RotatingPowerSpeedZoom(double speed, const pz::Vec2<double>& relativePoint, int durationMs, easingType easing,
                                TCallback* callback) override;
    bool PowerSpeedZoom(double speed, const pz::Vec2<double>& relativePoint, int durationMs, easingType easing,
                        TCallback* callback) override;
    bool RotatingPowerZoomLevelCenter(float level, int durationMs, easingType easing, TCallback* callback) override;
    bool PowerZoomLevelCenter(float level, int durationMs, easingType easing, TCallback* callback) override;
    bool RotatingPowerZoomLevel(float level, const pz::Vec2<double>& relativePoint, int durationMs, easingType easing,
                                TCallback* callback) override;
    bool PowerZoomLevel(float level, const pz::Vec2<double>& relativePoint, int durationMs, easingType easing,
                        TCallback* callback) override;
    void AutoCenterAnyOrientation(const pz::Vec2<double>& headingTilt, int durationMs, easingType easing,
                                  TCallback* callback) override;
    void AutoCenterEarth(int durationMs, easingType easing, TCallback* callback) override;
    bool FlyToIsactive() const override;
    // The same; target gets the flight's target less the focused globe's centre, and its
    // duration in w (through float); the bool is not written.
    bool FlyToIsactive(bool&, pz::Vec4<double>& target) const;
    // The same; lastStepMs gets the time of the animation's last step.
    bool FlyToIsactive(bool&, pz::Vec4<double>& target, uint64& lastStepMs) const;
    bool FlyToCancel() override;
    bool FlyToComplete() override;
    void FlyToCancelJumpToDestination(bool jump) override;
    void FlyToDestination(int durationMs, TCallback* callback, TFlyFunction* flyFunction) override;
    void FlyToDestination(const pz::Vec2<double>& lonLat, pz::Vec2<double> tiltHeading, int durationMs, double distance,
                          TCallback* callback, FlyEasingData* easing) override;
    bool OrbitDrive(const pz::Vec3<double>& position, double metersAboveTopo, double headingDeg, double speed,
                    double pitchDeg) override;
    bool OrbitDrive(const pz::Vec2<double>& lonLat, double metersAboveTopo, double headingDeg, double speed,
                    double pitchDeg) override;
    bool OrbitDrive(double metersAboveTopo, double speed, double pitchDeg) override;
    bool IsOrbitDrive() const override;
    bool OrbitDriveStop() override;
    bool OrbitDriveGetMetersAboveTopo(double& meters) const override;
    bool OrbitDriveSetMetersAboveTopo(double meters) override;
    bool OrbitDriveGetHeadingAngleDeg(double& heading) const override;
    bool OrbitDriveSetHeadingAngleDeg(double heading) override;
    bool OrbitDriveGetPitchAngleDeg(double& pitch) const override;
    bool OrbitDriveSetPitchAngleDeg(double pitch) override;
    bool OrbitDriveGetSpeed(double& speed) const override;
    bool OrbitDriveSetSpeed(double speed) override;
    void IncrementCurrentHeadingAlongHorizon(double angleRad) override;
    void IncrementCurrentHeading(double angleRad) override;
    void IncrementCurrentPitch(double angleRad) override;
    void IncrementCurrentRoll(double angleRad) override;
    void SetCameraBoundingBoxCentered(const pz::Vec2<double>& corner1, const pz::Vec2<double>& corner2) override;
    bool GlobeFlyToBBox(const pz::Vec2<double>& corner1, const pz::Vec2<double>& corner2, double minimumMeters,
                        int durationMs, TCallback* callback, easingType easing) override;
    void AdjustDistanceToTrackingObject(double& distance, double pitchDeg, bool inverse) override;
    bool TargetRelativeRotationAboutSpecifiedAxisAngleDeg(const pz::Vec3<double>& axis, const pz::Vec3<double>& target,
                                                          double angleDeg, int durationMs, easingType easing,
                                                          TCallback* callback, bool notify) override;
    bool TargetRelativeRotationAboutAnyAxisAzimuthAltDist(const pz::Vec3<double>& axis, const pz::Vec3<double>& target,
                                                          const pz::Vec3<double>& azimuthAltDist, int durationMs,
                                                          easingType easing, TCallback* callback,
                                                          bool notify) override;

    // --- orbit drive, moving-target mode (distance metres, angles degrees); NaN gives false ---
    bool OrbitDriveGetTargetDistanceMeters(double& meters) const;
    bool OrbitDriveGetRotationAboutTargetVerticalAngleDeg(double& angle) const;
    bool OrbitDriveGetRotationAboutTargetHorizontalAngleDeg(double& angle) const;
    // At least the camera's target radius.
    bool OrbitDriveSetTargetDistanceMeters(double meters);
    // Clamped to [-89, 89].
    bool OrbitDriveSetRotationAboutTargetVerticalAngleDeg(double angle);
    // Wrapped once, then clamped to [0, 360].
    bool OrbitDriveSetRotationAboutTargetHorizontalAngleDeg(double angle);
    void OrbitDriveActivateCameraMovingTarget();

    // --- rotations about a target (amounts: azimuth degrees, altitude degrees, distance metres;
    // a distance of 0 keeps it) ---
    // azimuthDist: (azimuth degrees, distance metres).
    bool TargetRelativeRotation(const pz::Vec3<double>& axis, const pz::Vec3<double>& target,
                                const pz::Vec2<double>& azimuthDist, int durationMs, easingType easing,
                                TCallback* callback, bool notify);
    // A heading turn on the spot about the camera's radial axis.
    bool HeadingRotationAlongHorizonAboutCameraRadialAxisToFocusedObj(double angleDeg, int durationMs,
                                                                      easingType easing, TCallback* callback,
                                                                      bool notify);
    // The fraction f of a rotation from the given start pose, applied at once. False on NaN.
    bool TargetRelativeInstantaneousRotation(double f, pz::Vec3<double> startPosition,
                                             pz::Quat<double> startOrientation, pz::Vec3<double> target,
                                             pz::Vec3<double> axis, pz::Vec3<double> rightAxis,
                                             pz::Vec3<double> amounts, bool notify);
    // To (heading, pitch degrees, distance metres) about target; directionTurns: (turn direction:
    // 0 shortest, > 0 positive, < 0 negative; extra full turns). Nothing for a duration <= 0.
    bool TargetRelativeRotationAnyAxisHeadingPitchDist3(const pz::Vec3<double>& target,
                                                        const pz::Vec3<double>& headingAxis,
                                                        const pz::Vec3<double>& headingPitchDist,
                                                        const pz::Vec2<int>& directionTurns, int durationMs,
                                                        easingType easing, TCallback* callback);

    // --- single steps, radians; 0 takes GetRotationAngleDelta() ---
    void HeadingLeftAlongHorizon(double angleRad);
    void HeadingRightAlongHorizon(double angleRad);
    void HeadingLeft(double angleRad);
    void HeadingRight(double angleRad);
    void IncrementCurrentYaw(double angleRad);
    void PitchUp(double angleRad);
    void PitchDown(double angleRad);
    void RollLeft(double angleRad);
    void RollRight(double angleRad);

    // --- piloted flight (km/h, negative backwards): a step <= 0 takes the default step ---
    double FlyPilotedSpeedUp(double step);
    double FlyPilotedSpeedDown(double step);
    void FlyPilotedSpeedZero();
    double FlyPilotedSpeedGet() const { return m_pilotedSpeed; }
    uint64 LastUpdateTimeForPilotedSpeed() const { return m_pilotedSpeedUpdateTime; }
    bool IsPilotedFlyActive() const;

    // --- auto-centring: turns the camera on the spot to look along direction, or to a heading
    // and tilt; a running camera flight goes on ---
    void AutoCenterAnyPos(const pz::Vec3<double>& direction, int durationMs, easingType easing, TCallback* callback);
    // Animates the 2D screen position, when set, to the view's centre.
    void AutoCenterFocus();

    // Stops every animation of the view and the camera: reset forgets the callback untold and
    // clears the 2D screen rectangle; otherwise the callback hears onComplete (complete, which
    // also clears the rectangle) or onCanceled, once all is at rest, so that an animation it
    // starts stands. Empties the queue. True.
    bool FlyToStop(bool complete, bool reset, bool finish);
    bool FlyToCancelReset() { return FlyToStop(false, true, false); }

    // --- frame update and scripted sequences ---
    // The per-frame step: the running animation's next pose, the next queued entry when it
    // ended, the focus animation and the altitude floor.
    void Update();
    // Appends a copy; starts nothing.
    void AddFlight(const _FlightParameters& flight) { m_flights.push_back(flight); }
    // The entries still waiting, the next first.
    const pz::deque<_FlightParameters>& GetFlights() const { return m_flights; }
    // Starts the next entry (never with a callback), or completes the sequence when none is
    // left; once the queue runs empty the entry just started is stopped again. True.
    bool NextFlight();
    // Empties the queue and idles the camera; the view's callback is forgotten untold.
    void ClearFlights();
    // False (nothing started) for ms < 1; a running animation is stopped all the same and its
    // callback hears onCanceled.
    bool PauseBetweenAnimations(int ms, TCallback* callback);
    bool PauseBetweenAnimationsStep();
    // Whether motion stopped since last asked: false while IsMotionActive(ms); clear resets it.
    bool IsMotionToStationaryTransition(bool clear, int ms);
    // A scripted sequence is running.
    bool isFlightDemo() const;
    // Cancels a running camera flight and idles the camera, forgetting the view's callback
    // untold; the idle flag becomes idle.
    void ClearFlightStateFlags(bool idle);
    void SetTransitionToIdle() { m_transitionToIdle = true; }
    // Keeps the camera 25 m above the globe (or its terrain) when it is within 8848 m of it;
    // true when it moved the camera, and always true for the first three calls of a view.
    bool AutoMovePosOutOfSphereIfInAlongVecToCenter(bool notify);

    // --- zooms (durations in ms: below 1 the camera moves at once and no callback is kept) ---
    // Toward point by factor (> 1 in, <= 1 out; clamped to the camera's zoom factors), by speed
    // (the factor's sign gives the way), or to point itself (toPoint); rotating zooms aim at the
    // globe's centre and turn it to keep the picked point under m_zoomScreenPoint. False (nothing
    // changed) for a NaN factor or point and for a zero speed.
    bool Zoom(double factor, const pz::Vec3<double>& point, int durationMs, bool rotating, bool bySpeed,
              bool toPoint, easingType easing, TCallback* callback);
    // One step of the zoom at eased fraction f: moves the camera unless the move breaks a limit
    // (8 radii out, 25 m above the surface and the terrain). result gets the new position's
    // distance from the centre (radii), its altitude and the terrain under it (metres). True.
    bool ZoomInstantaneous(double f, uint64 startTime, pz::Quat<double> startOrientation, pz::Vec3<double> start,
                           pz::Vec3<double> target, double& travelled, bool zoomIn, bool rotating, bool bySpeed,
                           double factor, pz::Vec3<double> pickOffset, pz::Vec2<int> screenPoint,
                           pz::Vec3<double>& result);
    // Toward the far point of the pick ray through the pixel; false without the intersection scene.
    bool ZoomDirection(double factor, const pz::Vec2<int>& screenPoint, int durationMs, easingType easing,
                       TCallback* callback);
    bool ZoomRotating(double factor, const pz::Vec2<int>& screenPoint, int durationMs, easingType easing,
                      TCallback* callback);
    bool ZoomSpeedDirection(double speed, const pz::Vec2<int>& screenPoint, int durationMs, easingType easing,
                            TCallback* callback);
    bool ZoomSpeedRotating(double speed, const pz::Vec2<int>& screenPoint, int durationMs, easingType easing,
                           TCallback* callback);
    // Toward a world point.
    bool ZoomDirectionVec(double factor, const pz::Vec3<double>& point, int durationMs, easingType easing,
                          TCallback* callback);
    bool ZoomSpeedDirectionVec(double speed, const pz::Vec3<double>& point, int durationMs, easingType easing,
                               TCallback* callback);
    // To the altitude of a zoom level (at least 25 m) along the pick ray through the pixel; it
    // rotates when the camera is above 0.1 radii unless noRotate. False without the intersection
    // scene, without a hit, or outside the acceptable distances.
    bool RotatingPowerZoomLevel(float level, const pz::Vec2<int>& pixel, int durationMs, bool noRotate,
                                easingType easing, TCallback* callback);
    bool RotatingPowerZoomLevel(float level, const pz::Vec2<double>& relativePoint, int durationMs, bool noRotate,
                                easingType easing, TCallback* callback);
    // A speed zoom at the pixel, refused outside the acceptable distances to what it hits.
    bool RotatingPowerSpeedZoom(double speed, const pz::Vec2<int>& pixel, int durationMs, bool noRotate,
                                easingType easing, TCallback* callback);
    bool RotatingPowerSpeedZoom(double speed, const pz::Vec2<double>& relativePoint, int durationMs, bool noRotate,
                                easingType easing, TCallback* callback);
    bool isZoomEasingInProgress() const;
    // The camera height (radii) that shows the box of (lon, lat) degree corners, with its corner
    // points, centre, diagonal (metres) and highest terrain (whole metres); false unless that
    // terrain is above sea level.
    bool GetZoomToBBoxHeight(pz::Vec2<double> corner1, pz::Vec2<double> corner2, pz::Vec3<double>& p1,
                             pz::Vec3<double>& p2, pz::Vec3<double>& centre, double& maxTerrain, double& height,
                             double& diagonal) const;
    // The tracking camera's distance one step nearer (forward) or farther.
    void TrackZoomForwardEasing(bool forward, int amount);

    // --- fly to a destination ---
    // To the pose above lonLat (degrees) at distance metres, tilt and heading in degrees; along
    // flyFunction (copied) when given, else along the segments (the default when null).
    void FlyToDestination(const pz::Vec2<double>& lonLat, pz::Vec2<double> tiltHeading, int durationMs,
                          double distance, TCallback* callback, TFlyFunction* flyFunction, FlyEasingData* easing);
    // The built-in fly function: the pose at time fraction x along the segments and the progress;
    // 0 with the outputs untouched for x < 0.
    double ComputeFlyStep(double x, pz::Vec3<double>& position, pz::Quat<double>& orientation);

    // --- intersection queries ---
    // Hands over the scene the queries intersect (not owned); the scene view calls it on its
    // first update. Until then, and without a scene core, every ray query below fails.
    void InitIntersection(ISceneCore* sceneCore);
    // The hit under the 2D screen position (the centre when none is set); pixel gets its pixel.
    bool GetFocusIntersection(pz::Vec3<double>& hit, pz::Vec2<float>& pixel) const;
    bool GetCenterIntersection(pz::Vec3<double>& hit, pz::Vec2<float>& pixel) const;
    // Scans the centre column down from the middle row in steps of 8 px: the first row that
    // hits; height gets the view height.
    bool GetCenterHorizonIntersection(pz::Vec3<double>& hit, pz::Vec2<float>& pixel, int& height) const;
    bool GetCenterHorizonIntersection(pz::Vec3<double>& hit) override;
    // The hit at the scanned row, or halfway between it and the bottom when half.
    bool GetCenterHalfHorizonIntersection(pz::Vec3<double>& hit, bool half) const;
    // The focus hit, else the centre hit, else the point under the camera (the position
    // normalised; a zero position unchanged). The bool form tells whether a hit gave it.
    pz::Vec3<double> GetViewedPosition() const;
    bool GetViewedPosition(pz::Vec3<double>& position) const;
    // The pitch seen from the focus hit; without one GetPitchDeg() and false.
    bool GetViewedPitchDeg(double& pitch) const;
    double GetViewedPitchDeg() const override;
    // The heading from one point to another; points closer than 1 m give the reverse of the
    // view heading.
    double GetDirectionTargetRelative(pz::Vec3<double> from, pz::Vec3<double> to) const;
    // Metres from the camera to the hit under a pixel; meters untouched on false.
    bool GetMetersToIntersectedSurface(pz::Vec2<float> pixel, pz::Vec3<double>& hit, double& meters) const;
    bool GetMetersToIntersectedSurface(pz::Vec2<float> pixel, double& meters) const;
    // The smallest distance over a grid of rays at the cell centres, the top row left out.
    bool GetMetersToIntersectedSurface(int columns, int rows, double& meters) const;
    // The point given as fractions of the view size, truncated to its pixel.
    bool GetMetersToIntersect(pz::Vec2<float> fraction, pz::Vec3<double>& hit, double& meters) const;
    bool GetMetersToIntersect(double& meters) const;
    // For the 2D screen position, falling back to the centre; -1 when nothing is hit.
    double GetMetersToIntersect() const;
    // The far point of the ray through the pixel, which becomes the zoom's screen point.
    bool GetZoomDirection(pz::Vec2<int> pixel, pz::Vec3<double>& farPoint);
    // The nearest scene object's centre and radius; (0, 0, 0) and 1 without one or for a NaN or
    // negative answer.
    pz::Vec3<double> GetNearestObj(double& radius) const;
    // The camera's altitude above the globe's surface in metres.
    double GetAltitudeMetersToSphereSurface() const;
    // The view's elevated altitude in metres; 0 while the globe keeps none for the view.
    double GetElevatedAltitude() const;
    double GetTopographyAltitudeMeters(const Cartographic& place) override;
    void SetCameraPositionAboveTopography(const Cartographic& place) override;
    // Keeps the camera 25 m above the terrain probed near the bottom of the view; meters gets
    // the camera's altitude, less the terrain found. reserved stays 0. True.
    bool getElevationOnPointMetersAndSetCameraAltitudeAboveTopo(bool& topography, double& meters, int& reserved,
                                                                pz::Vec2<double>& lonLat, bool& adjusted, bool flag);
    static double GetMinimumAltitudeMeters();
    // Sphere radii, and the same in metres.
    static double GetMaximumDistanceFromOriginAllowed();
    static double GetMaximumDistanceFromOriginAllowedMeters();
    // Whether the camera has a collision checker, and whether it shows terrain in 3D.
    bool isTopographyAvailable() const;
    bool is3Dtopomap() const;
    // The collision offset of a pose in metres: positive when the pose lies below a surface and
    // negative when it is clear of it ("no collision" gives -67108864); 0 without a collision checker.
    double GetCollisionMetersToNearestObjectFromSpecifiedPosition(const pz::Vec3<double>& position,
                                                                  const pz::Quat<double>& orientation) const;
    double GetCollisionMetersToNearestObjectFromCameraPosition() const;

    // --- tracking and motion ---
    // Adds o to the camera's tracking observers unless it is there (not owned).
    void RegisterTouchTrackListener(ICameraTrackingObserver* o);
    void UnregisterTouchTrackListener(ICameraTrackingObserver* o);
    ISceneNode* GetTrackingObject() const override;
    // The parent view's listener's tracking orientation when it has a listener, else the node's.
    pz::Quat<double> GetTrackingModeOrientation(ISceneNode* node) const;
    bool IsContinuousMotion() const override;
    bool IsMotionActive(int ms) const override;
    // When the last zoom started (the construction time until one has).
    uint64 GetLastZoomTranslationTmsec() const { return m_lastZoomTranslationTmsec; }
    // Default step of the heading, pitch and roll commands, radians.
    double GetRotationAngleDelta() const { return m_rotationAngleDelta; }
    uint64 GetCameraUpdateCycle() const { return m_cameraUpdateCycle; }

    // Public flags written directly by the keyboard handling and the scene view.
    bool m_rotateDrag = false;
    bool m_northFixed = false;

private:
    // This view no longer looks through m_camera: its own animation ends cancelled, and a camera
    // flight left with no view to step it, which could never end, tells its callback (cancelled,
    // or complete when it had reached its end).
    void LeaveCamera();
    // Casts the ray through the pixel into the scene core; false without one or without a hit.
    bool IntersectRay(const pz::Vec2<float>& pixel, pz::Vec3<double>& hit) const;
    // The pixel and hit of the first row of the horizon scan that hits; false when none does.
    bool ScanCenterHorizonRow(float& x, float& y, pz::Vec3<double>& hit) const;
    // The immediate Set2DScreenPos; stopAnimation ends a running focus-change animation first.
    void Apply2DScreenPos(const pz::Vec2<double>& position, bool stopAnimation, bool remember);
    void NotifyParent();
    // The common start of an animation: stops a running camera flight, idles the camera and
    // sets the idle flag as given.
    void BeginAnimation(bool transitionToIdle);
    // The clock, the duration and the start pose in the camera's animation record.
    void RecordAnimationStart(int durationMs);
    // Its end: the status and the callback are stored and the camera's listeners told (unless
    // notify is false); a different callback that was held hears onCanceled. A queued entry (no
    // callback) started when nothing ran keeps the sequence's callback for the sequence's end.
    void CommitAnimation(flightType status, TCallback* callback, bool notify = true);
    // The hand-over of CommitAnimation for a start that stores no animation (next null when it
    // keeps none): returns the callback that must hear onCanceled, if any.
    TCallback* TakeReplacedCallback(TCallback* next);
    void CopyFrustumAndPose();
    // The auto-centring's start, from the camera's pose to the given orientation.
    void StartAutoCenter(const pz::Quat<double>& targetOrientation, int durationMs, easingType easing,
                         TCallback* callback);
    // The status and idle flag of the piloted speed just set, and the listeners told.
    void ApplyPilotedSpeed();

    int m_viewId;
    uint64 m_touchGesturesStates = ~uint64(0);
    NCFrustumClip* m_frustum = nullptr;
    pz::Vec2<int> m_viewSizes;
    pz::Envelope<int> m_focusViewport;
    pz::Vec3<double> m_oldFrustumPoints[8];
    pz::Vec3<double> m_oldDirections[3];
    pz::Vec3<double> m_oldPosition;
    pz::shared_ptr<Camera> m_camera;
    bool m_freeze = false;
    bool m_wireFrame = false;
    bool m_animateFocusChange = false;
    pz::Vec2<double> m_focusChangeStart;
    pz::Vec2<double> m_focusChangeTarget;
    int m_dpi = 0;
    double m_halfVerticalFovDeg = 22.5;
    pz::Mat4<double> m_mvp;
    pz::Mat4<double> m_modelView;
    pz::Mat4<double> m_perspective;
    pz::Mat4<float> m_drawingPerspective;
    bool m_is2DScreenPosSet = true;
    pz::Vec2<double> m_2DScreenPos;
    pz::Vec2<double> m_2DScreenPosRemembered;
    bool m_is2DScreenRectangleSet = false;
    pz::Envelope<int> m_2DScreenRectangle;
    int m_optimalTextureQuadSize = 0;
    IView* m_parentView = nullptr;
    // Motion has ended and the scene view has not been told yet.
    bool m_transitionToIdle = false;
    // Set when the scene core is handed over; the intersection queries use it.
    ISceneCore* m_sceneCore = nullptr;
    bool m_intersectionReady = false;
    double m_rotationAngleDelta = 0.005;
    uint64 m_lastZoomTranslationTmsec = 0;
    ICameraMovementEventCompletedCallback* m_movementCallback = nullptr; // not owned
    // The animation being started replaces a running one, whose callback gives way to the new.
    bool m_replacingAnimation = false;
    // The built-in fly function this view gave its camera: bound to the view, it must leave the
    // camera (which outlives its views) with the view.
    pz::weak_ptr<TFlyFunction> m_boundFlyFunction;
    uint64 m_updateCount = 0;
    // km/h, negative backwards.
    double m_pilotedSpeed = 0;
    uint64 m_pilotedSpeedUpdateTime = 0;
    uint64 m_cameraUpdateCycle = 0;
    pz::deque<_FlightParameters> m_flights;
};
