// The OpenGL back end's draw path over the recording GL: the built-in program choice, what a
// repeated draw leaves out, batch matching and the flushing guards, the four uniforms, the
// staged attribute pointers of the three polygon kinds, index and mesh draws, and thick lines.
#include <Platform/Utils/Platform.h>
#include <Renderer/OpenGLRenderer.h>
#include <Renderer/PackedPolygon.h>
#include <Renderer/ShaderManager.h>
#include <Renderer/ShaderProgram.h>
#include <Renderer/TextureManager.h>
#include <support/CaptureLog.h>
#include <support/PlatformFixture.h>
#include <support/RecordingGL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace OpenGLRendererDraw_test {

using namespace renderer;
using R = IRenderer;
using Calls = std::vector<std::string>;

// A batcher that is in the middle of its own flush.
class FlushingBatcher : public CDrawCallBatcher {
public:
    // Raises the base class's m_flushing outside any real flush and keeps it raised for the
    // object's whole life, so code that checks for a flush in progress takes that path with no
    // geometry queued.
    explicit FlushingBatcher(IRenderer* renderer) : CDrawCallBatcher(renderer, nullptr) { m_flushing = true; }
};

// The back end with its draw-path members open; the thick-line renderer's strips and the buffer
// bindings (whose GL calls are the resources' work) are noted instead of drawn.
class DrawBackEnd : public COpenGLRenderer {
public:
    // Filled only while interceptStrips is true. Otherwise a strip goes on to the base class and
    // shows up in the GL recording instead.
    std::vector<int32> thickStrips; // vertex count of each strip the thick-line renderer drew
    bool interceptStrips = false;
    std::vector<std::string> bindings;
    // May stay null: BindVBO then notes the binding without its place among the GL calls. Make
    // sets it right after construction, before Init runs.
    const qortest::RecordingGL* recorder = nullptr;
    // Runs parallel to bindings: the GL call at index bindingsAt[i], if there is one, is the first
    // made after bindings[i]. The indexes count from the last clearing of the recording, so a test
    // that reads them clears both vectors just before CallsOf.
    std::vector<std::size_t> bindingsAt; // GL calls recorded before each binding

    using COpenGLRenderer::DrawTriangleStrip;
    void DrawTriangleStrip(const TPolygonUnpacked_2D& polygon) override
    {
        // The using-declaration above is needed because overriding one overload would otherwise
        // hide any others of that name in the base class.
        if (interceptStrips)
            thickStrips.push_back(polygon.vertexCount);
        else
            COpenGLRenderer::DrawTriangleStrip(polygon);
    }
    void BindVBO(EVBOType type, uint32 id) override
    {
        // Written as "type:id". In the expected lists type 0 is the vertex buffer, type 1 the
        // index buffer and id 0 an unbinding. The base class is not called, so no buffer bind from
        // here enters the GL recording.
        bindings.push_back(std::to_string(int(type)) + ":" + std::to_string(id));
        if (recorder != nullptr)
            bindingsAt.push_back(recorder->Calls().size());
    }

    // A reference to the requested state, so a test can write colour modes directly that no
    // pipeline flag produces.
    TFragmentState& Fragment() { return m_requestedFragment; }
    CGPUObjectManager* TextureMgr() const { return m_pTextureMgr; }
    CShaderManager* ShaderMgr() const { return m_pShaderMgr; }
    pz::map<uint32, TUniformLocations>& Locations() { return m_uniformLocations; }
    // Swaps the main batcher, or a named batch's, for another; answers the one it held.
    CDrawCallBatcher* SwapMainBatcher(CDrawCallBatcher* batcher)
    {
        // The parameter is a by-value copy, so after the swap it holds the former member and can
        // be returned. Ownership does not change hands: a test that swaps in a batcher from its
        // stack must swap the old one back before that local goes out of scope.
        std::swap(m_pMainBatcher, batcher);
        return batcher;
    }
    CDrawCallBatcher* SwapBatcher(std::size_t entry, CDrawCallBatcher* batcher)
    {
        std::swap(m_drawCallBatches[entry].m_batcher, batcher);
        return batcher;
    }
    std::string ActiveProgramName() const
    {
        // A program's name is its vertex shader's name followed directly by its fragment shader's.
        // "CVSBasic_PCCFSBasic_C" is thus CVSBasic_PC with CFSBasic_C, while
        // "CVSBasic_PCFSBasic_EnvColor" has the position-only CVSBasic_P.
        const IShaderProgram* program = m_pShaderMgr->GetActiveProgram();
        return program != nullptr ? program->GetName() : "none";
    }
};

std::string Ptr(const void* pointer)
{
    // The text has to equal what the recording prints for the same address, and the format of %p
    // belongs to the C library. The mesh tests below spell a null pointer as "(nil)", the glibc
    // form.
    char text[32];
    std::snprintf(text, sizeof text, "%p", pointer);
    return text;
}

// Calls of the recording whose text starts with prefix.
Calls Starting(const Calls& calls, const std::string& prefix)
{
    Calls found;
    for (const std::string& call : calls) {
        // compare clamps the length to the call's own, so a call shorter than the prefix simply
        // does not match. A prefix without its parenthesis selects a family: "glDraw" finds
        // glDrawArrays and glDrawElements, and "glUniform" also finds glUniformMatrix4fv.
        if (call.compare(0, prefix.size(), prefix) == 0)
            found.push_back(call);
    }
    return found;
}

