/*
 * Reads bundles that BundleBytes lays out by hand, so the reader is tested without help from the
 * builders, and damaged files are made by overwriting single fields with Put. FileBundle checks
 * the head when it opens and a member's record only when that member is used. The streams it hands
 * out show one member as a small read-only file with positions of its own, while sharing the
 * underlying file with the bundle. The last tests follow that sharing through CloseBundle and
 * Suspend.
 */
#include <Platform/IO/BuffBinFile.h>
#include <Platform/IO/FileBundle.h>
#include <Platform/IO/MemStream.h>
#include "FileTestUtil.h"
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"

#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace FileBundle_test {

namespace {

struct Member {
    std::string name;
    std::string data;
    uint32 hash; // written as given: the table order is the test's
};

// Overwrites bytes in place and does not grow the string, so the bytes from at to at + sizeof v
// must exist already.
template <class T> void Put(std::string& out, size_t at, T v) { std::memcpy(&out[at], &v, sizeof v); }

// A bundle laid out byte by byte, independently of the writers. Members go in the given order.
std::string BundleBytes(const std::vector<Member>& members, std::string owner = std::string(64, '\0'))
{
    const size_t n = members.size();
    std::string out = owner;
    // Head and table are reserved first, so that out.size() is the true file offset of each record
    // at the moment it is appended.
    out.resize(78 + 12 * n, '\0');
    out[64] = 'B';
    out[65] = 'D';
    Put(out, 66, static_cast<uint32>(n));
    for (size_t i = 0; i < n; ++i) {
        Put(out, 78 + 12 * i, members[i].hash);
        Put(out, 78 + 12 * i + 4, static_cast<int64>(out.size()));
        std::string rec(4, '\0');
        Put(rec, 0, static_cast<uint32>(members[i].name.size()));
        out += rec + members[i].name + members[i].data;
    }
    // Can only be filled in last, when the total length is known.
    Put(out, 70, static_cast<int64>(out.size()));
    return out;
}

// OpenFile returns a raw pointer that the caller must delete, so the tests wrap it at once.
std::unique_ptr<pz::Stream> Own(pz::Stream* s) { return std::unique_ptr<pz::Stream>(s); }

std::string ReadAll(pz::Stream& s)
{
    // A negative size counts as 0, since the cast to size_t would otherwise ask for a huge string.
    std::string out(static_cast<size_t>(s.GetSize() > 0 ? s.GetSize() : 0), '\0');
    s.SeekStart();
    out.resize(s.Read(&out[0], static_cast<unsigned long>(out.size())));
    return out;
}

class FileBundleTest : public qortest::PlatformTest {
protected:
    // Without a name this overwrites b.bnd, which is how the suspend test swaps the file under its
    // bundle.
    std::u16string Write(const std::string& bytes, const std::string& name = "b.bnd")
    {
        qortest::WriteText(m_Dir / name, bytes);
        return qortest::U16(m_Dir / name);
    }
    // "a", "b", "c" (hashes 97, 98, 99) with data of 3, 10 and 5 bytes.
    static std::vector<Member> Abc()
    {
        return {{"a", "AAA", 97}, {"b", "0123456789", 98}, {"c", "CCCCC", 99}};
    }
    qortest::FileScratch m_Dir;
};

// Each step is hash x 31 + byte, modulo 2^32, with the byte taken as signed. For abc that is (97 x
// 31 + 98) x 31 + 99 = 96354. The bytes C3 A9 count as -61 and -87, and -61 x 31 - 87 = -1978,
// which is 0xFFFFF846 unsigned.
TEST(FileBundleHash, SignedBytesTimes31)
{
    const struct {
        const char* name;
        uint32 hash;
    } cases[] = {{"abc", 96354u}, {"\xC3\xA9", 0xFFFFF846u}, {"", 0u}, {"Aa", 2112u}, {"BB", 2112u}};
    for (const auto& c : cases)
        EXPECT_EQ(pz::FileBundle::HashName(c.name), c.hash) << c.name;
}

TEST_F(FileBundleTest, OpensMembersByIndexAndByName)
{
    std::string owner(64, '\0');
    owner.replace(0, 5, "OWNER");
    pz::FileBundle bundle;
    ASSERT_TRUE(bundle.OpenBundle(Write(BundleBytes(Abc(), owner)).c_str()));
    EXPECT_TRUE(bundle.IsOpen());
    EXPECT_EQ(bundle.GetFilesCount(), 3);
    // Sizes are not stored but follow from the offsets. The records start at 114, 122 and 137, so
    // member 1 has 137 - 122 - 4 - 1 = 10 bytes.
    EXPECT_EQ(bundle.GetFileSize(0), 3);
    EXPECT_EQ(bundle.GetFileSize(1), 10);
    EXPECT_EQ(bundle.GetFileSize(2), 5); // the last one ends at the data end offset
    EXPECT_STREQ(bundle.GetFileName(1).GetString(), "b");

    auto b = Own(bundle.OpenFile("b"));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->GetType(), 4);
    EXPECT_EQ(ReadAll(*b), "0123456789");
    auto c = Own(bundle.OpenFile(2u));
    ASSERT_TRUE(c);
    EXPECT_EQ(ReadAll(*c), "CCCCC");

