/*
 * Writes bundles with FileBundleBuilder, which packs a list of source files in one call, and with
 * FileBundleBuilder_v2, which takes contents one at a time between CreateBundle and Finalize. The
 * results are checked byte by byte and read back through FileBundle. A bundle has 64 bytes for its
 * owner, the signature BD, a member count at 66, the end of the data at 70, and from 78 a table of
 * 12-byte entries. The records follow, each a 4-byte name length, the name and the data. Full
 * disks are imitated to show that failed writes are reported and can be retried.
 */
#include <Platform/IO/FileBundle.h>
#include <Platform/IO/FileBundleBuilder.h>
#include <Platform/IO/MemStream.h>
#include "FileTestUtil.h"
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include "support/ScopedFileSizeLimit.h"

#include <csignal>
#include <cstring>
#include <memory>
#include <string>
#include <sys/resource.h>

namespace {
namespace FileBundleBuilder_test {

namespace {

template <class T> T At(const std::string& bytes, size_t pos)
{
    // Copied out because offsets such as 66 and 70 are not aligned for their types. A value that
    // would run past the end comes back as zero, so a short file fails a comparison and is not
    // read beyond its end.
    T v{};
    if (pos + sizeof v <= bytes.size())
        std::memcpy(&v, &bytes[pos], sizeof v);
    return v;
}

// OpenFile hands over a stream the caller must delete. A missing member gives a marker text, which
// keeps it apart from a member that is there but empty.
std::string ReadMember(pz::FileBundle& bundle, const char* name)
{
    std::unique_ptr<pz::Stream> s(bundle.OpenFile(name));
    if (!s)
        return "<none>";
    std::string out(static_cast<size_t>(s->GetSize()), '\0');
    out.resize(s->Read(&out[0], static_cast<unsigned long>(out.size())));
    return out;
}

using qortest::ScopedFileSizeLimit;

class FileBundleBuilderTest : public qortest::PlatformTest {
protected:
    // Calling this again with the same name overwrites the source, which the mismatch test uses to
    // change a file after packing.
    std::u16string Source(const std::string& name, const std::string& text)
    {
        qortest::WriteText(m_Dir / name, text);
        return qortest::U16(m_Dir / name);
    }
    std::u16string Path(const std::string& name) { return qortest::U16(m_Dir / name); }
    qortest::FileScratch m_Dir;
};

// The files are added as b, a, c, but the table must rise by hash. A one-letter name hashes to its
// own byte, which gives 97, 98, 99.
TEST_F(FileBundleBuilderTest, WritesMembersInHashOrder)
{
    pz::FileBundleBuilder builder;
    EXPECT_TRUE(builder.AddFile(Source("fb", "bbbb").c_str(), u"b"));
    EXPECT_TRUE(builder.AddFile(Source("fa", "a").c_str(), u"a"));
    EXPECT_TRUE(builder.AddFile(Source("fc", "cccccc").c_str(), u"c"));
    const std::u16string out = Path("out.bnd");
    ASSERT_TRUE(builder.CreateBundle(out.c_str()));

    const std::string f = qortest::ReadText(m_Dir / "out.bnd");
    EXPECT_EQ(f.substr(0, 64), std::string(64, '\0'));
    EXPECT_EQ(f.substr(64, 2), "BD");
    EXPECT_EQ(At<uint32>(f, 66), 3u);
    // 78 + 12 x 3 + (4 + 1 + 1) + (4 + 1 + 4) + (4 + 1 + 6)
    EXPECT_EQ(At<int64>(f, 70), 140);
    EXPECT_EQ(f.size(), 140u);
    const uint32 hashes[] = {97, 98, 99};
    // The table ends at 78 + 36 = 114, where a starts. Its record takes 4 + 1 + 1 bytes, so b is
    // at 120; that one takes 4 + 1 + 4, so c is at 129.
    const int64 offsets[] = {114, 120, 129};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(At<uint32>(f, 78 + 12 * i), hashes[i]);
        EXPECT_EQ(At<int64>(f, 82 + 12 * i), offsets[i]);
    }
    // Name length 1, the name b, then four bytes of data. The explicit 9 is needed because the
    // literal contains zero bytes.
    EXPECT_EQ(f.substr(120, 9), std::string("\x01\0\0\0bbbbb", 9));

