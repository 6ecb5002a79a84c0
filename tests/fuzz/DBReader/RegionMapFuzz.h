#pragma once
// What the region map targets share: a maps folder under the process's scratch folder set as the
// application's data path, and the checks every loaded region must pass.
#include <DBReader/Storage/Client/ListInstalledMaps.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>

#include "support/FuzzPlatform.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace regionfuzz {

constexpr uint32 kWorldVersion = (7u << 16) | 2u;

// "<scratch>/data/Data/Maps", made and set up on first use.
inline const std::string& MapsFolder()
{
    static const std::string folder = [] {
        const std::string res = qorfuzz::ScratchPath("res"), data = qorfuzz::ScratchPath("data");
        ::mkdir(res.c_str(), 0700);
        ::mkdir(data.c_str(), 0700);
        ::mkdir((data + "/Data").c_str(), 0700);
        ::mkdir((data + "/Data/Maps").c_str(), 0700);
        pz::Platform::GetPlatformData()->m_pSystem->SetAppPaths(qorfuzz::ToU16(res).c_str(), false,
                                                                qorfuzz::ToU16(data).c_str(), true);
        return data + "/Data/Maps";
    }();
    return folder;
}

inline void CheckRegions(DBReader::CInstalledMapsList& list)
{
    for (uint32 i = 0; i < list.GetRegionCount(); ++i) {
        DBReader::CInstalledMapsList::TRegion* r = list.GetRegion(i);
        const uint64 size = r->m_FileSize;
        if (uint64(r->m_ZonesOffset) + r->m_ZonesSize > size || uint64(r->m_CountriesOffset) + r->m_CountriesSize > size ||
            uint64(r->m_UFOffset) + r->m_UFSize > size || uint64(r->m_LocOffset) + r->m_LocSize > size ||
            r->m_Envelope.left > r->m_Envelope.right || r->m_Envelope.top > r->m_Envelope.bottom)
            std::abort();
        pz::vector<DBReader::CInstalledMapsList::TRegZoneOffset> zones;
        if (!list.GetRegZoneOffsets(r, zones))
            continue;
        // Every zone starts inside the section, after at least its count byte, and no earlier
        // than the zone before it.
        const uint64 end = uint64(r->m_ZonesOffset) + r->m_ZonesSize;
        uint64 previous = uint64(r->m_ZonesOffset) + 1;
        for (const DBReader::CInstalledMapsList::TRegZoneOffset& zone : zones) {
            if (zone.m_Offset < previous || zone.m_Offset > end)
                std::abort();
            previous = zone.m_Offset;
        }
    }
}

} // namespace regionfuzz
