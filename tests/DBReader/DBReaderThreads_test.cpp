#include <DBReader/MapDBReader.h>

#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

namespace {
namespace DBReaderThreads_test {

using DBReader::CDBReader;

// Lets the threads take turns: each waits for its turn number, acts, and passes the turn on.
class Turns {
public:
    void Wait(int turn)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Changed.wait(lock, [&] { return m_nTurn == turn; });
    }
    void Next()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        ++m_nTurn;
        m_Changed.notify_all();
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    int m_nTurn = 0;
};

class ReaderThreads : public qortest::PlatformTest {};

// Two threads read links through one reader: each asks about its own last read, whatever the
// other wrote in between.
TEST_F(ReaderThreads, TileFoundFlagIsKeptPerThread)
{
    pz::shared_ptr<CDBReader> reader = pz::make_shared<CDBReader>(nullptr);
    ASSERT_TRUE(reader);
    Turns turns;
    bool seenByFirst = false, seenBySecond = true;
    std::thread first([&] {
        turns.Wait(0);
        reader->SetTileFound(true);
        turns.Next();
        turns.Wait(2);
        seenByFirst = reader->IsTileFound();
        turns.Next();
    });
    std::thread second([&] {
        turns.Wait(1);
        reader->SetTileFound(false);
        turns.Next();
        turns.Wait(3);
        seenBySecond = reader->IsTileFound();
        turns.Next();
    });
    first.join();
    second.join();
    EXPECT_TRUE(seenByFirst);
    EXPECT_FALSE(seenBySecond);
    // A thread that never read through this reader has no tile found.
    EXPECT_FALSE(reader->IsTileFound());
}

// A reader made where an ended one lived starts with no tile found on the thread that read
// through the ended one.
TEST_F(ReaderThreads, TileFoundFlagIsNotInheritedAtTheSameAddress)
{
    alignas(CDBReader) unsigned char place[sizeof(CDBReader)];
    CDBReader* first = ::new (place) CDBReader(nullptr);
    first->SetTileFound(true);
    ASSERT_TRUE(first->IsTileFound());
    first->~CDBReader();
    CDBReader* second = ::new (place) CDBReader(nullptr);
    ASSERT_EQ(static_cast<void*>(first), static_cast<void*>(second));
    EXPECT_FALSE(second->IsTileFound());
    second->SetTileFound(true);
    EXPECT_TRUE(second->IsTileFound());
    second->~CDBReader();
}

} // namespace DBReaderThreads_test
} // namespace
