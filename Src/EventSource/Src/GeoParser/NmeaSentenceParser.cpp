/*
 * Turns single GGA and RMC sentences into position objects. producePosition checks which kind a
 * sentence is, and the matching decoder splits it, converts its fields and builds the position.
 * The parser keeps state between calls: RMC stores speed, course and date, which later GGA
 * sentences use because they carry none of these. The order of sentences therefore affects the
 * result, and while no date is known the day is taken from a clock.
 */
#include <EventSource/ExternalSensorData.h>

#include <API/String.h>
#include <Platform/Strings/DString.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

constexpr double kMinutesToDegrees = 0.0166666666666667;
constexpr double kKnotsToMetresPerSecond = 0.514444444;
constexpr int64_t kMsPerDay = 86400000;

// Numbers through the foundation's wide readers, as the SDK's strings read them; a field that is
// no number reads as 0.
pz::StringW Wide(const qor::String& field)
{
    // The data pointer may be null, in which case an empty wide string is read instead.
    const char16_t* text = field->GetData();
    return text ? pz::StringW(text, uint32_t(field->GetLength())) : pz::StringW();
}
double Float(const qor::String& field) { return Wide(field).ToFloat(0, 0); }
int Int(const qor::String& field) { return Wide(field).ToInt(0, 0); }
bool Is(const qor::String& field, const char* text) { return field->CompareCaseSensitive(text) == 0; }

double Degrees(double value)
{
    const double whole = std::trunc(value);
    // Beyond the integer's range the cast would be undefined; such a value is no position anyway.
    const long long d = (whole > -9e15 && whole < 9e15) ? static_cast<long long>(whole) / 100 : 0;
    // For 1131.5, d is 11 and the remaining 31.5 minutes make 0.525, so the result is 11.525
    // degrees.
    return double(d) + (value - 100.0 * double(d)) * kMinutesToDegrees;
}

// Dividing by four is enough here: the year comes from date % 100 + 2000 and so lies between 1901
// and 2099, where each fourth year is a leap year.
bool IsLeap(int year) { return year % 4 == 0; }
int DaysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : days[month - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, int m, int d)
{
    // Years are counted from March, so January and February belong to the year before and the leap
    // day falls at the very end.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // A 400-year era has 146097 days, and 719468 moves day zero from 0000-03-01 to 1970-01-01. For
    // 2000-03-01 the era is 5 and doe is 0, which gives 730485 - 719468 = 11017.
    return era * 146097 + doe - 719468;
}

int Clamp(int v, int low, int high) { return std::min(std::max(v, low), high); }

// Midnight of a date set year, month and day in that order, each clamped as the API time does;
// a day of 0 is the last day of the month before.
int64_t DateMs(int year, int month, int day)
{
    year = std::max(year, 1601);
    month = Clamp(month, 1, 12);
    // Day 0 of March 2024 becomes 29 February, and day 31 of April becomes 30 April.
    const int64_t days = day <= 0 ? DaysFromCivil(year, month, 1) - 1
                                  : DaysFromCivil(year, month, std::min(day, DaysInMonth(year, month)));
    return days * kMsPerDay;
}

// hhmmss.ss as milliseconds into the day, each field clamped.
int64_t TimeOfDayMs(double utcTime)
{
    // 123519.25 gives m = 123519 and a fraction of 250, so the sum is 12 h, 35 min, 19 s and 250
    // ms, or 45319250. A NaN or a value out of range counts as midnight.
    const double whole = std::trunc(utcTime);
    const int m = (whole > -2e9 && whole < 2e9) ? int(whole) : 0;
    const double fraction = 1000.0 * (utcTime - m);
    const int ms = fraction >= 0.0 && fraction < 1000.0 ? int(fraction) : 0;
    return int64_t(Clamp(m / 10000, 0, 23)) * 3600000 + int64_t(Clamp((m / 100) % 100, 0, 59)) * 60000 +
           int64_t(Clamp(m % 100, 0, 59)) * 1000 + ms;
}

std::shared_ptr<qor::sense::IPosition> Position(int64_t time, double latitude, double longitude, double altitude,
                                                double course, double speed)
{
    std::shared_ptr<qor::sense::IPosition> out;
    ExternalPosition::Make(out, time, latitude, longitude, altitude, course, speed, -1.0, -1.0, -1.0, -1.0);
    return out;
}

} // namespace

// Empty fields between commas are kept, so indices stay fixed: "a,,b" gives three fields. An empty
// field after a trailing comma is not added, and empty text gives no fields, which matters for the
// exact counts in the validity checks.
std::vector<qor::String> splitStringByComma(qor::String sentence)
{
    // Cut in UTF-16: the application's text need not survive a conversion to UTF-8.
    const char16_t* text = sentence->GetData();
    const int length = text ? sentence->GetLength() : 0;
    std::vector<qor::String> fields;
    for (int start = 0; start < length;) {
        int end = start;
        while (end < length && text[end] != u',')
            ++end;
        fields.emplace_back(text + start, end - start);
        start = end + 1;
    }
    return fields;
}

