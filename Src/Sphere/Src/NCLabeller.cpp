// The label placement manager of a view. Out of the unity batches, so that a test program may
// define every member itself (tests/support/FakeLabeller.cpp) and the linker never pulls this object.
#include <Sphere/Labels/NCLabeller.h>

#include <Platform/STL/stl_algo.h>
#include <Platform/Utils/System.h>
#include <QTreeTools/QTreeDef.h>
#include <Renderer/IFontRenderer.h>
#include <Renderer/IRenderer.h>
#include <Renderer/ScreenRenderer.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/Labels/CSymbolRenderer.h>
#include <Sphere/Labels/ILabelCollector.h>
#include <Sphere/Labels/NCTROL.h>
#include <Sphere/Labels/NTSOL.h>
#include <Sphere/Layers/GraphicComponent.h>
#include <Sphere/Layers/RenderLayer.h>
#include <Sphere/SphereViewState.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

using TMatrix = renderer::IRenderer::TMatrixType;
// ExecuteBatchLabelsRendering pushes and pops exactly these three, so a matrix that
// PrepareMatrices starts to load has to be added here too.
constexpr TMatrix kMatrices[3] = {renderer::IRenderer::EMatrix_Projection, renderer::IRenderer::EMatrix_View,
                                  renderer::IRenderer::EMatrix_Model};
// The camera counts as moving for this long after its last change (ms).
constexpr int kMotionWindowMs = 150;
// The same text is refused within this distance on both axes.
constexpr double kSameTextDistance = 500.0;

// The level of a 64-bit tile id: the marker bit's position in the low word gives levels 0 to 12,
// the top four bits the levels beyond.
uint32 TileLevel(uint64 id)
{
    // A low word of 0x80000000 is level 12, 0x20000000 needs one shift and is 11, and 0x80 needs
    // twelve shifts and is 0. With 3 in the top four bits, 0x80000000 becomes level 15.
    uint32 low = uint32(id);
    uint32 level = 12;
    while (level > 0 && !(low & 0x80000000u)) {
        low <<= 2;
        --level;
    }
    return level + uint32(id >> 60);
}

// Keeps the order of the remaining elements and calls pred exactly once for each element. Callers
// depend on that, because their predicates note or delete the record they are asked about.
template <class TList, class TPred> void RemoveIf(TList& list, TPred pred)
{
    auto* out = list.begin();
    for (auto* it = list.begin(); it != list.end(); ++it)
        if (!pred(*it))
            *out++ = *it;
    list.erase(out, list.end());
}

} // namespace

NCLabeller::NCLabeller() : m_symbolRenderer(new CSymbolRenderer) { m_modelView.Identity(); }

// The renderer and the font renderer are not freed here: they belong to the caller and are merely
// borrowed.
NCLabeller::~NCLabeller()
{
    delete m_trol;
    delete m_customTrol;
    delete m_symbolRenderer;
    for (TComponentLabels* record : m_labelsList)
        DeleteRecord(record);
}

// The dpi has to be stored before CreateMasks, which hands it to both masks. Until this has run
// there is no renderer, and ExecuteBatchLabelsRendering returns at once.
void NCLabeller::Init(renderer::IRenderer* renderer, renderer::IFontRenderer* font, pz::Envelope<int>& viewRect,
                      int dpi, int pixelRatio)
{
    m_clipBounds = viewRect;
    m_viewRect = viewRect;
    m_dpi = dpi;
    m_pixelRatio = pixelRatio;
    CreateMasks(viewRect);
    m_renderer = renderer;
    m_fontRenderer = font;
    m_symbolRenderer->Init(renderer, font);
    // Text is laid out in eighths of a pixel.
    m_modelView.Identity();
    // 80 layout units become 10 pixels. The factor must stay the inverse of the 8 given to the
    // font renderer in PrepareMatrices.
    m_modelView.m[0] = m_modelView.m[5] = m_modelView.m[10] = 0.125f;
    m_modelView.m[15] = 1.0f;
}

// The masks are created for one rectangle, so a new size replaces them, along with whatever was
// marked in them. m_clipBounds keeps the rectangle from Init.
void NCLabeller::SetViewSize(pz::Envelope<int>& viewRect)
{
    CreateMasks(viewRect);
    m_viewRect = viewRect;
}

