/*
 * Keeps a camera's position and orientation around a globe, measured in Earth radii, and converts
 * between that pose and longitude, latitude, heading, pitch and altitude. Setters that take angles
 * or a place first let a Generate or Compute method build the pose, then pass it to SetPosition
 * and SetOrientation, which refuse NaN, stamp the time of a real change, store through SceneNode
 * and add a history sample. The geodesy readers measure the stored pose, mostly against the sphere
 * that GetFocusedObj reports. The per-frame step picks the flight or tracking routine from
 * m_flightStatus.
 */
#include <Sphere/CCamera.h>

#include <Sphere/CSphere.h>
#include <Sphere/ICameraMovementEventCompletedCallback.h>

#include <Platform/IO/Log.h>
#include <Platform/Utils/System.h>

#include <cmath>

// One unit of length is the Earth's mean radius, so metres are divided by 6,371,000 on the way in
// and multiplied on the way out: a point 0.5 above the surface is 3,185,500 m high.
const double Camera::m_sphereEarthRadius = 1.0;
const double Camera::m_volumetricMeanRadiusEarthM = 6371000.0;
const double Camera::m_volumetricMeanRadiusEarthMInverse = 1.5696123057604772e-07;
const double Camera::m_volumetricMeanRadiusEarthKm = 6371.0;
const double Camera::m_volumetricMeanRadiusEarthKmInverse = 0.0001569612305760477;
const double Camera::m_maximumDistanceFromOriginAllowed = 8.0;
const double Camera::m_zoomInMaxFactor = 2200000.0;
const double Camera::m_zoomOutMaxFactor = 4e-07;
unsigned int Camera::m_uniqueCameraCounter = 0;

namespace camera_node_detail {

// The defaults live in function-local statics, built at first use: the class constants are built
// in this file's turn at load, and a static-storage caller elsewhere may come first.
const pz::Vec3<double>& DefaultPosition()
{
    // 3.5 radii from the origin on the x axis, which is 2.5 radii or 15,927,500 m above a unit
    // sphere centred there.
    static const pz::Vec3<double> position(3.5, 0.0, 0.0);
    return position;
}

const pz::Quat<double>& DefaultOrientationQuat()
{
    static const pz::Quat<double> orientation(0.0, 0.0, 0.0, 1.0);
    return orientation;
}

const double kNodePi = 3.14159265358979323846;
const double kNodeDegToRad = kNodePi / 180.0;
const double kNodeRadToDeg = 180.0 / kNodePi;
const pz::Vec3<double> kNodeAxisX(1.0, 0.0, 0.0);
const pz::Vec3<double> kNodeAxisZ(0.0, 0.0, 1.0);
const pz::Vec3<double> kNodeNorthPole(0.0, 0.0, 1.0);
// Terrain heights at or below this many metres are the elevation source's "no data".
const int kNoTerrainMeters = -414;
// The per-frame step's assertion names its place as the camera's source always has.
const char* const kCameraSrc = "Src/Sphere/Src/CCamera";

pz::Quat<double> NodeAxisAngle(double angle, const pz::Vec3<double>& axis)
{
    pz::Quat<double> q;
    q.FromAxisAngle(angle, axis);
    return q;
}

pz::Vec3<double> NodeNormalized(pz::Vec3<double> v)
{
    v.Normalize();
    return v;
}

pz::Quat<double> NodeNormalized(const pz::Quat<double>& q)
{
    pz::Vec4<double> v(q.x, q.y, q.z, q.w);
    v.Normalize();
    return pz::Quat<double>(v.x, v.y, v.z, v.w);
}

// The frame that looks straight down at (lon, lat) with north up, turned by heading, pitch and a
// roll about the tilted view axis (radians).
pz::Quat<double> SurfaceFrame(const pz::Vec2<double>& lonLatRad, double heading, double pitch, double roll)
{
    // These are the first two angles of a z-x-z rotation. At longitude 0, latitude 0 both are 90
    // degrees. The vector is built afresh on each call because the generator subtracts the heading
    // from it in place.
    pz::Vec3<double> e(lonLatRad.x + kNodePi / 2.0, kNodePi / 2.0 - lonLatRad.y, 0.0);
    return Camera::GenerateOrientationFromAnglesRad(e, heading, pitch, roll);
}

// Longitude in (-180, 180] degrees, as the elevation source expects.
double HalfCircle(double lonDeg) { return lonDeg > 180.0 ? lonDeg - 360.0 : lonDeg; }

} // namespace camera_node_detail

using namespace camera_node_detail;

const pz::Vec3<double>& Camera::GetDefaultForwardVector()
{
    static const pz::Vec3<double> forward(0.0, 0.0, -1.0);
    return forward;
}

const pz::Vec3<double>& Camera::GetDefaultUpVector()
{
    static const pz::Vec3<double> up(0.0, 1.0, 0.0);
    return up;
}

