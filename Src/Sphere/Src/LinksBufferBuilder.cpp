// The road component's build: every drawable link of the tile goes to a buffer of its style (plain
// styles in a row share one), links above ground level go again to mixed-rendering buffers drawn
// over the whole network, and each link gets its colours, widths, offset and pattern.
#include "LinksComponent.h"

#include <DBReader/MapDBReader.h>
#include <DataProvider/LinkDataProvider.h>
#include <Platform/Utils/System.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Sphere/CSphere.h>
#include <Sphere/Layers/CLayerFactory.h>
#include <Sphere/Layers/LinksLayer.h>
#include <Sphere/Layers/MapOperations.h>
#include <Sphere/Layers/PrimitiveData.h>
#include <Sphere/MapSchemeResource.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/StyleContainer.h>

#include <cmath>
#include <utility>

namespace {

using CLinkTile = dp::CLinkDataProvider::CLinkTile;
using CLinkData = CLinkTile::CLinkData;

// The style values a road container is read by: its first zoom and its link type.
constexpr long kStyleFromZoom = 52;
constexpr long kStyleLinkType = 54;
// Only the detailed tiles carry z-levels and slave links worth leaving out.
constexpr uint32 kDetailedLevel = 12;

struct TBufferInfo {
    int32 vertexHint = 0;
    int32 indexHint = 0;
};
using TSizes = pz::vector<pz::pair<bool, TBufferInfo>>;

struct TLinkRecord {
    TLineProperties properties; // a copy: a clean of the layer's cache never reaches this build
    const CLinkData* link;
    int32 buffer;
};

uint32 StyleValue(IStyleContainer* style, long id, uint32 absent)
{
    uint32 value = absent;
    style->GetUInt32Value(id, value);
    return value;
}

bool IsPlain(const TLineProperties& p) { return p.m_textureId == -1 && p.m_value52 == 0.0; }

uint32 ClampByte(double v) { return v <= 0.0 ? 0u : v >= 255.0 ? 255u : uint32(v); }

// The colour's RGB scaled by factor, each channel rounded half away from zero and kept within a
// byte (a factor above 1 would otherwise carry into the next channel), under alpha.
uint32 Scaled(uint32 colour, double factor, uint32 alpha)
{
    uint32 out = alpha << 24;
    for (int shift = 0; shift < 24; shift += 8)
        out |= ClampByte(std::round(double((colour >> shift) & 0xFFu) * factor)) << shift;
    return out;
}

uint32 WithAlpha(uint32 colour, uint32 alpha) { return (colour & 0x00FFFFFFu) | (alpha << 24); }

struct TDarkenFactors {
    double tunnel = 1.0;
    double bridge = 1.0;
};

// The default scheme's factors; without a loaded scheme nothing is darkened.
TDarkenFactors DarkenFactors(bool light)
{
    TDarkenFactors out;
    const pz::shared_ptr<mapcustomization::CMapSchemeResource> schemes =
        mapcustomization::CMapSchemeResource::Instance(nullptr);
    if (!schemes || !schemes->GetData() || schemes->GetSchemeCount() == 0)
        return out;
    const mapcustomization::CLinkInfo& info = schemes->GetDefScheme().GetLinkInfo();
    out.tunnel = info.GetTunnelDarkenFactor(light);
    out.bridge = info.GetBridgeDarkenFactor(light);
    return out;
}

} // namespace

bool CVBOLinks::CheckFilter(pz::shared_ptr<dp::ITile>& tile, int index, IStyleContainer* style, IRenderLayer* layer)
{
    auto* links = dynamic_cast<CLinkTile*>(tile.get());
    if (!links || !layer || index < 0 || uint32(index) >= links->GetItemsCount(0))
        return false;
    if (!layer->m_pMapOperations)
        return layer->CheckFilter(layer->GetFilterAttributes(), style);
    const auto& link = static_cast<const CLinkData&>(*links->GetItemAt(uint32(index), 0));
    TFilterAttributes& attrs = layer->GetFilterAttributes();
    m_filterKeys.Fill(link, layer, style, attrs);
    return layer->CheckFilter(attrs, style);
}

