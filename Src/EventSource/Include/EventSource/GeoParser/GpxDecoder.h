#pragma once
// Reads a GPX document (1.0 or 1.1 names) as a stream, in one pass over the whole input per kind
// of content the settings ask for: tracks, then waypoints, then routes. The document is never
// held; only the current track and the waypoint list are kept.
#include <EventSource/GeoParser/GeographicFile.h>

namespace geoparser {

class GpxDecoder : public AbstractGeographicFileDecoder {
public:
    GpxDecoder(TDecodeCallback callback, const DecoderSettings& settings);
    ~GpxDecoder() override;
    bool Decode(pz::Stream& in, pz::StringA* error) override;
};

} // namespace geoparser
