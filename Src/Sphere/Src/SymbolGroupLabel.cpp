/*
 * Prepares the label of a symbol group for drawing: one head symbol, plus a count when others have
 * joined it. Head and layer are held by weak references, so methods lock what they need for the
 * length of the call and fall back to null, a default or false when it is gone. PrepareForRender
 * drops labels off screen or behind the globe, lets the data provider take over, and otherwise
 * builds the properties and passes them to the symbol renderer.
 */
#include <Sphere/Labels/SymbolGroupLabel.h>

#include <DataProvider/DataProvider.h>
#include <Icon/IconImpl.h>
#include <Platform/Utils/System.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CSphere.h>
#include <Sphere/Labels/CSymbolRenderer.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Labels/NCTROL.h>
#include <Sphere/Labels/SymbolLabel.h>
#include <Sphere/Layers/GraphicStash.h>
#include <Sphere/Layers/LayerSymbol.h>
#include <Sphere/Layers/LayerUtils.h>
#include <Sphere/SphereViewState.h>

#include <cstdio>

namespace symbolgrouplabel_detail {

// Kind of the provider's exception question for a group.
constexpr uint32 kExceptionGroup = 2;
constexpr int32 kTextBelow = 1;

} // namespace symbolgrouplabel_detail

// The text is taken as it stands, with no visual reordering, and PrepareForRender does not renew
// it.
CSymbolGroupLabel::CSymbolGroupLabel(const pz::shared_ptr<TSymbol>& head, const pz::weak_ptr<CLayerSymbolGroup>& layer)
    : m_layer(layer), m_head(head)
{
    const char16_t* pszStr = head ? head->GetText() : nullptr;
    PZ_ASSERT(pszStr != nullptr);
    m_text = pz::StringW(pszStr ? pszStr : u"");
}

dp::ITileObject* CSymbolGroupLabel::GetTileObject()
{
    const pz::shared_ptr<TSymbol> head = m_head.lock();
    // The local reference ends on return, so the pointer lasts only while something else owns the
    // symbol. Null means the head is gone; the collector marks such groups deleted.
    return head.get();
}

pz::Vec2<int> CSymbolGroupLabel::GetPos2D()
{
    const pz::shared_ptr<TSymbol> head = m_head.lock();
    return head ? head->GetPos() : pz::Vec2<int>(0, 0);
}

bool CSymbolGroupLabel::IsExpired() const { return m_head.expired() || m_layer.expired(); }

namespace symbolgrouplabel_detail {

// -1 without layer or stash, 0 without provider, else what read gives of the provider.
template <class R>
int ProviderValue(const pz::weak_ptr<CLayerSymbolGroup>& weak, R read)
{
    // Keeps the layer, through which stash and provider are reached, alive while read runs.
    const pz::shared_ptr<CLayerSymbolGroup> layer = weak.lock();
    if (!layer || !layer->m_pStash)
        return -1;
    const dp::CDataProvider* provider = layer->m_pStash->GetDataProvider();
    return provider ? int(read(*provider)) : 0;
}

} // namespace symbolgrouplabel_detail

int CSymbolGroupLabel::GetDataProviderID()
{
    return symbolgrouplabel_detail::ProviderValue(m_layer, [](const dp::CDataProvider& p) { return p.GetSourceId(); });
}

int CSymbolGroupLabel::GetDataParamId()
{
    return symbolgrouplabel_detail::ProviderValue(m_layer, [](const dp::CDataProvider& p) { return p.GetParamId(); });
}

bool CSymbolGroupLabel::PrepareForRender(C3DCameraView* view, Camera* camera, NCLabeller* labeller, IRenderLayer*)
{
    using namespace symbolgrouplabel_detail;
    const pz::shared_ptr<TSymbol> head = m_head.lock();
    const pz::shared_ptr<CLayerSymbolGroup> layer = m_layer.lock();
    if (!head || !layer || !view || !labeller || !labeller->GetSymbolRenderer() || !layer->m_pSphere)
        return false;
    CSphereDataCameraSpecific* state = layer->m_pCameraSpecific;
    pz::Vec3<double> point;
    if (!ComputeLabelPoint3D(*layer->m_pSphere, state, m_position, point))
        return false;
    // Written only after the computation succeeded, so a failure leaves the previous point in
    // place.
    m_point3D = point;
    const pz::Vec2<double> screen = view->TransformToScreen(m_point3D, nullptr);
    const pz::Envelope<int>& rect = labeller->GetViewRect();
    // Left and top edges are inside, right and bottom outside: in a rectangle from 0 to 800, 799.5
    // passes and 800 does not. Put as a negated range test, it also rejects a NaN coordinate.
    if (!(rect.left <= screen.x && screen.x < rect.right && rect.top <= screen.y && screen.y < rect.bottom))
        return false;
    // A point on the far side of the sphere can still project into the rectangle.
    if (!layer->m_pSphere->IsNormalFrontFacing(m_point3D, camera))
        return false;
    if (symbollabels::ProviderHandles(layer.get(), *head, kExceptionGroup, GetChildsCount(), labeller, m_iconSize))
        return true;

    const int zoom = symbollabels::ZoomOf(layer.get());
    TSymbolProperties properties;
    const icon::CProtofileIcon* icon = head->GetIcon();
    if (icon && icon->IsValid())
        properties.m_icon = const_cast<icon::CProtofileIcon*>(icon);
    CLayerUtils::GetSymbolProperties(properties, symbollabels::FirstStyle(layer.get()), zoom, labeller->GetDPI());
    // Declared at this level because properties.m_icon is a raw pointer: a style icon has to live
    // until ShowCount has run.
    pz::shared_ptr<icon::CProtofileIcon> styleIcon;
    symbollabels::ApplyStyleIcon(properties, layer.get(), zoom, styleIcon);
    // Set after the style is read, so these values override it; the customization below comes last
    // and can still change them.
    properties.m_position = screen;
    properties.m_textPosition = kTextBelow;
    properties.m_iconIgnorePlacement = 1;
    symbollabels::ApplyOverlapPolicy(properties, head->GetOverlapPolicy(), false);
    if (const ILayerCustomization* customization = layer->GetCustomization())
        customization->UpdateProperties(*head, unsigned(zoom), properties);

    // Tested after the customization, which can thus decide through m_groupKeepsText whether the
    // head's text stays beside the count.
    const bool grouped = GetChildsCount() > 0;
    if (grouped && !properties.m_groupKeepsText)
        properties.m_showText = false;
    pz::Vec2<double> depthPoint = screen;
    if (state && state->Is3DMap() && !state->GetDepthTest(depthPoint, m_point3D, view, camera))
        return false;

    // Groups do not fade: they come and go with the grouping.
    const bool placed = labeller->GetSymbolRenderer()->PrepareRenderSymbol(
        properties, this, labeller, layer.get(), camera, view, false, false,
        pz::Envelope<float>(0.0f, 0.0f, 0.0f, 0.0f, false));
    if (!grouped)
        return placed;
    if (!placed)
        return false;
    // The children do not include the head: four of them show as 5.
    symbollabels::ShowCount(GetChildsCount() + 1, properties, labeller);
    return true;
}
