// The BMP reader and writer: direct and converted reads, headers as outside data, the writer's
// layout and its refusals.
#include "GraphicsTest.h"
#include "ImageFileWriters.h"

#include <Platform/IO/BinFile.h>
#include <Platform/IO/MemStream.h>

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
namespace OffscreenBMP_test {

using namespace qortest;

namespace {

// Every file in these tests is a byte vector in memory: MakeBmp builds it from a BmpSpec,
// LoadBytes reads it through a stream, and Save hands back what the writer produced. A test can
// therefore alter single bytes before a load or compare a saved file byte by byte.
class BmpTest : public GraphicsTest {
protected:
    // The result of LoadBMP is returned unasserted, because the refusal tests expect false. A
    // depth of PColorDepth(0) asks for no particular depth: the round trip below gets its images
    // back in the depth they were saved with.
    static bool LoadBytes(Img& img, const FileBytes& file, Img::PColorDepth depth, Img::PColorTypes type,
                          int padding, Img::PTypes kind = Img::otMemory)
    {
        pz::BinMem mem(const_cast<unsigned char*>(file.data()), file.size(), false);
        return img.LoadBMP(mem, kind, depth, type, padding);
    }

    // Saved through a growable memory stream.
    static FileBytes Save(const Img& img)
    {
        pz::BinMem mem(0);
        // EXPECT rather than ASSERT, since a fatal assertion can only be used in a function
        // returning void. After a failed save the bytes written so far are still returned.
        EXPECT_TRUE(img.SaveBMP(mem));
        const unsigned char* p = mem.GetBuffer();
        // The bytes are copied while mem is alive, so the result doesn't depend on the stream's
        // buffer.
        return FileBytes(p, p + mem.GetSize());
    }

    // A bottom-up 24-bit 2 x 2 file: stored rows (bottom first) of pixels B, G, R.
    static FileBytes TwoByTwo24()
    {
        // The defaults of BmpSpec already say 2 x 2, 24 bits and a positive height. Each row of 6
        // bytes is padded to 8, so the file has 54 + 2 x 8 = 70 bytes.
        BmpSpec s;
        s.rows = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}};
        return MakeBmp(s);
    }
};

TEST_F(BmpTest, BottomUpFileReadsWithItsTopRowFirstDirectAndConverted)
{
    const FileBytes file = TwoByTwo24();
    Img direct;
    // The target has the layout of the file (24 bits, blue first, rows padded to 4), so the pixel
    // bytes must arrive unchanged and only the row order turns.
    ASSERT_TRUE(LoadBytes(direct, file, Img::clrDepthRGB, Img::ctBGR, 4));
    EXPECT_EQ(Rows(direct), (std::vector<Bytes>{{7, 8, 9, 10, 11, 12}, {1, 2, 3, 4, 5, 6}}));

    Img converted;
    // Here each pixel changes too: stored 7, 8, 9 becomes 9, 8, 7, and the file has no alpha to
    // offer, so the fourth byte is filled with 255.
    ASSERT_TRUE(LoadBytes(converted, file, Img::clrDepthRGBA, Img::ctRGB, 4));
    EXPECT_EQ(Rows(converted),
              (std::vector<Bytes>{{9, 8, 7, 255, 12, 11, 10, 255}, {3, 2, 1, 255, 6, 5, 4, 255}}));

    // A top-down file of the same stored rows keeps their order; a system image converts too.
    BmpSpec s;
    s.height = -2;
    s.rows = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}};
    Img sys;
    ASSERT_TRUE(LoadBytes(sys, MakeBmp(s), Img::clrDepthRGB, Img::ctRGB, 4, Img::otSystem));
    EXPECT_TRUE(sys.IsSysOffscreen());
    EXPECT_EQ(Rows(sys), (std::vector<Bytes>{{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}}));
}

