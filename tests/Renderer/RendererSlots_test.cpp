// The slot order of the drawing interface: the back end and every caller rely on it, so a
// declaration moved by one line is a fault. Under the Itanium C++ ABI a pointer to a virtual
// member function holds 1 + the byte offset of its slot in the vtable, and the destructor takes
// two slots, so operation n of the interface (the destructor being the first) sits at index n.
#include <Renderer/IRenderer.h>
#include <Renderer/Renderer.h>
#include <gtest/gtest.h>
#include <cstring>

namespace {
namespace RendererSlots_test {

using renderer::IRenderer;

template <class F> size_t SlotOf(F member)
{
    static_assert(sizeof(F) == 2 * sizeof(void*), "Itanium member function pointer");
    size_t raw = 0;
    std::memcpy(&raw, &member, sizeof(raw));
    return (raw - 1) / sizeof(void*);
}

TEST(RendererSlots, OperationsSitInTheirSlots)
{
    struct Case {
        size_t slot;
        size_t expected;
    };
    using P = IRenderer::TPolygonUnpacked;
    using P2 = IRenderer::TPolygonUnpacked_2D;
    using PP = renderer::IPackedPolygon;
    const Case cases[] = {
        {SlotOf(&IRenderer::ResetFlags), 2},
        {SlotOf(&IRenderer::PopSavedFlags), 9},
        {SlotOf(&IRenderer::GetShaderManager), 10},
        {SlotOf(&IRenderer::ExecuteOperation), 12},
        {SlotOf(static_cast<void (IRenderer::*)(int32&, int32&, int32&, int32&) const>(&IRenderer::GetViewport)), 16},
        {SlotOf(static_cast<void (IRenderer::*)(int32, int32, int32, int32)>(&IRenderer::SetViewport)), 17},
        {SlotOf(static_cast<void (IRenderer::*)(pz::Envelope<int32>&) const>(&IRenderer::GetViewport)), 18},
        {SlotOf(static_cast<void (IRenderer::*)(pz::Envelope<int32>&) const>(&IRenderer::GetViewportSafeArea)), 20},
        {SlotOf(&IRenderer::LoadDefaultState), 23},
        {SlotOf(&IRenderer::SetBlendFactor), 39},
        {SlotOf(&IRenderer::TopMatrix), 43},
        {SlotOf(&IRenderer::SetActiveTextureUnit), 47},
        {SlotOf(static_cast<uint32 (IRenderer::*)(const IRenderer::TTextureParam&, const pz::StringW*,
                                                  renderer::TImageFileFormat, pz::Offscreen::PColorDepth)>(
             &IRenderer::LoadTexture)),
         48},
        {SlotOf(static_cast<uint32 (IRenderer::*)(const IRenderer::TTextureParam&, const void**)>(
             &IRenderer::LoadTexture)),
         51},
        {SlotOf(&IRenderer::DeleteTexture), 53},
        {SlotOf(&IRenderer::DeleteRenderBuffer), 57},
        {SlotOf(&IRenderer::GetScreenFramebuffer), 65},
        {SlotOf(&IRenderer::UpdateBuffer), 69},
        {SlotOf(&IRenderer::ClearBuffers), 76},
        {SlotOf(&IRenderer::FlushDrawCalls), 82},
        {SlotOf(static_cast<void (IRenderer::*)(const PP&)>(&IRenderer::DrawPoints)), 83},
        {SlotOf(static_cast<void (IRenderer::*)(const P2&)>(&IRenderer::DrawPoints)), 84},
        {SlotOf(static_cast<void (IRenderer::*)(const P&)>(&IRenderer::DrawPoints)), 85},
        {SlotOf(static_cast<void (IRenderer::*)(const PP&)>(&IRenderer::DrawTriangleStrip)), 95},
        {SlotOf(static_cast<void (IRenderer::*)(const P&)>(&IRenderer::DrawTriangleStrip)), 97},
        {SlotOf(&IRenderer::GetSystemActiveFrameBuffer), 98},
        {SlotOf(&IRenderer::Draw), 99},
        {SlotOf(&IRenderer::ReadPixels), 104},
        {SlotOf(&IRenderer::ResetContext), 108},
        {SlotOf(&IRenderer::UseSmallAtlasTextures), 111},
        {SlotOf(&IRenderer::GetTextureCustomScaleFactor), 115},
        // The core's back-end operations follow the interface's last slot.
        {SlotOf(&renderer::CRenderer::SetDefaultEnvironment), 116},
        {SlotOf(&renderer::CRenderer::SetTextureFiltering), 122},
        {SlotOf(static_cast<void (renderer::CRenderer::*)(renderer::CDrawCallBatcher*)>(
             &renderer::CRenderer::PreFlush)),
         123},
        {SlotOf(&renderer::CRenderer::ClearOpenGLObjects), 124},
        {SlotOf(&renderer::CRenderer::UploadAttribute), 129},
        {SlotOf(&renderer::CRenderer::UpdateActiveTextureUnit), 136},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
        EXPECT_EQ(cases[i].slot, cases[i].expected) << "case " << i;
}

// The polygon draws come in five groups of three overloads, packed first.
TEST(RendererSlots, PolygonDrawsInGroupsOfThree)
{
    using PP = renderer::IPackedPolygon;
    const size_t packed[] = {
        SlotOf(static_cast<void (IRenderer::*)(const PP&)>(&IRenderer::DrawPoints)),
        SlotOf(static_cast<void (IRenderer::*)(const PP&)>(&IRenderer::DrawLines)),
        SlotOf(static_cast<void (IRenderer::*)(const PP&)>(&IRenderer::DrawLineStrip)),
        SlotOf(static_cast<void (IRenderer::*)(const PP&)>(&IRenderer::DrawTriangles)),
        SlotOf(static_cast<void (IRenderer::*)(const PP&)>(&IRenderer::DrawTriangleStrip)),
    };
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(packed[i], 83 + 3 * i) << i;
}

} // namespace RendererSlots_test
} // namespace
