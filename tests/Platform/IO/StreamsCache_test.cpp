// The streams cache: file format, reload, crash marker, chunk use, eviction, commits, readers,
// iteration, damaged files and the file lock, in both id widths.
#include "Platform/IO/FileTestUtil.h"
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"

#include <Platform/IO/StreamsCache.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
namespace StreamsCache_test {

namespace {

using qortest::Exists;
using qortest::ReadText;
using qortest::U16;
using qortest::WriteText;

std::string Bytes(size_t n, int seed)
{
    std::string s(n, 0);
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 31 + seed * 7 + i / 251) & 0xFF);
    return s;
}

uint32_t U32At(const std::string& f, size_t at)
{
    uint32_t v = 0;
    std::memcpy(&v, f.data() + at, 4);
    return v;
}
void PutU32(std::string& f, size_t at, uint32_t v) { std::memcpy(&f[at], &v, 4); }
void PutU16(std::string& f, size_t at, uint16_t v) { std::memcpy(&f[at], &v, 2); }

template <class TId> class StreamsCacheTest : public qortest::PlatformTest {
protected:
    using Cache = pz::CStreamsCache<TId>;
    using OutPtr = typename Cache::COutputStreamPtr;
    using InPtr = typename Cache::CInputStreamPtr;
    static constexpr size_t kRecord = sizeof(TId) == 8 ? 24 : 20;

    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        ASSERT_FALSE(m_Dir.path().empty());
    }
    std::string P(const std::string& name = "cache.bin") const { return m_Dir / name; }
    pz::StringW W(const std::string& path) const { return pz::StringW(U16(path).c_str()); }

    // Commits the bytes as stream id; false unless every byte was written.
    static bool Put(Cache& c, TId id, const std::string& data, int64_t stamp = 0)
    {
        OutPtr out(c.CreateOutputStream(id, pz::Time(stamp)));
        if (!out.get())
            return false;
        const uint32 n = out->Write(reinterpret_cast<const byte*>(data.data()), static_cast<uint32>(data.size()));
        if (n != data.size())
            out.Invalidate();
        return n == data.size();
    }
    // The whole stream, or "<none>" when no reader could be opened.
    static std::string Get(const Cache& c, TId id)
    {
        InPtr in(c.CreateInputStream(id));
        if (!in.get())
            return "<none>";
        std::string s(in->Size(), 0);
        const uint32 n = in->Read(reinterpret_cast<byte*>(&s[0]), static_cast<uint32>(s.size()));
        s.resize(n);
        return s;
    }

    qortest::FileScratch m_Dir;
};

using IdWidths = ::testing::Types<unsigned int, unsigned long>;
TYPED_TEST_SUITE(StreamsCacheTest, IdWidths);

TYPED_TEST(StreamsCacheTest, InitArguments)
{
    struct Case {
        uint16 count;
        uint32 size;
        bool ok;
    } cases[] = {{0, 512, false},     {65535, 512, false}, {16, 0, false}, {1, 512, true},
                 {65534, 512, true}, {65534, 70000, false} /* past 32-bit offsets */};
    for (const Case& k : cases) {
        typename TestFixture::Cache c;
        EXPECT_EQ(c.Init(k.count, k.size, this->W(this->P()), false), k.ok) << k.count << " x " << k.size;
        EXPECT_EQ(c.IsInit(), k.ok);
        c.Close();
    }
    typename TestFixture::Cache c;
    ASSERT_TRUE(c.Init(4, 64, this->W(this->P()), true));
    EXPECT_FALSE(c.Init(8, 128, this->W(this->P("other")), true));
    EXPECT_EQ(c.GetChunkCount(), 4u);
    EXPECT_EQ(c.GetChunkSize(), 64u);
}

TYPED_TEST(StreamsCacheTest, NotInitialisedAnswersNothing)
{
    typename TestFixture::Cache c;
    pz::Time stamp(5);
    EXPECT_EQ(c.CreateOutputStream(1, pz::Time(1)), nullptr);
    EXPECT_EQ(c.CreateInputStream(1), nullptr);
    EXPECT_FALSE(c.ExistStream(1));
    EXPECT_FALSE(c.SetTimestamp(1, pz::Time(1)));
    EXPECT_FALSE(c.RemoveStream(1));
    EXPECT_EQ(c.GetSizeAndStamp(1, stamp), 0u);
    EXPECT_EQ(stamp.GetTime(), 0);
    auto it = c.GetIterator();
    EXPECT_TRUE(it.IsEnd());
    EXPECT_EQ(static_cast<uint64_t>(it.GetId()), 0xFFFFFFFFull);
    EXPECT_EQ(it.GetStream(), nullptr);
}

