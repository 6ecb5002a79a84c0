// The parameter handle is specialised before any list of parameters is named.
#include <API/Parameter.h>
#include <Engine/MapOverlay/Traffic/TrafficIcon.h>

#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/ParametersImpl.h>
#include <Icon/IconImpl.h>

#include "support/PlatformFixture.h"
#include "support/TrafficTileFakes.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {
namespace TrafficIcon_test {

using qortest::WidthsTrafficManager;

// Holds one icon and the manager that supplies its road widths. The horizontal scale is static and
// shared by the whole process, so it is saved, set to 1 and put back around each test.
class TrafficIconTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_pManager = pz::make_shared<WidthsTrafficManager>();
        // The icon does not keep the manager alive: m_pManager is the owner, and a test may reset
        // it to see how the icon manages without.
        m_pIcon = pz::make_shared<CTrafficIcon>(pz::shared_ptr<IOverlayManagerBase>(m_pManager));
        m_OldScale = CTrafficItem_DetLevel::m_fInvArcCosMedian.load();
        CTrafficItem_DetLevel::m_fInvArcCosMedian.store(1.0f);
    }
    void TearDown() override
    {
        // Restored even though most tests leave it at 1, since a value left behind would shift
        // icons in later tests.
        CTrafficItem_DetLevel::m_fInvArcCosMedian.store(m_OldScale);
        m_pIcon.reset();
        m_pManager.reset();
        qortest::PlatformTest::TearDown();
    }
    // Puts event 7/9 at kAt. It may be called repeatedly on the same icon, each call replacing the
    // offset and road class.
    void Place(pz::Vec2<float> offset, uint32 roadClass = 3)
    {
        m_pIcon->SetIcon(7, 9, 0, 0, 0, kAt, offset, roadClass, 0);
    }

    const pz::Vec2<int> kAt{3200000, -1600000};
    pz::shared_ptr<WidthsTrafficManager> m_pManager;
    pz::shared_ptr<CTrafficIcon> m_pIcon;
    float m_OldScale = 1.0f;
};

TEST_F(TrafficIconTest, OffsetPacksEachComponentAsSignedFractionOf32767)
{
    struct Case {
        float x, y;
        int16_t low, high;
    };
    // x goes to the low half and y to the high half. 0.5 * 32767 = 16383.5 rounds to 16384, -0.25
    // * 32767 = -8191.75 to -8192, and 0.00001 * 32767 is about 0.33 and becomes 0.
    const Case cases[] = {
        {0.5f, -0.25f, 16384, -8192},  {0.0f, 0.0f, 0, 0},     {1.0f, -1.0f, 32767, -32767},
        {-0.5f, 0.75f, -16384, 24575}, {0.0f, 0.5f, 0, 16384}, {0.00001f, -0.00001f, 0, 0},
        // Beyond -1..1 the component stays at the edge rather than wrapping to the other side.
        {1.5f, -2.0f, 32767, -32767},
    };
    for (const Case& c : cases) {
        Place(pz::Vec2<float>(c.x, c.y));
        const uint32 packed = m_pIcon->m_offset;
        // The cast to a signed 16-bit value brings the sign back, which the unsigned packed word
        // does not show.
        EXPECT_EQ(int16_t(packed & 0xFFFFu), c.low) << c.x << "," << c.y;
        EXPECT_EQ(int16_t(packed >> 16), c.high) << c.x << "," << c.y;
    }
    Place(pz::Vec2<float>(0.5f, -0.25f));
    // 16384 is 0x4000 in the low half, and -8192 is 0xE000 as 16-bit two's complement in the high
    // half.
    EXPECT_EQ(m_pIcon->m_offset, 0xE0004000u);
}

// Components that both round to 0 pack 0: the icon stands where the event is.
TEST_F(TrafficIconTest, NoOrTinyOffsetLeavesThePositionUnshifted)
{
    // 32767 / 70000 is about 0.47, just under the half that would round to 1.
    for (const pz::Vec2<float> offset :
         {pz::Vec2<float>(0.0f, 0.0f), pz::Vec2<float>(1.0f / 70000.0f, -1.0f / 70000.0f)}) {
        Place(offset);
        EXPECT_EQ(m_pIcon->m_offset, 0u);
        EXPECT_EQ(m_pIcon->GetPos(), kAt);
    }
}

TEST_F(TrafficIconTest, SetIconKeepsTheLowBitsAndNoPositionBefore)
{
    // Until SetIcon is called both coordinates read as the largest signed 32-bit value, which no
    // real latitude or longitude reaches.
    EXPECT_EQ(m_pIcon->GetPosition().GetLatitude(), 2147483647.0);
    EXPECT_EQ(m_pIcon->GetPosition().GetLongitude(), 2147483647.0);
    // The narrow arguments carry bits above their field's width, which are cut off: 0x10003
    // becomes 3 and 0x12345 becomes 0x2345. Mind the order of the wide ones: the third argument
    // lands in m_value32b and the fifth in m_value32a.
    m_pIcon->SetIcon(0x10003, 0x2FFFF, 0xDEADBEEF, 0x12345, 0xCAFEF00D, kAt, pz::Vec2<float>(0, 0), 0x30004, 0x1FF);
    EXPECT_EQ(m_pIcon->m_eventClass, 3);
    EXPECT_EQ(m_pIcon->m_eventCode, 0xFFFF);
    EXPECT_EQ(m_pIcon->m_value32b, 0xDEADBEEFu);
    EXPECT_EQ(m_pIcon->m_value16, 0x2345);
    EXPECT_EQ(m_pIcon->m_value32a, 0xCAFEF00Du);
    EXPECT_EQ(m_pIcon->m_roadClass, 4);
    EXPECT_EQ(m_pIcon->m_value8, 0xFF);
    EXPECT_EQ(m_pIcon->GetPosition().ToVec2i(), kAt);
    EXPECT_EQ(m_pIcon->GetPosition().GetAltitude(), 0.0);
}

