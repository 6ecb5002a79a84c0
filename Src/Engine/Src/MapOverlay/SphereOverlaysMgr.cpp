// The manager of an online overlay over its data provider: production, description, switching,
// the provider's best loadable tiles as quadtree tiles, and the provider's listener.
#include <Engine/MapOverlay/SphereOverlaysMgr.h>

#include <Engine/ApiImpl/OverlayServiceImpl.h>
#include <DataProvider/DataLocation.h>
#include <DataProvider/DataProviderController.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/MapOverlay/OverlayItem.h>
#include <Engine/MapOverlay/OverlaySelection.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/IO/Log.h>
#include <Platform/Strings/LanguageCode.h>
#include <Platform/Utils/System.h>
#include <QTreeTools/QTreeDef.h>

#include <algorithm>

namespace {

// The 32-bit tile grid id holds levels 0..12 only.
constexpr uint32 kMaxGridLevel = 12;
constexpr uint32 kGrabberLevel = 8;
constexpr uint32 kGrabberAllTiles = 0xFFFFFFFF;

// An item of the provider's thread over the manager's weak self: locking it here could leave the
// last reference on this thread, and the manager would then go from inside its own listener call.
template <class T>
pz::shared_ptr<T> MakeItem(const CSphereOverlaysMgr& owner, pz::shared_ptr<CSphereOverlaysMgr::TItemData> item)
{
    pz::shared_ptr<T> made = pz::make_shared<T>(pz::shared_ptr<IOverlayManagerBase>(), std::move(item));
    made->m_manager = owner.WeakSelf();
    return made;
}

// The overlay symbol behind a map object, shared: the application's item shares it, so a symbol
// that no shared owner holds gives none.
pz::shared_ptr<CSphereOverlaysMgr::COverlaySymbol> HeldSymbol(const dp::ITileObject& object)
{
    const auto* symbol = dynamic_cast<const CSphereOverlaysMgr::COverlaySymbol*>(&object);
    return symbol ? symbol->weak_from_this().lock() : pz::shared_ptr<CSphereOverlaysMgr::COverlaySymbol>();
}

} // namespace

const qor::IString* CSphereOverlaysMgr::CSphereOverlayInfo::GetName() const
{
    const char* name = m_decode.GetName();
    m_name.Assign(name ? name : "", -1);
    return &m_name;
}

CSphereOverlaysMgr::CSphereOverlayInfo*
CSphereOverlaysMgr::ProduceOverlayInfo(const pz::shared_ptr<dp::COverlayDataProvider>& provider)
{
    if (!provider)
        return nullptr;
    auto* info = new CSphereOverlayInfo();
    if (!info)
        return nullptr;
    {
        // The provider decodes its info again on its own thread when a data set finishes.
        pz::ThreadSyncLock lock(provider->GetSync());
        info->m_decode = provider->GetInfo();
    }
    const dp::COverlayDataProvider::COverlayIcon* icon = provider->GetLayerIcon();
    info->m_icon = icon && icon->IsValid() ? icon : nullptr;
    info->m_uid = provider->GetParamId();
    return info;
}

pz::shared_ptr<CSphereOverlaysMgr> CSphereOverlaysMgr::Produce(pz::shared_ptr<dp::COverlayDataProvider> provider)
{
    pz::shared_ptr<CSphereOverlaysMgr> manager =
        Produce(std::move(provider), [](pz::shared_ptr<dp::COverlayDataProvider> made, qor::IOverlayInfo* info) {
            return pz::shared_ptr<CSphereOverlaysMgr>(pz::make_shared<CSphereOverlaysMgr>(std::move(made), info));
        });
    // The service's wish, made before the manager existed; the derived kinds apply their own.
    if (manager)
        if (qorImpl::COverlayService* service = qorImpl::SDK::GetOverlayService())
            if (service->IsOverlayOfflineDataGrabberEnabled(manager->GetOverlayUid()))
                manager->EnableOfflineDataGrabber(true);
    return manager;
}

