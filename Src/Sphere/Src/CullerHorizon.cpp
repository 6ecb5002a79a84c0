// The bands of horizon mode: three screen rays on the sphere under the camera give the bottom edge
// of the screen and its direction towards the screen centre in the flat map plane; each band of
// coarser tiles lies a few tile sides farther out than the last.
#include <Sphere/Culler.h>

#include <Platform/Math/Geometry2D.h>
#include <Platform/Math/Geometry3D.h>
#include <QTreeTools/QTreeDef.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CSphere.h>
#include <Sphere/SphereViewState.h>

#include <cmath>

namespace {

// Horizon mode needs a zoom level above this.
const int kHorizonMinimumZoom = 5;

// The ray through the pixel against the sphere of radius r round the origin, as a point of the
// flat map plane; false on a miss.
bool CastToPlane(C3DCameraView* view, CSphere* sphere, float x, float y, double r, float c, pz::Vec2<double>& out)
{
    pz::Vec3<double> nearPoint, farPoint;
    view->GetRay(pz::Vec2<float>(x, y), nearPoint, farPoint);
    int count = 0;
    pz::Vec3<double> hits[2];
    if (!pz::Geometry3D<double>::RaySphereIntersection(nearPoint, farPoint - nearPoint, pz::Vec3<double>(0, 0, 0), r,
                                                      count, hits) ||
        count < 1)
        return false;
    pz::Vec3<double> hit = hits[0];
    if (hit.Length() != 0)
        hit.SetLength(1.0);
    const pz::Vec2<int> shifted = sphere->TransformCartesianToShifted(hit);
    out = pz::Vec2<double>(double(shifted.x) * c, shifted.y);
    return true;
}

} // namespace

void CCuller::ComputeHorizonStuff()
{
    ConstantProps& props = m_props;
    props.horizonValid = true;
    const float c = m_pSphere->GetCosArcMedian();
    C3DCameraView* view = props.pView;

    const double roll = std::fabs(std::round(view->GetRollDeg()));
    if (!(roll <= 1 || roll == 180)) {
        props.horizonValid = false;
        return;
    }
    const float z = props.zoomLevel;
    if (int(std::trunc(z)) <= kHorizonMinimumZoom) {
        props.horizonValid = false;
        return;
    }

    double radius = 1.0;
    if (props.is3D) {
        // The sphere at the terrain under the camera, at least 100 m below a camera higher up.
        const double alt = view->GetAltitudeMetersToSphereSurface();
        double ref = m_pViewState->GetElevatedAltitude();
        if (ref < 100 && alt > 100)
            ref = 100;
        if (ref > alt && alt > 50)
            ref = float(alt);
        radius = 1.0 + (alt - ref) / 6371000.0;
    }

    const pz::Vec2<int> size = view->GetViewSizes();
    const int w = size.x, h = size.y;
    pz::Vec2<double> bl, br, m;
    const bool blHit = CastToPlane(view, m_pSphere, 0.0f, float(h), radius, c, bl);
    if (!blHit)
        props.horizonValid = false;
    if (!CastToPlane(view, m_pSphere, float(w), float(h), radius, c, br) || !blHit) {
        props.horizonValid = false;
        return;
    }
    if (!CastToPlane(view, m_pSphere, float(w / 2), float(3 * h / 4), radius, c, m) &&
        !CastToPlane(view, m_pSphere, float(w / 2), float(3 * h / 8), radius, c, m)) {
        props.horizonValid = false;
        return;
    }

    for (THorizonLine& line : props.horizonLines)
        line = THorizonLine();
    m_horizonCosArcMedian = c;
    const float mult = z == 17.0f ? 4.0f : (z == 16.0f ? 3.0f : 2.0f);
    const pz::Vec2<double> q = pz::Geometry2D<double>::SegmentPoint(bl, br, m);
    pz::Vec2<double> u = m - q;
    const double length = u.Length();
    if (length != 0)
        u = u * (1.0 / length);

    const int zoom = int(std::trunc(z));
    float s = 0.0f;
    for (int j = 0; j < 8; ++j) {
        if (j > 0) {
            float step = float(qttools::CQTOps::m_QTDefs.GetTileSide(uint32(zoom - j + 1)));
            if (j == 1)
                step *= 2.0f;
            else if (j == 7)
                step *= mult;
            s += step;
        }
        const pz::Vec2<double> off = u * double(s);
        THorizonLine& line = props.horizonLines[j];
        line.A = bl + off;
        line.B = br + off;
        line.C = bl + pz::Vec2<double>(-off.y, off.x);
        line.D = br + pz::Vec2<double>(off.y, -off.x);
        line.radius = radius;
    }
}
