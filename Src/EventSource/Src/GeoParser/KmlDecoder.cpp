/*
 * Decodes KML, plain or zipped as KMZ, by streaming it through an XML parser and handing what it
 * finds to a callback. Decode makes up to two passes over the same stream, one for points and one
 * for line strings, and rewinds before each. A pass registers a small tree of elements: start
 * handlers clear buffers and register text children, and end handlers turn the gathered text into
 * coordinates. Descriptions and single points are reported during parsing, lists only after their
 * pass has succeeded. A callback that returns false turns into a parse error, and Decode then
 * fails.
 */
#include <EventSource/GeoParser/KmlDecoder.h>
#include <EventSource/GeoParser/XMLDecoderHelper.h>

#include <Platform/Compression/Zip.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/IO/FilterStream.h>
#include <Platform/IO/MemStream.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/Strings/StrOps.h>
#include <Platform/XML/XMLErrProcessor.h>
#include <Platform/XML/XMLParser.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace geoparser {

namespace {

using TStructure = pz::XMLParser::TConverter<void>;

// The worker of one Decode call, used for both passes. The lists and the last progress value live
// here, as does the error text that Decode fetches after a failure.
class InternalKmlDecoder : public pz::XMLParser {
public:
    InternalKmlDecoder(const TDecodeCallback& callback, const DecoderSettings& settings)
        : m_settings(settings), m_callback(callback)
    {
        m_track.m_name.Empty();
    }

    bool DecodePoints(pz::Stream& stream)
    {
        if (!Parse(stream, false))
            return false;
        // The callback comes last in the condition, so it is called only for a list that was asked
        // for and has content. A refusal at this point fails the pass although the input itself
        // was parsed to its end.
        if (!m_waypoints.m_coordinates.empty() && m_settings.m_waypointsAsList &&
            !m_callback(CoordinateList, &m_waypoints, m_progress)) {
            SetParseError(true, "Callback abort");
            return false;
        }
        return true;
    }

    bool DecodeLineString(pz::Stream& stream)
    {
        if (!Parse(stream, true))
            return false;
        if (!m_track.m_coordinates.empty() && m_settings.m_tracksAsList &&
            !m_callback(Track, &m_track, m_progress)) {
            SetParseError(true, "Callback abort");
            return false;
        }
        return true;
    }

    // One pass over the whole input: points, or line strings.
    bool Parse(pz::Stream& stream, bool lineStrings)
    {
        // Character data is gathered whenever one of these pointers is set, so a pass has to start
        // with both null.
        m_collectText = nullptr;
        m_collectString = nullptr;
        // Sets the parser up anew for this pass, so the tree has to be registered again below,
        // this time with the geometry the pass wants.
        if (!Init(nullptr, nullptr, nullptr))
            return false;
        void* kml = CreateNode<TStructure>(nullptr, "kml", nullptr, nullptr, nullptr);
        if (!kml)
            return false;
        // The same branch is registered under kml/Document and under kml/Folder. A node that
        // cannot be made leaves the later ones null, so the single check of geometry covers every
        // level.
        for (const char* container : {"Document", "Folder"}) {
            void* parent = CreateNode<TStructure>(kml, container, nullptr, nullptr, nullptr);
            void* placemark = parent ? CreateNode<TStructure>(
                                           parent, "Placemark", nullptr,
                                           [this](void* node, const pz::ExpatParser::TAttrsList&) {
                                               return OnParsingPlacemark(node);
                                           },
                                           nullptr)
                                     : nullptr;
            void* geometry =
                !placemark ? nullptr
                : lineStrings
                    ? CreateNode<TStructure>(
                          placemark, "LineString", nullptr,
                          [this](void* node, const pz::ExpatParser::TAttrsList&) { return OnParsingLineString(node); },
                          [this] { OnEndParsingLineString(); })
                    : CreateNode<TStructure>(
                          placemark, "Point", nullptr,
                          [this](void* node, const pz::ExpatParser::TAttrsList&) { return OnParsingPoint(node); },
                          [this] { OnEndParsingPoint(); });
            if (!geometry)
                return false;
        }
        // Zip archives begin with the letters PK, so the content decides and not a file name. The
        // stream must stand at its start here, which Decode sees to; both branches seek back, so
        // the two bytes are not lost to the parser. Input shorter than two bytes is taken as plain
        // KML.
        char magic[2] = {0, 0};
        if (stream.Read(magic, 2) == 2 && magic[0] == 'P' && magic[1] == 'K')
            return ParseKmz(stream);
        return ParseKml(stream);
    }

private:
    bool ParseKml(pz::Stream& stream)
    {
        stream.SeekStart();
        m_inputSize = stream.GetSize();
        pz::FilterStream filtered;
        pz::FilterStream::TFilters filters;
        filters.push_back(pz::XMLErrProcessor::CreateXMLErrFilter());
        if (filters.empty() || !filtered.Open(&stream, filters, static_cast<unsigned long>(GetParseBufferSize())))
            return false;
        // The base class has to be named, because the two-argument Parse of this class hides the
        // inherited overloads.
        if (pz::ExpatParser::Parse(filtered))
            return true;
        RecordAroundHere();
        return false;
    }