void CVBOLinks::CreateBuffers()
{
    auto* links = dynamic_cast<CLinkTile*>(m_tile.get());
    auto* layer = dynamic_cast<CLayerLinks*>(m_pLayer);
    if (!links || !layer || !m_vPolylineBuffers.empty() || !layer->m_pStyles || !layer->m_pCameraSpecific)
        return;
    CSphereDataCameraSpecific& view = *layer->m_pCameraSpecific;
    const uint32 tileLevel = qttools::TTileIdOps64::GetLevel64(m_tileId);
    const int zoom = view.GetMapZoomRange();
    const float factor = layer->m_pSphere ? layer->m_pSphere->GetReferenceAltitudeFactor() : 1.0f;
    const pz::shared_ptr<CLayerFactory>& factory = view.GetLayerFactory();
    const bool light = factory ? factory->IsLightBackground() : true;
    const auto& zLevels = links->GetZLevels();
    const size_t levels = tileLevel == kDetailedLevel && !view.IsSatelliteMap() ? zLevels.size() : 1;
    const bool mastersOnly = tileLevel == kDetailedLevel;
    const pz::vector<IStyleContainer*>& styles = *layer->m_pStyles;

    TSizes vPolylineSizes;
    pz::vector<TLinkRecord> records;
    // A style without properties for the zoom draws with a default record of its own; the cache
    // is left for the layer to fill, which a default entry there would stop.
    const auto propertiesOf = [&](IStyleContainer* style) {
        TLineProperties p;
        layer->GetLineProperties(style, zoom, p);
        return p;
    };
    const auto chooseBuffer = [&](const TLineProperties& p, bool mixed) {
        const bool plain = IsPlain(p);
        if (plain && !vPolylineSizes.empty() && !vPolylineSizes.back().first)
            return;
        m_vPolylineBuffers.push_back(pz::make_shared<PrimitiveBufferPolyLine>());
        if (mixed && m_vPolylineBuffers.back())
            m_vPolylineBuffers.back()->SetMixedRendering(true);
        vPolylineSizes.push_back(pz::make_pair(!plain, TBufferInfo()));
    };
    const auto addRecord = [&](const TLineProperties& p, const CLinkData& link) {
        const int32 n = int32(link.GetVerticesCount());
        TBufferInfo& info = vPolylineSizes.back().second;
        info.vertexHint += n;
        info.indexHint += p.m_textureId == -1 ? n - 2 : n / 4;
        records.push_back(TLinkRecord{p, &link, int32(m_vPolylineBuffers.size()) - 1});
    };

    // Phase 1: the links of each style, in style order.
    for (IStyleContainer* style : styles) {
        if (!style || StyleValue(style, kStyleFromZoom, 0) > uint32(zoom))
            continue;
        uint32 type = 0;
        const bool typed = style->GetUInt32Value(kStyleLinkType, type);
        const TLineProperties p = propertiesOf(style);
        chooseBuffer(p, false);
        // A container without a link type draws nothing.
        const pz::vector<uint32>* positions = typed ? links->GetPositionsVectorOfLinksWithId(int(type)) : nullptr;
        if (!positions)
            continue;
        for (const uint32 position : *positions) {
            const auto& link = static_cast<const CLinkData&>(*links->GetItemAt(position, 0));
            if (mastersOnly && !link.IsMaster())
                continue;
            if (layer->HasFilters()) {
                // The attribute map is the layer's: one link at a time across all builders.
                pz::ThreadSyncLock lock(layer->GetLock());
                if (!CheckFilter(m_tile, int(position), style, layer))
                    continue;
            }
            addRecord(p, link);
        }
    }

    // Phase 2: links above ground once more, level by level, over everything else.
    if (levels > 1) {
        m_vPolylineBuffers.push_back(pz::make_shared<PrimitiveBufferPolyLine>());
        if (m_vPolylineBuffers.back())
            m_vPolylineBuffers.back()->SetMixedRendering(true);
        vPolylineSizes.push_back(pz::make_pair(false, TBufferInfo()));
        const auto& all = links->GetLinks();
        IStyleContainer* last = nullptr;
        TLineProperties lastProperties;
        for (size_t k = 1; k < levels; ++k) {
            size_t run = 0;
            uint32 left = zLevels[0] >> 4;
            for (size_t i = 0; i < all.size(); ++i) {
                // Links after the last run keep its level.
                while (left == 0 && run + 1 < zLevels.size())
                    left = zLevels[++run] >> 4;
                if (left > 0)
                    --left;
                if ((zLevels[run] & 0xFu) != k)
                    continue;
                const CLinkData& link = all[i];
                if (mastersOnly && !link.IsMaster())
                    continue;
                if (!last || StyleValue(last, kStyleLinkType, 0xFFFFFFFFu) != link.GetType()) {
                    last = nullptr;
                    for (IStyleContainer* style : styles) {
                        uint32 type = 0;
                        if (style && style->GetUInt32Value(kStyleLinkType, type) && type == link.GetType() &&
                            StyleValue(style, kStyleFromZoom, 0) <= uint32(zoom)) {
                            last = style;
                            lastProperties = propertiesOf(style);
                            break;
                        }
                    }
                    if (!last)
                        continue;
                }
                chooseBuffer(lastProperties, true);
                addRecord(lastProperties, link);
            }
        }
    }
    PZ_ASSERT(m_vPolylineBuffers.size() == vPolylineSizes.size());

    // Phase 3: geometry, every buffer hinted before its first line.
    // Read only for a pixel offset: a view not yet set up has no pixel sizes.
    const auto pixelSize = [&] { return zoom > 10 ? view.GetPixelSize(zoom) : view.GetPixelSize(int(tileLevel)); };
    const TDarkenFactors darken = DarkenFactors(light);
    pz::map<int, TLineTextureCoords> texCoords;
    pz::vector<uint8> setUp;
    setUp.resize(m_vPolylineBuffers.size()); // value-initialised: none set up yet
    pz::vector<pz::Vec2<int>> shifted;
    for (const TLinkRecord& record : records) {
        const size_t b = size_t(record.buffer);
        if (b >= m_vPolylineBuffers.size() || b >= vPolylineSizes.size() || !m_vPolylineBuffers[b])
            continue;
        const TLineProperties& p = record.properties;
        const CLinkData& link = *record.link;
        PrimitiveBufferPolyLine& buffer = *m_vPolylineBuffers[b];
        if (!setUp[b]) {
            setUp[b] = 1;
            buffer.SetMarginPointsCreator(m_pMarginPointsCreator);
            buffer.Setup(vPolylineSizes[b].second.vertexHint, vPolylineSizes[b].second.indexHint, nullptr);
            if (p.m_value55 != 0.0 || p.m_value56 != 0.0)
                buffer.SetTranslateValue(pz::Vec2<float>(float(p.m_value55), float(p.m_value56)));
            // The style reader sets no cap: road lines keep round caps.
            buffer.SetCapValue(0);
            if (p.m_textureId != -1)
                buffer.SetTextureId(uint32(p.m_textureId));
            else if (p.m_value52 > 0.0)
                buffer.SetBlur(true);
        }

        PrimitiveDataPolyLine line(factor);
        const pz::Vec2<int>* vertices = link.GetVertices();
        const uint32 count = link.GetVerticesCount();
        if (p.m_value57 == 0.0 && p.m_value58 == 0.0 && p.m_value55 == 0.0 && p.m_value56 == 0.0) {
            line.SetPoints(vertices, count);
        } else {
            const double pixel = pixelSize();
            const int dx = int(p.m_value57 + p.m_value55 * pixel);
            const int dy = int(p.m_value58 + p.m_value56 * pixel);
            shifted.assign(vertices, vertices + count);
            for (pz::Vec2<int>& v : shifted) {
                v.x += dx;
                v.y += dy;
            }
            line.SetPoints(shifted.data(), count);
        }
        line.SetLayerType(link.GetType());
        line.SetBlur(float(p.m_value52));

        uint32 inner, outer;
        int textureType = PrimitiveBufferPolyLine::kNoPatternType;
        const uint32 rounded = ClampByte(std::round(p.m_opacity));
        const uint32 truncated = ClampByte(std::trunc(p.m_opacity));
        if (link.IsTunnel()) {
            inner = Scaled(p.m_color, darken.tunnel, rounded);
            outer = Scaled(p.m_borderColor, darken.tunnel, rounded);
        } else if (link.IsConstruction()) {
            // The atlas pattern is built in the inner colour: white shows it unchanged.
            inner = outer = 0xFFFFFFFFu;
            textureType = link.IsBridge() ? CMapTexture::ETextureBridgeConstruction : CMapTexture::ETextureConstruction;
        } else if (link.IsBridge()) {
            inner = WithAlpha(p.m_color, truncated);
            outer = Scaled(p.m_borderColor, darken.bridge, rounded);
        } else {
            inner = WithAlpha(p.m_color, truncated);
            outer = WithAlpha(p.m_borderColor, truncated);
        }
        line.SetColors(inner, outer);
        line.SetOuterWidth(float(p.m_totalWidth));
        line.SetInnerWidth(float(p.m_width));
        if (p.m_totalWidth == 0.0) {
            if (p.m_width == 0.0)
                continue;
            // No casing: one line in the inner colour.
            line.SetOuterWidth(float(p.m_width));
            line.SetInnerWidth(0.0f);
            line.SetColors(outer, inner);
        }

        const auto cached = texCoords.find(int(link.GetType()));
        if (cached != texCoords.end()) {
            line.SetLineTextureCoordinates(cached->second);
        } else {
            line.ComputeTextureCoordinates(m_pMapTexture);
            texCoords[int(link.GetType())] = line.GetLineTexCoords();
        }
        buffer.AddPolyLineToBuffer(&line, zoom, buffer.IsMixedRendering(), &m_envelope,
                                   CMapTexture::TTextureType(textureType), m_pMapTexture);
    }
    for (size_t b = 0; b < m_vPolylineBuffers.size(); ++b)
        if (setUp[b] && m_vPolylineBuffers[b])
            m_vPolylineBuffers[b]->EndSetup();
}
