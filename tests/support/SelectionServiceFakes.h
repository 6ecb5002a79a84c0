#pragma once
// What a cursor selection reaches besides the view: a traffic service with the test's traffic
// manager, and an overlay collection holding the test's managers (and giving none back to the
// overlay service when it goes).
#include <Engine/ApiImpl/TrafficImpl.h>
#include <Engine/MapOverlay/OverlayCollection.h>
#include <Engine/MapOverlay/TrafficManager.h>
#include <Platform/STL/shared_ptr.h>

#include <utility>

namespace qortest {

class HeldTraffic : public qorImpl::CTraffic {
public:
    explicit HeldTraffic(pz::shared_ptr<CTrafficManager> manager) : m_manager(std::move(manager)) {}
    pz::shared_ptr<CTrafficManager> GetTrafficOverlay() const override { return m_manager; }

private:
    pz::shared_ptr<CTrafficManager> m_manager;
};

class HeldOverlays : public qorImpl::COverlayCollection {
public:
    ~HeldOverlays() override { Clear(); }
    void Hold(pz::shared_ptr<COverlayManager> manager) { m_overlays.push_back(TEntry(std::move(manager), pz::set<int>())); }
};

} // namespace qortest
