/*
 * Implements the four kinds of geographic area (circle, rectangle, polygon and tile collection)
 * with their tests, stored form and conversions into one another. The bounding box links the
 * kinds: tile collections are built from a rectangle, and several equality and emptiness tests
 * compare box corners. Convert switches on the target's Type() and then casts without a check, so
 * Type() has to match the real class; a pair with no conversion returns -4. Coordinates are
 * degrees at the interface, integer map units in envelopes, and pixels of a plane set up at the
 * centre's latitude where a radius or half size is laid out. Each LoadFrom reads fields in the
 * order its SaveTo writes them.
 */
#include <Engine/ApiImpl/GeographicAreaImpl.h>

#include <DBTools/WGS84Utils.h>
#include <Engine/ApiImpl/ApiTranslations.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Platform/IO/StreamBase.h>
#include <Platform/IO/VarInt.h>
#include <Platform/Math/Geometry2D.h>
#include <QTreeTools/QTreeDef.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace geo_area_detail {

// Shared by SetFromRectangleGeograficArea, which collects ids at this level, and
// ContainsCoordinates, which looks a point's id up at it; the two must agree or no lookup would
// match.
constexpr int kTileLevel = 12;

using qorImpl::RoundToInt32;

bool ReadVarUInt32(pz::Stream& stream, uint32& v)
{
    return pz::ReadVarInt_Unsigned(stream, v);
}

// Whether count records of at least minBytes each can still be in the stream (a stream of
// unknown size gives no bound and is trusted up to what it delivers).
bool CountFits(const pz::Stream& stream, uint32 count, unsigned long minBytes)
{
    const long size = stream.GetSize(), at = stream.Tell();
    if (size < 0 || at < 0)
        return true;
    // A position at or past the end leaves zero bytes, which keeps the subtraction from wrapping
    // to a huge unsigned value; then only a count of 0 passes.
    const unsigned long left = size > at ? static_cast<unsigned long>(size - at) : 0;
    // Dividing the bytes left, rather than multiplying the count, cannot overflow: 20 bytes left
    // at 8 bytes an item give 2, so a count of 3 is refused.
    return count <= left / minBytes;
}

// Both corners of the rectangles equal, each with the coordinates' tolerance.
bool SameCorners(const qorImpl::CRectangleGeographicArea& a, const qorImpl::CRectangleGeographicArea& b)
{
    return a.BottomRight().Equals(b.BottomRight()) && a.TopLeft().Equals(b.TopLeft());
}

// Plain average of the two corners, so latitudes 10 and 20 give 15. The rectangle uses it on
// itself and the tile collection on its bounding box.
void MeanOfCorners(const qorImpl::CRectangleGeographicArea& r, qor::ICoordinates& out)
{
    const qorImpl::CCoordinates &a = r.TopLeft(), &b = r.BottomRight();
    out.Assign((a.GetLatitude() + b.GetLatitude()) / 2, (a.GetLongitude() + b.GetLongitude()) / 2,
               (a.GetAltitude() + b.GetAltitude()) / 2, 0);
}

// Exact comparison with no tolerance, and altitude plays no part. Both latitude and longitude must
// match, so a box collapsed to a line does not count as coinciding.
bool CornersCoincide(const qorImpl::CRectangleGeographicArea& r)
{
    return r.TopLeft().GetLatitude() == r.BottomRight().GetLatitude() &&
           r.TopLeft().GetLongitude() == r.BottomRight().GetLongitude();
}

// Emptiness test for polygons and tile collections. With no vertices or ids their box has both
// corners at 0, 0 and so coincides; a polygon whose vertices all lie on one point is reported
// empty as well.
bool BoxCornersCoincide(const qor::IGeographicArea& area)
{
    qorImpl::CRectangleGeographicArea box;
    area.GetBoundingBox(box);
    return CornersCoincide(box);
}

// A varint count, then count items read by readOne into items (cleared first). The count is
// checked against the bytes left (minBytes an item) before anything is reserved.
template <class T, class F> bool LoadCounted(pz::Stream& stream, pz::vector<T>& items, unsigned long minBytes, F readOne)
{
    uint32 count;
    // Failing here leaves items as they were, because the clearing comes afterwards.
    if (!ReadVarUInt32(stream, count) || !CountFits(stream, count, minBytes))
        return false;
    items.clear();
    items.reserve(count);
    // A reservation that came out short ends the load before the first item is read.
    if (items.capacity() < count)
        return false;
    for (uint32 i = 0; i < count; ++i) {
        T item;
        // The items read so far stay in the vector. The callers pass their member directly, so
        // after a failed load the area may hold part of the record.
        if (!readOne(item))
            return false;
        items.push_back(item);
    }
    return true;
}

