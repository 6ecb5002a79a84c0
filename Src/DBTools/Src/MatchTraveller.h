#pragma once
// The attribute bit that keeps a traveller of geometry matching off a link.
#include <DBTools/DBTools.h>

namespace dbtools {

// 0 for a traveller that nothing excludes.
inline uint32 ExclusionBit(CDBTools::EMatchTransportType type)
{
    switch (type) {
    case CDBTools::EMatchTransportType_Car:
        return 0x200;
    case CDBTools::EMatchTransportType_Truck:
        return 0x80;
    case CDBTools::EMatchTransportType_Bicycle:
        return 0x20;
    case CDBTools::EMatchTransportType_Pedestrian:
        return 0x8;
    default:
        return 0;
    }
}

} // namespace dbtools
