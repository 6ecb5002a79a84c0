/*
 * Drives FilterStream, which passes bytes through a chain of filters between a caller and a host
 * stream. RecordingHost stands below it and logs raw reads and writes, while small filters made
 * here log calls, hold bytes back or fail. In read mode blocks come from the host, pass the
 * filters and are handed out piece by piece; in write mode bytes are collected into blocks,
 * filtered and sent to the host. The mode is set with SetReading before Open, and Close runs the
 * last pass, so tests examine finished output after it. Compressed results are also checked with
 * zlib directly.
 */
#include <Platform/Compression/Zip.h>
#include <Platform/IO/FilterStream.h>
#include <Platform/IO/MemStream.h>
#include "support/PlatformFixture.h"

#include <zlib.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace FilterStream_test {

namespace {

using pz::BinMem;
using pz::FilterStream;

// A host over a memory stream that records every raw read and write, and can take only part of
// a write.
class RecordingHost : public pz::Stream {
public:
    // The bytes are written and the position is set back, so a reader begins at byte 0. With the
    // default argument the host starts empty, as the write tests need.
    explicit RecordingHost(const std::string& bytes = std::string())
    {
        m_Mem.Write(bytes.data(), bytes.size());
        m_Mem.SeekStart();
    }
    void Close() override { m_Mem.Close(); }
    long GetSize() const override { return m_Mem.GetSize(); }
    bool SetSize(long size) override { return m_Mem.SetSize(size); }
    bool Seek(long offset, PSeekPos origin) override { return m_Mem.Seek(offset, origin); }
    bool SeekStart() override { return m_Mem.SeekStart(); }
    bool SeekEnd() override { return m_Mem.SeekEnd(); }
    long Tell() const override { return m_Mem.Tell(); }
    bool Skip(long n) override { return m_Mem.Skip(n); }
    // The result and the request are logged separately, so a test can tell a short last block from
    // a smaller request.
    unsigned long Read(void* dst, unsigned long n) override
    {
        const unsigned long got = m_Mem.Read(dst, n);
        m_Reads.push_back(got);
        m_Asked.push_back(n);
        return got;
    }
    // The log gets the size that was asked for, before the limit cuts it. The return value is what
    // the memory stream really took, and this is how a test plays a host that accepts only part.
    unsigned long Write(const void* src, unsigned long n) override
    {
        m_Writes.push_back(n);
        if (m_nWriteLimit >= 0 && n > static_cast<unsigned long>(m_nWriteLimit))
            n = static_cast<unsigned long>(m_nWriteLimit);
        return m_Mem.Write(src, n);
    }
    // Bulk copies are refused, so they cannot carry bytes past the two logs above.
    bool CopyTo(Stream&, unsigned long, unsigned long, unsigned long) override { return false; }
    bool CopyFrom(Stream&, unsigned long, unsigned long, unsigned long) override { return false; }
    bool IsOpen() const override { return true; }
    int GetType() const override { return eFileStream; }

    // Copies the whole content whatever the current position is, so a test can look at the host
    // without disturbing it.
    std::string Bytes() const
    {
        return std::string(reinterpret_cast<const char*>(m_Mem.GetBuffer()), static_cast<size_t>(m_Mem.GetSize()));
    }

