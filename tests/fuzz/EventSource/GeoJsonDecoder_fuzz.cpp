// Outside bytes through the GeoJSON reader with every flag set, the callback reading each item.
#include "support/FuzzPlatform.h"

#include <EventSource/GeoParser/GeoJsonDecoder.h>

#include <Platform/IO/MemStream.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qorfuzz::StartPlatform();
    geoparser::DecoderSettings settings;
    settings.m_readExtraData = settings.m_tracksAsList = settings.m_waypointsAsPoints = true;
    settings.m_trackPointsAsPoints = settings.m_waypointsAsList = settings.m_routes = true;
    unsigned long long sum = 0;
    geoparser::GeoJsonDecoder decoder(
        [&sum](geoparser::EGenericType kind, void* item, int percent) {
            if (percent < 0 || percent > 100)
                __builtin_trap();
            const auto read = [&sum](const geoparser::TCoordinate& c) {
                sum += static_cast<unsigned>(c.m_position.x) + static_cast<unsigned>(c.m_position.y);
                if (c.m_extraData)
                    sum += c.m_extraData->m_isoTime.GetLength() + static_cast<unsigned long long>(c.m_extraData->m_altitude != 0);
                if (c.m_dilution)
                    sum += c.m_dilution->m_hdop > 1.0;
            };
            if (kind == geoparser::Point)
                read(static_cast<geoparser::TPoint*>(item)->m_coordinate);
            else if (kind == geoparser::CoordinateList)
                for (const geoparser::TCoordinate& c : static_cast<geoparser::TCoordinateList*>(item)->m_coordinates)
                    read(c);
            else
                __builtin_trap();
            return true;
        },
        settings);
    pz::BinMem in(const_cast<uint8_t*>(data), size, false);
    pz::StringA error;
    decoder.Decode(in, &error);
    // A second stream through the same decoder.
    in.SeekStart();
    decoder.Decode(in, nullptr);
    return sum == 1 ? 1 : 0;
}
