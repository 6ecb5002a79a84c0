/*
 * Checks icons that draw themselves from bytes supplied by a source object, either a vector image
 * or an encoded picture. The blob's type decides how the size is read and how Render fills the
 * target, whose own dimensions set the drawn size. Helpers build the pictures and encode them,
 * wrap the bytes in a source and an icon, and read the target back row by row. Expected assertions
 * are compared as a complete list, so an extra report fails a test just as a missing one does.
 */
#include "support/AssertionLines.h"
#include "support/CVGWriter.h"
#include "support/PlatformFixture.h"
#include <Platform/Graphics/Icon.h>
#include <Platform/Graphics/Offscreen.h>
#include <Platform/IO/MemStream.h>

#include <cstring>
#include <vector>

namespace {
namespace Icon_test {

using namespace pz;

namespace {

using Img = Offscreen;
using Bytes = std::vector<unsigned char>;

// A source of fixed bytes (none when blob is empty).
class FixedSource : public IconBlobDataSource {
public:
    FixedSource(uint8 type, uint32 uid, shared_ptr<BlobData> blob) : m_nType(type), m_nUid(uid), m_pBlob(blob) {}
    uint8 DoGetIconBlobDataSourceType() const override { return m_nType; }
    uint32 DoGetIconBlobDataUid() const override { return m_nUid; }
    shared_ptr<BlobData> DoIconGetBlobData() const override { return m_pBlob; }

private:
    uint8 m_nType;
    uint32 m_nUid;
    shared_ptr<BlobData> m_pBlob;
};

shared_ptr<IconBlobDataSource> Source(uint8 type, uint32 uid, shared_ptr<BlobData> blob)
{
    return make_shared<FixedSource>(type, uid, blob);
}

Icon IconOf(const Bytes& bytes, int32 type)
{
    // The last argument is false, so the blob does not take over the vector's memory; with true it
    // would release bytes that the vector still owns.
    shared_ptr<BlobData> blob = make_shared<BlobData>(bytes.data(), unsigned(bytes.size()), BlobData::TBlobType(type), false);
    return Icon(Source(1, 2, blob));
}

// Copies only the bytes that belong to pixels and steps by the stride, so padding at the end of a
// row cannot make equal pictures differ.
std::vector<Bytes> Rows(const Img& img)
{
    // Must live until the last row is copied, since the image address is used under it.
    Img::PLock lock(img);
    std::vector<Bytes> out;
    for (int y = 0; y < img.GetHeight(); ++y) {
        const unsigned char* r = img.GetImage() + std::size_t(y) * std::size_t(img.GetStride());
        out.emplace_back(r, r + img.GetInfo().GetRowBytes());
    }
    return out;
}

class IconTest : public qortest::PlatformTest {
protected:
    // A w x h 32-bit picture with a diagonal pattern, and its PNG bytes.
    static void Picture(Img& img, int w, int h)
    {
        // ASSERT_TRUE works only in a function returning void, so the picture is returned through
        // the reference. A failure leaves this helper but not the calling test.
        ASSERT_TRUE(img.Create(w, h, Img::clrDepthRGBA, Img::ctBGR, 1));
        Img::PLock lock(img);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                unsigned char* p = img.GetImage() + y * img.GetStride() + 4 * x;
                // Column and row steps of 8 stay below 256 up to a side of 32 (31 * 8 = 248).
                // Larger pictures would repeat values.
                p[0] = byte(8 * x);
                p[1] = byte(8 * y);
                p[2] = byte((x + y) & 1 ? 255 : 0);
                p[3] = 255;
            }
    }
    // Only PNG gives the same pixels back; JPEG at quality 90 loses detail, so tests that compare
    // pixels use PNG.
    static Bytes Encoded(const Img& img, bool png)
    {
        BinMem stream;
        EXPECT_TRUE(png ? img.SavePNG(stream) : img.SaveJPG(stream, 90));
        return Bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
    }
    static Bytes Vector(double w, double h, int kind = 1)
    {
        qortest::CvgWriter img(kind);
        img.Size(w, h).FillRect(0, 0, w, h, 0x0000FF).End();
        return img.Image();
    }
};

TEST_F(IconTest, UuidPacksTypeAndUid)
{
    // The type takes the top byte of 64 bits and the uid the low 32, so it must be widened before
    // the shift. The second check fills both parts and shows that they do not overlap.
    EXPECT_EQ(Icon(Source(3, 5, {})).GetUuid(), (uint64(3) << 56) + 5);
    EXPECT_EQ(FixedSource(255, 0xFFFFFFFFu, {}).GetUuid(), 0xFF000000FFFFFFFFull);
}

TEST_F(IconTest, SizesAndRenderingByBlobType)
{
    Img picture;
    Picture(picture, 32, 32);
    struct Case {
        const char* name;
        Bytes bytes;
        int32 type;
        int w, h;
        bool rendered;
        std::vector<std::string> reports;
    };
    // The vector width 24.5 is cut to 24. A width of 1e30 makes both sides 0 although the height 5
    // would fit, and the image can still be drawn. A corrupt PNG fails without a report, while the
    // unknown type 7 is reported by both calls.
    const Case cases[] = {
        {"vector image", Vector(24.5, 32), BlobData::eBlobCVG, 24, 32, true, {}},
        {"PNG", Encoded(picture, true), BlobData::eBlobPNG, 32, 32, true, {}},
        {"JPEG: decoded, but no header reader", Encoded(picture, false), BlobData::eBlobJPEG, 0, 0, true, {}},
        {"the kind icons leave alone", {1, 2, 3}, BlobData::eBlobEmpty, 0, 0, false, {}},
        {"unknown type", {1, 2, 3}, 7, 0, 0, false, {"pz::Icon::GetSize|false", "pz::Icon::Render|false"}},
        {"vector image too large for a size", Vector(1e30, 5, 0), BlobData::eBlobCVG, 0, 0, true, {}},
        {"corrupt PNG", {0x89, 'P', 'N', 'G'}, BlobData::eBlobPNG, 0, 0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Icon icon = IconOf(c.bytes, c.type);
        EXPECT_TRUE(icon.IsValid());
        // Created anew for each row, so reports from one case do not count in the next. It has to
        // exist before GetSize, the first call that may report.
        qortest::ScopedCaptureLog log;
        const Sizei size = icon.GetSize();
        EXPECT_EQ(size.width, c.w);
        EXPECT_EQ(size.height, c.h);
        Img dest;
        ASSERT_TRUE(dest.Create(16, 16, Img::clrDepthRGBA, Img::ctBGR, 1));
        EXPECT_EQ(icon.Render(dest, false), c.rendered);
        EXPECT_EQ(qortest::AssertionLines(log), c.reports);
    }
}

TEST_F(IconTest, MissingBytesAndEmptyTargets)
{
    // The source exists but has no blob, which makes the icon as invalid as one without a source.
    const Icon none(Source(1, 1, {}));
    EXPECT_FALSE(none.IsValid());
    EXPECT_FALSE(Icon().IsValid());
    Img dest, flat;
    ASSERT_TRUE(dest.Create(4, 4, Img::clrDepthRGB, Img::ctRGB, 1));
    ASSERT_TRUE(flat.Create(0, 10, Img::clrDepthRGB, Img::ctRGB, 1));
    qortest::ScopedCaptureLog log;
    EXPECT_EQ(none.GetSize().width, 0);
    EXPECT_FALSE(none.Render(dest, false));
    // A target of width 0 gives false without a report. The two entries expected below both come
    // from the icon without bytes.
    EXPECT_FALSE(IconOf(Vector(4, 4), BlobData::eBlobCVG).Render(flat, false));
    EXPECT_EQ(qortest::AssertionLines(log), (std::vector<std::string>{"pz::Icon::GetSize|false", "pz::Icon::Render|false"}));

    // A depth icons do not draw into is reported, and the call goes on.
    Img palette;
    ASSERT_TRUE(palette.Create(4, 4, Img::clrDepth256, Img::ctRGB, 1));
    // Removes the two earlier reports, which would otherwise be part of the next list.
    log.Clear();
    // This blob type draws nothing and reports nothing itself, so the list holds only the
    // complaint about the depth.
    EXPECT_FALSE(IconOf({1}, BlobData::eBlobEmpty).Render(palette, false));
    EXPECT_EQ(qortest::AssertionLines(log),
              std::vector<std::string>{"pz::Icon::Render|dest.GetColorDepth() == Offscreen::clrDepth64k || "
                                       "dest.GetColorDepth() == Offscreen::clrDepthRGB || dest.GetColorDepth() == "
                                       "Offscreen::clrDepthRGBA"});
}

TEST_F(IconTest, PicturesCopiedAtTheirSizeAndStretchedWithTheBellFilter)
{
    Img picture;
    Picture(picture, 32, 32);
    const Icon icon = IconOf(Encoded(picture, true), BlobData::eBlobPNG);

    Img same;
    ASSERT_TRUE(same.Create(32, 32, Img::clrDepthRGBA, Img::ctBGR, 1));
    ASSERT_TRUE(icon.Render(same, false));
    // Source and target have the same size and pixel format, so the bytes must match exactly; any
    // filtering would change them.
    EXPECT_EQ(Rows(same), Rows(picture));

    Img big, expected;
    ASSERT_TRUE(big.Create(48, 48, Img::clrDepthRGBA, Img::ctBGR, 1));
    ASSERT_TRUE(expected.Create(48, 48, Img::clrDepthRGBA, Img::ctBGR, 1));
    ASSERT_TRUE(icon.Render(big, false));
    // The expected picture is stretched directly from the original, not from the icon. As PNG is
    // lossless, both start from the same pixels and differ only if Render uses another filter or
    // area.
    ASSERT_TRUE(expected.StretchBlt(0, 0, 48, 48, picture, 0, 0, 32, 32, Img::interpBell));
    EXPECT_EQ(Rows(big), Rows(expected));
}

TEST_F(IconTest, VectorImagesFillTheTarget)
{
    for (bool byScale : {false, true}) {
        SCOPED_TRACE(byScale);
        Img dest;
        // 8 x 6 does not have the square shape of the 10 x 10 image, so keeping the proportions
        // would leave a strip unpainted.
        ASSERT_TRUE(dest.Create(8, 6, Img::clrDepthRGBA, Img::ctRGB, 1));
        ASSERT_TRUE(IconOf(Vector(10, 10), BlobData::eBlobCVG).Render(dest, byScale));
        ASSERT_EQ(dest.GetWidth(), 8);
        ASSERT_EQ(dest.GetHeight(), 6);
        // Goes through each pixel, four bytes at a time. The fill colour 0x0000FF arrives as 255,
        // 0, 0 in this channel order, with 255 as the fourth byte.
        for (const Bytes& row : Rows(dest))
            for (std::size_t i = 0; i < row.size(); i += 4)
                EXPECT_EQ(Bytes(row.begin() + long(i), row.begin() + long(i) + 4), (Bytes{255, 0, 0, 255})) << i;
    }
}

} // namespace

} // namespace Icon_test
} // namespace
