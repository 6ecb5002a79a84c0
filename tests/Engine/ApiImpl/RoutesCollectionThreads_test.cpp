// The route layers read a view's route collection by route system on the tile workers while the
// API thread adds, removes and restyles its routes: each reader gets whole copies that stay valid
// after the route has left.
#include "support/RoutesViewFixture.h"
#include <Engine/ApiImpl/RoutesCollection.h>
#include <Icon/IconImpl.h>

#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace RoutesCollectionThreads_test {

using qortest::FakeRouteSys;
using RoutesCollectionThreads = qortest::RoutesViewTest;

TEST_F(RoutesCollectionThreads, WorkersReadWholeCopiesWhileRoutesComeAndGo)
{
    std::vector<pz::shared_ptr<FakeRouteSys>> routes;
    for (uint64 i = 0; i < 4; ++i)
        routes.push_back(FakeRouteSys::Make({{i + 1, 100}}));
    qorImpl::CRoutesCollection::TIconList icons;
    qortest::FillIcons(icons, {pz::make_shared<icon::CProtofileIcon>()});

    std::atomic<bool> stop{false};
    std::atomic<int> bad{0}, seen{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w)
        workers.emplace_back([&] {
            while (!stop.load()) {
                for (const auto& route : routes) {
                    // The API thread keeps both sizes equal in every settings record it stores.
                    if (const auto settings = Routes().GetRenderSettings(route.get())) {
                        ++seen;
                        if (settings->innerSizeMM != settings->outerSizeMM)
                            ++bad;
                    }
                    const pz::StringW text = Routes().GetLabelText(route.get());
                    if (!text.IsEmpty() && text.GetLength() != 7)
                        ++bad;
                    if (const auto shown = Routes().GetLabelIcons(route.get()))
                        if (shown->size() != 1 || !icon::IIconBase::GetProtofileIcon(shown->front().get()))
                            ++bad;
                    (void)Routes().IsMainRoute(route.get());
                    (void)Routes().HasLabel(route.get());
                }
                for (const auto& entry : Routes().GetRoutes())
                    if (!entry.m_route || !entry.m_renderSettings)
                        ++bad;
            }
        });
    const qorImpl::CString text(u"label 1", -1);
    // The rounds take milliseconds: on a loaded machine the workers may not have run yet, so the
    // rounds go on until one of them has read a route (within a bound that only stops a hang).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int round = 0; round < 2000 || (seen.load() == 0 && std::chrono::steady_clock::now() < deadline); ++round) {
        const auto& route = routes[size_t(round) % routes.size()];
        qor::RouteRenderSettings settings;
        settings.innerSizeMM = settings.outerSizeMM = round;
        EXPECT_EQ(qortest::ShowRoute(Routes(), route, u"label 0", round % 2 ? &icons : nullptr, settings, round % 3 == 0), 0);
        EXPECT_EQ(Routes().SetLabelText(0, &text), 0);
        settings.innerSizeMM = settings.outerSizeMM = -round;
        EXPECT_EQ(Routes().SetRenderSettings(Routes().GetCount() - 1, settings), 0);
        if (round % 5 == 4) {
            EXPECT_EQ(Routes().RemoveRoute(0), 0);
        }
        if (round % 7 == 6) {
            EXPECT_EQ(Routes().SetMainRoute(0), 0);
        }
        if (round % 50 == 49)
            Routes().RemoveAll();
    }
    stop = true;
    for (std::thread& t : workers)
        t.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_GT(seen.load(), 0);
    Routes().RemoveAll();
}

} // namespace RoutesCollectionThreads_test
} // namespace
