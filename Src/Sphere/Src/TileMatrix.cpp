/*
 * Computes which part of a larger source a tile covers and the matrix that spreads such a part
 * over the drawing area. The part is a window in fractions of the source, found from two tile ids
 * or from two envelopes. Sources are taken as square: one width scales both axes.
 */
#include <Sphere/Layers/TileMatrix.h>

#include <Platform/Math/Matrices/Matrix4.h>
#include <Platform/Utils/System.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Renderer/IRenderer.h>
#include <Sphere/Layers/CMapTexture.h>
#include <Sphere/Layers/PrimitiveStyleRenderer.h>

#include <cmath>
#include <cstdlib>

void LoadTileMatrices(renderer::IRenderer* renderer, CMapTexture* atlas, const pz::Envelope<int>& source,
                      const pz::Envelope<float>& window)
{
    if (!renderer)
        return;
    renderer->SetColor(renderer::TColor(0xFFFFFFFFu));
    // A texture that is already active is kept; the atlas is only the substitute.
    if (atlas && renderer->GetActiveTexture(renderer::IRenderer::ETex_2D) == PrimitivePolyLineRenderer::kNoTexture)
        atlas->PrepareMapTexture(renderer, 0, 0, 0);
    pz::Mat4<float> identity;
    identity.Identity();
    renderer->LoadMatrix(renderer::IRenderer::TMatrixType(0), identity);
    const float w = float(std::abs(source.right - source.left));
    const float dx = std::fabs(window.right - window.left);
    const float dy = std::fabs(window.bottom - window.top);
    pz::Mat4<float> mapping = identity;
    // Maps the window to -1..1. With w = 256 and a window from 0.5 to 1, the scale is 1/64 and the
    // shift -3, so 128 goes to -1 and 256 to 1. Neither width may be 0.
    mapping.m[0] = mapping.m[5] = 1.0f / (w * 0.5f * dx);
    mapping.m[12] = -1.0f - (1.0f / dx) * 2.0f * window.left;
    mapping.m[13] = -1.0f - (1.0f / dy) * 2.0f * window.top;
    renderer->LoadMatrix(renderer::IRenderer::TMatrixType(1), mapping);
}

bool FallbackWindow(uint64 tileId, uint64 fallbackId, pz::Envelope<float>& window, bool& deeper)
{
    deeper = false;
    uint32 x, y, level, fallbackColumn, fallbackRow, fallbackLevel;
    if (!qttools::TTileIdOps64::UnbuildID64(tileId, x, y, level) ||
        !qttools::TTileIdOps64::UnbuildID64(fallbackId, fallbackColumn, fallbackRow, fallbackLevel))
        return false;
    const int lvlDiff = int(level) - int(fallbackLevel);
    PZ_ASSERT(lvlDiff >= 0);
    if (lvlDiff < 0) {
        // Tells a fallback below the tile from an unreadable id, which also returns false.
        deeper = true;
        return false;
    }
    const uint32 cells = 1u << lvlDiff;
    const float size = 1.0f / float(cells);
    // Two levels apart gives 4 cells of 0.25; column 13 is cell 13 % 4 = 1 and starts at 0.25. The
    // fallback must be an ancestor of the tile.
    const float left = float(x % cells) * size;
    const float top = float(y % cells) * size;
    window = pz::Envelope<float>(left, top, left + size, top + size, false);
    return true;
}

pz::Envelope<float> WindowInSource(const pz::Envelope<int>& target, const pz::Envelope<int>& source)
{
    const float w = float(std::abs(source.right - source.left));
    return pz::Envelope<float>(float(target.left - source.left) / w, float(target.top - source.top) / w,
                               float(target.right - source.left) / w, float(target.bottom - source.top) / w, false);
}
