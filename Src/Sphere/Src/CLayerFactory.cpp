// The layer factory: the frame steps that choose each visible tile's components, start their
// buffer, mesh and label work on the worker pool and draw them, and the terrain queries over the
// tile meshes and the elevation layer; the layers come from CLayerFactoryStyle.cpp. This file stays out of the unity batches, so that
// a test program that defines these members itself never pulls a second copy from the library.
#include <Sphere/Layers/CLayerFactory.h>

#include <Platform/STL/stl_set.h>
#include <Platform/Utils/System.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Renderer/IRenderer.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CSphere.h>
#include <Sphere/Culler.h>
#include <Sphere/GLESAtmosphereRenderer.h>
#include <Sphere/Layers/ElevationLayer.h>
#include <Sphere/Layers/LayerBubble.h>
#include <Sphere/Layers/LayerNodes.h>
#include <Sphere/Layers/LayerSymbol.h>
#include <Sphere/Layers/LinksLayer.h>
#include <Sphere/Layers/TurnArrowLayer.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/StyleContainer.h>
#include <Sphere/TileRender.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

namespace {

constexpr long kStyleMinLevel = 52;
constexpr long kStyleMaxLevel = 53;
// Motion within this many milliseconds counts as moving.
constexpr int kMotionMs = 150;
// Provider flag: the camera is being dragged or zoomed by the user.
constexpr int32 kInteractingFlag = 4;
constexpr int kNoFallbackLevel = 2147483647;
// 1 / (32 x 6,371,000): terrain heights in 1/32 m to unit-sphere radii.
constexpr double kHeightToRadius = 4.905038455501491e-9;
// 32 x 6,371,000: unit-sphere radii to 1/32 m.
constexpr double kRadiusToHeight = 203872000.0;
// The elevation provider's data set.
constexpr dp::TSourceId kElevationSource = 2;
constexpr dp::TParamId kElevationParam = 3;

// Stands in for the label collectors of the layer kinds not built yet: it collects nothing.
class CEmptyLabelCollector : public ILabelCollector {
public:
    void CullAndCollectLabels(pz::shared_ptr<IGraphicComponent>&, C3DCameraView*, NCLabeller*,
                              pz::shared_ptr<dp::ITile>&, IRenderLayer*, bool) override
    {
    }
};

pz::shared_ptr<ILabelCollector> ProduceEmptyCollector() { return pz::make_shared<CEmptyLabelCollector>(); }

// Posts a task over a component. The pool drops its copy of the task only after it has woken the
// waiters, so the component's reference goes at the end of the task itself: a holder that waited
// for the session is never outlived by the worker.
template <class Work>
pz::shared_ptr<pz::ThreadsPool::TSession> PostOver(const pz::shared_ptr<IGraphicComponent>& component, Work work)
{
    pz::ThreadsPool* workers = pz::ThreadsPool::Instance();
    if (!workers)
        return pz::shared_ptr<pz::ThreadsPool::TSession>();
    auto hold = std::make_shared<pz::shared_ptr<IGraphicComponent>>(component);
    return workers->Execute(pz::procedure<void>([hold, work] {
        if (*hold)
            work(*hold);
        *hold = pz::shared_ptr<IGraphicComponent>();
    }));
}

// The layer's zoom window: with exactly one style container its values 52 and 53 (0: no
// maximum), otherwise from 0 without maximum.
bool IsInZoomWindow(const IRenderLayer& layer, int z)
{
    const pz::vector<IStyleContainer*>* styles = layer.GetStyles();
    if (!styles || styles->size() != 1)
        return z >= 0;
    uint32 minimum = 0, maximum = 0;
    (*styles)[0]->GetUInt32Value(kStyleMinLevel, minimum);
    (*styles)[0]->GetUInt32Value(kStyleMaxLevel, maximum);
    if (int32(minimum) > z)
        return false;
    return maximum == 0 || uint32(z) <= maximum;
}

bool HasStyleContainers(const IRenderLayer& layer)
{
    const pz::vector<IStyleContainer*>* styles = layer.GetStyles();
    return styles && !styles->empty() && (*styles)[0];
}

// A shown layer over the elevation provider's data, with its style: it may feed the tile meshes.
bool IsQualifyingElevationLayer(const IRenderLayer& layer)
{
    if (layer.m_bHidden || !layer.m_pStash || !HasStyleContainers(layer))
        return false;
    const dp::CDataProvider* provider = layer.m_pStash->GetDataProvider();
    return provider && provider->GetSourceId() == kElevationSource && provider->GetParamId() == kElevationParam;
}

bool HasTileNeedingUpdate(const IGraphicComponent& component)
{
    return component.m_tile && component.m_tile->IsUpdateNeeded();
}

// A kept component shows current data: its tile and its fallback's tile need no update.
bool IsKept(const IGraphicComponent& component)
{
    if (!component.m_tile || component.m_tile->IsUpdateNeeded())
        return false;
    return !component.m_parent || !HasTileNeedingUpdate(*component.m_parent);
}

bool IsSessionRunning(const pz::shared_ptr<pz::ThreadsPool::TSession>& session)
{
    return session && !pz::ThreadsPool::Instance()->Wait(session, 0);
}

void GrowList(pz::vector<pz::shared_ptr<IGraphicComponent>>& list, uint32 slot, size_t layers)
{
    const size_t wanted = std::max<size_t>(size_t(slot) + 1, layers);
    if (list.size() < wanted)
        list.resize(wanted);
}

} // namespace

