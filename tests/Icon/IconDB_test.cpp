/*
 * Drives the icon database Service against real files in a temporary directory and checks its
 * return codes, its file layout and its lookup order. A Service has a read-only and a writable
 * slot, and the last argument of Open picks the one to fill. Files travel both ways: icondbwriter
 * writes some that Service opens, and Service writes others that ReadIconDb reads back. Import
 * with two arguments returns 64 bits, an error code in the high half and the uid in the low half.
 * A uid holds its type above bit 26 and a 27-bit number below.
 */
#include "Icon/IconTestSupport.h"
#include "support/IconDbSamples.h"
#include "support/PlatformFixture.h"
#include <Icon/IconService.h>
#include <IconDbWriter/IconDbWriter.h>

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <unistd.h>

namespace {
namespace IconDB_test {

using icon::DB::Service;

// Widens byte by byte without decoding, so one byte becomes one UTF-16 unit. The paths given to it
// have to be ASCII.
std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::string ReadAll(const std::string& path)
{
    // A file that cannot be opened yields an empty string, so callers check the size before they
    // read at fixed offsets.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
void WriteAll(const std::string& path, const std::string& bytes)
{
    // The stream is a temporary that closes at the end of this statement, so the bytes are in the
    // file before the function returns and a Service can open it at once.
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}
int32_t I32(const std::string& b, size_t at)
{
    // Copied with memcpy because the offsets used, such as 97 or 115, are not aligned for an
    // int32_t. The bytes are taken in host order, and the caller must make sure that four bytes
    // exist from this offset on.
    int32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
pz::BinMem MemOf(const std::string& bytes)
{
    pz::BinMem m;
    m.Write(bytes.data(), static_cast<unsigned long>(bytes.size()));
    // Writing leaves the position behind the last byte. Import has to find the data from its
    // start, hence the rewind before the buffer is handed out.
    m.SeekStart();
    return m;
}
std::string PngString(int w, int h)
{
    const qortest::icons::Bytes b = qortest::icons::PngBytes(w, h);
    return std::string(b.begin(), b.end());
}

// Passes a uid through unchanged, type bits included, so that a test can ask GetSize and Load for
// a type-0 or a type-5 icon, stored or not.
class FakeUid : public icon::IconImpl {
public:
    explicit FakeUid(unsigned uid) : icon::IconImpl(uid) {}
};

// Gives a test an empty directory of its own. The process id in the name keeps parallel test
// processes apart, and TearDown deletes the directory, so the next test in the same process can
// use the same file names again.
class IconDBTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_Dir = std::filesystem::temp_directory_path() / ("qor-icondb-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_Dir);
    }
    void TearDown() override
    {
        // The files go before the platform is taken down, the reverse of the order in SetUp. A
        // Service local to the test body has already been destroyed by now.
        std::filesystem::remove_all(m_Dir);
        qortest::PlatformTest::TearDown();
    }
    std::string Path(const char* name) const { return (m_Dir / name).string(); }
    // Writes the records to a new database and returns its full path. A failed write is reported
    // with the writer's message but does not stop the test, which then goes on to fail at its own
    // Open or size check.
    std::string Written(const char* name, const std::vector<icondbwriter::IconRecord>& icons)
    {
        std::string error;
        EXPECT_TRUE(icondbwriter::WriteIconDb(Path(name), icons, error)) << error;
        return Path(name);
    }
    std::filesystem::path m_Dir;
};

TEST_F(IconDBTest, WriterFileHasTheGoldenLayoutAndOpens)
{
    const std::string path = Written("ro.db", {qortest::CvgRecord(4083)});
    const std::string b = ReadAll(path);
    // Guards the reads at fixed offsets below, the last of which covers bytes 119 to 122.
    ASSERT_GT(b.size(), 140u);
    // The explicit length keeps the trailing NUL in the comparison. Without it the literal would
    // end after five characters.
    EXPECT_EQ(b.substr(45, 6), std::string("ASBT2\0", 6));
    EXPECT_EQ(b.substr(91, 6), "pomret");
    EXPECT_EQ(I32(b, 97), 1);
    EXPECT_EQ(I32(b, 101), 0);
    EXPECT_EQ(I32(b, 105), 0);
    EXPECT_EQ(I32(b, 109), 0);
    // The first node: one key in a leaf, then the record it refers to.
    EXPECT_EQ(static_cast<unsigned char>(b[113]), 1);
    // The key sits two bytes after the key count at 113, and the file offset of its record follows
    // at 119.
    EXPECT_EQ(I32(b, 115), 4083);
    const size_t rec = static_cast<size_t>(I32(b, 119));
    // The checks below read up to rec + 6, so a bad offset has to stop the test here.
    ASSERT_LT(rec + 7, b.size());
    // A record starts with one kind byte and a four-byte length, so its data begins at rec + 5.
    // The low digit of the kind is the number that GetImageType gives for the format: 0x15 for CVG
    // (5), 0x12 for PNG (2).
    EXPECT_EQ(static_cast<unsigned char>(b[rec]), 0x15);
    EXPECT_EQ(static_cast<size_t>(I32(b, rec + 1)), qortest::CvgRecord(4083).bytes.size());
    EXPECT_EQ(b[rec + 5], 0x0A);
    EXPECT_EQ(b[rec + 6], 0x00);

    Service db;
    ASSERT_EQ(db.Open(U16(path).c_str(), false, true), 0);
    EXPECT_EQ(db.HasIcon(4083), 0);
    // The unsigned overload returns the stored bytes together with their image type and draws
    // nothing, so the bytes can be compared with what the writer was given.
    const auto loaded = db.Load(4083u);
    EXPECT_EQ(loaded.second, icon::eImageCVG);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(loaded.first.GetBuffer()), size_t(loaded.first.GetSize())),
              qortest::CvgRecord(4083).bytes);
}

TEST_F(IconDBTest, EachSideReadsTheOthersTreesOfSeveralLevels)
{
    // The stand-in icons need a tree of three levels.
    const std::string ro = Path("standin.db");
    std::string error;
    ASSERT_TRUE(qortest::WriteStandInIconDb(ro, &error)) << error;
    std::vector<int32_t> keys = qortest::StandInIconKeys();
    std::sort(keys.begin(), keys.end());
    // The table holds a key once and lists its keys in ascending order. The expected list is
    // sorted and stripped of duplicates to match, or the count and the indexes below would differ.
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    Service db;
    ASSERT_EQ(db.Open(U16(ro).c_str(), false, true), 0);
    ASSERT_EQ(db.GetIconCount(), int(keys.size()));
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(db.GetKeyByIndex(int(i)), keys[i]);
        EXPECT_EQ(db.HasIcon(keys[i]), 0);
    }
    EXPECT_EQ(db.HasIcon(4082), -11);

