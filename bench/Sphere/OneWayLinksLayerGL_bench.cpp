// Frame time of the one-way arrows of one 5,000-link level-14 tile drawn by the one-way arrows
// layer into a 256 x 256 framebuffer per redraw (placement, mask and one draw call per arrow, the
// mask new each redraw), against raw GL drawing the same triangles in one call from one buffer.
// Each frame ends with glFinish. Runs under Xvfb (xvfb-run -a) in an OpenGL ES context.
#include "support/GLBench.h"
#include "support/RendererBench.h"

#include <DataProvider/LinkDataProvider.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Serialization/StructDecoder.h>
#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Renderer/IRenderer.h>
#include <Sphere/Layers/CMarginPointsCreator.h>
#include <Sphere/Layers/MapOperations.h>
#include <Sphere/Layers/OneWayArrowPlacement.h>
#include <Sphere/Layers/OneWayLinksLayer.h>
#include <Sphere/Layers/RenderBufferData.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/StyleContainer.h>
#include <Sphere/StyleFile.h>
#include <StyleWriter/StyleWriter.h>

#include <QMatrix4x4>
#include <QOpenGLShaderProgram>
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using R = renderer::IRenderer;
using qttools::TTileIdOps64;
using CLinkTile = dp::CLinkDataProvider::CLinkTile;

// kSide is both the framebuffer side and the side of the arrow mask, for the layer's own pass and
// for the peer's precomputed triangles. If the two differed, the peers would reserve arrows on
// different grids and stop drawing the same set.
constexpr int kSide = 256, kLinks = 5000;
// One road class, line width 1 mm: 6-pixel arrows at DPI 96.
const char* const kStyle = "{\"root\": {\"5:nested\": [{\"7:nested\": [{\"1:uint32\": 1, \"8:nested\": [{\"9:nested\": "
                           "[{\"1:uint32\": 3, \"54:uint32\": 3, \"20:nested\": [{\"29:nested\": [{\"33:nested\": "
                           "[{\"34:nested\": [{\"1:uint32\": 0, \"8:double\": 1}]}]}]}]}]}]}]}]}}";

// Both benchmarks build their own Scene, so the geometry must come out the same each time Make
// runs. Declaration order matters: the layer is given raw pointers to the renderer, state,
// operations and the styles vector, so these are declared before it and destroyed after it. For
// the same reason a Scene should stay where it was built.
struct Scene {
    qorbench::GLBenchTarget target;
    std::unique_ptr<R> r;
    std::unique_ptr<CSphereDataCameraSpecific> state;
    std::unique_ptr<CMarginPointsCreator> margins;
    std::unique_ptr<MapOperations> ops;
    pz::shared_ptr<CStyleContainer> holder;
    pz::vector<IStyleContainer*> styles;
    std::unique_ptr<CLayerOWLinksLayer> layer;
    pz::shared_ptr<IGraphicComponent> component;
    pz::Envelope<int> envelope;
    std::vector<float> triangles; // the drawn arrows, tile-relative (x, y) per vertex