// a + b held at the 32-bit limits (radii from stored records may be anything).
int AddHeld(int a, int64 b)
{
    // Summed in 64 bits so the int range can be tested before narrowing: INT_MAX plus 1 comes back
    // as INT_MAX instead of wrapping.
    const int64 sum = int64(a) + b;
    return sum < INT_MIN ? INT_MIN : (sum > INT_MAX ? INT_MAX : static_cast<int>(sum));
}

// The envelope reaching half sizes (local pixels) around a centre on the plane at its latitude,
// back in map units.
pz::Envelope<int> AroundCentre(const qorImpl::CCoordinates& centre, int halfWidth, int halfHeight)
{
    // In these vectors x is longitude and y is latitude, so c.y is what sets up the local plane.
    const pz::Vec2<int> c = centre.ToVec2i();
    CWGS84Utils local;
    local.Init(c.y, 0.0);
    const pz::Vec2<int> p = local.TransformWGS84ToPixel(c);
    // Half sizes are widened before the minus sign, since negating INT_MIN does not fit an int. A
    // centre at 1000, 2000 with half sizes of 100 gives 900 to 1100 across and 1900 to 2100 down
    // the other axis.
    const pz::Envelope<int> pixels(AddHeld(p.x, -int64(halfWidth)), AddHeld(p.y, -int64(halfHeight)),
                                   AddHeld(p.x, halfWidth), AddHeld(p.y, halfHeight), false);
    pz::Envelope<int> out;
    local.TransformPixelToWGS84(pixels, out);
    return out;
}

// The envelope held to the globe, latitude within +-90 and longitude within +-180 degrees (map
// units): a box reaching over a pole or across 180 degrees has corners that are no coordinates.
pz::Envelope<int> OnTheGlobe(pz::Envelope<int> e)
{
    constexpr int kLat = static_cast<int>(90 * qorImpl::kUnitsPerDegree);
    constexpr int kLon = static_cast<int>(180 * qorImpl::kUnitsPerDegree);
    // Edges are clamped, not wrapped: 185 degrees becomes 180 rather than -175. That keeps the
    // order of the edges, so a left edge that was not beyond the right one stays so.
    e.left = std::clamp(e.left, -kLon, kLon);
    e.right = std::clamp(e.right, -kLon, kLon);
    e.top = std::clamp(e.top, -kLat, kLat);
    e.bottom = std::clamp(e.bottom, -kLat, kLat);
    return e;
}

// Copies source into a target of the same kind through that kind's Assign.
template <class K> int CopyInto(const K& source, qor::IGeographicArea& target)
{
    // The cast is unchecked, so the caller must have tested target.Type() first. The result of
    // Assign is passed on as the result of the conversion.
    return static_cast<K&>(target).Assign(source);
}

// The target must already be known to be a rectangle, as the cast is unchecked. GetBoundingBox
// reports no result, hence the constant 0.
int BoundingBoxInto(const qor::IGeographicArea& source, qor::IGeographicArea& target)
{
    source.GetBoundingBox(static_cast<qor::IRectangleGeographicArea&>(target));
    return 0;
}

// Works from the box and not the shape, so a circle or polygon also yields tiles that lie only in
// the corners of its box.
int TilesOfBoundingBox(const qor::IGeographicArea& source, qor::IGeographicArea& target)
{
    qorImpl::CRectangleGeographicArea box;
    source.GetBoundingBox(box);
    qorImpl::CTileCollectionGeographicArea tiles;
    tiles.SetFromRectangleGeograficArea(box);
    return CopyInto<qor::ITilesCollectionGeographicArea>(tiles, target);
}

// Vertices are in degrees, x longitude and y latitude. Wrapping them in an engine polygon lets a
// target of the same class copy them directly in Assign, while another implementation can read
// them through the interface.
int PolygonInto(const qorImpl::CPolygonGeographicArea::TVertices& vertices, qor::IGeographicArea& target)
{
    qorImpl::CPolygonGeographicArea polygon;
    polygon.SetVertices(vertices);
    return CopyInto<qor::IPolygonGeographicArea>(polygon, target);
}

} // namespace geo_area_detail

