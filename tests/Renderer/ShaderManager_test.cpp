// The shader manager over a recording GL: how programs are built and found again by name, what
// a failure leaves behind, activation, the attribute arrays of a draw, unloading and the uniform
// uploads.
#include <Renderer/DefaultShaders.h>
#include <Renderer/GenericShaders.h>
#include <Renderer/IShaderListener.h>
#include <Renderer/IShaderProgram.h>
#include <Renderer/ShaderManager.h>
#include <support/PlatformFixture.h>
#include <support/RecordingGL.h>
#include <support/StandInRenderer.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace ShaderManager_test {

using namespace renderer;
using Calls = std::vector<std::string>;
constexpr uint32 kNone = 0xFFFFFFFF;

// Writes each UploadUniforms into a shared log and runs an upload, if given, inside it.
class UploadingListener : public IShaderListener {
public:
    UploadingListener(std::vector<std::string>* log, std::string name) : m_Log(log), m_Name(std::move(name)) {}
    void UpdateUniformLocations(uint32 program) override { m_Log->push_back(m_Name + " locations " + std::to_string(program)); }
    void UploadUniforms(IShaderManager* manager, bool programChanged) override
    {
        m_Log->push_back(m_Name + (programChanged ? " changed" : " same"));
        if (upload)
            upload(*manager);
    }
    std::function<void(IShaderManager&)> upload;

private:
    std::vector<std::string>* m_Log;
    std::string m_Name;
};

// A vertex shader that reports a type neither GL shader kind has.
class OddTypeShader : public CGenericVertexShader {
public:
    int32 GetType() const override { return 2; }
};

class ShaderManagerTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        gl.reset(new qortest::RecordingGL);
        gl->script.locations = {{"avPosition", 0}, {"avTexCoord", 1}, {"avColor", 2}};
        shaders.reset(new Shaders);
        vsPTC = &shaders->vsPTC;
        vsPT = &shaders->vsPT;
        fsTC = &shaders->fsTC;
        fsT = &shaders->fsT;
        stand.reset(new qortest::StandInRenderer([this] { return onRenderThread; }));
        manager.reset(new CShaderManager(stand.get()));
    }
    void TearDown() override
    {
        manager.reset();
        stand.reset();
        shaders.reset();
        gl.reset();
        qortest::PlatformTest::TearDown();
    }

    // A new manager over a new recording, whose GL names start at 1 again.
    void Fresh()
    {
        manager.reset();
        gl.reset();
        gl.reset(new qortest::RecordingGL);
        manager.reset(new CShaderManager(stand.get()));
    }
    IShaderProgram* Create(const char* name, const IVertexShader* vs, const IFragmentShader* fs,
                           IShaderListener* listener = nullptr)
    {
        IShaderManager::TShaderProgramDesc desc;
        desc.name.SetString(name);
        desc.listener = listener;
        desc.vertexShader = vs;
        desc.fragmentShader = fs;
        return manager->CreateProgram(desc);
    }
    std::string LastError() const
    {
        std::string text(size_t(manager->GetLastErrorLength()) + 1, '?');
        manager->GetLastError(&text[0], manager->GetLastErrorLength());
        return text.c_str();
    }
    // The calls whose entry point starts with prefix.
    Calls Only(const char* prefix) const
    {
        Calls found;
        for (const std::string& call : gl->Calls())
            if (call.compare(0, std::strlen(prefix), prefix) == 0)
                found.push_back(call);
        return found;
    }

    bool onRenderThread = true;
    std::unique_ptr<qortest::RecordingGL> gl;
    std::unique_ptr<qortest::StandInRenderer> stand;
    std::unique_ptr<CShaderManager> manager;
    // Made once the platform runs, whose heap their sources live on.
    struct Shaders {
        CVSBasic_PTC vsPTC;
        CVSBasic_PT vsPT;
        CFSBasic_TC fsTC;
        CFSBasic_T_EnvColor fsT;
    };
    std::unique_ptr<Shaders> shaders;
    const IVertexShader* vsPTC = nullptr;
    const IVertexShader* vsPT = nullptr;
    const IFragmentShader* fsTC = nullptr;
    const IFragmentShader* fsT = nullptr;
};

std::string Source(const IShader& shader)
{
    return "\"" + std::string(shader.GetSource()) + "\"";
}

