// Outside bytes through the NMEA reader with every flag set, and each line through the one-sentence
// position parser, on one parser so that the values carried between sentences are exercised too.
#include "EventSource/GeoDecoderFuzz.h"

#include <EventSource/ExternalSensorData.h>
#include <EventSource/GeoParser/NmeaDecoder.h>

#include <API/String.h>

#include <cmath>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int result = qorfuzz::DecodeAllFlags<geoparser::NMEADecoder>(data, size, false, false);
    NmeaSentenceParser::ClockSeam() = [] { return int64_t(1798979719000); };
    NmeaSentenceParser parser;
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        // The application's text is UTF-16: each byte one code unit.
        std::u16string line;
        for (size_t i = start; i < end; ++i)
            line += char16_t(static_cast<unsigned char>(text[i]));
        if (const std::shared_ptr<qor::sense::IPosition> p =
                parser.producePosition(qor::String(line.c_str(), int(line.size())))) {
            // A position's time is a day of the years 1901 to 2099 (the clock's day at most a day back).
            const int64_t t = p->getAcquisitionTimestamp();
            if (t < -2177452800000LL || t > 4102444800000LL)
                __builtin_trap();
        }
        start = end + 1;
    }
    return result;
}
