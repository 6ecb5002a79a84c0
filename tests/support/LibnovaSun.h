#pragma once
// libnova's sunrise and sunset with the sun of date: its solar coordinates refer to the mean
// equinox of J2000, which ln_get_solar_rst keeps and which costs it a minute a decade away from
// 2000; precessed to the date, the rise and set search has no such drift.
#include <libnova/precession.h>
#include <libnova/rise_set.h>
#include <libnova/solar.h>

namespace qortest {

inline void SunOfDate(double jd, ln_equ_posn* out)
{
    ln_equ_posn j2000;
    ln_get_solar_equ_coords(jd, &j2000);
    ln_get_equ_prec2(&j2000, JD2000, jd, out);
}

// 0, or 1 (circumpolar) and -1 (never rises) as libnova answers.
inline int SunOfDateRst(double jd, ln_lnlat_posn* observer, ln_rst_time* rst)
{
    return ln_get_body_rst_horizon(jd, observer, SunOfDate, LN_SOLAR_STANDART_HORIZON, rst);
}

} // namespace qortest
