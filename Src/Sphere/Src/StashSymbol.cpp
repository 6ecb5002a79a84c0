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

// The overlay search's icons are made for this screen density.
constexpr int kSearchDpi = 100;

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
    return CLayerUtils::GetStyleIcon(FirstStyle(m_pLayer), int(zoom),
                                     m_pLayer ? m_pLayer->m_pCameraSpecific : nullptr);
}