CLayerFactory::CLayerFactory() = default;

void CLayerFactory::Init(CSphere* sphere, CSphereDataCameraSpecific* viewState, renderer::IRenderer* renderer,
                         MapOperations* mapOperations, ISceneUpdateNotifier* notifier)
{
    m_pSphere = sphere;
    if (viewState)
        m_culler = viewState->GetCuller();
    m_pRenderer = renderer;
    m_pCameraSpecific = viewState;
    m_pMapOperations = mapOperations;
    m_pNotifier = notifier;
    m_primitivesRenderer.Init(renderer);
    // Until the area layer brings its own, that kind of collector collects nothing; the road
    // layer makes the street-name and road-shield collectors.
    m_nodesCollector = CLayerNodes::ProduceNodesLabelsCollector();
    m_streetsCollector = CLayerLinks::ProduceStreetsLabelsCollector();
    m_shieldsCollector = CLayerLinks::ProduceShieldsLabelsCollector();
    m_areasCollector = ProduceEmptyCollector();
    m_countriesCollector = CLayerNodes::ProduceCountryLabelsCollector();
    m_symbolsCollector = CLayerSymbol::ProduceLabelsCollector();
    m_bubblesCollector = CLayerBubble::ProduceLabelsCollector();
    m_symbolGroupsCollector = CLayerSymbolGroup::ProduceLabelsCollector();
    m_dsSymbolGroupsCollector = CLayerSymbolGroupDS::ProduceLabelsCollector();
    m_turnArrowsCollector = CLayerTurnArrow::ProduceLabelsCollector();
}

bool CLayerFactory::Is3DMap() const { return m_b3DMap; }

bool CLayerFactory::IsSatelliteMap() const { return m_bSatelliteMap; }

bool CLayerFactory::HasAtmosphereLayer() const { return m_bAtmosphere; }

bool CLayerFactory::HasWireframeLayer() const { return m_bWireframe; }

pz::vector<pz::shared_ptr<IRenderLayer>>* CLayerFactory::GetVisibleLayers() { return &m_visibleLayers; }

