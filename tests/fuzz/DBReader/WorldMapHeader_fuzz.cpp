// The world map header stream from outside bytes: the file goes through the reader's Create with
// every section handler (a storage that takes the tile data section is set for the process).
// Every input must end; a read that succeeds leaves base values whose levels the reader can use.
#include <DBReader/DBStorage.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include "support/DBReaderTestSupport.h"
#include "support/FuzzPlatform.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static qortest::ScopedFakeStorage* storage = new qortest::ScopedFakeStorage();
    (void)storage;
    static const std::string path = qorfuzz::ScratchPath("WM_fuzz.map");
    static const std::u16string path16 = qorfuzz::ToU16(path);
    if (!qorfuzz::WriteFile(path, data, size))
        return 0;
    pz::shared_ptr<DBReader::CDBReader> reader = pz::make_shared<DBReader::CDBReader>(nullptr);
    if (!reader)
        return 0;
    if (reader->Create(path16.c_str(), nullptr)) {
        const DBReader::CMapBaseValues* values = reader->MapBaseValues();
        if (!values || values->MAP_DETAILED_LEVEL > 12 || values->MAP_ROOT_COLUMNS == 0)
            std::abort();
        char* bytes = nullptr;
        uint16* figures = nullptr;
        for (uint32 id = 0; id < 4; ++id) {
            reader->GetLanePattern(id, bytes);
            reader->GetLaneFigPattern(id, figures);
            reader->GetLaneConPattern(id, figures);
        }
    }
    uint32 version = 0;
    DBReader::CDBReader::ExtractMapVersionFromHeader(path16.c_str(), version);
    return 0;
}
