/*
 * Exercises a typed byte container that is filled by copying from memory, by reading from a stream
 * or by taking over a heap block. The stream cases depend on the current position, so a stream is
 * rewound after writing and then read on from where the last read stopped. Misuse is checked
 * through a log capture that must exist before the faulty call. Ownership is checked by comparing
 * the heap total before and after a blob's lifetime.
 */
#include <Platform/IO/MemStream.h>
#include <Platform/Utils/BlobData.h>
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"

#include <cstring>

namespace {
namespace BlobData_test {

namespace {

using pz::BlobData;

class BlobDataTest : public qortest::PlatformTest {
protected:
    // The block includes the terminator, so callers pass the text length plus one as size: 6 for
    // "first", 7 for "second". It comes from Mem() because the blob that takes it over releases
    // it, and the heap total is read there too.
    void* HeapCopy(const char* text)
    {
        void* p = Mem()->Malloc(std::strlen(text) + 1);
        std::strcpy(static_cast<char*>(p), text);
        return p;
    }
};

TEST_F(BlobDataTest, TagsHaveTheirValues)
{
    EXPECT_EQ(BlobData::eBlobNone, 0);
    EXPECT_EQ(BlobData::eBlobCVG, 16684);
    EXPECT_EQ(BlobData::eBlobJPEG, 25540);
    EXPECT_EQ(BlobData::eBlobPNG, 33244);
    EXPECT_EQ(BlobData::eBlobEmpty, 1659986894);
    static_assert(sizeof(BlobData::TBlobType) == 4, "32-bit tag");

    BlobData blob;
    EXPECT_EQ(blob.GetType(), BlobData::eBlobNone);
    EXPECT_EQ(blob.GetSize(), 0u);
    EXPECT_EQ(blob.GetData(), nullptr);
    blob.SetType(BlobData::eBlobPNG);
    EXPECT_EQ(blob.GetType(), 33244);
}

TEST_F(BlobDataTest, CopiesFromMemoryAndStreams)
{
    // The hex escape ends at P, which is no hex digit, so the literal is one byte 0x89 plus nine
    // characters, 10 in total.
    BlobData blob("\x89PNG-bytes", 10, BlobData::eBlobPNG, false);
    EXPECT_EQ(blob.GetType(), BlobData::eBlobPNG);
    ASSERT_EQ(blob.GetSize(), 10u);
    EXPECT_EQ(std::memcmp(blob.GetData(), "\x89PNG-bytes", 10), 0);

    pz::BinMem stream;
    stream.Write("0123456789", 10);
    stream.SeekStart();
    BlobData fromStream;
    ASSERT_TRUE(fromStream.SetData(stream, 6));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(fromStream.GetData()), 6), "012345");
    EXPECT_EQ(stream.Tell(), 6);

    // Fewer bytes than asked: false, the size stays.
    BlobData shortBlob;
    // The stream stands at 6 of 10, so only four bytes are left for a request of 100; they are
    // still stored at the front.
    EXPECT_FALSE(shortBlob.SetData(stream, 100));
    EXPECT_EQ(shortBlob.GetSize(), 100u);
    EXPECT_EQ(std::memcmp(shortBlob.GetData(), "6789", 4), 0);
}

TEST_F(BlobDataTest, AssertionsReportAndGoOn)
{
    qortest::ScopedCaptureLog log;
    BlobData blob;
    ASSERT_TRUE(blob.SetData("abc", 3));
    pz::BinMem stream;
    stream.Write("xyz", 3);
    stream.SeekStart();
    EXPECT_TRUE(blob.SetData(stream, 3)) << "bytes already there: reported, then replaced";
    EXPECT_EQ(std::memcmp(blob.GetData(), "xyz", 3), 0);
    EXPECT_TRUE(!log.Matching("m_Data.empty()").empty());
    EXPECT_TRUE(!log.Matching("BlobData:52").empty());

    BlobData none;
    // A null pointer with size 0 is reported but counts as success and leaves the blob empty.
    EXPECT_TRUE(none.SetData(nullptr, 0));
    EXPECT_EQ(none.GetSize(), 0u);
    EXPECT_TRUE(!log.Matching("data && size != 0").empty());
    EXPECT_TRUE(!log.Matching("size != 0").empty());
}

TEST_F(BlobDataTest, AttachTakesOwnership)
{
    // Taken before the first HeapCopy, and compared only after the inner scope has destroyed the
    // blob, so the last attached block is counted as well.
    const long before = Mem()->GetCurrentAllocSize();
    {
        BlobData blob(HeapCopy("first"), 6, BlobData::eBlobJPEG, true);
        EXPECT_STREQ(reinterpret_cast<const char*>(blob.GetData()), "first");
        void* second = HeapCopy("second");
        blob.Attach(second, 7);
        EXPECT_EQ(blob.GetData(), second) << "taken as it is";
        EXPECT_EQ(blob.GetSize(), 7u);
        // Releases "second" and ignores the 5, since a size without bytes would let a reader run
        // past a null pointer.
        blob.Attach(nullptr, 5);
        EXPECT_EQ(blob.GetSize(), 0u) << "no bytes, no size";
        blob.Attach(HeapCopy("third"), 6);
    }
    EXPECT_EQ(Mem()->GetCurrentAllocSize(), before) << "every attached block was released";

    BlobData failing;
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
        EXPECT_FALSE(failing.SetData("abcdef", 6));
    }
    EXPECT_EQ(failing.GetSize(), 0u);
    EXPECT_EQ(failing.GetData(), nullptr);
}

} // namespace

} // namespace BlobData_test
} // namespace
