// 600 frames of a 1024 x 768 map view following a position tracker in compass mode, fed by a fake
// source with positions at 10 Hz and compass records at 50 Hz (frames at 60 Hz), against a raw GL
// loop drawing the same arrow model and a textured accuracy circle. The tracker is a real one: its
// arrow model is the tests' arrow, the circle icon (6023) is in an icon database written by our
// own writer into a temporary folder. Under llvmpipe in an OpenGL ES context; run under xvfb-run -a.
#include "support/GLBench.h"
#include "support/RecordingGLHost.h"
#include "support/MapViewBench.h"

#include <support/ArrowObj.h>
#include <support/CVGWriter.h>
#include <support/SceneObjectDataElements.h>

#include <API/Compass.h>
#include <API/Position.h>
#include <Engine/ApiImpl/CameraImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/MapSceneConfigurationImpl.h>
#include <Engine/ApiImpl/MapSceneObjectImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/ScreenImpl.h>
#include <Engine/SDK/SDKInternal.h>
#include <Icon/IconService.h>
#include <IconDbWriter/IconDbWriter.h>
#include <Renderer/FontRenderer.h>
#include <Sphere/ICamera.h>
#include <Sphere/IScene.h>
#include <Sphere/IScreen.h>
#include <Sphere/IView.h>
#include <Sphere/MainController.h>

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Ours feeds made-up sensor records to a real position tracker and renders the map view that
// follows it, while Peer draws two small meshes with a shader of its own. Both draw into a
// framebuffer object of the same size, and one benchmark iteration is 600 frames on either side.
// In Ours the frame number drives everything: Due picks the frames that get a record, PositionAt
// and CompassAt compute it, onNewData hands it to the tracker and the screen's Render draws the
// result. RegisterAll makes the GL context current before either benchmark is registered, as both
// need one from their first line.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kFrames = 600;
// Simulated time only: nothing waits for a frame, and 600 frames stand for 10 seconds of movement.
constexpr int kFrameRate = 60;
constexpr int kPositionRate = 10;
constexpr int kCompassRate = 50;
constexpr int kCircleIcon = 6023;

// A stack object in Ours, so Release must not free it.
class View : public qorImpl::CMapView {
public:
    void Release() override {}
};

// Carries the id the main controller gave the scene, which links the tracker produced with this
// object to that scene. It too lives on the stack, hence the empty Release.
class ApiScene : public qorImpl::CScene {
public:
    explicit ApiScene(unsigned int id) { m_nId = id; }
    void Release() override {}
};

class Position : public qor::sense::IPosition {
public:
    Position(double lat, double lon, double course) : m_lat(lat), m_lon(lon), m_course(course) {}
    // Positions and compass records both reach the tracker as IData through onNewData, so the type
    // marks which kind a record is.
    qor::sense::EDataType getType() const override { return qor::sense::ImprovedPosition; }
    double getLatitude() const override { return m_lat; }
    double getLongitude() const override { return m_lon; }
    bool hasAltitude() const override { return false; }
    double getAltitude() const override { return 0.0; }
    int getFixQuality() const override { return 1; }
    double getCourse() const override { return m_course; }
    // The same for each record, so the accuracy does not vary during the run.
    double getHorizontalAccuracy() const override { return 15.0; }
    double m_lat, m_lon, m_course;
};

class Compass : public qor::sense::ICompass {
public:
    explicit Compass(double heading) : m_heading(heading) {}
    qor::sense::EDataType getType() const override { return qor::sense::Compass; }
    double getHeading() const override { return m_heading; }
    double m_heading;
};

// Takes every registration; the benchmark hands the records to the tracker itself.
class Source : public qor::sense::IDataSource {
public:
    // Keeps no listener and so never calls one. The tracker gets data only from the direct
    // onNewData calls in Ours.
    int addListener(qor::Listener<qor::sense::IDataSourceListener>, qor::sense::EDataType, const qor::List<qor::Parameter>&,
                    bool) override
    {
        return 0;
    }
    void removeListener(qor::Listener<qor::sense::IDataSourceListener>) override {}
};