    // Imports that split nodes, read back by the writer's reader.
    const std::string rw = Path("rw.db");
    // The same Service now fills its writable slot. The file does not exist yet, and a writable
    // open creates it.
    ASSERT_EQ(db.Open(U16(rw).c_str(), false, false), 0);
    std::map<int32_t, std::string> imported;
    for (int i = 0; i < 60; ++i) {
        const std::string cvg = qortest::SampleCvg(uint32_t(i) * 77);
        pz::BinMem m = MemOf(cvg);
        const unsigned long long r = db.Import(m, icon::eImageCVG);
        // A high half of zero means success. A duplicate sample would report an error here, so the
        // 60 imports also have to give 60 separate keys.
        ASSERT_EQ(r >> 32, 0u) << i;
        // The key is stored as a signed 32-bit number, the type of IconRecord keys in the
        // comparison, so the map iterates in the order in which the reader should deliver the
        // records.
        imported[int32_t(uint32_t(r))] = cvg;
    }
    std::vector<icondbwriter::IconRecord> read;
    ASSERT_TRUE(icondbwriter::ReadIconDb(rw, read, error)) << error;
    // The loop below advances both sequences together. Equal sizes keep the map iterator from
    // running past its end.
    ASSERT_EQ(read.size(), imported.size());
    auto it = imported.begin();
    for (const auto& r : read) {
        EXPECT_EQ(r.key, it->first);
        EXPECT_EQ(r.kind, 0x15);
        EXPECT_EQ(r.bytes, it->second);
        ++it;
    }
}

