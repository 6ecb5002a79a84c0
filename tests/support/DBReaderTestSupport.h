#pragma once
// What the map database reader's tests share: a storage that records what the reader asks of it
// (installed through the storage's create callback for the scope), world map files in a
// temporary folder, base values that a reader accepts, and the reader's error lines.
#include <DBReader/DBStorage.h>
#include <DBReader/Storage/Client/ListInstalledMaps.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBReader/Storage/Header/QTMapHeader.h>
#include <MapWriter/WorldMapWriter.h>

#include "support/CaptureLog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qortest {

// A recursive lock whose waits are bounded by a deadline; a plain mutex and condition, which the
// thread sanitizer follows.
class TimedRecursiveLock {
public:
    // False when it gave up waiting; waits counts the lockings that found it held elsewhere.
    bool Lock(std::atomic<int>& waits, std::chrono::seconds deadline)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        const std::thread::id self = std::this_thread::get_id();
        if (m_nDepth > 0 && m_Owner != self) {
            ++waits;
            if (!m_Free.wait_for(lock, deadline, [this] { return m_nDepth == 0; }))
                return false;
        }
        m_Owner = self;
        ++m_nDepth;
        return true;
    }
    void Unlock()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (--m_nDepth == 0)
            m_Free.notify_all();
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Free;
    std::thread::id m_Owner;
    int m_nDepth = 0;
};

// Counts the calls of the reader; optionally keeps the world map's tile data section. Its
// installed maps list stays empty unless the controls have Open reload it (the platform's maps
// folder, as the storage client does); region data is then read from those files by location code.
class FakeDBStorage : public DBReader::IDBStorage, public DBReader::IDBStorageUpdate {
public:
    struct TCounts {
        int locks = 0;
        int unlocks = 0;
        int opens = 0;
        int releases = 0;
        int resizes = 0;
        int tileSections = 0; // calls of the section 10 handler
        uint32 resizeMain = 0, resizeAux = 0; // the last resize asked for
        struct TRead {
            uint32 zone, index, offset, size;
        };
        std::vector<TRead> regionReads; // reads with the extended zone id
        std::vector<uint32> corruptReports; // the tiles reported as corrupted, in order
        // With the real lock: the lockings that found it held by another thread, and those that
        // gave up waiting for it.
        std::atomic<int> lockWaits{0}, lockTimeouts{0};
    };
    // What the storage does, changeable while a reader holds it.
    struct TControls {
        bool reloadMaps = false;
        bool failOpen = false;
        bool failResize = false;
        std::function<void()> afterOpen; // runs at the end of a successful Open
        std::function<void()> beforeReload; // runs in Open before the maps list is reloaded
        // Set before the reader is made: a real recursive storage lock, which Open holds over its
        // reload as the storage client does. A locking that waits past kLockDeadline is counted
        // and goes on without the lock, so that a lock-order fault fails a test, not hangs it.
        bool realLock = false;
        // Region reads it answers true for (region index, absolute offset, size) read nothing, as
        // a failing disk would.
        std::function<bool(uint32, uint32, uint32)> failRead;
    };
    static constexpr std::chrono::seconds kLockDeadline{10};
    // The counts are shared: a reader may release its storage after the scope that made it.
    explicit FakeDBStorage(std::shared_ptr<TCounts> counts, bool handleTiles, bool failTiles = false,
                           std::shared_ptr<TControls> controls = std::make_shared<TControls>())
        : m_pCounts(std::move(counts)), m_pControls(std::move(controls)), m_bHandleTiles(handleTiles),
          m_bFailTiles(failTiles)
    {
    }

