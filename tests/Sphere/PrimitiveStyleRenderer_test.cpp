// The primitive renderers over the recording renderer: which programs they make and in what
// order, the mesh each chunk draws (attribute kinds, strides and offsets, index offsets), the
// uniform cache's uploads, the tile transforms, the modes and textures, and the context loss.
#include <Sphere/Layers/CMapTexture.h>
#include <Sphere/Layers/CMarginPointsCreator.h>
#include <Sphere/Layers/PrimitiveBufferPolyLine.h>
#include <Sphere/Layers/PrimitiveData.h>
#include <Sphere/Layers/PrimitiveStyleRenderer.h>
#include <support/AssertionLines.h>
#include <support/CaptureLog.h>
#include <support/GlobeRenderRecorder.h>
#include <support/PlatformFixture.h>
#include <support/RecordingGL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {
namespace PrimitiveStyleRenderer_test {

using R = renderer::IRenderer;
using P = pz::Vec2<int>;
using Strings = std::vector<std::string>;

// The recorder with the texture unbinds written down too, and the model matrix of each draw.
class Recorder : public qortest::GlobeRenderRecorder {
public:
    // Unbinds have to be in the log because the pattern test compares the whole call sequence, and
    // the order of unbinding and rebinding is part of it.
    void ResetActiveTexture(TTextureType type) override { Note("ResetActiveTexture(%d)", int(type)); }
    void Draw(const TMeshDesc& mesh) override
    {
        // The matrix is sampled inside the draw because a translated polyline pops it straight
        // afterwards; looking at the stack after RenderBuffer would show the old one.
        modelAtDraw.push_back(TopMatrix(EMatrix_Model));
        GlobeRenderRecorder::Draw(mesh);
    }
    std::vector<pz::Mat4<float>> modelAtDraw;
};

// Slots the recording programs give the attributes, and the uniform locations GL answers.
const std::map<std::string, int32> kAttributes = {
    {"a_position", 0}, {"a_texCoord", 1}, {"a_color", 2}, {"a_blurValue", 3}, {"a_blurCoordinate", 4}};

// Shared set-up for the renderer tests. The helpers build small buffers and upload most of them
// through the recorder, and PrepareAndUpload plays the shader manager's part, so a test can check
// draws and uniform uploads separately from the recorder's log.
class PrimitiveRenderers : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        recorder.shaders.attributes = kAttributes;
        // The two uniform tables must mirror each other: GL answers a name with a location, and
        // the recorder turns that location back into the name it logs. A mismatch would log an
        // upload under another uniform's name.
        recorder.shaders.uniformNames = {{1, "u_mvp"}, {2, "u_color"}, {3, "s_texture"}, {4, "u_opacity"}};
        gl.script.uniformLocations = {{"u_mvp", 1}, {"u_color", 2}, {"s_texture", 3}, {"u_opacity", 4}};
    }
    // The programs' listener sets come from the platform's heap, which the platform checks.
    void TearDown() override
    {
        // The programs go before the base TearDown; otherwise their listener sets would still be
        // allocated when the heap is checked.
        recorder.shaders.Forget();
        PlatformTest::TearDown();
    }

    // A polygon buffer of squares of side 10 at x0, each its own chunk when chunks is set, uploaded.
    std::unique_ptr<PrimitiveBufferPolygon> Squares(const std::vector<int>& x0, bool withAtlas = true)
    {
        std::unique_ptr<PrimitiveBufferPolygon> b(new PrimitiveBufferPolygon);
        b->Setup(-1, -1, nullptr);
        pz::Envelope<int> rect(0, 0, 256, 256, false);
        for (int x : x0) {
            // The ring is closed by repeating its first point, so a square has five points.
            const P pts[5] = {{x, 0}, {x + 10, 0}, {x + 10, 10}, {x, 10}, {x, 0}};
            PrimitiveDataPolygon polygon(EPrimitivePolygon);
            polygon.SetPoints(pts, 5);
            polygon.SetInnerColor(0xFF0000FFu);
            b->AddPolygonToBuffer(&polygon, nullptr, &rect, P(0, 0), false);
        }
        // Without the atlas the buffer still uploads, but the polygon renderer draws nothing from
        // it in mode 0. One of the no-draw cases depends on this.
        if (withAtlas)
            b->SetMapTexture(&atlas);
        b->SetRect(rect);
        b->SetTexCoordinate(pz::Envelope<float>(0.0f, 0.0f, 1.0f, 1.0f, false));
        EXPECT_TRUE(b->LoadBufferToGPU(&recorder));
        return b;
    }
    // Polygons of the given point counts over a grid of points, not uploaded: big ones fill chunks.
    std::unique_ptr<PrimitiveBufferPolygon> Fans(const std::vector<unsigned>& counts)
    {
        std::unique_ptr<PrimitiveBufferPolygon> b(new PrimitiveBufferPolygon);
        b->Setup(-1, -1, nullptr);
        pz::Envelope<int> rect(0, 0, 256, 256, false);
        std::vector<P> pts;
        // Points run in rows of 256, so 22,000 of them reach row 85 and stay inside the 256 x 256
        // rectangle. The array is built once for the largest count, and each polygon takes a
        // prefix of it.
        for (unsigned i = 0; i < *std::max_element(counts.begin(), counts.end()); ++i)
            pts.emplace_back(int(i % 256), int(i / 256));
        for (unsigned count : counts) {
            PrimitiveDataPolygon polygon(EPrimitivePolygon);
            polygon.SetPoints(pts.data(), count);
            polygon.SetInnerColor(0xFF0000FFu);
            b->AddPolygonToBuffer(&polygon, nullptr, &rect, P(1, 0), false);
        }
        // The upload is left to the caller, so that a test can read the chunk list and index count
        // first and then set the atlas.
        return b;
    }
    // A two-point polyline buffer, uploaded.
    std::unique_ptr<PrimitiveBufferPolyLine> Line()
    {
        creator.SetCosArcMedian(1.f);
        std::unique_ptr<PrimitiveBufferPolyLine> b(new PrimitiveBufferPolyLine);
        // The buffer is handed the fixture's creator by address, so it must not outlive the
        // fixture. The tests keep it in a local variable, which is gone before the members are.
        b->SetMarginPointsCreator(&creator);
        b->Setup(-1, -1, nullptr);
        const P pts[2] = {{100, 100}, {2000, 100}};
        PrimitiveDataPolyLine line(1.0f);
        line.SetPoints(pts, 2);
        // Both widths and both colours are set so that the outer and the inner mesh each get
        // something to draw; the stride test renders them one after the other.
        line.SetOuterWidth(4.0f);
        line.SetInnerWidth(2.0f);
        line.SetColors(0xFF00FF00u, 0xFF0000FFu);
        const pz::Envelope<int> rect(0, 0, 0, 0, false);
        b->AddPolyLineToBuffer(&line, 12, false, &rect, CMapTexture::TTextureType(PrimitiveBufferPolyLine::kNoPatternType),
                               nullptr);
        EXPECT_TRUE(b->LoadBufferToGPU(&recorder));
        return b;
    }
    // The uniform uploads and activations the shader manager would make around a draw: the
    // program's listeners fetch their locations, then upload.
    void PrepareAndUpload(const std::string& program, bool force)
    {
        qortest::GlobeShaderProgram* p = recorder.shaders.Program(program);
        // A fatal check leaves just this helper, not the calling test, which then goes on to its
        // own expectations about the log.
        ASSERT_NE(p, nullptr);
        for (renderer::IShaderListener* l : p->GetListeners()) {
            // Locations are fetched anew on each call and before the upload. A test can therefore
            // erase a name from the GL script and see the next call treat that uniform as absent.
            l->UpdateUniformLocations(p->GetHandle());
            l->UploadUniforms(&recorder.shaders, force);
        }
    }
    Strings Uploads() const
    {
        Strings out;
        for (const std::string& line : recorder.log)
            if (line.compare(0, 2, "u_") == 0 || line.compare(0, 2, "s_") == 0)
                out.push_back(line.substr(0, line.find('=')));
        return out;
    }

    qortest::RecordingGL gl;
    Recorder recorder;
    CMapTexture atlas;
    CMarginPointsCreator creator;
};

