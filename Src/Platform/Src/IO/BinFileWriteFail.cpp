#include <Platform/IO/BinFileWriteFail.h>
#include <Platform/Math/Math.h>

#include <algorithm>
#include <limits>

namespace pz_test {

unsigned long BinFile_WriteFail::Write(const void* src, unsigned long n)
{
    unsigned long length = n;
    if (m_ratio && n) {
        // Both bounds must stay positive ints: N * N overflows 32 bits from N = 46,341 on.
        constexpr uint64 kIntMax = static_cast<uint64>(std::numeric_limits<int>::max());
        const int high = static_cast<int>(std::min<uint64>(static_cast<uint64>(m_ratio) * m_ratio, kIntMax));
        const unsigned r = static_cast<unsigned>(pz::Math<int>::RangeRandom(1, high));
        if (r % m_ratio == 0)
            length = static_cast<unsigned long>(
                pz::Math<int>::RangeRandom(1, static_cast<int>(std::min<uint64>(n, kIntMax))));
    }
    return pz::BinFile::Write(src, length);
}

} // namespace pz_test
