#pragma once
// A detached map view that records the layers asked of it: CreateLayer answers ids from 100 up
// (or -1 for the calls told to fail) and logs the layer's type and the id asked for; RemoveLayer
// logs the id. Each creation keeps the customisation it was given, so that a test can tell
// layers of equal type apart. Its zoom level is the one last requested, so grouping tests can
// set it; made valid, it shows marker collections at once.
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Sphere/Layers/LayerCustomization.h>

#include <set>
#include <string>
#include <vector>

namespace qortest {

class LayerRecordingMapView : public qorImpl::CMapView {
public:
    struct Created {
        std::string type;
        long anchor;
        long id;
        const ILayerCustomization* customization;
    };

    explicit LayerRecordingMapView(int zoom = 0)
    {
        Init();
        SetZoomLevel({0, 0}, zoom, 0);
    }
    void Release() override {}
    // A valid view shows marker collections at once instead of when its canvas is made.
    bool IsValid() const override { return m_valid || qorImpl::CMapView::IsValid(); }

    long CreateLayer(const ILayerCustomization& customization, long anchor) override
    {
        const int call = m_calls++;
        const long id = m_failing.count(call) ? -1 : m_nextId++;
        m_created.push_back({customization.GetType().GetPtr(), anchor, id, &customization});
        return id;
    }
    void RemoveLayer(unsigned long layerId) override { m_removed.push_back(static_cast<long>(layerId)); }

    bool m_valid = false;
    // The calls of CreateLayer, counted from 0, that answer -1.
    std::set<int> m_failing;
    std::vector<Created> m_created;
    std::vector<long> m_removed;

private:
    int m_calls = 0;
    long m_nextId = 100;
};

} // namespace qortest