bool Has(const Calls& calls, const std::string& call)
{
    // Compares the whole text, arguments included, unlike the prefix search above.
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// One triangle with every attribute, readable as each polygon kind.
struct Triangle {
    // Solid reads these as three 3D corners. Flat passes the same address and reads the first six
    // floats as (0,0), (0,1), (0,0), so the two kinds can be told apart in the recording by
    // component count and stride alone.
    float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    float texCoords[6] = {0, 0, 1, 0, 0, 1};
    uint8 colors[12] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255};
    float normals[9] = {0, 0, 1, 0, 0, 1, 0, 0, 1};
    uint16 indices[3] = {0, 1, 2};

    // kinds: TVertexAttributeKind bits beyond the position.
    R::TPolygonUnpacked Solid(uint32 kinds = 0) const
    {
        // An attribute that is not asked for is null, which is how the polygon tells the renderer
        // its layout. The arrays are borrowed, so the Triangle must outlive the draw, and the
        // tests compare the recorded pointers with these very addresses.
        return {3,
                positions,
                (kinds & EAttr_TexCoord) ? texCoords : nullptr,
                (kinds & EAttr_Color) ? colors : nullptr,
                (kinds & EAttr_Normal) ? normals : nullptr,
                0,
                nullptr};
    }
    // The triangle's positions as a mesh in client memory.
    R::TMeshDesc Mesh() const
    {
        R::TMeshDesc mesh;
        mesh.Reset();
        mesh.primitive = R::EPrim_Triangles;
        mesh.vertexCount = 3;
        R::TAttributeDesc position{};
        position.kind = EAttr_Position;
        // Component count, storage type, normalised flag, stride in bytes and data pointer: three
        // floats make the stride 12.
        position.upload = {3, ESto_Float, false, 12, positions};
        mesh.SetAttribute(0, position);
        return mesh;
    }
    R::TPolygonUnpacked_2D Flat(uint32 kinds = 0) const
    {
        const R::TPolygonUnpacked s = Solid(kinds);
        return {s.vertexCount, s.positions, s.texCoords, s.colors, s.normals, s.indexCount, s.indices};
    }
};

class OpenGLRendererDrawTest : public qortest::PlatformTest {
protected:
    // The script is filled in before Make, so that the back end already meets these answers when
    // it initialises. Tests that alter the script afterwards do so before their first draw.
    void SetUp() override
    {
        PlatformTest::SetUp();
        gl.script.locations = {{"avPosition", 0}, {"avTexCoord", 1}, {"avColor", 2}, {"avNormal", 3}};
        gl.script.uniformLocations = {{"umTransfMatrix", 0}, {"uvEnvColor", 1}, {"usTexSampler", 2}, {"pointsize", 3}};
        // The widest line the scripted GL offers. Pens of 1 to 5 in the tests below stay within
        // it, and a pen of 20 goes beyond it and brings in the thick-line or clamping path.
        gl.script.lineWidthRange[1] = 10.0f;
        Make();
    }
    void TearDown() override
    {
        // The back end has to be destroyed while the platform that the base fixture set up is
        // still there.
        m_backEnd.reset();
        PlatformTest::TearDown();
    }
    // A back end past Init with every block in GL and the calls so far forgotten.
    void Make()
    {
        // Can be called again in a test for a fresh back end with no active program. The new one
        // is constructed before the old one is destroyed, and whatever GL calls either makes are
        // dropped by the ClearCalls at the end.
        m_backEnd.reset(new DrawBackEnd);
        m_backEnd->recorder = &gl;
        // A failed ASSERT here leaves only Make, not the test that called it, so the recording is
        // then not cleared.
        ASSERT_TRUE(m_backEnd->Init(pz::function<bool>()));
        m_backEnd->UpdateRasterizerState(true);
        m_backEnd->UpdateDepthStencilState(true);
        m_backEnd->UpdateBlendState(true);
        m_backEnd->UpdateClearState(true);
        gl.ClearCalls();
    }
    DrawBackEnd& B() { return *m_backEnd; }
    // Registers a texture or buffer the harness stands for, as its creation would.
    template <class T> void AddObject(T object, uint32 id, uint32 size)
    {
        // The object is a by-value copy, so the caller's own keeps its id and size.
        object.m_id = id;
        object.m_size = size;
        B().TextureMgr()->AddObjectToMap(object);
    }
    // The calls of one draw.
    template <class F> Calls CallsOf(F&& draw)
    {
        // Forgets everything recorded before, then returns a copy that later draws cannot change.
        // Tests that need the calls of several steps together clear and read gl themselves.
        gl.ClearCalls();
        draw();
        return gl.Calls();
    }

    // Declared before m_backEnd and therefore destroyed after it, so the back end never outlives
    // the recording it points to.
    qortest::RecordingGL gl;
    std::unique_ptr<DrawBackEnd> m_backEnd;
    Triangle tri;
};

TEST(OpenGLRendererDrawTables, StorageTypesAndPrimitivesWithTheirFallbacks)
{
    // Values 0 to 3 give the integer types and 4 to 6 all give GL_FLOAT, so the last two show the
    // fallback.
    const GLenum types[] = {GL_BYTE, GL_UNSIGNED_BYTE, GL_SHORT, GL_UNSIGNED_SHORT, GL_FLOAT, GL_FLOAT, GL_FLOAT};
    for (uint8 v = 0; v < 7; ++v)
        EXPECT_EQ(COpenGLRenderer::StorageTypeToGL(v), types[v]) << int(v);
    // The first six values have a mode of their own; 6 and 7 fall back to GL_TRIANGLES.
    const GLenum modes[] = {GL_POINTS,         GL_LINES,          GL_LINE_STRIP, GL_TRIANGLES,
                            GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN,   GL_TRIANGLES,  GL_TRIANGLES};
    for (int v = 0; v < 8; ++v)
        EXPECT_EQ(COpenGLRenderer::PrimitiveToGL(R::TPrimitive(v)), modes[v]) << v;
}

TEST_F(OpenGLRendererDrawTest, FragmentShaderByColourModeAlphaTestAndColourBit)
{
    struct Case {
        int32 mode;
        bool alphaTest;
        TDefaultFragmentShader plain, colored;
    };
    // The alpha test changes the choice in mode 1 only. Modes 3 and -1 give the plain colour
    // shader even when the polygon has a colour array.
    const Case cases[] = {
        {0, false, EDefFS_EnvColor, EDefFS_C},          {0, true, EDefFS_EnvColor, EDefFS_C},
        {1, false, EDefFS_T_EnvColor, EDefFS_TC},       {1, true, EDefFS_T_EnvColorA, EDefFS_TCA},
        {2, false, EDefFS_Ta_EnvColor, EDefFS_TaC},     {2, true, EDefFS_Ta_EnvColor, EDefFS_TaC},
        {3, false, EDefFS_EnvColor, EDefFS_EnvColor},   {-1, true, EDefFS_EnvColor, EDefFS_EnvColor},
    };
    for (const Case& c : cases) {
        B().Fragment().m_colorMode = c.mode;
        B().Fragment().m_alphaTest = c.alphaTest;
        EXPECT_EQ(B().GetDefaultFragmentShader(EAttr_Position | EAttr_TexCoord), c.plain) << c.mode << c.alphaTest;
        // The layout here has no texture coordinates, yet mode 1 still answers EDefFS_TC: of the
        // layout, only the colour bit steers the fragment shader, and the rest matters to the
        // vertex shader.
        EXPECT_EQ(B().GetDefaultFragmentShader(EAttr_Position | EAttr_Color), c.colored) << c.mode << c.alphaTest;
    }
}

