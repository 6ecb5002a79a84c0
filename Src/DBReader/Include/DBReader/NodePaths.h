#pragma once
// Seam: the node paths of the map database reader's routing graph; only the link reference the
// map query toolbox hands out is here yet.
#include <Platform/Types.h>

namespace DBReader {

struct TNodePaths {
    // A link: its record offset in its tile and the tile grid id.
    struct TLink {
        uint32 m_uiOffset = 0;
        uint32 m_uiTileId = 0;
    };
};

} // namespace DBReader