TEST_F(ShaderManagerTest, ProgramIsBuiltOnceAndFoundAgainByName)
{
    std::vector<std::string> log;
    UploadingListener first(&log, "first"), second(&log, "second");
    IShaderProgram* program = Create("ptc", vsPTC, fsTC, &first);
    ASSERT_NE(program, nullptr);
    const Calls expected = {
        "glCreateShader(GL_VERTEX_SHADER) -> 1",
        "glShaderSource(1, 1, " + Source(*vsPTC) + ", null)",
        "glCompileShader(1)",
        "glGetShaderiv(1, GL_COMPILE_STATUS) -> 1",
        "glCreateShader(GL_FRAGMENT_SHADER) -> 2",
        "glShaderSource(2, 1, " + Source(*fsTC) + ", null)",
        "glCompileShader(2)",
        "glGetShaderiv(2, GL_COMPILE_STATUS) -> 1",
        "glCreateProgram() -> 3",
        "glAttachShader(3, 1)",
        "glAttachShader(3, 2)",
        "glLinkProgram(3)",
        "glGetProgramiv(3, GL_LINK_STATUS) -> 1",
        "glDeleteShader(1)",
        "glDeleteShader(2)",
    };
    EXPECT_EQ(gl->Calls(), expected);
    EXPECT_EQ(program->GetHandle(), 3u);
    EXPECT_STREQ(program->GetName(), "ptc");
    EXPECT_EQ(program->GetAttributeCount(), 3);
    EXPECT_EQ(manager->GetActiveProgramId(), kNone); // not made active
    EXPECT_EQ(manager->GetActiveProgram(), nullptr);

    // The same name with other shaders: the first program, with the second listener, nothing compiled.
    gl->ClearCalls();
    const CGenericVertexShader otherVs("void main() {}");
    EXPECT_EQ(Create("ptc", &otherVs, fsT, &second), program);
    EXPECT_EQ(Create("ptc", nullptr, nullptr), program);
    EXPECT_EQ(gl->Calls(), Calls{});
    EXPECT_EQ(program->GetListeners().size(), 2u);

    // Names are compared exactly; an empty one gives nothing and asks GL nothing.
    EXPECT_EQ(Create("", vsPTC, fsTC), nullptr);
    EXPECT_EQ(gl->Calls(), Calls{});
    IShaderProgram* other = Create("PTC", vsPTC, fsTC);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, program);
}

TEST_F(ShaderManagerTest, DefaultKindsNameTheProgramAfterBothShaders)
{
    IShaderProgram* program = manager->CreateProgram(nullptr, EDefVS_PT, EDefFS_T_EnvColor);
    ASSERT_NE(program, nullptr);
    EXPECT_STREQ(program->GetName(), "CVSBasic_PTCFSBasic_T_EnvColor");
    EXPECT_TRUE(SameProgram(program->GetName(), EDefVS_PT, EDefFS_T_EnvColor));
    EXPECT_EQ(Only("glShaderSource"),
              (Calls{"glShaderSource(1, 1, " + Source(*vsPT) + ", null)", "glShaderSource(2, 1, " + Source(*fsT) + ", null)"}));
    EXPECT_EQ(program->GetAttributeCount(), 2);

    gl->ClearCalls();
    EXPECT_EQ(manager->CreateProgram(nullptr, TDefaultVertexShader(8), EDefFS_C), nullptr);
    EXPECT_EQ(manager->CreateProgram(nullptr, EDefVS_P, TDefaultFragmentShader(8)), nullptr);
    EXPECT_EQ(gl->Calls(), Calls{});
}

struct FailureCase {
    const char* what;
    GLenum failingShader; // 0: the link fails
    Calls deletions;      // every glDelete* call, in order
    size_t shadersMade;
};

TEST_F(ShaderManagerTest, FailedBuildDeletesWhatItMadeAndRegistersNothing)
{
    const FailureCase cases[] = {
        {"vertex shader", GL_VERTEX_SHADER, {"glDeleteShader(1)"}, 1},
        {"fragment shader", GL_FRAGMENT_SHADER, {"glDeleteShader(2)", "glDeleteShader(1)"}, 2},
        {"link", 0, {"glDeleteProgram(3)", "glDeleteShader(1)", "glDeleteShader(2)"}, 2},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        const std::string message = std::string(c.what) + " failed";
        if (c.failingShader) {
            gl->script.compileStatus[c.failingShader] = GL_FALSE;
            gl->script.shaderLog[c.failingShader] = message;
        } else {
            gl->script.linkStatus = GL_FALSE;
            gl->script.programLog = message;
        }
        EXPECT_EQ(Create("p", vsPTC, fsTC), nullptr);
        EXPECT_EQ(Only("glDelete"), c.deletions);
        EXPECT_EQ(Only("glCreateShader").size(), c.shadersMade);
        EXPECT_EQ(manager->GetLastErrorLength(), int32(message.size()));
        EXPECT_EQ(LastError(), message);

        // Nothing was registered: the same name is built anew once GL agrees.
        gl->script = qortest::RecordingGL::Script{};
        gl->ClearCalls();
        IShaderProgram* program = Create("p", vsPTC, fsTC);
        ASSERT_NE(program, nullptr);
        EXPECT_EQ(Only("glCreateProgram").size(), 1u);
    }
}

