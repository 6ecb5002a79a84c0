/*
 * Tests CBufferRenderer, which turns camera or bitmap YUV frames into two textures and one quad,
 * against fakes that write down what it asks for. A frame handed to UpdateFrame stays pending
 * until RenderFrame uploads and draws it; the fake renderer logs the texture and draw calls, and
 * its draw makes the fake shader manager ask the frame renderer for uniforms. Both logs are
 * compared as exact strings, so the order of calls is part of what is checked. Handles count up
 * from fixed starts, 100 for textures and 7 for programs, which is why the expected strings can
 * name them. Each test gets a new rig of renderer, screen, canvas and frame renderer, and tests
 * that walk a table call Fresh() where cases must not share state.
 */
#include <APIExtensions/BufferRenderer.h>

#include "support/CaptureLog.h"
#include "support/DrawRecordingRenderer.h"
#include "support/SdkObjectTest.h"
#include "support/RecordingGL.h"
#include "support/VtableSlot.h"
#include "support/YuvFrames.h"
#include <API/Canvas.h>
#include <Engine/ApiImpl/CanvasImpl.h>
#include <Engine/ApiImpl/ScreenImpl.h>
#include <Renderer/IShaderManager.h>
#include <Renderer/IShaderProgram.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {
namespace BufferRenderer_test {

using qorImpl::CBufferRenderer;
using TOrientation = qor::sense::IOrientation::EOrientationType;
// Stands for no texture and no program: the frame renderer's getters return it before creation and
// after a context reset, and the fakes start with it as their bound texture and active program.
constexpr uint32_t kNone = 0xFFFFFFFF;

class VideoRenderer;

// Programs by handle from 7; SetActiveProgramId prepares a program at its first activation, as
// the real manager does, and the renderer's draw asks its listener for the uniforms.
class RecordingShaders : public renderer::IShaderManager {
public:
    // One made program. Its listeners are told the uniform locations once, guarded by prepared,
    // and are asked for the uniforms at each draw.
    struct TProgram : renderer::IShaderProgram {
        std::string name;
        uint32 handle = 0;
        TListeners listeners;
        bool prepared = false;
        const char* GetName() const override { return name.c_str(); }
        uint32 GetHandle() const override { return handle; }
        const TListeners& GetListeners() const override { return listeners; }
        void AddListener(renderer::IShaderListener* l) override { listeners.insert(l); }
        // The comma erases the listener first, so the result tells whether none is left
        // afterwards.
        bool RemoveListener(renderer::IShaderListener* l) override { return listeners.erase(l), listeners.empty(); }
        const renderer::TShaderAttribute* GetAttribute(uint8) const override { return nullptr; }
        uint8 GetAttributeCount() const override { return 0; }
        int32 GetAttributeIndex(const char*) const override { return -1; }
    };
    // What one CreateProgram was handed.
    struct TDesc {
        // Names and sources are copied into strings, so that a test can compare them after
        // CreateProgram has returned and the caller's descriptor is gone.
        std::string name, vertexName, vertexSource, fragmentName, fragmentSource;
        std::vector<std::pair<std::string, int>> attributes;
        renderer::IShaderListener* listener;
    };

    std::vector<TDesc> created;
    std::vector<std::string> log; // "use 7", "unload 7 0", "matrix 3", "int 4 1"
    std::vector<std::vector<float>> matrices;
    // When set, CreateProgram still records the request but returns null, so created counts
    // attempts rather than programs.
    bool refuse = false;
    // Handed to the listeners as the sign that the program changed and every uniform is due again;
    // only a draw clears it.
    bool changedSinceDraw = false;

    renderer::IShaderProgram* CreateProgram(const TShaderProgramDesc& d) override
    {
        TDesc desc{d.name.GetPtr(), d.vertexShader->GetName(), d.vertexShader->GetSource(),
                   d.fragmentShader->GetName(), d.fragmentShader->GetSource(), {}, d.listener};
        // Attributes are kept in declaration order, as name and kind, because the tests compare
        // the whole list.
        for (uint8 i = 0; i < d.vertexShader->GetAttributeCount(); ++i)
            desc.attributes.emplace_back(d.vertexShader->GetAttribute(i)->name.GetPtr(),
                                         d.vertexShader->GetAttribute(i)->kind);
        created.push_back(desc);
        if (refuse)
            return nullptr;
        auto program = std::make_unique<TProgram>();
        program->name = desc.name;
        // Handles are not reused after an unload: a program made after 7 was unloaded gets 8, so a
        // stale handle shows up in the log.
        program->handle = m_next++;
        program->AddListener(d.listener);
        // The plain pointer is taken before the move below, which leaves program null.
        TProgram* made = program.get();
        m_programs[made->handle] = std::move(program);
        return made;
    }
    renderer::IShaderProgram* CreateProgram(renderer::IShaderListener*, renderer::TDefaultVertexShader,
                                            renderer::TDefaultFragmentShader) override
    {
        return nullptr;
    }
    void UnloadShader(uint32) override {}
    void UnloadProgram(uint32 program, bool keep) override
    {
        // The flag prints as 0 or 1, so "unload 7 0" is program 7 with keep false.
        log.push_back("unload " + std::to_string(program) + " " + std::to_string(keep));
        m_programs.erase(program);
    }
    void SetActiveProgramId(uint32 id) override
    {
        // Logged before the lookup, so that activating an unknown handle leaves a trace too,
        // although it keeps the former program active.
        log.push_back("use " + std::to_string(id));
        const auto found = m_programs.find(id);
        if (found == m_programs.end())
            return;
        // Accumulates until the next draw: activating 7, 8 and 7 again without drawing still
        // counts as a change, though the last handle equals the first.
        changedSinceDraw = changedSinceDraw || id != m_active;
        m_active = id;
        // Locations are asked for at the first activation only. The flag is set before the
        // listeners run, and later activations of the same program just log "use".
        if (!found->second->prepared) {
            found->second->prepared = true;
            for (auto* l : found->second->listeners)
                l->UpdateUniformLocations(id);
        }
    }
    uint32 GetActiveProgramId() const override { return m_active; }
    renderer::IShaderProgram* GetActiveProgram() const override
    {
        const auto found = m_programs.find(m_active);
        // An unloaded program may still be the active handle; looking it up in the map yields null
        // instead of a dangling pointer.
        return found == m_programs.end() ? nullptr : found->second.get();
    }
    // The next activation then differs from the active handle, whichever program it names, and so
    // counts as a change.
    void ResetActiveProgram() override { m_active = kNone; }
    int32 GetLastErrorLength() const override { return 0; }
    char* GetLastError(char* buffer, int32) const override { return buffer; }
    // What a draw with the active program does.
    void Draw()
    {
        // The cast holds because m_programs contains only TProgram objects. With no active program
        // the draw asks nobody for uniforms.
        if (auto* program = static_cast<TProgram*>(GetActiveProgram()))
            for (auto* l : program->listeners)
                l->UploadUniforms(this, changedSinceDraw);
        changedSinceDraw = false;
    }

