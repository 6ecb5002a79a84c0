#pragma once
// SQLite's memory methods: every block SQLite takes is counted in the platform heap's total. In
// pool mode small blocks are served from 128 free lists of 32-byte size classes (32 .. 4096 bytes
// including an 8-byte size header) that keep at most about 5 MiB of released blocks.
//
//   C heap block:  | size asked (int64) | caller's bytes ...            |
//                  ^ raw                ^ handed to SQLite (raw + 8)
#include <Platform/Threads/ThreadSync.h>
#include <Platform/Types.h>
#include <atomic>
#include <sqlite3.h>

namespace pz {

class SQLMemAllocTracker {
public:
    static constexpr int kClassCount = 128;
    static constexpr int kClassStep = 32;
    static constexpr int kHeaderSize = 8;
    // Released blocks are kept only while the cached bytes do not exceed this.
    static constexpr int64 kMaxCachedBytes = 0x4FFFFF;

    SQLMemAllocTracker();
    ~SQLMemAllocTracker();
    SQLMemAllocTracker(const SQLMemAllocTracker&) = delete;
    SQLMemAllocTracker& operator=(const SQLMemAllocTracker&) = delete;

    // Reads SQLite's default methods and installs this tracker's in their place. False when SQLite
    // refuses (it is already running); the tracker then stays in default mode for good.
    bool Install();
    bool IsInstalled() const { return m_bInstalled; }

    // Switches pool mode; refused (false) when not installed for pool mode, or while any block the
    // tracker handed out is still out, since blocks of the two modes are not interchangeable.
    bool SetPoolMode(bool pool);
    bool IsPoolMode() const;

    // The memory methods: null when the heap refuses; Realloc leaves p untouched then.
    void* Malloc(int n);
    void Free(void* p);
    void* Realloc(void* p, int n);
    // The size asked for (pool mode), or the default method's size.
    int Size(void* p);

    // Returns every block of the free lists to the C heap.
    void ReleaseCache();

    int64 GetCachedBytes() const { return m_nCachedBytes; }
    uint64 GetBlocksOut() const;
    bool IsAllocFailed() const { return m_bAllocFailed.load(std::memory_order_relaxed); }
    // SQLite's own methods as saved by Install (all null when it was refused).
    const sqlite3_mem_methods& GetDefaultMethods() const { return m_Default; }

private:
    struct PFreeBlock {
        PFreeBlock* m_pNext;
    };
    static void* XMalloc(int n);
    static void XFree(void* p);
    static void* XRealloc(void* p, int n);
    static int XSize(void* p);

    void* PoolMalloc(int n);
    void PoolFree(void* p);

    sqlite3_mem_methods m_Default = {};
    std::atomic<bool> m_bAllocFailed{false};
    PFreeBlock* m_pFree[kClassCount] = {};
    int64 m_nCachedBytes = 0;
    ThreadSync m_Lock;
    // Blocks out in the low bits and the pool-mode bit on top, in one word: a mode change and an
    // allocation cannot pass each other.
    std::atomic<uint64> m_State{0};
    bool m_bInstalled = false;
};

// The process-wide tracker, installed into SQLite when the library is loaded.
extern SQLMemAllocTracker& _SqlAlloc;

} // namespace pz
