#pragma once
// qortest::RecordedScreenTest<R>: a running platform, an SDK registry of the test's own so that the
// rendering core can be made, no font files, and screens whose renderer is a new R (a recording
// renderer in place of the GL back end), so that a frame's renderer calls can be watched without GL.
#include "support/PlatformFixture.h"
#include <Engine/ApiImpl/ScreenImpl.h>
#include <Engine/SDK/SDKInternal.h>
#include <Renderer/FontRenderer.h>

#include <memory>

namespace qortest {

template <class R> class RecordedScreenTest : public PlatformTest {
protected:
    struct Registry : sdk_internal::TCollection {
        Registry() { Set(this); }
        ~Registry() { Set(nullptr); }
    };
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_registry = std::make_unique<Registry>();
        renderer::CFontRenderer::SetInitCallback([](pz::FontRenderer&) { return true; });
        qorImpl::CScreen::SetRendererMaker([](pz::function<bool>) -> renderer::IRenderer* { return new R; });
    }
    void TearDown() override
    {
        qorImpl::CScreen::SetRendererMaker(nullptr);
        renderer::CFontRenderer::RemoveInitCallback();
        m_registry.reset();
        PlatformTest::TearDown();
    }

private:
    std::unique_ptr<Registry> m_registry;
};

} // namespace qortest
