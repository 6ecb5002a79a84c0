#include <Platform/Compression/Zip.h>
#include <gtest/gtest.h>

namespace {

TEST(ZipLevels, MapToZlibLevels)
{
    const int expect[] = {1, 1, 2, 5, 9, -1, -1};
    for (int level = 0; level < 7; ++level)
        EXPECT_EQ(pz::Zip::ZLibCompressLevel(static_cast<pz::Zip::PCompressLevels>(level)), expect[level]) << level;
    EXPECT_EQ(pz::Zip::ZLibCompressLevel(static_cast<pz::Zip::PCompressLevels>(-1)), -1);
}

} // namespace