    void LockStorage() override
    {
        if (m_pControls->realLock && !m_Lock.Lock(m_pCounts->lockWaits, kLockDeadline)) {
            ++m_pCounts->lockTimeouts;
            ++t_nGivenUp;
        }
        ++m_pCounts->locks;
    }
    void UnlockStorage() override
    {
        ++m_pCounts->unlocks;
        if (!m_pControls->realLock)
            return;
        if (t_nGivenUp > 0)
            --t_nGivenUp;
        else
            m_Lock.Unlock();
    }
    bool RegisterWMHeaderSection(DBReader::CQTMapHeader& header) override
    {
        if (!m_bHandleTiles)
            return true;
        std::shared_ptr<TCounts> counts = m_pCounts;
        const bool fail = m_bFailTiles;
        return header.RegisterSectionListener(DBReader::CQTMapHeader::eSectionWorldMapTiles,
                                              DBReader::CQTMapHeader::TFileHandler([counts, fail](pz::shared_ptr<pz::BinFile>) {
                                                  ++counts->tileSections;
                                                  return !fail;
                                              }));
    }
    bool Open(const char16_t*, DBReader::CMapBaseValues* values) override
    {
        const bool lock = m_pControls->realLock;
        if (lock)
            LockStorage();
        const bool opened = Reopen(values);
        if (lock)
            UnlockStorage();
        return opened;
    }
    bool ResizeFileCaches(uint32 mainChunks, uint32 auxChunks) override
    {
        ++m_pCounts->resizes;
        m_pCounts->resizeMain = mainChunks;
        m_pCounts->resizeAux = auxChunks;
        return !m_pControls->failResize;
    }
    // With the extended zone id: bytes of the installed region at index tileIndex, offset absolute.
    uint32 ReadData(uint32 zone, uint32 tileIndex, uint32 offset, uint8* buffer, uint32 size, bool) override
    {
        m_Last = DBReader::eLocationNone;
        if (zone != GetExtendedZoneId())
            return 0;
        m_pCounts->regionReads.push_back({zone, tileIndex, offset, size});
        if (m_pControls->failRead && m_pControls->failRead(tileIndex, offset, size))
            return 0;
        DBReader::CInstalledMapsList::TRegion* region = m_MapList.GetRegion(tileIndex);
        if (!region || long(offset) >= region->m_File.GetSize() || !region->m_File.Seek(long(offset), pz::Stream::eSeekStart))
            return 0;
        const uint32 count = uint32(region->m_File.Read(buffer, size));
        if (count != 0)
            m_Last = DBReader::eLocationRegionMap;
        return count;
    }
    pz::BinFile* GetStream(uint32, uint32, uint32&) override { return nullptr; }
    bool IsTileCached(uint32) override { return false; }
    void GetTileRegions(uint32, pz::vector<uint32>&) override {}
    DBReader::TDataLocation GetLastReadLocation() const override { return m_Last; }
    DBReader::TDataLocation GetTileLocation(uint32) override { return DBReader::eLocationNone; }
    uint32 GetExtendedZoneId() const override { return 0x100000; }
    const qttools::CQTreeZonesDef<unsigned int>* GetQTZone() const override { return nullptr; }
    DBReader::CInstalledMapsList* GetMapList() override { return &m_MapList; }
    void GetOnlineStorageFileName(uint32, pz::StringW&) const override {}
    const char16_t* GetOnlineStorageFileType() const override { return u"dat1"; }
    DBReader::IDBStorageUpdate* GetStorageUpd() override { return this; }
    int64 GetStorageTotalSize() const override { return 0; }
    bool IsEmptyOnlineCache() const override { return true; }
    void ReportCorruptTileData(uint32 tile) override { m_pCounts->corruptReports.push_back(tile); }
    bool MarkDBSectionCritical(uint64, uint64, bool) override { return true; }
    void WaitDBCriticalSectionsReady() const override {}
    // A map update in progress, as SuspendStorageIO marks it.
    void Suspend() override { m_bSuspended = true; }
    void Resume() override { m_bSuspended = false; }
    bool IsSuspended() const override { return m_bSuspended; }
    void Release() override
    {
        ++m_pCounts->releases;
        delete this;
    }

    int32 NewTileStart(uint32, uint32, bool) override { return -1; }
    bool NewTileData(uint32, uint32, uint8*, uint32&, bool, int32) override { return false; }
    void NewTileCancel(uint32, bool) override {}
    void PublishChanges() override {}
    bool DeleteStorageDataMap(uint32) override { return false; }
    bool DeleteStorageData() override { return false; }
    bool CleanUpOnlineStorage(const char16_t*, bool&) override { return false; }

private:
    bool Reopen(DBReader::CMapBaseValues* values)
    {
        ++m_pCounts->opens;
        if (m_pControls->beforeReload)
            m_pControls->beforeReload();
        if (m_pControls->failOpen || (m_pControls->reloadMaps && !(values && m_MapList.Reload(values->MAP_VERSION))))
            return false;
        if (m_pControls->afterOpen)
            m_pControls->afterOpen();
        return true;
    }