// Bottom-up rows are exchanged a piece at a time: rows longer than a piece, with padding, and an odd
// count whose middle row stays.
TEST_F(BmpTest, BottomUpDirectReadsTurnLongRowsWhole)
{
    // At 3 bytes a pixel, 1365 pixels make 4095 bytes, padded to 4096, while 1366 make 4098,
    // padded to 4100. The two widths thus lie on either side of 4096 bytes, and 3000 pixels (9000
    // bytes) go well beyond twice that.
    const int sizes[][2] = {{1, 1}, {1365, 3}, {1366, 3}, {3000, 4}};
    for (const auto& wh : sizes) {
        SCOPED_TRACE(testing::Message() << wh[0] << "x" << wh[1]);
        BmpSpec s;
        s.width = wh[0];
        s.height = wh[1];
        for (int y = 0; y < s.height; ++y) {
            Bytes row(std::size_t(3 * s.width));
            // i x 7 alone repeats every 256 bytes. Adding i >> 8 shifts each run of 256 by one,
            // and y x 31 sets the rows apart, so a piece put back at the wrong offset or in the
            // wrong row shows up.
            for (std::size_t i = 0; i < row.size(); ++i)
                row[i] = (unsigned char)(i * 7 + std::size_t(y) * 31 + (i >> 8));
            s.rows.push_back(row);
        }
        Img img;
        ASSERT_TRUE(LoadBytes(img, MakeBmp(s), Img::clrDepthRGB, Img::ctBGR, 4));
        // The first stored row is the bottom one, so the expected image is the list of stored rows
        // read backwards.
        std::vector<Bytes> expected(s.rows.rbegin(), s.rows.rend());
        EXPECT_EQ(Rows(img), expected);
    }
}

TEST_F(BmpTest, ColourTableComesFromTheFile)
{
    // Colours-used 0: all 256 entries; a version 5 header puts the table after its 124 bytes.
    for (uint32_t headerSize : {40u, 124u}) {
        SCOPED_TRACE(headerSize);
        BmpSpec s;
        s.bits = 8;
        s.width = 2;
        s.height = 1;
        s.headerSize = headerSize;
        // The channels of an entry are given different values so that a swap is seen: entry 255
        // has red 255, green 0 and blue 255 ^ 0x5A = 165, and entry 1 has red 1, green 254 and
        // blue 1 ^ 0x5A = 91.
        for (uint32_t i = 0; i < 256; ++i)
            s.table.push_back(i << 16 | (255 - i) << 8 | (i ^ 0x5A));
        s.rows = {{255, 1}};
        const FileBytes file = MakeBmp(s);
        Img direct, rgb, wide;
        ASSERT_TRUE(LoadBytes(direct, file, Img::clrDepth256, Img::ctBGR, 4));
        EXPECT_EQ(Entry(direct, 255), (Bytes{255 ^ 0x5A, 0, 255, 0}));
        EXPECT_EQ(Rows(direct)[0], (Bytes{255, 1}));
        // Asking for the other channel order leaves the indexes alone and swaps the bytes inside
        // the table entries. The 24-bit read below has no table, so there each index is replaced
        // by its colour.
        ASSERT_TRUE(LoadBytes(rgb, file, Img::clrDepth256, Img::ctRGB, 1));
        EXPECT_EQ(Entry(rgb, 255), (Bytes{255, 0, 255 ^ 0x5A, 0}));
        ASSERT_TRUE(LoadBytes(wide, file, Img::clrDepthRGB, Img::ctBGR, 1));
        EXPECT_EQ(Rows(wide)[0], (Bytes{255 ^ 0x5A, 0, 255, 1 ^ 0x5A, 254, 1}));
    }
}

TEST_F(BmpTest, IndexesBeyondAShortTableReadBlack)
{
    BmpSpec s;
    s.bits = 8;
    s.width = 2;
    s.height = 1;
    // Two entries are declared, so index 200 is a valid byte without a colour. The load must still
    // succeed and give black for it, not read past the table.
    s.colorsUsed = 2;
    s.table = {0x102030, 0x405060};
    s.rows = {{1, 200}};
    Img img;
    ASSERT_TRUE(LoadBytes(img, MakeBmp(s), Img::clrDepthRGB, Img::ctRGB, 1));
    EXPECT_EQ(Rows(img)[0], (Bytes{0x40, 0x50, 0x60, 0, 0, 0}));
}