TEST_F(IconDBTest, OpenFailuresLeaveTheSlotEmpty)
{
    const std::string good = Written("good.db", {qortest::CvgRecord(4083)});
    const std::string base = ReadAll(good);
    std::string v2 = base;
    // Offset 97 holds the 1 that the layout test expects. Changing its first byte to 2 makes a
    // file that is complete but has to be refused.
    v2[97] = 2;
    WriteAll(Path("v2.db"), v2);
    // Cut at 60 bytes, the file still has its first signatures but ends before the fields from 91
    // on.
    WriteAll(Path("short.db"), base.substr(0, 60));
    std::string other = base;
    other[9] = 'x'; // the table's name: "xcons"
    WriteAll(Path("other.db"), other);
    // Each damaged file is tried in both slots. The missing file is tried read-only, where it
    // gives -36, because a writable open would create it.
    struct Case {
        const char* file;
        bool readOnly;
        int code;
    } cases[] = {{"missing.db", true, -36}, {"v2.db", true, -6},     {"short.db", true, -6}, {"other.db", true, -6},
                 {"v2.db", false, -6},      {"short.db", false, -6}, {"other.db", false, -6}};
    for (const Case& c : cases) {
        Service db;
        // The slot is filled first, so that the failing Open has something to give up. Key 4083 is
        // found in the good file, and a -11 afterwards shows that the old table is no longer in
        // use.
        ASSERT_EQ(db.Open(U16(good).c_str(), false, c.readOnly), 0);
        EXPECT_EQ(db.Open(U16(Path(c.file)).c_str(), false, c.readOnly), c.code) << c.file;
        EXPECT_EQ(db.HasIcon(4083), -11) << c.file;
        EXPECT_EQ(db.GetIconCount(), 0) << c.file;
    }
}

TEST_F(IconDBTest, WritableSlotCreatesAMissingFile)
{
    Service db;
    const std::string path = Path("rw.db");
    ASSERT_EQ(db.Open(U16(path).c_str(), false, false), 0);
    const std::string b = ReadAll(path);
    // 113 bytes reach to the end of the last fixed field, at 109 to 112. The first node would
    // start right after them.
    ASSERT_GE(b.size(), 113u);
    EXPECT_EQ(b.substr(0, 5), "ASDB1");
    EXPECT_EQ(b.substr(91, 6), "pomret");
    EXPECT_EQ(I32(b, 97), 1);
    std::vector<icondbwriter::IconRecord> read;
    std::string error;
    // A table without icons has to be readable while the Service still has the file open, and it
    // yields zero records, not an error.
    EXPECT_TRUE(icondbwriter::ReadIconDb(path, read, error)) << error;
    EXPECT_TRUE(read.empty());
}

TEST_F(IconDBTest, LookupsSizesAndOrder)
{
    // Only the signature is real. The size test below must therefore get its 7 x 9 from the record
    // and not from the image data.
    const std::string gif = "GIF89a" + std::string(20, '\0');
    const std::string ro = Written("ro.db", {qortest::CvgRecord(4083, 23.5, 10.4), qortest::CvgRecord(4084),
                                             qortest::PixelRecord(4090, 3, gif, 7, 9)});
    const std::string rw = Written("rw.db", {qortest::CvgRecord(100)});
    Service db;
    ASSERT_EQ(db.Open(U16(ro).c_str(), false, true), 0);
    // Type 5 with number 3, which is 0x28000003. No such icon is stored, so the result depends on
    // which slots are open.
    const unsigned five = (5u << 27) | 3;
    // Type 1 is neither of the two types that the database serves, so it is refused with -15
    // before any search, unlike the -11 for a missing key.
    EXPECT_EQ(db.HasIcon(int(1u << 27 | 5)), -15);
    EXPECT_EQ(db.HasIcon(100), -11);
    FakeUid typeFive(five);
    qor::SizeType<int> size{};
    // A type-5 uid is looked up in the writable file. With that slot empty the answer is -17, not
    // "not found".
    EXPECT_EQ(db.GetSize(size, typeFive), -17);
    pz::Offscreen target;
    ASSERT_TRUE(target.Create(8, 8, pz::Offscreen::clrDepthRGBA, pz::Offscreen::ctBGR, 1));
    EXPECT_EQ(db.Load(target, typeFive), -17);

    // GIF has no reader: it sizes but does not draw.
    EXPECT_EQ(db.Load(target, FakeUid(4090)), -4);

    // The read-only slot stays open beside the new one. Key 100, missing a moment ago, is now
    // found, so a type-0 lookup covers both files.
    ASSERT_EQ(db.Open(U16(rw).c_str(), false, false), 0);
    EXPECT_EQ(db.HasIcon(100), 0);
    EXPECT_EQ(db.HasIcon(4083), 0);
    EXPECT_EQ(db.HasIcon(4085), -11);
    // With a writable file open, the same type-5 uid that gave -17 above is searched for and
    // simply not found.
    EXPECT_EQ(db.HasIcon(int(five)), -11);

    ASSERT_EQ(db.GetSize(size, FakeUid(4083)), 0);
    EXPECT_EQ(size.width, 24); // 23.5 rounds away from zero
    // The stored height of 10.4 rounds down, while 23.5 rounds up to 24.
    EXPECT_EQ(size.height, 10);
    ASSERT_EQ(db.GetSize(size, FakeUid(4090)), 0);
    EXPECT_EQ(size.width, 7);
    EXPECT_EQ(size.height, 9);
    // With the writable file open a type-0 icon that does not draw read-only answers its result.
    EXPECT_EQ(db.Load(target, FakeUid(4090)), -11);
    EXPECT_EQ(db.GetSize(size, FakeUid(4085)), -11);

    EXPECT_EQ(db.GetIconCount(), 4);
    // Indexes run through the read-only keys first and then the writable ones, without merging:
    // 100 comes after 4090 although it is smaller. Index 4 equals the count and gives -1, as does
    // a negative index.
    const int keys[] = {4083, 4084, 4090, 100, -1};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(db.GetKeyByIndex(i), keys[i]) << i;
    EXPECT_EQ(db.GetKeyByIndex(-1), -1);
}

