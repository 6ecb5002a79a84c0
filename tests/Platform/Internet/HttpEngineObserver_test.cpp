#include <Platform/Internet/HttpEngineHeader.h>
#include <Platform/Internet/HttpEngineObserver.h>
#include <Platform/Utils/Platform.h>
#include "Platform/Compression/LzmaTestUtil.h"
#include "support/HostHooks.h"
#include "support/PlatformFixture.h"
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {
namespace HttpEngineObserver_test {

namespace {

// Base-128 var-int bytes of v.
std::string VarInt(uint64 v)
{
    std::string s;
    while (v >= 0x80) {
        s += static_cast<char>((v & 0x7F) | 0x80);
        v >>= 7;
    }
    s += static_cast<char>(v);
    return s;
}

std::string Chunk(const std::string& body, uint32 kind = 0) { return "MIRTA" + VarInt(body.size()) + VarInt(kind) + body; }

std::string LzmaChunk(const std::string& plain) { return Chunk(lzmatest::Encode(plain), 1); }

pz::HttpEngineHeader HeaderWithEncoding(const char* encoding)
{
    pz::HttpEngineHeader h;
    h.InitHeader();
    h.SetData((std::string("HTTP/1.1 200 OK\r\nX-Q47-ENCODING: ") + encoding + "\r\n\r\n").c_str(), false, false);
    return h;
}

// Records every call of the pipeline as a short text: B<size> chunk begin, O<bytes> offer
// (DecodedDataChunk; only with chunk calls on), E<bytes> or E-null chunk end, D<bytes> data.
class Recorder : public pz::HttpEngineObserver {
public:
    explicit Recorder(bool chunkCalls = true) : m_bChunkCalls(chunkCalls) {}

    void HttpHeaderReceived(const pz::HttpEngineHeader&) override { m_Events.push_back("H"); }
    int32 HttpDataReceived(const signed char* data, uint32 count) override
    {
        m_Events.push_back("D" + Text(data, count));
        return m_nDataResult;
    }
    using HttpEngineObserver::HttpRequestCompleted;
    void HttpRequestCompleted(int32 result) override { m_Events.push_back("C" + std::to_string(result)); }
    void BeginChunk(uint32 size) override
    {
        if (m_bChunkCalls)
            m_Events.push_back("B" + std::to_string(size));
    }
    int32 DecodedDataChunk(const signed char* data, uint32* count) override
    {
        if (!m_bChunkCalls)
            return HttpEngineObserver::DecodedDataChunk(data, count);
        m_Events.push_back("O" + Text(data, *count));
        if (*count > m_nTakeAtMost)
            *count = m_nTakeAtMost;
        return m_nOfferResult;
    }
    int32 EndChunk(const signed char* rest, uint32 count) override
    {
        if (m_bChunkCalls)
            m_Events.push_back(rest ? "E" + Text(rest, count) : "E-null" + std::to_string(count));
        return 0;
    }
    void RawDataReceived(uint32 count) override { m_nRaw += count; }

    // Feeds body in pieces at the given cut positions; the first non-zero result, or 0.
    int32 Feed(const std::string& body, std::vector<size_t> cuts = {})
    {
        cuts.push_back(body.size());
        size_t from = 0;
        for (size_t to : cuts) {
            const int32 r = _HttpDataReceived(reinterpret_cast<const signed char*>(body.data()) + from,
                                              static_cast<uint32>(to - from));
            if (r != 0)
                return r;
            from = to;
        }
        return 0;
    }

    static std::string Text(const signed char* p, uint32 n) { return std::string(reinterpret_cast<const char*>(p), n); }

    // Events with the runs of offers (and of data) merged: what any cutting of the input keeps.
    std::vector<std::string> Merged() const
    {
        std::vector<std::string> out;
        for (const std::string& e : m_Events) {
            if (!out.empty() && (e[0] == 'O' || e[0] == 'D') && out.back()[0] == e[0])
                out.back() += e.substr(1);
            else
                out.push_back(e);
        }
        return out;
    }

    bool m_bChunkCalls;
    std::vector<std::string> m_Events;
    uint32 m_nTakeAtMost = 0xFFFFFFFF;
    int32 m_nDataResult = 0;
    int32 m_nOfferResult = 0;
    uint64 m_nRaw = 0;
};

using Events = std::vector<std::string>;

class HttpEngineObserverTest : public qortest::PlatformTest {};

TEST_F(HttpEngineObserverTest, OnlyChunkedExactlyTurnsThePipelineOn)
{
    const std::string body = Chunk("abc");
    struct Case {
        const char* encoding;
        bool on;
    };
    const Case cases[] = {{"Chunked", true}, {"chunked", false}, {"CHUNKED", false},
                          {"Chunked2", false}, {"gzip", false}, {"", false}};
    for (const Case& c : cases) {
        Recorder r;
        r._HttpHeaderReceived(HeaderWithEncoding(c.encoding));
        EXPECT_EQ(r.Feed(body), 0);
        const Events want = c.on ? Events{"H", "B3", "Oabc", "E-null0"} : Events{"H", "D" + body};
        EXPECT_EQ(r.m_Events, want) << c.encoding;
        EXPECT_EQ(r.m_nRaw, body.size()) << c.encoding;
    }
    // A later header without the field switches it off again.
    Recorder r;
    r._HttpHeaderReceived(HeaderWithEncoding("Chunked"));
    r._HttpHeaderReceived(HeaderWithEncoding("gzip"));
    EXPECT_EQ(r.Feed(body), 0);
    EXPECT_EQ(r.m_Events.back(), "D" + body);
}

TEST_F(HttpEngineObserverTest, ChunkFramingAcrossPieces)
{
    struct Case {
        const char* what;
        std::string body;
        std::vector<size_t> cuts;
        Events want;
    };
    const std::string big(300, 'x'); // a two-byte size var-int
    const Case cases[] = {
        {"signature split 3 + 2", std::string("MIRTA\x03\x00" "abc", 10), {3}, {"B3", "Oabc", "E-null0"}},
        {"size var-int split", Chunk(big), {6}, {"B300", "O" + big, "E-null0"}},
        {"kind var-int alone", Chunk("abc"), {6, 7}, {"B3", "Oabc", "E-null0"}},
        {"body split", Chunk("abcdef"), {9}, {"B6", "Oab", "Ocdef", "E-null0"}},
        {"two chunks in one piece", Chunk("ab") + Chunk("cde"), {}, {"B2", "Oab", "E-null0", "B3", "Ocde", "E-null0"}},
        {"empty chunk", std::string("MIRTA\x00\x00", 7), {}, {"B0", "O", "E-null0"}},
        {"empty chunk between", Chunk("a") + Chunk("") + Chunk("b"), {},
         {"B1", "Oa", "E-null0", "B0", "O", "E-null0", "B1", "Ob", "E-null0"}},
        {"piece ends after a body", Chunk("ab") + "MI", {}, {"B2", "Oab", "E-null0"}},
    };
    for (const Case& c : cases) {
        Recorder r;
        r._HttpHeaderReceived(HeaderWithEncoding("Chunked"));
        r.m_Events.clear();
        EXPECT_EQ(r.Feed(c.body, c.cuts), 0) << c.what;
        EXPECT_EQ(r.m_Events, c.want) << c.what;
    }
}

// Without bytes held from an earlier piece, chunk bytes are offered where they lie in the piece.
TEST_F(HttpEngineObserverTest, PlainChunkBytesAreOfferedInPlace)
{
    struct Where : Recorder {
        int32 DecodedDataChunk(const signed char* data, uint32* count) override
        {
            m_Offers.push_back(reinterpret_cast<const char*>(data));
            return Recorder::DecodedDataChunk(data, count);
        }
        std::vector<const char*> m_Offers;
    };
    Where r;
    r._HttpHeaderReceived(HeaderWithEncoding("Chunked"));
    const std::string body = Chunk("abcdef") + Chunk("gh");
    EXPECT_EQ(r.Feed(body, {9}), 0);
    ASSERT_EQ(r.m_Offers.size(), 3u);
    EXPECT_EQ(r.m_Offers[0], body.data() + 7);
    EXPECT_EQ(r.m_Offers[1], body.data() + 9);
    EXPECT_EQ(r.m_Offers[2], body.data() + 13 + 7);
}

// A listener that takes part of an offer is offered the rest in front of the chunk's next bytes;
// what is left at the chunk's end goes to EndChunk, and never into the next chunk.
TEST_F(HttpEngineObserverTest, UntakenBytesAreOfferedAgainThenEndTheChunk)
{
    Recorder r;
    r.m_nTakeAtMost = 3;
    r._HttpHeaderReceived(HeaderWithEncoding("Chunked"));
    r.m_Events.clear();
    const std::string body = Chunk("0123456789ABCDE") + Chunk("wxyz");
    const size_t firstTen = 7 + 10;
    EXPECT_EQ(r.Feed(body, {firstTen}), 0);
    const Events want = {"B15", "O0123456789", "O3456789ABCDE", "E6789ABCDE", "B4", "Owxyz", "Ez"};
    EXPECT_EQ(r.m_Events, want);
}

TEST_F(HttpEngineObserverTest, LzmaChunksInflateBetweenBeginAndEnd)
{
    const std::string plain = lzmatest::Compressible(70000);
    const std::string body = Chunk("head") + LzmaChunk(plain) + Chunk("tail");

    // Chunk calls: the inflated bytes are offered between BeginChunk(uncompressed size) and EndChunk.
    Recorder r;
    r._HttpHeaderReceived(HeaderWithEncoding("Chunked"));
    r.m_Events.clear();
    EXPECT_EQ(r.Feed(body), 0);
    const Events want = {"B4", "Ohead", "E-null0", "B70000", "O" + plain, "E-null0", "B4", "Otail", "E-null0"};
    EXPECT_EQ(r.Merged(), want);

    // A listener of the data alone gets plain and inflated bytes in order, without framing.
    Recorder plainOnly(false);
    plainOnly._HttpHeaderReceived(HeaderWithEncoding("Chunked"));
    EXPECT_EQ(plainOnly.Feed(body, {3, 20, 500}), 0);
    const Events wantData = {"H", "Dhead" + plain + "tail"};
    EXPECT_EQ(plainOnly.Merged(), wantData);
    EXPECT_EQ(plainOnly.m_nRaw, body.size());
}

// Wherever the body is cut, the listener sees the same chunks with the same bytes.
TEST_F(HttpEngineObserverTest, BodyCutAnywhereGivesTheSameCalls)
{
    const std::string body = Chunk("first") + LzmaChunk(lzmatest::Compressible(3000, 7)) + Chunk("") +
                             Chunk(std::string(200, 'p')) + LzmaChunk("z");
    Recorder whole;
    whole._HttpHeaderReceived(HeaderWithEncoding("Chunked"));
    ASSERT_EQ(whole.Feed(body), 0);
    const Events want = whole.Merged();
    ASSERT_EQ(want.size(), 1 + 5 * 3u);

    for (size_t cut = 1; cut < body.size(); ++cut) {
        Recorder r;
        r._HttpHeaderReceived(HeaderWithEncoding("Chunked"));
        ASSERT_EQ(r.Feed(body, {cut}), 0) << cut;
        ASSERT_EQ(r.Merged(), want) << cut;
    }
    std::mt19937 rng(12345);
    for (int round = 0; round < 50; ++round) {
        std::vector<size_t> cuts;
        for (size_t at = 0;;) {
            at += 1 + rng() % 40;
            if (at >= body.size())
                break;
            cuts.push_back(at);
        }
        Recorder r;
        r._HttpHeaderReceived(HeaderWithEncoding("Chunked"));
        ASSERT_EQ(r.Feed(body, cuts), 0) << round;
        ASSERT_EQ(r.Merged(), want) << round;
    }
}

TEST_F(HttpEngineObserverTest, BrokenLayoutAborts)
{
    const std::string lzma = lzmatest::Encode(lzmatest::Incompressible(3000));
    std::string corrupt = lzma;
    for (size_t i = 13; i < corrupt.size(); ++i)
        corrupt[i] = static_cast<char>(0xFF);
    struct Case {
        const char* what;
        std::string body;
        std::vector<size_t> cuts;
        int32 result;
    };
    const Case cases[] = {
        {"wrong signature", "MIRTX" + VarInt(1) + VarInt(0) + "a", {}, -21},
        {"wrong second signature", Chunk("a") + "NOPE!" + Chunk("b"), {}, -21},
        {"size var-int too long", "MIRTA" + std::string(10, '\x80') + "\x01", {}, -21},
        {"size var-int too long in pieces", "MIRTA" + std::string(10, '\x80') + "\x01", {7, 9, 12}, -21},
        {"kind var-int too long", "MIRTA\x01" + std::string(5, '\x80') + "\x01", {}, -21},
        {"corrupt LZMA data", Chunk(corrupt, 1), {}, -21},
        {"LZMA chunk shorter than its header", Chunk(lzma.substr(0, 12), 1) + Chunk("next"), {}, -21},
        {"LZMA chunk shorter than its header, in pieces", Chunk(lzma.substr(0, 12), 1) + Chunk("next"), {10, 15}, -21},
        {"LZMA chunk of size 0", Chunk("", 2), {}, -21},
        {"LZMA stream cut by its chunk", Chunk(lzma.substr(0, lzma.size() / 2), 1), {}, -21},
        // The header and the range coder's first bytes: the stream starts, and its chunk ends
        // before any output.
        {"LZMA chunk ending before the stream's first byte", Chunk(lzma.substr(0, 18), 1) + Chunk("next"), {}, -21},
    };
    for (const Case& c : cases) {
        Recorder r;
        r._HttpHeaderReceived(HeaderWithEncoding("Chunked"));
        EXPECT_EQ(r.Feed(c.body, c.cuts), c.result) << c.what;
        // Chunk begins and ends alternate: no chunk begins inside another.
        bool open = false;
        for (const std::string& e : r.m_Events) {
            EXPECT_NE(e, "Dnext") << c.what;
            EXPECT_NE(e, "Onext") << c.what;
            if (e[0] == 'B' || e[0] == 'E') {
                EXPECT_NE(open, e[0] == 'B') << c.what << ": " << e;
                open = e[0] == 'B';
            }
        }
    }
    // The rest of a piece after a wrong signature is ignored.
    Recorder r;
    r._HttpHeaderReceived(HeaderWithEncoding("Chunked"));
    r.m_Events.clear();
    EXPECT_EQ(r.Feed(Chunk("a") + "MIRTX" + Chunk("b")), -21);
    const Events want = {"B1", "Oa", "E-null0"};
    EXPECT_EQ(r.m_Events, want);
}

TEST_F(HttpEngineObserverTest, ListenerResultStopsThePiece)
{
    // An offer's error: no EndChunk, nothing after it.
    Recorder offer;
    offer.m_nOfferResult = -6;
    offer._HttpHeaderReceived(HeaderWithEncoding("Chunked"));
    offer.m_Events.clear();
    EXPECT_EQ(offer.Feed(Chunk("ab") + Chunk("cd")), -6);
    const Events wantOffer = {"B2", "Oab"};
    EXPECT_EQ(offer.m_Events, wantOffer);

    // HttpDataReceived's error through the base offer, plain and inflated; unchunked as it is.
    for (const std::string& body : {Chunk("ab") + Chunk("cd"), LzmaChunk("ab") + Chunk("cd")}) {
        Recorder data(false);
        data.m_nDataResult = -27;
        data._HttpHeaderReceived(HeaderWithEncoding("Chunked"));
        data.m_Events.clear();
        EXPECT_EQ(data.Feed(body), -27);
        const Events want = {"Dab"};
        EXPECT_EQ(data.m_Events, want);
    }
    Recorder plain(false);
    plain.m_nDataResult = -3;
    EXPECT_EQ(plain.Feed("abc"), -3);
}

// A completion with 0 after a body that ends inside a chunk's framing is -21: nothing could ever
// finish it. A clean end, an empty body, or an end inside a chunk's own bytes stays 0.
TEST_F(HttpEngineObserverTest, BodyCutInsideTheFramingFailsTheCompletion)
{
    const std::string lzma = LzmaChunk("abcdef");
    const struct {
        const char* what;
        std::string body;
        std::string completion;
    } rows[] = {
        {"inside a signature", "MIR", "C-21"},
        {"behind a signature", "MIRTA", "C-21"},
        {"inside a size", "MIRTA\x81", "C-21"},
        {"behind a size", "MIRTA\x05", "C-21"},
        {"inside an LZMA header", lzma.substr(0, lzma.size() - lzmatest::Encode("abcdef").size() + 6), "C-21"},
        {"inside a second signature", Chunk("ab") + "MI", "C-21"},
        {"behind a whole chunk", Chunk("ab"), "C0"},
        {"no body", "", "C0"},
        {"inside a chunk's bytes", Chunk("abcdef").substr(0, 10), "C0"},
    };
    for (const auto& c : rows) {
        SCOPED_TRACE(c.what);
        Recorder r;
        r._HttpHeaderReceived(HeaderWithEncoding("Chunked"));
        EXPECT_EQ(r.Feed(c.body), 0);
        r._HttpRequestCompleted(0);
        EXPECT_EQ(r.m_Events.back(), c.completion);
        // A failure of its own is kept.
        r._HttpHeaderReceived(HeaderWithEncoding("Chunked"));
        EXPECT_EQ(r.Feed(c.body), 0);
        r._HttpRequestCompleted(-27);
        EXPECT_EQ(r.m_Events.back(), "C-27");
    }
}

// A request that ended inside a chunk leaves nothing for the next one on the same observer.
TEST_F(HttpEngineObserverTest, CompletionPreparesTheNextRequest)
{
    Recorder r;
    r.m_nTakeAtMost = 1;
    r._HttpHeaderReceived(HeaderWithEncoding("Chunked"));
    EXPECT_EQ(r.Feed(Chunk("abcdef").substr(0, 10)), 0); // inside the body, "bc" untaken
    EXPECT_EQ(r._HttpRequestCompleted(-27).ToWord(), 0);
    EXPECT_EQ(r.m_Events.back(), "C-27");

    // Unchunked next: the bytes pass as they are.
    r.m_Events.clear();
    r._HttpHeaderReceived(HeaderWithEncoding(""));
    EXPECT_EQ(r.Feed("MIRTA"), 0);
    r._HttpRequestCompleted(0, nullptr);
    Events want = {"H", "DMIRTA", "C0"};
    EXPECT_EQ(r.m_Events, want);

    // Chunked next, after a body cut inside a signature: starts at a signature, no old bytes.
    r._HttpHeaderReceived(HeaderWithEncoding("Chunked"));
    EXPECT_EQ(r.Feed("MIR"), 0);
    r._HttpRequestCompleted(0);
    r.m_Events.clear();
    r.m_nTakeAtMost = 0xFFFFFFFF;
    // Without the header, the pipeline is off after a completion.
    EXPECT_EQ(r.Feed("xy"), 0);
    r._HttpHeaderReceived(HeaderWithEncoding("Chunked"));
    EXPECT_EQ(r.Feed(Chunk("ok")), 0);
    want = {"Dxy", "H", "B2", "Ook", "E-null0"};
    EXPECT_EQ(r.m_Events, want);
}

// A buffer that cannot grow gives -14 and keeps what it held; the next piece goes on from there.
TEST_F(HttpEngineObserverTest, BufferThatCannotGrowGivesNoMemory)
{
    {
        Recorder r;
        r._HttpHeaderReceived(HeaderWithEncoding("Chunked"));
        r.m_Events.clear();
        EXPECT_EQ(r.Feed("MIR"), 0);
        {
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
            EXPECT_EQ(r.Feed("TA"), -14);
        }
        EXPECT_EQ(r.Feed(std::string("TA\x02\x00" "ab", 6)), 0);
        const Events want = {"B2", "Oab", "E-null0"};
        EXPECT_EQ(r.m_Events, want);
    }
    {
        Recorder r;
        r.m_nTakeAtMost = 0;
        r._HttpHeaderReceived(HeaderWithEncoding("Chunked"));
        r.m_Events.clear();
        const std::string body = Chunk(std::string(100, 'a') + std::string(100, 'b') + "c");
        const size_t head = body.size() - 201;
        EXPECT_EQ(r.Feed(body.substr(0, head + 100)), 0);
        {
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
            EXPECT_EQ(r.Feed(body.substr(head + 100, 100)), -14);
        }
        // The 100 untaken bytes are still there, in front of what comes next.
        EXPECT_EQ(r.Feed(body.substr(head + 200)), 0);
        const Events want = {"B201", "O" + std::string(100, 'a'), "O" + std::string(100, 'a') + "c",
                             "E" + std::string(100, 'a') + "c"};
        EXPECT_EQ(r.m_Events, want);
    }
    {
        // An observer whose state could not be allocated refuses data rather than misread it.
        std::optional<Recorder> r;
        {
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
            r.emplace();
        }
        r->_HttpHeaderReceived(HeaderWithEncoding("Chunked"));
        EXPECT_EQ(r->Feed(Chunk("ab")), -14);
        r->_HttpRequestCompleted(-14);
        EXPECT_EQ(r->m_Events.back(), "C-14");
    }
}

// What a listener that overrides nothing sends and answers.
TEST_F(HttpEngineObserverTest, DefaultOptionsAndAnswers)
{
    class Plain : public pz::HttpEngineObserver {
    public:
        void HttpHeaderReceived(const pz::HttpEngineHeader&) override {}
        int32 HttpDataReceived(const signed char*, uint32) override { return 0; }
        using HttpEngineObserver::HttpRequestCompleted;
        void HttpRequestCompleted(int32 result) override { m_nResult = result; }
        int32 m_nResult = 1;
    };
    Plain p;
    EXPECT_STREQ(p.AppAcceptedEncodings().GetString(), "x-gzip, x-deflate, gzip, deflate, q47-lzma-chunked, br");
    EXPECT_STREQ(p.PostContentType().GetString(), "Content-Type: application/x-www-form-urlencoded");
    EXPECT_STREQ(p.GetAgentHeader().GetString(), "User-Agent: Mozilla/5.0 (Linux;) Chrome/91.0.4472.124");
    EXPECT_EQ(p.CustomRequestMethod(), nullptr);
    EXPECT_EQ(p.CustomInterface(), nullptr);
    EXPECT_EQ(p.SentHeaderCount(), 0u);
    EXPECT_TRUE(p.SentHeader(0).IsEmpty());
    EXPECT_TRUE(p.TestingSession().IsEmpty());
    EXPECT_TRUE(p.GetRequestDetails().IsEmpty());
    EXPECT_EQ(p.TranslateStatusCodeToError(404), 0);
    EXPECT_TRUE(p.AllowRetry("h.test", -24));
    EXPECT_FALSE(p.Verbose());
    uint32 count = 4;
    EXPECT_EQ(p.DecodedDataChunk(reinterpret_cast<const signed char*>("abcd"), &count), 0);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(p.EndChunk(nullptr, 0), 0);

    // The authorization line is the host's, empty without a host.
    EXPECT_TRUE(p.Authorization().IsEmpty());
    struct AuthHost : qortest::TimerHostHooks {
        pz::StringA DefHttpAuthorization() const override { return "Authorization: T0K3N"; }
    };
    pz::ExternalFunctions* saved = pz::Platform::GetExtFunct();
    AuthHost host;
    pz::Platform::RegisterExtFunct(&host);
    EXPECT_STREQ(p.Authorization().GetString(), "Authorization: T0K3N");
    pz::Platform::RegisterExtFunct(saved);

    // The completion goes through the hook to HttpRequestCompleted(result), with no flags.
    const pz::THttpFinishFlags flags = p._HttpRequestCompleted(-29, "timeout");
    EXPECT_EQ(p.m_nResult, -29);
    EXPECT_FALSE(flags.m_bFinish);
    EXPECT_FALSE(flags.m_bRetry);
    EXPECT_EQ(pz::THttpFinishFlags(true, false).ToWord(), 0x0001);
    EXPECT_EQ(pz::THttpFinishFlags(false, true).ToWord(), 0x0100);
    const pz::THttpFinishFlags both = pz::THttpFinishFlags::FromWord(0x0101);
    EXPECT_TRUE(both.m_bFinish && both.m_bRetry);
}

} // namespace

} // namespace HttpEngineObserver_test
} // namespace
