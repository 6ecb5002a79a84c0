#include <Engine/ApiImpl/MapSceneObjectImpl.h>

#include <Engine/ApiImpl/MapSceneConfigurationImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Icon/BitmapImpl.h>
#include <Icon/IconImpl.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/EasingFunctions.h>
#include <Sphere/IGraphicObject.h>
#include <Sphere/MainController.h>
#include <Sphere/ObjMeshFile.h>

#include <Platform/IO/MemStream.h>
#include <Platform/Utils/System.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace qorImpl {

namespace {

using Tracker = CPositionTrackerSceneObject;

constexpr double kDegToRad = 0.017453292519943295;
// Below this cosine of the pitch the camera looks along the ground: a height no longer fixes a
// distance.
constexpr double kLevelCos = 1e-9;
// The steady turn of the auto rotation, degrees per millisecond.
constexpr double kAutoRotationDegPerMs = 0.001 * 30;

int Index(ICamera::trackingEasingType type) { return int(type) - ICamera::TrackingEasingHeading; }
bool IsSingle(ICamera::trackingEasingType type)
{
    return type >= ICamera::TrackingEasingHeading && type <= ICamera::TrackingEasingHeight;
}

// Headings go to the setter, which refuses negative values, within [0, 360): an easing across
// north and the demo's random targets run below 0.
double WrapHeading(double h)
{
    double w = std::fmod(h, 360.0);
    if (w < 0)
        w += 360.0;
    return w >= 360.0 ? 0.0 : w;
}

// The auto rotation's heading at now: a steady turn from the heading easing's start.
double RotationHeading(const Tracker::TRecord& r, uint64 now)
{
    return WrapHeading(r.easingStart[Tracker::eHeading] +
                       double(uint64(now - r.easingStartTime[Tracker::eHeading])) * kAutoRotationDegPerMs);
}

bool Running(const Tracker::TRecord& r, int i, uint64 now)
{
    return double(uint64(now - r.easingStartTime[i])) < r.easingDuration[i];
}

// A time in ms truncated to an easing duration; beyond the int range it is the longest one,
// not a wrapped or negative (default) duration.
int ToDurationMs(double ms)
{
    if (!(ms >= 0))
        return 0;
    return ms < double(std::numeric_limits<int>::max()) ? int(ms) : std::numeric_limits<int>::max();
}

// Ground distance and height of one value set from its pitch and distance.
void FromDistance(Tracker::TValues& v)
{
    const double p = v[Tracker::ePitch] * kDegToRad;
    v[Tracker::eGroundDistance] = v[Tracker::eDistance] * std::sin(p);
    v[Tracker::eHeight] = v[Tracker::eDistance] * std::cos(p);
}

// Distance and ground distance from the height and pitch; a level camera keeps its distance.
void FromHeight(Tracker::TValues& v)
{
    const double c = std::cos(v[Tracker::ePitch] * kDegToRad);
    if (c > kLevelCos)
        v[Tracker::eDistance] = v[Tracker::eHeight] / c;
    v[Tracker::eGroundDistance] = v[Tracker::eDistance] * std::sin(v[Tracker::ePitch] * kDegToRad);
}

} // namespace

Tracker::TRecord* CPositionTrackerSceneObject::StartTrackingCamera(int id)
{
    auto it = m_trackedCameras.find(id);
    if (it != m_trackedCameras.end())
        return it->second.get();
    pz::shared_ptr<TRecord> r = pz::make_shared<TRecord>();
    if (!r)
        return nullptr;
    const auto added = m_trackedCameras.insert({id, r});
    return added.second ? r.get() : nullptr;
}

Tracker::TRecord* CPositionTrackerSceneObject::GetRecord(int id) const
{
    const auto it = m_trackedCameras.find(id);
    return it == m_trackedCameras.end() ? nullptr : it->second.get();
}

bool CPositionTrackerSceneObject::IsEasing(int id, TEasing type) const
{
    const TRecord* r = GetRecord(id);
    if (!r)
        return false;
    const uint64 now = CameraUtils::GetTime();
    if (IsSingle(type))
        return Running(*r, Index(type), now);
    if (type != ICamera::TrackingEasingAny && type != ICamera::TrackingEasingAll)
        return false;
    int running = 0;
    for (int i = 0; i < eValueCount; ++i)
        running += Running(*r, i, now) ? 1 : 0;
    return type == ICamera::TrackingEasingAny ? running > 0 : running == eValueCount;
}

