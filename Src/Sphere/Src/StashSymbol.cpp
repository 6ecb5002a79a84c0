// The symbol stash's answers to the overlay search: the label expression and the icon of its
// layer's style. Both run under the SDK lock while frames may be collecting labels; they only
// read the style tree and the layer's label records, which the collectors overwrite only while
// the frame that holds that lock waits for them.
#include <Sphere/Layers/LayerSymbol.h>

#include <Icon/IconImpl.h>
#include <Platform/IO/MemStream.h>
#include <Sphere/IconData.h>
#include <Sphere/Labels/CustomIconData.h>
#include <Sphere/Layers/LayerUtils.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/StyleContainer.h>

namespace {

// Style ids of the symbol's icon: paint properties, their icon sub-style and its stops.
constexpr long kStylePaint = 20;
constexpr long kStyleIcon = 41;
constexpr long kStyleIconStops = 42;
constexpr int kValueIconId = 56;
// The overlay search's icons are made for this screen density.
constexpr int kSearchDpi = 100;
// KnownIconTypes::VIEW_STYLE_TYPE: an icon of a view's style.
constexpr unsigned char kViewStyleIconType = 12;

IStyleContainer* FirstStyle(const CLayerSymbol* layer)
{
    if (!layer || !layer->GetStyles() || layer->GetStyles()->empty())
        return nullptr;
    return (*layer->GetStyles())[0];
}

} // namespace

pz::StringW CStashSymbol::GetItemStringExpresion(uint32 zoom)
{
    IStyleContainer* style = FirstStyle(m_pLayer);
    // The overlay provider asks at its deepest tile level, which may lie beyond the records.
    if (!style || zoom >= IRenderLayer::kLevelCount)
        return pz::StringW();
    const auto& records = m_pLayer->GetLabelProperties();
    const auto found = records.find(style);
    if (found != records.end() && zoom < found->second.size() && found->second[zoom].first)
        return found->second[zoom].second.m_defaultText;
    TSymbolProperties properties;
    CLayerUtils::GetSymbolProperties(properties, style, int(zoom), kSearchDpi);
    return properties.m_defaultText;
}

pz::shared_ptr<icon::CProtofileIcon> CStashSymbol::GetItemStyleIcon(uint32 zoom)
{
    pz::shared_ptr<icon::CProtofileIcon> result;
    IStyleContainer* style = FirstStyle(m_pLayer);
    if (!style)
        return result;
    IStyleContainer* paint = style->GetStyleAtId(kStylePaint);
    IStyleContainer* icon = paint ? paint->GetStyleAtId(kStyleIcon) : nullptr;
    if (!icon)
        return result;
    unsigned int iconId = 0xFFFFFFFFu;
    IStyleContainer::ComputeUINT32ValueFromStops(iconId, icon->GetStyleAtId(kStyleIconStops), kValueIconId, int(zoom),
                                                 0);
    CSphereDataCameraSpecific* view = m_pLayer->m_pCameraSpecific;
    if (iconId == 0 || !view || !view->GetIconDataContainer())
        return result;
    pz::shared_ptr<pz::BinMem> bytes = pz::make_shared<pz::BinMem>();
    if (!bytes || !view->GetIconDataContainer()->GetIconData(iconId, *bytes) || bytes->GetSize() == 0)
        return result;
    pz::shared_ptr<pz::IconBlobDataSource> source(pz::make_shared<CustomIconData>(pz::shared_ptr<pz::Stream>(bytes), iconId));
    result = pz::make_shared<icon::CProtofileIcon>(pz::Icon(source), kViewStyleIconType, 0, 0);
    return result;
}