    // The owner reads its area through the bundle stream; members are not disturbed.
    pz::Stream* whole = bundle.GetBundleStream();
    ASSERT_NE(whole, nullptr);
    char head[5];
    ASSERT_TRUE(whole->Seek(0, pz::Stream::eSeekStart));
    ASSERT_EQ(whole->Read(head, 5), 5u);
    EXPECT_EQ(std::string(head, 5), "OWNER");
    // The read above went through the bundle's own stream, but a member keeps its own position and
    // still finds '2' at offset 2 of its data.
    EXPECT_TRUE(b->Seek(2, pz::Stream::eSeekStart));
    char ch = 0;
    EXPECT_TRUE(b->Read(ch));
    EXPECT_EQ(ch, '2');

    qortest::ScopedCaptureLog log;
    EXPECT_EQ(bundle.OpenFile("B"), nullptr); // case-sensitive, and no log for a miss
    EXPECT_EQ(bundle.OpenFile("d"), nullptr);
    // An index out of range is silent in the size and name getters. OpenFile logs it, with the
    // same text as for a bundle that is not open.
    EXPECT_EQ(bundle.GetFileSize(3), 0);
    EXPECT_TRUE(bundle.GetFileName(3).IsEmpty());
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(bundle.OpenFile(3u), nullptr);
    EXPECT_EQ(log.Matching("BUNDLE_NOT_OPEN").size(), 1u);
    EXPECT_FALSE(bundle.OpenBundle(Write(BundleBytes(Abc())).c_str()));
    EXPECT_EQ(log.Matching("DO_NOT_OPEN_BUNDLE_TWICE").size(), 1u);
    EXPECT_EQ(log.Matching("Src/Platform/Src/IO/File/FileBundle").size(), 2u);
}

TEST_F(FileBundleTest, EmptyBundleOpensButHasNoMembers)
{
    pz::FileBundle bundle;
    // The file is the bare 78-byte head, and that is enough to open. Lookups are then logged as if
    // the bundle were closed, even by name, unlike a plain miss in a bundle that has members.
    ASSERT_TRUE(bundle.OpenBundle(Write(BundleBytes({})).c_str()));
    qortest::ScopedCaptureLog log;
    EXPECT_EQ(bundle.OpenFile(0u), nullptr);
    EXPECT_EQ(bundle.OpenFile("a"), nullptr);
    EXPECT_EQ(log.Matching("BUNDLE_NOT_OPEN").size(), 2u);
}

TEST_F(FileBundleTest, BadHeadsLeaveTheBundleClosed)
{
    // Cut off just before the data end field at 70, with the count raised to 1: the signature is
    // intact, so the length of the head has to be checked separately.
    std::string shortTable = BundleBytes({}).substr(0, 70);
    Put(shortTable, 66, uint32(1));
    std::string badSig = BundleBytes(Abc());
    badSig[65] = 'X';
    std::string endPastFile = BundleBytes(Abc());
    Put(endPastFile, 70, int64(endPastFile.size() + 1));
    std::string endInsideTable = BundleBytes(Abc());
    // Three entries put the end of the table at 78 + 36 = 114, so a data end of 80 cannot be
    // right.
    Put(endInsideTable, 70, int64(80));
    const struct {
        const char* what;
        std::string bytes;
        const char* text;
    } cases[] = {
        {"70 bytes, count 1", shortTable, "INVALID_FILE_BUNDLE_VERSION"},
        {"signature", badSig, "NOT_FILE_BUNDLE"},
        {"too short for the signature", std::string(65, '\0'), "NOT_FILE_BUNDLE"},
        {"data end past the file", endPastFile, "INVALID_FILE_BUNDLE_VERSION"},
        {"data end inside the table", endInsideTable, "INVALID_FILE_BUNDLE_VERSION"},
    };
    for (const auto& c : cases) {
        // Each case needs a bundle of its own, so that nothing left by an earlier one can hide a
        // failure.
        pz::FileBundle bundle;
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(bundle.OpenBundle(Write(c.bytes).c_str())) << c.what;
        EXPECT_EQ(log.Matching(c.text).size(), 1u) << c.what;
        EXPECT_FALSE(bundle.IsOpen()) << c.what;
        EXPECT_EQ(bundle.GetFilesCount(), 0) << c.what;
        EXPECT_EQ(bundle.OpenFile(0u), nullptr) << c.what;
    }
    pz::FileBundle missing;
    EXPECT_FALSE(missing.OpenBundle(qortest::U16(m_Dir / "none.bnd").c_str()));
    // A failed open does not keep the path it was given.
    EXPECT_STREQ(qortest::U8(missing.GetPath()).c_str(), "");
}