const pz::Vec3<double>& Camera::GetDefaultRightVector()
{
    static const pz::Vec3<double> right(1.0, 0.0, 0.0);
    return right;
}

// Copies for use once loading is done. Code that may run during static initialisation has to call
// the functions instead, as the constructor does.
const pz::Vec3<double> Camera::m_defaultForwardVector = Camera::GetDefaultForwardVector();
const pz::Vec3<double> Camera::m_defaultUpVector = Camera::GetDefaultUpVector();
const pz::Vec3<double> Camera::m_defaultRightVector = Camera::GetDefaultRightVector();
const pz::Vec3<double> Camera::m_defaultPosition = DefaultPosition();
const pz::Quat<double> Camera::m_defaultOrientationQuat = DefaultOrientationQuat();

Camera::Camera()
{
    // The destructor leaves this counter alone, so it counts constructions, not cameras alive.
    ++m_uniqueCameraCounter;
    // A turn of -90 degrees about -z equals +90 about +z, so this is the same frame SurfaceFrame
    // gives for longitude 0, latitude 0: from the default position on the x axis the camera looks
    // back at the origin.
    const pz::Quat<double> start = DefaultOrientationQuat() * NodeAxisAngle(-kNodePi / 2.0, GetDefaultForwardVector()) *
                                   NodeAxisAngle(kNodePi / 2.0, GetDefaultRightVector());
    SetOrientation(start, true);
    SetPosition(DefaultPosition(), true);
    m_targetOrientation = start;
    // The setters stamp a time only if the new value differs from what SceneNode started with, so
    // both times are set here in any case, and to the same moment.
    m_lastTranslationTmsec = m_lastRotationTmsec = GetTime();
    NotifyMoved();
}

Camera::~Camera()
{
    // Only the callback is told: the camera is going, so there is no state left to reset, and
    // the virtual stop would no longer reach a derived camera.
    if (ICameraMovementEventCompletedCallback* callback = m_flightCallback) {
        // Cleared before the call, so that code run by onCanceled no longer finds the callback
        // registered.
        m_flightCallback = nullptr;
        callback->onCanceled();
    }
}

bool Camera::Init(IFocusedObject*, IScene* scene, const pz::StringW& name, unsigned int id)
{
    m_scene = scene;
    m_cameraName = name;
    m_cameraID = id;
    return true;
}

// ---- pose setters ----

bool Camera::SetPosition(const pz::Vec3<double>& p, bool notify)
{
    // A NaN would spread into every later distance and angle, so the old pose is kept and the
    // caller gets false.
    if (isNaN(p))
        return false;
    const uint64 now = GetTime();
    // Has to be compared before SceneNode stores the new value. An unchanged position still
    // returns true and still adds a history sample, but it neither stamps the time nor notifies.
    const bool moved = p != m_vPosition;
    if (moved)
        m_lastTranslationTmsec = now;
    SceneNode::SetPosition(p);
    CameraHistoryAdd(now);
    if (notify && moved)
        NotifyMoved();
    return true;
}

bool Camera::SetPosition(const pz::Vec3<float>& p) { return SetPosition(pz::Vec3<double>(p.x, p.y, p.z), true); }

bool Camera::SetOrientation(const pz::Quat<double>& q, bool notify)
{
    if (isNaN(q))
        return false;
    // Compared component by component, so q and -q count as a turn although they describe the same
    // rotation.
    const bool turned = q.x != m_qOrientation.x || q.y != m_qOrientation.y || q.z != m_qOrientation.z || q.w != m_qOrientation.w;
    const uint64 now = GetTime();
    if (turned)
        m_lastRotationTmsec = now;
    SceneNode::SetOrientation(q);
    // The cached axes must follow each stored orientation, because GetDirectionAxes reads them and
    // not the quaternion.
    q.ToAxes(m_directionAxes, false);
    CameraHistoryAdd(now);
    if (notify && turned)
        NotifyMoved();
    return true;
}

bool Camera::SetOrientationQuat(const pz::Quat<float>& q)
{
    // The virtual form, so that a derived node sees the change.
    return SetOrientation(pz::Quat<double>(q.x, q.y, q.z, q.w));
}

bool Camera::SetYawPitchRoll(double headingDeg, double pitchDeg, double rollDeg, bool notify)
{
    // Roll is applied before pitch on this path, unlike in SetCameraOrientation, where it turns
    // about the already tilted view axis. The two agree when pitch or roll is 0.
    return SetOrientation(GenerateHeadingPitchRollOrientation(headingDeg, pitchDeg, rollDeg), notify);
}

bool Camera::SetHeadingPitch(double headingDeg, double pitchDeg, bool notify)
{
    // Heading and pitch are relative to the ground under the current position, so when both
    // position and heading change, the position has to be set first.
    return SetOrientation(SurfaceFrame(GetLonLatRad(), headingDeg * kNodeDegToRad, pitchDeg * kNodeDegToRad, 0.0), notify);
}