bool CPositionTrackerSceneObject::StartEasing(int id, int durationMs, TEasing type)
{
    TRecord* r = GetRecord(id);
    if (!r || !IsSingle(type))
        return false;
    const uint64 now = CameraUtils::GetTime();
    const int i = Index(type);
    r->easingDuration[i] = durationMs < 0 ? kDefaultEasingMs : durationMs;
    r->easingStartTime[i] = now;
    r->easingStart[i] = r->current[i];
    auto stop = [&](int j) { r->easingStartTime[j] = 0; };
    switch (i) {
    case ePitch:
        stop(eGroundDistance);
        stop(eHeight);
        if (r->fixedHeight)
            stop(eDistance);
        break;
    case eDistance:
        stop(eGroundDistance);
        stop(eHeight);
        if (r->fixedHeight)
            stop(ePitch);
        break;
    case eGroundDistance:
        stop(ePitch);
        stop(eDistance);
        break;
    case eHeight:
        stop(eDistance);
        if (!(r->fixedHeight && Running(*r, eGroundDistance, now)))
            stop(ePitch);
        break;
    default:
        break;
    }
    return true;
}

double CPositionTrackerSceneObject::GetCurrentEasedFraction(int id, TEasing type)
{
    const TRecord* r = GetRecord(id);
    if (!r)
        return 1.0;
    double t = 1.0;
    if (IsSingle(type) && r->easingDuration[Index(type)] > 0) {
        const int i = Index(type);
        t = double(uint64(CameraUtils::GetTime() - r->easingStartTime[i])) / r->easingDuration[i];
        t = std::min(1.0, std::max(0.0, t));
    }
    if (std::isnan(t))
        t = 1.0;
    const int curve = r->autoZoomEasing >= 0 && r->autoZoomEasing < 31 ? r->autoZoomEasing : 0;
    return EasingFunctions::tweenEasingFunction(t, ICameraView::easingType(curve));
}

bool CPositionTrackerSceneObject::StopEasing(int id, TEasing type)
{
    TRecord* r = GetRecord(id);
    if (!r)
        return false;
    if (type == ICamera::TrackingEasingAll) {
        for (uint64& t : r->easingStartTime)
            t = 0;
        return true;
    }
    if (!IsSingle(type))
        return false;
    r->easingStartTime[Index(type)] = 0;
    return true;
}

bool CPositionTrackerSceneObject::GetAutoZoomDistanceMetersToTurn(int id, double& metres) const
{
    const TRecord* r = GetRecord(id);
    if (!r)
        return false;
    metres = r->distanceToTurn;
    return metres > 0;
}

bool CPositionTrackerSceneObject::SetAutoZoomDistanceMetersToTurn(int id, double metres)
{
    TRecord* r = GetRecord(id);
    if (!r || !(metres > 0))
        return false;
    r->distanceToTurn = metres;
    return true;
}

bool CPositionTrackerSceneObject::GetAutoZoomTimeToTurnMSec(int id, double& ms) const
{
    const TRecord* r = GetRecord(id);
    if (!r)
        return false;
    ms = r->timeToTurn;
    return ms > 0;
}

bool CPositionTrackerSceneObject::SetAutoTrackZoomActive(int id, bool active, bool)
{
    TRecord* r = GetRecord(id);
    if (!r)
        return false;
    r->autoZoom = active;
    if (active && r->turnState == 2)
        r->turnPassed = true;
    return true;
}

bool CPositionTrackerSceneObject::SetAutoTrackRotationActive(int id, bool active, int durationMs)
{
    TRecord* r = GetRecord(id);
    if (!r)
        return false;
    r->autoRotation = active;
    if (active) {
        r->easingStart[eHeading] = r->current[eHeading];
        r->easingStartTime[eHeading] = CameraUtils::GetTime();
    } else if (durationMs > 0) {
        StartEasing(id, durationMs, ICamera::TrackingEasingHeading);
    }
    return true;
}

