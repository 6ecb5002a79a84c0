#include "support/RoutesViewFixture.h"
#include <Engine/Navigation/RouteDataProviderSys.h>
#include <Icon/IconImpl.h>
#include <QTreeTools/QTreeDef.h>

#include <gtest/gtest.h>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace RouteLabelDataProviderThreads_test {

using qortest::FakeRouteSys;

using RouteLabelThreadsTest = qortest::RoutesViewTest;

// The framework's workers ask for, make and fill tiles while the API thread changes which routes
// carry labels and rebuilds: every tile filled holds labels of one build, inside the tile.
TEST_F(RouteLabelThreadsTest, TilesAreProcessedWhileTheLabelledRoutesChange)
{
    // Both routes cross two level-0 tiles; b shares the western half of a.
    const int side = int(qttools::CQTOps::m_QTDefs.GetTileSide(0));
    const pz::Vec2<int> start(qttools::CQTDef::Qtree_Left + side - 4000, 0);
    auto a = FakeRouteSys::Make({{1, 2000}, {2, 2000}, {3, 2000}, {4, 2000}}, start);
    auto b = FakeRouteSys::Make({{1, 2000}, {2, 2000}, {9, 2000}}, start);
    Show(a, u"a");
    Show(b, u"b");
    auto provider = pz::make_shared<CRouteLabelDataProvider>(a);
    provider->CheckSiblingsConfig(true);
    const uint32 tiles[2] = {qttools::CQTOps::m_QTDefs.GetTileId(start, 0),
                             qttools::CQTOps::m_QTDefs.GetTileId(pz::Vec2<int>(start.x + 8000, 0), 0)};
    ASSERT_NE(tiles[0], tiles[1]);

    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 3; ++w)
        workers.emplace_back([&, w]() {
            while (!stop.load()) {
                const uint32 id = tiles[w % 2];
                dp::TTileId best = 0;
                provider->IsTileCached(qttools::CQTOps::m_QTDefs.GetTileId(start, 3), best);
                provider->IsTileCached(id, best);
                dp::TTilePtr tile = provider->CreateTile(id);
                // A fresh tile each time, as after a flush.
                dp::TTilePtr fresh = pz::make_shared<CRouteLabelDataProvider::TTile>(id, provider.get());
                provider->Process(fresh, pz::BinMem());
                auto& filled = static_cast<CRouteLabelDataProvider::TTile&>(*fresh);
                const pz::Envelope<int> envelope = fresh->GetTileEnvelope();
                for (uint32 i = 0; i < filled.GetItemsCount(0); ++i) {
                    const pz::Vec2<int> p = filled.GetItemAt(i, 0)->GetPos();
                    if (p.x < envelope.left || p.x >= envelope.right || filled.m_items.size() > 3)
                        ++bad;
                }
                (void)tile;
            }
        });
    for (int round = 0; round < 1000; ++round) {
        Show(b, round % 2 ? u"b" : u"");
        if (round % 3 == 0)
            provider->CheckSiblingsConfig(true);
        else if (round % 3 == 1)
            provider->BuildQtree();
        else
            provider->CheckSiblingsConfig(false);
    }
    stop = true;
    for (std::thread& t : workers)
        t.join();
    EXPECT_EQ(bad.load(), 0);
    const size_t labels = provider->GetLabels().size();
    EXPECT_EQ(labels, 3u);
}

// A label is a shared item: two readers of it (the labeller and a picker, say) ask for its text
// and icon while the application changes the route's label; each reads a whole text it was given.
TEST_F(RouteLabelThreadsTest, TwoReadersOfOneLabelWhileItsTextChanges)
{
    auto route = FakeRouteSys::Make({{1, 400}});
    Show(route, u"12 min");
    auto provider = pz::make_shared<CRouteLabelDataProvider>(route);
    provider->CheckSiblingsConfig(true);
    ASSERT_EQ(provider->GetLabels().size(), 3u);
    const pz::shared_ptr<CRouteLabelDataProvider::CLabel> label = provider->GetLabels()[0];
    const pz::shared_ptr<icon::CProtofileIcon> shown = pz::make_shared<icon::CProtofileIcon>();
    qorImpl::CRoutesCollection::TIconList icons;
    qortest::FillIcons(icons, {shown});

    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r)
        readers.emplace_back([&]() {
            while (!stop.load()) {
                const char16_t* text = label->GetText();
                const std::u16string copy(text ? text : u"?");
                if (copy != u"12 min" && copy != u"a much longer label text, 11 min")
                    ++bad;
                const icon::CProtofileIcon* icon = label->GetIcon();
                if (icon && icon != shown.get())
                    ++bad;
            }
        });
    for (int round = 0; round < 2000; ++round) {
        qortest::ShowRoute(Routes(), route, round % 2 ? u"12 min" : u"a much longer label text, 11 min",
                           round % 2 ? &icons : nullptr);
    }
    stop = true;
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(bad.load(), 0);
}

} // namespace RouteLabelDataProviderThreads_test
} // namespace
