// Point and polyline helpers on map coordinates.
#include <DBTools/DBTools.h>
#include <DBTools/HelperFunctions.h>

#include <DBReader/MapDBReader.h>
#include <Platform/Math/Geometry2D.h>
#include <Platform/Utils/System.h>

#include <cmath>

namespace {

typedef pz::Geometry2D<int> G;

// This is 180 divided by pi; std::atan2 gives radians, while the angles of _CalcArc are in
// degrees.
constexpr double kDegreesPerRadian = 57.29577951308232;

// The segment before the last point; 0 for a polyline of fewer than two points.
int LastSegment(size_t count)
{
    // The test comes before the subtraction because count is unsigned and count - 2 would wrap for
    // 0 or 1. Five points give segment 3.
    return count >= 2 ? int(count - 2) : 0;
}

// Each distance becomes a whole number before _CalcLineRatio adds it up, so its sums are sums of
// integers.
uint32 Length(const pz::Vec2<int>& a, const pz::Vec2<int>& b)
{
    return uint32(G::Distance(a, b));
}

// from + (to - from) x t per coordinate, rounded half away from zero.
pz::Vec2<int> Along(const pz::Vec2<int>& from, const pz::Vec2<int>& to, double t)
{
    // Both ends are widened to double before subtracting, so points far apart cannot overflow an
    // int. From -5 to 0 with t 0.5 this rounds -2.5 to -3.
    return pz::Vec2<int>(int(std::round(double(from.x) + (double(to.x) - double(from.x)) * t)),
                         int(std::round(double(from.y) + (double(to.y) - double(from.y)) * t)));
}

// from + (to - from) x t per coordinate with only the step rounded half away from zero: the
// result does not depend on which side of zero from lies.
pz::Vec2<int> Step(const pz::Vec2<int>& from, const pz::Vec2<int>& to, double t)
{
    // From -5 to 0 with t 0.5 the step 2.5 rounds to 3 and the result is -2, where Along gives -3.
    return pz::Vec2<int>(from.x + int(std::round((double(to.x) - double(from.x)) * t)),
                         from.y + int(std::round((double(to.y) - double(from.y)) * t)));
}

} // namespace

int CHelperFunctions::_DistPointToLine(pz::Vec2<int> point, pz::Vec2<int> a, pz::Vec2<int> b, pz::Vec2<int>& foot,
                                       int& footToA, int& footToB, int& length)
{
    // The foot has to be set first, as two of the lengths below and the returned distance are
    // measured from it.
    foot = G::SegmentPoint(a, b, point);
    footToA = int(G::Distance(foot, a));
    footToB = int(G::Distance(foot, b));
    length = int(G::Distance(a, b));
    return int(G::Distance(foot, point));
}

// The angle runs clockwise from the positive y axis: dx 1, dy 1 gives 45 degrees. Directions to
// the left come out as 180 to 360 with positive set and as negative angles otherwise, so dx -1, dy
// 1 is 315 or -45. Two equal points give 0.
double CHelperFunctions::_CalcArc(pz::Vec2<int> a, pz::Vec2<int> b, bool positive)
{
    // 32-bit differences, as the coordinates have them.
    const int32 dx = int32(uint32(b.x) - uint32(a.x)), dy = int32(uint32(b.y) - uint32(a.y));
    // The four axis directions are answered with exact constants, free of the rounding in the
    // conversion from radians.
    if (dx == 0)
        return dy < 0 ? 180.0 : 0.0;
    if (dy == 0)
        return dx > 0 ? 90.0 : positive ? 270.0 : -90.0;
    const double angle = std::atan2(double(dx), double(dy)) * kDegreesPerRadian;
    return positive && angle < 0 ? angle + 360.0 : angle;
}

