// The buildings layer building and drawing 200 tiles of 500 buildings on sloped terrain (five
// elevation samples each) beside raw GL building and drawing the same extruded prisms: positions
// from the same globe mapping and terrain, one vertex and index buffer per tile, drawn as
// triangle strips. Peak RSS is reported beside the frame time. Run under xvfb-run -a.
#include <DataProvider/BuildingDataProvider.h>
#include <Renderer/GLFunctions.h>
#include <Renderer/IRenderer.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/Layers/BuildingsLayer.h>
#include <Sphere/Layers/CLayerFactory.h>
#include <Sphere/SphereViewState.h>
#include <support/ElevationLayerFakes.h>
#include <support/GlobeRenderRecorder.h>
#include <support/LayerFactoryFakes.h>

#include "support/GLBench.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>

#include <QOpenGLFramebufferObject>
#include <QOpenGLShaderProgram>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Laid out below as 20 columns by 10 rows of neighbouring tiles.
constexpr int kTiles = 200;
constexpr int kBuildings = 500;
constexpr int kSide = 512;

class Slope : public qortest::GridElevationLayer {
public:
    // Height depends on x alone and runs from 0 to 8191, starting again every 65536 units: x =
    // 65536 + 800 gives 100. Being a pure function, it gives both sides the same heights for the
    // same points.
    int GetElevationOnPoint(const pz::Vec2<int>& p, eElevationOnPointMode, bool) override { return (p.x & 0xFFFF) / 8; }
};

using TTile = dp::CBuildingDataProvider::CBuildingTile;

// Everything both benchmarks share: globe, view, terrain, offscreen target, renderer and the tile
// data. Only the inputs are kept here; vertex and index buffers are made anew in each iteration by
// the side being timed. It needs a current GL context both when built and when destroyed.
struct Scene {
    qortest::GlobeRenderRecorder recorder; // the globe's own view set-up draws nothing here
    CSphere globe{0};
    pz::shared_ptr<Camera> camera = pz::make_shared<Camera>();
    std::unique_ptr<C3DCameraView> view;
    Slope terrain;
    std::unique_ptr<renderer::IRenderer> gl;
    std::unique_ptr<QOpenGLFramebufferObject> target;
    std::vector<uint64> ids;
    std::vector<pz::shared_ptr<dp::ITile>> tiles;
    pz::vector<IStyleContainer*> styles;