    EXPECT_TRUE(builder.TestBundle(out.c_str()));
    pz::FileBundle bundle;
    ASSERT_TRUE(bundle.OpenBundle(out.c_str()));
    EXPECT_EQ(ReadMember(bundle, "c"), "cccccc");
}

TEST_F(FileBundleBuilderTest, NonAsciiNamesAreHashedAsUtf8)
{
    pz::FileBundleBuilder builder;
    EXPECT_TRUE(builder.AddFile(Source("e", "accent").c_str(), u"\u00e9t\u00e9.wav"));
    const std::u16string out = Path("out.bnd");
    ASSERT_TRUE(builder.CreateBundle(out.c_str()));
    EXPECT_TRUE(builder.TestBundle(out.c_str()));
    pz::FileBundle bundle;
    ASSERT_TRUE(bundle.OpenBundle(out.c_str()));
    // The builder was given UTF-16, while the reader is asked in UTF-8, where each accented letter
    // takes the two bytes C3 A9.
    EXPECT_EQ(ReadMember(bundle, "\xC3\xA9t\xC3\xA9.wav"), "accent");
    EXPECT_STREQ(bundle.GetFileName(0).GetString(), "\xC3\xA9t\xC3\xA9.wav");
}

// Adding a name again replaces its source and logs it, while a different name with the same hash
// is turned away. Both names here come to 2112: 65 x 31 + 97 for Aa and 66 x 31 + 66 for BB.
TEST_F(FileBundleBuilderTest, DuplicatesReplaceAndCollisionsAreRefused)
{
    pz::FileBundleBuilder builder;
    qortest::ScopedCaptureLog log;
    EXPECT_TRUE(builder.AddFile(Source("1", "first").c_str(), u"Aa"));
    EXPECT_TRUE(builder.AddFile(Source("2", "second").c_str(), u"Aa"));
    EXPECT_EQ(log.Matching("!m_pFiles->contains(hashCode)").size(), 1u);
    // "BB" hashes like "Aa": the reader could never reach both, so it is refused.
    EXPECT_FALSE(builder.AddFile(Source("3", "third").c_str(), u"BB"));
    const std::u16string out = Path("out.bnd");
    ASSERT_TRUE(builder.CreateBundle(out.c_str()));
    pz::FileBundle bundle;
    ASSERT_TRUE(bundle.OpenBundle(out.c_str()));
    EXPECT_EQ(bundle.GetFilesCount(), 1);
    EXPECT_EQ(ReadMember(bundle, "Aa"), "second");
    EXPECT_EQ(ReadMember(bundle, "BB"), "<none>");
}

TEST_F(FileBundleBuilderTest, MissingSourceStopsTheBundle)
{
    pz::FileBundleBuilder builder;
    builder.AddFile(Source("fa", "aaa").c_str(), u"a");
    builder.AddFile(Path("missing").c_str(), u"b");
    builder.AddFile(Source("fc", "c").c_str(), u"c");
    qortest::ScopedCaptureLog log;
    const std::u16string out = Path("out.bnd");
    // The missing source is met only while the bundle is being written, so a partial file stays on
    // disk with its data end after member a.
    EXPECT_FALSE(builder.CreateBundle(out.c_str()));
    EXPECT_EQ(log.Matching("CANNOT_COPY_FILE_CONTENT").size(), 1u);
    const std::string f = qortest::ReadText(m_Dir / "out.bnd");
    // The data end points at the record of the member that failed: 78 + 36 + 4 + 1 + 3.
    EXPECT_EQ(At<int64>(f, 70), 122);
    EXPECT_FALSE(builder.TestBundle(out.c_str()));
    EXPECT_EQ(log.Matching("CANNOT_OPEN_FILE").size(), 1u);
}

TEST_F(FileBundleBuilderTest, RefusalsAndMismatches)
{
    qortest::ScopedCaptureLog log;
    pz::FileBundleBuilder empty;
    EXPECT_FALSE(empty.CreateBundle(Path("e.bnd").c_str()));
    EXPECT_EQ(log.Matching("EMPTY_FILE_BUNDLE_NOT_ALLOWED").size(), 1u);

    pz::FileBundleBuilder builder;
    builder.AddFile(Source("fa", "aaa").c_str(), u"a");
    EXPECT_FALSE(builder.CreateBundle(Path("no/such/folder/x.bnd").c_str()));
    EXPECT_EQ(log.Matching("INVALID_BUNDLE_PATH").size(), 1u);
    EXPECT_FALSE(builder.TestBundle(Path("none.bnd").c_str()));
    EXPECT_EQ(log.Matching("OPEN_BUNDLE_FAILED").size(), 1u);

    const std::u16string out = Path("out.bnd");
    ASSERT_TRUE(builder.CreateBundle(out.c_str()));
    // Same length as before, so only comparing the bytes can reveal the change.
    Source("fa", "aab");
    EXPECT_FALSE(builder.TestBundle(out.c_str()));
    EXPECT_EQ(log.Matching("STREAMS_ARE_DIFFERENT").size(), 1u);

    pz::FileBundleBuilder other;
    other.AddFile(Source("fz", "z").c_str(), u"z");
    EXPECT_FALSE(other.TestBundle(out.c_str()));
    EXPECT_EQ(log.Matching("CANNOT_OPEN_FILE_FROM_BUNDLE").size(), 1u);
}

// The bundle file's own writes, seeks and reserves are checked: a full disk answers false.
TEST_F(FileBundleBuilderTest, FullDiskAnswersFalse)
{
    const std::string big(200000, 'x');
    pz::FileBundleBuilder builder;
    builder.AddFile(Source("big", big).c_str(), u"big");
    builder.AddFile(Source("small", "s").c_str(), u"small");
    // /dev/full can be opened, but writes to it fail with a disk-full error, so the answer depends
    // on the writes being checked.
    EXPECT_FALSE(builder.CreateBundle(u"/dev/full"));

    pz::FileBundleBuilder_v2 v2;
    pz::BinMem content(const_cast<char*>(big.data()), static_cast<unsigned long>(big.size()), false);
    EXPECT_FALSE(v2.CreateBundle(u"/dev/full", 1)) << "a head of 90 bytes";
    // After a failed CreateBundle there is no bundle to add to, so both later steps must refuse as
    // well.
    EXPECT_FALSE(v2.AddContent(content, u"big"));
    EXPECT_FALSE(v2.Finalize());

    // The disk fills in the middle of the member data.
    const std::u16string out = Path("out.bnd");
    {
        // The 90-byte head fits under this limit and the 200000 bytes of data do not, so v2 can
        // start its bundle but cannot take the member.
        ScopedFileSizeLimit limit(100000);
        EXPECT_FALSE(builder.CreateBundle(out.c_str()));
        ASSERT_TRUE(v2.CreateBundle(Path("v2.bnd").c_str(), 1));
        EXPECT_FALSE(v2.AddContent(content, u"big"));
        EXPECT_FALSE(v2.Finalize());
    }
    // Room again: the same builder writes the whole bundle.
    ASSERT_TRUE(builder.CreateBundle(out.c_str()));
    EXPECT_TRUE(builder.TestBundle(out.c_str()));
}

// A small member stays in Qt's buffer until the flush after it, which is where a full disk shows:
// the member is refused, and once there is room the retry takes the same entry and record.
TEST_F(FileBundleBuilderTest, MemberLostInTheFlushIsRefusedAndRetried)
{
    pz::BinMem content;
    content.Write("0123456789abcdef", 16ul);
    pz::FileBundleBuilder_v2 v2;
    const std::u16string out = Path("v2.bnd");
    {
        // The head (90 bytes) fits; the record (4 + 5 + 16 bytes) does not.
        ScopedFileSizeLimit limit(100);
        ASSERT_TRUE(v2.CreateBundle(out.c_str(), 1));
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(v2.AddContent(content, u"small"));
        EXPECT_EQ(log.Matching("CANNOT_COPY_FILE_CONTENT").size(), 1u);
    }
    // There is no new CreateBundle: the refused member has used up neither the one declared place
    // nor any room in the file.
    ASSERT_TRUE(v2.AddContent(content, u"small"));
    ASSERT_TRUE(v2.Finalize());
    const std::string f = qortest::ReadText(m_Dir / "v2.bnd");
    EXPECT_EQ(At<int64>(f, 70), 90 + 4 + 5 + 16);
    EXPECT_EQ(At<int64>(f, 82), 90) << "the record where the refused one was to go";
    pz::FileBundle bundle;
    ASSERT_TRUE(bundle.OpenBundle(out.c_str()));
    EXPECT_EQ(ReadMember(bundle, "small"), "0123456789abcdef");
}

TEST_F(FileBundleBuilderTest, StreamingWriterDeclaresItsCount)
{
    pz::FileBundleBuilder_v2 v2;
    pz::BinMem one;
    one.Write("one", 3ul);
    pz::BinMem two;
    two.Write("two!", 4ul);
    EXPECT_FALSE(v2.AddContent(one, u"a"));
    EXPECT_FALSE(v2.Finalize());

    const std::u16string out = Path("v2.bnd");
    // The count has to be known here because it sets the table's size: with 2 entries the records
    // begin at 78 + 24 = 102, and a third entry would have no room.
    ASSERT_TRUE(v2.CreateBundle(out.c_str(), 2));
    // The stream was not rewound after it was written, yet all three bytes are read back below, so
    // AddContent does not depend on the current position.
    ASSERT_TRUE(v2.AddContent(one, u"a"));
    ASSERT_TRUE(v2.AddContent(two, u"b"));
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(v2.AddContent(one, u"c")); // would overwrite the first record
    EXPECT_EQ(log.Matching("TOO_MANY_BUNDLE_MEMBERS").size(), 1u);
    ASSERT_TRUE(v2.Finalize());
    EXPECT_EQ(At<int64>(qortest::ReadText(m_Dir / "v2.bnd"), 70), 78 + 24 + 8 + 9);

    pz::FileBundle bundle;
    ASSERT_TRUE(bundle.OpenBundle(out.c_str()));
    EXPECT_EQ(ReadMember(bundle, "a"), "one");
    EXPECT_EQ(ReadMember(bundle, "b"), "two!");
    std::unique_ptr<pz::Stream> second(bundle.OpenFile(1u));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->GetSize(), 4);

    // Fewer contents than declared leave table entries unwritten: refused.
    ASSERT_TRUE(v2.CreateBundle(Path("short.bnd").c_str(), 2));
    ASSERT_TRUE(v2.AddContent(one, u"a"));
    EXPECT_FALSE(v2.Finalize());
    EXPECT_EQ(log.Matching("BUNDLE_MEMBERS_MISSING").size(), 1u);
}

} // namespace

} // namespace FileBundleBuilder_test
} // namespace
