/*
 * Exercises two SDK handles, a map view and a position service, against fakes that answer with
 * preset results. Each check pairs what the setter returns with the code left in the static
 * apiError and with what the fake recorded. The static useExceptions switch decides whether an
 * error may be thrown, so the tests set it at the points where that matters.
 */
#include "support/FakeSdkFixture.h"
#include <API/Canvas.h>
#include <API/PositionService.h>

#include <gtest/gtest.h>

namespace {
namespace ServiceHandles_test {

namespace {

using qortest::FakeMapView;

class ServiceHandlesTest : public qortest::FakeSdkTest {
protected:
    void TearDown() override
    {
        // The switch is static and outlives the test; left on, it would carry over into whichever
        // test runs next.
        qor::TypedApiError<int>::useExceptions = false;
        qortest::FakeSdkTest::TearDown();
    }
};

class PlainCanvas : public qor::ICanvas {
public:
    // Deletes itself, so an instance must come from new and have a single owner.
    void Release() override { delete this; }
};

TEST_F(ServiceHandlesTest, SetZoomLevelAnswersTheLevelBefore)
{
    struct Case {
        const char* what;
        int setResult;
        int expected; // the answer; the level afterwards is 20 on success, else 10
    };
    const Case cases[] = {
        {"accepted", 0, 10},
        {"accepted with a positive result", 3, 10},
        {"refused", -12, -12},
    };
    // With exceptions on, the refused case shows that -12 comes back as the answer and is not
    // thrown.
    qor::TypedApiError<int>::useExceptions = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qor::IMapView* made = nullptr;
        ASSERT_EQ(Sdk().Produce(made, qor::Listener<qor::IMapViewListener>(), 1), 0);
        FakeMapView* view = static_cast<FakeMapView*>(made);
        view->m_Level = 10;
        view->m_SetResult = c.setResult;
        // The handle takes over the produced reference, so view is valid only until the end of
        // this pass.
        qor::MapView handle(made, qor::AdoptTag{});
        int answer = 0;
        EXPECT_NO_THROW(answer = handle.setZoomLevel(20, 300, {5, 6}));
        EXPECT_EQ(answer, c.expected);
        // Only negative results are errors: 3 records 0 and answers the old level 10, while -12 is
        // both recorded and answered.
        EXPECT_EQ(qor::TypedApiError<int>::apiError, c.setResult < 0 ? c.setResult : 0);
        EXPECT_EQ(view->GetZoomLevel(), c.setResult < 0 ? 10 : 20);
        ASSERT_EQ(view->m_Asked.size(), 1u);
        EXPECT_EQ(view->m_Asked[0].center, (qor::XyType<int>{5, 6}));
        EXPECT_EQ(view->m_Asked[0].level, 20);
        EXPECT_EQ(view->m_Asked[0].duration, 300);
    }
    const int views = FakeMapView::Live();
    EXPECT_EQ(views, 0) << "each view freed with its handle";

    // A canvas that is no map view has no zoom.
    qor::MapView plain(new PlainCanvas(), qor::AdoptTag{});
    EXPECT_EQ(plain.setZoomLevel(20, 0, {0, 0}), -11);
}

TEST_F(ServiceHandlesTest, SetDataSourceGivesTheServiceResult)
{
    const auto source = qortest::OpaqueDataSource();
    qor::PositionService service;
    ASSERT_EQ(service.get(), &Sdk().m_PositionService);
    EXPECT_EQ(service.setDataSource(source), 0);
    ASSERT_EQ(Sdk().m_PositionService.m_Sources.size(), 1u);
    EXPECT_EQ(Sdk().m_PositionService.m_Sources[0], source);

    // Already the source: recorded, and thrown when exceptions are on.
    Sdk().m_PositionService.m_Result = -5;
    EXPECT_EQ(service.setDataSource(source), -5);
    EXPECT_EQ(qor::TypedApiError<int>::apiError, -5);
    qor::TypedApiError<int>::useExceptions = true;
    EXPECT_THROW(service.setDataSource(source), qor::error::ApiException<-5>);

    // No service behind the handle.
    qor::TypedApiError<int>::useExceptions = false;
    // Set before the handle is made, so that its request for a service fails with -14.
    Sdk().m_bFail = true;
    Sdk().m_Result = -14;
    qor::PositionService none;
    EXPECT_EQ(none.get(), nullptr);
    EXPECT_EQ(none.setDataSource(source), -14);
}

} // namespace

} // namespace ServiceHandles_test
} // namespace
