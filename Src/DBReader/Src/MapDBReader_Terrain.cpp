// Stand-in for the terrain profile decoder until it lands: records of maps that carry a terrain
// profile after their cost section cannot be walked yet, so they fail rather than be misread.
#include <DBReader/MapDBReader.h>

namespace DBReader {

bool CDBReader::ReadTerrainProfile(TLinkRoutingData*, uint8*&, uint32&, bool, uint32)
{
    return false;
}

bool CDBReader::ReadTerrainProfile(uint64&, pz::procedure<bool>&, TLinkRoutingData*, uint32&, bool)
{
    return false;
}

} // namespace DBReader