    BinMem m_Mem;
    std::vector<unsigned long> m_Reads;
    std::vector<unsigned long> m_Asked;
    std::vector<unsigned long> m_Writes;
    // A negative value means no limit; 0 would make the host take nothing.
    long m_nWriteLimit = -1;
};

// The text depends only on the length and the seed, so a test can call it again for the expected
// bytes instead of keeping a copy.
std::string Pattern(size_t n, unsigned seed = 7)
{
    std::string s(n, '\0');
    unsigned x = seed;
    for (size_t i = 0; i < n; ++i) {
        // Unsigned arithmetic wraps round by definition, which makes the sequence the same
        // everywhere with a 32-bit unsigned. The letter comes from bit 16 upwards because the low
        // bits of such a generator repeat quickly. With seed 7, x becomes 3429651764, shifted
        // 52332, and 52332 % 5 = 2 gives 'c'.
        x = x * 1103515245u + 12345u;
        // Compressible but not trivial: runs of a small alphabet.
        s[i] = static_cast<char>('a' + ((x >> 16) % 5));
    }
    return s;
}

// Keeps the order of the list, which matters for chains such as one that puts an encoder between
// two pass-through filters.
FilterStream::TFilters Filters(std::initializer_list<FilterStream::TFilter> list)
{
    FilterStream::TFilters v;
    for (const auto& f : list)
        v.push_back(f);
    return v;
}

// Records what the pipeline gives each filter call, then passes the input on unchanged.
struct CallLog {
    // The data pointer is kept for its address only, to show where a block came from. The bytes
    // behind it need not exist any more when the log is examined.
    struct Call {
        unsigned long size;
        const unsigned char* data;
        int op;
    };
    std::vector<Call> calls;
};

// The filter holds a plain pointer to the log. Tests declare the log before the stream, so it is
// destroyed after it and outlives any call the stream still makes.
FilterStream::TFilter RecordingFilter(CallLog* log)
{
    return FilterStream::TFilter([log](BinMem& in, FilterStream::TFilterOp op) -> BinMem* {
        log->calls.push_back({static_cast<unsigned long>(in.GetSize()), in.GetBuffer(), static_cast<int>(op)});
        // The input itself is returned as the output, rewound so that the next stage starts at its
        // first byte.
        in.SeekStart();
        return &in;
    });
}

// A null result is how a filter reports failure; an empty BinMem would mean success with no bytes.
FilterStream::TFilter FailingFilter()
{
    return FilterStream::TFilter([](BinMem&, FilterStream::TFilterOp) -> BinMem* { return nullptr; });
}

// The default chunk of 700 does not match the block sizes in use, so single reads also cross from
// one block into the next.
std::string ReadAll(FilterStream& fs, unsigned long chunk = 700)
{
    std::string out;
    std::vector<char> buf(chunk);
    for (;;) {
        const unsigned long got = fs.Read(buf.data(), chunk);
        // This test has to come before the append: kFailed is a value of the same unsigned type as
        // a count and would be taken for a length.
        if (got == FilterStream::kFailed) {
            ADD_FAILURE() << "filter failed";
            break;
        }
        if (got == 0)
            break;
        out.append(buf.data(), got);
    }
    return out;
}

// The window bits select the format zlib expects: -15 is raw deflate without a header, and 31,
// that is 15 + 16, is gzip.
std::string Inflate(const std::string& data, int windowBits)
{
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, windowBits), Z_OK);
    std::string out;
    std::vector<unsigned char> buf(65536);
    // next_in is a pointer to non-const in a default zlib build, hence the cast; inflate does not
    // change its input.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    int r;
    do {
        z.next_out = buf.data();
        z.avail_out = static_cast<uInt>(buf.size());
        // The loop goes on while inflate returns Z_OK. If the data stops too early, inflate can
        // make no more progress and returns Z_BUF_ERROR, which ends the loop and fails the check
        // below it.
        r = inflate(&z, Z_NO_FLUSH);
        out.append(reinterpret_cast<char*>(buf.data()), buf.size() - z.avail_out);
    } while (r == Z_OK);
    EXPECT_EQ(r, Z_STREAM_END) << "the host holds a complete compressed stream";
    inflateEnd(&z);
    return out;
}

class FilterStreamTest : public qortest::PlatformTest {};

TEST_F(FilterStreamTest, ConstructedClosedInReadModeWithKind7)
{
    FilterStream fs;
    EXPECT_FALSE(fs.IsOpen());
    EXPECT_TRUE(fs.IsReading());
    EXPECT_EQ(fs.GetType(), 7);
    EXPECT_EQ(fs.GetSize(), 0);
    EXPECT_EQ(fs.Tell(), 0);
    char c;
    // A closed stream answers a read with 0, like one at its end, and not with kFailed.
    EXPECT_EQ(fs.Read(&c, 1), 0u);
    EXPECT_FALSE(fs.Open(nullptr, FilterStream::TFilters(), 0));
}

TEST_F(FilterStreamTest, ReadThroughNopFilterMakesOneHostReadPerBlock)
{
    const std::string data = Pattern(3000);
    RecordingHost host(data);
    FilterStream fs;
    ASSERT_TRUE(fs.Open(&host, Filters({FilterStream::CreateNopFilter()}), 1024));
    std::string out(3000, '\0');
    EXPECT_EQ(fs.Read(&out[0], 3000), 3000u);
    EXPECT_TRUE(out == data);
    // 3000 bytes are 1024 + 1024 + 952. The request is met by the third block, so the host is not
    // asked a fourth time within this call.
    EXPECT_EQ(host.m_Reads, (std::vector<unsigned long>{1024, 1024, 952}));
    EXPECT_EQ(host.m_Asked, (std::vector<unsigned long>{1024, 1024, 1024}));
    char c;
    // Only this further read finds that the host has nothing more, and IsEOF is true from then on.
    EXPECT_EQ(fs.Read(&c, 1), 0u);
    EXPECT_TRUE(fs.IsEOF());
}

