/*
 * Checks the public render settings: images looked up by id, the defaults and copying of
 * collection settings, the data passed to custom marker drawing, and the listener call that
 * receives it. Images come from a fake icon database installed in the SDK for each test, so an id
 * decides whether an image is real or the default one. Error reporting goes through static members
 * of TypedApiError, which are shared between tests and must be put back after a change. Ownership
 * is checked by comparing pointers and by counting live fake objects.
 */
#include "support/FakeSdkFixture.h"
#include <API/MapViewListener.h>
#include <API/MarkerCollectionRenderSettings.h>

#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {
namespace MarkerCollectionRenderSettings_test {

namespace {

using qor::Image;
using qor::MarkerCollectionRenderSettings;
using qor::MarkerRenderSettings;

// Icons 1 to 9 exist; every other id is not found.
class FakeIconDatabase : public qor::IIconDatabase {
public:
    // Returns 0 with a newly allocated icon in out, or -11 with out null. The range test includes
    // both ends: 1 and 9 are found, 0 and 10 are not.
    int GetIconById(qor::IIcon*& out, unsigned id) const override
    {
        ++m_Asked;
        out = nullptr;
        if (id < 1 || id > 9)
            return -11;
        out = new icon::IconImpl(id);
        return 0;
    }
    mutable int m_Asked = 0;
    // The rest of the database plays no part here.
    int GetIconByIndex(qor::IIcon*& out, int) const override { return out = nullptr, -12; }
    int GetIconCount() const override { return 0; }
    int Import(qor::IIcon*& out, const qor::IDataBuffer&, int) override { return out = nullptr, -17; }
    int Import(const qor::IString&) override { return -17; }
    int Remove(unsigned int) override { return -11; }
};

class RenderSettingsTest : public qortest::FakeSdkTest {
protected:
    void SetUp() override
    {
        FakeSdkTest::SetUp();
        // The SDK gets a plain pointer to a fixture member, which stays alive through the test
        // body and the tear-down.
        Sdk().m_pIconDatabase = &m_Icons;
    }
    FakeIconDatabase m_Icons;
};

TEST_F(RenderSettingsTest, ImageFromIdOrTheDefault)
{
    const Image found(7);
    ASSERT_NE(found.getConst(), nullptr);
    EXPECT_EQ(found->GetUid(), 7);
    EXPECT_FALSE(found.isDefault());
    // A successful lookup leaves the error at 0, so the -11 seen next can only come from the
    // missing id.
    EXPECT_EQ(qor::TypedApiError<int>::apiError, 0);

    const Image missing(qor::kNoImageId);
    EXPECT_TRUE(missing.isDefault());
    EXPECT_EQ(qor::TypedApiError<int>::apiError, -11);

    // The flag is static, so it must be reset or the later lookups would run in throwing mode too.
    // EXPECT_ANY_THROW does not leave the function when it fails, which means the reset below is
    // reached either way.
    qor::TypedApiError<int>::useExceptions = true;
    EXPECT_ANY_THROW(Image(12)) << "the database's failure may throw";
    qor::TypedApiError<int>::useExceptions = false;

    // Id 7 was found above, so a default image now can only be due to the missing database.
    Sdk().m_pIconDatabase = nullptr;
    EXPECT_TRUE(Image(7).isDefault()) << "no database";
}

TEST_F(RenderSettingsTest, ImageConstructorDefaults)
{
    const Image image(1), low(2), medium(3), high(4);
    // Every argument has a value of its own, so two swapped parameters of the same type would show
    // up in the checks below.
    const MarkerCollectionRenderSettings s(image, 12, low, 10, medium, 100, high);
    EXPECT_EQ(s.image->GetUid(), 1);
    EXPECT_EQ(s.lowDensityPointsGroupIcon->GetUid(), 2);
    EXPECT_EQ(s.mediumDensityPointsGroupIcon->GetUid(), 3);
    EXPECT_EQ(s.highDensityPointsGroupIcon->GetUid(), 4);
    EXPECT_EQ(s.pointsGroupingZoomLevel, 12);
    EXPECT_EQ(s.lowDensityPointsGroupMaxCount, 10);
    EXPECT_EQ(s.mediumDensityPointsGroupMaxCount, 100);
    // Exact comparison of doubles is fine here, since 1.5, 0, -1 and 2147483647 all have exact
    // binary forms.
    EXPECT_EQ(s.polylineInnerSizeMM, 1.5);
    EXPECT_EQ(s.polylineOuterSizeMM, 0.0);
    EXPECT_EQ(s.labelTextHeightMM, 2147483647.0);
    EXPECT_EQ(s.labelGroupTextHeightMM, 2147483647.0);
    EXPECT_EQ(s.imageSize, -1.0);
    EXPECT_EQ(s.labelingMode, 26);
    for (const qor::Rgba& c : {s.polylineInnerColor, s.polylineOuterColor, s.polygonFillColor, s.labelTextColor,
                               s.labelGroupTextColor})
        EXPECT_EQ(c.Value(), 0u);
    EXPECT_FALSE(s.labelTextFunction);
    EXPECT_FALSE(s.markerRenderSettingsFunction);
    EXPECT_FALSE(s.buildPointsGroupConfig);
    EXPECT_TRUE(s.auxiliaryImage1.isDefault());
    EXPECT_TRUE(s.auxiliaryImage2.isDefault());

    // The collections' neutral settings: no image chosen anywhere.
    const Image none(qor::kNoImageId);
    // The no-image id is also passed as the grouping zoom level, where it must read back as
    // 2147483647, the largest 32-bit int.
    const MarkerCollectionRenderSettings neutral(none, qor::kNoImageId, none, 50, none, 300, none);
    EXPECT_EQ(neutral.pointsGroupingZoomLevel, 2147483647);
    EXPECT_EQ(neutral.lowDensityPointsGroupMaxCount, 50);
    EXPECT_EQ(neutral.mediumDensityPointsGroupMaxCount, 300);
}

TEST_F(RenderSettingsTest, CopiesShareImagesAndMovesLeaveDefaults)
{
    // The images are temporaries that die with this statement, so the settings must hold on to the
    // icons themselves.
    MarkerCollectionRenderSettings source(Image(1), 5, Image(2), 10, Image(3), 20, Image(4));
    source.labelTextFunction = [](const qor::ApiRef<qor::Marker>&) { return qor::String("label"); };
    MarkerCollectionRenderSettings copy(source);
    // Writing to the copy must not reach the source, whose colour stays 0.
    copy.polygonFillColor = qor::Rgba(1, 2, 3, 4);
    EXPECT_EQ(source.polygonFillColor.Value(), 0u);
    // The images are compared through getConst(), which only reads, so both sides must still point
    // to one and the same icon.
    EXPECT_EQ(copy.image.getConst(), source.image.getConst()) << "shared until written";
    ASSERT_TRUE(copy.labelTextFunction);
    // The null marker is harmless because the lambda ignores its argument; the call only proves
    // that the function was copied along.
    EXPECT_EQ(copy.labelTextFunction(qor::ApiRef<qor::Marker>(nullptr))->ConvertToString(0, -1), "label");

    // Self-assignment must not release the icon before taking it over again.
    copy = copy;
    EXPECT_EQ(copy.image->GetUid(), 1);

    MarkerCollectionRenderSettings moved(std::move(copy));
    EXPECT_EQ(moved.image->GetUid(), 1);
    // All six images of the moved-from object must be usable defaults. What the move leaves in its
    // colours, sizes and functions is not checked.
    for (const Image* left : {&copy.image, &copy.lowDensityPointsGroupIcon, &copy.mediumDensityPointsGroupIcon,
                              &copy.highDensityPointsGroupIcon, &copy.auxiliaryImage1, &copy.auxiliaryImage2})
        EXPECT_TRUE(left->isDefault());
}

// Fields that a single marker has are carried over; those that exist only for groups get the
// neutral values. The grouping level is the maximum, but the flag that asks for grouping stays
// false.
TEST_F(RenderSettingsTest, FromSingleMarkerSettingsGroupsNothing)
{
    MarkerRenderSettings single;
    single.image = Image(5);
    single.polylineInnerColor = qor::Rgba(10, 20, 30, 40);
    single.labelTextColor = qor::Rgba(1, 1, 1, 1);
    // The four sizes differ from each other and from the defaults, so a field copied from the
    // wrong source is noticed.
    single.polylineInnerSizeMM = 3.0;
    single.polylineOuterSizeMM = 0.5;
    single.labelTextHeightMM = 4.0;
    single.imageSize = 8.0;
    single.labelingMode = qor::LM_Item;

    const MarkerCollectionRenderSettings s(single);
    EXPECT_EQ(s.image->GetUid(), 5);
    EXPECT_EQ(s.polylineInnerColor, single.polylineInnerColor);
    EXPECT_EQ(s.labelTextColor, single.labelTextColor);
    EXPECT_EQ(s.polylineInnerSizeMM, 3.0);
    EXPECT_EQ(s.polylineOuterSizeMM, 0.5);
    EXPECT_EQ(s.labelTextHeightMM, 4.0);
    EXPECT_EQ(s.imageSize, 8.0);
    EXPECT_EQ(s.labelingMode, qor::LM_Item);
    EXPECT_EQ(s.pointsGroupingZoomLevel, 2147483647);
    EXPECT_EQ(s.lowDensityPointsGroupMaxCount, 50);
    EXPECT_EQ(s.mediumDensityPointsGroupMaxCount, 300);
    EXPECT_EQ(s.labelGroupTextHeightMM, 2147483647.0);
    EXPECT_EQ(s.labelGroupTextColor.Value(), 0u);
    EXPECT_FALSE(s.labelTextFunction);
    EXPECT_FALSE(s.buildPointsGroupConfig);
    EXPECT_TRUE(s.auxiliaryImage1.isDefault());
}

// Lent objects stay the lender's; the fresh objects made for null ones go with the data.
TEST_F(RenderSettingsTest, CustomRenderDataFreesOnlyWhatItMade)
{
    using qortest::FakeMarker;
    using qortest::FakeMarkerCollection;
    FakeMarker marker;
    FakeMarkerCollection collection(2, "roads");
    // Counted after the lent objects were made, so they are part of the baseline. If the data
    // deleted a lent object, the final count would fall below it.
    const int markers = FakeMarker::Live();
    const int collections = FakeMarkerCollection::Live();
    {
        // 1LL << 40 does not fit into 32 bits, so a narrowed value64 would not compare equal.
        const qor::MarkerCustomRenderData lent(&marker, &collection, 7, 1LL << 40);
        EXPECT_EQ(lent.marker.getConst(), &marker);
        EXPECT_EQ(lent.collection.getConst(), &collection);
        EXPECT_EQ(lent.value32, 7);
        EXPECT_EQ(lent.value64, 1LL << 40);

        // Copying clones what the source only borrowed, so the copy owns one new marker and one
        // new collection, and the name "roads" comes along.
        const qor::MarkerCustomRenderData copy(lent);
        EXPECT_NE(copy.marker.getConst(), &marker) << "a copy holds copies";
        EXPECT_EQ(static_cast<const FakeMarkerCollection*>(copy.collection.getConst())->m_Name, "roads");
        EXPECT_EQ(FakeMarker::Live(), markers + 1);
        EXPECT_EQ(FakeMarkerCollection::Live(), collections + 1);

        // Null arguments are replaced by new objects, which makes two owned pairs: one in the copy
        // and one here.
        const qor::MarkerCustomRenderData fresh(nullptr, nullptr);
        const auto* made = static_cast<const FakeMarkerCollection*>(fresh.collection.getConst());
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->m_Type, 0) << "an unnamed point collection";
        EXPECT_EQ(made->m_Name, "");
        EXPECT_NE(fresh.marker.getConst(), nullptr);
        EXPECT_EQ(FakeMarker::Live(), markers + 2);
        EXPECT_EQ(FakeMarkerCollection::Live(), collections + 2);
    }
    // The inner scope has destroyed all three data objects. The copy and the fresh one each freed
    // their pair, while the lending one freed nothing, so both counts are back at the baseline.
    EXPECT_EQ(FakeMarker::Live(), markers);
    EXPECT_EQ(FakeMarkerCollection::Live(), collections);
}

TEST_F(RenderSettingsTest, MarkerRenderIsDeclinedUnlessTheListenerDraws)
{
    // Overrides nothing, so the interface's own onMarkerRender answers, and its 0 means that the
    // marker was not drawn.
    class Quiet : public qor::IMapViewListener {
    } quiet;
    class Drawing : public qor::IMapViewListener {
    public:
        uint64_t onMarkerRender(const qor::MarkerCustomRenderData& data) override
        {
            m_pDrawn = data.marker.getConst();
            // The shift binds tighter than the or, so 20 lands in the upper 32 bits and 30 in the
            // lower: 85899345950 in all. The cast comes first because shifting a 32-bit int by 32
            // is undefined.
            return uint64_t(20) << 32 | 30;
        }
        const qor::IMarker* m_pDrawn = nullptr;
    } drawing;
    qortest::FakeMarker marker;
    const qor::MarkerCustomRenderData data(&marker, nullptr);
    // Both calls go through a reference to the interface, so virtual dispatch decides which
    // version runs.
    EXPECT_EQ(static_cast<qor::IMapViewListener&>(quiet).onMarkerRender(data), 0u);
    EXPECT_EQ(static_cast<qor::IMapViewListener&>(drawing).onMarkerRender(data), uint64_t(20) << 32 | 30);
    // The data lends the marker instead of copying it, so the listener sees the caller's own
    // object.
    EXPECT_EQ(drawing.m_pDrawn, &marker);
}

} // namespace

} // namespace MarkerCollectionRenderSettings_test
} // namespace

