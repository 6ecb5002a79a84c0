#pragma once
// Stand-ins for the traffic manager and the traffic parameters until traffic lands here: no
// traffic service is checked, nothing is downloaded, no text depends on the language and there are
// no parameters to reload. Their owner replaces the bodies in this file; the clean-up of the
// traffic storage files is already whole. As an overlay manager it has no tiles yet, no overlay
// info and no offline grabber.
#include <Engine/MapOverlay/OverlayManagerBase.h>

namespace qorImpl {
class CMapView;
}

namespace icon {
class CProtofileIcon;
}

class CTrafficManager : public IOverlayManagerBase {
public:
    ~CTrafficManager() override = default;
    // Online: checks the traffic service URL; offline: cancels the downloads; both drop the data.
    virtual void InitOnlineMode(bool online) { (void)online; }
    // Shows the traffic overlay in the view, or takes it off (nothing is drawn here yet).
    virtual void AddToMapView(qorImpl::CMapView* view) { (void)view; }
    virtual void RemoveFromMapView(qorImpl::CMapView* view) { (void)view; }
    // Deletes every file "Traffic_*.vdb" of the folder: they belong to the map they were made for.
    static void ClearTrafficStorage(const char16_t* folder);
    // The road widths drawn in the current map view for the road class; null when it has none.
    virtual const float* GetCurrentMapViewLinkWidths(uint32 roadClass) const { return (void)roadClass, nullptr; }

    bool LoadTileData(TOverlayGeometryList& geometries, TOverlayItemIconList& icons, COverlayQuadtreeTile* tile,
                      bool flag) override
    {
        (void)geometries, (void)icons, (void)tile, (void)flag;
        return false;
    }
    void RequestMissingData() override {}
    bool CanSelectIcons() const override { return true; }
    bool CanSelectItems() const override { return true; }
    bool AddIconToSelection(IOverlaySelection& selection, const dp::ITileObject* object, bool atFront, uint32 sourceId,
                            uint32 paramId) override
    {
        (void)selection, (void)object, (void)atFront, (void)sourceId, (void)paramId;
        return false;
    }
    bool AddItemToSelection(IOverlaySelection& selection, const pz::Envelope<int>& rect) override
    {
        (void)selection, (void)rect;
        return false;
    }
    const qor::IOverlayInfo* GetOverlayInfo() const override { return nullptr; }
    int EnableOfflineDataGrabber(bool enable) override { return (void)enable, -4; }
    bool IsOfflineDataGrabberEnabled() const override { return false; }
    bool IsOfflineDataGrabberSupported() const override { return false; }
};

// The traffic parameters.
class CTrafficParams {
public:
    virtual ~CTrafficParams() = default;
    // Reads the parameters again (after a world map update).
    virtual void Reload() {}
};

// The traffic parameters singleton.
class CTrafficParamsEx : public CTrafficParams {
public:
    ~CTrafficParamsEx() override
    {
        if (Replacement() == this)
            Replacement() = nullptr;
    }
    static CTrafficParamsEx& Instance()
    {
        static CTrafficParamsEx parameters;
        CTrafficParamsEx* replacement = Replacement();
        return replacement ? *replacement : parameters;
    }
    // Resets the language-dependent texts.
    virtual void LanguageChanged() {}
    // The image of a traffic event (not owned); null when there is none.
    virtual const icon::CProtofileIcon* GetIcon(uint32 eventClass, uint32 eventCode) const
    {
        (void)eventClass, (void)eventCode;
        return nullptr;
    }
    // The icon uid of that image.
    virtual uint32 GetIconId(uint32 eventClass, uint32 eventCode) const
    {
        (void)eventClass, (void)eventCode;
        return 0xFFFFFFFFu;
    }

protected:
    CTrafficParamsEx() = default;
    // A derived parameters object made this way is the instance while it lives.
    struct TReplace {
    };
    explicit CTrafficParamsEx(TReplace) { Replacement() = this; }

private:
    static CTrafficParamsEx*& Replacement()
    {
        static CTrafficParamsEx* replacement = nullptr;
        return replacement;
    }
};