    // Of the uploads only the single int and the 4x4 matrix are logged, which covers the video
    // program's two samplers and its matrix; the other kinds leave no trace.
    void UploadUniform1f(int32, float) override {}
    void UploadUniform1fv(int32, int32, const float*) override {}
    void UploadUniform1i(int32 l, int32 x) override
    {
        log.push_back("int " + std::to_string(l) + " " + std::to_string(x));
    }
    void UploadUniform1iv(int32, int32, const int32*) override {}
    void UploadUniform2f(int32, float, float) override {}
    void UploadUniform2fv(int32, int32, const float*) override {}
    void UploadUniform2i(int32, int32, int32) override {}
    void UploadUniform2iv(int32, int32, const int32*) override {}
    void UploadUniform3f(int32, float, float, float) override {}
    void UploadUniform3fv(int32, int32, const float*) override {}
    void UploadUniform3i(int32, int32, int32, int32) override {}
    void UploadUniform3iv(int32, int32, const int32*) override {}
    void UploadUniform4f(int32, float, float, float, float) override {}
    void UploadUniform4fv(int32, int32, const float*) override {}
    void UploadUniform4i(int32, int32, int32, int32, int32) override {}
    void UploadUniform4iv(int32, int32, const int32*) override {}
    void UploadUniformMatrix2fv(int32, int32, uint8, const float*) override {}
    void UploadUniformMatrix3fv(int32, int32, uint8, const float*) override {}
    void UploadUniformMatrix4fv(int32 l, int32 count, uint8 transpose, const float* v) override
    {
        log.push_back("matrix " + std::to_string(l) + " " + std::to_string(count) + " " + std::to_string(transpose));
        // Copies exactly one matrix of 16 floats whatever count says; the tests see the count
        // through the log line, where 1 is expected.
        matrices.emplace_back(v, v + 16);
    }

private:
    std::map<uint32, std::unique_ptr<TProgram>> m_programs;
    uint32 m_next = 7;
    uint32 m_active = kNone;
};

// Writes texture and draw calls down, keeps real matrix stacks, and reads every pixel
// byte GL would read: rows param.alignment apart for a new texture, 4 apart for an update, the
// last row only as long as its pixels. The textures' images are kept, so that what a plane
// became can be compared with the plane.
class VideoRenderer : public qortest::DrawRecordingRenderer {
public:
    // The image is packed tightly, width x height x bytesPerTexel without row padding, so it can
    // be compared with a frame's plane directly.
    struct TTexture {
        int width, height, bytesPerTexel;
        std::vector<unsigned char> image;
    };
    std::map<uint32, TTexture> textures;
    // The source address of each upload in order, new textures and updates alike, which shows
    // where a plane was taken from without reading it.
    std::vector<const void*> uploadedPointers;
    // Indexed by TMatrixType: 0 projection, 1 view, 2 model. Each stack starts with one identity
    // and is never left empty, so back() is valid at any time.
    std::vector<pz::Mat4<float>> stacks[3] = {{pz::Mat4<float>::Ident()}, {pz::Mat4<float>::Ident()},
                                               {pz::Mat4<float>::Ident()}};
    std::vector<pz::Mat4<float>> drawnTops; // the three tops at the last draw
    RecordingShaders shaders;
    // Turned off, GetShaderManager() returns null, which the tests use for the missing manager's
    // log line.
    bool withShaders = true;
    bool readPixels = true; // off for pointers that point at no memory
    // The depth at which PushMatrix refuses; lowering it lets a test fill one stack and watch how
    // a half-prepared frame is undone.
    std::size_t maxStack = 32;

