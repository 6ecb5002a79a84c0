/*
 * Holds the coordinate values of the projection types and translates them to and from JSON. On the
 * way out CreateJSONForPost writes the target's name and hands the source to WriteSource, which
 * picks the keys by type. On the way back ProjectionHelper parses the reply and calls the target's
 * AssignMap, which reads the fields by key. Marker values stand for unset fields, and the writers
 * and the IsEmpty tests must agree on them.
 */
#include <Engine/ApiImpl/ProjectionImpl/Projections.h>

#include <API/Coordinates.h>
#include <API/String.h>
#include <Platform/IO/MemStream.h>
#include <Platform/JSON/JsonToVariant.h>
#include <Platform/JSON/YajlGen.h>
#include <Platform/Utils/VariantType.h>

#include <string>

namespace qorImpl {

namespace projection_json {

bool SameText(const qor::IString& a, const qor::IString& b)
{
    return a.CompareCaseSensitive(b) == 0;
}

// A missing key reads as 0; a double is truncated, a text parsed as an integer.
long ReadInteger(const pz::Variant& reply, const char* key)
{
    return reply.find(key).get<long>();
}

double ReadNumber(const pz::Variant& reply, const char* key)
{
    return reply.find(key).get<double>();
}

pz::StringA ReadText(const pz::Variant& reply, const char* key)
{
    return reply.find(key).get<pz::StringA>();
}

void AssignText(CString& field, const pz::StringA& text)
{
    field.Assign(text.GetPtr(), static_cast<int>(text.GetLength()));
}

std::string Utf8(const qor::IString& text)
{
    return CString(text).ConvertToString(0, -1);
}

// A key and its value, both left out when the value holds the empty marker.
void WriteNumber(pz::YajlGen& map, const char* key, double value)
{
    if (value == kProjectionNoValue)
        return;
    map.set(key);
    map.set(value);
}

// Writes whatever it is given; a caller whose field has an empty marker tests it first, as the
// MGRS and GK branches do.
void WriteInteger(pz::YajlGen& map, const char* key, long value)
{
    map.set(key);
    map.integer(value);
}

void WriteText(pz::YajlGen& map, const char* key, const qor::IString& text)
{
    // An empty text drops the key as well, so the body never carries a key with a blank value from
    // here.
    if (text.GetLength() == 0)
        return;
    const std::string utf8 = Utf8(text);
    map.set(key);
    map.string(utf8.data(), static_cast<unsigned int>(utf8.size()));
}

void WriteFrom(pz::YajlGen& map, qor::EProjectionType kind)
{
    map.set("from");
    map.set(convertTypeToString(kind).GetPtr());
}

// Type() decides the cast, so an object must report the type of the interface it implements. A
// type without a branch, or a WGS84 point without coordinates, adds nothing, not even "from", and
// the body then holds "to" alone.
void WriteSource(pz::YajlGen& map, const qor::IProjection& source)
{
    switch (source.Type()) {
    case qor::EPR_BNG: {
        const auto& bng = static_cast<const qor::IBNGProjection&>(source);
        WriteFrom(map, qor::EPR_BNG);
        WriteNumber(map, "x", bng.GetEasting());
        WriteNumber(map, "y", bng.GetNorthing());
        WriteText(map, "grid_reference", bng.GetGridReference());
        break;
    }
    case qor::EPR_LAM: {
        const auto& lam = static_cast<const qor::ILAMProjection&>(source);
        WriteFrom(map, qor::EPR_LAM);
        WriteNumber(map, "x", lam.GetX());
        WriteNumber(map, "y", lam.GetY());
        break;
    }
    case qor::EPR_UTM: {
        const auto& utm = static_cast<const qor::IUTMProjection&>(source);
        WriteFrom(map, qor::EPR_UTM);
        WriteNumber(map, "x", utm.GetX());
        WriteNumber(map, "y", utm.GetY());
        WriteInteger(map, "zone", utm.GetZone());
        map.set("hemisphere");
        map.set(utm.GetHemisphere() == qor::EH_North ? "NORTH" : "SOUTH");
        break;
    }
    case qor::EPR_MGRS: {
        const auto& mgrs = static_cast<const qor::IMGRSProjection&>(source);
        WriteFrom(map, qor::EPR_MGRS);
        // The MGRS numbers are integers with a marker of their own, so WriteNumber's test for
        // kProjectionNoValue does not serve them.
        if (mgrs.GetEasting() != kProjectionNoInt)
            WriteInteger(map, "x", mgrs.GetEasting());
        if (mgrs.GetNorthing() != kProjectionNoInt)
            WriteInteger(map, "y", mgrs.GetNorthing());
        WriteText(map, "letters100k", mgrs.GetSq100kIdentifier());
        WriteText(map, "zone", mgrs.GetZone());
        break;
    }
    case qor::EPR_GK: {
        const auto& gk = static_cast<const qor::IGKProjection&>(source);
        WriteFrom(map, qor::EPR_GK);
        WriteNumber(map, "x", gk.GetEasting());
        WriteNumber(map, "y", gk.GetNorthing());
        if (gk.GetZone() != kGKNoZone)
            WriteInteger(map, "zone", gk.GetZone());
        break;
    }
    case qor::EPR_WGS84: {
        const qor::ICoordinates& c = static_cast<const qor::IWGS84Projection&>(source).GetCoordinates();
        if (!c.HasCoordinates())
            break;
        WriteFrom(map, qor::EPR_WGS84);
        map.set("lat");
        map.set(c.GetLatitude());
        map.set("lon");
        map.set(c.GetLongitude());
        break;
    }
    default:
        break;
    }
}

} // namespace projection_json

using namespace projection_json;

// Indexed by the enum's number, so the order of the table must follow the enum. Index 2 gives
// "utm"; anything outside 0 to 5 gives an empty text instead of a read past the table.
pz::StringA convertTypeToString(qor::EProjectionType type)
{
    static const char* const kTexts[] = {"bng", "lam", "utm", "mgrs", "gk", "wgs84"};
    const int index = static_cast<int>(type);
    return pz::StringA(index >= 0 && index < 6 ? kTexts[index] : "");
}

// A UTM source at x 500000, y 5800000 in zone 33 north with a WGS84 target gives to "wgs84", from
// "utm", x, y, zone 33 and hemisphere "NORTH". When the generator cannot be created, the function
// returns without writing the map.
void CreateJSONForPost(const qor::IProjection& source, qor::EProjectionType target, pz::BinMem& out)
{
    pz::YajlGen gen;
    if (!gen.Create(out, true))
        return;
    pz::YajlGen map = gen.map();
    map.set("to");
    map.set(convertTypeToString(target).GetPtr());
    WriteSource(map, source);
}

// The type test comes first because it makes the cast valid. Coordinates are compared exactly,
// without a tolerance, and the grid reference takes no part.
bool TBNGProjection::Equals(const qor::IProjection& other) const
{
    if (other.Type() != qor::EPR_BNG)
        return false;
    const auto& o = static_cast<const qor::IBNGProjection&>(other);
    return m_Easting == o.GetEasting() && m_Northing == o.GetNorthing();
}

// Both fields must hold the marker; a single set coordinate makes the value non-empty.
bool TBNGProjection::IsEmpty() const
{
    return m_Easting == kProjectionNoValue && m_Northing == kProjectionNoValue;
}

void TBNGProjection::Assign(const qor::IBNGProjection& other)
{
    m_Easting = other.GetEasting();
    m_Northing = other.GetNorthing();
}

void TBNGProjection::Set(double easting, double northing)
{
    m_Easting = easting;
    m_Northing = northing;
}

void TBNGProjection::AssignMap(const pz::Variant& reply)
{
    m_Easting = ReadNumber(reply, "x");
    m_Northing = ReadNumber(reply, "y");
    // A reply without the key clears the text, so a reference from an earlier position cannot stay
    // beside the new coordinates.
    const pz::Variant& grid = reply.find("grid_reference");
    if (grid.GetType() == pz::Variant::vtEmpty)
        m_GridReference.Assign("", 0);
    else
        AssignText(m_GridReference, grid.get<pz::StringA>());
}

bool TLAMProjection::Equals(const qor::IProjection& other) const
{
    if (other.Type() != qor::EPR_LAM)
        return false;
    const auto& o = static_cast<const qor::ILAMProjection&>(other);
    return m_X == o.GetX() && m_Y == o.GetY();
}

bool TLAMProjection::IsEmpty() const { return m_X == kProjectionNoValue && m_Y == kProjectionNoValue; }

void TLAMProjection::Assign(const qor::ILAMProjection& other) { Set(other.GetX(), other.GetY()); }

void TLAMProjection::Set(double x, double y)
{
    m_X = x;
    m_Y = y;
}

void TLAMProjection::AssignMap(const pz::Variant& reply) { Set(ReadNumber(reply, "x"), ReadNumber(reply, "y")); }

// All four fields count: the same x and y in zone 32 and in zone 33 are different places.
bool TUTMProjection::Equals(const qor::IProjection& other) const
{
    if (other.Type() != qor::EPR_UTM)
        return false;
    const auto& o = static_cast<const qor::IUTMProjection&>(other);
    return m_X == o.GetX() && m_Y == o.GetY() && m_Zone == o.GetZone() && m_Hemisphere == o.GetHemisphere();
}

// The hemisphere is tested without a marker constant; it counts as unset when it is neither of the
// two known values.
bool TUTMProjection::IsEmpty() const
{
    return m_X == kProjectionNoValue && m_Y == kProjectionNoValue && m_Zone == kUTMNoZone &&
           m_Hemisphere != qor::EH_South && m_Hemisphere != qor::EH_North;
}

void TUTMProjection::Assign(const qor::IUTMProjection& other)
{
    Set(other.GetX(), other.GetY(), other.GetZone(), other.GetHemisphere());
}

void TUTMProjection::Set(double x, double y, unsigned short zone, qor::EHemisphere hemisphere)
{
    m_X = x;
    m_Y = y;
    m_Zone = zone;
    m_Hemisphere = hemisphere;
}

// Everything is read into locals first and stored in one go, so a reply that yields a marker for
// x, y or zone leaves the old position whole.
void TUTMProjection::AssignMap(const pz::Variant& reply)
{
    const double x = ReadNumber(reply, "x");
    const double y = ReadNumber(reply, "y");
    const auto zone = static_cast<unsigned short>(ReadInteger(reply, "zone"));
    // Case is ignored, and a missing or unknown text counts as north.
    const qor::EHemisphere hemisphere =
        ReadText(reply, "hemisphere").CompareNoCase("SOUTH") == 0 ? qor::EH_South : qor::EH_North;
    if (x != kProjectionNoValue && y != kProjectionNoValue && zone != kUTMNoZone)
        Set(x, y, zone, hemisphere);
}

bool TMGRSProjection::Equals(const qor::IProjection& other) const
{
    if (other.Type() != qor::EPR_MGRS)
        return false;
    const auto& o = static_cast<const qor::IMGRSProjection&>(other);
    return m_Easting == o.GetEasting() && SameText(m_Sq100k, o.GetSq100kIdentifier()) &&
           m_Northing == o.GetNorthing() && SameText(m_Zone, o.GetZone());
}

void TMGRSProjection::Assign(const qor::IMGRSProjection& other)
{
    Set(other.GetEasting(), other.GetNorthing(), other.GetZone(), other.GetSq100kIdentifier());
}

// The zone comes before the square's letters and both have the same type, so swapped arguments
// would compile without complaint.
void TMGRSProjection::Set(int easting, int northing, const qor::IString& zone, const qor::IString& sq100k)
{
    m_Northing = northing;
    m_Easting = easting;
    m_Zone.Assign(zone);
    m_Sq100k.Assign(sq100k);
}

// Both texts are checked before the first field is written, so a reply lacking either leaves the
// old value whole. The numbers are cut, not rounded: 23480.7 becomes 23480.
void TMGRSProjection::AssignMap(const pz::Variant& reply)
{
    const pz::StringA zone = ReadText(reply, "zone");
    const pz::StringA sq100k = ReadText(reply, "letters100k");
    if (zone.IsEmpty() || sq100k.IsEmpty())
        return;
    m_Easting = static_cast<int>(ReadInteger(reply, "x"));
    m_Northing = static_cast<int>(ReadInteger(reply, "y"));
    AssignText(m_Zone, zone);
    AssignText(m_Sq100k, sq100k);
}

bool TGKProjection::Equals(const qor::IProjection& other) const
{
    if (other.Type() != qor::EPR_GK)
        return false;
    const auto& o = static_cast<const qor::IGKProjection&>(other);
    return m_Easting == o.GetEasting() && m_Northing == o.GetNorthing();
}

// The zone counts too: a value with nothing but a zone is not empty.
bool TGKProjection::IsEmpty() const
{
    return m_Easting == kProjectionNoValue && m_Northing == kProjectionNoValue && m_Zone == kGKNoZone;
}

void TGKProjection::Assign(const qor::IGKProjection& other)
{
    Set(other.GetEasting(), other.GetNorthing(), other.GetZone());
}

void TGKProjection::Set(double easting, double northing, unsigned short zone)
{
    m_Easting = easting;
    m_Northing = northing;
    m_Zone = zone;
}

// Unlike the UTM version this stores whatever was read, so a key missing from the reply ends up as
// 0.
void TGKProjection::AssignMap(const pz::Variant& reply)
{
    Set(ReadNumber(reply, "x"), ReadNumber(reply, "y"), static_cast<unsigned short>(ReadInteger(reply, "zone")));
}

bool TWGS84Projection::Equals(const qor::IProjection& other) const
{
    if (other.Type() != qor::EPR_WGS84)
        return false;
    const qor::ICoordinates& o = static_cast<const qor::IWGS84Projection&>(other).GetCoordinates();
    return m_Coordinates.GetLatitude() == o.GetLatitude() && m_Coordinates.GetLongitude() == o.GetLongitude();
}

bool TWGS84Projection::AssignMap(const pz::Variant& reply)
{
    // An error reply is turned down before any coordinate is touched.
    if (!ReadText(reply, "error").IsEmpty())
        return false;
    const double lat = ReadNumber(reply, "lat");
    const double lon = ReadNumber(reply, "lon");
    // Absent keys read as 0, so two zeros are taken to mean that this flat shape was not sent. One
    // non-zero value is enough: lat 0 with lon 13.4 is stored as it stands.
    if (lat != 0 || lon != 0) {
        m_Coordinates.Set(lat, lon, 0);
        return true;
    }
    // The three-word service's shape: stored as read, a point on the equator or the prime
    // meridian included.
    const pz::Variant& coordinates = reply.find("coordinates");
    const pz::Variant& lng = coordinates.find("lng");
    const pz::Variant& lat2 = coordinates.find("lat");
    m_Coordinates.Set(lat2.get<double>(), lng.get<double>(), 0);
    const pz::Variant zero(0.0);
    return lng == zero || lat2 == zero;
}

// The words alone identify the place, so the token is not compared.
bool TWhatThreeWordsProjection::Equals(const qor::IProjection& other) const
{
    if (other.Type() != qor::EPR_W3W)
        return false;
    return SameText(m_Words, static_cast<const qor::IW3WProjection&>(other).GetWords());
}

// A reply without words keeps the words already held.
void TWhatThreeWordsProjection::AssignMap(const pz::Variant& reply)
{
    const pz::StringA words = ReadText(reply, "words");
    if (!words.IsEmpty())
        AssignText(m_Words, words);
}

// Called by the reader that MakeRequest builds. T decides which AssignMap runs and so which keys
// are read. An empty reply gives -4 and leaves the target untouched.
template <class T> int ProjectionHelper<T>::AssignProjection(pz::BinMem& reply)
{
    pz::StringA error;
    const pz::Variant parsed = pz::JsonToVariant::Parse(reply, error);
    if (reply.GetSize() == 0)
        return -4;
    m_pTarget->AssignMap(parsed);
    return 0;
}

// The template's body stands here and not in a header, so each T that MakeRequestFor uses must be
// instantiated here or the link fails. A further type sent as JSON also needs a branch in
// WriteSource and a name in convertTypeToString.
template class ProjectionHelper<TBNGProjection>;
template class ProjectionHelper<TLAMProjection>;
template class ProjectionHelper<TUTMProjection>;
template class ProjectionHelper<TMGRSProjection>;
template class ProjectionHelper<TGKProjection>;
template class ProjectionHelper<TWGS84Projection>;
template class ProjectionHelper<TWhatThreeWordsProjection>;

} // namespace qorImpl
