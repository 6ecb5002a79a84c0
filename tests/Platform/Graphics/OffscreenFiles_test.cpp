// Image files beyond BMP: signatures and dispatch, the TGA reader, the Qt adapter, and files that
// another program (PIL) wrote, read as that program sees them.
#include "GraphicsTest.h"
#include "ImageFileWriters.h"

#include <Platform/Graphics/QtImage.h>
#include <Platform/IO/BinFile.h>
#include <Platform/IO/MemStream.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zlib.h>

#include <malloc.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>

namespace {
namespace OffscreenFiles_test {

using namespace qortest;

namespace {

class ImageFilesTest : public GraphicsTest {
protected:
    QTemporaryDir m_Dir;

    std::u16string PathOf(const char* name) const { return (m_Dir.path() + "/" + name).toStdU16String(); }

    std::u16string WriteFile(const char* name, const FileBytes& bytes) const
    {
        QFile f(m_Dir.path() + "/" + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        return PathOf(name);
    }

    static FileBytes Encoded(const QImage& q, const char* format)
    {
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(q.save(&buffer, format));
        return FileBytes(out.begin(), out.end());
    }

    // A 2 x 2 picture: red, green / blue, white.
    static QImage Picture()
    {
        QImage q(2, 2, QImage::Format_RGB888);
        q.setPixel(0, 0, qRgb(255, 0, 0));
        q.setPixel(1, 0, qRgb(0, 255, 0));
        q.setPixel(0, 1, qRgb(0, 0, 255));
        q.setPixel(1, 1, qRgb(255, 255, 255));
        return q;
    }

    // Textures load their files by path, which Qt reads by content whatever the name, and the
    // other images from bytes: both roads through Qt's readers.
    static bool LoadThroughQt(const char* road, const std::u16string& path, const FileBytes& bytes, Img& img)
    {
        if (std::string(road) == "path")
            return img.LoadPNG(path.c_str(), Img::otMemory, Img::clrDepthRGB, Img::ctRGB, 1);
        return pz::qt::LoadImage(bytes.data(), uint32_t(bytes.size()), img, Img::otMemory, Img::clrDepthRGB,
                                 Img::ctRGB, 1);
    }

    bool LoadTga(Img& img, const FileBytes& file, Img::PColorDepth depth = Img::clrDepthRGB,
                 Img::PColorTypes type = Img::ctRGB)
    {
        return pz::LoadTGA(WriteFile("t.tga", file).c_str(), img, Img::otMemory, depth, type, 1);
    }
};

// ---- Signatures and dispatch ----

TEST_F(ImageFilesTest, SignaturesInTableOrderOverTheirFullLength)
{
    const struct {
        FileBytes bytes;
        Img::PSourceType type;
    } cases[] = {
        {{0xFF, 0xD8, 0x00}, Img::stJPEG},
        {{0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A}, Img::stJPEG},
        {{0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87}, Img::stUnknown},
        {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, Img::stPNG},
        {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A}, Img::stUnknown},
        {{'B', 'M'}, Img::stBMP},
        {{'G', 'I', 'F', '8', '7', 'a'}, Img::stGIF},
        {{'G', 'I', 'F', '8', '9', 'a'}, Img::stGIF},
        {{'G', 'I', 'F', '8', '8', 'a'}, Img::stUnknown},
        {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}, Img::stWebP},
        {{0x00, 'B', 'M'}, Img::stUnknown},
        {{}, Img::stUnknown},
    };
    for (const auto& c : cases) {
        FileBytes bytes = {7, 7, 7};
        bytes.insert(bytes.end(), c.bytes.begin(), c.bytes.end());
        pz::BinMem mem(bytes.data(), bytes.size(), false);
        mem.Seek(3, pz::Stream::eSeekStart);
        EXPECT_EQ(Img::GetDataType(mem), c.type) << testing::PrintToString(c.bytes);
        EXPECT_EQ(mem.Tell(), 3);
    }
}

TEST_F(ImageFilesTest, LoadByPathGoesByTheExtension)
{
    const FileBytes jpeg = Encoded(Picture(), "JPG");
    const struct {
        const char* name;
        int32_t type;
    } cases[] = {
        {"a.JPEG", Img::stJPEG}, {"a.jpg", Img::stJPEG}, {"a.Png", Img::stPNG},   {"a.tga", Img::stTGA},
        {"a.webp", 0},           {"ajpg", 0},            {"a.jpegxx", 0},          {"a.bmp", 0},
    };
    // The bytes are a JPEG whatever the name: Qt finds the format itself; BMP is our own reader.
    for (const auto& c : cases) {
        Img img;
        EXPECT_EQ(img.Load(WriteFile(c.name, jpeg).c_str(), Img::otMemory, Img::clrDepthRGB, Img::ctRGB, 1),
                  c.type)
            << c.name;
    }
    Img img;
    EXPECT_EQ(img.Load(PathOf("missing.png").c_str(), Img::otMemory, Img::clrDepthRGB, Img::ctRGB, 1), 0);
}

TEST_F(ImageFilesTest, LoadFromStreamsThroughQt)
{
    for (const char* format : {"PNG", "JPG"}) {
        SCOPED_TRACE(format);
        FileBytes bytes = Encoded(Picture(), format);
        pz::BinMem mem(bytes.data(), bytes.size(), false);
        Img fromMem;
        ASSERT_TRUE(fromMem.Load(mem, Img::otMemory, Img::clrDepthRGB, Img::ctRGB, 1));
        EXPECT_EQ(fromMem.GetWidth(), 2);
        pz::BinFile file;
        ASSERT_TRUE(file.Open(WriteFile("s.img", bytes).c_str(), pz::BinFile::eRead));
        Img fromFile;
        ASSERT_TRUE(fromFile.Load(file, Img::otMemory, Img::clrDepthRGB, Img::ctRGB, 1));
        if (std::string(format) == "PNG") {
            EXPECT_EQ(Rows(fromMem), (std::vector<Bytes>{{255, 0, 0, 0, 255, 0}, {0, 0, 255, 255, 255, 255}}));
            EXPECT_EQ(Rows(fromFile), Rows(fromMem));
        }
    }
    // A GIF whose logical screen announces 16000 x 16000 pixels in a few bytes is refused.
    FileBytes gif = {'G', 'I', 'F', '8', '9', 'a', 0x80, 0x3E, 0x80, 0x3E, 0x80, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0,
                     ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 'D', 1, 0, ';'};
    pz::BinMem big(gif.data(), gif.size(), false);
    Img huge;
    EXPECT_FALSE(huge.Load(big, Img::otMemory, Img::clrDepthRGB, Img::ctRGB, 1));
    gif[6] = gif[8] = 1;
    gif[7] = gif[9] = 0;
    pz::BinMem small(gif.data(), gif.size(), false);
    EXPECT_TRUE(huge.Load(small, Img::otMemory, Img::clrDepthRGB, Img::ctRGB, 1));

    FileBytes junk = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 1, 2, 3};
    pz::BinMem mem(junk.data(), junk.size(), false);
    Img img;
    EXPECT_FALSE(img.Load(mem, Img::otMemory, Img::clrDepthRGB, Img::ctRGB, 1));
    EXPECT_FALSE(img.IsValid());
}

TEST_F(ImageFilesTest, EveryWebPOperationLogsItsAbsence)
{
    FileBytes riff = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'};
    Img img, some;
    Make(some, 1, 1, Img::clrDepthRGB, Img::ctBGR, 4, {{1, 2, 3}});
    uint32_t size = 0;
    pz::BinMem out(0);
    const std::function<bool()> calls[] = {
        [&] {
            pz::BinMem mem(riff.data(), riff.size(), false);
            return img.Load(mem, Img::otMemory, Img::clrDepthRGB, Img::ctRGB, 1);
        },
        [&] { return img.LoadWebP(u"x.webp", Img::otMemory, Img::clrDepthRGB, Img::ctRGB, 1); },
        [&] { return img.LoadWebP(riff.data(), uint32_t(riff.size()), Img::otMemory, Img::clrDepthRGB, Img::ctRGB, 1); },
        [&] { return some.SaveWebP(u"x.webp", Img::PEncodingSpeed(0), Img::PCompression(0)); },
        [&] { return some.SaveWebP(nullptr, size, Img::PEncodingSpeed(0), Img::PCompression(0)); },
        [&] { return some.SaveWebP(out, Img::PEncodingSpeed(0), Img::PCompression(0)); },
    };
    for (const auto& call : calls) {
        ScopedCaptureLog log;
        EXPECT_FALSE(call());
        ASSERT_EQ(log.Matching("The Platform was compiled without WebP support.").size(), 1u);
        const std::vector<std::string> asserts = AssertionLines(log);
        ASSERT_EQ(asserts.size(), 1u);
        EXPECT_NE(asserts[0].find("|false"), std::string::npos);
        EXPECT_NE(log.lines()[0].text.find("<Platform><pz::Offscreen::"), std::string::npos) << log.lines()[0].text;
    }
}

// ---- TGA ----

TEST_F(ImageFilesTest, TgaTypesAndOrientation)
{
    // 2 x 2 pixels in B, G, R order: p0 p1 in the first stored row, p2 p3 in the second.
    const FileBytes raw = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const std::vector<Bytes> bottomUp = {{9, 8, 7, 12, 11, 10}, {3, 2, 1, 6, 5, 4}};
    const std::vector<Bytes> topDown = {bottomUp[1], bottomUp[0]};
    struct Case {
        const char* name;
        TgaSpec spec;
        std::vector<Bytes> rows;
    };
    TgaSpec plain;
    plain.data = raw;
    TgaSpec top = plain;
    top.descriptor = 0x20;
    TgaSpec rle;
    rle.imageType = 10;
    rle.data = {0x81, 1, 2, 3, 0x00, 7, 8, 9, 0x80, 10, 11, 12};
    const std::vector<Bytes> rleRows = {{9, 8, 7, 12, 11, 10}, {3, 2, 1, 3, 2, 1}};
    TgaSpec mapped;
    mapped.idLength = 3;
    mapped.mapType = 1;
    mapped.imageType = 1;
    mapped.mapLength = 4;
    mapped.mapEntryBits = 24;
    mapped.bits = 8;
    mapped.map = raw;
    mapped.data = {0, 1, 2, 3};
    TgaSpec mappedRle = mapped;
    mappedRle.imageType = 9;
    mappedRle.data = {0x01, 0, 1, 0x81, 2};
    const std::vector<Bytes> mappedRleRows = {{9, 8, 7, 9, 8, 7}, {3, 2, 1, 6, 5, 4}};
    // 16-bit map entries as 5-bit fields shifted by 3; the first-index field offsets the indexes.
    TgaSpec map16 = mapped;
    map16.mapEntryBits = 16;
    map16.mapFirst = 2;
    map16.mapLength = 2;
    map16.map = {0x1F, 0x7C, 0xE0, 0x03}; // 0x7C1F: R 31, G 0, B 31; 0x03E0: G 31
    map16.data = {2, 3, 0, 2};
    const std::vector<Bytes> map16Rows = {{0, 0, 0, 248, 0, 248}, {248, 0, 248, 0, 248, 0}};
    // 16-bit true colour is 5-5-5 with the top bit an attribute.
    TgaSpec true16;
    true16.bits = 16;
    true16.width = 2;
    true16.height = 1;
    true16.data = {0x00, 0xFC, 0x1F, 0x00}; // red with the attribute bit, blue
    // A true-colour file may carry a map: its pixels follow it.
    TgaSpec afterMap = plain;
    afterMap.mapType = 1;
    afterMap.mapLength = 2;
    afterMap.mapEntryBits = 24;
    afterMap.map = {99, 99, 99, 99, 99, 99};
    const Case cases[] = {
        {"bottom up", plain, bottomUp},   {"after a map", afterMap, bottomUp},   {"top down", top, topDown},       {"run length", rle, rleRows},
        {"mapped", mapped, bottomUp},     {"mapped rle", mappedRle, mappedRleRows}, {"16-bit map", map16, map16Rows},
        {"16-bit pixels", true16, {{248, 0, 0, 0, 0, 248}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Img img;
        ASSERT_TRUE(LoadTga(img, MakeTga(c.spec)));
        EXPECT_EQ(Rows(img), c.rows);
    }
    // The member form has 24 bits for depth 0.
    Img img;
    ASSERT_TRUE(img.LoadTGA(WriteFile("m.tga", MakeTga(plain)).c_str(), Img::otMemory, Img::PColorDepth(0),
                            Img::ctBGR, 4));
    EXPECT_EQ(img.GetColorDepth(), Img::clrDepthRGB);
    EXPECT_EQ(Rows(img)[0], (Bytes{7, 8, 9, 10, 11, 12}));
}

TEST_F(ImageFilesTest, TgaFailuresAfterTheHeaderRecordError33)
{
    struct Case {
        const char* name;
        void (*edit)(TgaSpec&);
        const char* message;
    };
    const Case cases[] = {
        {"packet past the row", [](TgaSpec& s) { s.imageType = 10; s.data = {0x82, 1, 2, 3}; }, "Too many pixels read"},
        {"no packet header", [](TgaSpec& s) { s.imageType = 10; s.data = {0x81, 1, 2, 3}; }, "Could not read RLE header"},
        {"run without its pixel", [](TgaSpec& s) { s.imageType = 10; s.data = {0x81, 1, 2, 3, 0x81, 1}; },
         "Could not read from file"},
        {"short literal", [](TgaSpec& s) { s.imageType = 10; s.data = {0x01, 1, 2, 3, 4}; }, "Could not open the image data"},
        {"short plain row", [](TgaSpec& s) { s.data.resize(9); }, nullptr},
        {"image type 3", [](TgaSpec& s) { s.imageType = 3; }, nullptr},
        {"short map", [](TgaSpec& s) { s.imageType = 1; s.mapType = 1; s.mapLength = 300; s.mapEntryBits = 24; s.bits = 8; s.data = {0, 0, 0, 0}; },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TgaSpec s;
        s.data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        c.edit(s);
        ClearError();
        ScopedCaptureLog log;
        Img img;
        EXPECT_FALSE(LoadTga(img, MakeTga(s)));
        EXPECT_EQ(LastError(), pz::Exception::eResultCode);
        if (c.message) {
            EXPECT_EQ(log.Matching(std::string("<Platform><pz::LoadTGA> ") + c.message).size(), 1u);
        }
    }

    TgaSpec badEntry;
    badEntry.imageType = 1;
    badEntry.mapType = 1;
    badEntry.mapLength = 1;
    badEntry.mapEntryBits = 8;
    badEntry.bits = 8;
    badEntry.map = {0};
    badEntry.data = {0, 0, 0, 0};
    Img img;
    // One capture at a time: the log owns its hook, and a second one would replace the first.
    {
        ScopedCaptureLog log;
        EXPECT_FALSE(LoadTga(img, MakeTga(badEntry)));
        EXPECT_EQ(AssertionLines(log).size(), 1u);
    }
    {
        ScopedCaptureLog missing;
        EXPECT_FALSE(pz::LoadTGA(PathOf("none.tga").c_str(), img, Img::otMemory, Img::clrDepthRGB, Img::ctRGB, 1));
        EXPECT_EQ(missing.Matching("Could not open the image file").size(), 1u);
    }
    {
        ScopedCaptureLog shortHeader;
        EXPECT_FALSE(LoadTga(img, FileBytes(17, 0)));
        EXPECT_EQ(shortHeader.Matching("Could not read file header").size(), 1u);
    }
    // A size no file of these bytes can hold is refused before anything is made.
    TgaSpec huge;
    huge.width = 65535;
    huge.height = 65535;
    huge.bits = 32;
    EXPECT_FALSE(LoadTga(img, MakeTga(huge), Img::clrDepthRGBA));
}

// A run-length packet is at least a header byte and one pixel and carries at most 128 pixels: a
// file too short for the pixels it declares is refused before its image is made.
TEST_F(ImageFilesTest, TgaRunLengthSizeBoundedByWhatItsPacketsCarry)
{
    // n packets each running 128 copies of one pixel of pixelBytes bytes.
    auto runs = [](size_t n, size_t pixelBytes) {
        FileBytes data;
        for (size_t i = 0; i < n; ++i) {
            data.push_back(0xFF);
            data.insert(data.end(), pixelBytes, uint8_t(i));
        }
        return data;
    };
    TgaSpec bound; // 256 x 3 at 32 bits: six packets of five bytes
    bound.imageType = 10;
    bound.width = 256;
    bound.height = 3;
    bound.bits = 32;
    bound.data = runs(6, 4);
    TgaSpec mapped; // 128 x 2 indexes after a map of one entry: two packets of two bytes
    mapped.imageType = 9;
    mapped.mapType = 1;
    mapped.mapLength = 1;
    mapped.mapEntryBits = 24;
    mapped.map = {1, 2, 3};
    mapped.bits = 8;
    mapped.width = 128;
    mapped.height = 2;
    mapped.data = runs(2, 1);
    TgaSpec large; // a 20,000-byte file declaring 1600 x 1600 at 32 bits
    large.imageType = 10;
    large.width = 1600;
    large.height = 1600;
    large.bits = 32;
    large.data = runs(3996, 4);
    large.data.resize(20000 - 18, 0);
    const struct {
        const char* name;
        TgaSpec spec;
        size_t cut;
        bool loads;
    } cases[] = {
        {"true colour at the bound", bound, 0, true},
        {"true colour a byte short", bound, 1, false},
        {"indexes at the bound", mapped, 0, true},
        {"indexes a byte short", mapped, 1, false},
        {"far too short", large, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileBytes file = MakeTga(c.spec);
        file.resize(file.size() - c.cut);
        ClearError();
        Img img;
        EXPECT_EQ(LoadTga(img, file, Img::clrDepthRGBA), c.loads);
        if (c.loads) {
            EXPECT_EQ(img.GetWidth(), c.spec.width);
            continue;
        }
        EXPECT_EQ(LastError(), pz::Exception::eResultCode);
        EXPECT_EQ(img.GetImage(), nullptr) << "no image made for pixels the file cannot hold";
    }
}

TEST_F(ImageFilesTest, TgaIndexesBeyondTheMapReadBlack)
{
    TgaSpec s;
    s.mapType = 1;
    s.imageType = 1;
    s.mapLength = 1;
    s.mapEntryBits = 24;
    s.bits = 8;
    s.width = 2;
    s.height = 1;
    s.map = {10, 20, 30};
    s.data = {0, 255};
    Img img;
    ASSERT_TRUE(LoadTga(img, MakeTga(s)));
    EXPECT_EQ(Rows(img)[0], (Bytes{30, 20, 10, 0, 0, 0}));
}

// ---- Qt adapter ----

TEST_F(ImageFilesTest, QtDepthTableAndColourTypes)
{
    const FileBytes png = Encoded(Picture(), "PNG");
    const struct {
        Img::PColorDepth depth;
        Img::PColorTypes type;
        Img::PColorDepth gotDepth;
        Img::PColorTypes gotType;
        Bytes firstPixel;
    } cases[] = {
        // Qt decodes this PNG as 32-bit RGB: depth 0 makes it RGBA8888 and ctRGB whatever was asked.
        {Img::PColorDepth(0), Img::ctBGR, Img::clrDepthRGBA, Img::ctRGB, {255, 0, 0, 255}},
        {Img::clrDepthRGBA, Img::ctBGR, Img::clrDepthRGBA, Img::ctBGR, {0, 0, 255, 255}},
        {Img::clrDepthRGB, Img::ctRGB, Img::clrDepthRGB, Img::ctRGB, {255, 0, 0}},
        {Img::clrDepth64k, Img::ctBGR, Img::clrDepth64k, Img::ctBGR, {0x00, 0xF8}},
        {Img::clrDepth64k, Img::ctRGB, Img::clrDepth64k, Img::ctRGB, {0x1F, 0x00}},
        {Img::clrDepth256, Img::ctRGB, Img::clrDepth256, Img::ctRGB, {87}}, // qGray of red
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << "/" << c.type);
        Img img;
        ASSERT_TRUE(img.LoadPNG(png.data(), uint32_t(png.size()), Img::otMemory, c.depth, c.type, 1));
        EXPECT_EQ(img.GetColorDepth(), c.gotDepth);
        EXPECT_EQ(img.GetColorType(), c.gotType);
        const Bytes row = Rows(img)[0];
        EXPECT_EQ(Bytes(row.begin(), row.begin() + std::ptrdiff_t(c.firstPixel.size())), c.firstPixel);
    }
    Img img;
    EXPECT_FALSE(img.LoadPNG(png.data(), uint32_t(png.size()), Img::otMemory, Img::clrDepth16, Img::ctRGB, 1));
    EXPECT_FALSE(img.LoadPNG(png.data(), 20, Img::otMemory, Img::clrDepthRGB, Img::ctRGB, 1));
    EXPECT_FALSE(img.IsValid());
}

// Qt and the converters give a 16-bit image the same words for the same colour type.
TEST_F(ImageFilesTest, QtSixteenBitWordsMatchTheConverters)
{
    const FileBytes png = Encoded(Picture(), "PNG");
    for (auto type : {Img::ctRGB, Img::ctBGR}) {
        Img viaQt, wide, converted;
        ASSERT_TRUE(viaQt.LoadPNG(png.data(), uint32_t(png.size()), Img::otMemory, Img::clrDepth64k, type, 1));
        ASSERT_TRUE(wide.LoadPNG(png.data(), uint32_t(png.size()), Img::otMemory, Img::clrDepthRGB, type, 1));
        ASSERT_TRUE(converted.Convert(wide, Img::otMemory, Img::clrDepth64k, false, nullptr, type, 1));
        EXPECT_EQ(Rows(viaQt), Rows(converted)) << type;
        // And saving gives back the true colours.
        uint32_t size = 1 << 16;
        std::vector<unsigned char> out(size);
        ASSERT_TRUE(viaQt.SavePNG(out.data(), size));
        QImage back = QImage::fromData(out.data(), int(size), "PNG");
        EXPECT_EQ(back.pixel(0, 0), qRgb(255, 0, 0));
        EXPECT_EQ(back.pixel(0, 1), qRgb(0, 0, 255));
    }
}

TEST_F(ImageFilesTest, QtRoundTripsHeadersAndBuffers)
{
    Img img;
    Make(img, 3, 2, Img::clrDepthRGB, Img::ctBGR, 4, {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 11, 12, 13, 14, 15, 16, 17, 18}});
    pz::BinMem stream(0);
    ASSERT_TRUE(img.SavePNG(stream));
    Img back;
    ASSERT_TRUE(back.LoadPNG(stream.GetBuffer(), uint32_t(stream.GetSize()), Img::otMemory, Img::clrDepthRGB,
                             Img::ctBGR, 4));
    EXPECT_EQ(Rows(back), Rows(img));

    Img::POffscreenInfo info;
    ASSERT_TRUE(Img::LoadPNGHeader(stream.GetBuffer(), uint32_t(stream.GetSize()), info));
    EXPECT_EQ(info.nWidth, 3);
    EXPECT_EQ(info.nHeight, 2);
    EXPECT_EQ(info.ColorDepth, Img::clrDepthRGBA);
    EXPECT_EQ(info.GetColorType(), Img::ctBGR);
    EXPECT_EQ(info.GetPadding(), 1);
    EXPECT_FALSE(Img::LoadJPGHeader(stream.GetBuffer(), uint32_t(stream.GetSize()), info));
    EXPECT_FALSE(Img::LoadJPGHeader(u"x.jpg", info));

    // A buffer too small: true, with the full length for the caller to compare.
    unsigned char small[16];
    uint32_t size = sizeof(small);
    ASSERT_TRUE(img.SaveJPG(small, size, 80));
    EXPECT_GT(size, sizeof(small));
    std::vector<unsigned char> room(size);
    ASSERT_TRUE(img.SaveJPG(room.data(), size, 80));
    EXPECT_EQ(Img::GetDataType(*std::make_unique<pz::BinMem>(room.data(), size, false)), Img::stJPEG);

    // Depths Qt is given no format for, and images without pixels.
    Img eight, none;
    Make(eight, 1, 1, Img::clrDepth256, Img::ctBGR, 1, {{0}});
    EXPECT_FALSE(eight.SavePNG(stream));
    ClearError();
    EXPECT_FALSE(none.SavePNG(PathOf("n.png").c_str()));
    EXPECT_EQ(LastError(), pz::Exception::eNotInitialized);
}


// A few header bytes announced a side no texture can have, and Qt made room for all its rows (an
// 89-byte BMP, 145 MB): refused from the size the reader reports, before any decoding. Without a
// current GL context the longest side is 16384. Each file holds one row: Qt refuses a BMP with none.
TEST_F(ImageFilesTest, QtRefusesASideBeyondTheTextureLimitBeforeDecoding)
{
    const struct {
        const char* what;
        int32_t width, height;
        bool loads;
    } cases[] = {
        {"one column of 40 million rows", 1, 40000000, false},
        {"a row of 16385", 16385, 1, false},
        {"a row of 16384", 16384, 1, true},
        {"a column of 16384", 1, 16384, true},
    };
    for (const char* road : {"path", "bytes"})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(road) + ": " + c.what);
            BmpSpec spec;
            spec.width = c.width;
            spec.height = c.height;
            spec.rows = {FileBytes(std::size_t(c.width) * 3, 7)};
            const FileBytes bmp = MakeBmp(spec);
            Img img;
            EXPECT_EQ(LoadThroughQt(road, WriteFile("huge.png", bmp), bmp, img), c.loads);
            EXPECT_EQ(img.IsValid(), c.loads);
            if (c.loads) {
                EXPECT_EQ(img.GetWidth(), c.width);
                EXPECT_EQ(img.GetHeight(), c.height);
            }
        }

    // Qt's GIF reader makes a picture of the logical screen, taking a side of 0 from the first
    // frame, while the size it reports is the frame's: here 1 x 1.
    const auto gif = [](uint16_t screenWidth, uint16_t screenHeight) {
        FileBytes b = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0x80, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0,
                       ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 'D', 1, 0, ';'};
        PutLE(b, 6, screenWidth, 2);
        PutLE(b, 8, screenHeight, 2);
        return b;
    };
    const struct {
        const char* what;
        FileBytes bytes;
        int32_t width, height;
    } gifs[] = {
        {"a GIF screen 16385 wide", gif(16385, 0), 0, 0},
        {"a GIF screen 16385 high", gif(0, 16385), 0, 0},
        {"a GIF screen 16384 wide", gif(16384, 0), 16384, 1},
    };
    for (const char* road : {"path", "bytes"})
        for (const auto& c : gifs) {
            SCOPED_TRACE(std::string(road) + ": " + c.what);
            Img img;
            EXPECT_EQ(LoadThroughQt(road, WriteFile("screen.png", c.bytes), c.bytes, img), c.width > 0);
            EXPECT_EQ(img.GetWidth(), c.width);
            EXPECT_EQ(img.GetHeight(), c.height);
        }
}