// Header, then the streams info at 12 with no records, then the user data.
TYPED_TEST(StreamsCacheTest, EmptyCleanCloseLayoutAndReload)
{
    const std::string user = "USER!";
    std::string loaded;
    pz::function<bool, pz::Stream&> save = [&](pz::Stream& s) { return s.Write(user.data(), 5) == 5; };
    pz::function<bool, pz::Stream&> load = [&](pz::Stream& s) {
        char b[5];
        if (s.Read(b, 5) != 5)
            return false;
        loaded.assign(b, 5);
        return true;
    };
    {
        typename TestFixture::Cache c(load, save);
        ASSERT_TRUE(c.Init(16, 512, this->W(this->P()), true));
        c.Close();
    }
    const std::string f = ReadText(this->P());
    ASSERT_EQ(f.size(), 28u + 2 * 16 + 5);
    const unsigned char head[] = {0x53, 0, 0, 0, 0, 0, 2, 0, 12, 0, 0, 0, 0x49, 0x52, 0x54, 0x53, 0, 2, 0, 0, 16, 0};
    EXPECT_EQ(f.substr(0, sizeof head), std::string(reinterpret_cast<const char*>(head), sizeof head));
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ(static_cast<uint16_t>((f[22 + 2 * c] & 0xFF) | (f[23 + 2 * c] & 0xFF) << 8), c < 15 ? c + 1 : 0xFFFF);
    EXPECT_EQ(f.substr(54, 6), std::string("\0\0\0\0\0\0", 6)); // free head 0, no records
    EXPECT_EQ(f.substr(60), user);

    typename TestFixture::Cache c(load, save);
    ASSERT_TRUE(c.Init(16, 512, this->W(this->P()), true));
    EXPECT_EQ(loaded, user);
    EXPECT_TRUE(c.GetIterator().IsEnd());
    EXPECT_EQ(c.GetFreeChunkCount(), 16u);
}

// Records are saved by ascending id and relinked in that order: the smallest id goes first.
TYPED_TEST(StreamsCacheTest, ReloadRestoresStreamsWithLruByAscendingId)
{
    using Cache = typename TestFixture::Cache;
    {
        Cache c;
        ASSERT_TRUE(c.Init(4, 64, this->W(this->P()), true));
        ASSERT_TRUE(this->Put(c, 7, Bytes(64, 7), 700));
        ASSERT_TRUE(this->Put(c, 3, Bytes(64, 3), 300));
        ASSERT_TRUE(this->Put(c, 5, Bytes(64, 5), 500));
        ASSERT_TRUE(this->Put(c, 9, Bytes(0, 0))); // empty: not saved
        // Use 3 last, so that before the close 7 would be evicted first.
        EXPECT_EQ(this->Get(c, 5), Bytes(64, 5));
        EXPECT_EQ(this->Get(c, 3), Bytes(64, 3));
        c.Close();
    }
    const std::string f = ReadText(this->P());
    // Three chunks reserved: the streams info follows the third; M = 3 records.
    const size_t info = 12 + 3 * 64;
    EXPECT_EQ(U32At(f, 8), info);
    EXPECT_EQ(U32At(f, info + 10 + 2 * 4 + 2), 3u);
    EXPECT_EQ(f.size(), info + 16 + 2 * 4 + 3 * TestFixture::kRecord);

    Cache c;
    ASSERT_TRUE(c.Init(4, 64, this->W(this->P()), true));
    EXPECT_FALSE(c.ExistStream(9));
    pz::Time stamp;
    EXPECT_EQ(c.GetSizeAndStamp(5, stamp), 64u);
    EXPECT_EQ(stamp.GetTime(), 500);
    EXPECT_EQ(c.GetFreeChunkCount(), 1u);
    // Each further chunk evicts one stream, in ascending id order.
    ASSERT_TRUE(this->Put(c, 20, Bytes(64 * 2, 20)));
    EXPECT_FALSE(c.ExistStream(3));
    EXPECT_TRUE(c.ExistStream(5));
    ASSERT_TRUE(this->Put(c, 21, Bytes(64, 21)));
    EXPECT_FALSE(c.ExistStream(5));
    EXPECT_EQ(this->Get(c, 7), Bytes(64, 7));
    EXPECT_EQ(this->Get(c, 20), Bytes(128, 20));
}