TEST_F(BmpTest, SixteenBitWordsAreFiveFiveFiveWithoutBitFields)
{
    // 0x7C00 is full red in 5-5-5; with bit fields the same word is 5-6-5 (red 31, green 32).
    for (uint32_t compression : {0u, 3u}) {
        SCOPED_TRACE(compression);
        BmpSpec s;
        s.bits = 16;
        s.width = 1;
        s.height = 1;
        s.compression = compression;
        // With compression 3 the table slots hold the red, green and blue masks, which MakeBmp
        // writes directly after the 40-byte header.
        if (compression == 3)
            s.table = {0xF800, 0x07E0, 0x001F};
        s.rows = {{0x00, 0x7C}};
        const FileBytes file = MakeBmp(s);
        Img rgb, same;
        ASSERT_TRUE(LoadBytes(rgb, file, Img::clrDepthRGB, Img::ctRGB, 1));
        ASSERT_TRUE(LoadBytes(same, file, Img::clrDepth64k, Img::ctBGR, 4));
        // In 5-5-5, red 31 becomes 31 x 8 = 248, and in a 5-6-5 image the word has to move up to
        // 0xF800. Read as 5-6-5, the same word has 15 in its top five bits (15 x 8 = 120) and 32
        // in its green bits (32 x 4 = 128), and a 16-bit image keeps it as it is.
        if (compression == 0) {
            EXPECT_EQ(Rows(rgb)[0], (Bytes{248, 0, 0}));
            EXPECT_EQ(Rows(same)[0], (Bytes{0x00, 0xF8}));
        } else {
            EXPECT_EQ(Rows(rgb)[0], (Bytes{120, 128, 0}));
            EXPECT_EQ(Rows(same)[0], (Bytes{0x00, 0x7C}));
        }
    }
}

TEST_F(BmpTest, MalformedHeadersAreRefusedWithError9)
{
    // edit changes the spec before the file is built, and poke changes finished bytes, for values
    // MakeBmp would not write itself. Either may be null.
    struct Case {
        const char* name;
        void (*edit)(BmpSpec&);
        void (*poke)(FileBytes&);
    };
    // Some numbers are chosen to reach one particular check. 40000 x 20000 x 3 is 2.4 billion
    // bytes, above 2^31, while 4000 x 4000 x 3 is 48 million, below it but far more than the file
    // holds. The last case comes to nearly 2^64 bytes, more than a signed 64-bit count can take;
    // its height is INT32_MIN + 1 so that it can still be negated.
    const Case cases[] = {
        {"signature", nullptr, [](FileBytes& b) { b[1] = 'A'; }},
        {"offset below 54", [](BmpSpec& s) { s.pixelOffset = 40; }, nullptr},
        {"offset past the file", nullptr, [](FileBytes& b) { PutLE(b, 10, 100000, 4); }},
        {"zero width", [](BmpSpec& s) { s.width = 0; }, nullptr},
        {"negative width", [](BmpSpec& s) { s.width = -2; }, nullptr},
        {"zero height", [](BmpSpec& s) { s.height = 0; }, nullptr},
        {"2 bits", [](BmpSpec& s) { s.bits = 2; }, nullptr},
        {"compression 1", [](BmpSpec& s) { s.compression = 1; }, nullptr},
        {"header size past the block", [](BmpSpec& s) { s.headerSize = 124; s.pixelOffset = 60; }, nullptr},
        {"table the block lacks", [](BmpSpec& s) { s.bits = 8; s.colorsUsed = 16; }, nullptr},
        {"pixels beyond 2^31", [](BmpSpec& s) { s.width = 40000; s.height = 20000; }, nullptr},
        {"pixels beyond the file", [](BmpSpec& s) { s.width = 4000; s.height = 4000; }, nullptr},
        {"size past 64 bits", [](BmpSpec& s) { s.bits = 32; s.width = INT32_MAX; s.height = INT32_MIN + 1; }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BmpSpec s;
        s.rows = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}};
        if (c.edit)
            c.edit(s);
        FileBytes file = MakeBmp(s);
        if (c.poke)
            c.poke(file);
        // Each file is loaded both with no depth asked for and with a conversion to 32 bits, so
        // neither way of reading may let a bad header through.
        for (auto depth : {Img::PColorDepth(0), Img::clrDepthRGBA}) {
            // The last error outlives a call, so without this reset an earlier refusal could
            // satisfy the check for the present one.
            ClearError();
            Img img;
            EXPECT_FALSE(LoadBytes(img, file, depth, Img::ctBGR, 4));
            EXPECT_EQ(LastError(), pz::Exception::eInvalidValue);
            EXPECT_FALSE(img.IsValid());
        }
    }
}

