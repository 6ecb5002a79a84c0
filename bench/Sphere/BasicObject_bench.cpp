// 1,000 model nodes drawn in 2 camera views on one renderer under llvmpipe in an OpenGL ES
// context: each node has its own cube (24 vertices of 8 floats, 36 indices in its own vertex and
// index buffer), all share one lit program. The peer draws the same 1,000 buffers with raw GL
// through QOpenGLFunctions: per object one matrix upload and glDrawElements. Reported per object,
// per view and frame (us); each frame ends with glFinish. Runs under Xvfb (xvfb-run -a).
#include "support/RendererBench.h"

#include <Renderer/IRenderer.h>
#include <Sphere/BasicObject.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/ISceneUpdateNotifier.h>
#include <Sphere/ObjLoaderFromFileToGPU.h>
#include <Sphere/ObjMeshFile.h>
#include <Sphere/ShaderContainer.h>
#include <support/CubeObj.h>

#include <QOpenGLShaderProgram>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using R = renderer::IRenderer;

// Target, viewports and camera views share this size, so both benchmarks fill the same number of
// pixels.
constexpr int kSize = 256;
// Scene lays the objects out in rows of 40, so 1,000 gives 25 full rows; another count changes the
// rows, not the columns.
constexpr int kObjects = 1000;
constexpr int kViews = 2;
constexpr double kPi = 3.14159265358979323846;

// The normal gets w = 0 so that a translation in the matrix cannot affect it, and a face turned
// away from the light is clamped to 0. RawGL sets these uniforms by name, and Qt ignores a name it
// cannot find, so a renaming has to be made in both places.
const char kVertex[] = "attribute highp vec3 avPosition; attribute highp vec2 avTexCoord; attribute highp vec3 avNormal;\n"
                       "uniform highp mat4 umTransfMatrix; uniform highp mat4 umNormalMatrix; varying highp float vLight;\n"
                       "uniform highp vec3 uvLightPosition;\n"
                       "void main() { vLight = max(dot(normalize((umNormalMatrix * vec4(avNormal, 0.0)).xyz), uvLightPosition), 0.0);\n"
                       "  gl_Position = umTransfMatrix * vec4(avPosition, 1.0); }";
// A quarter of the colour remains without light: vLight 0 gives 0.25, 0.5 gives 0.625 and 1 gives
// the full colour.
const char kFragment[] = "uniform highp vec4 uColor; varying highp float vLight;\n"
                         "void main() { gl_FragColor = vec4(uColor.rgb * (0.25 + 0.75 * vLight), 1.0); }";

// Gives the same answer for every camera and position, so the notifier treats all nodes alike.
struct SeeingNotifier : ISceneUpdateNotifier {
    bool GetDepthTest(Camera*, pz::Vec3<double>&, int) override { return true; }
};

// Two views of one camera 0.3 radii over (0, 0); objects on a 40 x 25 grid around it.
struct Scene {
    pz::shared_ptr<Camera> camera = pz::make_shared<Camera>();
    std::unique_ptr<C3DCameraView> views[kViews];
    std::vector<pz::Vec3<double>> positions;

    // Meant to be called once per scene, since positions are appended. False means the camera or a
    // view could not be set up, and both benchmarks then skip.
    bool Make()
    {
        if (!camera->SetPosition(pz::Vec3<double>(1.3, 0, 0), false))
            return false;
        camera->SetOrientationFromLonLatRad(pz::Vec2<double>(0, 0), 0.0, 0.0);
        for (auto& v : views) {
            v.reset(new C3DCameraView(camera));
            if (!v->Init(kSize, kSize) || !v->ComputeCamera())
                return false;
        }
        for (int i = 0; i < kObjects; ++i) {
            // The remainder picks the column and the quotient the row, half a degree apart: i = 0
            // is at longitude -10, latitude -6; i = 41 at -9.5, -5.5; i = 999 at 9.5, 6.
            const double lon = (-10.0 + 0.5 * (i % 40)) * kPi / 180, lat = (-6.0 + 0.5 * (i / 40)) * kPi / 180;
            // Turns the angles into a point on the unit sphere; longitude 0, latitude 0 gives (1,
            // 0, 0), straight below the camera.
            positions.emplace_back(std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat));
        }
        return true;
    }
};

// The rate counts 2,000 draws per iteration and the inversion turns it into time per draw: a 4 ms
// frame shows as 2 us.
void SetCounters(benchmark::State& state)
{
    // Seconds per object and view, shown scaled by the unit prefix (u).
    state.counters["per object/view"] = benchmark::Counter(double(kObjects * kViews),
                                                           benchmark::Counter::kIsIterationInvariantRate |
                                                               benchmark::Counter::kInvert);
}