// Returns the share of the whole polyline that lies before point, and in segmentRatio the share of
// its segment. For (0,0), (10,0), (10,30) with segment 1 and point (10,15), before is 10, e is 15
// and total is 40, so the result is 0.625 and segmentRatio 0.5. Nothing is clamped: a point away
// from its segment can give more than 1.
double CHelperFunctions::_CalcLineRatio(pz::Vec2<int>* points, uint32 count, pz::Vec2<int> point, uint32 segment,
                                        float& segmentRatio)
{
    segmentRatio = 0;
    if (!points || segment >= count)
        return 0;
    uint32 before = 0;
    for (uint32 k = 0; k < segment; ++k)
        before += Length(points[k + 1], points[k]);
    const uint32 e = Length(point, points[segment]);
    // The last point is accepted as segment too; no segment starts there, so g is 0 and
    // segmentRatio keeps the 0 set above.
    const uint32 g = segment + 1 < count ? Length(points[segment + 1], points[segment]) : 0;
    if (g != 0)
        segmentRatio = float(e) / float(g);
    // The sum goes on from before, so the segments already measured are not measured again.
    uint32 total = before;
    for (uint32 k = segment; k + 1 < count; ++k)
        total += Length(points[k + 1], points[k]);
    return total ? (double(before) + double(e)) / double(total) : 0;
}

// The percentage is measured by pixel length, but the result is interpolated between the original
// points. With pixel lengths 30 and 10, 80 percent gives target 32, which falls in segment 1 at t
// = (32 - 30) / 10 = 0.2. A negative percentage gives a negative t and so a point before the first
// one.
template <class TPoints>
pz::Vec2<int> CHelperFunctions::_GetPointFromPercent(CWGS84Utils* utils, TPoints const& points, double percent, int& segment)
{
    const size_t count = points.size();
    segment = 0;
    if (count == 0)
        return pz::Vec2<int>(0, 0);
    // The ends are answered before the first use of utils, so for them, as for a single point, it
    // is not touched.
    if (percent >= 100) {
        segment = LastSegment(count);
        return points[count - 1];
    }
    if (percent == 0 || count == 1)
        return points[0];
    // Lengths on the plane, each point transformed once.
    pz::vector<double> lengths;
    lengths.reserve(count - 1);
    double total = 0;
    pz::Vec2<int> previous = utils->TransformWGS84ToPixel(points[0]);
    for (size_t k = 1; k < count; ++k) {
        const pz::Vec2<int> next = utils->TransformWGS84ToPixel(points[k]);
        const double dx = double(next.x) - previous.x, dy = double(next.y) - previous.y;
        const double length = std::sqrt(dx * dx + dy * dy);
        lengths.push_back(length);
        total += length;
        previous = next;
    }
    // A total of 0 means that the points all fall on one pixel and there is no length to share
    // out. The size test keeps lengths[i] in range in the loop below.
    if (total == 0 || lengths.size() != count - 1)
        return points[0];
    const double target = total * percent / 100;
    double start = 0;
    for (size_t i = 0; i + 1 < count; ++i) {
        const double end = start + lengths[i];
        // The comparison is strict, so a target exactly on an inner point belongs to the segment
        // that starts there: with lengths 30 and 10, 75 percent gives segment 1 and t 0. It also
        // passes over segments of no length, which keeps the division below from dividing by 0.
        if (target < end) {
            // Only a negative percentage before a first segment of no length gets here with 0.
            if (lengths[i] == 0)
                break;
            segment = int(i);
            return Along(points[i], points[i + 1], (target - start) / lengths[i]);
        }
        start = end;
    }
    // A percentage just under 100 can round target up to total; then no segment ends beyond it and
    // the last point is the answer.
    segment = LastSegment(count);
    return points[count - 1];
}

// The template's body is in a source file, so callers elsewhere link against the instantiations
// made here. A further container type needs its own line.
template pz::Vec2<int> CHelperFunctions::_GetPointFromPercent<pz::vector<pz::Vec2<int>>>(CWGS84Utils*,
                                                                                         pz::vector<pz::Vec2<int>> const&,
                                                                                         double, int&);
template pz::Vec2<int> CHelperFunctions::_GetPointFromPercent<pz::deque<pz::Vec2<int>>>(CWGS84Utils*,
                                                                                        pz::deque<pz::Vec2<int>> const&,
                                                                                        double, int&);

pz::Vec2<int> CHelperFunctions::_GetPointFromPercent(CWGS84Utils* utils, pz::Vec2<int> const* points, int count,
                                                     double percent, int& segment)
{
    pz::vector<pz::Vec2<int>> copy;
    // A null pointer or a count of 0 or less leaves copy empty, and the template then answers (0,
    // 0) with segment 0.
    if (points && count > 0)
        copy.assign(points, points + count);
    return _GetPointFromPercent(utils, copy, percent, segment);
}