    renderer::IShaderManager* GetShaderManager() const override
    {
        // The interface's getter is const but hands out a manager that can be changed, hence the
        // cast.
        return withShaders ? const_cast<RecordingShaders*>(&shaders) : nullptr;
    }
    using qortest::DrawRecordingRenderer::LoadTexture;
    uint32 LoadTexture(const TTextureParam& p, const void** layers) override
    {
        const int bpp = GetColorBits(p.format) / 8;
        // Logs the id about to be returned, so a line ending in "-> 100" ties the size and format
        // to the id that later lines use.
        log.push_back("LoadTexture " + std::to_string(p.width) + "x" + std::to_string(p.height) + " " + Hex(p.format) +
                      " align " + std::to_string(p.alignment) + " -> " + std::to_string(m_next));
        uploadedPointers.push_back(layers[0]);
        TTexture& t = textures[m_next] = TTexture{p.width, p.height, bpp, {}};
        // With reading off the image stays empty; otherwise a frame of 65536x65537 would allocate
        // more than 4 GiB here.
        if (readPixels)
            t.image.resize(std::size_t(p.width) * std::size_t(p.height) * std::size_t(bpp));
        Read(t, 0, p.height, static_cast<const unsigned char*>(layers[0]), p.alignment);
        return m_next++;
    }
    void UpdateTexture(pz::Envelope<int32>& rect, TColorFormat format, const void* pixels) override
    {
        log.push_back("UpdateTexture " + std::to_string(m_bound) + " " + std::to_string(rect.left) + "," +
                      std::to_string(rect.top) + "," + std::to_string(rect.right) + "," +
                      std::to_string(rect.bottom) + " " + Hex(format));
        uploadedPointers.push_back(pixels);
        // An update goes to the texture bound last, so the caller must bind a live one first. A
        // deleted or never bound id fails the assertion, which also leaves the function.
        auto found = textures.find(m_bound);
        ASSERT_NE(found, textures.end());
        // Only full-width updates are modelled, because Read() copies whole rows; a partial
        // rectangle fails here instead of being stored wrongly.
        ASSERT_EQ(rect.left, 0);
        ASSERT_EQ(rect.right, found->second.width);
        // The fixed 4 matters for narrow rows: 641 luma bytes are read 644 apart, so several
        // packed rows handed over in one update would land shifted and be read past the plane's
        // end.
        Read(found->second, rect.top, rect.bottom - rect.top, static_cast<const unsigned char*>(pixels), 4);
    }
    bool DeleteTexture(uint32 t) override
    {
        log.push_back("DeleteTexture " + std::to_string(t));
        textures.erase(t);
        return true;
    }
    void SetActiveTexture(uint32 t) override
    {
        m_bound = t;
        log.push_back("SetActiveTexture " + std::to_string(t));
    }
    void SetActiveTextureUnit(uint32 u) override { log.push_back("SetActiveTextureUnit " + std::to_string(u)); }
    bool PushMatrix(TMatrixType type) override
    {
        // A refused push leaves the stack as it was, so the caller must not pop for it, or it
        // would remove a matrix of its own caller.
        if (stacks[type].size() >= maxStack)
            return false;
        stacks[type].push_back(stacks[type].back());
        return true;
    }
    void PopMatrix(TMatrixType type) override
    {
        // Popping the last matrix resets it to identity instead of emptying the stack, so one pop
        // too many still shows as a lost caller matrix or a wrong depth.
        if (stacks[type].size() > 1)
            stacks[type].pop_back();
        else
            stacks[type].back() = pz::Mat4<float>::Ident();
    }
    void LoadMatrix(TMatrixType type, const pz::Mat4<float>& m) override { stacks[type].back() = m; }
    void DrawTriangleStrip(const renderer::IPackedPolygon& p) override
    {
        // The modes are written into the draw's own line, since what counts is that both are off
        // at the moment of drawing, not merely that they were switched.
        std::string line = "DrawTriangleStrip batching " + std::to_string(batching) + " autoselect " +
                           std::to_string(autoselect);
        const auto* v = static_cast<const unsigned char*>(p.vertices);
        // Each vertex must begin with four floats, x, y, u and v; the step is the packed vertex
        // size, and anything behind the first 16 bytes is ignored.
        for (int32 i = 0; i < p.vertexCount; ++i) {
            float f[4];
            std::memcpy(f, v + std::size_t(i) * p.GetVertexSize(), sizeof f);
            line += " (" + Num(f[0]) + "," + Num(f[1]) + " " + Num(f[2]) + "," + Num(f[3]) + ")";
        }
        log.push_back(line);
        // The tops are copied now because the frame renderer pops its matrices after the draw,
        // when they could no longer be seen.
        drawnTops = {stacks[0].back(), stacks[1].back(), stacks[2].back()};
        // Uniforms are requested from here, so uploads appear in the shader log only when
        // something is really drawn.
        shaders.Draw();
    }

private:
    void Read(TTexture& t, int firstRow, int rows, const unsigned char* src, int alignment)
    {
        if (!readPixels)
            return;
        // The length of a row's pixels without padding, used both as the copied size and as the
        // distance between rows in the kept image.
        const std::size_t rowBytes = std::size_t(t.width) * std::size_t(t.bytesPerTexel);
        // Rounds the row up to the alignment: 5 bytes become 8 at an alignment of 4 and stay 5 at
        // 1.
        const std::size_t pitch
            = (rowBytes + std::size_t(alignment) - 1) / std::size_t(alignment) * std::size_t(alignment);
        // Copies rowBytes rather than pitch, so padding behind the last row is not touched and a
        // memory checker reports only reads that GL would make as well.
        for (int r = 0; r < rows; ++r)
            std::memcpy(t.image.data() + (std::size_t(firstRow) + std::size_t(r)) * rowBytes,
                src + std::size_t(r) * pitch, rowBytes);
    }
    // Ids only count up, so textures made after 100 and 101 were deleted become 102 and 103 and
    // cannot be mistaken for the old ones.
    uint32 m_next = 100;
    uint32 m_bound = kNone;
};

// Returns the renderer the rig set and counts the redraws asked for; the tests expect one request
// per shown frame.
class CountingScreen : public qorImpl::CScreen {
public:
    renderer::IRenderer* GetRenderer() const override { return renderer; }
    void NeedsRender() override { ++needsRender; }
    renderer::IRenderer* renderer = nullptr;
    int needsRender = 0;
};

// A canvas of a fixed viewport on the test's screen, owned by the test.
class FixedCanvas : public qorImpl::CCanvas {
public:
    qorImpl::CScreen* GetScreen() const override { return screen; }
    qor::RectType<int> GetViewport() const override { return viewport; }
    // Does nothing, as the canvas is a member of the rig and not a heap object that a release
    // could delete.
    void Release() override {}
    // A test may set this to null to act as a canvas whose screen, and with it the renderer, has
    // gone.
    qorImpl::CScreen* screen = nullptr;
    qor::RectType<int> viewport{0, 0, 1280, 720};
};

// One frame renderer over a recording renderer, on a canvas of a counting screen.
struct Rig {
    Rig()
    {
        // The chain from canvas to screen to renderer is joined before the frame renderer exists,
        // so that it can be followed from the constructor on.
        screen.renderer = &renderer;
        canvas.screen = &screen;
        handle = std::make_shared<qor::Canvas>(&canvas, qor::AdoptTag{});
        video.reset(new CBufferRenderer(handle, &renderer));
    }
    // Members are destroyed in reverse order: the frame renderer goes first and its destructor
    // still calls the renderer and shaders, reached through the canvas and screen. Moving video up
    // would leave it calling destroyed objects.
    VideoRenderer renderer;
    CountingScreen screen;
    FixedCanvas canvas;
    std::shared_ptr<qor::Canvas> handle;
    std::unique_ptr<CBufferRenderer> video;
};

// With an SDK, which frees the lists the renderer hands out.
class BufferRendererTest : public qortest::SdkObjectTest {
protected:
    void SetUp() override
    {
        qortest::SdkObjectTest::SetUp();
        // The three locations differ, so a log line names its uniform: "matrix 3" is the
        // transform, "int 4" the Y sampler and "int 5" the UV sampler.
        m_gl.script.uniformLocations = {{"umTransfMatrix", 3}, {"usSamplerY", 4}, {"usSamplerUV", 5}};
        Fresh();
    }
    void TearDown() override
    {
        // The rig goes before the base fixture is torn down, so the frame renderer ends while the
        // fixture's SDK is still there.
        m_rig.reset();
        qortest::SdkObjectTest::TearDown();
    }
    // A new rig for the next case of a table.
    void Fresh()
    {
        // Destroys the old rig before the new one is built; the assignment alone would build the
        // new one first and let both exist for a moment.
        m_rig.reset();
        m_rig = std::make_unique<Rig>();
    }
    Rig& R() { return *m_rig; }
    // Hands the bitmap of frame over and renders once.
    void Show(const qortest::YuvFrame& frame, int format = 7, int orientation = 0)
    {
        // The bitmap gets a bare pointer to the frame's pixels, so frame must live until
        // RenderFrame has uploaded it; a temporary passed to Show() lasts just long enough.
        R().video->UpdateFrame(std::make_shared<qortest::YuvBitmap>(frame.Luma(), frame.width, frame.height, format),
                               TOrientation(orientation));
        R().video->RenderFrame();
    }

