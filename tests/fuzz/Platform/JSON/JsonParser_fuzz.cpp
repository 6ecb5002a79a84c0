// The key-driven reader over outside bytes with a GeoJSON-like registration: a feature list whose
// start callback registers each feature's keys, a geometry whose "type" callback registers
// "coordinates" at the depth its type needs (up to four), a grabber on "properties", and scalars
// and arrays beside them. Whole and in random chunks (byte 0 seeds the cuts; its bit 0 asks for raw
// numbers) the reader must give the same verdict and the same values.
#include <Platform/JSON/JsonParser.h>
#include <Platform/Utils/VariantType.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace pz;

namespace {

using V1 = vector<double>;
using V2 = vector<V1>;
using V3 = vector<V2>;
using V4 = vector<V3>;

void Dump(std::string& out, double d) { out += std::to_string(d) + ","; }
template <class C> void Dump(std::string& out, const C& c)
{
    out += '[';
    for (const auto& e : c)
        Dump(out, e);
    out += ']';
}

struct Feature {
    StringA id;
    int rank = 0;
    V1 point;
    V2 line;
    V3 polygon;
    V4 multi;
};

struct Grab : JsonParser::IGrabber {
    std::string seen;
    int depth = 0;
    bool Begin() override { return seen += 'B', true; }
    bool End() override { return seen += 'E', true; }
    bool Value(Variant v) override { return seen += v.get<StringA>().GetString(), true; }
    bool StartMap() override { return ++depth, seen += '{', true; }
    bool MapKey(const char* k, unsigned long n) override { return seen += std::string(k, n) + ":", true; }
    bool EndMap() override { return --depth, seen += '}', true; }
    bool StartArray() override { return seen += '[', true; }
    bool EndArray() override { return seen += ']', true; }
};

struct Reading {
    // A deque: the elements stay where they are, as the pairs registered for them need.
    deque<Feature> features;
    Grab grab;
    StringA name;
    unsigned int count = 0;
    float scale = 0;
    StringW title;
    deque<StringA> tags;
    vector<long> ids;
    V1 bbox;
    bool ok = false;

    std::string Digest()
    {
        std::string out = std::string(ok ? "ok|" : "failed|") + name.GetString() + "|" + std::to_string(count) + "|" +
                          std::to_string(scale) + "|" + std::to_string(title.GetLength()) + "|" + grab.seen + "|";
        for (const StringA& t : tags)
            out += std::string(t.GetString()) + ",";
        for (long i : ids)
            out += std::to_string(i) + ",";
        Dump(out, bbox);
        for (const Feature& f : features) {
            out += std::string("|") + f.id.GetString() + ":" + std::to_string(f.rank);
            Dump(out, f.point);
            Dump(out, f.line);
            Dump(out, f.polygon);
            Dump(out, f.multi);
        }
        return out;
    }

    void Register(JsonParser& reader)
    {
        reader.AddValuePair(nullptr, "name", name);
        reader.AddValuePair(nullptr, "count", count);
        reader.AddValuePair(nullptr, "scale", scale);
        reader.AddValuePair(nullptr, "title", title);
        reader.AddValueArrayPair(nullptr, "tags", tags);
        reader.AddValueArrayPair(nullptr, "ids", ids);
        reader.AddValueArrayPair(nullptr, "bbox", bbox);
        reader.AddParentPair(nullptr, "features", [this](JsonParser::TPairBase* pair, JsonParser& r) {
            features.emplace_back();
            if (features.is_alloc_failed())
                return false;
            Feature& f = features.back();
            JsonParser::TParentPair* geometry = r.AddParentPair(pair, "geometry");
            return geometry && r.AddValuePair(pair, "id", f.id) && r.AddValuePair(pair, "rank", f.rank) &&
                   r.AddParentGrabberPair(pair, "properties", grab) &&
                   r.AddValuePairContextCallback<StringA>(
                       geometry, "type", [&f, &r](JsonParser::TPairBase* parent, const char*, const StringA& type) {
                           if (type.Compare("Point") == 0)
                               return r.AddValueArrayPair(parent, "coordinates", f.point);
                           if (type.Compare("LineString") == 0 || type.Compare("MultiPoint") == 0)
                               return r.AddValueArrayPair(parent, "coordinates", f.line);
                           if (type.Compare("Polygon") == 0 || type.Compare("MultiLineString") == 0)
                               return r.AddValueArrayPair(parent, "coordinates", f.polygon);
                           if (type.Compare("MultiPolygon") == 0)
                               return r.AddValueArrayPair(parent, "coordinates", f.multi);
                           return false;
                       });
        });
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool raw = (data[0] & 1) != 0;
    const unsigned char* doc = data + 1;
    const size_t length = size - 1;
    uint32_t seed = 0x2545F491u ^ data[0] ^ static_cast<uint32_t>(size);
    auto next = [&seed](uint32_t bound) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % bound;
    };

    Reading whole;
    std::string wholeDigest;
    {
        JsonParser reader;
        whole.Register(reader);
        whole.ok = reader.Parse(doc, length, true, nullptr, raw);
        wholeDigest = whole.Digest();
        // The reader takes a second document with the registrations it has (those the callbacks
        // made in the first one included, still aimed at the first reading's features).
        Reading again;
        again.Register(reader);
        again.ok = reader.Parse(doc, length, true, nullptr, raw);
    }
    Reading cut;
    {
        JsonParser reader;
        cut.Register(reader);
        size_t at = 0;
        cut.ok = true;
        while (cut.ok && at < length) {
            const size_t n = 1 + next(static_cast<uint32_t>(length - at));
            cut.ok = reader.Parse(doc + at, n, false, nullptr, raw);
            at += n;
        }
        if (cut.ok)
            cut.ok = reader.Parse(nullptr, 0, true, nullptr, raw);
    }
    if (wholeDigest != cut.Digest())
        std::abort();
    return 0;
}
