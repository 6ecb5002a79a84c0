#include <DBReader/MapDBReader.h>
#include <DBReader/StringReader.h>

#include "support/PlatformFixture.h"
#include "support/StringReaderTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace StringReaderThreads_test {

using DBReader::TReaderCustomization;
using namespace qortest;

class StringReaderThreads : public qortest::PlatformTest {};

// Threads read names through slots 0 (one buffer for all, copied under the strings lock), 3 and
// 4 (a buffer per thread) at once; every thread gets its own names back whole.
TEST_F(StringReaderThreads, NamesReadInSharedAndPerThreadSlots)
{
    StringTileReader map;
    ASSERT_TRUE(map.IsValid());
    std::vector<uint32> offsets;
    std::vector<std::vector<std::u16string>> names;
    for (int i = 0; i < 40; ++i) {
        const std::u16string n = u"n" + std::u16string(size_t(1 + i % 12), char16_t(u'a' + i % 26));
        names.push_back({n + u"-eng", n + u"-deu", n + u"-fra"});
        offsets.push_back(map.Add(TestRecord({{eEng, 0}, {eDeu, 1}, {eFra, 2}}, names.back())));
    }
    const DBReader::TDBAccessSlot kSlots[] = {DBReader::eDBAccessRouting, DBReader::eDBAccessShared, DBReader::eDBAccessDefault};
    std::atomic<int> ready{0};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            const TReaderCustomization custom = {kSlots[t % 3], nullptr, nullptr};
            ++ready;
            while (ready.load() < 6)
                std::this_thread::yield();
            for (int round = 0; round < 30; ++round)
                for (size_t i = 0; i < offsets.size(); ++i) {
                    // Language k + 2 is stored language k: entries eng, deu, fra are records 0..2.
                    const uint32 k = uint32(i + t + round) % 3;
                    // A shared slot's results are copied out under the strings lock.
                    const bool shared = custom.slot == DBReader::eDBAccessRouting;
                    if (shared)
                        DBReader::TStringBuffs::m_locker.StartSync(true);
                    const std::u16string got = map.Reader().ReadString(offsets[i], StringTileReader::Tile(), false, custom,
                                                                       k + 2, DBReader::eMapDataStrings);
                    uint32 count = 0;
                    uint8 mask[8] = {};
                    const std::u16string first = map.Reader().ReadStringAllLanguages(
                        offsets[i], StringTileReader::Tile(), count, mask, custom, DBReader::eMapDataStrings);
                    if (shared)
                        DBReader::TStringBuffs::m_locker.StopSync();
                    if (got != names[i][k] || count != 2 || first != names[i][0])
                        ++wrong;
                }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace StringReaderThreads_test
} // namespace