// A file that is not a clean one of this geometry opens as an empty cache, no chunk reserved.
TYPED_TEST(StreamsCacheTest, UncleanOrForeignFileOpensEmpty)
{
    using Cache = typename TestFixture::Cache;
    {
        Cache c;
        ASSERT_TRUE(c.Init(4, 64, this->W(this->P()), true));
        ASSERT_TRUE(this->Put(c, 1, Bytes(100, 1)));
        c.Close();
    }
    const std::string good = ReadText(this->P());
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
        uint16 count;
        uint32 size;
    } cases[] = {
        {"offset 0", [](std::string& f) { PutU32(f, 8, 0); }, 4, 64},
        {"signature", [](std::string& f) { PutU32(f, 0, 84); }, 4, 64},
        {"version", [](std::string& f) { PutU32(f, 4, 0x10000); }, 4, 64},
        {"offset at end", [](std::string& f) { PutU32(f, 8, static_cast<uint32_t>(f.size())); }, 4, 64},
        {"offset in header", [](std::string& f) { PutU32(f, 8, 4); }, 4, 64},
        {"tag", [](std::string& f) { PutU32(f, U32At(f, 8), 0x53545250); }, 4, 64},
        {"chunk size", [](std::string&) {}, 4, 128},
        {"chunk count", [](std::string&) {}, 5, 64},
        {"short file", [](std::string& f) { f.resize(U32At(f, 8) + 20); }, 4, 64},
    };
    for (const Case& k : cases) {
        std::string f = good;
        k.damage(f);
        WriteText(this->P(), f);
        Cache c;
        ASSERT_TRUE(c.Init(k.count, k.size, this->W(this->P()), true)) << k.name;
        EXPECT_FALSE(c.ExistStream(1)) << k.name;
        EXPECT_EQ(c.GetFreeChunkCount(), k.count) << k.name;
        // Chunks are taken again from 0: a full-size stream fits and reads back.
        const std::string all = Bytes(size_t(k.count) * k.size, 9);
        EXPECT_TRUE(this->Put(c, 2, all)) << k.name;
        EXPECT_EQ(this->Get(c, 2), all) << k.name;
        c.Dismiss();
    }
}

// Links, ids and lengths from the file are checked: a damaged index never reads out of bounds,
// loops, or hands one chunk to two streams; the cache opens empty and stays usable.
TYPED_TEST(StreamsCacheTest, DamagedIndexOpensEmpty)
{
    using Cache = typename TestFixture::Cache;
    constexpr size_t R = TestFixture::kRecord;
    {
        Cache c;
        ASSERT_TRUE(c.Init(6, 64, this->W(this->P()), true));
        ASSERT_TRUE(this->Put(c, 1, Bytes(130, 1))); // chunks 0 1 2
        ASSERT_TRUE(this->Put(c, 2, Bytes(64, 2)));  // chunk 3
        c.Close();
    }
    const std::string good = ReadText(this->P());
    const size_t info = U32At(good, 8);
    const size_t links = info + 10, freeAt = links + 12, countAt = freeAt + 2, rec = countAt + 4;
    const size_t idW = sizeof(TypeParam);
    auto size0 = rec + idW, first0 = size0 + 4, last0 = first0 + 2;
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
    } cases[] = {
        {"link out of range", [&](std::string& f) { PutU16(f, links + 2 * 0, 40); }},
        {"link cycle", [&](std::string& f) { PutU16(f, links + 2 * 1, 0); }},
        {"chains share a chunk", [&](std::string& f) { PutU16(f, first0 + R, 2); PutU16(f, last0 + R, 2); }},
        {"size past chain", [&](std::string& f) { PutU32(f, size0, 64 * 5); }},
        {"size short of chain", [&](std::string& f) { PutU32(f, size0, 64); }},
        {"size 0 record", [&](std::string& f) { PutU32(f, size0, 0); }},
        {"huge size", [&](std::string& f) { PutU32(f, size0, 0xFFFFFFFFu); }},
        {"first out of range", [&](std::string& f) { PutU16(f, first0, 0xFFFE); }},
        {"last mismatch", [&](std::string& f) { PutU16(f, last0, 1); }},
        {"record count huge", [&](std::string& f) { PutU32(f, countAt, 0x7FFFFFFF); }},
        {"record count past data", [&](std::string& f) { PutU32(f, countAt, 3); }},
        {"ids not ascending", [&](std::string& f) { std::memcpy(&f[rec + R], &f[rec], idW); }},
        {"free head out of range", [&](std::string& f) { PutU16(f, freeAt, 6); }},
        {"free list into a stream", [&](std::string& f) { PutU16(f, freeAt, 3); }},
        {"free list loops", [&](std::string& f) { PutU16(f, links + 2 * 5, 4); }},
        {"free list lost a chunk", [&](std::string& f) { PutU16(f, links + 2 * 4, 0xFFFF); }},
        {"stream past streams info", [&](std::string& f) {
             // Chunk 3 of stream 2 swapped with fresh chunk 4, which lies beyond the loaded file.
             PutU16(f, first0 + R, 4); PutU16(f, last0 + R, 4);
             PutU16(f, links + 2 * 4, 0xFFFF); PutU16(f, links + 2 * 3, 5); PutU16(f, freeAt, 3);
         }},
    };
    for (const Case& k : cases) {
        std::string f = good;
        k.damage(f);
        ASSERT_NE(f, good) << k.name;
        WriteText(this->P(), f);
        Cache c;
        ASSERT_TRUE(c.Init(6, 64, this->W(this->P()), true)) << k.name;
        EXPECT_FALSE(c.ExistStream(1)) << k.name;
        EXPECT_FALSE(c.ExistStream(2)) << k.name;
        EXPECT_EQ(c.GetFreeChunkCount(), 6u) << k.name;
        const std::string all = Bytes(6 * 64, 3);
        EXPECT_TRUE(this->Put(c, 3, all)) << k.name;
        EXPECT_EQ(this->Get(c, 3), all) << k.name;
        c.Dismiss();
    }
    // The undamaged file still loads (the table above damages what it means to).
    WriteText(this->P(), good);
    Cache c;
    ASSERT_TRUE(c.Init(6, 64, this->W(this->P()), true));
    EXPECT_EQ(this->Get(c, 1), Bytes(130, 1));
    EXPECT_EQ(this->Get(c, 2), Bytes(64, 2));
}

