#include <EventSource/DataStorage/NmeaReader.h>

#include <EventSource/DataStorage/NmeaParser.h>
#include <EventSource/GeoParser/NumericLocale.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/IO/Log.h>

namespace esm {
namespace datastorage {

bool NmeaReader::Init(const pz::StringW& path)
{
    // The sentences' decimal point is "."; only this thread reads in the "C" numbers.
    const geoparser::CNumericLocale numbers;
    m_path = path;
    pz::BinMem text;
    if (!LoadFile(path, text))
        return false;
    if (pz::StringW(pz::Files::GetFileType(path.GetString())).Compare(u"nmea") != 0)
        return false;

    NmeaParser parser;
    pz::StringA line;
    ENmeaSentenceType leading = Other;
    while (text.ReadLine(line)) {
        const ENmeaSentenceType kind = parser.GetSentenceType(line);
        if (kind != Other && parser.IsValidSentence(line)) {
            leading = kind;
            break;
        }
    }
    if (leading == Other || text.Tell() >= text.GetSize()) {
        pz::LogHelper(pz::Log::eWarning, __FILE__, __LINE__, "W")
            .LogA_("<%s><%s> NMEA file does not contains relevant informations", "EventSource", PZ_FUNC_NAME);
        return false;
    }

    // line holds the first entry's leading line; each entry ends before the next leading line,
    // which is kept for the entry after it, or at the end of the file.
    pz::StringA entry;
    bool atEnd = false;
    while (!atEnd) {
        entry.Empty();
        entry.Append(line.GetString(), static_cast<int32>(line.GetLength()));
        entry.Append("\n", 1);
        for (;;) {
            if (!text.ReadLine(line)) {
                atEnd = true;
                break;
            }
            const ENmeaSentenceType kind = parser.GetSentenceType(line);
            if (kind == leading)
                break;
            if (kind == Other)
                continue;
            entry.Append(line.GetString(), static_cast<int32>(line.GetLength()));
            entry.Append("\n", 1);
        }
        if (!parser.SetNmeaEntry(entry))
            break;
        Append(parser.DecodeEntry());
    }
    if (m_positions.empty())
        return false;
    FillMetadata(EStorageType::Nmea, "NMEA log", "Nmea position");
    return true;
}

} // namespace datastorage
} // namespace esm
