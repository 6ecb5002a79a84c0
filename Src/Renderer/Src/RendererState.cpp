// The renderer core's bookkeeping: flags and state blocks, their comparisons, the viewport and
// safe area, the matrix stacks, and the image preparation before a texture upload.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Math.h>
#include <Renderer/Renderer.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace renderer {

namespace {

// Exact comparison in which a NaN always differs, so a NaN bias is always sent again.
bool SameFloat(float a, float b) { return a == b; }

} // namespace

// A setting behind a switch counts only while that switch is on, because it has no effect
// otherwise. The switches are compared first, so by the time the details are reached both sides
// agree and testing this side is enough. With culling off on both sides a different cull mode
// still gives false; turning culling on later is itself a difference.
bool CRenderer::TRasterizerState::operator!=(const TRasterizerState& other) const
{
    if (m_cullingOn != other.m_cullingOn)
        return true;
    if (m_cullingOn && (m_cullMode != other.m_cullMode || m_frontFaceCCW != other.m_frontFaceCCW))
        return true;
    // The depth bias has no switch of its own, so it is compared in every case.
    if (!SameFloat(m_depthBiasFactor, other.m_depthBiasFactor) || !SameFloat(m_depthBiasUnits, other.m_depthBiasUnits))
        return true;
    if (m_scissorOn != other.m_scissorOn)
        return true;
    if (m_scissorOn && (m_scissorLeft != other.m_scissorLeft || m_scissorTop != other.m_scissorTop ||
                        m_scissorRight != other.m_scissorRight || m_scissorBottom != other.m_scissorBottom))
        return true;
    return m_ditherOn != other.m_ditherOn;
}

// Tests for equality where the rasterizer block tests for inequality, so the early returns have
// the opposite sense. The depth write mask counts only with the depth test on, since GL draws
// write no depth while that test is off.
bool CRenderer::TDepthStencilState::operator==(const TDepthStencilState& other) const
{
    if (m_depthTestOn != other.m_depthTestOn || m_stencilTestOn != other.m_stencilTestOn)
        return false;
    if (m_depthTestOn && (m_depthWriteMask != other.m_depthWriteMask || m_depthComparison != other.m_depthComparison))
        return false;
    // Both sides have the stencil test off here, so differing stencil settings still compare
    // equal.
    if (!m_stencilTestOn)
        return true;
    return m_stencilComparison == other.m_stencilComparison && m_stencilReference == other.m_stencilReference &&
           m_stencilReadMask == other.m_stencilReadMask && m_stencilWriteMask == other.m_stencilWriteMask &&
           m_stencilFail == other.m_stencilFail && m_depthFail == other.m_depthFail && m_pass == other.m_pass;
}

bool CRenderer::TBlendState::operator==(const TBlendState& other) const
{
    // The colour mask is compared next to the switch, because it limits colour writes even when
    // blending is off.
    if (m_blendingOn != other.m_blendingOn || m_colorMask != other.m_colorMask)
        return false;
    if (!m_blendingOn)
        return true;
    if (m_srcRGB != other.m_srcRGB || m_dstRGB != other.m_dstRGB || m_opRGB != other.m_opRGB ||
        m_srcAlpha != other.m_srcAlpha || m_dstAlpha != other.m_dstAlpha || m_opAlpha != other.m_opAlpha)
        return false;
    // The constant blend colour is compared even if no chosen factor uses it. A NaN component
    // makes a block unequal even to itself.
    for (int i = 0; i < 4; ++i) {
        if (!SameFloat(m_blendColor[i], other.m_blendColor[i]))
            return false;
    }
    return true;
}

bool CRenderer::TFragmentState::operator==(const TFragmentState& other) const
{
    if (m_colorMode != other.m_colorMode)
        return false;
    // The single colour matters only while colours do not come from an array. Testing this side
    // alone is enough: if just one side has m_arrayColor set, the last line reports the
    // difference.
    if (!m_arrayColor && !(m_color == other.m_color))
        return false;
    return m_arrayColor == other.m_arrayColor && m_alphaTest == other.m_alphaTest;
}

CRenderer::CRenderer()
{
    // Room for the one or two words a frame saves, so that saving the flags does not allocate.
    // Without it the first save grows the stack as usual.
    m_SavedFlags.reserve(2);
    // Each stack starts with one identity matrix and PopMatrix never removes the last one, so
    // reading top() needs no check for an empty stack in PushMatrix, PopMatrix and LoadMatrix.
    m_projectionStack.push(pz::Mat4<float>::Ident());
    m_viewStack.push(pz::Mat4<float>::Ident());
    m_modelStack.push(pz::Mat4<float>::Ident());
}