// The icon database the accuracy circle's picture comes from.
class DataFolder {
public:
    // The process id in the name keeps runs going on at the same time out of each other's folder.
    DataFolder() : m_root(std::filesystem::temp_directory_path() / ("qor-follow-bench-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(m_root);
        qortest::CvgWriter cvg;
        cvg.Size(256, 256).FillRect(0, 0, 256, 256, 0x3366CC).End();
        const qortest::CvgWriter::Bytes bytes = cvg.Image();
        icondbwriter::IconRecord icon;
        icon.key = kCircleIcon;
        icon.kind = 0x15;
        icon.bytes.assign(bytes.begin(), bytes.end());
        std::string error;
        m_iconDb = (m_root / "ro.db").string();
        // The error text is not kept. A failed write shows only in m_ok, which Ours checks before
        // it opens the database.
        m_ok = icondbwriter::WriteIconDb(m_iconDb, {icon}, error);
    }
    ~DataFolder() { std::filesystem::remove_all(m_root); }
    std::filesystem::path m_root;
    std::string m_iconDb;
    bool m_ok = false;
};

// Positions moving north-east along a street, compass headings swinging around them.
std::shared_ptr<qor::sense::IData> PositionAt(int frame)
{
    // Computed from the frame number rather than added up, so no rounding error builds up. Frame
    // 600 is t = 10, which gives latitude 48.138 and longitude 11.576.
    const double t = double(frame) / kFrameRate;
    return std::make_shared<Position>(48.137 + t * 1e-4, 11.575 + t * 1e-4, 45.0);
}
std::shared_ptr<qor::sense::IData> CompassAt(int frame)
{
    // The sine takes seconds as radians: the heading swings between 25 and 65 degrees, once in
    // about 6.3 seconds.
    return std::make_shared<Compass>(45.0 + 20.0 * std::sin(double(frame) / kFrameRate));
}
// Whether a record of a stream at rate Hz falls due in this 60 Hz frame.
bool Due(int frame, int rate) { return frame * rate / kFrameRate != (frame + 1) * rate / kFrameRate; }

// Sets up icon database, icon service, screen, scene, view and tracker, then times whole batches
// of frames. Each failure on the way ends in SkipWithError, and failures inside the inner block
// still pass through the teardown at its end.
void Ours(benchmark::State& state)
{
    // Bound before anything is rendered, so the frames land here and no window is needed.
    QOpenGLFramebufferObject fbo(kWidth, kHeight, QOpenGLFramebufferObject::CombinedDepthStencil);
    fbo.bind();
    // Declared before the registry that owns the icon service, so the folder is deleted only after
    // the service reading from it is gone.
    DataFolder folder;
    if (!folder.m_ok) {
        state.SkipWithError("icon database");
        return;
    }
    qorbench::SdkRegistry registry;
    registry.m_pIconService = std::make_unique<icon::Service>();
    if (registry.m_pIconService->Open(std::filesystem::path(folder.m_iconDb).u16string().c_str(), false, true) != 0) {
        state.SkipWithError("icon service");
        return;
    }
    renderer::CFontRenderer::SetInitCallback([](pz::FontRenderer&) { return true; });
    {
        qortest::RecordingGLHost host(false);
        // Has to match the size of the framebuffer object, or the view would cover another area
        // than Peer's drawing.
        host.viewportRect = {0, 0, kWidth, kHeight};
        std::unique_ptr<qorImpl::CScreen> screen(qorImpl::CScreen::Produce(qor::Listener<qor::IOpenGLContext>(&host)).first);
        pz::shared_ptr<MainController> core = qorImpl::SDK::GetSphereRender(true).first;
        // The whole record is kept here because its second member, the scene's id, is needed for
        // ApiScene below.
        const MainController::TSceneRecord made = core ? core->CreateScene(true) : MainController::TSceneRecord();
        pz::shared_ptr<IScene> scene = made.first;
        pz::shared_ptr<::ICamera> sphere =
            scene ? scene->CreateCamera(qorImpl::CCamera::GetDefCameraPosition(), pz::Quat<float>(0, 0, 0, 1), u"c").first
                  : nullptr;
        auto camera = std::make_shared<qorImpl::CCamera>(sphere);
        ApiScene apiScene(static_cast<unsigned int>(made.second));
        View view;
        auto source = std::make_shared<Source>();
        qorImpl::CListImpl<qor::SceneObjectData, qor::SceneObjectData> data;
        data.AppendItem(qortest::scene_data::Element(0, qortest::scene_data::Bytes(qortest::arrow_obj::Text())));
        // Declared outside the branches because it has to be released after them, whichever one
        // ran.
        std::shared_ptr<qorImpl::CPositionTrackerSceneObject> tracker;
        if (!screen || !sphere || !view.Init() || view.AttachRenderingArea(*screen, *camera, {0.f, 0.f, 1.f, 1.f}) != 0) {
            state.SkipWithError("no screen or map view");
        } else if (const int code = (tracker = qorImpl::CPositionTrackerSceneObject::Produce(data, apiScene, source).first)
                                        ? 0
                                        : qorImpl::CPositionTrackerSceneObject::Produce(data, apiScene, source).second) {
            state.SkipWithError(("no tracker: " + std::to_string(code)).c_str());
        } else {
            tracker->SetVisibility(true);
            // Gives the tracker a position before following starts, so there is already a place to
            // follow.
            tracker->onNewData(source, PositionAt(0));
            view.SetMapRotationMode(qor::EFollowPositionMapRotationCompass, 0.0, false);
            // Following has to be accepted and also be active afterwards. If not, the skip keeps
            // the timed loop from running, and the code after it still cleans up.
            if (view.StartFollowingPosition(static_cast<qor::EAnimation>(0), {}, -1, nullptr, 0, tracker.get(), {}) != 0 ||
                !view.IsFollowingPosition(true))
                state.SkipWithError("not following");
            // Lives outside the timed loop, so the movement carries on from one iteration to the
            // next instead of jumping back to the start.
            int frame = 0;
            for (auto _ : state) {
                for (int i = 0; i < kFrames; ++i, ++frame) {
                    // Due compares whole record counts before and after the frame. At 10 Hz, frame
                    // 5 goes from 50 / 60 = 0 to 60 / 60 = 1 and gets a position, as does every
                    // sixth frame after it: 11, 17 and so on.
                    if (Due(frame, kPositionRate))
                        tracker->onNewData(source, PositionAt(frame));
                    // At 50 Hz five frames out of six get a record. Frame 1 goes from 0 to 1 and
                    // is due, while frame 6 stays at 5 (300 / 60 and 350 / 60) and is left out.
                    if (Due(frame, kCompassRate))
                        tracker->onNewData(source, CompassAt(frame));
                    if (screen->Render() != 0)
                        state.SkipWithError("frame failed");
                }
            }
            // The flight to the moving target is over: the camera tracks the arrow's node.
            if (!view.IsFollowingPosition(true) || !sphere->IsTrackingMode(false))
                state.SkipWithError("the camera is not tracking the position");
            // The view was given a plain pointer to the tracker, so following ends before the
            // tracker is released.
            view.StopFollowingPosition(false);
        }
        // The tracker holds itself until released.
        if (tracker) {
            tracker->SetDataSource(nullptr);
            tracker->Release();
        }
        tracker.reset();
        view.DetachRenderingArea();
    }
    renderer::CFontRenderer::RemoveInitCallback();
}

// The arrow model's triangles (faces fanned), positions only.
std::vector<float> ArrowTriangles()
{
    // v holds the vertices flat, three floats each, in file order. out receives nine floats for
    // each triangle, ready for glDrawArrays without an index buffer.
    std::vector<float> v, out;
    std::istringstream lines(qortest::arrow_obj::Text());
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string key;
        in >> key;
        if (key == "v") {
            float x, y, z;
            in >> x >> y >> z;
            v.insert(v.end(), {x, y, z});
        } else if (key == "f") {
            std::vector<int> face;
            std::string corner;
            // OBJ indices start at 1, hence the - 1. std::stoi stops at a slash, so a corner such
            // as 5/2/1 yields vertex index 4.
            while (in >> corner)
                face.push_back(std::stoi(corner) - 1);
            // A face with corners 0, 1, 2, 3 becomes the triangles 0, 1, 2 and 0, 2, 3. A face
            // with fewer than three corners adds nothing.
            for (std::size_t k = 1; k + 1 < face.size(); ++k)
                for (int idx : {face[0], face[k], face[k + 1]})
                    out.insert(out.end(), {v[3 * idx], v[3 * idx + 1], v[3 * idx + 2]});
        }
    }
    return out;
}

