// The globe's zoom levels: the two altitude tables, the conversions between zoom levels and
// camera altitudes, the world/screen factors and the elevated altitude behind the map zoom level.
#include <Sphere/CSphere.h>

#include <Platform/Math/SaturatingCast.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/SphereViewState.h>

#include <algorithm>
#include <cmath>

namespace {

const double kMetersPerUnit = 6371000.0;
const int kDeepest18 = 17;
const int kDeepest21 = 20;
// A frame without terrain under the view, or its grid point off the globe, answers this x.
const double kMiss = -10.0;
// The floor of the elevated altitude: the camera's minimum altitude of 1e-5 radii.
const float kElevatedFloor = 63.71f;

// Absent levels read 0; the tables always hold every level once built.
double At(const CSphere::TAltitudeTable& table, int level)
{
    auto it = table.find(level);
    return it == table.end() ? 0.0 : it->second;
}

// Doubling in single precision from the deepest altitude up, as the stored values must be.
void Fill(CSphere::TAltitudeTable& table, int deepest, float altitude)
{
    for (int level = deepest; level >= 0; --level) {
        table[level] = altitude;
        altitude = altitude + altitude;
    }
}

// Where x falls among n falling altitudes; altitude(i) is the value of level i. One search for
// the maps and their flat mirrors, so that both give the same codes.
template <class Altitude>
int SearchDescending(int n, const Altitude& altitude, double x, int& a, int& b)
{
    if (n <= 0)
        return 0;
    int lo = 0, hi = n - 1, prev = -1;
    // Seven rounds cover every altitude of a table of up to 21 levels.
    for (int round = 0; round < 7; ++round) {
        const int mid = lo + ((hi - lo + 1) >> 1);
        if (mid == prev) {
            a = hi;
            b = lo;
            if (lo == 0 && x > altitude(0)) {
                a = 0;
                return 3;
            }
            if (lo == 0 && n == 1 && altitude(0) > x) {
                a = 0;
                return 4;
            }
            if (lo != 0 && lo == n - 1 && altitude(lo) > x) {
                a = lo;
                return 4;
            }
            if (x < altitude(hi) || altitude(lo) < x)
                return 0;
            return 2;
        }
        const double t = altitude(mid);
        if (t > x) {
            lo = mid;
        } else if (x > t) {
            hi = mid;
        } else if (x == t) {
            a = b = mid;
            return 1;
        } else {
            return 0; // NaN
        }
        prev = mid;
    }
    return 0;
}

} // namespace

bool CSphere::Init()
{
    ComputeCollisionSphere();
    ComputeReferenceAltitudes();
    return true;
}

void CSphere::ComputeReferenceAltitudes()
{
    Fill(m_altitudes18, kDeepest18, float(100.0f * m_referenceAltitudeFactor));
    Fill(m_altitudes21, kDeepest21, float(12.0f * m_referenceAltitudeFactor));
    // Read back from the maps, so that the mirrors hold what the maps hold, even a short map.
    const auto mirror = [](const TAltitudeTable& table, TAltitudeMirror& flat) {
        flat.count = std::min(int(table.size()), int(sizeof flat.altitude / sizeof flat.altitude[0]));
        for (int level = 0; level < flat.count; ++level)
            flat.altitude[level] = At(table, level);
    };
    mirror(m_altitudes18, m_mirror18);
    mirror(m_altitudes21, m_mirror21);
}

void CSphere::SetReferenceAltitudeFactor(float factor)
{
    // A NaN factor would turn every altitude of both tables into NaN.
    if (std::isnan(factor))
        return;
    m_referenceAltitudeFactor = factor;
    ComputeReferenceAltitudes();
}

float CSphere::GetReferenceAltitude(int level, bool table21) const
{
    const int deepest = table21 ? kDeepest21 : kDeepest18;
    return float(At(table21 ? m_altitudes21 : m_altitudes18, std::min(std::max(level, 0), deepest)));
}

int CSphere::BinarySearchRangeDescendedSort(const TAltitudeTable& table, double x, int& a, int& b) const
{
    return SearchDescending(int(table.size()), [&table](int level) { return At(table, level); }, x, a, b);
}

float CSphere::GetZoomLevelForAltitude(double meters, bool table21)
{
    const TAltitudeMirror& table = table21 ? m_mirror21 : m_mirror18;
    const auto altitude = [&table](int level) { return table.altitude[level]; };
    int a = 0, b = 0;
    switch (SearchDescending(table.count, altitude, meters, a, b)) {
    case 2: {
        const double t = (meters - altitude(b)) / (altitude(a) - altitude(b));
        return float(t) * (float(a) - float(b)) + float(b);
    }
    case 1:
        return float(b);
    case 4:
        return float(table21 ? kDeepest21 : kDeepest18);
    default:
        return 0.0f;
    }
}

double CSphere::GetAltitudeForZoomLevel(float zoomLevel, bool table21)
{
    const TAltitudeTable& table = table21 ? m_altitudes21 : m_altitudes18;
    const int deepest = table21 ? kDeepest21 : kDeepest18;
    // Truncated toward zero; NaN reads as level 0.
    const int i = pz::SaturateToInt32(double(zoomLevel));
    const float v = float(At(table, std::min(std::max(i, 0), deepest)));
    const float frac = zoomLevel - float(i);
    // At or past the deepest level there is nothing to interpolate towards; a huge or infinite
    // zoom would otherwise overflow i + 1 or multiply a zero step by an infinite fraction.
    if (!(frac > 0.0f) || i >= deepest)
        return v;
    const int j = std::max(i + 1, 0);
    return v + (float(At(table, j)) - v) * frac;
}

void CSphere::GetZoomLevelBoundaries(float& minimum, float& maximum, bool table21)
{
    minimum = 0.0f;
    maximum = float(table21 ? kDeepest21 : kDeepest18);
}