bool Camera::SetCameraOrientation(const pz::Vec3<double>& hpr)
{
    return SetOrientation(SurfaceFrame(GetLonLatRad(), hpr.x * kNodeDegToRad, hpr.y * kNodeDegToRad, hpr.z * kNodeDegToRad), true);
}

bool Camera::SetOrientationFromLonLatRad(const pz::Vec2<double>& lonLatRad, double headingRad, double pitchRad)
{
    return SetOrientation(SurfaceFrame(lonLatRad, headingRad, pitchRad, 0.0), true);
}

bool Camera::SetOrientationFromRotationAnglesRad(pz::Vec3<double>& eulerZXZ, double a0, double a1, bool notify)
{
    // The heading a0 is subtracted from eulerZXZ.z in the caller's own vector. Passing the same
    // vector again therefore turns by a0 a second time.
    return SetOrientation(GenerateOrientationFromAnglesRad(eulerZXZ, a0, a1, 0.0), notify);
}

bool Camera::SetCameraPosition(const Cartographic& c)
{
    pz::Vec3<double> pos;
    pz::Quat<double> q;
    GeneratePositionAndOrientation(c, pos, q);
    const bool placed = SetPosition(pos);
    // SetOrientation stands first in the expression so that it runs even when the position was
    // refused; the result is true only if both were accepted.
    return SetOrientation(q) && placed;
}

bool Camera::SetCameraTargetCentered(const Cartographic& target, const Spherical& offset)
{
    pz::Vec3<double> pos;
    pz::Quat<double> q;
    GeneratePositionAndOrientationTargetCentered(target, offset, pos, q);
    const bool placed = SetPosition(pos);
    return SetOrientation(q) && placed;
}

bool Camera::SetCameraRelativeToCenteredTarget(const Cartographic& target, const pz::Vec3<double>& targetHpr, const Spherical& offset)
{
    pz::Vec3<double> pos;
    pz::Quat<double> q;
    GeneratePositionAndOrientationRelativeToCenteredTarget(target, targetHpr, offset, pos, q);
    const bool placed = SetPosition(pos);
    return SetOrientation(q) && placed;
}

bool Camera::SetCameraRelativeToTarget(const Cartographic& target, const pz::Vec3<double>& targetHpr, const Spherical& offset,
                                       const pz::Vec3<double>& cameraHpr)
{
    pz::Vec3<double> pos;
    pz::Quat<double> q;
    GeneratePositionAndOrientationRelativeToTarget(target, targetHpr, offset, cameraHpr, pos, q);
    const bool placed = SetPosition(pos);
    return SetOrientation(q) && placed;
}

bool Camera::SetPitchedPosition(const pz::Vec3<double>& target, const pz::Quat<double>& targetOrientation, double headingDeg,
                                double pitchDeg, double distanceMeters, bool notify)
{
    pz::Vec3<double> pos;
    pz::Quat<double> q;
    // The final false makes the third offset value a distance along the view line, not a height
    // above the target.
    ComputeDestinationPositionAndOrientation(target, targetOrientation, pz::Vec3<double>(headingDeg, pitchDeg, distanceMeters), pos,
                                             q, false);
    // Stored silently, so that a listener told by the SetOrientation below already finds the new
    // position.
    SetPosition(pos, false);
    SetOrientation(q, notify);
    return true;
}

// Swings the camera around an axis through pivot, turning position and orientation by the same
// rotation so that the pivot stays at the same place in the view. A zero angle returns early
// without a notification or a history sample.
void Camera::RotateAboutSpecifiedAxis(pz::Vec3<double> axis, double angleRad, pz::Vec3<double> pivot, bool notify)
{
    if (angleRad == 0.0)
        return;
    const pz::Quat<double> r = NodeAxisAngle(angleRad, NodeNormalized(axis));
    const pz::Vec3<double> arm = m_vPosition - pivot;
    const double distance = arm.Length();
    pz::Vec3<double> turned;
    r.Rotate(NodeNormalized(arm), turned, false);
    // Only the direction is rotated, then scaled back to the measured distance, so repeated small
    // turns do not let the camera creep towards or away from the pivot.
    SetPosition(pivot + NodeNormalized(turned) * distance, false);
    // Renormalised because rounding in repeated quaternion products would slowly move the length
    // away from 1. Both setters are silent, and one notification follows when the pose is
    // complete.
    SetOrientation(NodeNormalized(r * m_qOrientation), false);
    if (notify)
        NotifyMoved();
}

bool Camera::SetTargetPosition(const pz::Vec3<double>& position)
{
    if (isNaN(position))
        return false;
    // Only remembers the target; the camera itself does not move here.
    m_targetPosition = position;
    return true;
}

bool Camera::SetTargetOrientation(const pz::Quat<double>& orientation)
{
    if (isNaN(orientation))
        return false;
    m_targetOrientation = orientation;
    return true;
}

