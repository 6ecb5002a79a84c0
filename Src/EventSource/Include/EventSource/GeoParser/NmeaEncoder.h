#pragma once
// Writes the points of the CoordinateList items as NMEA 0183 sentences after an optional two-line
// header: a point read from NMEA is written back as its own sentence kind, any other point as GGA
// or RMC by turns.
#include <EventSource/GeoParser/GeographicFile.h>

namespace geoparser {

class NmeaEncoder final : public AbstractGeographicFileEncoder {
public:
    bool Write(const pz::vector<pz::shared_ptr<TGenericType>>& items, pz::Stream& stream) override;
    // The "$PZ_LOG" and "$GPMAP" lines when the last Metadata item names a creator.
    static void AddXqHeader(pz::Stream& stream, const pz::vector<pz::shared_ptr<TGenericType>>& items);
    // GGA or RMC by the turn in wasGprmcMsg, which it flips; nothing without extra data.
    static void GenericDataToStream(const TCoordinate& coordinate, pz::Stream& stream, bool& wasGprmcMsg);
};

// The XOR of the text after a leading "$" up to the first "*".
unsigned NmeaChecksum(const char* text);
// One GGA or RMC sentence of a point with extra data (nothing without); a text that would break
// the sentence is written as an empty field.
void GPGGA_MsgToStream(const TCoordinate& coordinate, pz::Stream& stream);
void GPRMC_MsgToStream(const TCoordinate& coordinate, pz::Stream& stream);

} // namespace geoparser
