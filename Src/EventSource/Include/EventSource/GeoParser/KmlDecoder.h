#pragma once
// Reads a KML document, or the first ".kml" entry of a KMZ archive: a point pass reports each
// placemark's Point (and its name and description before it), a line-string pass each vertex of
// its LineStrings; each pass re-reads the input, streamed, and runs only when a setting asks.
#include <EventSource/GeoParser/GeographicFile.h>

namespace geoparser {

class KmlDecoder : public AbstractGeographicFileDecoder {
public:
    KmlDecoder(TDecodeCallback callback, const DecoderSettings& settings);
    ~KmlDecoder() override;
    // The stream positioned at its start. True also when no setting asks for anything.
    bool Decode(pz::Stream& stream, pz::StringA* error) override;
};

} // namespace geoparser
