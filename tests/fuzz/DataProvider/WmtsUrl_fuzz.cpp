// A WMTS URL template and a tile id from outside bytes, through the URL expansion. Input:
//
//   tile id (8 bytes, little-endian) | template ...
//
// Every run must end; a template without a brace comes back unchanged, and each placeholder adds
// at most the text of one value.
#include "support/FuzzPlatform.h"

#include "../../../Src/DataProvider/Src/TilesDownloader/WmtsTilesDownloader.h"

#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = (qorfuzz::StartPlatform(), true);
    if (!started || size < 8)
        return 0;
    uint64_t id = 0;
    for (int i = 7; i >= 0; --i)
        id = id << 8 | data[i];
    const std::string text(reinterpret_cast<const char*>(data) + 8, size - 8);
    const pz::StringA urlTemplate(text.c_str());
    const pz::StringA url = dp::online::CWmtsTilesDownloader::TileUrl(urlTemplate, id);
    const std::string before(urlTemplate.GetPtr() ? urlTemplate.GetPtr() : "");
    const std::string after(url.GetPtr() ? url.GetPtr() : "");
    if (before.find('{') == std::string::npos)
        qorfuzz::Check(after == before);
    // Three or four placeholders of 3 characters, each value 11 characters at most
    // ("4294967295", "-180.000000").
    qorfuzz::Check(after.size() <= before.size() + 4 * 11);
    return 0;
}