struct RefusalCase {
    const char* what;
    size_t programsBefore; // registered first, so that the registry's next append needs a node
    pz::MemMgr::PFaultPlan plan;
};

TEST_F(ShaderManagerTest, ProgramObjectThatCannotBeMadeTakesItsGLProgramWith)
{
    // A registry node holds 64 programs; the object and its strings are far below 512 bytes.
    const RefusalCase cases[] = {
        {"the object", 0, qortest::ScopedHeapFaults::Kth(1)},
        {"its name", 0, qortest::ScopedHeapFaults::Kth(2)},
        {"the registry's next node", 63, qortest::ScopedHeapFaults::AtLeast(512)},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        for (size_t i = 0; i < c.programsBefore; ++i)
            ASSERT_NE(Create(("before" + std::to_string(i)).c_str(), vsPT, fsT), nullptr);
        IShaderManager::TShaderProgramDesc desc;
        desc.name.SetString("p");
        desc.vertexShader = vsPTC;
        desc.fragmentShader = fsTC;
        gl->ClearCalls();
        {
            qortest::ScopedHeapFaults faults(c.plan);
            EXPECT_EQ(manager->CreateProgram(desc), nullptr);
            EXPECT_EQ(faults.Refused(), 1u);
        }
        // The GL names the attempt was given: the two shaders, then the program.
        const Calls made = Only("glCreate");
        ASSERT_EQ(made.size(), 3u);
        std::string name[3];
        for (size_t i = 0; i < 3; ++i)
            name[i] = made[i].substr(made[i].rfind(' ') + 1);
        EXPECT_EQ(Only("glDelete"), (Calls{"glDeleteShader(" + name[0] + ")", "glDeleteShader(" + name[1] + ")",
                                           "glDeleteProgram(" + name[2] + ")"}));

        // Nothing was registered: the name builds again, once, and is then found.
        gl->ClearCalls();
        IShaderProgram* built = Create("p", vsPTC, fsTC);
        ASSERT_NE(built, nullptr);
        EXPECT_STREQ(built->GetName(), "p");
        EXPECT_EQ(Create("p", vsPTC, fsTC), built);
        EXPECT_EQ(Only("glCreateProgram").size(), 1u);
    }
}

// Kept without its name, an attribute would get no location and its array would never be
// enabled. Each allocation of a build refused in turn: the program has every name, or there is
// none, and where a name's copy was refused the last error says so.
TEST_F(ShaderManagerTest, AttributeNameThatCannotBeCopiedFailsTheProgram)
{
    const CGenericVertexShader generic("void main() {}");
    const std::string kNoMemory = "Out of memory for the attribute names";
    struct Case {
        const char* what;
        const IVertexShader* vs;
        uint8 attributes;
    };
    const Case cases[] = {{"declared names", vsPTC, 3}, {"names GL reports", &generic, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unsigned nameRefusals = 0;
        for (uint64 k = 1;; ++k) {
            Fresh();
            gl->script.activeAttributes = {"aPos", "aUV"};
            IShaderManager::TShaderProgramDesc desc;
            desc.name.SetString("p");
            desc.vertexShader = c.vs;
            desc.fragmentShader = fsTC;
            IShaderProgram* built = nullptr;
            uint64 refused = 0;
            {
                qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(k));
                built = manager->CreateProgram(desc);
                refused = faults.Refused();
            }
            if (built) {
                ASSERT_EQ(built->GetAttributeCount(), c.attributes) << "allocation " << k;
                for (uint8 i = 0; i < c.attributes; ++i)
                    EXPECT_FALSE(built->GetAttribute(i)->name.IsEmpty()) << "allocation " << k << ", slot " << int(i);
            } else {
                EXPECT_EQ(Only("glDeleteProgram").size(), 1u) << "allocation " << k;
                if (LastError() == kNoMemory)
                    ++nameRefusals;
                // Nothing was registered: the next attempt builds the program.
                EXPECT_NE(manager->CreateProgram(desc), nullptr) << "allocation " << k;
            }
            if (refused == 0)
                break;
            ASSERT_LT(k, 100u);
        }
        EXPECT_EQ(nameRefusals, c.attributes);
    }
}

