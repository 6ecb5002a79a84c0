#pragma once
// Regions of the map for QML: rectangles, circles, polygons and a wrapper for any area the engine
// hands out. Each object holds one API area value and forwards to it; the QML side adds change
// signals, the conversions between the kinds and point objects for corners and centres. The API
// values are copy-on-write handles, so changing one QML area never changes another made from the
// same value. Plain values without engine state: no engine lock is taken here.
#include <API/GeographicArea.h>

#include <QObject>

namespace Qorvane {

class Coordinates;
class GeographicCircle;
class GeographicPolygon;
class GeographicRectangle;

class GeographicArea : public QObject {
    Q_OBJECT
    Q_PROPERTY(Type type READ type CONSTANT)
    Q_PROPERTY(bool valid READ isValid NOTIFY validChanged)
    Q_PROPERTY(Qorvane::GeographicRectangle* boundingBox READ boundingBox NOTIFY boundingBoxChanged)
    Q_PROPERTY(Qorvane::Coordinates* centerPoint READ centerPoint WRITE setCenterPoint NOTIFY centerPointChanged)
public:
    // The API's area kinds, with its numbers.
    enum class Type {
        Undefined = 0,
        Circle = qor::EGAT_Circle,
        Rectangle = qor::EGAT_Rectangle,
        Polygon = qor::EGAT_Polygon,
        TileCollection = qor::EGAT_TilesCollection,
    };
    Q_ENUM(Type)

    explicit GeographicArea(QObject* parent = nullptr) : QObject(parent) {}

    // The held API area.
    virtual qor::GeographicArea geoArea() const = 0;
    // Only a circle has a centre of its own to set; the other kinds ignore it.
    virtual void setCenterPoint(Qorvane::Coordinates* point);

    Type type() const;
    // False while the handle holds no object or its kind's shared default.
    bool isValid() const;
    // New parentless objects owned by the JavaScript engine, one per read.
    GeographicRectangle* boundingBox() const;
    Coordinates* centerPoint() const;

    // Equals of the two held areas.
    bool operator==(const GeographicArea& other) const;
    bool operator!=(const GeographicArea& other) const { return !(*this == other); }

public slots:
    bool contains(Qorvane::Coordinates* coordinates) const;
    // Null unless the area is of that kind; else a new object over the same API value.
    Qorvane::GeographicCircle* asCircle() const;
    Qorvane::GeographicPolygon* asPolygon() const;
    Qorvane::GeographicRectangle* asRectangle() const;

signals:
    void boundingBoxChanged();
    void centerPointChanged();
    void validChanged();

protected:
    // After any change of the held value, following the kind's own signals.
    void emitAreaChanged();
};

class GeographicRectangle : public GeographicArea {
    Q_OBJECT
    Q_PROPERTY(Qorvane::Coordinates* topLeft READ topLeft WRITE setTopLeft NOTIFY topLeftChanged)
    Q_PROPERTY(Qorvane::Coordinates* bottomRight READ bottomRight WRITE setBottomRight NOTIFY bottomRightChanged)
public:
    explicit GeographicRectangle(QObject* parent = nullptr);
    GeographicRectangle(const qor::RectangleGeographicArea& value, QObject* parent);

    qor::GeographicArea geoArea() const override { return m_area; }
    const qor::RectangleGeographicArea& toXq() const { return m_area; }

    Coordinates* topLeft() const;
    Coordinates* bottomRight() const;
    // Corners are stored as given, never sorted or swapped.
    void setTopLeft(Qorvane::Coordinates* point);
    void setBottomRight(Qorvane::Coordinates* point);

    bool contains(Qorvane::Coordinates* coordinates) const { return GeographicArea::contains(coordinates); }
    // Whether the other lies wholly inside this one.
    bool contains(Qorvane::GeographicRectangle* rectangle) const;

public slots:
    // QML's way to both forms above: its choice among overloads does not tell a point from a
    // rectangle, so this one looks at the object's kind.
    bool contains(QObject* pointOrRectangle) const;
    bool intersects(Qorvane::GeographicRectangle* rectangle) const;
    // Disjoint rectangles leave both corners without coordinates.
    void intersectWith(Qorvane::GeographicRectangle* rectangle);
    void uniteWith(Qorvane::GeographicRectangle* rectangle);
    // New rectangles; this one stays as it is.
    Qorvane::GeographicRectangle* intersected(Qorvane::GeographicRectangle* rectangle) const;
    Qorvane::GeographicRectangle* united(Qorvane::GeographicRectangle* rectangle) const;

signals:
    void topLeftChanged();
    void bottomRightChanged();

private:
    enum class Corner { TopLeft, BottomRight };
    Coordinates* corner(Corner which) const;
    void setCorner(Corner which, Coordinates* point);
    void combine(GeographicRectangle* other, bool intersection);
    GeographicRectangle* combined(GeographicRectangle* other, bool intersection) const;

    qor::RectangleGeographicArea m_area;
};

class GeographicCircle : public GeographicArea {
    Q_OBJECT
    Q_PROPERTY(int radius READ radius WRITE setRadius NOTIFY radiusChanged)
public:
    explicit GeographicCircle(QObject* parent = nullptr);
    GeographicCircle(const qor::CircleGeographicArea& value, QObject* parent);

    qor::GeographicArea geoArea() const override { return m_area; }
    const qor::CircleGeographicArea& toXq() const { return m_area; }

    // Metres.
    int radius() const;
    void setRadius(int radius);
    // Stored without comparing with the old centre.
    void setCenterPoint(Qorvane::Coordinates* point) override;

signals:
    void radiusChanged();

private:
    qor::CircleGeographicArea m_area;
};

// Only polygons made from API values carry points; QML can create an empty one.
class GeographicPolygon : public GeographicArea {
    Q_OBJECT
public:
    explicit GeographicPolygon(QObject* parent = nullptr);
    GeographicPolygon(const qor::PolygonGeographicArea& value, QObject* parent);

    qor::GeographicArea geoArea() const override { return m_area; }
    const qor::PolygonGeographicArea& toXq() const { return m_area; }

private:
    qor::PolygonGeographicArea m_area;
};

// Any area the engine hands out (tile collections among them); no QML type of its own.
class GeographicGeneric : public GeographicArea {
    Q_OBJECT
public:
    GeographicGeneric(const qor::GeographicArea& value, QObject* parent);

    qor::GeographicArea geoArea() const override { return m_area; }

private:
    qor::GeographicArea m_area;
};

} // namespace Qorvane