TEST_F(OpenGLRendererDrawTest, DrawActivatesTheBuiltInPairOfItsLayoutAndColourMode)
{
    struct Case {
        int32 flags; // pipeline flags set before the draw
        int32 mode;  // written straight into the request when not -1 (no flag gives mode 3)
        uint32 kinds;
        const char* program;
    };
    // In the first row the two flags give colour mode 1 with the alpha test, and the colour array
    // turns that into CFSBasic_TCA; position, texture coordinates and colour give CVSBasic_PTC.
    // The second row has the same layout, but mode 3 ignores the colours.
    const Case cases[] = {
        {R::EFlg_Textured | R::EFlg_AlphaTest, -1, EAttr_TexCoord | EAttr_Color, "CVSBasic_PTCCFSBasic_TCA"},
        {0, 3, EAttr_TexCoord | EAttr_Color, "CVSBasic_PTCCFSBasic_EnvColor"},
        {0, 3, 0, "CVSBasic_PCFSBasic_EnvColor"},
        {0, -1, EAttr_Color | EAttr_Normal, "CVSBasic_PCNCFSBasic_C"},
        {R::EFlg_TextureAlpha, -1, EAttr_TexCoord, "CVSBasic_PTCFSBasic_Ta_EnvColor"},
        {R::EFlg_Textured, -1, EAttr_TexCoord | EAttr_Normal, "CVSBasic_PTNCFSBasic_T_EnvColor"},
    };
    for (const Case& c : cases) {
        // A fresh back end for each case means no program is active yet, so exactly one
        // glUseProgram is expected even when two cases in a row would choose the same shader.
        Make();
        if (c.flags != 0)
            B().SetFlag(c.flags);
        if (c.mode != -1)
            B().Fragment().m_colorMode = c.mode;
        B().DrawTriangles(tri.Solid(c.kinds));
        EXPECT_EQ(B().ActiveProgramName(), c.program);
        EXPECT_EQ(Starting(gl.Calls(), "glUseProgram").size(), 1u) << c.program;
        EXPECT_EQ(Starting(gl.Calls(), "glDrawArrays"), (Calls{"glDrawArrays(GL_TRIANGLES, 0, 3)"})) << c.program;
    }
}

TEST_F(OpenGLRendererDrawTest, AProgramThatCannotBeMadeDropsTheDrawWithAWarning)
{
    // Set after Init has succeeded: the built-in program is linked only when a draw first needs
    // it, so the failure appears in the draw.
    gl.script.linkStatus = GL_FALSE;
    qortest::ScopedCaptureLog log;
    B().SetFlag(R::EFlg_Textured);
    B().DrawTriangles(tri.Solid(EAttr_Color));
    // vertexAttributes=5 is the position bit together with the colour bit, colorMode=1 comes from
    // EFlg_Textured and arrayColor=1 from the colour array.
    const std::vector<qortest::LogLine> failed = log.Matching(
        "<renderer::COpenGLRenderer::SetupDraw> Error setting default shader! vertexAttributes=5 colorMode=1 arrayColor=1");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].level, int(pz::Log::eWarning));
    EXPECT_TRUE(Starting(gl.Calls(), "glDraw").empty());
    EXPECT_TRUE(Starting(gl.Calls(), "glVertexAttribPointer").empty());
}

TEST_F(OpenGLRendererDrawTest, RepeatedDrawSendsOnlyPointersAndWhatChanged)
{
    B().SetPenWidth(1.0f);
    // Brings the program, the enabled array and the uniforms into GL, so the recordings that
    // follow hold only what a later draw adds. The first DrawPoints further down does the same for
    // points.
    B().DrawTriangles(tri.Solid());
    const std::string pointer = "glVertexAttribPointer(0, 3, GL_FLOAT, 0, 12, " + Ptr(tri.positions) + ")";
    // Pointers are sent again even for the same addresses, while the program, the enabled slots
    // and the uniforms are left out.
    EXPECT_EQ(CallsOf([&] { B().DrawTriangles(tri.Solid()); }), (Calls{pointer, "glDrawArrays(GL_TRIANGLES, 0, 3)"}));
    // Each byte times the single-precision 0.0039215679: 255 / 255.0f would give 1, 0.0039215689
    // and 0.50196081.
    B().SetColor(TColor(255, 1, 128, 0));
    EXPECT_EQ(CallsOf([&] { B().DrawTriangles(tri.Solid()); }),
              (Calls{"glUniform4f(1, 0.99999982, 0.0039215679, 0.50196069, 0)", pointer,
                     "glDrawArrays(GL_TRIANGLES, 0, 3)"}));
    // Only the pen between two point draws: the point size and nothing else.
    B().DrawPoints(tri.Solid());
    B().SetPenWidth(5.0f);
    EXPECT_EQ(CallsOf([&] { B().DrawPoints(tri.Solid()); }),
              (Calls{"glUniform1f(3, 5)", pointer, "glDrawArrays(GL_POINTS, 0, 3)"}));
}

