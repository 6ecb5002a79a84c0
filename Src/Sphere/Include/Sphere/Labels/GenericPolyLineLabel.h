#pragma once
// The label whose text runs along a line of the map: projects the derived label's vertices once,
// finds a stretch of the screen line that holds the text, bends the text along it in straight
// runs of glyphs, tests and reserves the runs on the labeller's mask and queues them for drawing.
// The base of the street-name and area-outline labels.
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Interval.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Math/Vectors/Vector3.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>

#include <Renderer/IFontRenderer.h>
#include <Sphere/Labels/ILabelItem.h>
#include <Sphere/Labels/LabelRecords.h>
#include <Sphere/Labels/LabelPath.h>

class CSphereDataCameraSpecific;
class IStyleContainer;

// One piece of a label line.
struct CLineSegment {
    double m_length = 0.0;       // screen pixels, recomputed every placement
    int16 m_lastIndex = 0;       // last vertex in m_coords; the piece starts at the previous one's
    int16 m_repeat = 0;          // copies asked for; 0 = one at mid-piece
    uint16 m_firstPosition = 0;  // index in m_positions of the piece's first candidate
};

// One straight run of glyphs ready to draw.
struct CRenderItem {
    const char16_t* m_pText = nullptr; // inside the label's text
    int m_count = 0;
    pz::Vec2<float> m_pos;             // start, already moved off the line
    pz::Vec2<float> m_dir;             // unit baseline direction
    float m_width = 0.0f;
};

class CGenericPolylineLabel : public ISelectableLabel {
public:
    // Results of CreateRenderItemList.
    enum : int { eRunsPlaced = 0, eRunsRefused = 1, eRunsOutside = 2 };

    // text is copied (in visual order when it holds right-to-left characters); style value 52
    // gives the minimum zoom.
    CGenericPolylineLabel(IStyleContainer* style, const char16_t* text, unsigned char flag);
    ~CGenericPolylineLabel() override = default;

    bool Preprocess(IRenderLayer*, Camera*, C3DCameraView*, unsigned int) override { return true; }
    // true when the label was drawn this frame.
    bool PrepareForRender(C3DCameraView* view, Camera* camera, NCLabeller* labeller, IRenderLayer* layer) override;
    bool IsSelectable() const override { return true; }
    // Forgets the line; the next placement is a first one again.
    void ResetLabel() override;

    // Places the text along the line; the runs go into items.
    virtual bool GetSplitedLabel(NCLabeller* labeller, C3DCameraView* view, pz::vector<CRenderItem>& items,
                                 uint32 groupId, CSphereDataCameraSpecific* globe);
    // Appends the vertices to coords (one of two equal ones) and, with addSegment, one piece.
    virtual bool BuildFromPoints(TCoordLine& coords, pz::vector<CLineSegment>& segments, bool addSegment);
    // Lays the text out from offset; one of the result codes above. items keeps the runs made.
    virtual int CreateRenderItemList(const NTLabelPath& path, float offset, pz::vector<CRenderItem>& items,
                                     NCLabeller* labeller);
    virtual const pz::Vec2<int>* GetVertices() = 0;
    virtual int GetVerticesCount() = 0;

    // Sets m_startPoint, m_endPoint and bounds for the stretch; false when its end lies on the
    // path (dir is then the unit direction from start to end), true when the path ends first.
    bool PolylinePreprocess(const NTLabelPath& path, pz::Interval<float> stretch, pz::Vec2<float>& dir,
                            pz::Envelope<float>& bounds);
    // The wrapped change of angle goes into accumulated; true above 50 degrees.
    static bool IsAngleAboveLimit(float angle, float previous, float& accumulated);
    int GetCharsInsideDistance(int index, const float& distance, int count) const;
    float GetCharsWidth(int index, int count) const;
    static void FindLineCircleIntersection(const pz::Vec2<float>& center, float radius, const pz::Vec2<float>& p1,
                                           const pz::Vec2<float>& p2, pz::Vec2<float>& out);
    static bool IsReversed(const pz::Vec2<float>& dir, bool inclusive)
    {
        return inclusive ? dir.x <= -0.1f : dir.x < -0.1f;
    }

