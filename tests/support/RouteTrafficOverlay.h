#pragma once
// A traffic object whose traffic overlay records the tile lists the route traffic tiles ask it to
// reload, and may ask back whether a link is a route's traffic link while it is told, as the
// overlay's rebuild does; and the current map view's fixture with that traffic object lent.
#include "support/RoutesViewFixture.h"
#include <Engine/ApiImpl/TrafficImpl.h>
#include <Engine/MapOverlay/TrafficManager.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace qortest {

class TilesOverlay : public CTrafficManager {
public:
    void RouteTrafficTilesUpdated(const pz::vector<unsigned>& tiles) override
    {
        std::vector<unsigned> copy(tiles.begin(), tiles.end());
        if (m_asking)
            m_asking(copy);
        std::lock_guard<std::mutex> hold(m_sync);
        m_notices.push_back(copy);
    }
    std::vector<std::vector<unsigned>> Notices() const
    {
        std::lock_guard<std::mutex> hold(m_sync);
        return m_notices;
    }
    void Forget()
    {
        std::lock_guard<std::mutex> hold(m_sync);
        m_notices.clear();
    }
    // Called with each list before it is recorded.
    std::function<void(const std::vector<unsigned>&)> m_asking;

private:
    mutable std::mutex m_sync;
    std::vector<std::vector<unsigned>> m_notices;
};

class OverlayTraffic : public qorImpl::CTraffic {
public:
    OverlayTraffic() : m_overlay(pz::make_shared<TilesOverlay>()) {}
    pz::shared_ptr<CTrafficManager> GetTrafficOverlay() const override { return m_overlay; }
    TilesOverlay& Overlay() { return *m_overlay; }

private:
    pz::shared_ptr<TilesOverlay> m_overlay;
};

// Made and freed inside the platform test: the overlay lives on the engine heap. A derived
// fixture lets its providers go before this TearDown.
class RouteTrafficViewTest : public RoutesViewTest {
protected:
    void SetUp() override
    {
        RoutesViewTest::SetUp();
        m_traffic.reset(new OverlayTraffic());
        m_registry->Lend(m_registry->m_pTraffic, m_traffic.get());
    }
    void TearDown() override
    {
        m_registry->Lend(m_registry->m_pTraffic, static_cast<qorImpl::CTraffic*>(nullptr));
        m_traffic.reset();
        RoutesViewTest::TearDown();
    }
    std::unique_ptr<OverlayTraffic> m_traffic;
};

} // namespace qortest
