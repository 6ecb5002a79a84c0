#pragma once
// The manager of the public transport overlay: a sphere overlays manager that hides the map's own
// points of interest its items replace (covered categories inside covered countries, while the
// current map view shows the overlay), fetches the extended data of its stops and lines from the
// routing service, and is active only while the covered category is shown.
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/MapOverlay/SphereOverlaysMgr.h>

#include <mutex>

class CPublicTransportOverlayMgr : public CSphereOverlaysMgr, public qorImpl::ICurrentMapViewChangeListener {
public:
    // The scheduler's request kind for the data of one entity.
    static constexpr uint32 kEntityRequestKind = 8;
    // The store of the map's own points of interest in a landmark stores collection.
    static constexpr int kMapPoiStoreId = 0x18000000;

    CPublicTransportOverlayMgr(pz::shared_ptr<dp::COverlayDataProvider> provider, qor::IOverlayInfo* info);
    // Takes its filter and notice off the render parameters.
    ~CPublicTransportOverlayMgr() override;

    // Empty when the provider's overlay info cannot be decoded or the manager cannot be made.
    static pz::shared_ptr<CPublicTransportOverlayMgr> Produce(pz::shared_ptr<dp::COverlayDataProvider> provider);

    void SetOnlineMode(bool online) override;
    bool HasPreviewExtendedData() const override { return true; }
    // -15 without listener; -28 without routing URL or when the pool refuses the request; else 0,
    // and the listener hears the completion.
    int GetPreviewExtendedData(int64 entityId, qor::IList<qor::IParameter>& out,
                               qor::Listener<qor::IProgressListener> listener) const override;
    void CancelGetPreviewExtendedData(qor::Listener<qor::IProgressListener> listener) const override;
    bool IsOverlayActive() const override;
    void OnNewDatasetFinish() override;
    void OnCurrentViewChange(const qorImpl::CMapView* newView, const qorImpl::CMapView* oldView) override;

    // Fills the covered categories and countries from the overlay info while no category is known.
    void SetCoverageInfo();
    // Whether the map's points of interest of category are hidden in the tile. Any thread.
    bool IsPOICategFiltered(uint32 category, uint32 tileId) const;
    // A change of a covered category's visibility has the overlay's tiles built again.
    void SetPOICategVisibility(uint32 category, bool visible);

    // Copies, sorted ascending once filled.
    pz::vector<uint32> CoveredCategories() const;
    // Three-letter codes packed c0 | c1 << 8 | c2 << 16.
    pz::vector<uint32> CoveredCountries() const;

private:
    // Call with m_sync held.
    bool IsCovered(uint32 category) const;

    // The drawing threads ask the filter in turn while the API thread may fill the coverage: the
    // cached question, its answer and the two lists go under this one lock. A tile grid id is
    // never 0, so the first key matches no question.
    mutable std::mutex m_sync;
    mutable uint64 m_filterCacheKey = 0;
    mutable bool m_filterCacheAnswer = false;
    pz::vector<uint32> m_coveredCategories;
    pz::vector<uint32> m_coveredCountries;
};