// The header says "in use" from the first stream byte written until the next clean close only.
TYPED_TEST(StreamsCacheTest, CrashMarkerAtFirstWriteOnly)
{
    using Cache = typename TestFixture::Cache;
    {
        Cache c;
        ASSERT_TRUE(c.Init(4, 64, this->W(this->P()), true));
        ASSERT_TRUE(this->Put(c, 1, Bytes(64, 1)));
        ASSERT_TRUE(this->Put(c, 2, Bytes(64, 2)));
        c.Close();
    }
    const uint32_t offset = U32At(ReadText(this->P()), 8);
    ASSERT_NE(offset, 0u);
    Cache c;
    ASSERT_TRUE(c.Init(4, 64, this->W(this->P()), true));
    // Index-only changes and an empty write leave the disk alone.
    EXPECT_TRUE(c.SetTimestamp(1, pz::Time(9)));
    EXPECT_TRUE(c.RemoveStream(2));
    EXPECT_TRUE(this->Put(c, 3, ""));
    c.Reset();
    EXPECT_EQ(U32At(ReadText(this->P()), 8), offset);
    ASSERT_TRUE(this->Put(c, 4, "x"));
    const std::string crashed = ReadText(this->P());
    EXPECT_EQ(U32At(crashed, 0), 83u);
    EXPECT_EQ(U32At(crashed, 8), 0u);
    c.Close();
    EXPECT_NE(U32At(ReadText(this->P()), 8), 0u);

    // The file as a crash right after the write left it opens empty.
    WriteText(this->P("crashed.bin"), crashed);
    Cache d;
    ASSERT_TRUE(d.Init(4, 64, this->W(this->P("crashed.bin")), true));
    EXPECT_FALSE(d.ExistStream(1));
    EXPECT_FALSE(d.ExistStream(4));
}

TYPED_TEST(StreamsCacheTest, FileDeletedWhenNotPersistentOrSaveFails)
{
    using Cache = typename TestFixture::Cache;
    {
        Cache c;
        ASSERT_TRUE(c.Init(4, 64, this->W(this->P()), true));
        ASSERT_TRUE(this->Put(c, 1, Bytes(64, 1)));
        c.Close();
    }
    {   // Not persistent: an existing cache file is started afresh and deleted at the close.
        Cache c;
        ASSERT_TRUE(c.Init(4, 64, this->W(this->P()), false));
        EXPECT_FALSE(c.ExistStream(1));
        ASSERT_TRUE(this->Put(c, 2, Bytes(64, 2)));
        c.Close();
        EXPECT_FALSE(Exists(this->P()));
    }
    {   // A failed save must not leave a half-written index behind.
        Cache c(pz::function<bool, pz::Stream&>(), [](pz::Stream&) { return false; });
        ASSERT_TRUE(c.Init(4, 64, this->W(this->P()), true));
        ASSERT_TRUE(this->Put(c, 1, Bytes(64, 1)));
        c.Close();
        EXPECT_FALSE(Exists(this->P()));
    }
    {   // Dismiss leaves no file; the destructor of a dismissed cache does nothing more.
        Cache c;
        ASSERT_TRUE(c.Init(4, 64, this->W(this->P()), true));
        ASSERT_TRUE(this->Put(c, 1, Bytes(64, 1)));
        c.Dismiss();
        EXPECT_FALSE(Exists(this->P()));
        EXPECT_FALSE(c.IsInit());
    }
    {   // After a Close too, but never under another opener's lock.
        Cache c, holder;
        ASSERT_TRUE(c.Init(4, 64, this->W(this->P()), true));
        c.Close();
        ASSERT_TRUE(holder.Init(4, 64, this->W(this->P()), true));
        c.Dismiss();
        EXPECT_TRUE(Exists(this->P()));
        holder.Close();
        c.Dismiss();
        EXPECT_FALSE(Exists(this->P()));
    }
}