TEST_F(PrimitiveRenderers, ProgramsAreMadeInModeOrderAndRegisteredOnce)
{
    PrimitivesRenderer renderers;
    renderers.Init(&recorder);
    renderers.Init(&recorder); // nothing needed any more
    // The polyline renderer's three programs come first, pattern before blur before default, then
    // the polygon renderer's two. The whole list is compared, so a program made again by the
    // second Init would show.
    EXPECT_EQ(recorder.Of("CreateProgram"),
              (Strings{"CreateProgram(PatternPolyLineShader)", "CreateProgram(BlurPolyLineShader)",
                       "CreateProgram(DefaultPolyLineShader)", "CreateProgram(polygonShader)",
                       "CreateProgram(texturedPolygonShader)"}));
    EXPECT_EQ(recorder.Of("RegisterObserver").size(), 1u);
    CPrimitiveRenderer* polygons = renderers.GetSpecificPrimitiveRenderer(2);
    // FindShader looks a record up without making one, while Shader, used below, adds an empty
    // record for a mode that has none. Their order matters here: after the call to Shader this
    // lookup would no longer give null.
    EXPECT_EQ(polygons->FindShader(EPrimitiveShaderBlur), nullptr);
    // Renderers are numbered by primitive: 1 is the polyline renderer and 2 the polygon renderer.
    // The numbers on either side give null.
    EXPECT_EQ(renderers.GetSpecificPrimitiveRenderer(3), nullptr);
    EXPECT_EQ(renderers.GetSpecificPrimitiveRenderer(0), nullptr);
    // Mode 1 of the polygon renderer: an empty record on first use, which draws nothing.
    EXPECT_EQ(polygons->Shader(EPrimitiveShaderBlur).GetProgramHandle(), CPrimitiveRenderer::kNoProgram);
    auto squares = Squares({0});
    recorder.log.clear();
    polygons->SetShaderMode(EPrimitiveShaderBlur);
    renderers.RenderBuffer(squares.get());
    EXPECT_TRUE(recorder.Of("Draw").empty());
    // The mode falls back to the default even though nothing was drawn, so a mode set for one
    // buffer does not carry over to the next.
    EXPECT_EQ(polygons->GetShaderMode(), EPrimitiveShaderDefault);
}