void NCLabeller::CreateMasks(const pz::Envelope<int>& rect)
{
    // Both pointers may still be null on the first call, which delete accepts.
    delete m_trol;
    delete m_customTrol;
    m_trol = new NCTROL;
    m_customTrol = new NCTROL;
    for (NCTROL* mask : {m_trol, m_customTrol}) {
        mask->Create(rect);
        mask->DPIUpdate(m_dpi);
    }
}

void NCLabeller::DeleteRecord(TComponentLabels* record) { delete record; }

// ---- Frame ----

void NCLabeller::PrepareUpdate()
{
    // Emptying m_placedItems makes the next PrepareRenderBatch choose afresh from m_visibleItems.
    // The records in m_labelsList stay, so labels already built can be used again.
    m_collectingNeeded = true;
    m_visibleItems.clear();
    m_placedItems.clear();
}

bool NCLabeller::IsCollectingLabelsNeeded() { return m_collectingNeeded; }

void NCLabeller::SetCollectingLabelsState(bool needed) { m_collectingNeeded = needed; }

// Scales the label distances with the view. For a 1920 x 1080 view and a factor of 0.5, f is 16,
// near is 80 and far is 540 * 16 = 8640. Without a state the previous values remain.
void NCLabeller::ComputeLevelFactor(CSphereDataCameraSpecific* state)
{
    if (!state)
        return;
    const float f = 32.0f * state->GetScreenToWorldFactor();
    const int side =
        std::min(std::abs(m_viewRect.right - m_viewRect.left), std::abs(m_viewRect.bottom - m_viewRect.top));
    m_labelsFactor.m_near = 5.0f * f;
    m_labelsFactor.m_far = float(side >> 1) * f;
    m_labelsFactor.m_unit = f;
}

void NCLabeller::EndCollecting(C3DCameraView* view, Camera* camera)
{
    // Components are waited for before any layer's collector is told to finish. Those already
    // released are skipped, since the list holds weak pointers.
    for (const pz::weak_ptr<IGraphicComponent>& pending : m_pendingComponents)
        if (pz::shared_ptr<IGraphicComponent> component = pending.lock())
            component->WaitSessionCollectLabels();
    m_pendingComponents.clear();
    // These are raw pointers, so a layer has to outlive the time between its entry in the list and
    // this call.
    for (IRenderLayer* layer : m_collectingLayers)
        if (layer && layer->m_pLabelCollector)
            layer->m_pLabelCollector->FinishCollecting(layer, this, view, camera);
    m_collectingLayers.clear();
}

void NCLabeller::EraseLabelsFromPreviousFrame(C3DCameraView*) { EraseExpiredLabels(); }

void NCLabeller::UpdateElapsedTime() { m_elapsedTime = int64(pz::System::GetTimeEllapsedFrom(0)); }

// Sorts by the ranks of the previous pass and then hands out new ones, so a label that was shown
// gets its place before a newcomer can take it.
void NCLabeller::PlaceCountryLabels(C3DCameraView* view, Camera* camera)
{
    if (m_countryLabels.size() > 1) {
        // Ranked first, in ascending rank; unranked ones in no particular order.
        pz::hsort(m_countryLabels.begin(), m_countryLabels.end(),
                  [](const pz::shared_ptr<ILabelItem>& a, const pz::shared_ptr<ILabelItem>& b) {
                      // Rank 0 means not placed, so it has to sort behind the others and not in
                      // front: 0, 3, 1 becomes 1, 3, 0.
                      const uint16 ra = a->m_placementRank, rb = b->m_placementRank;
                      return ra != 0 && (rb == 0 || ra < rb);
                  });
    }
    uint16 n = 0;
    for (pz::shared_ptr<ILabelItem>& label : m_countryLabels) {
        // Preparing a label may change the font renderer's text state, so it is put back after
        // each label and the next one starts from the same state.
        renderer::IFontRenderer::TTextState saved;
        if (m_fontRenderer)
            saved = m_fontRenderer->GetTextState();
        if (label->PrepareForRender(view, camera, this, nullptr)) {
            label->m_placementRank = ++n;
        } else {
            // A label that finds no room loses its rank and its fade-in time.
            label->m_fadeInTime = -1;
            label->m_placementRank = 0;
        }
        if (m_fontRenderer)
            m_fontRenderer->SetTextState(saved);
    }
}

