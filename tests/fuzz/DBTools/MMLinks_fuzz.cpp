// The links walk for map matching over a one-tile byte-coded map, the input as CollectLinks's
// (records offset byte, then the detailed links section): squares over the whole tile and about
// its corners, each walked twice by one toolbox, the second walk over the record boxes the first
// one kept. Whatever the bytes, both walks answer alike, link for link, and every link handed on
// lies inside the section.
#include <DBTools/DBTools.h>

#include <DBReader/LinkAllData.h>
#include <DBReader/LinkDataHolders.h>
#include <DBReader/LinkRoutingData.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>

#include "support/CustomizationToolbox.h"
#include "support/FuzzPlatform.h"
#include "support/LinkDrawTestSupport.h"

#include <cstdint>
#include <vector>

using qorfuzz::Check;

namespace {

struct TSeen {
    uint64 id;
    int32 points;
    uint64 routeId;
    bool operator==(const TSeen& o) const { return id == o.id && points == o.points && routeId == o.routeId; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int recordsOffset = data[0] == 0xFF ? -1 : int(data[0]);
    ++data;
    --size;
    static qortest::LinkRouteMap map([] {
        qortest::TRouteMapOptions options{false};
        options.linkMaxPoints = 64;
        return options;
    }());
    if (!map.IsValid())
        return 0;
    map.Storage().m_bKeepReads = false;
    map.Storage().m_bKeepReports = false;
    qortest::DetailedLinksTile tile(map);
    tile.Put(std::vector<uint8_t>(data, data + size), {}, recordsOffset);
    qortest::CustomizationToolbox toolbox;
    if (!toolbox.Open(map.Reader().weak_from_this().lock()))
        return 0;
    CDBTools* tools = toolbox.m_pTools.get();
    const uint32 id = qortest::DetailedLinksTile::Tile();
    pz::Envelope<int> e;
    map.Reader().MapBaseValues()->GetTileEnvelope(id, e);
    const auto walk = [&](pz::Vec2<int> at, uint32 metres, std::vector<TSeen>& seen) {
        return tools->GetMMLinksAroundPosition(
            at, metres,
            [&](unsigned long linkId, const DBReader::TLinkAllDataEx* l, const DBReader::TLinkRoutingData* r) {
                Check(uint32(linkId >> 32) == id && uint32(linkId) < size && l && r);
                Check(uint32(l->m_nNumPoints) <= map.Reader().MapBaseValues()->LINK_MAX_SHAPE_POINTS);
                seen.push_back(TSeen{uint64(linkId), l->m_nNumPoints, r->ullLinkId});
                return true;
            });
    };
    const pz::Vec2<int> places[] = {pz::Vec2<int>((e.left + e.right) / 2, (e.top + e.bottom) / 2),
                                    pz::Vec2<int>(e.left + 10, e.top + 10), pz::Vec2<int>(e.right - 10, e.bottom - 10)};
    const uint32 radii[] = {5000, 20, 20};
    for (size_t k = 0; k < 3; ++k) {
        std::vector<TSeen> first, second;
        const bool a = walk(places[k], radii[k], first);
        const bool b = walk(places[k], radii[k], second);
        Check(a == b && first == second);
    }
    return 0;
}