    qortest::RecordingGL m_gl;
    std::unique_ptr<Rig> m_rig;
};

// Applications built against the interface call it by slot: the destructor's two, then these.
TEST(CanvasBufferRendererInterface, OperationsKeepTheirSlots)
{
    using I = qor::ICanvasBufferRenderer;
    using qortest::SlotOf;
    // The order of this list is the contract: a reordered, inserted or removed virtual moves the
    // slots behind it. The two UpdateFrame overloads need casts to be told apart.
    const std::size_t slots[] = {
        SlotOf(&I::SetFrameFit),
        SlotOf(&I::GetFrameFit),
        SlotOf(&I::GetScaleFactor),
        SlotOf(&I::GetTranslateFactor),
        SlotOf(&I::GetCanvas),
        SlotOf(&I::RenderFrame),
        SlotOf(static_cast<void (I::*)(std::shared_ptr<qor::sense::ICamera>)>(&I::UpdateFrame)),
        SlotOf(static_cast<void (I::*)(std::shared_ptr<qor::IBitmap>, TOrientation)>(&I::UpdateFrame)),
        SlotOf(&I::Release),
    };
    // Slots 0 and 1 belong to the destructor, so SetFrameFit must be 2 and Release 10.
    for (std::size_t i = 0; i < sizeof slots / sizeof slots[0]; ++i)
        EXPECT_EQ(slots[i], i + 2) << i;
}

// A 640x480 frame in 1280x720 has the ratios 2 and 1.5. Fit 0 takes the smaller: 960x720, with
// (1280 - 960) / 2 = 160 at the left. Fit 3 takes the larger: 1280x960, with (720 - 960) / 2 =
// -120 at the top. Fit 1 uses both ratios; 2 and 7 keep the size and centre it at 320, 120.
TEST_F(BufferRendererTest, FitScalesAndCentresTheFrameInTheCanvas)
{
    const struct {
        int fit;
        float tx, ty, sx, sy;
    } cases[] = {
        {0, 160, 0, 1.5f, 1.5f}, // inside, bars left and right
        {3, 0, -120, 2, 2},      // covering, cut top and bottom
        {1, 0, 0, 2, 1.5f},      // stretched
        {2, 320, 120, 1, 1},     // own pixel size
        {7, 320, 120, 1, 1},
    };
    // The factors follow from the frame's properties and the viewport alone, so no pixels have to
    // be uploaded for this test.
    R().video->SetFrameProperties({640, 480, 7, 0});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fit);
        R().video->SetFrameFit(qor::EFrameFit(c.fit));
        EXPECT_EQ(int(R().video->GetFrameFit()), c.fit);
        EXPECT_EQ(R().video->GetTranslateFactor(), (qor::XyType<float>{c.tx, c.ty}));
        EXPECT_EQ(R().video->GetScaleFactor(), (qor::XyType<float>{c.sx, c.sy}));
        // The same numbers as one list: translation x and y, then scale x and y.
        const qor::List<float> factors = R().video->GetAlteringFactors();
        ASSERT_EQ(factors->GetCount(), 4);
        EXPECT_EQ(*factors->GetItem(0), c.tx);
        EXPECT_EQ(*factors->GetItem(1), c.ty);
        EXPECT_EQ(*factors->GetItem(2), c.sx);
        EXPECT_EQ(*factors->GetItem(3), c.sy);
    }
}

// Before the first frame the factors are neutral, no translation and a scale of 1, and rendering
// neither creates a program nor asks the screen for a redraw.
TEST_F(BufferRendererTest, WithoutAFrameNothingIsUploadedOrDrawn)
{
    const qor::List<float> factors = R().video->GetAlteringFactors();
    ASSERT_EQ(factors->GetCount(), 4);
    EXPECT_EQ((std::vector<float>{*factors->GetItem(0), *factors->GetItem(1), *factors->GetItem(2),
                                  *factors->GetItem(3)}),
              (std::vector<float>{0, 0, 1, 1}));
    R().video->RenderFrame();
    R().video->RenderFrame();
    EXPECT_TRUE(R().renderer.Lines("LoadTexture").empty());
    EXPECT_TRUE(R().renderer.Lines("DrawTriangleStrip").empty());
    EXPECT_TRUE(R().renderer.shaders.created.empty());
    EXPECT_EQ(R().screen.needsRender, 0);
}

TEST_F(BufferRendererTest, AFrameBecomesTwoTexturesAndOneQuadOverTheCanvas)
{
    const qortest::YuvFrame frame = qortest::GradientFrame(8, 6);
    // Both modes start switched on, so the draw line below proves they were off while drawing, and
    // calls proves they were switched on again.
    R().renderer.batching = R().renderer.autoselect = true;
    Show(frame);
    // Pins the whole sequence: both planes are uploaded, luma is bound to unit 0 and chroma to
    // unit 1, and unit 0 is made active again before the draw. Vertices run top left, bottom left,
    // top right, bottom right, each as position in frame pixels and then texture coordinate.
    EXPECT_EQ(R().renderer.log, (std::vector<std::string>{
                                  "LoadTexture 8x6 3080 align 1 -> 100",
                                  "LoadTexture 4x3 4102 align 1 -> 101",
                                  "SetActiveTextureUnit 0",
                                  "SetActiveTexture 100",
                                  "SetActiveTextureUnit 1",
                                  "SetActiveTexture 101",
                                  "SetActiveTextureUnit 0",
                                  "DisableDrawCallBatching",
                                  "DrawTriangleStrip batching 0 autoselect 0 (0,0 0,0) (0,6 0,1) (8,0 1,0) (8,6 1,1)",
                                  "EnableDrawCallBatching",
                              }));
    EXPECT_EQ(R().renderer.uploadedPointers, (std::vector<const void*>{frame.Luma(), frame.Chroma()}));
    // The planes lie back to back, so the luma plane is the range from Luma() to Chroma().
    EXPECT_EQ(R().renderer.textures[100].image, std::vector<unsigned char>(frame.Luma(), frame.Chroma()));
    EXPECT_EQ(R().renderer.textures[101].image,
              std::vector<unsigned char>(frame.Chroma(), frame.Chroma() + frame.ChromaBytes()));
    EXPECT_EQ(R().screen.needsRender, 1);
    // The modes come back as they were.
    EXPECT_EQ(R().renderer.calls, (std::vector<std::string>{"DisableDrawCallBatching", "DisableShaderAutoselect",
                                                          "EnableDrawCallBatching", "EnableShaderAutoselect"}));
}

TEST_F(BufferRendererTest, TexturesAreMadeOncePerSizeAndRefilledInPlace)
{
    const qortest::YuvFrame first = qortest::GradientFrame(8, 6), larger = qortest::GradientFrame(12, 10);
    qortest::YuvFrame second = first;
    // 255 - b differs from b for every byte, so a single byte left over from the first frame would
    // show in the comparison.
    for (auto& b : second.bytes)
        b = static_cast<unsigned char>(255 - b);
    Show(first);
    R().renderer.log.clear();
    Show(second);
    // A frame of the same size refills textures 100 and 101 and makes none.
    EXPECT_EQ(R().renderer.Lines("LoadTexture"), std::vector<std::string>{});
    EXPECT_EQ(R().renderer.Lines("UpdateTexture"),
              (std::vector<std::string>{"UpdateTexture 100 0,0,8,6 3080", "UpdateTexture 101 0,0,4,3 4102"}));
    EXPECT_EQ(R().renderer.textures[100].image, std::vector<unsigned char>(second.Luma(), second.Chroma()));
    R().renderer.log.clear();
    // Another size cannot be refilled: both textures are deleted and made again under new ids,
    // while the program, which does not depend on the size, is kept.
    Show(larger);
    EXPECT_EQ(
        R().renderer.Lines("DeleteTexture"), (std::vector<std::string> { "DeleteTexture 100", "DeleteTexture 101" }));
    EXPECT_EQ(R().renderer.Lines("LoadTexture"), (std::vector<std::string>{"LoadTexture 12x10 3080 align 1 -> 102",
                                                                        "LoadTexture 6x5 4102 align 1 -> 103"}));
    EXPECT_EQ(R().renderer.shaders.created.size(), 1u) << "the program is compiled once";
    EXPECT_EQ(R().screen.needsRender, 3);
}

