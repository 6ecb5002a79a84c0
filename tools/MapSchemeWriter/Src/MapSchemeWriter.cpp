// The map scheme writer: records to wire bytes, fields in ascending field number.
#include <MapSchemeWriter/MapSchemeWriter.h>

#include <ResourceWriter/WireBytes.h>

#include <algorithm>
#include <cstring>

namespace mapschemewriter {

namespace {

constexpr uint32_t kVarint = 0, kStartGroup = 3, kEndGroup = 4, kFixed32 = 5;

void AppendOptional(std::string& out, uint32_t field, const std::optional<uint32_t>& value)
{
    if (value)
        AppendVarintField(out, field, *value);
}

void AppendOptional(std::string& out, uint32_t field, const std::optional<float>& value)
{
    if (value)
        AppendFloatField(out, field, *value);
}

void AppendOptional(std::string& out, uint32_t field, const std::optional<std::string>& value)
{
    if (value)
        AppendBytesField(out, field, *value);
}

// Icon sub-record then text sub-record, each only when one of its values is given.
std::string LabelBody(const TLabel& label, uint32_t iconField)
{
    std::string out;
    if (iconField == 2)
        AppendOptional(out, 1, label.id);
    std::string icon;
    AppendOptional(icon, 1, label.icon);
    AppendOptional(icon, 2, label.iconSize);
    if (!icon.empty())
        AppendBytesField(out, iconField, icon);
    std::string text;
    AppendOptional(text, 1, label.textColor);
    AppendOptional(text, 2, label.textOuterColor);
    AppendOptional(text, 3, label.textSize);
    if (!text.empty())
        AppendBytesField(out, iconField + 1, text);
    return out + label.extra;
}

std::string ChainBody(const TChain& chain)
{
    std::string out;
    AppendOptional(out, 1, chain.id);
    AppendOptional(out, 2, chain.icon);
    return out;
}

std::string SchemeBody(const TScheme& scheme)
{
    std::string out;
    AppendOptional(out, 1, scheme.id);
    if (scheme.defCity)
        AppendBytesField(out, 3, LabelBody(*scheme.defCity, 1));
    for (const TLabel& label : scheme.cities)
        AppendBytesField(out, 4, LabelBody(label, 2));
    if (scheme.defPoi)
        AppendBytesField(out, 5, LabelBody(*scheme.defPoi, 1));
    for (const TLabel& label : scheme.pois)
        AppendBytesField(out, 6, LabelBody(label, 2));
    for (const TChain& chain : scheme.chains)
        AppendBytesField(out, 7, ChainBody(chain));
    for (const TChain& symbol : scheme.symbols)
        AppendBytesField(out, 8, ChainBody(symbol));
    if (scheme.link) {
        std::string link;
        AppendOptional(link, 1, scheme.link->tunnelSet);
        AppendOptional(link, 2, scheme.link->bridgeSet);
        AppendOptional(link, 3, scheme.link->tunnelClear);
        AppendOptional(link, 4, scheme.link->bridgeClear);
        AppendBytesField(out, 10, link);
    }
    return out + scheme.extra;
}

std::string PoiCategoryBody(const TPoiCategory& category)
{
    std::string out;
    AppendOptional(out, 1, category.id);
    for (const std::optional<uint32_t>& sub : category.subcategories) {
        std::string body;
        AppendOptional(body, 1, sub);
        AppendBytesField(out, 3, body);
    }
    return out;
}

std::string GenericCategoryBody(const TGenericCategory& category)
{
    std::string out;
    AppendOptional(out, 1, category.icon);
    if (!category.categories.empty()) {
        std::string packed;
        for (uint16_t id : category.categories)
            AppendVarint(packed, id);
        AppendBytesField(out, 3, packed);
    }
    AppendOptional(out, 5, category.id);
    return out;
}

std::string TextureBody(const TTexture& texture)
{
    std::string out;
    AppendOptional(out, 1, texture.id);
    AppendOptional(out, 2, texture.image);
    return out;
}

} // namespace

void AppendVarint(std::string& out, uint64_t value) { resourcewriter::wire::Varint(out, value); }

void AppendKey(std::string& out, uint32_t field, uint32_t wireType) { resourcewriter::wire::Key(out, field, wireType); }

void AppendVarintField(std::string& out, uint32_t field, uint64_t value)
{
    AppendKey(out, field, kVarint);
    AppendVarint(out, value);
}

void AppendBytesField(std::string& out, uint32_t field, const std::string& bytes)
{
    resourcewriter::wire::Bytes(out, field, bytes);
}

void AppendFloatField(std::string& out, uint32_t field, float value)
{
    AppendKey(out, field, kFixed32);
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    for (int k = 0; k < 4; ++k)
        out += char(uint8_t(bits >> (8 * k)));
}

std::string Deflate(const std::string& bytes) { return resourcewriter::wire::Deflated(bytes); }

uint32_t BlobReference(const std::vector<std::string>& blobs, size_t index)
{
    std::string before;
    for (size_t k = 0; k < index && k < blobs.size(); ++k) {
        AppendVarint(before, blobs[k].size());
        before += blobs[k];
    }
    return uint32_t(before.size());
}

std::string TranslationsSection(const std::vector<TLanguage>& languages)
{
    std::string out;
    uint32_t longest = 0;
    for (const TLanguage& language : languages) {
        std::string plain;
        for (const std::string& s : language.strings) {
            longest = std::max(longest, uint32_t(s.size()));
            plain += s;
            plain += '\0';
        }
        AppendKey(out, 0, kStartGroup);
        AppendOptional(out, 1, language.code);
        AppendBytesField(out, 2, language.rawBlock ? *language.rawBlock : Deflate(plain));
        if (language.writeLengthHint)
            AppendVarintField(out, 3, language.lengthHint ? *language.lengthHint : longest);
        AppendKey(out, 0, kEndGroup);
    }
    return out;
}

std::string WriteMapScheme(const TMapScheme& scheme)
{
    std::string out = "xq_mapscheme";
    AppendKey(out, 0, kStartGroup);
    for (const TScheme& s : scheme.schemes)
        AppendBytesField(out, 1, SchemeBody(s));
    for (const TPoiCategory& c : scheme.poiCategories)
        AppendBytesField(out, 2, PoiCategoryBody(c));
    for (const TGenericCategory& g : scheme.genericCategories)
        AppendBytesField(out, 3, GenericCategoryBody(g));
    for (const TTexture& t : scheme.textures)
        AppendBytesField(out, 4, TextureBody(t));
    if (scheme.translations)
        AppendBytesField(out, 5, TranslationsSection(*scheme.translations));
    if (scheme.blobs) {
        std::string section;
        for (const std::string& blob : *scheme.blobs) {
            AppendVarint(section, blob.size());
            section += blob;
        }
        AppendBytesField(out, 6, section);
    }
    out += scheme.extra;
    AppendKey(out, 0, kEndGroup);
    return out;
}

} // namespace mapschemewriter