bool CPositionTrackerSceneObject::isWithinTurnRange(unsigned long passedTime, double distance, double speed,
                                                    double timeToTurn, double distanceToTurn, double& timeMs,
                                                    bool hysteresis) const
{
    timeMs = 0;
    if (distance < 0 || speed <= 0)
        return false;
    timeMs = distance / speed * 1000;
    if (timeToTurn > 0) {
        if (timeMs <= timeToTurn)
            return true;
        const uint64 now = CameraUtils::GetTime();
        return hysteresis && passedTime != 0 && double(uint64(now - passedTime)) * 1.5 > timeMs;
    }
    return distance <= distanceToTurn;
}

template <class F> bool CPositionTrackerSceneObject::ForTargets(TRecord& r, TValueType type, F write)
{
    switch (type) {
    case ICamera::eTrackingValueCurrent: write(r.current); return true;
    case ICamera::eTrackingValueUserAdjusted:
        write(r.current);
        write(r.manual);
        return true;
    case ICamera::eTrackingValueManualTarget: write(r.manual); return true;
    case ICamera::eTrackingValueTurnTarget: write(r.turn); return true;
    case ICamera::eTrackingValueFollowTarget: write(r.follow); return true;
    default: return false;
    }
}

bool CPositionTrackerSceneObject::SetTrackingHeadingAngle(int id, double value, TValueType type)
{
    TRecord* r = GetRecord(id);
    if (!r || !(value >= 0))
        return false;
    if (!ForTargets(*r, type, [&](TValues& v) { v[eHeading] = value; }))
        return false;
    if (type == ICamera::eTrackingValueUserAdjusted) {
        StopEasing(id, ICamera::TrackingEasingAll);
        SetAutoTrackZoomActive(id, false, false);
    }
    return true;
}

bool CPositionTrackerSceneObject::SetTrackingPitchAngle(int id, double value, TValueType type)
{
    TRecord* r = GetRecord(id);
    if (!r || !(value >= 0 && value <= 90))
        return false;
    const bool fixed = r->fixedHeight;
    return ForTargets(*r, type, [&](TValues& v) {
        v[ePitch] = value;
        if (fixed)
            FromHeight(v);
        else
            FromDistance(v);
    });
}

bool CPositionTrackerSceneObject::SetTrackingDistance(int id, double metres, TValueType type)
{
    TRecord* r = GetRecord(id);
    if (!r || !(metres >= 0))
        return false;
    return ForTargets(*r, type, [&](TValues& v) {
        v[eDistance] = metres;
        FromDistance(v);
    });
}

bool CPositionTrackerSceneObject::SetTrackingVerticalHeight(int id, double metres, TValueType type)
{
    TRecord* r = GetRecord(id);
    if (!r || !(metres >= 0))
        return false;
    return ForTargets(*r, type, [&](TValues& v) {
        v[eHeight] = metres;
        FromHeight(v);
    });
}

bool CPositionTrackerSceneObject::IsTrackingModeDemo(int id) const
{
    const TRecord* r = GetRecord(id);
    return r && (r->demo[0] || r->demo[1] || r->demo[2]);
}

bool CPositionTrackerSceneObject::GetSpeedBasedHeight(double speed, const pz::Vec4<double>& bands,
                                                      const pz::Vec4<double>& heights, double& height,
                                                      double&) const
{
    double kmh = speed * 3600 * 0.001;
    if (!(kmh >= 0))
        kmh = 0;
    double h = heights.w;
    if (bands.x <= kmh && kmh < bands.y)
        h = heights.x;
    else if (bands.y <= kmh && kmh < bands.z)
        h = heights.y;
    else if (bands.z <= kmh && kmh < bands.w)
        h = heights.z;
    const bool same = std::fabs(height - h) <= 0.1;
    height = h;
    return same;
}

