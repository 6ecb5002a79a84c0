#include "support/Eventually.h"
#include "support/OnlineServicesFixture.h"
#include "support/OnlineServicesProbe.h"
#include <API/String.h>
#include <Engine/ApiImpl/OffboardDataTransferStatistics.h>
#include <Engine/SDK/OnlineServicesController.h>

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {
namespace OnlineServicesRestrictions_test {

using Journal = qortest::OnlineJournal;
using C = COnlineServicesController;
using qor::INetworkListener;

constexpr INetworkListener::ENetworkType kWiFi = INetworkListener::ENT_WiFi;
constexpr INetworkListener::ENetworkType kMobile = INetworkListener::ENT_Mobile;

pz::TServicesIDs Id(int id) { return static_cast<pz::TServicesIDs>(id); }

class ServiceRestrictions : public qortest::OnlineServicesFixture {
protected:
    // Both rows of one service as "wifi/mobile" in hex.
    std::string Words(int id) const
    {
        char text[32];
        std::snprintf(text, sizeof text, "%x/%x", m_pOnline->GetServiceRestrictions(Id(id), kWiFi),
                      m_pOnline->GetServiceRestrictions(Id(id), kMobile));
        return text;
    }
    // Connected on the network type with every word cleared and the journal empty.
    void AllClear(INetworkListener::ENetworkType type = kWiFi)
    {
        m_pOnline->SetAllowConnection(true);
        const INetworkListener::ProxyDetails none(0, qor::String(""), 0);
        if (m_pOnline->GetNetworkType() != type)
            m_pOnline->onConnectFinished(0, type, none, none);
        for (int id = 0; id < 32; ++id)
            for (auto type : {kWiFi, kMobile})
                m_pOnline->SetServiceRestriction(Id(id), type, 0xFFFFFFFFu, false);
        m_Settings.m_Journal.clear();
    }
};

TEST_F(ServiceRestrictions, ConstructionLossAndTokenSetTheTable)
{
    for (int id = 0; id < 32; ++id)
        EXPECT_EQ(Words(id), (id == 1 || id == 5 || id == 7) ? "3/3" : "1/1") << id;
    AllClear();
    for (int id = 0; id < 32; ++id)
        m_pOnline->SetServiceRestriction(Id(id), C::kBusy, true);
    m_Settings.m_Journal.clear();
    // The token clears the busy bit everywhere, telling each service once.
    const qor::String token("app");
    m_pOnline->SetApiToken(token.getConst());
    EXPECT_EQ(m_Settings.m_Journal.size(), 32u);
    for (int id = 0; id < 32; ++id)
        EXPECT_EQ(Words(id), "0/0") << id;
    m_Settings.m_Journal.clear();
    m_pOnline->onNetworkFailed(-23);
    for (int id = 0; id < 32; ++id)
        EXPECT_EQ(Words(id), (id == 1 || id == 5 || id == 7) ? "3/3" : "1/1") << id;
    ASSERT_EQ(m_Settings.m_Journal.size(), 32u) << "each service once";
    EXPECT_EQ(m_Settings.m_Journal.front(), "0:0");
    EXPECT_EQ(m_Settings.m_Journal.back(), "31:0");
}

// The answer is whether availability on the current network changed; only then the notice.
TEST_F(ServiceRestrictions, SetterAnswersAChangeOfAvailabilityOnly)
{
    AllClear();
    const struct {
        const char* what;
        int row; // -1: both
        uint32 bits;
        bool set;
        bool changed;
        const char* words;
    } steps[] = {
        {"set", -1, 0x8, true, true, "8/8"},
        {"set again", -1, 0x8, true, false, "8/8"},
        {"another bit", -1, 0x10, true, false, "18/18"},
        {"one of two cleared", -1, 0x8, false, false, "10/10"},
        {"the other row only", 1, 0x10, false, false, "10/0"},
        {"the current row", 0, 0x10, false, true, "0/0"},
        {"the other row set", 1, 0x4, true, false, "0/4"},
    };
    Journal expected;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        const bool changed = s.row < 0 ? m_pOnline->SetServiceRestriction(pz::eRouting, s.bits, s.set)
                                       : m_pOnline->SetServiceRestriction(pz::eRouting, s.row ? kMobile : kWiFi,
                                                                          s.bits, s.set);
        EXPECT_EQ(changed, s.changed);
        EXPECT_EQ(Words(7), s.words);
        if (s.changed)
            expected.push_back(std::string("7:") + (Words(7).compare(0, 1, "0") == 0 ? "1" : "0"));
        EXPECT_EQ(m_Settings.m_Journal, expected);
    }
}

TEST_F(ServiceRestrictions, DiskSpaceTouchesItsServicesInOrder)
{
    AllClear();
    m_pOnline->SetDiskSpaceServiceRestriction(true);
    EXPECT_EQ(m_Settings.m_Journal, (Journal{"1:0", "2:0", "11:0", "5:0", "15:0"}));
    for (int id : {1, 2, 5, 11, 15})
        EXPECT_EQ(Words(id), "8/8") << id;
    EXPECT_EQ(Words(7), "0/0");
    m_Settings.m_Journal.clear();
    m_pOnline->SetDiskSpaceServiceRestriction(false);
    EXPECT_EQ(m_Settings.m_Journal, (Journal{"1:1", "2:1", "11:1", "5:1", "15:1"}));
}

// The listener hears on the thread that made the change, with the table's lock free: a listener
// that asks the controller again from another thread must not wait for it.
TEST_F(ServiceRestrictions, NoticesComeOnTheCallersThreadOutsideTheLock)
{
    AllClear();
    std::vector<std::pair<std::thread::id, bool>> heard;
    m_Settings.m_OnChange = [&] {
        heard.emplace_back(std::this_thread::get_id(),
                           qortest::TakenElsewhere(COnlineServicesControllerProbe::RestrictionsLock(*m_pOnline)));
    };
    std::thread::id caller;
    std::thread([&] {
        caller = std::this_thread::get_id();
        EXPECT_TRUE(m_pOnline->SetServiceRestriction(pz::eRouting, 0x8, true));
    }).join();
    EXPECT_TRUE(m_pOnline->SetServiceRestriction(pz::eRouting, 0x8, false));
    m_Settings.m_OnChange = nullptr;
    using Heard = std::vector<std::pair<std::thread::id, bool>>;
    EXPECT_EQ(heard, (Heard{{caller, true}, {std::this_thread::get_id(), true}}));
    EXPECT_EQ(m_Settings.m_Journal, (Journal{"7:0", "7:1"}));
}

TEST_F(ServiceRestrictions, IsOnlineReportsTheFirstReason)
{
    AllClear();
    const struct {
        uint32 word;
        bool online;
        int reason; // 99: left as it was
    } cases[] = {
        {0x0, true, 99},      {0x1F, false, -25}, {0x1E, false, -39}, {0xA, false, -39}, {0x1C, false, -2},
        {0x18, false, -9},    {0x10, false, -38}, {0x10000, false, 99}, {0x20010, false, -38},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        m_pOnline->SetServiceRestriction(pz::eTraffic, 0xFFFFFFFFu, false);
        m_pOnline->SetServiceRestriction(pz::eTraffic, c.word, true);
        int reason = 99;
        EXPECT_EQ(m_pOnline->IsOnline(pz::eTraffic, &reason), c.online);
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(m_pOnline->IsOnline(pz::eTraffic, nullptr), c.online);
    }
}

// Ids of 32 and above are outside the table: setters change nothing, getters answer 0.
TEST_F(ServiceRestrictions, IdsOutsideTheTableChangeNothing)
{
    AllClear();
    for (int id : {32, 34, 38, 255}) {
        EXPECT_FALSE(m_pOnline->SetServiceRestriction(Id(id), C::kBusy, true)) << id;
        EXPECT_FALSE(m_pOnline->SetServiceRestriction(Id(id), kMobile, C::kBusy, true)) << id;
        EXPECT_EQ(m_pOnline->GetServiceRestrictions(Id(id)), 0u) << id;
        EXPECT_TRUE(m_pOnline->IsOnline(Id(id), nullptr)) << id;
    }
    // Words past the end of a row would be the next row's (or the members after the table).
    for (int id = 0; id < 32; ++id)
        EXPECT_EQ(Words(id), "0/0") << id;
    EXPECT_TRUE(m_Settings.m_Journal.empty());
}

// The groups of the public API over one table: which service each reads, restricts and counts.
TEST_F(ServiceRestrictions, GroupsReadRestrictAndCountTheirServices)
{
    const struct {
        int group;
        int first;
        std::vector<int> restricted;
        std::vector<uint32> counted;
    } groups[] = {
        {0, 1, {1, 11, 6, 7}, {1, 6, 7, 11}},
        {1, 5, {5}, {5}},
        {2, 2, {2}, {2, 38}},
        {3, 8, {8}, {8}},
    };
    for (const auto& g : groups) {
        SCOPED_TRACE(g.group);
        AllClear(g.group % 2 ? kWiFi : kMobile);
        const bool mobile = m_pOnline->GetNetworkType() == kMobile;
        const auto group = static_cast<qor::EServiceGroupType>(g.group);
        EXPECT_TRUE(m_pOnline->GetAllowOffboardServiceOnExtraChargedNetwork(group, nullptr));
        m_pOnline->SetAllowOffboardServiceOnExtraChargedNetwork(group, false);
        Journal expected;
        for (int id : g.restricted)
            expected.push_back(std::to_string(id) + ":0");
        // On Wi-Fi the mobile row changes no availability.
        EXPECT_EQ(m_Settings.m_Journal, mobile ? expected : Journal());
        for (int id = 0; id < 32; ++id) {
            const bool restricted = std::find(g.restricted.begin(), g.restricted.end(), id) != g.restricted.end();
            EXPECT_EQ(Words(id), restricted ? "0/4" : "0/0") << id;
        }
        qor::ITransferStatistics* statistics = nullptr;
        EXPECT_FALSE(m_pOnline->GetAllowOffboardServiceOnExtraChargedNetwork(group, &statistics));
        auto* counted = static_cast<qorImpl::TOffboardServicesGroupDataTransferStatistics*>(statistics);
        ASSERT_NE(counted, nullptr);
        std::vector<uint32> ids;
        for (uint32 i = 0; i < counted->GetServiceCount(); ++i)
            ids.push_back(counted->GetService(i));
        EXPECT_EQ(ids, g.counted);
        qor::ITransferStatistics* again = nullptr;
        m_pOnline->GetAllowOffboardServiceOnExtraChargedNetwork(group, &again);
        EXPECT_EQ(again, statistics) << "made once, kept";
        // The flags of the group's own service, from the current network's row.
        EXPECT_EQ(m_pOnline->GetOnlineServiceRestriction(group), mobile ? 0x2 : 0);
        m_pOnline->SetAllowOffboardServiceOnExtraChargedNetwork(group, true);
        EXPECT_TRUE(m_pOnline->GetAllowOffboardServiceOnExtraChargedNetwork(group, nullptr));
    }
}

TEST_F(ServiceRestrictions, PublicFlagsOfEachBit)
{
    AllClear();
    const struct {
        uint32 bits;
        int flags;
    } cases[] = {{0x1, 0x1}, {0x4, 0x2}, {0x10, 0x4}, {0x2, 0x8}, {0x20, 0x10}, {0x8, 0}, {0x10000, 0}, {0x3F, 0x1F}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        m_pOnline->SetServiceRestriction(pz::eContentDownload, 0xFFFFFFFFu, false);
        m_pOnline->SetServiceRestriction(pz::eContentDownload, c.bits, true);
        EXPECT_EQ(m_pOnline->GetOnlineServiceRestriction(qor::EContentService), c.flags);
    }
}

TEST_F(ServiceRestrictions, GroupsOutsideThePublicOnesAndTopics)
{
    AllClear();
    for (int group : {4, 5, 255, -1}) {
        const auto g = static_cast<qor::EServiceGroupType>(group);
        m_pOnline->SetAllowOffboardServiceOnExtraChargedNetwork(g, false);
        qor::ITransferStatistics* statistics = reinterpret_cast<qor::ITransferStatistics*>(1);
        EXPECT_FALSE(m_pOnline->GetAllowOffboardServiceOnExtraChargedNetwork(g, &statistics)) << group;
        EXPECT_EQ(statistics, nullptr) << group;
        EXPECT_EQ(m_pOnline->GetOnlineServiceRestriction(g), 0) << group;
    }
    for (int id = 0; id < 32; ++id)
        EXPECT_EQ(Words(id), "0/0") << id;
    EXPECT_EQ(m_pOnline->GetTopicNotificationsServiceRestriction(), 16);
    m_pOnline->onNetworkFailed(-23);
    EXPECT_EQ(m_pOnline->GetTopicNotificationsServiceRestriction(), 16);
}

} // namespace OnlineServicesRestrictions_test
} // namespace