    // ---- Mask tests ----
    bool TROLIntersect(const CRenderItem& item, NCLabeller* labeller) const;
    // Fills the run's box into the mask and grows bounds by its rectangle.
    void AddToTROL(const CRenderItem& item, NCLabeller* labeller, pz::Envelope<int>& bounds) const;
    // true when some run's surroundings are taken; false at once when a run starts outside the
    // frustum.
    bool SegmentIntersect(pz::vector<CRenderItem> items, NCLabeller* labeller, Camera* camera, C3DCameraView* view);
    // The four corners of the run's box, rounded, and their bounding rectangle.
    void GetRunBox(const CRenderItem& item, NCLabeller* labeller, pz::Vec2<int> corners[4],
                   pz::Envelope<int>& rect) const;

    int32 m_firstIndex = -1;
    int32 m_lastIndex = -1;
    uint8 m_flag = 0;
    TPointLine m_screenPoints;
    pz::Vec2<float> m_startPoint;
    pz::Vec2<float> m_endPoint;
    pz::Envelope<float> m_bounds;
    NTLabelPath m_path;
    TCoordLine m_coords;
    int32 m_zoomLevel = 0;
    uint32 m_minZoom = 0;
    pz::vector<float> m_positions;
    pz::vector<float> m_charWidths;
    float m_textWidth = 0.0f;
    int32 m_streetIndex = -1; // the street label's
    pz::vector<pz::Vec3<double>> m_worldPoints;
    int32 m_positionIndex = -1;
    pz::vector<CLineSegment> m_segments;

protected:
    // Appends the world and screen points of m_coords, leaving out vertices whose elevation is not
    // known yet; false without a globe or view.
    bool ProjectCoords(C3DCameraView* view, CSphereDataCameraSpecific* globe);
    // The style container whose label style draws the text: the layer's first.
    virtual IStyleContainer* LabelContainer(IRenderLayer* layer);
    // The container's label style at this zoom (computed once per level) and the text state made
    // from it, set on the labeller's font; null without a label style.
    const TSymbolProperties* SetUpLabelText(NCLabeller* labeller, IRenderLayer* layer, IStyleContainer* container,
                                            int zoom, renderer::IFontRenderer::TTextState& state);
    // After placement: on a 3D map both ends pass the depth test, no run crosses a reserved area
    // and the fade leaves the label shown, its alpha in alpha; the text state then takes the faded
    // colours and is set on the labeller's font.
    bool ShownAndFaded(const pz::vector<CRenderItem>& runs, NCLabeller* labeller, C3DCameraView* view, Camera* camera,
                       CSphereDataCameraSpecific* globe, long now, const TSymbolProperties& props,
                       renderer::IFontRenderer::TTextState& state, uint8& alpha);
    // From the screen points on: path, stretch, nearby copies, candidates (first) or the remembered
    // one (later) and the layout. The world points are already projected.
    bool PlaceAlongScreenPoints(NCLabeller* labeller, pz::vector<CRenderItem>& items, uint32 groupId, bool first);
    // The candidate offsets of every piece; false when there are none.
    bool ComputeCandidates();
    // Between these two, layouts on path resume their walk from the step the previous one
    // reached when their offset is not smaller: a long road's candidates are tried in order, and
    // walking each from the first step again made the search quadratic. path must not change in
    // between.
    void BeginCandidates(const NTLabelPath& path);
    void EndCandidates() { m_walk.path = nullptr; }

private:
    // Where the last layout on the armed path left its walk: the first step not passed over, the
    // path point it starts at and the length of the steps before it.
    struct TWalkMark {
        const NTLabelPath* path = nullptr;
        float offset = 0.0f;
        std::size_t step = 1;
        pz::Vec2<float> cursor;
        float walked = 0.0f;
    };

    pz::vector<CRenderItem> m_items; // reused across frames and candidates
    TWalkMark m_walk;
};
