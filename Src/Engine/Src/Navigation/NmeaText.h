#pragma once
// Number fields of NMEA sentences, shared by the position log and the export writers.
#include <Platform/Strings/DString.h>

#include <cstdio>

// printf of one number with a decimal point whatever the C locale says: a decimal comma would
// split the field in two.
inline void AppendNmeaNumber(pz::StringA& out, const char* format, double value)
{
    char text[512];
    std::snprintf(text, sizeof text, format, value);
    for (char* c = text; *c; ++c)
        if (*c == ',')
            *c = '.';
    out.Append(text);
}
