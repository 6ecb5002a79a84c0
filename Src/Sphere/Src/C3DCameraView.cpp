/*
 * Turns the pose of a shared camera, a view size and a focus point into a view frustum, projection
 * matrices and conversions between pixels and space. SetViewSizes shapes the frustum angles around
 * the focus; ComputeCamera then adds the depth range and the camera's pose and builds the matrices
 * that TransformToScreen reads. GetRay goes the other way, from the frustum tangents and the
 * camera's current pose, so the two directions agree only if ComputeCamera has run since the
 * camera last moved. Views are counted on the camera, and the last one to leave ends its flight.
 */
#include <Sphere/C3DCameraView.h>

#include <Sphere/CCamera.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/ICameraMovementEventCompletedCallback.h>
#include <Sphere/IView.h>
#include <Sphere/IViewListener.h>

#include <Platform/Math/Geometry3D.h>

#include <cmath>

namespace {
namespace cv {

const double kRadToDeg = 57.29577951308232;
const double kDegToRad = 0.017453292519943295;
// Below this altitude (radii, about 9 km) the near plane comes closer, so that terrain right under
// the camera is not cut away.
const double kLowAltitude = 0.0014;

// A zero-length vector has no direction, so the angle is given as 0 instead of dividing by zero.
double AngleDeg(const pz::Vec3<double>& a, const pz::Vec3<double>& b)
{
    const double len = a.Length() * b.Length();
    if (len == 0)
        return 0;
    double c = a.DotProduct(b) / len;
    // Rounding can push the cosine of parallel vectors slightly past 1, for which acos returns
    // NaN.
    c = c < -1 ? -1 : (c > 1 ? 1 : c);
    return std::acos(c) * kRadToDeg;
}

pz::Mat4<float> ToFloat(const pz::Mat4<double>& m)
{
    pz::Mat4<float> r;
    for (int i = 0; i < 16; ++i)
        r.m[i] = float(m.m[i]);
    return r;
}

} // namespace cv
} // namespace

// Incremented before use, so the first view gets id 1.
int C3DCameraView::m_uniqueCameraCounter = 0;

C3DCameraView::C3DCameraView(pz::shared_ptr<Camera> camera)
    : m_viewId(++m_uniqueCameraCounter), m_camera(camera), m_2DScreenPos(0.5, 0.5), m_2DScreenPosRemembered(0.5, 0.5)
{
    m_lastZoomTranslationTmsec = CameraUtils::GetTime();
    // A new view starts at rest, whatever the camera was doing for another view. The camera flight
    // that this stops hears that it was cancelled, once the view is at rest: nobody else would.
    ICameraMovementEventCompletedCallback* stopped = nullptr;
    if (m_camera) {
        // Paired with the decrement in LeaveCamera, which uses the count to tell whether the last
        // view is going.
        ++m_camera->m_cameraViews;
        stopped = m_camera->m_flightCallback;
        // Taken off the camera before onCanceled runs below, so a new flight started from inside
        // that callback keeps its own callback.
        m_camera->m_flightCallback = nullptr;
        m_camera->SetFlightStatus(eIdle);
    }
    FlyToStop(false, true, false);
    if (stopped)
        stopped->onCanceled();
}

C3DCameraView::~C3DCameraView()
{
    // Runs before the frustum is deleted, because it may call callbacks that still use this view.
    LeaveCamera();
    pzDelete(m_frustum);
}

void C3DCameraView::SetCamera(const pz::shared_ptr<Camera>& camera)
{
    if (camera == m_camera)
        return;
    // The new camera is counted before the old one is left: callbacks run in LeaveCamera, and one
    // that drops another view of the new camera must not bring its count to zero.
    if (camera)
        ++camera->m_cameraViews;
    LeaveCamera();
    m_camera = camera;
}