// Texture coordinates come from x and z, as the circle lies flat in the plane y = 0: -1 maps to 0
// and 1 maps to 1.
const char* const kVertex = R"(
attribute vec3 a_pos;
uniform mat4 u_mvp;
varying vec2 v_uv;
void main() { v_uv = a_pos.xz * 0.5 + 0.5; gl_Position = u_mvp * vec4(a_pos, 1.0); })";
// One program serves both draws: u_textured at 1 gives the texture tinted by the colour, at 0 the
// plain colour.
const char* const kFragment = R"(
precision mediump float;
uniform sampler2D u_tex;
uniform vec4 u_colour;
uniform float u_textured;
varying vec2 v_uv;
void main() { gl_FragColor = mix(u_colour, texture2D(u_tex, v_uv) * u_colour, u_textured); })";

void Peer(benchmark::State& state)
{
    QOpenGLFramebufferObject fbo(kWidth, kHeight, QOpenGLFramebufferObject::CombinedDepthStencil);
    fbo.bind();
    QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
    QOpenGLShaderProgram program;
    // Leaves before any buffer or texture has been made, so there is nothing to delete on this
    // path.
    if (!program.addShaderFromSourceCode(QOpenGLShader::Vertex, kVertex) ||
        !program.addShaderFromSourceCode(QOpenGLShader::Fragment, kFragment) || !program.link()) {
        state.SkipWithError("shader");
        return;
    }
    const std::vector<float> arrow = ArrowTriangles();
    // The corners are in strip order, so four vertices make the two triangles of a square.
    const float circle[] = {-1, 0, -1, 1, 0, -1, -1, 0, 1, 1, 0, 1};
    GLuint buffers[2];
    gl->glGenBuffers(2, buffers);
    gl->glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    gl->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(arrow.size() * sizeof(float)), arrow.data(), GL_STATIC_DRAW);
    gl->glBindBuffer(GL_ARRAY_BUFFER, buffers[1]);
    gl->glBufferData(GL_ARRAY_BUFFER, sizeof circle, circle, GL_STATIC_DRAW);
    GLuint texture;
    gl->glGenTextures(1, &texture);
    gl->glBindTexture(GL_TEXTURE_2D, texture);
    // The texture has a single level. With the default minifying filter, which expects mipmaps, it
    // would be incomplete and sample as black.
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Alpha is 0xC0 too, about 0.75, so the circle really goes through blending.
    std::vector<unsigned char> texels(256 * 256 * 4, 0xC0);
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 256, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    program.bind();
    const int pos = program.attributeLocation("a_pos");
    gl->glEnableVertexAttribArray(pos);
    gl->glEnable(GL_DEPTH_TEST);
    gl->glEnable(GL_BLEND);
    gl->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    int frame = 0;
    for (auto _ : state) {
        for (int i = 0; i < kFrames; ++i, ++frame) {
            // The arrow turns with the compass and the view looks down at 56 degrees, as following does.
            const float heading = float(45.0 + 20.0 * std::sin(double(frame) / kFrameRate));
            QMatrix4x4 mvp;
            mvp.perspective(45.f, float(kWidth) / kHeight, 0.01f, 10.f);
            // QMatrix4x4 multiplies on the right, so a vertex is first tilted by the rotation
            // below and then moved 0.15 away from the eye, well within the near and far planes.
            mvp.translate(0.f, 0.f, -0.15f);
            mvp.rotate(56.f, 1.f, 0.f, 0.f);
            gl->glClearColor(0.f, 0.f, 0.f, 1.f);
            gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            program.setUniformValue("u_textured", 1.f);
            program.setUniformValue("u_colour", QVector4D(0.2f, 0.6f, 1.f, 1.f));
            // Scaled on a copy, so the factor 0.04 does not reach the arrow's matrix.
            QMatrix4x4 circleMvp = mvp;
            circleMvp.scale(0.04f);
            program.setUniformValue("u_mvp", circleMvp);
            gl->glBindBuffer(GL_ARRAY_BUFFER, buffers[1]);
            // Repeated before each draw because the call ties the attribute to the buffer bound at
            // that moment. Without it the arrow would be drawn from the circle's vertices.
            gl->glVertexAttribPointer(pos, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
            gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            QMatrix4x4 arrowMvp = mvp;
            arrowMvp.rotate(-heading, 0.f, 1.f, 0.f);
            program.setUniformValue("u_textured", 0.f);
            program.setUniformValue("u_colour", QVector4D(0.f, 1.f, 0.f, 1.f));
            program.setUniformValue("u_mvp", arrowMvp);
            gl->glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
            gl->glVertexAttribPointer(pos, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
            // Three floats make a vertex, so the count is a third of the array's length.
            gl->glDrawArrays(GL_TRIANGLES, 0, GLsizei(arrow.size() / 3));
            gl->glFlush();
        }
        // glFlush only hands the commands over. Waiting here puts the rendering of all 600 frames
        // inside the measured time.
        gl->glFinish();
    }
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl->glDeleteBuffers(2, buffers);
    gl->glDeleteTextures(1, &texture);
}

void RegisterAll()
{
    // Without a context nothing is registered, so neither benchmark body runs without GL.
    if (!qorbench::MakeGLBenchContextCurrent())
        return;
    benchmark::RegisterBenchmark("MapViewFollowing/llvmpipe/raw GL/1024x768 600 frames", Peer)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("MapViewFollowing/llvmpipe/map view/1024x768 600 frames", Ours)
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    // The two names match the middle parts of the benchmark names registered above, so they have
    // to be changed together.
    return qorbench::RunWithGLES(argc, argv, "raw GL", "map view", RegisterAll);
}