bool Camera::SetTargetRadiusMeters(double radius)
{
    // NaN needs its own test, since NaN <= 0.0 is false and would let it through.
    if (isNaN(radius) || radius <= 0.0)
        return false;
    m_targetRadiusMeters = radius;
    return true;
}

// ---- pose readers ----

pz::Vec3<float> Camera::GetPositionVec3() const
{
    return pz::Vec3<float>(float(m_vPosition.x), float(m_vPosition.y), float(m_vPosition.z));
}

pz::Quat<float> Camera::GetOrientationQuatf() const
{
    return pz::Quat<float>(float(m_qOrientation.x), float(m_qOrientation.y), float(m_qOrientation.z), float(m_qOrientation.w));
}

// Fills nine floats, three per axis, and returns the camera's own buffer. The values are a
// snapshot: they change only at the next call, not when the camera turns.
const float* Camera::GetDirectionAxes()
{
    for (int i = 0; i < 3; ++i) {
        m_directionAxesFloat[3 * i] = float(m_directionAxes[i].x);
        m_directionAxesFloat[3 * i + 1] = float(m_directionAxes[i].y);
        m_directionAxesFloat[3 * i + 2] = float(m_directionAxes[i].z);
    }
    return m_directionAxesFloat;
}

// ---- geodesy ----

pz::Vec2<double> Camera::GetLonLatRad(pz::Vec3<double> v) { return XYZUnitVecToLonLatRad(v); }

pz::Vec2<double> Camera::GetLonLatRad() const
{
    double radius = 0.0;
    // Measured from the focused sphere's centre, while the static overload takes its argument as a
    // direction from the origin.
    return GetLonLatRad(m_vPosition - GetFocusedObj(radius));
}

pz::Vec2<double> Camera::GetLonLatDeg(bool fullCircle) const
{
    const pz::Vec2<double> rad = GetLonLatRad();
    const double lon = rad.x * kNodeRadToDeg;
    // The half-circle form turns 270 into -90 and leaves 180 as it is.
    return pz::Vec2<double>(fullCircle ? lon : HalfCircle(lon), rad.y * kNodeRadToDeg);
}

pz::Vec3<double> Camera::GetLocalZenithVector() const { return GetLocalZenithVector(m_vPosition); }

pz::Vec3<double> Camera::GetLocalZenithVector(pz::Vec3<double> p) const
{
    double radius = 0.0;
    return NodeNormalized(p - GetFocusedObj(radius));
}

// Returns the local vertical at p and fills in the two horizontal directions. With the centre at
// the origin and p at (1, 0, 0), the zenith is x, east comes out as y and north as z. p must lie
// off the polar axis, where the cross product for east vanishes.
pz::Vec3<double> Camera::GetLocalZenithNorthEastVector(pz::Vec3<double> p, pz::Vec3<double>& north, pz::Vec3<double>& east) const
{
    double radius = 0.0;
    const pz::Vec3<double> centre = GetFocusedObj(radius);
    const pz::Vec3<double> zenith = NodeNormalized(p - centre);
    const pz::Vec3<double> pole = kNodeNorthPole - centre;
    east = NodeNormalized(pole.CrossProduct(zenith));
    north = NodeNormalized(zenith.CrossProduct(east));
    return zenith;
}

double Camera::GetCardinalVectors(pz::Vec3<double>& zenith, pz::Vec3<double>& pole, pz::Vec3<double>& east, pz::Vec3<double>& up,
                                  pz::Vec3<double>& right) const
{
    // The overload takes non-const references, which cannot bind to the members inside a const
    // method, hence the copies.
    pz::Vec3<double> position = m_vPosition;
    pz::Quat<double> orientation = m_qOrientation;
    return GetCardinalVectors(position, orientation, zenith, pole, east, up, right);
}

// Returns the compass heading in degrees, clockwise from north, and fills in the vectors it is
// derived from. The heading comes from the camera's up vector, so it stays defined when the camera
// looks straight down, where the forward vector has no horizontal part.
double Camera::GetCardinalVectors(pz::Vec3<double>& position, pz::Quat<double>& orientation, pz::Vec3<double>& zenith,
                                  pz::Vec3<double>& pole, pz::Vec3<double>& east, pz::Vec3<double>& up, pz::Vec3<double>& right) const
{
    double radius = 0.0;
    const pz::Vec3<double> centre = GetFocusedObj(radius);
    const pz::Vec3<double> rel = position - centre;
    zenith = NodeNormalized(rel);
    pole = kNodeNorthPole - centre;
    pole.SetLength(rel.Length());
    // Subtracting rel does not change the direction of the product, because rel is parallel to the
    // zenith; this is the same east as in GetLocalZenithNorthEastVector.
    east = NodeNormalized((pole - rel).CrossProduct(zenith));
    up = GetUpVector(orientation);
    right = GetRightVector(orientation);
    // h is horizontal and lies a quarter turn clockwise from the heading. Facing north it equals
    // east, giving 0. Facing east it points south, giving 90. Facing west it points north, again
    // 90 from east but 180 from south, so the correction below makes it 270.
    const pz::Vec3<double> h = NodeNormalized(up.CrossProduct(zenith));
    double heading = getAngleRadBetweenVectors(h, east) * kNodeRadToDeg;
    // The angle to east alone cannot tell east of north from west of it: the zenith turned a
    // quarter about east points south, and h lies on the west side when it is far from there.
    pz::Vec3<double> south;
    NodeAxisAngle(kNodePi / 2.0, east).Rotate(zenith, south, false);
    if (getAngleRadBetweenVectors(h, south) * kNodeRadToDeg > 90.0)
        heading = 360.0 - heading;
    return heading;
}