// Holds back the last byte of each block until the next one, and gives it with the last pass.
FilterStream::TFilter HoldingFilter(CallLog* log)
{
    struct State {
        BinMem out;
        std::string held;
    };
    // The state is shared because a TFilter is copied, for instance into the filter list, and
    // copies must go on with the same held byte. It also keeps the returned buffer alive after the
    // call has ended.
    auto state = std::make_shared<State>();
    return FilterStream::TFilter([state, log](BinMem& in, FilterStream::TFilterOp op) -> BinMem* {
        log->calls.push_back({static_cast<unsigned long>(in.GetSize()), in.GetBuffer(), static_cast<int>(op)});
        // The byte held from the block before goes in front of the new input, which keeps the
        // order of the stream.
        std::string bytes = state->held + std::string(reinterpret_cast<const char*>(in.GetBuffer()),
                                                      static_cast<size_t>(in.GetSize()));
        state->held.clear();
        // Only a data pass keeps a byte back. A flush or the last pass gives out everything, or
        // the final byte would be lost.
        if (op == FilterStream::eFilterData && !bytes.empty()) {
            state->held = bytes.substr(bytes.size() - 1);
            bytes.pop_back();
        }
        state->out.SetSize(0);
        state->out.Write(bytes.data(), static_cast<unsigned long>(bytes.size()));
        state->out.SeekStart();
        return &state->out;
    });
}

TEST_F(FilterStreamTest, ReadModeEndsWithOneLastPassForWhatFiltersHoldBack)
{
    const std::string data = Pattern(5);
    {
        RecordingHost host(data);
        CallLog log;
        FilterStream fs;
        // With blocks of 2 the five bytes arrive as 2, 2 and 1. The filter gives out 1, then 2,
        // then 1 byte, and the last pass with empty input gives the fifth.
        ASSERT_TRUE(fs.Open(&host, Filters({HoldingFilter(&log)}), 2));
        char buf[3];
        ASSERT_EQ(fs.Read(buf, 3), 3u);
        EXPECT_FALSE(fs.IsEOF());
        EXPECT_EQ(fs.Read(buf, 3), 2u) << "the held byte comes with the last pass";
        EXPECT_TRUE(std::string(buf, 2) == data.substr(3));
        EXPECT_TRUE(fs.IsEOF());
        EXPECT_EQ(fs.Read(buf, 3), 0u);
        // Three data passes and one last pass. The read that returned 0 must not have run the
        // filters again, or a filter could give out its ending twice.
        ASSERT_EQ(log.calls.size(), 4u) << "one last pass, not one per read at the end";
        EXPECT_EQ(log.calls[3].size, 0u);
        EXPECT_EQ(log.calls[3].op, FilterStream::eFilterLast);
    }
    // The same through GetReadBuff and Skip, and again after a reopen.
    RecordingHost host(data);
    CallLog log;
    FilterStream fs;
    // The second round shows that Open makes the stream ready for another last pass after the
    // first one was used up.
    for (int round = 0; round < 2; ++round) {
        host.SeekStart();
        ASSERT_TRUE(fs.Open(&host, Filters({HoldingFilter(&log)}), 8));
        // All five bytes fit in one block of 8, and the data pass gives out four of them. Skip
        // uses those up, so GetReadBuff can get its single byte only from the last pass.
        ASSERT_TRUE(fs.Skip(4));
        unsigned char* p = nullptr;
        ASSERT_EQ(fs.GetReadBuff(&p, 0), 1u) << "round " << round;
        EXPECT_EQ(static_cast<char>(*p), data[4]);
        fs.Close();
    }
}

TEST_F(FilterStreamTest, NoFiltersPassesBytesUnchangedBothWays)
{
    const std::string data = Pattern(2500);
    RecordingHost src(data);
    FilterStream rd;
    ASSERT_TRUE(rd.Open(&src, FilterStream::TFilters(), 512));
    EXPECT_TRUE(ReadAll(rd, 300) == data);

    RecordingHost dst;
    FilterStream wr;
    wr.SetReading(false);
    ASSERT_TRUE(wr.Open(&dst, FilterStream::TFilters(), 512));
    EXPECT_EQ(wr.Write(data.data(), 100), 100u);
    // 100 bytes do not fill the buffer of 512, so nothing has to reach the host before Close.
    EXPECT_EQ(dst.GetSize(), 0) << "collected, not yet written";
    wr.Close();
    EXPECT_EQ(dst.Bytes(), data.substr(0, 100));
    EXPECT_FALSE(wr.IsOpen());
}

