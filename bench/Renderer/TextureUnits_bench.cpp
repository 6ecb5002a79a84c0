// One draw's texture binds over 8 units: the GPU object manager's requests (SetActiveTexture per
// unit) and its lazy UpdateAllTextureUnits(false), against a loop that binds every unit on every
// draw and against QOpenGLTexture::bind(unit). "changing" alternates between two sets of 8
// textures, so every unit differs at every draw; "unchanged" draws with one set. ns per draw
// (one draw an iteration) and GL calls per draw, counted in the context's function table (see
// GLCallCounter for the one part of QOpenGLTexture's figure that is not counted). Runs under Xvfb (xvfb-run -a) in an OpenGL ES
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

// Counts glActiveTexture and glBindTexture while it lives, by wrapping their entries in the
// current context's function table, through which our back end and the bind loop make both calls.
// QOpenGLTexture binds through it too, but its texture helper selects units through an entry of
// its own that the table does not see.
class GLCallCounter : private QOpenGLFunctions {
public:
    GLCallCounter() : m_Table(Table())
    {
        s_calls = 0;
        s_activeTexture = m_Table.ActiveTexture;
        s_bindTexture = m_Table.BindTexture;
        m_Table.ActiveTexture = &ActiveTexture;
        m_Table.BindTexture = &BindTexture;
    }
    ~GLCallCounter()
    {
        m_Table.ActiveTexture = s_activeTexture;
        m_Table.BindTexture = s_bindTexture;
    }
    GLCallCounter(const GLCallCounter&) = delete;
    GLCallCounter& operator=(const GLCallCounter&) = delete;

    uint64 Calls() const { return s_calls; }

private:
    using TTable = QOpenGLFunctionsPrivate::Functions;

    static TTable& Table()
    {
        // The table sits behind the protected d_ptr of the context's functions object.
        QOpenGLFunctionsPrivate* QOpenGLFunctions::*table = &GLCallCounter::d_ptr;
        return (Functions()->*table)->f;
    }
    static void ActiveTexture(GLenum unit)
    {
        ++s_calls;
        s_activeTexture(unit);
    }
    static void BindTexture(GLenum target, GLuint name)
    {
        ++s_calls;
        s_bindTexture(target, name);
    }

    static uint64 s_calls;
    static decltype(TTable::ActiveTexture) s_activeTexture;
    static decltype(TTable::BindTexture) s_bindTexture;
    TTable& m_Table;
};

uint64 GLCallCounter::s_calls = 0;
decltype(GLCallCounter::TTable::ActiveTexture) GLCallCounter::s_activeTexture = nullptr;
decltype(GLCallCounter::TTable::BindTexture) GLCallCounter::s_bindTexture = nullptr;

// The back end's two texture operations as the OpenGL back end makes them.
class BindingBackEnd : public qortest::StandInRenderer {
public:
    void UpdateActiveTextureUnit(uint32 unit) override { m_Gl->glActiveTexture(GL_TEXTURE0 + unit); }
    void BindTexture(TTextureType type, uint32 id) override
    {
        // Only 2D textures are requested here; the other targets are not in OpenGL ES 2.0.
        if (type == IRenderer::ETex_2D)
            m_Gl->glBindTexture(GL_TEXTURE_2D, id == 0xFFFFFFFF ? 0 : id);
    }

private:
    QOpenGLFunctions* m_Gl = Functions();
};

// GL calls per draw over the runs.
double PerDraw(const GLCallCounter& counter, uint64 draws)
{
    return double(counter.Calls()) / double(draws ? draws : 1);
}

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
    GLCallCounter counter;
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
    state.counters["GL calls/draw"] = PerDraw(counter, draws);
    DeleteTextures(names);
}

void BindEveryDraw(benchmark::State& state, bool changing)
{
    std::vector<GLuint> names = MakeTextures();
    QOpenGLFunctions* gl = Functions();
    GLCallCounter counter;
    uint64 draws = 0;
    for (auto _ : state) {
        const uint32 set = SetOf(draws, changing);
        for (uint32 unit = 0; unit < kUnits; ++unit) {
            gl->glActiveTexture(GL_TEXTURE0 + unit);
            gl->glBindTexture(GL_TEXTURE_2D, names[set * kUnits + unit]);
        }
        ++draws;
    }
    state.counters["GL calls/draw"] = PerDraw(counter, draws);
    DeleteTextures(names);
}

void QtTextures(benchmark::State& state, bool changing)
{
    QImage image(1, 1, QImage::Format_RGBA8888);
    image.fill(Qt::white);
    std::vector<std::unique_ptr<QOpenGLTexture>> textures;
    for (uint32 i = 0; i < 2 * kUnits; ++i)
        textures.emplace_back(new QOpenGLTexture(image, QOpenGLTexture::DontGenerateMipMaps));
    GLCallCounter counter;
    uint64 draws = 0;
    for (auto _ : state) {
        const uint32 set = SetOf(draws, changing);
        for (uint32 unit = 0; unit < kUnits; ++unit)
            textures[set * kUnits + unit]->bind(unit);
        ++draws;
    }
    // The binds are counted; the unit selection that bind(unit) makes every time is added by
    // construction, since it bypasses the table.
    state.counters["GL calls/draw"] = PerDraw(counter, draws) + kUnits;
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