// Undoes one count on the camera but leaves m_camera set, so it must run once per counted camera:
// the caller either replaces the pointer next or is the destructor.
void C3DCameraView::LeaveCamera()
{
    // Held for the calls: a callback may drop the last other holder of the camera.
    const pz::shared_ptr<Camera> camera = m_camera;
    // The camera may outlive this view: a flight still stepping through this view's fly
    // function ends with it, so that no other view of the camera calls into a dead one.
    if (camera && camera->m_flyFunction && camera->m_flyFunction == m_boundFlyFunction.lock()) {
        camera->m_flyFunction.reset();
        if (camera->GetFlightStatus() == eFlyToDestination)
            camera->SetFlightStatus(eIdle);
    }
    // Nobody else can tell the callback of this view's animation: it ends cancelled.
    ICameraMovementEventCompletedCallback* own = m_movementCallback;
    // Cleared before the call below, so that a callback that comes back into this view is not told
    // twice.
    m_movementCallback = nullptr;
    // The camera's own flight is stepped by its views only: the last one to go ends it.
    ICameraMovementEventCompletedCallback* flight = nullptr;
    bool reachedEnd = false;
    // With two views on a camera, the first to leave takes the count from 2 to 1 and the flight
    // goes on; the second takes it to 0 and ends it.
    if (camera && --camera->m_cameraViews <= 0) {
        camera->m_cameraViews = 0;
        flight = camera->m_flightCallback;
        camera->m_flightCallback = nullptr;
        reachedEnd = camera->m_flightReachedEnd;
        camera->m_flightReachedEnd = false;
        // Told its end below, the camera's flight is over: a view that shows the camera again
        // must not resume it.
        const int status = camera->GetFlightStatus();
        // Bit 0x8 is masked off before the comparison with eGlobeFly, so that bit makes no
        // difference to whether the flight is ended.
        if (status == eLinearFly || (status & ~0x8) == eGlobeFly)
            camera->SetFlightStatus(eIdle);
    }
    // Told last, once this view is done with the camera.
    if (own && own != flight)
        own->onCanceled();
    // If both pointers name the same object it is told once, here: complete when the flight had
    // already reached its end, cancelled otherwise.
    if (flight && reachedEnd)
        flight->onComplete();
    else if (flight)
        flight->onCanceled();
}

// May be called again: an existing frustum is kept and only resized. Until the first call there is
// no frustum, and ComputeCamera returns false.
bool C3DCameraView::Init(int width, int height)
{
    if (!m_frustum) {
        m_frustum = new NCFrustumClip;
        if (!m_frustum)
            return false;
    }
    SetViewSizes(pz::Vec2<int>(width, height), false);
    return true;
}

bool C3DCameraView::SetViewSizes(const pz::Vec2<int>& size, bool)
{
    m_viewSizes = size;
    const int w = size.x, h = size.y;
    // Grows with the view size: 1280x720 gives (640 + 480) / 2 = 560 and so 512, while 1920x1080
    // gives 840 and so 1024.
    const int s = int((w / 2 + (2 * h) / 3) * 0.5);
    m_optimalTextureQuadSize = s <= 192 ? 128 : (s <= 383 ? 256 : (s <= 767 ? 512 : 1024));

    const pz::Vec2<double> focus = m_is2DScreenPosSet ? m_2DScreenPos : pz::Vec2<double>(0.5, 0.5);
    double t = 2 * std::tan(m_halfVerticalFovDeg * cv::kDegToRad);
    NCFrustumClip::TFrustumData data;
    data.top = std::atan(focus.y * t) * cv::kRadToDeg;
    data.bottom = std::atan((1 - focus.y) * t) * cv::kRadToDeg;
    // From here t is the horizontal extent, so top and bottom must be computed first. An empty
    // view counts as square.
    if (w > 0 && h > 0)
        t *= double(w) / double(h);
    data.right = std::atan((1 - focus.x) * t) * cv::kRadToDeg;
    data.left = std::atan(focus.x * t) * cv::kRadToDeg;
    if (m_frustum)
        m_frustum->Init(data);
    return true;
}

pz::Vec2<float> C3DCameraView::GetViewCenter() const
{
    return pz::Vec2<float>(float(m_viewSizes.x * 0.5), float(m_viewSizes.y * 0.5));
}

