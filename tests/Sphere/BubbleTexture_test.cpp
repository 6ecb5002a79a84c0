// Bubble texture images: the pieces of each orientation, the fill colour under and over the
// artwork, and the untinted image left by a piece that cannot be drawn.
#include <Sphere/Labels/BubbleTexture.h>
#include <support/IconDbSamples.h>
#include <support/PlatformFixture.h>
#include <Icon/IconService.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

namespace {
namespace BubbleTexture_test {

namespace fs = std::filesystem;

// Fixture for piece layout and drawing. No icon service exists until a test calls OpenArtwork(),
// and the test of a failing piece depends on that absence.
class BubbleTextureTest : public qortest::PlatformTest {
protected:
    void TearDown() override
    {
        // The service goes first: it has the database in m_Dir open and must not outlive the
        // platform.
        m_pService.reset();
        if (!m_Dir.empty())
            fs::remove_all(m_Dir);
        qortest::PlatformTest::TearDown();
    }
    // A service over the stand-in artwork (opaque squares): every piece draws.
    void OpenArtwork()
    {
        // The process id keeps test processes running at the same time out of each other's
        // directory.
        m_Dir = fs::temp_directory_path() / ("qor-bubbletexture-" + std::to_string(::getpid()));
        fs::create_directories(m_Dir);
        std::vector<icondbwriter::IconRecord> icons;
        // These seven ids are the ones the orientation table below draws on; a missing one would
        // make some orientation fail.
        for (int32_t k = 44001; k <= 44007; ++k)
            icons.push_back(qortest::CvgRecord(k));
        std::string error;
        const fs::path path = m_Dir / "ro.db";
        ASSERT_TRUE(icondbwriter::WriteIconDb(path.string(), icons, error)) << error;
        m_pService = std::make_unique<icon::Service>();
        ASSERT_EQ(m_pService->Open(path.u16string().c_str(), false, true), 0);
    }
    // Address of a pixel's four bytes, the colour's low byte first and alpha last. Rows are a
    // stride apart, which need not equal four times the width. Call it with the image locked and
    // x, y inside it.
    static const uint8* Pixel(const pz::Offscreen& image, int x, int y)
    {
        return image.GetImage() + std::size_t(y) * std::size_t(image.GetStride()) + 4 * std::size_t(x);
    }

    fs::path m_Dir;
    std::unique_ptr<icon::Service> m_pService;
};

TEST_F(BubbleTextureTest, PiecesOfEachOrientationSpanTheBubble)
{
    const TBubbleGeometry g = bubblegeometry::Compute(106, 46); // W 121, H 61, H1 49, F 12
    struct Case {
        int orientation;
        TBubblePiece pieces[3];
    };
    // Pieces run from left to right and fill the width: 24 + 85 + 12 = 121. The 24 wide piece
    // holds the pin and has the full height of 61; the others are 49 high. They start at row 12
    // when the pin points up (2 and 4), and at row 0 when it points down (1 and 3).
    const Case cases[] = {
        {2, {{44003, 0, 12, 12, 49}, {44004, 12, 12, 85, 49}, {44007, 97, 0, 24, 61}}},
        {3, {{44003, 0, 0, 12, 49}, {44004, 12, 0, 85, 49}, {44002, 97, 0, 24, 61}}},
        {4, {{44006, 0, 0, 24, 61}, {44004, 24, 12, 85, 49}, {44005, 109, 12, 12, 49}}},
        {1, {{44001, 0, 0, 24, 61}, {44004, 24, 0, 85, 49}, {44005, 109, 0, 12, 49}}},
    };
    for (const Case& c : cases) {
        TBubblePiece pieces[3];
        bubbletexture::Pieces(c.orientation, g, pieces);
        for (int i = 0; i < 3; ++i) {
            const TBubblePiece &a = pieces[i], &e = c.pieces[i];
            EXPECT_EQ(a.m_uid, e.m_uid) << c.orientation << " piece " << i;
            EXPECT_EQ(a.m_x, e.m_x) << c.orientation << " piece " << i;
            EXPECT_EQ(a.m_y, e.m_y) << c.orientation << " piece " << i;
            EXPECT_EQ(a.m_width, e.m_width) << c.orientation << " piece " << i;
            EXPECT_EQ(a.m_height, e.m_height) << c.orientation << " piece " << i;
        }
    }
}

TEST_F(BubbleTextureTest, ArtworkIsTintedWithTheFillColourAndTheRestIsClear)
{
    OpenArtwork();
    const TBubbleGeometry g = bubblegeometry::Compute(106, 46);
    // The two colours differ in red, green and blue, so a fixed tint cannot pass both rounds.
    for (uint32 fill : {0xFF2040E0u, 0xFF10C030u}) {
        pz::Offscreen image;
        ASSERT_TRUE(bubbletexture::Draw(1, g, fill, image));
        ASSERT_EQ(image.GetWidth(), 128);
        ASSERT_EQ(image.GetHeight(), 64);
        pz::Offscreen::PLock lock(image);
        const uint8* body = Pixel(image, 60, 24); // inside the middle piece
        // For 0xFF2040E0 the three bytes are E0, 40 and 20.
        EXPECT_EQ(body[0], uint8(fill));
        EXPECT_EQ(body[1], uint8(fill >> 8));
        EXPECT_EQ(body[2], uint8(fill >> 16));
        EXPECT_NE(body[3], 0);
        // The bubble ends at column 120 and row 60, the texture at 127 and 63. The padding keeps
        // the fill's colour but not its alpha of FF.
        const uint8* outside = Pixel(image, 125, 62); // beyond the bubble, inside the texture
        EXPECT_EQ(outside[0], uint8(fill));
        EXPECT_EQ(outside[1], uint8(fill >> 8));
        EXPECT_EQ(outside[2], uint8(fill >> 16));
        EXPECT_EQ(outside[3], 0);
        // Column 115 belongs to the right end, columns 109 to 120, which stops at row 48. Rows 49
        // to 60 are covered by the pin's piece alone, in columns 0 to 23.
        const uint8* underPin = Pixel(image, 115, 55); // orientation 1 has no piece below its right end
        EXPECT_EQ(underPin[3], 0);
    }
}

TEST_F(BubbleTextureTest, AFailedPieceLeavesTheImageUntinted)
{
    // No icon service: the first piece fails, the image stays the clear fill colour.
    const TBubbleGeometry g = bubblegeometry::Compute(106, 46);
    pz::Offscreen image;
    // Draw reports the failure but still leaves an image of full size, which can be locked and
    // read.
    EXPECT_FALSE(bubbletexture::Draw(3, g, 0xFF112233u, image));
    ASSERT_EQ(image.GetWidth(), 128);
    pz::Offscreen::PLock lock(image);
    // Steps of 9 and 7 sample 8 rows by 19 columns and reach row 63 and column 126, so the padding
    // is checked as well.
    for (int y = 0; y < 64; y += 9)
        for (int x = 0; x < 128; x += 7) {
            const uint8* p = Pixel(image, x, y);
            EXPECT_EQ(p[0], 0x33);
            EXPECT_EQ(p[2], 0x11);
            EXPECT_EQ(p[3], 0);
        }
}

} // namespace BubbleTexture_test
} // namespace
