// Zone file paths from outside (a folder listing, the online map cache's clean-up): a path that
// names a zone of the map version ends in a zone file's name.
#include <DBReader/Storage/Client/TilesDiskCache.h>

#include "DiskCacheFuzz.h"

#include <cstdint>
#include <string>

// Bytes 0-3: the map version (little-endian); the rest the path, UTF-16 little-endian.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const uint32 version = uint32(data[0]) | uint32(data[1]) << 8 | uint32(data[2]) << 16 | uint32(data[3]) << 24;
    std::u16string path;
    for (size_t i = 4; i + 1 < size; i += 2)
        path.push_back(char16_t(data[i] | data[i + 1] << 8));
    path = path.substr(0, path.find(u'\0'));
    uint32 zone = 0;
    if (!DBReader::TTilesDiskCache::ParseZoneFileName(path.c_str(), version, zone))
        return 0;
    const size_t slash = path.rfind(u'/');
    diskcachefuzz::Check(slash != std::u16string::npos);
    // "??_<version>_<zone>.dat1" at least: three characters, two numbers of a digit or more.
    const std::u16string name = path.substr(slash + 1);
    diskcachefuzz::Check(name.size() >= 3 + 2 + 1 + 5);
    uint64 value = 0;
    size_t i = 3;
    for (; i < name.size() && name[i] >= u'0' && name[i] <= u'9'; ++i)
        value = value * 10 + uint32(name[i] - u'0');
    diskcachefuzz::Check(i > 3 && value == version && name[i] == u'_');
    return 0;
}