struct LogCase {
    const char* what;
    std::string log;
    GLint reportedLength; // -1: the log's own length + 1
    std::string expected;
};

TEST_F(ShaderManagerTest, LastErrorIsWhatGLWroteOrAFixedText)
{
    const std::string hundred(100, 'e');
    const LogCase cases[] = {
        {"no log", "", 0, "No error message available!"},
        {"only a terminator", "", 1, "No error message available!"},
        {"a log GL reports 0 for", "ignored", 0, "No error message available!"},
        {"a log", hundred, -1, hundred},
        {"a log shorter than reported", "short", 50, "short"},
    };
    for (const LogCase& c : cases) {
        SCOPED_TRACE(c.what);
        gl->script.compileStatus[GL_FRAGMENT_SHADER] = GL_FALSE;
        gl->script.shaderLog[GL_FRAGMENT_SHADER] = c.log;
        gl->script.shaderLogLength = c.reportedLength;
        gl->ClearCalls();
        EXPECT_EQ(Create("p", vsPTC, fsTC), nullptr);
        EXPECT_EQ(manager->GetLastErrorLength(), int32(c.expected.size()));
        EXPECT_EQ(LastError(), c.expected);
        // GL is asked for the log with the length it reported, and only when there is one.
        const Calls logReads = Only("glGetShaderInfoLog");
        EXPECT_EQ(logReads.size(), c.reportedLength == 0 || c.reportedLength == 1 ? 0u : 1u);
    }

    // A short buffer takes the first characters and a terminator; the rest of it is untouched.
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    gl->script.shaderLog[GL_FRAGMENT_SHADER] = hundred;
    gl->script.shaderLogLength = -1;
    ASSERT_EQ(Create("p", vsPTC, fsTC), nullptr);
    EXPECT_EQ(manager->GetLastError(buffer, 5), buffer);
    EXPECT_EQ(std::string(buffer, 7), std::string("eeeee\0#", 7));
    EXPECT_EQ(manager->GetLastError(buffer, 0), buffer);
    EXPECT_EQ(buffer[0], 0);
}

TEST_F(ShaderManagerTest, ShaderOfAnotherTypeIsRefusedWithoutGLAndKeepsTheLastError)
{
    gl->script.compileStatus[GL_VERTEX_SHADER] = GL_FALSE;
    gl->script.shaderLog[GL_VERTEX_SHADER] = "earlier";
    ASSERT_EQ(Create("p", vsPTC, fsTC), nullptr);
    gl->script = qortest::RecordingGL::Script{};
    gl->ClearCalls();

    const OddTypeShader odd;
    EXPECT_EQ(manager->LoadShader(odd), kNone);
    EXPECT_EQ(Create("odd", &odd, fsTC), nullptr);
    EXPECT_EQ(gl->Calls(), Calls{});
    EXPECT_EQ(LastError(), "earlier");
}

TEST_F(ShaderManagerTest, ActivationUsesGLOnlyOnAChange)
{
    std::vector<std::string> log;
    UploadingListener listener(&log, "l");
    IShaderProgram* program = Create("ptc", vsPTC, fsTC, &listener);
    ASSERT_NE(program, nullptr);
    const uint32 handle = program->GetHandle();
    gl->ClearCalls();

    // Off the render thread nothing changes.
    onRenderThread = false;
    manager->SetActiveProgramId(handle);
    EXPECT_EQ(manager->GetActiveProgram(), nullptr);
    EXPECT_EQ(gl->Calls(), Calls{});
    onRenderThread = true;

    // glUseProgram, then the program's first Prepare: its locations and its listener's.
    manager->SetActiveProgramId(handle);
    EXPECT_EQ(manager->GetActiveProgramId(), handle);
    const Calls activation = {"glUseProgram(3)", "glGetAttribLocation(3, \"avPosition\") -> 0",
                              "glGetAttribLocation(3, \"avTexCoord\") -> 1", "glGetAttribLocation(3, \"avColor\") -> 2"};
    EXPECT_EQ(gl->Calls(), activation);
    EXPECT_EQ(log, Calls{"l locations 3"});

    // The active handle and an unregistered one make no GL call and keep the program.
    gl->ClearCalls();
    manager->SetActiveProgramId(handle);
    manager->SetActiveProgramId(99);
    EXPECT_EQ(gl->Calls(), Calls{});
    EXPECT_EQ(manager->GetActiveProgram(), program);

    // Each frame forgets the active program, so the same handle is used again.
    log.clear();
    EXPECT_FALSE(manager->NotifyDraw(0));
    EXPECT_FALSE(manager->NotifyDraw(0));
    manager->ResetActiveProgram();
    EXPECT_EQ(manager->GetActiveProgramId(), kNone);
    gl->ClearCalls();
    manager->SetActiveProgramId(handle);
    EXPECT_EQ(gl->Calls(), Calls{"glUseProgram(3)"});
    manager->NotifyDraw(0);
    manager->NotifyDraw(0);
    EXPECT_EQ(log, (Calls{"l changed", "l same", "l changed", "l same"}));
}

