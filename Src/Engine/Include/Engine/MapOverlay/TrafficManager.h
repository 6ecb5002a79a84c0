#pragma once
// Stand-ins for the traffic manager and the traffic parameters until traffic lands here: no
// traffic service is checked, nothing is downloaded, no text depends on the language and there are
// no parameters to reload. Their owner replaces the bodies in this file; the clean-up of the
// traffic storage files is already whole. As an overlay manager it has no tiles yet, no overlay
// info and no offline grabber.
#include <Engine/MapOverlay/OverlayManagerBase.h>
#include <Platform/DateTime/Time.h>
#include <Platform/IO/MemStream.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>

class CRouteSys;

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
    // Reads the cached stream of a traffic tile into buffer, with its stamp (UTC microseconds):
    // exists false and true without a stream cache or for a tile not cached; exists true and
    // false when the buffer cannot take the stream or the read is short; both true when the whole
    // stream was read. There is no stream cache here yet.
    virtual bool GetInputStream(pz::BinMem& buffer, unsigned int key, bool& exists, pz::Time* stamp)
    {
        (void)buffer, (void)key, (void)stamp;
        exists = false;
        return true;
    }
    // Downloads the routing traffic tiles around the route's departure into the stream cache,
    // reporting to the sessions the route names (CRouteSys::GetTrafficForRoutingSession). Nothing
    // is downloaded here yet.
    virtual void DownloadRoutingData(CRouteSys& route) { (void)route; }
    // Downloads the traffic along every live route: the tiles the routes name in their traffic
    // impact range, reported to the routes' monitoring sessions, which the downloader keeps for
    // the download; true when started. There is no downloader here yet, so it counts as offline:
    // false, and the route tick tries again at its next interval.
    virtual bool DownloadAlongRoutesData() { return false; }
    // The description text of a traffic event code; empty until the event texts land here.
    virtual pz::StringW GetEventDescription(unsigned int code) const { return (void)code, pz::StringW(); }
    // The preview URL of an event; url is left empty until the previews land here.
    virtual void GetPreviewUrl(pz::StringW& url, unsigned int eventId) const { (void)url, (void)eventId; }
    // The countries the traffic service covers, sorted one-byte ids (not owned): false when none
    // are covered. No coverage list is read here yet.
    virtual bool GetCoverageCountryList(const uint8*& data, uint32& size)
    {
        (void)data, (void)size;
        return false;
    }
    // The text naming the traffic data the manager keeps: it opens the stream cache's header,
    // and online route requests send it so that the service answers in the same form.
    static const char* GetTrafficDataText() { return "TFCHD_v2"; }
    // The road widths drawn in the current map view for the road class; null when it has none.
    virtual const float* GetCurrentMapViewLinkWidths(uint32 roadClass) const { return (void)roadClass, nullptr; }
    // The route traffic layers now draw (or no longer draw) the traffic of these tiles: the
    // overlay rebuilds each of them, leaving out the links the routes answer as their own. There
    // are no overlay tiles here yet.
    virtual void RouteTrafficTilesUpdated(const pz::vector<unsigned>& tiles) { (void)tiles; }
    // The user roadblocks changed: the overlay reloads its roadblock items (none are drawn here
    // yet).
    virtual void UserRoadblockConfigUpdated() {}
    // The manager's engine timer tick: the persistent roadblocks' windows are checked on it.
    virtual void TimerEvent();

    bool LoadTileData(TOverlayGeometryList& geometries, TOverlayItemIconList& icons, COverlayQuadtreeTile* tile,
                      bool flag) override
    {
        (void)geometries, (void)icons, (void)tile, (void)flag;
        return false;
    }
    // Requests the missing traffic data with the routes' monitoring sessions as listeners;
    // nothing to request without a downloader.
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