TEST_F(FilterStreamTest, LargeWriteFiltersWholeBlocksFromCallerMemoryAndBuffersTheRest)
{
    const std::string data = Pattern(5000);
    RecordingHost host;
    CallLog log;
    FilterStream fs;
    fs.SetReading(false);
    ASSERT_TRUE(fs.Open(&host, Filters({RecordingFilter(&log)}), 1024));
    EXPECT_EQ(fs.Write(data.data(), 5000), 5000u);
    ASSERT_EQ(log.calls.size(), 4u);
    const unsigned char* base = reinterpret_cast<const unsigned char*>(data.data());
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(log.calls[i].size, 1024u);
        // The address equals the caller's own, so whole blocks are filtered without first being
        // copied. A filter that changed its input in place would therefore change the caller's
        // data.
        EXPECT_EQ(log.calls[i].data, base + 1024 * i) << "block " << i << " taken straight from the caller";
        EXPECT_EQ(log.calls[i].op, FilterStream::eFilterData);
    }
    EXPECT_EQ(host.m_Writes, (std::vector<unsigned long>{1024, 1024, 1024, 1024}));
    EXPECT_TRUE(host.Bytes() == data.substr(0, 4096));
    // The last 904 bytes wait in the buffer until Flush.
    EXPECT_TRUE(fs.Flush());
    // 5000 - 4 x 1024 leaves 904 bytes. They reach the filter with the flush code, which tells a
    // compressing filter to give out what it holds.
    ASSERT_EQ(log.calls.size(), 5u);
    EXPECT_EQ(log.calls[4].size, 904u);
    EXPECT_EQ(log.calls[4].op, FilterStream::eFilterFlush);
    EXPECT_TRUE(host.Bytes() == data);
    EXPECT_TRUE(fs.Flush()) << "an empty buffer flushes trivially";
    EXPECT_EQ(log.calls.size(), 5u);
    fs.Close();
    // Close runs the filters once more although the buffer is empty. A filter needs this call to
    // write its ending.
    ASSERT_EQ(log.calls.size(), 6u);
    EXPECT_EQ(log.calls[5].size, 0u);
    EXPECT_EQ(log.calls[5].op, FilterStream::eFilterLast);
    EXPECT_TRUE(host.Bytes() == data);
}

TEST_F(FilterStreamTest, BufferedRestReachesHostOnClose)
{
    const std::string data = Pattern(5000);
    RecordingHost host;
    FilterStream fs;
    fs.SetReading(false);
    ASSERT_TRUE(fs.Open(&host, Filters({FilterStream::CreateNopFilter()}), 1024));
    EXPECT_EQ(fs.Write(data.data(), 5000), 5000u);
    // Only the four whole blocks have arrived; the remaining 904 bytes follow with Close, with no
    // Flush by the caller.
    EXPECT_EQ(host.GetSize(), 4096);
    fs.Close();
    EXPECT_TRUE(host.Bytes() == data);
}

TEST_F(FilterStreamTest, SmallWritesFillTheBufferBeforeFiltering)
{
    const std::string data = Pattern(3000);
    RecordingHost host;
    CallLog log;
    FilterStream fs;
    fs.SetReading(false);
    ASSERT_TRUE(fs.Open(&host, Filters({RecordingFilter(&log)}), 1024));
    // The buffer fills up in the middle of a write: ten writes make 1000 bytes, and the eleventh
    // adds 24 to complete the first block and starts the next with its other 76. After 3000 bytes
    // two blocks have been filtered and 952 bytes wait.
    for (size_t i = 0; i < data.size(); i += 100)
        ASSERT_EQ(fs.Write(data.data() + i, 100), 100u);
    ASSERT_EQ(log.calls.size(), 2u);
    EXPECT_EQ(log.calls[0].size, 1024u);
    EXPECT_EQ(log.calls[1].size, 1024u);
    fs.Close();
    EXPECT_TRUE(host.Bytes() == data);
}

// The parameter chooses the format: false is raw deflate and true is gzip.
class ZipRoundTrip : public FilterStreamTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ZipRoundTrip, EncodeWriteFlushCloseThenDecodeGivesTheBytesBack)
{
    const bool gzip = GetParam();
    const std::string data = Pattern(300000, 11);
    RecordingHost host;
    {
        FilterStream fs;
        fs.SetReading(false);
        FilterStream::TFilter enc = FilterStream::CreateZipEncodeFilter(pz::Zip::eLevelMedium, gzip);
        ASSERT_TRUE(static_cast<bool>(enc));
        ASSERT_TRUE(fs.Open(&host, Filters({enc}), 4096));
        EXPECT_EQ(fs.Write(data.data(), 1000), 1000u);
        // The 1000 bytes are less than one block, so this flush comes early in the compressed
        // stream. What follows must continue the same stream, since Inflate later accepts only a
        // single complete one.
        EXPECT_TRUE(fs.Flush());
        EXPECT_EQ(fs.Write(data.data() + 1000, data.size() - 1000), data.size() - 1000);
        EXPECT_TRUE(fs.Flush());
        fs.Close();
    }
    const std::string packed = host.Bytes();
    // Five equally likely letters carry about 2.3 bits each out of 8, so less than half the size
    // is a bound with plenty of room.
    EXPECT_LT(packed.size(), data.size() / 2);
    if (gzip) {
        ASSERT_GE(packed.size(), 2u);
        // 0x1f 0x8b are the two bytes that start every gzip header, so they tell the gzip form
        // from raw deflate.
        EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0x1f);
        EXPECT_EQ(static_cast<unsigned char>(packed[1]), 0x8b);
    }
    // zlib itself reads the result as one complete stream.
    EXPECT_TRUE(Inflate(packed, gzip ? 31 : -15) == data);

    // And the decode filter gives the bytes back, block after block.
    host.SeekStart();
    FilterStream rd;
    FilterStream::TFilter dec = FilterStream::CreateZipDecodeFilter(gzip);
    ASSERT_TRUE(static_cast<bool>(dec));
    // The host is now read in blocks of 512, not the 4096 used for writing, so the compressed data
    // is cut at places that mean nothing to the decoder.
    ASSERT_TRUE(rd.Open(&host, Filters({dec}), 512));
    EXPECT_TRUE(ReadAll(rd, 10000) == data);
    EXPECT_TRUE(rd.IsEOF());
}

