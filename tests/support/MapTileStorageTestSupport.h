#pragma once
// A map database reader over a storage that records every downloaded-tile write (starts, pieces,
// closes, cancels, publications) and keeps the bytes of each closed part, registered as the
// process-wide reader for its lifetime. The storage can refuse a start, a middle piece or a close,
// and takes middle pieces in whole units, as the tile disk cache does.
#include <DBReader/DBStorage.h>
#include <DBReader/MapDBReader.h>
#include <MapWriter/WorldMapWriter.h>

#include "support/DBReaderTestSupport.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace qortest {

class RecordingTileStorage : public FakeDBStorage {
public:
    // Shared by the storage (transfer threads) and the test.
    struct TJournal {
        mutable std::mutex mutex;
        std::vector<std::string> calls; // "start 5 main 12", "close 5 main 12", "cancel 5 buildings", "finished"
        std::map<std::pair<uint32, bool>, std::string> stored; // closed parts: (tile, buildings) -> bytes
        std::map<std::pair<uint32, bool>, std::string> open;   // started, neither closed nor cancelled
        std::vector<std::string> faults; // writes at another offset than the part's next byte, or past its size
        bool failStart = false;
        bool failPiece = false;
        bool failClose = false;
        bool failEmpty = false; // refuses the start of an empty part only
        uint32 unit = 1; // middle pieces are cut to whole units

        // Forgets every call, part and fault; the controls stay.
        void Reset()
        {
            std::lock_guard<std::mutex> lock(mutex);
            calls.clear();
            stored.clear();
            open.clear();
            faults.clear();
        }
        std::vector<std::string> Calls() const
        {
            std::lock_guard<std::mutex> lock(mutex);
            return calls;
        }
        // The calls that are not publications.
        std::vector<std::string> Writes() const
        {
            std::vector<std::string> out;
            for (const std::string& c : Calls())
                if (c != "finished")
                    out.push_back(c);
            return out;
        }
        size_t Publications() const
        {
            size_t n = 0;
            for (const std::string& c : Calls())
                n += c == "finished";
            return n;
        }
        std::map<std::pair<uint32, bool>, std::string> Stored() const
        {
            std::lock_guard<std::mutex> lock(mutex);
            return stored;
        }
        size_t OpenParts() const
        {
            std::lock_guard<std::mutex> lock(mutex);
            return open.size();
        }
    };

    explicit RecordingTileStorage(std::shared_ptr<TJournal> journal)
        : FakeDBStorage(std::make_shared<FakeDBStorage::TCounts>(), true), m_pJournal(std::move(journal))
    {
    }