// One text serves GLSL ES and desktop GLSL: every source opens with the precision-word macros;
// the polyline stages also fix their float precision under GL_ES.
TEST_F(PrimitiveRenderers, SourcesOpenWithThePrecisionPreamble)
{
    PrimitivesRenderer renderers;
    renderers.Init(&recorder);
    // Init makes five programs. The sixth comes from InitShader, which works on the current mode,
    // so the mode has to be set first.
    renderers.GetSpecificPrimitiveRenderer(2)->SetShaderMode(EPrimitiveShaderBlur);
    renderers.GetSpecificPrimitiveRenderer(2)->InitShader(&recorder, nullptr);
    // Under GL_ES the short words expand to the real precision qualifiers; on desktop they expand
    // to nothing, so the same declarations compile in both.
    const std::string preamble = "#ifdef GL_ES\n#define lp lowp\n#define mp mediump\n#define hp highp\n"
                                 "#else\n#define lp\n#define mp\n#define hp\n#endif\n";
    const std::string high = "precision highp float;", medium = "precision mediump float;";
    struct Case {
        const char* program;
        std::string vertexPrecision, fragmentPrecision; // empty: none declared
    } const cases[] = {
        {"polygonShader", "", ""},
        {"texturedPolygonShader", "", ""},
        {"PatternPolyLineShader", high, medium},
        {"BlurPolyLineShader", high, high},
        {"DefaultPolyLineShader", high, high},
        {"defaultStylePrimitiveShader", "", ""},
    };
    ASSERT_EQ(recorder.shaders.sources.size(), 6u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        ASSERT_EQ(recorder.shaders.sources.count(c.program), 1u);
        const std::pair<std::string, std::string>& src = recorder.shaders.sources.at(c.program);
        // Each stage's source is paired with the precision expected of it, so that vertex and
        // fragment go through the same checks.
        const std::pair<const std::string*, const std::string*> stages[] = {{&src.first, &c.vertexPrecision},
                                                                            {&src.second, &c.fragmentPrecision}};
        for (const auto& stage : stages) {
            EXPECT_EQ(stage.first->compare(0, preamble.size(), preamble), 0) << *stage.first;
            // The search text ends in a space and looks for a declaration. The preamble's lowp,
            // mediump and highp do not contain it, so they cannot trip this check.
            if (stage.second->empty())
                EXPECT_EQ(stage.first->find("precision "), std::string::npos) << *stage.first;
            else
                EXPECT_NE(stage.first->find(*stage.second), std::string::npos) << *stage.first;
        }
    }
}

TEST_F(PrimitiveRenderers, RefusedProgramKeepsNoHandleAndDrawsNothing)
{
    // Refusing one program must not affect the others: the default record exists but holds
    // 0xFFFFFFFF, while the blur record made in the same Init has a real handle.
    recorder.shaders.refuse = {"DefaultPolyLineShader"};
    PrimitivesRenderer renderers;
    renderers.Init(&recorder);
    CPrimitiveRenderer* lines = renderers.GetSpecificPrimitiveRenderer(1);
    ASSERT_NE(lines->FindShader(EPrimitiveShaderDefault), nullptr);
    EXPECT_EQ(lines->FindShader(EPrimitiveShaderDefault)->GetProgramHandle(), 0xFFFFFFFFu);
    EXPECT_NE(lines->FindShader(EPrimitiveShaderBlur)->GetProgramHandle(), 0xFFFFFFFFu);
    auto line = Line();
    recorder.log.clear();
    renderers.RenderBuffer(line.get());
    EXPECT_TRUE(recorder.Of("Draw").empty());
    // The missing handle is noticed before any program is activated, so the invalid id does not
    // reach the shader manager.
    EXPECT_TRUE(recorder.Of("SetActiveProgramId").empty());
}