INSTANTIATE_TEST_SUITE_P(RawAndGzip, ZipRoundTrip, ::testing::Values(false, true));

TEST_F(FilterStreamTest, GzipDecoderAlsoReadsZlibData)
{
    const std::string data = Pattern(20000, 3);
    // compress needs room for the worst case and then sets len to the size it used. The resize
    // cuts off the rest, which would otherwise follow the stream as stray zeros.
    uLongf len = compressBound(static_cast<uLong>(data.size()));
    std::string packed(len, '\0');
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(&packed[0]), &len, reinterpret_cast<const Bytef*>(data.data()),
                       static_cast<uLong>(data.size())),
              Z_OK);
    packed.resize(len);
    RecordingHost host(packed);
    FilterStream rd;
    // compress writes the zlib format, which has another header than gzip, yet the filter is
    // created for gzip. It must recognize the format from the data.
    ASSERT_TRUE(rd.Open(&host, Filters({FilterStream::CreateZipDecodeFilter(true)}), 100));
    EXPECT_TRUE(ReadAll(rd) == data);
}

TEST_F(FilterStreamTest, EncodeThenNopChainsFilters)
{
    const std::string data = Pattern(9000, 5);
    RecordingHost host;
    FilterStream fs;
    fs.SetReading(false);
    ASSERT_TRUE(fs.Open(&host,
                        Filters({FilterStream::CreateNopFilter(), FilterStream::CreateZipEncodeFilter(4, false),
                                 FilterStream::CreateNopFilter()}),
                        1000));
    EXPECT_EQ(fs.Write(data.data(), data.size()), data.size());
    fs.Close();
    // The complete stream shows that the last pass travels through the whole chain: the encoder
    // learns of the end behind one filter, and its closing bytes still pass another.
    EXPECT_TRUE(Inflate(host.Bytes(), -15) == data);
}

TEST_F(FilterStreamTest, EncoderStartsANewStreamAfterTheLastBlock)
{
    // One filter object serves two streams in turn. Its compressor has to begin afresh after the
    // last pass, or the second host would hold a continuation that cannot be inflated by itself.
    FilterStream::TFilter enc = FilterStream::CreateZipEncodeFilter(2, false);
    const std::string a = Pattern(3000, 1), b = Pattern(2000, 2);
    RecordingHost h1, h2;
    FilterStream fs;
    fs.SetReading(false);
    ASSERT_TRUE(fs.Open(&h1, Filters({enc}), 1024));
    fs.Write(a.data(), a.size());
    fs.Close();
    ASSERT_TRUE(fs.Open(&h2, Filters({enc}), 1024));
    fs.Write(b.data(), b.size());
    fs.Close();
    EXPECT_TRUE(Inflate(h1.Bytes(), -15) == a);
    EXPECT_TRUE(Inflate(h2.Bytes(), -15) == b);
}

TEST_F(FilterStreamTest, DecoderRefusesFlushAndUnknownCodes)
{
    FilterStream::TFilter dec = FilterStream::CreateZipDecodeFilter(false);
    ASSERT_TRUE(static_cast<bool>(dec));
    BinMem in;
    EXPECT_EQ(dec(in, FilterStream::eFilterFlush), nullptr);
    EXPECT_EQ(dec(in, static_cast<FilterStream::TFilterOp>(-1)), nullptr);
    EXPECT_EQ(dec(in, static_cast<FilterStream::TFilterOp>(3)), nullptr);
    BinMem* out = dec(in, FilterStream::eFilterData);
    // Empty input gives an empty buffer and not null, because null would stop the pipeline as a
    // failure. The refused calls before it have not made the decoder unusable.
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->GetSize(), 0);
    // A reader's end of input: the last block is inflated like any other.
    out = dec(in, FilterStream::eFilterLast);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->GetSize(), 0);
}

TEST_F(FilterStreamTest, EncoderRefusesUnknownCodes)
{
    FilterStream::TFilter enc = FilterStream::CreateZipEncodeFilter(3, true);
    BinMem in;
    in.Write("abc", 3);
    EXPECT_EQ(enc(in, static_cast<FilterStream::TFilterOp>(-1)), nullptr);
    EXPECT_EQ(enc(in, static_cast<FilterStream::TFilterOp>(3)), nullptr);
    BinMem* out = enc(in, FilterStream::eFilterFlush);
    ASSERT_NE(out, nullptr);
    EXPECT_GT(out->GetSize(), 0) << "a flush emits what deflate held back";
    // The output is handed over rewound, so the next stage can read it from the start.
    EXPECT_EQ(out->Tell(), 0);
}