    bool ParseKmz(pz::Stream& stream)
    {
        stream.SeekStart();
        bool goOn = true;
        // One filter instance serves all blocks of the entry, because it may hold back text from
        // one block until a later one.
        pz::FilterStream::TFilter repair = pz::XMLErrProcessor::CreateXMLErrFilter();
        // The entry's blocks are one document: each is fed as more to come, and the document is
        // finished (with what the repair filter still holds) when the entry ends.
        const auto feed = [this, &repair](const void* data, unsigned long size, bool last) {
            pz::BinMem block(const_cast<void*>(data), size, false);
            pz::BinMem* out = repair(block, last ? pz::FilterStream::eFilterLast : pz::FilterStream::eFilterData);
            if (!out)
                return false;
            const unsigned long n = static_cast<unsigned long>(out->GetSize());
            // The parser takes an int length, so a larger block is refused rather than cut by the
            // cast.
            return n <= INT_MAX && pz::ExpatParser::Parse(out->GetBuffer(), static_cast<int>(n), last);
        };
        const auto collect = [this, &goOn, &feed](const void* data, unsigned long size, pz::Zip::TUnzipStage stage) {
            switch (stage) {
            case pz::Zip::UnzipStageNext:
                // Stays true until a KML entry has ended, so entries after the first KML one are
                // not taken up.
                return goOn;
            case pz::Zip::UnzipStageEntry: {
                const auto* info = static_cast<const pz::Zip::UZ_FileInfo*>(data);
                pz::StringW type = pz::Files::ExtractFileType(info->fileName);
                // Lowering the case first lets an entry named doc.KML match as well.
                type.ToLower();
                if (type.Compare(u"kml") != 0)
                    return false;
                // The size declared for the unpacked entry replaces the archive's size as the base
                // for progress, since the parser counts unpacked bytes.
                m_inputSize = static_cast<int64>(size);
                return true;
            }
            case pz::Zip::UnzipStageData:
                return feed(data, size, false);
            case pz::Zip::UnzipStageEnd:
                goOn = false;
                return feed(nullptr, 0, true);
            default:
                return false;
            }
        };
        if (pz::Zip::Unzip(stream, collect))
            return true;
        RecordAroundHere();
        return false;
    }

    // The error text and at most 32 bytes of the input where the parser stands; a missing text
    // prints as "(null)".
    void RecordAroundHere()
    {
        const char* what = GetErrorString();
        if (what && !*what)
            what = nullptr;
        const pz::pair<const char*, int> context = GetCurrentInputContext();
        pz::StringA here;
        if (context.first)
            here.SetString(context.first, static_cast<uint32>(std::min(context.second, 32)));
        // The old error text is built into the message before SetParseError stores the new one, so
        // the original reason stays readable in what Decode returns.
        pz::StringA message;
        message.Format_("\"%s\" around here \"%s\"", what, context.first ? here.GetString() : nullptr);
        SetParseError(true, message.GetString());
    }

    void UpdateProgress()
    {
        const long index = GetCurrentByteIndex();
        // An archive may declare a size of 0 with data behind it; the filter may also lengthen
        // the text past the declared size.
        if (m_inputSize <= 0) {
            m_progress = 100;
            return;
        }
        // Byte 500 of 2000 gives 25; byte 2500 of 2000 would give 125 and is held at 100. An index
        // of -1, which Expat uses for an unknown position, counts as 0. Each pass starts again
        // from the front, so the value can fall between the two.
        const double percent = std::round(std::max(index, 0L) * 100.0 / static_cast<double>(m_inputSize));
        m_progress = percent > 100.0 ? 100 : static_cast<int32>(percent);
    }

    bool OnParsingPlacemark(void* node)
    {
        // Each placemark names and describes itself only: nothing carries over from the previous one.
        m_name.Empty();
        m_description.Empty();
        TextNode(node, "description", nullptr, &m_description);
        TextNode(node, "name", nullptr, &m_name);
        return true;
    }

