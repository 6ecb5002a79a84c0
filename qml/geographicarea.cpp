/*
 * Implements the area kinds over their API handles. The shared queries fetch the held area through
 * the virtual geoArea and ask the engine object, so a kind only has to supply its handle. Setters
 * check their input, write through the handle and then emit their own signals, followed by the
 * common area signals. A handle may hold no object, so it is tested before use; points and areas
 * made for a caller pass through handedOut.
 */
#include "geographicarea.h"

#include "coordinates.h"

#include <QQmlEngine>

namespace Qorvane {

namespace {

// What a getter makes for its caller and does not keep goes to the JavaScript engine.
template <class T> T* handedOut(T* object)
{
    // QML takes over parentless objects returned from method calls by itself, but not those read
    // from a property such as boundingBox; without this call each such read would leak an object.
    QQmlEngine::setObjectOwnership(object, QQmlEngine::JavaScriptOwnership);
    return object;
}

// A typed handle sharing the area's object (one more reference), for an area known to be of the
// handle's kind.
template <class Handle, class K> Handle sharedAs(const qor::GeographicArea& area)
{
    // The static cast is unchecked, so a caller has to test type() first, as the three conversions
    // below do.
    K* object = const_cast<K*>(static_cast<const K*>(area.getConst()));
    // The new handle adopts a reference instead of adding one. Without AddRef the object would be
    // released once too often when both handles are gone.
    object->AddRef();
    return Handle(object, qor::AdoptTag{});
}

// A new API point holding what read writes into it; the unset point when none can be made.
template <class Read> qor::Coordinates readPoint(Read read)
{
    qor::Coordinates point;
    // The non-const get() may give no object to write to; read is then not called.
    if (qor::ICoordinates* target = point.get())
        read(*target);
    return point;
}

} // namespace

// The property is writable for every kind, so the base needs a setter; this one emits nothing
// either.
void GeographicArea::setCenterPoint(Coordinates*) {}

GeographicArea::Type GeographicArea::type() const
{
    // geoArea() returns a handle by value; keeping it in a local holds the object while it is
    // being asked.
    const qor::GeographicArea area = geoArea();
    // The enum takes its numbers from the API, so a cast is enough; a handle without an object
    // gives Undefined.
    return area.getConst() ? static_cast<Type>(area->Type()) : Type::Undefined;
}

bool GeographicArea::isValid() const
{
    const qor::GeographicArea area = geoArea();
    return area.getConst() && !area.isDefault();
}

GeographicRectangle* GeographicArea::boundingBox() const
{
    // Without a held area this rectangle is handed out as constructed, so the caller gets an
    // object in either case.
    qor::RectangleGeographicArea box;
    const qor::GeographicArea area = geoArea();
    if (area.getConst())
        if (qor::IRectangleGeographicArea* target = box.get())
            area->GetBoundingBox(*target);
    return handedOut(new GeographicRectangle(box, nullptr));
}

Coordinates* GeographicArea::centerPoint() const
{
    const qor::GeographicArea area = geoArea();
    qor::Coordinates centre;
    // Without a held area the centre stays a default point, and the caller still receives a
    // Coordinates object.
    if (area.getConst())
        centre = readPoint([&area](qor::ICoordinates& out) { area->GetCenterPoint(out); });
    return handedOut(new Coordinates(centre, nullptr));
}

bool GeographicArea::operator==(const GeographicArea& other) const
{
    const qor::GeographicArea mine = geoArea();
    const qor::GeographicArea theirs = other.geoArea();
    // Two areas without an object are not equal, and such an area does not even equal itself.
    return mine.getConst() && theirs.getConst() && mine->Equals(*theirs);
}

bool GeographicArea::contains(Coordinates* coordinates) const
{
    // QML may pass null; null and a point without an API object both count as not contained.
    if (!coordinates)
        return false;
    const qor::GeographicArea area = geoArea();
    const qor::Coordinates point = coordinates->toXqCoordinate();
    return area.getConst() && point.getConst() && area->ContainsCoordinates(*point);
}

GeographicCircle* GeographicArea::asCircle() const
{
    // An area without an object has type Undefined and therefore also gives null here.
    if (type() != Type::Circle)
        return nullptr;
    return handedOut(new GeographicCircle(
        sharedAs<qor::CircleGeographicArea, qor::ICircleGeographicArea>(geoArea()), nullptr));
}

GeographicPolygon* GeographicArea::asPolygon() const
{
    if (type() != Type::Polygon)
        return nullptr;
    return handedOut(new GeographicPolygon(
        sharedAs<qor::PolygonGeographicArea, qor::IPolygonGeographicArea>(geoArea()), nullptr));
}

GeographicRectangle* GeographicArea::asRectangle() const
{
    if (type() != Type::Rectangle)
        return nullptr;
    return handedOut(new GeographicRectangle(
        sharedAs<qor::RectangleGeographicArea, qor::IRectangleGeographicArea>(geoArea()), nullptr));
}

// The box, centre and validity are all derived from the held value, so any change to it may alter
// each of them. The type is constant and has no signal.
void GeographicArea::emitAreaChanged()
{
    emit boundingBoxChanged();
    emit centerPointChanged();
    emit validChanged();
}

GeographicRectangle::GeographicRectangle(QObject* parent) : GeographicArea(parent) {}

GeographicRectangle::GeographicRectangle(const qor::RectangleGeographicArea& value, QObject* parent)
    : GeographicArea(parent), m_area(value)
{
}

// Reads one corner into a new point; without a held rectangle the point stays unset, but an object
// is still returned.
Coordinates* GeographicRectangle::corner(Corner which) const
{
    qor::Coordinates point;
    if (m_area.getConst())
        point = readPoint([this, which](qor::ICoordinates& out) {
            if (which == Corner::TopLeft)
                m_area->GetTopLeft(out);
            else
                m_area->GetBottomRight(out);
        });
    return handedOut(new Coordinates(point, nullptr));
}

Coordinates* GeographicRectangle::topLeft() const { return corner(Corner::TopLeft); }

Coordinates* GeographicRectangle::bottomRight() const { return corner(Corner::BottomRight); }

// Shared by both corner setters. A null point, a point without an API object or a rectangle
// without one changes nothing and emits nothing.
void GeographicRectangle::setCorner(Corner which, Coordinates* point)
{
    if (!point || !m_area.getConst())
        return;
    const qor::Coordinates wanted = point->toXqCoordinate();
    if (!wanted.getConst())
        return;
    // The old corner is read before anything is written, so that storing an equal point returns
    // early without signals.
    const qor::Coordinates current = readPoint([this, which](qor::ICoordinates& out) {
        if (which == Corner::TopLeft)
            m_area->GetTopLeft(out);
        else
            m_area->GetBottomRight(out);
    });
    // The API's equality: a point without coordinates equals nothing, so it is always stored.
    if (current.getConst() && current->Equals(*wanted))
        return;
    qor::IRectangleGeographicArea* area = m_area.get();
    if (!area)
        return;
    // The corner's own signal goes out before the common ones, and only after the value is stored,
    // so handlers read the new corner.
    if (which == Corner::TopLeft) {
        area->SetTopLeft(*wanted);
        emit topLeftChanged();
    } else {
        area->SetBottomRight(*wanted);
        emit bottomRightChanged();
    }
    emitAreaChanged();
}

void GeographicRectangle::setTopLeft(Coordinates* point) { setCorner(Corner::TopLeft, point); }

void GeographicRectangle::setBottomRight(Coordinates* point) { setCorner(Corner::BottomRight, point); }

bool GeographicRectangle::contains(GeographicRectangle* rectangle) const
{
    return rectangle && m_area.getConst() && rectangle->m_area.getConst() && m_area->Contains(*rectangle->m_area.getConst());
}

bool GeographicRectangle::contains(QObject* pointOrRectangle) const
{
    // The rectangle is tried first. Null or an object of another kind becomes a null Coordinates
    // in the last line, for which the answer is false.
    if (auto* rectangle = qobject_cast<GeographicRectangle*>(pointOrRectangle))
        return contains(rectangle);
    return contains(qobject_cast<Coordinates*>(pointOrRectangle));
}

bool GeographicRectangle::intersects(GeographicRectangle* rectangle) const
{
    return rectangle && m_area.getConst() && rectangle->m_area.getConst() && m_area->Intersects(*rectangle->m_area.getConst());
}

// Changes this rectangle in place for intersectWith and uniteWith, and works on a fresh copy for
// combined.
void GeographicRectangle::combine(GeographicRectangle* other, bool intersection)
{
    if (!other)
        return;
    // Held before detaching: the other may be this very rectangle.
    const qor::RectangleGeographicArea with = other->m_area;
    qor::IRectangleGeographicArea* area = m_area.get();
    // If either side has no object the rectangle stays as it is and no signal goes out.
    if (!area || !with.getConst())
        return;
    if (intersection)
        area->SetIntersection(*with.getConst());
    else
        area->SetUnion(*with.getConst());
    // The result is not compared with the old corners, so both signals are emitted even if a
    // corner did not move.
    emit topLeftChanged();
    emit bottomRightChanged();
    emitAreaChanged();
}

void GeographicRectangle::intersectWith(GeographicRectangle* rectangle) { combine(rectangle, true); }

void GeographicRectangle::uniteWith(GeographicRectangle* rectangle) { combine(rectangle, false); }

GeographicRectangle* GeographicRectangle::combined(GeographicRectangle* other, bool intersection) const
{
    // A null argument gives null, not a copy of this rectangle.
    if (!other)
        return nullptr;
    // Starts from a copy of the handle, so combine writes to the copy while this object keeps its
    // value and emits nothing.
    auto* result = new GeographicRectangle(m_area, nullptr);
    result->combine(other, intersection);
    return handedOut(result);
}

GeographicRectangle* GeographicRectangle::intersected(GeographicRectangle* rectangle) const
{
    return combined(rectangle, true);
}

GeographicRectangle* GeographicRectangle::united(GeographicRectangle* rectangle) const
{
    return combined(rectangle, false);
}

GeographicCircle::GeographicCircle(QObject* parent) : GeographicArea(parent) {}

GeographicCircle::GeographicCircle(const qor::CircleGeographicArea& value, QObject* parent)
    : GeographicArea(parent), m_area(value)
{
}

// 0 also stands for a circle whose handle holds no object.
int GeographicCircle::radius() const { return m_area.getConst() ? m_area->GetRadius() : 0; }

void GeographicCircle::setRadius(int radius)
{
    // Setting 500 on a circle of radius 500 ends here; setting 800 stores it, then emits
    // radiusChanged and the three area signals.
    if (!m_area.getConst() || m_area->GetRadius() == radius)
        return;
    qor::ICircleGeographicArea* area = m_area.get();
    if (!area)
        return;
    area->SetRadius(radius);
    emit radiusChanged();
    emitAreaChanged();
}

void GeographicCircle::setCenterPoint(Coordinates* point)
{
    if (!point)
        return;
    const qor::Coordinates centre = point->toXqCoordinate();
    // The writable object is only requested once the new centre is known to exist.
    qor::ICircleGeographicArea* area = centre.getConst() ? m_area.get() : nullptr;
    if (!area)
        return;
    area->SetCenterPoint(*centre);
    // A centre has no signal of its own in this class; centerPointChanged is among the common
    // ones.
    emitAreaChanged();
}

GeographicPolygon::GeographicPolygon(QObject* parent) : GeographicArea(parent) {}

GeographicPolygon::GeographicPolygon(const qor::PolygonGeographicArea& value, QObject* parent)
    : GeographicArea(parent), m_area(value)
{
}

// The kind is not fixed by this class: type() reports whatever the held area says.
GeographicGeneric::GeographicGeneric(const qor::GeographicArea& value, QObject* parent)
    : GeographicArea(parent), m_area(value)
{
}

} // namespace Qorvane