TEST_F(FilterStreamTest, DecodeFilterInWriteModeFailsFlush)
{
    RecordingHost host;
    FilterStream fs;
    fs.SetReading(false);
    ASSERT_TRUE(fs.Open(&host, Filters({FilterStream::CreateZipDecodeFilter(true)}), 64));
    // The write succeeds because 3 bytes only go into the buffer of 64; the decoder has not seen
    // them yet. Its refusal shows with the flush.
    EXPECT_EQ(fs.Write("abc", 3), 3u);
    EXPECT_FALSE(fs.Flush());
    EXPECT_EQ(host.GetSize(), 0) << "nothing reaches the host";
    fs.Close();
    EXPECT_EQ(host.GetSize(), 0) << "the final pass fails too: these bytes are no compressed data";
}

TEST_F(FilterStreamTest, DecodingCorruptDataFails)
{
    // Bytes of 0xff form neither a gzip nor a zlib header, so the decoder fails on the first
    // block.
    RecordingHost host(std::string(64, '\xff'));
    FilterStream rd;
    ASSERT_TRUE(rd.Open(&host, Filters({FilterStream::CreateZipDecodeFilter(true)}), 32));
    char buf[16];
    EXPECT_EQ(rd.Read(buf, sizeof buf), FilterStream::kFailed);
    unsigned char* p = nullptr;
    // GetReadBuff reports the failure as 0, so its callers cannot tell it from the end of the
    // data, as callers of Read can.
    EXPECT_EQ(rd.GetReadBuff(&p, 0), 0u);
}

TEST_F(FilterStreamTest, FailingFilterFailsReadWriteSkipFlush)
{
    RecordingHost src(Pattern(100));
    FilterStream rd;
    ASSERT_TRUE(rd.Open(&src, Filters({FailingFilter()}), 32));
    char buf[10];
    EXPECT_EQ(rd.Read(buf, 10), FilterStream::kFailed);
    EXPECT_FALSE(rd.Skip(5));

    RecordingHost dst;
    FilterStream wr;
    wr.SetReading(false);
    ASSERT_TRUE(wr.Open(&dst, Filters({FailingFilter()}), 32));
    const std::string data = Pattern(100);
    // 100 bytes are more than one block of 32, so the filter runs inside Write and the failure
    // comes back at once. The next 5 bytes are only collected, and their failure appears first in
    // Flush.
    EXPECT_EQ(wr.Write(data.data(), 100), FilterStream::kFailed);
    EXPECT_EQ(wr.Write(data.data(), 5), 5u);
    EXPECT_FALSE(wr.Flush());
    EXPECT_EQ(dst.GetSize(), 0);
    // An empty filter function in the pipeline is a failure as well.
    FilterStream wr2;
    wr2.SetReading(false);
    ASSERT_TRUE(wr2.Open(&dst, Filters({FilterStream::TFilter()}), 32));
    wr2.Write("x", 1);
    EXPECT_FALSE(wr2.Flush());
}

TEST_F(FilterStreamTest, ShortHostWriteReturnsHostCountAndKeepsTheBuffer)
{
    RecordingHost host;
    host.m_nWriteLimit = 10;
    FilterStream fs;
    fs.SetReading(false);
    ASSERT_TRUE(fs.Open(&host, Filters({FilterStream::CreateNopFilter()}), 64));
    const std::string data = Pattern(200);
    // The first block of 64 goes to the host, which takes 10. Write then stops and returns the
    // host's count, so the caller sees a short write and not kFailed.
    EXPECT_EQ(fs.Write(data.data(), 200), 10u);
    EXPECT_EQ(fs.Write(data.data(), 20), 20u);
    // The 20 bytes are offered again as one block and only 10 are taken, which counts as a failed
    // flush.
    EXPECT_FALSE(fs.Flush());
    host.m_nWriteLimit = -1;
    EXPECT_TRUE(fs.Flush()) << "the buffer still held its bytes";
}