pz::shared_ptr<CSphereOverlaysMgr> CSphereOverlaysMgr::Produce(pz::shared_ptr<dp::COverlayDataProvider> provider,
                                                               TMaker make)
{
    if (!provider || provider->DecodeOverlayInfo(false) == dp::COverlayDataProvider::eDecodeFailed)
        return pz::shared_ptr<CSphereOverlaysMgr>();
    CSphereOverlayInfo* info = ProduceOverlayInfo(provider);
    if (!info)
        return pz::shared_ptr<CSphereOverlaysMgr>();
    const uint32 uid = uint32(info->GetUid());
    pz::shared_ptr<CSphereOverlaysMgr> manager = make(provider, info);
    if (!manager || !manager->SetWeakSelf(manager)) {
        if (!manager)
            delete info; // no manager took it
        manager.reset();
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
            .LogA_("<%s><%s> Could not produce data source overlays manager, param id %u", "SDK", __func__, uid);
        return manager;
    }
    return manager;
}

CSphereOverlaysMgr::CSphereOverlaysMgr(pz::shared_ptr<dp::COverlayDataProvider> provider, qor::IOverlayInfo* info)
    : m_provider(std::move(provider)), m_info(info)
{
    if (m_provider) {
        delete m_providerListener;
        m_providerListener = new COverlayDataProviderListener(this);
        m_provider->SetListener(m_providerListener);
    }
    InitOverlayInfo(info);
}

CSphereOverlaysMgr::~CSphereOverlaysMgr()
{
    // Clearing waits for the listener calls in flight on other threads.
    if (m_providerListener && m_provider)
        m_provider->SetListener(nullptr);
    m_itemName.Assign("", 0);
    delete m_info;
    delete m_providerListener;
    m_provider.reset();
}

void CSphereOverlaysMgr::CopyProviderInfo(CSphereOverlayInfo& info) const
{
    info.m_decode = tb::COverlayInfoDecode();
    info.m_name.Assign("", 0);
    const dp::COverlayDataProvider::COverlayIcon* icon = m_provider->GetLayerIcon();
    info.m_icon = icon && icon->IsValid() ? icon : nullptr;
    pz::ThreadSyncLock lock(m_provider->GetSync());
    info.m_decode = m_provider->GetInfo();
}

void CSphereOverlaysMgr::LanguageChanged()
{
    if (!m_provider)
        return;
    const pz::StringA language = pz::System::GetInterfaceLanguage().ToString();
    m_provider->FlushData();
    m_provider->LanguageChanged(language);
    if (auto* info = dynamic_cast<CSphereOverlayInfo*>(m_info))
        CopyProviderInfo(*info);
}

void CSphereOverlaysMgr::OnNewDatasetFinish()
{
    LanguageChanged();
    if (qorImpl::COverlayService* service = qorImpl::SDK::GetOverlayService())
        service->CheckOverlaysInfoAvailability();
}

int CSphereOverlaysMgr::Switch(int categoryUid, bool on)
{
    if (categoryUid != -1)
        return -4;
    m_enabled = on;
    RefreshData();
    return 0;
}

int CSphereOverlaysMgr::EnableOfflineDataGrabber(bool on)
{
    if (!m_provider)
        return -2;
    m_provider->SetOfflineDataGrabberPreferences(on ? kGrabberLevel : 0, kGrabberAllTiles);
    return 0;
}

bool CSphereOverlaysMgr::CanRequestData()
{
    const dp::CDataProviderController* controller = dp::CDataProviderController::GetInstance();
    const dp::CDataProviderController::IDataLocation* location = controller ? controller->GetDataLocation() : nullptr;
    // The data location answers per data source (it maps the source to its online service): the
    // overlay's id would ask an unrelated service.
    return m_provider && location && location->IsOnline(m_provider->GetSourceId());
}

