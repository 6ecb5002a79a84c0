/*
 * Checks how a change of the SDK's current map view is announced. Listeners take part from
 * construction to destruction without a register call, and each one logs the old and new view, the
 * view the SDK reports during the call, and its own name in a shared list. The current view is
 * global state, so the order of the switches decides every expected value.
 */
#include "support/FakeSdkServices.h"
#include "support/PlatformFixture.h"
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace MapView_test {

namespace {

using Heard = std::vector<std::string>;

class ScriptedView : public qorImpl::CMapView {
public:
    ScriptedView(const char* name, Heard* heard) : m_Name(name), m_pHeard(heard) {}
    bool m_bValid = false;

protected:
    bool IsValid() const override { return m_bValid; }
    void OnRefreshRequest() override { m_pHeard->push_back(m_Name + ":refresh"); }
    void OnLanguageChange() override { m_pHeard->push_back(m_Name + ":language"); }

private:
    std::string m_Name;
    Heard* m_pHeard;
};

class ChangeListener : public qorImpl::ICurrentMapViewChangeListener {
public:
    ChangeListener(const char* name, Heard* heard) : m_Name(name), m_pHeard(heard) {}
    // Each call adds one entry to both m_Seen and m_Current, so equal indexes describe the same
    // change.
    void OnCurrentViewChange(const qorImpl::CMapView* newView, const qorImpl::CMapView* oldView) override
    {
        m_Seen.push_back({newView, oldView});
        // The current view changes after everyone heard of it.
        m_Current.push_back(qorImpl::SDK::GetCurrentMapView());
        m_pHeard->push_back(m_Name);
    }
    std::vector<std::pair<const qorImpl::CMapView*, const qorImpl::CMapView*>> m_Seen;
    std::vector<const qorImpl::CMapView*> m_Current;

private:
    std::string m_Name;
    Heard* m_pHeard;
};

using MapViewTest = qortest::PlatformTest;

TEST_F(MapViewTest, OnlyTheExplicitSwitchTellsTheLivingListenersInConstructionOrder)
{
    qortest::ScopedRegistry registry;
    // The views and listeners keep raw pointers to these lists, so the lists are declared first
    // and destroyed last.
    Heard heard, order;
    ScriptedView first("1", &heard), second("2", &heard);
    ChangeListener one("one", &order), two("two", &order);
    {
        // Destroyed at the end of this block, before any switch, so its name must not turn up in
        // the order.
        ChangeListener gone("gone", &order);
    }
    ChangeListener three("three", &order);

    qorImpl::SDK::SetCurrentMapView(&first, true);
    qorImpl::SDK::SetCurrentMapView(&second, false);
    EXPECT_EQ(qorImpl::SDK::GetCurrentMapView(), &second);
    // Also leaves the global pointer null before the local views go out of scope.
    qorImpl::SDK::SetCurrentMapView(nullptr, true);

    EXPECT_EQ(order, (Heard{"one", "two", "three", "one", "two", "three"})) << "the silent switch tells nobody";
    using Change = std::pair<const qorImpl::CMapView*, const qorImpl::CMapView*>;
    // The second entry names &second as the old view although its arrival was silent: the flag
    // mutes the announcement, not the switch.
    EXPECT_EQ(two.m_Seen, (std::vector<Change>{{&first, nullptr}, {nullptr, &second}}));
    EXPECT_EQ(two.m_Current, (std::vector<const qorImpl::CMapView*>{nullptr, &second}));
    EXPECT_EQ(qorImpl::SDK::GetCurrentMapView(), nullptr);
}

} // namespace

} // namespace MapView_test
} // namespace