float CSphere::GetGroundHeightCovered(C3DCameraView* view) const
{
    const NCFrustumClip* frustum = view ? view->GetFrustum() : nullptr;
    if (!frustum)
        return 0.0f;
    const int z = m_mapZoomLevel;
    const float above = float(At(m_altitudes18, std::min(std::max(z, 0), kDeepest18)));
    const float below = float(At(m_altitudes18, std::min(std::max(z + 1, 0), kDeepest18)));
    const float halfway = 0.5f * (above + below);
    const double* tangents = frustum->GetTangents();
    return float(halfway * (tangents[0] + tangents[1]));
}

void CSphere::SetWorldToScreenFactor(C3DCameraView* view)
{
    if (!view || !view->GetFrustum())
        return;
    m_worldToScreenFactor = float(view->GetViewSizes().y) / GetGroundHeightCovered(view);
}

void CSphere::SetScreenToWorldFactor(C3DCameraView* view)
{
    if (!view || !view->GetFrustum())
        return;
    m_screenToWorldFactor = GetGroundHeightCovered(view) / float(view->GetViewSizes().y);
}

bool CSphere::GetWorldToScreenAndScreenToWorldFactors(float& worldToScreen, float& screenToWorld,
                                                      C3DCameraView* view)
{
    CSphereDataCameraSpecific* state = GetSphereDataCameraSpecific(view);
    if (!state)
        return false;
    worldToScreen = state->GetWorldToScreenFactor();
    screenToWorld = state->GetScreenToWorldFactor();
    return true;
}

int CSphere::GetCurrentZoomLevel(C3DCameraView* view)
{
    CSphereDataCameraSpecific* state = GetSphereDataCameraSpecific(view);
    return state ? state->GetMapZoomRange() : -1;
}

bool CSphere::HasElevation(C3DCameraView* view)
{
    CSphereDataCameraSpecific* state = GetSphereDataCameraSpecific(view);
    return state && state->Is3DMap();
}

void CSphere::SetZoomFromCameraAltitude(double cameraMeters)
{
    m_lastCameraAltitude = cameraMeters;
    m_elevatedAltitude = cameraMeters;
    m_mapZoomLevel = pz::SaturateToInt32(double(GetZoomLevelForAltitude(cameraMeters, false)));
}

void CSphere::SetMapZoomRange(C3DCameraView* view, Camera* camera)
{
    if (!view || !camera)
        return;
    CSphereDataCameraSpecific* state = GetSphereDataCameraSpecific(view);
    const double c = GetCameraAltitude(camera) * kMetersPerUnit;
    if (!state || !HasElevation(view)) {
        SetZoomFromCameraAltitude(c);
        return;
    }

    // A 9 x 9 grid over the view, row 0 on its bottom edge. The rows near the bottom show the
    // ground closest to the camera; the more the view is tilted, the less the far rows count.
    const pz::Vec2<int> size = view->GetViewSizes();
    const int kx = int(float(size.x) * 0.125f);
    const int ky = int(float(size.y) * 0.125f);
    const double pitch = view->GetViewedPitchDeg();
    const float rowStep = 0.125f * (9.0f - float((90.0 - pitch) * 0.10000000149011612));
    const pz::Vec3<double> centre = GetCenter();
    const double radius = GetRadius();
    float sumWeights = 0.0f;
    double sumHeights = 0.0;
    for (int r = 0; r <= 8; ++r) {
        const float weight = 9.0f - float(r) * rowStep;
        for (int k = 0; k <= 8; ++k) {
            pz::Vec2<int> pixel(k * kx, size.y - r * ky);
            const pz::Vec3<double> hit = state->ProjectScreenPointToSphere(pixel, view, camera);
            if (hit.x == kMiss)
                continue;
            const double h = (hit - centre).Length() - radius;
            sumWeights += weight;
            sumHeights += float(h) * weight;
        }
    }
    if (sumWeights == 0.0f) {
        SetZoomFromCameraAltitude(c);
        m_elevatedHistoryCount = 0;
        return;
    }

    const double e = c - (sumHeights / sumWeights) * kMetersPerUnit;
    const double fifth = e / 5.0;
    const double threshold = fifth < 200.0 ? double(float(fifth)) : 200.0;
    if (m_lastCameraAltitude == 0.0)
        m_lastCameraAltitude = c;
    if (m_elevatedAltitude == 0.0)
        m_elevatedAltitude = e;

    float v;
    if (std::fabs(m_elevatedAltitude - e) > threshold && std::fabs(m_lastCameraAltitude - c) > 10.0) {
        // The camera jumped: the old samples say nothing about the new place.
        m_elevatedHistoryCount = 1;
        v = float(e);
        m_elevatedHistory[0] = v;
    } else {
        // The ring keeps the last eight smoothed values; each new one is the mean of the sample
        // and the up to seven values before it.
        const int n = m_elevatedHistoryCount;
        float sum = 0.0f;
        if (n > 0 && n <= 7) {
            for (int i = 0; i < n; ++i)
                sum += float(m_elevatedHistory[i]);
        } else if (n >= 8) {
            for (int i = 0; i < 8; ++i)
                if (i != n % 8)
                    sum += float(m_elevatedHistory[i]);
        }
        const int d = std::min(n + 1, 8);
        v = float(sum + e) / float(d);
        m_elevatedHistoryCount = NextElevatedHistoryCount(n);
        m_elevatedHistory[n % 8] = v;
    }
    m_elevatedAltitude = v > kElevatedFloor ? double(v) : double(kElevatedFloor);
    m_lastCameraAltitude = c;
    m_mapZoomLevel = pz::SaturateToInt32(double(GetZoomLevelForAltitude(v, false)));
}