    bool Make(benchmark::State& s)
    {
        r = qorbench::MakeTargetRenderer(target, kSide, kSide);
        if (!r) {
            s.SkipWithError("no GL");
            return false;
        }
        state.reset(new CSphereDataCameraSpecific(nullptr, nullptr, nullptr));
        // Matches the level of the tile id built below.
        state->SetMapZoomRange(14);
        margins.reset(new CMarginPointsCreator());
        margins->SetCosArcMedian(1.0f);
        ops.reset(new MapOperations());
        ops->Init(nullptr, margins.get(), nullptr);
        std::string bytes, error;
        if (!stylewriter::WriteStyle(kStyle, bytes, error)) {
            s.SkipWithError("style");
            return false;
        }
        // The stream is given a pointer into bytes, which stays in scope until the decode is done.
        pz::BinMem in(reinterpret_cast<unsigned char*>(&bytes[0]), static_cast<unsigned long>(bytes.size()), false);
        CStyleFile::SeekToStruct(in);
        IStyleContainer* set = nullptr;
        if (CStyleFile::Decode(&in, holder, "bench") == pz::eDone && holder)
            set = holder->GetStyleAtId(0);
        // Walks from style 0 down through ids 5, 1 and 8. Once a step yields null the rest stay
        // null, so the single check after the loop covers a failure at any depth.
        for (long key : {5L, 1L, 8L})
            set = set ? set->GetStyleAtId(key) : nullptr;
        if (!set || !set->GetStyleAtId(3)) {
            s.SkipWithError("style");
            return false;
        }
        // This one style is the whole list the layer gets. Its id 3 is the type written into every
        // link below and also the id in kStyle, so the three have to change together.
        styles.push_back(set->GetStyleAtId(3));
        layer.reset(new CLayerOWLinksLayer(nullptr, r.get(), state.get(), nullptr, ops.get(), &styles));

        const uint64 id = TTileIdOps64::BuildID64(100, 40, 14);
        qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(id, envelope);
        auto tile = pz::make_shared<CLinkTile>(dp::TTileId(id));
        const int w = envelope.right - envelope.left;
        // The fixed seed gives Layer and RawGL the same links, although each builds its own Scene.
        std::mt19937 rng(7);
        // A link starts inside the tile but may end up to a quarter tile outside it: a start at x
        // = w with a step of w / 4 ends at 1.25 w. Arrows near the border are therefore part of
        // the load.
        std::uniform_int_distribution<int> at(0, w), step(-w / 4, w / 4);
        if (!tile->Resize(kLinks))
            return false;
        std::vector<std::vector<pz::Vec2<int>>> links;
        for (int i = 0; i < kLinks; ++i) {
            DBReader::TDrawLink* link = tile->GetNextLink();
            // The link keeps only a raw pointer to its points, so they are allocated from the tile
            // that holds the link instead of from a local array.
            auto* pts = static_cast<pz::Vec2<int>*>(tile->Alloc(2 * sizeof(pz::Vec2<int>)));
            if (!link || !pts)
                return false;
            const int x = envelope.left + at(rng), y = envelope.top + at(rng);
            pts[0] = pz::Vec2<int>(x, y);
            pts[1] = pz::Vec2<int>(x + step(rng), y + step(rng));
            // Odd links run from-to and even ones to-from. The peer's PlaceArrows call below
            // repeats the same parity test, so both sides point their arrows the same way.
            link->m_uiFlags = (i & 1) ? DBReader::eDrawLinkOneWayFromTo : DBReader::eDrawLinkOneWayToFrom;
            link->m_uiNameOffset = 0xFFFFFFFFu;
            link->m_ucType = 3;
            link->m_uiNumPoints = link->m_uiNumAllPoints = 2;
            link->m_pPoints = pts;
            link->m_rcEnvelope = pz::Envelope<int>(pts, 2u);
            tile->Finished(link);
            // A copy of the two points, kept in link order for placing the peer's arrows.
            links.push_back({pts[0], pts[1]});
        }
        layer->CreateEmptyComponent(component, id);
        if (!component)
            return false;
        // The empty component is filled by hand: id, tile and margin creator all go in before
        // Upload.
        component->m_tileId = id;
        component->m_tile = pz::shared_ptr<dp::ITile>(tile);
        static_cast<CVBOOneWayLinksLayer&>(*component).SetMarginPointsCreator(margins.get());
        component->Upload();

        // The peer's triangles: the same arrows, placed and masked once.
        CTileTrolData mask(envelope, kSide, nullptr);
        // Six pixels is the arrow size that kStyle leads to; another line width there needs
        // another value here.
        const owarrows::TArrowMetrics metrics = owarrows::ArrowMetrics(6);
        // Links are visited in the order they were added, because an arrow that gets its place in
        // the mask can keep a later one out. Another order could leave a different set of arrows.
        for (size_t i = 0; i < links.size(); ++i) {
            pz::vector<owarrows::TArrowMesh> arrows;
            owarrows::PlaceArrows(links[i].data(), 2, (i & 1) != 0, 1.0f, 1.0f, metrics, arrows);
            for (const auto& a : arrows)
                if (owarrows::ReserveArrow(mask, envelope, a))
                    for (uint16 k : owarrows::kArrowIndices) {
                        // Taking off the tile's corner keeps the numbers small, so a float's
                        // 24-bit mantissa does not lose the low bits that full map coordinates
                        // could need.
                        triangles.push_back(float(a.v[k].x - envelope.left));
                        triangles.push_back(float(a.v[k].y - envelope.top));
                    }
        }
        return true;
    }
    ~Scene()
    {
        // Without a renderer Make stopped at its first step, so there is nothing to release.
        // Otherwise the component and the layer go first, while the renderer still exists and
        // before its frame ends.
        if (!r)
            return;
        component.reset();
        layer.reset();
        r->EndFrame();
    }
};