// Changes the requested blocks and the flag word together; no GL call is made here. Bits that are
// absent from flags leave their settings alone, so this can only turn things on, apart from the
// exchange of one colour mode for the other.
void CRenderer::SetFlag(int32 flags)
{
    uint32 word = m_Flags;
    if (flags & EFlg_Blend)
        m_requestedBlend.m_blendingOn = true;
    if (flags & EFlg_CullFace)
        m_requestedRasterizer.m_cullingOn = true;
    if (flags & EFlg_DepthTest)
        m_requestedDepthStencil.m_depthTestOn = true;
    if (flags & EFlg_StencilTest)
        m_requestedDepthStencil.m_stencilTestOn = true;
    // The two colour modes exclude each other; given both, texture alpha wins and both bits stand.
    if (flags & EFlg_Textured) {
        m_requestedFragment.m_colorMode = 1;
        word &= ~uint32(EFlg_TextureAlpha);
    }
    if (flags & EFlg_TextureAlpha) {
        m_requestedFragment.m_colorMode = 2;
        word &= ~uint32(EFlg_Textured);
    }
    if (flags & EFlg_Dither)
        m_requestedRasterizer.m_ditherOn = true;
    if (flags & EFlg_AlphaTest)
        m_requestedFragment.m_alphaTest = true;
    // The excluded colour mode was cleared from word before this step, so the new bits win. With
    // EFlg_Textured set earlier, SetFlag(EFlg_TextureAlpha) leaves mode 2 and just the
    // EFlg_TextureAlpha bit of the two.
    m_Flags = word | uint32(flags);
}

void CRenderer::ResetFlag(int32 flags)
{
    uint32 word = m_Flags;
    if (flags & EFlg_Blend)
        m_requestedBlend.m_blendingOn = false;
    if (flags & EFlg_CullFace)
        m_requestedRasterizer.m_cullingOn = false;
    if (flags & EFlg_DepthTest)
        m_requestedDepthStencil.m_depthTestOn = false;
    if (flags & EFlg_StencilTest)
        m_requestedDepthStencil.m_stencilTestOn = false;
    // Either colour bit ends both modes. ResetFlag(EFlg_Textured) therefore also switches off
    // texture alpha, so code that wants to keep texture alpha must not reset EFlg_Textured.
    if (flags & (EFlg_Textured | EFlg_TextureAlpha)) {
        m_requestedFragment.m_colorMode = 0;
        word &= ~uint32(EFlg_Textured | EFlg_TextureAlpha);
    }
    if (flags & EFlg_Dither)
        m_requestedRasterizer.m_ditherOn = false;
    if (flags & EFlg_AlphaTest)
        m_requestedFragment.m_alphaTest = false;
    m_Flags = word & ~uint32(flags);
}

// Every frame starts from the same requested state; what GL last received stays known.
void CRenderer::LoadDefaultState()
{
    m_requestedRasterizer = TRasterizerState();
    m_requestedDepthStencil = TDepthStencilState();
    m_requestedBlend = TBlendState();
    m_requestedFragment = TFragmentState();
    m_requestedClear = TClearState();
}

void CRenderer::SetCullMode(TCullMode mode) { m_requestedRasterizer.m_cullMode = mode; }

void CRenderer::SetFrontFaceOrientation(TFrontFaceOrientation orientation)
{
    // Anything other than EFace_CCW counts as clockwise.
    m_requestedRasterizer.m_frontFaceCCW = orientation == EFace_CCW;
}

void CRenderer::SetDepthBias(float factor, float units)
{
    m_requestedRasterizer.m_depthBiasFactor = factor;
    m_requestedRasterizer.m_depthBiasUnits = units;
}

void CRenderer::ResetDepthBias() { SetDepthBias(0.0f, 0.0f); }

void CRenderer::EnableScissors(int32 x, int32 y, int32 width, int32 height)
{
    // The block holds edges rather than a size: x 10, y 20, width 100, height 50 become left 10,
    // top 20, right 110, bottom 70.
    m_requestedRasterizer.m_scissorOn = true;
    m_requestedRasterizer.m_scissorLeft = x;
    m_requestedRasterizer.m_scissorTop = y;
    m_requestedRasterizer.m_scissorRight = x + width;
    m_requestedRasterizer.m_scissorBottom = y + height;
}

// The rectangle stays stored, but operator!= ignores it while the scissor is off.
void CRenderer::DisableScissors() { m_requestedRasterizer.m_scissorOn = false; }

void CRenderer::SetDepthWriteMask(bool write) { m_requestedDepthStencil.m_depthWriteMask = write; }

void CRenderer::SetDepthTest(TComparison comparison) { m_requestedDepthStencil.m_depthComparison = comparison; }

void CRenderer::SetStencilTest(TComparison comparison, uint8 reference)
{
    m_requestedDepthStencil.m_stencilComparison = comparison;
    m_requestedDepthStencil.m_stencilReference = reference;
}

