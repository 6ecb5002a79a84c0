/*
 * Checks overlay items, item positions and categories as small value objects: what makes two of
 * them equal, what Assign carries over and what they answer with nothing behind them. An item
 * wraps a shared icon and reaches its overlay info through the icon's manager. The fixture owns
 * that manager, so a test can take it away and watch the item's answer change.
 */
#include <Engine/MapOverlay/OverlayCategory.h>
#include <Engine/MapOverlay/OverlayItem.h>

#include <API/Parameter.h>
#include <Engine/ApiImpl/ParametersImpl.h>

#include "support/FakeSdk.h"
#include "support/OverlayManagerFakes.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

namespace {
namespace OverlayItem_test {

using qorImpl::COverlayCategory;
using qorImpl::COverlayItem;

class OverlayItemTest : public qortest::PlatformTest {
protected:
    pz::shared_ptr<qortest::FakeOverlayIcon> Icon(int uid)
    {
        // Each call makes a new icon object, so two icons with the same uid remain different
        // objects.
        auto icon = pz::make_shared<qortest::FakeOverlayIcon>(m_pManager, pz::Vec2<int>(32000000, 144000000));
        icon->m_Uid = uid;
        return icon;
    }
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_pManager = pz::make_shared<qortest::FakeOverlayManager>(&m_Info);
    }
    // The manager goes with the platform's heap it lives in.
    void TearDown() override
    {
        m_pManager.reset();
        qortest::PlatformTest::TearDown();
    }
    qortest::FakeOverlayInfo m_Info{42};
    pz::shared_ptr<qortest::FakeOverlayManager> m_pManager;
};

TEST_F(OverlayItemTest, ItemsAreEqualByIconObjectNotByUid)
{
    const auto icon = Icon(5);
    // a and b share one icon, other holds a second icon that also has uid 5, and the last two hold
    // none.
    COverlayItem a(icon), b(icon), other(Icon(5)), none, alsoNone;
    EXPECT_TRUE(a.Equals(b));
    EXPECT_FALSE(a.Equals(other));
    EXPECT_TRUE(none.Equals(alsoNone));
    EXPECT_FALSE(none.Equals(a));
    // Assign takes over the icon itself, which is why none equals a afterwards, though equality
    // looks at the object.
    EXPECT_EQ(none.Assign(a), 0);
    EXPECT_TRUE(none.Equals(a));
    EXPECT_EQ(none.GetUid(), 5);
}

TEST_F(OverlayItemTest, ItemWithoutIconAnswersNeutrally)
{
    COverlayItem none;
    EXPECT_EQ(none.GetUid(), 0);
    EXPECT_EQ(none.GetCategoryId(), 0);
    EXPECT_EQ(none.GetOverlayInfo(), nullptr);
    EXPECT_EQ(none.GetIcon(), nullptr);
    EXPECT_TRUE(none.GetCoordinates().isDefault());
    EXPECT_TRUE(none.GetName().isDefault());
    EXPECT_FALSE(none.HasPreviewExtendedData());
    qorImpl::CString text;
    EXPECT_EQ(none.GetPreviewData(text, qor::EPreviewDataType()), -4);
    qorImpl::CObjListImpl<qor::IParameter, qorImpl::CParameter, qor::Parameter> parameters;
    EXPECT_EQ(none.GetPreviewData(parameters), -4);
    EXPECT_EQ(none.GetPreviewExtendedData(parameters, qor::Listener<qor::IProgressListener>()), -4);
    // There is no result to compare: with no icon and an empty listener the call merely has to
    // return.
    none.CancelGetPreviewExtendedData(qor::Listener<qor::IProgressListener>());
}

TEST_F(OverlayItemTest, OverlayInfoComesFromTheLiveManagerOnly)
{
    COverlayItem item(Icon(1));
    EXPECT_EQ(item.GetOverlayInfo(), &m_Info);
    // This drops the last holder of the manager. The icon must not keep it alive, so the item has
    // no info left to give although its icon still exists.
    m_pManager.reset();
    EXPECT_EQ(item.GetOverlayInfo(), nullptr);
}

TEST_F(OverlayItemTest, PositionCopiesItemAndDistance)
{
    const auto icon = Icon(3);
    qorImpl::COverlayItemPosition position(icon, 250), copy;
    EXPECT_EQ(copy.Assign(position), 0);
    EXPECT_EQ(copy.GetDistance(), 250);
    EXPECT_TRUE(copy.GetOverlayItem().Equals(COverlayItem(icon)));
}

class OverlayCategoryTest : public qortest::PlatformTest {
};

TEST_F(OverlayCategoryTest, EqualsIgnoresNameAndIcon)
{
    // The SDK frees the released list of sub-categories.
    qortest::ScopedFakeSdk sdk;
    qortest::FakeOverlayInfo info(9);
    info.m_Categories[4] = {41, 42};
    COverlayCategory a(&info, 4, 9, qorImpl::CString(u"Fuel", -1), icon::CIconContainer());
    // b lacks the overlay info as well and is still equal to a: category uid 4 and overlay uid 9
    // decide. The next one differs from a only in overlay uid 10.
    COverlayCategory b(nullptr, 4, 9, qorImpl::CString(u"Petrol", -1), icon::CIconContainer());
    COverlayCategory otherOverlay(&info, 4, 10, qorImpl::CString(u"Fuel", -1), icon::CIconContainer());
    EXPECT_TRUE(a.Equals(b));
    EXPECT_FALSE(a.Equals(otherOverlay));

    qor::IList<qor::IOverlayCategory>* list = nullptr;
    // Sub-categories are looked up through the overlay info. Without it the call answers -4 and
    // leaves the out pointer null.
    EXPECT_EQ(b.GetSubCategories(list), -4);
    EXPECT_EQ(list, nullptr);
    EXPECT_FALSE(b.HasSubCategories());
    ASSERT_EQ(a.GetSubCategories(list), 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), 2);
    // The caller owns the returned list and has to release it.
    list->Release();
    EXPECT_TRUE(a.HasSubCategories());

    COverlayCategory copy;
    EXPECT_EQ(copy.Assign(a), 0);
    EXPECT_EQ(copy.GetOverlayInfo(), &info);
    EXPECT_EQ(copy.GetUid(), 4);
    EXPECT_EQ(copy.GetOverlayUid(), 9);
    // The copied name is "Fuel", hence 4 characters.
    EXPECT_EQ(qorImpl::CString(copy.GetName()).GetLength(), 4);
}

} // namespace OverlayItem_test
} // namespace
