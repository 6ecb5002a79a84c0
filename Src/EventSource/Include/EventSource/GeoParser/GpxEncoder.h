#pragma once
// Writes items as a GPX 1.1 text, line by line with fixed indentation: waypoint lists, runs of
// single track points (gathered into one track until a waypoint or the end closes it), tracks
// with their travel extensions and routes. Texts are written as stored, without escaping.
#include <EventSource/GeoParser/GeographicFile.h>

namespace geoparser {

class GpxEncoder final : public AbstractGeographicFileEncoder {
public:
    bool Write(const pz::vector<pz::shared_ptr<TGenericType>>& items, pz::Stream& out) override;
    // The declaration and the root element, marked with the creator word when the last metadata
    // item names a creator.
    void InitGpx(pz::Stream& out, const pz::vector<pz::shared_ptr<TGenericType>>& items);
};

} // namespace geoparser
