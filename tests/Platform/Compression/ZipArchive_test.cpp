/*
 * Drives pz::Zip in both directions and uses minizip as the independent other side. Writing tests
 * let Zip build an archive and read it with ReadZip; reading tests build one with MakeZip and let
 * Zip extract it to folders, a buffer or a callback. Each test works in its own scratch folder
 * through the ZipArchiveTest helpers. An archive has to be closed before it is read back, since
 * closing writes the central directory that readers start from. The later tests feed names,
 * offsets, checksums and sizes that do not match the real content, and expect failure without side
 * effects.
 */
#include <Platform/Compression/Zip.h>
#include <Platform/IO/MemStream.h>
#include "Platform/IO/FileTestUtil.h"
#include "support/PlatformFixture.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {
namespace ZipArchive_test {

namespace {

using pz::Zip;
using qortest::Exists;
using qortest::ReadText;
using qortest::U16;
using qortest::U8;
using qortest::WriteText;

// One entry for MakeZip to write. The folder flag sets only the attribute; the name has to bring
// its own final '/', as in "d/".
struct FixtureEntry {
    std::string name;
    std::string data;
    bool folder = false;
    bool stored = false; // no compression, so the data bytes stand in the file as they are
};

// Archives are made and read back with minizip itself, never with the code under test.
bool MakeZip(const std::string& path, const std::vector<FixtureEntry>& entries)
{
    zipFile z = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    if (!z)
        return false;
    for (const FixtureEntry& e : entries) {
        zip_fileinfo fi;
        // Zeroing matters: minizip builds the time stamp from tmz_date only while dosDate is 0,
        // and month 0 is January. The entries are thus all dated 1 January 2020, whenever the test
        // runs.
        std::memset(&fi, 0, sizeof fi);
        fi.tmz_date.tm_year = 2020;
        fi.tmz_date.tm_mday = 1;
        // DOS attribute bits: 0x10 is a directory, 0x20 an ordinary file with the archive bit.
        fi.external_fa = e.folder ? 0x10 : 0x20;
        if (zipOpenNewFileInZip(z, e.name.c_str(), &fi, nullptr, 0, nullptr, 0, nullptr, e.stored ? 0 : Z_DEFLATED,
                                e.stored ? 0 : Z_DEFAULT_COMPRESSION) != ZIP_OK)
            return false;
        // Folders and empty files skip the write; the open and close alone give them an entry of
        // zero length.
        if (!e.data.empty() && zipWriteInFileInZip(z, e.data.data(), static_cast<unsigned>(e.data.size())) != ZIP_OK)
            return false;
        zipCloseFileInZip(z);
    }
    // This writes the central directory, without which the file could not be opened as an archive.
    return zipClose(z, nullptr) == ZIP_OK;
}

// What ReadZip found for one entry; attributes is the external attribute word, where 0x10 marks a
// folder.
struct ReadEntry {
    std::string name;
    std::string data;
    unsigned long attributes;
};

// Returns the entries in central directory order. A file that cannot be opened and an archive with
// no entries both give an empty vector, so callers check the success of writing separately.
std::vector<ReadEntry> ReadZip(const std::string& path)
{
    std::vector<ReadEntry> out;
    unzFile u = unzOpen(path.c_str());
    if (!u)
        return out;
    for (int r = unzGoToFirstFile(u); r == UNZ_OK; r = unzGoToNextFile(u)) {
        unz_file_info fi;
        char name[1024];
        unzGetCurrentFileInfo(u, &fi, name, sizeof name, nullptr, 0, nullptr, 0);
        ReadEntry e{name, std::string(), fi.external_fa};
        // An entry whose data cannot be opened is still listed, with empty data.
        if (unzOpenCurrentFile(u) == UNZ_OK) {
            char buf[4096];
            int n;
            // The read returns the number of bytes delivered and 0 at the end of the entry, so
            // larger entries are collected in steps of 4096.
            while ((n = unzReadCurrentFile(u, buf, sizeof buf)) > 0)
                e.data.append(buf, static_cast<size_t>(n));
            unzCloseCurrentFile(u);
        }
        out.push_back(e);
    }
    unzClose(u);
    return out;
}

std::vector<std::string> Names(const std::vector<ReadEntry>& entries)
{
    std::vector<std::string> names;
    for (const ReadEntry& e : entries)
        names.push_back(e.name);
    return names;
}

// Gives each test a scratch folder and two spellings of a path inside it: P in 8-bit text for the
// file helpers and minizip, W in UTF-16 for Zip.
class ZipArchiveTest : public qortest::PlatformTest {
protected:
    std::string P(const std::string& rel) const { return dir / rel; }
    std::u16string W(const std::string& rel) const { return U16(dir / rel); }
    // Makes the parent folders first, so a test can name a nested file in one call; folders that
    // already exist are left alone.
    void Touch(const std::string& rel, const std::string& text)
    {
        std::filesystem::create_directories(std::filesystem::path(P(rel)).parent_path());
        WriteText(P(rel), text);
    }
    qortest::FileScratch dir;
};

// ---- Writing ----

TEST_F(ZipArchiveTest, StoredNamesFollowTheBaseFolder)
{
    Touch("d/sub/a.txt", "alpha");
    Touch("e/a.txt", "other");
    const std::string base = dir.path() + "/d/";
    std::string upperBase = base;
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char can hold for bytes outside ASCII.
    for (char& c : upperBase)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // One row of the naming rules. Without ignorePath the base folder is cut from the front of the
    // added path, and a path outside the base is refused. With the archive at d/out.zip a null
    // base means d/, so d/sub/a.txt is stored as sub/a.txt and e/a.txt is rejected. With
    // ignorePath the same e/a.txt is accepted as a.txt.
    struct Case {
        const char* label;
        std::u16string baseFolder; // "<null>" for a null base folder
        bool ignorePath;
        std::string addedPath;
        bool added;
        std::string stored;
    } cases[] = {
        {"null base: the archive's folder", u"<null>", false, P("d/sub/a.txt"), true, "sub/a.txt"},
        {"null base: a path outside it", u"<null>", false, P("e/a.txt"), false, ""},
        {"empty base: the whole path", u"", false, P("d/sub/a.txt"), true, P("d/sub/a.txt")},
        {"base without '/' and with '\\'", U16(dir.path() + "\\d"), false, P("d/sub/a.txt"), true, "sub/a.txt"},
        {"base compared without case", U16(upperBase), false, P("d/sub/a.txt"), true, "sub/a.txt"},
        {"ignorePath: file name alone", u"<null>", true, P("e/a.txt"), true, "a.txt"},
        {"a path starting with ..\\", u"", false, "..\\d/sub/a.txt", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Zip zip;
        // The text "<null>" becomes a real null pointer here, which differs from an empty base.
        // The last argument turns appending off, so each round replaces the archive of the round
        // before.
        ASSERT_TRUE(zip.OpenZip(W("d/out.zip").c_str(), c.baseFolder == u"<null>" ? nullptr : c.baseFolder.c_str(), false));
        EXPECT_EQ(c.added, zip.AddFileToZip(U16(c.addedPath).c_str(), c.ignorePath));
        EXPECT_EQ(c.added ? 1u : 0u, zip.GetFilesAdded());
        // "alpha" and "other" are both five bytes long, so one expected count serves every
        // accepted row. A refused file must leave both counters at 0.
        EXPECT_EQ(c.added ? 5u : 0u, zip.GetBytesAdded());
        ASSERT_TRUE(zip.CloseZip());
        const std::vector<ReadEntry> entries = ReadZip(P("d/out.zip"));
        if (c.added) {
            ASSERT_EQ(1u, entries.size());
            EXPECT_EQ(c.stored, entries[0].name);
            EXPECT_EQ(c.addedPath == P("e/a.txt") ? "other" : "alpha", entries[0].data);
        } else {
            EXPECT_TRUE(entries.empty());
        }
    }
}

TEST_F(ZipArchiveTest, AppendWritesAfterTheExistingBytes)
{
    Touch("a.txt", "payload");
    for (bool append : {true, false}) {
        SCOPED_TRACE(append ? "append" : "replace");
        // Written anew in each round, because the round before has changed the file.
        WriteText(P("out.bin"), "PREFIX-BYTES");
        Zip zip;
        ASSERT_TRUE(zip.OpenZip(W("out.bin").c_str(), nullptr, append));
        ASSERT_TRUE(zip.AddFileToZip(W("a.txt").c_str(), false));
        ASSERT_TRUE(zip.CloseZip());
        // rfind with position 0 can match only at the very start, so this asks whether the file
        // still begins with the prefix: yes after appending, no after replacing.
        EXPECT_EQ(append, ReadText(P("out.bin")).rfind("PREFIX-BYTES", 0) == 0);
        // The archive is whole either way, and this reader finds it behind the prefix.
        Zip reader;
        ASSERT_TRUE(reader.OpenUnZip(W("out.bin").c_str(), nullptr, 0));
        pz::mbuffer<uint8> buffer;
        ASSERT_TRUE(reader.UnzipToBuffer(buffer, u"a.txt"));
        EXPECT_EQ("payload", std::string(reinterpret_cast<const char*>(buffer.data()), buffer.size()));
    }
}

TEST_F(ZipArchiveTest, ZipFolderWritesTheArchiveBesideTheFolder)
{
    Touch("a/b/c/top.txt", "top");
    Touch("a/b/c/sub/x.txt", "x");
    Touch("a/b/c/noext", "skipped: the file pattern is *.*");
    // The final '/' marks the path as a folder. The archive takes the folder's name and lands next
    // to it, as a/b/c.zip, not inside the folder being packed.
    ASSERT_TRUE(Zip::ZipFolder(U16(P("a/b/c") + "/").c_str(), false));
    const std::vector<ReadEntry> entries = ReadZip(P("a/b/c.zip"));
    // Stored names start with the folder's own name, folders get entries of their own, and the
    // subfolder comes before the files beside it. The file noext has no dot and is absent.
    EXPECT_EQ((std::vector<std::string>{"c/", "c/sub/", "c/sub/x.txt", "c/top.txt"}), Names(entries));
    ASSERT_EQ(4u, entries.size());
    EXPECT_EQ(0x10u, entries[0].attributes & 0x10u);
    EXPECT_EQ(0u, entries[3].attributes & 0x10u);
    EXPECT_EQ("top", entries[3].data);

    EXPECT_FALSE(Zip::ZipFolder(W("a/b/c").c_str(), false)) << "the final '/' is required";
    Zip zip;
    ASSERT_TRUE(zip.OpenZip(W("f.zip").c_str(), nullptr, false));
    EXPECT_FALSE(zip.AddFileToZip(W("a/b/c/sub").c_str(), false)) << "a folder is not a file";
}

TEST_F(ZipArchiveTest, ZipFileNamesTheArchiveAfterTheFile)
{
    Touch("data/notes.txt", "some notes");
    ASSERT_TRUE(Zip::ZipFile(W("data/notes.txt").c_str()));
    // The extension is replaced, notes.txt to notes.zip, and the entry carries the file name
    // without its folder.
    const std::vector<ReadEntry> entries = ReadZip(P("data/notes.zip"));
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("notes.txt", entries[0].name);
    EXPECT_EQ("some notes", entries[0].data);
}

// ---- Reading ----

TEST_F(ZipArchiveTest, UnzipBaseFolderIsTheArchivePathWithoutExtension)
{
    std::filesystem::create_directories(P("data"));
    ASSERT_TRUE(MakeZip(P("data/x.zip"), {{"p/q.txt", "quux"}, {"r.txt", "are"}}));
    Zip zip;
    // A null base makes data/x.zip extract below data/x. Opening also places the reader on the
    // first entry, which is why GetFileInfo works next without a GotoFirstFile.
    ASSERT_TRUE(zip.OpenUnZip(W("data/x.zip").c_str(), nullptr, 0));
    EXPECT_EQ(2u, zip.GetFileCount());
    Zip::UZ_FileInfo info;
    ASSERT_TRUE(zip.GetFileInfo(info));
    EXPECT_EQ(u"p/q.txt", std::u16string(info.fileName));
    EXPECT_EQ(4u, info.uncompressedSize);
    EXPECT_FALSE(info.isFolder);
    // Extracts the current entry; p/q.txt keeps its path because ignorePath is false, and the
    // missing folders are made on the way.
    ASSERT_TRUE(zip.UnzipFile(nullptr, false));
    EXPECT_EQ("quux", ReadText(P("data/x/p/q.txt")));

    // Names are found by path, file name or file name without extension, case ignored.
    ASSERT_TRUE(zip.GotoFirstFile(u"R"));
    ASSERT_TRUE(zip.GetFileInfo(info));
    EXPECT_EQ(u"r.txt", std::u16string(info.fileName));
    // The search goes on after r.txt, which was the last entry, so there is no second match.
    EXPECT_FALSE(zip.GotoNextFile(u"R"));
    EXPECT_TRUE(zip.CloseUnZip());
    // The first close ended the session, so a second one has nothing to close and reports that.
    EXPECT_FALSE(zip.CloseUnZip());
}

TEST_F(ZipArchiveTest, EntryWalksPickTheirEntries)
{
    ASSERT_TRUE(MakeZip(P("w.zip"), {{"d/", "", true}, {"d/one.txt", "1"}, {"d/two.dat", "2"}, {"three.txt", "3"}}));
    ASSERT_TRUE(Zip::Unzip(W("w.zip").c_str(), W("all").c_str(), false));
    EXPECT_EQ("1", ReadText(P("all/d/one.txt")));
    EXPECT_EQ("3", ReadText(P("all/three.txt")));

    // Ignoring paths drops the d/ part, so two.dat lands directly in flat and no d folder copy
    // appears.
    ASSERT_TRUE(Zip::Unzip(W("w.zip").c_str(), W("flat").c_str(), true));
    EXPECT_EQ("2", ReadText(P("flat/two.dat")));
    EXPECT_FALSE(Exists(P("flat/d/two.dat")));

    // This overload takes only the entries that match the extension and still keeps their folders.
    ASSERT_TRUE(Zip::Unzip(W("w.zip").c_str(), W("filtered").c_str(), u".txt", false));
    EXPECT_TRUE(Exists(P("filtered/d/one.txt")));
    EXPECT_FALSE(Exists(P("filtered/d/two.dat")));

    // The bare name two.dat finds d/two.dat, and the file is written with its stored path, below
    // named/d.
    ASSERT_TRUE(Zip::UnzipFile(W("w.zip").c_str(), W("named").c_str(), u"two.dat", false));
    EXPECT_TRUE(Exists(P("named/d/two.dat")));
    EXPECT_FALSE(Exists(P("named/three.txt")));
}

TEST_F(ZipArchiveTest, UnzipToBufferKeepsTheLastMatch)
{
    // Both n.txt entries match by file name and the later one wins. N.TXT comes last of all, yet
    // "second" is the result, so this comparison respects case, unlike GotoFirstFile.
    ASSERT_TRUE(MakeZip(P("b.zip"), {{"a/n.txt", "first"}, {"b/n.txt", "second"}, {"N.TXT", "case differs"}}));
    pz::mbuffer<uint8> buffer;
    ASSERT_TRUE(Zip::Unzip(W("b.zip").c_str(), buffer, u"n.txt"));
    EXPECT_EQ("second", std::string(reinterpret_cast<const char*>(buffer.data()), buffer.size()));

    EXPECT_FALSE(Zip::Unzip(W("b.zip").c_str(), buffer, u"n.txt")) << "a buffer holding memory is refused";

    pz::mbuffer<uint8> none;
    // A name that is not found is no failure. A caller has to look at the buffer, which stays
    // null, to tell that nothing was extracted.
    EXPECT_TRUE(Zip::Unzip(W("b.zip").c_str(), none, u"missing.txt"));
    EXPECT_EQ(nullptr, none.data());
}

TEST_F(ZipArchiveTest, ArchiveWithoutEntriesFailsEveryWalk)
{
    // minizip cannot tell a directory at offset 0 from none: a few bytes in front make the
    // archive open, with its zero entries.
    WriteText(P("empty.zip"), "SFX");
    // CREATEAFTER puts the new archive behind the bytes already in the file, here the three of
    // "SFX".
    zipFile z = zipOpen(P("empty.zip").c_str(), APPEND_STATUS_CREATEAFTER);
    ASSERT_NE(nullptr, z);
    ASSERT_EQ(ZIP_OK, zipClose(z, nullptr));
    EXPECT_TRUE(Zip::IsValidZip(W("empty.zip").c_str()));
    Zip zip;
    ASSERT_TRUE(zip.OpenUnZip(W("empty.zip").c_str(), nullptr, 0));
    EXPECT_EQ(0u, zip.GetFileCount());
    // Opening succeeds, yet each way of walking the entries fails when there is no first entry to
    // stand on.
    EXPECT_FALSE(zip.UnzipTo(W("out").c_str(), false));
    EXPECT_FALSE(Zip::Unzip(W("empty.zip").c_str(), W("out").c_str(), false));
    pz::mbuffer<uint8> buffer;
    EXPECT_FALSE(Zip::Unzip(W("empty.zip").c_str(), buffer, u"a.txt"));
    // The callback agrees to everything, so the failure comes from the walk itself.
    EXPECT_FALSE(Zip::Unzip(W("empty.zip").c_str(), [](const void*, unsigned long, Zip::TUnzipStage) { return true; }));

    WriteText(P("junk.zip"), "not an archive");
    EXPECT_FALSE(Zip::IsValidZip(W("junk.zip").c_str()));
}

TEST_F(ZipArchiveTest, KmzCollectorTakesTheFirstKmlAndStops)
{
    ASSERT_TRUE(MakeZip(P("doc.kmz"), {{"files/", "", true},
                                       {"files/icon.png", "PNG"},
                                       {"doc.kml", "<kml>first</kml>"},
                                       {"more.kml", "<kml>second</kml>"}}));
    const std::string bytes = ReadText(P("doc.kmz"));
    pz::BinMem stream(static_cast<int>(bytes.size()));
    ASSERT_EQ(bytes.size(), stream.Write(bytes.data(), bytes.size()));
    // Kept to show later that reading has not grown the stream.
    const long sizeBefore = stream.GetSize();

    std::vector<std::string> stages;
    std::string kml;
    bool seenEnd = false, taken = false;
    // Records each stage and steers the walk by its answer. False at the entry stage skips that
    // entry, while false at the default stage, asked before an entry is offered, ends the walk
    // successfully. Here icon.png is declined, doc.kml is accepted and its data and end follow;
    // then seenEnd makes the next default stage answer false, so more.kml is never offered.
    auto collector = [&](const void* data, unsigned long size, Zip::TUnzipStage stage) {
        stages.push_back(std::to_string(stage));
        switch (stage) {
        case Zip::UnzipStageEntry: {
            const auto* info = static_cast<const Zip::UZ_FileInfo*>(data);
            const std::u16string name(info->fileName);
            // The length test comes first because size() - 4 would wrap around for a shorter name
            // and compare would throw. It also turns down a name that is nothing but ".kml".
            const bool kmlEntry = !taken && name.size() > 4 && name.compare(name.size() - 4, 4, u".kml") == 0;
            stages.back() += ":" + U8(info->fileName) + "=" + std::to_string(size);
            taken = taken || kmlEntry;
            return kmlEntry;
        }
        case Zip::UnzipStageData:
            // Appends rather than assigns, so the text stays right if an entry arrives in several
            // pieces.
            kml.append(static_cast<const char*>(data), size);
            return true;
        case Zip::UnzipStageEnd:
            stages.back() += "=" + std::to_string(size);
            seenEnd = true;
            return true;
        default:
            return !seenEnd;
        }
    };
    ASSERT_TRUE(Zip::Unzip(stream, collector));
    EXPECT_EQ("<kml>first</kml>", kml);
    // The number in front is the stage: 0 before an entry, 1 entry, 2 data, 3 end. Sizes follow
    // the '=': 3 for "PNG" and 5 + 5 + 6 = 16 for the first kml. The folder files/ adds no entry
    // stage.
    EXPECT_EQ((std::vector<std::string>{"0", "1:files/icon.png=3", "0", "1:doc.kml=16", "2", "3=16", "0"}), stages);
    EXPECT_EQ(sizeBefore, stream.GetSize());

    // A collector that refuses data fails the walk; one that refuses the end does too.
    for (Zip::TUnzipStage refused : {Zip::UnzipStageData, Zip::UnzipStageEnd}) {
        // Refusing these stages is an error, unlike declining an entry or stopping between
        // entries.
        EXPECT_FALSE(Zip::Unzip(W("doc.kmz").c_str(), [refused](const void*, unsigned long, Zip::TUnzipStage s) {
            return s != refused;
        }));
    }
}

TEST_F(ZipArchiveTest, MacosxFolderEntryIsSkipped)
{
    // Only the folder entry itself is in the archive; a.txt shows that the walk goes on past it.
    ASSERT_TRUE(MakeZip(P("m.zip"), {{"__MACOSX/", "", true}, {"a.txt", "a"}}));
    ASSERT_TRUE(Zip::Unzip(W("m.zip").c_str(), W("out").c_str(), false));
    EXPECT_TRUE(Exists(P("out/a.txt")));
    EXPECT_FALSE(Exists(P("out/__MACOSX")));
}

TEST_F(ZipArchiveTest, CreateFolderRules)
{
    Touch("file.txt", "keep");
    std::filesystem::create_directories(P("existing"));
    // A folder that already exists counts as success, and missing parents are made along the way.
    // A file in the path, as its last part or as a parent, is a failure and stays untouched.
    struct Case {
        std::string path;
        bool result;
    } cases[] = {
        {P("existing"), true},
        {P("new/deeper/deepest"), true},
        {P("file.txt"), false},
        {P("file.txt/below"), false},
        {"/qor-zip-test-no-such-root-folder", false}, // a folder right under the root is never made
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.result, Zip::CreateFolder(U16(c.path).c_str()));
    }
    EXPECT_TRUE(std::filesystem::is_directory(P("new/deeper/deepest")));
    EXPECT_EQ("keep", ReadText(P("file.txt")));
    EXPECT_FALSE(Exists("/qor-zip-test-no-such-root-folder"));
    // Without a slash there is no folder part to create.
    EXPECT_FALSE(Zip::CreateFilePath(u"no-slash"));
}

// ---- Hostile archives ----

TEST_F(ZipArchiveTest, NamesLeavingTheTargetAreRefused)
{
    std::filesystem::create_directories(P("target"));
    struct Case {
        std::string name;
        bool folder;
        bool ignorePath;
        std::string outside; // relative to the scratch folder: must not appear
    } cases[] = {
        {"../evil.txt", false, false, "evil.txt"},
        {"ok/../../evil.txt", false, false, "evil.txt"},
        {"..\\evil.txt", false, false, "evil.txt"},
        {P("abs/evil.txt"), false, false, "abs/evil.txt"},
        {"../evil-folder/", true, false, "evil-folder"},
        {"x/..", false, true, "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // fine.txt comes first, so it is already extracted when the second entry makes the whole
        // call fail.
        ASSERT_TRUE(MakeZip(P("evil.zip"), {{"fine.txt", "fine"}, {c.name, c.folder ? "" : "evil", c.folder}}));
        EXPECT_FALSE(Zip::Unzip(W("evil.zip").c_str(), W("target").c_str(), c.ignorePath));
        EXPECT_FALSE(Exists(P(c.outside)));
        EXPECT_TRUE(Exists(P("target/fine.txt"))) << "entries before the refused one stay";
    }
}

TEST_F(ZipArchiveTest, StreamIsNeverSoughtPastItsEnd)
{
    // The entry's local header offset, in its central directory record, points 1 GiB away: a
    // memory stream sought there would grow to reach it.
    ASSERT_TRUE(MakeZip(P("far.kmz"), {{"doc.kml", "<kml/>"}}));
    std::string bytes = ReadText(P("far.kmz"));
    // PK followed by 1 and 2 is the signature of a central directory record; this archive has one
    // entry and so one such record.
    const size_t central = bytes.find("PK\x01\x02");
    ASSERT_NE(std::string::npos, central);
    const uint32_t far = 0x40000000u;
    // In that record the local header offset is the four-byte field at 42. The copy keeps the
    // host's byte order, which has to be little-endian to match the format.
    std::memcpy(&bytes[central + 42], &far, 4);
    pz::BinMem stream(static_cast<int>(bytes.size()));
    ASSERT_EQ(bytes.size(), stream.Write(bytes.data(), bytes.size()));
    EXPECT_FALSE(Zip::Unzip(stream, [](const void*, unsigned long, Zip::TUnzipStage) { return true; }));
    // An unchanged size shows that no seek made the stream grow towards the false offset.
    EXPECT_EQ(static_cast<long>(bytes.size()), stream.GetSize());
}

TEST_F(ZipArchiveTest, EntryFailingItsCrcFailsEveryExtraction)
{
    // Stored data stands in the file as it is: flipping one byte of it breaks only the CRC.
    ASSERT_TRUE(MakeZip(P("crc.zip"), {{"data.txt", "CHECKSUMMED-CONTENT", false, true}}));
    std::string bytes = ReadText(P("crc.zip"));
    // The text can be found in the file only because the entry is stored without compression.
    const size_t at = bytes.find("CHECKSUMMED-CONTENT");
    ASSERT_NE(std::string::npos, at);
    bytes[at] = 'X';
    WriteText(P("crc.zip"), bytes);

    EXPECT_FALSE(Zip::Unzip(W("crc.zip").c_str(), W("out").c_str(), false));
    EXPECT_FALSE(Exists(P("out/data.txt"))) << "no file that looks whole is left";

    pz::mbuffer<uint8> buffer;
    // The buffer form checks the CRC too, though it writes no file.
    EXPECT_FALSE(Zip::Unzip(W("crc.zip").c_str(), buffer, u"data.txt"));

    // The end stage tells a collector that the entry is complete and sound. With a wrong CRC it
    // must not come, even though the callback never refuses anything.
    bool ended = false;
    EXPECT_FALSE(Zip::Unzip(W("crc.zip").c_str(), [&](const void*, unsigned long, Zip::TUnzipStage s) {
        ended = ended || s == Zip::UnzipStageEnd;
        return true;
    }));
    EXPECT_FALSE(ended);
}

} // namespace

namespace {

// "big.bin", 26 bytes deflated, declaring 3.75 GiB (0xF0000000) in its local and central headers.
const unsigned char kOverdeclared[] = {
    0x50, 0x4B, 0x03, 0x04, 0x14, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x21, 0x50, 0xAB, 0x4B, 0xB1, 0x0B,
    0x0E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x07, 0x00, 0x00, 0x00, 0x62, 0x69, 0x67, 0x2E, 0x62, 0x69,
    0x6E, 0xCB, 0x4D, 0x2C, 0x50, 0x28, 0xC9, 0xCC, 0x49, 0x55, 0xC8, 0x45, 0x67, 0x00, 0x00, 0x50, 0x4B, 0x01,
    0x02, 0x14, 0x03, 0x14, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x21, 0x50, 0xAB, 0x4B, 0xB1, 0x0B, 0x0E,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x62, 0x69, 0x67, 0x2E, 0x62, 0x69, 0x6E, 0x50, 0x4B, 0x05, 0x06,
    0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x35, 0x00, 0x00, 0x00, 0x33, 0x00, 0x00, 0x00, 0x00, 0x00};

// The same archive declaring `size` (the offsets of the two size fields).
std::string Declaring(uint32_t size)
{
    std::string bytes(reinterpret_cast<const char*>(kOverdeclared), sizeof kOverdeclared);
    // Offset 22 is the uncompressed size in the local header. The central record starts at 51 and
    // holds the same field 24 bytes in, at 75. Both are changed together so that the two headers
    // agree and only the real data contradicts them.
    std::memcpy(&bytes[22], &size, 4);
    std::memcpy(&bytes[51 + 24], &size, 4);
    return bytes;
}

TEST_F(ZipArchiveTest, BufferGrowsWithTheDataNotTheDeclaredSize)
{
    // The cap is inclusive and checked against the declared size: 26 bytes pass a cap of 26 and
    // fail one of 25. A cap of ~0ull lifts that limit, which leaves the comparison of real and
    // declared length: too little data fails, and so does one byte more than declared.
    const struct {
        uint32_t declared;
        uint64 cap;
        bool ok;
    } cases[] = {
        {0xF0000000u, Zip::kUnzipBufferCap, false}, // more than the cap: refused unread
        {0xF0000000u, ~0ull, false},               // allowed, but the data ends long before
        {26, 26, true},
        {26, 25, false},
        {25, ~0ull, false}, // more data than declared
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.declared);
        WriteText(P("big.zip"), Declaring(c.declared));
        // Nothing near a declared size is ever asked of the heap.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1u << 20));
        pz::mbuffer<uint8> buffer;
        EXPECT_EQ(c.ok, Zip::Unzip(W("big.zip").c_str(), buffer, u"big.bin", c.cap)) << c.cap;
        // A failed extraction has to leave the buffer empty, not holding the part decoded so far.
        // The expected text is 26 bytes long: three times 8 and two spaces.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data()), buffer.size()),
                  c.ok ? "map tile map tile map tile" : "");
        // Zero refusals means no such request was even tried, so the failures above come from the
        // size checks and not from a refused allocation.
        EXPECT_EQ(faults.Refused(), 0u);
    }
}

} // namespace

} // namespace ZipArchive_test
} // namespace
