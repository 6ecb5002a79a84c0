// The tile render target's border drawing for the globe's diagnostics.
#include <Sphere/TileRender.h>

#include <Renderer/IRenderer.h>
#include <Sphere/CSphere.h>
#include <Sphere/MeshCreator.h>

namespace {
namespace trc {

using R = renderer::IRenderer;

const renderer::TColor kBorder(0xFF0000FF);
const renderer::TColor kWireframe(0xFF000000);

// Positions of three floats from a buffer, 12 bytes apart, in slot 0; indexed when indices is a
// buffer.
void DrawBuffer(R* r, R::TPrimitive primitive, uint32 vertices, uint32 vertexCount, uint32 indices, uint32 indexCount)
{
    R::TMeshDesc mesh;
    mesh.Reset();
    mesh.primitive = primitive;
    mesh.vertexCount = int32(vertexCount);
    mesh.indexBuffer = indices;
    mesh.indexCount = int32(indexCount);
    mesh.indices = nullptr;
    R::TAttributeDesc position;
    position.kind = renderer::EAttr_Position;
    position.upload.size = 3;
    position.upload.type = renderer::ESto_Float;
    position.upload.stride = 12;
    position.upload.data = nullptr;
    position.buffer = vertices;
    mesh.SetAttribute(0, position);
    r->Draw(mesh);
}

} // namespace trc
} // namespace

// Draws the border in one of two ways. Without terrain heights it recomputes a flat outline
// through the four corners on each call. With heights it builds a wireframe and an outline once,
// keeps them in renderer buffers and redraws from those.
void CTileRender::RenderContour(bool onTerrain, C3DCameraView* view)
{
    if (!m_pRenderer || !m_pSphere || !view)
        return;
    // Each way out below this push must pop the view matrix again, the early returns included; a
    // missed pop would leave the tile's matrix in force for whatever is drawn next.
    m_pRenderer->PushMatrix(trc::R::EMatrix_View);
    ModelViewForCentre(view);
    const pz::Envelope<int>& e = m_envelope;
    if (!onTerrain || !m_heights) {
        // The first corner is repeated at the end because a line strip does not close itself.
        const pz::Vec2<int> corners[5] = {pz::Vec2<int>(e.left, e.top), pz::Vec2<int>(e.right, e.top),
                                          pz::Vec2<int>(e.right, e.bottom), pz::Vec2<int>(e.left, e.bottom),
                                          pz::Vec2<int>(e.left, e.top)};
        float points[15];
        for (int i = 0; i < 5; ++i) {
            // The centre is subtracted in double and just the small remainder is narrowed to
            // float; narrowing first would lose the low digits of a globe-sized coordinate.
            const pz::Vec3<double> p = m_pSphere->TransformShiftedToCartesian(corners[i]) - m_centre;
            points[3 * i] = float(p.x);
            points[3 * i + 1] = float(p.y);
            points[3 * i + 2] = float(p.z);
        }
        m_pRenderer->SetColor(trc::kBorder);
        m_pRenderer->DrawLineStrip(trc::R::TPolygonUnpacked{5, points, nullptr, nullptr, nullptr, 0, nullptr});
        m_pRenderer->PopMatrix(trc::R::EMatrix_View);
        return;
    }
    const int d = m_meshDivision;
    // The outline handle alone decides whether to build. While it is set, later calls reuse the
    // buffers even if the heights, the division or the centre have changed, so it must go back to
    // kNoObject before a new shape can appear.
    if (m_outlineBuffer == kNoObject && d > 0) {
        // These corners go row by row, top pair then bottom pair, not round the tile as in the
        // flat outline above.
        pz::Vec2<int> corners[4] = {pz::Vec2<int>(e.left, e.top), pz::Vec2<int>(e.right, e.top),
                                    pz::Vec2<int>(e.left, e.bottom), pz::Vec2<int>(e.right, e.bottom)};
        pz::vector<float> outline, grid;
        pz::vector<unsigned short> lines;
        // Four sides of d steps plus the closing point: d = 2 gives 9 points, or 27 floats. The
        // grid has (d + 1) squared points, also 9 here, and the index array holds 48 entries.
        outline.resize(size_t(3 * (4 * d + 1)));
        grid.resize(size_t(3 * (d + 1) * (d + 1)));
        lines.resize(size_t(12 * d * d));
        // The mesh maker writes through raw pointers, so a resize that fell short must end the
        // call here. No handle has been stored yet, so the next call tries again.
        if (outline.size() != size_t(3 * (4 * d + 1)) || grid.size() != size_t(3 * (d + 1) * (d + 1)) ||
            lines.size() != size_t(12 * d * d)) {
            m_pRenderer->PopMatrix(trc::R::EMatrix_View);
            return;
        }
        int floats = 0;
        CMeshCreator::MakeMesh3D_Contour(m_pSphere, corners, d, m_heights.get(), outline.data(), floats, &m_centre,
                                         m_pViewState, this);
        // This count is in floats, unlike the vertex count of the wireframe below: 27 floats are
        // 108 bytes and 9 points.
        m_outlineBuffer = m_pRenderer->CreateVertexBuffer(outline.data(), uint32(floats) * 4);
        m_outlineCount = uint32(floats / 3);
        int vertexCount = 0, indexCount = 0;
        CMeshCreator::MakeMesh3D_Wireframe(m_pSphere, corners, d, m_heights.get(), grid.data(), vertexCount,
                                           lines.data(), indexCount, &m_centre, m_pViewState, this);
        m_wireframeVertexBuffer = m_pRenderer->CreateVertexBuffer(grid.data(), uint32(vertexCount) * 12);
        m_wireframeVertexCount = uint32(vertexCount);
        m_wireframeIndexBuffer = m_pRenderer->CreateIndexBuffer(lines.data(), uint32(indexCount) * 2);
        m_wireframeIndexCount = uint32(indexCount);
    }
    if (m_wireframeVertexBuffer != kNoObject && m_wireframeIndexBuffer != kNoObject) {
        m_pRenderer->SetColor(trc::kWireframe);
        trc::DrawBuffer(m_pRenderer, trc::R::EPrim_Lines, m_wireframeVertexBuffer, m_wireframeVertexCount,
                        m_wireframeIndexBuffer, m_wireframeIndexCount);
    }
    if (m_outlineBuffer != kNoObject) {
        m_pRenderer->SetColor(trc::kBorder);
        trc::DrawBuffer(m_pRenderer, trc::R::EPrim_LineStrip, m_outlineBuffer, m_outlineCount, kNoObject, 0);
    }
    m_pRenderer->PopMatrix(trc::R::EMatrix_View);
}
