// The byte source of an overlay icon: its kind and uid, and a new vector-graphics blob of the
// whole stream per call, none without a stream or for an empty one.
#include <DataProvider/OverlayIconBlobDataSource.h>
#include <Platform/IO/MemStream.h>

#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {
namespace OverlayIconBlobDataSource_test {

using OverlayIconBlobDataSourceTest = qortest::PlatformTest;

pz::shared_ptr<pz::Stream> Bytes(const std::string& bytes)
{
    pz::BinMem source(const_cast<char*>(bytes.data()), (unsigned long)bytes.size(), false);
    return pz::shared_ptr<pz::Stream>(pz::make_shared<pz::BinMem>(source));
}

std::string Content(const pz::BlobData& blob)
{
    return std::string(reinterpret_cast<const char*>(blob.GetData()), blob.GetSize());
}

TEST_F(OverlayIconBlobDataSourceTest, KindTenAndTheIconUid)
{
    const COverlayIconBlobDataSource source(0xCAFE1234u, 0, Bytes("CVG"));
    EXPECT_EQ(source.DoGetIconBlobDataSourceType(), 10);
    EXPECT_EQ(source.DoGetIconBlobDataUid(), 0xCAFE1234u);
    EXPECT_EQ(source.GetUuid(), uint64(10) << 56 | 0xCAFE1234u);
}

// Each call reads the whole stream again into a blob of its own, whatever the position the
// last call left.
TEST_F(OverlayIconBlobDataSourceTest, EveryCallMakesANewVectorGraphicsBlobOfTheWholeStream)
{
    const std::string bytes("\x01\x02icon bytes\x00\xFF", 14);
    const COverlayIconBlobDataSource source(7, 0, Bytes(bytes));
    const pz::shared_ptr<pz::BlobData> one = source.GetData();
    const pz::shared_ptr<pz::BlobData> two = source.GetData();
    ASSERT_TRUE(one);
    ASSERT_TRUE(two);
    EXPECT_NE(one.get(), two.get());
    EXPECT_EQ(Content(*one), bytes);
    EXPECT_EQ(Content(*two), bytes);
    EXPECT_EQ(one->GetType(), pz::BlobData::eBlobCVG);
    EXPECT_EQ(two->GetType(), 16684);
}

TEST_F(OverlayIconBlobDataSourceTest, NoBlobWithoutBytes)
{
    const struct {
        const char* what;
        pz::shared_ptr<pz::Stream> stream;
        uint32 offset;
    } cases[] = {
        {"no stream", pz::shared_ptr<pz::Stream>(), 0},
        {"an empty stream", Bytes(""), 0},
    };
    for (const auto& c : cases) {
        const COverlayIconBlobDataSource source(1, c.offset, c.stream);
        EXPECT_FALSE(source.GetData()) << c.what;
    }
}

} // namespace OverlayIconBlobDataSource_test
} // namespace