TEST_F(PrimitiveRenderers, PolygonChunksDrawTheirOwnSpansOfOneBuffer)
{
    PrimitivesRenderer renderers;
    renderers.Init(&recorder);
    // Three polygons of 22,000 points: the third opens a second chunk (65,535 vertices at most).
    auto b = Fans({22000u, 22000u, 22000u});
    pz::Envelope<int> rect(0, 0, 256, 256, false);
    // Chunks and index total are taken before the upload, then compared with what the two draws
    // covered. Two polygons make 44,000 vertices; a third would make 66,000, beyond the 65,535
    // limit.
    const auto chunks = b->GetVBOChunks();
    ASSERT_EQ(chunks.size(), 2u);
    const unsigned indices = b->GetIndexSize();
    b->SetMapTexture(&atlas);
    b->SetRect(rect);
    b->SetTexCoordinate(pz::Envelope<float>(0.0f, 0.0f, 1.0f, 1.0f, false));
    ASSERT_TRUE(b->LoadBufferToGPU(&recorder));
    recorder.drawn.clear();
    renderers.RenderBuffer(b.get());
    ASSERT_EQ(recorder.drawn.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const R::TMeshDesc& m = recorder.drawn[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(m.primitive, R::EPrim_Triangles);
        EXPECT_EQ(m.indexBuffer, b->m_nIndexBuffer);
        const uint32 g = chunks[i].firstIndex, f = chunks[i].firstVertex;
        // A chunk stores where it starts but its end is implied: the first runs up to the next
        // chunk's first index, the last up to the buffer's total.
        EXPECT_EQ(m.indexCount, int32((i ? indices : chunks[1].firstIndex) - g));
        // The index pointer is a byte offset into the bound index buffer. Indices take two bytes,
        // so first index g lies at 2 g.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(m.indices), 2u * g);
        struct Expect {
            int slot, kind, size, type;
            bool normalized;
            uint32 offset;
        };
        // The 20-byte vertex holds position at 0, colour at 8 and texture coordinates at 12: 8 + 4
        // + 8 bytes. Slots follow the attribute table rather than memory order, so the offsets do
        // not rise with the slot.
        for (const Expect& e : {Expect{0, 1, 2, 4, false, 0}, Expect{1, 2, 2, 4, false, 12}, Expect{2, 4, 4, 1, true, 8}}) {
            const R::TAttributeDesc& a = m.attributes[e.slot];
            EXPECT_EQ(int(a.kind), e.kind) << e.slot;
            EXPECT_EQ(a.upload.size, e.size) << e.slot;
            // Type and normalised flag are folded into one number, so a single comparison covers
            // both; 0x100 lies above the type values used here.
            EXPECT_EQ(int(a.upload.type) | (a.upload.normalized ? 0x100 : 0), e.type | (e.normalized ? 0x100 : 0))
                << e.slot;
            EXPECT_EQ(a.upload.stride, 20) << e.slot;
            // Attribute pointers are moved to the chunk's first vertex, so its 16-bit indices can
            // count from zero. For the second chunk the colour starts at 20 x 44,000 + 8 = 880,008
            // bytes.
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a.upload.data), 20u * f + e.offset) << e.slot;
            EXPECT_EQ(a.buffer, b->m_nVertexBuffer) << e.slot;
        }
        EXPECT_EQ(m.attributeCount, 3);
    }
    EXPECT_EQ(chunks[1].firstVertex, 44000u);
}

TEST_F(PrimitiveRenderers, ChunkWithoutIndicesIsSkipped)
{
    PrimitivesRenderer renderers;
    renderers.Init(&recorder);
    // Three fans fill the first chunk to 65,532 vertices; two polygons of two points add no
    // indices, the second of them in a chunk of its own.
    auto b = Fans({21844u, 21844u, 21844u, 2u, 2u});
    ASSERT_EQ(b->GetVBOChunks().size(), 2u);
    // A chunk whose first index equals the total has an empty span. This checks that the case
    // under test really arose before the draw is judged.
    ASSERT_EQ(b->GetVBOChunks()[1].firstIndex, b->GetIndexSize());
    b->SetMapTexture(&atlas);
    ASSERT_TRUE(b->LoadBufferToGPU(&recorder));
    recorder.drawn.clear();
    renderers.RenderBuffer(b.get());
    ASSERT_EQ(recorder.drawn.size(), 1u);
    EXPECT_EQ(recorder.drawn[0].indexCount, int32(b->GetIndexSize()));
}

TEST_F(PrimitiveRenderers, PolylineMeshUsesFiveAttributesOfStride28)
{
    PrimitivesRenderer renderers;
    renderers.Init(&recorder);
    auto line = Line();
    for (ePolyLineType type : {ePolyLineOuter, ePolyLineInner}) {
        const bool outer = type == ePolyLineOuter;
        SCOPED_TRACE(outer);
        recorder.drawn.clear();
        // The line type picks which of the buffer's two meshes is drawn: the outer one uses the
        // primary vertex and index buffers, the inner one the secondary pair.
        static_cast<PrimitivePolyLineRenderer*>(renderers.GetSpecificPrimitiveRenderer(1))->SetPolyLineType(type);
        renderers.RenderBuffer(line.get());
        ASSERT_EQ(recorder.drawn.size(), 1u);
        const R::TMeshDesc& m = recorder.drawn[0];
        EXPECT_EQ(m.indexBuffer, outer ? line->m_nIndexBuffer : line->m_nSecondaryIndexBuffer);
        EXPECT_EQ(m.indexCount, int32(line->GetIndexSize(outer)));
        EXPECT_EQ(m.attributeCount, 5);
        // The 28 bytes are the polygon layout's 20 followed by two single floats at 20 and 24.
        // Both have kind 16, so the slot is what tells the blur value from the blur coordinate.
        const int kinds[5] = {1, 2, 4, 16, 16}, sizes[5] = {2, 2, 4, 1, 1};
        const uint32 offsets[5] = {0, 12, 8, 20, 24};
        for (int s = 0; s < 5; ++s) {
            const R::TAttributeDesc& a = m.attributes[s];
            EXPECT_EQ(int(a.kind), kinds[s]) << s;
            EXPECT_EQ(a.upload.size, sizes[s]) << s;
            EXPECT_EQ(a.upload.normalized, s == 2) << s;
            EXPECT_EQ(a.upload.stride, 28) << s;
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a.upload.data), offsets[s]) << s;
            EXPECT_EQ(a.buffer, outer ? line->m_nVertexBuffer : line->m_nSecondaryVertexBuffer) << s;
        }
    }
}

