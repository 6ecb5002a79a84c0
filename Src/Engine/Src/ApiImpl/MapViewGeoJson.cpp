// GeoJSON feature collections as marker collections: one marker a feature, in the point, polyline
// or polygon collection of its geometry, named by its properties written again as compact JSON.
// The key-driven reader walks the document once; nothing of it is kept but the current feature.
#include <Engine/ApiImpl/MapViewImpl.h>

#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/DataBufferImpl.h>
#include <Engine/ApiImpl/MarkerCollectionImpl.h>
#include <Engine/ApiImpl/MarkerImpl.h>
#include <Engine/ApiImpl/SafeProgressListener.h>
#include <Platform/IO/BinFile.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/JSON/JsonParser.h>
#include <Platform/Utils/System.h>
#include <Platform/Utils/VariantType.h>

#include <charconv>
#include <memory>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace qorImpl {

namespace {

using TNotifier = ProgressListenerTemplate<qor::Listener<qor::IProgressListener>>;
using TGeoJsonEntries = std::vector<std::shared_ptr<qor::MarkerCollection>>;

void RecordImportFailure(int code) { PZ_SET_LAST_ERROR(pz::Exception::eResultCode, code, __FILE__, nullptr); }

// The failure answer: three empty entries, the listener completed with code.
CMapView::TGeoJsonCollections ImportFailed(TNotifier& progress, int code)
{
    RecordImportFailure(code);
    progress.NotifyComplete(code, qor::String());
    return CMapView::TGeoJsonCollections(TGeoJsonEntries(3), code);
}

// The geometry types read, the nesting of their positions in "coordinates" (1: the position
// itself) and the collection they go to.
struct TGeometryKind {
    const char* type;
    int depth;
    qor::EMarkerType collection;
};
const TGeometryKind kGeometryKinds[] = {
    {"Point", 1, qor::MT_Point},           {"MultiPoint", 2, qor::MT_Point},
    {"LineString", 2, qor::MT_Polyline},   {"MultiLineString", 3, qor::MT_Polyline},
    {"Polygon", 3, qor::MT_Polygon},       {"MultiPolygon", 4, qor::MT_Polygon},
};

const TGeometryKind* GeometryKindOf(const std::string& type)
{
    for (const TGeometryKind& kind : kGeometryKinds)
        if (type == kind.type)
            return &kind;
    return nullptr;
}

// text as a JSON string, quotes included: the quote, the backslash and control characters are
// escaped, every other byte (UTF-8 too) stays as it is.
void AppendJsonString(std::string& out, const char* text, size_t length)
{
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    size_t plain = 0;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(text + plain, i - plain);
        plain = i + 1;
        out += '\\';
        switch (c) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '\b': out += 'b'; break;
        case '\f': out += 'f'; break;
        case '\n': out += 'n'; break;
        case '\r': out += 'r'; break;
        case '\t': out += 't'; break;
        default:
            out += "u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    out.append(text + plain, length - plain);
    out += '"';
}

// The properties value written again as compact JSON behind {"properties": and closed by "}}".
// Only an object gives a text: a scalar, an array or null has no End.
class TPropertyGrabber : public pz::JsonParser::IGrabber {
public:
    explicit TPropertyGrabber(std::string& text) : m_text(&text) {}

    bool Begin() override
    {
        m_text->assign("{\"properties\":");
        m_complete = false;
        return true;
    }
    bool End() override
    {
        DropComma();
        m_text->append("}}");
        m_complete = true;
        return true;
    }
    bool Value(pz::Variant value) override
    {
        std::string& t = *m_text;
        char* const end = m_scratch + sizeof m_scratch;
        switch (value.GetType()) {
        case pz::Variant::vtInt: Append(std::to_chars(m_scratch, end, value.get<long long>())); break;
        case pz::Variant::vtDouble:
            // As "%.5f" in the C locale, whatever the caller's locale.
            Append(std::to_chars(m_scratch, end, value.get<double>(), std::chars_format::fixed, 5));
            break;
        case pz::Variant::vtBool: t += value.get<bool>() ? '1' : '0'; break;
        case pz::Variant::vtString: {
            const pz::StringA* s = value.GetStr();
            AppendJsonString(t, s->GetPtr(), s->GetLength());
            break;
        }
        default: return true;
        }
        t += ',';
        return true;
    }
    bool StartMap() override { return *m_text += '{', true; }
    bool MapKey(const char* key, unsigned long length) override
    {
        AppendJsonString(*m_text, key, length);
        *m_text += ':';
        return true;
    }
    bool EndMap() override { return Close("},"), true; }
    bool StartArray() override { return *m_text += '[', true; }
    bool EndArray() override { return Close("],"), true; }
    bool Null() override { return m_text->append("null,"), true; }

