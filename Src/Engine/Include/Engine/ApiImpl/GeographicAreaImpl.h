#pragma once
// The engine's four geographic areas. Map units are 1/3,200,000 degree; metric offsets are taken
// on the half-metre local plane at the centre's latitude. Stream layouts: a rectangle is its two
// corners' records, a circle its centre's record and the radius as a base-128 varint, a polygon
// a varint count and per vertex two int32 (longitude, latitude) of 1e-7 degree, a tile
// collection a varint count and varint ids.
#include <API/GeographicArea.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/IO/StreamSerializable.h>
#include <Platform/Math/Envelope.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>

namespace qorImpl {

class CCircleGeographicArea : public qor::ICircleGeographicArea, public pz::IStreamSerializable, public pzAlloc {
public:
    CCircleGeographicArea() = default;
    // A negative radius counts as 0.
    CCircleGeographicArea(const qor::ICoordinates& centre, int radius);
    CCircleGeographicArea(const qor::ICircleGeographicArea& other);
    CCircleGeographicArea(const CCircleGeographicArea& other)
        : CCircleGeographicArea(static_cast<const qor::ICircleGeographicArea&>(other))
    {
    }

    qor::EGeographicAreaType Type() const override { return qor::EGAT_Circle; }
    bool ContainsCoordinates(const qor::ICoordinates& point) const override;
    // Centre +- radius, held to the globe (latitude +-90, longitude +-180) when the centre has a
    // position.
    void GetBoundingBox(qor::IRectangleGeographicArea& out) const override;
    void GetCenterPoint(qor::ICoordinates& out) const override { out.Assign(m_Centre); }
    bool Equals(const qor::IGeographicArea& other) const override;
    bool IsEmpty() const override { return m_Radius == 0; }
    int Convert(qor::IGeographicArea& target) const override;

    int Assign(const qor::ICircleGeographicArea& other) override;
    void SetCenterPoint(const qor::ICoordinates& centre) override { m_Centre.Assign(centre); }
    int GetRadius() const override { return m_Radius; }
    void SetRadius(int radius) override { m_Radius = radius < 0 ? 0 : radius; }

    bool LoadFrom(pz::Stream& stream) override;
    bool SaveTo(pz::Stream& stream) const override;

    const CCoordinates& GetCentre() const { return m_Centre; }

private:
    int m_Radius = 0;
    CCoordinates m_Centre;
};

class CRectangleGeographicArea : public qor::IRectangleGeographicArea, public pz::IStreamSerializable, public pzAlloc {
public:
    CRectangleGeographicArea() = default;
    CRectangleGeographicArea(const qor::ICoordinates& topLeft, const qor::ICoordinates& bottomRight);
    // The order of Set.
    CRectangleGeographicArea(double bottomRightLatitude, double topLeftLatitude, double topLeftLongitude,
                             double bottomRightLongitude);
    CRectangleGeographicArea(const qor::IRectangleGeographicArea& other);
    CRectangleGeographicArea(const CRectangleGeographicArea& other)
        : CRectangleGeographicArea(static_cast<const qor::IRectangleGeographicArea&>(other))
    {
    }
    // Normalised first: north-west is (largest y, smallest x).
    explicit CRectangleGeographicArea(pz::Envelope<int> envelope);

    qor::EGeographicAreaType Type() const override { return qor::EGAT_Rectangle; }
    bool ContainsCoordinates(const qor::ICoordinates& point) const override;
    void GetBoundingBox(qor::IRectangleGeographicArea& out) const override { out.Assign(*this); }
    void GetCenterPoint(qor::ICoordinates& out) const override;
    bool Equals(const qor::IGeographicArea& other) const override;
    bool IsEmpty() const override;
    int Convert(qor::IGeographicArea& target) const override;

    int Assign(const qor::IRectangleGeographicArea& other) override;
    void GetTopLeft(qor::ICoordinates& out) const override { out.Assign(m_TopLeft); }
    void SetTopLeft(const qor::ICoordinates& corner) override { m_TopLeft.Assign(corner); }
    void GetBottomRight(qor::ICoordinates& out) const override { out.Assign(m_BottomRight); }
    void SetBottomRight(const qor::ICoordinates& corner) override { m_BottomRight.Assign(corner); }
    void Set(double bottomRightLatitude, double topLeftLatitude, double topLeftLongitude,
             double bottomRightLongitude) override;
    void Set(const qor::ICoordinates& centre, double dx, double dy) override;
    bool Intersects(const qor::IRectangleGeographicArea& other) const override;
    bool Contains(const qor::IRectangleGeographicArea& other) const override;
    void SetIntersection(const qor::IRectangleGeographicArea& other) override;
    void SetUnion(const qor::IRectangleGeographicArea& other) override;