TEST_F(PrimitiveRenderers, BuffersWithoutGpuDataOrIndicesDrawNothing)
{
    PrimitivesRenderer renderers;
    renderers.Init(&recorder);
    auto line = Line();
    auto squares = Squares({0});
    auto bare = Squares({0}, false);
    PrimitiveBufferPolyLine empty;
    empty.Setup(-1, -1, nullptr);
    struct Case {
        const char* what;
        PrimitiveBuffer* buffer;
        std::function<void()> before;
    };
    // The id is saved because the first case overwrites it, and it is put back after the loop so
    // that the buffer again holds the one its upload gave it.
    const uint32 lineVbo = line->m_nVertexBuffer;
    const Case cases[] = {
        {"polyline with primary id -1 skips its inner mesh too", line.get(),
         [&] {
             // The inner mesh has its own buffers, yet the primary vertex buffer decides whether
             // the line is drawn at all. Asking for the inner type shows that the check comes
             // first.
             line->m_nVertexBuffer = PrimitiveBuffer::kNoBuffer;
             static_cast<PrimitivePolyLineRenderer*>(renderers.GetSpecificPrimitiveRenderer(1))
                 ->SetPolyLineType(ePolyLineInner);
         }},
        {"polygon with index buffer -1", squares.get(), [&] { squares->m_nIndexBuffer = PrimitiveBuffer::kNoBuffer; }},
        {"polygon in mode 0 without the atlas", bare.get(), [] {}},
        {"never uploaded", &empty, [] {}},
    };
    for (const Case& c : cases) {
        // Each change is made just before its own draw, so building the table alters no buffer and
        // the cases run in the order listed.
        c.before();
        recorder.log.clear();
        renderers.RenderBuffer(c.buffer);
        EXPECT_TRUE(recorder.Of("Draw").empty()) << c.what;
    }
    line->m_nVertexBuffer = lineVbo;
    // An inner mesh with no indices, asked for by a non-zero line type.
    PrimitiveBufferPolyLine outerOnly;
    outerOnly.Setup(-1, -1, nullptr);
    // Made-up ids let this buffer pass as uploaded although no geometry was added. What stops the
    // draw is then the empty inner mesh, not an absent buffer.
    outerOnly.m_nVertexBuffer = 5;
    outerOnly.m_nIndexBuffer = 1005;
    recorder.log.clear();
    static_cast<PrimitivePolyLineRenderer*>(renderers.GetSpecificPrimitiveRenderer(1))->SetPolyLineType(ePolyLineInner);
    renderers.RenderBuffer(&outerOnly);
    EXPECT_TRUE(recorder.Of("Draw").empty());
}

