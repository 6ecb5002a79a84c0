#pragma once
// Writes items as one KML document: a fixed head (with a creator table when a creator is given),
// one folder holding a line-string placemark per track and a point placemark per listed point or
// waypoint, then the loose track points as one last track. Routes are not written.
#include <EventSource/GeoParser/GeographicFile.h>

namespace geoparser {

class KmlEncoder final : public AbstractGeographicFileEncoder {
public:
    // Past this many points a line string is closed and a new one opened in the same placemark.
    static constexpr int32 kMaxPointsInLine = 15000;

    bool Write(const pz::vector<pz::shared_ptr<TGenericType>>& items, pz::Stream& stream) override;

    void OpenKml(pz::Stream& stream, const pz::vector<pz::shared_ptr<TGenericType>>& items);
    // The head of a track placemark, up to and including the opening coordinates tag.
    void OpenLineString(pz::Stream& stream);
    // One tuple line of a line string; splits the line string past kMaxPointsInLine points.
    void AddPointInTrack(pz::Stream& stream, const TCoordinate& point);
    // One point placemark, without name.
    void AddPointInKml(pz::Stream& stream, const TCoordinate& point);
    void CloseLineString(pz::Stream& stream);
    void CloseKml(pz::Stream& stream);
    void WriteNewLineString(pz::Stream& stream);

    // The web address of the creator table's information link (a project setting).
    static void SetInformationAddress(const char* address);
    static pz::StringA GetInformationAddress();

private:
    // Points in the current line string; runs on across tracks and Write calls.
    int32 m_pointsInLine = 0;
};

} // namespace geoparser
