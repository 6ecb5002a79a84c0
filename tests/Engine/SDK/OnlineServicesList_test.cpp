#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include <Engine/SDK/OnlineServicesController.h>
#include <PayloadWriter/ServicesListWriter.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Serialization/StructDecoder.h>

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace OnlineServicesList_test {

using TDecoder = COnlineServicesController::TDecoder;
using TService = COnlineServicesController::TService;
using payloadwriter::ServicesListReply;
using payloadwriter::ServicesListService;
using payloadwriter::ServicesListUrlRecord;

// Map version 8 with one item: the least map-service data that decodes.
const std::string kMapData("\x03\x08\x08\x1A\x05\x08\x0A\x10\xC8\x01\x04", 11);

ServicesListUrlRecord Url(const std::string& url) { return {true, url, false, std::string()}; }
ServicesListUrlRecord UrlWithData(const std::string& url, const std::string& data) { return {true, url, true, data}; }
ServicesListService Service(uint32_t id, std::vector<ServicesListUrlRecord> urls)
{
    ServicesListService service;
    service.id = id;
    service.urls = std::move(urls);
    return service;
}

// Decodes bytes on decoder in pieces of at most piece bytes (0: whole); the last status.
int DecodePieces(pz::StructDecoder& decoder, const std::string& bytes, size_t piece)
{
    if (piece == 0)
        piece = bytes.size();
    int status = pz::eNeedMore;
    for (size_t at = 0; at < bytes.size(); at += piece) {
        const size_t n = std::min(piece, bytes.size() - at);
        pz::BinMem in(const_cast<char*>(bytes.data() + at), static_cast<unsigned long>(n), false);
        status = decoder.decode_all(in);
        if (status == pz::eFailed)
            break;
    }
    return status;
}

struct Decoded {
    int status = pz::eFailed;
    pz::shared_ptr<TDecoder> target;
};

// relay: the relay base of relay form; null for URLs as they come.
Decoded Decode(const std::string& bytes, size_t piece = 0, const char* relay = nullptr)
{
    Decoded out;
    out.target = pz::make_shared<TDecoder>();
    out.target->m_bUseRelayUrls = relay != nullptr;
    out.target->m_strRelayBase = relay ? relay : "";
    std::unique_ptr<pz::StructDecoder> decoder(pz::StructDecoder::create(out.target));
    if (decoder)
        out.status = DecodePieces(*decoder, bytes, piece);
    return out;
}

// The table as text: "id: url[data n], ..." with the data objects numbered by first appearance,
// so that shared data shows as one number.
std::string Render(const TDecoder& target)
{
    std::vector<const TService::TData*> seen;
    std::string text = "token=" + std::string(target.m_strToken.GetString());
    for (const auto& service : target.m_services) {
        text += " " + std::to_string(service.first) + ":";
        for (const TService::TUrl& url : service.second.m_urls) {
            text += " " + std::string(url.first ? url.first->GetString() : "<null>");
            if (!url.second)
                continue;
            size_t k = 0;
            while (k < seen.size() && seen[k] != url.second.get())
                ++k;
            if (k == seen.size())
                seen.push_back(url.second.get());
            text += "[" + std::to_string(k) + "]";
        }
    }
    return text;
}

class ServicesListDecoding : public qortest::PlatformTest {};
class ServicesListUrlChoice : public qortest::PlatformTest {};

TEST_F(ServicesListDecoding, GoldenVectorBothWays)
{
    const std::string golden("\x03\x0A\x03\x0A\x01\x54\x12\x07\x08\x07\x12\x03\x0A\x01\x68\x04", 16);
    ServicesListReply reply;
    reply.hasToken = true;
    reply.token = "T";
    reply.services.push_back(Service(7, {Url("h")}));
    EXPECT_EQ(payloadwriter::WriteServicesList(reply), golden);

    const Decoded decoded = Decode(golden);
    ASSERT_EQ(decoded.status, pz::eDone);
    EXPECT_EQ(Render(*decoded.target), "token=T 7: h");

    // The service-specific data of a URL record: field 2 inside it (map version 8 with one item).
    const std::string withData("\x03\x12\x14\x08\x01\x12\x10\x0A\x01\x6D\x12\x0B"
                               "\x03\x08\x08\x1A\x05\x08\x0A\x10\xC8\x01\x04\x04",
                               24);
    ServicesListReply mapService;
    mapService.services.push_back(Service(1, {UrlWithData("m", kMapData)}));
    EXPECT_EQ(payloadwriter::WriteServicesList(mapService), withData);

    const Decoded data = Decode(withData);
    ASSERT_EQ(data.status, pz::eDone);
    EXPECT_EQ(Render(*data.target), "token= 1: m[0]");
    const auto it = data.target->m_services.find(1);
    ASSERT_NE(it, data.target->m_services.end());
    ASSERT_EQ(it->second.m_urls.size(), 1u);
    ASSERT_TRUE(it->second.m_urls[0].second);
    EXPECT_EQ(it->second.m_urls[0].second->m_nState, 1);
}

// A reply with all that the decoder keeps apart: shared map-service data, data on services that
// keep it, dropped bytes, two records of one id and unknown fields at every level.
std::string RichReply()
{
    ServicesListReply reply;
    reply.hasToken = true;
    reply.token = "tok";
    reply.services.push_back(
        Service(1, {UrlWithData("https://m1", kMapData), Url("https://m2"), Url("https://m3")}));
    reply.services.push_back(Service(7, {Url("https://r1")}));
    reply.services.push_back(Service(5, {UrlWithData("https://t1", "\x03\x08\x01\x04")}));
    reply.services.push_back(Service(4, {UrlWithData("https://c1", "\x03\x04"), Url("https://c2")}));
    reply.services.push_back(Service(22, {Url("https://x1")}));
    ServicesListService again = Service(7, {Url("https://r2")});
    again.extra = std::string("\x18\x05\x2A\x02zz", 6); // field 3 varint, field 5 bytes
    reply.services.push_back(again);
    std::string bytes = payloadwriter::WriteServicesList(reply);
    // An unknown top-level field before the end key.
    bytes.insert(bytes.size() - 1, std::string("\x48\x01", 2));
    return bytes;
}

const char* const kRichTable = "token=tok 1: https://m1[0] https://m2[0] https://m3[0] 4: https://c1[1] https://c2 "
                               "5: https://t1 7: https://r1 https://r2 22: https://x1";

TEST_F(ServicesListDecoding, WholeAndSplitAnywhereAlike)
{
    const std::string bytes = RichReply();
    const Decoded whole = Decode(bytes);
    ASSERT_EQ(whole.status, pz::eDone);
    EXPECT_EQ(Render(*whole.target), kRichTable);
    const TService& maps = whole.target->m_services.find(1)->second;
    EXPECT_EQ(maps.m_urls[0].second.get(), maps.m_urls[2].second.get());
    EXPECT_EQ(maps.m_urls[0].second->m_nState, 1);
    EXPECT_EQ(maps.m_nChosenUrl.load(), -1);

    const Decoded bytewise = Decode(bytes, 1);
    ASSERT_EQ(bytewise.status, pz::eDone);
    EXPECT_EQ(Render(*bytewise.target), kRichTable);

    // Two pieces, split at every position.
    for (size_t split = 1; split < bytes.size(); ++split) {
        auto target = pz::make_shared<TDecoder>();
        std::unique_ptr<pz::StructDecoder> decoder(pz::StructDecoder::create(target));
        ASSERT_TRUE(decoder);
        EXPECT_EQ(DecodePieces(*decoder, bytes.substr(0, split), 0), pz::eNeedMore) << split;
        EXPECT_EQ(DecodePieces(*decoder, bytes.substr(split), 0), pz::eDone) << split;
        EXPECT_EQ(Render(*target), kRichTable) << split;
    }
}

TEST_F(ServicesListDecoding, BeginEmptiesTableAndToken)
{
    auto target = pz::make_shared<TDecoder>();
    std::unique_ptr<pz::StructDecoder> decoder(pz::StructDecoder::create(target));
    ASSERT_TRUE(decoder);
    ASSERT_EQ(DecodePieces(*decoder, RichReply(), 0), pz::eDone);
    ServicesListReply second;
    second.services.push_back(Service(6, {Url("s")}));
    ASSERT_EQ(DecodePieces(*decoder, payloadwriter::WriteServicesList(second), 0), pz::eDone);
    EXPECT_EQ(Render(*target), "token= 6: s");
    // No service record at all: an empty table.
    ASSERT_EQ(DecodePieces(*decoder, payloadwriter::WriteServicesList(ServicesListReply()), 0), pz::eDone);
    EXPECT_EQ(Render(*target), "token=");
}

TEST_F(ServicesListDecoding, UndecodableReplies)
{
    ServicesListService noUrlField = Service(7, {Url("")});
    noUrlField.urls[0].hasUrl = false;
    ServicesListService noId = Service(7, {Url("u")});
    noId.hasId = false;
    struct Case {
        const char* name;
        std::vector<ServicesListService> services;
    } cases[] = {
        {"URL record without its URL field", {noUrlField}},
        {"empty URL", {Service(7, {Url("")})}},
        {"service id 0", {Service(0, {Url("u")})}},
        {"service id left out", {noId}},
        {"service record without URL", {Service(7, {})}},
        {"first map-service URL without data", {Service(1, {Url("u"), UrlWithData("v", kMapData)})}},
        {"bad record after good ones", {Service(7, {Url("u")}), Service(8, {Url("")})}},
    };
    for (const Case& c : cases) {
        ServicesListReply reply;
        reply.services = c.services;
        const std::string bytes = payloadwriter::WriteServicesList(reply);
        EXPECT_EQ(Decode(bytes).status, pz::eFailed) << c.name;
        EXPECT_EQ(Decode(bytes, 1).status, pz::eFailed) << c.name;
    }
}

TEST_F(ServicesListDecoding, RelayFormKeepsHostAndPort)
{
    ServicesListReply reply;
    reply.services.push_back(Service(7, {Url("https://h:8443/p/q"), Url("http://plain")}));
    const std::string bytes = payloadwriter::WriteServicesList(reply);
    const Decoded relayed = Decode(bytes, 0, "https://relay.test/fwd/");
    const Decoded direct = Decode(bytes);
    ASSERT_EQ(relayed.status, pz::eDone);
    EXPECT_EQ(Render(*relayed.target), "token= 7: https://relay.test/fwd/h:8443 https://relay.test/fwd/plain");
    EXPECT_EQ(Render(*direct.target), "token= 7: https://h:8443/p/q http://plain");
}

TEST_F(ServicesListDecoding, LogsEveryUrlAtVerboseLevel)
{
    qortest::ScopedCaptureLog log(0);
    ServicesListReply reply;
    reply.services.push_back(Service(7, {Url("https://a"), Url("https://b")}));
    ASSERT_EQ(Decode(payloadwriter::WriteServicesList(reply)).status, pz::eDone);
    const auto lines = log.Matching("HTTP Service");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, pz::Log::eVerbose);
    EXPECT_NE(lines[0].text.find("<Engine><COnlineServicesController::TDecoder::endUrl> HTTP Service 7: https://a"),
              std::string::npos);
    EXPECT_NE(lines[1].text.find("HTTP Service 7: https://b"), std::string::npos);
}