namespace qorImpl {

using namespace geo_area_detail;

// ---- Circle ----

CCircleGeographicArea::CCircleGeographicArea(const qor::ICoordinates& centre, int radius) : m_Centre(centre)
{
    SetRadius(radius);
}

CCircleGeographicArea::CCircleGeographicArea(const qor::ICircleGeographicArea& other)
    : qor::ICircleGeographicArea(), pz::IStreamSerializable(), pzAlloc()
{
    Assign(other);
}

int CCircleGeographicArea::Assign(const qor::ICircleGeographicArea& other)
{
    if (&other == this)
        return 0;
    // Only interface getters are used, so the source may be any implementation of a circle.
    other.GetCenterPoint(m_Centre);
    SetRadius(other.GetRadius());
    return 0;
}

bool CCircleGeographicArea::ContainsCoordinates(const qor::ICoordinates& point) const
{
    // A point exactly on the circle counts as inside. The cast makes both sides unsigned and
    // relies on the radius not being negative, since -1 would turn into 4294967295.
    return CWGS84Utils::GetDistMFromWGS84(m_Centre.ToVec2i(), qorTranslations::qor2pz(point)) <=
           static_cast<unsigned>(m_Radius);
}

void CCircleGeographicArea::GetBoundingBox(qor::IRectangleGeographicArea& out) const
{
    // Two local pixels to one unit of radius, so a radius of 50 gives a half size of 100. The
    // outline in Convert uses the same factor and has to stay in step. Multiplying as a double
    // avoids int overflow for a large radius.
    const int r = RoundToInt32(m_Radius * 2.0);
    const pz::Envelope<int> box = AroundCentre(m_Centre, r, r);
    // On the globe, so that a circle over a pole or across 180 degrees equals itself; a centre
    // without a position keeps a box without one.
    qorTranslations::pz2qor(out, m_Centre.HasCoordinates() ? OnTheGlobe(box) : box);
}

// Circles are compared by their bounding boxes with the coordinates' tolerance, not by centre and
// radius. The other side is used through the interface only, so it need not be this class.
bool CCircleGeographicArea::Equals(const qor::IGeographicArea& other) const
{
    if (other.Type() != qor::EGAT_Circle)
        return false;
    CRectangleGeographicArea mine, theirs;
    GetBoundingBox(mine);
    other.GetBoundingBox(theirs);
    return SameCorners(mine, theirs);
}

int CCircleGeographicArea::Convert(qor::IGeographicArea& target) const
{
    switch (target.Type()) {
    case qor::EGAT_Circle:
        return CopyInto<qor::ICircleGeographicArea>(*this, target);
    case qor::EGAT_Rectangle:
        return BoundingBoxInto(*this, target);
    case qor::EGAT_TilesCollection:
        return TilesOfBoundingBox(*this, target);
    // The only case that leaves the switch; the code below it builds the polygon outline.
    case qor::EGAT_Polygon:
        break;
    default:
        return -4;
    }
    // 121 points clockwise from north in 3-degree steps, rotated in fixed point on the local plane.
    const pz::Vec2<int> c = m_Centre.ToVec2i();
    CWGS84Utils local;
    local.Init(c.y, 0.0);
    const pz::Vec2<int> centre = local.TransformWGS84ToPixel(c);
    const int r = RoundToInt32(m_Radius * 2.0);
    CPolygonGeographicArea::TVertices vertices;
    vertices.reserve(121);
    // Step 120 stands for 360 degrees and comes back to the first point, which closes the ring and
    // makes the 121st vertex.
    for (int step = 0; step <= 120; ++step) {
        // The factor is pi / 180, so step 30 is 90 degrees, or about 1.5708 radians.
        const double angle = step * 3 * 0.017453292519943295;
        // Each step starts again from the north point instead of turning the previous one, so
        // integer rounding does not build up around the ring.
        pz::Vec2<int> p(centre.x, AddHeld(centre.y, r));
        // The negated sine makes the turn clockwise: at 90 degrees the pair is -1 and 0, which
        // takes the north point to the east.
        pz::Geometry2D<int>::Rotate(p, -std::sin(angle), std::cos(angle), centre);
        const pz::Vec2<int> units = local.TransformPixelToWGS84(p);
        vertices.push_back(pz::Vec2<double>(UnitsToDegrees(units.x), UnitsToDegrees(units.y)));
    }
    return PolygonInto(vertices, target);
}

bool CCircleGeographicArea::LoadFrom(pz::Stream& stream)
{
    // The centre is loaded in place, so it has already changed if reading the radius then fails.
    if (!m_Centre.LoadFrom(stream))
        return false;
    uint32 radius;
    if (!ReadVarUInt32(stream, radius))
        return false;
    // Reverses the cast to uint32 made in SaveTo, so the value keeps its bits through the stream
    // before SetRadius receives it.
    SetRadius(static_cast<int>(radius));
    return true;
}

bool CCircleGeographicArea::SaveTo(pz::Stream& stream) const
{
    return m_Centre.SaveTo(stream) && pz::WriteVarInt_Unsigned(stream, static_cast<uint32>(m_Radius));
}

// ---- Rectangle ----

CRectangleGeographicArea::CRectangleGeographicArea(const qor::ICoordinates& topLeft, const qor::ICoordinates& bottomRight)
    : m_TopLeft(topLeft), m_BottomRight(bottomRight)
{
}

// The arguments run south, north, west, east, which is not corner by corner; all four are doubles,
// so a swapped pair compiles without complaint.
CRectangleGeographicArea::CRectangleGeographicArea(double bottomRightLatitude, double topLeftLatitude,
                                                   double topLeftLongitude, double bottomRightLongitude)
{
    Set(bottomRightLatitude, topLeftLatitude, topLeftLongitude, bottomRightLongitude);
}

CRectangleGeographicArea::CRectangleGeographicArea(const qor::IRectangleGeographicArea& other)
    : qor::IRectangleGeographicArea(), pz::IStreamSerializable(), pzAlloc()
{
    Assign(other);
}

CRectangleGeographicArea::CRectangleGeographicArea(pz::Envelope<int> envelope)
{
    // Sorting the edges first makes left the western and top the smaller edge. In these envelopes
    // bottom holds the larger y, the north: left 10, top 20, right 30, bottom 40 become a top left
    // of longitude 10, latitude 40 and a bottom right of 30, 20.
    envelope.Normalize();
    m_TopLeft = CCoordinates(pz::Vec2<int>(envelope.left, envelope.bottom), 0.0);
    m_BottomRight = CCoordinates(pz::Vec2<int>(envelope.right, envelope.top), 0.0);
}

int CRectangleGeographicArea::Assign(const qor::IRectangleGeographicArea& other)
{
    if (&other == this)
        return 0;
    other.GetTopLeft(m_TopLeft);
    other.GetBottomRight(m_BottomRight);
    return 0;
}

bool CRectangleGeographicArea::ContainsCoordinates(const qor::ICoordinates& point) const
{
    const double lat = point.GetLatitude(), lon = point.GetLongitude();
    // Borders are inclusive. The corners are taken as they stand, so if the left longitude is
    // greater than the right one no point matches.
    return m_TopLeft.GetLongitude() <= lon && lon <= m_BottomRight.GetLongitude() &&
           m_BottomRight.GetLatitude() <= lat && lat <= m_TopLeft.GetLatitude();
}

void CRectangleGeographicArea::GetCenterPoint(qor::ICoordinates& out) const { MeanOfCorners(*this, out); }

bool CRectangleGeographicArea::Equals(const qor::IGeographicArea& other) const
{
    if (other.Type() != qor::EGAT_Rectangle)
        return false;
    CRectangleGeographicArea theirs;
    // Reading the other rectangle through GetBoundingBox instead of a cast lets a different
    // implementation be compared too.
    other.GetBoundingBox(theirs);
    return SameCorners(*this, theirs);
}

bool CRectangleGeographicArea::IsEmpty() const { return CornersCoincide(*this); }

int CRectangleGeographicArea::Convert(qor::IGeographicArea& target) const
{
    switch (target.Type()) {
    case qor::EGAT_Circle: {
        CCoordinates centre;
        GetCenterPoint(centre);
        auto& circle = static_cast<qor::ICircleGeographicArea&>(target);
        circle.SetCenterPoint(centre);
        // Half the diagonal, so the circle is sized to reach the corners and not just the sides: a
        // diagonal of 1000 gives a radius of 500.
        circle.SetRadius(RoundToInt32(m_TopLeft.GetDistance(m_BottomRight) / 2));
        return 0;
    }
    case qor::EGAT_Rectangle:
        return CopyInto<qor::IRectangleGeographicArea>(*this, target);
    case qor::EGAT_Polygon: {
        // Normalised so that swapped corners still give the same ring order. As in the envelope
        // constructor, top holds the south and bottom the north.
        const pz::Envelope<int> e = ToMapEnvelope(true);
        const double left = UnitsToDegrees(e.left), right = UnitsToDegrees(e.right);
        const double south = UnitsToDegrees(e.top), north = UnitsToDegrees(e.bottom);
        CPolygonGeographicArea::TVertices vertices;
        vertices.reserve(5);
        // The ring runs south-west, south-east, north-east, north-west and back to the start,
        // which is counter-clockwise, whereas the outline made from a circle runs clockwise.
        vertices.push_back(pz::Vec2<double>(left, south));
        vertices.push_back(pz::Vec2<double>(right, south));
        vertices.push_back(pz::Vec2<double>(right, north));
        vertices.push_back(pz::Vec2<double>(left, north));
        vertices.push_back(pz::Vec2<double>(left, south));
        return PolygonInto(vertices, target);
    }
    case qor::EGAT_TilesCollection: {
        CTileCollectionGeographicArea tiles;
        tiles.SetFromRectangleGeograficArea(*this);
        return CopyInto<qor::ITilesCollectionGeographicArea>(tiles, target);
    }
    default:
        return -4;
    }
}

void CRectangleGeographicArea::Set(double bottomRightLatitude, double topLeftLatitude, double topLeftLongitude,
                                   double bottomRightLongitude)
{
    // Values are stored as given, without sorting; ContainsCoordinates, Intersects and Contains
    // expect north above south and left not beyond right.
    m_BottomRight.SetLatitude(bottomRightLatitude);
    m_TopLeft.SetLatitude(topLeftLatitude);
    m_TopLeft.SetLongitude(topLeftLongitude);
    m_BottomRight.SetLongitude(bottomRightLongitude);
}

void CRectangleGeographicArea::Set(const qor::ICoordinates& centre, double dx, double dy)
{
    // dx and dy are distances from the centre to each side, in the unit of a circle's radius, so
    // 100 makes a box 200 wide. Fractions of a pixel are cut off, not rounded: 10.3 gives 20.6 and
    // then 20.
    const int hw = static_cast<int>(std::trunc(dx * 2.0)), hh = static_cast<int>(std::trunc(dy * 2.0));
    qorTranslations::pz2qor(*this, AroundCentre(CCoordinates(centre), hw, hh));
}

bool CRectangleGeographicArea::Intersects(const qor::IRectangleGeographicArea& other) const
{
    CCoordinates tl, br;
    other.GetTopLeft(tl);
    other.GetBottomRight(br);
    // Touching counts as intersecting: longitudes 0 to 10 and 10 to 20 share an edge and pass when
    // the latitudes overlap too.
    return m_BottomRight.GetLongitude() >= tl.GetLongitude() && br.GetLongitude() >= m_TopLeft.GetLongitude() &&
           m_TopLeft.GetLatitude() >= br.GetLatitude() && tl.GetLatitude() >= m_BottomRight.GetLatitude();
}

bool CRectangleGeographicArea::Contains(const qor::IRectangleGeographicArea& other) const
{
    CCoordinates tl, br;
    other.GetTopLeft(tl);
    other.GetBottomRight(br);
    // Shared edges are allowed, so a rectangle contains itself.
    return m_TopLeft.GetLongitude() <= tl.GetLongitude() && m_BottomRight.GetLongitude() >= br.GetLongitude() &&
           m_TopLeft.GetLatitude() >= tl.GetLatitude() && m_BottomRight.GetLatitude() <= br.GetLatitude();
}

void CRectangleGeographicArea::SetIntersection(const qor::IRectangleGeographicArea& other)
{
    // Tested first because taking the inner edges of two separate boxes would give crossed
    // corners. Without an overlap both corners are cleared instead.
    if (!Intersects(other)) {
        m_TopLeft.Clear();
        m_BottomRight.Clear();
        return;
    }
    CCoordinates tl, br;
    other.GetTopLeft(tl);
    other.GetBottomRight(br);
    // The inner edge wins on each side: longitudes 0 to 10 with 5 to 15 leave 5 to 10. Boxes that
    // merely touch leave a width or height of zero.
    m_TopLeft.SetLongitude(std::max(m_TopLeft.GetLongitude(), tl.GetLongitude()));
    m_TopLeft.SetLatitude(std::min(m_TopLeft.GetLatitude(), tl.GetLatitude()));
    m_BottomRight.SetLongitude(std::min(m_BottomRight.GetLongitude(), br.GetLongitude()));
    m_BottomRight.SetLatitude(std::max(m_BottomRight.GetLatitude(), br.GetLatitude()));
}

void CRectangleGeographicArea::SetUnion(const qor::IRectangleGeographicArea& other)
{
    CCoordinates tl, br;
    other.GetTopLeft(tl);
    other.GetBottomRight(br);
    // The outer edge wins on each side, so a gap between the boxes is covered too: longitudes 0 to
    // 10 with 20 to 30 give 0 to 30.
    m_TopLeft.SetLongitude(std::min(m_TopLeft.GetLongitude(), tl.GetLongitude()));
    m_TopLeft.SetLatitude(std::max(m_TopLeft.GetLatitude(), tl.GetLatitude()));
    m_BottomRight.SetLongitude(std::max(m_BottomRight.GetLongitude(), br.GetLongitude()));
    m_BottomRight.SetLatitude(std::min(m_BottomRight.GetLatitude(), br.GetLatitude()));
}

bool CRectangleGeographicArea::LoadFrom(pz::Stream& stream)
{
    return m_TopLeft.LoadFrom(stream) && m_BottomRight.LoadFrom(stream);
}

bool CRectangleGeographicArea::SaveTo(pz::Stream& stream) const
{
    return m_TopLeft.SaveTo(stream) && m_BottomRight.SaveTo(stream);
}

pz::Envelope<int> CRectangleGeographicArea::ToMapEnvelope(bool normalise) const
{
    // Envelope arguments go left, top, right, bottom, and top receives the southern latitude. The
    // constructor from an envelope undoes exactly this mapping, so the two must change together.
    return pz::Envelope<int>(DegreesToUnits(m_TopLeft.GetLongitude()), DegreesToUnits(m_BottomRight.GetLatitude()),
                             DegreesToUnits(m_BottomRight.GetLongitude()), DegreesToUnits(m_TopLeft.GetLatitude()),
                             normalise);
}

// ---- Polygon ----

CPolygonGeographicArea::CPolygonGeographicArea(const qor::IPolygonGeographicArea& other)
    : qor::IPolygonGeographicArea(), pz::IStreamSerializable(), pzAlloc()
{
    Assign(other);
}

int CPolygonGeographicArea::Assign(const qor::IPolygonGeographicArea& other)
{
    if (&other == this)
        return 0;
    // The engine's own polygons hand over their vertices as they are. Any other implementation is
    // read through a temporary coordinate list.
    if (const auto* engine = dynamic_cast<const CPolygonGeographicArea*>(&other)) {
        m_Vertices = engine->m_Vertices;
        return 0;
    }
    CObjListImpl<qor::ICoordinates, CCoordinates, qor::Coordinates> list;
    other.GetCoordinates(list);
    SetCoordinates(list);
    return 0;
}

bool CPolygonGeographicArea::ContainsCoordinates(const qor::ICoordinates& point) const
{
    // Works on plain degrees with longitude as x and latitude as y, so the edges are straight
    // lines in degrees and not great circles.
    return pz::Geometry2D<double>::PointInPolygon(m_Vertices.data(), static_cast<unsigned>(m_Vertices.size()),
                                                   pz::Vec2<double>(point.GetLongitude(), point.GetLatitude()));
}

void CPolygonGeographicArea::GetBoundingBox(qor::IRectangleGeographicArea& out) const
{
    // A box with both corners at 0, 0 stands for no vertices, and IsEmpty depends on it.
    if (m_Vertices.empty()) {
        out.Assign(CRectangleGeographicArea(CCoordinates(0, 0, 0), CCoordinates(0, 0, 0)));
        return;
    }
    // Seeded from the first vertex and not from zero, which would stretch the box to 0, 0.
    // Longitudes 5, 9 and 7 give west 5 and east 9.
    double west = m_Vertices[0].x, east = west, south = m_Vertices[0].y, north = south;
    for (const pz::Vec2<double>& v : m_Vertices) {
        west = std::min(west, v.x);
        east = std::max(east, v.x);
        south = std::min(south, v.y);
        north = std::max(north, v.y);
    }
    out.Assign(CRectangleGeographicArea(CCoordinates(north, west, 0), CCoordinates(south, east, 0)));
}

void CPolygonGeographicArea::GetCenterPoint(qor::ICoordinates& out) const
{
    pz::Vec2<double> centre(0, 0);
    // Fewer than three vertices enclose no area and skip the calculation. The centre is zeroed
    // again after a failure because the call receives it as its output and may have written to it.
    if (m_Vertices.size() < 3 ||
        !pz::Geometry2D<double>::PolygonCentroid(m_Vertices.data(), static_cast<unsigned>(m_Vertices.size()), centre))
        centre = pz::Vec2<double>(0, 0);
    out.Assign(centre.y, centre.x, 0, 0);
}

bool CPolygonGeographicArea::Equals(const qor::IGeographicArea& other) const
{
    // Needs this class on both sides, since the vertices are compared directly. The match is exact
    // and depends on order: the same ring starting at another vertex is not equal.
    const auto* polygon = other.Type() == qor::EGAT_Polygon ? dynamic_cast<const CPolygonGeographicArea*>(&other) : nullptr;
    if (!polygon || polygon->m_Vertices.size() != m_Vertices.size())
        return false;
    for (size_t i = 0; i < m_Vertices.size(); ++i)
        if (!(m_Vertices[i].x == polygon->m_Vertices[i].x && m_Vertices[i].y == polygon->m_Vertices[i].y))
            return false;
    return true;
}

bool CPolygonGeographicArea::IsEmpty() const { return BoxCornersCoincide(*this); }

int CPolygonGeographicArea::Convert(qor::IGeographicArea& target) const
{
    switch (target.Type()) {
    case qor::EGAT_Rectangle:
        return BoundingBoxInto(*this, target);
    case qor::EGAT_Polygon:
        return CopyInto<qor::IPolygonGeographicArea>(*this, target);
    case qor::EGAT_TilesCollection:
        return TilesOfBoundingBox(*this, target);
    default:
        return -4;
    }
}

void CPolygonGeographicArea::GetCoordinates(qor::IList<qor::ICoordinates>& out) const
{
    // Items are appended and the list is not cleared, so the caller should pass an empty one.
    // Vertices keep no altitude, so it comes out as 0.
    for (const pz::Vec2<double>& v : m_Vertices)
        out.AppendItem(CCoordinates(v.y, v.x, 0));
}

void CPolygonGeographicArea::SetCoordinates(const qor::IList<qor::ICoordinates>& vertices)
{
    m_Vertices.clear();
    const int count = vertices.GetCount();
    // A negative count would become a huge unsigned reservation, so it is taken as 0; the loop
    // below then does not run either.
    m_Vertices.reserve(count > 0 ? static_cast<unsigned>(count) : 0u);
    for (int i = 0; i < count; ++i)
        if (const qor::ICoordinates* c = vertices.GetItem(i))
            m_Vertices.push_back(pz::Vec2<double>(c->GetLongitude(), c->GetLatitude()));
}

bool CPolygonGeographicArea::LoadFrom(pz::Stream& stream)
{
    // Eight bytes a vertex: a damaged count cannot ask for more than the record holds.
    return LoadCounted(stream, m_Vertices, 8, [&stream](pz::Vec2<double>& vertex) {
        // Longitude comes first, as in SaveTo. The values are scaled 32-bit integers and not the
        // doubles held in memory, so a polygon read back may differ slightly and fail the exact
        // Equals.
        int lon, lat;
        if (!stream.Read(lon) || !stream.Read(lat))
            return false;
        vertex = pz::Vec2<double>(qorImpl::FromScaledValue(lon), qorImpl::FromScaledValue(lat));
        return true;
    });
}

bool CPolygonGeographicArea::SaveTo(pz::Stream& stream) const
{
    if (!pz::WriteVarInt_Unsigned(stream, static_cast<uint32>(m_Vertices.size())))
        return false;
    for (const pz::Vec2<double>& v : m_Vertices)
        if (!stream.Write(ToScaledValue(v.x)) || !stream.Write(ToScaledValue(v.y)))
            return false;
    return true;
}

// ---- Tile collection ----

int CTileCollectionGeographicArea::Assign(const qor::ITilesCollectionGeographicArea& other)
{
    if (&other == this)
        return 0;
    const auto* engine = dynamic_cast<const CTileCollectionGeographicArea*>(&other);
    // The ids are taken straight from the member, so only this class can be a source; anything
    // else returns -4 and leaves the tiles as they were.
    if (!engine)
        return -4;
    m_Tiles = engine->m_Tiles;
    return 0;
}

bool CTileCollectionGeographicArea::ContainsCoordinates(const qor::ICoordinates& point) const
{
    // The point is turned into the id of its tile and looked up. The binary search needs m_Tiles
    // in ascending order, so whatever fills the vector has to keep to that.
    const uint32 id = qttools::CQTOps::m_QTDefs.GetTileId(qorTranslations::qor2pz(point), kTileLevel);
    return std::binary_search(m_Tiles.begin(), m_Tiles.end(), id);
}

void CTileCollectionGeographicArea::GetBoundingBox(qor::IRectangleGeographicArea& out) const
{
    if (m_Tiles.empty()) {
        out.Assign(CRectangleGeographicArea(CCoordinates(0, 0, 0), CCoordinates(0, 0, 0)));
        return;
    }
    // Starts default-constructed, so the result rests on SetUnion treating such an envelope as
    // empty.
    pz::Envelope<int> all;
    for (uint32 id : m_Tiles) {
        pz::Envelope<int> tile;
        qttools::CQTOps::m_QTDefs.GetTileEnvelope(id, tile);
        all.SetUnion(tile);
    }
    qorTranslations::pz2qor(out, all);
}

void CTileCollectionGeographicArea::GetCenterPoint(qor::ICoordinates& out) const
{
    // The middle of the bounding box, which for an L-shaped collection may lie in a tile that is
    // not part of it.
    CRectangleGeographicArea box;
    GetBoundingBox(box);
    MeanOfCorners(box, out);
}

bool CTileCollectionGeographicArea::Equals(const qor::IGeographicArea& other) const
{
    const auto* tiles =
        other.Type() == qor::EGAT_TilesCollection ? dynamic_cast<const CTileCollectionGeographicArea*>(&other) : nullptr;
    // The sizes are compared first because this form of std::equal reads as many ids from the
    // second range as the first one has. Ids are matched by position, so equal sets must also be
    // in the same order.
    return tiles && tiles->m_Tiles.size() == m_Tiles.size() &&
           std::equal(m_Tiles.begin(), m_Tiles.end(), tiles->m_Tiles.begin());
}

bool CTileCollectionGeographicArea::IsEmpty() const { return BoxCornersCoincide(*this); }

int CTileCollectionGeographicArea::Convert(qor::IGeographicArea& target) const
{
    switch (target.Type()) {
    case qor::EGAT_Rectangle:
        return BoundingBoxInto(*this, target);
    case qor::EGAT_TilesCollection:
        return CopyInto<qor::ITilesCollectionGeographicArea>(*this, target);
    // Circles and polygons land here as well: a tile collection converts only to a rectangle or
    // another collection.
    default:
        return -4;
    }
}

void CTileCollectionGeographicArea::SetTilesList(TTiles& ids)
{
    // Swapping avoids a copy but leaves the collection's previous ids in the caller's vector.
    // Duplicates are kept, and the sort provides the order that ContainsCoordinates needs.
    m_Tiles.swap(ids);
    std::sort(m_Tiles.begin(), m_Tiles.end());
}

void CTileCollectionGeographicArea::SetFromRectangleGeograficArea(const CRectangleGeographicArea& rectangle)
{
    m_Tiles.clear();
    pz::Envelope<int> e = rectangle.ToMapEnvelope(true);
    const qttools::CQTDef& grid = qttools::CQTOps::m_QTDefs;
    // Also trims the envelope to the map in place, so the calls below see only the part on the
    // grid. A rectangle wholly outside leaves the collection empty, as it was cleared above.
    if (!e.SetIntersection(grid.GetMapRect()))
        return;
    pz::Envelope<int> range;
    grid.GetGridEnvelope(e, kTileLevel, range);
    // Columns times rows: a range of 5 to 8 by 2 to 4 reserves 3 * 2 = 6. This only sizes the
    // buffer; the ids come from the collecting call.
    m_Tiles.reserve(static_cast<unsigned>(range.right - range.left) * static_cast<unsigned>(range.bottom - range.top));
    grid.CollectQtreeTiles(e, kTileLevel, [this](uint32 id, uint32) { m_Tiles.push_back(id); });
}

bool CTileCollectionGeographicArea::LoadFrom(pz::Stream& stream)
{
    // At least one byte an id.
    return LoadCounted(stream, m_Tiles, 1, [&stream](uint32& id) { return ReadVarUInt32(stream, id); });
}

bool CTileCollectionGeographicArea::SaveTo(pz::Stream& stream) const
{
    if (!pz::WriteVarInt_Unsigned(stream, static_cast<uint32>(m_Tiles.size())))
        return false;
    // Ids are written in their current order, so a sorted collection is still sorted after
    // loading.
    for (uint32 id : m_Tiles)
        if (!pz::WriteVarInt_Unsigned(stream, id))
            return false;
    return true;
}

} // namespace qorImpl

