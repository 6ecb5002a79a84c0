#pragma once
// The manager of an online overlay fed by an overlay data provider: its description, switching,
// the quadtree tiles and items of its provider for alarms and selection, and its search session.
// Its items are the features of the provider's tiles.
#include <API/Geometry.h>
#include <DataProvider/OverlayDataProvider.h>
#include <Engine/MapOverlay/OverlayManager.h>
#include <Engine/SDK/UrlTemplate.h>
#include <Platform/Strings/DString.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <API/OverlayInfo.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace qorImpl {
class CMapView;
class ICurrentMapViewChangeListener;
} // namespace qorImpl

#include <Engine/MapOverlay/OverlayQuadtreeTile.h>

// A quadtree tile of an online overlay over the provider tile that holds its items.
class CSphereOverlayItemTile : public COverlayQuadtreeTile {
public:
    CSphereOverlayItemTile(uint32 tileId, pz::shared_ptr<IOverlayManagerBase> owner)
        : COverlayQuadtreeTile(tileId), m_owner(std::move(owner))
    {
    }
    // Empty before the load started.
    pz::shared_ptr<dp::ITile> ToDataProviderTile() const override { return m_dpTile; }

    pz::shared_ptr<dp::ITile> m_dpTile;
    pz::shared_ptr<IOverlayManagerBase> m_owner; // strong: the pending load reaches the manager through it
    bool m_loaded = false;
};

class CSphereOverlaysMgr : public COverlayManager {
public:
    // Searches and reads the overlay's items (SphereOverlayManager.cpp).
    class CSearchSession;

    using TItemData = dp::COverlayDataProvider::COverlayItemData;

    // One feature of a provider tile as an overlay icon: it answers from the feature, and asks its
    // manager what the overlay as a whole knows. It keeps the feature alive, not the manager; the
    // answers that live in the manager's result buffers are empty once it is gone.
    class COnlineOverlayItem : public IOverlayIcon {
    public:
        // An empty feature is logged; the item is still made and answers as without a feature.
        COnlineOverlayItem(const pz::shared_ptr<IOverlayManagerBase>& manager, pz::shared_ptr<TItemData> data);

        int GetUid() const override;
        // The manager's position buffer set to the feature's centre; the invalid position without
        // manager.
        qorImpl::CCoordinates GetPosition() const override;
        // The label text, through the manager's name buffer; empty without manager.
        pz::StringW GetName() const override;
        // "eStrTowards" gives the one angle, a driving direction of both ways the opposite one
        // too; null without that pair or without manager.
        const TOverlayDirections* GetDirections() const override;
        const dp::COverlayDataProvider::COverlayIcon* GetIcon() const override;
        uint32 GetImpactRadius() const override { return 0; }
        // Empty when no URL could be made or without manager.
        pz::StringW GetPreviewUrl(const qor::SizeType<int>& size) const override;
        // The feature as a JSON document: -39 once its tile data or provider is gone, -15 for any
        // type but 0.
        int GetPreviewData(qor::IString& out, qor::EPreviewDataType type) const override;
        // "id" with the feature id, then one parameter per complete pair; -39 as above.
        int GetPreviewData(qor::IList<qor::IParameter>& out) const override;
        bool HasPreviewExtendedData() const override;
        // -4 without manager or extended data.
        int GetPreviewExtendedData(qor::IList<qor::IParameter>& out,
                                   qor::Listener<qor::IProgressListener> listener) const override;
        // 0 without manager.
        int GetPriority() const override;
        bool IsAlarming() const override { return true; }

        const pz::shared_ptr<TItemData>& GetItemData() const { return m_data; }

        pz::shared_ptr<TItemData> m_data;

