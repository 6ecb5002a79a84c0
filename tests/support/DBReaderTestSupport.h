#pragma once
// What the map database reader's tests share: a storage that records what the reader asks of it
// (installed through the storage's create callback for the scope), world map files in a
// temporary folder, base values that a reader accepts, and the reader's error lines.
#include <DBReader/DBStorage.h>
#include <DBReader/Storage/Header/QTMapHeader.h>
#include <MapWriter/WorldMapWriter.h>

#include "support/CaptureLog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

namespace qortest {

// Counts the calls of the reader; optionally keeps the world map's tile data section.
class FakeDBStorage : public DBReader::IDBStorage, public DBReader::IDBStorageUpdate {
public:
    struct TCounts {
        int locks = 0;
        int unlocks = 0;
        int opens = 0;
        int releases = 0;
        int resizes = 0;
        int tileSections = 0; // calls of the section 10 handler
        std::vector<uint32> corruptReports; // the tiles reported as corrupted, in order
    };
    // The counts are shared: a reader may release its storage after the scope that made it.
    explicit FakeDBStorage(std::shared_ptr<TCounts> counts, bool handleTiles, bool failTiles = false)
        : m_pCounts(std::move(counts)), m_bHandleTiles(handleTiles), m_bFailTiles(failTiles)
    {
    }

    void LockStorage() override { ++m_pCounts->locks; }
    void UnlockStorage() override { ++m_pCounts->unlocks; }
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
    bool Open(const char16_t*, DBReader::CMapBaseValues*) override
    {
        ++m_pCounts->opens;
        return true;
    }
    bool ResizeFileCaches(uint32, uint32) override
    {
        ++m_pCounts->resizes;
        return true;
    }
    uint32 ReadData(uint32, uint32, uint32, uint8*, uint32, bool) override { return 0; }
    pz::BinFile* GetStream(uint32, uint32, uint32&) override { return nullptr; }
    bool IsTileCached(uint32) override { return false; }
    void GetTileRegions(uint32, pz::vector<uint32>&) override {}
    DBReader::TDataLocation GetLastReadLocation() const override { return DBReader::eLocationNone; }
    DBReader::TDataLocation GetTileLocation(uint32) override { return DBReader::eLocationNone; }
    uint32 GetExtendedZoneId() const override { return 0x100000; }
    const qttools::CQTreeZonesDef<unsigned int>* GetQTZone() const override { return nullptr; }
    DBReader::CInstalledMapsList* GetMapList() override { return nullptr; }
    void GetOnlineStorageFileName(uint32, pz::StringW&) const override {}
    const char16_t* GetOnlineStorageFileType() const override { return u"dat1"; }
    DBReader::IDBStorageUpdate* GetStorageUpd() override { return this; }
    int64 GetStorageTotalSize() const override { return 0; }
    bool IsEmptyOnlineCache() const override { return true; }
    void ReportCorruptTileData(uint32 tile) override { m_pCounts->corruptReports.push_back(tile); }
    bool MarkDBSectionCritical(uint64, uint64, bool) override { return true; }
    void WaitDBCriticalSectionsReady() const override {}
    void Suspend() override {}
    void Resume() override {}
    bool IsSuspended() const override { return false; }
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
    std::shared_ptr<TCounts> m_pCounts;
    bool m_bHandleTiles;
    bool m_bFailTiles;
};

// Makes the reader's storage a FakeDBStorage for the scope (none with noStorage; with failTiles
// its tile data handler fails, as on a transient open or memory failure).
class ScopedFakeStorage {
public:
    explicit ScopedFakeStorage(bool handleTiles = true, bool noStorage = false, bool failTiles = false)
    {
        std::shared_ptr<FakeDBStorage::TCounts> counts = m_pCounts;
        DBReader::IDBStorage::SetCreateCallback([counts, handleTiles, noStorage, failTiles](DBReader::IDBStorageListener*) {
            return noStorage ? nullptr
                             : static_cast<DBReader::IDBStorage*>(new FakeDBStorage(counts, handleTiles, failTiles));
        });
    }
    ~ScopedFakeStorage() { DBReader::IDBStorage::RemoveCreateCallback(); }
    const FakeDBStorage::TCounts& Counts() const { return *m_pCounts; }

private:
    std::shared_ptr<FakeDBStorage::TCounts> m_pCounts = std::make_shared<FakeDBStorage::TCounts>();
};

// The error lines of the reader, each as the text after its two leading fields.
inline std::vector<std::string> ReaderErrors(const ScopedCaptureLog& log)
{
    std::vector<std::string> out;
    for (const LogLine& line : log.lines()) {
        const size_t at = line.text.find("<DBReader><");
        if (at == std::string::npos || line.level != pz::Log::eError)
            continue;
        const size_t text = line.text.find("> ", at + 11);
        if (text == std::string::npos) {
            out.push_back(line.text);
            continue;
        }
        // Without the " [ file:line ]" the log puts after every message.
        const size_t where = line.text.rfind(" [ ");
        out.push_back(line.text.substr(text + 2, where == std::string::npos || where < text ? std::string::npos
                                                                                           : where - text - 2));
    }
    return out;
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
