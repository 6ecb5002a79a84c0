/*
 * Decodes one info stream, copies the decoder, and lets two threads look up keys in the original
 * and the copy at the same time. Both threads run the same lambda over the same keys and offsets
 * and share one atomic count of failed or wrong lookups. The main thread checks that count after
 * joining both.
 */
#include <TileBuilder/Tile/InfoDecoder.h>

#include <Platform/IO/MemStream.h>

#include <PayloadWriter/OverlayInfoStreamWriter.h>

#include "support/InfoStreamTestSupport.h"
#include "support/PlatformFixture.h"
#include "support/StartGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace InfoDecoderThreads_test {

using payloadwriter::WriteInfoStream;
using qortest::InfoSectionBody;
using qortest::KeyValBodyOf;

class InfoDecoderThreadsTest : public qortest::PlatformTest {};

// A copy of the decoder shares the key blob with the original; readers of either must not
// disturb each other, with no lock between them.
TEST_F(InfoDecoderThreadsTest, ACopyAndTheOriginalReadKeysAtOnce)
{
    // The dots, i % 7 of them, vary the key lengths, so the offsets are not evenly spaced: key 8
    // is "key8." and key 13 is "key13......".
    std::vector<std::string> keys;
    for (int i = 0; i < 64; ++i)
        keys.push_back("key" + std::to_string(i) + std::string(size_t(i % 7), '.'));
    const std::vector<uint64_t> offsets = payloadwriter::TextsBlobOffsets(keys);
    const std::string bytes = WriteInfoStream({{"ores", InfoSectionBody(1.0f, 1)}, {"kres", KeyValBodyOf(keys)}});
    pz::BinMem in(const_cast<char*>(bytes.data()), static_cast<unsigned long>(bytes.size()), false);
    tb::COverlayInfoDecode original;
    ASSERT_TRUE(original.Decode(in, pz::StringA("eng")));
    const tb::COverlayInfoDecode copy(original);

    qortest::StartGate gate(2);
    std::atomic<int> wrong{0};
    auto reader = [&](const tb::COverlayInfoDecode& decoder, size_t first) {
        gate.Arrive();
        for (size_t n = 0; n < 10000; ++n) {
            // A step of 5 shares no factor with 64, so a thread passes through all the keys before
            // it repeats one.
            const size_t i = (first + n * 5) % keys.size();
            pz::StringA out;
            if (!decoder.GetKeyPlaceholderAtOffset(int64(offsets[i]), out) ||
                std::string(out.GetPtr()) != keys[i])
                ++wrong;
        }
    };
    std::thread a(reader, std::cref(original), 0);
    std::thread b(reader, std::cref(copy), 1);
    a.join();
    b.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace InfoDecoderThreads_test
} // namespace