    private:
        pz::shared_ptr<CSphereOverlaysMgr> LockManager() const { return GetOverlayMgr<CSphereOverlaysMgr>(); }
        template <class T> pz::shared_ptr<T> GetOverlayMgr() const
        {
            const pz::shared_ptr<IOverlayManagerBase> manager = m_manager.lock();
            T* typed = dynamic_cast<T*>(manager.get());
            return typed ? pz::shared_ptr<T>(manager, typed) : pz::shared_ptr<T>();
        }
    };

    // The drawn forms of an item: a point, a line and an area.
    class COverlaySymbol : public dp::CSymbolDataProvider::CSymbolTile::CSymbol,
                           public COnlineOverlayItem,
                           public pz::enable_shared_from_this<COverlaySymbol> {
    public:
        COverlaySymbol(const pz::shared_ptr<IOverlayManagerBase>& manager, pz::shared_ptr<TItemData> data)
            : COnlineOverlayItem(manager, std::move(data))
        {
        }
        pz::Vec2<int> GetPos() const override;
        const char16_t* GetText() const override;
        // Both bases' icon: the provider's overlay icon is an image of either kind.
        const dp::COverlayDataProvider::COverlayIcon* GetIcon() const override { return COnlineOverlayItem::GetIcon(); }
        bool IsSelectable() const override { return true; }
    };

    class COverlayPolyline : public dp::CPolylineDataProvider::CPolylineTile::CPolyline,
                             public COnlineOverlayItem,
                             public pz::enable_shared_from_this<COverlayPolyline> {
    public:
        COverlayPolyline(const pz::shared_ptr<IOverlayManagerBase>& manager, pz::shared_ptr<TItemData> data)
            : COnlineOverlayItem(manager, std::move(data))
        {
        }
        uint32 GetVerticesCount() const override { return m_data ? m_data->GetCoordinatesCount() : 0; }
        const pz::Vec2<int>* GetVertices() const override { return m_data ? m_data->GetCoordinates() : nullptr; }
    };

    class COverlayPolygon : public dp::CPolygonDataProvider::CPolygonTile::CPolygon,
                            public COnlineOverlayItem,
                            public pz::enable_shared_from_this<COverlayPolygon> {
    public:
        COverlayPolygon(const pz::shared_ptr<IOverlayManagerBase>& manager, pz::shared_ptr<TItemData> data)
            : COnlineOverlayItem(manager, std::move(data))
        {
        }
        uint32 GetVerticesCount() const override { return m_data ? m_data->GetCoordinatesCount() : 0; }
        const pz::Vec2<int>* GetVertices() const override { return m_data ? m_data->GetCoordinates() : nullptr; }
        uint32 GetIndexesCount() const override { return m_data ? m_data->GetTriangleIdxsCount() : 0; }
        const uint16* GetIndexes() const override { return m_data ? m_data->GetTriangleIdxs() : nullptr; }
    };

    // The overlay's description, made from the provider's decoded overlay info. No categories.
    class CSphereOverlayInfo : public qor::IOverlayInfo, public pzAlloc {
    public:
        int GetUid() const override { return int(m_uid); }
        // The translated name when there is one, else the plain name.
        const qor::IString* GetName() const override;
        const qor::IIcon* GetIcon() const override { return m_icon; }
        unsigned short GetPriority() const override { return m_decode.GetOverlayInfo().m_priority; }
        unsigned int GetImpactRadius() const override { return 0; }
        int GetCategories(qor::IList<qor::IOverlayCategory>*& out, int) const override { return out = nullptr, -4; }
        int GetCategory(qor::IOverlayCategory*& out, int) const override { return out = nullptr, -4; }
        bool HasCategories(int) const override { return false; }

        tb::COverlayInfoDecode m_decode;
        const qor::IIcon* m_icon = nullptr; // the provider's, kept while it lives
        pz::shared_ptr<CUrlTemplate> m_urlTemplate;
        mutable qorImpl::CString m_name;
        uint32 m_uid = 0;
    };