TEST_F(PrimitiveRenderers, UniformsUploadInOrderOnlyWhenDirty)
{
    PrimitivesRenderer renderers;
    renderers.Init(&recorder);
    pz::Mat4<float> m0 = pz::Mat4<float>::Ident(), m1 = pz::Mat4<float>::Ident(), m2 = pz::Mat4<float>::Ident();
    // Each matrix gets a different scale or offset so that the product reveals its order: the x
    // offset 3 is doubled by the projection to 6, whereas multiplying the other way round would
    // leave it at 3.
    m0.m[0] = 2.0f;
    m1.m[12] = 3.0f;
    m2.m[5] = 5.0f;
    m2.m[13] = 7.0f;
    recorder.LoadMatrix(R::EMatrix_Projection, m0);
    recorder.LoadMatrix(R::EMatrix_View, m1);
    recorder.LoadMatrix(R::EMatrix_Model, m2);
    recorder.log.clear();
    PrepareAndUpload("DefaultPolyLineShader", false);
    // Every slot starts dirty; the order is matrix, colour, sampler, opacity.
    EXPECT_EQ(Uploads(), (Strings{"u_mvp", "u_color", "s_texture", "u_opacity"}));
    // mvp = model x view x projection in storage order: (2 0 0 0 / 0 5 0 0 / 0 0 1 0 / 6 7 0 1).
    const pz::Mat4<float> expected = m2 * m1 * m0;
    EXPECT_EQ(recorder.log[0].substr(0, 6), "u_mvp=");
    char text[200];
    std::snprintf(text, sizeof text, "u_mvp=%.9g,0,0,0,0,%.9g,0,0,0,0,1,0,%.9g,%.9g,0,1", double(expected.m[0]),
                  double(expected.m[5]), double(expected.m[12]), double(expected.m[13]));
    EXPECT_EQ(recorder.Of("u_mvp")[0], text);
    EXPECT_EQ(expected.m[12], 6.0f);
    // Nothing changed: nothing uploaded; forced: every slot with a location.
    recorder.log.clear();
    PrepareAndUpload("DefaultPolyLineShader", false);
    EXPECT_TRUE(Uploads().empty());
    // Forcing uploads values that are clean as well, which matters when a program has lost what it
    // was given before.
    PrepareAndUpload("DefaultPolyLineShader", true);
    EXPECT_EQ(Uploads(), (Strings{"u_mvp", "u_color", "s_texture", "u_opacity"}));
    EXPECT_EQ(recorder.Of("u_color")[0], "u_color=1,1,1,1");
    // The sampler holds texture unit 1, the unit the pattern texture is bound on in the modes
    // test.
    EXPECT_EQ(recorder.Of("s_texture")[0], "s_texture=1");
    EXPECT_EQ(recorder.Of("u_opacity")[0], "u_opacity=1");
    // A changed colour of the current mode goes up alone, as four floats, red from the low byte.
    recorder.log.clear();
    CPrimitiveRenderer* lines = renderers.GetSpecificPrimitiveRenderer(1);
    // Read from the low byte: 0x33 is 51 / 255 = 0.2 red, then 0 green, 0xFF is 1 blue, and 0x80
    // is 128 / 255 = 0.50196 alpha.
    lines->SetColor(0x80FF0033u);
    PrepareAndUpload("DefaultPolyLineShader", false);
    EXPECT_EQ(Uploads(), Strings{"u_color"});
    EXPECT_EQ(recorder.Of("u_color")[0], "u_color=0.200000003,0,1,0.501960814");
    // A uniform the program lacks (location -1) is never uploaded, not even when forced.
    gl.script.uniformLocations.erase("s_texture");
    recorder.log.clear();
    PrepareAndUpload("DefaultPolyLineShader", true);
    EXPECT_EQ(Uploads(), (Strings{"u_mvp", "u_color", "u_opacity"}));
}

TEST_F(PrimitiveRenderers, PolygonTransformsMapTheWindowIntoClipSpace)
{
    PrimitivesRenderer renderers;
    renderers.Init(&recorder);
    // The offset is -1 - 2 x start / size for each axis. For the second window, 0.25 wide and
    // high, x gives -1 - 2 x 0.5 / 0.25 = -5 and y gives -1 - 2 x 0.25 / 0.25 = -3.
    struct Case {
        pz::Envelope<float> window;
        float m12, m13;
    } const cases[] = {{pz::Envelope<float>(0.0f, 0.0f, 1.0f, 1.0f, false), -1.0f, -1.0f},
                       {pz::Envelope<float>(0.5f, 0.25f, 0.75f, 0.5f, false), -5.0f, -3.0f}};
    for (const Case& c : cases) {
        auto squares = Squares({0});
        // The rectangle begins at x = 1024, yet the expected view has no trace of it: its side of
        // 512 sets the scale, and the offset comes from the window alone.
        squares->SetRect(pz::Envelope<int>(1024, 0, 1024 + 512, 512, false));
        squares->SetTexCoordinate(c.window);
        // The projection starts as something other than identity, so finding identity afterwards
        // proves that the renderer replaced it.
        recorder.LoadMatrix(R::EMatrix_Projection, pz::Mat4<float>() * 3.0f);
        recorder.log.clear();
        renderers.RenderBuffer(squares.get());
        ASSERT_EQ(recorder.Of("Draw").size(), 1u);
        EXPECT_EQ(recorder.TopMatrix(R::EMatrix_Projection), pz::Mat4<float>::Ident());
        pz::Mat4<float> view = pz::Mat4<float>::Ident();
        view.m[0] = view.m[5] = 2.0f / 512.0f;
        view.m[12] = c.m12;
        view.m[13] = c.m13;
        EXPECT_EQ(recorder.TopMatrix(R::EMatrix_View), view) << c.m12;
        // Not restored: no push or pop around the draw.
        EXPECT_TRUE(recorder.Of("PushMatrix").empty());
        EXPECT_TRUE(recorder.Of("PopMatrix").empty());
    }
}