TEST_F(FilterStreamTest, WrongModeAndUnsupportedOperations)
{
    RecordingHost host(Pattern(50));
    // A start other than 0 lets the later checks show that Tell gives the host's position and not
    // the number of bytes handed out.
    host.Seek(7, pz::Stream::eSeekStart);
    FilterStream rd;
    ASSERT_TRUE(rd.Open(&host, FilterStream::TFilters(), 16));
    EXPECT_EQ(rd.Write("ab", 2), 0u);
    EXPECT_FALSE(rd.Flush());
    EXPECT_FALSE(rd.Seek(0, pz::Stream::eSeekStart));
    EXPECT_FALSE(rd.SeekStart());
    EXPECT_FALSE(rd.SeekEnd());
    EXPECT_FALSE(rd.SetSize(3));
    EXPECT_FALSE(rd.Reserve(3));
    EXPECT_FALSE(rd.Rollback(1));
    unsigned char* p = nullptr;
    EXPECT_EQ(rd.GetWriteBuff(&p, 4), 0u);
    EXPECT_EQ(rd.Tell(), 7);
    EXPECT_EQ(rd.GetSize(), 50);
    char buf[5];
    EXPECT_EQ(rd.Read(buf, 5), 5u);
    // The host stood at 7 and a whole block was fetched, so 7 + 16 = 23, although the caller has
    // received only 5 bytes.
    EXPECT_EQ(rd.Tell(), 23) << "Tell follows the host: one block of 16 was read";

    FilterStream wr;
    wr.SetReading(false);
    ASSERT_TRUE(wr.Open(&host, FilterStream::TFilters(), 16));
    // The wrong mode gives 0 and not kFailed, the same answer as at the end of the data.
    EXPECT_EQ(wr.Read(buf, 5), 0u);
    EXPECT_FALSE(wr.Skip(1));
    EXPECT_EQ(wr.GetReadBuff(&p, 0), 0u);
}

TEST_F(FilterStreamTest, IsEOFIsFalseBeforeTheFirstReadEvenOverAnEmptyHost)
{
    RecordingHost host;
    FilterStream fs;
    ASSERT_TRUE(fs.Open(&host, FilterStream::TFilters(), 0));
    // The end becomes known only through a read that finds nothing. A loop that tests IsEOF first
    // must therefore cope with a read of 0 bytes.
    EXPECT_FALSE(fs.IsEOF());
    char c;
    EXPECT_EQ(fs.Read(&c, 1), 0u);
}

TEST_F(FilterStreamTest, SkipAndGetReadBuffServeFilteredBytes)
{
    const std::string data = Pattern(1000);
    RecordingHost host(data);
    FilterStream fs;
    ASSERT_TRUE(fs.Open(&host, Filters({FilterStream::CreateNopFilter()}), 100));
    // With blocks of 100, skipping 250 bytes uses two blocks and half of the third. The byte read
    // next is number 250, which leaves 251 to 299, that is 49 bytes.
    EXPECT_TRUE(fs.Skip(250));
    char c;
    ASSERT_EQ(fs.Read(&c, 1), 1u);
    EXPECT_EQ(c, data[250]);
    unsigned char* p = nullptr;
    const unsigned long got = fs.GetReadBuff(&p, 0);
    ASSERT_EQ(got, 49u) << "what is left of the current block";
    EXPECT_EQ(std::string(reinterpret_cast<char*>(p), got), data.substr(251, 49));
    // The current block is used up, so the next one is fetched. A pointer from an earlier call
    // should not be used after this, as the buffer may be filled again.
    ASSERT_EQ(fs.GetReadBuff(&p, 10), 10u) << "a refill serves the next block";
    EXPECT_EQ(std::string(reinterpret_cast<char*>(p), 10), data.substr(300, 10));
    EXPECT_FALSE(fs.Skip(5000));
}

TEST_F(FilterStreamTest, GetWriteBuffAndRollbackWorkOnTheBuffer)
{
    RecordingHost host;
    FilterStream fs;
    fs.SetReading(false);
    ASSERT_TRUE(fs.Open(&host, FilterStream::TFilters(), 8));
    unsigned char* p = nullptr;
    // A length of 0 asks for all the room there is. The bytes count as collected as soon as they
    // are handed out, and Rollback gives back those that were not wanted.
    ASSERT_EQ(fs.GetWriteBuff(&p, 0), 8u);
    std::memcpy(p, "abcdefgh", 8);
    EXPECT_TRUE(fs.Rollback(3));
    // The rollback of 3 left 5 of the 8 bytes, "abcde". The amount has to be smaller than what is
    // collected, so giving back all 5 is refused.
    EXPECT_FALSE(fs.Rollback(5)) << "not smaller than the 5 bytes collected";
    ASSERT_EQ(fs.GetWriteBuff(&p, 2), 2u);
    std::memcpy(p, "XY", 2);
    // 5 + 2 bytes are in use, so only 1 of the 100 can be had. Callers have to use the returned
    // length and not the one they asked for.
    ASSERT_EQ(fs.GetWriteBuff(&p, 100), 1u) << "the room left";
    *p = 'Z';
    ASSERT_EQ(fs.GetWriteBuff(&p, 1), 1u) << "a full buffer is written out first";
    *p = '!';
    EXPECT_EQ(host.Bytes(), "abcdeXYZ");
    fs.Close();
    EXPECT_EQ(host.Bytes(), "abcdeXYZ!");
}