    // Installed as the provider's one listener while the manager lives.
    class COverlayDataProviderListener : public dp::COverlayDataProvider::IListener {
    public:
        // Hears of the explicit switches of the current map view while it lives.
        explicit COverlayDataProviderListener(CSphereOverlaysMgr* owner);
        ~COverlayDataProviderListener() override;
        // From the provider's thread: the manager hears of it on the API thread.
        void OnNewDatasetFinish() override;
        pz::shared_ptr<dp::CSymbolDataProvider::CSymbolTile::CSymbol>
        CreateSymbol(pz::shared_ptr<dp::COverlayDataProvider::COverlayItemData> item) override;
        pz::shared_ptr<dp::CPolylineDataProvider::CPolylineTile::CPolyline>
        CreatePolyline(pz::shared_ptr<dp::COverlayDataProvider::COverlayItemData> item) override;
        pz::shared_ptr<dp::CPolygonDataProvider::CPolygonTile::CPolygon>
        CreatePolygon(pz::shared_ptr<dp::COverlayDataProvider::COverlayItemData> item) override;
        bool UpdateLabel(const dp::ITileObject& object, TSymbolProperties& props) override;
        bool OverlayDataProcessExceptions(const dp::ITileObject& object, pz::Size<int>& size) override;
        // The application's item over a drawn symbol; the default item for any other object or a
        // symbol without a shared owner.
        static qor::OverlayItem ApiItemOf(const dp::ITileObject& object);
        bool IsEnabled() const override { return m_owner->IsOverlayActive(); }

        // The explicit switch of the current view (API thread) has the settings read again at the
        // next drawing: a view that went and came back may show other settings by then.
        void ForgetRenderView() { m_renderView = nullptr; }

        CSphereOverlaysMgr* m_owner;
        // The view m_customRender was read for; the switch clears it from the API thread while the
        // drawing thread reads it.
        std::atomic<const qorImpl::CMapView*> m_renderView{nullptr};
        bool m_customRender = false;

    private:
        std::unique_ptr<qorImpl::ICurrentMapViewChangeListener> m_viewChange;
    };

    // Empty when the provider's overlay info cannot be decoded or the manager cannot be made. The
    // grabber is switched on when the overlay service wished it for the overlay.
    static pz::shared_ptr<CSphereOverlaysMgr> Produce(pz::shared_ptr<dp::COverlayDataProvider> provider);
    // Makes the shared manager of a kind derived from this one over (provider, info), owning info.
    using TMaker = pz::shared_ptr<CSphereOverlaysMgr> (*)(pz::shared_ptr<dp::COverlayDataProvider>, qor::IOverlayInfo*);
    // Produce with a manager of the kind make makes, without the service's grabber wish.
    static pz::shared_ptr<CSphereOverlaysMgr> Produce(pz::shared_ptr<dp::COverlayDataProvider> provider, TMaker make);
    // A new description of the provider, owned by the caller; null without provider.
    static CSphereOverlayInfo* ProduceOverlayInfo(const pz::shared_ptr<dp::COverlayDataProvider>& provider);

    // A manager over no provider, for readers of an overlay's items alone.
    CSphereOverlaysMgr() = default;
    // Becomes the provider's listener; owns info.
    CSphereOverlaysMgr(pz::shared_ptr<dp::COverlayDataProvider> provider, qor::IOverlayInfo* info);
    ~CSphereOverlaysMgr() override;

