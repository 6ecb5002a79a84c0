// The layer factory's layers from a style: the layer style groups and custom-layer templates of
// the style's layer list, the layer class of each layer type, the custom layers the data
// providers register, and the order, visibility and removal of the layers. Out of the unity
// batches like CLayerFactory.cpp: a test program that defines the factory's members itself
// never pulls this file.
#include <Sphere/Layers/CLayerFactory.h>

#include <DataProvider/DataProviderController.h>
#include <DataProvider/ExternalInterfaces.h>
#include <DataProvider/ForeignDatabaseProvider.h>
#include <DataProvider/OverlayDataProvider.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/System.h>
#include <Sphere/Culler.h>
#include <Sphere/ISceneUpdateNotifier.h>
#include <Sphere/Layers/AreasLayer.h>
#include <Sphere/Layers/BuildingsLayer.h>
#include <Sphere/Layers/ElevationLayer.h>
#include <Sphere/Layers/LayerBubble.h>
#include <Sphere/Layers/LayerCustomization.h>
#include <Sphere/Layers/LayerNodes.h>
#include <Sphere/Layers/LayerSymbol.h>
#include <Sphere/Layers/LinksLayer.h>
#include <Sphere/Layers/OneWayLinksLayer.h>
#include <Sphere/Layers/ParticlesLayer.h>
#include <Sphere/Layers/PolyLineLayer.h>
#include <Sphere/Layers/PolygonLayer.h>
#include <Sphere/Layers/RasterLayer.h>
#include <Sphere/Layers/TurnArrowLayer.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/StyleContainer.h>
#include <Sphere/TileRender.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace {

// Style value ids.
constexpr long kOrderValue = 1;
// SetStyle goes down these three ids one inside the other: container 5 of the style, container 1
// of that, then container 8 of that, whose children are the layer entries.
constexpr long kLayerListA = 5, kLayerListB = 1, kLayerListC = 8;
constexpr long kLayerId = 54;
constexpr long kTypeWord = 40;
constexpr long kSourceWord = 39;
constexpr long kCustomTemplate = 67;
constexpr long kFillA = 20, kFillB = 21, kFillC = 22;
constexpr long kColour = 10;
constexpr long kOfflineSettings = 97;
constexpr long kOfflineLevel = 73;
constexpr long kOfflineSecond = 74;
// The order matters to CreateFdwLayer: the first two texts always enter the query key, the last
// two only when they are not empty, and text k goes to the provider's query text k + 1.
constexpr long kQueryText[4] = {78, 79, 80, 81};
// The background's colour is judged at the deepest zoom level.
constexpr int kBackgroundZoom = 17;
// The deepest level the offline data grabber serves.
constexpr uint32 kMaxOfflineLevel = 12;
constexpr dp::TSourceId kOverlaySource = 6;

// The next automatic custom-layer id; all factories share it. Above every 32-bit id a style or a
// caller is likely to use.
std::atomic<int64> kCustomLayerBaseId{4294967295LL};

// A null list and an empty list both give null, so callers can chain from here with one null
// check.
IStyleContainer* FirstContainer(const pz::vector<IStyleContainer*>* styles)
{
    return styles && !styles->empty() ? (*styles)[0] : nullptr;
}

IStyleContainer* FirstContainer(const IRenderLayer& layer) { return FirstContainer(layer.GetStyles()); }

// Gives a copy, empty for a null container. The callers use that: an empty type word stands both
// for "no container" and for "no word".
pz::StringW StringOf(IStyleContainer* style, long id)
{
    pz::StringW value;
    if (style)
        style->GetStringValue(id, value);
    return value;
}

// The order value of a layer: value 1 of its first container, 0 without one.
uint32 OrderOf(const IRenderLayer& layer)
{
    uint32 order = 0;
    if (IStyleContainer* first = FirstContainer(layer))
        first->GetUInt32Value(kOrderValue, order);
    return order;
}

// The order value decides and the creation index breaks ties, because std::sort does not keep
// equal elements in place. Two layers of order 10 with indexes 4 and 2 come out as 2, 4 however
// they stood before.
bool SortLayers(const pz::shared_ptr<IRenderLayer>& a, const pz::shared_ptr<IRenderLayer>& b)
{
    const uint32 ka = OrderOf(*a), kb = OrderOf(*b);
    if (ka != kb)
        return ka < kb;
    return uint64(a->m_creationIndex) < uint64(b->m_creationIndex);
}

// Compares the whole word without regard to case: "Symbol" matches u"symbol", while "symbol group"
// does not. The template lookup in CreateCustomLayerAt and GetLayersByType compare with case
// instead.
bool IsWord(const pz::StringW& type, const char16_t* word) { return type.CompareNoCase(word) == 0; }

