#pragma once
// Test access to a generic tiles cache's storage: its page file stream (replaceable by a stream
// that fails a chosen operation), free list and database, and a folder for its files.
#include "support/CaptureLog.h"
#include "support/SqlFixture.h"
#include <DataProvider/GenericTilesCache/GenericTilesCacheImpl.h>
#include <Platform/Utils/Platform.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qortest {

// A page file stream whose k-th write, seek (a skip is one), read or flush (1-based, counted from
// its installation) fails: a write takes half its bytes, a seek, read or flush nothing.
class FailingBinFile : public pz::BinFile {
public:
    enum EOp { eWrite, eSeek, eRead, eFlush };
    FailingBinFile(EOp op, unsigned k) : m_Op(op), m_K(k) {}
    unsigned long Write(const void* src, unsigned long n) override
    {
        return Hit(eWrite) ? pz::BinFile::Write(src, n / 2) : pz::BinFile::Write(src, n);
    }
    bool Seek(long offset, PSeekPos origin) override { return !Hit(eSeek) && pz::BinFile::Seek(offset, origin); }
    unsigned long Read(void* dst, unsigned long n) override { return Hit(eRead) ? 0 : pz::BinFile::Read(dst, n); }
    bool Flush() override { return !Hit(eFlush) && pz::BinFile::Flush(); }

private:
    bool Hit(EOp op) { return op == m_Op && ++m_Count == m_K; }
    EOp m_Op;
    unsigned m_K;
    unsigned m_Count = 0;
};

// A page file stream each of whose reads takes a few milliseconds: a trim with a budget of 1 ms
// then ends every call at the first budget check after it read a page, whatever the machine.
class SlowReadBinFile : public pz::BinFile {
public:
    unsigned long Read(void* dst, unsigned long n) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return pz::BinFile::Read(dst, n);
    }
};

} // namespace qortest

namespace dp {
namespace cache {

class CGenericTilesCacheImplTestAccess {
public:
    static pz::deque<int64>& FreePages(CGenericTilesCacheImpl& c) { return c.m_freePages; }
    // The length of the free list, under its lock (a commit on the timer may free pages).
    static std::size_t FreePageCount(CGenericTilesCacheImpl& c)
    {
        pz::ThreadSyncLock lock(c.m_freePagesSync);
        return c.m_freePages.size();
    }
    static pz::BinFile& Storage(CGenericTilesCacheImpl& c) { return *c.m_storage; }
    static const pz::shared_ptr<pz::SQLDatabase>& Database(CGenericTilesCacheImpl& c) { return c.m_db; }
    static void SetLastTrim(CGenericTilesCacheImpl& c, uint32 t) { c.m_lastTrim.store(t); }
    static uint32 Pending(CGenericTilesCacheImpl& c) { return c.m_pending.load(); }
    static pz::ReadWriteSync& Gate(CGenericTilesCacheImpl& c) { return c.m_gate; }
    static unsigned long ZoneOf(CGenericTilesCacheImpl& c, uint64 tileId) { return c.m_zonesDef.ZoneOf(tileId); }
    // Whether the zone has an entry in the zones cache; under the zones lock.
    static bool ZoneCached(CGenericTilesCacheImpl& c, unsigned long zoneId)
    {
        pz::ThreadSyncLock lock(c.m_zonesSync);
        return c.m_zonesCache && c.m_zonesCache->get(zoneId, false) != nullptr;
    }
    // The zone's entry in the zones cache, null when it has none; under the zones lock.
    static TTZoneTilesInfo* CachedZone(CGenericTilesCacheImpl& c, unsigned long zoneId)
    {
        pz::ThreadSyncLock lock(c.m_zonesSync);
        CZonesCache::iterator it = c.m_zonesCache ? c.m_zonesCache->get(zoneId, false) : nullptr;
        return it ? &it->m_Value : nullptr;
    }
    static std::size_t ZonesMemSize(CGenericTilesCacheImpl& c)
    {
        pz::ThreadSyncLock lock(c.m_zonesSync);
        return c.m_zonesCache ? c.m_zonesCache->mem_size() : 0;
    }
    // Closes the page file and reopens it in stream, which takes its place.
    static bool Install(CGenericTilesCacheImpl& c, pz::BinFile* stream)
    {
        const pz::StringW path(c.m_storage->GetPath());
        c.m_storage->Close();
        c.m_storage.reset(stream);
        return c.m_storage->Open(path.GetString(), pz::BinFile::eReadWrite);
    }
};

} // namespace cache
} // namespace dp

