#include <Platform/STL/stl_hash.h>

namespace pz {

uint64 StrongHash2(const void* data, std::size_t length)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    uint32 h = 0;
    for (std::size_t i = 0; i < length; ++i)
        h = h * 31u + p[i];
    return h;
}

std::size_t _shash_prime_at_least(std::size_t n)
{
    // Trial division stops at the square root: a composite always has a divisor at or below it,
    // so the result is that of dividing by every smaller integer, at a fraction of the cost.
    for (std::size_t c = n < 3 ? 3 : n;; ++c) {
        bool prime = true;
        for (std::size_t d = 2; d * d <= c; ++d)
            if (c % d == 0) {
                prime = false;
                break;
            }
        if (prime)
            return c;
    }
}

} // namespace pz