// The format selects one of two programs, 7 the first and 8 or 9 the second. Formats 3 and 0 still
// upload both planes but create no program and draw nothing.
TEST_F(BufferRendererTest, TheProgramFollowsTheChromaOrderOfThePixelFormat)
{
    const struct {
        int format;
        const char* program; // null: uploaded, not drawn
    } cases[] = {
        {7, "VideoFragmentShader_YUV420_YCbCr"},
        {8, "VideoFragmentShader_YUV420_YCrCb"},
        {9, "VideoFragmentShader_YUV420_YCrCb"},
        {3, nullptr},
        {0, nullptr},
    };
    const qortest::YuvFrame frame = qortest::GradientFrame(4, 4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        Fresh();
        Show(frame, c.format);
        EXPECT_EQ(R().renderer.Lines("LoadTexture").size(), 2u);
        EXPECT_EQ(R().renderer.Lines("DrawTriangleStrip").size(), c.program ? 1u : 0u);
        ASSERT_EQ(R().renderer.shaders.created.size(), c.program ? 1u : 0u);
        if (c.program) {
            EXPECT_EQ(R().renderer.shaders.created[0].name, c.program);
            EXPECT_EQ(R().renderer.shaders.created[0].fragmentName, c.program);
            // The frame renderer registers itself as the program's listener; without that it would
            // be told no locations and asked for no uniforms.
            EXPECT_EQ(R().renderer.shaders.created[0].listener, R().video.get());
            // The argument selects the program variant, false for format 7 and true for 8 and 9.
            // Either one gets handle 7, being the first program of a fresh rig.
            EXPECT_EQ(R().video->GetProgram(c.format != 7), 7u);
        }
    }
}

TEST_F(BufferRendererTest, ShadersAreTheVideoSourcesByteForByte)
{
    const std::string defines = "\t#define lp\n\t#define mp\n\t#define hp\n";
    // The factor 8.0 scales all four components, w included, so the division by w leaves the
    // position where the matrix put it.
    const std::string vertex = defines
        + "attribute hp vec4 avPosition;\nattribute mp vec2 avTexCoord;\nuniform hp mat4 umTransfMatrix;\nvarying mp "
          "vec2 "
          "vvTexCoord;\nvoid main()\n{\n\tgl_Position = umTransfMatrix * avPosition * 8.0;\n\tvvTexCoord = "
          "avTexCoord;\n}";
    // The vector stands left of the matrix, so each column of the mat3, written here as a line,
    // gives one colour: red is Y + 1.2802 times the third component of vYUV.
    const std::string head
        = "uniform sampler2D usSamplerY;\nuniform sampler2D usSamplerUV;\nvarying mp vec2 vvTexCoord;\nconst mp mat3 "
          "mYUV2RGB = mat3(\n    1, 0, 1.2802,\n    1, -0.214821, -0.380589,\n    1, 2.127982, 0\n);\nvoid "
          "main()\n{\n\tmp "
          "vec3 vYUV = vec3(\n\t\t1.1643 * ( texture2D( usSamplerY, vvTexCoord ).r - 0.0625),\n";
    // The two chroma reads differ only in the channel. Which comes first decides the second and
    // third components of vYUV, and that order is all that separates the two programs.
    const std::string r = "\t\ttexture2D( usSamplerUV, vvTexCoord ).r - 0.5";
    const std::string a = "\t\ttexture2D( usSamplerUV, vvTexCoord ).a - 0.5";
    const std::string tail = "\n\t);\n\tmp vec3 vRGB = vYUV * mYUV2RGB;\n\tgl_FragColor = vec4( vRGB, 1.0 );\n}\n";
    const qortest::YuvFrame frame = qortest::GradientFrame(4, 4);
    // Formats 7 and 8 on one rig create one program each, in this order, so created[0] reads r
    // before a and created[1] reads a before r.
    Show(frame, 7);
    Show(frame, 8);
    ASSERT_EQ(R().renderer.shaders.created.size(), 2u);
    for (const auto& desc : R().renderer.shaders.created) {
        EXPECT_EQ(desc.vertexName, "VideoVertexShader");
        EXPECT_EQ(desc.vertexSource, vertex);
        EXPECT_EQ(desc.attributes, (std::vector<std::pair<std::string, int>>{{"avPosition", 1}, {"avTexCoord", 2}}));
    }
    // OpenGL ES needs a default float precision in a fragment shader.
    const std::string precision = "#ifdef GL_ES\nprecision mediump float;\n#endif\n";
    EXPECT_EQ(R().renderer.shaders.created[0].fragmentSource, defines + precision + head + r + ",\n" + a + tail);
    EXPECT_EQ(R().renderer.shaders.created[1].fragmentSource, defines + precision + head + a + ",\n" + r + tail);
}

// The corner positions stay the same and only the texture coordinates move. With orientation 1 the
// top left corner shows the frame's bottom left (0,1) and the top right its top left (0,0), a
// quarter turn clockwise; 2 turns the other way, 4 is a half turn, and 0 and 3 stay upright.
TEST_F(BufferRendererTest, OrientationTurnsTheTextureNotTheQuad)
{
    const struct {
        int orientation;
        const char* corners; // top left, bottom left, top right, bottom right
    } cases[] = {
        {1, "(0,0 0,1) (0,6 1,1) (8,0 0,0) (8,6 1,0)"},
        {2, "(0,0 1,0) (0,6 0,0) (8,0 1,1) (8,6 0,1)"},
        {4, "(0,0 1,1) (0,6 1,0) (8,0 0,1) (8,6 0,0)"},
        {0, "(0,0 0,0) (0,6 0,1) (8,0 1,0) (8,6 1,1)"},
        {3, "(0,0 0,0) (0,6 0,1) (8,0 1,0) (8,6 1,1)"},
    };
    const qortest::YuvFrame frame = qortest::GradientFrame(8, 6);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation);
        // The rig is shared by all cases, so the previous draw's line has to go first.
        R().renderer.log.clear();
        Show(frame, 7, c.orientation);
        EXPECT_EQ(R().renderer.Lines("DrawTriangleStrip"),
                  std::vector<std::string>{std::string("DrawTriangleStrip batching 0 autoselect 0 ") + c.corners});
    }
}