TEST_F(IconDBTest, DrawsStoredIconsAtTheTargetSize)
{
    const std::string png = PngString(6, 4);
    const std::string ro = Written("ro.db", {qortest::CvgRecord(4083), qortest::PixelRecord(4084, 2, png, 6, 4)});
    Service db;
    ASSERT_EQ(db.Open(U16(ro).c_str(), false, true), 0);
    pz::Offscreen cvg;
    ASSERT_TRUE(cvg.Create(12, 12, pz::Offscreen::clrDepthRGBA, pz::Offscreen::ctBGR, 1));
    ASSERT_EQ(db.Load(cvg, FakeUid(4083)), 0);
    // The square fills the image: its centre pixel is opaque.
    EXPECT_EQ(qortest::icons::Row(cvg, 6)[6 * 4 + 3], 255);

    pz::Offscreen same, stretched, reference;
    ASSERT_TRUE(same.Create(6, 4, pz::Offscreen::clrDepthRGBA, pz::Offscreen::ctBGR, 1));
    ASSERT_EQ(db.Load(same, FakeUid(4084)), 0);
    // Decoded directly with the depth and channel order of the database target, so that at the
    // same 6 x 4 size the rows can be compared byte for byte.
    ASSERT_TRUE(reference.LoadPNG(reinterpret_cast<const unsigned char*>(png.data()), uint32(png.size()),
                                  pz::Offscreen::otMemory, pz::Offscreen::clrDepthRGBA, pz::Offscreen::ctBGR, 1));
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(qortest::icons::Row(same, y), qortest::icons::Row(reference, y));
    ASSERT_TRUE(stretched.Create(12, 8, pz::Offscreen::clrDepthRGBA, pz::Offscreen::ctBGR, 1));
    // Twice the stored size in both directions. The result code is checked here, not the pixels,
    // which depend on the scaling.
    EXPECT_EQ(db.Load(stretched, FakeUid(4084)), 0);
}

TEST_F(IconDBTest, RecordLengthBeyondTheFileFailsTheRead)
{
    const std::string path = Written("ro.db", {qortest::CvgRecord(4083)});
    std::string b = ReadAll(path);
    const size_t rec = static_cast<size_t>(I32(b, 119));
    const uint32_t huge = 0xFFFFFFF0u;
    // Overwrites the length field behind the kind byte. The header and the node stay intact, so
    // Open still succeeds and the failure appears when the record is read.
    std::memcpy(&b[rec + 1], &huge, 4);
    WriteAll(path, b);
    Service db;
    ASSERT_EQ(db.Open(U16(path).c_str(), false, true), 0);
    pz::Offscreen target;
    ASSERT_TRUE(target.Create(8, 8, pz::Offscreen::clrDepthRGBA, pz::Offscreen::ctBGR, 1));
    EXPECT_EQ(db.Load(target, FakeUid(4083)), -6);
    // This overload has no error code to return and reports the failed read through the image
    // type.
    EXPECT_EQ(db.Load(4083u).second, icon::eImageUnknown);
    // Unreadable read-only: the writable file would be asked next, and there is none.
    qor::SizeType<int> size{};
    EXPECT_EQ(db.GetSize(size, FakeUid(4083)), -17);
}

