// The tree binder on any document, read through the error filter as the GPX and KML readers read:
// the GPX track, route and waypoint trees and the KML tree, whose geometry nodes declare their
// coordinates child while the parse runs.
#include <Platform/IO/FilterStream.h>
#include <Platform/IO/MemStream.h>
#include <Platform/XML/XMLErrProcessor.h>
#include <Platform/XML/XMLParser.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace pz;

namespace {

using TAttrs = ExpatParser::TAttrsList;
using Structural = XMLParser::TConverter<void>;

// One instance serves a whole tree: the value nodes get the addresses of these fields and the
// callbacks capture it by reference, so it has to stay alive and in place until the parse returns.
struct Collected {
    double ele = 0;
    StringA time;
    StringA coordinates;
    StringA name;
    unsigned long points = 0;
    unsigned long bytes = 0;
};

// Expects the node tree to be declared already. A document that fails to parse is an ordinary
// outcome, returned as false; only a stream that cannot be opened aborts.
bool ParseFiltered(XMLParser& parser, const uint8_t* data, size_t size)
{
    BinMem host(const_cast<uint8_t*>(data), static_cast<unsigned long>(size), false);
    FilterStream in;
    FilterStream::TFilters filters;
    filters.push_back(XMLErrProcessor::CreateXMLErrFilter());
    if (!in.Open(&host, filters, static_cast<unsigned long>(XMLParser::GetParseBufferSize())))
        std::abort();
    const bool ok = parser.Parse(in);
    if (!ok) {
        // The readers' message: the error and up to 32 bytes of where it happened.
        const pair<const char*, int> at = parser.GetCurrentInputContext();
        StringA message("\"");
        message += parser.GetErrorString();
        message += "\" around here \"";
        // The context may be null, which leaves the last quotes empty. Otherwise its length caps
        // the copy: 100 bytes left give 32, 5 bytes left give 5.
        if (at.first)
            message.Append(at.first, at.second < 32 ? at.second : 32);
        message += "\"";
        parser.SetParseError(true, message.GetString());
    }
    return ok;
}

// GPX: root, record element, its points (lat and lon required), with ele, time and name values.
void Gpx(const uint8_t* data, size_t size, const char* root, const char* record, const char* point)
{
    XMLParser parser;
    Collected c;
    if (!parser.Init(XMLParser::TEndCallback(), nullptr, nullptr))
        return;
    void* top = parser.CreateNode<Structural>(nullptr, root, nullptr, nullptr, nullptr);
    // Without a record name the points and the "name" value hang directly under the root, as for
    // "rte" and "gpx"; with "trkseg" they sit one level deeper.
    void* rec = record ? parser.CreateNode<Structural>(top, record, nullptr, nullptr, nullptr) : top;
    // The start callback tests only that both attributes are present and never converts their
    // text. If either is missing, it sets the error state and also returns false.
    void* pt = parser.CreateNode<Structural>(
        rec, point, nullptr,
        [&parser](void*, const TAttrs& attrs) {
            const char* lat = attrs.Find("lat", false);
            const char* lon = attrs.Find("lon", false);
            if (!lat || !lon)
                parser.SetParseError(true, nullptr);
            return lat && lon;
        },
        [&c] {
            ++c.points;
            c.bytes += c.time.GetLength();
        });
    parser.AddValueNode<double>(pt, "ele", &c.ele, nullptr, nullptr);
    parser.AddValueNode<StringA>(pt, "time", &c.time, nullptr, nullptr);
    parser.AddValueNode<StringA>(rec, "name", &c.name, nullptr, nullptr);
    ParseFiltered(parser, data, size);
}

void Kml(const uint8_t* data, size_t size)
{
    XMLParser parser;
    Collected c;
    if (!parser.Init(XMLParser::TEndCallback(), nullptr, nullptr))
        return;
    void* kml = parser.CreateNode<Structural>(nullptr, "kml", nullptr, nullptr, nullptr);
    for (const char* container : {"Document", "Folder"}) {
        void* folder = parser.CreateNode<Structural>(kml, container, nullptr, nullptr, nullptr);
        void* placemark = parser.CreateNode<Structural>(folder, "Placemark", nullptr, nullptr, [&c] { ++c.points; });
        parser.AddValueNode<StringA>(placemark, "name", &c.name, nullptr, nullptr);
        for (const char* geometry : {"Point", "LineString"}) {
            // The start callback declares "coordinates" under the node it is handed, so the tree
            // grows in the middle of the parse, and again for each further geometry element that
            // starts. A null node from that call turns into a false return. The end callback then
            // reads the string this child fills.
            parser.CreateNode<Structural>(
                placemark, geometry, nullptr,
                [&parser, &c](void* node, const TAttrs&) {
                    return parser.CreateNode<XMLParser::TConverter<StringA>>(node, "coordinates", &c.coordinates,
                                                                             nullptr, nullptr) != nullptr;
                },
                [&c] { c.bytes += c.coordinates.GetLength(); });
        }
    }
    // Has to run in this scope, because the callbacks hold references to the local parser and
    // totals.
    ParseFiltered(parser, data, size);
}

} // namespace

// The same bytes go through four independent parsers, so an error under one tree does not keep the
// others from running.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Gpx(data, size, "trk", "trkseg", "trkpt");
    Gpx(data, size, "rte", nullptr, "rtept");
    Gpx(data, size, "gpx", nullptr, "wpt");
    Kml(data, size);
    return 0;
}
