/*
 * Turns the text of one NMEA log entry into a position record. SetNmeaEntry stores the entry's
 * lines, DecodeEntry picks the first GGA and first RMC line among them, and each decoder cuts its
 * sentence into m_tokens before converting fields. m_tokens is shared and overwritten by every
 * split, so a decoder must finish with one sentence before the next is split. The RMC sentence
 * goes first because it carries the date that completes the GGA time of day. Decoders report what
 * they read as a bit mask, and the callers judge a sentence by those bits.
 */
#include <EventSource/DataStorage/NmeaParser.h>

#include <Platform/DateTime/Time.h>
#include <Platform/IO/Log.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace esm {
namespace datastorage {

namespace {

// Knots to m/s: the single-precision value of 0.514444, widened.
constexpr double kKnotsToMetresPerSecond = 0.5144439935684204;
// Minutes to degrees, as the logs have always been read (not the exact 1/60).
constexpr double kMinutesToDegrees = 0.0166666666666667;
// Both minimum counts include the sentence name as token 0. The RMC decoder reads up to token 11,
// so 12 is the least that keeps its indexes inside the split sentence.
constexpr unsigned kGgaFields = 15;
constexpr unsigned kRmcFields = 12;

// One number of a field with the C library's conversion; an empty or unreadable field is not
// converted and out keeps its value.
template <class T> bool ReadNumber(const pz::StringA& field, const char* conversion, T& out)
{
    if (field.IsEmpty())
        return false;
    T v;
    // sscanf follows the thread's numeric locale, so the caller must have "." as the decimal
    // point, as NmeaReader::Init arranges. Text after a leading number is ignored: "12x" reads as
    // 12.
    if (std::sscanf(field.GetString(), conversion, &v) != 1)
        return false;
    out = v;
    return true;
}
bool ReadDouble(const pz::StringA& field, double& out) { return ReadNumber(field, "%lf", out); }
bool ReadFloat(const pz::StringA& field, float& out) { return ReadNumber(field, "%f", out); }
// %d reads decimal even with leading zeros, which dates of the first nine days have: "010315"
// gives 10315, where %i would take it as octal.
bool ReadInt(const pz::StringA& field, int& out) { return ReadNumber(field, "%d", out); }

// A calendar field for the clamping constructor, saturated to what its 16 bits hold (the
// constructor then clamps it to its range as it would the exact value).
int16 Field16(int64 v) { return static_cast<int16>(v > 32767 ? 32767 : v < -32768 ? -32768 : v); }

} // namespace

// Only the GP talker prefix is recognised; the same sentence from another talker, such as $GNGGA,
// counts as Other.
ENmeaSentenceType NmeaParser::GetSentenceType(pz::StringA& line)
{
    const char* text = line.GetString();
    if (std::strncmp(text, "$GPGGA", 6) == 0)
        return GPGGA;
    if (std::strncmp(text, "$GPRMC", 6) == 0)
        return GPRMC;
    if (std::strncmp(text, "$GPGSA", 6) == 0)
        return GPGSA;
    if (std::strncmp(text, "$GPGSV", 6) == 0)
        return GPGSV;
    return Other;
}

// Splits at commas up to the last star and returns the number of tokens stored. "$GPGGA,1,2*47"
// gives "$GPGGA", "1" and "2", so 3. The checksum after the star is dropped without being
// compared. Tokens past the returned count still hold text of earlier sentences, so callers check
// the count before reading any.
unsigned NmeaParser::GetSentenceTokens(const pz::StringA& sentence)
{
    const char* text = sentence.GetString();
    const char* lastStar = std::strrchr(text, '*');
    if (text[0] != '$' || !lastStar)
        return 0;
    unsigned count = 0;
    const char* start = text;
    for (const char* comma = std::strchr(start, ','); comma; comma = std::strchr(start, ',')) {
        // Surplus fields are counted but not stored, and the capped return value keeps callers
        // within the array.
        if (count < kMaxTokens)
            m_tokens[count].SetString(start, static_cast<uint32>(comma - start));
        ++count;
        start = comma + 1;
    }
    // Equality matters: with the star right after a comma the last field is empty but still
    // counts. If the last comma comes after the star, the rest is no field.
    if (lastStar >= start) {
        if (count < kMaxTokens)
            m_tokens[count].SetString(start, static_cast<uint32>(lastStar - start));
        ++count;
    }
    return count < kMaxTokens ? count : kMaxTokens;
}

// NMEA packs degrees and minutes as dddmm.mmm. 4807.038 splits into 48 degrees and 7.038 minutes,
// giving 48.1173; 'S' and 'W' negate the result, and any other letter leaves the sign alone.
void NmeaParser::GetDegreesGPSPosition(double lat, char ns, double lon, char ew, double& outLat, double& outLon)
{
    const auto degrees = [](double v) {
        // trunc(v) / 100 in integers; beyond the 64-bit range no log holds a position anyway.
        const double whole = std::trunc(v);
        // Converting a double outside the int64 range is undefined, so huge values, and NaN, which
        // fails the comparison, take the floating-point branch.
        const double deg = std::fabs(whole) < 9.2e18 ? static_cast<double>(static_cast<int64>(whole) / 100)
                                                     : std::trunc(whole / 100);
        return deg + (v - deg * 100) * kMinutesToDegrees;
    };
    outLat = degrees(lat);
    outLon = degrees(lon);
    if (ns == 'S')
        outLat = -outLat;
    if (ew == 'W')
        outLon = -outLon;
}

// Time is hhmmss.fff and date is ddmmyy as plain numbers. 123519.25 with 230315 becomes 23 March
// 2015, 12:35:19.250. Two-digit years count from 2000.
int64 NmeaParser::GetTimestampFromNmeaUTCFormat(double time, int date)
{
    // Out-of-range times (and NaN) are held where their integer part still fits.
    const double limit = 9e15;
    // NaN is the only value unequal to itself. The limit lies below 2 to the 53rd, so the integer
    // part converts exactly.
    if (!(time == time))
        time = 0;
    time = time > limit ? limit : time < -limit ? -limit : time;
    const int64 d = date;
    const int64 c = static_cast<int64>(time);
    const int64 hour = c / 10000;
    pz::Time::PDateTime dt;
    dt.year = Field16(d % 100 + 2000);
    dt.month = Field16(d / 100 - (d / 10000) * 100);
    dt.day = Field16(d / 10000);
    dt.hour = Field16(hour);
    dt.minute = Field16(c / 100 - hour * 100);
    dt.second = Field16(c % 100);
    // The fraction is cut, not rounded, so one without an exact binary form may come out a
    // millisecond low.
    dt.millisecond = Field16(static_cast<int64>((time - static_cast<double>(c)) * 1000));
    return pz::Time(dt).GetLongTimeStamp();
}

// GGA has no date field, so the caller supplies it. A malformed sentence returns 0 with all
// outputs untouched; otherwise each output without its bit keeps the caller's value.
unsigned NmeaParser::DecodeGPGGASentence(const pz::StringA& sentence, int date, int64& timestamp, double& longitude,
                                         double& latitude, double& altitude, float& hdop)
{
    if (GetSentenceTokens(sentence) < kGgaFields) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
            .LogA_("<%s><%s> Invalid GPGGA sentence format", "EventSource", PZ_FUNC_NAME);
        return 0;
    }
    unsigned decoded = 0;
    double time;
    if (ReadDouble(m_tokens[1], time)) {
        timestamp = GetTimestampFromNmeaUTCFormat(time, date);
        decoded |= kTimestamp;
    }
    double lat, lon;
    // Both numbers go to locals first, so latitude and longitude are set together or not at all.
    if (!m_tokens[2].IsEmpty() && !m_tokens[3].IsEmpty() && !m_tokens[4].IsEmpty() && !m_tokens[5].IsEmpty() &&
        ReadDouble(m_tokens[2], lat) && ReadDouble(m_tokens[4], lon)) {
        GetDegreesGPSPosition(lat, m_tokens[3].GetString()[0], lon, m_tokens[5].GetString()[0], latitude, longitude);
        decoded |= kCoordinates;
    }
    if (ReadFloat(m_tokens[8], hdop))
        decoded |= kHdop;
    if (ReadDouble(m_tokens[9], altitude))
        decoded |= kAltitude;
    return decoded;
}