// Replaces the whole word instead of adding to it: the first call clears the bits outside flags,
// the second sets those in flags. With 3, bits 0 and 1 end up set and the others cleared, whatever
// an earlier layer on the same provider left there.
void SetProviderFlags(dp::CDataProvider& provider, int32 flags)
{
    provider.SetBestTileFlagBits(~flags, false);
    provider.SetBestTileFlagBits(flags, true);
}

// The format must take exactly two %s: the component name first, then the function name.
void LogSphereError(const char* format, const char* function)
{
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Sphere").LogA(format, "Sphere", function);
}

// Which foreign-database query key took which param id, process-wide: the 32-bit hashes of two
// keys may coincide, and one provider serving both would have its queries overwritten.
struct TFdwKeys {
    std::mutex sync;
    std::map<std::string, dp::TParamId> byKey;
    std::set<dp::TParamId> taken;
};

// Built on first use and kept for the life of the process, so a key keeps its param id across
// style changes and across factories.
TFdwKeys& FdwKeys()
{
    static TFdwKeys keys;
    return keys;
}

} // namespace

// Gives each distinct query key a param id of its own. The start is the key's hash; if another key
// already took it, the next free number is used. Should two keys both hash to 700, the first one
// asked for gets 700 and the second 701, so the id depends on the order of first use and must not
// be stored beyond the process.
dp::TParamId CLayerFactory::FdwParamId(const pz::StringA& key)
{
    TFdwKeys& keys = FdwKeys();
    std::lock_guard<std::mutex> lock(keys.sync);
    const std::string text(key.GetPtr());
    // The known key is looked up before the probing: its own id is in the taken set, so probing
    // again would hand the same key a second id and thereby a second provider.
    const auto found = keys.byKey.find(text);
    if (found != keys.byKey.end())
        return found->second;
    dp::TParamId param = key.HashCode();
    while (keys.taken.count(param))
        ++param;
    keys.taken.insert(param);
    keys.byKey[text] = param;
    return param;
}

