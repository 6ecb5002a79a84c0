#pragma once
// The current map view of the route presentation's tests: an SDK registry, a view on a screen of
// 160 DPI (no GL behind it) set as the current one, and its routes collection filled with
// labelled fake routes.
#include "support/FakeRouteSys.h"
#include "support/FakeSdkServices.h"
#include "support/PlatformFixture.h"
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
        m_registry.reset(new ScopedRegistry());
        m_view.reset(new View(&m_screen));
        qorImpl::SDK::SetCurrentMapView(m_view.get(), false);
    }
    void TearDown() override
    {
        qorImpl::SDK::SetCurrentMapView(nullptr, false);
        m_view.reset();
        m_registry.reset();
        PlatformTest::TearDown();
    }

    qorImpl::CRoutesCollection& Routes() { return *m_view->RoutesCollection(); }
    static qorImpl::CRoutesCollection::TRoute Entry(const pz::shared_ptr<FakeRouteSys>& route, const char16_t* text)
    {
        qorImpl::CRoutesCollection::TRoute entry;
        entry.m_route = pz::make_shared<qorImpl::CRoute>(route);
        entry.m_labelText = pz::StringW(text);
        return entry;
    }
    // Shows the route in the view (again: its entry is replaced), labelled unless text is empty.
    void Show(const pz::shared_ptr<FakeRouteSys>& route, const char16_t* text = u"label") { Routes().Add(Entry(route, text)); }

    DpiScreen m_screen;
    std::unique_ptr<ScopedRegistry> m_registry;
    std::unique_ptr<View> m_view;
};

} // namespace qortest
