#include <TileBuilder/Tile/VectorTile.h>

#include <Platform/IO/MemStream.h>

#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {
namespace VectorTile_test {

class VectorTileTest : public qortest::PlatformTest {};

TEST_F(VectorTileTest, SectionsByVersion)
{
    // A 10-byte info section and a 3-byte feature section.
    const std::string sectioned("\x0A\0\0\0\0\0\0\0"
                                "0123456789"
                                "\x03\0\0\0\0\0\0\0"
                                "\x03\x08\x04",
                                29);
    // An info size beyond the tile.
    const std::string beyond("\xFF\0\0\0\0\0\0\0xy", 10);
    const struct {
        const char* name;
        const std::string& bytes;
        float version;
        uint64 infoSize, featuresOffset, featuresSize;
        long left; // where the stream is left
    } cases[] = {
        {"1.1: all features", sectioned, 1.1f, 0, 0, 29, 0},
        {"2.0", sectioned, 2.0f, 10, 26, 3, 26},
        {"2.0, info past the end", beyond, 2.0f, 255, 10, 0, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pz::BinMem tile(const_cast<char*>(c.bytes.data()), static_cast<unsigned long>(c.bytes.size()), false);
        tile.Seek(5, pz::Stream::eSeekStart);
        uint64 infoOffset = 9, infoSize = 9, featuresOffset = 9, featuresSize = 9;
        EXPECT_TRUE(tb::GetTileSections(tile, c.version, infoOffset, infoSize, featuresOffset, featuresSize));
        EXPECT_EQ(infoOffset, 0u);
        EXPECT_EQ(infoSize, c.infoSize);
        EXPECT_EQ(featuresOffset, c.featuresOffset);
        EXPECT_EQ(featuresSize, c.featuresSize);
        EXPECT_EQ(tile.Tell(), c.left);
    }
}

// Records follow one another; a cut one keeps what came before it.
TEST_F(VectorTileTest, RecordsAccumulateAndACutOneNeedsMore)
{
    const std::string records("\x03\x08\x01\x04"
                              "\x03\x08\x02\x10\x04\x04"
                              "\x03\x08",
                              12);
    tb::TGeoTileDec features;
    std::unique_ptr<pz::StructDecoder> decoder(pz::StructDecoder::create(features));
    pz::BinMem in(const_cast<char*>(records.data()), static_cast<unsigned long>(records.size()), false);
    EXPECT_EQ(decoder->decode_all(in), pz::eNeedMore);
    ASSERT_GE(features.size(), 2u);
    EXPECT_EQ(features[0].m_id, 1u);
    EXPECT_EQ(features[1].m_id, 2u);
    EXPECT_EQ(features[1].m_geomType, 2) << "zig-zag 4 is a line";
    features.Cleanup();
    EXPECT_TRUE(features.empty());
}

} // namespace VectorTile_test
} // namespace