void CLayerFactory::Load(Camera*, C3DCameraView* view, NCLabeller* labeller)
{
    if (!m_culler || !view)
        return;
    pz::vector<pz::shared_ptr<CTileRender>>& tiles = m_culler->GetVisTiles();
    pz::vector<pz::shared_ptr<IGraphicComponent>> build;
    build.reserve(100);
    const bool moving = view->IsMotionActive(kMotionMs);
    const bool interacting = moving && !view->IsContinuousMotion();
    if (!interacting) {
        for (auto& tile : tiles)
            tile->GetGraphicComponents().clear();
    }
    const int z = m_pCameraSpecific ? m_pCameraSpecific->GetMapZoomRange() : 0;
    auto queue = [&build](const pz::shared_ptr<IGraphicComponent>& component, bool elevationOnly) {
        if (!elevationOnly)
            build.push_back(component);
        component->m_bBuffersRequested = true;
    };

    for (size_t l = 0; l < m_visibleLayers.size(); ++l) {
        IRenderLayer* layer = m_visibleLayers[l].get();
        if (!layer || layer->m_bHidden)
            continue;
        layer->UpdateLayerDataFromStyle();
        if (!layer->m_pStash)
            continue;
        dp::CDataProvider* provider = layer->m_pStash->GetDataProvider();
        const bool blankAllowed = !provider || (provider->GetSourceId() == 0 && provider->GetParamId() == 0);
        const bool buildings = provider && provider->GetSourceId() == 1 && provider->GetParamId() == 4;
        const pz::vector<IStyleContainer*>* styles = layer->GetStyles();
        if (styles && !styles->empty() && (*styles)[0] && !IsInZoomWindow(*layer, z))
            continue;
        const uint32 slot = layer->m_componentSlot;
        if (m_layerCount < 0 || slot >= uint32(m_layerCount))
            continue;
        const bool isElevation = layer == m_pElevationLayer;

        for (auto& tile : tiles) {
            const bool elevationOnly = tile->IsElevationOnly();
            if (elevationOnly && !isElevation)
                continue;
            pz::vector<pz::shared_ptr<IGraphicComponent>>& list = tile->GetGraphicComponents();
            if (slot < list.size() && list[slot]) {
                pz::shared_ptr<IGraphicComponent>& kept = list[slot];
                if (IsKept(*kept)) {
                    if (!kept->m_bBuffersRequested) {
                        queue(kept, elevationOnly);
                        tile->SetRedraw(isElevation);
                    }
                    continue;
                }
            }
            GrowList(list, slot, m_visibleLayers.size());
            const uint64 id = tile->GetId();
            if (layer->IsComponentLoaded(id, true)) {
                pz::shared_ptr<IGraphicComponent> component;
                layer->LoadTile(component, id, false);
                // A component released with its data still current (new data in a zone beside
                // it) is built again: its tile texture shows the old buffer until redrawn.
                if (component && !component->m_bBuffersRequested) {
                    queue(component, elevationOnly);
                    tile->SetRedraw(isElevation);
                }
                list[slot] = component;
                continue;
            }
            uint64 key = id;
            // A level-0 tile has no parent: it keys on itself.
            const uint32 level = qttools::TTileIdOps64::GetLevel64(id);
            if (moving && level > 0)
                key = qttools::TTileIdOps64::BuildParentId64(id, level - 1);
            if (provider)
                provider->SetBestTileFlagBits(kInteractingFlag, interacting);
            uint64 cacheId = 0;
            const bool exact = layer->IsTileCached(key, cacheId);
            if (cacheId == 0) {
                if (blankAllowed && moving) {
                    pz::shared_ptr<IGraphicComponent> empty;
                    layer->CreateEmptyComponent(empty, id);
                    list[slot] = empty;
                }
                continue;
            }
            if (exact)
                cacheId = key;
            pz::shared_ptr<IGraphicComponent> source;
            const bool fresh = layer->LoadTile(source, cacheId, false);
            if (!source)
                continue;
            layer->m_pStash->Preprocess(source);
            source->m_tileId = cacheId;
            if (fresh || (!source->m_bBuffersRequested && source->m_tile)) {
                queue(source, elevationOnly);
                tile->SetRedraw(isElevation);
            }
            if (!moving && cacheId == key) {
                list[slot] = source;
                continue;
            }
            // The tile borrows an ancestor's component until its own data is there.
            pz::shared_ptr<IGraphicComponent> borrower;
            layer->CreateEmptyComponent(borrower, id);
            if (!borrower)
                continue;
            layer->m_pStash->Preprocess(borrower);
            borrower->m_tileId = id;
            if (buildings && m_b3DMap && !borrower->m_parent) {
                if (std::find(build.begin(), build.end(), source) == build.end())
                    build.push_back(source);
                // Waits for a build still running on the same buffers before it gives them back.
                IGraphicStash::ReleaseData(*source);
                source->m_bBuffersRequested = true;
            }
            if (!borrower->m_bBuffersRequested && borrower->m_tile && !elevationOnly)
                build.push_back(borrower);
            borrower->m_bBuffersRequested = false;
            if (borrower->m_parent != source)
                tile->SetRedraw(isElevation);
            borrower->m_parent = source;
            if (borrower->m_tile) {
                if (labeller)
                    labeller->EraseComponentLabels(borrower.get());
                // The tile's own component may still be building from an earlier frame.
                IGraphicStash::ReleaseData(*borrower);
            }
            borrower->m_tile = pz::shared_ptr<dp::ITile>();
            GrowList(list, slot, m_visibleLayers.size());
            list[slot] = borrower;
        }
    }

    // A component queued twice this frame (its load restarted for two tiles) is posted once.
    pz::set<IGraphicComponent*> posted;
    for (auto& component : build) {
        if (!component->m_tile || !posted.insert(component.get()).second)
            continue;
        // Posting anew while the last build still runs would build the same buffers twice at
        // once: the component stays unrequested and the next Load queues it again.
        if (IsSessionRunning(component->m_sessionGPU)) {
            component->m_bBuffersRequested = false;
            continue;
        }
        component->m_sessionGPU =
            PostOver(component, [](pz::shared_ptr<IGraphicComponent>& c) { c->CreateBuffersS(); });
    }

    for (auto& tile : tiles) {
        // A mesh still being built (a frame without its texture step) is neither read nor
        // started twice.
        if (tile->IsElevationOnly() || IsSessionRunning(tile->GetMeshSession()) || tile->HasMeshCreated())
            continue;
        pz::shared_ptr<int[]> grid;
        int division = 0;
        int level = kNoFallbackLevel;
        if (m_b3DMap) {
            // Without its elevation layer a 3D map builds flat meshes.
            PZ_ASSERT(m_pElevationLayer);
            pz::shared_ptr<IGraphicComponent> component;
            if (m_pElevationLayer)
                m_pElevationLayer->LoadTile(component, tile->GetId(), true);
            IElevationComponent* elevation = dynamic_cast<IElevationComponent*>(component.get());
            if (elevation) {
                grid = elevation->GetElevationGrid(division);
                if (!elevation->m_parent) {
                    tile->SetOriginalDivision(division);
                } else {
                    tile->SetOriginalDivision(elevation->GetOriginalDivision());
                    level = int(qttools::TTileIdOps64::GetLevel64(elevation->m_parent->m_tileId));
                }
            }
        }
        CTileRender::StartMeshSession(tile, grid, division, level);
    }

    m_bLoaded = true;
    if (moving && m_pCameraSpecific)
        m_pCameraSpecific->TriggerSceneUpdate();
}