// Returns false when the label's component is gone, when Preprocess declines or when no place is
// found. The record in pair.second must still exist, which the erase methods ensure by dropping
// pairs before they delete records.
bool NCLabeller::PlaceLabel(const TLabelPair& pair, C3DCameraView* view, Camera* camera)
{
    ILabelItem* label = pair.first;
    // The lock is held to the end of the method, so the component cannot be released on another
    // thread while its layer and tile id are in use.
    const pz::shared_ptr<IGraphicComponent> component = pair.second->m_component.lock();
    if (!component)
        return false;
    IRenderLayer* layer = component->m_pLayer;
    if (!label->Preprocess(layer, camera, view, TileLevel(component->m_tileId)))
        return false;
    renderer::IFontRenderer::TTextState saved;
    if (m_fontRenderer)
        saved = m_fontRenderer->GetTextState();
    const bool placed = label->PrepareForRender(view, camera, this, layer);
    if (m_fontRenderer)
        m_fontRenderer->SetTextState(saved);
    return placed;
}

// Fills the masks from scratch in a fixed order: reservations, country labels, groups, then the
// other labels. Space claimed earlier is taken for those that follow, so moving a step changes
// which labels win.
void NCLabeller::PrepareRenderBatch(C3DCameraView* view, Camera* camera)
{
    if (m_renderer && m_trol) {
        pz::Envelope<int32> r;
        m_renderer->GetViewport(r);
        const int nearLimit = 1, w = std::abs(r.right - r.left), h = std::abs(r.bottom - r.top);
        GetPlacedScreenItems()->SetDistLimits(nearLimit, w, h);
    }
    if (m_trol)
        m_trol->Reset();
    if (m_customTrol)
        m_customTrol->Reset();
    // The rule against repeated texts covers one pass. Without this, a label would be refused
    // because of its own entry from the pass before.
    m_placedTexts.clear();

    {
        // The lock is held through the Reserve calls, so a ReserveTrol on another thread waits
        // until the loop has ended.
        pz::ThreadSyncLock lock(m_reserveSync);
        for (const pz::weak_ptr<ITrolReserve>& entry : m_reservers)
            if (pz::shared_ptr<ITrolReserve> reserver = entry.lock())
                reserver->Reserve(m_trol, view, camera);
    }

    PlaceCountryLabels(view, camera);

    for (std::size_t i = 0; i < m_groups.size();) {
        // Erasing moves the next group to index i, so i advances only when the group stays.
        if (m_groups[i]->PrepareForRender(view, camera, this, nullptr))
            ++i;
        else
            m_groups.erase(m_groups.begin() + std::ptrdiff_t(i));
    }

    // While a gesture moves the camera only labels shown before are re-placed: no newcomer
    // flickers in and out.
    const bool moving = view && view->IsMotionActive(kMotionWindowMs) && !view->IsContinuousMotion();
    // Labels placed by an earlier pass are placed again in the same order. The full list of
    // visible items is used when there are none, as after PrepareUpdate or ResetLabelsHeight.
    const bool replace = !m_placedItems.empty();
    if (!replace && !moving)
        SortVisibleLabels(m_visibleItems);
    TLabelPairs& list = replace ? m_placedItems : m_visibleItems;
    uint16 n = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const TLabelPair pair = list[i];
        ILabelItem* label = pair.first;
        // Rank 0 marks a label that the previous pass did not place.
        if (moving && label->m_placementRank == 0)
            continue;
        // On a repeated pass a label without room loses its rank but stays in m_placedItems. It is
        // skipped while the camera moves and tried again once it rests.
        if (PlaceLabel(pair, view, camera)) {
            label->m_placementRank = ++n;
            if (!replace)
                m_placedItems.push_back(pair);
        } else {
            label->m_fadeInTime = -1;
            label->m_placementRank = 0;
        }
    }
}

