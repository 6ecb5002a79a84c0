// Outside bytes as a recording file, exported to every format: the result is one of the three,
// an unreadable file leaves the stream untouched, and what is written has the format's frame: a
// head and tail around the points, sentences with their checksum, lines that end in a line feed.
#include "support/FuzzPlatform.h"

#include <EventSource/LogConverter/LogExporters.h>
#include <Platform/IO/MemStream.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

using namespace esm::logconverter;

bool EndsWith(const std::string& text, const char* tail)
{
    // The length test must come first: for a text shorter than the tail, the unsigned subtraction
    // would wrap to a huge offset.
    const size_t n = std::strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// Takes the text line by line and XORs the characters between '$' and '*', which must equal the
// two hex digits at the end. For "$A*41" only 'A' is summed, giving 0x41, and the line passes.
void CheckSentences(const std::string& text)
{
    size_t at = 0;
    for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = text.substr(at, end - at);
        // Four characters is the shortest form, "$*00" with an empty body and sum 0; the size test
        // also keeps the index of '*' in range.
        if (line.size() < 4 || line[0] != '$' || line[line.size() - 3] != '*')
            __builtin_trap();
        unsigned sum = 0;
        for (size_t k = 1; k + 3 < line.size(); ++k)
            sum ^= static_cast<unsigned char>(line[k]);
        if (std::strtoul(line.substr(line.size() - 2).c_str(), nullptr, 16) != sum)
            __builtin_trap();
    }
    // Here at stands just past the last line feed, so anything left over is an unterminated
    // sentence. An empty text passes.
    if (at != text.size())
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qorfuzz::StartPlatform();
    static const std::string file = qorfuzz::ScratchPath("export.xq");
    if (!qorfuzz::WriteFile(file, data, size))
        return 0;
    const std::u16string wide = qorfuzz::ToU16(file);
    const pz::StringW path(wide.c_str());
    // Walks the enum by value, so a format placed after CT_Csv is not exercised until this bound
    // moves.
    for (int type = CT_Nmea; type <= CT_Csv; ++type) {
        pz::shared_ptr<ILogExporter> exporter = ILogExporter::CreateExporter(path, EConverterType(type));
        if (!exporter)
            __builtin_trap();
        // A fresh stream for each format, so the checks on emptiness see this export alone.
        pz::BinMem out;
        const int result = exporter->Export(out);
        const std::string text(reinterpret_cast<const char*>(out.GetBuffer()), static_cast<size_t>(out.GetSize()));
        if (result == -2) {
            if (!text.empty())
                __builtin_trap();
            continue;
        }
        // Result 2 must come with no output and 0 with some. An empty text then still fails the
        // GPX, KML and GeoJSON head checks below, so 2 is accepted for NMEA and CSV only.
        if ((result != 0 && result != 2) || (result == 2) != text.empty())
            __builtin_trap();
        switch (type) {
        case CT_Nmea:
            CheckSentences(text);
            break;
        case CT_Gpx:
            if (text.compare(0, 5, "<?xml") != 0 || !EndsWith(text, "    </trkseg>\n  </trk>\n</gpx>\n"))
                __builtin_trap();
            break;
        case CT_Kml:
            if (text.compare(0, 5, "<?xml") != 0 || !EndsWith(text, "  </Folder>\n  </Document>\n</kml>\n"))
                __builtin_trap();
            break;
        case CT_GeoJson:
            if (text.compare(0, 2, "{\n") != 0 || !EndsWith(text, "\n]\n}\n"))
                __builtin_trap();
            break;
        default:
            // The emptiness test guards back(), which is undefined on an empty string.
            if (!text.empty() && text.back() != '\n')
                __builtin_trap();
            break;
        }
    }
    return 0;
}