// This is the middle of the view, not the focus point, and it stays (0, 0) until
// m_intersectionReady is set.
pz::Vec2<float> C3DCameraView::GetScreenCenterPosPix() const
{
    return m_intersectionReady ? GetViewCenter() : pz::Vec2<float>(0, 0);
}

double C3DCameraView::GetViewAspect() const
{
    return m_viewSizes.y <= 0 ? 1.0 : double(m_viewSizes.x) / double(m_viewSizes.y);
}

pz::Vec2<double> C3DCameraView::GetViewAspects() const
{
    const double w = m_viewSizes.x, h = m_viewSizes.y;
    if (w <= 0 || h <= 0)
        return pz::Vec2<double>(1, 1);
    return pz::Vec2<double>(w / h, h / w);
}

// The aspect ratio scales the tangent, not the angle: a half angle of 30 degrees in a 2:1 view
// gives about 98.2 degrees, not 120. An empty view counts as square.
double C3DCameraView::ComputeHorizontalFovDeg() const
{
    const double w = m_viewSizes.x, h = m_viewSizes.y;
    const double ratio = (w <= 0 || h <= 0) ? 1.0 : w / h;
    return 2 * std::atan(std::tan(m_halfVerticalFovDeg * cv::kDegToRad) * ratio) * cv::kRadToDeg;
}

double C3DCameraView::ComputeVerticalFovDeg() const
{
    const double w = m_viewSizes.x, h = m_viewSizes.y;
    const double ratio = (w <= 0 || h <= 0) ? 1.0 : h / w;
    return 2 * std::atan(std::tan(m_halfVerticalFovDeg * cv::kDegToRad) * ratio) * cv::kRadToDeg;
}

pz::Vec2<double> C3DCameraView::GetViewFovs(pz::Vec2<int>& size) const
{
    size = m_viewSizes;
    return pz::Vec2<double>(ComputeHorizontalFovDeg(), 2 * m_halfVerticalFovDeg);
}

double C3DCameraView::GetSmallerFov() const
{
    double pixels = 0;
    return GetSmallerFov(pixels);
}

double C3DCameraView::GetSmallerFov(double& pixels) const
{
    const double w = m_viewSizes.x, h = m_viewSizes.y, v2 = 2 * m_halfVerticalFovDeg;
    if (w <= 0 || h <= 0) {
        pixels = w;
        return v2;
    }
    pixels = w < h ? w : h;
    return w / h > h / w ? v2 * (h / w) : v2 * (w / h);
}

// Until m_intersectionReady is set, pixels comes back as 0, so a caller must not divide by it
// unchecked.
double C3DCameraView::GetFovAngleDeg(double& pixels) const
{
    if (m_intersectionReady)
        return GetSmallerFov(pixels);
    pixels = 0;
    return 2 * m_halfVerticalFovDeg;
}

void C3DCameraView::GetFovTopLeftBottomRight(double& left, double& top, double& right, double& bottom) const
{
    NCFrustumClip::TFrustumData data;
    if (m_frustum)
        data = m_frustum->GetFrustumData();
    left = data.left;
    top = data.top;
    right = data.right;
    bottom = data.bottom;
}

// Distances are in sphere radii. Only the near plane moves, from about 640 m to about 6 m when the
// camera comes low; an altitude of exactly kLowAltitude still gets the larger one.
void C3DCameraView::ComputeNearFarDistances(double& nearDist, double& farDist, const double& altitude)
{
    nearDist = altitude < cv::kLowAltitude ? 1e-6 : 1e-4;
    farDist = 100;
}

// Picks the tighter depth range for drawing. Both low ranges keep far / near at 4000, which holds
// depth precision steady. At 5 km altitude and a collision offset of -500 m the range is 1e-5 to
// 0.04, roughly 64 m to 255 km; an offset of exactly -100 m still counts as close.
void C3DCameraView::ComputeDrawingNearFarDistances(double elevatedRadii, double collisionMeters, double frustumNear,
                                                   double frustumFar, double& nearDist, double& farDist)
{
    if (elevatedRadii < cv::kLowAltitude) {
        // Clear of every surface by more than 100 m (a collision offset below -100 m, "no collision"
        // included) the depth range widens; near or below a surface it stays close.
        nearDist = collisionMeters >= -100 ? 1e-6 : 1e-5;
        farDist = collisionMeters >= -100 ? 0.004 : 0.04;
    } else {
        nearDist = frustumNear;
        farDist = frustumFar;
    }
}

