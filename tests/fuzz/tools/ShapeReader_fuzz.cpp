// Shapefile bytes (shp, shx, dbf in one input, see ShapeFileInput.h) through the shape reader: it
// answers false or gives records whose rings hold only points of their shape.
#include "tools/ShapeFileInput.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const shapereader::TShapeFileBytes files = qorfuzz::SplitShapeFiles(data, size);
    std::vector<shapereader::TShapeRecord> records;
    std::string error;
    if (!shapereader::ReadPolygons(files, {"name"}, records, error)) {
        if (!records.empty() || error.empty())
            std::abort();
        return 0;
    }
    const shapereader::TShapeStats stats = shapereader::StatsOf(records);
    // Points come from the shp file, 16 bytes each at the least.
    if (stats.points > files.shp.size() / 16)
        std::abort();
    return 0;
}
