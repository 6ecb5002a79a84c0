#pragma once
// qortest::ScreenGLTest: real GL, an SDK registry of the test's own so that the rendering core can
// be made, no font files (the font renderer's loading is the test's), and API screens on recording
// hosts that the fixture keeps until after the screens are gone.
#include "support/GLHarness.h"
#include "support/RecordingGLHost.h"
#include <Engine/ApiImpl/ScreenImpl.h>
#include <Engine/SDK/SDKInternal.h>
#include <Renderer/FontRenderer.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace qortest {

class ScreenGLTest : public GLTest {
protected:
    struct Registry : sdk_internal::TCollection {
        Registry() { Set(this); }
        ~Registry() { Set(nullptr); }
    };

    void SetUp() override
    {
        GLTest::SetUp();
        m_registry = std::make_unique<Registry>();
        renderer::CFontRenderer::SetInitCallback([](pz::FontRenderer&) { return true; });
    }
    void TearDown() override
    {
        m_screens.clear();
        m_registry.reset();
        renderer::CFontRenderer::RemoveInitCallback();
        GLTest::TearDown();
    }
    // A screen on host, kept by the fixture; null when creation failed.
    qorImpl::CScreen* Make(RecordingGLHost& host)
    {
        std::pair<qorImpl::CScreen*, int> made = qorImpl::CScreen::Produce(qor::Listener<qor::IOpenGLContext>(&host));
        EXPECT_EQ(made.second, 0);
        if (made.first != nullptr)
            m_screens.emplace_back(made.first);
        return made.first;
    }
    // Releases the fixture's screens now.
    void DropScreens() { m_screens.clear(); }
    // A host of width x height pixels, kept until after the screens are gone.
    RecordingGLHost& Host(bool delayedInit, int width = 64, int height = 48)
    {
        m_hosts.push_back(std::make_unique<RecordingGLHost>(delayedInit));
        m_hosts.back()->viewportRect = {0, 0, width, height};
        return *m_hosts.back();
    }

private:
    std::unique_ptr<Registry> m_registry;
    std::vector<std::unique_ptr<RecordingGLHost>> m_hosts;

protected:
    std::vector<std::unique_ptr<qorImpl::CScreen>> m_screens;
};

} // namespace qortest