TEST_F(IconDBTest, ImportDeduplicatesByContent)
{
    Service db;
    const std::string rw = Path("rw.db");
    pz::BinMem none;
    EXPECT_EQ(db.Import(none, icon::eImagePNG) >> 32, 0xFFFFFFEFull); // -17 without a file
    ASSERT_EQ(db.Open(U16(rw).c_str(), false, false), 0);
    const std::string png = PngString(5, 3);
    pz::BinMem data = MemOf(png);
    const unsigned crc = unsigned(crc32(0, reinterpret_cast<const Bytef*>(png.data()), uInt(png.size())));
    // The uid is computed from the content: type 5 on top and the low 27 bits of the CRC below. A
    // CRC of 0x89ABCDEF would give 0x28000000 | 0x01ABCDEF = 0x29ABCDEF.
    const unsigned uid = (5u << 27) | (crc & 0x7FFFFFF);
    EXPECT_EQ(db.Import(data, icon::eImagePNG), static_cast<unsigned long long>(uid));
    // A reader opening the file now, without a close, sees it.
    {
        Service reader;
        ASSERT_EQ(reader.Open(U16(rw).c_str(), false, true), 0);
        EXPECT_EQ(reader.GetKeyByIndex(0), int(uid));
    }
    data.SeekStart();
    // The high half is -5 for "already stored" and the low half still names the existing icon, so
    // a caller can use the uid even though nothing was added.
    EXPECT_EQ(db.Import(data, icon::eImagePNG), 0xFFFFFFFBull << 32 | uid);
    data.SeekStart();
    // The same bytes as another type (the platform codec still reads them) take the next key.
    EXPECT_EQ(db.Import(data, icon::eImageJPEG), static_cast<unsigned long long>(uid + 1));
    pz::BinMem cvg = MemOf(qortest::SampleCvg(7));
    const unsigned long long c1 = db.Import(cvg, icon::eImageCVG);
    EXPECT_EQ(c1 >> 32, 0u);
    pz::BinMem svg = MemOf("<?xml version=\"1.0\"?><SVG></svg>");
    // The high half is -15: SVG data cannot be imported.
    EXPECT_EQ(db.Import(svg, icon::eImageSVG) >> 32, 0xFFFFFFF1ull);
    pz::BinMem any = MemOf(png);
    // The overload with a given uid returns a plain int and works on the read-only slot, which was
    // never opened here. The open writable file does not stand in for it.
    EXPECT_EQ(db.Import(any, icon::eImagePNG, (5u << 27) | 1), -17); // no read-only slot
    std::vector<icondbwriter::IconRecord> read;
    std::string error;
    ASSERT_TRUE(icondbwriter::ReadIconDb(rw, read, error)) << error;
    // The PNG, the same bytes as JPEG, and the CVG. The repeated PNG, the SVG and the import
    // without a slot left no record.
    ASSERT_EQ(read.size(), 3u);
    std::map<int32_t, icondbwriter::IconRecord> byKey;
    for (auto& r : read)
        byKey[r.key] = r;
    EXPECT_EQ(byKey[int32_t(uid)].kind, 0x12);
    // The caller passed no size. Width and height were taken from the PNG while it was imported.
    EXPECT_EQ(byKey[int32_t(uid)].width, 5);
    EXPECT_EQ(byKey[int32_t(uid)].height, 3);
    EXPECT_EQ(byKey[int32_t(uint32_t(c1))].kind, 0x15);
    EXPECT_EQ(byKey[int32_t(uint32_t(c1))].bytes, qortest::SampleCvg(7));
}

