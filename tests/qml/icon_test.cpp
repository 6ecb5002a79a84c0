// The icon values over the engine's icons: provider URLs, the bitmap the engine draws into, what
// Icon and DynamicIcon draw (and refuse to draw), the colour record handed to a turn image and the
// result it leaves behind.
#include <bitmapimage.h>
#include <dynamicicon.h>
#include <icon.h>
#include <iconimageprovider.h>

#include "support/QmlIconSamples.h"

#include <API/Error.h>

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <functional>

namespace {
namespace icon_test {

using Qorvane::BitmapImage;
using Qorvane::DynamicIcon;
using Qorvane::Icon;

// Every pixel fully transparent (all four bytes 0).
bool AllTransparent(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != 0)
                return false;
    return true;
}

QColor Rgb(uint32_t rgb) { return QColor::fromRgb(QRgb(0xFF000000u | rgb)); }

TEST(BundledIconDatabase, HoldsTheGenericIconsAsPngImages)
{
    std::string error;
    const std::vector<icondbwriter::IconRecord> generic = qortest::GenericIconRecords(error);
    ASSERT_EQ(generic.size(), 9u) << error;
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(generic[size_t(i)].key, 54000 + i);
        EXPECT_EQ(generic[size_t(i)].kind, 0x12) << "a PNG image " << generic[size_t(i)].key;
        EXPECT_EQ(generic[size_t(i)].width, 32);
        EXPECT_EQ(generic[size_t(i)].bytes.compare(1, 3, "PNG"), 0);
    }
}

TEST(IconUrl, NoIconIsEmptyAndAnIdNamesTheProvider)
{
    EXPECT_TRUE(Qorvane::iconUrl(4294967295u).isEmpty());
    const QUrl url = Qorvane::iconUrl(12);
    EXPECT_EQ(url.scheme(), "image");
    // QUrl keeps hosts in lower case; Qt finds providers by the lowered id.
    EXPECT_EQ(url.host(), "xq_icon");
    EXPECT_EQ(url.host().compare("XQ_ICON", Qt::CaseInsensitive), 0);
    EXPECT_EQ(url.path(), "/12");
    EXPECT_EQ(Qorvane::iconUrl(4294967294u).path(), "/4294967294");
}

TEST(BitmapImage, HandsTheEngineItsOwnPixels)
{
    // An odd width: rows of RGBA8888 stay 4-byte aligned whatever the width.
    BitmapImage bitmap(QSize(5, 3), QImage::Format_RGBA8888);
    qor::IBitmap& engineSide = bitmap;
    EXPECT_EQ(int(engineSide.encoding()), 3);
    EXPECT_EQ(engineSide.viewport(), (qor::RectType<int>{0, 0, 5, 3}));
    EXPECT_EQ(engineSide.getSystemContext(), nullptr);
    EXPECT_EQ(engineSide.size(), (qor::SizeType<int>{5, 3}));
    EXPECT_EQ(engineSide.alignment(), 4);
    void* first = engineSide.begin();
    engineSide.end();
    EXPECT_EQ(first, static_cast<void*>(bitmap.bits()));
    // What the engine writes there is the image's pixel.
    static_cast<uint8_t*>(first)[0] = 0x11;
    static_cast<uint8_t*>(first)[3] = 0xFF;
    EXPECT_EQ(qRed(bitmap.image().pixel(0, 0)), 0x11);
}

// A size QImage cannot hold gives a null image of 0 x 0 with no pixels, which the engine refuses.
TEST(BitmapImage, UnallocatablePixelsGiveAnEmptyBitmap)
{
    BitmapImage bitmap(QSize(100000, 100000), QImage::Format_RGBA8888);
    EXPECT_TRUE(bitmap.isNull());
    EXPECT_EQ(bitmap.size(), (qor::SizeType<int>{0, 0}));
    EXPECT_EQ(bitmap.viewport(), (qor::RectType<int>{0, 0, 0, 0}));
    EXPECT_EQ(bitmap.begin(), nullptr);
}

TEST(Icon, InvalidIconHasNoUrlAndATransparentImage)
{
    const Icon none;
    EXPECT_FALSE(none.isValid());
    EXPECT_TRUE(none.url().isEmpty());
    const QImage image = none.image(QSize(10, 6));
    EXPECT_EQ(image.size(), QSize(10, 6));
    EXPECT_EQ(image.format(), QImage::Format_RGBA8888);
    EXPECT_TRUE(AllTransparent(image));
}

