#pragma once
// The current map view of the route presentation's tests: an SDK registry, a view on a screen of
// 160 DPI (no GL behind it) set as the current one, and its routes collection filled with
// labelled fake routes. An SDK is installed for the collection's copies of labels and icons.
#include "support/FakeRouteSys.h"
#include "support/FakeSdkServices.h"
#include "support/PlatformFixture.h"
#include "support/ShownRoutes.h"
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/RoutesCollection.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/ScreenImpl.h>

#include <memory>

namespace qortest {

class RoutesViewTest : public PlatformTest {
protected:
    class DpiScreen : public qorImpl::CScreen {
    public:
        int GetDPI() const override { return 160; }
    };
    // A map view drawn on the screen through its canvas, as the map views are.
    class View : public qorImpl::CMapView {
    public:
        explicit View(qorImpl::CScreen* screen) { m_screen = screen; }
        ~View() override { m_screen = nullptr; }
        void Release() override {}
    };

    void SetUp() override
    {
        PlatformTest::SetUp();
        m_sdk.reset(new RouteCollectionSdk());
        qor::SDKPtr = m_sdk.get();
        m_registry.reset(new ScopedRegistry());
        m_view.reset(new View(&m_screen));
        qorImpl::SDK::SetCurrentMapView(m_view.get(), false);
    }
    void TearDown() override
    {
        qorImpl::SDK::SetCurrentMapView(nullptr, false);
        m_view.reset();
        m_registry.reset();
        m_sdk.reset();
        PlatformTest::TearDown();
    }

    qorImpl::CRoutesCollection& Routes() { return *m_view->RoutesCollection(); }
    // Shows the route in the view as its main route (again: its label is replaced), labelled
    // unless text is empty.
    void Show(const pz::shared_ptr<FakeRouteSys>& route, const char16_t* text = u"label")
    {
        EXPECT_EQ(ShowRoute(Routes(), route, *text ? text : nullptr), 0);
    }

    std::unique_ptr<RouteCollectionSdk> m_sdk;
    DpiScreen m_screen;
    std::unique_ptr<ScopedRegistry> m_registry;
    std::unique_ptr<View> m_view;
};

} // namespace qortest