void CRenderer::SetStencilReadMask(uint8 mask) { m_requestedDepthStencil.m_stencilReadMask = mask; }

void CRenderer::SetStencilWriteMask(uint8 mask) { m_requestedDepthStencil.m_stencilWriteMask = mask; }

void CRenderer::SetStencilActions(TStencilAction fail, TStencilAction depthFail, TStencilAction pass)
{
    m_requestedDepthStencil.m_stencilFail = fail;
    m_requestedDepthStencil.m_depthFail = depthFail;
    m_requestedDepthStencil.m_pass = pass;
}

void CRenderer::SetColorMask(uint8 mask) { m_requestedBlend.m_colorMask = mask; }

void CRenderer::SetBlendOperation(TBlendOperation rgb, TBlendOperation alpha)
{
    m_requestedBlend.m_opRGB = rgb;
    m_requestedBlend.m_opAlpha = alpha;
}

void CRenderer::SetBlendFactorMode(TBlendFactorMode srcRGB, TBlendFactorMode dstRGB, TBlendFactorMode srcAlpha,
                                   TBlendFactorMode dstAlpha)
{
    m_requestedBlend.m_srcRGB = srcRGB;
    m_requestedBlend.m_dstRGB = dstRGB;
    m_requestedBlend.m_srcAlpha = srcAlpha;
    m_requestedBlend.m_dstAlpha = dstAlpha;
}

void CRenderer::SetBlendFactor(float red, float green, float blue, float alpha)
{
    m_requestedBlend.m_blendColor[0] = red;
    m_requestedBlend.m_blendColor[1] = green;
    m_requestedBlend.m_blendColor[2] = blue;
    m_requestedBlend.m_blendColor[3] = alpha;
}

// The main batcher holds geometry for the old viewport.
void CRenderer::SetViewport(int32 x, int32 y, int32 width, int32 height)
{
    // The flush must come before the new values are stored, so that the waiting geometry is still
    // drawn with the viewport it was made for. Setting the same viewport again costs no flush.
    if (x != m_viewportX || y != m_viewportY || width != m_viewportWidth || height != m_viewportHeight)
        FlushDrawCallBatcher();
    m_viewportX = x;
    m_viewportY = y;
    m_viewportWidth = width;
    m_viewportHeight = height;
}

// Through the interface, so that the back end's override sets the GL viewport too.
void CRenderer::SetViewport(const pz::Envelope<int32>& rect)
{
    // The origin is taken from left and top as given, while the absolute differences keep width
    // and height from going negative for a rectangle with swapped edges.
    SetViewport(rect.left, rect.top, std::abs(rect.right - rect.left), std::abs(rect.bottom - rect.top));
}

void CRenderer::GetViewport(int32& x, int32& y, int32& width, int32& height) const
{
    x = m_viewportX;
    y = m_viewportY;
    width = m_viewportWidth;
    height = m_viewportHeight;
}

void CRenderer::GetViewport(pz::Envelope<int32>& rect) const
{
    // Turns origin and size back into edges: x 10 and width 100 give a right edge of 110.
    rect.Set(m_viewportX, m_viewportY, m_viewportX + m_viewportWidth, m_viewportY + m_viewportHeight, false);
}

void CRenderer::SetViewportSafeArea(int32 x, int32 y, int32 width, int32 height)
{
    m_safeAreaX = x;
    m_safeAreaY = y;
    m_safeAreaWidth = width;
    m_safeAreaHeight = height;
}

void CRenderer::GetViewportSafeArea(pz::Envelope<int32>& rect) const
{
    rect.Set(m_safeAreaX, m_safeAreaY, m_safeAreaX + m_safeAreaWidth, m_safeAreaY + m_safeAreaHeight, false);
}

void CRenderer::GetViewportSafeArea(int32& x, int32& y, int32& width, int32& height) const
{
    x = m_safeAreaX;
    y = m_safeAreaY;
    width = m_safeAreaWidth;
    height = m_safeAreaHeight;
}

// The top stays the same matrix, so the transform need not be recomputed.
bool CRenderer::PushMatrix(TMatrixType type)
{
    // Fails for a type without a stack and for a stack already holding kMaxStackedMatrices. After
    // false the caller must skip the matching PopMatrix, which would otherwise remove a matrix
    // pushed by someone else.
    TMatrixStack* stack = StackOf(type);
    if (stack == nullptr || stack->size() >= kMaxStackedMatrices)
        return false;
    // The sizes before and after tell whether the push really added an entry. The top is copied
    // first, so the source does not lie in storage that the push may move.
    const std::size_t before = stack->size();
    stack->push(pz::Mat4<float>(stack->top()));
    return stack->size() > before;
}