TEST_F(ServicesListUrlChoice, ChosenUrlIsFixedOnFirstUse)
{
    TService none;
    EXPECT_FALSE(none.randUrlRef().first);

    TService one;
    one.m_urls.push_back(TService::TUrl(pz::make_shared<pz::StringA>("a"), nullptr));
    EXPECT_STREQ(one.randUrlRef().first->GetString(), "a");
    EXPECT_EQ(one.m_nChosenUrl.load(), 0);

    TService three = one;
    three.m_urls.push_back(TService::TUrl(pz::make_shared<pz::StringA>("b"), nullptr));
    three.m_urls.push_back(TService::TUrl(pz::make_shared<pz::StringA>("c"), nullptr));
    three.m_nChosenUrl.store(-1);
    const std::string first = three.randUrlRef().first->GetString();
    const int32 chosen = three.m_nChosenUrl.load();
    ASSERT_GE(chosen, 0);
    ASSERT_LT(chosen, 3);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(three.randUrlRef().first->GetString(), first);
    // A copy shares the entries and keeps the choice.
    TService copy = three;
    EXPECT_EQ(copy.m_nChosenUrl.load(), chosen);
    EXPECT_EQ(copy.m_urls[0].first.get(), three.m_urls[0].first.get());
}

} // namespace OnlineServicesList_test
} // namespace