    int32 NewTileStart(uint32 tile, uint32 size, bool update) override
    {
        std::lock_guard<std::mutex> lock(m_pJournal->mutex);
        m_pJournal->calls.push_back("start " + Name(tile, update) + " " + std::to_string(size));
        if (m_pJournal->failStart || (size == 0 && m_pJournal->failEmpty))
            return -1;
        const int32 at = int32(m_nNext);
        m_Starts[Key(tile, update)] = m_nNext;
        m_Sizes[Key(tile, update)] = size;
        m_pJournal->open[Key(tile, update)].clear();
        // Positions stay those of a file below 2 GiB, however many parts a long run writes.
        m_nNext = uint64(m_nNext) + size + 16 > 0x7FFFFFFFu ? 4096 : m_nNext + size + 16;
        return at;
    }
    bool NewTileData(uint32 tile, uint32 offset, uint8* data, uint32& size, bool update, int32 tileStart) override
    {
        std::lock_guard<std::mutex> lock(m_pJournal->mutex);
        const auto part = m_pJournal->open.find(Key(tile, update));
        if (part == m_pJournal->open.end()) {
            m_pJournal->faults.push_back("write to a part not open: " + Name(tile, update));
            return false;
        }
        const bool closing = tileStart != -1;
        if ((closing && m_pJournal->failClose) || (!closing && m_pJournal->failPiece)) {
            if (closing)
                m_pJournal->calls.push_back("close failed " + Name(tile, update));
            return false;
        }
        if (!closing)
            size -= size % m_pJournal->unit;
        const uint32 start = m_Starts[Key(tile, update)];
        if (offset != start + part->second.size())
            m_pJournal->faults.push_back("write of " + Name(tile, update) + " at " + std::to_string(offset));
        if (closing && uint32(tileStart) != start)
            m_pJournal->faults.push_back("close of " + Name(tile, update) + " with start " + std::to_string(tileStart));
        // The disk cache reserves the size of the start only: more would overwrite the next part.
        if (part->second.size() + size > m_Sizes[Key(tile, update)])
            m_pJournal->faults.push_back("write past the size of " + Name(tile, update));
        if (size > 0)
            part->second.append(reinterpret_cast<const char*>(data), size);
        if (closing) {
            m_pJournal->calls.push_back("close " + Name(tile, update) + " " + std::to_string(part->second.size()));
            m_pJournal->stored[Key(tile, update)] = part->second;
            m_pJournal->open.erase(part);
        }
        return true;
    }
    void NewTileCancel(uint32 tile, bool update) override
    {
        std::lock_guard<std::mutex> lock(m_pJournal->mutex);
        m_pJournal->calls.push_back("cancel " + Name(tile, update));
        m_pJournal->open.erase(Key(tile, update));
    }
    void PublishChanges() override
    {
        std::lock_guard<std::mutex> lock(m_pJournal->mutex);
        m_pJournal->calls.push_back("finished");
    }

    static std::string Name(uint32 tile, bool buildings) { return std::to_string(tile) + (buildings ? " buildings" : " main"); }

private:
    static std::pair<uint32, bool> Key(uint32 tile, bool update) { return std::make_pair(tile, update); }

    std::shared_ptr<TJournal> m_pJournal;
    std::map<std::pair<uint32, bool>, uint32> m_Starts;
    std::map<std::pair<uint32, bool>, uint32> m_Sizes;
    uint32 m_nNext = 4096;
};

// A reader over a RecordingTileStorage, the process-wide reader while it lives.
class RecordingMapReader {
public:
    RecordingMapReader()
    {
        std::shared_ptr<RecordingTileStorage::TJournal> journal = m_pJournal;
        DBReader::IDBStorage::SetCreateCallback([journal](DBReader::IDBStorageListener*) {
            return static_cast<DBReader::IDBStorage*>(new RecordingTileStorage(journal));
        });
        m_pReader = pz::make_shared<DBReader::CDBReader>(nullptr);
        const std::u16string path =
            m_Folder.Write("WM_1.map", mapwriter::CWorldMapWriter().Section(0, mapwriter::EncodeBaseValues(PlainBaseValues())).Bytes());
        m_bCreated = m_pReader && m_pReader->Create(path.c_str(), nullptr);
        DBReader::IDBStorage::RemoveCreateCallback();
        if (m_bCreated)
            DBReader::RegisterDBReaderSingleton(m_pReader);
    }
    ~RecordingMapReader()
    {
        DBReader::RegisterDBReaderSingleton(pz::shared_ptr<DBReader::CDBReader>());
        m_pReader.reset();
    }
    RecordingMapReader(const RecordingMapReader&) = delete;
    RecordingMapReader& operator=(const RecordingMapReader&) = delete;
    bool IsValid() const { return m_bCreated; }
    DBReader::CDBReader& Reader() { return *m_pReader; }
    RecordingTileStorage::TJournal& Journal() { return *m_pJournal; }

private:
    std::shared_ptr<RecordingTileStorage::TJournal> m_pJournal = std::make_shared<RecordingTileStorage::TJournal>();
    WorldMapFolder m_Folder;
    pz::shared_ptr<DBReader::CDBReader> m_pReader;
    bool m_bCreated = false;
};

} // namespace qortest
