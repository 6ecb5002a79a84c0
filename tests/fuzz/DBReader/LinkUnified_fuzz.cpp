// Unified routing records from outside bytes. Byte 0: bits 0-1 the selector, bit 2 a map with
// surface flags (and the speed-group block); the rest is the record. The parser must stay inside
// the bytes and the arrays.
#include <DBReader/LinkCommons.h>
#include <DBReader/LinkRoutingData.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBReader/UnifiedTiles.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/LinkRouteTestSupport.h"
#include "support/FuzzPlatform.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using qorfuzz::Check;

qortest::TRouteMapOptions Options(bool surfaceFlags)
{
    qortest::TRouteMapOptions o;
    o.bitForm = false;
    o.speedsAndExtraInfo = surfaceFlags;
    o.speedGroups = surfaceFlags ? 2 : 0;
    o.headerTriples[1] = 0x0804;
    return o;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::unique_ptr<qortest::LinkRouteMap> maps[2] = {
        std::unique_ptr<qortest::LinkRouteMap>(new qortest::LinkRouteMap(Options(false))),
        std::unique_ptr<qortest::LinkRouteMap>(new qortest::LinkRouteMap(Options(true)))};
    if (size < 1)
        return 0;
    qortest::LinkRouteMap& map = *maps[(data[0] >> 2) & 1];
    if (!map.IsValid())
        return 0;
    DBReader::CDBReader& reader = map.Reader();
    const uint8 selector = data[0] & 3;
    // An exact copy, so that the sanitizer sees any read past the record.
    std::vector<uint8_t> record(data + 1, data + size);
    uint8* start = record.empty() ? nullptr : record.data();
    const uint32 bytes = uint32(record.size());
    const uint32 tileId = qttools::TTileIdOps::BuildID(5, 3, 10);

    std::unique_ptr<DBReader::TLinkRoutingData> out = qortest::FilledRouting(0x5A);
    DBReader::TLinkCommons commons;
    commons.unReadMask = 0x380;
    commons.nbUFSelector = selector;
    DBReader::TUFHeaderRec header = {tileId, 0, 100, 0};
    uint32 pos = 0;
    if (start && reader.ParseLinkUfRut(start, pos, out.get(), commons, header, 1, bytes)) {
        Check(pos <= bytes);
        Check(out->nbConnStartCount + out->nbConnEndCount <= DBReader::kLinkMaxConnections);
        Check(out->nCdmCount >= 0 && uint32(out->nCdmCount) <= DBReader::kLinkMaxCdm);
        Check(out->nbRoadClass == uint8(~selector));
    }
    return 0;
}
