// Zone files of the tile disk cache from outside bytes (the folder is writable by anyone who can
// reach the disk): the tile table and the records it points at are read through the storage
// client, and no read goes past the file.
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Client/StorageClient.h>
#include <MapWriter/WorldMapWriter.h>
#include <MapWriter/ZoneFileWriter.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>

#include "support/FuzzPlatform.h"

#include <sys/stat.h>

#include "DiskCacheFuzz.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// A reader of map version 7 (detailed level 12, zone level 3) over a zone folder of its own.
struct TTree {
    std::string zones;
    pz::shared_ptr<DBReader::CDBReader> reader;
};

TTree& Tree()
{
    static TTree tree = [] {
        TTree t;
        const std::string res = qorfuzz::ScratchPath("res"), data = qorfuzz::ScratchPath("data");
        ::mkdir(res.c_str(), 0700);
        ::mkdir(data.c_str(), 0700);
        t.zones = data + "/Zones";
        ::mkdir(t.zones.c_str(), 0700);
        pz::Platform::GetPlatformData()->m_pSystem->SetAppPaths(qorfuzz::ToU16(res).c_str(), false,
                                                                qorfuzz::ToU16(data).c_str(), true);
        mapwriter::TBaseValuesDesc values;
        values.versionLow = 7;
        values.provider = 2;
        values.linkMaxPoints = 500;
        values.addrMatchA = 65535 + 10;
        values.addrMatchB = 65535 + 20;
        values.zoneLevel = 3;
        mapwriter::CWorldMapWriter map;
        map.Section(0, mapwriter::EncodeBaseValues(values));
        map.Section(10, mapwriter::EncodeWorldMapZones({}));
        const std::string world = data + "/WM_7.map";
        if (!map.WriteFile(world))
            std::abort();
        t.reader = pz::make_shared<DBReader::CDBReader>(nullptr);
        if (!t.reader->Create(qorfuzz::ToU16(world).c_str(), nullptr) || !t.reader->Open(qorfuzz::ToU16(t.zones).c_str()))
            std::abort();
        return t;
    }();
    return tree;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TTree& tree = Tree();
    const std::string path = tree.zones + "/" + mapwriter::ZoneFileName(7, 128);
    if (!qorfuzz::WriteFile(path, data, size))
        return 0;
    DBReader::IDBStorage& storage = *tree.reader->GetStorage();
    // The folder scan registers the file again and the zone's table is built anew.
    if (!storage.Open(nullptr, tree.reader->MapBaseValues()))
        std::abort();
    const DBReader::TReaderCustomization plain = {DBReader::eDBAccessShared, nullptr, nullptr};
    const qttools::CQTreeZonesDef<unsigned int>& zones = *storage.GetQTZone();
    for (uint32 index = 0; index < 21; ++index) {
        const uint32 tile = zones.GetTileId(128, index);
        uint8 buffer[600];
        DBReader::TDataLocation location = DBReader::eLocationNone;
        const int32 got = tree.reader->ReadMapData(tile, 0, buffer, sizeof buffer, DBReader::eMapDataWholeTile, plain, &location);
        diskcachefuzz::Check(got >= 0 && uint64(got) <= size);
        diskcachefuzz::Check(got == 0 || location == DBReader::eLocationOnlineCache);
        DBReader::TTileData header;
        bool found = false;
        tree.reader->GetTile(tile, header, found, plain);
    }
    return 0;
}