TEST_F(OpenGLRendererDrawTest, ProgramChangeSendsTransformSamplerColourAndPointSize)
{
    B().SetPenWidth(2.0f);
    B().SetColor(TColor(0, 0, 255, 255));
    pz::Mat4<float> projection = pz::Mat4<float>::Ident(), view = pz::Mat4<float>::Ident(),
                    model = pz::Mat4<float>::Ident();
    // Scale, quarter turn and offsets are chosen so that the matrices do not commute and a wrong
    // order of multiplication shows. Read as row-vector matrices with the translation in the last
    // four values, model, view and projection take the origin to (3, 4), then (1, 3), then (3,
    // 11). These small values are exact in floats, so the comparison below needs no tolerance.
    const float p[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 1, 2, 0, 1};
    const float v[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1};
    const float m[16] = {0.125f, 0, 0, 0, 0, 0.125f, 0, 0, 0, 0, 1, 0, 3, 4, 0, 1};
    projection = p;
    view = v;
    model = m;
    B().LoadMatrix(R::EMatrix_Projection, projection);
    B().LoadMatrix(R::EMatrix_View, view);
    B().LoadMatrix(R::EMatrix_Model, model);
    const Calls calls = CallsOf([&] { B().DrawTriangles(tri.Solid()); });
    // A reference to the top of the transform stack, not a copy. The upload passes this same
    // address to GL, which is why the pointer text still matches after the view matrix is reloaded
    // below.
    const pz::Mat4<float>& sent = B().TopMatrix(R::EMatrix_Transform);
    const Calls uniforms = Starting(calls, "glUniform");
    // Stops the test here on a wrong count, because the lines below index all four entries.
    ASSERT_EQ(uniforms.size(), 4u);
    EXPECT_EQ(uniforms[0], "glUniformMatrix4fv(0, 1, 0, " + Ptr(sent.GetData()) + ")");
    EXPECT_EQ(uniforms[1], "glUniform1i(2, 0)");
    EXPECT_EQ(uniforms[2], "glUniform4f(1, 0, 0, 0.99999982, 0.99999982)");
    EXPECT_EQ(uniforms[3], "glUniform1f(3, 2)");
    const pz::Mat4<float> expected = model * view * projection;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(sent.GetData()[i], expected.GetData()[i]) << i;
    // A matrix change alone: the transform alone.
    B().LoadMatrix(R::EMatrix_View, pz::Mat4<float>::Ident());
    EXPECT_EQ(Starting(CallsOf([&] { B().DrawTriangles(tri.Solid()); }), "glUniform"),
              (Calls{"glUniformMatrix4fv(0, 1, 0, " + Ptr(sent.GetData()) + ")"}));
}

// The new program's uniforms hold nothing yet: a change of program alone sends all four.
TEST_F(OpenGLRendererDrawTest, AProgramChangeAloneSendsEveryUniform)
{
    B().SetPenWidth(3.0f);
    B().SetColor(TColor(0, 0, 255, 255));
    B().DrawTriangles(tri.Solid());
    EXPECT_EQ(B().ActiveProgramName(), "CVSBasic_PCFSBasic_EnvColor");
    // Pen, colour and matrices are untouched since the last draw. Only the added texture
    // coordinates select another vertex shader, so the four uniforms can come from nothing but the
    // program change.
    const Calls calls = CallsOf([&] { B().DrawTriangles(tri.Solid(EAttr_TexCoord)); });
    EXPECT_EQ(B().ActiveProgramName(), "CVSBasic_PTCFSBasic_EnvColor");
    EXPECT_EQ(Starting(calls, "glUniform"),
              (Calls{"glUniformMatrix4fv(0, 1, 0, " + Ptr(B().TopMatrix(R::EMatrix_Transform).GetData()) + ")",
                     "glUniform1i(2, 0)", "glUniform4f(1, 0, 0, 0.99999982, 0.99999982)", "glUniform1f(3, 3)"}));
}

TEST_F(OpenGLRendererDrawTest, MissingUniformsAreSkippedButTheTransformGoesToMinusOne)
{
    // Takes effect although the back end is already initialised, because the program and its
    // uniform locations are first made by the draw below.
    gl.script.uniformLocations = {{"pointsize", 3}};
    B().SetPenWidth(4.0f);
    const Calls uniforms = Starting(CallsOf([&] { B().DrawPoints(tri.Solid()); }), "glUniform");
    ASSERT_EQ(uniforms.size(), 2u);
    // The first 29 characters run up to the matrix pointer, whose address is not compared. GL
    // ignores an upload to location -1 without an error, so sending it is harmless.
    EXPECT_EQ(uniforms[0].substr(0, 29), "glUniformMatrix4fv(-1, 1, 0, ");
    EXPECT_EQ(uniforms[1], "glUniform1f(3, 4)");
}

// A point program made active after the pen was set still gets the pen as its size.
TEST_F(OpenGLRendererDrawTest, PointSizeAlsoGoesToAProgramActivatedAfterThePenChange)
{
    B().SetPenWidth(5.0f);
    B().DrawPoints(tri.Solid());
    EXPECT_EQ(B().ActiveProgramName(), "CVSBasic_PCFSBasic_EnvColor");
    const Calls calls = CallsOf([&] { B().DrawPoints(tri.Solid(EAttr_Color)); });
    EXPECT_EQ(B().ActiveProgramName(), "CVSBasic_PCCFSBasic_C");
    EXPECT_TRUE(Has(calls, "glUniform1f(3, 5)"));
}

TEST_F(OpenGLRendererDrawTest, UniformWarningsForAnUnknownProgramAndARefusedEntry)
{
    B().DrawTriangles(tri.Solid());
    const uint32 handle = B().GetShaderManager()->GetActiveProgramId();
    // Leaves the program active but without its table entry, which is the state the first warning
    // is about.
    B().Locations().clear();
    {
        qortest::ScopedCaptureLog log;
        const Calls calls = CallsOf([&] { B().DrawTriangles(tri.Solid()); });
        const std::vector<qortest::LogLine> unknown =
            log.Matching("<renderer::COpenGLRenderer::UploadUniforms> UploadUniforms failed, shader with handle " +
                         std::to_string(handle) + " has no registered uniform locations!");
        ASSERT_EQ(unknown.size(), 1u);
        EXPECT_EQ(unknown[0].level, int(pz::Log::eWarning));
        EXPECT_TRUE(Starting(calls, "glUniform").empty());
        // A missing entry costs the draw its uniforms but not the draw itself.
        EXPECT_TRUE(Has(calls, "glDrawArrays(GL_TRIANGLES, 0, 3)"));
    }
    qortest::ScopedCaptureLog log;
    gl.ClearCalls();
    {
        // The table is empty since the clear above, so the handle needs a new entry and that
        // allocation is made to fail. The inner scope ends the fault before the log is searched.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(1));
        B().UpdateUniformLocations(handle);
    }
    const std::vector<qortest::LogLine> refused =
        log.Matching("<renderer::COpenGLRenderer::UpdateUniformLocations> UpdateUniformLocations failed, not enough "
                     "memory to register uniform locations!");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].level, int(pz::Log::eWarning));
    // With no GL call recorded, the entry is evidently claimed before any location is queried, and
    // a refusal leaves nothing half registered.
    EXPECT_TRUE(gl.Calls().empty());
    EXPECT_TRUE(B().Locations().empty());
}

