#pragma once
// The camera as the views, layers and gestures see it: a scene node with a pose on the globe that
// answers the geodesy questions asked of it and places itself relative to points and targets.
// Camera is the only implementation. The flights, tracking and saved state add their slots here.
#include <Sphere/CameraUtils.h>
#include <Sphere/Cartographic.h>
#include <Sphere/ICameraView.h>
#include <Sphere/ISceneNode.h>
#include <Sphere/Spherical.h>

#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_vector.h>

#include <functional>
#include <tuple>

class ICameraMovementEventCompletedCallback;
class ICameraTrackingObserver;
namespace pz {
class BinMem;
}

class ICamera : public ISceneNode, public CameraUtils {
public:
    using CameraUtils::GetForwardVector;
    using CameraUtils::GetRightVector;
    using CameraUtils::GetUpVector;

    // How a flight flies: its type (globe 0x800, straight line 0x810), orientation mode (0
    // interpolate, 1 look at the destination, 2 airplane), altitude mode (0 climb to the ceiling,
    // 1 linear) and the airplane style's pitch.
    struct _FlightAttributes {
        int flightType;
        int orientationMode;
        int altitudeMode;
        double pitchDeg;
    };

    // The tracked object's automatic zoom or rotation: running, or paused because the user
    // zoomed or rotated by hand.
    enum trackingAutoZoomStates : int {
        eTrackingAutoZoomAutomatic = 1,
        eTrackingAutoZoomManuallyAdjusted = 2,
    };
    // What a tracking setter writes on the object's side; passed through unchanged.
    enum trackingValueType : int {
        eTrackingValueCurrent = 0,
        eTrackingValueUserAdjusted = 1,
        eTrackingValueManualTarget = 2,
        eTrackingValueTurnTarget = 3,
        eTrackingValueFollowTarget = 4,
    };
    // The eased values of a tracked object's camera placement; All and Any stand for the five
    // together (stop all; do all or any run).
    enum trackingEasingType : int {
        TrackingEasingAll = 0,
        TrackingEasingAny = 1,
        TrackingEasingHeading = 2,
        TrackingEasingPitch = 3,
        TrackingEasingDistance = 4,
        TrackingEasingGroundDistance = 5,
        TrackingEasingHeight = 6,
    };
    // The callable every tracking request hands to the object unchanged.
    using TTrackingEasing = std::function<void(double&, std::tuple<double, double, double>&)>;
    // The tracked object's track method: (heading and pitch, distance, ground distance and
    // height, (request code, camera id, value)) -> its position and orientation; the first
    // component of the third vector comes back as the answer code.
    using TTrackedTargetFunction = pz::function<pz::pair<pz::Vec3<double>, pz::Quat<double>>, pz::Vec2<double>&, double&,
                                                pz::Vec2<double>&, pz::Vec3<int>&, TTrackingEasing>;

    // The current orientation's view, up and right directions, normalised.
    virtual pz::Vec3<double> GetForwardVector() const = 0;
    virtual pz::Vec3<double> GetUpVector() const = 0;
    virtual pz::Vec3<double> GetRightVector() const = 0;
    virtual unsigned int GetCameraID() const = 0;
    // The orbit drive's target; false (nothing stored) on a NaN component, or a radius <= 0.
    virtual bool SetTargetPosition(const pz::Vec3<double>& position) = 0;
    virtual bool SetTargetRadiusMeters(double radius) = 0;
    virtual bool SetTargetOrientation(const pz::Quat<double>& orientation) = 0;
    // The unit vector from the focused sphere's centre through the camera.
    virtual pz::Vec3<double> GetLocalZenithVector() const = 0;
    // Degrees; longitude in [0, 360) with fullCircle, else in (-180, 180].
    virtual pz::Vec2<double> GetLonLatDeg(bool fullCircle) const = 0;
    // Initial great-circle bearing in degrees, in (-180, 180], from the camera or from a point.
    virtual double GetHeadingToLonLatDeg(pz::Vec2<double> to) const = 0;
    virtual double GetHeadingToLonLatDeg(pz::Vec2<double> from, pz::Vec2<double> to) const = 0;
    virtual bool SetHeadingPitch(double headingDeg, double pitchDeg, bool notify) = 0;
    virtual pz::Quat<double> GenerateOrientationOnSurfaceFromLonLatDeg(const pz::Vec2<double>& lonLatDeg, double headingDeg,
                                                                       double pitchDeg) const = 0;
    virtual bool SetOrientationFromLonLatRad(const pz::Vec2<double>& lonLatRad, double headingRad, double pitchRad) = 0;
    // The pose as a state blob, written at out's position; false when out takes no more bytes.
    virtual bool SaveCameraStateToBuf(pz::BinMem& out) const = 0;
    // Decodes one state blob from in's position and applies its usable halves; true when the blob
    // was whole, also when a half of it was refused.
    virtual bool RestoreCameraStateFromBuf(pz::BinMem& in) = 0;
    // Position at (c.longitude, c.latitude) and c.altitude metres above the unit sphere at the
    // origin, looking down with north up, or turned by (heading, pitch, roll) in degrees.
    virtual void GeneratePositionAndOrientation(const Cartographic& c, pz::Vec3<double>& pos, pz::Quat<double>& q) const = 0;
    virtual void GeneratePositionAndOrientation(const Cartographic& c, const pz::Vec3<double>& headingPitchRollDeg,
                                                pz::Vec3<double>& pos, pz::Quat<double>& q) const = 0;
    virtual bool SetCameraPosition(const Cartographic& c) = 0;
    virtual bool SetCameraOrientation(const pz::Vec3<double>& headingPitchRollDeg) = 0;
    // Offsets are (heading in degrees, pitch in degrees, distance in metres).
    virtual void GeneratePositionAndOrientationTargetCentered(const Cartographic& target, const Spherical& offset,
                                                              pz::Vec3<double>& pos, pz::Quat<double>& q) const = 0;
    virtual bool SetCameraTargetCentered(const Cartographic& target, const Spherical& offset) = 0;
    virtual void GeneratePositionAndOrientationRelativeToCenteredTarget(const Cartographic& target,
                                                                        const pz::Vec3<double>& targetHeadingPitchRollDeg,
                                                                        const Spherical& offset, pz::Vec3<double>& pos,
                                                                        pz::Quat<double>& q) const = 0;
    virtual bool SetCameraRelativeToCenteredTarget(const Cartographic& target, const pz::Vec3<double>& targetHeadingPitchRollDeg,
                                                   const Spherical& offset) = 0;
    virtual void GeneratePositionAndOrientationRelativeToTarget(const Cartographic& target,
                                                                const pz::Vec3<double>& targetHeadingPitchRollDeg,
                                                                const Spherical& offset, const pz::Vec3<double>& cameraHeadingPitchRollDeg,
                                                                pz::Vec3<double>& pos, pz::Quat<double>& q) const = 0;
    virtual bool SetCameraRelativeToTarget(const Cartographic& target, const pz::Vec3<double>& targetHeadingPitchRollDeg,
                                           const Spherical& offset, const pz::Vec3<double>& cameraHeadingPitchRollDeg) = 0;
    // Metres between the camera (or p) and the focused sphere's surface.
    virtual double GetAltitudeMetersToFocusedSphereSurface() const = 0;
    virtual double GetAltitudeMetersToFocusedSphereSurface(const pz::Vec3<double>& p) const = 0;

