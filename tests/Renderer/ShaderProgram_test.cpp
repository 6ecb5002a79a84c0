// The program object over a recording GL: where its attributes come from, when it reads their
// locations, which listeners it reaches at each activation, and its lookups.
#include <Renderer/DefaultShaders.h>
#include <Renderer/GenericShaders.h>
#include <Renderer/IShaderListener.h>
#include <Renderer/ShaderProgram.h>
#include <support/PlatformFixture.h>
#include <support/RecordingGL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace ShaderProgram_test {

using namespace renderer;
using Calls = std::vector<std::string>;

// Writes down each UpdateUniformLocations with the program handle.
class LoggingListener : public IShaderListener {
public:
    explicit LoggingListener(bool everyUse = false) : m_EveryUse(everyUse) {}
    bool UpdateUniformLocationsOnProgramUse() const override { return m_EveryUse; }
    void UpdateUniformLocations(uint32 program) override { updates.push_back(program); }
    void UploadUniforms(IShaderManager*, bool) override {}

    std::vector<uint32> updates;

private:
    bool m_EveryUse;
};

// From inside its UpdateUniformLocations, takes one listener (itself, say) off the program and
// lets another join; either may be null.
class ReshapingListener : public LoggingListener {
public:
    ReshapingListener() : LoggingListener(true) {}
    void UpdateUniformLocations(uint32 program) override
    {
        LoggingListener::UpdateUniformLocations(program);
        if (leaving)
            of->RemoveListener(leaving);
        if (joining)
            of->AddListener(joining);
    }

    IShaderProgram* of = nullptr;
    IShaderListener* leaving = nullptr;
    IShaderListener* joining = nullptr;
};

// A vertex shader declaring a0 .. a<n-1>, kinds cycling through the four known ones.
class ManyAttributes : public IVertexShader {
public:
    explicit ManyAttributes(uint8 n) : m_Count(n)
    {
        for (uint8 i = 0; i < n; ++i) {
            m_Decl[i].name.SetString(("a" + std::to_string(i)).c_str());
            m_Decl[i].kind = uint8(1u << (i % 4));
        }
    }
    const char* GetSource() const override { return ""; }
    const char* GetName() const override { return nullptr; }
    const TShaderAttribute* GetAttribute(uint8 index) const override { return &m_Decl[index]; }
    uint8 GetAttributeCount() const override { return m_Count; }

private:
    TShaderAttribute m_Decl[12];
    uint8 m_Count;
};

class ShaderProgramTest : public qortest::PlatformTest {
protected:
    static constexpr uint32 kHandle = 7;

    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        gl.reset(new qortest::RecordingGL);
    }
    void TearDown() override
    {
        gl.reset();
        qortest::PlatformTest::TearDown();
    }

    std::unique_ptr<qortest::RecordingGL> gl;
};

TEST_F(ShaderProgramTest, BuiltInVertexShaderGivesItsDeclarationsWithoutAskingGL)
{
    CShaderProgram program("CVSBasic_PTNCFSBasic_T_EnvColor", nullptr);
    program.SetHandle(kHandle);
    const CVSBasic_PTN vs;
    const CFSBasic_T_EnvColor fs;
    program.Load(&vs, &fs);
    ASSERT_EQ(program.GetAttributeCount(), 3);
    const std::pair<const char*, int> expected[] = {{"avPosition", 1}, {"avTexCoord", 2}, {"avNormal", 8}};
    for (uint8 i = 0; i < 3; ++i) {
        EXPECT_STREQ(program.GetAttribute(i)->name.GetPtr(), expected[i].first);
        EXPECT_EQ(program.GetAttribute(i)->kind, expected[i].second);
    }
    EXPECT_EQ(gl->Calls(), Calls{}); // Load reads no location either

    // At most eight declarations, in their order.
    CShaderProgram many("many", nullptr);
    const ManyAttributes ten(10);
    many.Load(&ten, &fs);
    ASSERT_EQ(many.GetAttributeCount(), 8);
    for (uint8 i = 0; i < 8; ++i)
        EXPECT_STREQ(many.GetAttribute(i)->name.GetPtr(), ("a" + std::to_string(i)).c_str());
    EXPECT_EQ(many.GetAttributeIndex("a8"), -1);
    EXPECT_EQ(many.GetAttributeIndex(""), -1); // no slot is unused
}

