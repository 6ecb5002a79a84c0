#pragma once
// The label placement manager of one scene view: keeps the labels the collectors made, orders
// them by priority and by their last placement, places them greedily on the occupancy masks, and
// draws the commands the placed labels queued in two batches around the scene's late objects.
// Collection tasks reach it only under its locks; everything else runs on the render thread.
// The out-of-line members live in NCLabeller.cpp, out of the unity batches, so that a test program
// may replace them all (tests/support/FakeLabeller.cpp).
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Matrices/Matrix4.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_set.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Threads/ThreadSync.h>
#include <Platform/Types.h>

#include <Sphere/Labels/ILabelItem.h>
#include <Sphere/Labels/RenderCommand.h>

class C3DCameraView;
class Camera;
class CSphereDataCameraSpecific;
class CSymbolRenderer;
class IGraphicComponent;
class IRenderLayer;
class NCTROL;
class NTSOL;
struct NTSeg;
namespace renderer {
class IRenderer;
class IFontRenderer;
} // namespace renderer

// Where a text was shown in this pass, and by which layer group.
struct TPointLayerStruct {
    pz::Vec2<float> m_point;
    int32 m_group = 0;
};

// (5 f, half the smaller view side x f, f), f = 32 x the view's screen-to-world factor.
struct TLabelsFactor {
    float m_near = 0.0f;
    float m_far = 0.0f;
    float m_unit = 0.0f;
};

class NCLabeller : public pzAlloc {
public:
    using TLabelPair = pz::pair<ILabelItem*, TComponentLabels*>;
    using TLabelPairs = pz::vector<TLabelPair>;

    NCLabeller();
    ~NCLabeller();
    NCLabeller(const NCLabeller&) = delete;
    NCLabeller& operator=(const NCLabeller&) = delete;

    // Neither renderer is owned. Makes both masks for viewRect and initialises the symbol renderer.
    void Init(renderer::IRenderer* renderer, renderer::IFontRenderer* font, pz::Envelope<int>& viewRect, int dpi,
              int pixelRatio);
    // New masks for viewRect; the clip bounds keep the Init value.
    void SetViewSize(pz::Envelope<int>& viewRect);

    // ---- Frame, in the scene view's order ----
    // A collection is due; the visible and placed lists start empty.
    void PrepareUpdate();
    // Whether labels must be collected this frame.
    bool IsCollectingLabelsNeeded();
    // Sets (true) or clears (false) the request to collect labels.
    void SetCollectingLabelsState(bool needed);
    // The label size factors of this frame from the view's state (not owned; null leaves them).
    void ComputeLevelFactor(CSphereDataCameraSpecific* state);
    // Waits for every collection task still alive, then lets each collecting layer finish.
    void EndCollecting(C3DCameraView* view, Camera* camera);
    void EraseLabelsFromPreviousFrame(C3DCameraView* view);
    void UpdateElapsedTime();
    // The placement pass.
    void PrepareRenderBatch(C3DCameraView* view, Camera* camera);
    // ordinary: the batched list; else the late and then the top list, each call by itself.
    void ExecuteBatchLabelsRendering(bool ordinary);

    // ---- Collection (pool threads under the collection lock) ----
    // Callers hold GetCollectSync() while they search and append.
    pz::vector<TComponentLabels*>& GetLabelsList() { return m_labelsList; }
    pz::ThreadSync& GetCollectSync() { return m_collectSync; }
    void AddVisibleItem(ILabelItem* item, TComponentLabels* record);
    // Takes the collection lock: the component's label set, made and appended when there is none,
    // grown to at least count slots (a style change may select more objects than when it was
    // made). Null when it cannot be made.
    TComponentLabels* AcquireComponentLabels(const pz::shared_ptr<IGraphicComponent>& component, std::size_t count);
    void ReserveTrol(pz::shared_ptr<ITrolReserve> reserver);
    void AddGroupLabel(pz::shared_ptr<IGroupLabel> group) { m_groups.push_back(group); }
    pz::deque<pz::shared_ptr<ILabelItem>>& GetCountryLabels() { return m_countryLabels; }
    pz::deque<pz::shared_ptr<IGroupLabel>>& GetGroups() { return m_groups; }
    // The layer factory's record of one collection, kept on the render thread before it posts the
    // tasks: the reservations it empties first, the components whose task it posts and the layers
    // whose collectors take part. EndCollecting consumes the last two.
    pz::vector<pz::weak_ptr<ITrolReserve>>& GetReservations() { return m_reservers; }
    // Empties the reservations under the lock ReserveTrol takes: a label task of an earlier step
    // that nothing waited for yet may still be registering.
    void ClearReservations()
    {
        pz::ThreadSyncLock lock(m_reserveSync);
        m_reservers.clear();
    }
    pz::vector<pz::weak_ptr<IGraphicComponent>>& GetCollectedComponents() { return m_pendingComponents; }
    void SetLabelledLayers(const pz::set<IRenderLayer*>& layers) { m_collectingLayers = layers; }
    const pz::set<IRenderLayer*>& GetLabelledLayers() const { return m_collectingLayers; }