// Rebuilds the factory's layers from a style in a fixed sequence: reset, sort the entries into
// groups, create a layer per group, settle the elevation, recreate the custom layers, then tell
// the listener. m_customLayers is not reset here, because ReloadCustomLayers needs its entries to
// bring the custom layers back.
void CLayerFactory::SetStyle(IStyleContainer* style)
{
    IStyleContainer* list = style ? style->GetStyleAtId(kLayerListA) : nullptr;
    list = list ? list->GetStyleAtId(kLayerListB) : nullptr;
    list = list ? list->GetStyleAtId(kLayerListC) : nullptr;
    // A style without the layer list leaves everything as it was: this return comes before the
    // first reset.
    if (!list)
        return;
    // Kept only to learn whether there was an elevation layer before. The clearing of
    // m_visibleLayers below may free the object, so the pointer is compared with null and never
    // followed.
    IRenderLayer* old = m_pElevationLayer;
    m_b3DMap = false;
    m_bSatelliteMap = false;
    m_layerCount = 0;
    // The layers go before the style groups: they were created with the address of a group's
    // m_styles, which the clearing of the groups ends.
    m_visibleLayers.clear();
    m_pElevationTextureLayer = nullptr;
    m_layerStyleGroups.clear();
    m_customStyleGroups.clear();
    m_overlayLayers.clear();
    m_bAtmosphere = false;
    m_bWireframe = false;

    // The words are read in place: copying two strings per entry was a good part of a style change.
    const pz::StringW none;
    for (const auto& child : list->GetStyleContainers()) {
        IStyleContainer* c = child.second.get();
        if (!c)
            continue;
        uint32 id = 0; // a style without a layer id has id 0
        c->GetUInt32Value(kLayerId, id);
        const pz::StringW* typeWord = c->FindStringValue(kTypeWord);
        const pz::StringW* sourceWord = c->FindStringValue(kSourceWord);
        const pz::StringW& type = typeWord ? *typeWord : none;
        const pz::StringW& source = sourceWord ? *sourceWord : none;
        uint32 custom = 0;
        const bool hasCustom = c->GetUInt32Value(kCustomTemplate, custom);
        // Only the value 1 makes an entry a template. It draws nothing by itself; it waits in
        // m_customStyleGroups until CreateCustomLayerAt finds it by its type word.
        if (hasCustom && custom == 1) {
            m_customStyleGroups.push_back(IdStackedStyle());
            IdStackedStyle& group = m_customStyleGroups.back();
            group.m_info.m_paramId = id;
            group.m_styles.push_back(c);
            continue;
        }
        const LayerTypeInfo info =
            m_pMapOperations ? m_pMapOperations->GetLayerTypeInfo(type, source, id) : LayerTypeInfo();
        // Only neighbours merge, which keeps the drawing order: mergeable entries of data sets A,
        // A, B, A give three groups, not two. A template between two entries does not part them,
        // since it never enters m_layerStyleGroups. The merge flag that counts is the new entry's.
        if (!m_layerStyleGroups.empty() && info.m_merge &&
            m_layerStyleGroups.back().m_info.m_sourceId == info.m_sourceId &&
            m_layerStyleGroups.back().m_info.m_paramId == info.m_paramId) {
            m_layerStyleGroups.back().m_styles.push_back(c);
            continue;
        }
        m_layerStyleGroups.push_back(IdStackedStyle());
        m_layerStyleGroups.back().m_info = info;
        m_layerStyleGroups.back().m_styles.push_back(c);
    }

    // Starts only when the groups are complete: a later push_back could move them in memory, and
    // the address of m_styles given to a layer would be stale. A group that yields no layer is
    // passed over and the rest are still created.
    for (IdStackedStyle& group : m_layerStyleGroups)
        CreateLayer(dp::TSourceId(uint8(group.m_info.m_sourceId)), group.m_info.m_paramId, &group.m_styles);

    // m_b3DMap was reset above and is set again only when CreateLayer makes an elevation layer. If
    // it is still false, the pointer is left from the previous style and has to be dropped before
    // anything below uses it.
    if (!m_b3DMap)
        m_pElevationLayer = nullptr;
    // True only when elevation appeared or disappeared; replacing one elevation layer by another
    // does not count.
    const bool changed = (old != nullptr) != (m_pElevationLayer != nullptr);
    ClearTileComponents(changed);
    // Done after all layers exist, because a satellite layer may follow the elevation layer in the
    // style and m_bSatelliteMap is final only now.
    if (CLayerElevation* elevation = dynamic_cast<CLayerElevation*>(m_pElevationLayer))
        elevation->m_bNonSatellite = !m_bSatelliteMap;
    HandleElevationLayer();
    // Comes after the template groups are filled, since each custom layer looks up its template
    // there, and before the listener loop, which also walks the recreated layers.
    ReloadCustomLayers();
    if (m_pNotifier)
        m_pNotifier->SetUpdateScene();

    if (pz::shared_ptr<dp::IDataProvidersListListener> listener = dp::IDataProvidersListListener::Instance()) {
        for (IdStackedStyle& group : m_customStyleGroups) {
            // The named copy keeps the text alive while the listener reads it through GetPtr.
            const pz::StringW type = StringOf(FirstContainer(&group.m_styles), kTypeWord);
            listener->OnNewDataProvider(unsigned(group.m_info.m_sourceId), group.m_info.m_paramId, type.GetPtr());
        }
        // Templates were reported with their type word; layers on an overlay provider are reported
        // with a null type. Layers without a stash or provider are skipped.
        for (auto& layer : m_visibleLayers) {
            dp::CDataProvider* provider = layer && layer->m_pStash ? layer->m_pStash->GetDataProvider() : nullptr;
            if (provider && provider->GetSourceId() == kOverlaySource)
                listener->OnNewDataProvider(provider->GetSourceId(), provider->GetParamId(), nullptr);
        }
    }
}

// Numbers the layer and appends it to the list. The index starts at 0 after each SetStyle, and
// only layers that reach this point use up a number, so it can differ from the position of the
// entry in the style.
void CLayerFactory::AddLayer(const pz::shared_ptr<IRenderLayer>& layer)
{
    if (layer->m_pStash)
        layer->m_pStash->SetCameraSphere(m_pCameraSpecific);
    layer->m_creationIndex = m_layerCount;
    layer->m_componentSlot = uint32(m_layerCount);
    ++m_layerCount;
    m_visibleLayers.push_back(layer);
}