    bool LoadTilesInRectangle(pz::vector<pz::shared_ptr<COverlayQuadtreeTile>>& tiles,
                              const pz::Envelope<int>& rect) override;
    bool LoadTileData(TOverlayGeometryList& geometries, TOverlayItemIconList& icons, COverlayQuadtreeTile* tile,
                      bool flag) override;
    void RequestMissingData() override {}
    bool CanSelectIcons() const override { return true; }
    bool CanSelectItems() const override { return true; }
    bool AddIconToSelection(IOverlaySelection& selection, const dp::ITileObject* object, bool atFront, uint32 sourceId,
                            uint32 paramId) override;
    bool AddItemToSelection(IOverlaySelection&, const pz::Envelope<int>&) override { return true; }
    void LanguageChanged() override;
    const qor::IOverlayInfo* GetOverlayInfo() const override { return m_info; }
    // -2 without provider, else 0.
    int EnableOfflineDataGrabber(bool on) override;
    bool IsOfflineDataGrabberEnabled() const override { return m_provider && m_provider->IsOfflineDataGrabberEnabled(); }
    bool IsOfflineDataGrabberSupported() const override { return true; }
    bool IsOverlayInfoAvailable() const override { return m_provider && m_provider->IsOverlayInfoAvailable(); }
    // Only -1, the whole overlay, switches (0); any other uid -4.
    int Enable(int categoryUid) override { return Switch(categoryUid, true); }
    int Disable(int categoryUid) override { return Switch(categoryUid, false); }
    bool IsEnabled(int categoryUid) const override { return categoryUid == -1 && m_enabled; }
    bool CanRequestData() override;

    virtual bool HasPreviewExtendedData() const { return false; }
    virtual int GetPreviewExtendedData(int64, qor::IList<qor::IParameter>&, qor::Listener<qor::IProgressListener>) const
    {
        return -4;
    }
    virtual void CancelGetPreviewExtendedData(qor::Listener<qor::IProgressListener>) const {}
    virtual bool IsOverlayActive() const { return IsEnabled(-1); }
    // Refreshes the description, then the service checks the overlays' info. API thread.
    virtual void OnNewDatasetFinish();

    void RefreshData()
    {
        if (m_provider)
            m_provider->FlushData();
    }

    // Null once the manager is going (its weak self no longer locks).
    ISearchLocationDataset* ProduceSearchSession() const override;
    std::unique_ptr<IOverlayDataAccessor> ProduceDataAccessor() const override;

    // The provider's thread reads the weak self from the moment the constructor installs the
    // listener, before the maker has set it: both go through the lock. False, and nothing set,
    // when the self cell could not be allocated: such a manager can never hand its self on.
    bool SetWeakSelf(const pz::shared_ptr<CSphereOverlaysMgr>& self)
    {
        if (!m_pSelfCell)
            return false;
        std::lock_guard<std::mutex> lock(m_weakSelfSync);
        m_pWeakSelf = self;
        *m_pSelfCell = self;
        return true;
    }
    pz::weak_ptr<CSphereOverlaysMgr> WeakSelf() const
    {
        std::lock_guard<std::mutex> lock(m_weakSelfSync);
        return m_pWeakSelf;
    }
    // The weak self as a data set finishing on the provider's thread hands it on: the listener is
    // live from construction, before Produce makes the manager shared, so it posts this cell (fixed
    // from construction) and the API thread reads the weak self set in it by Produce.
    const pz::shared_ptr<pz::weak_ptr<CSphereOverlaysMgr>> m_pSelfCell =
        pz::make_shared<pz::weak_ptr<CSphereOverlaysMgr>>();

    pz::shared_ptr<dp::COverlayDataProvider> m_provider;
    COverlayDataProviderListener* m_providerListener = nullptr;
    qor::IOverlayInfo* m_info = nullptr;
    // Written on the API thread, read by the provider thread through IsEnabled.
    std::atomic<bool> m_enabled{true};
    // Result buffers shared by every item of the overlay; API thread only.
    qorImpl::CString m_itemName;
    qorImpl::CCoordinates m_itemPosition{2147483647.0, 2147483647.0, 0.0};
    TOverlayDirections m_itemDirections{};

private:
    int Switch(int categoryUid, bool on);
    void CopyProviderInfo(CSphereOverlayInfo& info) const;

    pz::weak_ptr<CSphereOverlaysMgr> m_pWeakSelf; // set by whoever makes the manager shared
    mutable std::mutex m_weakSelfSync;
};