void CLayerFactory::CollectLabels(C3DCameraView* view, Camera*, NCLabeller* labeller)
{
    if (!m_culler || !labeller)
        return;
    const int z = m_pCameraSpecific ? m_pCameraSpecific->GetMapZoomRange() : 0;
    // By address, so that a component shown by several tiles is collected once.
    pz::map<IGraphicComponent*, pz::shared_ptr<IGraphicComponent>> collect;
    pz::set<IGraphicComponent*> fallbacks;
    for (auto& tile : m_culler->GetVisTiles()) {
        if (std::abs(z - tile->GetQTLevel()) > 2)
            continue;
        for (auto& entry : tile->GetGraphicComponents()) {
            IGraphicComponent* component = entry.get();
            if (!component || !component->m_pLayer || !component->m_pLayer->m_pLabelCollector)
                continue;
            if (component->m_tile) {
                component->m_bInsideFrustum = tile->IsInsideFrustum();
                collect[component] = entry;
                continue;
            }
            IGraphicStash* stash = component->m_pLayer->m_pStash.get();
            if (stash && stash->IsTileExpected(component->m_tileId))
                continue;
            pz::shared_ptr<IGraphicComponent>& fallback = component->m_parent;
            if (!fallback || !fallbacks.insert(fallback.get()).second)
                continue;
            fallback->m_bInsideFrustum = false;
            collect[fallback.get()] = fallback;
        }
    }
    labeller->ClearReservations();
    pz::set<IRenderLayer*> labelled;
    for (auto& item : collect) {
        pz::shared_ptr<IGraphicComponent>& component = item.second;
        component->WaitSessionGPU();
        IRenderLayer* layer = component->m_pLayer;
        if (!layer || !layer->GetStyles())
            continue;
        labelled.insert(layer);
        // The task runs beside this frame's tile drawing, so it gets its copy here.
        component->PrepareLabelCollection();
        component->m_sessionLabels = PostOver(component, [view, labeller](pz::shared_ptr<IGraphicComponent>& c) {
            c->CullAndCollectLabels(c, view, labeller);
        });
        labeller->GetCollectedComponents().push_back(pz::weak_ptr<IGraphicComponent>(component));
    }
    labeller->SetLabelledLayers(labelled);
}