TEST_F(IconDBTest, SameBytesAsAnotherTypeAndCrcTwinsTakeTheNextKeys)
{
    Service db;
    ASSERT_EQ(db.Open(U16(Path("rw.db")).c_str(), false, false), 0);
    // CVG bytes are stored without decoding: find two whose CRCs agree in the low 27 bits.
    const std::string base = qortest::SampleCvg(3);
    // Random 8-byte tails: a counter as the tail would keep the CRCs apart (the CRC of a fixed
    // prefix is one-to-one in its last 32 bits).
    std::map<unsigned, std::string> seen;
    std::string a, b;
    // The seed is fixed and the output of this generator is defined by the C++ standard, so each
    // run finds the same pair. With 2^27 possible values, a match is to be expected after some
    // 15,000 tries.
    std::mt19937_64 rng(11);
    while (a.empty()) {
        const unsigned long long tail = rng();
        const std::string s = base + std::string(reinterpret_cast<const char*>(&tail), 8);
        const unsigned low = unsigned(crc32(0, reinterpret_cast<const Bytef*>(s.data()), uInt(s.size()))) & 0x7FFFFFF;
        // emplace does not replace an existing entry. When it inserts nothing, the entry it points
        // to is the earlier string with the same low bits, and setting a from it ends the loop.
        auto [at, fresh] = seen.emplace(low, s);
        if (!fresh)
            a = at->second, b = s;
    }
    pz::BinMem ma = MemOf(a), mb = MemOf(b);
    const unsigned long long ua = db.Import(ma, icon::eImageCVG);
    const unsigned long long ub = db.Import(mb, icon::eImageCVG);
    ASSERT_EQ(ua >> 32, 0u);
    // The first key is taken by other bytes, so the second icon moves on by one.
    EXPECT_EQ(ub, ua + 1);
    mb.SeekStart();
    // The search for a duplicate may not stop at the first key, whose bytes differ. It has to go
    // on to the next one, find the equal bytes there and report that uid.
    EXPECT_EQ(db.Import(mb, icon::eImageCVG), 0xFFFFFFFBull << 32 | (ub & 0xFFFFFFFFu));
    const std::string png = PngString(2, 2);
    pz::BinMem p = MemOf(png);
    const unsigned long long asPng = db.Import(p, icon::eImagePNG);
    ASSERT_EQ(asPng >> 32, 0u);
    p.SeekStart();
    // As CVG (never decoded) the same bytes take the next key.
    EXPECT_EQ(db.Import(p, icon::eImageCVG), asPng + 1);
}

TEST_F(IconDBTest, ImportUnderAGivenUidAndHugePngs)
{
    Service db;
    const std::string ro = Path("built.db");
    // The second argument makes Open create the file. With false, a missing read-only file gives
    // -36.
    ASSERT_EQ(db.Open(U16(ro).c_str(), true, true), 0);
    pz::BinMem cvg = MemOf(qortest::SampleCvg(1));
    EXPECT_EQ(db.Import(cvg, icon::eImageCVG, 4083u), 0);
    // A type-5 uid cannot be given to the read-only file, which takes type-0 keys such as 4083.
    EXPECT_EQ(db.Import(cvg, icon::eImageCVG, (5u << 27) | 4083u), -15);
    EXPECT_EQ(db.Import(cvg, icon::eImageCVG, 4083u), -6); // the key is taken
    // A PNG announcing 100,000 x 100,000 pixels is refused before its pixels are allocated.
    std::string png = "\x89PNG\r\n\x1a\n";
    // The length is explicit because the chunk size, 13 as a big-endian number, begins with NUL
    // bytes.
    std::string ihdr = std::string("\0\0\0\x0d", 4) + "IHDR";
    // Width and height are 0x000186A0 = 100,000 each, followed by bit depth 8 and colour type 6
    // (RGBA). At four bytes a pixel the image would need 40 GB.
    const unsigned char dims[13] = {0, 1, 0x86, 0xA0, 0, 1, 0x86, 0xA0, 8, 6, 0, 0, 0};
    ihdr.append(reinterpret_cast<const char*>(dims), 13);
    // A PNG chunk's CRC covers its type and data but not its length, so it skips four bytes and
    // takes 4 + 13 = 17. It has to be right, or the file could be refused for the checksum instead
    // of its size.
    const unsigned crc = unsigned(crc32(0, reinterpret_cast<const Bytef*>(ihdr.data() + 4), 17));
    for (int i = 3; i >= 0; --i)
        ihdr.push_back(char(crc >> (8 * i)));
    png += ihdr + std::string(16, '\0');
    pz::BinMem huge = MemOf(png);
    EXPECT_EQ(db.Import(huge, icon::eImagePNG, 4084u), -15);
    std::vector<icondbwriter::IconRecord> read;
    std::string error;
    ASSERT_TRUE(icondbwriter::ReadIconDb(ro, read, error)) << error;
    // The refused imports, the taken key and the huge PNG must leave no partial record behind.
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].key, 4083);
}