namespace qor {

// Nothing, and nothing to record: the handle of no kind simply holds no area.
int ProduceWith(ISdk&, IGeographicArea*& out)
{
    out = nullptr;
    return 0;
}

namespace geo_area_handles {
// The returned pointer carries a reference that the caller has to release, as IsKindDefault does.
template <class K> K* KindDefault() { return ApiObject<K, true>::get_default(); }
template <class K> bool IsKindDefault(const IGeographicArea* area)
{
    K* d = KindDefault<K>();
    // Compares identity, not content: an area with the same values in another object is not the
    // default. The cast to the base comes first so that both pointers refer to the same subobject.
    const bool same = d && static_cast<const IGeographicArea*>(d) == area;
    if (d)
        d->Release();
    return same;
}
} // namespace geo_area_handles

using namespace geo_area_handles;

// Passes the source to the factory of its own kind, so the caller need not know the kind. An
// unknown kind gives null, which callers must expect.
template <> IGeographicArea* ApiFactory<IGeographicArea>(const IGeographicArea& source)
{
    switch (source.Type()) {
    case EGAT_Circle:
        return ApiFactory<ICircleGeographicArea>(static_cast<const ICircleGeographicArea&>(source));
    case EGAT_Rectangle:
        return ApiFactory<IRectangleGeographicArea>(static_cast<const IRectangleGeographicArea&>(source));
    case EGAT_Polygon:
        return ApiFactory<IPolygonGeographicArea>(static_cast<const IPolygonGeographicArea&>(source));
    case EGAT_TilesCollection:
        return ApiFactory<ITilesCollectionGeographicArea>(static_cast<const ITilesCollectionGeographicArea&>(source));
    default:
        return nullptr;
    }
}

bool GeographicArea::isDefault() const
{
    // A handle that holds no area is not a default one.
    if (!m_ptr)
        return false;
    switch (m_ptr->Type()) {
    case EGAT_Circle:
        return IsKindDefault<ICircleGeographicArea>(m_ptr);
    case EGAT_Rectangle:
        return IsKindDefault<IRectangleGeographicArea>(m_ptr);
    case EGAT_Polygon:
        return IsKindDefault<IPolygonGeographicArea>(m_ptr);
    case EGAT_TilesCollection:
        return IsKindDefault<ITilesCollectionGeographicArea>(m_ptr);
    default:
        return false;
    }
}

} // namespace qor