// The traffic parameters: the traffic settings and the avoid-traffic profile of the
// traffic-and-routing parameters resource. Until that resource is read here, every value is the
// default a resource without the field gives.
class CTrafficParams {
public:
    // The avoid-traffic profile; each array is indexed by the profile index the link cost
    // evaluators pass (0 to 4).
    struct TAvoidTrafficProfile {
        unsigned int m_field1 = 0; // not read by the routes
        unsigned int m_enterPenaltyS[5] = {10, 10, 10, 10, 10};
        unsigned int m_trafficSpeedWeight[5] = {100, 100, 100, 100, 100}; // percent
        bool m_proportionalPenalty = false;
        unsigned int m_minDetourLenM[5] = {10000, 0, 0, 0, 0};
        unsigned int m_minDetourTimeGainS[5] = {300, 0, 0, 0, 0};
        float m_detourMaxTravelTimeFactor[5] = {0.5f, 0, 0, 0, 0};
    };
    // The traffic settings used by the routes, each with its default.
    struct TSettings {
        unsigned int m_betterRouteSearchInterval = 240; // s; also the maximum validity
        unsigned int m_updateInterval = 120;            // s
        unsigned int m_updateRadius = 40000;            // m
        unsigned int m_roadblockUpdateRadius = 300000;  // m
        unsigned int m_betterRouteStartAheadTime = 30;  // s
        unsigned int m_betterRouteTimeGain = 300;       // s
        unsigned int m_minValidEventDelay = 30;         // s
        unsigned int m_persistentRoadblockMaxMatchDist = 10; // m
        unsigned int m_betterRouteMinTimeGain = 60;     // s; also the routes' sort threshold
        float m_radiusTranslateFactor = 0.35f;
        unsigned int m_minUpdateRadius = 15000;         // m
        float m_routeLenToUpdateRadiusFactor = 1.4f;
        int m_roadblockPenaltyShortestEntering = 100000;
        int m_roadblockPenaltyEntering = 36000;
        int m_roadblockPenaltyShortestInside = 5000;
        int m_roadblockPenaltyInside = 300;
    };

    virtual ~CTrafficParams() = default;
    // Reads the parameters again (after a world map update).
    virtual void Reload() {}

    unsigned int GetBetterRouteSearchInterval() const { return m_settings.m_betterRouteSearchInterval; }
    unsigned int GetMaxValidityInterval() const { return m_settings.m_betterRouteSearchInterval; }
    unsigned int GetUpdateInterval() const { return m_settings.m_updateInterval; }
    unsigned int GetUpdateRadius() const { return m_settings.m_updateRadius; }
    unsigned int GetRoadblockUpdateRadius() const { return m_settings.m_roadblockUpdateRadius; }
    unsigned int GetBetterRouteStartAheadTimeInterval() const { return m_settings.m_betterRouteStartAheadTime; }
    unsigned int GetBetterRouteTimeGain() const { return m_settings.m_betterRouteTimeGain; }
    unsigned int GetMinValidEventDelay() const { return m_settings.m_minValidEventDelay; }
    unsigned int GetPersistentRoadblockMaxMatchDist() const { return m_settings.m_persistentRoadblockMaxMatchDist; }
    unsigned int GetBetterRouteMinTimeGain() const { return m_settings.m_betterRouteMinTimeGain; }
    unsigned int GetRoutesSortThreshold() const { return m_settings.m_betterRouteMinTimeGain; }
    float GetRadiusTranslateFactor() const { return m_settings.m_radiusTranslateFactor; }
    unsigned int GetMinUpdateRadius() const { return m_settings.m_minUpdateRadius; }
    float GetRouteLenToUpdateRadiusFactor() const { return m_settings.m_routeLenToUpdateRadiusFactor; }
    // Cost of a roadblock link for a shortest route or another route type, entering it from
    // outside or going on inside it.
    int GetRoadblockPenalty(bool shortest, bool entering) const
    {
        if (entering)
            return shortest ? m_settings.m_roadblockPenaltyShortestEntering : m_settings.m_roadblockPenaltyEntering;
        return shortest ? m_settings.m_roadblockPenaltyShortestInside : m_settings.m_roadblockPenaltyInside;
    }
    const TAvoidTrafficProfile* GetAvoidTrafficProfile() const { return &m_avoidTrafficProfile; }
    // The colour (red in the lowest byte) of traffic class cls: 0 the base colour, 1 to 4 the
    // colour table, anything larger 0. The blend of the base colour by level lands with the
    // resource; the route layers ask for level 0 only.
    uint32 GetColor(unsigned cls, unsigned level) const
    {
        (void)level;
        if (cls == 0)
            return m_colors.m_base;
        return cls <= 4 ? m_colors.m_table[cls - 1] : 0u;
    }

protected:
    // Free flow green, then orange, red, dark red and black for a closed road, opaque.
    struct TColors {
        uint32 m_base = 0xFF00B000u;
        uint32 m_table[4] = {0xFF00A5FFu, 0xFF0000FFu, 0xFF00008Bu, 0xFF000000u};
    };
    TSettings m_settings;
    TAvoidTrafficProfile m_avoidTrafficProfile;
    TColors m_colors;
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
    // The severity of a traffic event whose speed is percent of the free flow: 4 above 100, 3 at
    // 100, 2 from 75, 1 from 26, else 0.
    static uint32 GetTMCGravity(unsigned char percent)
    {
        if (percent > 100)
            return 4;
        if (percent == 100)
            return 3;
        if (percent >= 75)
            return 2;
        return percent >= 26 ? 1 : 0;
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
