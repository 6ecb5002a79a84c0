// The map view's custom layers and style application: the layers others add to its scene view,
// the steps around the loading of a style with its traffic layer and overlays, the details
// quality, and the style queries (day or night, the style layers under a point).
#include <Engine/ApiImpl/MapViewImpl.h>

#include <API/OverlayInfo.h>
#include <API/StyleLayerInfo.h>
#include <Engine/ApiImpl/ApiTranslations.h>
#include <Engine/ApiImpl/ContentStoreImpl.h>
#include <Engine/ApiImpl/OverlayServiceImpl.h>
#include <Engine/ApiImpl/ParametersImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/MapOverlay/TrafficManager.h>
#include <Engine/Navigation/IRouteDataProvider.h>
#include <Engine/Navigation/RouteSys.h>

#include <Sphere/IView.h>

#include <utility>

namespace qorImpl {

namespace {

// The globe: the scene object every custom layer of a map view belongs to.
constexpr unsigned int kLayersObject = 0;
// The data source of the online overlays; the parameter of their providers is the overlay id.
constexpr unsigned int kOverlaySource = 6;
constexpr unsigned int kStyleHasTraffic = 1;
constexpr unsigned int kTrafficDrawn = 3;

bool SameText(const char16_t* a, const char16_t* b)
{
    while (*a != 0 && *a == *b)
        ++a, ++b;
    return *a == *b;
}

// Whether a route shown in the current view answers true to ask(provider).
template <class Ask> bool AnyCurrentRoute(Ask ask)
{
    CMapView* view = SDK::GetCurrentMapView();
    if (view == nullptr)
        return false;
    return view->RoutesCollection()->AnyRoute([&ask](const CRouteSys& route) {
        const IRouteDataProvider* provider = route.GetDataProvider();
        return provider != nullptr && ask(*provider);
    });
}

} // namespace

long CMapView::CreateLayer(const ILayerCustomization& customization, long anchor)
{
    if (!IsValid())
        return -1;
    ApplyDefaultStyleIfNone();
    // The style load may have left the view.
    if (!m_view)
        return -1;
    const long id = m_view->CreateCustomElementInObject(customization, anchor, kLayersObject);
    return id < 0 ? -1 : id;
}

void CMapView::RemoveLayer(unsigned long layerId)
{
    if (!IsValid())
        return;
    m_view->RemoveElementFromObject(layerId, kLayersObject);
    // The fading clone carries the layer too until the cross-fade ends.
    if (pz::shared_ptr<IView> fading = TransitionView())
        fading->RemoveElementFromObject(layerId, kLayersObject);
}

bool CMapView::HasDataLayer(unsigned int source, unsigned int id) const
{
    // The high bits of a source carry its variant; only the kind decides.
    if ((source & 0xFF) != kOverlaySource || !m_view)
        return false;
    return m_view->HasOverlayLayer(id);
}

void CMapView::ApplyMapDetailsQualityLevel()
{
    if (!IsValid() || !m_renderState)
        return;
    const int level = m_renderState->m_detailsQualityLevel;
    if (level >= IView::eViewDetailLow && level <= IView::eViewDetailHigh) {
        m_view->SetCullerDetail(static_cast<IView::eViewDetail>(level));
        m_view->SetVerticalFOVDetail(static_cast<IView::eViewDetail>(level));
    }
    m_view->SetForceUpdateFlag();
    NotifyNeedsRender();
}

void CMapView::ApplyLayerStyleCustomPrefs()
{
    if (m_renderState)
        SetBuildingsVisibility(m_renderState->m_buildingsVisibility);
}

void CMapView::BeginApplyMapStyle()
{
    SetTrafficLayerVisibility(kStyleHasTraffic, false);
    TakeOverlaysOffView();
    // Nobody is told: the new style's providers fill it again before anyone looks.
    if (m_overlayCollection)
        m_overlayCollection->Clear();
}

void CMapView::TakeOverlaysOffView()
{
    if (!m_overlayCollection)
        return;
    m_overlayCollection->IterateOverlays([this](const COverlayManagerPtr& manager) {
        if (manager)
            manager->RemoveFromMapView(this);
    });
}

void CMapView::EndApplyMapStyle()
{
    if (COverlayService* service = SDK::GetOverlayService())
        service->ClearUnreferencedOverlays();
    ApplyLayerStyleCustomPrefs();
    if (m_screen != nullptr) {
        std::shared_ptr<qor::IOpenGLContext> hold;
        if (qor::IOpenGLContext* host = m_screen->GetContext().Lock(hold))
            host->needsRender();
    }
    NotifyNeedsRender();
}

int CMapView::ApplyMapStyleCustomLayer(unsigned int source, unsigned int param, const char16_t* name)
{
    if (name != nullptr && *name != 0) {
        if (SameText(name, u"traffic_icons") || SameText(name, u"traffic_links"))
            SetTrafficLayerVisibility(kStyleHasTraffic, true);
        return 0;
    }
    if (source != kOverlaySource || !m_overlayCollection)
        return 0;
    COverlayService* service = SDK::GetOverlayService();
    const COverlayManagerPtr manager = service ? service->CreateOverlayManager(param) : COverlayManagerPtr();
    if (!manager)
        return 0;
    if (const qor::IOverlayInfo* info = manager->GetOverlayInfo())
        m_overlayCollection->AddOnlineOverlay(info->GetUid());
    return 0;
}

bool CMapView::IsDayStyle() const
{
    if (!m_renderState || m_renderState->m_styleId == 0)
        return true;
    const CContentStore* store = SDK::GetContentStore(false);
    const CContentStoreItem* item = store ? store->GetItemById(m_renderState->m_styleId) : nullptr;
    if (item == nullptr)
        return true;
    qor::IParameter* background = nullptr;
    CParameter::Find(item->GetContentParameters(), u"Background-Color", background);
    if (background == nullptr)
        return true;
    const int64_t v = background->GetValueAsLargeInteger();
    // Find handed out a reference of its own.
    background->Release();
    const double r = static_cast<double>(v & 0xFF);
    const double g = static_cast<double>((v >> 8) & 0xFF);
    const double b = static_cast<double>((v >> 16) & 0xFF);
    // This order of addition: another one rounds differently at the threshold.
    const double luminance = 0.0722 * b + (0.7152 * g + 0.2126 * r);
    return luminance > 128.0;
}

int CMapView::GetStyleLayerInfo(const qor::ICoordinates& position, qor::IList<qor::StyleLayerInfo>& result) const
{
    if (!IsValid())
        return -2;
    const pz::Vec2<int> point = qorTranslations::qor2pz(position);
    const pz::Vec2<int> screen = TransformMapToScreen(point);
    pz::vector<pz::pair<unsigned int, pz::StringW>> layers;
    m_view->GetSelectedMapLayersID(point, screen, layers);
    result.RemoveAll();
    for (const auto& layer : layers) {
        qor::StyleLayerInfo info;
        info.id = layer.first;
        info.name = qor::String(layer.second.GetPtr(), static_cast<int>(layer.second.GetLength()));
        result.AppendItem(info);
    }
    return 0;
}

bool CMapView::GetMapLinkWidths(pz::map<unsigned long, TMapLinkCurrentWidths>& widths) const
{
    if (!IsValid())
        return false;
    m_view->GetAdjustedLinkWidths(widths);
    return true;
}

pz::procedure<void> CMapView::GetStylesUpdateCallbacks(const pz::map<unsigned long, pz::StringW>& styles)
{
    // The content store runs it after the update: the caller's map is gone by then.
    return pz::procedure<void>([styles] {
        IterateMapViews(pz::function<bool, CMapView*>([&styles](CMapView* view) {
            for (const auto& style : styles)
                view->StyleUpdated(style.first, style.second);
            return true;
        }));
    });
}

void CMapView::RegisterTrafficLayer(CTrafficManager* traffic)
{
    if (traffic == nullptr)
        return;
    IterateMapViews(pz::function<bool, CMapView*>([traffic](CMapView* view) {
        if ((view->GetTrafficLayerVisibility() & kTrafficDrawn) == kTrafficDrawn)
            traffic->AddToMapView(view);
        return true;
    }));
}

void CMapView::UnregisterTrafficLayer(CTrafficManager* traffic)
{
    if (traffic == nullptr)
        return;
    IterateMapViews(pz::function<bool, CMapView*>([traffic](CMapView* view) {
        traffic->RemoveFromMapView(view);
        return true;
    }));
}

bool CMapView::IsTrafficRouteLink(unsigned int tile, unsigned int link)
{
    return AnyCurrentRoute([tile, link](const IRouteDataProvider& p) { return p.IsTrafficRouteLink(tile, link); });
}

bool CMapView::IsTrafficRouteTile(unsigned int tile)
{
    return AnyCurrentRoute([tile](const IRouteDataProvider& p) { return p.IsTrafficRouteTile(tile); });
}

} // namespace qorImpl
