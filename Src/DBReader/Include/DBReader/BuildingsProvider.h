#pragma once
// The consumer of decoded buildings: the buildings tile of the data provider owns the buildings
// that it hands out, which the loader fills in section order.
#include <DBReader/DrawBuilding.h>

namespace DBReader {

class IBuildingsProvider {
public:
    // Room for count buildings; false stops the load.
    virtual bool Resize(uint32 count) = 0;
    // The next building to fill, with an empty bounding box; null when there is no room.
    virtual TOutlineDrawBuilding* NewOutlineBuilding() = 0;
    // Whether the tile's buildings are clipped to the tile (true for high-precision maps).
    virtual void SetTileClipFlag(const bool& clipped) = 0;
    // Read back by the consumer; the loader does not call it.
    virtual bool AreBuildingsTileClipped() const = 0;

protected:
    ~IBuildingsProvider() = default;
};

} // namespace DBReader
