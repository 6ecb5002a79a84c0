// Road shields: the frame preparation of one shield label and the rewrite of its road code.
#include <Sphere/Labels/RoadShieldLabel.h>

#include <DBReader/MapDBReader.h>
#include <DBTools/CountryData.h>
#include <Icon/IconImpl.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/Labels/CSymbolRenderer.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Layers/LayerUtils.h>
#include <Sphere/Layers/RenderLayer.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/StyleContainer.h>

#include <algorithm>

namespace roadshieldlabel_detail {

constexpr long kValueLinkType = 54;
constexpr long kStyleSymbol = 20;
constexpr int32 kTextCentred = 9;
// An anonymous resource icon: the shield image of the country data.
constexpr unsigned char kResourceIconType = 31;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The first group of the link's type; groups without a type are passed over.
IStyleContainer* GroupOf(IRenderLayer& layer, uint8 linkType)
{
    if (!layer.GetStyles())
        return nullptr;
    for (IStyleContainer* style : *layer.GetStyles()) {
        // Reset for each style, so a group without a type cannot match on the value of the one
        // before it. Only the low eight bits of the type are compared.
        unsigned int type = 0;
        if (style && style->GetUInt32Value(kValueLinkType, type) && uint8(type) == linkType)
            return style;
    }
    return nullptr;
}

} // namespace roadshieldlabel_detail

namespace rsl = roadshieldlabel_detail;

CRoadShieldLabel::CRoadShieldLabel(const char16_t* text, const CLinkData* link, uint8 shieldType)
    : m_link(link), m_shieldType(shieldType)
{
    m_text = pz::StringW(text ? text : u"");
}

// The link's own vertex goes first, at the same index the collector anchors the shield to; the
// stored m_position serves when there is no link or it has no vertices.
pz::Vec2<int> CRoadShieldLabel::GetPos2D()
{
    const pz::Vec2<int>* vertices = m_link ? m_link->GetVertices() : nullptr;
    const uint32 n = m_link ? m_link->GetVerticesCount() : 0;
    return vertices && n ? vertices[AnchorIndex(n)] : m_position;
}

// Edits the text in place; capacity includes the terminator. With usePrefix the code stays whole.
// Otherwise the characters ahead of the first digit become spaces, which the trim removes, and
// what follows the digits is cut unless useSuffix is set: "A12b" turns into "12", or into "12b"
// with the suffix.
void CRoadShieldLabel::RewriteCode(char16_t* text, uint32 capacity, bool usePrefix, bool useSuffix)
{
    if (usePrefix || !text || capacity == 0)
        return;
    bool digitSeen = false;
    for (uint32 i = 0; i < capacity && text[i]; ++i) {
        if (rsl::IsDigit(text[i])) {
            digitSeen = true;
        } else if (!digitSeen) {
            text[i] = u' ';
        } else if (!useSuffix) {
            // Ends the text at the first character after the leading digits, so "12/34" keeps only
            // "12".
            text[i] = 0;
            break;
        } else {
            break; // the suffix is kept whole
        }
    }
    // A view over the same characters: the label's buffer is trimmed where it is.
    pz::StringWS view(text, capacity);
    view.TrimLeft();
}

// Resolves the style group, the cached symbol properties and the country's shield in turn, and
// returns false as soon as one is lacking. True means that the symbol renderer has placed the
// label.
bool CRoadShieldLabel::PrepareForRender(C3DCameraView* view, Camera* camera, NCLabeller* labeller,
                                        IRenderLayer* layer)
{
    if (!view || !labeller || !layer || !m_link || !labeller->GetSymbolRenderer())
        return false;
    const pz::Vec2<double> anchor = view->TransformToScreen(m_point3D, nullptr);
    CSphereDataCameraSpecific* state = layer->m_pCameraSpecific;
    int zoom = state ? state->GetMapZoomRange() : 0;
    IStyleContainer* group = rsl::GroupOf(*layer, m_link->GetType());
    if (!group || !group->GetStyleAtId(rsl::kStyleSymbol))
        return false;

    // Clamps the zoom to a valid cache index: a negative zoom uses entry 0, one past the end uses
    // the last entry.
    const std::size_t level = std::size_t(std::max(0, std::min(zoom, int(IRenderLayer::kLevelCount) - 1)));
    IRenderLayer::TLabelLevels& levels = layer->GetLabelProperties()[group];
    if (levels.size() < IRenderLayer::kLevelCount)
        levels.resize(IRenderLayer::kLevelCount);
    // The flag in first marks a filled entry, so the first label of a group at a level computes
    // the properties and the others reuse them.
    if (!levels[level].first) {
        CLayerUtils::GetSymbolProperties(levels[level].second, group, zoom, labeller->GetDPI());
        levels[level].first = true;
    }
    // Works on a copy, because the position, fade times, icon and text colour set below belong to
    // this label and must not reach the entry shared by the group.
    TSymbolProperties properties(levels[level].second);
    properties.m_position = anchor;
    properties.m_fadeInTimeCopy = m_fadeInTime;
    properties.m_fadeOutTimeCopy = m_fadeOutTime;

    const pz::shared_ptr<DBReader::CDBReader> reader = DBReader::GetDBReaderSingleton();
    const char* iso = reader ? reader->GetCountryISOTextById(m_link->GetCountryId()) : nullptr;
    if (!iso || !iso[0])
        return false;
    TIso3 code;
    code.SetIsoFromString(iso); // any length but three is asserted and leaves the code empty
    const pz::shared_ptr<CCountryDataResource> countries = CCountryDataResource::GetInstance();
    if (!countries)
        return false;
    const CCountryData country = countries->GetCountryDataByIso3Code(code);
    if (!country.IsValid())
        return false;
    const CCountryData::Shield shield = country.GetShield(m_shieldType);
    if (!shield.IsValid())
        return false;

    // This runs each time the label gets this far, and a code that was already rewritten passes
    // through unchanged. The added 1 covers the terminator.
    RewriteCode(m_text.GetPtr(), m_text.GetLength() + 1, shield.UsePrefix(), shield.UseSuffix());

    // Both icons are held until the symbol renderer has cloned what it queues.
    const pz::shared_ptr<icon::CProtofileIcon> styleIcon = CLayerUtils::GetStyleIcon(group, zoom, state);
    const icon::CProtofileIcon countryIcon(shield.GetShield(), rsl::kResourceIconType, 0, 0);
    // The style's own icon goes before the country's shield image. The latter is a local object,
    // so the pointer must not be used after this method returns.
    properties.m_icon = styleIcon ? static_cast<qor::IIcon*>(styleIcon.get())
                                  : const_cast<icon::CProtofileIcon*>(&countryIcon);

    if (state)
        CLayerUtils::OffsetsToScreen(properties, state->GetWorldToScreenFactor());
    // A text colour of 0 counts as not set by the style, and the shield then supplies its own.
    if (properties.m_textColor == 0)
        properties.m_textColor = shield.GetTextColor();
    properties.m_textPosition = rsl::kTextCentred;

    const bool placed = labeller->GetSymbolRenderer()->PrepareRenderSymbol(
        properties, this, labeller, layer, camera, view, true, true, shield.GetTextRectangle());
    if (!placed)
        m_lastTextPosition = 0;
    return placed;
}