// Builds two projections with the same angles: m_perspective, in double with the full depth range,
// for computing positions, and m_drawingPerspective, in float with the drawing range. Without a
// frustum or camera nothing is changed.
bool C3DCameraView::SetProjectionMatrixAndFrustumDistances(bool force)
{
    if (!m_frustum || !m_camera)
        return false;
    double nearDist = 0, farDist = 0;
    ComputeNearFarDistances(nearDist, farDist, m_camera->GetAltitudeToFocusedObj());
    // The 100 here and in m_perspective below must match the far distance set by
    // ComputeNearFarDistances. If only that one changed, Init would run on each call and the
    // matrix would disagree with the frustum.
    if (force || m_frustum->GetFarDistance() != 100 || m_frustum->GetNearDistance() != nearDist) {
        m_frustum->SetNearDistance(nearDist);
        m_frustum->SetFarDistance(farDist);
        // Copied out, so that Init is not handed a reference into the frustum it is changing.
        const NCFrustumClip::TFrustumData data = m_frustum->GetFrustumData();
        m_frustum->Init(data);
    }
    const double c = GetCollisionMetersToNearestObjectFromCameraPosition();
    double e = GetElevatedAltitude();
    // An elevated altitude of 0 is taken as no value, and the height above the sphere's surface
    // stands in for it.
    if (e == 0)
        e = m_camera->GetAltitudeMetersToFocusedSphereSurface();
    double drawNear = 0, drawFar = 0;
    ComputeDrawingNearFarDistances(CameraUtils::metersToSphereRadii(e), c, nearDist, farDist, drawNear, drawFar);

    const NCFrustumClip::TFrustumData& a = m_frustum->GetFrustumData();
    m_perspective.SetAsymmetricPerspective(a.top, a.bottom, a.left, a.right, nearDist, 100, true);
    m_drawingPerspective.SetAsymmetricPerspective(float(a.top), float(a.bottom), float(a.left), float(a.right),
                                                  float(drawNear), float(drawFar), true);
    // The frustum gets the camera's pose here, so IsPointVisible answers for the pose at this
    // call, not for later moves.
    m_frustum->Update(m_camera->GetDirectionAxesd(), m_camera->GetPosition(), 1.0);
    return true;
}

// Has to run after the camera, the view size or the focus changes, before the matrices are used.
// When it returns false the matrices keep their previous values.
bool C3DCameraView::ComputeCamera()
{
    if (!SetProjectionMatrixAndFrustumDistances(false))
        return false;
    // R T(-position) with the axes as rows, then stored column by column.
    const pz::Vec3<double>* axes = m_camera->GetDirectionAxesd();
    pz::Mat4<double> view;
    view.Identity();
    for (int r = 0; r < 3; ++r) {
        view.m[4 * r] = axes[r].x;
        view.m[4 * r + 1] = axes[r].y;
        view.m[4 * r + 2] = axes[r].z;
    }
    const pz::Vec3<double>& p = m_camera->GetPosition();
    // Moves the camera to the origin before turning. With unit axes and the camera at (0, 0, 2),
    // the world origin lands at (0, 0, -2): in front, since the view looks along -axes[2].
    view.ApplyTranslation(pz::Vec4<double>(-p.x, -p.y, -p.z, 1), false);
    view.Transpose(m_modelView);
    // Column-order storage holds transposes, so projection * model-view is stored as MV^T P^T.
    m_mvp = m_modelView * m_perspective;
    return true;
}

pz::Mat4<float> C3DCameraView::GetModelView() const
{
    return cv::ToFloat(m_modelView);
}