    bool OnParsingPoint(void* node)
    {
        // KML places name and description ahead of the geometry in a placemark, so both texts are
        // complete when the geometry opens. Reporting them here makes the description reach the
        // callback before the points it belongs to.
        OnEndParsingPlacemark();
        // A Point without coordinates must not repeat the previous one.
        m_pointCoordinates.clear();
        TextNode(node, "coordinates", &m_pointCoordinates, nullptr);
        return true;
    }

    bool OnParsingLineString(void* node)
    {
        OnEndParsingPlacemark();
        m_lineCoordinates.clear();
        TextNode(node, "coordinates", &m_lineCoordinates, nullptr);
        return true;
    }

    // The text of the element called name (of nested elements too) into text or into string.
    // Gathered here in a buffer that knows its length: the text comes in a few pieces per line, and
    // appending each to a string that measures itself would cost the square of its length.
    void TextNode(void* parent, const char* name, std::string* text, pz::StringA* string)
    {
        CreateNode<TStructure>(
            parent, name, nullptr,
            [this, text, string](void*, const pz::ExpatParser::TAttrsList&) {
                // After an exchange this buffer can hold the target's former text, so it is
                // emptied before each new element.
                m_collected.clear();
                m_collectText = text;
                m_collectString = string;
                return true;
            },
            [this] {
                // Exchanged, not copied: both buffers keep their room for the next element.
                if (m_collectText)
                    m_collectText->swap(m_collected);
                else if (m_collectString)
                    m_collectString->SetString(m_collected.data(), static_cast<uint32>(m_collected.size()));
                // Ends the gathering: character data between elements goes to the base class again
                // until the next text element opens.
                m_collectText = nullptr;
                m_collectString = nullptr;
            });
    }

    void OnCharacterData(const char* text, int len) override
    {
        if (!m_collectText && !m_collectString) {
            pz::XMLParser::OnCharacterData(text, len);
            return;
        }
        if (len > 0)
            m_collected.append(text, static_cast<size_t>(len));
    }

    void OnEndParsingPlacemark()
    {
        // Both texts are cleaned in place before they are copied into the description. This runs
        // for each geometry, with empty texts too, so a placemark with two points sends its
        // description twice. The progress sent along is that of the last finished geometry.
        XMLDecoderHelper::TrimAndRemoveHTMLTags(m_name, true);
        XMLDecoderHelper::TrimAndRemoveHTMLTags(m_description, true);
        TDescription description;
        description.m_name.SetString(m_name.GetString());
        description.m_description.SetString(m_description.GetString());
        if (!m_callback(Description, &description, m_progress))
            SetParseError(true, "Callback abort");
    }

    void OnEndParsingPoint()
    {
        UpdateProgress();
        pz::deque<pz::StringA> pieces;
        pz::StringA(m_pointCoordinates.c_str()).Split(&pieces, ",", true);
        // A point needs at least two pieces; an empty or missing coordinates text ends here and
        // nothing is reported.
        if (pieces.size() < 2)
            return;
        TCoordinate coordinate;
        // KML lists longitude first, so piece 0 becomes x and piece 1 becomes y. Spaces around the
        // commas are trimmed.
        coordinate.m_position = pz::Vec2<int>(DegreesToUnits(pieces[0].Trimmed().ToFloat(0, 0)),
                                              DegreesToUnits(pieces[1].Trimmed().ToFloat(0, 0)));
        // Only exactly three pieces carry an altitude: "13.4,52.5,34" gives 34 with unit M, while
        // a text with four pieces keeps its position but gets no altitude.
        if (pieces.size() == 3 && m_settings.m_readExtraData)
            AddElevation(coordinate, pieces[2].Trimmed());
        if (m_settings.m_waypointsAsPoints) {
            TPoint point;
            point.m_coordinate = coordinate;
            point.m_pointKind = 1;
            if (!m_callback(Point, &point, m_progress))
                SetParseError(true, "Callback abort");
        }
        // The coordinate is moved away here, so this must stay after the single point has taken
        // its copy.
        if (m_settings.m_waypointsAsList)
            m_waypoints.m_coordinates.push_back(std::move(coordinate));
    }