TEST(Icon, ValidIconCarriesItsIdAndIsDrawnByTheEngine)
{
    const Icon square(qor::Image{int(qortest::kSquareIconId)});
    ASSERT_TRUE(square.isValid());
    EXPECT_EQ(square.url(), Qorvane::iconUrl(qortest::kSquareIconId));
    EXPECT_EQ(square.url().path(), "/7");
    const QImage image = square.image(QSize(20, 12));
    ASSERT_EQ(image.size(), QSize(20, 12));
    EXPECT_EQ(image.format(), QImage::Format_RGBA8888);
    // The square is scaled to the bitmap and covers it.
    for (const QPoint at : {QPoint(10, 6), QPoint(1, 1), QPoint(18, 10)})
        EXPECT_TRUE(qortest::ColourNear(image.pixelColor(at), qortest::SquareColour())) << at.x() << "," << at.y();
}

// A size that cannot be drawn: 0 x 0, and pixels QImage cannot allocate. Null, valid icon or not.
TEST(Icon, SizesWithoutPixelsGiveNullImages)
{
    const Icon icons[] = {Icon(), Icon(qor::Image(int(qortest::kSquareIconId)))};
    for (const Icon& icon : icons) {
        for (const QSize size : {QSize(0, 0), QSize(100000, 100000)}) {
            const QImage image = icon.image(size);
            EXPECT_TRUE(image.isNull()) << icon.isValid() << " " << size.width();
            EXPECT_EQ(image.size(), QSize(0, 0));
        }
    }
}

TEST(Icon, RedBallHasItsColourAtTheCentreAndTransparentCorners)
{
    const Icon ball(qor::Image{int(Icon::GenericId::RedBall)});
    const QImage image = ball.image(QSize(64, 64));
    ASSERT_EQ(image.size(), QSize(64, 64));
    EXPECT_TRUE(qortest::ColourNear(image.pixelColor(32, 32), Rgb(qortest::kRedBallColour)));
    for (const QPoint corner : {QPoint(0, 0), QPoint(63, 0), QPoint(0, 63), QPoint(63, 63)})
        EXPECT_EQ(image.pixelColor(corner).alpha(), 0) << corner.x() << "," << corner.y();
}

TEST(Icon, EqualityIsByTheEngineIconsId)
{
    const Icon a(qor::Image{int(qortest::kSquareIconId)}), b(qor::Image{int(qortest::kSquareIconId)});
    const Icon ball(qor::Image{int(Icon::GenericId::RedBall)});
    ASSERT_NE(a.image().getConst(), b.image().getConst()) << "two engine objects of one id";
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == ball);
    EXPECT_TRUE(Icon() == Icon());
    EXPECT_FALSE(Icon() == a);
}

// A turn image stand-in that keeps what the colour form of Render was handed.
class RecordedTurnIcon : public qor::IIcon {
public:
    int getPointerManagement() const override { return 1; }
    int GetType() const override { return 1; }
    int GetUid() const override { return 77; }
    int Assign(const qor::IIcon&) override { return 0; }
    int Render(qor::IBitmap&) const override { return -4; }
    int Render(qor::IBitmap& bitmap, const void* data) const override
    {
        std::memcpy(record.data(), data, 16);
        encoding = int(bitmap.encoding());
        return answer;
    }
    qor::SizeType<int> GetSize() const override { return {0, 0}; }
    std::pair<float, float> GetAspectRatio() const override { return {1, 1}; }
    qor::IIcon* Clone() const override { return nullptr; }

    mutable std::array<uint8_t, 16> record{};
    mutable int encoding = -1;
    int answer = 0;
};

TEST(DynamicIcon, InvalidIconGivesNullImages)
{
    const DynamicIcon none;
    EXPECT_FALSE(none.isValid());
    EXPECT_TRUE(none.image(QSize(32, 32)).isNull());
    EXPECT_TRUE(none.image(QSize(32, 32), Qt::red, Qt::green, Qt::blue, Qt::white).isNull());
}