void NCLabeller::PrepareMatrices()
{
    // Sets up a projection with one unit per viewport pixel, over which m_modelView scales the
    // finer text units. m_renderer must not be null, and the matrices are overwritten, so the
    // caller has to push them first.
    int32 x = 0, y = 0, width = 0, height = 0;
    m_renderer->GetViewport(x, y, width, height);
    m_projection.SetOrtographic(0.0f, float(width), float(height), 0.0f, -1.0f, 1.0f, true);
    m_renderer->LoadMatrix(renderer::IRenderer::EMatrix_Projection, m_projection);
    m_renderer->LoadMatrix(renderer::IRenderer::EMatrix_View, m_modelView);
    m_renderer->LoadMatrix(renderer::IRenderer::EMatrix_Model, pz::Mat4<float>::Ident());
    if (m_fontRenderer) {
        m_fontRenderer->SetSubPixelFactor(8.0f);
        m_fontRenderer->SetTextCoordinateRequirements({-4000.0f, 4000.0f, 0.0625f});
    }
}

// Draws a command's rectangle, then its icon, then its text, so that the text ends up over its
// background. For top commands, batching is flushed and switched off each time, so that they are
// drawn in list order and not merged with earlier calls.
void NCLabeller::DrawCommands(pz::vector<RenderCommand>& commands, bool top)
{
    NCScreenRenderer* screen = m_symbolRenderer->GetScreenRenderer();
    renderer::IRenderer* gl = screen ? screen->GetRenderer() : m_renderer;
    for (RenderCommand& command : commands) {
        if (top) {
            gl->FlushDrawCalls();
            gl->DisableDrawCallBatching();
        }
        // The id 0xFFFFFFFF stands for no texture.
        if (command.m_textureId != 0xFFFFFFFFu && screen) {
            // The flag is cleared afterwards only if it was clear before, so the state set by the
            // caller survives.
            const bool had = gl->IsFlagSet(renderer::IRenderer::EFlg_TextureAlpha);
            gl->SetFlag(renderer::IRenderer::EFlg_TextureAlpha);
            // Texture alpha takes the colour from the vertices: without the command's colour the
            // texture (a bubble's body) would be drawn fully transparent.
            unsigned colour = command.m_color;
            screen->DrawTexturedRect(command.m_screenRect, command.m_textureId, command.m_textureRect, &colour);
            if (!had)
                gl->ResetFlag(renderer::IRenderer::EFlg_TextureAlpha);
        }
        if (command.m_icon && screen) {
            if (top) {
                gl->FlushDrawCalls();
                gl->DisableDrawCallBatching();
            }
            pz::Envelope<float> rect(0.0f);
            TIconAtlasType type = eIconColoured;
            const int w = int(std::lround(command.m_screenRect.right - command.m_screenRect.left));
            const int h = int(std::lround(command.m_screenRect.bottom - command.m_screenRect.top));
            // Fills in rect and type, which the colour choice and the draw call below need. The
            // size is passed in whole pixels, so a width of 23.6 asks for 24.
            const uint32 texture = m_symbolRenderer->PrepareAtlasOperation(*command.m_icon, rect, type, w, h, 0);
            // The command colour is a style colour word, which the renderer takes as it stands (as
            // the area fills do): no channel exchange.
            unsigned colour = type == eIconWhite ? command.m_color : ((command.m_color >> 24) << 24 | 0xFFFFFFu);
            // For an icon that is not white, the colour keeps just the command's alpha: 0x80112233
            // becomes 0x80FFFFFF, which fades the icon without tinting it.
            screen->DrawTexturedRect(command.m_screenRect, texture, rect, &colour);
        }
        if (!command.m_text.IsEmpty() && m_fontRenderer) {
            // A command carries the text state it was laid out with, which is applied for this
            // string alone.
            const renderer::IFontRenderer::TTextState saved = m_fontRenderer->GetTextState();
            m_fontRenderer->SetTextState(command.m_textState);
            const renderer::IFontRenderer::TPosition at{float(command.m_textPosition.x),
                                                        float(command.m_textPosition.y)};
            m_fontRenderer->DrawString(command.m_text.GetPtr(), at, command.m_textDirection, command.m_charCount,
                                       top ? -1.0f : command.m_textWidth);
            m_fontRenderer->SetTextState(saved);
        }
    }
    // The commands are used up here, so a second call without new ones draws nothing.
    commands.clear();
}

