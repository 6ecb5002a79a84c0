/*
 * Drives stream icons through their sources: encoded bytes, files picked by extension, ready
 * images, shared streams and a loader callback. Each test builds an icon, checks its uid, type and
 * stream, and in most cases draws it into a TestBitmap to compare the result code. The fixture
 * supplies a scratch directory and the SDK that takes released icons back, so an icon held by a
 * test must be released before the fixture goes.
 */
#include "Icon/IconTestSupport.h"
#include "support/FakeSdk.h"
#include "support/IconDbSamples.h"
#include "support/PlatformFixture.h"
#include <Icon/StreamIconImpl.h>

#include <QBuffer>
#include <QImage>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {
namespace StreamIconImpl_test {

using icon::StreamIconImpl;
using qortest::icons::Bytes;
using qortest::icons::TestBitmap;

unsigned ContentUid(const unsigned char* data, size_t n)
{
    // The low 27 bits of the CRC-32 of the content sit under type 9, since 9 << 27 is 0x48000000.
    // Equal bytes therefore give equal uids.
    return 0x48000000u | (unsigned(crc32(0, data, uInt(n))) & 0x7FFFFFFu);
}

// A 1 x 1 GIF89a: one white pixel.
const unsigned char kGif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xFF,
                              0xFF, 0xFF, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00,
                              0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};

Bytes JpegBytes(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(0xFF3366AA);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "JPEG"));
    return Bytes(out.begin(), out.end());
}

// Releases an icon made with a count of 1 when the test ends.
struct Held {
    qor::IIcon* icon = nullptr;
    ~Held()
    {
        // A refused Produce leaves the pointer null, so there is nothing to release then.
        if (icon)
            icon->Release();
    }
    const StreamIconImpl* Stream() const { return icon::IIconBase::GetStreamIconImpl(icon); }
};

class StreamIconTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        // The process id keeps runs of this program at the same time out of each other's files.
        m_Dir = std::filesystem::temp_directory_path() / ("qor-streamicon-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_Dir);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(m_Dir);
        qortest::PlatformTest::TearDown();
    }
    std::u16string File(const std::string& name, const Bytes& bytes)
    {
        const std::string path = (m_Dir / name).string();
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before the path is used.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // Each char becomes one UTF-16 unit, which is right for ASCII paths only.
        return std::u16string(path.begin(), path.end());
    }
    std::filesystem::path m_Dir;
    qortest::ScopedFakeSdk m_Sdk; // which frees the released icons
};

TEST_F(StreamIconTest, ProduceFromBytesByFormat)
{
    const Bytes png = qortest::icons::PngBytes(4, 3);
    const Bytes gif(kGif, kGif + sizeof(kGif));
    // Format 6 takes the PNG as well as the GIF and reports the type found in the bytes. Real
    // images under formats 2 and 5 give -4, while undecodable bytes, and format 0 even with a good
    // PNG, give -15.
    const struct {
        int format;
        Bytes bytes;
        int code;
        int type;
    } cases[] = {
        {3, png, 0, icon::eImagePNG}, {6, png, 0, icon::eImagePNG}, {6, gif, 0, icon::eImageGIF},
        {2, gif, -4, -1},             {5, png, -4, -1},             {1, JpegBytes(5, 2), 0, icon::eImageJPEG},
        {3, Bytes(40, 7), -15, -1},   {6, Bytes(40, 7), -15, -1},   {0, png, -15, -1},
    };
    for (const auto& c : cases) {
        Held made;
        EXPECT_EQ(StreamIconImpl::Produce(made.icon, qor::EImageFileFormat(c.format), c.bytes.data(),
                                          unsigned(c.bytes.size())),
                  c.code)
            << c.format;
        if (c.code != 0) {
            EXPECT_EQ(made.icon, nullptr);
            // A refused icon has no stream or uid to look at, and the checks below would go
            // through a null pointer.
            continue;
        }
        ASSERT_NE(made.Stream(), nullptr);
        EXPECT_EQ(made.Stream()->GetImageType(), c.type);
        EXPECT_EQ(unsigned(made.icon->GetUid()), ContentUid(c.bytes.data(), c.bytes.size()));
        ASSERT_NE(made.Stream()->GetStream(), nullptr);
        // Decoding must leave the stream rewound, so that the next reader gets the image from its
        // first byte.
        EXPECT_EQ(made.Stream()->GetStream()->Tell(), 0);
    }
}