// Qt's BMP reader stops where the pixel rows end and reports success: the rows it never reached
// were whatever the heap held. They now read as zeros. The heap is made to hand out a pattern
// (glibc's perturbation, for blocks beyond its per-thread cache; AddressSanitizer fills new
// blocks itself), so that stale rows show.
TEST_F(ImageFilesTest, QtRowsAFileLacksReadAsZeros)
{
    BmpSpec spec;
    spec.width = 3;
    spec.height = 100; // bottom up: the file's two rows are the picture's last two
    spec.rows = {{10, 20, 30, 40, 50, 60, 70, 80, 90}, {11, 21, 31, 41, 51, 61, 71, 81, 91}};
    const FileBytes bmp = MakeBmp(spec);
    std::vector<Bytes> expected(98, Bytes(9, 0));
    expected.push_back({31, 21, 11, 61, 51, 41, 91, 81, 71});
    expected.push_back({30, 20, 10, 60, 50, 40, 90, 80, 70});
    mallopt(M_PERTURB, 0x5A);
    for (const char* road : {"path", "bytes"}) {
        SCOPED_TRACE(road);
        Img img;
        ASSERT_TRUE(LoadThroughQt(road, WriteFile("short.png", bmp), bmp, img));
        EXPECT_EQ(Rows(img), expected);
    }
    mallopt(M_PERTURB, 0);
}