void Layer(benchmark::State& s)
{
    Scene scene;
    if (!scene.Make(s))
        return;
    R* r = scene.r.get();
    QOpenGLFunctions* gl = qorbench::GLBenchTarget::TheGL()->functions();
    r->SetViewport(0, 0, kSide, kSide);
    // The render data is local to the loop body. A mask carried over from the previous frame would
    // already be occupied, and later frames would have fewer arrows to draw.
    for (auto _ : s) {
        r->SetClearColor(renderer::TColor(0, 0, 0, 255));
        r->ClearBuffers();
        TRenderBufferData data; // a redraw starts from a clear mask
        data.m_tileId = scene.component->m_tileId;
        scene.layer->RenderToTexture(kSide, scene.component, nullptr, &data);
        // Hands over the renderer's pending draws first, so that glFinish waits for this frame's
        // work and none of it slips into the next.
        r->FlushDrawCalls();
        gl->glFinish();
    }
    // Each arrow has nine indices of two floats, 18 in all: 1,800 floats are 100 arrows. The
    // number comes from the peer's triangles, not from what the layer drew.
    s.counters["arrows"] = double(scene.triangles.size() / 18);
}

// The buffer supplies only x and y; GL fills in z = 0 and w = 1 for the vec4.
const char* const kVertex = "attribute highp vec4 a_position; uniform highp mat4 u_mvp;\n"
                            "void main() { gl_Position = u_mvp * a_position; }\n";
const char* const kFragment = "void main() { gl_FragColor = vec4(0.75, 0.75, 0.75, 1.0); }\n";

void RawGL(benchmark::State& s)
{
    Scene scene;
    if (!scene.Make(s))
        return;
    QOpenGLFunctions* gl = qorbench::GLBenchTarget::TheGL()->functions();
    // Work queued while the scene was made must reach GL now, or it could be mixed with the raw
    // calls.
    scene.r->FlushDrawCalls();
    QOpenGLShaderProgram program;
    program.addShaderFromSourceCode(QOpenGLShader::Vertex, kVertex);
    program.addShaderFromSourceCode(QOpenGLShader::Fragment, kFragment);
    // An attribute binding takes effect at link time, so it has to precede link(). The loop relies
    // on location 0.
    program.bindAttributeLocation("a_position", 0);
    if (!program.link()) {
        s.SkipWithError("peer program");
        return;
    }
    GLuint buffer = 0;
    gl->glGenBuffers(1, &buffer);
    gl->glBindBuffer(GL_ARRAY_BUFFER, buffer);
    gl->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(scene.triangles.size() * 4), scene.triangles.data(), GL_STATIC_DRAW);
    const float w = float(scene.envelope.right - scene.envelope.left);
    // Qt multiplies on the right, so the scale acts first and the shift second: x = 0 goes to -1,
    // w / 2 to 0 and w to 1. The width serves for both axes, which takes the tile to be square.
    QMatrix4x4 mvp;
    mvp.translate(-1.0f, -1.0f);
    mvp.scale(2.0f / w, 2.0f / w);
    // The renderer may have left other state behind, so target, viewport and depth test are set
    // explicitly. With the depth test off, clearing colour alone is enough for each frame.
    scene.target.fbo->bind();
    gl->glViewport(0, 0, kSide, kSide);
    gl->glDisable(GL_DEPTH_TEST);
    program.bind();
    program.setUniformValue("u_mvp", mvp);
    for (auto _ : s) {
        gl->glClearColor(0, 0, 0, 1);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        gl->glEnableVertexAttribArray(0);
        // The stride of 8 bytes is two floats, and the null pointer means offset 0 in the bound
        // array buffer. The buffer must therefore stay bound throughout the loop.
        gl->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
        gl->glDrawArrays(GL_TRIANGLES, 0, GLsizei(scene.triangles.size() / 2));
        gl->glDisableVertexAttribArray(0);
        gl->glFinish();
    }
    // The buffer is deleted while the context is current and before the Scene is torn down.
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl->glDeleteBuffers(1, &buffer);
    program.release();
    s.counters["arrows"] = double(scene.triangles.size() / 18);
}

void RegisterAll()
{
    // With no context nothing is registered, so neither side runs alone.
    if (!qorbench::MakeGLBenchContextCurrent())
        return;
    benchmark::RegisterBenchmark("OneWayArrows/raw-gl/5000 links", RawGL)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OneWayArrows/one-way-layer/5000 links", Layer)->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    // The two labels are also the middle parts of the registered names; keep them in step when
    // renaming.
    return qorbench::RunWithGLES(argc, argv, "raw-gl", "one-way-layer", RegisterAll);
}
