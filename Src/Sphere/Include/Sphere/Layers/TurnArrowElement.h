#pragma once
// CTurnArrowElement: one route turn arrow as drawn into a tile texture: the shaft as a thick
// textured line strip and a six-point head at its end, once at the outline width in the outline
// colour and once at the fill width over it. The turn arrow layer sets its widths and colours,
// draws it and reads back the shaft outline and the outer head to keep labels off the arrow.
// The bodies live in TurnArrowElement.cpp, outside the unity batches, so that a test program can
// link its own.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>

class CMapTexture;
class CMarginPointsCreator;
class CSphereDataCameraSpecific;
namespace renderer {
class IRenderer;
}

class CTurnArrowElement : public pzAlloc {
public:
    // Points of one head, in strip order: left wing outer corner, left wing inner corner, tip,
    // notch on the axis behind the base, right wing outer corner, right wing inner corner (left
    // is the direction of travel turned by +90 degrees).
    static constexpr int kHeadPoints = 6;
    // The most points an element keeps: the strip of one draw is counted in 16 bits.
    static constexpr size_t kMaxPoints = 0xFFFF;

    // Visible, inner colour 0xFF0000FF, outer colour 0xFF000000, no points. Neither is owned.
    CTurnArrowElement(CMarginPointsCreator* marginPoints, CMapTexture* texture);
    // Every member copied; the copy owns its own point buffer and outline.
    CTurnArrowElement(const CTurnArrowElement& other);
    CTurnArrowElement& operator=(const CTurnArrowElement& other);
    ~CTurnArrowElement();

    void SetInnerWidth(float width) { m_innerWidth = width; }
    void SetOutterWidth(float width) { m_outerWidth = width; }
    void SetInnerColor(int color) { m_innerColor = color; }
    void SetOutterColor(int color) { m_outerColor = color; }
    bool IsVisible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }

    // Takes the provider's polyline (lead point, arrow points, trail point): keeps the first and
    // the last element as direction hints and removes them from points, then stores the rest
    // and their bounding box. False (logged) when no point remains, when there are more than
    // kMaxPoints, or when the copy cannot be allocated.
    bool Create(pz::vector<pz::Vec2<int>>& points);
    // Frees the points and the outline; the envelope becomes four times 0x7FFFFFFF.
    void Destroy();

    // The head at the arrow's end for the outline width (true) or the fill width (false). An
    // element of one point, or a head of width 0, has no direction: its head collapses onto the
    // last point and is not drawn. Inner wings never grow ahead of the tip.
    void ComputeArrowPoints(bool outer);
    // Draws the outline shaft and head, then the fill ones, relative to the tile's left and top;
    // keeps the outline shaft's margin points (engine coordinates, strip order).
    void Render(renderer::IRenderer* renderer, CSphereDataCameraSpecific* view, pz::Envelope<int> tileEnvelope);
    // The shaft at one width; only outline without variant draws. With keep, or while no outline
    // is kept, the margin points are appended to the kept outline.
    void DrawLineStripMarginPoints(renderer::IRenderer* renderer, pz::Envelope<int> tileEnvelope, float width,
                                   bool outline, bool variant, bool keep);
    // One triangle strip of 3 to 65535 points, drawn with flag 32. The caller's flags 16 and 32
    // are given back afterwards; where it had neither, 32 stays set.
    void DrawMarginPointsPolygon(renderer::IRenderer* renderer, pz::Vec2<float>* points, int count,
                                 const pz::Vec2<float>* texCoords);
    // out[i] = in[i] minus the envelope's (left, top).
    static void TransformRelativeToTile(const pz::Vec2<int>* in, pz::Vec2<float>* out, int count,
                                        pz::Envelope<int> tileEnvelope);

    // The outline shaft's margin points of the last Render; empty before the first.
    pz::vector<pz::Vec2<int>> GetPolygon() const;
    // The outer head's six points; all (0, 0) before the first ComputeArrowPoints(true).
    pz::vector<pz::Vec2<int>> GetArrowEnvelope() const;

    // Read access for the layer's tests and the drawing's checks.
    int GetPointCount() const { return m_count; }
    const pz::Vec2<int>* GetPoints() const { return m_points; }
    const pz::Envelope<int>& GetEnvelope() const { return m_envelope; }
    const pz::Vec2<int>& GetLeadPoint() const { return m_leadPoint; }
    const pz::Vec2<int>& GetTrailPoint() const { return m_trailPoint; }
    const pz::Vec2<int>* GetInnerHead() const { return m_innerHead; }
    const pz::Vec2<int>* GetOuterHead() const { return m_outerHead; }

private:
    void FreePoints();

    uint16 m_count = 0;
    pz::Vec2<int>* m_points = nullptr; // owned
    uint64 m_capacity = 0;
    pz::Vec2<int> m_innerHead[kHeadPoints];
    pz::Vec2<int> m_outerHead[kHeadPoints];
    pz::Envelope<int> m_envelope;
    pz::Vec2<int> m_leadPoint;
    pz::Vec2<int> m_trailPoint;
    pz::vector<pz::Vec2<int>> m_marginPoints;
    CMarginPointsCreator* m_marginCreator; // not owned
    CMapTexture* m_texture;                // not owned
    double m_innerWidth = 0.0;
    double m_outerWidth = 0.0;
    int32 m_innerColor = int32(0xFF0000FFu);
    int32 m_outerColor = int32(0xFF000000u);
    bool m_visible = true;
};
