#pragma once
// Reads a GeoJSON FeatureCollection in one pass: one Point item per feature, each delivered when
// the next feature begins (the last after the parse), and, if asked, all positions at the end as
// one CoordinateList item.
#include <EventSource/GeoParser/GeographicFile.h>

namespace geoparser {

class GeoJsonDecoder : public AbstractGeographicFileDecoder {
public:
    GeoJsonDecoder(TDecodeCallback callback, const DecoderSettings& settings);
    ~GeoJsonDecoder() override;
    bool Decode(pz::Stream& in, pz::StringA* error) override;
};

} // namespace geoparser