// Walks the segments from the chosen end and adds up metres until the distance falls inside one.
// With segments of 100 m and 50 m, 120 m from the start is segment 1 at (120 - 100) / 50 = 0.4. A
// distance beyond the whole length ends at the opposite end point.
pz::Vec2<int> CHelperFunctions::_GetPointFromDistanceMeters(CWGS84Utils*, pz::Vec2<int> const* points, int count, int meters,
                                                            int& segment, bool fromEnd)
{
    segment = 0;
    if (!points || count <= 0)
        return pz::Vec2<int>(0, 0);
    const size_t n = size_t(count);
    if (meters == 0) {
        if (!fromEnd)
            return points[0];
        segment = LastSegment(n);
        return points[n - 1];
    }
    double passed = 0;
    if (!fromEnd) {
        for (size_t k = 0; k + 1 < n; ++k) {
            const double length = CWGS84Utils::GetDistMFromWGS84(points[k], points[k + 1]);
            // For a distance of 0 or more, passed never exceeds meters here, so a segment of no
            // length cannot match. Only a negative distance can meet one, which is why length is
            // tested before the division.
            if (double(meters) < passed + length) {
                segment = int(k);
                return Step(points[k], points[k + 1], length > 0 ? (double(meters) - passed) / length : 0.0);
            }
            passed += length;
        }
        segment = LastSegment(n);
        return points[n - 1];
    }
    // The decrement in the condition makes the first k equal to n - 2 and the last one 0; a single
    // point skips the loop and is returned below.
    for (size_t k = n - 1; k-- > 0;) {
        const double length = CWGS84Utils::GetDistMFromWGS84(points[k], points[k + 1]);
        if (double(meters) < passed + length) {
            segment = int(k);
            // t counts from points[k] although the walk comes from the other end, hence the
            // subtraction from length. With segments of 100 m and 50 m, 120 m from the end gives
            // (100 - (120 - 50)) / 100 = 0.3 in segment 0.
            return Step(points[k], points[k + 1], length > 0 ? (length - (double(meters) - passed)) / length : 0.0);
        }
        passed += length;
    }
    return points[0];
}

// ---- Texts ----

