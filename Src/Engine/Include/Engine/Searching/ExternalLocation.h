#pragma once
// Stand-in for the search services' external location source until they land here: a source of
// locations outside the map database that the location engine reads tile by tile while it runs.
// Its owner completes this file.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

class IExternalLocation : public pzAlloc {
public:
    // One location handed to the engine.
    struct TLocation {
        pz::Vec2<int> m_Pos; // internal integer map coordinates
        pz::StringW m_Name;
        pz::StringW m_Details; // "key=value" pairs joined by ","
        uint32 m_nIndex = 0;   // the source's own index of the location, given back in results
        int32 m_nFurther = -1;
    };

    // Hands the locations of tile tileId to accept, which answers whether the engine keeps one;
    // false when the tile cannot be read.
    virtual bool ReadLocations(unsigned tileId, pz::function<bool, const TLocation&> accept) = 0;
    // The level of the tiles ReadLocations takes.
    virtual unsigned GetStorageTileLevel() const = 0;
    virtual ~IExternalLocation() = default;
};
