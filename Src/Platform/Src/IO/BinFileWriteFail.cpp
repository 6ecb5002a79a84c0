#include <Platform/IO/BinFileWriteFail.h>
#include <Platform/Math/Math.h>

namespace pz_test {

unsigned long BinFile_WriteFail::Write(const void* src, unsigned long n)
{
    unsigned long length = n;
    if (m_ratio && n) {
        const int high = static_cast<int>(m_ratio * m_ratio);
        const unsigned r = static_cast<unsigned>(pz::Math<int>::RangeRandom(1, high));
        if (r % m_ratio == 0)
            length = static_cast<unsigned long>(pz::Math<int>::RangeRandom(1, static_cast<int>(n)));
    }
    return pz::BinFile::Write(src, length);
}

} // namespace pz_test