// The record: arrow inner, arrow outer, slot inner, slot outer, each red, green, blue, alpha; an
// invalid colour is 0, 0, 0, 0. The engine's answer is the last API result.
TEST(DynamicIcon, ColourRecordInOrderAndTheResultRecorded)
{
    struct Case {
        const char* name;
        QColor colours[4];
        std::array<uint8_t, 16> record;
        int answer;
    };
    const Case cases[] = {
        {"four colours",
         {QColor(1, 2, 3, 4), QColor(5, 6, 7, 8), QColor(9, 10, 11, 12), QColor(13, 14, 15, 16)},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
         0},
        {"an invalid slot inner, a refusal",
         {QColor(200, 100, 50), QColor(0, 0, 0, 0), QColor(), QColor(255, 255, 255, 128)},
         {200, 100, 50, 255, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 128},
         -15},
    };
    for (const Case& c : cases) {
        auto* engine = new RecordedTurnIcon();
        engine->answer = c.answer;
        const DynamicIcon icon{qor::AbstractGeometryImage(engine, qor::AdoptTag())};
        qor::TypedApiError<int>::apiError = 1;
        const QImage image = icon.image(QSize(8, 4), c.colours[0], c.colours[1], c.colours[2], c.colours[3]);
        EXPECT_EQ(engine->record, c.record) << c.name;
        EXPECT_EQ(engine->encoding, 3) << c.name;
        EXPECT_EQ(qor::TypedApiError<int>::apiError, c.answer) << c.name;
        EXPECT_EQ(image.size(), QSize(8, 4)) << c.name;
    }
}

TEST(DynamicIcon, WithoutColoursTheTurnImageStaysTransparent)
{
    const DynamicIcon turn(qortest::StraightTurnImage());
    ASSERT_TRUE(turn.isValid());
    const QImage image = turn.image(QSize(64, 64));
    EXPECT_EQ(image.size(), QSize(64, 64));
    EXPECT_EQ(image.format(), QImage::Format_RGBA8888);
    EXPECT_TRUE(AllTransparent(image));
}

TEST(DynamicIcon, TheEngineDrawsTheTurnInTheGivenColours)
{
    const DynamicIcon turn(qortest::StraightTurnImage());
    const QColor arrowInner(250, 240, 10), arrowOuter(200, 20, 30), slotInner(90, 90, 90), slotOuter(30, 30, 30);
    qor::TypedApiError<int>::apiError = 1;
    const QImage image = turn.image(QSize(64, 64), arrowInner, arrowOuter, slotInner, slotOuter);
    EXPECT_EQ(qor::TypedApiError<int>::apiError, 0);
    // The lone straight arrow: its white in the inner colour at the centre, its frame in the outer.
    EXPECT_EQ(image.pixelColor(32, 32), arrowInner);
    EXPECT_EQ(image.pixelColor(2, 32), arrowOuter);
    EXPECT_EQ(image.size(), QSize(64, 64));
    // Pixels QImage cannot allocate: an empty bitmap, which the engine refuses and draws nothing into.
    const QImage none = turn.image(QSize(100000, 100000), arrowInner, arrowOuter, slotInner, slotOuter);
    EXPECT_TRUE(none.isNull());
    EXPECT_EQ(qor::TypedApiError<int>::apiError, -15);
}

// Every draw holds the global lock: another thread cannot take it while the engine draws.
TEST(IconDraws, HoldTheGlobalLock)
{
    struct Case {
        const char* name;
        std::function<QImage(qor::IIcon*)> draw;
    };
    const Case cases[] = {
        {"Icon::image", [](qor::IIcon* engine) { return Icon(qor::Image(engine, qor::AdoptTag())).image(QSize(4, 4)); }},
        {"DynamicIcon::image without colours",
         [](qor::IIcon* engine) {
             return DynamicIcon(qor::AbstractGeometryImage(engine, qor::AdoptTag())).image(QSize(4, 4));
         }},
        {"DynamicIcon::image in colours",
         [](qor::IIcon* engine) {
             return DynamicIcon(qor::AbstractGeometryImage(engine, qor::AdoptTag()))
                 .image(QSize(4, 4), Qt::red, Qt::green, Qt::blue, Qt::white);
         }},
    };
    for (const Case& c : cases) {
        qortest::LockProbe probe;
        const QImage image = c.draw(new qortest::LockProbeIcon(probe));
        ASSERT_TRUE(probe.other.joinable()) << c.name << ": not drawn";
        probe.other.join();
        EXPECT_EQ(probe.freeDuringDraw, 0) << c.name << ": another thread took the lock during the draw";
        EXPECT_EQ(image.size(), QSize(4, 4)) << c.name;
    }
}

TEST(DynamicIcon, EqualityIsTheEngineImagesOwn)
{
    const DynamicIcon a(qortest::StraightTurnImage()), b(qortest::StraightTurnImage());
    EXPECT_TRUE(a == b) << "the same turn kind from two models";
    EXPECT_FALSE(a == DynamicIcon());
    EXPECT_TRUE(DynamicIcon() == DynamicIcon());
}

} // namespace icon_test
} // namespace