void Ours(benchmark::State& state)
{
    qorbench::GLBenchTarget target;
    Scene scene;
    // A scene that fails leaves the renderer null, so both failures take the same way out.
    std::unique_ptr<R> renderer = scene.Make() ? qorbench::MakeTargetRenderer(target, kSize, kSize) : nullptr;
    if (!renderer) {
        state.SkipWithError("no GL");
        return;
    }
    R& r = *renderer;
    // Nodes keep using this object through a plain pointer, so it is declared before them and
    // destroyed after them.
    SeeingNotifier notifier;
    const std::string text = qortest::CubeObj();
    pz::BinMem bytes;
    bytes.Write(text.data(), (unsigned long)text.size());
    pz::shared_ptr<ShaderContainer> lit = pz::make_shared<ShaderContainer>(kVertex, kFragment, "worldDefaultObjectLight");
    std::vector<std::unique_ptr<BasicObject>> nodes;
    for (int i = 0; i < kObjects; ++i) {
        std::unique_ptr<BasicObject> node(new BasicObject(static_cast<unsigned long>(i)));
        node->SetSceneNotifier(&notifier);
        node->SetShaderContainer(lit);
        // Each node gets its own loader and mesh file over the same OBJ text. Sharing one would no
        // longer match the separate buffers that RawGL draws from.
        node->SetMeshSource(pz::make_shared<ObjLoaderFromFileToGPU>(pz::shared_ptr<MeshObjectFile>(pz::make_shared<ObjMeshFile>(bytes))));
        node->SetPosition(scene.positions[size_t(i)]);
        node->SetOrientation(pz::Quat<double>());
        // The qualified call picks SceneNode's own version, whatever BasicObject declares under
        // that name. RawGL's transforms start from the same 0.004.
        node->SceneNode::SetScale(0.004);
        nodes.push_back(std::move(node));
    }
    QOpenGLFunctions* gl = qorbench::GLBenchTarget::TheGL()->functions();
    for (auto _ : state) {
        // One frame spans both views, so the cost of beginning and ending it is spread over 2,000
        // draws.
        r.BeginFrame(false);
        for (auto& view : scene.views) {
            r.SetViewport(0, 0, kSize, kSize);
            r.SetClearColor(renderer::TColor(0, 0, 0, 255));
            r.ClearBuffers();
            r.SetFlag(R::EFlg_DepthTest);
            r.LoadMatrix(R::EMatrix_Projection, view->GetPerspective());
            r.LoadMatrix(R::EMatrix_Model, pz::Mat4<float>::Ident());
            r.LoadMatrix(R::EMatrix_View, pz::Mat4<float>::Ident());
            for (auto& node : nodes) {
                // Both calls are made per node and view in the timed loop, so the cost of
                // repeating InitGraphics is part of the figure.
                node->InitGraphics(&r, nullptr, view.get());
                node->Render(&r, view.get(), scene.camera.get());
            }
        }
        r.EndFrame();
        gl->glFinish();
    }
    // The nodes are told about each view while the views still exist, before anything in this
    // function is destroyed.
    for (auto& node : nodes)
        for (auto& view : scene.views)
            node->NotifyCameraViewErased(view.get());
    SetCounters(state);
}