void CLayerFactory::RenderToTexture(Camera*, C3DCameraView* view)
{
    if (!m_bLoaded || !m_culler)
        return;
    pz::vector<pz::shared_ptr<CTileRender>>& tiles = m_culler->GetVisTiles();
    for (auto& tile : tiles) {
        tile->WaitMeshSession();
        if (tile->IsElevationOnly())
            continue;
        const int size = GetTileTextureSize(tile, view);
        tile->UploadComponents(size);
        tile->UploadMeshToGPU();
    }
    if (m_pRenderer)
        m_pRenderer->ResetFlag(4);
    for (auto& tile : tiles) {
        if (tile->IsElevationOnly())
            continue;
        if (m_pRenderer)
            m_pRenderer->EnableDrawCallBatching();
        tile->RenderToTexture(tile->GetTextureSize(), view, 0, nullptr);
        if (m_pRenderer)
            m_pRenderer->DisableDrawCallBatching();
    }
    m_bLoaded = false;
}

int CLayerFactory::GetTileTextureSize(pz::shared_ptr<CTileRender> tile, C3DCameraView* view)
{
    if (!tile || !view || !m_pSphere)
        return 0;
    const int current = tile->GetTextureSize();
    const pz::Envelope<int>& r = tile->GetRectEnclosing();
    const pz::Vec2<int> shifted[4] = {pz::Vec2<int>(r.left, r.top), pz::Vec2<int>(r.right, r.top),
                                      pz::Vec2<int>(r.right, r.bottom), pz::Vec2<int>(r.left, r.bottom)};
    pz::Vec3<double> corners[4];
    for (int i = 0; i < 4; ++i)
        corners[i] = m_pSphere->TransformShiftedToCartesian(shifted[i]);
    if (m_b3DMap) {
        int minimum = 0, maximum = 0;
        unsigned long cacheId = 0;
        GetAABox(tile->GetId(), minimum, maximum, cacheId);
        const double radius = 1.0 + double((minimum + maximum) / 2) * kHeightToRadius;
        for (auto& corner : corners) {
            if (corner.Length() != 0)
                corner.SetLength(radius);
        }
    }
    pz::Vec2<double> screen[4];
    for (int i = 0; i < 4; ++i)
        screen[i] = view->TransformToScreen(corners[i], nullptr);
    double sum = 0;
    for (int i = 0; i < 4; ++i) {
        const pz::Vec2<double>& a = screen[i];
        const pz::Vec2<double>& b = screen[(i + 1) % 4];
        sum += std::fabs(b.x - a.x) + std::fabs(b.y - a.y);
    }
    // Corners the view cannot project (NaN) count as no size; a perimeter beyond int stays
    // the largest, rather than wrapping.
    const int perimeter = !(sum >= 0) ? 0 : sum >= double(INT_MAX) ? INT_MAX : int(sum);
    const int q = perimeter / 4;
    if (current <= q && 1.25 * current > q)
        return current;
    if (current > q && current / 2 < q)
        return current;
    if (perimeter > 2051)
        return 1024;
    if (perimeter > 1027)
        return 512;
    if (perimeter > 515)
        return 256;
    return 128;
}