unsigned NmeaParser::DecodeGPRMCSentence(const pz::StringA& sentence, int64& timestamp, double& longitude,
                                         double& latitude, double& speed, double& course, double& magneticVariation,
                                         int& date)
{
    if (GetSentenceTokens(sentence) < kRmcFields) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
            .LogA_("<%s><%s> Invalid GPRMC sentence format", "EventSource", PZ_FUNC_NAME);
        // Unlike the GGA decoder, this one resets the timestamp when the sentence is malformed.
        timestamp = -1;
        return 0;
    }
    unsigned decoded = 0;
    // The date must be read before the time, which is combined with it below. If the field is
    // unreadable, the caller's date is used.
    if (ReadInt(m_tokens[9], date))
        decoded |= kDate;
    double time;
    if (ReadDouble(m_tokens[1], time)) {
        timestamp = GetTimestampFromNmeaUTCFormat(time, date);
        decoded |= kTimestamp;
    }
    double lat, lon;
    if (!m_tokens[3].IsEmpty() && !m_tokens[4].IsEmpty() && !m_tokens[5].IsEmpty() && !m_tokens[6].IsEmpty() &&
        ReadDouble(m_tokens[3], lat) && ReadDouble(m_tokens[5], lon)) {
        GetDegreesGPSPosition(lat, m_tokens[4].GetString()[0], lon, m_tokens[6].GetString()[0], latitude, longitude);
        decoded |= kCoordinates;
    }
    double knots;
    if (ReadDouble(m_tokens[7], knots)) {
        speed = knots * kKnotsToMetresPerSecond;
        decoded |= kSpeed;
    }
    if (ReadDouble(m_tokens[8], course))
        decoded |= kCourse;
    if (ReadDouble(m_tokens[10], magneticVariation)) {
        // Westerly variation is turned into an angle on the 0 to 360 scale: 3.5 W becomes 356.5,
        // while an easterly 3.5 stays as it is.
        if (m_tokens[11].Compare("W") == 0)
            magneticVariation = 360 - magneticVariation;
        decoded |= kMagneticVariation;
    }
    return decoded;
}

