#pragma once
// The fixture of the storage client's tests: a map tree of the test's own, its listener and zones.
#include "support/ApiThreadFixture.h"
#include "support/StorageClientTestSupport.h"

#include <Platform/Utils/Exception.h>

#include <vector>

namespace qortest {

// A map tree of the test's own over the running platform, at the machine's storage unit; the
// test thread is the API thread and ticks the main timer.
class StorageClientTest : public ApiThreadTest {
protected:
    using Bytes = std::vector<uint8_t>;
    static constexpr uint32 kZone = 128; // level 0, column 0, row 0: 21 tiles, the root last
    static constexpr uint32 kZoneTiles = 21;

    void SetUp() override
    {
        ApiThreadTest::SetUp();
        DBReader::TTilesDiskCache::SetStorageUnitSize(0);
        ASSERT_TRUE(m_Tree.Install());
    }
    void TearDown() override
    {
        m_Tree.Close();
        DBReader::TTilesDiskCache::SetStorageUnitSize(0);
        ApiThreadTest::TearDown();
    }
    uint32 Tile(uint32 index, uint32 zone = kZone) const { return m_Zones.GetTileId(zone, index); }
    // Up to n bytes of the record from offset as the reader reads them, and where from.
    Bytes ReadTile(uint32 tile, uint32 offset, uint32 n, DBReader::TDataLocation* location = nullptr)
    {
        Bytes out(n);
        const DBReader::TReaderCustomization plain = {DBReader::eDBAccessShared, nullptr, nullptr};
        const int32 got = m_Tree.Reader().ReadMapData(tile, offset, out.data(), n, DBReader::eMapDataWholeTile, plain, location);
        out.resize(got > 0 ? size_t(got) : 0);
        return out;
    }
    DBReader::IDBStorageUpdate& Update() { return *m_Tree.Client().GetStorageUpd(); }
    // Writes a whole record as the downloader does: whole units, then the rest as the commit.
    bool Download(uint32 tile, const Bytes& record, int32& start)
    {
        start = Update().NewTileStart(tile, uint32(record.size()), false);
        if (start < 0)
            return false;
        Bytes data = record;
        uint32 size = uint32(data.size());
        if (!Update().NewTileData(tile, uint32(start), data.data(), size, false, -1))
            return false;
        uint32 rest = uint32(record.size()) - size;
        return Update().NewTileData(tile, uint32(start) + size, data.data() + size, rest, false, start);
    }
    pz::Exception LastError() const { return *pz::Platform::GetLastErrorData(); }
    // Entry index of kZone's zone file table as stored (all bits set when the file is shorter).
    uint32 TableValue(uint32 index) const
    {
        const Bytes file = m_Tree.ReadZoneFile(kZone);
        if (file.size() < 4 * (index + 1))
            return 0xFFFFFFFFu;
        const uint8_t* p = file.data() + 4 * index;
        return uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16 | uint32(p[3]) << 24;
    }

    DBReader::CQTreeZones m_Zones = StorageZones();
    StorageMapTree m_Tree;
    RecordingStorageListener m_Listener;
};

} // namespace qortest
