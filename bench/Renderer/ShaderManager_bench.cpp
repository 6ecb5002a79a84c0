// One draw's program work: the shader manager's SetActiveProgramId plus NotifyDraw against
// QOpenGLShaderProgram::bind() plus enableAttributeArray() for each attribute, for one program
// drawn again and again and for two programs in turn (position, texture coordinates and colour;
// position and texture coordinates). ns per draw under llvmpipe, and GL calls per draw on a
// recording GL table, where the peer's sequence is replayed as the GL calls Qt makes for it.
// Runs under Xvfb (xvfb-run -a) in an OpenGL ES context.
#include "support/GLBench.h"

#include <Renderer/DefaultShaders.h>
#include <Renderer/GLFunctions.h>
#include <Renderer/IShaderProgram.h>
#include <Renderer/ShaderManager.h>
#include <support/RecordingGL.h>

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace renderer;

// The two programs of the workloads, built by the manager: PTC (3 attributes), PT (2).
struct ManagerPrograms {
    CShaderManager manager{nullptr};
    uint32 handles[2] = {0xFFFFFFFF, 0xFFFFFFFF};
    bool Build()
    {
        IShaderProgram* ptc = manager.CreateProgram(nullptr, EDefVS_PTC, EDefFS_TC);
        IShaderProgram* pt = manager.CreateProgram(nullptr, EDefVS_PT, EDefFS_T_EnvColor);
        if (!ptc || !pt)
            return false;
        handles[0] = ptc->GetHandle();
        handles[1] = pt->GetHandle();
        return true;
    }
};

// Draw i uses program 0 when repeating, programs 0 and 1 in turn when alternating.
void Manager(benchmark::State& state, bool alternate)
{
    ManagerPrograms programs;
    if (!programs.Build()) {
        state.SkipWithError("build failed");
        return;
    }
    uint32 draw = 0;
    for (auto _ : state) {
        programs.manager.SetActiveProgramId(programs.handles[alternate ? (draw & 1) : 0]);
        benchmark::DoNotOptimize(programs.manager.NotifyDraw(0));
        ++draw;
    }
    programs.manager.DisableVertexAttributes();
    programs.manager.UnloadAllPrograms(true);
}

struct QtProgram {
    QOpenGLShaderProgram program;
    std::vector<int> locations;
    bool Build(const IVertexShader& vs, const IFragmentShader& fs)
    {
        program.addShaderFromSourceCode(QOpenGLShader::Vertex, vs.GetSource());
        program.addShaderFromSourceCode(QOpenGLShader::Fragment, fs.GetSource());
        if (!program.link())
            return false;
        for (uint8 i = 0; i < vs.GetAttributeCount(); ++i)
            locations.push_back(program.attributeLocation(vs.GetAttribute(i)->name.GetPtr()));
        return true;
    }
};

void Qt(benchmark::State& state, bool alternate)
{
    const CVSBasic_PTC vsPTC;
    const CVSBasic_PT vsPT;
    const CFSBasic_TC fsTC;
    const CFSBasic_T_EnvColor fsT;
    std::unique_ptr<QtProgram> programs[2] = {std::unique_ptr<QtProgram>(new QtProgram),
                                              std::unique_ptr<QtProgram>(new QtProgram)};
    if (!programs[0]->Build(vsPTC, fsTC) || !programs[1]->Build(vsPT, fsT)) {
        state.SkipWithError("build failed");
        return;
    }
    uint32 draw = 0;
    for (auto _ : state) {
        QtProgram& p = *programs[alternate ? (draw & 1) : 0];
        p.program.bind();
        for (int location : p.locations)
            p.program.enableAttributeArray(location);
        ++draw;
    }
    for (const auto& p : programs)
        for (int location : p->locations)
            p->program.disableAttributeArray(location);
    QOpenGLContext::currentContext()->functions()->glUseProgram(0);
}

// GL calls per draw over a recording table: the manager's own, and the calls Qt's bind() and
// enableAttributeArray() make (one glUseProgram, one glEnableVertexAttribArray per attribute).
void ManagerCalls(benchmark::State& state, bool alternate)
{
    qortest::RecordingGL recording;
    recording.script.locations = {{"avPosition", 0}, {"avTexCoord", 1}, {"avColor", 2}};
    ManagerPrograms programs;
    if (!programs.Build()) {
        state.SkipWithError("build failed");
        return;
    }
    recording.ClearCalls();
    uint64_t draws = 0, calls = 0;
    for (auto _ : state) {
        programs.manager.SetActiveProgramId(programs.handles[alternate ? (draws & 1) : 0]);
        benchmark::DoNotOptimize(programs.manager.NotifyDraw(0));
        ++draws;
        calls += recording.Calls().size();
        recording.ClearCalls();
    }
    // The first activation of each program also reads its locations: over a run that weighs nothing.
    state.counters["gl_calls_per_draw"] = draws ? double(calls) / double(draws) : 0;
}

void QtCalls(benchmark::State& state, bool alternate)
{
    qortest::RecordingGL recording;
    const GLuint handles[2] = {1, 2};
    const GLuint attributes[2] = {3, 2};
    uint64_t draws = 0, calls = 0;
    IGLFunctions& gl = GL();
    for (auto _ : state) {
        const uint32 p = alternate ? (draws & 1) : 0;
        gl.glUseProgram(handles[p]);
        for (GLuint a = 0; a < attributes[p]; ++a)
            gl.glEnableVertexAttribArray(a);
        ++draws;
        calls += recording.Calls().size();
        recording.ClearCalls();
    }
    state.counters["gl_calls_per_draw"] = draws ? double(calls) / double(draws) : 0;
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("ShaderManager/calls/qt/repeated", QtCalls, false);
    benchmark::RegisterBenchmark("ShaderManager/calls/manager/repeated", ManagerCalls, false);
    benchmark::RegisterBenchmark("ShaderManager/calls/qt/alternating", QtCalls, true);
    benchmark::RegisterBenchmark("ShaderManager/calls/manager/alternating", ManagerCalls, true);

    if (!qorbench::MakeGLBenchContextCurrent())
        return;
    benchmark::RegisterBenchmark("ShaderManager/llvmpipe/qt/repeated", Qt, false);
    benchmark::RegisterBenchmark("ShaderManager/llvmpipe/manager/repeated", Manager, false);
    benchmark::RegisterBenchmark("ShaderManager/llvmpipe/qt/alternating", Qt, true);
    benchmark::RegisterBenchmark("ShaderManager/llvmpipe/manager/alternating", Manager, true);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithGLES(argc, argv, "qt", "manager", RegisterAll);
}