TEST_F(PrimitiveRenderers, ModesTexturesAndTranslation)
{
    PrimitivesRenderer renderers;
    renderers.Init(&recorder);
    auto* polygons = static_cast<PrimitivePolygonRenderer*>(renderers.GetSpecificPrimitiveRenderer(2));
    auto* lines = static_cast<PrimitivePolyLineRenderer*>(renderers.GetSpecificPrimitiveRenderer(1));
    const uint32 polygonShader = recorder.shaders.Program("polygonShader")->GetHandle();
    const uint32 texturedShader = recorder.shaders.Program("texturedPolygonShader")->GetHandle();
    auto squares = Squares({0});
    // Texture id 0 means no pattern and keeps the default mode, while a real id such as 42 below
    // switches the renderer to the pattern mode by itself.
    polygons->SetTextureID(0);
    EXPECT_EQ(polygons->GetShaderMode(), EPrimitiveShaderDefault);
    recorder.log.clear();
    renderers.RenderBuffer(squares.get());
    EXPECT_EQ(recorder.Of("SetActiveProgramId")[0], "SetActiveProgramId(" + std::to_string(polygonShader) + ")");

    // Mode 2 binds the pattern on unit 1 and gives unit 0 its texture back.
    polygons->SetTextureID(42);
    EXPECT_EQ(polygons->GetShaderMode(), EPrimitiveShaderPattern);
    // 9 stands for whatever unit 0 had bound before the draw. It must come back at the end, which
    // the SetActiveTexture(9) entry confirms.
    recorder.activeTexture = 9;
    recorder.log.clear();
    renderers.RenderBuffer(squares.get());
    EXPECT_EQ(polygons->GetShaderMode(), EPrimitiveShaderDefault);
    // Automatic shader choice is off from before the program is set until the last call, so the
    // chosen program stays in force for the draw. Afterwards unit 0 is restored, unit 1 is
    // emptied, and unit 0 is left active.
    Strings expected = {"DisableShaderAutoselect", "SetActiveProgramId(" + std::to_string(texturedShader) + ")",
                        "SetActiveTextureUnit(1)", "SetActiveTexture(42)", "LoadMatrix(0)", "LoadMatrix(1)",
                        "Draw(3 0)", "SetActiveTextureUnit(0)", "ResetActiveTexture(0)", "SetActiveTexture(9)",
                        "SetActiveTextureUnit(1)", "ResetActiveTexture(0)", "SetActiveTextureUnit(0)",
                        "EnableShaderAutoselect"};
    EXPECT_EQ(recorder.log, expected);

    // A translated polyline in mode 2: stack 2 pushed with the translation, popped after; the
    // pattern texture is forgotten after the draw.
    auto line = Line();
    // The mode is set by hand here and the texture given separately, after which HasTexture must
    // hold. Both are dropped by the draw, so a caller has to set them again for each patterned
    // line.
    lines->SetShaderMode(EPrimitiveShaderPattern);
    lines->SetTexture(77);
    EXPECT_TRUE(lines->HasTexture());
    lines->SetTranslateValue(pz::Vec2<float>(3.0f, -4.0f));
    recorder.activeTexture = 5;
    recorder.log.clear();
    renderers.RenderBuffer(line.get());
    EXPECT_EQ(recorder.Of("PushMatrix"), Strings{"PushMatrix(2)"});
    EXPECT_EQ(recorder.Of("PopMatrix"), Strings{"PopMatrix(2)"});
    // The opening bracket in the search text keeps SetActiveTextureUnit entries out of the result.
    EXPECT_EQ(recorder.Of("SetActiveTexture("), (Strings{"SetActiveTexture(77)", "SetActiveTexture(5)"}));
    EXPECT_EQ(lines->GetTexture(), 0xFFFFFFFFu);
    EXPECT_FALSE(lines->HasTexture());
    EXPECT_EQ(lines->GetShaderMode(), EPrimitiveShaderDefault);
    // While drawing, the model matrix carried the translation; afterwards it is as before.
    ASSERT_FALSE(recorder.modelAtDraw.empty());
    EXPECT_EQ(recorder.modelAtDraw.back().m[12], 3.0f);
    EXPECT_EQ(recorder.modelAtDraw.back().m[13], -4.0f);
    EXPECT_EQ(recorder.TopMatrix(R::EMatrix_Model), pz::Mat4<float>());
}

TEST_F(PrimitiveRenderers, DrawBeforeARendererIsReported)
{
    auto squares = Squares({0});
    // Init is left out on purpose, so the renderers have no IRenderer to draw with. The squares
    // were uploaded through the recorder directly, so the buffer itself is ready.
    PrimitivesRenderer renderers;
    qortest::ScopedCaptureLog log;
    renderers.RenderBuffer(squares.get());
    // The failed check is reported through the log and the call then returns, so the caller gets
    // one report and no draw instead of a crash.
    EXPECT_EQ(qortest::AssertionLines(log, true),
              Strings{"CPrimitiveRenderer::RenderBuffer|m_pRenderer|PrimitiveStyleRenderer:194"});
    EXPECT_TRUE(recorder.Of("Draw").empty());
}

