#pragma once
// Lines of an NMEA 0183 log to timestamps and position fields: the GGA and RMC sentences of the GPS
// talker are decoded, GSA and GSV only recognised. Checksums are not verified. Numbers are read
// with the C library's conversions, so the caller parses under the "C" numeric locale.
#include <EventSource/DataTypes/Position.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/Strings/DString.h>

namespace esm {
namespace datastorage {

enum ENmeaSentenceType : int32 { GPGGA = 0, GPGSA = 1, GPGSV = 2, GPRMC = 3, Other = 4 };

class NmeaParser {
public:
    static constexpr unsigned kMaxTokens = 32;

    // What a decoder wrote into its outputs (the others keep the caller's presets).
    enum EDecoded : unsigned {
        kTimestamp = 1u << 0,
        kCoordinates = 1u << 1,
        kAltitude = 1u << 2,
        kHdop = 1u << 3,
        kSpeed = 1u << 4,
        kCourse = 1u << 5,
        kMagneticVariation = 1u << 6,
        kDate = 1u << 7,
    };

    // A prefix comparison of the first six characters, in the order GGA, RMC, GSA, GSV.
    ENmeaSentenceType GetSentenceType(pz::StringA& line);
    // Fills the token table; the number of fields, at most kMaxTokens (the fields after those are
    // dropped); 0 for a line that is not a sentence, the table then untouched.
    unsigned GetSentenceTokens(const pz::StringA& sentence);
    // ddmm.mmmm values to signed degrees (S and W negative).
    void GetDegreesGPSPosition(double lat, char ns, double lon, char ew, double& outLat, double& outLon);
    // hhmmss.sss and ddmmyy to milliseconds since 1970 UTC, through the clamping calendar.
    int64 GetTimestampFromNmeaUTCFormat(double time, int date);
    // Both return the EDecoded bits of the outputs written.
    unsigned DecodeGPGGASentence(const pz::StringA& sentence, int date, int64& timestamp, double& longitude,
                                 double& latitude, double& altitude, float& hdop);
    unsigned DecodeGPRMCSentence(const pz::StringA& sentence, int64& timestamp, double& longitude,
                                 double& latitude, double& speed, double& course, double& magneticVariation,
                                 int& date);
    bool IsValidSentence(pz::StringA& line);
    // The entry's lines, split at "\n" without the empty pieces; false for an empty text (the
    // lines then unchanged) or when no line results.
    bool SetNmeaEntry(pz::StringA& entry);
    // A copy of the entry's first line of that kind; empty when there is none.
    pz::StringA GetSentenceFromEntry(ENmeaSentenceType type);
    // The fix of the current entry (it needs one GGA and one RMC line); empty otherwise.
    pz::shared_ptr<datatypes::IPosition> DecodeEntry();
    // The acquisition timestamp of the entry's fix; -1 without one.
    int64 GetEntryTimestamp();

    // Token i of the sentence tokenised last (slots above its count hold older text).
    const pz::StringA& Token(unsigned i) const { return m_tokens[i]; }

private:
    pz::deque<pz::StringA> m_entryLines;
    pz::StringA m_tokens[kMaxTokens];
};

} // namespace datastorage
} // namespace esm