double Camera::GetHeadingDegForTargetObj(pz::Vec3<double>& position, pz::Quat<double>& orientation, bool fullCircle) const
{
    pz::Vec3<double> zenith, pole, east, up, right;
    const double heading = GetCardinalVectors(position, orientation, zenith, pole, east, up, right);
    return fullCircle ? heading : HalfCircle(heading);
}

// Initial great-circle bearing between two points given in degrees, with the result between -180
// and 180. From (0, 0) to (90, 0) it is atan2(1, 0), which is 90, due east. Longitudes need no
// wrapping first, because only the sine and cosine of their difference are used.
double Camera::GetHeadingToLonLatDeg(pz::Vec2<double> from, pz::Vec2<double> to) const
{
    const double lon1 = from.x * kNodeDegToRad, lat1 = from.y * kNodeDegToRad;
    const double lon2 = to.x * kNodeDegToRad, lat2 = to.y * kNodeDegToRad;
    const double dLon = lon2 - lon1;
    return std::atan2(std::cos(lat2) * std::sin(dLon), std::cos(lat1) * std::sin(lat2) - std::sin(lat1) * std::cos(lat2) * std::cos(dLon)) *
           kNodeRadToDeg;
}

double Camera::GetHeadingToLonLatDeg(pz::Vec2<double> to) const { return GetHeadingToLonLatDeg(GetLonLatDeg(false), to); }

pz::Quat<double> Camera::GetOrientationQuatToTarget(pz::Vec3<double> target) const
{
    const pz::Vec2<double> here = XYZUnitVecToLonLatDeg(m_vPosition, false);
    const double heading = GetHeadingToLonLatDeg(XYZUnitVecToLonLatDeg(target, false));
    // The angle at the camera between the direction to the origin and the direction to the target,
    // so a target straight below gives a tilt of 0.
    const double tilt = getAngleRadBetweenVectors(-m_vPosition, target - m_vPosition) * kNodeRadToDeg;
    return GetSurfaceObjQuatForLonLatHeadingTiltDeg(here, heading, tilt);
}

// Returns the centre and sets radius. Without a sphere, or with a NaN centre, callers get the unit
// sphere at the origin, so none of them has to handle a missing sphere. A NaN or negative radius
// is replaced by 1 while the centre is kept.
pz::Vec3<double> Camera::GetFocusedObj(double& radius) const
{
    radius = 1.0;
    CSphere* sphere = GetSphere();
    if (!sphere)
        return pz::Vec3<double>(0.0, 0.0, 0.0);
    const pz::Vec3<double> centre = sphere->GetCenter();
    if (isNaN(centre))
        return pz::Vec3<double>(0.0, 0.0, 0.0);
    const double r = sphere->GetRadius();
    radius = (isNaN(r) || r < 0.0) ? 1.0 : r;
    return centre;
}

double Camera::GetAltitudeMetersToFocusedSphereSurface() const { return GetAltitudeMetersToFocusedSphereSurface(m_vPosition); }

double Camera::GetAltitudeMetersToFocusedSphereSurface(const pz::Vec3<double>& p) const
{
    return GetAltitudeToFocusedObj(p) * m_volumetricMeanRadiusEarthM;
}

double Camera::GetAltitudeToFocusedObj() const { return GetAltitudeToFocusedObj(m_vPosition); }

// Height above the smooth sphere in radii, without terrain. It is negative for a point inside the
// sphere.
double Camera::GetAltitudeToFocusedObj(const pz::Vec3<double>& p) const
{
    double radius = 1.0;
    const pz::Vec3<double> centre = GetFocusedObj(radius);
    return (p - centre).Length() - radius;
}

double Camera::GetCameraAltitudeAboveFocusedSphereSurfaceNoElevation() const { return GetAltitudeToFocusedObj(m_vPosition); }

double Camera::ZoomLevelToMeters(float zoomLevel) const
{
    CSphere* sphere = GetSphere();
    // Without a sphere the result is 0.0, which a caller cannot tell from a real altitude of 0.
    return sphere ? sphere->GetAltitudeForZoomLevel(zoomLevel, true) : 0.0;
}

