#include <Platform/Compression/Zip.h>

namespace pz {

int32 Zip::ZLibCompressLevel(PCompressLevels level)
{
    static const int32 kLevels[] = {1, 1, 2, 5, 9};
    const unsigned index = static_cast<unsigned>(level);
    return index < sizeof kLevels / sizeof kLevels[0] ? kLevels[index] : -1;
}

} // namespace pz
