/*
 * Turns parsed geographic items into a KML document on a stream. Write drives it: the header with
 * an optional creator table, then tracks and coordinate lists in item order, then loose points,
 * which are gathered first because they go out as separate placemarks or as one shared line. The
 * document is put together from text fragments, so the opening and closing calls must pair up for
 * the XML to nest. The information address is process-wide state behind a mutex, while the count
 * of points in a line belongs to the encoder object.
 */
#include <EventSource/GeoParser/KmlEncoder.h>
#include <EventSource/GeoParser/NumericLocale.h>

#include <Platform/DateTime/Time.h>

#include <cstdio>
#include <mutex>
#include <string>

#ifndef QOR_KML_INFORMATION_ADDRESS
#define QOR_KML_INFORMATION_ADDRESS ""
#endif

namespace geoparser {

namespace {

// Closes the three elements OpenLineString leaves open; WriteNewLineString writes a shorter tail
// of its own because it keeps the Placemark.
const char kTrackTail[] = "\t\t</coordinates>\n\t  </LineString>\n\t</Placemark>\n";
const char kLineStringHead[] = "\t  <LineString>\n\t  <extrude>false</extrude>\n\t  <tessellate>true</tessellate>\n";
const char kCoordinatesHead[] = "\t\t<altitudeMode>clampToGround</altitudeMode>\n\t  <coordinates>\n";

// A function-local static is built on first use, so the lock is ready even if the address is set
// from another file's static initializer.
std::mutex& AddressLock()
{
    static std::mutex lock;
    return lock;
}

// Outside the platform heap: the setting outlives any platform start and stop.
std::string& Address()
{
    static std::string address(QOR_KML_INFORMATION_ADDRESS);
    return address;
}

// Both axes must hold INT_MAX; a point with just one of them there is still written.
bool HasNoPosition(const TCoordinate& point)
{
    return point.m_position.x == INT_MAX && point.m_position.y == INT_MAX;
}

// "<prefix>%.8f,%.8f[,%.8f]<suffix>" of one point: longitude first, the altitude when the point
// has extra data whose altitude is set (a NaN counts as set).
void WritePosition(pz::Stream& stream, const TCoordinate& point, const char* prefix, const char* suffix)
{
    pz::StringA line;
    // Positions are integers at 3200000 units per degree: x = 36800000 and y = 153600000 give
    // "11.50000000,48.00000000".
    line.Format_("%s%.8f,%.8f", prefix, point.m_position.x / 3200000.0, point.m_position.y / 3200000.0);
    if (point.m_extraData && point.m_extraData->m_altitude != kNotSetDouble)
        line.FormatAppend_(",%.8f", point.m_extraData->m_altitude);
    line.Append(suffix, -1);
    stream.Write(line.GetString());
}

} // namespace

void KmlEncoder::SetInformationAddress(const char* address)
{
    std::lock_guard<std::mutex> hold(AddressLock());
    // Null clears the address, since a std::string must not be assigned from a null pointer.
    Address() = address ? address : "";
}

// Hands out a copy made while the lock is held, so a later SetInformationAddress cannot change
// text the caller is still using.
pz::StringA KmlEncoder::GetInformationAddress()
{
    std::lock_guard<std::mutex> hold(AddressLock());
    return pz::StringA(Address().c_str());
}

bool KmlEncoder::Write(const pz::vector<pz::shared_ptr<TGenericType>>& items, pz::Stream& stream)
{
    if (items.empty())
        return false;
    stream.SeekStart();
    // Held until Write returns, so it spans all the coordinates formatted below; a decimal comma
    // there would read as the separator between two numbers.
    const CNumericLocale numbers;
    OpenKml(stream, items);
    pz::vector<TCoordinate> waypoints, trackPoints;
    for (const pz::shared_ptr<TGenericType>& item : items) {
        if (!item)
            continue;
        // The casts below rely on m_type naming the item's real class. Metadata falls to the
        // default case, as OpenKml has already used it.
        switch (item->m_type) {
        case Point: {
            const TPoint& point = static_cast<const TPoint&>(*item);
            (point.m_pointKind == 1 ? waypoints : trackPoints).push_back(point.m_coordinate);
            break;
        }
        case Track:
            OpenLineString(stream);
            for (const TCoordinate& point : static_cast<const TTrack&>(*item).m_coordinates)
                AddPointInTrack(stream, point);
            CloseLineString(stream);
            break;
        case CoordinateList:
            for (const TCoordinate& point : static_cast<const TCoordinateList&>(*item).m_coordinates)
                AddPointInKml(stream, point);
            break;
        default:
            break;
        }
    }
    for (const TCoordinate& point : waypoints)
        AddPointInKml(stream, point);
    if (!trackPoints.empty()) {
        OpenLineString(stream);
        for (const TCoordinate& point : trackPoints)
            AddPointInTrack(stream, point);
        CloseLineString(stream);
    }
    CloseKml(stream);
    return true;
}

void KmlEncoder::OpenKml(pz::Stream& stream, const pz::vector<pz::shared_ptr<TGenericType>>& items)
{
    pz::Time now;
    now.SetUniversalTime();
    const pz::StringA created(now.ToStrISO8601(true, false));
    stream.Write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    stream.Write("<kml xmlns=\"http://earth.google.com/kml/2.0\">\n");
    stream.Write("   <Document>\n   <name>Tracks</name>\n   <open>1</open>\n");
    stream.Write("   <description>\n");
    // The last metadata item wins, an empty creator included.
    pz::StringA creator;
    for (const pz::shared_ptr<TGenericType>& item : items)
        if (item && item->m_type == Metadata)
            creator = static_cast<const TMetadata&>(*item).m_creator;
    if (!creator.IsEmpty()) {
        // One copy serves both the link target and its text, so the two agree even if another
        // thread changes the address in between.
        const pz::StringA address = GetInformationAddress();
        stream.Write("   <![CDATA[<TABLE>\n");
        stream.Write("   <TR><TD><B>Created By:</B>");
        stream.Write(creator.GetString());
        stream.Write("</TD></TR>\n");
        stream.Write("   <TR><TD><B>Creation Date: ");
        stream.Write(created.GetString());
        stream.Write("</B></TD></TR>\n");
        stream.Write("   <TR><TD><B>For More Information:</B><a href = \"");
        stream.Write(address.GetString());
        stream.Write("\">");
        stream.Write(address.GetString());
        stream.Write("</a></TD></TR></TABLE>]]>\n");
    }
    stream.Write("   </description>\n");
    stream.Write("<Folder>\n   <name>GPS data</name>\n   <open>1</open>\n");
}

void KmlEncoder::OpenLineString(pz::Stream& stream)
{
    stream.Write("\t<Placemark>\n\t  <name>Track</name>\n\t  <visibility>1</visibility>\n");
    stream.Write("\t  <Style>\n\t  <LineStyle>\n");
    // KML orders colour bytes as alpha, blue, green, red, so C0FFA040 is a light blue at about
    // three quarters opacity.
    stream.Write("\t\t<color>C0FFA040</color>\n\t\t<width>5.0</width>\n");
    stream.Write("\t  </LineStyle>\n\t  </Style>\n");
    stream.Write(kLineStringHead);
    stream.Write(kCoordinatesHead);
}

void KmlEncoder::AddPointInTrack(pz::Stream& stream, const TCoordinate& point)
{
    if (HasNoPosition(point))
        return;
    ++m_pointsInLine;
    WritePosition(stream, point, "\t\t", "\n");
    // The check follows the write, so the point that takes the count past kMaxPointsInLine still
    // belongs to the old line and the next one starts the new line.
    if (m_pointsInLine > kMaxPointsInLine)
        WriteNewLineString(stream);
}

// Opens a Placemark of its own, so it must not be called between OpenLineString and
// CloseLineString.
void KmlEncoder::AddPointInKml(pz::Stream& stream, const TCoordinate& point)
{
    if (HasNoPosition(point))
        return;
    stream.Write("\t  <Placemark>\n");
    stream.Write("\t\t <Point>\n");
    WritePosition(stream, point, "\t\t <coordinates>", "</coordinates>\n");
    stream.Write("\t\t </Point>\n");
    stream.Write("\t  </Placemark>\n");
}

void KmlEncoder::CloseLineString(pz::Stream& stream) { stream.Write(kTrackTail); }

void KmlEncoder::CloseKml(pz::Stream& stream) { stream.Write("</Folder>\n   </Document>\n</kml>\n"); }

void KmlEncoder::WriteNewLineString(pz::Stream& stream)
{
    // The Placemark stays open here, which is why the later CloseLineString still finds one to
    // close.
    stream.Write("\t\t</coordinates>\n\t  </LineString>\n");
    stream.Write(kLineStringHead);
    stream.Write(kCoordinatesHead);
    m_pointsInLine = 0;
}

} // namespace geoparser
