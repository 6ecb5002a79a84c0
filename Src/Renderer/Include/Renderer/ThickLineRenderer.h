#pragma once
// renderer::CThickLineRenderer: 2D lines wider than GL can draw, made into one triangle strip of
// round-capped capsules (a rectangle of the pen's width with a half-circle cap at each end) and
// drawn through the renderer's triangle-strip path.
#include <Platform/Containers/mbuffer.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Renderer/IRenderer.h>
#include <Renderer/PackedPolygon.h>

namespace renderer {

class CRenderer;

class CThickLineRenderer {
public:
    // Vertices that are bare 2-float positions.
    using TPositionPolygon = PackedPolygon<2, float, false, 0, float, false, 0, unsigned char, true, 0, float, false>;

    // The argument and write cursors of one segment fill.
    struct TLineFillInfo {
        const pz::Vec2<float>* m_points;    // p0, p1
        const pz::Vec2<float>* m_texCoords; // those of p0 and p1, or null
        pz::Vec2<float>* m_outPositions;    // advanced by the fill
        pz::Vec2<float>* m_outTexCoords;    // or null; advanced by the fill
        uint8 m_leadingDegenerate;          // 1: a copy of the first vertex before the segment
        uint8 m_trailingDegenerate;         // 1: a copy of the last vertex after the segment
    };

    // renderer draws the strips; not owned.
    explicit CThickLineRenderer(CRenderer* renderer);
    ~CThickLineRenderer() = default;
    CThickLineRenderer(const CThickLineRenderer&) = delete;
    CThickLineRenderer& operator=(const CThickLineRenderer&) = delete;

    // The pen width in pixels; sets the vertex count of a segment so that the caps' chords stay
    // within about a quarter pixel of the circle.
    void SetLineWidth(float width);
    // The vertices in pairs (through the indices when there are any), each pair one capsule.
    void DrawLines(const IRenderer::TPolygonUnpacked_2D& polygon);
    // The vertices as one connected polyline with round corners.
    void DrawLineStrip(const IRenderer::TPolygonUnpacked_2D& polygon);
    // The vertex data read as 2-float positions, unchecked.
    void DrawLines(const TPositionPolygon& polygon);
    // Draws nothing unless the polygon's words show a 2-float position and nothing else.
    void DrawLineStrip(const TPositionPolygon& polygon);

    // The cap table for the current vertex count, recomputed only when its step count changes.
    void ComputeEndFactors();
    // Writes one segment's capsule (and its degenerate copies) and advances the cursors; writes
    // nothing without the cap table of the current width.
    void FillLineInBuffer(TLineFillInfo& info);

protected:
    // The strip of the given segments: end points s * pointStep and s * pointStep + 1 (through the
    // indices when there are any); joined puts two degenerate copies between capsules. Nothing is
    // drawn when a used index names no vertex, the strip exceeds one draw's int32 vertex count or
    // the heap refuses a buffer.
    void DrawSegments(const IRenderer::TPolygonUnpacked_2D& polygon, int64 segments, int32 pointStep, bool joined);

    CRenderer* m_renderer;
    float m_lineWidth = 1.0f;
    float m_halfWidth = 0.5f;
    int32 m_verticesPerSegment = 6; // always 4n + 2
    pz::mbuffer<float> m_vertexBuffer; // all positions, then all texture coordinates
    int32 m_endFactorCount = 0;
    pz::mbuffer<pz::Vec2<float>> m_endFactors; // (cos k delta, -sin k delta) for k = 1 .. count
};

} // namespace renderer