int Camera::GetTopographyAltitudeMetersAboveSphereSurfaceSeaLevelAtLonLatDeg(pz::Vec2<double> lonLatDeg, bool& has3dElevation,
                                                                            bool a, bool b) const
{
    // The flag tells apart the two meanings of a returned 0: false means there is no terrain at
    // all, true means a height that rounds to 0 or a point without data.
    has3dElevation = false;
    if (!m_collisionCheck || !m_collisionCheck->Has3dElevation())
        return 0;
    has3dElevation = true;
    lonLatDeg.x = HalfCircle(lonLatDeg.x);
    // Sixteen is half of 32, so adding it before the shift rounds to the nearest metre: 100 (3.125
    // m) becomes 116 >> 5 = 3, and -40 (-1.25 m) becomes -24 >> 5 = -1.
    const int v = m_collisionCheck->GetElevationOnPoint(lonLatDeg, eElevationOnPointMode(!a), b);
    // 1/32 m rounded to metres; the shift is arithmetic, so negative heights round the same way.
    // Widened first: the value comes from tile data, and v + 16 may not fit an int.
    const int m = int((int64(v) + 16) >> 5);
    // -413 is returned as a real depth, while -414 and anything lower becomes 0.
    return m > kNoTerrainMeters ? m : 0;
}

int Camera::GetTopographyAltitudeMetersAboveSphereSurfaceSeaLevelAtLonLatDeg(pz::Vec3<double> direction, bool& has3dElevation,
                                                                            bool a, bool b) const
{
    // Without terrain the longitude and latitude (an atan2 and an asin per zoom frame) are not needed.
    if (!m_collisionCheck || !m_collisionCheck->Has3dElevation()) {
        has3dElevation = false;
        return 0;
    }
    return GetTopographyAltitudeMetersAboveSphereSurfaceSeaLevelAtLonLatDeg(XYZUnitVecToLonLatDeg(direction, false), has3dElevation,
                                                                           a, b);
}

int Camera::GetTopographyAltitudeMetersAboveSphereSurfaceSeaLevelAtCameraPosition(bool& has3dElevation, bool a, bool b) const
{
    return GetTopographyAltitudeMetersAboveSphereSurfaceSeaLevelAtLonLatDeg(GetLonLatDeg(true), has3dElevation, a, b);
}

// ---- generators ----

pz::Quat<double> Camera::GenerateOrientationFromAnglesRad(const pz::Quat<double>& base, pz::Vec3<double>& e, double a0, double a1,
                                                          double a2)
{
    // e is changed for the caller as well. The minus sign makes a positive heading turn clockwise
    // as seen from above.
    e.z -= a0;
    pz::Quat<double> q = base * NodeAxisAngle(e.x, kNodeAxisZ) * NodeAxisAngle(e.y, kNodeAxisX) * NodeAxisAngle(e.z, kNodeAxisZ);
    // A zero angle would only multiply by the identity, and NaN is taken as no turn. The heading
    // has no such guard: a NaN there reaches the quaternion, and SetOrientation then refuses it.
    if (a1 != 0.0 && !std::isnan(a1))
        q = q * NodeAxisAngle(a1, kNodeAxisX);
    // Applied after the pitch, so it turns about the tilted z axis and rolls the picture without
    // moving the view direction.
    if (a2 != 0.0 && !std::isnan(a2))
        q = q * NodeAxisAngle(a2, kNodeAxisZ);
    return q;
}

pz::Quat<double> Camera::GenerateOrientationFromAnglesRad(pz::Vec3<double>& e, double a0, double a1, double a2)
{
    return GenerateOrientationFromAnglesRad(pz::Quat<double>(0.0, 0.0, 0.0, 1.0), e, a0, a1, a2);
}

pz::Quat<double> Camera::GenerateHeadingPitchRollOrientation(double headingDeg, double pitchDeg, double rollDeg) const
{
    const pz::Vec2<double> ll = GetLonLatRad();
    // Roll goes into the third Euler angle, from which the heading is then subtracted. With
    // heading 30 and roll 10 the angle is -20 degrees, all of it applied before the pitch.
    pz::Vec3<double> e(ll.x + kNodePi / 2.0, kNodePi / 2.0 - ll.y, rollDeg * kNodeDegToRad);
    return GenerateOrientationFromAnglesRad(e, headingDeg * kNodeDegToRad, pitchDeg * kNodeDegToRad, 0.0);
}

pz::Quat<double> Camera::GenerateOrientationOnSurfaceFromLonLatDeg(const pz::Vec2<double>& lonLatDeg, double headingDeg,
                                                                   double pitchDeg) const
{
    return SurfaceFrame(pz::Vec2<double>(lonLatDeg.x * kNodeDegToRad, lonLatDeg.y * kNodeDegToRad), headingDeg * kNodeDegToRad,
                        pitchDeg * kNodeDegToRad, 0.0);
}