TEST_F(ShaderManagerTest, ActivationOffTheRenderThreadKeepsTheActiveProgram)
{
    std::vector<std::string> log;
    UploadingListener listener(&log, "a");
    IShaderProgram* a = Create("a", vsPTC, fsTC, &listener);
    IShaderProgram* b = Create("b", vsPT, fsT);
    ASSERT_TRUE(a && b);
    manager->SetActiveProgramId(a->GetHandle());
    manager->NotifyDraw(0);
    log.clear();
    gl->ClearCalls();

    onRenderThread = false;
    manager->SetActiveProgramId(b->GetHandle());
    EXPECT_EQ(manager->GetActiveProgram(), a);
    EXPECT_EQ(gl->Calls(), Calls{});
    onRenderThread = true;
    manager->NotifyDraw(0);
    EXPECT_EQ(log, Calls{"a same"}); // the program-changed flag was left alone
    EXPECT_EQ(gl->Calls(), Calls{});
}

TEST_F(ShaderManagerTest, DrawTogglesOnlyTheArraysThatChange)
{
    // Without an active program a draw does nothing.
    EXPECT_FALSE(manager->NotifyDraw(0));
    EXPECT_EQ(gl->Calls(), Calls{});

    IShaderProgram* ptc = Create("ptc", vsPTC, fsTC);
    IShaderProgram* pt = Create("pt", vsPT, fsT);
    ASSERT_TRUE(ptc && pt);
    manager->SetActiveProgramId(ptc->GetHandle());
    gl->ClearCalls();

    // Mask 0 takes every attribute, from the highest location down.
    manager->NotifyDraw(0);
    EXPECT_EQ(gl->Calls(), (Calls{"glEnableVertexAttribArray(2)", "glEnableVertexAttribArray(1)",
                                  "glEnableVertexAttribArray(0)"}));
    gl->ClearCalls();
    manager->NotifyDraw(0);
    manager->NotifyDraw(0x7);
    EXPECT_EQ(gl->Calls(), Calls{});

    // Bit i selects attribute i.
    manager->NotifyDraw(0x5);
    EXPECT_EQ(gl->Calls(), Calls{"glDisableVertexAttribArray(1)"});
    manager->NotifyDraw(0);
    gl->ClearCalls();

    // From locations 0, 1, 2 to 0, 1: array 2 alone goes off.
    manager->SetActiveProgramId(pt->GetHandle());
    gl->ClearCalls();
    manager->NotifyDraw(0);
    EXPECT_EQ(gl->Calls(), Calls{"glDisableVertexAttribArray(2)"});

    // The frame start turns off what is on, highest first.
    gl->ClearCalls();
    manager->SetActiveProgramId(ptc->GetHandle());
    manager->NotifyDraw(0);
    gl->ClearCalls();
    manager->DisableVertexAttributes();
    EXPECT_EQ(gl->Calls(), (Calls{"glDisableVertexAttribArray(2)", "glDisableVertexAttribArray(1)",
                                  "glDisableVertexAttribArray(0)"}));
    gl->ClearCalls();
    manager->DisableVertexAttributes();
    EXPECT_EQ(gl->Calls(), Calls{});
}

