#pragma once
// Writes points as one GeoJSON FeatureCollection named "track_points": one Point feature per
// point of the Point, Track and CoordinateList items, its extra values as properties.
#include <EventSource/GeoParser/GeographicFile.h>

namespace geoparser {

class GeoJsonEncoder : public AbstractGeographicFileEncoder {
public:
    bool Write(const pz::vector<pz::shared_ptr<TGenericType>>& items, pz::Stream& out) override;
    // The document head; numbering restarts at 1.
    void OpenGeoJson(pz::Stream& out);

private:
    void WriteFeature(const TCoordinate& point, pz::Stream& out);

    // The number of the next feature of the document being written.
    int m_nextPointId = 0;
};

} // namespace geoparser