namespace helper_texts {

constexpr uint32 kMetreId = 0xEC49635D, kKilometreId = 0xB121860E, kYardId = 0xB12187B7, kFootId = 0xB121857A,
                 kMileId = 0xB1218648, kHourId = 0xECADBEEF, kMinuteId = 0x7839DF19, kSecondId = 0xECADBEFA;

// The translated word of the toolbox's reader; null without one.
const char16_t* Word(CDBTools* pUIString, uint32 id)
{
    // Each step tests the pointer before it, so a toolbox without a reader or a reader without
    // language utilities also ends in null.
    DBReader::CDBReader* reader = pUIString ? pUIString->GetReader() : nullptr;
    DBReader::ILanguageUtils* utils = reader ? reader->GetLanguageUtils() : nullptr;
    return utils ? utils->GetString(id) : nullptr;
}

// The system group separator before every third character left of p, right to left.
void InsertGroupSeparators(pz::StringWBase& text, int32 p)
{
    // Going from right to left keeps the smaller positions valid after each insertion. Seven
    // digits get separators at 4 and 1; three digits get none, as position 0 is excluded.
    for (int32 at = p - 3; at > 0; at -= 3)
        text.Insert(pz::System::m_GroupSep, uint32(at));
}

// number, then " " and the unit word when there is a toolbox.
void WithUnit(pz::StringWBase& text, const pz::StringW& number, CDBTools* pUIString, uint32 unitId,
              const pz::TLanguageCode& language)
{
    if (pUIString) {
        const char16_t* word = Word(pUIString, unitId);
        // A missing word becomes an empty string because %s must not get null; the text then ends
        // with the space.
        text.FormatL_(language, u"%s %s", number.GetString(), word ? word : u"");
    } else {
        text.FormatL_(language, u"%s", number.GetString());
    }
}

void FormatInt(pz::StringWBase& text, uint32 value, CDBTools* pUIString, uint32 unitId, const pz::TLanguageCode& language)
{
    // The digits are formatted as English whatever the caller's language, which is used only to
    // join number and unit.
    pz::TLanguageCode english("eng", pz::TLanguageCode::eNormalizeDefault);
    pz::StringW number;
    CHelperFunctions::GetDistText_Int32(number, value, english);
    WithUnit(text, number, pUIString, unitId, language);
}

void FormatDouble(pz::StringWBase& text, double value, const char16_t* numberFormat, CDBTools* pUIString,
                  uint32 unitId, bool oneDecimal, const pz::TLanguageCode& language)
{
    pz::StringW number;
    CHelperFunctions::GetDistText_Double(number, value, numberFormat, oneDecimal, language);
    WithUnit(text, number, pUIString, unitId, language);
}

// Rounded to steps chosen by the distance in metres: 5 up to 9 m, 10 up to 99 m, 50 beyond.
uint32 NavigationRounded(double value, uint32 meters)
{
    const double step = meters <= 9 ? 5 : meters <= 99 ? 10 : 50;
    // Adding 0.5 before truncating rounds to the nearest step: 87 at 87 m gives 90, and 2 at 2 m
    // gives 0, which DistText treats as nothing to show.
    return uint32(std::trunc(value / step + 0.5) * step);
}

// Whole units when the value is above 9 or within 0.05 of a whole one, else one decimal.
void NavigationLarge(pz::StringWBase& text, double value, CDBTools* pUIString, uint32 unitId,
                     const pz::TLanguageCode& language)
{
    // 2.97 is within 0.05 of 3 and is written as 3, where one decimal would read 3.0; 2.9 keeps
    // its decimal.
    const double n = std::trunc(value + 0.5);
    if (n > 9 || std::fabs(1000 * (value - n)) < 50)
        FormatInt(text, uint32(n), pUIString, unitId, language);
    else
        FormatDouble(text, value, u"%.1f", pUIString, unitId, true, language);
}

// Fills text and, for navigation, returns the unit category that goes with it. Plain texts return
// eUnitNone, and so do navigation texts in feet. A system that is neither of the two imperial ones
// is handled as metric.
CHelperFunctions::q47UnitType DistText(pz::StringWBase& text, uint32 meters, CHelperFunctions::q47UnitSystem system,
                                       CDBTools* pUIString, bool bForNavigation, const pz::TLanguageCode& language)
{
    using T = CHelperFunctions;
    PZ_ASSERT(bForNavigation || pUIString != nullptr);
    // The navigation branches write nothing when the distance rounds to 0, so the old content has
    // to go first.
    text.Empty();
    if (system == T::eImperialUK || system == T::eImperialUS) {
        const bool yards = system == T::eImperialUK;
        const uint32 v = uint32(std::trunc(double(meters) * (yards ? 1.0936 : 3.2808) + 0.5));
        // The limit counts yards or feet, whichever the system uses: 891 m is still 974 yards,
        // while feet already end at 297 m. Beyond it the miles are computed from meters, not from
        // the rounded v.
        if (v > 974) {
            const double miles = double(meters) * 0.0006214;
            if (!bForNavigation) {
                FormatDouble(text, miles, u"%.2f", pUIString, kMileId, false, language);
                return T::eUnitNone;
            }
            NavigationLarge(text, miles, pUIString, kMileId, language);
            // This is the band in which NavigationLarge writes a plain 1, about 1529 m to 1689 m,
            // so category and text agree.
            return miles > 0.95 && miles < 1.05 ? T::eUnitMileAbout : T::eUnitMiles;
        }
        const uint32 unitId = yards ? kYardId : kFootId;
        if (!bForNavigation) {
            FormatInt(text, v, pUIString, unitId, language);
            return T::eUnitNone;
        }
        // The value is in yards or feet, but the step still follows the metres: 30 m is 98 feet,
        // takes step 10 and becomes 100.
        const uint32 rounded = NavigationRounded(double(v), meters);
        if (rounded != 0)
            FormatInt(text, rounded, pUIString, unitId, language);
        return !yards ? T::eUnitNone : rounded <= 1 ? T::eUnitYard : T::eUnitYards;
    }
    if (meters >= 1000) {
        const double km = double(meters) / 1000;
        if (!bForNavigation) {
            FormatDouble(text, km, u"%.2f", pUIString, kKilometreId, false, language);
            return T::eUnitNone;
        }
        NavigationLarge(text, km, pUIString, kKilometreId, language);
        // From 1000 m to 1049 m NavigationLarge writes 1, which matches the singular category
        // here.
        return km < 1.05 ? T::eUnitKilometre : T::eUnitKilometres;
    }
    if (!bForNavigation) {
        FormatInt(text, meters, pUIString, kMetreId, language);
        return T::eUnitNone;
    }
    const uint32 rounded = NavigationRounded(double(meters), meters);
    if (rounded != 0)
        FormatInt(text, rounded, pUIString, kMetreId, language);
    // The category follows the exact metres, not the rounded ones: 2 m leaves the text empty and
    // still returns eUnitMetres.
    return meters <= 1 ? T::eUnitMetreFew : T::eUnitMetres;
}

} // namespace helper_texts