// Picks the layer class from the data set, then attaches the provider, applies the side effects
// noted in kind, and lists the layer. It returns false when no layer could be made, with the list
// unchanged, and true without a layer for sources 9 and 10, which only set a flag.
bool CLayerFactory::CreateLayer(dp::TSourceId source, dp::TParamId param, pz::vector<IStyleContainer*>* styles)
{
    CSphere* g = m_pSphere;
    renderer::IRenderer* r = m_pRenderer;
    CSphereDataCameraSpecific* v = m_pCameraSpecific;
    PrimitivesRenderer* p = &m_primitivesRenderer;
    MapOperations* o = m_pMapOperations;
    pz::shared_ptr<IRenderLayer> layer;
    // The data set the stash is given and the flags word set on its provider first; 0: none.
    dp::TSourceId providerSource = source;
    dp::TParamId providerParam = param;
    int32 flags = 1;
    bool attach = true;
    // Noted in the first switch and acted on after the provider is attached. 'E' and 'H' are set
    // only next to the creation of their own class, which is what makes the static_casts below
    // valid.
    char kind = 0; // 'E' elevation, 'H' hillshade, 'B' background, 'S' satellite

    switch (source) {
    case 1:
        switch (param) {
        case 1: layer = pz::make_shared<CLayerLinks>(g, r, v, p, o, styles); break;
        case 2: layer = pz::make_shared<CLayerAreas>(g, r, v, p, o, styles); break;
        case 3:
            layer = pz::make_shared<CLayerNodes>(g, r, v, p, o, styles, m_nodesCollector);
            flags = 3;
            break;
        case 4: layer = pz::make_shared<CLayerBuildings>(g, r, v, p, o, styles); break;
        case 5: layer = pz::make_shared<CLayerNodes>(g, r, v, p, o, styles, m_streetsCollector); break;
        case 6: layer = pz::make_shared<CLayerNodes>(g, r, v, p, o, styles, m_shieldsCollector); break;
        case 7: layer = pz::make_shared<CLayerNodes>(g, r, v, p, o, styles, m_areasCollector); break;
        case 8: layer = pz::make_shared<CLayerNodes>(g, r, v, p, o, styles, m_countriesCollector); break;
        case 9: layer = pz::make_shared<CLayerOWLinksLayer>(g, r, v, p, o, styles); break;
        default: break;
        }
        break;
    case 2:
        if (param == 3) {
            layer = pz::make_shared<CLayerElevation>(g, r, v, p, o, styles);
            kind = 'E';
        } else if (param == 4) {
            layer = pz::make_shared<CHillshadeLayer>(g, r, v, p, o, styles);
            // The hillshade layer reads data set 2/3, the same one as the elevation layer. With
            // flags at 0 the provider's flag word is left alone, so the word set for the elevation
            // layer stands whichever of the two comes first.
            providerParam = 3;
            flags = 0;
            kind = 'H';
        } else if (param >= 33 && param <= 37) {
            layer = pz::make_shared<CLayerRaster>(g, r, v, p, o, styles);
            flags = 0;
        }
        break;
    case 3:
        layer = pz::make_shared<CLayerRaster>(g, r, v, p, o, styles);
        kind = 'S';
        break;
    case 4:
    case 5:
        if (param == 1) {
            // The temperature is drawn over the terrain's texture: its companion comes first.
            pz::shared_ptr<CLayerElevationTex> companion = pz::make_shared<CLayerElevationTex>(g, r, v, p, o, styles);
            if (pz::shared_ptr<dp::CDataProvider> provider =
                    dp::CDataProviderController::GetInstance()
                        ? dp::CDataProviderController::GetInstance()->GetDataProvider(2, 3)
                        : pz::shared_ptr<dp::CDataProvider>())
                companion->m_pStash->SetDataProvider(provider);
            // Listed before the temperature layer, so it gets the lower creation index. Both share
            // one style group and thus one order value, so the index keeps the companion in front
            // when the list is sorted.
            AddLayer(companion);
            m_pElevationTextureLayer = companion.get();
            layer = pz::make_shared<CLayerCustom>(g, r, v, source, 1, p, o, styles, companion.get());
        } else if (param == 5 || param == 10 || param == 11 || param == 14 || param == 252) {
            layer = pz::make_shared<CLayerCustom>(g, r, v, source, param, p, o, styles, nullptr);
        } else if (param == 31) {
            layer = pz::make_shared<ParticlesLayer>(g, r, v, p, o, styles);
        }
        break;
    case 6:
        if (!CreateOverlayLayer(layer, styles))
            return false;
        // An overlay layer has its provider through the customization, and its flag word was set
        // in CreateOverlayLayer; the general step below would set the word to 1 again.
        attach = false;
        // The first layer of a param id stays the registered one; later layers with the same id
        // are listed but do not replace it.
        if (!m_overlayLayers.count(param))
            m_overlayLayers[param] = layer.get();
        break;
    case 7:
        layer = pz::make_shared<CBackgroundLayer>(g, r, v, p, o, styles);
        attach = false;
        kind = 'B';
        break;
    case 9:
        m_bAtmosphere = true;
        return true;
    case 10:
        m_bWireframe = true;
        return true;
    case 11:
        layer = pz::make_shared<CLayerRaster>(g, r, v, p, o, styles);
        if (param == 2 || param == 3)
            kind = 'S';
        break;
    case 12:
    case 13:
        if (!CreateFdwLayer(source, layer, styles))
            return false;
        attach = false;
        break;
    default:
        break;
    }
    // Reached for an unknown source and for a known source with a param id that has no layer
    // class.
    if (!layer) {
        PZ_ASSERT(false);
        return false;
    }

    if (attach) {
        dp::CDataProviderController* controller = dp::CDataProviderController::GetInstance();
        pz::shared_ptr<dp::CDataProvider> provider =
            controller ? controller->GetDataProvider(providerSource, providerParam) : pz::shared_ptr<dp::CDataProvider>();
        if (provider && flags)
            SetProviderFlags(*provider, flags);
        if (provider && layer->m_pStash)
            layer->m_pStash->SetDataProvider(provider);
    }
    // The texture names carry the factory's address: unique among the factories alive at once.
    const unsigned long long number = static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(this));
    switch (kind) {
    case 'E': {
        CLayerElevation& elevation = static_cast<CLayerElevation&>(*layer);
        // The letters E and H keep the two kinds of layer apart within one factory, as the address
        // part is the same for both.
        elevation.m_heightTextureName.Format_("ElevationTextureE%llX", number);
        elevation.m_shadowTextureName.Format_("ElevationShadowE%llX", number);
        m_b3DMap = true;
        m_pElevationLayer = layer.get();
        break;
    }
    case 'H': {
        CHillshadeLayer& hillshade = static_cast<CHillshadeLayer&>(*layer);
        hillshade.m_heightTextureName.Format_("ElevationTextureH%llX", number);
        hillshade.m_shadowTextureName.Format_("ElevationShadowH%llX", number);
        break;
    }
    case 'S': m_bSatelliteMap = true; break;
    case 'B': UpdateLightBackground(styles); break;
    default: break;
    }
    AddLayer(layer);
    return true;
}

