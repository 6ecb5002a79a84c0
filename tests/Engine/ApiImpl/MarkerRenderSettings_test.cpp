/*
 * Checks how GetAdjustedRenderSettings completes marker collection settings: unset fields take
 * defaults that depend on the marker kind, and chosen fields stay. The fixture plugs a fake icon
 * database into the SDK so that images can be built from plain numbers, and the tests compare them
 * by uid. A table covers the image and zoom level rules; the other tests cover heights, copied
 * fields and the labeling mode that each constructor starts with.
 */
#include "support/AnyIconDatabase.h"
#include "support/FakeSdkFixture.h"
#include <Engine/ApiImpl/MarkerRenderSettings.h>
#include <Icon/IconImpl.h>

#include <gtest/gtest.h>

namespace {
namespace MarkerRenderSettings_test {

namespace {

using qor::Image;
using qor::MarkerCollectionRenderSettings;
using qorImpl::GetAdjustedRenderSettings;

// Stands for "not chosen" in images and levels alike. It differs from -1, which Uid gives for a
// default image, so the table can tell a field left alone from one that was emptied.
constexpr int kUnset = 2147483647;

using qortest::AnyIconDatabase;

class AdjustedSettingsTest : public qortest::FakeSdkTest {
protected:
    void SetUp() override
    {
        FakeSdkTest::SetUp();
        // Only the address is stored, so m_Icons has to outlive every icon lookup made through the
        // SDK.
        Sdk().m_pIconDatabase = &m_Icons;
    }
    AnyIconDatabase m_Icons;
};

// The uid of an image, -1 for the default (empty) image.
int Uid(const Image& image) { return image.isDefault() ? -1 : image->GetUid(); }

// The 50 and 300 are fixed because no row of the table varies them.
MarkerCollectionRenderSettings Settings(int image, int level, int low, int medium, int high)
{
    return MarkerCollectionRenderSettings(Image(image), level, Image(low), 50, Image(medium), 300, Image(high));
}

TEST_F(AdjustedSettingsTest, UnsetFieldsTakeTheDefaultsOfTheKind)
{
    // For points, a chosen icon passes to the unset ones after it, in the order image, low,
    // medium, high, and never backwards: with only medium 9, high becomes 9 but low gets its own
    // default 54001. For polylines, image 7 is not passed on and the group icons become empty.
    const struct {
        const char* name;
        int type;
        int image, level, low, medium, high;
        int wantImage, wantLevel, wantLow, wantMedium, wantHigh;
    } cases[] = {
        {"points, all unset", 0, kUnset, kUnset, kUnset, kUnset, kUnset, 54000, 54, 54001, 54004, 54002},
        {"points, only the image", 0, 7, kUnset, kUnset, kUnset, kUnset, 7, 54, 7, 7, 7},
        {"points, only the low icon", 0, kUnset, kUnset, 8, kUnset, kUnset, 54000, 54, 8, 8, 8},
        {"points, only the medium icon", 0, kUnset, kUnset, kUnset, 9, kUnset, 54000, 54, 54001, 9, 9},
        {"points, all chosen", 0, 1, 10, 2, 3, 4, 1, 10, 2, 3, 4},
        {"polylines, all unset", 1, kUnset, kUnset, kUnset, kUnset, kUnset, -1, 0, -1, -1, -1},
        {"polygons, all unset", 2, kUnset, kUnset, kUnset, kUnset, kUnset, -1, 0, -1, -1, -1},
        {"polylines keep a chosen level", 1, 7, 10, kUnset, kUnset, kUnset, 7, 10, -1, -1, -1},
        {"polygons keep a chosen level", 2, kUnset, 10, kUnset, kUnset, kUnset, -1, 10, -1, -1, -1},
        {"an unknown kind changes no image", 5, kUnset, kUnset, kUnset, kUnset, 4, kUnset, kUnset, kUnset, kUnset, 4},
    };
    for (const auto& c : cases) {
        // The cast lets the table pass 5, a kind with no defaults of its own.
        const MarkerCollectionRenderSettings out = GetAdjustedRenderSettings(
            static_cast<qor::EMarkerType>(c.type), Settings(c.image, c.level, c.low, c.medium, c.high));
        EXPECT_EQ(Uid(out.image), c.wantImage) << c.name;
        EXPECT_EQ(out.pointsGroupingZoomLevel, c.wantLevel) << c.name;
        EXPECT_EQ(Uid(out.lowDensityPointsGroupIcon), c.wantLow) << c.name;
        EXPECT_EQ(Uid(out.mediumDensityPointsGroupIcon), c.wantMedium) << c.name;
        EXPECT_EQ(Uid(out.highDensityPointsGroupIcon), c.wantHigh) << c.name;
        // Settings sets no heights, so 5.0 is expected in every row, even for the unknown kind.
        EXPECT_EQ(out.labelTextHeightMM, 5.0) << c.name;
        EXPECT_EQ(out.labelGroupTextHeightMM, 5.0) << c.name;
    }
}

TEST_F(AdjustedSettingsTest, ChosenHeightsAndOtherFieldsStay)
{
    MarkerCollectionRenderSettings s = Settings(kUnset, kUnset, kUnset, kUnset, kUnset);
    s.labelTextHeightMM = 4.0;
    // Zero counts as a chosen height and must not be replaced by 5.0.
    s.labelGroupTextHeightMM = 0.0;
    s.polygonFillColor = qor::Rgba(1, 2, 3, 4);
    s.labelingMode = qor::LM_Item;
    s.lowDensityPointsGroupMaxCount = 7;
    s.labelTextFunction = [](const qor::ApiRef<qor::Marker>&) { return qor::String("x"); };
    const MarkerCollectionRenderSettings out = GetAdjustedRenderSettings(qor::MT_Point, s);
    EXPECT_EQ(out.labelTextHeightMM, 4.0);
    EXPECT_EQ(out.labelGroupTextHeightMM, 0.0);
    EXPECT_EQ(out.polygonFillColor, s.polygonFillColor);
    EXPECT_EQ(out.labelingMode, qor::LM_Item);
    EXPECT_EQ(out.lowDensityPointsGroupMaxCount, 7);
    EXPECT_TRUE(out.labelTextFunction) << "functions are copied";
    EXPECT_EQ(Uid(s.image), kUnset) << "the source is left as it was";
}

TEST_F(AdjustedSettingsTest, SingleMarkerSettingsShowNoLabelUntilAsked)
{
    const qor::MarkerRenderSettings single;
    EXPECT_EQ(single.labelingMode, 0);
    // Converting from single marker settings must carry over their mode 0, not the three flags
    // that the seven-argument constructor sets.
    const MarkerCollectionRenderSettings made(single);
    EXPECT_EQ(made.labelingMode, 0);
    EXPECT_EQ(Settings(1, 2, 3, 4, 5).labelingMode, qor::LM_Group | qor::LM_GroupCenter | qor::LM_FitImage);
}

} // namespace

} // namespace MarkerRenderSettings_test
} // namespace