    // ---- Queries and maintenance ----
    TLabelPairs& GetVisibleLabels() { return m_visibleItems; }
    TLabelPairs& GetVisibleItemsList() { return m_visibleItems; }
    const TLabelPairs& GetPlacedItems() const { return m_placedItems; }
    void SortVisibleLabels(TLabelPairs& items);
    // Whether a comes before b in placement order.
    static bool LabelPrecedes(const TLabelPair& a, const TLabelPair& b);
    // Labels of components over the tile forget their 3D points; the next pass places anew.
    void ResetLabelsHeight(uint64 tileId);
    // Pairs whose component cannot be locked stay.
    void EraseComponentLabels(IGraphicComponent* component);
    void EraseExpiredLabels();
    void ClearLabelsList();
    void RemoveGroups() { m_groups.clear(); }
    // An index outside the deque does nothing.
    void RemoveGroupElement(int index);

    // ---- Placement services (render thread, from the labels' PrepareForRender) ----
    NCTROL* GetTrol() { return m_trol; }
    const NCTROL* GetTrol() const { return m_trol; }
    NCTROL* GetCustomTrol() { return m_customTrol; }
    void TrolAdd(const pz::Envelope<int>& rect);
    void TrolAdd(pz::Vec2<int>* points, int count);
    bool TrolIntersects(const pz::Envelope<int>& rect) const;
    bool TrolIntersects(const NTSeg* segs, int count) const;
    bool IsOverlapping(const NTSeg* segs, int count, int& flags) const;
    NTSOL* GetPlacedScreenItems();
    // 32 pixels of free margin for a newcomer (rank 0), 16 for a label shown last pass.
    static int GetLabelInflateValue(ILabelItem* label, uint16 rank) { return (void)label, rank == 0 ? 32 : 16; }
    // The font renderer's width of count characters; widths (optional) gets each one's. 0 when
    // the scratch buffer cannot grow.
    float GetTextWidth(const char16_t* text, int count, float* widths);
    // false when the same text was shown less than 500 units away on both axes by the same group
    // (any group when group is 0).
    bool GetLabelTextAllowance(pz::Vec2<double>& point, const char16_t* text, int group) const;
    void AddLabelText(pz::Vec2<double>& point, const char16_t* text, int group);
    // h = h x 31 + u over the UTF-16 units.
    static uint32 TextKey(const char16_t* text);
    const TLabelsFactor& GetLabelsFactor() const { return m_labelsFactor; }
    int64 GetElapsedTime() const { return m_elapsedTime; }
    int GetDPI() const { return m_dpi; }
    int GetPixelRatio() const { return m_pixelRatio; }
    pz::Envelope<int> GetLabelsClipBounds() const { return m_clipBounds; }
    CSymbolRenderer* GetSymbolRenderer() { return m_symbolRenderer; }
    // The view rectangle of Init or SetViewSize.
    const pz::Envelope<int>& GetViewRect() const { return m_viewRect; }
    // Not owned; null before Init.
    renderer::IFontRenderer* GetFontRenderer() { return m_fontRenderer; }

    // The frame's command lists, filled by the label kinds.
    pz::vector<RenderCommand>& GetCommands() { return m_commands; }
    pz::vector<RenderCommand>& GetLateCommands() { return m_lateCommands; }
    pz::vector<RenderCommand>& GetTopCommands() { return m_topCommands; }

private:
    using TPlacedText = pz::pair<uint32, TPointLayerStruct>;

    void CreateMasks(const pz::Envelope<int>& rect);
    void PrepareMatrices();
    void DrawCommands(pz::vector<RenderCommand>& commands, bool top);
    void PlaceCountryLabels(C3DCameraView* view, Camera* camera);
    // Places one pair; true when it was shown.
    bool PlaceLabel(const TLabelPair& pair, C3DCameraView* view, Camera* camera);
    static void DeleteRecord(TComponentLabels* record);

    CSymbolRenderer* m_symbolRenderer = nullptr;
    renderer::IRenderer* m_renderer = nullptr;
    renderer::IFontRenderer* m_fontRenderer = nullptr;
    int32 m_dpi = 0;
    int32 m_pixelRatio = 1;
    pz::Envelope<int> m_clipBounds;
    NCTROL* m_trol = nullptr;
    NCTROL* m_customTrol = nullptr;
    pz::vector<int32> m_charWidths;
    pz::deque<pz::shared_ptr<IGroupLabel>> m_groups;
    pz::deque<pz::shared_ptr<ILabelItem>> m_countryLabels;
    pz::vector<pz::weak_ptr<ITrolReserve>> m_reservers;
    // Sorted by key, equal keys in insertion order; cleared, not freed, every pass.
    pz::vector<TPlacedText> m_placedTexts;
    pz::vector<TComponentLabels*> m_labelsList;
    pz::vector<TComponentLabels*> m_expiredRecords; // scratch of EraseExpiredLabels
    TLabelPairs m_visibleItems;
    TLabelPairs m_placedItems;
    pz::Mat4<float> m_projection;
    pz::Mat4<float> m_modelView;
    pz::ThreadSync m_reserveSync;
    pz::Envelope<int> m_viewRect;
    bool m_collectingNeeded = false;
    int64 m_elapsedTime = 0;
    pz::vector<RenderCommand> m_commands;
    pz::vector<RenderCommand> m_lateCommands;
    pz::vector<RenderCommand> m_topCommands;
    pz::ThreadSync m_collectSync;
    pz::vector<pz::weak_ptr<IGraphicComponent>> m_pendingComponents;
    pz::set<IRenderLayer*> m_collectingLayers;
    TLabelsFactor m_labelsFactor;
};
