// The base values' three sections from outside bytes: the first byte picks the base-values
// stream (0), the sign colour schemes (1) or the extended values (2); the rest is the section.
// Every read must stay inside the section and end; a stream that reads gives usable levels.
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <Platform/IO/MemStream.h>

#include <QTreeTools/QTreeIdOps.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // An exact copy, so that the sanitizer sees any read past the section.
    std::vector<uint8_t> section(data + 1, data + size);
    pz::BinMem stream(section.empty() ? nullptr : section.data(), (unsigned long)section.size(), false);
    DBReader::CMapBaseValues values;
    switch (data[0] % 3) {
    case 0:
        if (values.Read(stream)) {
            if (values.MAP_DETAILED_LEVEL > 12 || values.MAP_ROOT_COLUMNS == 0 || values.MAP_ZONE_LEVEL > 6)
                std::abort();
            for (uint32 level = 0; level <= 12; ++level)
                for (uint32 type = 0; type < 16; ++type)
                    values.GetResourceParentTileId(qttools::TTileIdOps::BuildID(0, 0, level), DBReader::TMapDataTypes(type));
            for (uint16 i = 0; i < 3; ++i) {
                values.GetLinkTypeId(i);
                values.GetAreaTypeId(i);
                values.GetPoiCategoryId(i);
            }
        }
        break;
    case 1:
        values.ReadSignPatterns(stream);
        break;
    default:
        values.ReadExtended(stream);
        break;
    }
    return 0;
}