// Offsets and lengths in the file are checked against the table and the data end: a damaged
// record is refused and nothing is read outside the bundle.
TEST_F(FileBundleTest, DamagedRecordsAreRefused)
{
    const std::string good = BundleBytes(Abc());
    const size_t firstRecord = 78 + 36;
    std::string hugeName = good;
    // Chosen near 2^32 so that sums done in 32 bits would wrap: 114 + 4 + 0xFFFFFFF0 comes out as
    // 102, which looks like a valid offset.
    Put(hugeName, firstRecord, uint32(0xFFFFFFF0u));
    std::string nameOverrunsNext = good;
    // The name would end at 114 + 4 + 5 = 123, one byte past the start of member b at 122.
    Put(nameOverrunsNext, firstRecord, uint32(5)); // the name would run into member "b"
    std::string offsetPastEnd = good;
    // 78 + 4 is the offset field of the first table entry, after its 4-byte hash.
    Put(offsetPastEnd, 78 + 4, int64(1) << 40);
    std::string offsetInTable = good;
    Put(offsetInTable, 78 + 4, int64(70));
    std::string negative = good;
    Put(negative, 78 + 4, int64(-8));
    std::string nextAtLowest = good;
    // This damages the entry of b, yet it is a that becomes unreadable, because a member ends
    // where the next record starts.
    Put(nextAtLowest, 78 + 12 + 4, std::numeric_limits<int64>::min()); // end - start would overflow
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {{"huge name length", hugeName},
                 {"name runs into the next record", nameOverrunsNext},
                 {"record past the data end", offsetPastEnd},
                 {"record inside the table", offsetInTable},
                 {"negative record offset", negative},
                 {"next record at the lowest offset", nextAtLowest}};
    for (const auto& c : cases) {
        pz::FileBundle bundle;
        // Opening still succeeds: the head is intact, and records are not examined until a member
        // is asked for.
        ASSERT_TRUE(bundle.OpenBundle(Write(c.bytes).c_str())) << c.what;
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(bundle.OpenFile(0u), nullptr) << c.what;
        EXPECT_EQ(bundle.OpenFile("a"), nullptr) << c.what;
        EXPECT_EQ(bundle.GetFileSize(0), 0) << c.what;
        EXPECT_TRUE(bundle.GetFileName(0).IsEmpty()) << c.what;
        EXPECT_GE(log.Matching("INVALID_BUNDLE_MEMBER").size(), 3u) << c.what;
        // Member c depends only on its own offset and the data end, neither of which any case
        // touches.
        auto last = Own(bundle.OpenFile("c"));
        ASSERT_TRUE(last) << c.what; // the undamaged members stay readable
        EXPECT_EQ(ReadAll(*last), "CCCCC");
    }
}

// "Aa" and "BB" hash alike: the stored names tell them apart, and a colliding name that is not
// a member opens nothing.
TEST_F(FileBundleTest, NamesThatHashAlikeAreToldApart)
{
    pz::FileBundle both;
    // Two neighbours share one hash, so finding the hash is not enough: the stored name has to be
    // compared and the other entry tried as well.
    ASSERT_TRUE(both.OpenBundle(Write(BundleBytes({{"Aa", "first", 2112}, {"BB", "second", 2112}})).c_str()));
    for (const char* name : {"BB", "Aa"}) {
        auto m = Own(both.OpenFile(name));
        ASSERT_TRUE(m) << name;
        EXPECT_EQ(ReadAll(*m), std::string(name) == "Aa" ? "first" : "second");
    }
    pz::FileBundle one;
    ASSERT_TRUE(one.OpenBundle(Write(BundleBytes({{"Aa", "first", 2112}}), "one.bnd").c_str()));
    // The hash 2112 is found, but the record there is named Aa.
    EXPECT_EQ(one.OpenFile("BB"), nullptr);
}