// dx = across / 32767 × k × w, dy = along / 32767 × w; w = 32 × the third width, else 48; each
// shift rounded half away from zero.
TEST_F(TrafficIconTest, ShiftScalesByTheRoadWidthAndTheHorizontalScale)
{
    struct Case {
        const char* name;
        pz::Vec2<float> offset;
        std::vector<float> widths; // of road class 3; none: no entry
        float scale;
        pz::Vec2<int> shift;
    };
    // Fixed width: 16384 / 32767 * 48 is about 24 and -8192 / 32767 * 48 about -12. With a third
    // width of 3 the road is 32 * 3 = 96 wide, which doubles both.
    const Case cases[] = {
        {"fixed width", {0.5f, -0.25f}, {}, 1.0f, {24, -12}},
        {"drawn width", {0.5f, -0.25f}, {1.0f, 2.0f, 3.0f}, 1.0f, {48, -24}},
        {"scaled across only", {0.5f, -0.25f}, {}, 2.0f, {48, -12}},
        // 32 × 0.078125 = 2.5: both halves go away from zero.
        {"half up", {1.0f, 1.0f}, {0.0f, 0.0f, 0.078125f}, 1.0f, {3, 3}},
        {"half down", {-1.0f, -1.0f}, {0.0f, 0.0f, 0.078125f}, 1.0f, {-3, -3}},
    };
    for (const Case& c : cases) {
        // The manager outlives the case, so an entry left from the one before would replace the
        // fixed width.
        m_pManager->m_Widths.clear();
        if (!c.widths.empty())
            m_pManager->m_Widths[3] = c.widths;
        CTrafficItem_DetLevel::m_fInvArcCosMedian.store(c.scale);
        Place(c.offset);
        EXPECT_EQ(m_pIcon->GetPos(), pz::Vec2<int>(kAt.x + c.shift.x, kAt.y + c.shift.y)) << c.name;
        EXPECT_EQ(m_pIcon->GetIconTranslatedPoint(), m_pIcon->GetPos()) << c.name;
    }
}

// The widths are those of the icon's road class; without the manager the fixed width serves.
TEST_F(TrafficIconTest, ShiftUsesTheIconsRoadClassAndSurvivesTheManager)
{
    // Only the third width counts, so the zeros before it do no harm: 32 * 3 * 0.5 = 48. Class 4
    // has no entry and gets 48 * 0.5 = 24.
    m_pManager->m_Widths[5] = {0.0f, 0.0f, 3.0f};
    Place(pz::Vec2<float>(0.5f, 0.0f), 5);
    EXPECT_EQ(m_pIcon->GetPos().x, kAt.x + 48);
    Place(pz::Vec2<float>(0.5f, 0.0f), 4);
    EXPECT_EQ(m_pIcon->GetPos().x, kAt.x + 24);
    Place(pz::Vec2<float>(0.5f, 0.0f), 5);
    m_pManager.reset();
    // The same placement gave 48 while the manager lived, so the shift is worked out when the
    // position is read and not stored by SetIcon.
    EXPECT_EQ(m_pIcon->GetPos().x, kAt.x + 24);
}

TEST_F(TrafficIconTest, AnswersAsAnOverlayIconAndAMapSymbol)
{
    qortest::ImageTrafficParams params;
    // The key has the event class in the upper 16 bits and the event code in the lower, matching
    // the 7 and 9 that Place uses.
    params.m_Images[7 << 16 | 9] = icon::CProtofileIcon();
    Place(pz::Vec2<float>(0, 0));
    const IOverlayIcon& overlay = *m_pIcon;
    const dp::CSymbolDataProvider::CSymbolTile::CSymbol& symbol = *m_pIcon;
    EXPECT_EQ(overlay.GetUid(), 0);
    EXPECT_EQ(overlay.GetPriority(), 7);
    EXPECT_EQ(overlay.GetDirections(), nullptr);
    EXPECT_EQ(overlay.GetImpactRadius(), 0u);
    EXPECT_FALSE(overlay.IsAlarming());
    EXPECT_TRUE(overlay.GetName().IsEmpty());
    EXPECT_TRUE(overlay.GetPreviewUrl(qor::SizeType<int>()).IsEmpty());
    qorImpl::CString text;
    EXPECT_EQ(overlay.GetPreviewData(text, qor::EPreviewDataType()), -4);
    qorImpl::CObjListImpl<qor::IParameter, qorImpl::CParameter, qor::Parameter> parameters;
    EXPECT_EQ(overlay.GetPreviewData(parameters), -4);

    // Both interfaces must return this very object, so addresses are compared.
    const icon::CProtofileIcon* image = &params.m_Images[7 << 16 | 9];
    EXPECT_EQ(overlay.GetIcon(), image);
    EXPECT_EQ(symbol.GetIcon(), image);
    EXPECT_EQ(symbol.GetText()[0], u'\0');
    EXPECT_TRUE(symbol.IsSelectable());
    icon::IconImpl uid(0);
    m_pIcon->GetIconImpl(uid);
    // Class * 1000 + code: 7 * 1000 + 9 = 7009.
    EXPECT_EQ(uid.GetUid(), 7009);

    // No image is stored for event 8/1, so both interfaces answer null rather than keep the image
    // of the previous event.
    m_pIcon->SetIcon(8, 1, 0, 0, 0, kAt, pz::Vec2<float>(0, 0), 0, 0);
    EXPECT_EQ(overlay.GetIcon(), nullptr);
    EXPECT_EQ(symbol.GetIcon(), nullptr);
}

} // namespace TrafficIcon_test
} // namespace
