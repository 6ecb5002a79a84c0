/*
 * Builds the encoder or decoder for a given file type. Both factories work alike: a type outside
 * the known range gives an empty pointer, an installed Maker() hook replaces the built-in choice,
 * and otherwise a switch picks the class. Decoders also receive the callback and settings that
 * they work with.
 */
#include <EventSource/GeoParser/GeoJsonDecoder.h>
#include <EventSource/GeoParser/GeoJsonEncoder.h>
#include <EventSource/GeoParser/GeographicFile.h>
#include <EventSource/GeoParser/GpxDecoder.h>
#include <EventSource/GeoParser/GpxEncoder.h>
#include <EventSource/GeoParser/KmlDecoder.h>
#include <EventSource/GeoParser/KmlEncoder.h>
#include <EventSource/GeoParser/NmeaDecoder.h>
#include <EventSource/GeoParser/NmeaEncoder.h>

namespace geoparser {

pz::shared_ptr<IGeographicFileEncoder> IGeographicFileEncoder::CreateEncoder(EFileType type)
{
    // The range check relies on GPX being the lowest and GeoJSON the highest value of the enum,
    // and it stands before the hook, so Maker() is not asked about other values.
    if (type < GPX || type > GeoJSON)
        return {};
    if (Maker())
        return Maker()(type);
    switch (type) {
    case GPX:
        return pz::make_shared<GpxEncoder>();
    case NMEA:
        return pz::make_shared<NmeaEncoder>();
    case KML:
        return pz::make_shared<KmlEncoder>();
    case GeoJSON:
        return pz::make_shared<GeoJsonEncoder>();
    }
    return {};
}

pz::shared_ptr<IGeographicFileDecoder> IGeographicFileDecoder::CreateDecoder(TDecodeCallback callback, EFileType type,
                                                                             const DecoderSettings& settings)
{
    if (type < GPX || type > GeoJSON)
        return {};
    // What the hook returns is final: an empty pointer from it does not fall back to the switch.
    if (Maker())
        return Maker()(std::move(callback), type, settings);
    switch (type) {
    case GPX:
        return pz::make_shared<GpxDecoder>(std::move(callback), settings);
    case NMEA:
        return pz::make_shared<NMEADecoder>(std::move(callback), settings);
    case KML:
        return pz::make_shared<KmlDecoder>(std::move(callback), settings);
    case GeoJSON:
        return pz::make_shared<GeoJsonDecoder>(std::move(callback), settings);
    }
    return {};
}

} // namespace geoparser