TYPED_TEST(StreamsCacheTest, ChunksTakenAsDataGrows)
{
    typename TestFixture::Cache c;
    ASSERT_TRUE(c.Init(8, 512, this->W(this->P()), true));
    const std::string data = Bytes(1025, 4);
    auto* out = c.CreateOutputStream(1, pz::Time(1));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->Write(nullptr, 0), 0u);
    EXPECT_EQ(c.GetFreeChunkCount(), 8u);
    struct Step {
        uint32 n;
        uint32 chunksUsed;
    } steps[] = {{1000, 2}, {24, 2}, {1, 3}};
    uint32 at = 0;
    for (const Step& s : steps) {
        EXPECT_EQ(out->Write(reinterpret_cast<const byte*>(data.data()) + at, s.n), s.n);
        at += s.n;
        EXPECT_EQ(8 - c.GetFreeChunkCount(), s.chunksUsed) << "after " << at << " bytes";
    }
    // Not visible until the commit.
    EXPECT_FALSE(c.ExistStream(1));
    out->Release(true);
    EXPECT_EQ(this->Get(c, 1), data);

    // Reads at and past the end, pieces across chunk borders, and skips.
    typename TestFixture::InPtr in(c.CreateInputStream(1));
    ASSERT_NE(in.get(), nullptr);
    byte buf[600];
    EXPECT_EQ(in->Skip(500), 500u);
    EXPECT_EQ(in->Read(buf, 30), 30u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 30), data.substr(500, 30));
    EXPECT_EQ(in->Skip(490), 490u);
    EXPECT_EQ(in->Read(buf, 600), 5u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 5), data.substr(1020));
    EXPECT_EQ(in->Read(buf, 1), 0u);
    EXPECT_EQ(in->Skip(1), 0u);
}

// A reader goes on from where it stopped. Its chain is made to jump back and forth in the file
// (3 4 0 1 5 6 7), and the pieces end inside chunks, on their borders and past them.
TYPED_TEST(StreamsCacheTest, SequentialPiecesFollowAScatteredChain)
{
    using Cache = typename TestFixture::Cache;
    Cache c;
    ASSERT_TRUE(c.Init(8, 64, this->W(this->P()), true));
    ASSERT_TRUE(this->Put(c, 1, Bytes(128, 1))); // chunks 0 1
    ASSERT_TRUE(this->Put(c, 2, Bytes(64, 2)));  // 2
    ASSERT_TRUE(this->Put(c, 3, Bytes(128, 3))); // 3 4
    ASSERT_TRUE(c.RemoveStream(1));
    ASSERT_TRUE(c.RemoveStream(3)); // free list 3 4 0 1 5 6 7
    const std::string data = Bytes(448, 9);
    ASSERT_TRUE(this->Put(c, 9, data));
    ASSERT_EQ(c.GetFreeChunkCount(), 0u);

    struct Case {
        uint32 read, skip; // per step: read, then skip
    } cases[] = {{1, 0}, {7, 0}, {63, 0}, {64, 0}, {65, 0}, {200, 0}, {500, 0}, {10, 54}, {64, 64}, {1, 127}, {30, 100}};
    for (const Case& k : cases) {
        typename TestFixture::InPtr in(c.CreateInputStream(9));
        ASSERT_NE(in.get(), nullptr);
        std::string got, want;
        for (uint32 at = 0; at < data.size();) {
            std::string buf(k.read, 0);
            const uint32 n = in->Read(reinterpret_cast<byte*>(&buf[0]), k.read);
            ASSERT_EQ(n, std::min<size_t>(k.read, data.size() - at)) << "read " << k.read << " at " << at;
            got += buf.substr(0, n);
            want += data.substr(at, n);
            at += n;
            const uint32 skipped = in->Skip(k.skip);
            EXPECT_EQ(skipped, std::min<size_t>(k.skip, data.size() - at));
            at += skipped;
        }
        EXPECT_EQ(got, want) << "read " << k.read << " skip " << k.skip;
        byte b;
        EXPECT_EQ(in->Read(&b, 1), 0u);
    }

    // A reader opened again starts at the head, not where the last one stopped.
    {
        typename TestFixture::InPtr in(c.CreateInputStream(9));
        EXPECT_EQ(in->Skip(300), 300u);
    }
    typename TestFixture::InPtr in(c.CreateInputStream(9));
    std::string head(100, 0);
    ASSERT_EQ(in->Read(reinterpret_cast<byte*>(&head[0]), 100), 100u);
    EXPECT_EQ(head, data.substr(0, 100));
    // A new version committed meanwhile evicts stream 2 and relinks its chunk: the reader of the
    // old version reads on along the old chain.
    ASSERT_TRUE(this->Put(c, 9, Bytes(50, 10)));
    EXPECT_FALSE(c.ExistStream(2));
    std::string rest(400, 0);
    ASSERT_EQ(in->Read(reinterpret_cast<byte*>(&rest[0]), 400), 348u);
    EXPECT_EQ(rest.substr(0, 348), data.substr(100));
}

