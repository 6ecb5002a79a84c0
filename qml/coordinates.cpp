/*
 * Holds five doubles in which NaN means unset, and moves them between QML, the API value and a
 * data stream. The setters pass through setField(), which signals changes; assignment and stream
 * reading write the fields silently. Distance and azimuth convert both points to API values and
 * let the API measure, while the destination point is computed here on a sphere. The stream
 * operators only forward to streamOut() and streamIn(), whose field order must stay the same.
 */
#include "coordinates.h"

#include <QDataStream>
#include <QQmlEngine>
#include <QtGlobal>

#include <cmath>

namespace Qorvane {

namespace {

// The sphere of the destination point, and the degree factors it is computed with.
constexpr double kEarthRadius = 6371007.2;
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;

// The setters' test: Qt's fuzzy equality, which a NaN on either side never passes.
bool sameValue(double stored, double value) { return qFuzzyCompare(stored, value); }

} // namespace

Coordinates::Coordinates(QObject* parent) : QObject(parent) {}

// The fields start as NaN and are then filled by the assignment, so the accuracies end as 0, not
// unset as in a default-constructed point.
Coordinates::Coordinates(const qor::Coordinates& value, QObject* parent) : QObject(parent) { *this = value; }

Coordinates::Coordinates(const Coordinates& other) : QObject(other.parent()) { *this = other; }

// The QObject parent stays as it is; only the copy constructor takes over the source's parent.
Coordinates& Coordinates::operator=(const Coordinates& other)
{
    m_latitude = other.m_latitude;
    m_longitude = other.m_longitude;
    m_altitude = other.m_altitude;
    m_horizontalAccuracy = other.m_horizontalAccuracy;
    m_verticalAccuracy = other.m_verticalAccuracy;
    return *this;
}

Coordinates& Coordinates::operator=(const qor::Coordinates& value)
{
    // A handle without an object (none could be made) reads as the unset point would.
    if (const qor::ICoordinates* point = value.getConst()) {
        m_latitude = point->GetLatitude();
        m_longitude = point->GetLongitude();
        m_altitude = point->GetAltitude();
    } else {
        m_latitude = m_longitude = m_altitude = kUnset;
    }
    // Reached from both branches: even a point read as unset gets accuracies of 0, whereas clear()
    // leaves them NaN.
    m_horizontalAccuracy = 0.0;
    m_verticalAccuracy = 0.0;
    return *this;
}

// A point with an unset accuracy is unequal to its own clone, and even to itself, though latitude
// and longitude match.
bool Coordinates::operator==(const Coordinates& other) const
{
    return m_horizontalAccuracy == other.m_horizontalAccuracy && m_verticalAccuracy == other.m_verticalAccuracy &&
           m_latitude == other.m_latitude && m_longitude == other.m_longitude && m_altitude == other.m_altitude;
}

qor::Coordinates Coordinates::toXqCoordinate() const
{
    // When get() yields no object the setters are skipped and the value is returned without one,
    // which is why measure() tests both values before using them.
    qor::Coordinates value;
    // Unset fields keep the new value's own: the unset point's latitude and longitude, altitude 0.
    if (!std::isnan(m_latitude))
        if (qor::ICoordinates* point = value.get())
            point->SetLatitude(m_latitude);
    if (!std::isnan(m_longitude))
        if (qor::ICoordinates* point = value.get())
            point->SetLongitude(m_longitude);
    if (!std::isnan(m_altitude))
        if (qor::ICoordinates* point = value.get())
            point->SetAltitude(m_altitude);
    return value;
}

void Coordinates::streamOut(QDataStream& stream) const
{
    // At the stream's default double precision this is 5 x 8 = 40 bytes. Reader and writer need
    // the same precision and byte order, since nothing in the data tells them.
    stream << m_latitude << m_longitude << m_altitude << m_horizontalAccuracy << m_verticalAccuracy;
}

void Coordinates::streamIn(QDataStream& stream)
{
    // Read into locals first, so that a stream failing halfway cannot leave a mix of old and new
    // fields.
    double latitude = kUnset, longitude = kUnset, altitude = kUnset, horizontal = kUnset, vertical = kUnset;
    stream >> latitude >> longitude >> altitude >> horizontal >> vertical;
    // A short or failed stream reads zeros, which would pass for a point at (0, 0): the object
    // keeps what it held and the stream's status tells the caller.
    if (stream.status() != QDataStream::Ok)
        return;
    m_latitude = latitude;
    m_longitude = longitude;
    m_altitude = altitude;
    m_horizontalAccuracy = horizontal;
    m_verticalAccuracy = vertical;
}

bool Coordinates::isValid() const { return !std::isnan(m_latitude) && !std::isnan(m_longitude); }

Coordinates* Coordinates::atDistanceAndAzimuth(double distance, double azimuth, double distanceUp) const
{
    // Parentless and without an ownership of its own: returned to QML, the engine takes it.
    auto* result = new Coordinates();
    if (!isValid())
        return result;
    // Angles in radians from here on; delta is the angle travelled at the sphere's centre. For
    // example, 111195 m / 6371007.2 m is about 0.01745, or one degree.
    const double phi1 = m_latitude * kDegToRad;
    const double lambda1 = m_longitude * kDegToRad;
    const double theta = azimuth * kDegToRad;
    const double delta = distance / kEarthRadius;
    const double phi2 =
        std::asin(std::sin(phi1) * std::cos(delta) + std::cos(phi1) * std::sin(delta) * std::cos(theta));
    const double lambda2 = lambda1 + std::atan2(std::sin(theta) * std::sin(delta) * std::cos(phi1),
                                                std::cos(delta) - std::sin(phi1) * std::sin(phi2));
    // atan2 adds at most 180 degrees either way, so one turn is enough for a start within -180 to
    // 180. One degree east from (0, 179.5) gives 180.5, which becomes -179.5; exactly 180 is kept.
    double longitude = lambda2 * kRadToDeg;
    if (longitude > 180.0)
        longitude -= 360.0;
    else if (longitude < -180.0)
        longitude += 360.0;
    result->m_latitude = phi2 * kRadToDeg;
    result->m_longitude = longitude;
    // An unset altitude stays unset, as NaN plus distanceUp is NaN. The result's accuracies are
    // left unset too.
    result->m_altitude = m_altitude + distanceUp;
    return result;
}

double Coordinates::measure(const Coordinates* point,
                            double (qor::ICoordinates::*between)(const qor::ICoordinates&) const) const
{
    if (!point)
        return kUnset;
    // Validity is not tested: an unset latitude or longitude goes to the API as the new value's
    // own default. The two locals keep the API objects alive during the call.
    const qor::Coordinates from = toXqCoordinate();
    const qor::Coordinates to = point->toXqCoordinate();
    // A value the SDK could not make has nothing to measure.
    if (!from.getConst() || !to.getConst())
        return kUnset;
    return (from.getConst()->*between)(*to.getConst());
}

double Coordinates::distance(Coordinates* point) const { return measure(point, &qor::ICoordinates::GetDistance); }

double Coordinates::azimuth(Coordinates* point) const { return measure(point, &qor::ICoordinates::GetAzimuth); }

void Coordinates::clear()
{
    // Unlike the setters, this skips the comparison and the per-field signals: validChanged goes
    // out even if all was unset already.
    m_latitude = m_longitude = m_altitude = m_horizontalAccuracy = m_verticalAccuracy = kUnset;
    emit validChanged();
}

void Coordinates::setField(double& field, double value, void (Coordinates::*changed)(double))
{
    // The tolerance is relative, about one part in 10^12: with 50 stored, 50.00000000001 is
    // dropped. Next to 0 it is exact, so 0 to 1e-20 counts as a change. Setting NaN on an unset
    // field signals again.
    if (sameValue(field, value))
        return;
    // Stored before the signals, so a slot that reads the property back sees the new value.
    field = value;
    emit (this->*changed)(value);
    // Sent for each accepted change, altitude and accuracies included, whether or not isValid()
    // gives a new answer.
    emit validChanged();
}

void Coordinates::setLatitude(double latitude) { setField(m_latitude, latitude, &Coordinates::latitudeChanged); }

void Coordinates::setLongitude(double longitude) { setField(m_longitude, longitude, &Coordinates::longitudeChanged); }

void Coordinates::setAltitude(double altitude) { setField(m_altitude, altitude, &Coordinates::altitudeChanged); }

void Coordinates::setHorizontalAccuracy(double horizontalAccuracy)
{
    setField(m_horizontalAccuracy, horizontalAccuracy, &Coordinates::horizontalAccuracyChanged);
}

void Coordinates::setVerticalAccuracy(double verticalAccuracy)
{
    setField(m_verticalAccuracy, verticalAccuracy, &Coordinates::verticalAccuracyChanged);
}

Coordinates* Coordinates::clone() const
{
    // The copy constructor may give the copy a parent, and QML does not by itself take over a
    // returned object that has one, so the ownership is set explicitly.
    auto* copy = new Coordinates(*this);
    QQmlEngine::setObjectOwnership(copy, QQmlEngine::JavaScriptOwnership);
    return copy;
}

QDataStream& operator<<(QDataStream& stream, const Coordinates& coordinates)
{
    coordinates.streamOut(stream);
    return stream;
}

QDataStream& operator>>(QDataStream& stream, Coordinates& coordinates)
{
    coordinates.streamIn(stream);
    return stream;
}

} // namespace Qorvane
