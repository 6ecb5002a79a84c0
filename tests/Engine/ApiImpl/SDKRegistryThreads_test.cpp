// The registry's members that other threads reach: the scratch strings serialise their borrowers,
// and the members made on demand from any thread are made once.
#include "support/FakeSdkServices.h"
#include "support/GlobeRenderRecorder.h"
#include "support/PlatformFixture.h"
#include "support/RecordedScreenFixture.h"
#include "support/RecordingGLHost.h"
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/ScreenImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/SDK/SDKInternal.h>
#include <Sphere/IScreen.h>
#include <Sphere/MainController.h>
#include <Renderer/TextureAtlas.h>

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace SDKRegistryThreads_test {

namespace {

using qorImpl::SDK;

class SDKRegistryThreads : public qortest::PlatformTest {
};

TEST_F(SDKRegistryThreads, BorrowersOfTheScratchStringsAreSerialised)
{
    qortest::ScopedRegistry registry;
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> torn{0};
    auto borrow = [&](const char* mine) {
        for (int i = 0; i < 300; ++i) {
            auto lent = SDK::GetApiString(mine);
            if (inside.fetch_add(1) != 0)
                ++overlaps;
            // Another borrower writing now would change the text under this one.
            if (lent->ConvertToString(0, -1) != mine)
                ++torn;
            std::this_thread::yield();
            if (lent->ConvertToString(0, -1) != mine)
                ++torn;
            inside.fetch_sub(1);
            auto narrow = SDK::GetSdkString(mine[0] == 'a' ? u"aaaa" : u"bbbbbbbb");
            if (std::string(narrow->GetString()) != (mine[0] == 'a' ? "aaaa" : "bbbbbbbb"))
                ++torn;
        }
    };
    std::thread one(borrow, "aaaa"), two(borrow, "bbbbbbbb");
    one.join();
    two.join();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(torn.load(), 0);
}

TEST_F(SDKRegistryThreads, TheDebugServiceAndTheCategoryMappingAreMadeOnceUnderRacingThreads)
{
    for (int round = 0; round < 20; ++round) {
        qortest::ScopedRegistry registry;
        std::atomic<bool> go{false};
        std::vector<const void*> debug(8), categories(8);
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&, t] {
                while (!go.load())
                    std::this_thread::yield();
                debug[t] = SDK::GetDebug();
                categories[t] = SDK::GetGenericCategories();
            });
        go = true;
        for (std::thread& t : threads)
            t.join();
        for (int t = 0; t < 8; ++t) {
            EXPECT_NE(debug[t], nullptr);
            EXPECT_EQ(debug[t], debug[0]) << "round " << round;
            EXPECT_EQ(categories[t], categories[0]) << "round " << round;
        }
    }
}

// The API thread changes the current view while a loader thread reads it: the reader sees one of
// the views set, or none, and never a torn pointer.
TEST_F(SDKRegistryThreads, CurrentViewIsReadWholeOnALoaderThread)
{
    qortest::ScopedRegistry registry;
    qorImpl::CMapView a, b;
    std::atomic<bool> setting{true};
    std::atomic<int> wrong{0};
    std::atomic<int> reads{0};
    std::thread loader([&] {
        while (setting.load()) {
            const qorImpl::CMapView* view = SDK::GetCurrentMapView();
            if (view && view != &a && view != &b)
                ++wrong;
            ++reads;
        }
    });
    for (int i = 0; i < 3000; ++i)
        SDK::SetCurrentMapView(i % 3 == 0 ? nullptr : i % 3 == 1 ? &a : &b, false);
    while (reads.load() == 0)
        std::this_thread::yield();
    setting = false;
    loader.join();
    EXPECT_EQ(SDK::GetCurrentMapView(), &b) << "the last one set";
    SDK::SetCurrentMapView(nullptr, false);
    EXPECT_EQ(wrong.load(), 0);
}

// The settings thread walks the map views (through the screens) while the render thread creates
// screens as the API screen does, the screen first and then its owner set on it: the walk goes
// over a copy and reads the owner whole, and every screen made is there afterwards.
TEST_F(SDKRegistryThreads, ScreensWalkedBesideScreenCreation)
{
    qorImpl::CScreen owner;
    qortest::ScopedRegistry registry;
    const pz::shared_ptr<MainController> core = SDK::GetSphereRender(true).first;
    ASSERT_TRUE(core);
    std::atomic<bool> creating{true};
    std::atomic<int> walks{0};
    std::thread settings([&] {
        while (creating.load() || walks.load() == 0) {
            qorImpl::CMapView::IterateMapViews(pz::function<bool, qorImpl::CMapView*>([](qorImpl::CMapView*) { return true; }));
            ++walks;
        }
    });
    int wrongIds = 0;
    for (int i = 0; i < 200; ++i) {
        const MainController::TScreenRecord made = core->CreateScreen(64, 64, 96, 1.0f, nullptr, nullptr);
        if (made.second != i + 1 || !made.first)
            ++wrongIds;
        else
            made.first->SetCustomData(&owner);
    }
    creating = false;
    settings.join();
    EXPECT_EQ(wrongIds, 0);
    EXPECT_EQ(core->GetScreens().size(), 200u);
}

// A renderer that draws nothing and gives the font renderer its atlas, so that API screens register.
class AtlasRecorder : public qortest::GlobeRenderRecorder {
public:
    bool Produce(renderer::ITextureAtlas*& atlas) override { return atlas = new renderer::CTextureAtlas(this), true; }
};
using ScreenWalks = qortest::RecordedScreenTest<AtlasRecorder>;

// The storage thread refreshes every view and looks up the screens, reaching each API screen
// through its controller's owner, while the API thread makes and destroys API screens: a walk's
// hold does not keep a destroyed screen registered, and no walk reaches a screen once it goes.
TEST_F(ScreenWalks, AnApiScreenDestroyedDuringAWalkLeavesTheRegistry)
{
    const pz::shared_ptr<MainController> core = SDK::GetSphereRender(true).first;
    ASSERT_TRUE(core);
    qortest::RecordingGLHost host;
    std::atomic<bool> running{true};
    std::atomic<int> walks{0};
    std::atomic<int> unregistered{0};
    std::thread storage([&] {
        while (running.load() || walks.load() == 0) {
            qorImpl::CMapView::RefreshAllActiveViews();
            qorImpl::CScreen::IterateScreenServices(
                pz::function<bool, qorImpl::CScreen*>([&](qorImpl::CScreen* screen) {
                    if (!screen->IsRegistered())
                        ++unregistered;
                    return true;
                }));
            ++walks;
        }
    });
    int refused = 0;
    for (int i = 0; i < 400; ++i) {
        const std::pair<qorImpl::CScreen*, int> made =
            qorImpl::CScreen::Produce(qor::Listener<qor::IOpenGLContext>(&host));
        if (made.second != 0 || made.first == nullptr) {
            ++refused;
            continue;
        }
        delete made.first;
    }
    running = false;
    storage.join();
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(unregistered.load(), 0);
    EXPECT_EQ(core->GetScreens().size(), 0u) << "destroyed API screens left registered";
}

} // namespace

} // namespace SDKRegistryThreads_test
} // namespace