// Decides whether the background counts as light. A missing container on the way to the fill, or a
// colour that cannot be computed, leaves the answer at light.
void CLayerFactory::UpdateLightBackground(pz::vector<IStyleContainer*>* styles)
{
    m_bLightBackground = true;
    IStyleContainer* fill = FirstContainer(styles);
    fill = fill ? fill->GetStyleAtId(kFillA) : nullptr;
    fill = fill ? fill->GetStyleAtId(kFillB) : nullptr;
    fill = fill ? fill->GetStyleAtId(kFillC) : nullptr;
    if (!fill)
        return;
    unsigned int colour = 0;
    if (!IStyleContainer::ComputeColorUINT32ValueFromStops(colour, fill, int(kColour), kBackgroundZoom, 0))
        return;
    // Red is the lowest byte. With the weights below, 0x00FF00 (green) gives 0.7152 * 255 = 182.4
    // and is light, while 0xFF0000 is blue here and gives 0.0722 * 255 = 18.4, which is dark.
    const double red = colour & 0xFF, green = (colour >> 8) & 0xFF, blue = (colour >> 16) & 0xFF;
    m_bLightBackground = 0.2126 * red + 0.7152 * green + 0.0722 * blue > 128;
}

// Makes the layer for an overlay entry. The provider is looked up by the entry's layer id, and the
// class follows from the type word together with the customization the provider offers for it. On
// false, out is untouched.
bool CLayerFactory::CreateOverlayLayer(pz::shared_ptr<IRenderLayer>& out, pz::vector<IStyleContainer*>* styles)
{
    IStyleContainer* first = FirstContainer(styles);
    uint32 overlayId = 0;
    if (first)
        first->GetUInt32Value(kLayerId, overlayId);
    const pz::StringW type = StringOf(first, kTypeWord);
    // Also covers a missing first container, whose type reads as empty; the code below uses first
    // without another check.
    if (type.IsEmpty())
        return false;
    dp::CDataProviderController* controller = dp::CDataProviderController::GetInstance();
    pz::shared_ptr<dp::CDataProvider> provider =
        controller ? controller->GetDataProvider(kOverlaySource, overlayId) : pz::shared_ptr<dp::CDataProvider>();
    if (IStyleContainer* offline = first->GetStyleAtId(kOfflineSettings)) {
        // A value declared but never given reads as 0: it counts as absent (all ones).
        uint32 level = 0xFFFFFFFFu, second = 0xFFFFFFFFu, value = 0;
        if (offline->GetUInt32Value(kOfflineLevel, value))
            level = value;
        if (offline->GetUInt32Value(kOfflineSecond, value))
            second = value;
        // A given level is cut to the limit, so 15 becomes 12, while the all-ones mark for
        // "absent" is left as it is. It then fails the next test, and the provider's preferences
        // are not touched, even if the second value was given.
        if (level > kMaxOfflineLevel && level < 0xFFFFFFFFu)
            level = kMaxOfflineLevel;
        if (level <= kMaxOfflineLevel && provider)
            provider->SetOfflineDataGrabberPreferences(level, second);
    }
    // The layer takes its provider from the customization; the word is set before it does.
    if (provider)
        SetProviderFlags(*provider, 3);
    dp::COverlayDataProvider* overlay = dynamic_cast<dp::COverlayDataProvider*>(provider.get());
    CSphere* g = m_pSphere;
    renderer::IRenderer* r = m_pRenderer;
    CSphereDataCameraSpecific* v = m_pCameraSpecific;
    PrimitivesRenderer* p = &m_primitivesRenderer;
    MapOperations* o = m_pMapOperations;
    const ILayerCustomization* symbol = overlay ? overlay->GetSymbolLayerCustomization() : nullptr;
    const ILayerCustomization* polyline = overlay ? overlay->GetPolylineLayerCustomization() : nullptr;
    const ILayerCustomization* polygon = overlay ? overlay->GetPolygonLayerCustomization() : nullptr;
    // The word alone is not enough: without a provider, or without the matching customization,
    // each branch fails and the entry ends in the error below.
    if (IsWord(type, u"symbol") && symbol)
        out = pz::make_shared<CLayerSymbol>(g, r, v, p, o, *symbol, m_symbolsCollector, styles);
    else if (IsWord(type, u"polyline") && polyline)
        out = pz::make_shared<CLayerPolyline>(g, r, v, p, o, *polyline, styles);
    else if (IsWord(type, u"polygon") && polygon)
        out = pz::make_shared<CLayerPolygon>(g, r, v, p, o, *polygon, styles);
    else if (IsWord(type, u"symbol group") && symbol)
        out = pz::make_shared<CLayerSymbolGroup>(g, r, v, p, o, *symbol, m_symbolGroupsCollector, styles);
    else {
        LogSphereError("<%s><%s> overlay type not supported", PZ_FUNC_NAME);
        return false;
    }
    return true;
}