// A header alone can claim the largest picture allowed, here a 16-bit 16384 x 4096 PNG (512 MB)
// whose data holds one pixel: clearing the image the reader fills made every page of it resident
// before the reader found the data missing. Fresh zeroed pages cost nothing until written.
TEST_F(ImageFilesTest, QtAHeaderWithoutItsDataMakesNoMemoryResident)
{
    QImage one(1, 1, QImage::Format_RGBA64);
    one.fill(Qt::red);
    FileBytes png = Encoded(one, "PNG");
    ASSERT_GT(png.size(), 33u);
    ASSERT_EQ(png[24], 16) << "16 bits a sample";
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = (unsigned char)(16384u >> (24 - 8 * i));
        png[20 + i] = (unsigned char)(4096u >> (24 - 8 * i));
    }
    const uint32_t crc = uint32_t(crc32(crc32(0, nullptr, 0), png.data() + 12, 17));
    for (int i = 0; i < 4; ++i)
        png[29 + i] = (unsigned char)(crc >> (24 - 8 * i));
    const auto status = [](const char* field) {
        std::ifstream in("/proc/self/status");
        for (std::string line; std::getline(in, line);)
            if (line.rfind(field, 0) == 0)
                return std::stol(line.substr(std::strlen(field)));
        return -1L;
    };
    for (const char* road : {"path", "bytes"}) {
        SCOPED_TRACE(road);
        // Writing 5 there sets the peak back to the present size.
        if (!(std::ofstream("/proc/self/clear_refs") << "5"))
            GTEST_SKIP() << "the peak resident size cannot be reset here";
        const long before = status("VmRSS:");
        Img img;
        EXPECT_FALSE(LoadThroughQt(road, WriteFile("claim.png", png), png, img));
        // A quarter of the claim: AddressSanitizer's shadow of it alone is an eighth.
        EXPECT_LT(status("VmHWM:") - before, 128L * 1024) << "kB made resident";
    }
}