TEST_F(FileBundleTest, MemberSeekRunsBackwardsFromTheEnd)
{
    pz::FileBundle bundle;
    ASSERT_TRUE(bundle.OpenBundle(Write(BundleBytes(Abc())).c_str()));
    auto s = Own(bundle.OpenFile("b"));
    ASSERT_TRUE(s);
    qortest::ScopedCaptureLog log;

    // From the end the offset is subtracted, the reverse of fseek: 10 - 5 gives position 5, and a
    // larger offset lies further back.
    EXPECT_TRUE(s->Seek(5, pz::Stream::eSeekEnd));
    EXPECT_EQ(s->Tell(), 5);
    char buf[100];
    ASSERT_EQ(s->Read(buf, 100), 5u);
    EXPECT_EQ(std::string(buf, 5), "56789");

    EXPECT_TRUE(s->SeekStart());
    ASSERT_EQ(s->Read(buf, 100), 10u); // 10 left: position at the end
    EXPECT_EQ(s->Tell(), 10);
    EXPECT_TRUE(s->Seek(0, pz::Stream::eSeekEnd));
    EXPECT_EQ(s->Read(buf, 1), 0u);
    EXPECT_TRUE(log.lines().empty());

    // One past the end: the seek answers false but keeps the position, so the next read returns 0
    // and logs the range check. Standing exactly at the end, as above, is allowed and silent.
    EXPECT_FALSE(s->Seek(1, pz::Stream::eSeekCurrent));
    EXPECT_EQ(s->Tell(), 11); // stored all the same
    EXPECT_EQ(s->Read(buf, 1), 0u);
    EXPECT_EQ(log.Matching("m_nStart <= m_nCurrentPos && m_nCurrentPos <= m_nStart + m_nSize").size(), 1u);
    EXPECT_FALSE(s->Seek(-1, pz::Stream::eSeekStart));

    // Position 7, with three bytes left. The failed read still uses them up and leaves the stream
    // at its end.
    EXPECT_TRUE(s->Seek(3, pz::Stream::eSeekEnd));
    int32 v = 0;
    EXPECT_FALSE(s->Read(v)); // 3 left of 4
    EXPECT_EQ(s->Tell(), 10);
    // Position 10 - 4 = 6, so the bytes are '6' to '9', 0x36 to 0x39, with the first one lowest in
    // the integer.
    EXPECT_TRUE(s->Seek(4, pz::Stream::eSeekEnd));
    EXPECT_TRUE(s->Read(v));
    EXPECT_EQ(v, 0x39383736);
}

TEST_F(FileBundleTest, MemberRefusesWritesAndUnboundedReads)
{
    std::string counted(4, '\0');
    Put(counted, 0, uint32(0xFFFFFFFFu)); // a string count far beyond the member
    pz::FileBundle bundle;
    ASSERT_TRUE(bundle.OpenBundle(Write(BundleBytes({{"s", counted + "xy", 115}})).c_str()));
    auto s = Own(bundle.OpenFile("s"));
    ASSERT_TRUE(s);
    qortest::ScopedCaptureLog log;
    EXPECT_EQ(s->Write("ab", 2ul), 0u);
    EXPECT_FALSE(s->Write(int32(1)));
    EXPECT_FALSE(s->Write("text"));
    EXPECT_FALSE(s->Reserve(4));
    EXPECT_FALSE(s->SetSize(1));
    pz::BinMem mem;
    EXPECT_FALSE(s->CopyFrom(mem, 0, 0, 0));
    // The three Write calls and Reserve share this text, which makes four.
    EXPECT_EQ(log.Matching("Write_NOT_SUPORTED").size(), 4u);
    EXPECT_EQ(log.Matching("SetSize_NOT_SUPORTED").size(), 1u);
    EXPECT_EQ(log.Matching("CopyFrom_NOT_SUPORTED").size(), 1u);
    char text[8];
    EXPECT_TRUE(s->SeekStart());
    // A bare character buffer is refused whatever its size; strings must be read into a StringA.
    EXPECT_FALSE(s->Read(static_cast<unsigned long>(sizeof text), text));
    EXPECT_EQ(log.Matching("DO_NOT_ALLOW_UNSAFE_STRING_READ").size(), 1u);
    pz::StringA str;
    // The count promises 0xFFFFFFFF characters and only "xy" follows it, so the read must fail and
    // leave the string empty.
    EXPECT_FALSE(s->Read(str));
    EXPECT_TRUE(str.IsEmpty());

    // CopyTo: source offsets are member-relative; 0 copies to the end.
    pz::BinMem out;
    // The member has 6 bytes, so copying from offset 4 to the end gives 2. Below, offset 7 lies
    // past the end, and 3 bytes from offset 4 would need 7.
    EXPECT_TRUE(s->CopyTo(out, 4, 0, 0));
    EXPECT_EQ(out.GetSize(), 2);
    EXPECT_FALSE(s->CopyTo(out, 7, 0, 0));
    EXPECT_FALSE(s->CopyTo(out, 4, 0, 3));
}

