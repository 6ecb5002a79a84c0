#include <DataProvider/NodeDataProvider.h>
#include <MapWriter/NodeWriter.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/FakeDataProviderSdk.h"
#include "support/NodeProviderTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace NodeDataProviderThreads_test {

using CNodeTile = dp::CNodeDataProvider::CNodeTile;
using CNodeData = CNodeTile::CNodeData;

const uint32 kTile = qttools::TTileIdOps::BuildID(101, 202, 12);

class NodeThreadsTest : public qortest::NodeMapTest {};

// Label collectors and searches ask one node's names on their threads: each form is decoded
// once, from the reader's buffer of the shared slot, and both threads see the same text.
TEST_F(NodeThreadsTest, TwoThreadsAskOneTilesNames)
{
    m_pMap->AddName(kTile, u"unused");
    std::vector<std::u16string> firsts, seconds;
    mapwriter::TNodesSectionDesc section;
    for (uint32 i = 0; i < 100; ++i) {
        firsts.push_back(u"Place " + std::u16string(1, char16_t(u'A' + i % 26)));
        seconds.push_back(u"Part " + std::u16string(1, char16_t(u'0' + i % 10)));
        const uint32 a = m_pMap->AddName(kTile, firsts.back());
        const uint32 b = m_pMap->AddName(kTile, seconds.back());
        section.groups[0].push_back(qortest::NodeRecordDesc(3, {a, b}, i + 1, 1));
    }
    ASSERT_TRUE(m_pMap->Serve(m_Cache, kTile, mapwriter::EncodeNodesSection(section)));
    pz::shared_ptr<CNodeTile> tile = Load(kTile);
    ASSERT_EQ(tile->GetNodes().size(), 100u);
    std::atomic<int> ready{0};
    std::vector<std::string> failures[2];
    auto read = [&](int who) {
        ++ready;
        while (ready.load() < 2)
            std::this_thread::yield();
        for (uint32 i = 0; i < 100; ++i) {
            CNodeData& node = tile->GetNodeAt(int(i));
            // One thread starts with the full forms, the other with the single ones.
            const bool fullFirst = who == 0;
            const std::u16string one(node.GetName(true, fullFirst).GetString());
            const std::u16string two(node.GetName(true, !fullFirst).GetString());
            const std::u16string full = firsts[i] + u" " + seconds[i];
            if ((fullFirst ? one : two) != full || (fullFirst ? two : one) != firsts[i] ||
                std::u16string(node.GetDualName(true).GetString()) != firsts[i])
                failures[who].push_back("node " + std::to_string(i));
        }
    };
    std::thread a(read, 0), b(read, 1);
    a.join();
    b.join();
    EXPECT_TRUE(failures[0].empty()) << failures[0].front();
    EXPECT_TRUE(failures[1].empty()) << failures[1].front();
}

// A form that comes out empty (no reader yet) answers a view that nobody fills: its caller may go
// on reading it while another thread, the reader back, decodes the form into the node's slot.
TEST_F(NodeThreadsTest, AnEmptyAnswerStaysEmptyWhileAnotherThreadFillsTheForm)
{
    m_pMap->AddName(kTile, u"unused");
    const uint32 alpha = m_pMap->AddName(kTile, u"Alpha");
    mapwriter::TNodesSectionDesc section;
    section.groups[0].push_back(qortest::NodeRecordDesc(3, {alpha}));
    ASSERT_TRUE(m_pMap->Serve(m_Cache, kTile, mapwriter::EncodeNodesSection(section)));
    pz::shared_ptr<CNodeTile> tile = Load(kTile);
    ASSERT_EQ(tile->GetNodes().size(), 1u);
    CNodeData& node = tile->GetNodeAt(0);
    // Forms 0-3 GetName(native, full), 4-5 GetDualName(nativeFirst).
    auto ask = [&node](uint32 form) -> pz::StringWS& {
        return form < 4 ? node.GetName((form & 1) == 0, form >= 2) : node.GetDualName(form == 4);
    };
    for (uint32 form = 0; form < 6; ++form) {
        DBReader::RegisterDBReaderSingleton(pz::shared_ptr<DBReader::CDBReader>());
        const pz::StringWS& empty = ask(form);
        ASSERT_TRUE(empty.IsEmpty()) << form;
        DBReader::RegisterDBReaderSingleton(m_pMap->Reader().shared_from_this());
        // Relaxed on purpose: nothing orders the other thread's fill before the reads here.
        std::atomic<bool> filled{false};
        std::u16string decoded;
        std::thread other([&] {
            decoded = ask(form).GetString();
            filled.store(true, std::memory_order_relaxed);
        });
        uint32 changed = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        bool last = false;
        while (!last) {
            last = filled.load(std::memory_order_relaxed) || std::chrono::steady_clock::now() > deadline;
            if (!empty.IsEmpty() || empty.GetString()[0] != 0)
                ++changed;
            std::this_thread::yield();
        }
        other.join();
        EXPECT_EQ(changed, 0u) << "form " << form;
        EXPECT_EQ(decoded, u"Alpha") << "form " << form;
        EXPECT_EQ(std::u16string(ask(form).GetString()), u"Alpha") << "form " << form << ": kept";
    }
}

} // namespace NodeDataProviderThreads_test
} // namespace