TYPED_TEST(StreamsCacheTest, EvictionTakesLeastRecentlyUsedIdleStreamOnly)
{
    using Cache = typename TestFixture::Cache;
    Cache c;
    ASSERT_TRUE(c.Init(4, 64, this->W(this->P()), true));
    ASSERT_TRUE(this->Put(c, 1, Bytes(128, 1))); // 2 chunks
    ASSERT_TRUE(this->Put(c, 2, Bytes(64, 2)));
    ASSERT_TRUE(this->Put(c, 3, Bytes(64, 3)));
    ASSERT_TRUE(this->Put(c, 4, ""));            // empty: never evicted
    typename TestFixture::InPtr reading(c.CreateInputStream(1));
    ASSERT_NE(reading.get(), nullptr);

    typename TestFixture::OutPtr out(c.CreateOutputStream(5, pz::Time(5)));
    const std::string d = Bytes(64 * 3, 5);
    const byte* p = reinterpret_cast<const byte*>(d.data());
    EXPECT_EQ(out->Write(p, 64), 64u); // evicts 2 only
    EXPECT_FALSE(c.ExistStream(2));
    EXPECT_TRUE(c.ExistStream(3));
    EXPECT_EQ(out->Write(p + 64, 64), 64u); // evicts 3
    EXPECT_FALSE(c.ExistStream(3));
    // Only the stream being read is left: the file is full.
    EXPECT_EQ(out->Write(p + 128, 64), 0u);
    out.Invalidate();
    EXPECT_TRUE(c.ExistStream(1));
    EXPECT_TRUE(c.ExistStream(4));
    byte b[128];
    EXPECT_EQ(reading->Read(b, 128), 128u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b), 128), Bytes(128, 1));
}

// Recency: commit, reader release and SetTimestamp of an idle stream make it most recent.
TYPED_TEST(StreamsCacheTest, RecencyOrderDecidesEviction)
{
    using Cache = typename TestFixture::Cache;
    Cache c;
    ASSERT_TRUE(c.Init(3, 64, this->W(this->P()), true));
    ASSERT_TRUE(this->Put(c, 1, Bytes(64, 1)));
    ASSERT_TRUE(this->Put(c, 2, Bytes(64, 2)));
    ASSERT_TRUE(this->Put(c, 3, Bytes(64, 3)));
    EXPECT_TRUE(c.SetTimestamp(1, pz::Time(11))); // order 2 3 1
    {
        typename TestFixture::InPtr in(c.CreateInputStream(2));
        // Being read: only the stamp changes; the release makes it most recent anyway.
        EXPECT_TRUE(c.SetTimestamp(2, pz::Time(22)));
        EXPECT_EQ(c.GetTimestamp(2).GetTime(), 22);
        EXPECT_EQ(in->GetTimestamp().GetTime(), 22);
    } // order 3 1 2
    ASSERT_TRUE(this->Put(c, 4, Bytes(64, 4)));
    EXPECT_FALSE(c.ExistStream(3));
    ASSERT_TRUE(this->Put(c, 5, Bytes(64, 5)));
    EXPECT_FALSE(c.ExistStream(1));
    EXPECT_TRUE(c.ExistStream(2));
    EXPECT_EQ(c.GetTimestamp(99).GetTime(), 0);
}

TYPED_TEST(StreamsCacheTest, CommitReplacesWhileOldReaderKeepsOldBytes)
{
    using Cache = typename TestFixture::Cache;
    Cache c;
    ASSERT_TRUE(c.Init(4, 64, this->W(this->P()), true));
    ASSERT_TRUE(this->Put(c, 1, Bytes(128, 1), 10));
    auto* old = c.CreateInputStream(1);
    ASSERT_NE(old, nullptr);
    ASSERT_TRUE(this->Put(c, 1, Bytes(100, 2), 20));
    EXPECT_EQ(c.GetFreeChunkCount(), 0u); // the old chunks stay the reader's
    EXPECT_EQ(this->Get(c, 1), Bytes(100, 2));
    std::string s(128, 0);
    EXPECT_EQ(old->Read(reinterpret_cast<byte*>(&s[0]), 128), 128u);
    EXPECT_EQ(s, Bytes(128, 1));
    EXPECT_EQ(old->GetTimestamp().GetTime(), 10);
    old->Release();
    EXPECT_EQ(c.GetFreeChunkCount(), 2u);
    EXPECT_EQ(c.GetTimestamp(1).GetTime(), 20);

    // Discarded versions and pending ones change nothing in the index.
    {
        typename TestFixture::OutPtr a(c.CreateOutputStream(1, pz::Time(30)));
        EXPECT_EQ(a->Write(reinterpret_cast<const byte*>("zz"), 2), 2u);
        a.Invalidate();
    }
    EXPECT_EQ(this->Get(c, 1), Bytes(100, 2));
    EXPECT_EQ(c.GetFreeChunkCount(), 2u);
    // Two writers released in the opposite order both arrive.
    auto* a = c.CreateOutputStream(7, pz::Time(7));
    auto* b = c.CreateOutputStream(8, pz::Time(8));
    a->Write(reinterpret_cast<const byte*>("a"), 1);
    b->Write(reinterpret_cast<const byte*>("b"), 1);
    a->Release(true);
    b->Release(true);
    EXPECT_EQ(this->Get(c, 7), "a");
    EXPECT_EQ(this->Get(c, 8), "b");
}