// Both string types reach the same function through their common base, so the two overloads give
// equal texts and categories.
CHelperFunctions::q47UnitType CHelperFunctions::_GetDistText(pz::StringW& text, uint32 meters, q47UnitSystem system,
                                                             CDBTools* pUIString, bool bForNavigation,
                                                             pz::TLanguageCode language)
{
    return helper_texts::DistText(text, meters, system, pUIString, bForNavigation, language);
}

CHelperFunctions::q47UnitType CHelperFunctions::_GetDistText(pz::StringWS& text, uint32 meters, q47UnitSystem system,
                                                             CDBTools* pUIString, bool bForNavigation,
                                                             pz::TLanguageCode language)
{
    return helper_texts::DistText(text, meters, system, pUIString, bForNavigation, language);
}

void CHelperFunctions::FormatDist_Int32(pz::StringW& text, uint32 value, CDBTools* pUIString, uint32 unitId,
                                        pz::TLanguageCode language)
{
    helper_texts::FormatInt(text, value, pUIString, unitId, language);
}

void CHelperFunctions::FormatDist_Int32(pz::StringWS& text, uint32 value, CDBTools* pUIString, uint32 unitId,
                                        pz::TLanguageCode language)
{
    helper_texts::FormatInt(text, value, pUIString, unitId, language);
}

void CHelperFunctions::FormatDist_Double(pz::StringW& text, double value, char16_t const* numberFormat, char16_t const*,
                                         CDBTools* pUIString, uint32 unitId, bool oneDecimal, pz::TLanguageCode language)
{
    helper_texts::FormatDouble(text, value, numberFormat, pUIString, unitId, oneDecimal, language);
}

void CHelperFunctions::FormatDist_Double(pz::StringWS& text, double value, char16_t const* numberFormat, char16_t const*,
                                         CDBTools* pUIString, uint32 unitId, bool oneDecimal, pz::TLanguageCode language)
{
    helper_texts::FormatDouble(text, value, numberFormat, pUIString, unitId, oneDecimal, language);
}

void CHelperFunctions::GetDistText_Int32(pz::StringW& text, uint32 value, pz::TLanguageCode language)
{
    text.FormatL_(language, u"%d", int(value));
    // The text has no decimal part, so grouping starts at its end.
    helper_texts::InsertGroupSeparators(text, int32(text.GetLength()));
}

void CHelperFunctions::GetDistText_Double(pz::StringW& text, double value, char16_t const* numberFormat, bool oneDecimal,
                                          pz::TLanguageCode language)
{
    text.FormatL_(language, numberFormat, value);
    const bool pointSystem = pz::System::m_DecimalSep[0] == u'.' && pz::System::m_DecimalSep[1] == 0;
    const bool commaSystem = pz::System::m_DecimalSep[0] == u',' && pz::System::m_DecimalSep[1] == 0;
    // The decimal sign has to be settled before grouping; done afterwards, the replacement would
    // also hit the group separators just inserted.
    if (pointSystem)
        text.ReplaceAll(u",", u".");
    if (!oneDecimal && commaSystem)
        text.ReplaceAll(u".", u",");
    // Only the digits left of the decimal separator are grouped. Without one, a oneDecimal text
    // stays as it is, and other texts are grouped from their end.
    int32 p = text.FindNoCase(pz::System::m_DecimalSep);
    if (p < 0) {
        if (oneDecimal)
            return;
        p = int32(text.GetLength());
    }
    helper_texts::InsertGroupSeparators(text, p);
}