TEST_F(ShaderManagerTest, AttributeTheLinkerDroppedNeverReachesGL)
{
    // avNormal has no location (-1), as when the fragment shader reads nothing it feeds.
    const CVSBasic_PN vsPN;
    const CFSBasic_EnvColor fs;
    IShaderProgram* pn = Create("pn", &vsPN, &fs);
    ASSERT_NE(pn, nullptr);
    manager->SetActiveProgramId(pn->GetHandle());
    ASSERT_EQ(pn->GetAttribute(1)->location, -1);
    gl->ClearCalls();

    manager->NotifyDraw(0);
    EXPECT_EQ(gl->Calls(), Calls{"glEnableVertexAttribArray(0)"});
    gl->ClearCalls();
    manager->NotifyDraw(0x2); // only the dropped one
    manager->DisableVertexAttributes();
    EXPECT_EQ(gl->Calls(), Calls{"glDisableVertexAttribArray(0)"});
}

TEST_F(ShaderManagerTest, LocationBeyondTheEnabledSetNeverReachesGL)
{
    // The enabled set has 32 bits: a location at or past 32 cannot be tracked, so it is not used.
    for (GLint beyond : {32, 40}) {
        SCOPED_TRACE(beyond);
        Fresh();
        gl->script.locations = {{"avPosition", 0}, {"avTexCoord", 1}, {"avColor", beyond}};
        IShaderProgram* high = Create("high", vsPTC, fsTC);
        ASSERT_NE(high, nullptr);
        manager->SetActiveProgramId(high->GetHandle());
        gl->ClearCalls();
        manager->NotifyDraw(0);
        EXPECT_EQ(gl->Calls(), (Calls{"glEnableVertexAttribArray(1)", "glEnableVertexAttribArray(0)"}));

        // The highest location seen stayed below 32: the next program and the frame start touch
        // exactly the arrays in use.
        gl->script.locations["avColor"] = 2;
        IShaderProgram* low = Create("low", vsPTC, fsTC);
        ASSERT_NE(low, nullptr);
        manager->SetActiveProgramId(low->GetHandle());
        gl->ClearCalls();
        manager->NotifyDraw(0);
        manager->DisableVertexAttributes();
        EXPECT_EQ(gl->Calls(), (Calls{"glEnableVertexAttribArray(2)", "glDisableVertexAttribArray(2)",
                                      "glDisableVertexAttribArray(1)", "glDisableVertexAttribArray(0)"}));
    }
}

TEST_F(ShaderManagerTest, ListenersUploadInAddressOrderAndTheDrawTellsWhetherOneDid)
{
    std::vector<std::string> log;
    // Two listeners in one array: the second has the higher address; add it first.
    UploadingListener pair[2] = {UploadingListener(&log, "low"), UploadingListener(&log, "high")};
    IShaderProgram* program = Create("ptc", vsPTC, fsTC, &pair[1]);
    ASSERT_NE(program, nullptr);
    program->AddListener(&pair[0]);
    manager->SetActiveProgramId(program->GetHandle());
    log.clear();

    EXPECT_FALSE(manager->NotifyDraw(0));
    EXPECT_EQ(log, (Calls{"low changed", "high changed"}));
    pair[1].upload = [](IShaderManager& m) { m.UploadUniform1i(4, 1); };
    EXPECT_TRUE(manager->NotifyDraw(0));
    pair[1].upload = nullptr;
    EXPECT_FALSE(manager->NotifyDraw(0)); // the flag starts clear at every draw
}

TEST_F(ShaderManagerTest, ListenerMayLeaveOrLetOthersJoinDuringItsUpload)
{
    std::vector<std::string> log;
    UploadingListener trio[3] = {UploadingListener(&log, "leaves"), UploadingListener(&log, "stays"),
                                 UploadingListener(&log, "joins")};
    IShaderProgram* program = Create("ptc", vsPTC, fsTC, &trio[0]);
    ASSERT_NE(program, nullptr);
    program->AddListener(&trio[1]);
    manager->SetActiveProgramId(program->GetHandle());
    log.clear();

    // The first one leaves from inside its call and lets a third join; the one after it still
    // uploads, and the newcomer waits for the next draw.
    trio[0].upload = [&](IShaderManager&) {
        program->RemoveListener(&trio[0]);
        program->AddListener(&trio[2]);
    };
    manager->NotifyDraw(0);
    EXPECT_EQ(log, (Calls{"leaves changed", "stays changed"}));
    log.clear();
    manager->NotifyDraw(0);
    EXPECT_EQ(log, (Calls{"stays same", "joins same"}));

    // One that sends another away first: the other is not called after it left.
    log.clear();
    trio[1].upload = [&](IShaderManager&) { program->RemoveListener(&trio[2]); };
    manager->NotifyDraw(0);
    EXPECT_EQ(log, Calls{"stays same"});
    EXPECT_EQ(program->GetListeners().size(), 1u);
}