TEST_F(BmpTest, ShortPixelDataFails)
{
    FileBytes file = TwoByTwo24();
    // The byte cut off is padding of the last stored row: its six pixel bytes are all present, yet
    // the read must fail, with conversion and without.
    file.resize(file.size() - 1);
    for (auto type : {Img::ctBGR, Img::ctRGB}) {
        Img img;
        EXPECT_FALSE(LoadBytes(img, file, Img::clrDepthRGB, type, 4));
    }
}

// Rows that a chunk cannot hold all at once, and a row longer than a whole chunk.
TEST_F(BmpTest, ConvertedReadsSpanChunksWithOrWithoutTheThreadBuffer)
{
    // The first size has 400 rows of 768 bytes, the second has two rows of 300000 bytes each.
    const int sizes[][2] = {{256, 400}, {100000, 2}};
    for (const auto& wh : sizes) {
        for (bool lent : {false, true}) {
            SCOPED_TRACE(testing::Message() << wh[0] << "x" << wh[1] << (lent ? " lent" : ""));
            BmpSpec s;
            s.width = wh[0];
            s.height = wh[1];
            for (int y = 0; y < s.height; ++y) {
                Bytes row(std::size_t(3 * s.width));
                // A pixel carries its own position: blue and green hold the low and high byte of
                // the stored row, red the low byte of the column. Two bytes are needed for the row
                // because there are 400 of them.
                for (int x = 0; x < s.width; ++x) {
                    row[3 * x] = (unsigned char)y;
                    row[3 * x + 1] = (unsigned char)(y >> 8);
                    row[3 * x + 2] = (unsigned char)x;
                }
                s.rows.push_back(row);
            }
            const FileBytes file = MakeBmp(s);
            void* first = nullptr;
            void* second = nullptr;
            pz::Platform::PThreadWorkBuffPtr a, b;
            // a and b hold their buffers until the end of the iteration, so the load has to manage
            // while both are taken. The ASSERT makes sure that they really were handed out.
            if (lent) {
                a = pz::Platform::PThreadWorkBuffPtr(first, true);
                b = pz::Platform::PThreadWorkBuffPtr(second, true);
                ASSERT_TRUE(first && second);
            }
            Img img;
            ASSERT_TRUE(LoadBytes(img, file, Img::clrDepthRGBA, Img::ctRGB, 4));
            const std::vector<Bytes> rows = Rows(img);
            for (int y = 0; y < s.height; ++y) {
                // Image row 0 of the 400 is stored row 399, or 1 x 256 + 143, so its last pixel
                // reads 255, 1, 143, 255.
                const int stored = s.height - 1 - y;
                const Bytes& r = rows[std::size_t(y)];
                for (int x : {0, s.width - 1})
                    ASSERT_EQ(Bytes(r.begin() + 4 * x, r.begin() + 4 * x + 4),
                              (Bytes{(unsigned char)x, (unsigned char)(stored >> 8), (unsigned char)stored, 255}))
                        << "row " << y;
            }
        }
    }
}

