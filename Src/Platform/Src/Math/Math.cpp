// Members of pz::Math<T> and its three instances.
#include <Platform/Math/Math.h>

#include <cstdlib>

namespace pz {

template <class T> T Math<T>::RangeRandom(T low, T high)
{
    const T span = static_cast<T>(high - low);
    const double r = static_cast<double>(std::rand());
    return static_cast<T>(low + static_cast<T>(static_cast<double>(span) * r / 2147483647.0));
}

template class Math<int>;
template class Math<float>;
template class Math<double>;

} // namespace pz