    // Flights to look at a point (globe units, or longitude and latitude in degrees on the
    // terrain) from offsets (heading, pitch in degrees, height above the point in metres). The
    // callback (not owned) hears onComplete or onCanceled; a negative easing value runs the
    // curve backwards. True.
    virtual bool GlobeFlyToCoordinate(const pz::Vec3<double>& destination, const pz::Vec3<double>& offsets, double durationMs,
                                      ICameraMovementEventCompletedCallback* callback, ICameraView::easingType easing) = 0;
    virtual bool GlobeFlyToCoordinate(const pz::Vec2<double>& lonLatDeg, const pz::Vec3<double>& offsets, double durationMs,
                                      ICameraMovementEventCompletedCallback* callback, ICameraView::easingType easing) = 0;
    virtual bool GlobeFlyToCoordinateAirplaneStyle(const pz::Vec3<double>& destination, const pz::Vec3<double>& offsets,
                                                   double durationMs, ICameraMovementEventCompletedCallback* callback,
                                                   ICameraView::easingType easing) = 0;
    virtual bool GlobeFlyToCoordinateAirplaneStyle(const pz::Vec2<double>& lonLatDeg, const pz::Vec3<double>& offsets,
                                                   double durationMs, ICameraMovementEventCompletedCallback* callback,
                                                   ICameraView::easingType easing) = 0;
    // Flies to a moving object and follows it on arrival; the flight waits until the object's
    // track method gives a position. True.
    virtual bool GlobeFlyToMovingTarget(const pz::Vec3<double>& offsets, double durationMs, pz::weak_ptr<ISceneNode> target,
                                        TTrackedTargetFunction targetFunction, TTrackingEasing easingCallback,
                                        ICameraMovementEventCompletedCallback* callback, ICameraView::easingType easing) = 0;
    // The tracking observers, for the owner to add and remove (not owned).
    virtual pz::vector<ICameraTrackingObserver*>& GetTrackTouchControllers() = 0;
    virtual bool FlyToCancel() = 0;
    virtual bool FlyToComplete() = 0;
    // Ends any flight and follows node through the stored track method.
    virtual void SetTrackingMode(ISceneNode* node) = 0;
    // The tracked object's auto-zoom state; sent again with force. True when accepted.
    virtual bool SetTrackingModeAutoZoomState(trackingAutoZoomStates state, bool force, int durationMs) = 0;
    // With false, whether the camera tracks an object; with true, also during a flight to a
    // moving object.
    virtual bool IsTrackingMode(bool includeMovingTargetFlight) const = 0;
    // offsets = (distance, ground distance, height) in metres, angles = (heading, pitch) in
    // degrees; false when the object refuses or none is tracked.
    virtual bool GetTrackingModeOffsets(pz::Vec3<double>& offsets, pz::Vec2<double>& angles,
                                        trackingAutoZoomStates& state) const = 0;
    virtual bool SetTrackingModeDistance(double meters, trackingValueType type) = 0;
    virtual bool SetTrackingModeAutoRotationState(trackingAutoZoomStates state, bool force, int durationMs) = 0;
    // The auto-zoom state is known and manually adjusted.
    virtual bool IsManuallyAdjustedTrackingMode() const = 0;
    // A straight-line flight; it runs until stopped.
    virtual bool LinearFly(const pz::Vec3<double>& destination, double durationMs, ICameraMovementEventCompletedCallback* callback,
                           ICameraView::easingType easing) = 0;
};
