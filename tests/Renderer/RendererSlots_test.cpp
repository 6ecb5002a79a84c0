// The slot order of the drawing interface: the back end and every caller rely on it, so a
// declaration moved by one line is a fault. Under the Itanium C++ ABI a pointer to a virtual
// member function holds 1 + the byte offset of its slot in the vtable, and the destructor takes
// two slots, so operation n of the interface (the destructor being the first) sits at index n.
#include <Renderer/IRenderer.h>
#include <Renderer/IShaderManager.h>
#include <Renderer/ITextureAtlas.h>
#include <Renderer/Renderer.h>
#include <support/VtableSlot.h>
#include <gtest/gtest.h>

namespace {
namespace RendererSlots_test {

using renderer::CRenderer;
using renderer::IRenderer;

using qortest::SlotOf;

// One row of a layout table: the position read from the running build, the position callers depend
// on, and a label. The three tables in the tests below share it, one for the renderer and its
// core, one for the shader manager and one for the texture atlas. In each of them the numbers
// start at 2, because slots 0 and 1 belong to the virtual destructor. C++ does not allow taking
// the address of a destructor, so those two slots have no row and are covered only through the
// offset they give the rest.
struct Slot {
    // Worked out from a pointer to the member function. With eight-byte vtable entries, slot 16
    // lies at byte offset 128, so the pointer holds 129, and taking off the 1 and dividing by 8
    // gives 16 again. A member that is no longer virtual would hold a code address instead, which
    // matches no small number in the tables.
    size_t slot;
    // Written out by hand and not counted from the row's position. Were it derived from the row
    // order, a row moved along with its declaration would still pass, and the change would go
    // unnoticed until a caller built against the old order reached the wrong function.
    size_t expected;
    // Printed when a row fails, since the two numbers alone do not tell which operation moved.
    // Overloads add their parameters to the label, as in GetViewport(rect), because the bare name
    // would fit more than one row. The labels point to string literals, so nothing has to be
    // freed.
    const char* name;
};

// Every operation of the interface, then the core's back-end operations after its last slot.
TEST(RendererSlots, EveryOperationSitsInItsSlot)
{
    using TP = IRenderer::TTextureParam;
    using P = IRenderer::TPolygonUnpacked;
    using P2 = IRenderer::TPolygonUnpacked_2D;
    using PP = renderer::IPackedPolygon;
    // Overloaded names need the cast: it states the full signature, const included, and so picks
    // one function whose address can be taken. The order of overloads is not regular and must not
    // be tidied. GetViewport has the four-number form first, in slot 16, and the rectangle form in
    // 18, but GetViewportSafeArea has the rectangle form first, in 20, and the numbers in 21. From
    // 116 on the rows name CRenderer, whose new virtual functions follow the last inherited slot,
    // 115. One operation added to IRenderer therefore moves all of them, even when it is added at
    // the end.
    const Slot slots[] = {
        {SlotOf(&IRenderer::ResetFlags), 2, "ResetFlags"},
        {SlotOf(&IRenderer::SetFlag), 3, "SetFlag"},
        {SlotOf(&IRenderer::ResetFlag), 4, "ResetFlag"},
        {SlotOf(&IRenderer::IsFlagSet), 5, "IsFlagSet"},
        {SlotOf(&IRenderer::IsOneFlagSet), 6, "IsOneFlagSet"},
        {SlotOf(&IRenderer::SaveFlags), 7, "SaveFlags"},
        {SlotOf(&IRenderer::RestoreFlags), 8, "RestoreFlags"},
        {SlotOf(&IRenderer::PopSavedFlags), 9, "PopSavedFlags"},
        {SlotOf(&IRenderer::GetShaderManager), 10, "GetShaderManager"},
        {SlotOf(&IRenderer::Produce), 11, "Produce"},
        {SlotOf(&IRenderer::ExecuteOperation), 12, "ExecuteOperation"},
        {SlotOf(&IRenderer::FlushQueuedOperations), 13, "FlushQueuedOperations"},
        {SlotOf(&IRenderer::BeginFrame), 14, "BeginFrame"},
        {SlotOf(&IRenderer::EndFrame), 15, "EndFrame"},
        {SlotOf(static_cast<void (IRenderer::*)(int32&, int32&, int32&, int32&) const>(&IRenderer::GetViewport)), 16,
            "GetViewport(x, y, w, h)"},
        {SlotOf(static_cast<void (IRenderer::*)(int32, int32, int32, int32)>(&IRenderer::SetViewport)), 17,
            "SetViewport(x, y, w, h)"},
        {SlotOf(static_cast<void (IRenderer::*)(pz::Envelope<int32>&) const>(&IRenderer::GetViewport)), 18,
            "GetViewport(rect)"},
        {SlotOf(static_cast<void (IRenderer::*)(const pz::Envelope<int32>&)>(&IRenderer::SetViewport)), 19,
            "SetViewport(rect)"},
        {SlotOf(static_cast<void (IRenderer::*)(pz::Envelope<int32>&) const>(&IRenderer::GetViewportSafeArea)), 20,
            "GetViewportSafeArea(rect)"},
        {SlotOf(
             static_cast<void (IRenderer::*)(int32&, int32&, int32&, int32&) const>(&IRenderer::GetViewportSafeArea)),
            21, "GetViewportSafeArea(x, y, w, h)"},
        {SlotOf(&IRenderer::SetViewportSafeArea), 22, "SetViewportSafeArea"},
        {SlotOf(&IRenderer::LoadDefaultState), 23, "LoadDefaultState"},
        {SlotOf(&IRenderer::SetCullMode), 24, "SetCullMode"},
        {SlotOf(&IRenderer::SetFrontFaceOrientation), 25, "SetFrontFaceOrientation"},
        {SlotOf(&IRenderer::SetDepthBias), 26, "SetDepthBias"},
        {SlotOf(&IRenderer::ResetDepthBias), 27, "ResetDepthBias"},
        {SlotOf(&IRenderer::EnableScissors), 28, "EnableScissors"},
        {SlotOf(&IRenderer::DisableScissors), 29, "DisableScissors"},
        {SlotOf(&IRenderer::SetDepthWriteMask), 30, "SetDepthWriteMask"},
        {SlotOf(&IRenderer::SetDepthTest), 31, "SetDepthTest"},
        {SlotOf(&IRenderer::SetStencilTest), 32, "SetStencilTest"},
        {SlotOf(&IRenderer::SetStencilReadMask), 33, "SetStencilReadMask"},
        {SlotOf(&IRenderer::SetStencilWriteMask), 34, "SetStencilWriteMask"},
        {SlotOf(&IRenderer::SetStencilActions), 35, "SetStencilActions"},
        {SlotOf(&IRenderer::SetColorMask), 36, "SetColorMask"},
        {SlotOf(&IRenderer::SetBlendOperation), 37, "SetBlendOperation"},
        {SlotOf(&IRenderer::SetBlendFactorMode), 38, "SetBlendFactorMode"},
        {SlotOf(&IRenderer::SetBlendFactor), 39, "SetBlendFactor"},
        {SlotOf(&IRenderer::PushMatrix), 40, "PushMatrix"},
        {SlotOf(&IRenderer::PopMatrix), 41, "PopMatrix"},
        {SlotOf(&IRenderer::LoadMatrix), 42, "LoadMatrix"},
        {SlotOf(&IRenderer::TopMatrix), 43, "TopMatrix"},
        {SlotOf(&IRenderer::SetActiveTexture), 44, "SetActiveTexture"},
        {SlotOf(&IRenderer::ResetActiveTexture), 45, "ResetActiveTexture"},
        {SlotOf(&IRenderer::GetActiveTexture), 46, "GetActiveTexture"},
        {SlotOf(&IRenderer::SetActiveTextureUnit), 47, "SetActiveTextureUnit"},
        {SlotOf(static_cast<uint32 (IRenderer::*)(const TP&, const pz::StringW*, renderer::TImageFileFormat,
                 pz::Offscreen::PColorDepth)>(&IRenderer::LoadTexture)),
            48, "LoadTexture(path)"},
        {SlotOf(static_cast<uint32 (IRenderer::*)(const TP&, pz::Stream*, renderer::TImageFileFormat,
                 pz::Offscreen::PColorDepth)>(&IRenderer::LoadTexture)),
            49, "LoadTexture(stream)"},
        {SlotOf(static_cast<uint32 (IRenderer::*)(const TP&, const pz::Offscreen*)>(&IRenderer::LoadTexture)), 50,
            "LoadTexture(image)"},
        {SlotOf(static_cast<uint32 (IRenderer::*)(const TP&, const void**)>(&IRenderer::LoadTexture)), 51,
            "LoadTexture(layers)"},
        {SlotOf(&IRenderer::UpdateTexture), 52, "UpdateTexture"},
        {SlotOf(&IRenderer::DeleteTexture), 53, "DeleteTexture"},
        {SlotOf(&IRenderer::CreateDepthBuffer), 54, "CreateDepthBuffer"},
        {SlotOf(&IRenderer::CreateStencilBuffer), 55, "CreateStencilBuffer"},
        {SlotOf(&IRenderer::CreateDepthStencilBuffer), 56, "CreateDepthStencilBuffer"},
        {SlotOf(&IRenderer::DeleteRenderBuffer), 57, "DeleteRenderBuffer"},
        {SlotOf(&IRenderer::CreateFramebuffer), 58, "CreateFramebuffer"},
        {SlotOf(&IRenderer::DeleteFramebuffer), 59, "DeleteFramebuffer"},
        {SlotOf(&IRenderer::SetActiveFramebuffer), 60, "SetActiveFramebuffer"},
        {SlotOf(&IRenderer::SetDefaultFramebuffer), 61, "SetDefaultFramebuffer"},
        {SlotOf(&IRenderer::GetActiveFramebuffer), 62, "GetActiveFramebuffer"},
        {SlotOf(&IRenderer::SetScreenFramebuffer), 63, "SetScreenFramebuffer"},
        {SlotOf(&IRenderer::BindFramebuffer), 64, "BindFramebuffer"},
        {SlotOf(&IRenderer::GetScreenFramebuffer), 65, "GetScreenFramebuffer"},
        {SlotOf(&IRenderer::CreateVertexBuffer), 66, "CreateVertexBuffer"},
        {SlotOf(&IRenderer::CreateIndexBuffer), 67, "CreateIndexBuffer"},
        {SlotOf(&IRenderer::DeleteBuffer), 68, "DeleteBuffer"},
        {SlotOf(&IRenderer::UpdateBuffer), 69, "UpdateBuffer"},
        {SlotOf(&IRenderer::SetClearColor), 70, "SetClearColor"},
        {SlotOf(&IRenderer::SetDepthClearValue), 71, "SetDepthClearValue"},
        {SlotOf(&IRenderer::SetStencilClearValue), 72, "SetStencilClearValue"},
        {SlotOf(&IRenderer::ClearColorBuffer), 73, "ClearColorBuffer"},
        {SlotOf(&IRenderer::ClearDepthBuffer), 74, "ClearDepthBuffer"},
        {SlotOf(&IRenderer::ClearStencilBuffer), 75, "ClearStencilBuffer"},
        {SlotOf(&IRenderer::ClearBuffers), 76, "ClearBuffers"},
        {SlotOf(&IRenderer::EnableDrawCallBatching), 77, "EnableDrawCallBatching"},
        {SlotOf(&IRenderer::DisableDrawCallBatching), 78, "DisableDrawCallBatching"},
        {SlotOf(&IRenderer::DrawCallBatching), 79, "DrawCallBatching"},
        {SlotOf(&IRenderer::BeginDrawCallBatch), 80, "BeginDrawCallBatch"},
        {SlotOf(&IRenderer::EndDrawCallBatch), 81, "EndDrawCallBatch"},
        {SlotOf(&IRenderer::FlushDrawCalls), 82, "FlushDrawCalls"},
        {SlotOf(static_cast<void (IRenderer::*)(const PP&)>(&IRenderer::DrawPoints)), 83, "DrawPoints(PP)"},
        {SlotOf(static_cast<void (IRenderer::*)(const P2&)>(&IRenderer::DrawPoints)), 84, "DrawPoints(P2)"},
        {SlotOf(static_cast<void (IRenderer::*)(const P&)>(&IRenderer::DrawPoints)), 85, "DrawPoints(P)"},
        {SlotOf(static_cast<void (IRenderer::*)(const PP&)>(&IRenderer::DrawLines)), 86, "DrawLines(PP)"},
        {SlotOf(static_cast<void (IRenderer::*)(const P2&)>(&IRenderer::DrawLines)), 87, "DrawLines(P2)"},
        {SlotOf(static_cast<void (IRenderer::*)(const P&)>(&IRenderer::DrawLines)), 88, "DrawLines(P)"},
        {SlotOf(static_cast<void (IRenderer::*)(const PP&)>(&IRenderer::DrawLineStrip)), 89, "DrawLineStrip(PP)"},
        {SlotOf(static_cast<void (IRenderer::*)(const P2&)>(&IRenderer::DrawLineStrip)), 90, "DrawLineStrip(P2)"},
        {SlotOf(static_cast<void (IRenderer::*)(const P&)>(&IRenderer::DrawLineStrip)), 91, "DrawLineStrip(P)"},
        {SlotOf(static_cast<void (IRenderer::*)(const PP&)>(&IRenderer::DrawTriangles)), 92, "DrawTriangles(PP)"},
        {SlotOf(static_cast<void (IRenderer::*)(const P2&)>(&IRenderer::DrawTriangles)), 93, "DrawTriangles(P2)"},
        {SlotOf(static_cast<void (IRenderer::*)(const P&)>(&IRenderer::DrawTriangles)), 94, "DrawTriangles(P)"},
        {SlotOf(static_cast<void (IRenderer::*)(const PP&)>(&IRenderer::DrawTriangleStrip)), 95,
            "DrawTriangleStrip(PP)"},
        {SlotOf(static_cast<void (IRenderer::*)(const P2&)>(&IRenderer::DrawTriangleStrip)), 96,
            "DrawTriangleStrip(P2)"},
        {SlotOf(static_cast<void (IRenderer::*)(const P&)>(&IRenderer::DrawTriangleStrip)), 97, "DrawTriangleStrip(P)"},
        {SlotOf(&IRenderer::GetSystemActiveFrameBuffer), 98, "GetSystemActiveFrameBuffer"},
        {SlotOf(&IRenderer::Draw), 99, "Draw"},
        {SlotOf(&IRenderer::SetColor), 100, "SetColor"},
        {SlotOf(&IRenderer::GetColor), 101, "GetColor"},
        {SlotOf(&IRenderer::SetPenWidth), 102, "SetPenWidth"},
        {SlotOf(&IRenderer::GetPenWidth), 103, "GetPenWidth"},
        {SlotOf(&IRenderer::ReadPixels), 104, "ReadPixels"},
        {SlotOf(&IRenderer::EnableShaderAutoselect), 105, "EnableShaderAutoselect"},
        {SlotOf(&IRenderer::DisableShaderAutoselect), 106, "DisableShaderAutoselect"},
        {SlotOf(&IRenderer::ShaderAutoselect), 107, "ShaderAutoselect"},
        {SlotOf(&IRenderer::ResetContext), 108, "ResetContext"},
        {SlotOf(&IRenderer::RegisterObserver), 109, "RegisterObserver"},
        {SlotOf(&IRenderer::UnregisterObserver), 110, "UnregisterObserver"},
        {SlotOf(&IRenderer::UseSmallAtlasTextures), 111, "UseSmallAtlasTextures"},
        {SlotOf(&IRenderer::GetCurrentTextureMemSize), 112, "GetCurrentTextureMemSize"},
        {SlotOf(&IRenderer::GetMaxTextureMemSize), 113, "GetMaxTextureMemSize"},
        {SlotOf(&IRenderer::SetTextureCustomScaleFactor), 114, "SetTextureCustomScaleFactor"},
        {SlotOf(&IRenderer::GetTextureCustomScaleFactor), 115, "GetTextureCustomScaleFactor"},
        {SlotOf(&CRenderer::SetDefaultEnvironment), 116, "SetDefaultEnvironment"},
        {SlotOf(&CRenderer::BindTexture), 117, "BindTexture"},
        {SlotOf(&CRenderer::ReleaseTexture), 118, "ReleaseTexture"},
        {SlotOf(&CRenderer::CreateTexture), 119, "CreateTexture"},
        {SlotOf(&CRenderer::LoadTextureLayer), 120, "LoadTextureLayer"},
        {SlotOf(&CRenderer::SetTextureWrapping), 121, "SetTextureWrapping"},
        {SlotOf(&CRenderer::SetTextureFiltering), 122, "SetTextureFiltering"},
        {SlotOf(static_cast<void (CRenderer::*)(renderer::CDrawCallBatcher*)>(&CRenderer::PreFlush)), 123, "PreFlush"},
        {SlotOf(&CRenderer::ClearOpenGLObjects), 124, "ClearOpenGLObjects"},
        {SlotOf(&CRenderer::UpdateRasterizerState), 125, "UpdateRasterizerState"},
        {SlotOf(&CRenderer::UpdateDepthStencilState), 126, "UpdateDepthStencilState"},
        {SlotOf(&CRenderer::UpdateBlendState), 127, "UpdateBlendState"},
        {SlotOf(&CRenderer::UpdateClearState), 128, "UpdateClearState"},
        {SlotOf(&CRenderer::UploadAttribute), 129, "UploadAttribute"},
        {SlotOf(&CRenderer::LoadFramebuffer), 130, "LoadFramebuffer"},
        {SlotOf(&CRenderer::ReleaseFramebuffer), 131, "ReleaseFramebuffer"},
        {SlotOf(&CRenderer::BindVBO), 132, "BindVBO"},
        {SlotOf(&CRenderer::ReleaseVBO), 133, "ReleaseVBO"},
        {SlotOf(&CRenderer::CreateVBO), 134, "CreateVBO"},
        {SlotOf(&CRenderer::UpdateVBO), 135, "UpdateVBO"},
        {SlotOf(&CRenderer::UpdateActiveTextureUnit), 136, "UpdateActiveTextureUnit"},
    };
    // The check goes on after a mismatch, so one run lists all rows that moved. The pattern of
    // failures shows the cause: an operation inserted before SetCullMode makes 24 answer 25 and
    // shifts the rows after it by one as well, so the first failing name marks the place. Two
    // exchanged declarations fail in just their own two rows. An operation added after the last
    // row changes none of these numbers, so it needs a row of its own here to be covered.
    for (const Slot& s : slots)
        EXPECT_EQ(s.slot, s.expected) << s.name;
}

// The shader manager's operations after its destructor, as the shader code of other subsystems
// calls them.
TEST(RendererSlots, EveryShaderManagerOperationSitsInItsSlot)
{
    using M = renderer::IShaderManager;
    using renderer::IShaderProgram;
    // The casts separate the two CreateProgram overloads: the description form comes first, in
    // slot 2, and the form taking the default shader kinds follows in 3. The uniform uploads run
    // in groups of four for each component count n from 1 to 4, in the order f, fv, i, iv, so a
    // group starts at 12 + 4 * (n - 1). UploadUniform2i, the third of the group for n = 2, sits at
    // 12 + 4 + 2 = 18. The matrix uploads of size 2, 3 and 4 close the table at 28, 29 and 30.
    const Slot slots[] = {
        {SlotOf(static_cast<IShaderProgram* (M::*)(const M::TShaderProgramDesc&)>(&M::CreateProgram)), 2,
            "CreateProgram(desc)"},
        {SlotOf(static_cast<IShaderProgram* (M::*)(renderer::IShaderListener*, renderer::TDefaultVertexShader,
                                                   renderer::TDefaultFragmentShader)>(&M::CreateProgram)),
            3, "CreateProgram(kinds)"},
        {SlotOf(&M::UnloadShader), 4, "UnloadShader"},
        {SlotOf(&M::UnloadProgram), 5, "UnloadProgram"},
        {SlotOf(&M::SetActiveProgramId), 6, "SetActiveProgramId"},
        {SlotOf(&M::GetActiveProgramId), 7, "GetActiveProgramId"},
        {SlotOf(&M::GetActiveProgram), 8, "GetActiveProgram"},
        {SlotOf(&M::ResetActiveProgram), 9, "ResetActiveProgram"},
        {SlotOf(&M::GetLastErrorLength), 10, "GetLastErrorLength"},
        {SlotOf(&M::GetLastError), 11, "GetLastError"},
        {SlotOf(&M::UploadUniform1f), 12, "UploadUniform1f"},
        {SlotOf(&M::UploadUniform1fv), 13, "UploadUniform1fv"},
        {SlotOf(&M::UploadUniform1i), 14, "UploadUniform1i"},
        {SlotOf(&M::UploadUniform1iv), 15, "UploadUniform1iv"},
        {SlotOf(&M::UploadUniform2f), 16, "UploadUniform2f"},
        {SlotOf(&M::UploadUniform2fv), 17, "UploadUniform2fv"},
        {SlotOf(&M::UploadUniform2i), 18, "UploadUniform2i"},
        {SlotOf(&M::UploadUniform2iv), 19, "UploadUniform2iv"},
        {SlotOf(&M::UploadUniform3f), 20, "UploadUniform3f"},
        {SlotOf(&M::UploadUniform3fv), 21, "UploadUniform3fv"},
        {SlotOf(&M::UploadUniform3i), 22, "UploadUniform3i"},
        {SlotOf(&M::UploadUniform3iv), 23, "UploadUniform3iv"},
        {SlotOf(&M::UploadUniform4f), 24, "UploadUniform4f"},
        {SlotOf(&M::UploadUniform4fv), 25, "UploadUniform4fv"},
        {SlotOf(&M::UploadUniform4i), 26, "UploadUniform4i"},
        {SlotOf(&M::UploadUniform4iv), 27, "UploadUniform4iv"},
        {SlotOf(&M::UploadUniformMatrix2fv), 28, "UploadUniformMatrix2fv"},
        {SlotOf(&M::UploadUniformMatrix3fv), 29, "UploadUniformMatrix3fv"},
        {SlotOf(&M::UploadUniformMatrix4fv), 30, "UploadUniformMatrix4fv"},
    };
    // Exchanging two declarations in the interface still compiles everywhere, and code rebuilt
    // along with it goes on working. The harm is limited to binaries built against the earlier
    // order, which would reach the neighbouring function, for example an integer upload in place
    // of a float one. That is why the order is compared with fixed numbers here and not left to
    // the compiler.
    for (const Slot& s : slots)
        EXPECT_EQ(s.slot, s.expected) << s.name;
}

// The texture atlas's operations after its destructor, as the text renderer calls them.
TEST(RendererSlots, EveryTextureAtlasOperationSitsInItsSlot)
{
    using A = renderer::ITextureAtlas;
    // Rows stand two to a line here, which has no meaning: each carries its own number. Nine
    // operations fill slots 2 to 10 without a gap. None of the names needs a cast, as taking the
    // address of each is unambiguous. Should one of them gain an overload, its row stops compiling
    // until a cast names the wanted signature, and the new overload needs a row and a number too.
    const Slot slots[] = {
        {SlotOf(&A::Construct), 2, "Construct"},         {SlotOf(&A::Release), 3, "Release"},
        {SlotOf(&A::AddTexture), 4, "AddTexture"},       {SlotOf(&A::Reset), 5, "Reset"},
        {SlotOf(&A::GetColorFormat), 6, "GetColorFormat"}, {SlotOf(&A::GetWidth), 7, "GetWidth"},
        {SlotOf(&A::GetHeight), 8, "GetHeight"},         {SlotOf(&A::GetTextureId), 9, "GetTextureId"},
        {SlotOf(&A::SetActive), 10, "SetActive"},
    };
    // Since the numbers run without a gap, an operation removed from the middle shows twice: its
    // own row no longer compiles, and once that row is taken out the later rows fail by one.
    // Lowering the expected numbers to match would hide that the layout has changed for callers
    // already built.
    for (const Slot& s : slots)
        EXPECT_EQ(s.slot, s.expected) << s.name;
}

} // namespace RendererSlots_test
} // namespace
