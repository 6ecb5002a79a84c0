#pragma once
// The foundation's front end to zlib. Only the compression levels exist yet; the buffer, chunked
// stream and archive functions join this class later.
#include <Platform/Types.h>

namespace pz {

class Zip {
public:
    // From fastest to smallest output; ZLibCompressLevel gives the zlib level of each.
    enum PCompressLevels { eLevelFastest = 0, eLevelFast = 1, eLevelLow = 2, eLevelMedium = 3, eLevelBest = 4 };

    // 1, 1, 2, 5, 9 for the five levels; -1 (zlib's default) for any other value.
    static int32 ZLibCompressLevel(PCompressLevels level);
};

} // namespace pz
