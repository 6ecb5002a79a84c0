#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include <Engine/SDK/OnlineServicesServiceData.h>
#include <PayloadWriter/ServiceDataWriter.h>
#include <PayloadWriter/ServicesListWriter.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Serialization/StructDecoder.h>

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace OnlineServicesServiceData_test {

using TDecoder = COnlineServicesController::TDecoder;
using TMapData = COnlineServicesController::TService::TMapServiceData;
using TStoreData = COnlineServicesController::TService::TContentStoreServiceData;
using payloadwriter::ContentPreview;
using payloadwriter::ContentStoreMessage;
using payloadwriter::ContentType;
using payloadwriter::MapServiceVersion;

// A services list whose service id has one URL with data, decoded whole: the URL's data, or null
// when the reply was undecodable.
pz::shared_ptr<COnlineServicesController::TService::TData> DecodeData(uint32_t id, const std::string& data)
{
    payloadwriter::ServicesListReply reply;
    payloadwriter::ServicesListService service;
    service.id = id;
    service.urls.push_back({true, "https://u", true, data});
    reply.services.push_back(service);
    const std::string bytes = payloadwriter::WriteServicesList(reply);
    auto target = pz::make_shared<TDecoder>();
    std::unique_ptr<pz::StructDecoder> decoder(pz::StructDecoder::create(target));
    if (!decoder)
        return nullptr;
    pz::BinMem in(const_cast<char*>(bytes.data()), static_cast<unsigned long>(bytes.size()), false);
    if (decoder->decode_all(in) != pz::eDone)
        return nullptr;
    return target->m_services[id].m_urls[0].second;
}

const TMapData* Maps(const pz::shared_ptr<COnlineServicesController::TService::TData>& data)
{
    return dynamic_cast<const TMapData*>(data.get());
}

MapServiceVersion Version(uint32_t version, std::vector<std::pair<int32_t, int64_t>> items, uint32_t windowDays = 0,
                          uint32_t thresholdMB = 0)
{
    MapServiceVersion v;
    v.version = version;
    v.items = std::move(items);
    v.windowDays = windowDays;
    v.thresholdMB = thresholdMB;
    return v;
}

std::string Items(const TMapData::TMap& map)
{
    std::string text;
    for (const auto& item : map.m_items)
        text += (text.empty() ? "" : " ") + std::to_string(item.first) + ":" + std::to_string(item.second);
    return text;
}

std::string Previews(const TStoreData& data)
{
    std::string text;
    for (const auto& type : data.m_previews) {
        text += (text.empty() ? "" : " | ") + std::to_string(type.first) + ":";
        for (const auto& info : type.second)
            text += " " + std::to_string(info.m_nItemId) + "/" + std::to_string(info.m_nVersion) + "/" +
                    std::to_string(info.m_nSize);
    }
    return text;
}

class MapServiceData : public qortest::PlatformTest {};
class ContentStoreData : public qortest::PlatformTest {};

TEST_F(MapServiceData, GoldenVectorBothWays)
{
    const std::string golden("\x03\x08\x08\x1A\x05\x08\x0A\x10\xC8\x01\x04", 11);
    EXPECT_EQ(payloadwriter::WriteMapServiceData({Version(8, {{5, 100}})}), golden);

    MapServiceVersion full = Version(9, {{-2, -3}}, 3, 700);
    full.capability = 13;
    full.publishSeconds = 1700000000;
    const std::string fullBytes("\x03\x08\x09\x10\x0D\x1A\x04\x08\x03\x10\x05\x20\x80\xC4\x9F\xD5\x0C\x28\x03\x30\xBC"
                                "\x05\x04",
                                23);
    EXPECT_EQ(payloadwriter::WriteMapServiceData({full}), fullBytes);

    const auto data = DecodeData(1, golden + fullBytes);
    const TMapData* maps = Maps(data);
    ASSERT_NE(maps, nullptr);
    ASSERT_EQ(maps->m_maps.size(), 2u);
    const TMapData::TMap& first = maps->m_maps[0];
    EXPECT_EQ(first.m_nVersion, 8u);
    EXPECT_EQ(first.m_nRequiredCapability, 0u);
    EXPECT_EQ(Items(first), "5:100");
    EXPECT_EQ(first.m_publishTime.GetTime(), 0);
    const TMapData::TMap& second = maps->m_maps[1];
    EXPECT_EQ(second.m_nVersion, 9u);
    EXPECT_EQ(second.m_nRequiredCapability, 13u);
    EXPECT_EQ(Items(second), "-2:-3");
    EXPECT_EQ(second.m_publishTime.GetTime(), 1700000000LL * 1000000);
    EXPECT_EQ(second.m_nDelayWindow, 3u * 86400000u);
    EXPECT_EQ(second.m_nStorageThresholdMB, 700u);
    EXPECT_EQ(data->m_nState, 1);
}

// Ids after the first add to the one before, 0 takes the id at the same position in the version
// before; sizes add up from the second item on.
TEST_F(MapServiceData, ItemDeltasResolve)
{
    const struct {
        const char* name;
        std::vector<MapServiceVersion> versions;
        std::vector<std::string> items; // per version; empty: the reply fails
    } cases[] = {
        {"ids 5 3 then 0 in a first version", {Version(1, {{5, 1}, {3, 1}, {0, 1}})}, {}},
        {"ids 5 3 4", {Version(1, {{5, 1}, {3, 1}, {4, 1}})}, {"5:1 8:2 12:3"}},
        {"ids 0 0 0 after 5 8 12",
         {Version(1, {{5, 1}, {3, 1}, {4, 1}}), Version(2, {{0, 1}, {0, 1}, {0, 1}})},
         {"5:1 8:2 12:3", "5:1 8:2 12:3"}},
        {"ids 5 3 0 after 5 8 12",
         {Version(1, {{5, 1}, {3, 1}, {4, 1}}), Version(2, {{5, 1}, {3, 1}, {0, 1}})},
         {"5:1 8:2 12:3", "5:1 8:2 12:3"}},
        {"sizes 100 20 -30", {Version(1, {{5, 100}, {1, 20}, {1, -30}})}, {"5:100 6:120 7:90"}},
        {"a first id is taken as it stands", {Version(1, {{-7, 0}})}, {"-7:0"}},
        // The version before has no fourth id to take.
        {"id 0 past the end of the version before",
         {Version(1, {{5, 1}, {3, 1}}), Version(2, {{0, 1}, {0, 1}, {0, 1}})},
         {}},
        {"a version without items", {Version(1, {{5, 1}}), Version(2, {})}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto data = DecodeData(1, payloadwriter::WriteMapServiceData(c.versions));
        const TMapData* maps = Maps(data);
        if (c.items.empty()) {
            EXPECT_EQ(maps, nullptr);
            continue;
        }
        ASSERT_NE(maps, nullptr);
        ASSERT_EQ(maps->m_maps.size(), c.items.size());
        for (size_t i = 0; i < c.items.size(); ++i)
            EXPECT_EQ(Items(maps->m_maps[i]), c.items[i]) << i;
    }
}

TEST_F(MapServiceData, DelayWindowInMilliseconds)
{
    const struct {
        const char* name;
        std::vector<MapServiceVersion> versions;
        uint32_t windowMs;
        uint32_t thresholdMB;
    } cases[] = {
        {"2 days", {Version(1, {{1, 0}}, 2)}, 172800000u, 0},
        {"0 after (2 days, 500 MB) takes both", {Version(1, {{1, 0}}, 2, 500), Version(2, {{1, 0}})}, 172800000u, 500},
        {"0 in a first version", {Version(1, {{1, 0}}, 0, 9)}, 0, 9},
        {"49 days fit", {Version(1, {{1, 0}}, 49)}, 4233600000u, 0},
        // 4,320,000,000 ms would wrap to 25,032,704 in 32 bits: the longest window there is.
        {"50 days saturate", {Version(1, {{1, 0}}, 50)}, 4294967295u, 0},
        {"the largest count saturates", {Version(1, {{1, 0}}, 0xFFFFFFFFu)}, 4294967295u, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto data = DecodeData(1, payloadwriter::WriteMapServiceData(c.versions));
        const TMapData* maps = Maps(data);
        ASSERT_NE(maps, nullptr);
        EXPECT_EQ(maps->m_maps.back().m_nDelayWindow, c.windowMs);
        EXPECT_EQ(maps->m_maps.back().m_nStorageThresholdMB, c.thresholdMB);
    }
}

TEST_F(MapServiceData, BadBytesFailTheReplyAndAreLogged)
{
    const std::string good = payloadwriter::WriteMapServiceData({Version(1, {{1, 0}})});
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"a version without items", payloadwriter::WriteMapServiceData({Version(1, {})})},
        {"cut inside its message", good.substr(0, good.size() - 1)},
        {"no start group key", good.substr(1)},
        {"an item of the wrong wire type", std::string("\x03\x18\x01\x04", 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(DecodeData(1, c.bytes), nullptr);
        const auto lines = log.Matching(
            "<Engine><COnlineServicesController::TDecoder::endUrl> Failed decoding map service specific data");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, pz::Log::eError);
    }
}

TEST_F(ContentStoreData, GoldenVectorBothWays)
{
    const std::string golden("\x03\x08\x02\x12\x07\x08\x07\x10\x03\x18\xF4\x03\x04", 13);
    EXPECT_EQ(payloadwriter::WriteContentStoreData({{{ContentType(2), ContentPreview(7, 3, 500)}}}), golden);
    const auto held = DecodeData(4, golden);
    const auto* data = dynamic_cast<const TStoreData*>(held.get());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(Previews(*data), "2: 7/3/500");
}

TEST_F(ContentStoreData, ItemsJoinTheCurrentType)
{
    const struct {
        const char* name;
        std::vector<ContentStoreMessage> messages;
        const char* previews; // null: the reply fails
    } cases[] = {
        {"two types in one message",
         {{{ContentType(5), ContentPreview(1, 2, 3), ContentType(2), ContentPreview(4, 5, 6), ContentPreview(7, 8, 9)}}},
         "2: 4/5/6 7/8/9 | 5: 1/2/3"},
        {"a type again in a later message appends",
         {{{ContentType(2), ContentPreview(1, 1, 1)}}, {{ContentType(2), ContentPreview(2, 2, 2)}}},
         "2: 1/1/1 2/2/2"},
        {"a type alone makes no list", {{{ContentType(3)}}}, ""},
        {"an item before any type", {{{ContentPreview(1, 1, 1), ContentType(2)}}}, nullptr},
        {"a type does not outlive its message",
         {{{ContentType(2), ContentPreview(1, 1, 1)}}, {{ContentPreview(2, 2, 2)}}},
         nullptr},
        {"type 0 is no type", {{{ContentType(0), ContentPreview(1, 1, 1)}}}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qortest::ScopedCaptureLog log;
        const auto data = DecodeData(4, payloadwriter::WriteContentStoreData(c.messages));
        if (!c.previews) {
            EXPECT_EQ(data, nullptr);
            const auto lines = log.Matching(
                "<Engine><COnlineServicesController::TDecoder::endUrl> Failed decoding content store service specific data");
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].level, pz::Log::eError);
            continue;
        }
        const auto* previews = dynamic_cast<const TStoreData*>(data.get());
        ASSERT_NE(previews, nullptr);
        EXPECT_EQ(Previews(*previews), c.previews);
    }
}

class CredentialsServiceData : public qortest::PlatformTest {};

// Credentials data that does not decode (here a record of the wrong wire type) fails the reply.
TEST_F(CredentialsServiceData, BadBytesFailTheReplyAndAreLogged)
{
    qortest::ScopedCaptureLog log;
    EXPECT_EQ(DecodeData(22, std::string("\x03\x08\x07\x04", 4)), nullptr);
    const auto lines =
        log.Matching("<Engine><COnlineServicesController::TDecoder::endUrl> Failed decoding credentials service specific data");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, pz::Log::eError);
}

} // namespace OnlineServicesServiceData_test
} // namespace
