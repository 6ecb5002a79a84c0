#pragma once
// The shape reader target's input: the three files of a shapefile in one byte string,
//   u16 shx length | u16 dbf length | shx bytes | dbf bytes | shp bytes (the rest)
// (little-endian; lengths beyond the input are cut), so that a mutation can reach each file.
#include <ShapeReader/ShapeReader.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace qorfuzz {

inline shapereader::TShapeFileBytes SplitShapeFiles(const uint8_t* data, size_t size)
{
    shapereader::TShapeFileBytes files;
    if (size < 4)
        return files;
    const char* p = reinterpret_cast<const char*>(data) + 4;
    size_t left = size - 4;
    const size_t shx = std::min<size_t>(left, size_t(data[0] | data[1] << 8));
    files.shx.assign(p, shx);
    p += shx;
    left -= shx;
    const size_t dbf = std::min<size_t>(left, size_t(data[2] | data[3] << 8));
    files.dbf.assign(p, dbf);
    files.shp.assign(p + dbf, left - dbf);
    return files;
}

inline std::string JoinShapeFiles(const shapereader::TShapeFileBytes& files)
{
    std::string out;
    out += char(files.shx.size() & 0xFF);
    out += char(files.shx.size() >> 8 & 0xFF);
    out += char(files.dbf.size() & 0xFF);
    out += char(files.dbf.size() >> 8 & 0xFF);
    return out + files.shx + files.dbf + files.shp;
}

} // namespace qorfuzz