TEST_F(OpenGLRendererDrawTest, StagedPointersOfTheThreePolygonKinds)
{
    using Packed = PackedPolygon<3, float, false, 2, float, false, 4, unsigned char, true, 3, float, false>;
    // One vertex takes 12 bytes of position, 8 of texture coordinates, 4 of colour and 12 of
    // normal, 36 in all. The attributes therefore start at bytes 0, 12, 20 and 24, and all four
    // share the stride of 36.
    const uint8 vertices[3 * 36] = {};
    const Packed packed(3, vertices);
    const uint32 all = EAttr_TexCoord | EAttr_Color | EAttr_Normal;
    // The unpacked kinds differ only in their position.
    const auto Unpacked = [&](const std::string& position) {
        // The stride is the size of one element because each array is tightly packed: 12 for three
        // floats, 4 for four bytes, 8 for two floats.
        return Calls{"glVertexAttribPointer(3, 3, GL_FLOAT, 0, 12, " + Ptr(tri.normals) + ")",
                     "glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, 1, 4, " + Ptr(tri.colors) + ")",
                     "glVertexAttribPointer(1, 2, GL_FLOAT, 0, 8, " + Ptr(tri.texCoords) + ")", position};
    };
    struct Case {
        const char* name;
        std::function<void()> draw;
        Calls pointers; // the program's attributes from the last to the first
    };
    const std::vector<Case> cases = {
        {"3D",
         [&] { B().DrawTriangles(tri.Solid(all)); },
         Unpacked("glVertexAttribPointer(0, 3, GL_FLOAT, 0, 12, " + Ptr(tri.positions) + ")")},
        {"2D",
         [&] { B().DrawTriangles(tri.Flat(all)); },
         Unpacked("glVertexAttribPointer(0, 2, GL_FLOAT, 0, 8, " + Ptr(tri.positions) + ")")},
        {"packed",
         [&] { B().DrawTriangles(packed); },
         {"glVertexAttribPointer(3, 3, GL_FLOAT, 0, 36, " + Ptr(vertices + 24) + ")",
          "glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, 1, 36, " + Ptr(vertices + 20) + ")",
          "glVertexAttribPointer(1, 2, GL_FLOAT, 0, 36, " + Ptr(vertices + 12) + ")",
          "glVertexAttribPointer(0, 3, GL_FLOAT, 0, 36, " + Ptr(vertices) + ")"}},
    };
    for (const Case& c : cases) {
        const Calls calls = CallsOf(c.draw);
        EXPECT_EQ(B().ActiveProgramName(), "CVSBasic_PTCNCFSBasic_C") << c.name;
        EXPECT_EQ(Starting(calls, "glVertexAttribPointer"), c.pointers) << c.name;
    }
}

// GL refuses a pointer for location -1, which an attribute the linker dropped has.
TEST_F(OpenGLRendererDrawTest, AttributeTheProgramLacksGetsNoPointer)
{
    // Erased before the first draw, so the program is made without a location for the normal. The
    // polygon still supplies its normals, and they must be passed over.
    gl.script.locations.erase("avNormal");
    EXPECT_EQ(Starting(CallsOf([&] { B().DrawTriangles(tri.Solid(EAttr_Normal)); }), "glVertexAttribPointer"),
              (Calls{"glVertexAttribPointer(0, 3, GL_FLOAT, 0, 12, " + Ptr(tri.positions) + ")"}));
}

TEST_F(OpenGLRendererDrawTest, ClientIndicesOnlyWithACountElseTheVertices)
{
    R::TPolygonUnpacked polygon = tri.Solid();
    polygon.indexCount = 5; // no indices to go with it
    EXPECT_EQ(Starting(CallsOf([&] { B().DrawTriangles(polygon); }), "glDraw"),
              (Calls{"glDrawArrays(GL_TRIANGLES, 0, 3)"}));
    polygon.indices = tri.indices;
    polygon.indexCount = 3;
    EXPECT_EQ(Starting(CallsOf([&] { B().DrawLines(polygon); }), "glDraw"),
              (Calls{"glDrawElements(GL_LINES, 3, GL_UNSIGNED_SHORT, " + Ptr(tri.indices) + ")"}));
    // A polygon with no vertices, like the one without positions below, is dropped before any GL
    // call, even though its indices are valid.
    polygon.vertexCount = 0;
    EXPECT_TRUE(CallsOf([&] { B().DrawTriangles(polygon); }).empty());
    polygon = tri.Solid();
    polygon.positions = nullptr;
    EXPECT_TRUE(CallsOf([&] { B().DrawTriangles(polygon); }).empty());
}

// Only the slots the polygon staged are enabled, so a caller's program does not read pointers
// that an earlier draw left in the others.
TEST_F(OpenGLRendererDrawTest, PolygonEnablesOnlyItsStagedSlotsOfACallersProgram)
{
    // Leaves slots 0, 1 and 2 enabled and its program active. With autoselection off that program
    // stays, and since the next polygon stages the position alone, slots 2 and 1 are switched off.
    B().DrawTriangles(tri.Solid(EAttr_TexCoord | EAttr_Color));
    EXPECT_EQ(B().ActiveProgramName(), "CVSBasic_PTCCFSBasic_C");
    B().DisableShaderAutoselect();
    const Calls calls = CallsOf([&] { B().DrawTriangles(tri.Solid()); });
    EXPECT_EQ(B().ActiveProgramName(), "CVSBasic_PTCCFSBasic_C");
    EXPECT_EQ(Starting(calls, "glDisableVertexAttribArray"),
              (Calls{"glDisableVertexAttribArray(2)", "glDisableVertexAttribArray(1)"}));
}