pz::Quat<double> Camera::GenerateOrientationOnSurfaceFromLonLatRad(const pz::Vec2<double>& lonLatRad, double headingRad, double pitchRad)
{
    return SurfaceFrame(lonLatRad, headingRad, pitchRad, 0.0);
}

pz::Quat<double> Camera::GenerateOrientationOnSurfaceFromLonLatRad(const pz::Vec2<double>& lonLatRad, double headingRad, double pitchRad,
                                                                   double rollRad)
{
    return SurfaceFrame(lonLatRad, headingRad, pitchRad, rollRad);
}

pz::Quat<double> Camera::GenerateOrientationOnSurfaceFromCamPosVec(const pz::Vec3<double>& direction, double headingRad,
                                                                   double pitchRad)
{
    return SurfaceFrame(GetLonLatRad(direction), headingRad, pitchRad, 0.0);
}

void Camera::GeneratePositionAndOrientation(const Cartographic& c, pz::Vec3<double>& pos, pz::Quat<double>& q) const
{
    GeneratePositionAndOrientation(c, pz::Vec3<double>(0.0, 0.0, 0.0), pos, q);
}

void Camera::GeneratePositionAndOrientation(const Cartographic& c, const pz::Vec3<double>& hpr, pz::Vec3<double>& pos,
                                            pz::Quat<double>& q) const
{
    const pz::Vec2<double> lonLatRad(c.longitude * kNodeDegToRad, c.latitude * kNodeDegToRad);
    // From the origin, not from the focused sphere's centre.
    pos = LonLatRadToXYZUnitVec(lonLatRad);
    // The altitude is in metres: 0 puts the point on the unit sphere, and 6,371,000 gives length
    // 2.
    pos.SetLength(1.0 + c.altitude / m_volumetricMeanRadiusEarthM);
    q = SurfaceFrame(lonLatRad, hpr.x * kNodeDegToRad, hpr.y * kNodeDegToRad, hpr.z * kNodeDegToRad);
}

// Places the camera so that the target sits in the middle of the view. offset.longitude is the
// heading, offset.latitude the pitch and offset.radius the distance in metres. With pitch 0 and
// radius 1000 the camera hangs 1000 m above the target and looks straight down.
void Camera::GeneratePositionAndOrientationTargetCentered(const Cartographic& target, const Spherical& offset, pz::Vec3<double>& pos,
                                                          pz::Quat<double>& q) const
{
    pz::Quat<double> unused;
    GeneratePositionAndOrientation(target, pos, unused);
    q = SurfaceFrame(GetLonLatRad(pos), offset.longitude * kNodeDegToRad, offset.latitude * kNodeDegToRad, 0.0);
    // pos is still the target here. Backing away from it along the view direction keeps it centred
    // whatever the heading and pitch.
    pos = pos + (-GetForwardVector(q)) * (offset.radius / m_volumetricMeanRadiusEarthM);
}

void Camera::GeneratePositionAndOrientationRelativeToCenteredTarget(const Cartographic& target, const pz::Quat<double>& targetOrientation,
                                                                    const Spherical& offset, pz::Vec3<double>& pos,
                                                                    pz::Quat<double>& q) const
{
    pz::Quat<double> unused;
    GeneratePositionAndOrientation(target, pos, unused);
    // The -90 degree turn cancels the pitch of a level target, one pitched by 90 in SurfaceFrame's
    // terms, and leaves the straight-down view over it. The longitude then circles the target and
    // the latitude tilts the view. 360 minus the longitude is the same rotation as minus the
    // longitude, matching the heading direction elsewhere.
    q = targetOrientation * NodeAxisAngle(-kNodePi / 2.0, kNodeAxisX) * NodeAxisAngle((360.0 - offset.longitude) * kNodeDegToRad, kNodeAxisZ) *
        NodeAxisAngle(offset.latitude * kNodeDegToRad, kNodeAxisX);
    pz::Vec3<double> back = -GetForwardVector(q);
    back.SetLength(offset.radius / m_volumetricMeanRadiusEarthM);
    pos = pos + back;
}

void Camera::GeneratePositionAndOrientationRelativeToCenteredTarget(const Cartographic& target, const pz::Vec3<double>& targetHpr,
                                                                    const Spherical& offset, pz::Vec3<double>& pos,
                                                                    pz::Quat<double>& q) const
{
    const pz::Quat<double> targetOrientation =
        SurfaceFrame(pz::Vec2<double>(target.longitude * kNodeDegToRad, target.latitude * kNodeDegToRad), targetHpr.x * kNodeDegToRad,
                     targetHpr.y * kNodeDegToRad, targetHpr.z * kNodeDegToRad);
    GeneratePositionAndOrientationRelativeToCenteredTarget(target, targetOrientation, offset, pos, q);
}

