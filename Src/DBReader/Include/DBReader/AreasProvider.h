#pragma once
// The consumer of decoded areas: the area tiles of the renderer's data provider hand out their own
// areas, which the loaders fill in section order, polygons first.
#include <DBReader/DrawArea.h>

namespace DBReader {

class IAreasProvider {
public:
    // Room for count areas (polygons and polylines together); false stops the load.
    virtual bool Resize(uint32 count) = 0;
    // Random access for consumers; the loaders do not call it.
    virtual TDrawArea* GetArea(uint32 index, bool polyline) = 0;
    // Restarts the consumer's iteration; the loaders do not call it.
    virtual TDrawArea* GetStartArea(bool polyline) = 0;
    // The next area to fill, in its initial state: after Resize(count), one for each of the first
    // count calls.
    virtual TDrawArea* GetNextArea(bool polyline) = 0;
    // The area has been decoded.
    virtual void Finished(TDrawArea*) {}

protected:
    ~IAreasProvider() = default;
};

} // namespace DBReader