void CRenderer::PopMatrix(TMatrixType type)
{
    TMatrixStack* stack = StackOf(type);
    if (stack == nullptr)
        return;
    // An extra pop resets the bottom matrix to identity instead of emptying the stack.
    if (stack->size() > 1)
        stack->pop();
    else
        stack->top() = pz::Mat4<float>::Ident();
    m_matricesChanged = true;
}

void CRenderer::LoadMatrix(TMatrixType type, const pz::Mat4<float>& matrix)
{
    TMatrixStack* stack = StackOf(type);
    if (stack == nullptr)
        return;
    stack->top() = matrix;
    m_matricesChanged = true;
}

// Gives a reference into the stack, so it should not be held across a later push, pop or load of
// the same type. A type without a stack gets m_transform as it stands; nothing is recomputed here.
const pz::Mat4<float>& CRenderer::TopMatrix(TMatrixType type) const
{
    // Static, because the returned reference must outlive the call.
    static const pz::Mat4<float> identity = pz::Mat4<float>::Ident();
    const TMatrixStack* stack = StackOf(type);
    if (stack == nullptr)
        return m_transform;
    return stack->empty() ? identity : stack->top();
}

namespace {

// bits rounded up to a multiple of step bits.
int64 RoundUpBits(int64 bits, int64 step) { return (bits + step - 1) / step * step; }

// A zeroed buffer, so that no uninitialised heap reaches the GPU; the rows are copied over it.
uint8* CopyRows(const uint8* pixels, int32 rows, int64 rowBytes, int64 srcPitch, int64 dstPitch, int64 dstRows)
{
    // dstRows may exceed rows and dstPitch may exceed rowBytes; the extra rows at the end and the
    // extra bytes at the right stay zero.
    uint8* buffer = static_cast<uint8*>(pz::MemMgr::Instance()->Calloc(static_cast<unsigned long>(dstRows * dstPitch), 1));
    if (buffer == nullptr)
        return nullptr;
    // Only rowBytes are copied from each row, not the whole source pitch, so the padding after the
    // last source row is never read.
    for (int32 r = 0; r < rows; ++r)
        std::memcpy(buffer + r * dstPitch, pixels + r * srcPitch, static_cast<std::size_t>(rowBytes));
    return buffer;
}

} // namespace

// Gives an image whose rows are padded to four bytes or, with expandPowerOf2, whose sides are
// powers of two of at least 16. If nothing has to change, the caller's own pointer comes back; a
// different pointer is a new MemMgr buffer, and null for non-null input means that the allocation
// failed. Callers must compare the pointers to know which they hold.
CRenderer::TExpandedImage CRenderer::GetExpandedImage(const TTextureParam& param, const uint8* pixels)
{
    const int32 w = param.width;
    const int32 h = param.height;
    // No image has a negative size or a row alignment below one byte; such a param is passed
    // through rather than dividing by zero or copying a negative length.
    if (pixels == nullptr || w <= 0 || h <= 0 || param.alignment <= 0)
        return TExpandedImage{pixels, w, h};
    const int64 bpp = GetColorBits(param.format);
    const int64 alignBits = 8 * int64(param.alignment);
    // The bytes that hold pixels, without padding: 5 pixels of 24 bits take 15 bytes, and 5 pixels
    // of 4 bits take 20 bits, rounded up to 3 bytes.
    const int64 rowBytes = (bpp * w + 7) / 8;
    // The distance between source rows includes their padding: 120 bits at alignment 4 round up to
    // 128 bits, which is 16 bytes.
    const int64 srcPitch = RoundUpBits(bpp * w, alignBits) / 8;
    if (param.expandPowerOf2) {
        // A 5 by 20 image becomes 16 by 32, with the picture in the first columns and rows.
        const int32 W = std::max(16, pz::Math<int>::GetNextGreaterOrEqualPowerOf2(w));
        const int32 H = std::max(16, pz::Math<int>::GetNextGreaterOrEqualPowerOf2(h));
        if (W == w && H == h)
            return TExpandedImage{pixels, w, h};
        // W is a multiple of 16 here, so the division by 8 leaves no remainder.
        const int64 dstPitch = bpp * W / 8;
        return TExpandedImage{CopyRows(pixels, h, rowBytes, srcPitch, dstPitch, H), W, H};
    }
    if (param.alignment == 4)
        return TExpandedImage{pixels, w, h};
    // Rows of 5 pixels at 24 bits with alignment 1 go from 15 to 16 bytes and need a copy. With 4
    // pixels both pitches are 12 bytes, and the image passes through.
    const int64 dstPitch = RoundUpBits(bpp * w, 32) / 8;
    if (srcPitch == dstPitch)
        return TExpandedImage{pixels, w, h};
    return TExpandedImage{CopyRows(pixels, h, rowBytes, srcPitch, dstPitch, h), w, h};
}

} // namespace renderer