    Scene()
    {
        globe.Init();
        camera->SetFocusObject(&globe);
        view.reset(new C3DCameraView(pz::shared_ptr<Camera>(camera)));
        view->Init(kSide, kSide);
        globe.InitGraphics(&recorder, nullptr, view.get());
        CSphereDataCameraSpecific* state = globe.GetSphereDataCameraSpecific(view.get());
        // Puts the slope behind the globe's own state, so the layer reads the terrain that the raw
        // side calls directly.
        CLayerFactoryProbe::SetElevationLayer(*state->GetLayerFactory(), &terrain, true);
        target.reset(new QOpenGLFramebufferObject(kSide, kSide, QOpenGLFramebufferObject::CombinedDepthStencil));
        // Bound before the renderer is created and asked for the active framebuffer, which then
        // becomes its screen.
        target->bind();
        gl.reset(renderer::IRenderer::ProduceModule(pz::function<bool>()));
        gl->SetScreenFramebuffer(gl->GetSystemActiveFrameBuffer());
        gl->LoadDefaultState();
        // Leaves a frame open. The layer benchmark ends it and opens the next in each iteration,
        // so it relies on finding one open at its start.
        gl->BeginFrame(false);
        gl->SetViewport(0, 0, kSide, kSide);
        for (int t = 0; t < kTiles; ++t) {
            // Tile t = 47 becomes column 8007, row 4002 at level 14.
            const uint64 id = qttools::TTileIdOps64::BuildID64(uint32(8000 + t % 20), uint32(4000 + t / 20), 14);
            pz::Envelope<int> e;
            qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(id, e);
            pz::shared_ptr<TTile> tile = pz::make_shared<TTile>(dp::TTileId(id));
            tile->Resize(kBuildings);
            // A tile is 25 cells wide, and 500 buildings fill 20 rows of them. Each footprint
            // takes two thirds of its cell, so neighbours never touch. Building 53 stands in
            // column 3, row 2.
            const int cell = (e.right - e.left) / 25;
            for (int b = 0; b < kBuildings; ++b) {
                DBReader::TOutlineDrawBuilding* d = tile->NewOutlineBuilding();
                const int x = e.left + (b % 25) * cell, y = e.top + (b / 25) * cell, s = cell * 2 / 3;
                d->m_rcBoundingBox = pz::Envelope<int>(x, y, x + s, y + s, false);
                // Vertices and indices come from the tile's own allocator, so nothing here frees
                // them. The corners are stored relative to the left and top of the bounding box,
                // and a reader has to add those back.
                d->m_pVertices = static_cast<pz::Vec2<int>*>(tile->Alloc(4 * sizeof(pz::Vec2<int>)));
                const pz::Vec2<int> square[4] = {pz::Vec2<int>(0, 0), pz::Vec2<int>(s, 0), pz::Vec2<int>(s, s),
                                                 pz::Vec2<int>(0, s)};
                memcpy(d->m_pVertices, square, sizeof(square));
                d->m_unVerticesCount = 4;
                d->m_pIndices = static_cast<uint16*>(tile->Alloc(12));
                // Corner i has two vertices, 2i at the base and 2i + 1 at the roof, so odd indices
                // are roof corners. 1, 3, 5 and 1, 5, 7 are the triangles of corners 0, 1, 2 and
                // 0, 2, 3.
                const uint16 roof[6] = {1, 3, 5, 1, 5, 7};
                memcpy(d->m_pIndices, roof, sizeof(roof));
                d->m_unIndicesCount = 6;
                // Called last, once corners and roof triangles are in place. The raw side draws
                // the indices as they stand after this call as a triangle strip.
                static_cast<TTile::CBuildingData*>(d)->ComputeIndices(*tile);
            }
            ids.push_back(id);
            tiles.push_back(pz::shared_ptr<dp::ITile>(tile));
        }
    }
    ~Scene()
    {
        // The renderer goes before the framebuffer it was given as its screen, and the globe drops
        // its state for the view while the view still exists.
        gl.reset();
        target.reset();
        globe.DeleteCameraSphereObject(view.get());
    }
    CSphereDataCameraSpecific* State() { return globe.GetSphereDataCameraSpecific(view.get()); }
};

Scene* g_scene = nullptr;