TEST_F(FilterStreamTest, CopyToAcceptsOnlyTheWholeStreamFromItsStart)
{
    RecordingHost host(Pattern(600));
    FilterStream fs;
    ASSERT_TRUE(fs.Open(&host, FilterStream::TFilters(), 128));
    BinMem dst;
    EXPECT_FALSE(fs.CopyTo(dst, 1, 0, 0));
    // The refusal comes before anything is fetched, so the full copy below can still start at the
    // first byte.
    EXPECT_TRUE(host.m_Reads.empty()) << "refused without reading";
    EXPECT_FALSE(fs.CopyTo(dst, 0, 0, 10));
    EXPECT_TRUE(fs.CopyTo(dst, 0, 0, 0));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(dst.GetBuffer()), dst.GetSize()), Pattern(600));
    // The first copy has used up the host, and this stream cannot go back, so a second copy is
    // refused instead of giving an empty result.
    EXPECT_FALSE(fs.CopyTo(dst, 0, 0, 0)) << "already read";
}

TEST_F(FilterStreamTest, CopyFromCompressesAWholeSource)
{
    const std::string data = Pattern(700000, 9);
    BinMem src;
    src.Write(data.data(), data.size());
    RecordingHost host;
    FilterStream fs;
    fs.SetReading(false);
    ASSERT_TRUE(fs.Open(&host, Filters({FilterStream::CreateZipEncodeFilter(1, true)}), 0));
    EXPECT_FALSE(fs.CopyFrom(src, 0, 5, 0));
    // src stands at its end after being filled and is not rewound here, so CopyFrom itself has to
    // begin at the first byte of its source.
    EXPECT_TRUE(fs.CopyFrom(src, 0, 0, 0));
    EXPECT_FALSE(fs.CopyFrom(src, 0, 0, 0)) << "already written";
    // The gzip stream is complete only after Close has run the last pass; Inflate would fail on
    // the host's bytes before that.
    fs.Close();
    EXPECT_TRUE(Inflate(host.Bytes(), 31) == data);
}

TEST_F(FilterStreamTest, TypedValuesGoThroughTheFilters)
{
    RecordingHost host;
    FilterStream wr;
    wr.SetReading(false);
    ASSERT_TRUE(wr.Open(&host, Filters({FilterStream::CreateZipEncodeFilter(0, false)}), 16));
    // These overloads take a typed value and return bool, unlike the raw form, which returns a
    // byte count.
    EXPECT_TRUE(wr.Write(int(0x12345678)));
    EXPECT_TRUE(wr.Write(2.5));
    EXPECT_TRUE(wr.Write(pz::StringA("hello filter")));
    wr.Close();
    host.SeekStart();
    FilterStream rd;
    // Blocks of 7 bytes cut the compressed data without regard to the values, so a value may have
    // to be put together from several blocks. The reads below must follow the order of the writes,
    // as nothing here asks the stream for types.
    ASSERT_TRUE(rd.Open(&host, Filters({FilterStream::CreateZipDecodeFilter(false)}), 7));
    int i = 0;
    double d = 0;
    pz::StringA s;
    EXPECT_TRUE(rd.Read(i));
    EXPECT_TRUE(rd.Read(d));
    EXPECT_TRUE(rd.Read(s));
    EXPECT_EQ(i, 0x12345678);
    EXPECT_EQ(d, 2.5);
    EXPECT_STREQ(s.GetString(), "hello filter");
}

TEST_F(FilterStreamTest, EqualityComparesTheHosts)
{
    // The third host has the same length but another seed, so only a comparison of the content can
    // tell it apart.
    RecordingHost a(Pattern(100)), b(Pattern(100)), c(Pattern(100, 2));
    FilterStream fa, fb, fc, closed;
    ASSERT_TRUE(fa.Open(&a, FilterStream::TFilters(), 0));
    ASSERT_TRUE(fb.Open(&b, FilterStream::TFilters(), 0));
    ASSERT_TRUE(fc.Open(&c, FilterStream::TFilters(), 0));
    EXPECT_TRUE(fa == fb);
    EXPECT_FALSE(fa == fc);
    EXPECT_FALSE(fa == closed);
    // A stream without a host is equal to nothing, not even to itself, so this operator cannot
    // serve to find a stream in a list that may contain closed ones.
    EXPECT_FALSE(closed == closed);
}

TEST_F(FilterStreamTest, ReopenWithASmallerBufferUsesThatSize)
{
    const std::string data = Pattern(300);
    RecordingHost h1(data), h2(data);
    FilterStream fs;
    ASSERT_TRUE(fs.Open(&h1, FilterStream::TFilters(), 256));
    ReadAll(fs);
    fs.Close();
    // The buffer from the first open was larger. The size given now must still decide how much is
    // asked from the host at a time.
    ASSERT_TRUE(fs.Open(&h2, FilterStream::TFilters(), 100));
    EXPECT_TRUE(ReadAll(fs, 1000) == data);
    // The first Read wants 1000 bytes, takes three blocks and then meets the end, which is the
    // first 0. ReadAll calls Read once more to learn that nothing is left, and this asks the host
    // again.
    EXPECT_EQ(h2.m_Reads, (std::vector<unsigned long>{100, 100, 100, 0, 0}));
}

} // namespace

} // namespace FilterStream_test
} // namespace
