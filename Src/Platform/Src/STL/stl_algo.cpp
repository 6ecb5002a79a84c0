#include <Platform/STL/stl_algo.h>

namespace pz {

int _IntCompare(const void* a, const void* b)
{
    return *static_cast<const int*>(a) - *static_cast<const int*>(b);
}

} // namespace pz