TYPED_TEST(StreamsCacheTest, ReadersOfStreams)
{
    using Cache = typename TestFixture::Cache;
    Cache c;
    ASSERT_TRUE(c.Init(4, 64, this->W(this->P()), true));
    ASSERT_TRUE(this->Put(c, 1, Bytes(64, 1)));
    ASSERT_TRUE(this->Put(c, 2, ""));
    {
        typename TestFixture::InPtr first(c.CreateInputStream(1));
        ASSERT_NE(first.get(), nullptr);
        EXPECT_EQ(c.CreateInputStream(1), nullptr);
        EXPECT_EQ(c.CreateInputStream(99), nullptr);
        // An empty stream: any number of readers.
        typename TestFixture::InPtr e1(c.CreateInputStream(2)), e2(c.CreateInputStream(2));
        EXPECT_NE(e1.get(), nullptr);
        EXPECT_NE(e2.get(), nullptr);
        EXPECT_EQ(e1->Size(), 0u);
    }
    EXPECT_EQ(this->Get(c, 1), Bytes(64, 1));

    // Removed while read: the reader goes on; its release frees the chunk.
    auto* in = c.CreateInputStream(1);
    ASSERT_NE(in, nullptr);
    EXPECT_TRUE(c.RemoveStream(1));
    EXPECT_FALSE(c.ExistStream(1));
    EXPECT_FALSE(c.RemoveStream(1));
    byte b[64];
    EXPECT_EQ(in->Read(b, 64), 64u);
    EXPECT_EQ(c.GetFreeChunkCount(), 3u);
    in->Release();
    EXPECT_EQ(c.GetFreeChunkCount(), 4u);
    EXPECT_FALSE(c.ExistStream(1));
}

TYPED_TEST(StreamsCacheTest, IteratorVisitsIdsInOrder)
{
    using Cache = typename TestFixture::Cache;
    Cache c;
    ASSERT_TRUE(c.Init(8, 64, this->W(this->P()), true));
    for (TypeParam id : {TypeParam(30), TypeParam(10), TypeParam(20)})
        ASSERT_TRUE(this->Put(c, id, Bytes(10, int(id)), int64_t(id) * 100));
    std::vector<uint64_t> seen;
    auto it = c.GetIterator();
    for (; !it.IsEnd(); ++it) {
        seen.push_back(it.GetId());
        EXPECT_EQ(it.GetTimestamp().GetTime(), int64_t(it.GetId()) * 100);
        auto* s = it.GetStream();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(it.GetStream(), s);
        EXPECT_EQ(c.CreateInputStream(it.GetId()), nullptr); // the iterator holds the reader
    }
    EXPECT_EQ(seen, (std::vector<uint64_t>{10, 20, 30}));
    EXPECT_EQ(static_cast<uint64_t>(it.GetId()), 0xFFFFFFFFull);
    EXPECT_EQ(it.GetTimestamp().GetTime(), 0);
    EXPECT_EQ(it.GetStream(), nullptr);
    --it;
    EXPECT_EQ(it.GetId(), TypeParam(30));
    auto copy = it--;
    EXPECT_EQ(copy.GetId(), TypeParam(30));
    EXPECT_EQ(it.GetId(), TypeParam(20));
    // The ++ released every reader: all streams can be opened again.
    EXPECT_EQ(this->Get(c, 10), Bytes(10, 10));
}

// With 64-bit ids a stored 0xFFFFFFFF is a real id, told from the end by IsEnd.
class StreamsCacheWideIds : public qortest::PlatformTest {};

TEST_F(StreamsCacheWideIds, EndToldApartFromStoredId)
{
    qortest::FileScratch dir;
    {
        pz::CStreamsCache<unsigned long> c;
        ASSERT_TRUE(c.Init(4, 64, pz::StringW(U16(dir / "w.bin").c_str()), false));
        for (unsigned long id : {0xFFFFFFFFul, 0x100000000ul}) {
            pz::CStreamsCache<unsigned long>::COutputStreamPtr out(c.CreateOutputStream(id, pz::Time(1)));
            ASSERT_EQ(out->Write(reinterpret_cast<const byte*>("x"), 1), 1u);
        }
        auto it = c.GetIterator();
        EXPECT_FALSE(it.IsEnd());
        EXPECT_EQ(it.GetId(), 0xFFFFFFFFul);
        ++it;
        EXPECT_EQ(it.GetId(), 0x100000000ul);
        ++it;
        EXPECT_TRUE(it.IsEnd());
        EXPECT_EQ(it.GetId(), 0xFFFFFFFFul);
    }
}