// One call draws the ordinary commands, another the late ones followed by the top ones. Each call
// sets up and restores the matrices itself.
void NCLabeller::ExecuteBatchLabelsRendering(bool ordinary)
{
    if (!m_renderer)
        return;
    for (TMatrix type : kMatrices)
        m_renderer->PushMatrix(type);
    PrepareMatrices();
    m_renderer->SetFlag(renderer::IRenderer::EFlg_TextureAlpha | renderer::IRenderer::EFlg_Blend);
    // Without the depth test, labels cover one another in the order they are drawn.
    m_renderer->ResetFlag(renderer::IRenderer::EFlg_DepthTest);
    m_renderer->SetActiveTexture(m_fontRenderer ? m_fontRenderer->GetTextureAtlasId() : 0xFFFFFFFFu);
    m_renderer->BeginDrawCallBatch(0, 7);
    if (ordinary) {
        DrawCommands(m_commands, false);
    } else {
        DrawCommands(m_lateCommands, false);
        DrawCommands(m_topCommands, true);
    }
    m_renderer->EndDrawCallBatch(0);
    m_renderer->DisableDrawCallBatching();
    // Resets the flags on the renderer that DrawCommands drew with, which is the screen renderer's
    // own if it has one.
    NCScreenRenderer* screen = m_symbolRenderer->GetScreenRenderer();
    (screen && screen->GetRenderer() ? screen->GetRenderer() : m_renderer)->ResetFlags();
    for (TMatrix type : kMatrices)
        m_renderer->PopMatrix(type);
}

// ---- Collection ----

TComponentLabels* NCLabeller::AcquireComponentLabels(const pz::shared_ptr<IGraphicComponent>& component,
                                                     std::size_t count)
{
    // Guards the same lists as AddVisibleItem, so both may be called from several threads. The
    // lock covers search and insertion together, or two threads could each add a record for the
    // same component.
    pz::ThreadSyncLock lock(m_collectSync);
    TComponentLabels* entry = nullptr;
    for (TComponentLabels* record : m_labelsList) {
        const pz::shared_ptr<IGraphicComponent> locked = record->m_component.lock();
        // A released component does not lock, so its record is not taken for that of a new
        // component at the same address.
        if (locked && locked.get() == component.get()) {
            entry = record;
            break;
        }
    }
    if (!entry) {
        entry = new TComponentLabels(component);
        if (!entry)
            return nullptr;
        m_labelsList.push_back(entry);
    }
    // The label list grows but does not shrink: asking for 3 when there are 5 leaves 5.
    if (entry->m_labels.size() < count)
        entry->m_labels.resize(count);
    // If the list could not grow, null is returned and the caller must not write any labels.
    return entry->m_labels.size() < count ? nullptr : entry;
}

void NCLabeller::AddVisibleItem(ILabelItem* item, TComponentLabels* record)
{
    pz::ThreadSyncLock lock(m_collectSync);
    // The pair holds plain pointers and owns nothing, so the record has to be one from
    // m_labelsList, whose removal also removes its pairs.
    m_visibleItems.push_back(TLabelPair(item, record));
}

void NCLabeller::ReserveTrol(pz::shared_ptr<ITrolReserve> reserver)
{
    pz::ThreadSyncLock lock(m_reserveSync);
    // Stored as a weak pointer, so registering does not keep the reserver alive. The caller has to
    // hold on to it.
    m_reservers.push_back(pz::weak_ptr<ITrolReserve>(reserver));
}

// ---- Order ----

bool NCLabeller::LabelPrecedes(const TLabelPair& a, const TLabelPair& b)
{
    // Decides in turn by the force-last flag, priority, previous rank, a living component and
    // layer id. What sorts first is placed first and so gets the room.
    ILabelItem* la = a.first;
    ILabelItem* lb = b.first;
    const bool lastA = la->IsForceRenderLastFlag(), lastB = lb->IsForceRenderLastFlag();
    if (lastA != lastB)
        return lastB;
    const int pa = la->GetPriority(), pb = lb->GetPriority();
    // The higher priority comes first, so 10 goes before 5.
    if (pa != pb)
        return pa > pb;
    const uint16 ra = la->m_placementRank, rb = lb->m_placementRank;
    // Prefers labels from the previous pass, in their old order, so that equal priorities do not
    // swap places from pass to pass. Rank 2 goes before 7, and both go before 0.
    if (ra != 0 || rb != 0)
        return ra != 0 && (rb == 0 || ra < rb);
    const bool aliveA = !a.second->m_component.expired() && a.second->m_component.lock();
    const bool aliveB = !b.second->m_component.expired() && b.second->m_component.lock();
    if (aliveA != aliveB)
        return aliveA;
    // Two labels without a component count as equal. Returning true in both directions would break
    // the ordering the sort needs.
    if (!aliveA)
        return false;
    return la->m_layerId < lb->m_layerId;
}