TEST_F(BufferRendererTest, TheCameraOrientationComesFromItsConfiguration)
{
    const qortest::YuvFrame frame = qortest::GradientFrame(8, 6);
    // A camera is handed over without an orientation argument; the 4 in its configuration must
    // give the same half turn as a bitmap passed with 4.
    R().video->UpdateFrame(std::make_shared<qortest::YuvCamera>(frame.Luma(), 8, 6, 7, 4));
    R().video->RenderFrame();
    EXPECT_EQ(R().video->GetFrameProperties().orientation, 4u);
    EXPECT_EQ(R().renderer.uploadedPointers, (std::vector<const void*>{frame.Luma(), frame.Chroma()}));
    EXPECT_EQ(R().renderer.Lines("DrawTriangleStrip"),
        std::vector<std::string> {
            "DrawTriangleStrip batching 0 autoselect 0 (0,0 1,1) (0,6 1,0) (8,0 0,1) (8,6 0,0)" });
}

TEST_F(BufferRendererTest, TheNewestFrameReplacesAPendingOneOfTheOtherKind)
{
    // The two frames differ in size and orientation, so the properties read after rendering tell
    // which of them was taken.
    const qortest::YuvFrame cameraFrame = qortest::GradientFrame(8, 6), bitmapFrame = qortest::GradientFrame(4, 2);
    auto camera = std::make_shared<qortest::YuvCamera>(cameraFrame.Luma(), 8, 6, 7, 1);
    auto bitmap = std::make_shared<qortest::YuvBitmap>(bitmapFrame.Luma(), 4, 2, 8);
    R().video->UpdateFrame(camera);
    R().video->UpdateFrame(bitmap, TOrientation(2));
    // Only the test's own reference is left: the pending camera is let go as soon as the bitmap
    // arrives, not at the next render.
    EXPECT_EQ(camera.use_count(), 1) << "the camera was dropped";
    R().video->RenderFrame();
    EXPECT_EQ(R().video->GetFrameProperties().width, 4u);
    EXPECT_EQ(R().video->GetFrameProperties().orientation, 2u);
    EXPECT_EQ(bitmap.use_count(), 1) << "a taken frame is not kept";
    EXPECT_EQ(bitmap->ended, 1);
    // The same in the other order: now the camera must push out the pending bitmap.
    R().video->UpdateFrame(bitmap, TOrientation(0));
    R().video->UpdateFrame(camera);
    EXPECT_EQ(bitmap.use_count(), 1);
    R().video->RenderFrame();
    EXPECT_EQ(R().video->GetFrameProperties().width, 8u);
    EXPECT_EQ(R().video->GetFrameProperties().orientation, 1u);
}

