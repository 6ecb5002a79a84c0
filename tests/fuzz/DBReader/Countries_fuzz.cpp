// The country sections from outside bytes: the first byte picks the country records (0), the
// countries of the tiles over five fixed records (1, with bit 7 for a trimmed header), the
// provider exceptions (2) or a region file's country list over those records (3); the rest is the
// section. A load must stay inside the section, and every
// list handed out afterwards must end inside the loaded buffers.
#include <DBReader/Countries.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <MapWriter/CountryWriter.h>
#include <Platform/IO/MemStream.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/FakeLanguageUtils.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void WalkTiles(const DBReader::TTileISOMgr& tiles, const DBReader::TCountryAdmMgr& countries)
{
    volatile uint32 sum = 0;
    for (uint32 level = 0; level <= 12; ++level) {
        const uint32 side = 1u << level;
        for (uint32 step = 0; step < 8; ++step) {
            const uint32 column = (step * 0x9E37u) % (2 * side), row = (step * 0x7F4Au) % side;
            const uint32 tile = qttools::TTileIdOps::BuildID(column, row, level);
            const uint8* ids = tiles.GetTileCountryIds(tile);
            const uint32* isos = tiles.GetTileCountryISOs(tile);
            if ((ids == nullptr) != (isos == nullptr))
                std::abort();
            for (; ids && *ids; ++ids) {
                if (*ids > countries.GetCount())
                    std::abort();
                sum = sum + *ids;
            }
            for (; isos && *isos; ++isos)
                sum = sum + *isos;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // An exact copy, so that the sanitizer sees any read past the section.
    std::vector<uint8_t> section(data + 1, data + size);
    pz::BinMem stream(section.empty() ? nullptr : section.data(), (unsigned long)section.size(), false);
    qortest::FakeIsoLanguageUtils language;
    DBReader::TCountryAdmMgr countries;
    switch (data[0] & 0x7F) {
    case 0:
        if (countries.Load(stream, &language)) {
            volatile uint32 sum = 0;
            for (uint32 id = 0; id <= countries.GetCount() + 1; ++id) {
                const char* text = countries.GetCountryISOText(id);
                sum = sum + countries.GetCountryISO(id) + (text ? uint8(text[2]) + uint8(text[3]) : 0);
            }
            sum = sum + countries.GetCountryId("DEU") + (countries.GetCountryISOTextByZone(1) ? 1 : 0);
        }
        break;
    case 1:
    case 3: {
        std::vector<uint8_t> records = mapwriter::EncodeCountries(
            {{"AUT", 0, 0, {}}, {"BEL", 1, 2, {}}, {"CHE", 0, 0, {}}, {"DEU", 0, 0, {}}, {"ESP", 0, 0, {}}});
        pz::BinMem recordStream(records.data(), (unsigned long)records.size(), false);
        if (!countries.Load(recordStream, &language))
            std::abort();
        if ((data[0] & 0x7F) == 3) {
            // The list from the second byte on, as long as the first says, in bytes.
            pz::list<uint16> listed;
            const uint32 length = section.empty() ? 0 : section[0];
            if (!countries.RefreshRegion(stream, 1, length, listed))
                std::abort();
            for (uint16 position : listed)
                if (position >= countries.GetCount() || !countries.IsOnboard(position + 1u))
                    std::abort();
            break;
        }
        DBReader::CMapBaseValues values;
        values.MAP_DETAILED_LEVEL = 12;
        values.MAP_ZONE_LEVEL = 4;
        values.MAP_PROVIDER = (data[0] & 0x80) ? 12 : 2;
        values.MAP_VERSION = 409u << 16 | 7u;
        DBReader::TTileISOMgr tiles;
        if (tiles.Load(stream, &values, &countries))
            WalkTiles(tiles, countries);
        break;
    }
    default: {
        DBReader::TDataProviderExc exceptions;
        uint32 provider = 0;
        if (exceptions.Load(stream, nullptr))
            exceptions.GetProvider(language.Pack("DEU"), provider);
        break;
    }
    }
    return 0;
}
