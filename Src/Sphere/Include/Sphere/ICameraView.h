#pragma once
// The camera view interface: one view of a camera node, with the easing curves that the camera
// animations and the style zoom stops share, and the camera's motion states, which select who
// computes the next pose each frame. C3DCameraView is its only implementation.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Quaternion.h>
#include <Platform/Math/Vectors/Vector3.h>
#include <Platform/STL/stl_bind.h>

class Camera;
class Cartographic;
class ICameraMovementEventCompletedCallback;
class ISceneNode;

class ICameraView : public pzAlloc {
public:
    // The easing curves of EasingFunctions, grouped by family in the order In, Out, InOut.
    enum easingType : int {
        EasingLinear = 0,
        EasingQuadraticIn = 1,
        EasingQuadraticOut = 2,
        EasingQuadraticInOut = 3,
        EasingCubicIn = 4,
        EasingCubicOut = 5,
        EasingCubicInOut = 6,
        EasingQuarticIn = 7,
        EasingQuarticOut = 8,
        EasingQuarticInOut = 9,
        EasingQuinticIn = 10,
        EasingQuinticOut = 11,
        EasingQuinticInOut = 12,
        EasingSinusoidalIn = 13,
        EasingSinusoidalOut = 14,
        EasingSinusoidalInOut = 15,
        EasingExponentialIn = 16,
        EasingExponentialOut = 17,
        EasingExponentialInOut = 18,
        EasingCircularIn = 19,
        EasingCircularOut = 20,
        EasingCircularInOut = 21,
        EasingElasticIn = 22,
        EasingElasticOut = 23,
        EasingElasticInOut = 24,
        EasingBackIn = 25,
        EasingBackOut = 26,
        EasingBackInOut = 27,
        EasingBounceIn = 28,
        EasingBounceOut = 29,
        EasingBounceInOut = 30,
    };

    // The camera's motion, held by the camera node: it steps the tracking and its own flights
    // itself, the globe's state of the view steps the others. Bit 0x8 marks a flight still
    // waiting for its moving target's first valid position. The statuses marked "entry" only name
    // queue entries: starting one sets another status.
    enum flightType : int {
        eIdle = 0,
        eZoom = 1,
        eZoomDirection = 11, // entry
        eZoomPoint = 12,     // entry
        ePilotedFly = 0x10,
        eOrbitDrive = 0x100,
        eTracking = 0x400,
        eGlobeFly = 0x800,
        eGlobeFlyToCoordinate = 0x801,         // entry
        eGlobeFlyToCoordinateAirplane = 0x802, // entry
        eGlobeFlyToBBox = 0x803,               // entry
        eFlyToMovingTarget = 0x808,
        eLinearFly = 0x810,
        ePause = 0x1000,
        eAutoCenter = 0x2000,
        eTargetRelativeRotation = 0x3000,
        eTargetRelativeRotationRight = 0x3001, // entry
        eTargetRelativeRotation3 = 0x3009,
        eFlyToDestination = 0x5000,
    };

    // Segments of a fly-to flight.
    struct FlyEasingData;
    // A fly-to path: time fraction in, position and orientation out, progress returned.
    using TFlyFunction = pz::function<double, double, pz::Vec3<double>&, pz::Quat<double>&>;
    using TCallback = ICameraMovementEventCompletedCallback;

    virtual ~ICameraView() = default;

    // --- zooms (durations in ms; a negative easing plays its curve backwards) ---
    virtual bool RotatingPowerSpeedZoomCenter(double speed, int durationMs, easingType easing, TCallback* callback) = 0;
    virtual bool PowerSpeedZoomCenter(double speed, int durationMs, easingType easing, TCallback* callback) = 0;
    // relativePoint: fractions of the view size.
    virtual bool RotatingPowerSpeedZoom(double speed, const pz::Vec2<double>& relativePoint, int durationMs,
                                        easingType easing, TCallback* callback) = 0;
    virtual bool PowerSpeedZoom(double speed, const pz::Vec2<double>& relativePoint, int durationMs, easingType easing,
                                TCallback* callback) = 0;
    virtual bool RotatingPowerZoomLevelCenter(float level, int durationMs, easingType easing, TCallback* callback) = 0;
    virtual bool PowerZoomLevelCenter(float level, int durationMs, easingType easing, TCallback* callback) = 0;
    virtual bool RotatingPowerZoomLevel(float level, const pz::Vec2<double>& relativePoint, int durationMs,
                                        easingType easing, TCallback* callback) = 0;
    virtual bool PowerZoomLevel(float level, const pz::Vec2<double>& relativePoint, int durationMs, easingType easing,
                                TCallback* callback) = 0;
    // headingTilt in degrees.
    virtual void AutoCenterAnyOrientation(const pz::Vec2<double>& headingTilt, int durationMs, easingType easing,
                                          TCallback* callback) = 0;
    virtual void AutoCenterEarth(int durationMs, easingType easing, TCallback* callback) = 0;

    // --- flights ---
    // While a camera globe, moving-target or linear flight runs.
    virtual bool FlyToIsactive() const = 0;
    // Stops everything; the callback hears onCanceled. True.
    virtual bool FlyToCancel() = 0;
    // Stops everything; the callback hears onComplete and the 2D screen rectangle is cleared. True.
    virtual bool FlyToComplete() = 0;
    // jump: the running animation takes its final pose at its next step; else FlyToCancel.
    virtual void FlyToCancelJumpToDestination(bool jump) = 0;
    // Along a caller's own path (not owned).
    virtual void FlyToDestination(int durationMs, TCallback* callback, TFlyFunction* flyFunction) = 0;
    // To lonLat (degrees); easing null takes one circular in-out segment.
    virtual void FlyToDestination(const pz::Vec2<double>& lonLat, pz::Vec2<double> tiltHeading, int durationMs,
                                  double distance, TCallback* callback, FlyEasingData* easing) = 0;