    bool LoadFrom(pz::Stream& stream) override;
    bool SaveTo(pz::Stream& stream) const override;

    // left/right: the corners' longitudes, top: the southern latitude, bottom: the northern one,
    // in map units; normalise swaps where needed so that left <= right and top <= bottom.
    pz::Envelope<int> ToMapEnvelope(bool normalise) const;
    const CCoordinates& TopLeft() const { return m_TopLeft; }
    const CCoordinates& BottomRight() const { return m_BottomRight; }

private:
    CCoordinates m_TopLeft;
    CCoordinates m_BottomRight;
};

class CPolygonGeographicArea : public qor::IPolygonGeographicArea, public pz::IStreamSerializable, public pzAlloc {
public:
    using TVertices = pz::vector<pz::Vec2<double>>;

    CPolygonGeographicArea() = default;
    explicit CPolygonGeographicArea(const qor::IList<qor::ICoordinates>& vertices) { SetCoordinates(vertices); }
    CPolygonGeographicArea(const qor::IPolygonGeographicArea& other);
    CPolygonGeographicArea(const CPolygonGeographicArea& other)
        : CPolygonGeographicArea(static_cast<const qor::IPolygonGeographicArea&>(other))
    {
    }

    qor::EGeographicAreaType Type() const override { return qor::EGAT_Polygon; }
    bool ContainsCoordinates(const qor::ICoordinates& point) const override;
    void GetBoundingBox(qor::IRectangleGeographicArea& out) const override;
    void GetCenterPoint(qor::ICoordinates& out) const override;
    bool Equals(const qor::IGeographicArea& other) const override;
    bool IsEmpty() const override;
    int Convert(qor::IGeographicArea& target) const override;

    int Assign(const qor::IPolygonGeographicArea& other) override;
    void GetCoordinates(qor::IList<qor::ICoordinates>& out) const override;
    void SetCoordinates(const qor::IList<qor::ICoordinates>& vertices) override;

    bool LoadFrom(pz::Stream& stream) override;
    bool SaveTo(pz::Stream& stream) const override;

    // x longitude, y latitude, degrees.
    const TVertices& GetVertices() const { return m_Vertices; }
    void SetVertices(const TVertices& vertices) { m_Vertices = vertices; }

private:
    TVertices m_Vertices;
};

class CTileCollectionGeographicArea : public qor::ITilesCollectionGeographicArea,
                                      public pz::IStreamSerializable,
                                      public pzAlloc {
public:
    using TTiles = pz::vector<uint32>;

    CTileCollectionGeographicArea() = default;
    CTileCollectionGeographicArea(const CTileCollectionGeographicArea& other)
        : qor::ITilesCollectionGeographicArea(other), pz::IStreamSerializable(), pzAlloc(), m_Tiles(other.m_Tiles)
    {
    }

    qor::EGeographicAreaType Type() const override { return qor::EGAT_TilesCollection; }
    bool ContainsCoordinates(const qor::ICoordinates& point) const override;
    void GetBoundingBox(qor::IRectangleGeographicArea& out) const override;
    void GetCenterPoint(qor::ICoordinates& out) const override;
    bool Equals(const qor::IGeographicArea& other) const override;
    bool IsEmpty() const override;
    int Convert(qor::IGeographicArea& target) const override;

    int Assign(const qor::ITilesCollectionGeographicArea& other) override;

    bool LoadFrom(pz::Stream& stream) override;
    bool SaveTo(pz::Stream& stream) const override;

    // Takes the ids over (ids receives the previous list) and sorts them ascending.
    void SetTilesList(TTiles& ids);
    void SetTilesList(TTiles&& ids) { SetTilesList(ids); }
    // The level-12 tiles the rectangle touches, rows from the south, columns from the west.
    void SetFromRectangleGeograficArea(const CRectangleGeographicArea& rectangle);
    const TTiles& GetTilesList() const { return m_Tiles; }

private:
    TTiles m_Tiles;
};

} // namespace qorImpl