void CPositionTrackerSceneObject::UpdateFollowDistanceAngles(int id, double d, double s)
{
    TRecord* r = GetRecord(id);
    if (!r || !r->trackingActive)
        return;
    const uint64 now = CameraUtils::GetTime();
    const bool demo = IsTrackingModeDemo(id);
    if (demo && (now / 1000) % 3 == 0) {
        r->autoZoom = false;
        r->autoRotation = false;
        if (r->demo[0] && !IsEasing(id, ICamera::TrackingEasingHeading))
            SetTrackingHeadingAngle(id, WrapHeading(double(std::rand() % 360 - 180)),
                                    ICamera::eTrackingValueFollowTarget);
        if (r->demo[1] && !IsEasing(id, ICamera::TrackingEasingPitch))
            SetTrackingPitchAngle(id, double(std::rand() % 60), ICamera::eTrackingValueFollowTarget);
        if (r->demo[2] && !IsEasing(id, ICamera::TrackingEasingDistance))
            SetTrackingDistance(id, double(std::rand() % 900 + 100), ICamera::eTrackingValueFollowTarget);
    }
    double unused = 0;
    auto speedHeight = [&]() { GetSpeedBasedHeight(s, r->speedBands, r->speedHeights, r->follow[eHeight], unused); };
    auto pitchEasing = [&]() { return IsEasing(id, ICamera::TrackingEasingPitch); };
    enum Next { kSteady, kPitch, kPitchTarget, kTail } next = kSteady;
    double t = 0;
    bool turnZoom = r->autoZoom && !r->autoZoomFixedAngle;
    if (turnZoom) {
        if (r->turnState == 2 && !r->turnPassed) {
            if (d > r->lastDistanceToTurn) {
                r->turnPassedTime = now;
                r->turnPassed = true;
            }
        } else if (r->turnState == 2) {
            if (double(uint64(now - r->turnPassedTime)) > 2000 && d / s * 1000 > r->timeToTurn + 5000) {
                StartEasing(id, -1, ICamera::TrackingEasingPitch);
                r->turnState = 3;
                r->turnPassed = false;
            }
        } else if (r->turnState == 3 && !pitchEasing()) {
            r->turnState = 0;
        }
        if (m_mapRotationMode == qor::EFollowPositionMapRotationFixed || d < 0) {
            turnZoom = false;
        } else if (s <= 0) {
            r->lastDistanceToTurn = d;
            next = kSteady;
        } else {
            if (isWithinTurnRange((unsigned long)r->turnPassedTime, d, s, r->timeToTurn, r->distanceToTurn, t, false) &&
                (r->turnState != 2 || r->turnPassed)) {
                StartEasing(id, ToDurationMs(t), ICamera::TrackingEasingPitch);
                r->turnState = 2;
                r->turnPassed = false;
                r->follow[eHeight] = std::max(r->speedHeights.y, r->follow[eHeight]);
                StartEasing(id, -1, ICamera::TrackingEasingHeight);
            }
            r->lastDistanceToTurn = d;
            next = isWithinTurnRange((unsigned long)r->turnPassedTime, d, s, r->timeToTurn, r->distanceToTurn, t, true)
                       ? kPitch
                       : kSteady;
        }
    }
    if (!turnZoom) {
        r->lastDistanceToTurn = d;
        if (d < 0 || s <= 0 ||
            !isWithinTurnRange((unsigned long)r->turnPassedTime, d, s, r->timeToTurn, r->distanceToTurn, t, true)) {
            next = kSteady;
        } else if (!r->autoZoomFixedAngle) {
            next = kPitch;
        } else {
            speedHeight();
            next = kTail;
        }
    }
    if (next == kSteady) {
        if (r->autoZoom || r->autoZoomFixedAngle) {
            speedHeight();
            next = pitchEasing() || r->autoZoomFixedAngle ? kTail : kPitchTarget;
        } else {
            next = kPitch;
        }
    }
    if (next == kPitch)
        next = pitchEasing() ? kTail : kPitchTarget;
    const double pitchTarget = r->autoZoom || demo ? r->follow[ePitch] : r->manual[ePitch];
    if (next == kPitchTarget && r->turnState != 2 && std::fabs(r->current[ePitch] - pitchTarget) > 0.1)
        StartEasing(id, -1, ICamera::TrackingEasingPitch);
    Tail(id, *r, demo, pitchTarget);
}