bool CSphereOverlaysMgr::LoadTilesInRectangle(pz::vector<pz::shared_ptr<COverlayQuadtreeTile>>& tiles,
                                              const pz::Envelope<int>& rect)
{
    if (!m_provider)
        return false;
    // The level is server data: a level the grid id cannot hold would shift negatively and read
    // past the side table. Read once: every cell of the walk is of this level, which the provider
    // is also given for its reduction instead of reading it, under its lock, per cell.
    const dp::TTileLevel reduceLevel = m_provider->GetReduceLevel();
    const uint32 level = reduceLevel;
    if (level > kMaxGridLevel)
        return false;
    const qttools::CQTDef& defs = qttools::CQTOps::m_QTDefs;
    const uint32 size = defs.GetTileSide(level);
    const pz::Envelope<int> map = defs.GetMapRect();
    const int left = std::max(rect.left, map.left), right = std::min(rect.right, map.right);
    const int top = std::max(rect.top, map.top), bottom = std::min(rect.bottom, map.bottom);
    // An empty intersection would wrap the unsigned end column into a near-endless walk.
    if (size == 0 || left >= right || top >= bottom)
        return true;
    const uint32 x0 = (uint32(left) - uint32(map.left)) / size;
    const uint32 x1 = (uint32(right) - uint32(map.left) - 1) / size + 1;
    const uint32 y0 = (uint32(top) - uint32(map.top)) / size;
    const uint32 y1 = (uint32(bottom) - uint32(map.top) - 1) / size + 1;
    if (tiles.capacity() == 0)
        tiles.reserve(size_t(x1 - x0) * size_t(y1 - y0));

    const pz::shared_ptr<IOverlayManagerBase> self = SelfPtr();
    pz::vector<uint32> seen;
    const uint32 marker = 0x80000000u >> (2 * (kMaxGridLevel - level));
    for (uint32 y = y0; y < y1; ++y)
        for (uint32 x = x0; x < x1; ++x) {
            const uint32 best = uint32(m_provider->CheckAndDownloadTile(marker | (y << (level + 4)) | x, reduceLevel));
            if (best == 0 || std::find(seen.begin(), seen.end(), best) != seen.end())
                continue;
            seen.push_back(best);
            pz::shared_ptr<CSphereOverlayItemTile> tile = pz::make_shared<CSphereOverlayItemTile>(best, self);
            if (!tile)
                continue;
            const auto finish = [tile](dp::TTilePtr, bool ok) {
                tile->m_loaded = ok;
                tile->LoadTileData(tile->m_owner.get(), true);
            };
            const auto start = [tile](dp::TTilePtr dpTile) { tile->m_dpTile = dpTile; };
            const pz::pair<dp::TTilePtr, bool> started =
                m_provider->LoadTile(best, dp::CDataProvider::LoadFinishCallback(finish), pz::function<void, dp::TTilePtr>(start));
            if (started.first)
                tiles.push_back(tile);
        }
    return true;
}

bool CSphereOverlaysMgr::LoadTileData(TOverlayGeometryList&, TOverlayItemIconList& icons, COverlayQuadtreeTile* tile, bool)
{
    auto* itemTile = dynamic_cast<CSphereOverlayItemTile*>(tile);
    if (!itemTile || !itemTile->m_loaded || !m_provider)
        return true;
    const auto* symbols = m_provider->GetTileSymbols(itemTile->m_dpTile);
    if (!symbols)
        return true;
    for (const auto& symbol : *symbols)
        if (auto* icon = dynamic_cast<IOverlayIcon*>(symbol.get()))
            icons.push_back(pz::shared_ptr<IOverlayIcon>(symbol, icon));
    return true;
}

bool CSphereOverlaysMgr::AddIconToSelection(IOverlaySelection& selection, const dp::ITileObject* object, bool atFront,
                                            uint32 sourceId, uint32 paramId)
{
    if (sourceId != 6 || !object || int(paramId) != GetOverlayUid())
        return false;
    const pz::shared_ptr<COverlaySymbol> held = HeldSymbol(*object);
    if (!held)
        return false;
    qor::IList<qor::IOverlayItem>& items = selection.GetOverlayItemList();
    return items.AddItem(qorImpl::COverlayItem(held), atFront ? 0 : items.GetCount()) == 0;
}

namespace {

// Tells the manager's listener of an explicit switch of the current map view.
class CViewChangeWatch : public qorImpl::ICurrentMapViewChangeListener {
public:
    explicit CViewChangeWatch(CSphereOverlaysMgr::COverlayDataProviderListener& listener) : m_listener(listener) {}
    void OnCurrentViewChange(const qorImpl::CMapView*, const qorImpl::CMapView*) override
    {
        m_listener.ForgetRenderView();
    }

private:
    CSphereOverlaysMgr::COverlayDataProviderListener& m_listener;
};

} // namespace

CSphereOverlaysMgr::COverlayDataProviderListener::COverlayDataProviderListener(CSphereOverlaysMgr* owner)
    : m_owner(owner), m_viewChange(new CViewChangeWatch(*this))
{
}

CSphereOverlaysMgr::COverlayDataProviderListener::~COverlayDataProviderListener() = default;

