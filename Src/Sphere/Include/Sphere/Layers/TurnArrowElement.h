#pragma once
// CTurnArrowElement: one route turn arrow as drawn into a tile texture: a body band along the
// arrow's points and a chevron head at its end, once for the outer width in the outer colour and
// once for the inner width over it. The turn arrow layer sets its widths and colours, draws it
// and reads back its body outline and outer head to keep labels off the arrow.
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
    // Points of one arrow head, in strip order: left arm outer end, left arm inner end, tip,
    // notch behind the tip, right arm outer end, right arm inner end.
    static constexpr int kHeadPoints = 6;

    // Visible, inner colour 0xFF0000FF, outer colour 0xFF000000, no points. Neither is owned.
    CTurnArrowElement(CMarginPointsCreator* marginPoints, CMapTexture* atlas);

    void SetInnerWidth(float width) { m_fInnerWidth = width; }
    void SetOutterWidth(float width) { m_fOuterWidth = width; }
    void SetInnerColor(int color) { m_nInnerColor = color; }
    void SetOutterColor(int color) { m_nOuterColor = color; }
    bool IsVisible() const { return m_bVisible; }
    void SetVisible(bool visible) { m_bVisible = visible; }

    // Keeps the first and the last point apart, removes them from points and stores the rest and
    // their bounding box; false (logged) when the copy cannot be allocated.
    bool Create(pz::vector<pz::Vec2<int>>& points);
    // The head at the arrow's end for the outer width (true) or the inner one (false), stored in
    // the element.
    void ComputeArrowPoints(bool outer);
    // Draws the outer body and head, then the inner ones, relative to the tile's left and top;
    // keeps the outer body's margin points (engine coordinates, strip order) as the body outline.
    void Render(renderer::IRenderer* renderer, CSphereDataCameraSpecific* view, pz::Envelope<int> tile);

    // The outer body's margin points of the last Render; empty before the first.
    const pz::vector<pz::Vec2<int>>& GetBodyOutline() const { return m_bodyOutline; }
    // The outer head of the last ComputeArrowPoints(true); all (0, 0) before the first.
    const pz::Vec2<int>* GetOuterArrowPoints() const { return m_outerHead; }

private:
    CMarginPointsCreator* m_pMarginPoints; // not owned
    CMapTexture* m_pMapTexture;            // not owned
    float m_fInnerWidth = 0.0f;
    float m_fOuterWidth = 0.0f;
    int m_nInnerColor = int(0xFF0000FFu);
    int m_nOuterColor = int(0xFF000000u);
    bool m_bVisible = true;
    pz::Vec2<int> m_first;
    pz::Vec2<int> m_last;
    pz::vector<pz::Vec2<int>> m_points;
    pz::Envelope<int> m_box;
    pz::vector<pz::Vec2<int>> m_bodyOutline;
    pz::Vec2<int> m_outerHead[kHeadPoints];
    pz::Vec2<int> m_innerHead[kHeadPoints];
};