void CPositionTrackerSceneObject::Tail(int id, TRecord& r, bool demo, double pitchTarget)
{
    const uint64 now = CameraUtils::GetTime();
    auto easing = [&](TEasing type) { return IsEasing(id, type); };
    const bool shaping = easing(ICamera::TrackingEasingPitch) || easing(ICamera::TrackingEasingDistance) ||
                         easing(ICamera::TrackingEasingHeight);
    // a, b: distance and height toward their targets once nothing else shapes the placement.
    if (!shaping && !r.autoZoom && !r.autoZoomFixedAngle) {
        const double target = demo ? r.follow[eDistance] : r.manual[eDistance];
        if (std::fabs(r.current[eDistance] - target) > 1.1)
            StartEasing(id, -1, ICamera::TrackingEasingDistance);
    }
    if (!shaping && (r.autoZoom || r.autoZoomFixedAngle) && std::fabs(r.current[eHeight] - r.follow[eHeight]) > 0.1 &&
        !r.turnPassed)
        StartEasing(id, -1, ICamera::TrackingEasingHeight);
    // c: the heading toward its target.
    const double headingTarget = r.autoZoom || demo ? r.follow[eHeading] : r.manual[eHeading];
    const bool rotating = r.autoRotation && !demo;
    // Compared as angles: wrapped headings just below 360 are close to a target of 0.
    if (!easing(ICamera::TrackingEasingHeading) &&
        std::fabs(CameraUtils::GetShortestTurnRotationAngle180(r.current[eHeading], headingTarget)) > 0.1) {
        // The rotation turns from the heading easing's start; restarting from the heading of the
        // last update would drop the turn since then and slow the rotation below its rate.
        const double turned = rotating ? RotationHeading(r, now) : r.current[eHeading];
        StartEasing(id, -1, ICamera::TrackingEasingHeading);
        r.easingStart[eHeading] = turned;
    }
    // d: pitch.
    if (easing(ICamera::TrackingEasingPitch)) {
        const double f = GetCurrentEasedFraction(id, ICamera::TrackingEasingPitch);
        const double start = r.easingStart[ePitch];
        const bool turning = r.turnState == 2;
        if (!turning || r.autoZoom) {
            const double target = turning ? r.turn[ePitch] : pitchTarget;
            SetTrackingPitchAngle(id, start + f * (target - start), ICamera::eTrackingValueCurrent);
            r.manual[eDistance] = r.current[eDistance];
        }
    }
    // e: heading, a steady turn or eased along the shorter way.
    if (rotating) {
        SetTrackingHeadingAngle(id, RotationHeading(r, now), ICamera::eTrackingValueCurrent);
    } else if (easing(ICamera::TrackingEasingHeading)) {
        const double f = GetCurrentEasedFraction(id, ICamera::TrackingEasingHeading);
        const double start = r.easingStart[eHeading];
        SetTrackingHeadingAngle(id, WrapHeading(start + CameraUtils::GetShortestTurnRotationAngle180(start, headingTarget) * f),
                                ICamera::eTrackingValueCurrent);
    }
    // f, g: height and distance.
    if (easing(ICamera::TrackingEasingHeight)) {
        const double f = GetCurrentEasedFraction(id, ICamera::TrackingEasingHeight);
        const double target =
            !r.autoZoom && !demo && !r.autoZoomFixedAngle ? r.manual[eHeight] : r.follow[eHeight];
        const double start = r.easingStart[eHeight];
        SetTrackingVerticalHeight(id, start - (start - target) * f, ICamera::eTrackingValueCurrent);
    }
    if (easing(ICamera::TrackingEasingDistance)) {
        const double f = GetCurrentEasedFraction(id, ICamera::TrackingEasingDistance);
        const double target = !r.autoZoom && !demo ? r.manual[eDistance] : r.follow[eDistance];
        const double start = r.easingStart[eDistance];
        SetTrackingDistance(id, start - (start - target) * f, ICamera::eTrackingValueCurrent);
    }
    // h: redraw.
    if (m_notifyCamera)
        for (int k = 0; k <= 6; ++k)
            if (IsEasing(k, ICamera::TrackingEasingAny))
                m_notifyCamera(id);
}

} // namespace qorImpl

// ---- Set-up ----

