#pragma once
// Small types over API points for the QML lists' tests: a QML object as list items are (built
// with its parent, given a value by assignment, counting those), two gadgets, and a test-only
// owner whose QML properties expose both kinds of list.
#include <q472qobjectlist.h>
#include <qgadgetlist.h>

#include <API/Coordinates.h>

#include <QObject>
#include <QQmlListProperty>
#include <QVariantList>

#include <initializer_list>

namespace qortest {

// An API list of points at these latitudes, longitude 1 (an SDK must be installed).
inline qor::List<qor::Coordinates> PointsAt(std::initializer_list<double> latitudes)
{
    qor::List<qor::Coordinates> list;
    list.get();
    for (double latitude : latitudes)
        list.push_back(qor::Coordinates(latitude, 1.0));
    return list;
}

class ListPoint : public QObject {
    Q_OBJECT
    Q_PROPERTY(double latitude READ latitude NOTIFY latitudeChanged)
public:
    explicit ListPoint(QObject* parent = nullptr) : QObject(parent) {}
    ListPoint& operator=(const qor::Coordinates& value)
    {
        m_latitude = value->GetLatitude();
        ++m_assignments;
        emit latitudeChanged();
        return *this;
    }
    double latitude() const { return m_latitude; }
    int assignments() const { return m_assignments; }

signals:
    void latitudeChanged();

private:
    double m_latitude = 0.0;
    int m_assignments = 0;
};

class PointGadget {
    Q_GADGET
    Q_PROPERTY(double latitude READ latitude)
    Q_PROPERTY(double longitude READ longitude)
public:
    PointGadget() = default;
    explicit PointGadget(const qor::Coordinates& value) : m_latitude(value->GetLatitude()), m_longitude(value->GetLongitude()) {}
    double latitude() const { return m_latitude; }
    double longitude() const { return m_longitude; }

private:
    double m_latitude = 0.0;
    double m_longitude = 0.0;
};

// Used by one test only, which sees its metatype registered by the list's first reset.
class FirstUseGadget {
    Q_GADGET
public:
    FirstUseGadget() = default;
    explicit FirstUseGadget(const qor::Coordinates& value) : m_altitude(value->GetAltitude()) {}
    double altitude() const { return m_altitude; }

private:
    double m_altitude = 0.0;
};

// The owner of both lists, as a service or item is, with the lists as its QML properties.
class ListOwner : public QObject {
    Q_OBJECT
    Q_PROPERTY(QQmlListProperty<qortest::ListPoint> points READ points CONSTANT)
    Q_PROPERTY(QVariantList gadgets READ gadgets CONSTANT)
public:
    QQmlListProperty<ListPoint> points() { return m_points.listProperty(); }
    QVariantList gadgets() const { return m_gadgets.list(); }

    Qorvane::Q472QObjectList<ListPoint, qor::Coordinates> m_points{this};
    Qorvane::QGadgetList<PointGadget, qor::Coordinates> m_gadgets;
};

} // namespace qortest
