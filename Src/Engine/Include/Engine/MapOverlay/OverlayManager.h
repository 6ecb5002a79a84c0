#pragma once
// The base of the managers of online overlays: the 50 ms service timer that all live managers
// share (it stops with the last one), the neutral answers of every operation, and the alarm
// search over the overlay's tiles.
#include <Engine/MapOverlay/OverlayDataAccessor.h>
#include <Engine/MapOverlay/OverlayManagerBase.h>
#include <Engine/Searching/SearchLocationDataset.h>
#include <Icon/BitmapImpl.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/STL/stl_map.h>

#include <memory>

namespace qorImpl {
class CMapView;
}

class COverlayManager : public IOverlayManagerBase,
                        public pz::enable_shared_from_this<COverlayManager>,
                        public pz::Timer::PTimerObserver {
public:
    // A tile request by 32-bit tile grid id.
    struct TReqTile {
        TReqTile() = default;
        TReqTile(uint32 id, COverlayManager*) : m_tileId(id) {}
        TReqTile(uint32 id, uint64 stamp) : m_tileId(id), m_stamp(stamp) {}
        uint32 m_tileId = 0;
        uint64 m_stamp = 0;
        bool m_flag = false;
    };

    // Joins the service timer, starting it when no manager holds one and starting it again when
    // the main timer dropped it.
    COverlayManager();
    ~COverlayManager() override;

    virtual void RemoveFromMapView(qorImpl::CMapView* view) { (void)view; }
    virtual void AddToMapView(qorImpl::CMapView* view) { (void)view; }
    virtual bool IsOverlayInfoAvailable() const { return true; }
    virtual int Enable(int categoryUid) { return (void)categoryUid, -4; }
    virtual int Disable(int categoryUid) { return (void)categoryUid, -4; }
    virtual bool IsEnabled(int categoryUid) const { return (void)categoryUid, true; }
    // Hands the overlay's items near the vehicle that should raise alarms to the alarm service:
    // those of the chosen categories, any with null.
    virtual void SearchAlarms(qorImpl::IAlarmServiceCore* alarmService, const pz::set<int>* categories);
    virtual void SetOnlineMode(bool online) { (void)online; }
    // 0; done is not called here.
    virtual int AsyncDownloadTiles(const pz::vector<uint32>& tiles, pz::function<void, int> done)
    {
        (void)tiles, (void)done;
        return 0;
    }
    // A new search dataset over the overlay's items, ended by its DoCleanup; null when the
    // overlay cannot be searched.
    virtual ISearchLocationDataset* ProduceSearchSession() const { return nullptr; }
    // A new reader of the overlay's items, owned by the caller; empty when there is none.
    virtual std::unique_ptr<IOverlayDataAccessor> ProduceDataAccessor() const { return nullptr; }
    // Whether the generic online tiles service is online now.
    virtual bool CanRequestData();
    void TimerEvent() override { RequestMissingData(); }

    bool CanSelectIcons() const override { return true; }
    bool CanSelectItems() const override { return false; }
    const qor::IOverlayInfo* GetOverlayInfo() const override { return m_overlayInfo; }

    // Stores the description (not owned). True.
    bool InitOverlayInfo(const qor::IOverlayInfo* info);
    // The description's uid, 0 without one.
    int GetOverlayUid() const;
    // Empty while the manager is being destroyed.
    pz::shared_ptr<COverlayManager> SelfPtr();

protected:
    const qor::IOverlayInfo* m_overlayInfo = nullptr;
    pz::map<uint32, TReqTile> m_requestedTiles;
    icon::CBitmapImpl m_bitmap;
    pz::shared_ptr<pz::EmulTimer> m_timer;

private:
    static pz::weak_ptr<pz::EmulTimer> m_ServiceTimer;
};

using COverlayManagerPtr = pz::shared_ptr<COverlayManager>;