TEST_F(ShaderProgramTest, GenericVertexShaderTakesGLsActiveAttributes)
{
    const std::string longName(200, 'x');
    gl->script.activeAttributes = {"aPos", "aUV", longName, "a3", "a4", "a5", "a6", "a7", "a8", "a9"};
    CShaderProgram program("generic", nullptr);
    program.SetHandle(kHandle);
    const CGenericVertexShader vs("void main() {}");
    const CGenericFragmentShader fs("void main() {}");
    program.Load(&vs, &fs);

    ASSERT_EQ(program.GetAttributeCount(), 8);
    EXPECT_STREQ(program.GetAttribute(0)->name.GetPtr(), "aPos");
    EXPECT_STREQ(program.GetAttribute(1)->name.GetPtr(), "aUV");
    EXPECT_EQ(program.GetAttribute(2)->name.GetPtr(), std::string(126, 'x')); // GL's 127 bytes, less the terminator
    EXPECT_STREQ(program.GetAttribute(7)->name.GetPtr(), "a7");
    for (uint8 i = 0; i < 8; ++i)
        EXPECT_EQ(program.GetAttribute(i)->kind, EAttr_Other) << int(i);

    Calls expected = {"glGetProgramiv(7, GL_ACTIVE_ATTRIBUTES) -> 10"};
    for (int i = 0; i < 8; ++i)
        expected.push_back("glGetActiveAttrib(7, " + std::to_string(i) + ", 127) -> \"" +
                           gl->script.activeAttributes[size_t(i)].substr(0, 126) + "\"");
    EXPECT_EQ(gl->Calls(), expected);

    // GL reporting none leaves the program without attributes; a second Load starts afresh.
    gl->script.activeAttributes.clear();
    program.Load(&vs, &fs);
    EXPECT_EQ(program.GetAttributeCount(), 0);
    EXPECT_EQ(program.GetAttributeIndex("aPos"), -1);
    CShaderProgram none("none", nullptr);
    none.Load(nullptr, &fs);
    EXPECT_EQ(none.GetAttributeCount(), 0);
}

TEST_F(ShaderProgramTest, FirstPrepareReadsLocationsAndReachesEveryListener)
{
    LoggingListener once, everyUse(true);
    CShaderProgram program("CVSBasic_PCCFSBasic_C", &once);
    program.AddListener(&everyUse);
    program.SetHandle(kHandle);
    const CVSBasic_PC vs;
    const CFSBasic_C fs;
    program.Load(&vs, &fs);
    gl->script.locations = {{"avPosition", 1}, {"avColor", 0}};

    program.Prepare();
    EXPECT_EQ(gl->Calls(), (Calls{"glGetAttribLocation(7, \"avPosition\") -> 1",
                                  "glGetAttribLocation(7, \"avColor\") -> 0"}));
    EXPECT_EQ(program.GetAttribute(0)->location, 1);
    EXPECT_EQ(program.GetAttribute(1)->location, 0);
    EXPECT_EQ(once.updates, std::vector<uint32>{kHandle});
    EXPECT_EQ(everyUse.updates, std::vector<uint32>{kHandle});

    // Later activations make no GL call and reach only the listener that asks every time; one
    // added now is not called until then either.
    gl->ClearCalls();
    LoggingListener late;
    program.AddListener(&late);
    program.Prepare();
    program.Prepare();
    EXPECT_EQ(gl->Calls(), Calls{});
    EXPECT_EQ(once.updates.size(), 1u);
    EXPECT_EQ(everyUse.updates.size(), 3u);
    EXPECT_TRUE(late.updates.empty());

    // SetupVertexAttributes reads the locations again and calls no listener.
    gl->script.locations["avColor"] = 3;
    program.SetupVertexAttributes();
    EXPECT_EQ(gl->CallsOf("glGetAttribLocation").size(), 2u);
    EXPECT_EQ(program.GetAttribute(1)->location, 3);
    EXPECT_EQ(everyUse.updates.size(), 3u);
}

TEST_F(ShaderProgramTest, ListenerMayLeaveOrLetOthersJoinDuringItsPreparation)
{
    CShaderProgram program("p", nullptr);
    program.SetHandle(kHandle);
    // One array, so that the addresses ascend with the index.
    ReshapingListener l[3];
    l[0].of = &program;
    l[0].leaving = &l[0];
    l[0].joining = &l[2];
    program.AddListener(&l[0]);
    program.AddListener(&l[1]);

    // The one after the leaver is still reached; the newcomer joined after the first preparation.
    program.Prepare();
    EXPECT_EQ(l[0].updates, std::vector<uint32>{kHandle});
    EXPECT_EQ(l[1].updates, std::vector<uint32>{kHandle});
    EXPECT_TRUE(l[2].updates.empty());
    program.Prepare();
    EXPECT_EQ(l[0].updates.size(), 1u);
    EXPECT_EQ(l[1].updates.size(), 2u);
    EXPECT_EQ(l[2].updates.size(), 1u);
}