void CSphereOverlaysMgr::COverlayDataProviderListener::OnNewDatasetFinish()
{
    // The provider's thread: the description and the service's listeners belong to the API thread,
    // where the weak self is read too (a data set may finish while the manager is being produced).
    const pz::shared_ptr<pz::weak_ptr<CSphereOverlaysMgr>> cell = m_owner->m_pSelfCell;
    pz::EmulTimer::SingleShot(0,
                              pz::EmulTimer::TSingleShotProc(pz::procedure<void>([cell]() {
                                  if (const pz::shared_ptr<CSphereOverlaysMgr> self =
                                          cell ? cell->lock() : pz::shared_ptr<CSphereOverlaysMgr>())
                                      self->OnNewDatasetFinish();
                              }),
                                                             nullptr),
                              nullptr, __FILE__, __LINE__);
}

pz::shared_ptr<dp::CSymbolDataProvider::CSymbolTile::CSymbol>
CSphereOverlaysMgr::COverlayDataProviderListener::CreateSymbol(pz::shared_ptr<dp::COverlayDataProvider::COverlayItemData> item)
{
    return MakeItem<COverlaySymbol>(*m_owner, std::move(item));
}

pz::shared_ptr<dp::CPolylineDataProvider::CPolylineTile::CPolyline>
CSphereOverlaysMgr::COverlayDataProviderListener::CreatePolyline(pz::shared_ptr<dp::COverlayDataProvider::COverlayItemData> item)
{
    return MakeItem<COverlayPolyline>(*m_owner, std::move(item));
}

pz::shared_ptr<dp::CPolygonDataProvider::CPolygonTile::CPolygon>
CSphereOverlaysMgr::COverlayDataProviderListener::CreatePolygon(pz::shared_ptr<dp::COverlayDataProvider::COverlayItemData> item)
{
    return MakeItem<COverlayPolygon>(*m_owner, std::move(item));
}

bool CSphereOverlaysMgr::COverlayDataProviderListener::UpdateLabel(const dp::ITileObject& object, TSymbolProperties& props)
{
    const auto* symbol = dynamic_cast<const COverlaySymbol*>(&object);
    if (!symbol || !symbol->GetItemData())
        return false;
    if (!props.m_defaultText.IsEmpty())
        return symbol->GetItemData()->UpdateLabelText(props.m_defaultText);
    return symbol->GetItemData()->UpdateLabelText(props.m_textParts);
}

qor::OverlayItem CSphereOverlaysMgr::COverlayDataProviderListener::ApiItemOf(const dp::ITileObject& object)
{
    const pz::shared_ptr<COverlaySymbol> held = HeldSymbol(object);
    if (!held)
        return qor::OverlayItem();
    const qorImpl::COverlayItem item(held);
    if (qor::IOverlayItem* copy = qor::ApiFactory<qor::IOverlayItem>(item))
        return qor::OverlayItem(copy, qor::AdoptTag());
    return qor::OverlayItem();
}

bool CSphereOverlaysMgr::COverlayDataProviderListener::OverlayDataProcessExceptions(const dp::ITileObject& object,
                                                                                   pz::Size<int>& size)
{
    const qorImpl::CMapView* view = qorImpl::SDK::GetCurrentMapView();
    if (!view)
        return false;
    // The settings are read once per current view: a change within the same view is not seen,
    // one made while another view was current is (the switch forgot the view).
    if (view != m_renderView.load()) {
        const qor::IOverlayCollection* overlays = view->OverlayCollection();
        qor::OverlayRenderSettings settings;
        if (!overlays || overlays->GetRenderSettings(m_owner->GetOverlayUid(), settings) != 0)
            return false;
        m_renderView = view;
        m_customRender = settings.options != 0;
    }
    if (!m_customRender)
        return false;
    const qor::OverlayItemCustomRenderData data(ApiItemOf(object), size.width, &m_customRender);
    uint64 answer = 0;
    std::shared_ptr<qor::IMapViewListener> hold;
    if (qor::IMapViewListener* listener = view->GetListener().m_listener.getLockedPointer(hold))
        if (qorImpl::OverridesMember(*listener, &qor::IMapViewListener::onOverlayItemRender))
            answer = listener->onOverlayItemRender(data);
    size = pz::Size<int>(int(uint32(answer)), int(uint32(answer >> 32)));
    return true;
}