TEST_F(PrimitiveRenderers, ContextLossRemakesProgramsBeforeTheNextDraw)
{
    auto squares = Squares({0});
    {
        PrimitivesRenderer renderers;
        renderers.Init(&recorder);
        renderers.ContextReset();
        EXPECT_TRUE(renderers.NeedsInit());
        recorder.shaders.Forget(); // the renderer drops its programs after telling its listeners
        recorder.log.clear();
        // No second Init is called here: RenderBuffer sees that one is needed and remakes the
        // programs itself with the renderer it already knows.
        renderers.RenderBuffer(squares.get());
        EXPECT_EQ(recorder.Of("CreateProgram"),
                  (Strings{"CreateProgram(PatternPolyLineShader)", "CreateProgram(BlurPolyLineShader)",
                           "CreateProgram(DefaultPolyLineShader)", "CreateProgram(polygonShader)",
                           "CreateProgram(texturedPolygonShader)"}));
        // Registered again (the recorder keeps a list where the renderer keeps a set).
        EXPECT_EQ(std::count(recorder.observers.begin(), recorder.observers.end(), &renderers), 2);
        // Both positions are looked up in the same log, so comparing iterators compares time: the
        // last program has to be made before the draw.
        const auto draw = std::find(recorder.log.begin(), recorder.log.end(), "Draw(3 0)");
        ASSERT_NE(draw, recorder.log.end());
        EXPECT_LT(std::find(recorder.log.begin(), recorder.log.end(), "CreateProgram(texturedPolygonShader)"), draw);
        // A second loss with no draw after it: the records must leave the programs alone.
        renderers.ContextReset();
        recorder.shaders.Forget();
        recorder.log.clear();
    }
    // The log was cleared after the second loss, so what is in it now comes from destruction: one
    // unregistration, and no activation of a program that has already gone.
    EXPECT_EQ(recorder.Of("UnregisterObserver").size(), 1u);
    EXPECT_TRUE(recorder.Of("SetActiveProgramId").empty());
}

TEST_F(PrimitiveRenderers, PolygonRendererDeletesNoLayerTexture)
{
    {
        PrimitivesRenderer renderers;
        renderers.Init(&recorder);
        auto squares = Squares({0});
        // The id is lent to the renderer for drawing. The log is cleared while the renderers are
        // still alive, so a deletion made by their destructor would be caught below.
        static_cast<PrimitivePolygonRenderer*>(renderers.GetSpecificPrimitiveRenderer(2))->SetTextureID(31);
        renderers.RenderBuffer(squares.get());
        recorder.log.clear();
    }
    EXPECT_TRUE(recorder.Of("DeleteTexture").empty());
}

TEST_F(PrimitiveRenderers, InitShaderMakesTheDefaultStyleProgram)
{
    PrimitivesRenderer renderers;
    CPrimitiveRenderer* polygons = renderers.GetSpecificPrimitiveRenderer(2);
    polygons->SetShaderMode(EPrimitiveShaderBlur);
    // InitShader needs no earlier Init: it takes the renderer as an argument and makes the one
    // program for the current mode, which is why the log holds a single creation.
    polygons->InitShader(&recorder, nullptr);
    EXPECT_EQ(recorder.Of("CreateProgram"), Strings{"CreateProgram(defaultStylePrimitiveShader)"});
    EXPECT_NE(polygons->FindShader(EPrimitiveShaderBlur)->GetProgramHandle(), 0xFFFFFFFFu);
    // The opacity goes to the record of the current mode, which is still blur. The upload below is
    // not forced and still sends it, because a new record's slots start dirty.
    polygons->SetOpacity(0.25f);
    recorder.log.clear();
    PrepareAndUpload("defaultStylePrimitiveShader", false);
    EXPECT_EQ(recorder.Of("u_opacity"), Strings{"u_opacity=0.25"});
}

// A record given another program leaves the one it had: that program must not keep calling a
// record that now resolves another program's locations, nor hold it once the record is gone.
TEST_F(PrimitiveRenderers, RecordMadeAgainLeavesItsOldProgram)
{
    PrimitivesRenderer renderers;
    renderers.Init(&recorder);
    CPrimitiveRenderer* polygons = renderers.GetSpecificPrimitiveRenderer(2);
    // One listener means that just the polygon renderer's default record is attached. It is the
    // baseline for the move that follows.
    ASSERT_EQ(recorder.shaders.Program("polygonShader")->GetListeners().size(), 1u);
    polygons->InitShader(&recorder, nullptr); // the current mode, 0
    EXPECT_TRUE(recorder.shaders.Program("polygonShader")->GetListeners().empty());
    EXPECT_EQ(recorder.shaders.Program("defaultStylePrimitiveShader")->GetListeners().size(), 1u);
    // The same program asked for again keeps its listener.
    polygons->InitShader(&recorder, nullptr);
    // A count of one rules out both mistakes: registering the record twice, and removing it from
    // its old program after adding it when the two programs are the same.
    EXPECT_EQ(recorder.shaders.Program("defaultStylePrimitiveShader")->GetListeners().size(), 1u);
}

} // namespace PrimitiveStyleRenderer_test
} // namespace
