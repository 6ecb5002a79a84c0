#pragma once
// qortest::CullerTest: the globe view fixture with the fake layer factory installed first (its
// 3D flag and elevation boxes decide the map), a view of any size placed at a continuous zoom
// level, and culling passes through the view's own culler.
#include <QTreeTools/QTreeIdOps.h>
#include <Sphere/Culler.h>
#include <Sphere/TileRender.h>
#include <support/FakeLayerFactory.h>
#include <support/GlobeViewFixture.h>

#include <vector>

namespace qortest {

class CullerTest : public GlobeViewTest {
protected:
    CCuller* Culler() { return State()->GetCuller().get(); }
    // The camera over (lon, lat) at the altitude of the zoom level, the view resized to w x h and
    // the elevated altitude set to the camera's.
    void Pose(double lon, double lat, float zoom, double pitchDeg, int w = 1280, int h = 720, double headingDeg = 0,
              double rollDeg = 0)
    {
        ASSERT_TRUE(m_view->SetViewSizes(pz::Vec2<int>(w, h), false));
        const double meters = m_globe->GetAltitudeForZoomLevel(zoom, false);
        pz::Vec3<double> p = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(lon, lat));
        p.SetLength(1 + meters / 6371000.0);
        ASSERT_TRUE(m_camera->SetPosition(p, false));
        // The surface frame's roll turns the view about its axis; SetYawPitchRoll's does not.
        if (rollDeg != 0)
            ASSERT_TRUE(m_camera->SetCameraOrientation(pz::Vec3<double>(headingDeg, pitchDeg, rollDeg)));
        else
            ASSERT_TRUE(m_camera->SetYawPitchRoll(headingDeg, pitchDeg, 0, false));
        ASSERT_TRUE(m_view->ComputeCamera());
        m_globe->SetCosArcMedian(m_camera.get());
        State()->SetElevatedAltitude(float(meters));
    }
    void Pass() { Culler()->CullingTiles(State()->Is3DMap(), m_camera.get(), m_view.get()); }
    // The ids of the visible list in its order, drawn tiles only or elevation-only ones only.
    std::vector<uint64> Ids(int which = kDrawn)
    {
        std::vector<uint64> ids;
        for (const pz::shared_ptr<CTileRender>& t : Culler()->GetVisTiles())
            if (which == kAll || (which == kDrawn) != t->IsElevationOnly())
                ids.push_back(t->GetId());
        return ids;
    }
    static uint32 LevelOf(uint64 id) { return qttools::TTileIdOps64::GetLevel64(id); }

    enum { kDrawn, kElevationOnly, kAll };
    ScopedFakeLayerFactory m_fake;
};

} // namespace qortest