// GSA and GSV pass on their prefix alone; RMC and GGA must yield both a time and coordinates. The
// check overwrites m_tokens but leaves the stored entry alone.
bool NmeaParser::IsValidSentence(pz::StringA& line)
{
    int64 timestamp = -1;
    double longitude = -1.0, latitude = -1.0;
    unsigned decoded = 0;
    switch (GetSentenceType(line)) {
    case GPRMC: {
        double speed = -1.0, course = -1.0, variation = -1.0;
        int date = 0;
        decoded = DecodeGPRMCSentence(line, timestamp, longitude, latitude, speed, course, variation, date);
        break;
    }
    case GPGGA: {
        double altitude = -1.0;
        float hdop = -1.0f;
        // Date 0 will do here, since only the decoded bits count and the timestamp is discarded.
        decoded = DecodeGPGGASentence(line, 0, timestamp, longitude, latitude, altitude, hdop);
        break;
    }
    case GPGSA:
    case GPGSV:
        return true;
    case Other:
    default:
        return false;
    }
    const unsigned needed = kTimestamp | kCoordinates;
    return (decoded & needed) == needed;
}

// An empty entry is refused before the clear, so the lines of the previous entry stay in place.
bool NmeaParser::SetNmeaEntry(pz::StringA& entry)
{
    if (entry.IsEmpty())
        return false;
    m_entryLines.clear();
    entry.Split(&m_entryLines, "\n", true);
    return !m_entryLines.empty();
}

pz::StringA NmeaParser::GetSentenceFromEntry(ENmeaSentenceType type)
{
    for (pz::StringA& line : m_entryLines)
        if (GetSentenceType(line) == type)
            return line;
    return pz::StringA();
}

// Returns null unless the entry has both a GGA and an RMC line. Fields that could not be read go
// into the record as -1.
pz::shared_ptr<datatypes::IPosition> NmeaParser::DecodeEntry()
{
    const pz::StringA gga = GetSentenceFromEntry(GPGGA);
    const pz::StringA rmc = GetSentenceFromEntry(GPRMC);
    if (gga.IsEmpty() || rmc.IsEmpty())
        return pz::shared_ptr<datatypes::IPosition>();

    int64 rmcTimestamp = -1;
    double rmcLongitude = -1.0, rmcLatitude = -1.0, speed = -1.0, course = -1.0, variation = -1.0;
    int date = 0;
    const unsigned fromRmc =
        DecodeGPRMCSentence(rmc, rmcTimestamp, rmcLongitude, rmcLatitude, speed, course, variation, date);

    int64 ggaTimestamp = -1;
    double ggaLongitude = -1.0, ggaLatitude = -1.0, altitude = -1.0;
    float hdop = -1.0f;
    const unsigned fromGga =
        DecodeGPGGASentence(gga, date, ggaTimestamp, ggaLongitude, ggaLatitude, altitude, hdop);

    // A course without a variation gets 0, so that the -1 placeholder is not taken for an angle.
    // Without a course the -1 stays.
    if ((fromRmc & kCourse) && !(fromRmc & kMagneticVariation))
        variation = 0;
    // Time and coordinates come from the same sentence: GGA if it has both, otherwise RMC.
    // Altitude and hdop are GGA's in either case.
    const bool ggaFix = (fromGga & (kTimestamp | kCoordinates)) == (kTimestamp | kCoordinates);
    const int64 timestamp = ggaFix ? ggaTimestamp : rmcTimestamp;
    const double latitude = ggaFix ? ggaLatitude : rmcLatitude;
    const double longitude = ggaFix ? ggaLongitude : rmcLongitude;

    return pz::make_shared<datatypes::Position>(timestamp, timestamp, datatypes::LP_Provider1, latitude, longitude,
                                                altitude, course, speed, hdop, hdop, -1.0, variation,
                                                datatypes::FQ_Quality3);
}

// Decodes the whole entry again on each call. -1 stands for no entry or one that lacks either
// sentence.
int64 NmeaParser::GetEntryTimestamp()
{
    if (m_entryLines.empty())
        return -1;
    const pz::shared_ptr<datatypes::IPosition> position = DecodeEntry();
    return position ? position->GetAcquisitionTimestamp() : -1;
}

} // namespace datastorage
} // namespace esm
