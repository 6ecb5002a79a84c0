#pragma once
// The QML object "Coordinates": one WGS84 point (latitude, longitude in degrees, altitude in
// metres) with its horizontal and vertical accuracy in metres. A NaN field is not set; the point
// is valid when latitude and longitude are both set (no range check). Converts to and from the API
// value, and has a fixed QDataStream form of five doubles that position records embed.
#include <API/Coordinates.h>

#include <QObject>

#include <limits>

class QDataStream;

namespace Qorvane {

class Coordinates : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool valid READ isValid NOTIFY validChanged)
    Q_PROPERTY(double latitude READ latitude WRITE setLatitude NOTIFY latitudeChanged)
    Q_PROPERTY(double longitude READ longitude WRITE setLongitude NOTIFY longitudeChanged)
    Q_PROPERTY(double altitude READ altitude WRITE setAltitude NOTIFY altitudeChanged)
    Q_PROPERTY(double horizontalAccuracy READ horizontalAccuracy WRITE setHorizontalAccuracy NOTIFY
                   horizontalAccuracyChanged)
    Q_PROPERTY(double verticalAccuracy READ verticalAccuracy WRITE setVerticalAccuracy NOTIFY
                   verticalAccuracyChanged)
public:
    explicit Coordinates(QObject* parent = nullptr);
    Coordinates(const qor::Coordinates& value, QObject* parent);
    // Takes the source's parent and its five fields.
    Coordinates(const Coordinates& other);

    // Both copy the fields and emit nothing; from an API value the accuracies become 0.
    Coordinates& operator=(const Coordinates& other);
    Coordinates& operator=(const qor::Coordinates& value);

    // Plain equality of all five fields, so any NaN makes two objects unequal.
    bool operator==(const Coordinates& other) const;
    bool operator!=(const Coordinates& other) const { return !(*this == other); }

    double latitude() const { return m_latitude; }
    double longitude() const { return m_longitude; }
    double altitude() const { return m_altitude; }
    double horizontalAccuracy() const { return m_horizontalAccuracy; }
    double verticalAccuracy() const { return m_verticalAccuracy; }

    // A new API value holding the fields that are set; the accuracies are not passed.
    qor::Coordinates toXqCoordinate() const;

    // The stream form: five doubles in field order, no header; reading emits nothing.
    void streamOut(QDataStream& stream) const;
    void streamIn(QDataStream& stream);

public slots:
    bool isValid() const;
    // A new parentless point on a sphere; invalid when this one is.
    Qorvane::Coordinates* atDistanceAndAzimuth(double distance, double azimuth, double distanceUp = 0.0) const;
    // Over the ellipsoid, by the API; NaN for a null point.
    double distance(Qorvane::Coordinates* point) const;
    double azimuth(Qorvane::Coordinates* point) const;
    void clear();
    void setLatitude(double latitude);
    void setLongitude(double longitude);
    void setAltitude(double altitude);
    void setHorizontalAccuracy(double horizontalAccuracy);
    void setVerticalAccuracy(double verticalAccuracy);
    // A copy with this object's parent, owned by the JavaScript engine.
    Qorvane::Coordinates* clone() const;

signals:
    void latitudeChanged(double latitude);
    void longitudeChanged(double longitude);
    void altitudeChanged(double altitude);
    void horizontalAccuracyChanged(double horizontalAccuracy);
    void verticalAccuracyChanged(double verticalAccuracy);
    void validChanged();

private:
    // Stores a value that differs by the fuzzy test, then signals the field and validity.
    void setField(double& field, double value, void (Coordinates::*changed)(double));
    // between of the two points' API values; NaN for a null point.
    double measure(const Coordinates* point,
                   double (qor::ICoordinates::*between)(const qor::ICoordinates&) const) const;

    static constexpr double kUnset = std::numeric_limits<double>::quiet_NaN();

    double m_latitude = kUnset;
    double m_longitude = kUnset;
    double m_altitude = kUnset;
    double m_horizontalAccuracy = kUnset;
    double m_verticalAccuracy = kUnset;
};

QDataStream& operator<<(QDataStream& stream, const Coordinates& coordinates);
QDataStream& operator>>(QDataStream& stream, Coordinates& coordinates);

} // namespace Qorvane
