#pragma once
// The text writers' numbers keep '.' whatever the C library's locale: a comma would break the
// formats' number lists. The writing thread formats in the C numeric locale while one lives.
#include <clocale>
#include <locale.h>

namespace geoparser {

class CNumericLocale {
public:
    CNumericLocale() : m_previous(Numeric() ? uselocale(Numeric()) : nullptr) {}
    ~CNumericLocale()
    {
        if (m_previous)
            uselocale(m_previous);
    }
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;

private:
    static locale_t Numeric()
    {
        static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
        return c;
    }
    locale_t m_previous;
};

} // namespace geoparser