// The chroma plane of a frame above 2^32 pixels starts width x height bytes in, not that product
// cut to 32 bits. No memory is read: the planes only go to the renderer as pointers.
TEST_F(BufferRendererTest, TheChromaPlaneStartsPastAHugeLumaPlane)
{
    // Must be off before the first frame, as the address used below points at no pixels.
    R().renderer.readPixels = false;
    const unsigned w = 65536, h = 65537;
    // The cast makes the product 64 bits wide. In 32 bits 65536 x 65537 would wrap to 65536, and a
    // chroma pointer computed that way would lie inside the luma plane.
    const std::size_t luma = std::size_t(w) * h;
    ASSERT_GT(luma, std::size_t(1) << 32);
    // An arbitrary non-null address that is only compared and offset, never read through.
    const auto* base = reinterpret_cast<const unsigned char*>(std::uintptr_t(0x10000));
    const struct {
        const char* form;
        bool camera;
    } cases[] = {{"buffer type 1", true}, {"bitmap", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        R().renderer.uploadedPointers.clear();
        if (c.camera)
            R().video->UpdateFrame(std::make_shared<qortest::YuvCamera>(base, int(w), int(h), 7, 0));
        else
            R().video->UpdateFrame(std::make_shared<qortest::YuvBitmap>(base, int(w), int(h), 7), TOrientation(0));
        R().video->RenderFrame();
        // Both making and refilling a texture record their pointer, so two entries are expected
        // whether or not the previous case left textures of this size.
        ASSERT_EQ(R().renderer.uploadedPointers.size(), 2u);
        EXPECT_EQ(R().renderer.uploadedPointers[1], base + luma);
    }
    R().video->DeleteTextures();
}

// Rows of an odd width are not padded: each plane reaches its texture as it is, and nothing past
// either plane is read (the fake reads what GL would; run under AddressSanitizer).
TEST_F(BufferRendererTest, OddSizedFramesUploadWithoutReadingPastThePlanes)
{
    // 641 and 5 are odd. 642 is even but no multiple of 4, so its rows, too, are shorter than the
    // distance an update reads them at.
    const struct {
        int width, height;
    } cases[] = {{641, 481}, {642, 482}, {5, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        for (int round = 0; round < 2; ++round) { // made, then refilled in place
            // Exactly the frame's bytes on the heap, so that a read past them is caught.
            qortest::YuvFrame model = qortest::GradientFrame(c.width, c.height);
            if (round == 1)
                for (auto& b : model.bytes)
                    b = static_cast<unsigned char>(255 - b);
            // The bitmap only borrows this buffer, which lasts to the end of the round and so
            // outlives the render below.
            std::unique_ptr<unsigned char[]> bytes(new unsigned char[model.bytes.size()]);
            std::memcpy(bytes.get(), model.bytes.data(), model.bytes.size());
            R().video->UpdateFrame(std::make_shared<qortest::YuvBitmap>(bytes.get(), c.width, c.height, 7),
                                 TOrientation(0));
            R().video->RenderFrame();
            // The ids are asked for because they change with each size; the second round of a size
            // must find its refilled contents under them.
            const uint32_t luma = R().video->GetLumaTexture(), chroma = R().video->GetChromaTexture();
            ASSERT_NE(luma, kNone);
            EXPECT_EQ(R().renderer.textures[luma].image, std::vector<unsigned char>(model.Luma(), model.Chroma()));
            EXPECT_EQ(R().renderer.textures[chroma].image,
                      std::vector<unsigned char>(model.Chroma(), model.Chroma() + model.ChromaBytes()));
        }
    }
}

TEST_F(BufferRendererTest, TheCallersMatricesSurviveEveryFrame)
{
    // Three different multiples of the identity, so that a matrix restored to the wrong stack is
    // noticed as well.
    const pz::Mat4<float> callers[3] = {pz::Mat4<float>::Ident() * 2.0f, pz::Mat4<float>::Ident() * 3.0f,
                                        pz::Mat4<float>::Ident() * 4.0f};
    const qortest::YuvFrame frame = qortest::GradientFrame(8, 6);
    const struct {
        const char* name;
        int format;
        bool frame;
    } cases[] = {{"drawn", 7, true}, {"nothing to draw yet", 7, false}, {"a format not drawn", 3, true}};
    // Covers three ways through RenderFrame: a full draw, nothing to draw, and an upload whose
    // format has no program. Each must pop exactly what it pushed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        // The caller's stacks hold two matrices each.
        for (int t = 0; t < 3; ++t) {
            R().renderer.stacks[t].push_back(callers[t]);
        }
        if (c.frame)
            Show(frame, c.format);
        else
            R().video->RenderFrame();
        for (int t = 0; t < 3; ++t) {
            ASSERT_EQ(R().renderer.stacks[t].size(), 2u) << t;
            EXPECT_EQ(R().renderer.stacks[t].back(), callers[t]) << t;
        }
    }
    Fresh();
    Show(frame);
    // While drawing: the canvas projection, the fit and an identity model.
    ASSERT_EQ(R().renderer.drawnTops.size(), 3u);
    pz::Mat4<float> projection = pz::Mat4<float>::Ident();
    // Left 0, right 1280, bottom 720, top 0: the origin is the canvas's top left corner and y
    // grows downwards, as in the quad's vertices.
    projection.SetOrtographic(0.0f, 1280.0f, 720.0f, 0.0f, -1.0f, 1.0f, true);
    // The fit, at index 1, is not compared here; the uniform test checks it through the corners of
    // the uploaded matrix.
    EXPECT_EQ(R().renderer.drawnTops[0], projection);
    EXPECT_EQ(R().renderer.drawnTops[2], pz::Mat4<float>::Ident());
}

// With room for two matrices, the projection push still succeeds and the view push is refused. The
// frame must then be skipped, with a single log line, and the projection popped again.
TEST_F(BufferRendererTest, AFullMatrixStackSkipsTheFrameAndKeepsTheOthers)
{
    R().renderer.maxStack = 2;
    R().renderer.stacks[1].push_back(pz::Mat4<float>::Ident() * 5.0f); // the view stack is full
    qortest::ScopedCaptureLog log;
    Show(qortest::GradientFrame(8, 6));
    EXPECT_EQ(R().renderer.Lines("DrawTriangleStrip").size(), 0u);
    EXPECT_EQ(log.Matching("PROBLEM: !preRender").size(), 1u);
    // Back at one matrix: the push that had succeeded was undone. The full view stack must keep
    // its depth and its top, as nothing was pushed there.
    EXPECT_EQ(R().renderer.stacks[0].size(), 1u);
    EXPECT_EQ(R().renderer.stacks[1].size(), 2u);
    EXPECT_EQ(R().renderer.stacks[1].back(), pz::Mat4<float>::Ident() * 5.0f);
    EXPECT_EQ(R().renderer.stacks[2].size(), 1u);
}

// Row-major product view x projection, for a point p: p x view x projection.
pz::Vec4<float> Through(const std::vector<float>& m, float x, float y)
{
    const float v[4] = {x, y, 0, 1};
    float out[4];
    // The point is a row vector, so component c sums over column c of the row-major matrix, and
    // the translation sits in the last row, elements 12 to 14.
    for (int c = 0; c < 4; ++c)
        out[c] = v[0] * m[0 * 4 + c] + v[1] * m[1 * 4 + c] + v[2] * m[2 * 4 + c] + v[3] * m[3 * 4 + c];
    return pz::Vec4<float>(out[0], out[1], out[2], out[3]);
}

// The first draw uploads everything; later draws upload only what differs from before. The
// samplers get the texture units, 0 for luma and 1 for chroma, matching the units the textures are
// bound to.
TEST_F(BufferRendererTest, UniformsAreUploadedWhenTheyChange)
{
    const qortest::YuvFrame frame = qortest::GradientFrame(640, 480);
    Show(frame);
    // The first draw of the program: every uniform.
    EXPECT_EQ(R().renderer.shaders.log, (std::vector<std::string>{"use 7", "matrix 3 1 0", "int 4 0", "int 5 1"}));
    ASSERT_EQ(R().renderer.shaders.matrices.size(), 1u);
    // Fit 0 puts the frame at 160..1120 x 0..720 of the canvas: its corners reach those of the
    // centre strip of clip space.
    const pz::Vec4<float> topLeft = Through(R().renderer.shaders.matrices[0], 0, 0);
    const pz::Vec4<float> bottomRight = Through(R().renderer.shaders.matrices[0], 640, 480);
    // The left edge 160 of 1280 maps to 160 / 640 - 1 = -0.75 and the right edge 1120 to 0.75; the
    // height is filled, so y runs from 1 at the top to -1 at the bottom.
    EXPECT_FLOAT_EQ(topLeft.x, -0.75f);
    EXPECT_FLOAT_EQ(topLeft.y, 1.0f);
    EXPECT_FLOAT_EQ(bottomRight.x, 0.75f);
    EXPECT_FLOAT_EQ(bottomRight.y, -1.0f);

    R().renderer.shaders.log.clear();
    // Same size, same fit, same program: each draw activates the program and uploads nothing,
    // although the frame itself was handed over again.
    Show(frame);
    Show(frame);
    EXPECT_EQ(R().renderer.shaders.log, (std::vector<std::string>{"use 7", "use 7"})) << "nothing changed";

    R().renderer.shaders.log.clear();
    // No new frame is given, so the kept textures are drawn again, and only the matrix depends on
    // the fit.
    R().video->SetFrameFit(qor::EFrameFit(1));
    R().video->RenderFrame();
    EXPECT_EQ(R().renderer.shaders.log, (std::vector<std::string>{"use 7", "matrix 3 1 0"}));
    const pz::Vec4<float> stretched = Through(R().renderer.shaders.matrices.back(), 640, 480);
    // Stretched by 2 and 1.5 the corner 640, 480 reaches 1280, 720, the bottom right of clip
    // space.
    EXPECT_FLOAT_EQ(stretched.x, 1.0f);
    EXPECT_FLOAT_EQ(stretched.y, -1.0f);
}

TEST_F(BufferRendererTest, UniformsWithoutALocationAreNeverUploaded)
{
    // Only one uniform has a location now. The upload is called directly with the changed flag
    // set, so the matrix and the Y sampler are left out for want of a location, not because they
    // are unchanged.
    m_gl.script.uniformLocations = {{"usSamplerUV", 9}};
    R().video->UpdateUniformLocations(7);
    R().video->UploadUniforms(&R().renderer.shaders, true);
    EXPECT_EQ(R().renderer.shaders.log, (std::vector<std::string>{"int 9 1"}));
    R().video->UploadUniforms(nullptr, true); // no manager: nothing to call
}

TEST_F(BufferRendererTest, AfterAContextResetOnlyANewFrameIsDrawn)
{
    const qortest::YuvFrame frame = qortest::GradientFrame(8, 6);
    Show(frame);
    // The frame renderer has registered itself with the renderer, which is how it hears of a lost
    // context.
    ASSERT_EQ(R().renderer.observers, (std::vector<renderer::IRenderingListener*>{R().video.get()}));
    R().renderer.log.clear();
    R().renderer.shaders.log.clear();
    // The GL objects died with the context, so their ids are forgotten and not deleted; in a new
    // context the same ids could belong to others.
    R().renderer.observers[0]->ContextReset();
    EXPECT_EQ(R().video->GetLumaTexture(), kNone);
    EXPECT_EQ(R().video->GetChromaTexture(), kNone);
    EXPECT_EQ(R().video->GetProgram(false), kNone);
    R().video->RenderFrame();
    EXPECT_EQ(R().renderer.log, std::vector<std::string>{}) << "no GL call names the lost objects";
    Show(frame);
    EXPECT_EQ(R().renderer.Lines("LoadTexture").size(), 2u);
    EXPECT_EQ(R().renderer.Lines("DrawTriangleStrip").size(), 1u);
    // Two creations in total, one before and one after the reset.
    EXPECT_EQ(R().renderer.shaders.created.size(), 2u) << "the program is made again";
}

TEST_F(BufferRendererTest, ACameraBufferNotInMemoryLogsOnceAndThePictureStays)
{
    const qortest::YuvFrame frame = qortest::GradientFrame(8, 6);
    Show(frame);
    qortest::ScopedCaptureLog log;
    R().renderer.log.clear();
    // The last argument is the buffer type: with 2 the camera yields no Y pointer, where the other
    // camera tests get one.
    R().video->UpdateFrame(std::make_shared<qortest::YuvCamera>(frame.Luma(), 8, 6, 7, 0, 2));
    R().video->RenderFrame();
    // The unusable frame is consumed by the first render, so the second has nothing pending and
    // must not log again.
    R().video->RenderFrame();
    const auto lines = log.Matching("pYData == nullptr");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, pz::Log::eInfo);
    EXPECT_EQ(lines[0].text.compare(0, 4, "I/E "), 0) << lines[0].text;
    EXPECT_EQ(R().renderer.Lines("LoadTexture").size() + R().renderer.Lines("UpdateTexture").size(), 0u);
    EXPECT_EQ(R().renderer.Lines("DrawTriangleStrip").size(), 2u) << "the previous picture is drawn again";
}

