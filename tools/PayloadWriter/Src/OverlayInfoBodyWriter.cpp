#include <PayloadWriter/OverlayInfoBodyWriter.h>
#include <PayloadWriter/PayloadBytes.h>

#include <cstring>

namespace payloadwriter {

namespace {

void PutUnsigned(std::string& out, uint32_t field, uint64_t value)
{
    PutKey(out, field, 0);
    PutVarInt(out, value);
}

std::string ExtraInfo(const ExtraInfoRecord& r)
{
    std::string out;
    if (!r.name.empty())
        PutBytes(out, 1, r.name);
    std::string run;
    for (int64_t v : r.signedValues)
        PutVarInt(run, (uint64_t(v) << 1) ^ uint64_t(v >> 63));
    if (!run.empty())
        PutNested(out, 2, run);
    PutPackedVarInts(out, 3, r.unsignedValues);
    run.clear();
    for (double v : r.realValues) {
        uint64_t bits = 0;
        std::memcpy(&bits, &v, 8);
        for (int i = 0; i < 8; ++i)
            run.push_back(char(uint8_t(bits >> (8 * i))));
    }
    if (!run.empty())
        PutNested(out, 4, run);
    run.clear();
    for (const std::string& t : r.textValues) {
        PutVarInt(run, t.size());
        run += t;
    }
    if (!run.empty())
        PutNested(out, 5, run);
    return out;
}

// The fields of one path, in the order given; empty when the body has none.
std::string PathFields(const OverlayInfoBody& body, OverlayInfoPath path)
{
    std::string out;
    for (const OverlayInfoField& f : body.fields) {
        if (f.path != path)
            continue;
        if (f.isText)
            PutBytes(out, f.field, f.text);
        else
            PutUnsigned(out, f.field, f.value);
    }
    if (path == OverlayInfoPath::Layer)
        for (const ExtraInfoRecord& r : body.extraInfo)
            PutNested(out, 12, ExtraInfo(r));
    return out;
}

void PutNestedIfAny(std::string& out, uint32_t field, const std::string& inner)
{
    if (!inner.empty())
        PutNested(out, field, inner);
}

} // namespace

std::string WriteOverlayInfoBody(const OverlayInfoBody& body)
{
    std::string out(1, kRecordStart);
    if (body.hasVersion) {
        PutKey(out, 1, 5);
        uint32_t bits = 0;
        std::memcpy(&bits, &body.version, 4);
        for (int i = 0; i < 4; ++i)
            out.push_back(char(uint8_t(bits >> (8 * i))));
    }
    std::string settings;
    PutNestedIfAny(settings, 1, PathFields(body, OverlayInfoPath::Layer));
    PutNestedIfAny(settings, 2, PathFields(body, OverlayInfoPath::Cache));
    PutNestedIfAny(settings, 3, PathFields(body, OverlayInfoPath::Tile));
    PutNestedIfAny(settings, 4, PathFields(body, OverlayInfoPath::Preview));
    PutNestedIfAny(out, 2, settings);
    std::string resources;
    PutNestedIfAny(resources, 1, PathFields(body, OverlayInfoPath::Transl));
    PutNestedIfAny(resources, 2, PathFields(body, OverlayInfoPath::Icons));
    PutNestedIfAny(out, 3, resources);
    out.push_back(kRecordEnd);
    return out;
}

std::string WriteDescriptorsBody(const DescriptorsBody& body)
{
    std::string out(1, kRecordStart);
    if (body.hasBox) {
        std::string box;
        for (uint32_t i = 0; i < 4; ++i)
            PutZigZag(box, i + 1, body.box[i]);
        PutNested(out, 1, box);
    }
    if (body.hasCentre) {
        std::string point;
        PutZigZag(point, 1, body.centre[0]);
        PutZigZag(point, 2, body.centre[1]);
        if (body.withThird)
            PutZigZag(point, 3, body.centre[2]);
        PutNested(out, 2, point);
    }
    for (const auto& g : body.geometry) {
        std::string stat;
        PutUnsigned(stat, 1, g.first);
        PutUnsigned(stat, 2, g.second);
        PutNested(out, 3, stat);
    }
    for (const DescriptorKey& k : body.keys) {
        std::string key;
        PutBytes(key, 1, k.key);
        PutUnsigned(key, 2, k.count);
        PutUnsigned(key, 3, k.valuesType);
        for (const auto& v : k.values) {
            std::string value;
            PutBytes(value, 1, v.first);
            PutUnsigned(value, 2, v.second);
            PutNested(key, 4, value);
        }
        PutNested(out, 4, key);
    }
    if (body.hasSourceDataId)
        PutUnsigned(out, 5, body.sourceDataId);
    if (!body.sourceType.empty())
        PutBytes(out, 6, body.sourceType);
    if (body.hasGroupId)
        PutUnsigned(out, 7, body.groupId);
    out.push_back(kRecordEnd);
    return out;
}

std::string WriteTranslationsBody(const TranslationsBody& body)
{
    std::string out(1, kRecordStart);
    for (const auto& p : body.placeholders) {
        std::string record;
        PutBytes(record, 1, p.first);
        PutUnsigned(record, 2, p.second);
        PutNested(out, 1, record);
    }
    for (const auto& l : body.languages) {
        std::string record;
        PutBytes(record, 1, l.first);
        PutBytes(record, 2, l.second);
        PutNested(out, 2, record);
    }
    out.push_back(kRecordEnd);
    return out;
}

std::string WriteTextsBlob(const std::vector<std::string>& texts)
{
    std::string out;
    for (const std::string& t : texts) {
        const uint32_t n = uint32_t(t.size());
        for (int i = 0; i < 4; ++i)
            out.push_back(char(uint8_t(n >> (8 * i))));
        out += t;
    }
    return out;
}

} // namespace payloadwriter