pz::Mat4<float> C3DCameraView::GetPerspective() const
{
    return cv::ToFloat(m_perspective);
}

pz::Mat4<float> C3DCameraView::GetMVP() const
{
    return cv::ToFloat(m_mvp);
}

bool C3DCameraView::IsPointVisible(const pz::Vec3<double>& p) const
{
    return m_frustum && m_frustum->CheckPointIsInside(p);
}

// Uses the matrix from the last ComputeCamera. Pixel y grows downwards: in an 800x600 view,
// normalised (0.5, 0.5) becomes pixel (600, 150). The result is not limited to the view, and a
// point behind the camera still gives a mirrored pixel, so check inDepthRange before relying on
// it.
pz::Vec2<double> C3DCameraView::TransformToScreen(const pz::Vec3<double>& p, bool* inDepthRange) const
{
    // The matrix is stored column by column: element (r, c) at 4c + r.
    const double v[4] = {p.x, p.y, p.z, 1};
    double clip[4];
    for (int r = 0; r < 4; ++r)
        clip[r] = m_mvp.m[r] * v[0] + m_mvp.m[4 + r] * v[1] + m_mvp.m[8 + r] * v[2] + m_mvp.m[12 + r] * v[3];
    const double w = m_viewSizes.x, h = m_viewSizes.y;
    // The output is optional; null skips the test. A point in the camera's own plane divides by
    // zero, and the comparisons then give false.
    if (inDepthRange) {
        const double z = clip[2] / clip[3];
        *inDepthRange = z >= -1 && z <= 1;
    }
    return pz::Vec2<double>((clip[0] / clip[3] + 1) * 0.5 * w, (1 - clip[1] / clip[3]) * 0.5 * h);
}

pz::Vec2<float> C3DCameraView::TransformToScreen(const pz::Vec3<float>& p, bool* inDepthRange) const
{
    const pz::Vec2<double> s = TransformToScreen(pz::Vec3<double>(p.x, p.y, p.z), inDepthRange);
    return pz::Vec2<float>(float(s.x), float(s.y));
}

// Needs a camera, and reads its current pose rather than the stored matrices. depthPoint is
// written only for a positive depth; otherwise the caller's value stays.
void C3DCameraView::GetRay(const pz::Vec2<float>& pixel, pz::Vec3<double>& nearPoint, pz::Vec3<double>& farPoint,
                           double depth, pz::Vec3<double>& depthPoint) const
{
    const pz::Vec3<double>* axes = m_camera->GetDirectionAxesd();
    const pz::Vec3<double>& P = m_camera->GetPosition();
    const double n = m_frustum ? m_frustum->GetNearDistance() : 1e-4;
    const double f = m_frustum ? m_frustum->GetFarDistance() : 100;
    static const double kNoTangents[4] = {0, 0, 0, 0};
    const double* t = m_frustum ? m_frustum->GetTangents() : kNoTangents;
    const double tT = t[0], tB = t[1], tL = t[2], tR = t[3];
    const int w = m_viewSizes.x, h = m_viewSizes.y;
    double sx = 0.5, sy = 0.5;
    if (w > 0 && h > 0) {
        sx = double(pixel.x / float(w));
        sy = double(pixel.y / float(h));
    }
    // Runs from -tL at the left edge to tR at the right, and oy from tT at the top down to -tB, so
    // an off-centre focus is already accounted for.
    const double ox = w == 0 ? 0 : (tL + tR) * sx - tL;
    const double oy = h == 0 ? 0 : tT - sy * (tT + tB);
    // Not normalised: its component along the view axis is 1, so n and f are distances along it.
    const pz::Vec3<double> d = axes[0] * ox + axes[1] * oy - axes[2];
    nearPoint = P + d * n;
    farPoint = P + d * f;
    if (depth > 0)
        depthPoint = P + d * depth;
}

void C3DCameraView::GetRay(const pz::Vec2<float>& pixel, pz::Vec3<double>& nearPoint,
                           pz::Vec3<double>& farPoint) const
{
    pz::Vec3<double> unused;
    GetRay(pixel, nearPoint, farPoint, 0, unused);
}