void CLayerFactory::Render(C3DCameraView* view, Camera* camera, GLESAtmosphereRenderer* atmosphere)
{
    if (!m_culler || !m_pRenderer)
        return;
    pz::vector<pz::shared_ptr<CTileRender>>& tiles = m_culler->GetVisTiles();
    std::sort(tiles.begin(), tiles.end(),
              [](const pz::shared_ptr<CTileRender>& a, const pz::shared_ptr<CTileRender>& b) {
                  return a->GetId() > b->GetId();
              });
    renderer::IRenderer& r = *m_pRenderer;
    r.ResetFlag(4);
    r.SetFlag(2);
    r.SetCullMode(renderer::IRenderer::TCullMode(0));
    r.SetColor(renderer::TColor(0xFFFFFFFF));
    r.SetFlag(4);
    r.EnableDrawCallBatching();
    if (atmosphere)
        atmosphere->SetGround(!m_bSatelliteMap);
    // Only satellite imagery gets the atmospheric ground shading.
    GLESAtmosphereRenderer* ground = m_bSatelliteMap ? atmosphere : nullptr;
    for (auto& tile : tiles) {
        if (!tile->IsElevationOnly())
            tile->RenderMeshOnScreen(view, camera, ground);
    }
    r.DisableDrawCallBatching();
    r.ResetFlag(4);
    pz::Envelope<int32> saved;
    r.GetViewport(saved);
    r.SetColor(renderer::TColor(0xFFFFFFFF));
    r.EnableShaderAutoselect();
    r.SetViewport(saved);
    for (auto& tile : tiles)
        tile->RenderComponentsOnScreen(view, camera);
    for (auto& tile : tiles)
        tile->ResetRenderInFrame();
    r.SetViewport(saved);
    for (auto& layer : m_visibleLayers) {
        if (!layer)
            continue;
        uint32 minimum = 0, maximum = 17;
        const pz::vector<IStyleContainer*>* styles = layer->GetStyles();
        if (styles && styles->size() == 1 && (*styles)[0]) {
            (*styles)[0]->GetUInt32Value(kStyleMinLevel, minimum);
            (*styles)[0]->GetUInt32Value(kStyleMaxLevel, maximum);
        }
        // Unlike Load's window, a maximum of 0 here admits level 0 only.
        const uint32 z = layer->m_pCameraSpecific ? uint32(layer->m_pCameraSpecific->GetMapZoomRange()) : 0;
        if (minimum <= z && z <= maximum)
            layer->PostRenderOnScreen(view, camera);
    }
    r.LoadDefaultState();
}

void CLayerFactory::RenderLateObjects(C3DCameraView* view, Camera* camera)
{
    if (!m_culler)
        return;
    for (auto& tile : m_culler->GetVisTiles())
        tile->RenderLateOnScreen(view, camera);
}

void CLayerFactory::ClearComponents()
{
    for (auto& layer : m_visibleLayers) {
        if (layer && layer->m_pStash)
            layer->m_pStash->CleanUnusedComponents();
    }
}

void CLayerFactory::HandleElevationLayer()
{
    const int z = m_pCameraSpecific ? m_pCameraSpecific->GetMapZoomRange() : 0;
    IRenderLayer* adopted = nullptr;
    if (m_pElevationLayer) {
        // Without style containers the layer has no window to leave.
        if (!HasStyleContainers(*m_pElevationLayer) || IsInZoomWindow(*m_pElevationLayer, z))
            return;
    } else {
        // A later layer in its window wins over an earlier one; one out of its window ends the scan.
        for (auto& layer : m_visibleLayers) {
            if (!layer || !IsQualifyingElevationLayer(*layer))
                continue;
            if (!IsInZoomWindow(*layer, z))
                break;
            adopted = layer.get();
        }
        if (!adopted) {
            m_b3DMap = false; // the flag never outlives the layer
            return;
        }
    }
    m_pElevationLayer = adopted;
    m_b3DMap = adopted != nullptr;
    // The meshes follow the terrain, or lie flat again, only once rebuilt with fresh components.
    if (!m_culler)
        return;
    for (auto& tile : m_culler->GetVisTiles()) {
        tile->SetRedraw(true);
        tile->GetGraphicComponents().clear();
    }
}

