#include "support/CaptureLog.h"
#include "support/FakeSdkFixture.h"
#include "support/SDKHttpRecorders.h"
#include "support/SearchReplyWriter.h"
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/SDK/NodeDetailsReader.h>
#include <Engine/SDK/SDKHttp.h>
#include <Platform/IO/MemStream.h>

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
namespace NodeDetailsRequest_test {

using Observer = CSDKHttpEngine::TOperationObserver;
using qortest::SDKBytes;

// The pieces of a reply as the chunks of a transfer: its start key, one field each (a record
// named so at (1, 2), a hint, an error), its end key.
const std::string kStart("\x03");
const std::string kFinish("\x04");

std::string Inner(const std::string& reply) { return reply.substr(1, reply.size() - 2); }

std::string Record(const std::string& name)
{
    return Inner(qortest::SearchReplyWriter()
                     .Item([&](pz::StructEncoder& e) {
                         e.encode(1, 1);
                         e.encode(2, 2);
                         qortest::SearchReplyWriter::Text(e, 4, name);
                     })
                     .Bytes());
}

std::string Hint(uint32_t hint) { return Inner(qortest::SearchReplyWriter().Hint(hint).Bytes()); }
std::string Error(uint32_t error) { return Inner(qortest::SearchReplyWriter().Error(error).Bytes()); }

// Landmarks filled from a reply hold icons and texts that go back to the SDK when released.
class NodeDetails : public qortest::FakeSdkTest {};

std::string Utf8(const pz::StringW& text) { return pz::StringA(text).GetString(); }

bool Feed(CNodeDetailsReader& reader, const std::string& chunk)
{
    return reader.Load(reinterpret_cast<const unsigned char*>(chunk.data()), static_cast<unsigned>(chunk.size()));
}

int32 Feed(http::NodeDetailsListener& listener, const std::string& chunk)
{
    return listener.HttpDataReceived(reinterpret_cast<const signed char*>(chunk.data()),
                                     static_cast<uint32>(chunk.size()));
}

TEST_F(NodeDetails, BodyGoldenBytes)
{
    // valueB 0xFFFF: field 17 is twice it, beyond 16 bits.
    const pz::shared_ptr<pz::BinMem> out = pz::make_shared<pz::BinMem>(0);
    ASSERT_TRUE(http::EncodeNodeDetails(7, pz::Vec2<int>(1, -2), 0xAB, 0x102, 0xFFFF, 300, 5, pz::TLanguageCode(),
                                        pz::TLanguageCode(), out));
    EXPECT_EQ(SDKBytes(*out), std::string("\x03\x10\x07\x18\x08\x20\x01\x28\xFE\xFF\xFF\xFF\x0F"
                                          "\x60\xAB\x01\x68\x82\x02\x70\xFF\xFF\x03\x78\xAC\x02"
                                          "\x80\x01\x05\x88\x01\xFE\xFF\x07\x04",
                                          35));
    // Languages go as texts in 20 and 21, each only when not empty, 20 first.
    const pz::TLanguageCode fr = pz::TLanguageCode::FromISO("fr-FR");
    const pz::TLanguageCode de = pz::TLanguageCode::FromISO("de-DE");
    const struct {
        pz::TLanguageCode interfaceLanguage, mapLanguage;
        std::string tail;
    } cases[] = {
        {fr, pz::TLanguageCode(), "\xA2\x01\x0E" "fra-FRA-Latn-0"},
        {pz::TLanguageCode(), fr, "\xAA\x01\x0E" "fra-FRA-Latn-0"},
        {fr, de, "\xA2\x01\x0E" "fra-FRA-Latn-0" "\xAA\x01\x0E" "deu-DEU-Latn-0"},
    };
    for (const auto& c : cases) {
        const pz::shared_ptr<pz::BinMem> body = pz::make_shared<pz::BinMem>(0);
        ASSERT_TRUE(http::EncodeNodeDetails(7, pz::Vec2<int>(1, -2), 0xAB, 0x102, 0xFFFF, 300, 5, c.interfaceLanguage,
                                            c.mapLanguage, body));
        const std::string bytes = SDKBytes(*body);
        EXPECT_EQ(bytes, std::string(SDKBytes(*out)).substr(0, 34) + c.tail + "\x04");
    }
}

TEST_F(NodeDetails, RequestWithoutSearchUrlIsNotSent)
{
    const pz::shared_ptr<int32> result = pz::make_shared<int32>(99);
    EXPECT_FALSE(CSDKHttpEngine::RequestNodeDetails(7, pz::Vec2<int>(1, 2), 1, 2, 3, 4, 5, pz::TLanguageCode(),
                                                    pz::TLanguageCode(), pz::make_shared<qorImpl::CLandmark>(), 1,
                                                    nullptr, Observer(nullptr, nullptr, result)));
    EXPECT_EQ(*result, 99); // no completion will come
}

TEST_F(NodeDetails, ReaderStateAndRecords)
{
    CNodeDetailsReader reader;
    EXPECT_EQ(reader.GetError(), 0);
    EXPECT_EQ(reader.GetHint(), 4096u);
    TLocationData out;
    EXPECT_FALSE(reader.GetRequestedNodeDetails(&out));
    EXPECT_FALSE(reader.GetRequestedNodeDetails(nullptr));

    ASSERT_TRUE(Feed(reader, kStart + Record("first")) && Feed(reader, Record("second")) && Feed(reader, Hint(5)) &&
                Feed(reader, kFinish));
    EXPECT_EQ(reader.GetHint(), 5u);
    EXPECT_FALSE(reader.GetRequestedNodeDetails(nullptr));
    out.m_Name = pz::StringW(u"stale");
    ASSERT_TRUE(reader.GetRequestedNodeDetails(&out));
    EXPECT_EQ(Utf8(out.m_Name), "first");
    EXPECT_EQ(out.m_Pos, pz::Vec2<int>(1, 2));
    EXPECT_TRUE(reader.Load(nullptr, 0));

    // The next reply starts afresh: earlier records, error and hint are gone.
    ASSERT_TRUE(Feed(reader, kStart + Error(7)));
    EXPECT_EQ(reader.GetHint(), 4096u);
    EXPECT_EQ(reader.GetError(), 7);
    EXPECT_FALSE(reader.GetRequestedNodeDetails(&out));
    reader.Reset(true);
    EXPECT_EQ(reader.GetError(), 0);
    EXPECT_FALSE(reader.GetRequestedNodeDetails(&out));
}

TEST_F(NodeDetails, ResetKeepingTheDecoderKeepsItsTargets)
{
    // The kept decoder goes on writing where it was made to: the next records must land in what
    // the reader hands out, the earlier ones gone.
    CNodeDetailsReader reader;
    ASSERT_TRUE(Feed(reader, kStart + Record("a")) && Feed(reader, Hint(5)));
    reader.Reset(false);
    EXPECT_EQ(reader.GetHint(), 4096u);
    ASSERT_TRUE(Feed(reader, Record("b")) && Feed(reader, kFinish));
    EXPECT_TRUE(reader.Load(nullptr, 0));
    TLocationData out;
    ASSERT_TRUE(reader.GetRequestedNodeDetails(&out));
    EXPECT_EQ(Utf8(out.m_Name), "b");
}

TEST_F(NodeDetails, DecoderFailuresAreLogged)
{
    const std::string decoding = "<Search><CNodeDetailsReader::Load> Error decoding node details !!!";
    qortest::ScopedCaptureLog log;
    CNodeDetailsReader reader;
    EXPECT_FALSE(Feed(reader, "!")) << "a reply not opened by its start key";
    EXPECT_FALSE(Feed(reader, kStart + Record("x"))) << "nor is any later chunk of that reply";
    EXPECT_EQ(log.Matching(decoding).size(), 2u);
    EXPECT_TRUE(reader.Load(nullptr, 0));
    EXPECT_EQ(log.Matching(decoding).size(), 3u);
    // The end of a reply whose decoder did not finish is logged too, and still true.
    log.Clear();
    ASSERT_TRUE(Feed(reader, kStart + Record("x")));
    EXPECT_TRUE(reader.Load(nullptr, 0));
    EXPECT_EQ(log.Matching(decoding).size(), 1u);
    http::NodeDetailsListener listener(Observer(), pz::make_shared<qorImpl::CLandmark>());
    EXPECT_EQ(Feed(listener, "!"), -6);
}

TEST_F(NodeDetails, CompletionOfEachReply)
{
    const struct {
        std::vector<std::string> chunks;
        bool landmark;
        int32 transfer;
        int32 result;
    } cases[] = {
        {{kStart + Record("name [Springfield]"), kFinish}, true, 0, 0},
        {{kStart + Record("name [Springfield]"), kFinish}, false, 0, -15},
        {{kStart, kFinish}, true, 0, -15},
        {{kStart + Record("name [Springfield]"), Error(7), kFinish}, true, 0, -15},
        {{kStart + Record("name [Springfield]"), kFinish}, true, -24, -24},
    };
    for (const auto& c : cases) {
        const pz::shared_ptr<int32> cell = pz::make_shared<int32>(99);
        const pz::shared_ptr<qorImpl::CLandmark> landmark =
            c.landmark ? pz::make_shared<qorImpl::CLandmark>() : pz::shared_ptr<qorImpl::CLandmark>();
        if (landmark)
            landmark->SetName(qorImpl::CString(pz::StringW(u"before")));
        http::NodeDetailsListener listener(Observer(nullptr, nullptr, cell), landmark);
        EXPECT_FALSE(listener.AllowRetry("", 0));
        for (const std::string& chunk : c.chunks)
            EXPECT_EQ(Feed(listener, chunk), 0);
        listener.HttpRequestCompleted(c.transfer);
        EXPECT_EQ(*cell, c.result) << c.chunks.size() << c.landmark << c.transfer;
        if (landmark) {
            EXPECT_EQ(Utf8(landmark->GetName()), c.result == 0 ? "name" : "before") << c.chunks.size();
        }
    }
}

TEST_F(NodeDetails, AllocatorAnswersFromItsArena)
{
    pz::BlockAllocMgr::PAllocator arena(true);
    CNodeDetailsAllocator allocator(arena);
    DBReader::IAllocator& asReader = allocator;
    EXPECT_NE(asReader.Alloc(24), nullptr);
    EXPECT_EQ(arena.GetTotalAllocSize(), 24u);
}

} // namespace NodeDetailsRequest_test
} // namespace
