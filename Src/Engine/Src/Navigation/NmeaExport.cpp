// The GGA and RMC sentences of the NMEA export of track points are the NMEA encoder's.
#include <Engine/Navigation/GPSLogGenerator.h>
#include <EventSource/GeoParser/NmeaEncoder.h>

void GPSLogGenerator::GPGGA_MsgToStream(geoparser::TCoordinate point, pz::Stream& stream)
{
    geoparser::GPGGA_MsgToStream(point, stream);
}

void GPSLogGenerator::GPRMC_MsgToStream(geoparser::TCoordinate point, pz::Stream& stream)
{
    geoparser::GPRMC_MsgToStream(point, stream);
}