void RawGL(benchmark::State& state)
{
    qorbench::GLBenchTarget target;
    Scene scene;
    if (!target.Make(kSize, kSize) || !scene.Make()) {
        state.SkipWithError("no GL");
        return;
    }
    target.fbo->bind();
    QOpenGLShaderProgram program;
    program.addShaderFromSourceCode(QOpenGLShader::Vertex, kVertex);
    program.addShaderFromSourceCode(QOpenGLShader::Fragment, kFragment);
    // Attribute locations take effect at link time, so they are bound before it. 0 and 2 are the
    // indices used by the attribute pointers in the draw loop.
    program.bindAttributeLocation("avPosition", 0);
    program.bindAttributeLocation("avNormal", 2);
    if (!program.link()) {
        state.SkipWithError("no program");
        return;
    }
    QOpenGLFunctions& gl = *qorbench::GLBenchTarget::TheGL()->functions();
    // The same cube data as the OBJ reader makes.
    const std::string text = qortest::CubeObj();
    pz::BinMem bytes;
    bytes.Write(text.data(), (unsigned long)text.size());
    ObjMeshFile file(bytes);
    if (!file.LoadFromFile()) {
        state.SkipWithError("no cube");
        return;
    }
    std::vector<GLuint> vertexBuffers(kObjects), indexBuffers(kObjects);
    gl.glGenBuffers(kObjects, vertexBuffers.data());
    gl.glGenBuffers(kObjects, indexBuffers.data());
    for (int i = 0; i < kObjects; ++i) {
        gl.glBindBuffer(GL_ARRAY_BUFFER, vertexBuffers[size_t(i)]);
        // 24 vertices of 8 four-byte floats make 768 bytes; the 36 indices below are 16-bit and
        // make 72. GL copies the data, so each object owns an equal cube.
        gl.glBufferData(GL_ARRAY_BUFFER, 24 * 32, file.GetVerticesArrayForMeshPart(0, BufferTypeMain), GL_STATIC_DRAW);
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffers[size_t(i)]);
        gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, 36 * 2, file.GetIndicesArrayForMeshPart(0, BufferTypeMain), GL_STATIC_DRAW);
    }
    // Per view and object, the full transform; computed once, as a raw loop would cache it.
    const double g = 0.004 / std::sqrt(3.0);
    std::vector<QMatrix4x4> transforms;
    for (auto& view : scene.views) {
        const pz::Mat4<float> mv = view->GetModelView(), pr = view->GetPerspective();
        // QMatrix4x4 reads its array row by row, so the transpositions restore matrices stored by
        // columns. In the product the model view applies to a vertex first, then the perspective.
        const QMatrix4x4 pv = QMatrix4x4(pr.GetData()).transposed() * QMatrix4x4(mv.GetData()).transposed();
        for (const pz::Vec3<double>& p : scene.positions) {
            QMatrix4x4 m;
            // Pushes the cube outward along its own direction by half of g: g is about 0.00231, so
            // (1, 0, 0) moves to about (1.00115, 0, 0). The scale comes after the translation in
            // code and so applies to the vertices first.
            m.translate(float(p.x * (1 + 0.5 * g)), float(p.y * (1 + 0.5 * g)), float(p.z * (1 + 0.5 * g)));
            m.scale(float(g));
            transforms.push_back(pv * m);
        }
    }
    const int transfLocation = program.uniformLocation("umTransfMatrix");
    for (auto _ : state) {
        // Runs on across the views in the order the transforms were stored: object 5 of the second
        // view uses entry 1005.
        size_t t = 0;
        for (int v = 0; v < kViews; ++v) {
            gl.glViewport(0, 0, kSize, kSize);
            gl.glClearColor(0, 0, 0, 1);
            gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            gl.glEnable(GL_DEPTH_TEST);
            program.bind();
            // The cubes are not rotated, so the identity serves for the normals. With the light
            // along +x, a face pointing that way gets full colour and a side face 0.25.
            program.setUniformValue("umNormalMatrix", QMatrix4x4());
            program.setUniformValue("uColor", 1.0f, 1.0f, 1.0f, 1.0f);
            program.setUniformValue("uvLightPosition", 1.0f, 0.0f, 0.0f);
            gl.glEnableVertexAttribArray(0);
            gl.glEnableVertexAttribArray(2);
            for (int i = 0; i < kObjects; ++i, ++t) {
                program.setUniformValue(transfLocation, transforms[t]);
                // glVertexAttribPointer records the array buffer bound at that moment, so the
                // binding comes first and both pointers are set again for each object.
                gl.glBindBuffer(GL_ARRAY_BUFFER, vertexBuffers[size_t(i)]);
                gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffers[size_t(i)]);
                gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, nullptr);
                // The normal follows three position floats and two texture floats, 12 + 8 = 20
                // bytes into the 32-byte vertex.
                gl.glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<const void*>(uintptr_t(20)));
                gl.glDrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, nullptr);
            }
            gl.glDisableVertexAttribArray(2);
            gl.glDisableVertexAttribArray(0);
        }
        gl.glFinish();
    }
    // The context outlives this benchmark, so no buffer is left bound in it.
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl.glDeleteBuffers(kObjects, vertexBuffers.data());
    gl.glDeleteBuffers(kObjects, indexBuffers.data());
    SetCounters(state);
}

void RegisterAll()
{
    // Both benchmarks draw through GL, so without a context neither is registered.
    if (!qorbench::MakeGLBenchContextCurrent())
        return;
    benchmark::RegisterBenchmark("BasicObjects/llvmpipe/gl/1000 objects 2 views", RawGL)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BasicObjects/llvmpipe/nodes/1000 objects 2 views", Ours)->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    // The two words are the parts of the registered names that tell the peer from the nodes, so
    // they change together with RegisterAll.
    return qorbench::RunWithGLES(argc, argv, "gl", "nodes", RegisterAll);
}
