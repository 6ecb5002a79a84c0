// A provider notice while a component's buffers are still being built on a worker: the release
// waits for the build, so the buffers given back are never the ones still being filled.
#include <Sphere/Layers/CGraphicStash.h>
#include <support/DataProviderTestSupport.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>
#include <support/BareComponent.h>

namespace {
namespace GraphicStashThreads_test {

// Its build fills a buffer slowly; its release empties that buffer and notes whether a build
// was still running.
class SlowComponent : public qortest::BareComponent {
public:
    using qortest::BareComponent::BareComponent;
    void CreateBuffers() override
    {
        building = true;
        started = true;
        for (int i = 0; i < 200; ++i) {
            buffer.push_back(i);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        building = false;
    }
    void Release(bool releaseGpu) override
    {
        if (!releaseGpu)
            return;
        if (building)
            releasedDuringBuild = true;
        buffer.clear();
    }
    std::vector<int> buffer;
    std::atomic<bool> started{false};
    std::atomic<bool> building{false};
    bool releasedDuringBuild = false;
};

using GraphicStashThreads = qortest::PlatformTest;

TEST_F(GraphicStashThreads, NoticeDuringASlowBuildWaitsForIt)
{
    pz::shared_ptr<qortest::StashProvider> provider = qortest::StashProvider::Make(7, 1);
    ASSERT_TRUE(provider);
    auto stash = pz::make_shared<CGraphicStash<SlowComponent>>(nullptr, nullptr, nullptr);
    stash->SetDataProvider(provider);
    const uint64 tile = 0x80000000u;
    pz::shared_ptr<IGraphicComponent> out;
    ASSERT_TRUE(stash->GetComponentS(out, tile, false));
    auto* component = static_cast<SlowComponent*>(out.get());

    // As the layer factory starts the build.
    pz::shared_ptr<IGraphicComponent> held = out;
    component->m_sessionGPU = pz::ThreadsPool::Instance()->Execute(pz::procedure<void>([held]() { held->CreateBuffersS(); }));
    ASSERT_TRUE(component->m_sessionGPU);
    component->m_bBuffersRequested = true;
    while (!component->started)
        std::this_thread::yield();

    stash->OnNewTileData(tile, false, true);
    EXPECT_FALSE(component->releasedDuringBuild);
    EXPECT_TRUE(component->buffer.empty()) << "the released buffers stay empty";
    EXPECT_FALSE(component->m_sessionGPU) << "the session is dropped";
    EXPECT_FALSE(component->m_bBuffersRequested);
}

} // namespace GraphicStashThreads_test
} // namespace
