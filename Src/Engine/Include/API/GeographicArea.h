#pragma once
// Regions of the earth across the API: a circle, a rectangle, a polygon and a collection of map
// tiles behind IGeographicArea, and their value handles. Rectangles and circles hold their
// borders.
#include <API/ApiObject.h>
#include <API/Coordinates.h>
#include <API/List.h>

namespace qor {

enum EGeographicAreaType {
    EGAT_Circle = 1,
    EGAT_Rectangle = 2,
    EGAT_Polygon = 3,
    EGAT_TilesCollection = 4,
};

class IRectangleGeographicArea;

class IGeographicArea : public IShared {
public:
    virtual EGeographicAreaType Type() const = 0;
    virtual bool ContainsCoordinates(const ICoordinates& point) const = 0;
    virtual void GetBoundingBox(IRectangleGeographicArea& out) const = 0;
    virtual void GetCenterPoint(ICoordinates& out) const = 0;
    virtual bool Equals(const IGeographicArea& other) const = 0;
    virtual bool IsEmpty() const = 0;
    // Writes this area into target, of target's kind: 0, or -4 (target unchanged) for a pair
    // without a conversion.
    virtual int Convert(IGeographicArea& target) const = 0;
};

class ICircleGeographicArea : public IGeographicArea {
public:
    virtual int Assign(const ICircleGeographicArea& other) = 0;
    virtual void SetCenterPoint(const ICoordinates& centre) = 0;
    // Metres.
    virtual int GetRadius() const = 0;
    virtual void SetRadius(int radius) = 0;
};

class IRectangleGeographicArea : public IGeographicArea {
public:
    virtual int Assign(const IRectangleGeographicArea& other) = 0;
    // The north-western corner.
    virtual void GetTopLeft(ICoordinates& out) const = 0;
    virtual void SetTopLeft(const ICoordinates& corner) = 0;
    // The south-eastern corner.
    virtual void GetBottomRight(ICoordinates& out) const = 0;
    virtual void SetBottomRight(const ICoordinates& corner) = 0;
    virtual void Set(double bottomRightLatitude, double topLeftLatitude, double topLeftLongitude,
                     double bottomRightLongitude) = 0;
    // dx metres east and west, dy metres north and south of centre.
    virtual void Set(const ICoordinates& centre, double dx, double dy) = 0;
    // Touching rectangles intersect; an equal one is contained.
    virtual bool Intersects(const IRectangleGeographicArea& other) const = 0;
    virtual bool Contains(const IRectangleGeographicArea& other) const = 0;
    // Disjoint rectangles leave both corners at the no-position value.
    virtual void SetIntersection(const IRectangleGeographicArea& other) = 0;
    virtual void SetUnion(const IRectangleGeographicArea& other) = 0;
};

class IPolygonGeographicArea : public IGeographicArea {
public:
    virtual int Assign(const IPolygonGeographicArea& other) = 0;
    // Appends one coordinate per vertex.
    virtual void GetCoordinates(IList<ICoordinates>& out) const = 0;
    virtual void SetCoordinates(const IList<ICoordinates>& vertices) = 0;
};

class ITilesCollectionGeographicArea : public IGeographicArea {
public:
    virtual int Assign(const ITilesCollectionGeographicArea& other) = 0;
};

// An area of no kind cannot be made: handles of any area copy through the kind (see below).
int ProduceWith(ISdk& sdk, IGeographicArea*& out);
template <> IGeographicArea* ApiFactory<IGeographicArea>(const IGeographicArea& source);

// A handle on an area of any kind; its default holds nothing.
class GeographicArea : public ApiObject<IGeographicArea, true> {
public:
    GeographicArea() = default;
    GeographicArea(const GeographicArea&) = default;
    GeographicArea(GeographicArea&&) = default;
    GeographicArea& operator=(const GeographicArea&) = default;
    GeographicArea& operator=(GeographicArea&&) = default;
    // The default instance of the held area's own kind.
    bool isDefault() const override;

    using ApiObject<IGeographicArea, true>::ApiObject;
};

// A handle on an area of kind K: starts on K's default instance; a move leaves the source there.
template <class K> class KindGeographicArea : public GeographicArea {
public:
    KindGeographicArea() : GeographicArea(ApiObject<K, true>::get_default(), AdoptTag{}) {}
    KindGeographicArea(const KindGeographicArea& other) = default;
    KindGeographicArea(KindGeographicArea&& other) : GeographicArea(other.m_ptr, AdoptTag{})
    {
        other.m_ptr = ApiObject<K, true>::get_default();
    }
    KindGeographicArea& operator=(const KindGeographicArea&) = default;
    KindGeographicArea& operator=(KindGeographicArea&& other)
    {
        if (this != &other) {
            if (m_ptr)
                m_ptr->Release();
            m_ptr = other.m_ptr;
            other.m_ptr = ApiObject<K, true>::get_default();
        }
        return *this;
    }
    // Adopts one reference on an area of kind K.
    KindGeographicArea(K* adopted, AdoptTag) : GeographicArea(adopted, AdoptTag{}) {}

    const K* operator->() const { return static_cast<const K*>(m_ptr); }
    const K* getConst() const { return static_cast<const K*>(m_ptr); }
    // Copy on write, as the base's get().
    K* get() { return static_cast<K*>(GeographicArea::get()); }
};

class CircleGeographicArea : public KindGeographicArea<ICircleGeographicArea> {
public:
    using KindGeographicArea<ICircleGeographicArea>::KindGeographicArea;
};
class RectangleGeographicArea : public KindGeographicArea<IRectangleGeographicArea> {
public:
    using KindGeographicArea<IRectangleGeographicArea>::KindGeographicArea;
};
class PolygonGeographicArea : public KindGeographicArea<IPolygonGeographicArea> {
public:
    using KindGeographicArea<IPolygonGeographicArea>::KindGeographicArea;
};
class TilesCollectionGeographicArea : public KindGeographicArea<ITilesCollectionGeographicArea> {
public:
    using KindGeographicArea<ITilesCollectionGeographicArea>::KindGeographicArea;
};

template <> struct ApiHandle<IGeographicArea> {
    using type = GeographicArea;
};
template <> struct ApiHandle<ICircleGeographicArea> {
    using type = CircleGeographicArea;
};
template <> struct ApiHandle<IRectangleGeographicArea> {
    using type = RectangleGeographicArea;
};
template <> struct ApiHandle<IPolygonGeographicArea> {
    using type = PolygonGeographicArea;
};

} // namespace qor