// The first three cases take away one collaborator each; the last two keep all of them and give a
// frame with zero width or negative height.
TEST_F(BufferRendererTest, EachProblemIsLoggedAndSkipsTheFrame)
{
    const qortest::YuvFrame frame = qortest::GradientFrame(8, 6);
    // The bitmaps borrow frame's pixels, which outlives the table and every render below.
    const auto bitmap = [&](int w, int h) {
        return std::make_shared<qortest::YuvBitmap>(frame.Luma(), w, h, 7);
    };
    const struct {
        const char* message;
        bool canvas, renderer, shaders;
        std::shared_ptr<qortest::YuvBitmap> frame;
    } cases[] = {
        {"PROBLEM: !m_pCanvas", false, true, true, bitmap(8, 6)},
        {"PROBLEM: !renderer", true, false, true, bitmap(8, 6)},
        {"PROBLEM: !pShaderManager", true, true, false, bitmap(8, 6)},
        {"PROBLEM here !!", true, true, true, bitmap(0, 6)},
        {"PROBLEM here !!", true, true, true, bitmap(8, -6)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Fresh();
        // Replaces the rig's own frame renderer, which is destroyed here, before the log capture
        // starts, so nothing it might log is counted.
        R().video.reset(new CBufferRenderer(c.canvas ? R().handle : nullptr, c.renderer ? &R().renderer : nullptr));
        R().renderer.withShaders = c.shaders;
        qortest::ScopedCaptureLog log;
        R().video->UpdateFrame(c.frame, TOrientation(0));
        R().video->RenderFrame();
        const auto lines = log.Matching(c.message);
        // One line exactly: a problem must not be reported a second time within the same frame.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, pz::Log::eInfo);
        EXPECT_EQ(lines[0].text.compare(0, 4, "I/E "), 0) << lines[0].text;
        EXPECT_EQ(R().renderer.Lines("DrawTriangleStrip").size(), 0u);
        // Destroyed after the lines were counted, because the destructor logs a missing shader
        // manager too and would add a second match to that case.
        R().video.reset();
    }
}

TEST_F(BufferRendererTest, AnIncompleteFrameDropsTheTextures)
{
    const qortest::YuvFrame frame = qortest::GradientFrame(8, 6);
    Show(frame);
    R().renderer.log.clear();
    // A frame with luma but no chroma is refused as a whole: both old textures go and none is
    // made, so the next render has no picture to repeat.
    R().video->UploadFrame(frame.Luma(), nullptr, 8, 6, qor::EImagePixelFormat(7), TOrientation(0));
    EXPECT_EQ(R().renderer.log, (std::vector<std::string>{"DeleteTexture 100", "DeleteTexture 101"}));
    R().video->RenderFrame();
    EXPECT_EQ(R().renderer.Lines("DrawTriangleStrip").size(), 0u);
}

TEST_F(BufferRendererTest, DestructionDeletesTheTexturesAndUnloadsBothPrograms)
{
    const qortest::YuvFrame frame = qortest::GradientFrame(8, 6);
    Show(frame, 7);
    // Same size but another chroma order: the textures are refilled and keep their ids, while a
    // second program with handle 8 is made.
    Show(frame, 9);
    R().renderer.log.clear();
    R().renderer.shaders.log.clear();
    R().video.reset();
    // The textures are deleted before the observer is unregistered, and each happens once.
    EXPECT_EQ(R().renderer.log,
        (std::vector<std::string> { "DeleteTexture 100", "DeleteTexture 101", "UnregisterObserver" }));
    EXPECT_EQ(R().renderer.shaders.log, (std::vector<std::string>{"unload 7 0", "unload 8 0"}));
    EXPECT_TRUE(R().renderer.observers.empty());

    // Without a shader manager the programs cannot go: logged.
    R().video.reset(new CBufferRenderer(R().handle, &R().renderer));
    // Taken away only after construction, so the destructor is what finds the manager missing.
    R().renderer.withShaders = false;
    qortest::ScopedCaptureLog log;
    R().video.reset();
    EXPECT_EQ(log.Matching("PROBLEM: !pShaderManager").size(), 1u);
}

// A screen released first took its renderer along: the frame renderer touches it no more.
TEST_F(BufferRendererTest, DestructionLeavesARendererTheScreenNoLongerHas)
{
    Show(qortest::GradientFrame(8, 6));
    R().renderer.log.clear();
    // With no screen there is no way left to the renderer; the pointer given at construction must
    // not be used, as it may name a destroyed object.
    R().canvas.screen = nullptr;
    R().video.reset();
    EXPECT_EQ(R().renderer.log, std::vector<std::string>{});
    // The shader log was not cleared and still holds the lines of the draw, so it is searched for
    // unloads instead of being compared with an empty list.
    for (const auto& line : R().renderer.shaders.log)
        EXPECT_NE(line.compare(0, 6, "unload"), 0) << line;
}

} // namespace BufferRenderer_test
} // namespace