namespace qorImpl {

namespace {

const char16_t kNavArrow[] = u"navarrow";
// The source the set-up's failures are recorded under.
const char kSetUpSource[] = "Src/Engine/Src/ApiImpl/MapSceneObjectImpl";

// The accuracy circle's mesh: a square of side 2 in the plane y = 0, facing up.
const char kQuadObj[] = "mtllib quad.mtl\r\n"
                        "v -1 0 1\r\n"
                        "v 1 0 1\r\n"
                        "v 1 0 -1\r\n"
                        "v -1 0 -1\r\n"
                        "vt 1 0\r\n"
                        "vt 0 0\r\n"
                        "vt 0 1\r\n"
                        "vt 1 1\r\n"
                        "vn 0 1 0\r\n"
                        "usemtl (null)\r\n"
                        "s off\r\n"
                        "f 1/1/1 2/2/1 3/3/1\r\n"
                        "f 4/4/1 1/1/1 3/3/1\r\n";

// The accuracy circle's picture: 256 x 256 at 32 bits, drawn over white of alpha 0 so that the
// icon's transparent parts blend to nothing.
constexpr int kCircleSide = 256;
constexpr uint32 kTransparentWhite = 0x00FFFFFFu;

// API code of a missing service, of a failed allocation or write.
constexpr int kNoResource = -14;
constexpr int kNotFound = -11;

const CScene* EngineScene(const qor::IScene& scene) { return dynamic_cast<const CScene*>(&scene); }

} // namespace

const pz::Vec4<double> CPositionTrackerSceneObject::kAccuracyCircleColor(0.2, 0.6, 1.0, 1.0);

int CMapSceneObject::InitInstance(const qor::IList<qor::SceneObjectData>&, const qor::IScene& scene,
                                  const char16_t* type)
{
    if (!m_pMainController)
        m_pMainController = SDK::GetSphereRender(true).first;
    if (!m_pMainController)
        return kNoResource;
    const CScene* engine = EngineScene(scene);
    if (!engine)
        return kNotFound;
    m_nSceneId = engine->GetId();
    unsigned long id = ~0ul;
    MainController::TObjectRecord made = m_pMainController->CreateObjectInScene(type, m_nSceneId, id);
    if (const int code = SDK::GetQorFromSphereError(made.second))
        return code;
    m_pObject = made.first;
    m_nObjectId = id;
    return 0;
}

CPositionTrackerSceneObject::TProduced CPositionTrackerSceneObject::Produce(
    const qor::IList<qor::SceneObjectData>& data, const qor::IScene& scene,
    std::shared_ptr<qor::sense::IDataSource> dataSource)
{
    std::shared_ptr<CPositionTrackerSceneObject> tracker = std::make_shared<CPositionTrackerSceneObject>();
    tracker->m_pSelf = tracker;
    const int code = tracker->InitInstance(data, scene, std::move(dataSource));
    return {code ? nullptr : tracker, code};
}

int CPositionTrackerSceneObject::FailSetUp(int code)
{
    PZ_SET_LAST_ERROR(pz::Exception::eResultCode, code, kSetUpSource, nullptr);
    m_pSelf.reset();
    return code;
}

void CPositionTrackerSceneObject::Release() { m_pSelf.reset(); }

int CPositionTrackerSceneObject::AccuracyCircleBmp(pz::BinMem& bmp)
{
    icon::CBitmapImpl bitmap;
    if (!bitmap.Create(kCircleSide, kCircleSide, pz::Offscreen::clrDepthRGBA, pz::Offscreen::ctBGR, 1))
        return kNoResource;
    uint32* pixels = reinterpret_cast<uint32*>(bitmap.GetImage());
    const std::size_t count = std::size_t(bitmap.GetStride() / 4) * std::size_t(kCircleSide);
    for (std::size_t i = 0; i < count; ++i)
        pixels[i] = kTransparentWhite;
    if (const int code = icon::IconImpl(kAccuracyCircleIcon).Render(static_cast<qor::IBitmap&>(bitmap)))
        return code;
    return bitmap.SaveBMP(bmp) ? 0 : kNoResource;
}

int CPositionTrackerSceneObject::InitInstance(const qor::IList<qor::SceneObjectData>& data, const qor::IScene& scene,
                                              std::shared_ptr<qor::sense::IDataSource> dataSource)
{
    // Keeps this tracker alive through the failure path, which lets go of its self-reference.
    const std::shared_ptr<CPositionTrackerSceneObject> hold = m_pSelf;
    m_pMainController = SDK::GetSphereRender(true).first;
    if (!m_pMainController)
        return FailSetUp(kNoResource);
    const CScene* engine = EngineScene(scene);
    if (!engine)
        return FailSetUp(kNotFound);
    m_nSceneId = engine->GetId();
    // The scene stays while its objects are made, whatever its owners do meanwhile.
    const MainController::TSceneRecord held = m_pMainController->GetScene(m_nSceneId);

    MainController::TObjectRecord circle =
        m_pMainController->CreateObjectInScene(kNavArrow, m_nSceneId, m_nAccuracyObjectId);
    if (const int code = SDK::GetQorFromSphereError(circle.second))
        return FailSetUp(code);
    m_pAccuracyObject = circle.first;
    pz::BinMem quad;
    quad.Write(kQuadObj, static_cast<unsigned long>(sizeof kQuadObj - 1));
    m_pMainController->AttachMeshToSceneObject<ObjMeshFile>(quad, m_pAccuracyObject.get());

    pz::BinMem bmp;
    if (const int code = AccuracyCircleBmp(bmp))
        return FailSetUp(code);
    m_pMainController->AddTextureToSceneObject(bmp, m_pAccuracyObject.get(), 0);
    if (auto* graphic = dynamic_cast<IGraphicObject*>(m_pAccuracyObject.get()))
        graphic->SetObjectAutomaticallyVisibleInAllViews(false);
    m_pAccuracyObject->SetColor(kAccuracyCircleColor);

    if (const int code = CMapSceneObject::InitInstance(data, scene, kNavArrow))
        return FailSetUp(code);

    if (dataSource) {
        const int code = dataSource->addListener(qor::Listener<qor::sense::IDataSourceListener>(m_pSelf),
                                                 qor::sense::ImprovedPosition, qor::List<qor::Parameter>(), false);
        if (code)
            return FailSetUp(code);
    }
    m_pDataSource = dataSource;

    // The nodes outlive the tracker in the scene: their scales ask it only while it lives.
    const std::weak_ptr<CPositionTrackerSceneObject> self = m_pSelf;
    m_pObject->RegisterAutoScaleFunction(
        [self](const ICamera* camera, const IView* view, const pz::Vec3<double>& position) {
            const std::shared_ptr<CPositionTrackerSceneObject> tracker = self.lock();
            return tracker ? tracker->GetArrowAutoScale(camera, view, position) : 1.0;
        });
    m_pAccuracyObject->RegisterAutoScaleFunction(
        [self](const ICamera* camera, const IView* view, const pz::Vec3<double>& position) {
            const std::shared_ptr<CPositionTrackerSceneObject> tracker = self.lock();
            return tracker ? tracker->GetAccuracyCircleAutoScale(camera, view, position) : 1.0;
        });
    m_pObject->Hide(true);
    m_pAccuracyObject->Hide(true);

    m_mapRotationMode = qor::EFollowPositionMapRotationPositionHeading;
    m_dFixedHeading = 0.0;
    m_nFlags = static_cast<uint8>((m_nFlags & ~1u) | 2u);
    return 0;
}

void CPositionTrackerSceneObject::SetDataSource(std::shared_ptr<qor::sense::IDataSource> source)
{
    const qor::Listener<qor::sense::IDataSourceListener> self(m_pSelf);
    if (const std::shared_ptr<qor::sense::IDataSource> previous = m_pDataSource.lock())
        previous->removeListener(self);
    if (source) {
        source->addListener(self, qor::sense::ImprovedPosition, qor::List<qor::Parameter>(), false);
        if (m_mapRotationMode == qor::EFollowPositionMapRotationCompass)
            source->addListener(self, qor::sense::Compass, qor::List<qor::Parameter>(), false);
    }
    m_pDataSource = source;
    m_dPositionAccuracy = 0.0;
    if (m_pObject)
        m_pObject->Hide(true);
    if (m_pAccuracyObject)
        m_pAccuracyObject->Hide(true);
}

void SetPositionTrackerSceneObjectDataSource(qor::MapSceneObject& object, std::shared_ptr<qor::sense::IDataSource> source)
{
    CMapSceneObject* impl = static_cast<CMapSceneObject*>(object.get());
    if (!impl || impl->GetType() != eSceneObjectPositionTracker)
        return;
    static_cast<CPositionTrackerSceneObject*>(impl)->SetDataSource(source);
}

} // namespace qorImpl
