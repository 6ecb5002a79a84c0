#pragma once
// The bytes of an OSM PBF file holding a buffer of objects, for the benchmarks whose peer is
// libosmium: written through a temporary file, since osmium's writer only writes files.
#include <osmium/io/pbf_output.hpp>
#include <osmium/io/writer.hpp>
#include <osmium/memory/buffer.hpp>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace qorbench {

inline std::string OsmPbfBytes(osmium::memory::Buffer&& buffer, const std::string& stem)
{
    const std::string path =
        (std::filesystem::temp_directory_path() / (stem + "_" + std::to_string(::getpid()) + ".osm.pbf")).string();
    {
        osmium::io::Writer writer(path, osmium::io::overwrite::allow);
        writer(std::move(buffer));
        writer.close();
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    return bytes;
}

} // namespace qorbench
