/*
 * Works out which part of one map tile another tile covers and loads the matrices that stretch
 * this part over the drawing area. The part is a window in fractions of the source tile, with 0 to
 * 1 spanning the whole tile. It comes from a pair of tile ids when a tile is drawn through an
 * ancestor, or from two pixel envelopes when the tiles are neighbours. The component and line
 * entry points both finish in the same matrix loader, and the result stays in the renderer, as
 * nothing is kept here.
 */
#include <Sphere/Layers/TileWindow.h>

#include <Platform/Math/Matrices/Matrix4.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Platform/Utils/System.h>
#include <Renderer/IRenderer.h>
#include <Sphere/Layers/CMapTexture.h>
#include <Sphere/Layers/GraphicComponent.h>
#include <Sphere/Layers/PrimitiveStyleRenderer.h>

#include <cmath>
#include <cstdlib>

using qttools::TTileIdOps64;

bool CTileWindow::InAncestor(uint64 tileId, uint64 ancestorId, int& lvlDiff, pz::Envelope<float>& window)
{
    window = pz::Envelope<float>();
    lvlDiff = 0;
    uint32 x, y, level, ax, ay, ancestorLevel;
    if (!TTileIdOps64::UnbuildID64(tileId, x, y, level) || !TTileIdOps64::UnbuildID64(ancestorId, ax, ay, ancestorLevel))
        return false;
    lvlDiff = int(level) - int(ancestorLevel);
    // A negative difference means the supposed ancestor is the deeper tile. Above 31 the 32-bit
    // shift below would be undefined. On this return the window stays at its default, but lvlDiff
    // keeps the difference.
    if (lvlDiff < 0 || lvlDiff > 31)
        return false;
    const uint32 cells = 1u << lvlDiff;
    const float size = 1.0f / float(cells);
    // With x = 5, y = 6 and two levels between, there are 4 cells of 0.25 a side; the remainders 1
    // and 2 give left 0.25 and top 0.5.
    const float left = float(x % cells) * size;
    const float top = float(y % cells) * size;
    window = pz::Envelope<float>(left, top, left + size, top + size, false);
    return true;
}

void CTileWindow::LoadMatrices(renderer::IRenderer* renderer, double sourceWidth, const pz::Envelope<float>& window)
{
    if (!renderer)
        return;
    pz::Mat4<float> identity;
    identity.Identity();
    renderer->LoadMatrix(renderer::IRenderer::TMatrixType(0), identity);
    const double dx = std::fabs(double(window.right) - double(window.left));
    const double dy = std::fabs(double(window.bottom) - double(window.top));
    pz::Mat4<float> mapping = identity;
    // For a 256 wide source and a window from 0.5 to 1, the scale is 1/64 and the offset is -3, so
    // x = 128 lands on -1 and x = 256 on 1.
    mapping.m[0] = mapping.m[5] = float(1.0 / (sourceWidth * 0.5 * dx));
    mapping.m[12] = float(-1.0 - (1.0 / dx) * 2.0 * double(window.left));
    mapping.m[13] = float(-1.0 - (1.0 / dy) * 2.0 * double(window.top));
    renderer->LoadMatrix(renderer::IRenderer::TMatrixType(1), mapping);
}

void CTileWindow::LoadLineMatrices(renderer::IRenderer* renderer, CMapTexture* atlas, const pz::Envelope<int>& source,
                                   const pz::Envelope<float>& window)
{
    if (!renderer)
        return;
    renderer->SetColor(renderer::TColor(0xFFFFFFFFu));
    if (atlas && renderer->GetActiveTexture(renderer::IRenderer::ETex_2D) == PrimitivePolyLineRenderer::kNoTexture)
        atlas->PrepareMapTexture(renderer, 0, 0, 0);
    LoadMatrices(renderer, std::abs(double(source.right) - double(source.left)), window);
}

// The result may lie outside 0 to 1: a target from 256 to 512 beside a source from 0 to 256 gives
// 1 to 2. The source must have a width, as it is the divisor.
pz::Envelope<float> CTileWindow::OfNeighbour(const pz::Envelope<int>& target, const pz::Envelope<int>& source)
{
    const float w = float(std::abs(source.right - source.left));
    return pz::Envelope<float>(float(target.left - source.left) / w, float(target.top - source.top) / w,
                               float(target.right - source.left) / w, float(target.bottom - source.top) / w, false);
}

bool CTileWindow::OfFallback(const IGraphicComponent& component, pz::Envelope<float>& window)
{
    if (!component.m_parent)
        return false;
    int lvlDiff = 0;
    InAncestor(component.m_tileId, component.m_parent->m_tileId, lvlDiff, window);
    PZ_ASSERT(lvlDiff >= 0);
    return true;
}

bool CTileWindow::BeginDraw(renderer::IRenderer* renderer, const IGraphicComponent& component,
                            const pz::Envelope<float>& window)
{
    if (!renderer)
        return false;
    renderer->ResetFlag(4);
    const double dx = std::fabs(double(window.right) - double(window.left));
    // An empty window is refused because the matrix loader divides by both of its sides. The flag
    // above has been reset by then, even though nothing will be drawn.
    if (dx == 0.0 || window.bottom == window.top)
        return false;
    double width = std::abs(double(component.m_envelope.right) - double(component.m_envelope.left));
    // Through a fallback the geometry is in the fallback's tile, 1 / dx times as wide.
    if (component.m_parent)
        width = std::trunc(width / dx);
    LoadMatrices(renderer, width, window);
    return true;
}
