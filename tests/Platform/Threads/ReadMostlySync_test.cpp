#include <Platform/Threads/ReadMostlySync.h>
#include "support/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

namespace {
namespace ReadMostlySync_test {

using qortest::Eventually;
using namespace std::chrono_literals;

// More readers than the lock has slots: those that share a slot still hold side by side.
TEST(ReadMostlySync, ReadersHoldSideBySide)
{
    pz::ReadMostlySync sync;
    constexpr int kReaders = 40;
    std::atomic<int> inside{0};
    std::atomic<int> sawAll{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < kReaders; ++t)
        readers.emplace_back([&] {
            std::shared_lock<pz::ReadMostlySync> hold(sync);
            ++inside;
            if (Eventually([&] { return inside.load() == kReaders; }))
                ++sawAll;
        });
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(kReaders, sawAll.load());
}

// A writer waits for the reader inside; a reader that comes while the writer waits goes after it.
TEST(ReadMostlySync, AWriterWaitsForReadersAndGoesBeforeNewOnes)
{
    pz::ReadMostlySync sync;
    std::atomic<int> order{0};
    std::atomic<int> writerRank{0}, lateReaderRank{0};
    sync.lock_shared();
    std::thread writer([&] {
        std::unique_lock<pz::ReadMostlySync> hold(sync);
        writerRank = ++order;
        std::this_thread::sleep_for(50ms);
    });
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(0, writerRank.load()) << "the writer got in beside a reader";
    std::thread lateReader([&] {
        std::shared_lock<pz::ReadMostlySync> hold(sync);
        lateReaderRank = ++order;
    });
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(0, lateReaderRank.load()) << "a new reader passed the waiting writer";
    sync.unlock_shared();
    writer.join();
    lateReader.join();
    EXPECT_EQ(1, writerRank.load());
    EXPECT_EQ(2, lateReaderRank.load());
}

// Writers change a pair that readers must never see half changed, nor two writers change at once.
TEST(ReadMostlySync, WritersExcludeReadersAndEachOther)
{
    pz::ReadMostlySync sync;
    struct {
        int64_t a = 0;
        int64_t b = 0;
    } pair;
    constexpr int kWriters = 3, kWrites = 2000, kReaders = 8;
    std::atomic<bool> writing{true};
    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < kReaders; ++t)
        readers.emplace_back([&] {
            while (writing.load()) {
                std::shared_lock<pz::ReadMostlySync> hold(sync);
                if (pair.a != pair.b)
                    ++torn;
            }
        });
    std::vector<std::thread> writers;
    for (int t = 0; t < kWriters; ++t)
        writers.emplace_back([&] {
            for (int i = 0; i < kWrites; ++i) {
                std::unique_lock<pz::ReadMostlySync> hold(sync);
                const int64_t next = pair.a + 1;
                pair.a = next;
                std::this_thread::yield();
                pair.b = next;
            }
        });
    for (std::thread& writer : writers)
        writer.join();
    writing = false;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(0, torn.load());
    EXPECT_EQ(int64_t(kWriters) * kWrites, pair.a);
    EXPECT_EQ(pair.a, pair.b);
}

} // namespace ReadMostlySync_test
} // namespace