pz::Vec3<double> C3DCameraView::TransformScreenToCartesian(const pz::Vec2<int>& pixel, const pz::Vec3<double>& centre,
                                                           double radius) const
{
    pz::Vec3<double> nearPoint, farPoint;
    // Half a pixel is added to aim through the pixel's middle instead of its corner.
    GetRay(pz::Vec2<float>(float(pixel.x + 0.5), float(pixel.y + 0.5)), nearPoint, farPoint);
    int count = 0;
    pz::Vec3<double> hits[2];
    if (pz::Geometry3D<double>::RaySphereIntersection(nearPoint, farPoint - nearPoint, centre, radius, count, hits))
        return hits[0];
    // A miss is reported only by this value, so callers have to compare against it before using
    // the point.
    return pz::Vec3<double>(-10, 0, 0);
}

void C3DCameraView::NotifyParent()
{
    if (m_parentView) {
        m_parentView->SetCullerUpdate();
        m_parentView->SetForceUpdateFlag();
    }
}

// Common path for setting the focus, given as fractions of the view and not clamped. The position
// and flag must be stored before SetViewSizes, which reads both. While the view is empty the focus
// is only stored, and the next SetViewSizes applies it.
void C3DCameraView::Apply2DScreenPos(const pz::Vec2<double>& position, bool stopAnimation, bool remember)
{
    if (stopAnimation)
        m_animateFocusChange = false;
    m_is2DScreenPosSet = true;
    m_2DScreenPos = position;
    if (remember)
        m_2DScreenPosRemembered = position;
    if (m_viewSizes.x >= 1 && m_viewSizes.y >= 1)
        SetViewSizes(m_viewSizes, false);
    NotifyParent();
}

bool C3DCameraView::Set2DScreenPos(const pz::Vec2<double>& position, bool animate)
{
    if (animate) {
        AnimateFocusChangeStart(position);
        return true;
    }
    Apply2DScreenPos(position, true, true);
    return true;
}

bool C3DCameraView::Get2DScreenPos(pz::Vec2<double>& position, pz::Vec2<int>& size) const
{
    size = m_viewSizes;
    if (!m_is2DScreenPosSet) {
        position = pz::Vec2<double>(0.5, 0.5);
        return false;
    }
    position = m_2DScreenPos;
    return true;
}

void C3DCameraView::Clear2DScreenPos()
{
    // Lowered before SetViewSizes runs, since this flag decides whether it uses the stored focus
    // or the centre.
    m_is2DScreenPosSet = false;
    m_2DScreenPos = pz::Vec2<double>(0.5, 0.5);
    if (m_viewSizes.x >= 1 && m_viewSizes.y >= 1)
        SetViewSizes(m_viewSizes, false);
}

// Leaves a running focus animation going, so its next step replaces this position.
void C3DCameraView::Set2DScreenPosHelper(const pz::Vec2<double>& position)
{
    Apply2DScreenPos(position, false, true);
}

// Puts the focus at the middle of the rectangle: in an 800x600 view, one spanning x 200 to 800 and
// y 0 to 600 gives (0.625, 0.5). An empty view is ignored, as the fractions would divide by zero.
void C3DCameraView::Set2DScreenRectangle(const pz::Envelope<int>& r)
{
    const int w = m_viewSizes.x, h = m_viewSizes.y;
    if (w == 0 || h == 0)
        return;
    m_is2DScreenRectangleSet = true;
    m_2DScreenRectangle = r;
    m_2DScreenPosRemembered = m_2DScreenPos;
    // In 64 bits: a caller's rectangle may span more than the int range. The halving still
    // truncates toward zero, so the centre is the same wherever int would not overflow.
    auto middle = [](int from, int to) { return double(int64(from) + (int64(to) - from) / 2); };
    const pz::Vec2<double> centre(middle(r.left, r.right) / w, middle(r.top, r.bottom) / h);
    // Not remembered, or the centre would overwrite the focus just saved for
    // Clear2DScreenRectangle.
    Apply2DScreenPos(centre, true, false);
}