TEST_F(ShaderProgramTest, ManyListenersAreAllReachedOnceWhileOneSendsAnotherAway)
{
    CShaderProgram program("p", nullptr);
    program.SetHandle(kHandle);
    ReshapingListener l[40];
    for (ReshapingListener& listener : l)
        program.AddListener(&listener);
    // Neighbours across the stretch of sixteen copied at a time, and one far beyond.
    l[15].of = l[17].of = &program;
    l[15].leaving = &l[16];
    l[17].leaving = &l[39];

    program.Prepare();
    for (size_t i = 0; i < 40; ++i)
        EXPECT_EQ(l[i].updates.size(), i == 16 || i == 39 ? 0u : 1u) << i;
    EXPECT_EQ(program.GetListeners().size(), 38u);
}

// A name GL does not know keeps location -1.
TEST_F(ShaderProgramTest, UnknownAttributeNameGetsLocationMinusOne)
{
    CShaderProgram program("p", nullptr);
    program.SetHandle(kHandle);
    const CVSBasic_PN vs;
    const CFSBasic_EnvColor fs;
    program.Load(&vs, &fs);
    gl->script.locations = {{"avPosition", 0}};
    program.Prepare();
    EXPECT_EQ(program.GetAttribute(0)->location, 0);
    EXPECT_EQ(program.GetAttribute(1)->location, -1);
}

TEST_F(ShaderProgramTest, LookupsOutsideTheAttributes)
{
    CShaderProgram program("p", nullptr);
    const CVSBasic_PTC vs;
    const CFSBasic_TC fs;
    program.Load(&vs, &fs);
    for (uint8 index : {uint8(3), uint8(8), uint8(255)}) {
        const TShaderAttribute* a = program.GetAttribute(index);
        ASSERT_NE(a, nullptr);
        EXPECT_STREQ(a->name.GetPtr(), "invalid") << int(index);
        EXPECT_EQ(a->location, -1);
    }
    EXPECT_EQ(program.GetAttributeIndex("avTexCoord"), 1);
    EXPECT_EQ(program.GetAttributeIndex("avColor"), 2);
    EXPECT_EQ(program.GetAttributeIndex("avcolor"), -1);
    EXPECT_EQ(program.GetAttributeIndex("avNormal"), -1);
    EXPECT_EQ(program.GetAttributeIndex(nullptr), -1);
    // An empty name matches the first unused slot.
    EXPECT_EQ(program.GetAttributeIndex(""), 3);
}

TEST_F(ShaderProgramTest, ListenersAreASetThatAnswersWhetherItIsEmpty)
{
    LoggingListener a, b, c;
    CShaderProgram program("p", &a);
    EXPECT_EQ(program.GetListeners().size(), 1u);
    program.AddListener(&a);
    EXPECT_EQ(program.GetListeners().size(), 1u);
    program.AddListener(&b);
    program.AddListener(nullptr);
    EXPECT_EQ(program.GetListeners().size(), 2u);

    EXPECT_FALSE(program.RemoveListener(&a)); // one of two
    EXPECT_FALSE(program.RemoveListener(&c)); // absent, one left
    EXPECT_TRUE(program.RemoveListener(&b));  // the only one
    EXPECT_TRUE(program.RemoveListener(&c));  // absent, none left
    EXPECT_TRUE(program.GetListeners().empty());

    CShaderProgram bare("p", nullptr);
    EXPECT_TRUE(bare.GetListeners().empty());
}

TEST_F(ShaderProgramTest, ProduceMakesAnUnlinkedProgramAndReleaseTakesNull)
{
    LoggingListener a;
    IShaderProgram* program = IShaderProgram::Produce("name", &a);
    ASSERT_NE(program, nullptr);
    EXPECT_STREQ(program->GetName(), "name");
    EXPECT_EQ(program->GetHandle(), 0xFFFFFFFFu);
    EXPECT_EQ(program->GetAttributeCount(), 0);
    EXPECT_EQ(program->GetListeners().size(), 1u);
    IShaderProgram::Release(program);
    IShaderProgram::Release(nullptr);
    EXPECT_EQ(gl->Calls(), Calls{}); // neither touches the GL program

    // Neither the object nor its name may be missing: a nameless program is never found again.
    for (uint64 k : {1u, 2u}) {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(k));
        EXPECT_EQ(IShaderProgram::Produce("name", &a), nullptr) << k;
        EXPECT_EQ(faults.Refused(), 1u) << k;
    }
}

} // namespace ShaderProgram_test
} // namespace