// Makes the layer for a foreign-database entry. Its four query texts form a key, the key gives the
// param id, and so entries with the same texts share one provider while different keys get
// different ones.
bool CLayerFactory::CreateFdwLayer(dp::TSourceId source, pz::shared_ptr<IRenderLayer>& out,
                                   pz::vector<IStyleContainer*>* styles)
{
    IStyleContainer* first = FirstContainer(styles);
    const pz::StringW type = StringOf(first, kTypeWord);
    if (type.IsEmpty()) {
        LogSphereError("<%s><%s> fdw layer missing render type", PZ_FUNC_NAME);
        return false;
    }
    pz::StringA texts[4];
    for (int k = 0; k < 4; ++k)
        texts[k] = pz::StringA(StringOf(first, kQueryText[k]));
    // Texts A and B alone give "A & B"; with C and D as well the key is "A & B & C  & D ", each
    // optional text bringing a trailing space.
    pz::StringA key(texts[0]);
    key += " & ";
    key += texts[1].GetPtr();
    for (int k = 2; k < 4; ++k) {
        if (texts[k].IsEmpty())
            continue;
        key += " & ";
        key += texts[k].GetPtr();
        key += " ";
    }
    dp::CDataProviderController* controller = dp::CDataProviderController::GetInstance();
    pz::shared_ptr<dp::CDataProvider> provider =
        controller ? controller->GetDataProvider(source, FdwParamId(key)) : pz::shared_ptr<dp::CDataProvider>();
    dp::CForeignDatabaseProvider* fdw = dynamic_cast<dp::CForeignDatabaseProvider*>(provider.get());
    // The texts are written to the provider before a layer is built on one of its customizations.
    // Entries sharing the provider have the same key.
    if (fdw) {
        fdw->m_queryText1 = texts[0];
        fdw->m_queryText2 = texts[1];
        fdw->m_queryText3 = texts[2];
        fdw->m_queryText4 = texts[3];
    }
    CSphere* g = m_pSphere;
    renderer::IRenderer* r = m_pRenderer;
    CSphereDataCameraSpecific* v = m_pCameraSpecific;
    PrimitivesRenderer* p = &m_primitivesRenderer;
    MapOperations* o = m_pMapOperations;
    if (IsWord(type, u"symbol") && fdw)
        out = pz::make_shared<CLayerSymbol>(g, r, v, p, o, fdw->m_symbolCustomization, m_symbolsCollector, styles);
    else if (IsWord(type, u"polyline") && fdw)
        out = pz::make_shared<CLayerPolyline>(g, r, v, p, o, fdw->m_polylineCustomization, styles);
    else if (IsWord(type, u"polygon") && fdw)
        out = pz::make_shared<CLayerPolygon>(g, r, v, p, o, fdw->m_polygonCustomization, styles);
    else if (IsWord(type, u"symbol group") && fdw)
        out = pz::make_shared<CLayerSymbolGroupDS>(g, r, v, p, o, fdw->m_symbolCustomization,
                                                   m_dsSymbolGroupsCollector, styles);
    else {
        LogSphereError("<%s><%s> fdw layer type not supported", PZ_FUNC_NAME);
        return false;
    }
    return true;
}

long CLayerFactory::CreateCustomLayer(const ILayerCustomization& customization, long id)
{
    return CreateCustomLayerAt(customization, id, false);
}