void NCLabeller::SortVisibleLabels(TLabelPairs& items) { pz::hsort(items.begin(), items.end(), &LabelPrecedes); }

// ---- Erasing ----

void NCLabeller::EraseExpiredLabels()
{
    // Each record's expiry is read once: a component released, or a tile marked for update, on
    // another thread in the middle of the erase must not leave pairs of a deleted record behind.
    m_expiredRecords.clear();
    RemoveIf(m_labelsList, [this](TComponentLabels* record) {
        if (!record->IsExpired())
            return false;
        const std::size_t before = m_expiredRecords.size();
        m_expiredRecords.push_back(record);
        // Not noted (no memory): the record stays until the next erase.
        return m_expiredRecords.size() > before;
    });
    if (!m_expiredRecords.empty()) {
        // Sorted by address so that the pairs can be looked up by binary search.
        std::sort(m_expiredRecords.begin(), m_expiredRecords.end());
        auto expired = [this](const TLabelPair& pair) {
            return std::binary_search(m_expiredRecords.begin(), m_expiredRecords.end(), pair.second);
        };
        // The pairs go before the records are deleted, so neither list holds a pointer to freed
        // memory. The predicate compares addresses and does not look into the record.
        RemoveIf(m_placedItems, expired);
        RemoveIf(m_visibleItems, expired);
        for (TComponentLabels* record : m_expiredRecords)
            DeleteRecord(record);
        m_expiredRecords.clear();
    }
    // As in PrepareRenderBatch, the index stays put after an erase.
    for (std::size_t i = 0; i < m_groups.size();) {
        if (m_groups[i]->IsExpired())
            m_groups.erase(m_groups.begin() + std::ptrdiff_t(i));
        else
            ++i;
    }
}

void NCLabeller::EraseComponentLabels(IGraphicComponent* component)
{
    auto ofComponent = [component](const TLabelPair& pair) {
        const pz::shared_ptr<IGraphicComponent> locked = pair.second->m_component.lock();
        return locked && locked.get() == component;
    };
    // The pairs have to go first, because the predicate reads the component through the record
    // that is deleted below. Records whose component has already been released do not match and
    // are left to EraseExpiredLabels.
    RemoveIf(m_placedItems, ofComponent);
    RemoveIf(m_visibleItems, ofComponent);
    RemoveIf(m_labelsList, [component](TComponentLabels* record) {
        const pz::shared_ptr<IGraphicComponent> locked = record->m_component.lock();
        if (!locked || locked.get() != component)
            return false;
        DeleteRecord(record);
        return true;
    });
}

void NCLabeller::ResetLabelsHeight(uint64 tileId)
{
    pz::Envelope<int> tile;
    qttools::CQTDef().GetTileEnvelope64_Shifted(tileId, tile);
    for (TComponentLabels* record : m_labelsList) {
        const pz::shared_ptr<IGraphicComponent> component = record->m_component.lock();
        if (!component)
            continue;
        const pz::Envelope<int>& e = component->m_envelope;
        // Skips components that lie wholly beside the tile. A shared border still counts as
        // overlap: with a tile from 0 to 100, a component from 100 to 200 is reset.
        if (e.left > tile.right || e.right < tile.left || e.top > tile.bottom || e.bottom < tile.top)
            continue;
        for (ILabelItem* label : record->m_labels)
            label->ResetLabel();
    }
    // The old placement no longer fits the reset labels, so the next pass starts again from
    // m_visibleItems.
    m_placedItems.clear();
}

void NCLabeller::ClearLabelsList()
{
    // Deletes the records while the pairs still point to them, so nothing may use the pair lists
    // until they are cleared below.
    for (TComponentLabels* record : m_labelsList)
        DeleteRecord(record);
    m_labelsList.clear();
    m_visibleItems.clear();
    m_placedItems.clear();
    m_groups.clear();
    m_countryLabels.clear();
    // Asks for a new collection, since there is nothing left to place.
    m_collectingNeeded = true;
}

