// Style-embedded icons: the kind byte gives the blob type, the rest of the stream the image bytes;
// an unknown kind is logged and asserted, and keeps its bytes without a type.
#include <Sphere/Labels/CustomIconData.h>

#include <Platform/IO/MemStream.h>
#include <support/AssertionLines.h>
#include <support/CaptureLog.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {
namespace CustomIconData_test {

using CustomIconDataTest = qortest::PlatformTest;

pz::shared_ptr<pz::Stream> StreamOf(const std::vector<uint8>& bytes)
{
    pz::shared_ptr<pz::BinMem> stream = pz::make_shared<pz::BinMem>();
    // An empty vector skips the write and leaves a stream of length zero, which the unknown-kind
    // test uses as a stream without even a kind byte.
    if (!bytes.empty())
        stream->Write(bytes.data(), (unsigned long)bytes.size());
    return stream; // left at its end: the reader seeks to the start itself
}

TEST_F(CustomIconDataTest, KindByteGivesTheBlobType)
{
    // The first byte of each input is the kind and must not reach the blob: five bytes starting
    // with 2 give a four-byte blob. The last case has a kind and nothing after it, which still
    // sets the type but leaves the blob empty.
    struct Case {
        std::vector<uint8> bytes;
        int32 type;
        std::vector<uint8> data;
    } cases[] = {
        {{2, 0x89, 'P', 'N', 'G'}, 33244, {0x89, 'P', 'N', 'G'}},
        {{5, 7, 8}, 16684, {7, 8}},
        {{1, 0xFF, 0xD8}, 25540, {0xFF, 0xD8}},
        {{2}, 33244, {}},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so that an assertion raised by one cannot be counted
        // against the next.
        qortest::ScopedCaptureLog log;
        CustomIconData icon(StreamOf(c.bytes), 0x1234u);
        EXPECT_EQ(30, icon.DoGetIconBlobDataSourceType());
        EXPECT_EQ(0x1234u, icon.DoGetIconBlobDataUid());
        const pz::shared_ptr<pz::BlobData> blob = icon.DoIconGetBlobData();
        ASSERT_TRUE(blob);
        EXPECT_EQ(icon.m_blob.get(), blob.get()) << "a new reference to the same blob";
        EXPECT_EQ(c.type, blob->GetType()) << int(c.bytes[0]);
        ASSERT_EQ(c.data.size(), blob->GetSize());
        // An empty vector's data() may be null, and memcmp needs valid pointers even for length
        // zero.
        if (!c.data.empty()) {
            EXPECT_EQ(0, std::memcmp(c.data.data(), blob->GetData(), c.data.size()));
        }
        EXPECT_TRUE(qortest::AssertionLines(log).empty());
    }
}

TEST_F(CustomIconDataTest, UnknownKindIsLoggedAndLeavesTheTypeUnset)
{
    // Two ways to have no known kind: the byte 7, followed by two bytes that stay in the blob, and
    // a stream with nothing to read.
    for (const std::vector<uint8>& bytes : {std::vector<uint8>{7, 1, 2}, std::vector<uint8>{}}) {
        qortest::ScopedCaptureLog log;
        CustomIconData icon(StreamOf(bytes), 9u);
        EXPECT_EQ(pz::BlobData::eBlobNone, icon.m_blob->GetType());
        EXPECT_EQ(bytes.empty() ? 0u : 2u, icon.m_blob->GetSize()) << "the bytes after the kind are kept";
        const std::vector<qortest::LogLine> lines = log.Matching("Invalid icon type.");
        ASSERT_EQ(1u, lines.size());
        EXPECT_NE(std::string::npos, lines[0].text.find("<Sphere><CustomIconData::CustomIconData> Invalid icon type."))
            << lines[0].text;
        const std::vector<std::string> asserts = qortest::AssertionLines(log);
        ASSERT_EQ(1u, asserts.size());
        // The asserted expression is what follows the first '|' of the line.
        EXPECT_EQ("false", asserts[0].substr(asserts[0].find('|') + 1));
    }
}

} // namespace CustomIconData_test
} // namespace