TEST_F(FileBundleTest, MemberOutlivesCloseBundle)
{
    const std::u16string path = Write(BundleBytes(Abc()));
    // Held by pointer so that the bundle can be destroyed while the member stream is still in use.
    auto b = std::make_unique<pz::FileBundle>();
    ASSERT_TRUE(b->OpenBundle(path.c_str()));
    auto s = Own(b->OpenFile("b"));
    ASSERT_TRUE(s);
    {
        qortest::ScopedCaptureLog log;
        b->CloseBundle();
        // CloseBundle expects to be the last user of the shared file. The open member breaks that,
        // which is logged, but the file stays open for the member.
        EXPECT_EQ(log.Matching("!m_pSharedFile || (m_pSharedFile->GetCount() == 1 && m_pSharedFile->GetFile())").size(), 1u);
    }
    b.reset();
    EXPECT_TRUE(s->IsOpen());
    EXPECT_EQ(ReadAll(*s), "0123456789");
    qortest::ScopedCaptureLog log;
    s->Close();
    EXPECT_FALSE(s->IsOpen());
    char ch;
    EXPECT_FALSE(s->Read(ch));
    EXPECT_EQ(s->GetSize(), 10); // from the kept offsets
    EXPECT_EQ(log.Matching("pFile != nullptr").size(), 1u);
    EXPECT_EQ(log.Matching("m_SharedFile.GetFile() != nullptr").size(), 1u);
}

TEST_F(FileBundleTest, SuspendReopensAReplacedFile)
{
    const std::u16string path = Write(BundleBytes(Abc()));
    pz::FileBundle bundle;
    ASSERT_TRUE(bundle.OpenBundle(path.c_str()));
    auto old = Own(bundle.OpenFile("a"));
    ASSERT_TRUE(old);
    // Suspend closes the file for the members already handed out too, while the bundle keeps its
    // path and member count.
    bundle.Suspend();
    EXPECT_EQ(bundle.GetFilesCount(), 3);
    EXPECT_FALSE(old->IsOpen());

    Write(BundleBytes({{"x", "new x", 120}, {"y", "yy", 121}}));
    // The first use after Suspend opens the path again and reads the new table, so x is found and
    // the old members are gone.
    auto x = Own(bundle.OpenFile("x"));
    ASSERT_TRUE(x);
    EXPECT_EQ(ReadAll(*x), "new x");
    EXPECT_EQ(bundle.GetFilesCount(), 2);
    EXPECT_EQ(qortest::U8(bundle.GetPath()), qortest::U8(path.c_str()));

    qortest::ScopedCaptureLog log;
    char ch;
    // Reopening does not revive streams from before the suspend.
    EXPECT_FALSE(old->Read(ch)); // still on the closed file
    EXPECT_EQ(log.Matching("FILE_SEEK_FAILED").size(), 1u);

    // Suspended, then the file is gone: the next use leaves the bundle closed.
    bundle.Suspend();
    std::remove((m_Dir / "b.bnd").c_str());
    // This call tries to reopen the deleted file; the failure shows as size 0 and a closed bundle.
    EXPECT_EQ(bundle.GetFileSize(0), 0);
    EXPECT_FALSE(bundle.IsOpen());
}

} // namespace

} // namespace FileBundle_test
} // namespace