// Refused allocations anywhere in open, write, read and close fail cleanly: no crash, and what
// the file holds afterwards is either gone or intact.
TYPED_TEST(StreamsCacheTest, HeapFaultsFailCleanly)
{
    using Cache = typename TestFixture::Cache;
    {
        Cache c;
        ASSERT_TRUE(c.Init(8, 64, this->W(this->P()), true));
        ASSERT_TRUE(this->Put(c, 1, Bytes(100, 1)));
        ASSERT_TRUE(this->Put(c, 2, Bytes(64, 2)));
        c.Close();
        ASSERT_TRUE(c.Init(8, 64, this->W(this->P()), true));
        qortest::ScopedHeapFaults all(qortest::ScopedHeapFaults::AtLeast(0));
        EXPECT_EQ(c.CreateOutputStream(3, pz::Time(3)), nullptr);
        EXPECT_EQ(c.CreateInputStream(1), nullptr);
    }
    for (uint64 k = 1; k <= 40; ++k) {
        {
            Cache c;
            qortest::ScopedHeapFaults fault(qortest::ScopedHeapFaults::Kth(k));
            if (c.Init(8, 64, this->W(this->P()), true)) {
                this->Put(c, 3, Bytes(70, 3));
                this->Get(c, 1);
            }
            c.Close();
        }
        Cache c;
        ASSERT_TRUE(c.Init(8, 64, this->W(this->P()), true)) << k;
        const std::pair<TypeParam, std::string> expect[] = {{1, Bytes(100, 1)}, {2, Bytes(64, 2)}, {3, Bytes(70, 3)}};
        for (const auto& e : expect) {
            if (c.ExistStream(e.first)) {
                EXPECT_EQ(this->Get(c, e.first), e.second) << "fault " << k << " id " << e.first;
            }
        }
        if (!c.ExistStream(1)) { // the file was dropped: put the two streams back for the next round
            ASSERT_TRUE(this->Put(c, 1, Bytes(100, 1)));
            ASSERT_TRUE(this->Put(c, 2, Bytes(64, 2)));
        }
        c.RemoveStream(3);
        c.Close();
    }
}

// A reader wrongly kept across Close and a new Init belongs to the old chunk table: releasing it
// must not free or relink anything of the new session.
TYPED_TEST(StreamsCacheTest, StreamKeptAcrossReopenTouchesNothing)
{
    using Cache = typename TestFixture::Cache;
    Cache c;
    ASSERT_TRUE(c.Init(4, 64, this->W(this->P()), true));
    ASSERT_TRUE(this->Put(c, 1, Bytes(128, 1)));
    auto* stale = c.CreateInputStream(1);
    auto* pending = c.CreateOutputStream(2, pz::Time(2));
    ASSERT_NE(stale, nullptr);
    ASSERT_NE(pending, nullptr);
    {
        qortest::ScopedCaptureLog log; // Close reports the open streams
        c.Close();
        EXPECT_FALSE(log.Matching("use_count").empty());
    }
    ASSERT_TRUE(c.Init(4, 64, this->W(this->P()), true));
    ASSERT_TRUE(c.ExistStream(1));
    EXPECT_EQ(c.GetFreeChunkCount(), 2u);
    byte b[8];
    EXPECT_EQ(stale->Read(b, 8), 0u);
    EXPECT_EQ(pending->Write(b, 8), 0u);
    stale->Release();
    pending->Release(true);
    EXPECT_FALSE(c.ExistStream(2));
    EXPECT_EQ(c.GetFreeChunkCount(), 2u);
    ASSERT_TRUE(this->Put(c, 3, Bytes(128, 3)));
    EXPECT_EQ(this->Get(c, 1), Bytes(128, 1));
    EXPECT_EQ(this->Get(c, 3), Bytes(128, 3));
}

// The file is locked: a second opener, in this process or another, is refused and changes nothing.
TYPED_TEST(StreamsCacheTest, SecondOpenerIsRefused)
{
    using Cache = typename TestFixture::Cache;
    Cache c;
    ASSERT_TRUE(c.Init(4, 64, this->W(this->P()), true));
    ASSERT_TRUE(this->Put(c, 1, Bytes(64, 1)));
    {
        qortest::ScopedCaptureLog log;
        for (bool persistent : {true, false}) {
            Cache other;
            EXPECT_FALSE(other.Init(4, 64, this->W(this->P()), persistent));
            EXPECT_FALSE(other.IsInit());
        }
        EXPECT_FALSE(log.Matching("Fail to open cache file").empty());
    }
    // The refused non-persistent opener neither truncated nor deleted the file.
    EXPECT_EQ(this->Get(c, 1), Bytes(64, 1));

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Cache other;
        _exit(other.Init(4, 64, this->W(this->P()), false) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the other process opened the locked cache";
    EXPECT_TRUE(Exists(this->P()));

    c.Close();
    Cache next;
    ASSERT_TRUE(next.Init(4, 64, this->W(this->P()), true));
    EXPECT_EQ(this->Get(next, 1), Bytes(64, 1));
}

} // namespace

} // namespace StreamsCache_test
} // namespace