// With an hour or more the text has hours and minutes and drops the seconds: 3725 s gives 1 and 2.
// Below that it has minutes and seconds, so 59 s gives 0 and 59. Zero seconds leave the text
// empty.
void CHelperFunctions::_GetTimeText(pz::StringW& text, uint32 seconds, CDBTools* pUIString, pz::TLanguageCode language)
{
    text.Empty();
    if (seconds == 0)
        return;
    const uint32 minutes = seconds / 60 % 60, hours = seconds / 3600;
    auto word = [pUIString](uint32 id) {
        const char16_t* w = helper_texts::Word(pUIString, id);
        return w ? w : u"";
    };
    if (hours > 0)
        text.FormatL_(language, u"%d %s %d %s", int(hours), word(helper_texts::kHourId), int(minutes),
                      word(helper_texts::kMinuteId));
    else
        text.FormatL_(language, u"%d %s %d %s", int(minutes), word(helper_texts::kMinuteId), int(seconds % 60),
                      word(helper_texts::kSecondId));
}

void CHelperFunctions::WgsToText(pz::Vec2<int> const& position, pz::StringW& text)
{
    // Coordinates hold 3200000 units per degree, with longitude in x and latitude in y: x 27200000
    // is 8.50 E.
    const double longitude = position.x / 3200000.0, latitude = position.y / 3200000.0;
    text.Format_(u"%.2f %s  %.2f %s", longitude, longitude < 0 ? u"W" : u"E", latitude, latitude < 0 ? u"S" : u"N");
}

// Removes leading comma-separated parts that begin with a digit from 1 to 9, so "12,3,Main"
// becomes "Main". digitRequired is set at the start and after a comma, and the scan stops at the
// first part that begins otherwise. "Main" stops at once and stays unchanged.
void CHelperFunctions::_ProcessStreetName(pz::StringWBase& name)
{
    const char16_t* s = name.GetString();
    const uint32 length = name.GetLength();
    uint32 scanned = 0;
    bool digitRequired = true;
    for (; scanned < length; ++scanned) {
        const char16_t c = s[scanned];
        if (digitRequired) {
            if (c < u'1' || c > u'9')
                break;
            digitRequired = false;
        } else if (c == u',') {
            digitRequired = true;
        }
    }
    if (scanned > 0)
        name.Remove(0, scanned);
    // The name is read again because Remove has changed it since s was taken. Just one zero goes:
    // "12,0A" becomes "A", "00A" becomes "0A".
    if (name.GetLength() > 0 && name.GetString()[0] == u'0')
        name.Remove(0, 1);
}

namespace helper_texts {

// Set bits of every byte value.
constexpr uint8 arrBitsSetPerByte[256] = {
#define QOR_B2(n) n, n + 1, n + 1, n + 2
#define QOR_B4(n) QOR_B2(n), QOR_B2(n + 1), QOR_B2(n + 1), QOR_B2(n + 2)
#define QOR_B6(n) QOR_B4(n), QOR_B4(n + 1), QOR_B4(n + 1), QOR_B4(n + 2)
    QOR_B6(0), QOR_B6(1), QOR_B6(1), QOR_B6(2)
#undef QOR_B6
#undef QOR_B4
#undef QOR_B2
};

} // namespace helper_texts

uint8 CHelperFunctions::CountBits(uint64 bits)
{
    uint8 count = 0;
    // Adds the table entry of the lowest byte and shifts it out, stopping once no set bits remain.
    // 0x0103 gives 2 + 1 = 3; the largest result, 64, fits in uint8.
    for (; bits != 0; bits >>= 8)
        count = uint8(count + helper_texts::arrBitsSetPerByte[bits & 0xFF]);
    return count;
}