TEST_F(OpenGLRendererDrawTest, MatchingNamedBatchTakesThePolygonWithoutAGLCall)
{
    // The batch takes only polygons whose layout is exactly the position, and it holds them until
    // a flush, so a match shows as an empty recording.
    B().BeginDrawCallBatch(0, EAttr_Position);
    EXPECT_TRUE(CallsOf([&] { B().DrawTriangles(tri.Solid()); }).empty());
    // Another layout matches no batch.
    EXPECT_TRUE(Has(CallsOf([&] { B().DrawTriangles(tri.Solid(EAttr_Color)); }), "glDrawArrays(GL_TRIANGLES, 0, 3)"));
    // A batch that is drawing its own geometry is not matched.
    FlushingBatcher flushing(&B());
    CDrawCallBatcher* held = B().SwapBatcher(0, &flushing);
    const Calls calls = CallsOf([&] { B().DrawTriangles(tri.Solid()); });
    B().SwapBatcher(0, held);
    // The coloured polygon just before had activated another program, so this name shows that the
    // unmatched polygon went through the full set-up for its own layout.
    EXPECT_EQ(B().ActiveProgramName(), "CVSBasic_PCFSBasic_EnvColor");
    EXPECT_TRUE(Has(calls, "glDrawArrays(GL_TRIANGLES, 0, 3)"));
}

// The batch recorded the texture the active unit requested when it was opened.
TEST_F(OpenGLRendererDrawTest, NamedBatchMatchesOnlyUnderItsTexture)
{
    AddObject(CGPUObjectManager::TTexture(), 7, 64);
    B().SetActiveTexture(7);
    B().BeginDrawCallBatch(0, EAttr_Position);
    B().ResetActiveTexture(R::ETex_2D);
    EXPECT_TRUE(Has(CallsOf([&] { B().DrawTriangles(tri.Solid()); }), "glDrawArrays(GL_TRIANGLES, 0, 3)"));
    // Requesting the recorded texture again makes the same polygon match once more: the batch
    // stayed open in between.
    B().SetActiveTexture(7);
    EXPECT_TRUE(CallsOf([&] { B().DrawTriangles(tri.Solid()); }).empty());
}

// A line strip matches the batch but its batcher declines it: it is set up as a draw of its own.
TEST_F(OpenGLRendererDrawTest, PolygonDeclinedByTheMatchedBatchGetsItsOwnProgramAndState)
{
    // Activates the coloured program and, with the blend flag still only requested, leaves GL in a
    // state that is wrong for the strip. If the matched batch had spared it the set-up, both the
    // old program and the missing glEnable would show.
    B().DrawTriangles(tri.Solid(EAttr_Color));
    B().SetFlag(R::EFlg_Blend);
    B().BeginDrawCallBatch(0, EAttr_Position);
    const Calls calls = CallsOf([&] { B().DrawLineStrip(tri.Flat()); });
    EXPECT_EQ(B().ActiveProgramName(), "CVSBasic_PCFSBasic_EnvColor");
    EXPECT_TRUE(Has(calls, "glEnable(GL_BLEND)"));
    EXPECT_EQ(Starting(calls, "glUseProgram").size(), 1u);
    EXPECT_EQ(Starting(calls, "glVertexAttribPointer"),
              (Calls{"glVertexAttribPointer(0, 2, GL_FLOAT, 0, 8, " + Ptr(tri.positions) + ")"}));
    EXPECT_TRUE(Has(calls, "glDrawArrays(GL_LINE_STRIP, 0, 3)"));
}

TEST_F(OpenGLRendererDrawTest, WhileTheMainBatcherFlushesAPolygonIsDrawnAtOnce)
{
    // Puts into GL the program and uniforms that the draw during the flush then relies on.
    B().DrawTriangles(tri.Solid());
    B().EnableDrawCallBatching();
    B().SetFlag(R::EFlg_Blend);
    B().BeginDrawCallBatch(0, EAttr_Position);
    FlushingBatcher flushing(&B());
    CDrawCallBatcher* held = B().SwapMainBatcher(&flushing);
    const Calls calls = CallsOf([&] { B().DrawTriangles(tri.Solid()); });
    B().SwapMainBatcher(held);
    // Neither the blend flag nor the open batch with the same layout has any effect: during a
    // flush the polygon is drawn with the state already in GL. Changing state at that point would
    // disturb the geometry being flushed.
    EXPECT_EQ(calls, (Calls{"glVertexAttribPointer(0, 3, GL_FLOAT, 0, 12, " + Ptr(tri.positions) + ")",
                            "glDrawArrays(GL_TRIANGLES, 0, 3)"}));
}

TEST_F(OpenGLRendererDrawTest, WithoutAutoselectTheMainBatcherNeverMergesTwoPolygons)
{
    B().DrawTriangles(tri.Solid());
    B().DisableShaderAutoselect();
    B().EnableDrawCallBatching();
    gl.ClearCalls();
    for (int i = 0; i < 3; ++i)
        B().DrawTriangles(tri.Solid());
    // The main batcher may still hold geometry after the last draw, so the recording is complete
    // only after this flush.
    B().FlushDrawCalls();
    EXPECT_EQ(Starting(gl.Calls(), "glDraw"), (Calls(3, "glDrawArrays(GL_TRIANGLES, 0, 3)")));
    // With autoselection the same draws merge into one.
    B().EnableShaderAutoselect();
    gl.ClearCalls();
    for (int i = 0; i < 3; ++i)
        B().DrawTriangles(tri.Solid());
    B().FlushDrawCalls();
    // Three polygons of three vertices each arrive as one draw of 9.
    EXPECT_EQ(Starting(gl.Calls(), "glDraw"), (Calls{"glDrawArrays(GL_TRIANGLES, 0, 9)"}));
}

