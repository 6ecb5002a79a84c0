// One draw's texture binds over 8 units: the GPU object manager's requests (SetActiveTexture per
// unit) and its lazy UpdateAllTextureUnits(false), against a loop that binds every unit on every
// draw and against QOpenGLTexture::bind(unit). "changing" alternates between two sets of 8
// textures, so every unit differs at every draw; "unchanged" draws with one set. ns per draw
// (one draw an iteration) and GL calls per draw. Runs under Xvfb (xvfb-run -a) in an OpenGL ES
// context on Mesa's llvmpipe.
#include "support/GLBench.h"

#include <Renderer/TextureManager.h>
#include <support/StandInRenderer.h>

#include <QImage>
#include <QOpenGLTexture>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace renderer;

constexpr uint32 kUnits = 8;

QOpenGLFunctions* Functions()
{
    return QOpenGLContext::currentContext()->functions();
}

// The back end's two texture operations as the OpenGL back end makes them, counted.
class BindingBackEnd : public qortest::StandInRenderer {
public:
    void UpdateActiveTextureUnit(uint32 unit) override
    {
        ++calls;
        m_Gl->glActiveTexture(GL_TEXTURE0 + unit);
    }
    void BindTexture(TTextureType type, uint32 id) override
    {
        ++calls;
        // Only 2D textures are requested here; the other targets are not in OpenGL ES 2.0.
        if (type == IRenderer::ETex_2D)
            m_Gl->glBindTexture(GL_TEXTURE_2D, id == 0xFFFFFFFF ? 0 : id);
    }

    uint64 calls = 0;

private:
    QOpenGLFunctions* m_Gl = Functions();
};

// Two sets of kUnits complete 1 x 1 textures.
std::vector<GLuint> MakeTextures()
{
    QOpenGLFunctions* gl = Functions();
    std::vector<GLuint> names(2 * kUnits);
    gl->glGenTextures(GLsizei(names.size()), names.data());
    const unsigned char pixel[4] = {255, 255, 255, 255};
    for (GLuint name : names) {
        gl->glBindTexture(GL_TEXTURE_2D, name);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    }
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    return names;
}

void DeleteTextures(std::vector<GLuint>& names)
{
    Functions()->glDeleteTextures(GLsizei(names.size()), names.data());
}

// The set a draw uses: with changing, draws alternate between the two.
uint32 SetOf(uint64 draw, bool changing)
{
    return changing ? uint32(draw & 1) : 0;
}

void Manager(benchmark::State& state, bool changing)
{
    std::vector<GLuint> names = MakeTextures();
    BindingBackEnd backEnd;
    CGPUObjectManager mgr(&backEnd);
    mgr.SetTextureUnitsCount(kUnits);
    mgr.SetActiveTextureUnit(0);
    for (GLuint name : names) {
        CGPUObjectManager::TTexture texture;
        texture.m_id = name;
        texture.m_size = 4;
        mgr.AddObjectToMap(texture);
    }
    mgr.UpdateAllTextureUnits(true);
    backEnd.calls = 0;
    uint64 draws = 0;
    for (auto _ : state) {
        const uint32 set = SetOf(draws, changing);
        for (uint32 unit = 0; unit < kUnits; ++unit) {
            mgr.SetActiveTextureUnit(unit);
            mgr.SetActiveTexture(names[set * kUnits + unit]);
        }
        benchmark::DoNotOptimize(mgr.UpdateAllTextureUnits(false));
        ++draws;
    }
    state.counters["GL calls/draw"] = double(backEnd.calls) / double(draws ? draws : 1);
    DeleteTextures(names);
}

void BindEveryDraw(benchmark::State& state, bool changing)
{
    std::vector<GLuint> names = MakeTextures();
    QOpenGLFunctions* gl = Functions();
    uint64 draws = 0;
    for (auto _ : state) {
        const uint32 set = SetOf(draws, changing);
        for (uint32 unit = 0; unit < kUnits; ++unit) {
            gl->glActiveTexture(GL_TEXTURE0 + unit);
            gl->glBindTexture(GL_TEXTURE_2D, names[set * kUnits + unit]);
        }
        ++draws;
    }
    state.counters["GL calls/draw"] = 2.0 * kUnits;
    DeleteTextures(names);
}

void QtTextures(benchmark::State& state, bool changing)
{
    QImage image(1, 1, QImage::Format_RGBA8888);
    image.fill(Qt::white);
    std::vector<std::unique_ptr<QOpenGLTexture>> textures;
    for (uint32 i = 0; i < 2 * kUnits; ++i)
        textures.emplace_back(new QOpenGLTexture(image, QOpenGLTexture::DontGenerateMipMaps));
    uint64 draws = 0;
    for (auto _ : state) {
        const uint32 set = SetOf(draws, changing);
        for (uint32 unit = 0; unit < kUnits; ++unit)
            textures[set * kUnits + unit]->bind(unit);
        ++draws;
    }
    // bind(unit) selects the unit and binds, whatever GL has bound.
    state.counters["GL calls/draw"] = 2.0 * kUnits;
    textures.clear();
}

void RegisterAll()
{
    if (!qorbench::MakeGLBenchContextCurrent())
        return;
    for (bool changing : {true, false}) {
        const std::string workload = changing ? "changing" : "unchanged";
        // Each peer is paired with its own run of ours, so that the summary lists both ratios.
        benchmark::RegisterBenchmark(("TextureUnits/peer/bind loop/" + workload).c_str(), BindEveryDraw, changing);
        benchmark::RegisterBenchmark(("TextureUnits/manager/bind loop/" + workload).c_str(), Manager, changing);
        benchmark::RegisterBenchmark(("TextureUnits/peer/QOpenGLTexture/" + workload).c_str(), QtTextures, changing);
        benchmark::RegisterBenchmark(("TextureUnits/manager/QOpenGLTexture/" + workload).c_str(), Manager, changing);
    }
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithGLES(argc, argv, "peer", "manager", RegisterAll);
}