TEST_F(ShaderManagerTest, UploadsPassTheirArgumentsToGLUnchanged)
{
    std::vector<std::string> log;
    UploadingListener listener(&log, "l");
    IShaderProgram* program = Create("ptc", vsPTC, fsTC, &listener);
    ASSERT_NE(program, nullptr);
    manager->SetActiveProgramId(program->GetHandle());
    manager->NotifyDraw(0);

    const float f[16] = {};
    const int32 n[4] = {};
    char fp[32], ip[32];
    std::snprintf(fp, sizeof fp, "%p", static_cast<const void*>(f));
    std::snprintf(ip, sizeof ip, "%p", static_cast<const void*>(n));
    const std::string F = fp, I = ip;
    struct Upload {
        std::function<void(IShaderManager&)> call;
        std::string expected;
    };
    const Upload uploads[] = {
        {[](IShaderManager& m) { m.UploadUniform1f(-1, 0.5f); }, "glUniform1f(-1, 0.5)"},
        {[&](IShaderManager& m) { m.UploadUniform1fv(1, 3, f); }, "glUniform1fv(1, 3, " + F + ")"},
        {[](IShaderManager& m) { m.UploadUniform1i(2, -7); }, "glUniform1i(2, -7)"},
        {[&](IShaderManager& m) { m.UploadUniform1iv(3, 2, n); }, "glUniform1iv(3, 2, " + I + ")"},
        {[](IShaderManager& m) { m.UploadUniform2f(4, 1.5f, -2); }, "glUniform2f(4, 1.5, -2)"},
        {[&](IShaderManager& m) { m.UploadUniform2fv(5, 1, f); }, "glUniform2fv(5, 1, " + F + ")"},
        {[](IShaderManager& m) { m.UploadUniform2i(6, 1, 2); }, "glUniform2i(6, 1, 2)"},
        {[&](IShaderManager& m) { m.UploadUniform2iv(7, 2, n); }, "glUniform2iv(7, 2, " + I + ")"},
        {[](IShaderManager& m) { m.UploadUniform3f(8, 1, 2, 3.25f); }, "glUniform3f(8, 1, 2, 3.25)"},
        {[&](IShaderManager& m) { m.UploadUniform3fv(9, 4, f); }, "glUniform3fv(9, 4, " + F + ")"},
        {[](IShaderManager& m) { m.UploadUniform3i(10, 1, 2, 3); }, "glUniform3i(10, 1, 2, 3)"},
        {[&](IShaderManager& m) { m.UploadUniform3iv(11, 1, n); }, "glUniform3iv(11, 1, " + I + ")"},
        {[](IShaderManager& m) { m.UploadUniform4f(12, 1, 2, 3, 4); }, "glUniform4f(12, 1, 2, 3, 4)"},
        {[&](IShaderManager& m) { m.UploadUniform4fv(13, 2, f); }, "glUniform4fv(13, 2, " + F + ")"},
        {[](IShaderManager& m) { m.UploadUniform4i(14, 4, 3, 2, 1); }, "glUniform4i(14, 4, 3, 2, 1)"},
        {[&](IShaderManager& m) { m.UploadUniform4iv(-1, 1, n); }, "glUniform4iv(-1, 1, " + I + ")"},
        {[&](IShaderManager& m) { m.UploadUniformMatrix2fv(15, 1, 0, f); }, "glUniformMatrix2fv(15, 1, 0, " + F + ")"},
        {[&](IShaderManager& m) { m.UploadUniformMatrix3fv(16, 2, 1, f); }, "glUniformMatrix3fv(16, 2, 1, " + F + ")"},
        {[&](IShaderManager& m) { m.UploadUniformMatrix4fv(17, 1, 0, f); }, "glUniformMatrix4fv(17, 1, 0, " + F + ")"},
    };
    for (const Upload& u : uploads) {
        SCOPED_TRACE(u.expected);
        listener.upload = u.call;
        gl->ClearCalls();
        EXPECT_TRUE(manager->NotifyDraw(0));
        EXPECT_EQ(gl->Calls(), Calls{u.expected});
    }

    gl->script.uniformLocations = {{"uColor", 5}};
    gl->ClearCalls();
    EXPECT_EQ(IShaderManager::GetUniformLocation(3, "uColor"), 5);
    EXPECT_EQ(IShaderManager::GetUniformLocation(3, "uNone"), -1);
    EXPECT_EQ(gl->Calls(), (Calls{"glGetUniformLocation(3, \"uColor\") -> 5", "glGetUniformLocation(3, \"uNone\") -> -1"}));
}

