#pragma once
// A source of located items outside the map database (landmark stores, map overlays) that the
// search around reads tile by tile: its items are kept in quadtree tiles of one level of its own.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

class IExternalLocation : public pzAlloc {
public:
    // One item as the source hands it.
    struct TLocation {
        pz::Vec2<int> m_Pos; // internal integer map coordinates
        pz::StringW m_Name;
        pz::StringW m_Details; // the second text, shown after the name on a line of its own
        uint32 m_nIndex = 0;   // the item id: the source's own index, given back in results
        // For the controllers' distance test: headings in degrees (0xFFFF none) and the item's own
        // limit of distance from a route in metres (0xFFFFFFFF none).
        uint16 m_headings[2] = {0xFFFF, 0xFFFF};
        uint32 m_locationLimit = 0xFFFFFFFF;
    };

    // Calls accept once per item of the storage tile (a tile of GetStorageTileLevel's level);
    // false when the tile cannot be read. accept answers false when the search could not keep it.
    virtual bool ReadLocations(unsigned tileId, pz::function<bool, const TLocation&> accept) = 0;
    // The level of the storage tiles, 0 to 12.
    virtual unsigned GetStorageTileLevel() const = 0;
    virtual ~IExternalLocation() = default;
};
