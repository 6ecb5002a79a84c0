/*
 * Pushes LZMA streams into a chunked decoder and checks what it reports back through its listener,
 * what it returns and how many input bytes it says it took. The recorder turns the callbacks into
 * a short event string and a copy of the output, so a test can compare order and content
 * separately. The length argument of Decode goes both ways: the caller sets the bytes on offer and
 * reads back the bytes consumed, and whatever is left has to be offered again. The fixture ties
 * recorder and decoder to the running platform, and its feeding helper carries unconsumed bytes
 * over between calls.
 */
#include "LzmaTestUtil.h"
#include <Platform/Compression/LZMAChunkedDecoder.h>
#include <Platform/Compression/LZMAUtil.h>
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace LZMAChunkedDecoder_test {

using pz::LZMAChunkedDecoder;

namespace {

// Records the calls in order: "S<size>" per start, "D" per data piece, "F" per finish.
class Recorder : public LZMAChunkedDecoder::LZMAChunkedDecoderListener {
public:
    // The trailing space keeps a following "D" apart from the size: 5000 bytes announced gives
    // "S5000 ".
    void DecodingStarted(const unsigned long& unpackSize) override { events += "S" + std::to_string(unpackSize) + " "; }
    int32 DecodingData(signed char* data, unsigned int size) override
    {
        // A run of data pieces leaves a single "D", so the event string stays the same however the
        // decoder slices its output. After a start or a finish the last character is a space, so
        // the next piece adds a new "D".
        if (events.empty() || events.back() != 'D')
            events += "D";
        out.append(reinterpret_cast<const char*>(data), size);
        return dataResult;
    }
    int32 DecodingFinished() override
    {
        events += " F ";
        ++finished;
        // Resets the decoder while it is still inside its own Decode call. The decoder pointer
        // must be set whenever resetOnFinish is true, as it is not checked for null here.
        if (resetOnFinish)
            decoder->Reset();
        return finishResult;
    }

    std::string events;
    std::string out;
    int finished = 0;
    int32 dataResult = 0;
    int32 finishResult = 0;
    bool resetOnFinish = false;
    // Not owned. Assigning a fresh Recorder sets this back to null along with resetOnFinish.
    LZMAChunkedDecoder* decoder = nullptr;
};

class ChunkedDecoder : public qortest::PlatformTest {
protected:
    // The decoder's state comes from the platform heap: made once the platform runs.
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_pDecoder.reset(new LZMAChunkedDecoder(&m_Listener));
        m_Listener.decoder = m_pDecoder.get();
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the decoder has to give its memory back before the platform goes
        // down.
        m_pDecoder.reset();
        qortest::PlatformTest::TearDown();
    }

    // Feeds input in pieces of `piece` bytes the way the HTTP layer does: bytes left unconsumed
    // go again in front of the next piece; the last call says finish. The first non-zero result
    // is returned.
    int32 Feed(const std::string& input, size_t piece, bool finishAtEnd = true)
    {
        std::string pending;
        size_t at = 0;
        for (;;) {
            // With 2,500 bytes and pieces of 1,024 the calls start at 0, 1,024 and 2,048; at 2,048
            // the sum is 3,072, past the end, so that piece is the last. Empty input still makes
            // one call, with zero bytes and the finish flag.
            const bool last = at + piece >= input.size();
            pending.append(input, at, piece);
            // Clamped so that the position never passes the end of the input; append cuts the
            // final piece short by itself.
            at = std::min(input.size(), at + piece);
            for (;;) {
                uint32 len = static_cast<uint32>(pending.size());
                const int32 r =
                    m_pDecoder->Decode(reinterpret_cast<const int8*>(pending.data()), &len, last && finishAtEnd);
                if (r != 0)
                    return r;
                // On the last piece the loop repeats until a call consumes nothing. A stream that
                // ends cleanly therefore gets one more call with no bytes and finish set, and that
                // call has to return 0 too.
                pending.erase(0, len);
                // More input is needed unless this was the end and the call still made headway.
                if (!last || len == 0)
                    break;
            }
            // Bytes still pending at this point are not reported, so a 0 alone does not prove that
            // the whole input was used; the tests look at the listener as well.
            if (last)
                return 0;
        }
    }

    // The decoder holds this object's address. Tests assign a new Recorder to it between rounds,
    // which clears the record while the decoder's pointer stays valid.
    Recorder m_Listener;
    std::unique_ptr<LZMAChunkedDecoder> m_pDecoder;
};

TEST_F(ChunkedDecoder, PartialHeaderIsLeftForLater)
{
    const std::string data = lzmatest::Compressible(5000);
    const std::string packed = lzmatest::Encode(data);
    // One byte short of the 13-byte header: 5 bytes of properties and dictionary size, then 8 of
    // uncompressed size.
    uint32 len = 12;
    EXPECT_EQ(m_pDecoder->Decode(reinterpret_cast<const int8*>(packed.data()), &len, false), 0);
    EXPECT_EQ(len, 0u);
    len = 0;
    EXPECT_EQ(m_pDecoder->Decode(reinterpret_cast<const int8*>(packed.data()), &len, false), 0);
    EXPECT_EQ(m_Listener.events, "");
    // The same 12 bytes again, now with the rest.
    len = static_cast<uint32>(packed.size());
    EXPECT_EQ(m_pDecoder->Decode(reinterpret_cast<const int8*>(packed.data()), &len, true), 0);
    EXPECT_EQ(len, packed.size());
    EXPECT_EQ(m_Listener.events, "S5000 D F ");
    EXPECT_TRUE(m_Listener.out == data);
}

TEST_F(ChunkedDecoder, PieceSizeDoesNotChangeTheOutput)
{
    // Larger than the 128 KiB dictionary, so the decoder wraps it several times.
    const std::string data = lzmatest::Compressible(300000, 7) + lzmatest::Incompressible(50000);
    const std::string packed = lzmatest::Encode(data);
    // One byte at a time makes the header arrive in 13 steps, and the full size hands over
    // everything in one call.
    for (size_t piece : {size_t(1), size_t(1024), packed.size()}) {
        Recorder listener;
        LZMAChunkedDecoder decoder(&listener);
        std::string pending;
        for (size_t at = 0; at < packed.size(); at += piece) {
            pending.append(packed, at, piece);
            const bool last = at + piece >= packed.size();
            for (;;) {
                uint32 len = static_cast<uint32>(pending.size());
                // The message carries the piece size, as the same check runs for three of them.
                ASSERT_EQ(decoder.Decode(reinterpret_cast<const int8*>(pending.data()), &len, last), 0) << piece;
                pending.erase(0, len);
                if (!last || len == 0)
                    break;
            }
        }
        // Nothing may be left over: the end marker behind the data has to be consumed as well, not
        // just the bytes that yield output.
        EXPECT_TRUE(pending.empty()) << piece;
        EXPECT_EQ(listener.finished, 1) << piece;
        EXPECT_EQ(listener.out.size(), data.size()) << piece;
        EXPECT_TRUE(listener.out == data) << piece;
    }
}

TEST_F(ChunkedDecoder, BackToBackStreamsAreReportedInOrder)
{
    const std::string a = lzmatest::Compressible(40000, 3);
    const std::string b = lzmatest::Compressible(9000, 4);
    const std::string input = lzmatest::Encode(a) + lzmatest::Encode(b, pz::lzma_util::eLevel1);
    // With the whole input in one call the second header sits directly behind the first stream's
    // end, so the decoder has to go on to it without new input.
    for (size_t piece : {size_t(1024), input.size()}) {
        // The recorder is renewed but the decoder is not reset: a finished stream must leave it
        // waiting for the next header by itself.
        m_Listener = Recorder();
        ASSERT_EQ(Feed(input, piece), 0) << piece;
        EXPECT_EQ(m_Listener.events, "S40000 D F S9000 D F ") << piece;
        EXPECT_TRUE(m_Listener.out == a + b) << piece;
    }
}

TEST_F(ChunkedDecoder, NothingGivenWithoutFinishCallsNothing)
{
    const std::string packed = lzmatest::Encode(lzmatest::Compressible(3000));
    uint32 len = 100; // a started stream with bytes still expected
    ASSERT_EQ(m_pDecoder->Decode(reinterpret_cast<const int8*>(packed.data()), &len, false), 0);
    // The events of the first 100 bytes are kept rather than spelled out, because the check is
    // that the empty call adds nothing, whatever was reported before it.
    const std::string before = m_Listener.events;
    len = 0;
    EXPECT_EQ(m_pDecoder->Decode(reinterpret_cast<const int8*>(packed.data()), &len, false), 0);
    EXPECT_EQ(len, 0u);
    EXPECT_EQ(m_Listener.events, before);
}

// "tile tile tile map" as another encoder writes it: size unknown (all ones), end marker.
TEST_F(ChunkedDecoder, UnknownSizeRunsToTheMarkerWithoutAssertion)
{
    const unsigned char packed[] = {0x5D, 0x00, 0x10, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                    0xFF, 0xFF, 0x00, 0x3A, 0x1A, 0x49, 0xD6, 0xB7, 0x96, 0x19, 0xEA,
                                    0x92, 0x92, 0xE2, 0x2E, 0xB9, 0x7F, 0xFF, 0xFD, 0xE6, 0x60, 0x00};
    const std::string input(reinterpret_cast<const char*>(packed), sizeof packed);
    // Pieces of 7 leave the header incomplete after the first call and complete it with the
    // second, when 14 bytes are pending.
    for (size_t piece : {size_t(1), size_t(7), input.size()}) {
        m_Listener = Recorder();
        m_pDecoder->Reset();
        // Lives for one round, so a message logged with one piece size cannot be counted for
        // another.
        qortest::ScopedCaptureLog log;
        ASSERT_EQ(Feed(input, piece), 0) << piece;
        EXPECT_EQ(m_Listener.finished, 1) << piece;
        EXPECT_EQ(m_Listener.out, "tile tile tile map") << piece;
        EXPECT_TRUE(log.Matching("!unpackSize").empty()) << piece;
    }
    // Cut before its end marker, the same stream fails, and a missing marker is no assertion either.
    m_Listener = Recorder();
    m_pDecoder->Reset();
    qortest::ScopedCaptureLog log;
    // The 33 bytes less 6 are 27, below the piece size of 64, so they go in as one piece that is
    // also the last. With no declared size, the marker is the only proof of the end, and finish
    // without it is an error.
    EXPECT_EQ(Feed(input.substr(0, input.size() - 6), 64), LZMAChunkedDecoder::eInternalAbort);
    EXPECT_EQ(m_Listener.finished, 0);
    EXPECT_TRUE(log.Matching("!unpackSize").empty());
}

TEST_F(ChunkedDecoder, StreamShortOfItsDeclaredSizeFailsAfterDelivering)
{
    const std::string data = lzmatest::Compressible(20000);
    const std::string packed = lzmatest::Encode(data);
    // The end marker comes before the declared size.
    std::string longer = packed;
    // Byte 5 is the lowest byte of the little-endian size. 20,000 is 0x4E20, so 0x20 + 100 = 0x84
    // with no carry, and the header now says 0x4E84 = 20,100.
    longer[5] = static_cast<char>(static_cast<unsigned char>(longer[5]) + 100); // 20,100
    // The input stops inside the data although finish says no more will come.
    const std::string cut = packed.substr(0, packed.size() / 2);
    for (const std::string* input : {static_cast<const std::string*>(&longer), &cut}) {
        Recorder listener;
        LZMAChunkedDecoder decoder(&listener);
        qortest::ScopedCaptureLog log;
        uint32 len = static_cast<uint32>(input->size());
        EXPECT_EQ(decoder.Decode(reinterpret_cast<const int8*>(input->data()), &len, true),
                  LZMAChunkedDecoder::eInternalAbort);
        EXPECT_EQ(listener.finished, 0);
        EXPECT_FALSE(listener.out.empty());
        // What was delivered before the failure must be a true prefix of the data; how long it is
        // does not matter.
        EXPECT_EQ(listener.out, data.substr(0, listener.out.size()));
        // A known size that is not reached logs the assertion exactly once, whereas the
        // unknown-size test expects none.
        EXPECT_EQ(log.Matching("!unpackSize").size(), 1u);
        // Back to waiting for a header: a good stream decodes next.
        listener.out.clear();
        len = static_cast<uint32>(packed.size());
        EXPECT_EQ(decoder.Decode(reinterpret_cast<const int8*>(packed.data()), &len, true), 0);
        EXPECT_TRUE(listener.out == data);
    }
}

TEST_F(ChunkedDecoder, BadHeadersAreRefusedUnconsumed)
{
    const std::string packed = lzmatest::Encode(lzmatest::Compressible(1000));
    std::string badProps = packed;
    badProps[0] = static_cast<char>(0xE1); // 225 = 9 * 5 * 5: past every lc/lp/pb
    std::string hugeDict = packed;
    // The dictionary size is little-endian in bytes 1 to 4, so these bytes read as 0x04000001.
    std::memcpy(&hugeDict[1], "\x01\x00\x00\x04", 4); // 64 MiB + 1
    for (const std::string* input : {&badProps, &hugeDict}) {
        uint32 len = static_cast<uint32>(input->size());
        // Both headers go to the same decoder with no reset between them, so the first refusal
        // must leave it waiting for a header.
        EXPECT_EQ(m_pDecoder->Decode(reinterpret_cast<const int8*>(input->data()), &len, true),
                  LZMAChunkedDecoder::eNoMemory);
        EXPECT_EQ(len, 0u);
        // The listener hears nothing, so the header must be accepted before the start is
        // announced.
        EXPECT_EQ(m_Listener.events, "");
    }
}

TEST_F(ChunkedDecoder, DictionaryLargerThanOursIsAllocatedAsNamed)
{
    const std::string data = lzmatest::Compressible(30000);
    const std::string packed = lzmatest::Encode(data);
    // 64 MiB is the largest size accepted; the header test above is refused with one byte more.
    for (const char* dict : {"\x00\x00\x10\x00", "\x00\x00\x00\x04"}) { // 1 MiB, 64 MiB
        std::string input = packed;
        // Copies a fixed 4 bytes because the strings hold zeros. Naming a larger dictionary than
        // the encoder used leaves the output alone, since the stream's match distances stay within
        // the smaller one.
        std::memcpy(&input[1], dict, 4);
        m_Listener = Recorder();
        EXPECT_EQ(Feed(input, 4096), 0);
        EXPECT_TRUE(m_Listener.out == data);
    }
}

TEST_F(ChunkedDecoder, CorruptDataAbortsUntilReset)
{
    const std::string data = lzmatest::Compressible(8000);
    const std::string packed = lzmatest::Encode(data);
    std::string corrupt = packed;
    corrupt[13] = 1; // the range coder's first byte is always 0
    uint32 len = static_cast<uint32>(corrupt.size());
    EXPECT_EQ(m_pDecoder->Decode(reinterpret_cast<const int8*>(corrupt.data()), &len, true),
              LZMAChunkedDecoder::eInternalAbort);
    EXPECT_EQ(len, 13u); // the header only
    m_pDecoder->Reset();
    EXPECT_EQ(Feed(packed, 512), 0);
    // The recorder was not cleared after the failed call, so this also shows that the corrupt
    // stream delivered no output.
    EXPECT_TRUE(m_Listener.out == data);
}

TEST_F(ChunkedDecoder, ListenerResultsStopDecoding)
{
    const std::string input =
        lzmatest::Encode(lzmatest::Compressible(5000)) + lzmatest::Encode(lzmatest::Compressible(6000));
    // A 7 from the data callback comes back unchanged and no finish follows; a 5 from the finish
    // callback comes back after that one finish.
    const struct {
        int32 dataResult;
        int32 finishResult;
        int32 expected;
        int finished;
    } cases[] = {{7, 0, 7, 0}, {0, 5, 5, 1}};
    for (const auto& c : cases) {
        Recorder listener;
        listener.dataResult = c.dataResult;
        listener.finishResult = c.finishResult;
        LZMAChunkedDecoder decoder(&listener);
        uint32 len = static_cast<uint32>(input.size());
        EXPECT_EQ(decoder.Decode(reinterpret_cast<const int8*>(input.data()), &len, false), c.expected);
        EXPECT_EQ(listener.finished, c.finished);
        EXPECT_LT(len, input.size()); // the second stream is untouched
    }
}

TEST_F(ChunkedDecoder, ResetFromFinishedAndFailedAllocation)
{
    const std::string data = lzmatest::Compressible(7000);
    const std::string packed = lzmatest::Encode(data);
    m_Listener.resetOnFinish = true;
    m_Listener.decoder = m_pDecoder.get();
    // Both copies fit into one piece, so the reset from the first finish happens with the second
    // stream still waiting in the same input.
    ASSERT_EQ(Feed(packed + packed, 100000), 0);
    EXPECT_EQ(m_Listener.finished, 2);

    // The dictionary cannot be had: refused, header unconsumed, and fine once memory is back.
    m_Listener = Recorder();
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(pz::lzma_util::kDictionarySize));
        uint32 len = static_cast<uint32>(packed.size());
        EXPECT_EQ(m_pDecoder->Decode(reinterpret_cast<const int8*>(packed.data()), &len, true),
                  LZMAChunkedDecoder::eNoMemory);
        EXPECT_EQ(len, 0u);
        // Shows that an allocation was really refused, so the error did not come from some other
        // check.
        EXPECT_GT(faults.Refused(), 0u);
    }
    ASSERT_EQ(Feed(packed, 100000), 0);
    EXPECT_TRUE(m_Listener.out == data);
}

} // namespace

} // namespace LZMAChunkedDecoder_test
} // namespace
