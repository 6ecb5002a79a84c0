// The fusion engine's saved state, carried from one run of the application to the next:
//
//   offset  size  content (little-endian, no header)
//        0     8  double  saved latitude, rad
//        8     8  double  saved longitude, rad
//       16     4  float   saved heading, rad, (0, 2 pi]
//       20    36  9 float device attitude rows F, L, D (the device model's block)
#include <EventSource/SensorFusion/SensorFusion.h>

#include <Platform/IO/StreamBase.h>

#include <cmath>

namespace esm {
namespace sf {

bool SensorFusion::SaveSFData(pz::Stream* stream) const
{
    if (!m_savedPosition.ValidCoordinates())
        return false;
    bool written = stream->Write(m_savedPosition.latitude);
    written = stream->Write(m_savedPosition.longitude) && written;
    written = stream->Write(m_savedHeading) && written;
    return m_device.SaveSFData(stream) && written;
}

bool SensorFusion::LoadSFData(pz::Stream* stream)
{
    // Each value is taken only once read whole, so that a stream cut short keeps what came before.
    double lat = 0.0, lon = 0.0;
    if (!stream->Read(lat))
        return false;
    m_loadedPosition.latitude = lat;
    const bool haveLon = stream->Read(lon);
    if (haveLon)
        m_loadedPosition.longitude = lon;
    if (std::fabs(m_loadedPosition.latitude) > M_PI / 2 || std::fabs(m_loadedPosition.longitude) > M_PI)
        m_loadedPosition = TLatLon();
    if (!haveLon || !m_loadedPosition.ValidCoordinates())
        return false;
    float heading = 0.0f;
    if (!stream->Read(heading))
        return false;
    // Written as !(in range) so that a damaged heading that is not a number falls back too: it
    // would otherwise seed the inertial course and spread through every output. 2 pi is the
    // float of courses, so that due north survives.
    if (!(heading >= 1e-5f && heading <= static_cast<float>(2.0 * M_PI)))
        heading = 0.0f;
    m_loadedHeading = heading;
    m_device.LoadSFData(stream);
    return true;
}

} // namespace sf
} // namespace esm