void C3DCameraView::Clear2DScreenRectangle()
{
    m_is2DScreenRectangleSet = false;
    m_2DScreenRectangle = pz::Envelope<int>();
    // Returns to the saved focus, which from here on counts as explicitly set.
    Apply2DScreenPos(m_2DScreenPosRemembered, true, true);
}

// Without a rectangle the whole view is returned, and the false result tells the two cases apart.
bool C3DCameraView::Get2DScreenRectangle(pz::Envelope<int>& r, pz::Vec2<int>& size) const
{
    size = m_viewSizes;
    if (!m_is2DScreenRectangleSet) {
        r = pz::Envelope<int>(0, 0, m_viewSizes.x, m_viewSizes.y, false);
        return false;
    }
    r = m_2DScreenRectangle;
    return true;
}

// Only records the two ends; AnimateFocusChangeIntermediate does the moving. It needs a focus that
// was set earlier to start from, and otherwise returns false and drops the target.
bool C3DCameraView::AnimateFocusChangeStart(const pz::Vec2<double>& target)
{
    if (!m_is2DScreenPosSet)
        return false;
    m_animateFocusChange = true;
    m_focusChangeStart = m_2DScreenPos;
    m_focusChangeTarget = target;
    return true;
}

bool C3DCameraView::AnimateFocusChangeIntermediate(double t)
{
    if (!m_animateFocusChange)
        return false;
    // Linear between the ends: from 0.5 to 0.3, a t of 0.25 gives 0.45.
    m_2DScreenPos = m_focusChangeStart + (m_focusChangeTarget - m_focusChangeStart) * t;
    m_2DScreenPosRemembered = m_2DScreenPos;
    if (m_viewSizes.x > 0 && m_viewSizes.y > 0)
        SetViewSizes(m_viewSizes, false);
    NotifyParent();
    // Only a t of exactly 1 ends the animation. A last step of 0.999 leaves it running until
    // AnimateFocusChangeStop.
    if (t == 1)
        m_animateFocusChange = false;
    return true;
}

// With apply the focus jumps to the target; without it the focus stays where the last step put it.
bool C3DCameraView::AnimateFocusChangeStop(bool apply)
{
    if (!m_animateFocusChange)
        return false;
    m_animateFocusChange = false;
    if (apply) {
        m_2DScreenPos = m_focusChangeTarget;
        m_2DScreenPosRemembered = m_focusChangeTarget;
        SetViewSizes(m_viewSizes, false);
        NotifyParent();
    }
    return true;
}

// The corners date from the frustum's last update, while the pose is read from the camera now, so
// the two match only if the camera has not moved in between.
void C3DCameraView::CopyFrustumAndPose()
{
    if (m_frustum) {
        for (int i = 0; i < 8; ++i)
            m_oldFrustumPoints[i] = m_frustum->GetCorners()[i];
    }
    SaveDirPos();
}

// The snapshot is taken only when freezing; unfreezing leaves the saved corners and pose in place.
void C3DCameraView::Freeze(bool freeze)
{
    m_freeze = freeze;
    if (freeze)
        CopyFrustumAndPose();
}

void C3DCameraView::SaveFrustum()
{
    CopyFrustumAndPose();
}

void C3DCameraView::SaveDirPos()
{
    if (!m_camera)
        return;
    for (int i = 0; i < 3; ++i)
        m_oldDirections[i] = m_camera->GetDirectionAxesd()[i];
    m_oldPosition = m_camera->GetPosition();
}

double C3DCameraView::GetHeadingDeg(bool fullCircle) const
{
    pz::Vec3<double> zenith, pole, east, up, right;
    double heading = m_camera->GetCardinalVectors(zenith, pole, east, up, right);
    // Folds the upper half of the circle to negative values: 270 becomes -90, while 180 stays 180.
    if (!fullCircle && heading > 180)
        heading -= 360;
    return heading;
}