TEST_F(StreamIconTest, ProduceFromAFileByExtension)
{
    const Bytes jpeg = JpegBytes(6, 4);
    const Bytes gif(kGif, kGif + sizeof(kGif));
    const qortest::CvgWriter::Bytes cvg = qortest::CvgWriter().Size(8, 8).FillRect(0, 0, 8, 8, 0xFF0000).End().Image();
    Held photo, gifIcon, cvgIcon, none;
    // The capitals show that the extension is matched without regard to case.
    ASSERT_EQ(StreamIconImpl::Produce(photo.icon, File("photo.JPEG", jpeg).c_str()), 0);
    EXPECT_EQ(photo.Stream()->GetImageType(), icon::eImageJPEG);
    EXPECT_EQ(photo.icon->GetSize().width, 6);
    // "gif" mixes to the code of "cvg": kept undecoded, and it does not draw.
    ASSERT_EQ(StreamIconImpl::Produce(gifIcon.icon, File("a.gif", gif).c_str()), 0);
    EXPECT_EQ(gifIcon.Stream()->GetImageType(), icon::eImageCVG);
    TestBitmap bitmap(8, 8, 6, 1, 32);
    EXPECT_EQ(gifIcon.icon->Render(bitmap), -21);
    ASSERT_EQ(StreamIconImpl::Produce(cvgIcon.icon, File("b.cvg", Bytes(cvg.begin(), cvg.end())).c_str()), 0);
    EXPECT_EQ(cvgIcon.icon->Render(bitmap), 0);
    // Row 4, pixel 4, byte 3 of its four: index 19, the alpha, well inside the 8 x 8 square.
    EXPECT_EQ(bitmap.Row(4, 32)[4 * 4 + 3], 0xFF); // the square is opaque
    // These files hold a valid JPEG, so -4 comes from the name alone. A missing file gives -11 and
    // an undecodable one -15, which keeps the three failures apart.
    for (const char* name : {"noext", "a.b", "a.bm", "a.txt"})
        EXPECT_EQ(StreamIconImpl::Produce(none.icon, File(name, jpeg).c_str()), -4) << name;
    EXPECT_EQ(StreamIconImpl::Produce(none.icon, (m_Dir.u16string() + u"/missing.png").c_str()), -11);
    EXPECT_EQ(StreamIconImpl::Produce(none.icon, File("broken.png", Bytes(30, 1)).c_str()), -15);
}

TEST_F(StreamIconTest, IconsOfImagesAndBytes)
{
    pz::Offscreen empty;
    // Built on the stack and so not put into a Held: releasing it would hand a local object to the
    // SDK.
    const StreamIconImpl none(empty);
    EXPECT_EQ(unsigned(none.GetUid()), 0xFFFFFFFFu);
    EXPECT_FALSE(none.IsValid());
    TestBitmap bitmap(4, 4, 6, 1, 32);
    EXPECT_EQ(none.Render(bitmap), -15);

    // A 24-bit image of 3 pixels a row: 9 bytes and 3 of padding at alignment 4.
    pz::Offscreen rgb;
    ASSERT_TRUE(rgb.Create(3, 2, pz::Offscreen::clrDepthRGB, pz::Offscreen::ctRGB, 4));
    rgb.FillColor(0x00112233);
    const StreamIconImpl picture(rgb);
    ASSERT_EQ(rgb.GetPaddingBytes(), 3);
    // Over the rows with their padding, which is cleared: the same picture whatever its padding
    // held gives the same uid.
    Bytes rows(24, 0);
    // Rebuilds the hashed bytes: 2 rows of 12, with 9 copied from each. Pixel 2 of row 1 lands at
    // 12 + 6 = 18, and bytes 21 to 23 stay zero as its padding.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            std::memcpy(&rows[size_t(y * 12 + x * 3)], rgb.GetImage() + y * rgb.GetStride() + x * 3, 3);
    EXPECT_EQ(unsigned(picture.GetUid()), ContentUid(rows.data(), rows.size()));
    for (int y = 0; y < 2; ++y)
        std::memset(rgb.GetImage() + y * rgb.GetStride() + 9, 0x5A, 3);
    // The padding now holds 0x5A but the pixels are the same, so the uid must not move.
    EXPECT_EQ(StreamIconImpl(rgb).GetUid(), picture.GetUid());
    EXPECT_EQ(picture.GetStream(), nullptr);

    const Bytes png = qortest::icons::PngBytes(3, 3);
    auto bytes = pz::make_shared<pz::BinMem>();
    bytes->Write(png.data(), static_cast<unsigned long>(png.size()));
    // Both icons read the same stream object; neither may leave it in a state that spoils the
    // other.
    const StreamIconImpl a(icon::eImagePNG, bytes), b(icon::eImagePNG, bytes);
    EXPECT_EQ(unsigned(a.GetUid()), ContentUid(png.data(), png.size()));
    EXPECT_TRUE(a.Equals(b));
    auto junk = pz::make_shared<pz::BinMem>();
    junk->Write("not a png at all", 16);
    // A failed decode keeps nothing: the uid is all ones, the type unknown and the stream dropped.
    // Drawing then gives -21, where the icon of an empty image gave -15.
    const StreamIconImpl failed(icon::eImagePNG, junk);
    EXPECT_EQ(unsigned(failed.GetUid()), 0xFFFFFFFFu);
    EXPECT_EQ(failed.GetImageType(), icon::eImageUnknown);
    EXPECT_EQ(failed.GetStream(), nullptr);
    EXPECT_EQ(failed.Render(bitmap), -21);
}