    // Levels this thread took without the real lock, having given up waiting.
    static inline thread_local int t_nGivenUp = 0;
    TimedRecursiveLock m_Lock;
    std::shared_ptr<TCounts> m_pCounts;
    std::shared_ptr<TControls> m_pControls;
    bool m_bHandleTiles;
    bool m_bFailTiles;
    DBReader::CInstalledMapsList m_MapList;
    DBReader::TDataLocation m_Last = DBReader::eLocationNone;
    bool m_bSuspended = false;
};

// Makes the reader's storage a FakeDBStorage for the scope (none with noStorage; with failTiles
// its tile data handler fails, as on a transient open or memory failure).
class ScopedFakeStorage {
public:
    explicit ScopedFakeStorage(bool handleTiles = true, bool noStorage = false, bool failTiles = false)
    {
        std::shared_ptr<FakeDBStorage::TCounts> counts = m_pCounts;
        std::shared_ptr<FakeDBStorage::TControls> controls = m_pControls;
        DBReader::IDBStorage::SetCreateCallback(
            [counts, controls, handleTiles, noStorage, failTiles](DBReader::IDBStorageListener*) {
                return noStorage ? nullptr
                                 : static_cast<DBReader::IDBStorage*>(new FakeDBStorage(counts, handleTiles, failTiles, controls));
            });
    }
    ~ScopedFakeStorage() { DBReader::IDBStorage::RemoveCreateCallback(); }
    const FakeDBStorage::TCounts& Counts() const { return *m_pCounts; }
    // Shared with every storage made in the scope, also after it was made.
    FakeDBStorage::TControls& Controls() { return *m_pControls; }

private:
    std::shared_ptr<FakeDBStorage::TCounts> m_pCounts = std::make_shared<FakeDBStorage::TCounts>();
    std::shared_ptr<FakeDBStorage::TControls> m_pControls = std::make_shared<FakeDBStorage::TControls>();
};

// The error lines of a log component, each as the text after its two leading fields, or with
// them ("<component><function> text") when withFunction.
inline std::vector<std::string> ComponentErrors(const ScopedCaptureLog& log, const std::string& component,
                                                bool withFunction = false)
{
    const std::string tag = "<" + component + "><";
    std::vector<std::string> out;
    for (const LogLine& line : log.lines()) {
        const size_t at = line.text.find(tag);
        if (at == std::string::npos || line.level != pz::Log::eError)
            continue;
        const size_t text = line.text.find("> ", at + tag.size());
        if (text == std::string::npos) {
            out.push_back(line.text);
            continue;
        }
        // Without the " [ file:line ]" the log puts after every message.
        const size_t where = line.text.rfind(" [ ");
        const size_t from = withFunction ? at : text + 2;
        out.push_back(line.text.substr(from, where == std::string::npos || where < text ? std::string::npos : where - from));
    }
    return out;
}
// The map reader's error lines.
inline std::vector<std::string> ReaderErrors(const ScopedCaptureLog& log, bool withFunction = false)
{
    return ComponentErrors(log, "DBReader", withFunction);
}

// World map files in a temporary folder of the test's own.
class WorldMapFolder {
public:
    bool IsValid() const { return m_Dir.isValid(); }
    // Writes the bytes as name; the path as the reader takes it.
    std::u16string Write(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        const QString path = QDir(m_Dir.path()).filePath(QString::fromStdString(name));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        return path.toStdU16String();
    }
    static bool Exists(const std::u16string& path) { return QFile::exists(QString::fromStdU16String(path)); }
    std::string Path(const std::string& name) const { return QDir(m_Dir.path()).filePath(QString::fromStdString(name)).toStdString(); }

private:
    QTemporaryDir m_Dir;
};

// Base values of a provider-2 map at version (7, 187): the grid of the whole domain at detailed
// level 12, no optional block but what the version asks for (none).
inline mapwriter::TBaseValuesDesc PlainBaseValues()
{
    mapwriter::TBaseValuesDesc d;
    d.versionLow = 7;
    d.versionHigh = 187;
    d.provider = 2;
    d.linkMaxPoints = 500;
    d.addrMatchA = 65535 + 10;
    d.addrMatchB = 65535 + 20;
    return d;
}

} // namespace qortest
