/*
 * Exercises a stream that stores records inside a host stream as chains of equal clusters, each a
 * reference to the next cluster followed by payload, with -1 ending the chain. Control follows one
 * order throughout: position the host, call PrepareWrite or PrepareRead, transfer the bytes, and
 * after a write call EndWrite. Clusters a record no longer needs go to a free list whose head the
 * tests read with GetFreeHead and can hand to the next Open. Small helpers build recognisable
 * data, move whole records and inspect references directly in the host's memory. Two substitute
 * hosts add failing writes and offsets beyond four gigabytes, and the later tests damage
 * references or break off writes, then check that no chain loops or shares a cluster.
 */
#include <Platform/IO/ClusterStream.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Utils/Platform.h>
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {
namespace ClusterStream_test {

namespace {

using pz::BinMem;
using pz::ClusterStream;

// The step of 7 has no common factor with 256, so the bytes wrap without repeating within 256
// positions: base 1 gives 1, 8, 15 and, at index 64, 449 mod 256 = 193. A cluster read from the
// wrong place or in the wrong order therefore shows up in a comparison.
std::string Pattern(size_t n, unsigned char base = 1)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(base + i * 7);
    return s;
}

// Offsets here are raw host offsets, so a caller must add the reference width itself: with 4-byte
// references the payload of the cluster at 68 starts at 72. The range must lie inside the buffer,
// as nothing is checked.
std::string Bytes(const BinMem& m, long from, long n)
{
    return std::string(reinterpret_cast<const char*>(m.GetBuffer()) + from, static_cast<size_t>(n));
}

// Copies instead of casting the pointer, so any alignment works, and reads the reference as
// signed, so four 0xFF bytes come out as -1, the end of a chain.
int32_t Ref4(const BinMem& m, long at)
{
    int32_t v;
    std::memcpy(&v, m.GetBuffer() + at, 4);
    return v;
}

// Changes a reference behind the stream's back, without using the host's position; the tests
// damage chains with it.
void PutRef4(BinMem& m, long at, int32_t v) { std::memcpy(m.GetBuffer() + at, &v, 4); }

// Writes a record at the host's position (its end for a new one); returns its offset.
long WriteRecord(ClusterStream& cs, pz::Stream& host, long at, const std::string& data)
{
    if (at < 0)
        host.SeekEnd();
    else
        host.Seek(at, pz::Stream::eSeekStart);
    // The host's position at this moment selects the record: an existing cluster is rewritten in
    // place, while the host's end asks for a new one. That one may come from the free list, so the
    // offset returned can lie below the end.
    const long off = cs.PrepareWrite(0);
    if (off < 0)
        return off;
    // The codes -2 and -3 differ from the -1 of a refused PrepareWrite, so a failed assertion
    // tells which step went wrong.
    if (cs.Write(data.data(), data.size()) != data.size())
        return -2;
    // The record is finished only here: the end of the chain is settled and surplus clusters are
    // freed, so its result counts as much as that of Write.
    if (!cs.EndWrite())
        return -3;
    return off;
}

std::string ReadRecord(ClusterStream& cs, pz::Stream& host, long at, size_t n)
{
    host.Seek(at, pz::Stream::eSeekStart);
    // The text returned on failure cannot equal the data a test expects, so callers need no
    // separate check.
    if (!cs.PrepareRead(0))
        return "<PrepareRead failed>";
    std::string out(n, '\0');
    // Cut to the count actually read, so a short read makes the comparison fail instead of leaving
    // zeros at the end.
    out.resize(cs.Read(&out[0], n));
    return out;
}

// Every chain (records and free list) of a host of 4-byte references: references in bounds,
// no cycle, and no cluster in two chains.
::testing::AssertionResult ChainsSound(const BinMem& host, long s, const std::vector<long>& records, long freeHead)
{
    // A reference takes 4 bytes in front of the s payload bytes, so s = 16 puts neighbouring
    // clusters 20 apart.
    const long whole = 4 + s;
    // Shared by all the chains, not reset for each: that is how one set finds both a cycle and a
    // cluster that two chains have in common. A cluster that belongs to no chain is not reported.
    std::set<long> seen;
    std::vector<long> starts = records;
    // The free list is walked as the last chain, so a message naming chain records.size() means
    // the free list. A head of -1 is an empty list and passes at once.
    starts.push_back(freeHead);
    for (size_t i = 0; i < starts.size(); ++i) {
        long at = starts[i];
        while (at != -1) {
            // Must come before the reference is read, since a damaged one would take Ref4 outside
            // the buffer. The whole cluster has to fit, not just its start: in a host of 60 bytes
            // with s = 16, offset 40 passes and 50 does not.
            if (at < 0 || at + whole > host.GetSize())
                return ::testing::AssertionFailure() << "chain " << i << " leaves the host at " << at;
            // Also what ends the walk: each turn adds a new offset to the set or returns, so even
            // a cyclic chain finishes.
            if (!seen.insert(at).second)
                return ::testing::AssertionFailure() << "cluster " << at << " reached twice (chain " << i << ")";
            at = Ref4(host, at);
        }
    }
    return ::testing::AssertionSuccess();
}

// A host over a memory stream whose writes fail from the k-th call on (0-based).
class FaultyHost : public pz::Stream {
public:
    // Works on its own copy of the content, so each run in a loop starts from the same undamaged
    // host.
    explicit FaultyHost(const BinMem& content) : m_Mem(content) { m_Mem.SeekStart(); }
    void Close() override {}
    long GetSize() const override { return m_Mem.GetSize(); }
    bool SetSize(long size) override { return m_Mem.SetSize(size); }
    bool Seek(long offset, PSeekPos origin) override { return m_Mem.Seek(offset, origin); }
    bool SeekStart() override { return m_Mem.SeekStart(); }
    bool SeekEnd() override { return m_Mem.SeekEnd(); }
    long Tell() const override { return m_Mem.Tell(); }
    bool Skip(long n) override { return m_Mem.Skip(n); }
    unsigned long Read(void* dst, unsigned long n) override { return m_Mem.Read(dst, n); }
    unsigned long Write(const void* src, unsigned long n) override
    {
        // Refused calls are counted too, and once the limit is reached every later write fails, as
        // on a host that has gone away for good. With m_nFailFrom = 2, calls 0 and 1 succeed and
        // the rest store nothing.
        if (m_nCalls++ >= m_nFailFrom)
            return 0;
        return m_Mem.Write(src, n);
    }
    bool CopyTo(Stream&, unsigned long, unsigned long, unsigned long) override { return false; }
    bool CopyFrom(Stream&, unsigned long, unsigned long, unsigned long) override { return false; }
    bool IsOpen() const override { return true; }
    int GetType() const override { return eFileStream; }

    // Public so that tests can inspect the bytes left behind without going through the stream.
    BinMem m_Mem;
    long m_nCalls = 0;
    // Far above the number of writes a test makes, so by default nothing fails and m_nCalls simply
    // counts the writes.
    long m_nFailFrom = 1L << 40;
};

// A sparse host: offsets far beyond any memory, unwritten bytes read as zero.
class SparseHost : public pz::Stream {
public:
    void Close() override {}
    long GetSize() const override { return m_nSize; }
    bool SetSize(long size) override
    {
        m_nSize = size;
        return true;
    }
    bool Seek(long offset, PSeekPos origin) override
    {
        const long base = origin == eSeekStart ? 0 : origin == eSeekCurrent ? m_nPos : m_nSize;
        if (base + offset < 0)
            return false;
        m_nPos = base + offset;
        // Seeking past the end extends the host without storing anything, so a test can place its
        // end at 5000000000 at no cost in memory. A seek to before offset 0 is refused above and
        // leaves the position alone.
        if (m_nPos > m_nSize)
            m_nSize = m_nPos;
        return true;
    }
    bool SeekStart() override { return Seek(0, eSeekStart); }
    bool SeekEnd() override { return Seek(0, eSeekEnd); }
    long Tell() const override { return m_nPos; }
    bool Skip(long n) override { return Seek(n, eSeekCurrent); }
    unsigned long Read(void* dst, unsigned long n) override
    {
        unsigned char* d = static_cast<unsigned char*>(dst);
        unsigned long i = 0;
        // Stops at m_nSize and returns the shorter count; below that, a byte missing from the map
        // is a gap and reads as zero.
        for (; i < n && m_nPos < m_nSize; ++i, ++m_nPos) {
            auto it = m_Bytes.find(m_nPos);
            d[i] = it == m_Bytes.end() ? 0 : it->second;
        }
        return i;
    }
    unsigned long Write(const void* src, unsigned long n) override
    {
        const unsigned char* s = static_cast<const unsigned char*>(src);
        for (unsigned long i = 0; i < n; ++i)
            m_Bytes[m_nPos++] = s[i];
        if (m_nPos > m_nSize)
            m_nSize = m_nPos;
        return n;
    }
    bool CopyTo(Stream&, unsigned long, unsigned long, unsigned long) override { return false; }
    bool CopyFrom(Stream&, unsigned long, unsigned long, unsigned long) override { return false; }
    bool IsOpen() const override { return true; }
    int GetType() const override { return eFileStream; }

    // Holds just the bytes written, keyed by host offset.
    std::map<long, unsigned char> m_Bytes;
    long m_nSize = 0;
    long m_nPos = 0;
};

// The last error is kept outside the stream under test, so a test that checks it clears it first;
// otherwise an error from earlier steps could satisfy the check.
class ClusterStreamTest : public qortest::PlatformTest {
protected:
    static pz::Exception::PTypes LastErrorType() { return pz::Platform::GetLastErrorData()->m_Type; }
    static void ClearLastError() { pz::Platform::GetLastErrorData()->Set(0, pz::Exception::eNoError, 0, "", ""); }
};

TEST_F(ClusterStreamTest, OpenWithClusterSizeZeroStaysClosed)
{
    BinMem host;
    ClusterStream cs;
    EXPECT_FALSE(cs.IsOpen());
    EXPECT_EQ(cs.GetType(), 3);
    // Size zero is accepted but opens nothing, so the return value of Open alone does not tell
    // that the stream is usable; IsOpen does. A null host, in contrast, makes Open itself fail.
    EXPECT_TRUE(cs.Open(&host, 0, -1, false));
    EXPECT_FALSE(cs.IsOpen());
    EXPECT_FALSE(cs.Open(nullptr, 64, -1, false));
    host.Write("x", 1);
    EXPECT_TRUE(cs.Open(&host, 64, -1, false));
    EXPECT_TRUE(cs.IsOpen());
    EXPECT_EQ(cs.GetClusterSize(), 64u);
    EXPECT_EQ(cs.GetRefWidth(), 4);
    cs.Close();
    EXPECT_FALSE(cs.IsOpen());
}

TEST_F(ClusterStreamTest, HundredByteRecordMakesTwoClustersWithZerosAfterTheData)
{
    BinMem host;
    ClusterStream cs;
    ASSERT_TRUE(cs.Open(&host, 64, -1, false));
    const std::string data = Pattern(100);
    EXPECT_EQ(cs.PrepareWrite(0), 0);
    EXPECT_EQ(cs.Write(data.data(), 100), 100u);
    EXPECT_TRUE(cs.EndWrite());
    // 100 bytes need two payloads of 64, and each cluster is 4 + 64 = 68 bytes, giving 136. The
    // second cluster holds the remaining 36 bytes at 72 to 107, so 28 padding bytes follow from
    // 108.
    ASSERT_EQ(host.GetSize(), 136);
    EXPECT_EQ(Ref4(host, 0), 68);
    EXPECT_EQ(Bytes(host, 4, 64), data.substr(0, 64));
    EXPECT_EQ(Ref4(host, 68), -1);
    EXPECT_EQ(Bytes(host, 72, 36), data.substr(64));
    // The buffer held the first cluster's bytes: none of them is written after the record's end.
    EXPECT_EQ(Bytes(host, 108, 28), std::string(28, '\0'));
    EXPECT_EQ(cs.GetFreeHead(), -1);
    EXPECT_EQ(ReadRecord(cs, host, 0, 100), data);
}

TEST_F(ClusterStreamTest, BytesAfterTheDataAreZerosEvenAfterAReadFilledTheBuffer)
{
    BinMem host;
    ClusterStream cs;
    ASSERT_TRUE(cs.Open(&host, 64, -1, false));
    ASSERT_EQ(WriteRecord(cs, host, -1, std::string(64, '\xAA')), 0);
    EXPECT_EQ(ReadRecord(cs, host, 0, 64), std::string(64, '\xAA'));
    // The buffer now holds 0xAA everywhere.
    const long off = WriteRecord(cs, host, -1, "0123456789");
    ASSERT_EQ(off, 68);
    EXPECT_EQ(Bytes(host, 72, 10), "0123456789");
    // The ten bytes end at 82 and the cluster at 136, which leaves 54 bytes. Any 0xAA among them
    // would be old buffer content leaking into the new record.
    EXPECT_EQ(Bytes(host, 82, 54), std::string(54, '\0'));
}

TEST_F(ClusterStreamTest, ShorterRewriteFreesTheSurplusWhichTheNextRecordReuses)
{
    BinMem host;
    ClusterStream cs;
    ASSERT_TRUE(cs.Open(&host, 64, -1, false));
    ASSERT_EQ(WriteRecord(cs, host, -1, Pattern(100)), 0);

    // Rewritten in place with 10 bytes: keeps its first cluster, frees the one at 68.
    ASSERT_EQ(WriteRecord(cs, host, 0, "abcdefghij"), 0);
    EXPECT_EQ(Ref4(host, 0), -1);
    EXPECT_EQ(Bytes(host, 4, 10), "abcdefghij");
    EXPECT_EQ(Bytes(host, 14, 54), std::string(54, '\0'));
    EXPECT_EQ(cs.GetFreeHead(), 68);
    EXPECT_EQ(host.GetSize(), 136);

    // A new record at the end takes the freed cluster; the host does not grow.
    const std::string second = Pattern(20, 50);
    EXPECT_EQ(WriteRecord(cs, host, -1, second), 68);
    EXPECT_EQ(cs.GetFreeHead(), -1);
    EXPECT_EQ(host.GetSize(), 136);
    EXPECT_EQ(ReadRecord(cs, host, 0, 10), "abcdefghij");
    EXPECT_EQ(ReadRecord(cs, host, 68, 20), second);
    EXPECT_TRUE(ChainsSound(host, 64, {0, 68}, cs.GetFreeHead()));
}

TEST_F(ClusterStreamTest, LongerRewriteReusesItsOldClustersFirst)
{
    BinMem host;
    ClusterStream cs;
    ASSERT_TRUE(cs.Open(&host, 16, -1, false));
    ASSERT_EQ(WriteRecord(cs, host, -1, Pattern(40)), 0); // clusters 0, 20, 40
    ASSERT_EQ(WriteRecord(cs, host, -1, Pattern(10)), 60);
    const std::string longer = Pattern(70, 9);
    ASSERT_EQ(WriteRecord(cs, host, 0, longer), 0);
    EXPECT_EQ(Ref4(host, 0), 20);
    EXPECT_EQ(Ref4(host, 20), 40);
    // 70 bytes fill four payloads of 16 and put 6 bytes in a fifth. The cluster at 60 belongs to
    // the other record, so the chain steps over it to the host's end at 80.
    EXPECT_EQ(Ref4(host, 40), 80) << "then the host grows";
    EXPECT_EQ(ReadRecord(cs, host, 0, 70), longer);
    EXPECT_EQ(ReadRecord(cs, host, 60, 10), Pattern(10));
    EXPECT_TRUE(ChainsSound(host, 16, {0, 60}, cs.GetFreeHead()));
}

TEST_F(ClusterStreamTest, FreeingAChainOntoANonEmptyFreeListLinksItsTailToTheOldHead)
{
    BinMem host;
    ClusterStream cs;
    ASSERT_TRUE(cs.Open(&host, 8, -1, false));
    ASSERT_EQ(WriteRecord(cs, host, -1, Pattern(8)), 0);   // one cluster at 0
    ASSERT_EQ(WriteRecord(cs, host, -1, Pattern(24)), 12); // 12, 24, 36
    host.Seek(0, pz::Stream::eSeekStart);
    // Without an argument the chain to free starts at the host's position; the call below names
    // its start instead.
    EXPECT_TRUE(cs.FreeClusters());
    EXPECT_EQ(cs.GetFreeHead(), 0);
    EXPECT_TRUE(cs.FreeClusters(12));
    EXPECT_EQ(cs.GetFreeHead(), 12);
    // The list now runs 12, 24, 36, 0. Had the tail kept its -1, the cluster at 0 would be lost to
    // later records.
    EXPECT_EQ(Ref4(host, 36), 0) << "the chain's end continues into the old free list";
    EXPECT_TRUE(ChainsSound(host, 8, {}, cs.GetFreeHead()));
    // Freeing the head again would make a cycle of the free list: refused.
    EXPECT_FALSE(cs.FreeClusters(12));
    EXPECT_EQ(cs.GetFreeHead(), 12);
    EXPECT_TRUE(ChainsSound(host, 8, {}, cs.GetFreeHead()));
}

TEST_F(ClusterStreamTest, HeadSkipLeavesTheFirstPayloadBytesAlone)
{
    BinMem host;
    ClusterStream cs;
    ASSERT_TRUE(cs.Open(&host, 64, -1, false));
    ASSERT_EQ(WriteRecord(cs, host, -1, std::string(64, 'h')), 0);
    host.Seek(0, pz::Stream::eSeekStart);
    ASSERT_EQ(cs.PrepareWrite(4), 0);
    // Tell counts in host offsets: cluster start 0, plus 4 for the reference, plus the 4 bytes
    // skipped.
    EXPECT_EQ(cs.Tell(), 0 + 4 + 4);
    EXPECT_EQ(cs.Write("BODY", 4), 4u);
    EXPECT_EQ(cs.Tell(), 12);
    EXPECT_TRUE(cs.EndWrite());
    // The skipped bytes keep their old content when the cluster is rewritten, so an owner can keep
    // a header there and replace just the body.
    EXPECT_EQ(Bytes(host, 4, 8), "hhhhBODY");
    host.Seek(0, pz::Stream::eSeekStart);
    ASSERT_TRUE(cs.PrepareRead(4));
    EXPECT_EQ(cs.Tell(), 8);
    char buf[4];
    ASSERT_EQ(cs.Read(buf, 4), 4u);
    EXPECT_EQ(std::string(buf, 4), "BODY");
}

TEST_F(ClusterStreamTest, HeadSkipNotBelowTheClusterSizeIsReported)
{
    BinMem host;
    ClusterStream cs;
    ASSERT_TRUE(cs.Open(&host, 16, -1, false));
    qortest::ScopedCaptureLog log;
    // A skip as large as the payload leaves no room in the first cluster. That is reported in the
    // log, yet the write still goes ahead.
    EXPECT_EQ(cs.PrepareWrite(16), 0);
    EXPECT_FALSE(log.Matching("nSkipSize < m_Cluster.GetSize()").empty());
    EXPECT_EQ(cs.Write("abc", 3), 3u);
    EXPECT_TRUE(cs.EndWrite());
    // The data went to the next cluster; a read with the same head skip finds it.
    host.Seek(0, pz::Stream::eSeekStart);
    ASSERT_TRUE(cs.PrepareRead(16));
    char buf[3];
    ASSERT_EQ(cs.Read(buf, 3), 3u);
    EXPECT_EQ(std::string(buf, 3), "abc");
}

TEST_F(ClusterStreamTest, WideReferencesReachBeyondFourGigabytes)
{
    SparseHost host;
    ClusterStream cs;
    ASSERT_TRUE(cs.Open(&host, 64, -1, true));
    const long start = 5000000000L;
    ASSERT_TRUE(host.Seek(start, pz::Stream::eSeekStart));
    const std::string data = Pattern(100);
    EXPECT_EQ(cs.PrepareWrite(0), start);
    EXPECT_EQ(cs.Write(data.data(), data.size()), data.size());
    EXPECT_TRUE(cs.EndWrite());
    // With wide references a cluster is 8 + 64 = 72 bytes, and the 100 bytes take two. The seek
    // above has already moved the host's end to start, so the growth is exactly 144.
    EXPECT_EQ(host.GetSize(), start + 2 * 72);
    int64_t first, second;
    host.Seek(start, pz::Stream::eSeekStart);
    ASSERT_EQ(host.Read(&first, 8), 8u);
    host.Seek(start + 72, pz::Stream::eSeekStart);
    ASSERT_EQ(host.Read(&second, 8), 8u);
    EXPECT_EQ(first, start + 72);
    EXPECT_EQ(second, -1) << "the terminator is eight bytes of 0xFF";
    EXPECT_EQ(ReadRecord(cs, host, start, 100), data);

    // Rewritten short, then a new record takes the freed cluster back.
    host.Seek(start, pz::Stream::eSeekStart);
    ASSERT_EQ(cs.PrepareWrite(0), start);
    cs.Write("x", 1);
    ASSERT_TRUE(cs.EndWrite());
    EXPECT_EQ(cs.GetFreeHead(), start + 72);
    host.SeekEnd();
    EXPECT_EQ(cs.PrepareWrite(0), start + 72);
}

TEST_F(ClusterStreamTest, NarrowReferencesRefuseClustersFromTwoGigabytesOn)
{
    SparseHost host;
    ClusterStream cs;
    ASSERT_TRUE(cs.Open(&host, 64, -1, false));
    ASSERT_TRUE(host.Seek(5000000000L, pz::Stream::eSeekStart));
    // 5000000000 exceeds 2147483647, the largest value a signed 4-byte reference can hold, so no
    // other cluster could point to this one. The refusal has to come before anything is written.
    EXPECT_EQ(cs.PrepareWrite(0), -1);
    EXPECT_EQ(host.GetSize(), 5000000000L) << "nothing appended";
}

TEST_F(ClusterStreamTest, ReadingPastTheChainEndIsShort)
{
    BinMem host;
    ClusterStream cs;
    ASSERT_TRUE(cs.Open(&host, 64, -1, false));
    ASSERT_EQ(WriteRecord(cs, host, -1, Pattern(100)), 0);
    host.Seek(0, pz::Stream::eSeekStart);
    ASSERT_TRUE(cs.PrepareRead(0));
    std::string buf(500, '\0');
    // The chain does not record the data's length: 2 * 64 = 128 bytes come back, the last 28 of
    // them padding. Whoever needs the exact length must store it separately.
    EXPECT_EQ(cs.Read(&buf[0], 500), 128u) << "two whole payloads, then the chain ends";
    EXPECT_EQ(buf.substr(0, 100), Pattern(100));
    EXPECT_EQ(cs.Read(&buf[0], 1), 0u);
}

TEST_F(ClusterStreamTest, SkipAcrossTwoBoundariesThenRead)
{
    BinMem host;
    ClusterStream cs;
    ASSERT_TRUE(cs.Open(&host, 16, -1, false));
    const std::string data = Pattern(80);
    ASSERT_EQ(WriteRecord(cs, host, -1, data), 0);
    host.Seek(0, pz::Stream::eSeekStart);
    ASSERT_TRUE(cs.PrepareRead(0));
    EXPECT_TRUE(cs.Skip(5));
    // 35 = 2 * 16 + 3, so the position is 3 bytes into the third payload, two cluster boundaries
    // further on.
    EXPECT_TRUE(cs.Skip(30)); // ends at 35, in the third cluster
    char buf[10];
    ASSERT_EQ(cs.Read(buf, 10), 10u);
    EXPECT_EQ(std::string(buf, 10), data.substr(35, 10));
    EXPECT_TRUE(cs.Skip(3)); // to 48, the end of the third cluster
    ASSERT_EQ(cs.Read(buf, 4), 4u);
    EXPECT_EQ(std::string(buf, 4), data.substr(48, 4));
    // From 52 the 28 bytes lead exactly to 80, the end of the fifth payload. Arriving at the end
    // counts as success; one byte more does not.
    EXPECT_TRUE(cs.Skip(12 + 16)); // to 80, the end of the record
    EXPECT_EQ(cs.Read(buf, 1), 0u);
    EXPECT_FALSE(cs.Skip(1));
}

TEST_F(ClusterStreamTest, TypedValuesCrossClusterBoundaries)
{
    BinMem host;
    ClusterStream cs;
    // A payload of 6 bytes makes the values straddle clusters: after the 2-byte short, the 8-byte
    // double covers payload bytes 2 to 9 and crosses the boundary at 6.
    ASSERT_TRUE(cs.Open(&host, 6, -1, false));
    host.SeekEnd();
    ASSERT_EQ(cs.PrepareWrite(0), 0);
    EXPECT_TRUE(cs.Write(static_cast<short>(7)));
    EXPECT_TRUE(cs.Write(1.25));
    EXPECT_TRUE(cs.Write(pz::StringA("clusters")));
    EXPECT_TRUE(cs.Write(-5));
    EXPECT_TRUE(cs.EndWrite());
    host.Seek(0, pz::Stream::eSeekStart);
    ASSERT_TRUE(cs.PrepareRead(0));
    short s = 0;
    double d = 0;
    pz::StringA str;
    int i = 0;
    EXPECT_TRUE(cs.Read(s));
    EXPECT_TRUE(cs.Read(d));
    EXPECT_TRUE(cs.Read(str));
    EXPECT_TRUE(cs.Read(i));
    EXPECT_EQ(s, 7);
    EXPECT_EQ(d, 1.25);
    EXPECT_STREQ(str.GetString(), "clusters");
    EXPECT_EQ(i, -5);
}

TEST_F(ClusterStreamTest, UnsupportedOperationsReportAndFail)
{
    BinMem host;
    ClusterStream cs;
    ASSERT_TRUE(cs.Open(&host, 16, -1, false));
    qortest::ScopedCaptureLog log;
    EXPECT_EQ(cs.GetSize(), -1);
    EXPECT_FALSE(cs.SetSize(1));
    EXPECT_FALSE(cs.Seek(0, pz::Stream::eSeekStart));
    EXPECT_FALSE(cs.SeekStart());
    EXPECT_FALSE(cs.SeekEnd());
    BinMem other;
    EXPECT_FALSE(cs.CopyTo(other, 0, 0, 0));
    EXPECT_FALSE(cs.CopyFrom(other, 0, 0, 0));
    EXPECT_FALSE(cs.Skip(1)) << "not reading";
    // One report for each of the eight calls above. A call that also reported through another,
    // such as SeekStart through Seek, would raise the count.
    EXPECT_EQ(log.Matching("<RUNTIME ASSERTION>").size(), 8u);
    EXPECT_FALSE(log.Matching("GetSize").empty());
    EXPECT_FALSE(log.Matching("CopyFrom").empty());
    char c;
    EXPECT_EQ(cs.Read(&c, 1), 0u) << "not reading";
    EXPECT_EQ(cs.Write(&c, 1), 0u) << "not writing";
}

// ---- Damaged hosts ----

TEST_F(ClusterStreamTest, ReferenceOutOfBoundsEndsAReadCleanly)
{
    BinMem host;
    ClusterStream cs;
    ASSERT_TRUE(cs.Open(&host, 16, -1, false));
    ASSERT_EQ(WriteRecord(cs, host, -1, Pattern(48)), 0); // 0 -> 20 -> 40
    PutRef4(host, 20, 1000000);
    ClearLastError();
    host.Seek(0, pz::Stream::eSeekStart);
    // Still succeeds, because the first cluster's own reference, 20, is valid. The fault is met
    // when the read moves on to the cluster at 20, whose payload is then not delivered at all: 16
    // bytes, not 32.
    ASSERT_TRUE(cs.PrepareRead(0));
    std::string buf(48, '\0');
    EXPECT_EQ(cs.Read(&buf[0], 48), 16u) << "the second cluster names a place outside the host";
    EXPECT_EQ(LastErrorType(), pz::Exception::eFileCorrupted);
    EXPECT_EQ(cs.Read(&buf[0], 1), 0u);

    // Negative references other than -1, and a cluster that runs past the host's end, too.
    PutRef4(host, 20, -7);
    host.Seek(0, pz::Stream::eSeekStart);
    ASSERT_TRUE(cs.PrepareRead(0));
    EXPECT_EQ(cs.Read(&buf[0], 48), 16u);
    // The host has 60 bytes, so this names offset 50: a start inside the host, but a cluster of 20
    // bytes would end at 70.
    PutRef4(host, 20, static_cast<int32_t>(host.GetSize() - 10));
    host.Seek(0, pz::Stream::eSeekStart);
    ASSERT_TRUE(cs.PrepareRead(0));
    EXPECT_EQ(cs.Read(&buf[0], 48), 16u);
    PutRef4(host, 0, 999);
    host.Seek(0, pz::Stream::eSeekStart);
    // Now the first cluster itself holds the bad reference, so preparing fails before any byte is
    // read.
    EXPECT_FALSE(cs.PrepareRead(0));
    host.Seek(0, pz::Stream::eSeekStart);
    EXPECT_EQ(cs.PrepareWrite(0), -1) << "a damaged record is not rewritten";
}

TEST_F(ClusterStreamTest, CyclicChainEndsReadAndSkipCleanly)
{
    BinMem host;
    ClusterStream cs;
    ASSERT_TRUE(cs.Open(&host, 16, -1, false));
    ASSERT_EQ(WriteRecord(cs, host, -1, Pattern(48)), 0); // 0 -> 20 -> 40
    PutRef4(host, 40, 20);                                // 40 -> 20: a cycle
    host.Seek(0, pz::Stream::eSeekStart);
    ASSERT_TRUE(cs.PrepareRead(0));
    // Far larger than the chain, so the read can end early only by noticing the cycle.
    std::string buf(100000, '\0');
    const unsigned long got = cs.Read(&buf[0], buf.size());
    EXPECT_GE(got, 48u);
    // The range leaves the way of detecting a cycle open: each of the three clusters must be
    // delivered once, and repeats are tolerated up to eight clusters in total, 128 bytes.
    EXPECT_LE(got, 16u * 8) << "the cycle is found within a few turns";
    EXPECT_EQ(buf.substr(0, 48), Pattern(48));

    host.Seek(0, pz::Stream::eSeekStart);
    ASSERT_TRUE(cs.PrepareRead(0));
    EXPECT_FALSE(cs.Skip(100000));

    // A cluster that names itself.
    PutRef4(host, 0, 0);
    host.Seek(0, pz::Stream::eSeekStart);
    ASSERT_TRUE(cs.PrepareRead(0));
    EXPECT_EQ(cs.Read(&buf[0], 1000), 16u);
}

TEST_F(ClusterStreamTest, CyclicChainIsNeitherRewrittenRoundNorFreed)
{
    BinMem host;
    ClusterStream cs;
    ASSERT_TRUE(cs.Open(&host, 16, -1, false));
    ASSERT_EQ(WriteRecord(cs, host, -1, Pattern(48)), 0); // 0 -> 20 -> 40
    PutRef4(host, 40, 0);                                 // back to the start
    host.Seek(0, pz::Stream::eSeekStart);
    ASSERT_EQ(cs.PrepareWrite(0), 0);
    const std::string data = Pattern(200);
    // Three payloads of 16 are available. Going round again would overwrite the record's own first
    // bytes, and taking new clusters would hide the damage.
    EXPECT_EQ(cs.Write(data.data(), data.size()), 48u) << "the writer stops where the chain comes back";
    EXPECT_FALSE(cs.EndWrite());
    EXPECT_EQ(host.GetSize(), 60) << "nothing written elsewhere";

    // A cyclic chain has no tail to link to the old free list, so it is refused as a whole and the
    // head stays as it was.
    EXPECT_FALSE(cs.FreeClusters(0));
    EXPECT_EQ(cs.GetFreeHead(), -1);

    // A short rewrite ends the chain at its first cluster; the tail, which comes back to it, is
    // not put on the free list.
    host.Seek(0, pz::Stream::eSeekStart);
    ASSERT_EQ(cs.PrepareWrite(0), 0);
    cs.Write("ab", 2);
    EXPECT_TRUE(cs.EndWrite());
    EXPECT_EQ(Ref4(host, 0), -1);
    // The tail runs 20, 40, 0. On the free list it would offer the record's own first cluster to
    // the next writer.
    EXPECT_EQ(cs.GetFreeHead(), -1);
}

TEST_F(ClusterStreamTest, DamagedFreeListIsDroppedNotHandedOutTwice)
{
    BinMem host;
    ClusterStream cs;
    ASSERT_TRUE(cs.Open(&host, 16, -1, false));
    ASSERT_EQ(WriteRecord(cs, host, -1, Pattern(48)), 0); // 0 -> 20 -> 40
    host.Seek(0, pz::Stream::eSeekStart);
    ASSERT_TRUE(cs.FreeClusters());
    ASSERT_EQ(cs.GetFreeHead(), 0);
    PutRef4(host, 40, 20); // the free list now turns round: 0 -> 20 -> 40 -> 20

    ClusterStream reopened;
    ASSERT_TRUE(reopened.Open(&host, 16, 0, false));
    ClearLastError();
    const long a = WriteRecord(reopened, host, -1, Pattern(40));
    // Each record of 40 bytes needs three clusters. If the list were followed blindly, the first
    // could take 0, 20 and 40 and the second would be given 20 again, so two records would share
    // it.
    const long b = WriteRecord(reopened, host, -1, Pattern(40, 3));
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_EQ(LastErrorType(), pz::Exception::eFileCorrupted);
    EXPECT_EQ(reopened.GetFreeHead(), -1);
    EXPECT_TRUE(ChainsSound(host, 16, {a, b}, reopened.GetFreeHead()));
    EXPECT_EQ(ReadRecord(reopened, host, a, 40), Pattern(40));
    EXPECT_EQ(ReadRecord(reopened, host, b, 40), Pattern(40, 3));

    // A free-list head outside the host is not used either.
    ClusterStream bad;
    ASSERT_TRUE(bad.Open(&host, 16, 1 << 30, false));
    const long size = host.GetSize();
    // The new record starts at the old end of the host, which shows that the unusable head led to
    // an append and not to an error.
    EXPECT_EQ(WriteRecord(bad, host, -1, "z"), size);
}

// Every way a rewrite can fail on the host leaves chains that end and share no cluster.
TEST_F(ClusterStreamTest, FailedWriteLeavesNoCrossLinkedChains)
{
    BinMem base;
    long freeHead = -1;
    long record = -1, other = -1;
    {
        ClusterStream cs;
        ASSERT_TRUE(cs.Open(&base, 16, -1, false));
        record = WriteRecord(cs, base, -1, Pattern(16));     // 0
        const long spare = WriteRecord(cs, base, -1, Pattern(32)); // 20 -> 40
        other = WriteRecord(cs, base, -1, Pattern(20));      // 60 -> 80
        ASSERT_EQ(record, 0);
        ASSERT_EQ(spare, 20);
        ASSERT_EQ(other, 60);
        ASSERT_TRUE(cs.FreeClusters(spare));
        freeHead = cs.GetFreeHead();
        ASSERT_EQ(freeHead, 20);
    }
    ASSERT_TRUE(ChainsSound(base, 16, {record, other}, freeHead));

    // The rewrite needs five clusters: its own, both free ones, then two new ones.
    const std::string data = Pattern(80, 5);
    long calls = 0;
    {
        FaultyHost host(base);
        ClusterStream cs;
        ASSERT_TRUE(cs.Open(&host, 16, freeHead, false));
        // A run without failures comes first, to learn how many write calls the rewrite makes; the
        // loop below then breaks it off at each of them in turn.
        ASSERT_EQ(WriteRecord(cs, host, record, data), record);
        calls = host.m_nCalls;
        EXPECT_TRUE(ChainsSound(host.m_Mem, 16, {record, other}, cs.GetFreeHead()));
        EXPECT_EQ(ReadRecord(cs, host, record, 80), data);
    }
    ASSERT_GT(calls, 5);
    for (long k = 0; k < calls; ++k) {
        FaultyHost host(base);
        host.m_nFailFrom = k;
        ClusterStream cs;
        ASSERT_TRUE(cs.Open(&host, 16, freeHead, false));
        host.Seek(record, pz::Stream::eSeekStart);
        ASSERT_EQ(cs.PrepareWrite(0), record);
        // The count is not checked, because the failure may show up here or only in EndWrite;
        // EndWrite must report it in both cases.
        cs.Write(data.data(), data.size());
        EXPECT_FALSE(cs.EndWrite()) << "write call " << k << " failed";
        // The record being rewritten may have lost its content, and clusters may have ended up in
        // no chain. What must hold is that its chain, the other record's and the free list still
        // end and stay apart.
        EXPECT_TRUE(ChainsSound(host.m_Mem, 16, {record, other}, cs.GetFreeHead())) << "failing write call " << k;
        EXPECT_EQ(ReadRecord(cs, host, other, 20), Pattern(20)) << "the other record is untouched, call " << k;
    }
}

TEST_F(ClusterStreamTest, ShrinkingRewriteThatFailsLeavesNoCrossLinkedChains)
{
    BinMem base;
    long freeHead = -1;
    {
        ClusterStream cs;
        ASSERT_TRUE(cs.Open(&base, 16, -1, false));
        ASSERT_EQ(WriteRecord(cs, base, -1, Pattern(64)), 0); // 0, 20, 40, 60
        ASSERT_EQ(WriteRecord(cs, base, -1, Pattern(16)), 80);
        base.Seek(80, pz::Stream::eSeekStart);
        // Puts the cluster at 80 on the free list, so the shrinking rewrite has to join its
        // surplus 20, 40, 60 to a list that is not empty, which takes writes that can fail
        // halfway.
        ASSERT_TRUE(cs.FreeClusters());
        freeHead = cs.GetFreeHead();
    }
    for (long k = 0; k < 6; ++k) {
        FaultyHost host(base);
        host.m_nFailFrom = k;
        ClusterStream cs;
        ASSERT_TRUE(cs.Open(&host, 16, freeHead, false));
        host.Seek(0, pz::Stream::eSeekStart);
        ASSERT_EQ(cs.PrepareWrite(0), 0);
        cs.Write("abc", 3);
        // The result is not checked: there is no counting run here, so for a large k the rewrite
        // may finish before any write fails. The chains must be sound either way.
        cs.EndWrite();
        EXPECT_TRUE(ChainsSound(host.m_Mem, 16, {0}, cs.GetFreeHead())) << "failing write call " << k;
    }
}

} // namespace

} // namespace ClusterStream_test
} // namespace