// Measured from straight down: 0 looks at the ground below, 90 at the horizon and 180 straight up.
double C3DCameraView::GetPitchDeg() const
{
    return 180 - cv::AngleDeg(m_camera->GetForwardVector(), m_camera->GetLocalZenithVector());
}

// The right vector's angle to the zenith gives the tilt, and the up vector's tells whether the
// camera is upside down. Level gives 90 - 90 = 0. For an upside-down camera with a of 120, 90 +
// 120 = 210 is folded to -150.
double C3DCameraView::GetRollDeg() const
{
    const pz::Vec3<double> zenith = m_camera->GetLocalZenithVector();
    const double a = cv::AngleDeg(m_camera->GetRightVector(), zenith);
    const double b = cv::AngleDeg(m_camera->GetUpVector(), zenith);
    if (b <= 90)
        return 90 - a;
    const double r = 90 + a;
    return r > 180 ? r - 360 : r;
}

// The list belongs to the camera, so views that share a camera share its observers, and SetCamera
// does not carry them over. Adding one that is already present does nothing.
void C3DCameraView::RegisterTouchTrackListener(ICameraTrackingObserver* o)
{
    if (!m_camera)
        return;
    pz::vector<ICameraTrackingObserver*>& observers = m_camera->GetTrackTouchControllers();
    for (ICameraTrackingObserver* present : observers) {
        if (present == o)
            return;
    }
    // A refused growth leaves the list as it was.
    observers.push_back(o);
}

void C3DCameraView::UnregisterTouchTrackListener(ICameraTrackingObserver* o)
{
    if (!m_camera)
        return;
    pz::vector<ICameraTrackingObserver*>& observers = m_camera->GetTrackTouchControllers();
    for (std::size_t i = 0; i < observers.size(); ++i) {
        if (observers[i] == o) {
            observers.erase(observers.begin() + i);
            // Stopping at the first match is enough, because registration keeps out duplicates.
            return;
        }
    }
}

ISceneNode* C3DCameraView::GetTrackingObject() const
{
    return m_camera ? m_camera->GetFocusObject() : nullptr;
}

// A listener on the parent view takes precedence over the node's own orientation, and (0, 0, 0, 1)
// is used when there is neither.
pz::Quat<double> C3DCameraView::GetTrackingModeOrientation(ISceneNode* node) const
{
    IViewListener* listener = m_parentView ? m_parentView->GetListener() : nullptr;
    if (listener)
        return listener->GetTrackingOrientation();
    return node ? node->GetOrientation() : pz::Quat<double>(0.0, 0.0, 0.0, 1.0);
}

bool C3DCameraView::IsContinuousMotion() const
{
    if (!m_camera)
        return false;
    const flightType status = m_camera->GetFlightStatus();
    // Piloted flight counts only while its speed is not zero.
    return m_camera->IsTrackingMode(false) || status == eOrbitDrive || (status == ePilotedFly && m_pilotedSpeed != 0);
}

// For a mask with several bits, one enabled bit is enough to give true.
bool C3DCameraView::IsTouchGestureEnabled(int gesture) const
{
    return (uint32(m_touchGesturesStates) & uint32(gesture)) != 0;
}

// Because 1 means the full set, bit 0 cannot be switched on its own. Other values are masks: with
// states 6, disabling 2 leaves 4. The cast through uint32 keeps a negative gesture from spreading
// its sign into the upper 32 bits.
void C3DCameraView::SetTouchGestureEnabledState(int gesture, bool enable)
{
    // 0 and 1 name the empty and the full set, the other way round when disabling.
    if (enable) {
        if (gesture == 0)
            m_touchGesturesStates = 0;
        else if (gesture == 1)
            m_touchGesturesStates = ~uint64(0);
        else
            m_touchGesturesStates |= uint64(uint32(gesture));
        return;
    }
    // Disabling the empty set enables everything, and disabling the full set clears everything.
    if (gesture == 0)
        m_touchGesturesStates = ~uint64(0);
    else if (gesture == 1)
        m_touchGesturesStates = 0;
    else
        m_touchGesturesStates &= ~uint64(uint32(gesture)) & 0xFFFFFFFFull;
}