    void OnEndParsingLineString()
    {
        UpdateProgress();
        bool aborted = false;
        // The text is scanned in place through pointers, without a string for each number, so
        // m_lineCoordinates must not change during the loop. For "1,2,3 4,5 6" the result is two
        // coordinates, the first with altitude 3; the lone 6 has too few pieces and is dropped.
        const char* text = m_lineCoordinates.data();
        const char* const end = text + m_lineCoordinates.size();
        const auto isTupleSeparator = [](char c) { return c == ' ' || c == '\n'; };
        for (const char* at = text; at < end;) {
            while (at < end && isTupleSeparator(*at))
                ++at;
            const char* tupleEnd = at;
            while (tupleEnd < end && !isTupleSeparator(*tupleEnd))
                ++tupleEnd;
            // Only trailing separators were left, so the end of the text has been reached.
            if (at == tupleEnd)
                break;
            // The first three non-empty pieces between commas, and whether there are more.
            const char* begins[3] = {};
            const char* ends[3] = {};
            int pieces = 0;
            for (const char* p = at; p < tupleEnd;) {
                // Commas are stepped over one by one, so empty pieces do not count: "1,,2" is read
                // as the pair 1 and 2.
                if (*p == ',') {
                    ++p;
                    continue;
                }
                const char* q = p;
                while (q < tupleEnd && *q != ',')
                    ++q;
                if (pieces < 3) {
                    begins[pieces] = p;
                    ends[pieces] = q;
                }
                // Counting goes on past the three stored pieces, so that a tuple of four can be
                // told from one of three and is not given an altitude.
                ++pieces;
                p = q;
            }
            at = tupleEnd;
            if (pieces < 2)
                continue;
            TCoordinate coordinate;
            coordinate.m_position =
                pz::Vec2<int>(DegreesToUnits(XMLDecoderHelper::ReadNumber(begins[0], ends[0])),
                              DegreesToUnits(XMLDecoderHelper::ReadNumber(begins[1], ends[1])));
            if (pieces == 3 && m_settings.m_readExtraData)
                AddElevation(coordinate, XMLDecoderHelper::ReadNumber(begins[2], ends[2]));
            if (m_settings.m_trackPointsAsPoints) {
                TPoint point;
                // The list below still needs the coordinate when tracks are collected, so it is
                // copied then; otherwise nothing uses it again and it can be moved.
                if (m_settings.m_tracksAsList)
                    point.m_coordinate = coordinate;
                else
                    point.m_coordinate = std::move(coordinate);
                point.m_pointKind = 0;
                // The rest of this line string is still reported; the parser stops after it.
                if (!m_callback(Point, &point, m_progress) && !aborted) {
                    aborted = true;
                    SetParseError(true, "Callback abort");
                }
            }
            // The track is not cleared between line strings, so all those of the pass join into
            // one list, which DecodeLineString delivers once at the end.
            if (m_settings.m_tracksAsList)
                m_track.m_coordinates.push_back(std::move(coordinate));
        }
    }

    static void AddElevation(TCoordinate& coordinate, const pz::StringA& text)
    {
        AddElevation(coordinate, text.ToFloat(0, 0));
    }

    static void AddElevation(TCoordinate& coordinate, double altitude)
    {
        coordinate.m_extraData = pz::make_shared<ExtraData>();
        // The allocation may yield a null pointer; the coordinate then simply stays without an
        // altitude.
        if (ExtraData* extra = coordinate.m_extraData.get()) {
            extra->m_altitude = altitude;
            extra->m_altitudeUnit.SetString("M");
        }
    }

    TTrack m_track;
    TCoordinateList m_waypoints;
    int32 m_progress = 0;
    // The length progress is measured against: the stream's size for plain KML, the declared entry
    // size for an archive.
    int64 m_inputSize = 0;
    std::string m_pointCoordinates;
    std::string m_lineCoordinates;
    pz::StringA m_description;
    pz::StringA m_name;
    DecoderSettings m_settings;
    TDecodeCallback m_callback;
    // The text being gathered and where it goes at the element's end (both null: nowhere).
    std::string m_collected;
    std::string* m_collectText = nullptr;
    pz::StringA* m_collectString = nullptr;
};

} // namespace

KmlDecoder::KmlDecoder(TDecodeCallback callback, const DecoderSettings& settings)
    : AbstractGeographicFileDecoder(std::move(callback), settings)
{
}

KmlDecoder::~KmlDecoder() = default;

bool KmlDecoder::Decode(pz::Stream& stream, pz::StringA* error)
{
    // A closed or empty stream fails without touching error, so the caller cannot count on a text
    // after every false.
    if (!stream.IsOpen() || stream.GetSize() <= 0)
        return false;
    InternalKmlDecoder worker(m_callback, m_settings);
    bool ok = true;
    if (m_settings.m_waypointsAsList || m_settings.m_waypointsAsPoints) {
        stream.SeekStart();
        ok = worker.DecodePoints(stream);
    }
    // The second pass is skipped once the first has failed. With neither kind of output asked for,
    // nothing is parsed and the result is true.
    if (ok && (m_settings.m_tracksAsList || m_settings.m_trackPointsAsPoints)) {
        stream.SeekStart();
        ok = worker.DecodeLineString(stream);
    }
    if (!ok && error)
        error->SetString(worker.GetErrorString());
    return ok;
}

} // namespace geoparser
