/*
 * Checks the engine's byte buffer: copying data in, resizing, running out of memory, Base64 text
 * and exchanging blocks with memory streams. Ownership is the main theme, so many checks compare
 * addresses as well as contents. SetData copies, AttachFrom takes a stream's own block over, and
 * AttachTo only lends the buffer's block to a stream.
 */
#include "support/FakeSdk.h"
#include "support/PlatformFixture.h"
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/DataBufferImpl.h>
#include <Platform/IO/MemStream.h>

#include <gtest/gtest.h>
#include <string>

namespace {
namespace DataBuffer_test {

namespace {

using qorImpl::CDataBuffer;
using qorImpl::CString;

// An empty buffer answers a null pointer, so it is turned into an empty string without touching
// that pointer.
std::string Bytes(const qor::IDataBuffer& b)
{
    return b.GetSize() ? std::string(static_cast<const char*>(b.GetBytes()), static_cast<size_t>(b.GetSize()))
                       : std::string();
}

std::u16string Units(const qor::IString& s)
{
    return std::u16string(s.GetData(), static_cast<size_t>(s.GetLength()));
}

class DataBufferTest : public qortest::PlatformTest {
};

TEST_F(DataBufferTest, SetDataCopiesOrEmpties)
{
    CDataBuffer b("xyz", 3);
    EXPECT_EQ(Bytes(b), "xyz");
    const char* p = "abcd";
    EXPECT_EQ(b.SetData(p, 4), 0);
    EXPECT_EQ(Bytes(b), "abcd");
    EXPECT_NE(b.GetBytes(), static_cast<const void*>(p));
    // The source is the block about to be replaced. Freeing it before copying would read released
    // memory.
    EXPECT_EQ(b.SetData(b.GetBytes(), 4), 0) << "its own bytes";
    EXPECT_EQ(Bytes(b), "abcd");
    EXPECT_EQ(b.SetData(p, 0), 0);
    EXPECT_EQ(b.GetSize(), 0);
    EXPECT_EQ(b.GetBytes(), nullptr);
    b.SetData(p, 2);
    // A null pointer empties the buffer whatever size comes with it, and that counts as success.
    EXPECT_EQ(b.SetData(nullptr, 5), 0);
    EXPECT_EQ(b.GetSize(), 0);
    EXPECT_EQ(static_cast<const CDataBuffer&>(b).GetBytes(), nullptr);
    EXPECT_EQ(CDataBuffer(nullptr, 3).GetSize(), 0);
}

TEST_F(DataBufferTest, ReserveKeepsTheLeadingBytes)
{
    CDataBuffer b("abcdef", 6);
    EXPECT_EQ(b.Reserve(3), 0);
    EXPECT_EQ(Bytes(b), "abc");
    EXPECT_EQ(b.Reserve(5), 0);
    // Reserve changes the size itself, not just the capacity. Only the three kept bytes are
    // compared after growing, because the content of the two new ones is not promised.
    EXPECT_EQ(b.GetSize(), 5);
    EXPECT_EQ(Bytes(b).substr(0, 3), "abc");
    EXPECT_EQ(b.Reserve(0), 0);
    EXPECT_EQ(b.GetBytes(), nullptr);
    EXPECT_EQ(b.Reserve(-1), -15);
}

TEST_F(DataBufferTest, NoMemoryEmptiesTheBuffer)
{
    CDataBuffer b("abc", 3);
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(64));
        std::string big(100, 'x');
        EXPECT_EQ(b.SetData(big.data(), 100), -14);
        EXPECT_EQ(b.GetSize(), 0);
        // Three bytes stay under the 64-byte limit, so the buffer can be filled again after a
        // failure. The failing Reserve then drops even these bytes.
        b.SetData("abc", 3);
        EXPECT_EQ(b.Reserve(200), -14);
        EXPECT_EQ(b.GetSize(), 0);
        EXPECT_EQ(b.GetBytes(), nullptr);
    }
}

// The lengths cover no padding, one and two padding signs. The bytes 00 FF FE add an embedded zero
// and produce both special signs, slash and plus.
TEST_F(DataBufferTest, Base64BothWays)
{
    struct Case {
        std::string bytes;
        const char16_t* text;
    } const cases[] = {
        {"abc", u"YWJj"},
        {"a", u"YQ=="},
        {"ab", u"YWI="},
        {"", u""},
        {std::string("\0\xff\xfe", 3), u"AP/+"},
    };
    for (const Case& c : cases) {
        CDataBuffer b(c.bytes.data(), c.bytes.size());
        CString text(u"old", -1);
        b.ToString(text);
        EXPECT_EQ(Units(text), c.text);
        // Starts with other content to show that decoding replaces it, even when the text is
        // empty.
        CDataBuffer back("junk", 4);
        back.FromString(text);
        EXPECT_EQ(Bytes(back), c.bytes);
    }
}

TEST_F(DataBufferTest, AttachFromTakesTheBlockWithoutCopying)
{
    pz::BinMem mem;
    mem.Write("hello", 5);
    // Noted before the transfer, since the stream no longer knows the block afterwards.
    const unsigned char* block = mem.GetBuffer();
    CDataBuffer b("old", 3);
    b.AttachFrom(mem);
    EXPECT_EQ(Bytes(b), "hello");
    EXPECT_EQ(b.GetBytes(), static_cast<const void*>(block));
    EXPECT_EQ(mem.GetSize(), 0);
    EXPECT_EQ(mem.GetBuffer(), nullptr);
    EXPECT_TRUE(mem.Write("x", 1)) << "mem works on as a stream of its own";

    // A stream over a caller's block: its owner keeps it, the buffer copies.
    char own[4] = {'w', 'x', 'y', 'z'};
    pz::BinMem over(own, 4, false);
    b.AttachFrom(over);
    EXPECT_EQ(Bytes(b), "wxyz");
    EXPECT_NE(b.GetBytes(), static_cast<const void*>(own));
    // The stream lets go of the caller's block in this case too, although the bytes were copied.
    EXPECT_EQ(over.GetBuffer(), nullptr);
}

TEST_F(DataBufferTest, AttachToReadsInPlace)
{
    CDataBuffer b("abcd", 4);
    pz::BinMem mem;
    b.AttachTo(mem);
    EXPECT_EQ(mem.GetSize(), 4);
    EXPECT_EQ(mem.GetBuffer(), b.GetBytes());
    char read[4] = {};
    EXPECT_EQ(mem.Read(read, 4), 4u);
    EXPECT_EQ(std::string(read, 4), "abcd");
    // The stream is closed while the buffer still lives. It reads the buffer's block directly, so
    // the buffer must outlast it and keep its block unchanged meanwhile.
    mem.Close();
    EXPECT_EQ(Bytes(b), "abcd") << "the stream never owned the block";
}

TEST_F(DataBufferTest, ProduceFromGivesAHandleOnTheBlock)
{
    qortest::ScopedFakeSdk sdk;
    pz::BinMem mem;
    mem.Write("bytes", 5);
    const unsigned char* block = mem.GetBuffer();
    {
        qor::DataBuffer handle = CDataBuffer::ProduceFrom(mem);
        ASSERT_NE(handle.getConst(), nullptr);
        EXPECT_EQ(Bytes(*handle), "bytes");
        // The same address as in the stream shows that the bytes were handed to the handle without
        // a copy.
        EXPECT_EQ(handle->GetBytes(), static_cast<const void*>(block));
        EXPECT_EQ(mem.GetSize(), 0);
        // Copying a handle shares the buffer. Write access through get() separates the two, so
        // "new" reaches only the copy and the first handle keeps "bytes".
        qor::DataBuffer copy = handle;
        EXPECT_EQ(copy.get()->SetData("new", 3), 0) << "a write copies the shared buffer first";
        EXPECT_EQ(Bytes(*handle), "bytes");
        EXPECT_EQ(Bytes(*copy), "new");
    }
}

} // namespace

} // namespace DataBuffer_test
} // namespace
