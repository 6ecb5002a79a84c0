#include <EventSource/MapMatching/MapUtils.h>

namespace esm {
namespace mm {

unsigned char MapUtils::AssessRoadImportanceFromType(unsigned char type)
{
    // Road types 0 .. 18; later types are the least roads.
    static constexpr unsigned char kImportance[] = {0, 0, 0, 1, 1, 2, 2, 3, 0, 0, 0, 1, 1, 2, 3, 3, 3, 3, 2};
    return type < sizeof(kImportance) ? kImportance[type] : 3;
}

} // namespace mm
} // namespace esm
