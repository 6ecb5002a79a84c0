// A road shield of a German road drawn under real GL through the labeller's ordinary batch: the
// shield image of the country data at the rectangle the symbol renderer computed, against the same
// image drawn on the CPU at that size, and the road number's ink inside the text rectangle.
#include <Sphere/Labels/RoadShieldLabel.h>

#include <DBReader/DrawLink.h>
#include <DBTools/CountryData.h>
#include <Icon/IconImpl.h>
#include <Platform/Graphics/Offscreen.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Labels/NCTROL.h>
#include <Sphere/Labels/RenderCommand.h>
#include <Sphere/Layers/LinksLayer.h>
#include <Sphere/SphereViewState.h>
#include <support/CountriesResource.h>
#include <support/FontRendererGLTest.h>
#include <support/ImageCompare.h>
#include <support/LabelScreen.h>
#include <support/LinkProviderTestSupport.h>
#include <support/StyleTreeSupport.h>

#include <Platform/IO/FileTestUtil.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {
namespace RoadShieldGL_test {

constexpr int kWidth = 256, kHeight = 128;
constexpr uint32 kShieldRgb = 0x2060C0;

class RoadShieldGL : public qortest::FontRendererGLTest {
protected:
    RoadShieldGL() : FontRendererGLTest(kWidth, kHeight) {}
};

TEST_F(RoadShieldGL, AGermanShieldWithSevenMatchesItsImage)
{
    ASSERT_TRUE(m_text->Construct(&Renderer()));
    qortest::FileScratch scratch;
    const std::string path = scratch / "Countries.proto";
    qortest::WriteCountriesFile(path, qortest::GermanRoadShield(kShieldRgb));
    pz::shared_ptr<CCountryDataResource> countries = CCountryDataResource::CreateInstance(
        pz::StringW(path.c_str()), pz::TLanguageCode("eng", pz::TLanguageCode::eNormalizeResource), false);
    ASSERT_TRUE(countries);
    mapwriter::TCountryDesc germany;
    germany.iso = "DEU";
    std::unique_ptr<qortest::LinkProviderMap> map(new qortest::LinkProviderMap(false, {germany}));
    ASSERT_TRUE(map->IsValid());

    // One master link of country 1 (DEU), of link type 3.
    std::unique_ptr<dp::CLinkDataProvider::CLinkTile> tile(
        new dp::CLinkDataProvider::CLinkTile(qortest::ProviderTileId(qttools::TTileIdOps::BuildID(101, 202, 12))));
    ASSERT_TRUE(qortest::FillByHand(
        *tile, {qortest::HandLink({{1000, 1000}, {1400, 1000}, {1800, 1000}}, 3, 1, 0xFFFFFFFFu, DBReader::eDrawLinkMaster)}));
    auto& link = const_cast<dp::CLinkDataProvider::CLinkTile::CLinkData&>(tile->GetLinks()[0]);
    link.m_drawLink.m_ucCountryId = 1;

    CSphere globe(0);
    ASSERT_TRUE(globe.Init());
    CSphereDataCameraSpecific state(nullptr, &globe, nullptr);
    state.SetMapZoomRange(10);
    qortest::StyleNode group;
    group.UInt32(54, 3).Child(20);
    pz::vector<IStyleContainer*> styles;
    styles.push_back(&group);
    CLayerLinks layer(&globe, &Renderer(), &state, nullptr, nullptr, &styles);
    IRenderLayer::TLabelLevels& levels = layer.GetLabelProperties()[&group];
    levels.resize(IRenderLayer::kLevelCount);
    levels[10].first = true;
    levels[10].second.m_iconSize = 20;
    levels[10].second.m_textSize = 12;
    levels[10].second.m_checkSameText = false;

    NCLabeller labeller;
    pz::Envelope<int> rect(0, 0, kWidth, kHeight, false);
    labeller.Init(&Renderer(), m_text.get(), rect, 96, 1);
    labeller.TrolAdd(pz::Envelope<int>(0, 0, 1, 1, false));
    labeller.GetTrol()->Reset();
    pz::shared_ptr<Camera> camera = pz::make_shared<Camera>();
    C3DCameraView view(camera);
    ASSERT_TRUE(view.Init(kWidth, kHeight));

    CRoadShieldLabel label(u"A7", &link, 1);
    label.m_position = label.GetPos2D();
    label.m_point3D = globe.TransformShiftedToCartesian(label.m_position);
    ASSERT_TRUE(qortest::LookDownAt(*camera, view, label.m_point3D));
    label.m_placementRank = 1;
    label.m_fadeInTime = labeller.GetElapsedTime() - 10000; // faded in long ago, by the labeller's clock
    ASSERT_TRUE(label.PrepareForRender(&view, camera.get(), &labeller, &layer));
    EXPECT_EQ(std::u16string(label.m_text.GetString()), u"7");
    const RenderCommand* iconCommand = nullptr;
    for (const RenderCommand& c : labeller.GetCommands())
        if (c.m_icon)
            iconCommand = &c;
    ASSERT_NE(iconCommand, nullptr);
    const pz::Envelope<float> plate = iconCommand->m_screenRect;
    const pz::Envelope<int> textRect = label.m_textRect;
    ASSERT_GT(plate.right - plate.left, 8.0f);

    // The reference: the same shield image drawn on the CPU at the plate's size.
    const int left = int(std::ceil(plate.left)), top = int(std::ceil(plate.top));
    const int right = int(std::floor(plate.right)), bottom = int(std::floor(plate.bottom));
    pz::Offscreen drawn;
    ASSERT_TRUE(drawn.Create(right - left, bottom - top, pz::Offscreen::clrDepthRGBA, pz::Offscreen::ctRGB, 4));
    const CCountryData::Shield shield = countries->GetCountryDataByIso3Code(TIso3("DEU")).GetShield(1);
    ASSERT_TRUE(shield.GetShield().IsValid());
    ASSERT_TRUE(icon::CProtofileIcon(shield.GetShield(), 31, 0, 0).Render(drawn));
    const qortest::RgbaImage reference = qortest::ToRgba(drawn);

    ClearOpaqueBlack();
    labeller.ExecuteBatchLabelsRendering(true);
    qortest::RgbaImage actual = Read();
    labeller.GetCommands().clear();

    // Inside the plate (its fractional edge pixels aside) and outside the text: the reference;
    // black everywhere off the plate.
    qortest::RgbaImage expected = actual;
    auto inText = [&](int x, int y) {
        return x >= textRect.left - 1 && x < textRect.right + 1 && y >= textRect.top - 1 && y < textRect.bottom + 1;
    };
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            actual.At(x, y)[3] = expected.At(x, y)[3] = 255;
            unsigned char* d = expected.At(x, y);
            const bool onPlate = x >= left && x < right && y >= top && y < bottom;
            const bool nearEdge = x >= left - 1 && x <= right && y >= top - 1 && y <= bottom;
            if (onPlate && !inText(x, y)) {
                const unsigned char* s = reference.At(x - left, y - top);
                d[0] = s[0], d[1] = s[1], d[2] = s[2];
            } else if (!nearEdge) {
                d[0] = d[1] = d[2] = 0;
            }
        }
    EXPECT_TRUE(qortest::ImagesMatch(actual, expected, 2));
    // The reference is the plate's colour (red in the low byte of the image's colour).
    EXPECT_EQ(reference.At(1, 1)[0], kShieldRgb & 0xFF);
    EXPECT_EQ(reference.At(1, 1)[2], kShieldRgb >> 16);

    // The number's white ink lies inside its text rectangle, which lies inside the plate.
    long inked = 0, stray = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (actual.At(x, y)[0] > 160 && actual.At(x, y)[1] > 160)
                (inText(x, y) ? inked : stray) += 1;
    EXPECT_GT(inked, 10);
    EXPECT_EQ(stray, 0);
    EXPECT_GE(float(textRect.left), plate.left - 1.0f);
    EXPECT_LE(float(textRect.right), plate.right + 1.0f);
    label.m_text = pz::StringW();
}

} // namespace RoadShieldGL_test
} // namespace