TEST_F(StreamIconTest, ConvertsOnceAndRefusesSixteenBits)
{
    pz::Offscreen rgb;
    ASSERT_TRUE(rgb.Create(4, 4, pz::Offscreen::clrDepthRGB, pz::Offscreen::ctRGB, 1));
    rgb.FillColor(0x00336699);
    const StreamIconImpl picture(rgb);
    // Only the address is compared later; the first draw swaps the image, so this pointer must not
    // be followed after it.
    const pz::Offscreen* held = picture.GetImage().get();
    TestBitmap bgra(4, 4, 6, 1, 32);
    ASSERT_EQ(picture.Render(bgra), 0);
    const pz::Offscreen* converted = picture.GetImage().get();
    EXPECT_NE(converted, held);
    EXPECT_EQ(converted->GetColorType(), pz::Offscreen::ctBGR);
    // A second draw to the same encoding must find the converted image and keep it, which the
    // unchanged address shows.
    ASSERT_EQ(picture.Render(bgra), 0);
    EXPECT_EQ(picture.GetImage().get(), converted);
    TestBitmap sixteen(4, 4, 5, 1, 16);
    EXPECT_EQ(picture.Render(sixteen), -21);
}

TEST_F(StreamIconTest, LoaderIconsFetchAtEveryDraw)
{
    const Bytes png = qortest::icons::PngBytes(2, 2);
    // Shared, because the loader holds a copy of the lambda; a plain int captured by value would
    // be counted in that copy.
    auto calls = std::make_shared<int>(0);
    StreamIconImpl::TLoader loader([png, calls](const unsigned long& a, unsigned int b, const unsigned long& c,
                                                 unsigned int d, pz::BinMem& out) {
        ++*calls;
        // The loader gets the whole 64-bit id, while the icon's uid is only its low 32 bits, 7.
        // The other three arrive as 1, 2 and 3, checked by their sum.
        EXPECT_EQ(a, 0x100000007ul);
        EXPECT_EQ(b + c + d, 6ul);
        return out.Write(png.data(), static_cast<unsigned long>(png.size())) == png.size();
    });
    const StreamIconImpl remote(icon::eImagePNG, 0x100000007ul, 1, 2, 3, 40, 30, loader);
    EXPECT_EQ(remote.GetUid(), 7);
    // The size is the one given at construction, not that of the 2 x 2 picture, so it is known
    // before any fetch.
    EXPECT_EQ(remote.GetSize().width, 40);
    EXPECT_EQ(remote.GetSize().height, 30);
    EXPECT_EQ(*calls, 0);
    TestBitmap bitmap(2, 2, 6, 1, 32);
    EXPECT_EQ(remote.Render(bitmap), 0);
    EXPECT_EQ(remote.Render(bitmap), 0);
    // Two draws, two fetches: the decoded picture is not kept, and GetImage stays null.
    EXPECT_EQ(*calls, 2);
    EXPECT_EQ(remote.GetImage().get(), nullptr);
    const StreamIconImpl failing(icon::eImagePNG, 1, 0, 0, 0, 1, 1,
                                 StreamIconImpl::TLoader([](const unsigned long&, unsigned int, const unsigned long&,
                                                            unsigned int, pz::BinMem&) { return false; }));
    EXPECT_EQ(failing.Render(bitmap), -21);
}

} // namespace StreamIconImpl_test
} // namespace
