// Street labels collected for one labeller on five threads at once, one component each over the
// same tile: the names are decoded and the shared attribute map filled under the labeller's lock
// (run under ThreadSanitizer).
#include <support/StartGate.h>
#include <support/StreetLabelsFixture.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {
namespace LinksLabelsThreads_test {

using qortest::LinksLabelsTest;

TEST_F(LinksLabelsTest, FiveWorkersCollectForOneLabeller)
{
    constexpr int kWorkers = 5;
    const uint32 main = Name(u"1A68,Main St"), side = Name(u"Side St");
    Group(3);
    std::vector<qortest::HandLink> links;
    for (int i = 0; i < 40; ++i)
        links.push_back(Link(3, i % 2 ? main : side));
    Load(links);
    m_layer->m_filtered = true;
    std::vector<pz::shared_ptr<IGraphicComponent>> components;
    for (int i = 0; i < kWorkers; ++i) {
        components.push_back(pz::make_shared<qortest::BareComponent>(nullptr, pz::Envelope<int>()));
        components.back()->m_tileId = m_component->m_tileId;
    }
    m_labeller->PrepareUpdate();
    qortest::StartGate gate(kWorkers);
    std::vector<std::thread> workers;
    for (int i = 0; i < kWorkers; ++i)
        workers.emplace_back([&, i] {
            gate.Arrive();
            m_collector->CullAndCollectLabels(components[std::size_t(i)], m_view.get(), m_labeller.get(), m_tile,
                                              m_layer.get(), true);
        });
    for (std::thread& t : workers)
        t.join();
    EXPECT_EQ(m_labeller->GetVisibleLabels().size(), std::size_t(kWorkers) * links.size());
    ASSERT_EQ(m_labeller->GetLabelsList().size(), std::size_t(kWorkers));
    for (bool held : m_layer->m_lockHeld)
        EXPECT_TRUE(held);
    EXPECT_EQ(m_layer->m_asked.size(), std::size_t(kWorkers) * links.size());
}

} // namespace LinksLabelsThreads_test
} // namespace