// Resident memory now, in KiB (the peak of the process would carry the run before).
long RssKb()
{
    // The second field of statm is the resident size in pages; the first is read only to get past
    // it. With 4096-byte pages, 1000 pages give 4000 KiB. A file that cannot be opened or parsed
    // gives 0.
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Times the layer's whole path for each tile: create the component, build and upload its buffers,
// draw, release. The layer object is made once, outside the timing.
void Ours(benchmark::State& state)
{
    Scene& s = *g_scene;
    CLayerBuildings layer(&s.globe, s.gl.get(), s.State(), nullptr, nullptr, &s.styles);
    for (auto _ : state) {
        s.gl->SetClearColor(renderer::TColor(0, 0, 0, 255));
        s.gl->ClearBuffers();
        // Starts empty in each frame and is passed along for all of that frame's tiles.
        pz::set<uint64> drawn;
        for (int t = 0; t < kTiles; ++t) {
            pz::Envelope<int> e;
            qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(s.ids[size_t(t)], e);
            // A new component per tile and iteration matches the raw side, which also creates and
            // deletes its buffers each time. Tile, layer and globe are set before CreateBuffers
            // runs.
            pz::shared_ptr<CVBOBuildings> c = pz::make_shared<CVBOBuildings>(s.gl.get(), e);
            c->m_tileId = s.ids[size_t(t)];
            c->m_tile = s.tiles[size_t(t)];
            c->m_pLayer = &layer;
            c->SetSphere(&s.globe);
            c->CreateBuffers();
            c->Upload();
            pz::shared_ptr<IGraphicComponent> component(c);
            layer.RenderOnScreen(component, drawn, s.view.get(), s.camera.get());
            c->Release(true);
        }
        s.gl->FlushDrawCalls();
        // A frame as the globe ends it, so that what the renderer defers to the frame's end is done.
        s.gl->EndFrame();
        // Waits until the GPU is done, so the iteration's time covers the drawing and not just the
        // queuing of commands. The raw loop ends the same way.
        qorbench::TheGLBenchContext().context->functions()->glFinish();
        s.gl->BeginFrame(false);
    }
    state.counters["rss_kb"] = double(RssKb());
}

// Builds the same prisms by hand with plain GL calls. Compiling and linking the program stays
// outside the timing; computing positions, filling buffers and drawing are inside.
void Raw(benchmark::State& state)
{
    Scene& s = *g_scene;
    QOpenGLShaderProgram program;
    // st.y is 1 at the base and 0 at the roof, so the fragment alpha of 1 - t fades from opaque at
    // the top to fully transparent at the ground.
    program.addShaderFromSourceCode(QOpenGLShader::Vertex,
                                    "attribute highp vec3 pos; attribute highp vec2 st; uniform highp mat4 mv;\n"
                                    "varying highp float t;\n"
                                    "void main() { t = st.y; gl_Position = mv * vec4(pos, 1.0); }");
    program.addShaderFromSourceCode(QOpenGLShader::Fragment,
                                    "varying highp float t; void main() { gl_FragColor = vec4(0.75, 0.75, 0.75, 1.0 - t); }");
    // Attribute locations take effect only at link time, so they are bound before link. The draw
    // code below relies on 0 and 1.
    program.bindAttributeLocation("pos", 0);
    program.bindAttributeLocation("st", 1);
    program.link();
    QOpenGLFunctions& gl = *qorbench::TheGLBenchContext().context->functions();
    // Kept across tiles and iterations: clear leaves the capacity, so after the first tiles there
    // are hardly any allocations.
    std::vector<float> vertices;
    std::vector<uint16_t> indices;
    for (auto _ : state) {
        gl.glClearColor(0, 0, 0, 1);
        gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl.glEnable(GL_DEPTH_TEST);
        gl.glEnable(GL_BLEND);
        program.bind();
        for (int t = 0; t < kTiles; ++t) {
            const TTile& tile = static_cast<const TTile&>(*s.tiles[size_t(t)]);
            pz::Envelope<int> e;
            qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(s.ids[size_t(t)], e);
            // Positions are stored relative to the tile's centre. On a globe of radius 1, a float
            // near 1 resolves only about 6e-8, some 0.4 m on the earth; small offsets keep far
            // finer detail.
            const pz::Vec3<double> centre =
                s.globe.TransformShiftedToCartesian(pz::Vec2<int>((e.left + e.right) / 2, (e.top + e.bottom) / 2));
            vertices.clear();
            indices.clear();
            for (const TTile::CBuildingData& b : tile.GetBuildings()) {
                const pz::Envelope<int>& box = b.GetBoundingBox();
                const pz::Vec2<int> samples[5] = {pz::Vec2<int>((box.left + box.right) / 2, (box.top + box.bottom) / 2),
                                                  pz::Vec2<int>(box.left, box.top), pz::Vec2<int>(box.right, box.top),
                                                  pz::Vec2<int>(box.left, box.bottom),
                                                  pz::Vec2<int>(box.right, box.bottom)};
                // The base takes the lowest and the roof the highest of the five samples, so the
                // prism has no gap under it on the slope. A box whose x runs from 800 to 1600
                // samples 100, 150 and 200, giving low = 100 and high = 200.
                int low = INT_MAX, high = INT_MIN;
                for (const pz::Vec2<int>& p : samples) {
                    const int h = s.terrain.GetElevationOnPoint(p, eElevationOnPointNearestVertexRaised, true);
                    low = std::min(low, h);
                    high = std::max(high, h);
                }
                // Five floats make a vertex, so this is the number of vertices already in the
                // tile. With 8 per building a tile holds 4000, well within 16-bit indices.
                const uint16_t base = uint16_t(vertices.size() / 5);
                for (int i = 0; i < b.GetVerticesCount(); ++i) {
                    const pz::Vec3<double> p = s.globe.TransformShiftedToCartesian(
                        pz::Vec2<int>(box.left + b.GetVertices()[i].x, box.top + b.GetVertices()[i].y));
                    const double len = p.Length();
                    // Base first, then roof: this order gives the even and odd numbering that the
                    // tile's indices expect.
                    for (int roof = 0; roof < 2; ++roof) {
                        // Dividing by the length puts the point on the unit sphere before the
                        // height is added along the same direction. The roof stands 96 elevation
                        // units above the highest sample: high = 200 gives 296.
                        const double k = (1.0 + double(roof ? high + 96 : low) * 4.905038455501491e-9) / len;
                        vertices.insert(vertices.end(), {float(p.x * k - centre.x), float(p.y * k - centre.y),
                                                         float(p.z * k - centre.z), 0.0f, roof ? 0.0f : 1.0f});
                    }
                }
                // Moves the building's own indices to its place in the shared buffer: for the
                // second building base is 8, so index 1 becomes 9.
                for (int i = 0; i < b.GetIndicesCount(); ++i)
                    indices.push_back(uint16_t(b.GetIndices()[i] + base));
            }
            GLuint buffers[2];
            gl.glGenBuffers(2, buffers);
            gl.glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
            gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * 4), vertices.data(), GL_STATIC_DRAW);
            gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
            gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
            pz::Mat4<double> translation;
            translation.Identity();
            // Elements 12 to 14 are the translation of a column-major matrix. This puts the tile's
            // centre back, and the product is formed in doubles before it is narrowed to float, so
            // the large terms cancel without losing precision.
            translation.GetData()[12] = centre.x;
            translation.GetData()[13] = centre.y;
            translation.GetData()[14] = centre.z;
            const pz::Mat4<double> mv = s.view->GetModelViewd() * translation;
            float m[16];
            for (int i = 0; i < 16; ++i)
                m[i] = float(mv.GetData()[i]);
            // QMatrix4x4 reads the array row by row while m is column by column, hence the
            // transpose.
            program.setUniformValue("mv", QMatrix4x4(m).transposed());
            gl.glEnableVertexAttribArray(0);
            gl.glEnableVertexAttribArray(1);
            // The stride is 20 bytes, five floats; st starts at byte 12, after the three floats of
            // pos. Both are offsets into the bound array buffer.
            gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 20, nullptr);
            gl.glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<const void*>(12));
            gl.glDrawElements(GL_TRIANGLE_STRIP, GLsizei(indices.size()), GL_UNSIGNED_SHORT, nullptr);
            gl.glDisableVertexAttribArray(0);
            gl.glDisableVertexAttribArray(1);
            gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
            gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
            gl.glDeleteBuffers(2, buffers);
        }
        program.release();
        gl.glFinish();
    }
    state.counters["rss_kb"] = double(RssKb());
}

void RegisterAll()
{
    // Without a context nothing is registered and g_scene stays null, which TearDown can still
    // delete.
    if (!qorbench::MakeGLBenchContextCurrent())
        return;
    // Built only after the context is current, because the constructor creates GL objects. Both
    // benchmarks use this one scene.
    g_scene = new Scene;
    benchmark::RegisterBenchmark("BuildingsFrame/raw/200 tiles x 500", Raw)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BuildingsFrame/layer/200 tiles x 500", Ours)->Unit(benchmark::kMillisecond);
}

// The scene goes before the platform stops and the context goes.
void TearDown()
{
    delete g_scene;
    g_scene = nullptr;
}

} // namespace

int main(int argc, char** argv) { return qorbench::RunWithGLES(argc, argv, "raw", "layer", RegisterAll, TearDown); }
