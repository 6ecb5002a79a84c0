// An overlay search asking the symbol stash for its style's expression and icon while frames
// collect labels: the collectors overwrite the layer's label records on the worker pool, the
// search reads them; neither takes a lock of its own. Both run under the global SDK lock, and
// the frame that holds it waits for every label session in EndCollecting before letting go, so
// the two never meet (run under ThreadSanitizer).
#include <Sphere/Layers/LayerSymbol.h>

#include <Icon/IconImpl.h>
#include <Platform/Threads/ThreadsPool.h>
#include <Sphere/IconData.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/SphereViewState.h>
#include <support/FakeRenderer.h>
#include <support/PlatformFixture.h>
#include <support/SymbolLayerSupport.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace {
namespace StashSymbolThreads_test {

constexpr unsigned int kIconId = 5;
constexpr int kFrames = 40;
constexpr int kTiles = 6;

using StashSymbolThreadsTest = qortest::PlatformTest;

TEST_F(StashSymbolThreadsTest, SearchDuringFramesReadsWhatTheLastFrameWrote)
{
    pz::shared_ptr<qortest::BlobStyleNode> icons = pz::make_shared<qortest::BlobStyleNode>();
    static_cast<qortest::BlobStyleNode&>(icons->Child(kIconId)).Binary(59, qortest::PngIconBytes(4, 4, 0xFF102030u));
    std::unique_ptr<CSphereDataCameraSpecific> view(new CSphereDataCameraSpecific(nullptr, nullptr, nullptr));
    view->GetIconDataContainer() = pz::make_shared<IconData>(icons.get());
    pz::shared_ptr<qortest::StyleNode> style = pz::make_shared<qortest::StyleNode>();
    qortest::FillSymbolStyle(*style, u"{name}", kIconId);
    pz::vector<IStyleContainer*> styles;
    styles.push_back(style.get());
    qortest::FakeRenderer renderer;
    qortest::ProviderCustomization customization;
    pz::shared_ptr<ILabelCollector> collector = CLayerSymbol::ProduceLabelsCollector();
    std::unique_ptr<CLayerSymbol> layer(
        new CLayerSymbol(nullptr, &renderer, view.get(), nullptr, nullptr, customization, collector, &styles));
    CStashSymbol& stash = static_cast<CStashSymbol&>(*layer->m_pStash);
    std::vector<pz::shared_ptr<IGraphicComponent>> components;
    for (int i = 0; i < kTiles; ++i) {
        pz::shared_ptr<IGraphicComponent> component;
        layer->CreateEmptyComponent(component, 0x40000000u | uint64(i));
        ASSERT_TRUE(component);
        components.push_back(component);
    }
    std::unique_ptr<NCLabeller> labeller(new NCLabeller());
    pz::ThreadsPool* workers = pz::ThreadsPool::Instance();
    ASSERT_NE(nullptr, workers);

    std::mutex sdkLock; // the global SDK lock
    std::atomic<bool> done(false);
    std::atomic<int> searches(0);
    std::atomic<int> wrong(0);
    std::thread search([&] {
        while (!done.load()) {
            std::lock_guard<std::mutex> held(sdkLock);
            for (uint32 zoom = 0; zoom < 18; ++zoom) {
                if (stash.GetItemStringExpresion(zoom).Compare(u"{name}") != 0)
                    ++wrong;
            }
            pz::shared_ptr<icon::CProtofileIcon> icon = stash.GetItemStyleIcon(3);
            if (!icon || !icon->IsValid())
                ++wrong;
            ++searches;
        }
    });
    for (int frame = 0; frame < kFrames; ++frame) {
        std::lock_guard<std::mutex> held(sdkLock);
        IRenderLayer::TLabelLevels& levels = layer->GetLabelProperties()[style.get()];
        for (int i = 0; i < kTiles; ++i) {
            pz::shared_ptr<IGraphicComponent> component = components[size_t(i)];
            // Each session overwrites the records of its own levels, as the collectors do.
            component->m_sessionLabels = workers->Execute(pz::procedure<void>([&levels, i, frame] {
                for (size_t z = size_t(i); z < levels.size(); z += kTiles) {
                    levels[z].second.m_defaultText = pz::StringW(u"{name}");
                    levels[z].second.m_textSize = double(frame);
                    levels[z].first = true;
                }
            }));
            labeller->GetCollectedComponents().push_back(pz::weak_ptr<IGraphicComponent>(component));
        }
        labeller->EndCollecting(nullptr, nullptr);
        // The lock is not fair: let the search in between frames, as the API thread would be.
        std::this_thread::yield();
    }
    // On a loaded machine the frames may all run before the search first gets the lock.
    while (searches.load() == 0)
        std::this_thread::yield();
    done = true;
    search.join();
    EXPECT_EQ(0, wrong.load());
    EXPECT_GT(searches.load(), 0);
    for (auto& entry : layer->GetLabelProperties()[style.get()])
        EXPECT_EQ(double(kFrames - 1), entry.second.m_textSize);

    labeller.reset();
    components.clear();
    layer.reset();
    view.reset();
    collector = pz::shared_ptr<ILabelCollector>();
}

} // namespace StashSymbolThreads_test
} // namespace