    // Moves the focus point (fractions of the view size from the top-left corner); with animate,
    // starts a focus-change animation instead. True.
    virtual bool Set2DScreenPos(const pz::Vec2<double>& position, bool animate) = 0;
    // size = view size; the current position and true when one is set, else (0.5, 0.5) and false.
    virtual bool Get2DScreenPos(pz::Vec2<double>& position, pz::Vec2<int>& size) const = 0;
    virtual bool Is2DScreenRectangleSet() const = 0;
    // Goes back to the position in force before the rectangle was set.
    virtual void Clear2DScreenRectangle() = 0;
    // The focus point becomes the centre of the pixel rectangle.
    virtual void Set2DScreenRectangle(const pz::Envelope<int>& rectangle) = 0;
    // size = view size; the rectangle and true when one is set, else (0, 0, w, h) and false.
    virtual bool Get2DScreenRectangle(pz::Envelope<int>& rectangle, pz::Vec2<int>& size) const = 0;

    // --- orbit drive (speed km/h, angles degrees) ---
    virtual bool OrbitDrive(const pz::Vec3<double>& position, double metersAboveTopo, double headingDeg, double speed,
                            double pitchDeg) = 0;
    // lonLat in degrees; false when a coordinate is NaN.
    virtual bool OrbitDrive(const pz::Vec2<double>& lonLat, double metersAboveTopo, double headingDeg, double speed,
                            double pitchDeg) = 0;
    // From the camera's place and heading.
    virtual bool OrbitDrive(double metersAboveTopo, double speed, double pitchDeg) = 0;
    virtual bool IsOrbitDrive() const = 0;
    virtual bool OrbitDriveStop() = 0;
    virtual bool OrbitDriveGetMetersAboveTopo(double& meters) const = 0;
    virtual bool OrbitDriveSetMetersAboveTopo(double meters) = 0;
    virtual bool OrbitDriveGetHeadingAngleDeg(double& heading) const = 0;
    virtual bool OrbitDriveSetHeadingAngleDeg(double heading) = 0;
    virtual bool OrbitDriveGetPitchAngleDeg(double& pitch) const = 0;
    virtual bool OrbitDriveSetPitchAngleDeg(double pitch) = 0;
    virtual bool OrbitDriveGetSpeed(double& speed) const = 0;
    virtual bool OrbitDriveSetSpeed(double speed) = 0;

    // The camera's focus object.
    virtual ISceneNode* GetTrackingObject() const = 0;
    // With ms < 0, whether an animation runs; else whether the camera moved within ms.
    virtual bool IsMotionActive(int ms) const = 0;
    // Whether the camera moves on by itself: tracking, orbit drive, or piloted flight at a speed.
    virtual bool IsContinuousMotion() const = 0;
    virtual double GetHeadingDeg(bool fullCircle) const = 0;
    virtual double GetPitchDeg() const = 0;
    // The pitch seen from the point looked at.
    virtual double GetViewedPitchDeg() const = 0;
    virtual double GetRollDeg() const = 0;
    // --- single turns, radians ---
    virtual void IncrementCurrentHeadingAlongHorizon(double angleRad) = 0;
    virtual void IncrementCurrentHeading(double angleRad) = 0;
    virtual void IncrementCurrentPitch(double angleRad) = 0;
    virtual void IncrementCurrentRoll(double angleRad) = 0;
    // --- terrain and boxes ---
    virtual double GetTopographyAltitudeMeters(const Cartographic& place) = 0;
    virtual void SetCameraPositionAboveTopography(const Cartographic& place) = 0;
    // Corners as (longitude, latitude) degrees.
    virtual void SetCameraBoundingBoxCentered(const pz::Vec2<double>& corner1, const pz::Vec2<double>& corner2) = 0;
    virtual bool GlobeFlyToBBox(const pz::Vec2<double>& corner1, const pz::Vec2<double>& corner2, double minimumMeters,
                                int durationMs, TCallback* callback, easingType easing) = 0;
    virtual Camera* GetCamera() const = 0;
    virtual void AdjustDistanceToTrackingObject(double& distance, double pitchDeg, bool inverse) = 0;
    // --- rotations about a target ---
    virtual bool TargetRelativeRotationAboutSpecifiedAxisAngleDeg(const pz::Vec3<double>& axis,
                                                                  const pz::Vec3<double>& target, double angleDeg,
                                                                  int durationMs, easingType easing,
                                                                  TCallback* callback, bool notify) = 0;
    // azimuthAltDist: degrees, degrees, metres.
    virtual bool TargetRelativeRotationAboutAnyAxisAzimuthAltDist(const pz::Vec3<double>& axis,
                                                                  const pz::Vec3<double>& target,
                                                                  const pz::Vec3<double>& azimuthAltDist,
                                                                  int durationMs, easingType easing,
                                                                  TCallback* callback, bool notify) = 0;
    // The ground point at the centre of the view; false when none is found.
    virtual bool GetCenterHorizonIntersection(pz::Vec3<double>& hit) = 0;
};
