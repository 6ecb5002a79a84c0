// The registry through which the API canvas hands its renderer and font renderer to application
// callbacks: lookups by id, and what is left once a registered object is deleted.
#include <support/NullFontRenderer.h>
#include <Renderer/IRenderer.h>
#include <support/FakeRenderer.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

namespace {
namespace ModuleRegistry_test {

using renderer::IFontRenderer;
using qortest::NullFontRenderer;
using renderer::IRenderer;

using BareRenderer = qortest::FakeRenderer;

// What the registry answers before anything has registered, taken while the program starts:
// every test below registers, and a shard may run any of them first.
const pz::pair<IRenderer*, IFontRenderer*> kStartLookup0 = IRenderer::GetCurrentRegisteredModule(0);
const pz::pair<IRenderer*, IFontRenderer*> kStartLookup7 = IRenderer::GetCurrentRegisteredModule(7);

TEST(ModuleRegistryStart, NothingIsRegisteredBeforeTheFirstRegistration)
{
    EXPECT_EQ(kStartLookup0.first, nullptr);
    EXPECT_EQ(kStartLookup0.second, nullptr);
    EXPECT_EQ(kStartLookup7.first, nullptr);
    EXPECT_EQ(kStartLookup7.second, nullptr);
}

// Each test starts and ends with an empty registry, as a process does; renderers are allocated
// through the platform heap.
class ModuleRegistryTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        IRenderer::RegisterCurrentModule(nullptr, nullptr, 0);
    }
    void TearDown() override
    {
        IRenderer::RegisterCurrentModule(nullptr, nullptr, 0);
        qortest::PlatformTest::TearDown();
    }

    static void ExpectEmpty(uint64 id)
    {
        const auto found = IRenderer::GetCurrentRegisteredModule(id);
        EXPECT_EQ(found.first, nullptr) << id;
        EXPECT_EQ(found.second, nullptr) << id;
    }
};

TEST_F(ModuleRegistryTest, AnswersThePairOnlyForTheRegisteredId)
{
    ExpectEmpty(0);
    BareRenderer r;
    NullFontRenderer f;
    IRenderer::RegisterCurrentModule(&r, &f, 7);
    const auto found = IRenderer::GetCurrentRegisteredModule(7);
    EXPECT_EQ(found.first, &r);
    EXPECT_EQ(found.second, &f);
    ExpectEmpty(8);
    ExpectEmpty(0);

    // The next registration replaces the last.
    IRenderer::RegisterCurrentModule(nullptr, &f, 9);
    ExpectEmpty(7);
    EXPECT_EQ(IRenderer::GetCurrentRegisteredModule(9).second, &f);
    IRenderer::RegisterCurrentModule(nullptr, nullptr, 0);
}

// A canvas whose renderer or font renderer is deleted must not leave its id answering freed
// memory; an object that is not the registered one leaves the registry alone.
TEST_F(ModuleRegistryTest, DeletingARegisteredObjectEmptiesTheRegistry)
{
    {
        auto* r = new BareRenderer;
        ASSERT_NE(r, nullptr);
        NullFontRenderer f;
        IRenderer::RegisterCurrentModule(r, &f, 7);
        delete r;
        ExpectEmpty(7);
        ExpectEmpty(0);
    }
    {
        BareRenderer r;
        auto* f = new NullFontRenderer;
        IRenderer::RegisterCurrentModule(&r, f, 7);
        delete f;
        ExpectEmpty(7);
    }
    BareRenderer r;
    NullFontRenderer f;
    IRenderer::RegisterCurrentModule(&r, &f, 7);
    {
        BareRenderer other;
        NullFontRenderer otherFont;
    }
    EXPECT_EQ(IRenderer::GetCurrentRegisteredModule(7).first, &r);
    EXPECT_EQ(IRenderer::GetCurrentRegisteredModule(7).second, &f);
    IRenderer::RegisterCurrentModule(nullptr, nullptr, 0);
}

} // namespace ModuleRegistry_test
} // namespace