// The PNG header reader answers as decoding at 32 bits, ctBGR, padding 1 would: the same
// description, or false with the description untouched, for pictures of every kind and for bytes
// the decoder refuses.
TEST_F(ImageFilesTest, PngHeaderDescribesWhatTheDecodeWouldMake)
{
    QImage grey(5, 3, QImage::Format_Grayscale8);
    grey.fill(7);
    QImage deep(4, 9, QImage::Format_RGBA64);
    deep.fill(QColor(10, 20, 30, 40));
    QImage wide(301, 1, QImage::Format_ARGB32);
    wide.fill(qRgba(1, 2, 3, 4));
    const FileBytes png = Encoded(Picture(), "PNG");
    FileBytes bigGif = {'G', 'I', 'F', '8', '9', 'a', 0x80, 0x3E, 0x80, 0x3E, 0x80, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0,
                        ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 'D', 1, 0, ';'};
    FileBytes smallGif = bigGif;
    smallGif[6] = smallGif[8] = 1;
    smallGif[7] = smallGif[9] = 0;
    const struct {
        const char* name;
        FileBytes bytes;
    } cases[] = {
        {"rgb", png},
        {"grey", Encoded(grey, "PNG")},
        {"palette", Encoded(Picture().convertToFormat(QImage::Format_Indexed8), "PNG")},
        {"16 bits a channel", Encoded(deep, "PNG")},
        {"alpha, one row", Encoded(wide, "PNG")},
        {"JPEG bytes", Encoded(Picture(), "JPG")},
        {"small GIF", smallGif},
        {"GIF with a huge screen", bigGif},
        {"signature only", FileBytes(png.begin(), png.begin() + 8)},
        {"cut in the header chunk", FileBytes(png.begin(), png.begin() + 20)},
        {"not an image", FileBytes(64, 'x')},
        {"empty", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const unsigned char* data = c.bytes.empty() ? png.data() : c.bytes.data();
        const uint32_t size = uint32_t(c.bytes.size());
        Img decoded;
        const bool decodes = decoded.LoadPNG(data, size, Img::otMemory, Img::clrDepthRGBA, Img::ctBGR, 1);
        Img::POffscreenInfo info;
        info.nWidth = -7;
        ASSERT_EQ(Img::LoadPNGHeader(data, size, info), decodes);
        const Img::POffscreenInfo& want = decoded.GetInfo();
        EXPECT_EQ(info.nWidth, decodes ? want.nWidth : -7);
        if (!decodes)
            continue;
        EXPECT_EQ(info.nHeight, want.nHeight);
        EXPECT_EQ(info.ColorDepth, want.ColorDepth);
        EXPECT_EQ(info.nColorTableSize, want.nColorTableSize);
        EXPECT_EQ(info.nData, want.nData);
        EXPECT_EQ(info.pColorTable, nullptr);
        EXPECT_EQ(info.pSearchTable, nullptr);
        EXPECT_EQ(info.nLockCount, 0);
    }
    Img::POffscreenInfo info;
    EXPECT_FALSE(Img::LoadPNGHeader(nullptr, 10, info));
}

TEST_F(ImageFilesTest, MonoImagesKeepTheDefaultTable)
{
    QImage mono(8, 1, QImage::Format_Mono);
    mono.setColorTable({qRgb(255, 0, 0), qRgb(0, 0, 255)});
    mono.fill(0);
    mono.setPixel(1, 0, 1);
    const FileBytes png = Encoded(mono, "PNG");
    Img img;
    ASSERT_TRUE(img.LoadPNG(png.data(), uint32_t(png.size()), Img::otMemory, Img::clrDepth2, Img::ctBGR, 1));
    EXPECT_EQ(img.GetColorDepth(), Img::clrDepth2);
    EXPECT_EQ(img.GetColor(0) & 0xFFFFFF, 0u);
    EXPECT_EQ(img.GetColor(1) & 0xFFFFFF, 0xFFFFFFu);
}

// ---- Files written by PIL ----

TEST_F(ImageFilesTest, FilesOfAnotherProgramReadAsTheyLook)
{
    const char* script = R"(
import sys
from PIL import Image
d = sys.argv[1]
im = Image.new('RGB', (5, 3))
im.putdata([(x * 50, y * 100, (x * 7 + y * 31) % 256) for y in range(3) for x in range(5)])
im.save(d + '/rgb.bmp')
im.save(d + '/rgb.tga')
im.save(d + '/rle.tga', compression='tga_rle')
p = im.convert('P', palette=Image.ADAPTIVE, colors=16)
p.save(d + '/pal.bmp')
p.save(d + '/pal.tga')
p.save(d + '/pal.gif')
rgba = im.convert('RGBA')
rgba.putalpha(77)
rgba.save(d + '/rgba.tga')
for name, img in (('rgb', im), ('pal', p.convert('RGB'))):
    open(d + '/' + name + '.raw', 'wb').write(img.tobytes())
)";
    QProcess python;
    python.start("/usr/bin/python3", {"-c", script, m_Dir.path()});
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    auto raw = [this](const char* name) {
        QFile f(m_Dir.path() + "/" + name);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray b = f.readAll();
        return Bytes(b.begin(), b.end());
    };
    auto flat = [](const Img& img) {
        Bytes all;
        for (const Bytes& r : Rows(img))
            all.insert(all.end(), r.begin(), r.end());
        return all;
    };
    const Bytes rgb = raw("rgb.raw"), pal = raw("pal.raw");
    const struct {
        const char* file;
        const Bytes* expected;
    } cases[] = {{"rgb.bmp", &rgb}, {"rgb.tga", &rgb}, {"rle.tga", &rgb}, {"pal.bmp", &pal},
                 {"pal.tga", &pal}, {"pal.gif", &pal}, {"rgba.tga", &rgb}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::u16string path = PathOf(c.file);
        Img img;
        const std::string name(c.file);
        if (name.find(".tga") != std::string::npos) {
            ASSERT_TRUE(pz::LoadTGA(path.c_str(), img, Img::otMemory, Img::clrDepthRGB, Img::ctRGB, 1));
        } else {
            ASSERT_NE(img.Load(path.c_str(), Img::otMemory, Img::clrDepthRGB, Img::ctRGB, 1), 0);
        }
        EXPECT_EQ(flat(img), *c.expected);
    }
    // The alpha of a 32-bit file stays.
    Img alpha;
    ASSERT_TRUE(pz::LoadTGA(PathOf("rgba.tga").c_str(), alpha, Img::otMemory, Img::clrDepthRGBA, Img::ctRGB, 1));
    EXPECT_EQ(Rows(alpha)[2][4 * 4 + 3], 77);
}

} // namespace

} // namespace OffscreenFiles_test
} // namespace