TEST_F(ShaderManagerTest, UnloadingOneProgramKeepsTheOthers)
{
    IShaderProgram* a = Create("a", vsPTC, fsTC);
    IShaderProgram* b = Create("b", vsPTC, fsTC);
    IShaderProgram* c = Create("c", vsPTC, fsTC);
    IShaderProgram* d = Create("d", vsPTC, fsTC);
    ASSERT_TRUE(a && b && c && d);
    const uint32 ha = a->GetHandle(), hb = b->GetHandle(), hc = c->GetHandle(), hd = d->GetHandle();
    manager->SetActiveProgramId(hb);
    gl->ClearCalls();

    // Kept in GL, and off the render thread in any case; the active program goes with it.
    manager->UnloadProgram(hb, true);
    onRenderThread = false;
    manager->UnloadProgram(hc, false);
    onRenderThread = true;
    manager->UnloadProgram(99, false);
    EXPECT_EQ(gl->Calls(), Calls{});
    EXPECT_EQ(manager->GetActiveProgramId(), kNone);
    manager->SetActiveProgramId(hb);
    EXPECT_EQ(manager->GetActiveProgram(), nullptr);

    manager->SetActiveProgramId(hd);
    gl->ClearCalls();
    manager->UnloadProgram(hd, false);
    EXPECT_EQ(gl->Calls(), Calls{"glDeleteProgram(" + std::to_string(hd) + ")"});
    EXPECT_EQ(manager->GetActiveProgramId(), kNone);

    // A new program of a removed name is built again; the order of the rest holds.
    IShaderProgram* b2 = Create("b", vsPTC, fsTC);
    ASSERT_NE(b2, nullptr);
    const uint32 hb2 = b2->GetHandle();
    gl->ClearCalls();
    manager->UnloadAllPrograms(true);
    EXPECT_EQ(gl->Calls(), (Calls{"glDeleteProgram(" + std::to_string(ha) + ")",
                                  "glDeleteProgram(" + std::to_string(hb2) + ")", "glFinish()"}));
}

TEST_F(ShaderManagerTest, UnloadingFromTheMiddleKeepsTheCreationOrderOfTheRest)
{
    uint32 handle[4];
    for (int i = 0; i < 4; ++i) {
        IShaderProgram* program = Create(std::string(1, char('a' + i)).c_str(), vsPTC, fsTC);
        ASSERT_NE(program, nullptr);
        handle[i] = program->GetHandle();
    }
    manager->UnloadProgram(handle[1], false);
    gl->ClearCalls();
    manager->UnloadAllPrograms(true);
    const auto deleted = [](uint32 h) { return "glDeleteProgram(" + std::to_string(h) + ")"; };
    EXPECT_EQ(gl->Calls(), (Calls{deleted(handle[0]), deleted(handle[2]), deleted(handle[3]), "glFinish()"}));
}

TEST_F(ShaderManagerTest, ForgettingEveryProgramAsksNothingOfGLOnAnyThread)
{
    gl->ClearCalls();
    manager->UnloadAllPrograms(true); // empty: not even glFinish
    EXPECT_EQ(gl->Calls(), Calls{});

    IShaderProgram* program = Create("a", vsPTC, fsTC);
    ASSERT_NE(Create("b", vsPT, fsT), nullptr);
    ASSERT_NE(program, nullptr);
    manager->SetActiveProgramId(program->GetHandle());
    gl->ClearCalls();
    // A context reset that only forgets may come from a thread with no context current.
    std::thread other([this] { manager->UnloadAllPrograms(false); });
    other.join();
    EXPECT_EQ(gl->Calls(), Calls{});
    EXPECT_EQ(manager->GetActiveProgram(), nullptr);
    EXPECT_EQ(manager->GetActiveProgramId(), kNone);

    // The registry is empty: the same name compiles anew.
    ASSERT_NE(Create("a", vsPTC, fsTC), nullptr);
    EXPECT_EQ(Only("glCreateProgram").size(), 1u);
}

} // namespace ShaderManager_test
} // namespace
