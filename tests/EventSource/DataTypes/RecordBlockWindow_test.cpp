// Kind blocks around the size of the block encoder's window: a block that just fits, one that
// needs the widened memory, and the small blocks after them, written one after the other into
// one stream, each exactly its own bytes (nothing of an earlier, larger block comes along).
#include <EventSource/DataTypes/DeviceStatusRecords.h>
#include <support/PlatformFixture.h>
#include <support/SensorRecordBytes.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using esm::datatypes::UserData;

class RecordBlockWindowTest : public qortest::PlatformTest {};

// The kind block of a user-data record holding n bytes: 03 08 id 12 length bytes 04, the empty
// blob left out.
std::string ExpectedBlock(const std::string& bytes)
{
    if (bytes.empty())
        return qortest::BytesOfHex("03 08 05 04");
    std::string block = qortest::BytesOfHex("03 08 05 12");
    unsigned long n = bytes.size();
    while (n >= 0x80) {
        block += static_cast<char>((n & 0x7F) | 0x80);
        n >>= 7;
    }
    block += static_cast<char>(n);
    return block + bytes + '\x04';
}

TEST_F(RecordBlockWindowTest, BlocksAroundTheWindowSizeAreWrittenWhole)
{
    // A kind block takes 6 + n bytes for n < 128: n = 122 fills the encoder's 128-byte window
    // exactly, 123 and more do not fit it, and the small blocks after them use the window again.
    const std::vector<unsigned long> sizes = {122, 121, 123, 0, 300, 1, 200, 122, 5};
    pz::BinMem out;
    std::vector<std::string> expected;
    for (size_t i = 0; i < sizes.size(); ++i) {
        std::string bytes(sizes[i], '\0');
        for (size_t k = 0; k < bytes.size(); ++k)
            bytes[k] = static_cast<char>(0xA0 + i + k);
        UserData record(1000L + static_cast<long>(i), 5, bytes.data(), static_cast<long>(bytes.size()), false);
        expected.push_back(ExpectedBlock(bytes));
        EXPECT_EQ(qortest::KindBlockOf(record), expected.back()) << sizes[i];
        record.Serialize(out);
    }
    // The same records, in one stream: each base block, then its kind block, nothing between.
    const std::string all(reinterpret_cast<const char*>(out.GetBuffer()), static_cast<size_t>(out.GetSize()));
    size_t at = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_LE(at + 8, all.size());
        long baseCount = 0;
        for (int b = 7; b >= 0; --b)
            baseCount = (baseCount << 8) | static_cast<unsigned char>(all[at + b]);
        at += 8 + static_cast<size_t>(baseCount);
        EXPECT_EQ(all.substr(at, 8 + expected[i].size()), qortest::Block(expected[i])) << sizes[i];
        at += 8 + expected[i].size();
    }
    EXPECT_EQ(at, all.size());
}

} // namespace
