#pragma once
// Stand-in for the map views of the map view API until they land here: the process-wide list of
// views, the notices the SDK sends to all of them, the zoom request and the current-view listener.
// The views' drawing, camera and styles come with their owner, who replaces the bodies in this
// file; the notices reach each view through its virtual hooks.
#include <API/Canvas.h>
#include <API/Geometry.h>
#include <Engine/ApiImpl/ProducerSeam.h>
#include <Renderer/IFontRenderer.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qor {
class IMapViewListener;
}

namespace qorImpl {

class CLandmarkStoreMgr;

class CMapView : public qor::IMapView {
public:
    CMapView() { Views().push_back(this); }
    CMapView(const CMapView&) = delete;
    CMapView& operator=(const CMapView&) = delete;
    ~CMapView() override
    {
        std::vector<CMapView*>& views = Views();
        views.erase(std::remove(views.begin(), views.end(), this), views.end());
    }

    // The handle's last act frees the view.
    void Release() override { delete this; }

    // Posts a redraw request to every active map view.
    static void RefreshAllActiveViews()
    {
        for (CMapView* view : Views())
            if (view->IsActive())
                view->OnRefreshRequest();
    }
    // Posts a language-change notice to every map view.
    static void LanguageChanged()
    {
        for (CMapView* view : Views())
            view->OnLanguageChange();
    }

    // Applies a custom layer of the map style when a data provider appears.
    virtual void ApplyMapStyleCustomLayer(unsigned int providerId, unsigned int layerId, const char16_t* name)
    {
        (void)providerId, (void)layerId, (void)name;
    }

    // The zoom level in 0..98: the view's level (0..20) scaled while it is valid, else the last
    // level requested.
    int GetZoomLevel() const override
    {
        if (!IsValid())
            return m_RequestedZoomLevel;
        return static_cast<int>(std::lround(GetViewZoomLevel() * 98.0 / 20.0));
    }
    // -12 for a level outside 0..98; else the level is kept (a view not yet valid runs it later)
    // and 0. The view zooms around center, (0, 0) meaning its own centre.
    int SetZoomLevel(const qor::XyType<int>& center, int zoomLevel, int duration) override
    {
        if (zoomLevel < 0 || zoomLevel > 98)
            return -12;
        m_RequestedZoomLevel = zoomLevel;
        (void)center, (void)duration;
        return 0;
    }

    // Whether the view shows its day style (views start with it).
    virtual bool IsDayStyle() const { return true; }

    // The view's GPU text renderer; null while the view has no screen.
    virtual renderer::IFontRenderer* GetFontRenderer() const { return nullptr; }

    // The screen's frame hooks: a frame begins and ends, the surface was resized, its GL context
    // was lost or its display parameters changed. Nothing until views draw.
    virtual void BeginRenderFrame() {}
    virtual void EndRenderFrame() {}
    virtual void ScreenResized() {}
    virtual void RefreshView() {}
    virtual void NotifyParentScreenContextReset() {}

protected:
    // What the view does with the notices above; nothing until views draw.
    virtual bool IsActive() const { return true; }
    virtual bool IsValid() const { return false; }
    virtual float GetViewZoomLevel() const { return 0.f; }
    virtual void OnRefreshRequest() {}
    virtual void OnLanguageChange() {}

private:
    static std::vector<CMapView*>& Views()
    {
        static std::vector<CMapView*> views;
        return views;
    }
    int m_RequestedZoomLevel = 0;

public:
    // A new initialised view bound to the store manager and listener, and 0; null and -14 when it
    // cannot be made. Until views draw, only a maker set on the seam makes one.
    using TProduceSeam = TProducerSeam<CMapView, int(CMapView*& out, CLandmarkStoreMgr* manager,
                                                    const qor::Listener<qor::IMapViewListener>& listener)>;
    static int Produce(CMapView*& out, CLandmarkStoreMgr* manager, qor::Listener<qor::IMapViewListener> listener)
    {
        return TProduceSeam::Produce(out, manager, listener);
    }
};

// The second kind of map view; made like the first.
class CMapViewV2 : public CMapView {
public:
    using TProduceSeam = TProducerSeam<CMapViewV2, int(CMapView*& out, CLandmarkStoreMgr* manager,
                                                      const qor::Listener<qor::IMapViewListener>& listener)>;
    static int Produce(CMapView*& out, CLandmarkStoreMgr* manager, qor::Listener<qor::IMapViewListener> listener)
    {
        return TProduceSeam::Produce(out, manager, listener);
    }
};

// Told when the current map view changes; map views register themselves.
class ICurrentMapViewChangeListener {
public:
    virtual ~ICurrentMapViewChangeListener() = default;
    virtual void OnCurrentViewChange(const CMapView* newView, const CMapView* oldView) = 0;
};

} // namespace qorImpl