void CLayerFactory::TriggerTextureRegeneration(unsigned long tileId)
{
    if (!m_culler)
        return;
    const bool all = uint64(tileId) == ~uint64(0);
    for (auto& tile : m_culler->GetVisTiles()) {
        if (!all && tile->GetId() != uint64(tileId))
            continue;
        tile->SetRedraw(false);
        tile->GetGraphicComponents().clear();
    }
}

IElevationLayer* CLayerFactory::GetTerrainLayer() const
{
    return m_b3DMap ? dynamic_cast<IElevationLayer*>(m_pElevationLayer) : nullptr;
}

bool CLayerFactory::GetAABox(unsigned long tileId, int& minimum, int& maximum, unsigned long& sourceTileId)
{
    PZ_ASSERT(m_b3DMap && m_pElevationLayer);
    IElevationLayer* terrain = GetTerrainLayer();
    if (!terrain) {
        minimum = 0;
        maximum = 0;
        return false;
    }
    return terrain->GetAABox(tileId, minimum, maximum, sourceTileId);
}

int CLayerFactory::GetElevationOnPoint(const pz::Vec2<int>& point, eElevationOnPointMode mode, bool flag,
                                       bool localCache)
{
    if (!m_b3DMap || !m_pElevationLayer)
        return 0;
    if (mode != eElevationOnPointNearestVertexRaised && m_culler) {
        // The deepest built mesh holding the point; envelopes are half-open, so a shared edge
        // belongs to the tile it starts. Level 0 is too coarse to stand for the terrain.
        CTileRender* best = nullptr;
        int bestLevel = 0;
        for (auto& tile : m_culler->GetVisTiles()) {
            const int level = int(qttools::TTileIdOps64::GetLevel64(tile->GetId()));
            if (level <= bestLevel || IsSessionRunning(tile->GetMeshSession()) || !tile->HasMeshCreated())
                continue;
            // The envelope the tile was made with from its id, which its mesh also spans; computing
            // it anew per tile and point cost half of each query.
            const pz::Envelope<int>& envelope = tile->GetRectEnclosing();
            const int minX = std::min(envelope.left, envelope.right), maxX = std::max(envelope.left, envelope.right);
            const int minY = std::min(envelope.top, envelope.bottom), maxY = std::max(envelope.top, envelope.bottom);
            if (point.x < minX || point.x >= maxX || point.y < minY || point.y >= maxY)
                continue;
            best = tile.get();
            bestLevel = level;
        }
        if (best) {
            const int32 height = best->GetHeightFromMesh(point);
            if (height != CTileRender::kNoHeight)
                return height;
        }
    }
    IElevationLayer* terrain = GetTerrainLayer();
    if (!terrain)
        return 0;
    return localCache ? terrain->GetElevationOnPointLocalCache(point, mode)
                      : terrain->GetElevationOnPoint(point, mode, flag);
}

int CLayerFactory::GetCollisionOffset(const pz::Vec3<double>& position, const pz::Vec3<double>* a,
                                      const pz::Vec3<double>* b, double d)
{
    if (IElevationLayer* terrain = GetTerrainLayer())
        return terrain->GetCollisionOffset(position, a, b, d);
    // The bare sphere; far positions are clamped, since the cast of an out-of-range value is undefined.
    const double offset = (1.0 - position.Length()) * kRadiusToHeight;
    if (!(offset > -2147483648.0))
        return INT_MIN;
    return offset >= 2147483647.0 ? 2147483647 : int(offset);
}

pz::map<long, const ILayerCustomization*>* CLayerFactory::GetCustomLayersMap() { return &m_customLayers; }
