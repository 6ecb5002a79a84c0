// Outside bytes through the KML reader: as KML text, or, behind "PK", as a KMZ archive; once with
// every flag set and once with the lists alone, the callback reading each item.
#include "support/FuzzPlatform.h"

#include <EventSource/GeoParser/KmlDecoder.h>

#include <Platform/IO/MemStream.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qorfuzz::StartPlatform();
    // Gathers what the callback reads and feeds the return value, so the optimizer cannot drop
    // those reads as dead work.
    unsigned long long sum = 0;
    const auto callback = [&sum](geoparser::EGenericType kind, void* item, int percent) {
        if (percent < 0 || percent > 100)
            __builtin_trap();
        const auto read = [&sum](const geoparser::TCoordinate& c) {
            // Added as unsigned, so coordinates whose sum passes the type's range wrap around.
            sum += static_cast<unsigned>(c.m_position.x) + static_cast<unsigned>(c.m_position.y);
            if (c.m_extraData)
                sum += c.m_extraData->m_altitude > 0.0;
        };
        // The item arrives untyped and kind alone picks the cast, so each case must name the type
        // that belongs to its kind.
        switch (kind) {
        case geoparser::Point:
            read(static_cast<geoparser::TPoint*>(item)->m_coordinate);
            break;
        case geoparser::CoordinateList:
            for (const geoparser::TCoordinate& c : static_cast<geoparser::TCoordinateList*>(item)->m_coordinates)
                read(c);
            break;
        case geoparser::Track:
            for (const geoparser::TCoordinate& c : static_cast<geoparser::TTrack*>(item)->m_coordinates)
                read(c);
            break;
        case geoparser::Description: {
            const auto* d = static_cast<geoparser::TDescription*>(item);
            sum += d->m_name.GetLength() + d->m_description.GetLength();
            break;
        }
        default:
            // A kind outside the four above counts as a failure; a new one needs its own case
            // here.
            __builtin_trap();
        }
        return true;
    };
    geoparser::DecoderSettings all;
    all.m_readExtraData = all.m_tracksAsList = all.m_waypointsAsPoints = true;
    all.m_trackPointsAsPoints = all.m_waypointsAsList = all.m_routes = true;
    geoparser::DecoderSettings lists;
    lists.m_tracksAsList = lists.m_waypointsAsList = true;
    pz::BinMem in(const_cast<uint8_t*>(data), size, false);
    pz::StringA error;
    // This pass supplies an error string and the next passes nullptr, so both forms of that
    // argument are run.
    geoparser::KmlDecoder(callback, all).Decode(in, &error);
    // Decoding moves the stream; without the rewind the second pass would start where the first
    // one stopped.
    in.SeekStart();
    geoparser::KmlDecoder(callback, lists).Decode(in, nullptr);
    return sum == 1 ? 1 : 0;
}
