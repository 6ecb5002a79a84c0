// Compiling and linking the built-in shader pairs that the draw path chooses (20 of them: each
// vertex layout with each colour mode whose inputs it writes), through the renderer's GL table
// and its program objects, against QOpenGLShaderProgram with the same sources; ms for all 20.
// Runs under Xvfb (xvfb-run -a) in an OpenGL ES context on Mesa's llvmpipe, with Mesa's shader
// cache off so that both sides really compile.
#include "support/BenchMain.h"

#include <Renderer/DefaultShaders.h>
#include <Renderer/GLFunctions.h>
#include <Renderer/ShaderProgram.h>

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QSurfaceFormat>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace renderer;

IVertexShader* MakeVertexShader(uint32 kind)
{
    switch (kind) {
    case EDefVS_PT: return new CVSBasic_PT;
    case EDefVS_PC: return new CVSBasic_PC;
    case EDefVS_PN: return new CVSBasic_PN;
    case EDefVS_PTC: return new CVSBasic_PTC;
    case EDefVS_PTN: return new CVSBasic_PTN;
    case EDefVS_PCN: return new CVSBasic_PCN;
    case EDefVS_PTCN: return new CVSBasic_PTCN;
    default: return new CVSBasic_P;
    }
}

IFragmentShader* MakeFragmentShader(uint32 kind)
{
    switch (kind) {
    case EDefFS_C: return new CFSBasic_C;
    case EDefFS_T_EnvColor: return new CFSBasic_T_EnvColor;
    case EDefFS_T_EnvColorA: return new CFSBasic_T_EnvColorA;
    case EDefFS_TC: return new CFSBasic_TC;
    case EDefFS_TCA: return new CFSBasic_TCA;
    case EDefFS_Ta_EnvColor: return new CFSBasic_Ta_EnvColor;
    case EDefFS_TaC: return new CFSBasic_TaC;
    default: return new CFSBasic_EnvColor;
    }
}

// The shader objects live on the platform heap, so each run makes its own and frees them before
// the platform stops.
struct Pair {
    std::unique_ptr<IVertexShader> vs;
    std::unique_ptr<IFragmentShader> fs;
    std::string name;
};

// The pairs the draw path chooses: for each vertex layout, the fragment shader of each colour
// mode (uniform, textured, alpha-tested, texture alpha), without or with vertex colours as the
// layout has them; textured modes only where the layout has texture coordinates.
std::vector<Pair> DrawPathPairs()
{
    const uint32 byMode[4][2] = {{EDefFS_EnvColor, EDefFS_C},
                                 {EDefFS_T_EnvColor, EDefFS_TC},
                                 {EDefFS_T_EnvColorA, EDefFS_TCA},
                                 {EDefFS_Ta_EnvColor, EDefFS_TaC}};
    std::vector<Pair> pairs;
    for (uint32 v = 0; v < 8; ++v) {
        uint32 kinds = 0;
        {
            std::unique_ptr<IVertexShader> probe(MakeVertexShader(v));
            for (uint8 i = 0; i < probe->GetAttributeCount(); ++i)
                kinds |= probe->GetAttribute(i)->kind;
        }
        const bool colour = (kinds & EAttr_Color) != 0, textured = (kinds & EAttr_TexCoord) != 0;
        for (uint32 mode = 0; mode < 4; ++mode) {
            if (mode > 0 && !textured)
                continue;
            Pair pair{std::unique_ptr<IVertexShader>(MakeVertexShader(v)),
                      std::unique_ptr<IFragmentShader>(MakeFragmentShader(byMode[mode][colour ? 1 : 0])), {}};
            pair.name = std::string(pair.vs->GetName()) + pair.fs->GetName();
            pairs.push_back(std::move(pair));
        }
    }
    return pairs;
}

GLuint CompileOurs(IGLFunctions& gl, const IShader& shader)
{
    const GLuint handle = gl.glCreateShader(shader.GetType() == 0 ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    const char* source = shader.GetSource();
    gl.glShaderSource(handle, 1, &source, nullptr);
    gl.glCompileShader(handle);
    GLint status = 0;
    gl.glGetShaderiv(handle, GL_COMPILE_STATUS, &status);
    return status ? handle : 0;
}

void Ours(benchmark::State& state)
{
    IGLFunctions& gl = GL();
    const std::vector<Pair> pairs = DrawPathPairs();
    for (auto _ : state) {
        for (const Pair& pair : pairs) {
            const GLuint vs = CompileOurs(gl, *pair.vs), fs = CompileOurs(gl, *pair.fs);
            const GLuint program = gl.glCreateProgram();
            gl.glAttachShader(program, vs);
            gl.glAttachShader(program, fs);
            gl.glLinkProgram(program);
            gl.glDeleteShader(vs);
            gl.glDeleteShader(fs);
            GLint linked = 0;
            gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
            if (!linked) {
                state.SkipWithError(pair.name.c_str());
                return;
            }
            CShaderProgram object(pair.name.c_str(), nullptr);
            object.SetHandle(program);
            object.Load(pair.vs.get(), pair.fs.get());
            object.Prepare();
            benchmark::DoNotOptimize(object.GetAttribute(0)->location);
            gl.glDeleteProgram(program);
        }
    }
}

void Qt(benchmark::State& state)
{
    const std::vector<Pair> pairs = DrawPathPairs();
    for (auto _ : state) {
        for (const Pair& pair : pairs) {
            QOpenGLShaderProgram program;
            program.addShaderFromSourceCode(QOpenGLShader::Vertex, pair.vs->GetSource());
            program.addShaderFromSourceCode(QOpenGLShader::Fragment, pair.fs->GetSource());
            if (!program.link()) {
                state.SkipWithError(pair.name.c_str());
                return;
            }
            benchmark::DoNotOptimize(program.attributeLocation("avPosition"));
        }
    }
}

std::unique_ptr<QOpenGLContext> g_Context;
std::unique_ptr<QOffscreenSurface> g_Surface;

void RegisterAll()
{
    g_Context.reset(new QOpenGLContext);
    g_Surface.reset(new QOffscreenSurface);
    if (!g_Context->create() || (g_Surface->create(), !g_Context->makeCurrent(g_Surface.get()))) {
        std::fprintf(stderr, "no GL context: run under xvfb-run -a\n");
        return;
    }
    std::printf("%s, %s, %zu pairs\n", reinterpret_cast<const char*>(g_Context->functions()->glGetString(GL_RENDERER)),
                reinterpret_cast<const char*>(g_Context->functions()->glGetString(GL_VERSION)), DrawPathPairs().size());
    benchmark::RegisterBenchmark("ShaderPrograms/qt/draw path pairs", Qt)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ShaderPrograms/renderer/draw path pairs", Ours)->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    // The engine's target: OpenGL ES, which the xcb platform makes through EGL.
    ::setenv("QT_XCB_GL_INTEGRATION", "xcb_egl", 1);
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGLES);
    format.setVersion(2, 0);
    QSurfaceFormat::setDefaultFormat(format);
    QGuiApplication app(argc, argv);
    const int result = qorbench::RunWithPlatform(argc, argv, "qt", "renderer", RegisterAll, true);
    if (g_Context)
        g_Context->doneCurrent();
    g_Context.reset();
    g_Surface.reset();
    return result;
}