TEST_F(IconDBTest, RemoveIcon)
{
    Service db;
    // With no file open the two uid types fail differently: -15 for type 0, which cannot be
    // removed, and -17 for type 5, whose file is missing.
    EXPECT_EQ(db.RemoveIcon(4083), -15);
    EXPECT_EQ(db.RemoveIcon(int((5u << 27) | 1)), -17);
    ASSERT_EQ(db.Open(U16(Path("rw.db")).c_str(), false, false), 0);
    EXPECT_EQ(db.RemoveIcon(int((5u << 27) | 1)), -6); // an empty table
    pz::BinMem cvg = MemOf(qortest::SampleCvg(9));
    // Keeps the low half of the result, the uid, and drops the error code. A failed import would
    // show in the checks that follow.
    const int uid = int(uint32_t(db.Import(cvg, icon::eImageCVG)));
    pz::BinMem cvg2 = MemOf(qortest::SampleCvg(10));
    const int other = int(uint32_t(db.Import(cvg2, icon::eImageCVG)));
    EXPECT_EQ(db.RemoveIcon(uid), 0);
    EXPECT_EQ(db.HasIcon(uid), -11);
    EXPECT_EQ(db.HasIcon(other), 0);
    EXPECT_EQ(db.GetIconCount(), 1);
    EXPECT_EQ(db.RemoveIcon(uid), -6); // absent from a non-empty table
    EXPECT_EQ(db.GetIconCount(), 1);
    // Opening the file again drops what the Service held in memory, so the next two checks show
    // that the removal reached the file and spared the other icon.
    db.Open(U16(Path("rw.db")).c_str(), false, false);
    EXPECT_EQ(db.HasIcon(uid), -11);
    EXPECT_EQ(db.HasIcon(other), 0);
}

TEST_F(IconDBTest, ImageTypeBySignature)
{
    // Brings short signatures up to a length at which they are examined. Its zeros also supply the
    // third byte of the FF D8 00 case, whose literal ends at the NUL.
    auto padded = [](std::string s) { return s + std::string(16, '\0'); };
    // Types are the numbers GetImageType returns, with -1 for unknown. Most formats come with a
    // near miss that differs in one byte. The markup cases show that an opening tag in capitals is
    // accepted, while a misspelt closing tag, or one that stands before the opening tag, is not.
    const struct {
        std::string bytes;
        int type;
    } cases[] = {
        {std::string(15, '\0'), -1},
        {"BM" + std::string(14, '\0'), 0},
        {"BX" + std::string(14, '\0'), -1},
        {padded("GIF87a"), 3},
        {padded("GIF89a"), 3},
        {padded("GIF90a"), -1},
        {padded("\x89PNG\r\n\x1a\n"), 2},
        {padded("\x89PNG\r\n\x1a\x0b"), -1},
        {padded("\xFF\xD8\xFF"), 1},
        {padded("\xFF\xD8\x00"), -1},
        {padded(std::string("\x0A\x00", 2)), 5},
        {padded("\x0A\x01"), -1},
        {"<?xml version=\"1.0\"?><SVG width=\"1\"></svg>", 7},
        {"<?xml version=\"1.0\"?><SVG width=\"1\"></sv>", -1},
        {"</svg> and then <svg but no close", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Service::GetImageType(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                                        unsigned(c.bytes.size())),
                  c.type)
            << c.bytes;
    // The signature alone is not enough: BM with 14 more bytes is recognised above, but these two
    // bytes are too short to be judged.
    EXPECT_EQ(Service::GetImageType(reinterpret_cast<const unsigned char*>("BM"), 2), -1);
}

} // namespace IconDB_test
} // namespace
