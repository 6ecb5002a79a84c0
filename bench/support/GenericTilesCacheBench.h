#pragma once
// What the generic tiles cache benchmarks share: a scratch folder of the process and the tile
// payload, the same bytes in our cache and in its peers.
#include <Platform/IO/MemStream.h>
#include <Platform/Types.h>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace qorbench {

// <temp>/<prefix><pid>, made here.
inline std::string GtcBenchFolder(const char* prefix)
{
    const std::string f = (std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(f);
    return f;
}

inline pz::BinMem GtcBenchPayload(uint32 size)
{
    pz::BinMem m;
    for (uint32 i = 0; i < size; ++i) {
        const unsigned char b = static_cast<unsigned char>(i * 31 + 7);
        m.Write(&b, 1);
    }
    return m;
}

} // namespace qorbench
