/*
 * Feeds a tile feature decoder three back-to-back records, the last one cut off, from a memory
 * stream, and checks that the two whole ones stay readable in the list and that Cleanup empties
 * it.
 */
#include <TileBuilder/Tile/VectorTile.h>

#include <Platform/IO/MemStream.h>

#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {
namespace VectorTile_test {

class VectorTileTest : public qortest::PlatformTest {};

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
    // Two is a lower bound: the test leaves open whether the cut record adds an entry, and stops
    // here rather than index past the end.
    ASSERT_GE(features.size(), 2u);
    EXPECT_EQ(features[0].m_id, 1u);
    EXPECT_EQ(features[1].m_id, 2u);
    EXPECT_EQ(features[1].m_geomType, 2) << "zig-zag 4 is a line";
    features.Cleanup();
    EXPECT_TRUE(features.empty());
}

} // namespace VectorTile_test
} // namespace
