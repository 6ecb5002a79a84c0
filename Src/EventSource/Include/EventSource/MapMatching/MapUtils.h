#pragma once
// Classifications of map attributes that the matched position reports.
#include <Platform/Types.h>

namespace esm {
namespace mm {

class MapUtils {
public:
    // 0 (motorways and their ramps) to 3 (the least roads); every type above 18 is 3. Coarser
    // than the link's own importance: a type-7 ramp counts among the least roads here.
    static unsigned char AssessRoadImportanceFromType(unsigned char type);
};

} // namespace mm
} // namespace esm