void getDegreesGPSPosition(double latitudeField, const qor::String& latitudeHemisphere, double longitudeField,
                           const qor::String& longitudeHemisphere, double& latitude, double& longitude)
{
    latitude = Degrees(latitudeField);
    longitude = Degrees(longitudeField);
    if (Is(latitudeHemisphere, "S"))
        latitude = -latitude;
    if (Is(longitudeHemisphere, "W"))
        longitude = -longitude;
}

// The date is ddmmyy read as a number: 150624 gives day 15, month 6 and year 2024. A leading zero
// lost in the number does no harm, since the parts are taken from the right.
int64_t getTimestampFromNmeaUTCFormat(double utcTime, int date)
{
    return DateMs(date % 100 + 2000, (date / 100) % 100, date / 10000) + TimeOfDayMs(utcTime);
}

// 48 degrees, 30.0 minutes and 36 seconds give 48 + 0.5 + 0.01 = 48.51. The seconds are divided in
// float, so that part has only float precision.
double degreesToDecimal(int degrees, double minutes, int seconds)
{
    return degrees + minutes / 60.0 + double(float(seconds) / 3600.0f);
}

// Returns a reference to one clock shared by all parsers, so a caller can replace it. While it is
// empty, Timestamp uses the system clock.
NmeaSentenceParser::TClock& NmeaSentenceParser::ClockSeam()
{
    static TClock clock;
    return clock;
}

int64_t NmeaSentenceParser::Timestamp(double utcTime) const
{
    // A date of 0 means none is known, either before the first RMC sentence or after one whose
    // date field reads as 0.
    if (m_date != 0)
        return getTimestampFromNmeaUTCFormat(utcTime, m_date);
    const TClock& clock = ClockSeam();
    const int64_t now = clock ? clock()
                              : std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count();
    // Integer division rounds towards zero, so a time before 1970 needs one day less: now = -1
    // gives day -1, not 0.
    int64_t day = now / kMsPerDay - (now % kMsPerDay < 0);
    // If now is 00:00:05 and the fix says 235959, the difference is 86399000 - 5000 = 86394000,
    // more than half a day, so the fix is put on the previous day.
    const int64_t timeOfDay = TimeOfDayMs(utcTime);
    // A fix from just before midnight that arrives just after it belongs to the day before.
    if (timeOfDay - (now - day * kMsPerDay) > kMsPerDay / 2)
        --day;
    return day * kMsPerDay + timeOfDay;
}

// Besides the exact field count, both coordinates need at least nine characters, so "4807.038" is
// too short and "4807.0380" passes. A fix quality or satellite count of 0, or one that is no
// number, rejects the sentence.
bool NmeaSentenceParser::isValidGGA(const qor::String& sentence) const
{
    const std::vector<qor::String> f = splitStringByComma(sentence);
    return f.size() == 15 && Is(f[0], "$GPGGA") && f[2]->GetLength() > 8 && f[4]->GetLength() > 8 && Int(f[6]) != 0 &&
           Int(f[7]) != 0;
}

bool NmeaSentenceParser::isValidRMC(const qor::String& sentence) const
{
    // 13 fields carry the mode of later NMEA versions, which is not read.
    const std::vector<qor::String> f = splitStringByComma(sentence);
    return (f.size() == 12 || f.size() == 13) && Is(f[0], "$GPRMC") && Is(f[2], "A") && f[3]->GetLength() > 8 &&
           f[5]->GetLength() > 8;
}

std::shared_ptr<qor::sense::IPosition> NmeaSentenceParser::decodeGGAValues(const qor::String& sentence)
{
    const std::vector<qor::String> f = splitStringByComma(sentence);
    const double utcTime = Float(f[1]);
    double latitude = 0, longitude = 0;
    getDegreesGPSPosition(Float(f[2]), f[3], Float(f[4]), f[5], latitude, longitude);
    m_altitude = Float(f[9]);
    // Course and speed are those of the last RMC sentence, as GGA has no such fields.
    return Position(Timestamp(utcTime), latitude, longitude, m_altitude, m_course, m_speed);
}

std::shared_ptr<qor::sense::IPosition> NmeaSentenceParser::decodeRMCValues(const qor::String& sentence)
{
    const std::vector<qor::String> f = splitStringByComma(sentence);
    const double utcTime = Float(f[1]);
    double latitude = 0, longitude = 0;
    getDegreesGPSPosition(Float(f[3]), f[4], Float(f[5]), f[6], latitude, longitude);
    m_speed = Float(f[7]) * kKnotsToMetresPerSecond;
    m_course = Float(f[8]);
    // Stored before Timestamp runs, so the fix is dated by its own sentence and not by the one
    // before.
    m_date = Int(f[9]);
    // RMC has no altitude field, so -1.0 is passed rather than the altitude kept from GGA.
    return Position(Timestamp(utcTime), latitude, longitude, -1.0, m_course, m_speed);
}

// The decoders index fields without checking the count, so they must run only after their validity
// check. A sentence that passes neither check gives an empty pointer and leaves the stored values
// unchanged.
std::shared_ptr<qor::sense::IPosition> NmeaSentenceParser::producePosition(const qor::String& sentence)
{
    if (isValidGGA(sentence))
        return decodeGGAValues(sentence);
    if (isValidRMC(sentence))
        return decodeRMCValues(sentence);
    return {};
}