    // The last grab was an object that ended.
    bool Complete() const { return m_complete; }
    void Reset() { m_complete = false; }

private:
    void DropComma()
    {
        if (!m_text->empty() && m_text->back() == ',')
            m_text->pop_back();
    }
    void Close(const char* closing)
    {
        DropComma();
        m_text->append(closing);
    }
    void Append(std::to_chars_result written)
    {
        if (written.ec == std::errc())
            m_text->append(m_scratch, written.ptr);
    }

    std::string* m_text;
    // Wide enough for any double in fixed notation.
    char m_scratch[400];
    bool m_complete = false;
};

// The "coordinates" value of one geometry as met: its brackets and numbers, read by the geometry
// type once the feature ends, so that "coordinates" before "type" is read like any other.
class TCoordinatesGrabber : public pz::JsonParser::IGrabber {
public:
    enum EEvent : char { eOpen, eClose, eNumber, eOther };

    void Clear()
    {
        m_events.clear();
        m_numbers.clear();
    }
    bool Begin() override { return Clear(), true; }
    bool End() override { return true; }
    bool Value(pz::Variant value) override
    {
        const int type = value.GetType();
        if (type == pz::Variant::vtInt || type == pz::Variant::vtDouble) {
            m_events.push_back(eNumber);
            m_numbers.push_back(value.get<double>());
        } else {
            m_events.push_back(eOther);
        }
        return true;
    }
    bool StartMap() override { return m_events.push_back(eOther), true; }
    bool MapKey(const char*, unsigned long) override { return true; }
    bool EndMap() override { return true; }
    bool StartArray() override { return m_events.push_back(eOpen), true; }
    bool EndArray() override { return m_events.push_back(eClose), true; }

    // Calls add(part, longitude, latitude) for each position at the nesting depth (1..4): the
    // positions of part 0 for depths 1 and 2, else each list of positions that holds one opens
    // the next part. False when the nesting is not depth's or a position does not hold exactly
    // two numbers; an empty "coordinates" adds nothing and is no failure.
    template <class F> bool Read(int depth, F add) const
    {
        int level = 0, count = 0, parts = 0, part = 0;
        bool partOpen = false;
        double position[2] = {0, 0};
        size_t number = 0;
        for (const char event : m_events) {
            switch (event) {
            case eOpen:
                if (++level > depth)
                    return false;
                if (level == depth)
                    count = 0;
                else if (level == depth - 1)
                    partOpen = false;
                break;
            case eClose:
                if (level == depth) {
                    if (count == 2) {
                        if (!partOpen) {
                            part = depth >= 3 ? parts++ : 0;
                            partOpen = true;
                        }
                        if (!add(part, position[0], position[1]))
                            return false;
                    } else if (count != 0 || depth != 1) {
                        return false;
                    }
                }
                --level;
                break;
            case eNumber:
                if (level != depth)
                    return false;
                if (count < 2)
                    position[count] = m_numbers[number];
                ++count;
                ++number;
                break;
            default: return false;
            }
        }
        return true;
    }

private:
    std::vector<char> m_events;
    std::vector<double> m_numbers;
};

// One import over a document: the reader's registrations, the current feature and the
// collections made so far.
class TGeoJsonImport {
public:
    TGeoJsonImport(const qor::String& name, TNotifier& progress, unsigned long size)
        : m_name(name), m_progress(progress), m_size(size), m_properties(m_propertiesText), m_collections(3)
    {
    }

    // false when the reader cannot take the registrations.
    bool Register()
    {
        pz::JsonParser::TParentPair* features = m_reader.AddParentPair(
            nullptr, "features", [this](pz::JsonParser::TPairBase*, pz::JsonParser&) { return FeatureBegins(); },
            [this] { FeatureEnds(); });
        if (!features || !m_reader.AddParentGrabberPair(features, "properties", m_properties))
            return false;
        pz::JsonParser::TParentPair* geometry = m_reader.AddParentPair(features, "geometry");
        return geometry && m_reader.AddParentGrabberPair(geometry, "coordinates", m_coordinates) &&
               m_reader.AddValuePairContextCallback<pz::StringA>(
                   geometry, "type", [this](pz::JsonParser::TPairBase*, const char*, const pz::StringA& type) {
                       m_type.assign(type.GetPtr(), type.GetLength());
                       return true;
                   });
    }

    bool Parse(const unsigned char* bytes, unsigned long size) { return m_reader.Parse(bytes, size, true); }

