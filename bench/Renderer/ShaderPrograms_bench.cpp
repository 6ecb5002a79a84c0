// Compiling and linking the built-in shader pairs that the draw path chooses (20 of them: each
// vertex layout with each colour mode whose inputs it writes), through the renderer's shader
// manager, against QOpenGLShaderProgram with the same sources; ms for all 20.
// Runs under Xvfb (xvfb-run -a) in an OpenGL ES context on Mesa's llvmpipe, with Mesa's shader
// cache off so that both sides really compile.
#include "support/GLBench.h"

#include <Renderer/DefaultShaders.h>
#include <Renderer/IShaderProgram.h>
#include <Renderer/ShaderManager.h>

#include <QOpenGLShaderProgram>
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

// Each pair is built by the shader manager, activated once (its attribute locations read) and
// unloaded, so that the next round compiles it again.
void Ours(benchmark::State& state)
{
    const std::vector<Pair> pairs = DrawPathPairs();
    CShaderManager manager(nullptr);
    for (auto _ : state) {
        for (const Pair& pair : pairs) {
            IShaderManager::TShaderProgramDesc desc;
            desc.name.SetString(pair.name.c_str());
            desc.vertexShader = pair.vs.get();
            desc.fragmentShader = pair.fs.get();
            IShaderProgram* program = manager.CreateProgram(desc);
            if (!program) {
                state.SkipWithError(pair.name.c_str());
                return;
            }
            manager.SetActiveProgramId(program->GetHandle());
            benchmark::DoNotOptimize(program->GetAttribute(0)->location);
            manager.UnloadProgram(program->GetHandle(), false);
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

void RegisterAll()
{
    if (!qorbench::MakeGLBenchContextCurrent())
        return;
    std::printf("%zu pairs\n", DrawPathPairs().size());
    benchmark::RegisterBenchmark("ShaderPrograms/qt/draw path pairs", Qt)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ShaderPrograms/renderer/draw path pairs", Ours)->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    return qorbench::RunWithGLES(argc, argv, "qt", "renderer", RegisterAll);
}