TEST_F(BmpTest, SaveWritesTopRowFirstWithNegativeHeight)
{
    Img img;
    Make(img, 2, 2, Img::clrDepthRGB, Img::ctBGR, 4, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}});
    const FileBytes out = Save(img);
    // The height -2 is stored as FE FF FF FF and marks the rows as top down. The 24 zero bytes
    // after the bit count include the compression and the image size, and each row ends in two
    // zero bytes of padding.
    const FileBytes expected = {
        'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                   // file header
        40, 0, 0, 0, 2, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 1, 0, 24, 0,   // size, width, height -2
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0,
    };
    // Fatal, because the loop below indexes both vectors by the size of out.
    ASSERT_EQ(out.size(), expected.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(int(out[i]), int(expected[i])) << "byte " << i;
}

TEST_F(BmpTest, SavedImagesReadBackAsTheyWere)
{
    struct Case {
        Img::PColorDepth depth;
        Img::PColorTypes type;
        int padding;
        std::vector<Bytes> rows;
    };
    const Case cases[] = {
        {Img::clrDepthRGBA, Img::ctBGR, 4, {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15, 16}}},
        {Img::clrDepthRGBA, Img::ctRGB, 1, {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15, 16}}},
        {Img::clrDepth64k, Img::ctRGB, 1, {{0x1F, 0x00, 0x00, 0xF8}, {0xE0, 0x07, 0x34, 0x12}}},
        {Img::clrDepth256, Img::ctBGR, 4, {{0, 255}, {17, 3}}},
        {Img::clrDepthRGB, Img::ctRGB, 0, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << "/" << c.type << "/" << c.padding);
        Img img;
        Make(img, 2, 2, c.depth, c.type, c.padding, c.rows);
        // Index 255 occurs in the rows of the 8-bit case. Giving it a colour of its own shows that
        // the table travels with the file and isn't merely rebuilt on loading.
        if (c.depth == Img::clrDepth256)
            SetEntry(img, 255, {9, 8, 7, 0});
        Img back;
        // The alpha bytes of the 32-bit cases must survive, and the ctRGB cases must return in the
        // order they started with.
        ASSERT_TRUE(LoadBytes(back, Save(img), Img::PColorDepth(0), c.type, c.padding));
        EXPECT_EQ(Rows(back), c.rows);
        if (c.depth == Img::clrDepth256) {
            EXPECT_EQ(Entry(back, 255), (Bytes{9, 8, 7, 0}));
        }
    }
}

TEST_F(BmpTest, SaveRefusals)
{
    Img empty;
    pz::BinMem mem(0);
    EXPECT_FALSE(empty.SaveBMP(mem));
    EXPECT_EQ(LastError(), pz::Exception::eNotInitialized);

    Img img;
    Make(img, 2, 2, Img::clrDepthRGB, Img::ctBGR, 4, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}});
    // A fixed buffer takes only part of the file.
    unsigned char room[60];
    // 60 bytes hold the 54 bytes of headers and 6 of the 16 bytes of rows, so the write runs out
    // in the middle of the pixel data.
    pz::BinMem fixed(room, sizeof(room), true);
    EXPECT_FALSE(img.SaveBMP(fixed));
    // The device that is always full: the flush of the file refuses the bytes.
    EXPECT_FALSE(img.SaveBMP(u"/dev/full"));

    QTemporaryDir dir;
    const std::u16string path = dir.path().toStdU16String() + u"/ok.bmp";
    // The same image is saved once more after two failed attempts, which must not have changed it.
    ASSERT_TRUE(img.SaveBMP(path.c_str()));
    Img back;
    ASSERT_TRUE(back.LoadBMP(path.c_str(), Img::otMemory, Img::PColorDepth(0), Img::ctBGR, 4));
    EXPECT_EQ(Rows(back), Rows(img));
}

} // namespace

} // namespace OffscreenBMP_test
} // namespace