void NCLabeller::RemoveGroupElement(int index)
{
    // An index out of range is ignored. The groups behind the removed one move down by one, so
    // stored indices need adjusting.
    if (index >= 0 && std::size_t(index) < m_groups.size())
        m_groups.erase(m_groups.begin() + index);
}

// ---- Placement services ----

void NCLabeller::TrolAdd(const pz::Envelope<int>& rect) { m_trol->Add(rect); }
// These forwarding calls use m_trol without a check, so Init or SetViewSize must have created the
// masks first.
void NCLabeller::TrolAdd(pz::Vec2<int>* points, int count) { m_trol->Add(points, count); }
bool NCLabeller::TrolIntersects(const pz::Envelope<int>& rect) const { return m_trol->Intersects(rect); }
bool NCLabeller::TrolIntersects(const NTSeg* segs, int count) const { return m_trol->Intersects(segs, count); }
bool NCLabeller::IsOverlapping(const NTSeg* segs, int count, int& flags) const
{
    return m_trol->IsOverlapping(segs, count, flags);
}
// Null before the masks exist. The list comes from m_trol, so do not keep the pointer across
// SetViewSize, which replaces that mask.
NTSOL* NCLabeller::GetPlacedScreenItems() { return m_trol ? &m_trol->GetPlacedTexts() : nullptr; }

// Returns the total width and, if widths is given, fills count entries in it. A negative count, a
// missing font renderer or a lack of memory gives 0 and leaves widths unwritten. m_charWidths is
// shared scratch space, so calls must not overlap.
float NCLabeller::GetTextWidth(const char16_t* text, int count, float* widths)
{
    if (count < 0 || !m_fontRenderer)
        return 0.0f;
    // The vector's own growth: max(count, c + min(c, 1000)), new widths 0; unchanged on failure.
    if (m_charWidths.size() < std::size_t(count)) {
        m_charWidths.resize(std::size_t(count));
        if (m_charWidths.size() < std::size_t(count))
            return 0.0f;
    }
    const int total = m_fontRenderer->GetTextWidth(text, count, m_charWidths.data(), false);
    if (widths)
        for (int i = 0; i < count; ++i)
            widths[i] = float(m_charWidths[std::size_t(i)]);
    return float(total);
}

uint32 NCLabeller::TextKey(const char16_t* text)
{
    // Multiplies by 31 and adds the next character, so "ab" gives 97 * 31 + 98 = 3105. Long texts
    // wrap around at 32 bits, and a null or empty text gives 0.
    uint32 h = 0;
    if (text)
        for (; *text; ++text)
            h = h * 31u + uint32(*text);
    return h;
}

bool NCLabeller::GetLabelTextAllowance(pz::Vec2<double>& point, const char16_t* text, int group) const
{
    const uint32 key = TextKey(text);
    // m_placedTexts is sorted by key, so the entries for one text stand together and the loop ends
    // at the first different key.
    auto first = std::lower_bound(m_placedTexts.begin(), m_placedTexts.end(), key,
                                  [](const TPlacedText& e, uint32 k) { return e.first < k; });
    for (auto it = first; it != m_placedTexts.end() && it->first == key; ++it) {
        const TPointLayerStruct& shown = it->second;
        // With the text shown at (1000, 1000), a label at (1400, 1499) is refused and one at
        // (1500, 1000) allowed, since 500 is not below the limit. Group 0 is compared with entries
        // of any group, other groups just with their own.
        if (std::fabs(double(shown.m_point.x) - point.x) < kSameTextDistance &&
            std::fabs(double(shown.m_point.y) - point.y) < kSameTextDistance && (group == 0 || group == shown.m_group))
            return false;
    }
    return true;
}

// Records the text without testing it, so call GetLabelTextAllowance first.
void NCLabeller::AddLabelText(pz::Vec2<double>& point, const char16_t* text, int group)
{
    const uint32 key = TextKey(text);
    auto after = std::upper_bound(m_placedTexts.begin(), m_placedTexts.end(), key,
                                  [](uint32 k, const TPlacedText& e) { return k < e.first; });
    TPointLayerStruct value;
    value.m_point = pz::Vec2<float>(float(point.x), float(point.y));
    value.m_group = group;
    // Inserting behind equal keys keeps the list sorted, which the binary search in
    // GetLabelTextAllowance relies on.
    m_placedTexts.insert(after, TPlacedText(key, value));
}