    const TGeoJsonEntries& Collections() const { return m_collections; }

private:
    bool FeatureBegins()
    {
        m_type.clear();
        m_propertiesText.clear();
        m_properties.Reset();
        m_coordinates.Clear();
        const unsigned long long consumed = m_reader.GetParser().GetConsumedDataSize();
        const int percent = m_size ? static_cast<int>(consumed * 100 / m_size) : 100;
        if (percent != m_lastPercent) {
            m_lastPercent = percent;
            m_progress.NotifyProgress(percent);
        }
        return true;
    }

    void FeatureEnds()
    {
        const TGeometryKind* kind = GeometryKindOf(m_type);
        if (!kind)
            return;
        CMarkerCollection* collection = Collection(kind->collection);
        if (!collection)
            return;
        CMarker* marker = CMarker::Produce();
        if (!marker) {
            qor::RecordResult(-14);
            return;
        }
        const bool read = m_coordinates.Read(kind->depth, [marker](int part, double longitude, double latitude) {
            qor::RecordResult(marker->AddCoordinate(CCoordinates(latitude, longitude, 0.0), -1, part));
            return true;
        });
        if (read) {
            if (m_properties.Complete() && !m_propertiesText.empty())
                qor::RecordResult(marker->SetName(m_propertiesText.c_str()));
            qor::RecordResult(collection->AddMarker(*marker, -1));
        }
        marker->Release();
    }

    // The collection of type, made on first need; null (the result recorded) when it cannot be.
    CMarkerCollection* Collection(qor::EMarkerType type)
    {
        std::shared_ptr<qor::MarkerCollection>& entry = m_collections[static_cast<size_t>(type)];
        if (!entry) {
            CMarkerCollection* made = CMarkerCollection::Produce(type, m_name.getConst());
            qor::RecordResult(made ? 0 : -14);
            if (!made)
                return nullptr;
            entry = std::make_shared<qor::MarkerCollection>(made, qor::AdoptTag{});
        }
        return static_cast<CMarkerCollection*>(entry->get());
    }

    const qor::String& m_name;
    TNotifier& m_progress;
    const unsigned long m_size;
    int m_lastPercent = 0;
    std::string m_type;
    std::string m_propertiesText;
    TPropertyGrabber m_properties;
    TCoordinatesGrabber m_coordinates;
    TGeoJsonEntries m_collections;
    pz::JsonParser m_reader;
};

} // namespace

CMapView::TGeoJsonCollections CMapView::AddGeoJsonAsMarkerCollection(const qor::DataBuffer& buffer,
                                                                      const qor::String& name,
                                                                      qor::Listener<qor::IProgressListener> listener)
{
    TNotifier progress(listener);
    progress.NotifyStart(true);
    const qor::IDataBuffer* data = buffer.getConst();
    const int size = data ? data->GetSize() : 0;
    const unsigned long length = size > 0 ? static_cast<unsigned long>(size) : 0ul;
    // Each operation of the import records its result: the last one's is the answer.
    qor::RecordResult(0);
    TGeoJsonImport import(name, progress, length);
    if (!import.Register())
        return ImportFailed(progress, -14);
    if (!import.Parse(length ? static_cast<const unsigned char*>(data->GetBytes()) : nullptr, length))
        return ImportFailed(progress, -15);
    const int result = qor::TypedApiError<int>::apiError;
    progress.NotifyComplete(result, qor::String());
    return TGeoJsonCollections(import.Collections(), result);
}

CMapView::TGeoJsonCollections CMapView::AddGeoJsonAsMarkerCollection(const qor::String& path,
                                                                      qor::Listener<qor::IProgressListener> listener)
{
    TNotifier progress(listener);
    const char16_t* text = path->GetData();
    pz::BinFile file;
    if (!text || !file.Open(text, pz::BinFile::eRead))
        return ImportFailed(progress, -6);
    const long size = file.GetSize();
    if (size < 0)
        return ImportFailed(progress, -6);
    qor::DataBuffer buffer;
    qor::IDataBuffer* own = buffer.get();
    if (!own || size > INT_MAX || own->Reserve(static_cast<int>(size)) < 0)
        return ImportFailed(progress, -14);
    if (size > 0 && file.Read(own->GetBytes(), static_cast<unsigned long>(size)) != static_cast<unsigned long>(size))
        return ImportFailed(progress, -6);
    file.Close();
    const pz::StringW name = pz::Files::ExtractFileName(text);
    return AddGeoJsonAsMarkerCollection(buffer, qor::String(name.GetString()), listener);
}

} // namespace qorImpl