// Flags that only steer the program choice, here the alpha test of an untextured mode, leave
// the program as it was: the draws still merge.
TEST_F(OpenGLRendererDrawTest, AFlagThatKeepsTheProgramDoesNotStopTheMainBatcherMerging)
{
    // Activates the program first, so the alpha test flag set next is the only thing that differs
    // when the batched draws begin. In colour mode 0 it selects the same fragment shader as
    // before.
    B().DrawTriangles(tri.Solid());
    B().SetFlag(R::EFlg_AlphaTest);
    B().EnableDrawCallBatching();
    gl.ClearCalls();
    for (int i = 0; i < 3; ++i)
        B().DrawTriangles(tri.Solid());
    B().FlushDrawCalls();
    EXPECT_EQ(B().ActiveProgramName(), "CVSBasic_PCFSBasic_EnvColor");
    EXPECT_EQ(Starting(gl.Calls(), "glDraw"), (Calls{"glDrawArrays(GL_TRIANGLES, 0, 9)"}));
}

TEST_F(OpenGLRendererDrawTest, MeshWithACustomAttributeKeepsTheCallersProgram)
{
    B().DrawTriangles(tri.Solid(EAttr_Color));
    R::TMeshDesc mesh = tri.Mesh();
    R::TAttributeDesc other{};
    other.kind = EAttr_Other;
    // Four components, normalised, 4 bytes apart; the fallback changes the type alone, and the
    // other values reach GL as given.
    other.upload = {4, 7, true, 4, tri.colors}; // a storage type beyond the table: GL_FLOAT
    mesh.SetAttribute(1, other);
    const Calls calls = CallsOf([&] { B().Draw(mesh); });
    EXPECT_EQ(B().ActiveProgramName(), "CVSBasic_PCCFSBasic_C");
    EXPECT_TRUE(Starting(calls, "glUseProgram").empty());
    // The mesh's attribute 1 goes to location 2, because avColor is the second attribute of the
    // active program. Mesh attributes are paired with the program's by their order, not by equal
    // numbers.
    EXPECT_EQ(Starting(calls, "glVertexAttribPointer"),
              (Calls{"glVertexAttribPointer(2, 4, GL_FLOAT, 1, 4, " + Ptr(tri.colors) + ")",
                     "glVertexAttribPointer(0, 3, GL_FLOAT, 0, 12, " + Ptr(tri.positions) + ")"}));
    EXPECT_TRUE(Has(calls, "glDrawArrays(GL_TRIANGLES, 0, 3)"));
}

// A mesh is never batched: an open batch of the same state must not spare it its set-up.
TEST_F(OpenGLRendererDrawTest, MeshMatchingAnOpenBatchIsStillSetUp)
{
    B().DrawTriangles(tri.Solid(EAttr_Color));
    B().SetFlag(R::EFlg_Blend);
    B().BeginDrawCallBatch(0, EAttr_Position);
    const R::TMeshDesc mesh = tri.Mesh();
    const Calls calls = CallsOf([&] { B().Draw(mesh); });
    EXPECT_EQ(B().ActiveProgramName(), "CVSBasic_PCFSBasic_EnvColor");
    EXPECT_TRUE(Has(calls, "glEnable(GL_BLEND)"));
    EXPECT_TRUE(Has(calls, "glDrawArrays(GL_TRIANGLES, 0, 3)"));
}

TEST_F(OpenGLRendererDrawTest, MeshDrawsFromBuffersOrClientIndicesAndUnbindsAfterwards)
{
    CGPUObjectManager& mgr = *B().TextureMgr();
    AddObject(CGPUObjectManager::TBufferObject(), 21, 256);
    CGPUObjectManager::TBufferObject indices;
    // Marks the copy registered as 22 as an index buffer; 21 keeps the default and serves as the
    // vertex buffer.
    indices.m_isIndexBuffer = 1;
    AddObject(indices, 22, 64);

    R::TMeshDesc mesh;
    mesh.Reset();
    mesh.primitive = R::TPrimitive(9); // beyond the table: triangles
    mesh.vertexCount = 4;
    mesh.indexCount = 6;
    R::TAttributeDesc position{};
    position.kind = EAttr_Position;
    // With a buffer named, the pointer is an offset into it. Null is therefore the start of buffer
    // 21 and appears as (nil) in the recorded pointer call.
    position.upload = {2, ESto_Float, false, 8, nullptr};
    position.buffer = 21;
    mesh.SetAttribute(0, position);
    struct Case {
        const char* name;
        uint32 indexBuffer;
        const uint16* indices;
        const char* draw;
        std::vector<std::string> bindings;
    };
    // With an index buffer bound, GL reads this pointer as a byte offset: 8 skips four 16-bit
    // indices.
    const uint16* offset = reinterpret_cast<const uint16*>(uintptr_t(8));
    const Case cases[] = {
        {"index buffer", 22, offset, "glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, 0x8)",
         {"0:21", "1:22", "0:0", "1:0"}},
        {"client indices", kNoGLObject, tri.indices, nullptr, {"0:21", "0:0"}},
        {"no indices", kNoGLObject, nullptr, "glDrawArrays(GL_TRIANGLES, 0, 4)", {"0:21", "0:0"}},
    };
    for (const Case& c : cases) {
        mesh.indexBuffer = c.indexBuffer;
        mesh.indices = c.indices;
        B().bindings.clear();
        const Calls calls = CallsOf([&] { B().Draw(mesh); });
        // The client-index case leaves its draw text null because it contains the address of
        // tri.indices, which is filled in here.
        const std::string draw =
            c.draw != nullptr ? c.draw : "glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, " + Ptr(tri.indices) + ")";
        EXPECT_EQ(Starting(calls, "glDraw"), (Calls{draw})) << c.name;
        EXPECT_EQ(Starting(calls, "glVertexAttribPointer"), (Calls{"glVertexAttribPointer(0, 2, GL_FLOAT, 0, 8, (nil))"}))
            << c.name;
        EXPECT_EQ(B().bindings, c.bindings) << c.name;
        EXPECT_EQ(mgr.GetActiveVertexBuffer(), kNoGLObject) << c.name;
        EXPECT_EQ(mgr.GetActiveIndexBuffer(), kNoGLObject) << c.name;
    }
    // Client indices while an index buffer is bound: it is unbound before the draw reads them.
    mgr.SetActiveIndexBuffer(22);
    mesh.indexBuffer = kNoGLObject;
    mesh.indices = tri.indices;
    B().bindings.clear();
    B().Draw(mesh);
    // The index buffer's unbinding comes before the vertex buffer's, the reverse of the clean-up
    // after a draw seen in the first case above: it happens ahead of the draw.
    EXPECT_EQ(B().bindings, (std::vector<std::string>{"0:21", "1:0", "0:0"}));
}