// Builds a layer from the style template whose type word equals the customization's type. It
// returns the id under which the layer can be found and removed, or -1 without a matching template
// or for an unknown data type. The customization is stored by address, so it must live until
// RemoveLayer drops its entry.
long CLayerFactory::CreateCustomLayerAt(const ILayerCustomization& customization, long id, bool keepId)
{
    const pz::StringA name = customization.GetType();
    const pz::StringW wanted(name);
    IdStackedStyle* group = nullptr;
    for (IdStackedStyle& g : m_customStyleGroups) {
        if (StringOf(FirstContainer(&g.m_styles), kTypeWord).Compare(wanted.GetPtr()) == 0) {
            group = &g;
            break;
        }
    }
    // Returns before m_customLayers is touched. On a style change this keeps the entry of a layer
    // whose template is absent from the new style, and a later style that has the template brings
    // the layer back.
    if (!group)
        return -1;
    CSphere* g = m_pSphere;
    renderer::IRenderer* r = m_pRenderer;
    CSphereDataCameraSpecific* v = m_pCameraSpecific;
    PrimitivesRenderer* p = &m_primitivesRenderer;
    MapOperations* o = m_pMapOperations;
    pz::vector<IStyleContainer*>* styles = &group->m_styles;
    pz::shared_ptr<IRenderLayer> layer;
    switch (customization.GetDataType()) {
    case 2: layer = pz::make_shared<CLayerPolyline>(g, r, v, p, o, customization, styles); break;
    case 3: layer = pz::make_shared<CLayerPolygon>(g, r, v, p, o, customization, styles); break;
    case 4: layer = pz::make_shared<CLayerSymbol>(g, r, v, p, o, customization, m_symbolsCollector, styles); break;
    case 5:
        layer = pz::make_shared<CLayerTurnArrow>(g, r, v, p, o, customization, m_turnArrowsCollector, styles);
        break;
    case 6:
    case 7:
        layer = pz::make_shared<CLayerBubble>(g, r, v, p, o, customization, m_bubblesCollector, styles,
                                              customization.GetDataType() == 7);
        break;
    case 8:
        layer = pz::make_shared<CLayerSymbolGroup>(g, r, v, p, o, customization, m_symbolGroupsCollector, styles);
        break;
    default: return -1;
    }

    // An id someone else holds would give two layers one id: the later one could be neither
    // removed nor kept across a style change. It takes an automatic id instead.
    if (id >= 0 && !keepId) {
        const auto held = m_customLayers.find(id);
        if (GetLayerById(id) || (held != m_customLayers.end() && held->second != &customization))
            id = -1;
    }
    // fetch_add hands out the value before the increment, a different one for each call even when
    // two factories ask at once.
    if (id < 0)
        id = long(kCustomLayerBaseId.fetch_add(1));
    layer->m_componentSlot = uint32(m_layerCount);
    ++m_layerCount;
    layer->m_creationIndex = id;
    m_visibleLayers.push_back(layer);
    m_customLayers[id] = &customization;
    // The new layer may land in the middle of the order and shift the slots of those behind it, so
    // the slots are renumbered before the visible tiles drop their components.
    RearangeVisibleLayers();
    if (m_culler) {
        for (auto& tile : m_culler->GetVisTiles()) {
            tile->SetRedraw(false);
            tile->ClearComponentsAndParents();
        }
    }
    if (m_pNotifier)
        m_pNotifier->SetUpdateScene();
    if (layer->m_pStash)
        layer->m_pStash->SetCameraSphere(m_pCameraSpecific);
    return id;
}

void CLayerFactory::ReloadCustomLayers()
{
    // A copy: recreating writes the entries again.
    const pz::map<long, const ILayerCustomization*> entries = m_customLayers;
    for (const auto& entry : entries)
        CreateCustomLayerAt(*entry.second, entry.first, true);
}

// Sorts the list and numbers the slots 0, 1, 2 without gaps. The creation indexes stay, so ids
// remain valid after any sorting.
void CLayerFactory::RearangeVisibleLayers()
{
    std::sort(m_visibleLayers.begin(), m_visibleLayers.end(), SortLayers);
    uint32 slot = 0;
    for (auto& layer : m_visibleLayers)
        layer->m_componentSlot = slot++;
}

// Returns the place in the list, not the layer itself. The pointer holds only until
// m_visibleLayers grows, shrinks or is reordered.
pz::shared_ptr<IRenderLayer>* CLayerFactory::GetLayerById(long id)
{
    for (auto& layer : m_visibleLayers) {
        if (layer && layer->m_creationIndex == id)
            return &layer;
    }
    return nullptr;
}

// Puts item directly before position and keeps the order of the others; both must point into the
// same list. In A B C D, moving A before D gives B C A D, and moving D before B gives A D B C.
void CLayerFactory::MoveLayer(pz::shared_ptr<IRenderLayer>* position, pz::shared_ptr<IRenderLayer>* item)
{
    if (position == item)
        return;
    if (item < position)
        std::rotate(item, item + 1, position);
    else
        std::rotate(position, item, item + 1);
}