namespace qortest {

using CacheAccess = dp::cache::CGenericTilesCacheImplTestAccess;

// A platform, a temporary folder and caches named "cache" in it.
class GenericTilesCacheTest : public SqlTest {
protected:
    static dp::cache::TCacheParams Params(uint32 pageSize, uint32 version = 7)
    {
        return dp::cache::TCacheParams(version, pageSize, nullptr, nullptr, nullptr, 0, pz::function<void>(), 17);
    }
    std::unique_ptr<dp::cache::CGenericTilesCacheImpl> Make(const dp::cache::TCacheParams& params)
    {
        const std::u16string folder(m_Folder.begin(), m_Folder.end());
        return std::make_unique<dp::cache::CGenericTilesCacheImpl>(pz::StringW(folder.c_str()), pz::StringW(u"cache"),
                                                                   params);
    }
    // A cache whose page file is open (created when missing).
    std::unique_ptr<dp::cache::CGenericTilesCacheImpl> OpenStorage(const dp::cache::TCacheParams& params,
                                                                   bool exists = false)
    {
        auto c = Make(params);
        EXPECT_TRUE(c->OpenStorageDb(exists));
        return c;
    }
    std::vector<unsigned char> BinBytes() const
    {
        std::ifstream in(File("cache.bin"), std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void WriteBin(const std::vector<unsigned char>& bytes) const
    {
        std::ofstream out(File("cache.bin"), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // The message of the one line of log that contains needle, which must be at error level;
    // empty when there is not exactly one.
    static std::string OneError(const ScopedCaptureLog& log, const std::string& needle)
    {
        const std::vector<LogLine> lines = log.Matching(needle);
        EXPECT_EQ(lines.size(), 1u) << needle;
        if (lines.size() != 1)
            return std::string();
        EXPECT_EQ(lines[0].level, pz::Log::eError) << needle;
        return LoggedMessage(lines[0]);
    }
    // The calling thread's last error: (type, system error code).
    static std::pair<int, int> LastError()
    {
        const pz::Exception* e = pz::Platform::GetLastErrorData();
        return e ? std::make_pair(static_cast<int>(e->m_Type), static_cast<int>(e->m_SysErr)) : std::make_pair(-1, -1);
    }
    static void ClearLastError() { PZ_SET_LAST_ERROR(pz::Exception::eNoError, 0, __FILE__, nullptr); }
};

// A step that blocks until released, so that a lookup stays open on another thread.
class HeldLookup {
public:
    HeldLookup(dp::cache::CGenericTilesCacheImpl& impl, uint64 tile)
        : m_thread([this, &impl, tile] {
              struct Step : dp::cache::CGenericTilesCacheImpl::ITileStep {
                  HeldLookup* self;
                  bool Run(dp::cache::CGenericTilesCacheImpl::TStepContext&) override
                  {
                      std::unique_lock<std::mutex> lock(self->m_mutex);
                      self->m_inside = true;
                      self->m_cond.notify_all();
                      self->m_cond.wait(lock, [&] { return self->m_release; });
                      return true;
                  }
              } step;
              step.self = this;
              m_result = impl.GetTileAccessData(tile, step, false, false);
              m_done = true;
          })
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cond.wait(lock, [&] { return m_inside; });
    }
    ~HeldLookup() { Finish(); }
    bool Finish()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_release = true;
        }
        m_cond.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return m_result;
    }
    bool Done() const { return m_done; }

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_inside = false;
    bool m_release = false;
    std::atomic<bool> m_done{false};
    bool m_result = false;
    std::thread m_thread;
};

} // namespace qortest