// Walking from the last attribute, the buffer's binding comes first: the client pointer after it
// would be read as an offset into that buffer unless it is unbound in between.
TEST_F(OpenGLRendererDrawTest, MeshClientAttributeAfterABufferAttributeIsReadFromClientMemory)
{
    AddObject(CGPUObjectManager::TBufferObject(), 21, 64);
    R::TMeshDesc mesh = tri.Mesh();
    R::TAttributeDesc color{};
    color.kind = EAttr_Color;
    color.upload = {4, ESto_UnsignedByte, true, 4, nullptr};
    color.buffer = 21;
    mesh.SetAttribute(1, color);
    B().bindings.clear();
    B().bindingsAt.clear();
    const Calls calls = CallsOf([&] { B().Draw(mesh); });
    EXPECT_EQ(B().ActiveProgramName(), "CVSBasic_PCCFSBasic_C");
    // Must be an ASSERT: it guarantees two bindings, so bindingsAt[1] below exists.
    ASSERT_EQ(B().bindings, (std::vector<std::string>{"0:21", "0:0"}));
    const std::string clientPointer = "glVertexAttribPointer(0, 3, GL_FLOAT, 0, 12, " + Ptr(tri.positions) + ")";
    const auto at = std::find(calls.begin(), calls.end(), clientPointer);
    ASSERT_NE(at, calls.end());
    // bindingsAt[1] is the number of GL calls made before the unbinding. If that were 6, the
    // client pointer would have to be call 6 or later, counted from 0, to come after it.
    EXPECT_GE(std::size_t(at - calls.begin()), B().bindingsAt[1]);
    EXPECT_TRUE(Has(calls, "glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, 1, 4, (nil))"));
    EXPECT_EQ(B().TextureMgr()->GetActiveVertexBuffer(), kNoGLObject);
}

TEST_F(OpenGLRendererDrawTest, WideTwoDimensionalLinesGoToTheThickLineRenderer)
{
    // Without this the thick-line renderer's strips would reach GL, and the empty recordings
    // expected below could not tell the two paths apart.
    B().interceptStrips = true;
    B().SetPenWidth(20.0f);
    EXPECT_TRUE(CallsOf([&] { B().DrawLines(tri.Flat()); }).empty());
    EXPECT_TRUE(CallsOf([&] { B().DrawLineStrip(tri.Flat()); }).empty());
    EXPECT_EQ(B().thickStrips.size(), 2u);
    // 3D lines stay GL lines of the widest GL width, as do packed vertices that carry more than a
    // 2-float position.
    B().thickStrips.clear();
    const Calls solid = CallsOf([&] { B().DrawLines(tri.Solid()); });
    // The pen of 20 is clamped to the scripted maximum of 10.
    EXPECT_EQ(Starting(solid, "glLineWidth"), (Calls{"glLineWidth(10)"}));
    EXPECT_TRUE(Has(solid, "glDrawArrays(GL_LINES, 0, 3)"));
    using Wide = PackedPolygon<2, float, false, 0, float, false, 4, unsigned char, true, 0, float, false>;
    using Bare = PackedPolygon<2, float, false, 0, float, false, 0, unsigned char, true, 0, float, false>;
    // Nine floats are 36 bytes, enough for three vertices of the larger layout at 12 bytes each;
    // the bare layout reads only the first 24.
    const float vertices[9] = {};
    const Wide wide(3, vertices);
    // Two floats and four colour bytes. The extra 4 bytes are what keep this polygon from the
    // thick-line renderer.
    ASSERT_EQ(wide.GetVertexSize(), 12);
    EXPECT_TRUE(Has(CallsOf([&] { B().DrawLineStrip(wide); }), "glDrawArrays(GL_LINE_STRIP, 0, 3)"));
    EXPECT_TRUE(B().thickStrips.empty());
    const Bare bare(3, vertices);
    EXPECT_TRUE(CallsOf([&] { B().DrawLineStrip(bare); }).empty());
    EXPECT_EQ(B().thickStrips.size(), 1u);
    // Triangles are never thick lines.
    EXPECT_TRUE(Has(CallsOf([&] { B().DrawTriangles(tri.Flat()); }), "glDrawArrays(GL_TRIANGLES, 0, 3)"));
}

// GL keeps the widest width once it has it: later 3D lines at the same pen send nothing and merge.
TEST_F(OpenGLRendererDrawTest, WidestLineWidthIsSentOnceAndTheLinesStillMerge)
{
    // Sets up the program and state for 3D lines, so only the line width is outstanding when the
    // batched draws follow.
    B().DrawLines(tri.Solid());
    B().EnableDrawCallBatching();
    B().SetPenWidth(20.0f);
    gl.ClearCalls();
    B().DrawLines(tri.Solid());
    B().DrawLines(tri.Solid());
    B().FlushDrawCalls();
    EXPECT_EQ(Starting(gl.Calls(), "glLineWidth"), (Calls{"glLineWidth(10)"}));
    // Two polygons of three vertices merge into one draw of 6. A width sent again for the second
    // would have split them.
    EXPECT_EQ(Starting(gl.Calls(), "glDraw"), (Calls{"glDrawArrays(GL_LINES, 0, 6)"}));
    // A pen back in range sends its own width, so the widest is sent again when it is needed.
    B().SetPenWidth(2.0f);
    // No draw lies between the two pens, so it is the pen change to 2 itself that makes the widest
    // width due again.
    B().SetPenWidth(20.0f);
    EXPECT_EQ(Starting(CallsOf([&] { B().DrawLines(tri.Solid()); }), "glLineWidth"),
              (Calls{"glLineWidth(10)"}));
}

} // namespace OpenGLRendererDraw_test
} // namespace
