#pragma once
// qortest::GlobeLabelTest: the globe's view of GlobeViewTest seen from 3 km over Berlin, with a
// 600 x 800 labeller whose every character is 10 pixels wide (ascent 8, descent 2), for the line
// labels' tests through the globe; map points by longitude and latitude.
#include <Sphere/CSphere.h>
#include <Sphere/Labels/GenericPolyLineLabel.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Labels/NCTROL.h>
#include <support/GlobeViewFixture.h>
#include <support/TenPixelFonts.h>

#include <memory>

namespace qortest {

class GlobeLabelTest : public GlobeViewTest {
protected:
    void SetUp() override
    {
        GlobeViewTest::SetUp();
        labeller.reset(new NCLabeller);
        pz::Envelope<int> rect(0, 0, 600, 800, false);
        labeller->Init(nullptr, &fonts, rect, 96, 1);
        labeller->GetTrol()->Reset();
        PlaceCamera(13.4, 52.5, 3000);
    }
    void TearDown() override
    {
        items = pz::vector<CRenderItem>();
        labeller.reset();
        GlobeViewTest::TearDown();
    }
    static pz::Vec2<int> Shifted(double lon, double lat)
    {
        return pz::Vec2<int>(int(lon * CSphere::kShiftedPerDegree), int(lat * CSphere::kShiftedPerDegree));
    }

    FixedMetricFonts<10, 10, 2, 8> fonts;
    std::unique_ptr<NCLabeller> labeller;
    pz::vector<CRenderItem> items;
};

} // namespace qortest