void Camera::GeneratePositionAndOrientationRelativeToTarget(const Cartographic& target, const pz::Vec3<double>& targetHpr,
                                                            const Spherical& offset, const pz::Vec3<double>& cameraHpr,
                                                            pz::Vec3<double>& pos, pz::Quat<double>& q) const
{
    GeneratePositionAndOrientationRelativeToCenteredTarget(target, targetHpr, offset, pos, q);
    // These turns are about the camera's own axes after it has been placed, so its position stays
    // put and the target may leave the middle of the view.
    q = q * NodeAxisAngle(cameraHpr.x * kNodeDegToRad, kNodeAxisZ) * NodeAxisAngle(cameraHpr.y * kNodeDegToRad, kNodeAxisX) *
        NodeAxisAngle(cameraHpr.z * kNodeDegToRad, kNodeAxisZ);
}

// Turns a target point and an offset of heading, pitch and metres into a camera pose. It goes
// through longitude, latitude and altitude above the unit sphere at the origin, because the
// generator it calls starts from a geographic place.
bool Camera::ComputeDestinationPositionAndOrientation(const pz::Vec3<double>& target, const pz::Quat<double>& targetOrientation,
                                                      const pz::Vec3<double>& offset, pz::Vec3<double>& pos, pz::Quat<double>& q,
                                                      bool offsetIsHeight) const
{
    const pz::Vec2<double> lonLat = XYZUnitVecToLonLatDeg(target, false);
    Cartographic place;
    place.longitude = lonLat.x;
    place.latitude = lonLat.y;
    place.altitude = (target.Length() - 1.0) * m_volumetricMeanRadiusEarthM;
    Spherical slant;
    slant.longitude = offset.x;
    slant.latitude = offset.y;
    slant.radius = offset.z;
    // A height above the target becomes the distance along the pitched view line.
    if (offsetIsHeight && offset.y >= 0.0 && offset.y < 90.0)
        slant.radius = offset.z / std::sin((90.0 - offset.y) * kNodeDegToRad);
    GeneratePositionAndOrientationRelativeToCenteredTarget(place, targetOrientation, slant, pos, q);
    return true;
}

// ---- motion history ----

void Camera::CameraHistoryAdd() { CameraHistoryAdd(GetTime()); }

// Samples the stored members, so it has to run after SceneNode has taken the new pose. The caller
// passes its own time so that the sample and the motion stamps carry the same moment.
void Camera::CameraHistoryAdd(uint64 now)
{
    _CameraHistoryNode sample;
    sample.position = m_vPosition;
    sample.orientation = m_qOrientation;
    sample.timeMsec = now;
    m_cameraHistory.push_back(sample);
    CameraHistoryDropOlderThanWindow(now);
    if (m_traceStats.active)
        CameraTraceUpdate(now);
}

// Removes all samples that have left the time window, which may be none or several, not just the
// first one.
void Camera::CameraHistoryDropFront() { CameraHistoryDropOlderThanWindow(GetTime()); }

void Camera::CameraHistoryDropOlderThanWindow(uint64 now)
{
    auto young = m_cameraHistory.begin();
    // Relies on samples being in time order and stops at the first young one. A sample exactly as
    // old as the window is dropped. The subtraction is unsigned, so a sample stamped later than
    // now wraps to a huge age and is dropped too.
    while (young != m_cameraHistory.end() && !(now - young->timeMsec < m_historySizeMsec))
        ++young;
    m_cameraHistory.erase(m_cameraHistory.begin(), young);
}

// ---- per-frame step ----

bool Camera::GetNextFramePositionAndOrientation(C3DCameraView*, pz::Vec3<double>& pos, pz::Quat<double>& q)
{
    const ICameraView::flightType efltStat = m_flightStatus;
    switch (efltStat) {
    case ICameraView::eGlobeFly:
        return GlobeFlyStep3(-1.0, pos, q);
    case ICameraView::eLinearFly:
        return LinearFlyStep3(-1.0, pos, q);
    case ICameraView::eTracking:
        // Tracking and the wait for a moving target get no access to pos and q, and false tells
        // the caller that no pose was delivered through them.
        TrackingStep(false);
        return false;
    case ICameraView::eFlyToMovingTarget:
        GlobeFlyToMovingTargetDelayUntilValidPosition();
        return false;
    case ICameraView::eIdle:
        // Idle returns true with pos and q untouched, so they keep whatever the caller put in.
        return true;
    default:
        break;
    }
    pz::System::Assert(false, "efltStat == ICameraView::flightType::eIdle", PZ_FUNC_NAME, kCameraSrc, 3388);
    return true;
}

bool Camera::IsTrackingMode(bool includeMovingTargetFlight) const
{
    // Tests the status as a bit mask, whereas the per-frame switch compares the whole value.
    if (m_flightStatus & ICameraView::eTracking)
        return true;
    // A flight to a moving object already follows it.
    return includeMovingTargetFlight && IsFlyToTrackedMovingObject();
}
