// Link collection over a one-tile byte-coded map: the input's first byte is the tile record's
// records offset (0xFF: the one the header gives), the rest its detailed links section; in
// both forms (the tile's own list, and the tiles around the tile's centre), and the nearest links
// of several positions, which walks the section on its own. Whatever the bytes, nothing is read
// outside the section, and every record handed on or matched lies inside it.
#include <DBTools/DBTools.h>

#include <DBReader/LinkAllData.h>
#include <DBReader/LinkRoutingData.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>

#include "support/CustomizationToolbox.h"
#include "support/FuzzPlatform.h"
#include "support/LinkDrawTestSupport.h"

#include <cstdint>
#include <vector>

using qorfuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int recordsOffset = data[0] == 0xFF ? -1 : int(data[0]);
    ++data;
    --size;
    // The map's limit of points per link below the decoder's, so that the nearest-link walk meets
    // links of more points than its scratch holds.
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
    // A section the reader does not take as a tile record leaves nothing to collect.
    tile.Put(std::vector<uint8_t>(data, data + size), {}, recordsOffset);
    // A fresh tile access: the header of the previous input is not kept.
    qortest::CustomizationToolbox toolbox;
    if (!toolbox.Open(map.Reader().weak_from_this().lock()))
        return 0;
    CDBTools* tools = toolbox.m_pTools.get();
    const uint32 id = qortest::DetailedLinksTile::Tile();
    const auto inside = [&](const DBReader::TLinkAllData& l, const CDBTools::TSearchInfo& info) {
        Check(l.m_uiTileID == id && info.m_TileId == id && l.m_uiOffset < size);
        Check(uint32(l.m_nNumPoints) <= map.Reader().MapBaseValues()->LINK_MAX_SHAPE_POINTS);
    };
    CDBTools::TTilesList tiles;
    tiles.push_back(id);
    tools->CollectLinks(
        tiles,
        [&](DBReader::TLinkAllData& l, DBReader::TLinkRoutingData&, CDBTools::TSearchInfo& info) {
            inside(l, info);
            return true;
        },
        0x041E);
    pz::Envelope<int> e;
    map.Reader().MapBaseValues()->GetTileEnvelope(id, e);
    tools->CollectLinks(
        pz::Vec2<int>((e.left + e.right) / 2, (e.top + e.bottom) / 2),
        [&](DBReader::TLinkAllData& l, CDBTools::TSearchInfo& info) {
            inside(l, info);
            return true;
        },
        50, 0x041E);
    const pz::vec2i centre((e.left + e.right) / 2, (e.top + e.bottom) / 2);
    const pz::vec2i positions[] = {centre, pz::vec2i(e.left + 10, e.top + 10), pz::vec2i(e.right - 10, e.bottom - 10)};
    CDBTools::TMapObject objects[3];
    tools->FindNearestMapObjects(positions, 3, objects, 0x200, 100);
    for (const CDBTools::TMapObject& o : objects)
        Check(o.uiDistance == 0xFFFFFFFFu || (o.uiTileId == id && o.uiLinkOffset < size && o.uiSegment < 64));
    return 0;
}
