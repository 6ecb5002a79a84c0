// The mode selector: what it switches at construction and puts back at destruction, over a
// renderer that records each switch.
#include <Renderer/ModeSelector.h>
#include <support/FakeRenderer.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
namespace ModeSelector_test {

using Calls = std::vector<std::string>;

TEST(ModeSelector, NullRendererDoesNothing)
{
    renderer::Helper::ModeSelector selector(nullptr, true, true);
}

TEST(ModeSelector, SwitchesOnlyWhatDiffersAndUndoesItBatchingFirst)
{
    struct Case {
        const char* name;
        bool batching, autoselect;         // the renderer's modes before
        bool wantBatching, wantAutoselect; // what the scope asks
        Calls atConstruction, atDestruction;
    };
    const Case cases[] = {
        {"equal, both off", false, false, false, false, {}, {}},
        {"equal, both on", true, true, true, true, {}, {}},
        {"both changed on",
         false,
         false,
         true,
         true,
         {"EnableDrawCallBatching", "EnableShaderAutoselect"},
         {"DisableDrawCallBatching", "DisableShaderAutoselect"}},
        {"both changed off",
         true,
         true,
         false,
         false,
         {"DisableDrawCallBatching", "DisableShaderAutoselect"},
         {"EnableDrawCallBatching", "EnableShaderAutoselect"}},
        {"batching only", true, false, false, false, {"DisableDrawCallBatching"}, {"EnableDrawCallBatching"}},
        {"autoselect only", true, false, true, true, {"EnableShaderAutoselect"}, {"DisableShaderAutoselect"}},
    };
    for (const Case& c : cases) {
        qortest::FakeRenderer fake;
        fake.batching = c.batching;
        fake.autoselect = c.autoselect;
        {
            renderer::Helper::ModeSelector selector(&fake, c.wantBatching, c.wantAutoselect);
            EXPECT_EQ(fake.calls, c.atConstruction) << c.name;
            EXPECT_EQ(fake.batching, c.wantBatching) << c.name;
            EXPECT_EQ(fake.autoselect, c.wantAutoselect) << c.name;
            fake.calls.clear();
        }
        EXPECT_EQ(fake.calls, c.atDestruction) << c.name;
        EXPECT_EQ(fake.batching, c.batching) << c.name;
        EXPECT_EQ(fake.autoselect, c.autoselect) << c.name;
    }
}

// Only what the selector changed is put back: a mode that the scope's own code switched is left
// as that code made it when the selector had not changed it.
TEST(ModeSelector, LeavesAModeItDidNotChange)
{
    qortest::FakeRenderer fake;
    fake.batching = true;
    {
        renderer::Helper::ModeSelector selector(&fake, true, true);
        fake.DisableDrawCallBatching();
        fake.calls.clear();
    }
    EXPECT_EQ(fake.calls, Calls{"DisableShaderAutoselect"});
    EXPECT_FALSE(fake.batching);
}

} // namespace ModeSelector_test
} // namespace