bool CLayerFactory::MoveLayer(unsigned long id, unsigned long before)
{
    pz::shared_ptr<IRenderLayer>* item = GetLayerById(long(id));
    pz::shared_ptr<IRenderLayer>* position = GetLayerById(long(before));
    if (!item || !position)
        return false;
    MoveLayer(position, item);
    return true;
}

void CLayerFactory::ClearTileComponents(bool release)
{
    if (!m_culler)
        return;
    for (auto& tile : m_culler->GetVisTiles()) {
        tile->SetRedraw(release);
        tile->GetGraphicComponents().clear();
    }
}

// Removes the visible layer, the custom entry, or both. The entry must go as well, or the next
// SetStyle would recreate the layer.
bool CLayerFactory::RemoveLayer(long id)
{
    bool removed = false;
    if (pz::shared_ptr<IRenderLayer>* layer = GetLayerById(id)) {
        // The list owns the layer: what only points at it goes with it, or the terrain steps and
        // the overlay questions would reach a freed layer.
        IRenderLayer* gone = layer->get();
        // The raw pointer is taken first, because after the erase this place holds the next layer
        // or lies past the end. From here on gone is only compared, never followed.
        m_visibleLayers.erase(m_visibleLayers.begin() + (layer - m_visibleLayers.data()));
        for (auto it = m_overlayLayers.begin(); it != m_overlayLayers.end();) {
            if (it->second == gone)
                it = m_overlayLayers.erase(it);
            else
                ++it;
        }
        if (m_pElevationTextureLayer == gone)
            m_pElevationTextureLayer = nullptr;
        if (m_pElevationLayer == gone) {
            m_pElevationLayer = nullptr;
            // Another elevation layer in its window takes over; without one the map lies flat.
            HandleElevationLayer();
        }
        RearangeVisibleLayers();
        ClearTileComponents(false);
        if (m_pNotifier)
            m_pNotifier->SetUpdateScene();
        removed = true;
    }
    // Outside the block above on purpose of the result: a custom layer without a template in the
    // current style has an entry but no visible layer, and dropping the entry alone counts as
    // removed.
    if (m_customLayers.erase(id))
        removed = true;
    return removed;
}

// Order values go before creation indexes: with id 3, a layer of order 3 is found even if another
// layer has index 3. A layer without an order value is skipped in the first pass, so id 0 does not
// match it by default.
IRenderLayer* CLayerFactory::FindLayerForHiding(unsigned long id)
{
    for (auto& layer : m_visibleLayers) {
        uint32 order = 0;
        IStyleContainer* first = layer ? FirstContainer(*layer) : nullptr;
        if (first && first->GetUInt32Value(kOrderValue, order) && order == id)
            return layer.get();
    }
    for (auto& layer : m_visibleLayers) {
        if (layer && uint64(layer->m_creationIndex) == uint64(id))
            return layer.get();
    }
    return nullptr;
}

// The layer stays in the list with its slot and ids; only the flag changes, so showing it again
// needs no rebuilding. False means that no layer answers to the id.
bool CLayerFactory::HideLayer(bool hide, unsigned long id)
{
    IRenderLayer* layer = FindLayerForHiding(id);
    if (!layer)
        return false;
    layer->m_bHidden = hide;
    if (m_culler) {
        for (auto& tile : m_culler->GetVisTiles())
            tile->SetRedraw(true);
    }
    if (m_pNotifier)
        m_pNotifier->SetUpdateScene();
    return true;
}

// An unknown id gives the same false as a visible layer.
bool CLayerFactory::IsLayerHidden(unsigned long id)
{
    IRenderLayer* layer = FindLayerForHiding(id);
    return layer && layer->m_bHidden;
}

// Appends the order values of the matching containers, which HideLayer accepts as ids. A layer
// with merged styles can add several. ids is not cleared first, and the result tells whether it
// holds anything at the end, the caller's earlier entries included.
bool CLayerFactory::GetLayersByType(const char16_t* type, pz::vector<unsigned long>& ids)
{
    if (!type) {
        PZ_ASSERT(type != nullptr);
        return !ids.empty();
    }
    for (auto& layer : m_visibleLayers) {
        const pz::vector<IStyleContainer*>* styles = layer ? layer->GetStyles() : nullptr;
        if (!styles)
            continue;
        for (IStyleContainer* style : *styles) {
            uint32 order = 0;
            // A container without an order value has nothing to answer with.
            if (style && StringOf(style, kTypeWord).Compare(type) == 0 && style->GetUInt32Value(kOrderValue, order))
                ids.push_back(order);
        }
    }
    return !ids.empty();
}
