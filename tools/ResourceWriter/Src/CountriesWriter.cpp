// The countries resource writer.
#include <ResourceWriter/CountriesWriter.h>

#include <ResourceWriter/WireBytes.h>

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstring>
#include <map>

namespace resourcewriter {

namespace {

using wire::Bytes;
using wire::Key;
using wire::Varint;

// The key carries wire type 5, four bytes without a length, so a reader can skip the field without
// knowing it. The float goes out as its bytes lie in memory: 1.0f becomes 00 00 80 3F on a
// little-endian machine.
void Fixed32(std::string& out, uint32_t field, float value)
{
    Key(out, field, 5);
    char bytes[4];
    std::memcpy(bytes, &value, 4);
    out.append(bytes, 4);
}

// An unset value leaves the field out, while a set zero is still written, so a reader can tell the
// two apart: field 1 holding 0 gives 08 00, unset gives nothing.
void VarintField(std::string& out, uint32_t field, const std::optional<uint32_t>& value)
{
    if (value) {
        Key(out, field, 0);
        Varint(out, *value);
    }
}

// Signed values are folded so that small negatives stay short: 0, -1, 1, -2 become 0, 1, 2, 3. As
// in VarintField, an unset value writes nothing.
void ZigZagField(std::string& out, uint32_t field, const std::optional<int32_t>& value)
{
    if (value) {
        Key(out, field, 0);
        // The shift to the left is done unsigned to avoid signed overflow; the shift to the right
        // spreads the sign bit, giving all ones for a negative. For -1 that is FFFFFFFE xor
        // FFFFFFFF = 1.
        Varint(out, (uint32_t(*value) << 1) ^ uint32_t(*value >> 31));
    }
}

// A text that is set but empty still writes its key and a zero length; only an unset one is left
// out.
void TextField(std::string& out, uint32_t field, const std::optional<std::string>& value)
{
    if (value)
        Bytes(out, field, *value);
}

// The floats form a nested record with fields numbered from 1, each a one-byte key and four bytes,
// so a rectangle takes 20 bytes and a point 10. Zeros are written too, because the position is
// carried by the field number.
void FloatsField(std::string& out, uint32_t field, const float* values, int n)
{
    std::string nested;
    for (int k = 0; k < n; ++k)
        Fixed32(nested, uint32_t(k + 1), values[k]);
    Bytes(out, field, nested);
}

// All texts share one field, each after its var-int length: "en", "de" give 02 65 6E 02 64 65. An
// empty list leaves the field out altogether.
void StringsField(std::string& out, uint32_t field, const std::vector<std::string>& values)
{
    if (values.empty())
        return;
    std::string packed;
    for (const std::string& v : values) {
        Varint(packed, v.size());
        packed += v;
    }
    Bytes(out, field, packed);
}

// This layout, a var-int length before each image, is the one CountryImageOffset measures. Change
// both together, or the offsets in the records will point into the middle of images.
std::string ImagesSection(const TCountries& resource)
{
    std::string section;
    for (const std::string& image : resource.images) {
        Varint(section, image.size());
        section += image;
    }
    return section;
}

} // namespace

// Records refer to an image by its byte offset in the images section, and that offset points at
// the length before the image. Images of 5 and 200 bytes start at 0 and 6, and a third at 6 + 2 +
// 200 = 208, since a length of 200 needs two var-int bytes. An index past the last image gives the
// size of the whole section.
uint32_t CountryImageOffset(const TCountries& resource, uint32_t index)
{
    std::string before;
    for (uint32_t k = 0; k < index && k < resource.images.size(); ++k) {
        Varint(before, resource.images[k].size());
        before += resource.images[k];
    }
    return uint32_t(before.size());
}

// Fields are appended in number order and unset ones are skipped. The resource is needed only to
// turn the shield's image index into an offset.
std::string WriteCountryShield(const TCountryShield& s, const TCountries& resource)
{
    std::string out;
    VarintField(out, 1, s.type);
    if (s.textRect)
        FloatsField(out, 2, s.textRect->data(), 4);
    VarintField(out, 3, s.textColor);
    ZigZagField(out, 4, s.allowTwoLines);
    ZigZagField(out, 5, s.usePrefix);
    ZigZagField(out, 6, s.useSuffix);
    // The test is for presence, not for a nonzero index: image 0 is a valid choice and is written
    // as offset 0.
    if (s.image)
        VarintField(out, 7, CountryImageOffset(resource, *s.image));
    VarintField(out, 8, s.routePriority);
    VarintField(out, 9, s.signpostBackgroundColor);
    VarintField(out, 10, s.signpostTextColor);
    VarintField(out, 11, s.roadCodeImportance);
    return out;
}

// Builds the payload only; WriteCountries adds the key and length. The resource passed must be the
// one whose images get written, because the flag, shield and flag variant indexes become offsets
// into its images section.
std::string WriteCountryRecord(const TCountry& c, const TCountries& resource)
{
    std::string out;
    TextField(out, 1, c.iso3);
    TextField(out, 2, c.iso2);
    TextField(out, 3, c.addressFormat);
    TextField(out, 4, c.nativeName);
    // Each variant becomes its own field 5, in list order, holding the variant's number and its
    // text. The number is written even when it is 0.
    for (const auto& variant : c.nameVariants) {
        std::string nested;
        VarintField(nested, 1, variant.first);
        Bytes(nested, 2, variant.second);
        Bytes(out, 5, nested);
    }
    if (c.referencePoint) {
        const float point[2] = {c.referencePoint->first, c.referencePoint->second};
        FloatsField(out, 6, point, 2);
    }
    if (c.boundingRect)
        FloatsField(out, 7, c.boundingRect->data(), 4);
    if (c.flag)
        VarintField(out, 8, CountryImageOffset(resource, *c.flag));
    // A shield is built as a complete byte string first, since its length has to stand before it.
    // Repeated field 9 keeps the shields in list order.
    for (const TCountryShield& shield : c.shields)
        Bytes(out, 9, WriteCountryShield(shield, resource));
    VarintField(out, 10, c.leftDrive);
    StringsField(out, 11, c.wikiLanguages);
    StringsField(out, 12, c.officialLanguages);
    for (const auto& variant : c.flagVariants) {
        std::string nested;
        VarintField(nested, 1, variant.first);
        VarintField(nested, 2, CountryImageOffset(resource, variant.second));
        Bytes(out, 13, nested);
    }
    return out;
}

// Languages follow one another as groups: 03, tag, names block, longest length, 04. The block
// carries no country codes, so a name is known only by its position; names must stay in the order
// of the countries, as CountriesFromIsoCodes lists them.
std::string WriteCountryTranslations(const TCountries& resource)
{
    std::string stream;
    for (const TCountryLanguage& language : resource.languages) {
        std::string block;
        // Counted per language in UTF-8 bytes, without the terminating zero, over names and
        // variants alike.
        size_t longest = 0;
        for (const TCountryName& name : language.names) {
            block += name.name;
            block += '\0';
            longest = std::max(longest, name.name.size());
            // The number of variants takes a single byte and is written even when it is 0, because
            // nothing else marks where the next country's name begins. This limits a name to 255
            // variants. "Oman" without variants is 4F 6D 61 6E 00 00.
            block += char(name.variants.size());
            for (const auto& variant : name.variants) {
                block += char(variant.first);
                block += variant.second;
                block += '\0';
                longest = std::max(longest, variant.second.size());
            }
        }
        stream += '\x03';
        Bytes(stream, 1, language.tag);
        // A given namesBlock replaces the built block as it is, but the longest length written
        // after it still comes from the names list.
        Bytes(stream, 2, language.namesBlock ? *language.namesBlock : block);
        VarintField(stream, 3, uint32_t(longest));
        stream += '\x04';
    }
    return stream;
}

// The signature is followed by one group, 03 to 04, with a field 1 per country, then the
// translations and the images. Countries keep their list order, which the names blocks depend on.
std::string WriteCountries(const TCountries& resource)
{
    std::string out = "cdrs";
    out += '\x03';
    for (const TCountry& country : resource.countries)
        Bytes(out, 1, WriteCountryRecord(country, resource));
    // The languages are compressed together as one stream, not one by one, so reading any of them
    // means inflating the field from its start.
    if (resource.withTranslations)
        Bytes(out, 2, wire::Deflated(WriteCountryTranslations(resource)));
    // Only the section is dropped when withImages is false; the records still carry the offsets
    // computed from the images.
    if (resource.withImages)
        Bytes(out, 3, ImagesSection(resource));
    out += '\x04';
    return out;
}

namespace {

// The translations of a gettext catalogue (msgid -> msgstr); empty when it cannot be read.
std::map<std::string, std::string> ReadCatalogue(const std::string& path)
{
    // Every early return hands back this empty map, so a missing or unreadable catalogue looks the
    // same as one without translations.
    std::map<std::string, std::string> out;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return out;
    const QByteArray bytes = file.readAll();
    // Reads four bytes in the machine's own order. The remaining size is compared, rather than at
    // + 4 with the total, because that sum could wrap for an offset near the 32-bit limit.
    auto word = [&bytes](uint32_t at, uint32_t& value) {
        if (at > uint32_t(bytes.size()) || uint32_t(bytes.size()) - at < 4)
            return false;
        std::memcpy(&value, bytes.constData() + at, 4);
        return true;
    };
    // Each table entry is 8 bytes, a length and then an offset from the start of the file. Both
    // are checked against the file's size before the text is copied by length.
    auto text = [&bytes, &word](uint32_t table, uint32_t k, std::string& value) {
        uint32_t length = 0, offset = 0;
        if (!word(table + 8 * k, length) || !word(table + 8 * k + 4, offset) || offset > uint32_t(bytes.size()) ||
            uint32_t(bytes.size()) - offset < length)
            return false;
        value.assign(bytes.constData() + offset, length);
        return true;
    };
    uint32_t magic = 0, count = 0, originals = 0, translations = 0;
    // A catalogue of the opposite byte order shows its magic reversed and is refused here, so the
    // words read afterwards need no swapping.
    if (!word(0, magic) || magic != 0x950412DEu || !word(8, count) || !word(12, originals) || !word(16, translations))
        return out;
    for (uint32_t k = 0; k < count; ++k) {
        std::string id, translated;
        // The entry with the empty msgid is the catalogue's header, not a translation, and is
        // skipped. An entry that points outside the file is passed over without giving up the
        // rest.
        if (text(originals, k, id) && text(translations, k, translated) && !id.empty())
            out[id] = translated;
    }
    return out;
}

} // namespace

// Country codes and names come from the system's iso-codes list; positions, flags and shields are
// made up from each country's index, so the same inputs give the same resource. Each locale pairs
// a language tag with a directory under /usr/share/locale. On failure error is set and out is left
// as it was.
bool CountriesFromIsoCodes(const std::vector<std::string>& images,
                           const std::vector<std::pair<std::string, std::string>>& locales, TCountries& out,
                           std::string& error)
{
    // Image indexes below are taken modulo the number of images, which would divide by zero for an
    // empty list.
    if (images.empty()) {
        error = "at least one image is needed";
        return false;
    }
    QFile file(QStringLiteral("/usr/share/iso-codes/json/iso_3166-1.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        error = "cannot read iso_3166-1.json";
        return false;
    }
    // A parse error or a document of another shape falls through this chain as an empty list, and
    // is reported by the check on entries below.
    const QJsonArray list = QJsonDocument::fromJson(file.readAll()).object().value("3166-1").toArray();
    struct TEntry {
        std::string alpha3, alpha2, name;
    };
    std::vector<TEntry> entries;
    for (const QJsonValue& v : list) {
        const QJsonObject o = v.toObject();
        entries.push_back(TEntry{o.value("alpha_3").toString().toStdString(), o.value("alpha_2").toString().toStdString(),
                                 o.value("name").toString().toStdString()});
    }
    if (entries.empty()) {
        error = "iso_3166-1.json lists no codes";
        return false;
    }
    // The pseudo-countries get pseudo alpha-2 codes: every record has both codes.
    entries.push_back(TEntry{"WWW", "WW", "International Waters"});
    // These two join after the check for an empty list, which they would otherwise hide, and
    // before the sort, so they take their places among the real codes.
    entries.push_back(TEntry{"ZZZ", "ZZ", "Unknown"});
    // The order decides everything derived from k below and the position of each name in the
    // language blocks.
    std::sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) { return a.alpha3 < b.alpha3; });

    out = TCountries();
    out.images = images;
    const uint32_t n = uint32_t(images.size());
    for (size_t k = 0; k < entries.size(); ++k) {
        const TEntry& e = entries[k];
        TCountry c;
        c.iso3 = e.alpha3;
        if (!e.alpha2.empty())
            c.iso2 = e.alpha2;
        c.nativeName = e.name;
        c.addressFormat = "<Number>?<Street>!<SETTLEMENT>~<CITY>!<Zip Code>!<COUNTRY>";
        // The index is wrapped into a made-up position: k = 200 gives 20 and -55. The first value
        // stays within -180 to 179, the second within -85 to 84, and the rectangle below reaches
        // one unit to each side.
        c.referencePoint = std::make_pair(float(k % 360) - 180.0f, float(k % 170) - 85.0f);
        c.boundingRect = std::array<float, 4>{float(k % 360) - 181.0f, float(k % 170) - 86.0f, float(k % 360) - 179.0f,
                                              float(k % 170) - 84.0f};
        c.flag = uint32_t(k % n);
        // The other countries leave the value unset rather than 0, so their records have no field
        // 10.
        if (k % 4 == 0)
            c.leftDrive = 1;
        c.wikiLanguages = {std::string(e.alpha2.empty() ? "en" : e.alpha2.substr(0, 2))};
        c.officialLanguages = {"eng"};
        // Every seventh country gets a name variant and a flag variant under the same number, 1.
        // The variant flag is the next image, which with a single image is the flag itself.
        if (k % 7 == 0) {
            c.nameVariants.push_back(std::make_pair(1u, e.name + " (1)"));
            c.flagVariants.push_back(std::make_pair(1u, uint32_t((k + 1) % n)));
        }
        if (e.alpha3 == "ZZZ") {
            TCountryShield s;
            s.type = 0;
            s.image = 0;
            s.textRect = std::array<float, 4>{0.1f, 0.2f, 0.9f, 0.8f};
            s.textColor = 0xFF000000u;
            c.shields.push_back(s);
        } else if (k % 3 == 0) {
            // Two shields per chosen country, with neighbouring types that run from 1 to 9 and
            // wrap: k = 24 starts at 1 + 8 % 9 = 9 and goes on with 1. The second shield has
            // usePrefix and roadCodeImportance at 1, the first at an explicit 0.
            for (uint32_t t = 1 + uint32_t(k / 3 % 9), m = 0; m < 2; ++m, t = t % 9 + 1) {
                TCountryShield s;
                s.type = t;
                s.image = (t + m) % n;
                s.textRect = std::array<float, 4>{0.1f, 0.1f, 0.9f, 0.9f};
                s.textColor = 0xFFFFFFFFu;
                s.usePrefix = int32_t(m);
                s.allowTwoLines = 1;
                s.routePriority = t;
                s.roadCodeImportance = m;
                c.shields.push_back(s);
            }
        }
        out.countries.push_back(c);
    }

    TCountryLanguage english;
    english.tag = "eng";
    // nativeName was set for each country above, so it can be dereferenced here. English needs no
    // catalogue, as the list's own names are English, and its names carry no variants.
    for (const TCountry& c : out.countries)
        english.names.push_back(TCountryName{*c.nativeName, {}});
    out.languages.push_back(english);
    for (const auto& locale : locales) {
        // A locale without a catalogue still gets its language entry: the lookups find nothing and
        // each name falls back to English.
        const std::map<std::string, std::string> catalogue =
            ReadCatalogue("/usr/share/locale/" + locale.second + "/LC_MESSAGES/iso_3166-1.mo");
        TCountryLanguage language;
        language.tag = locale.first;
        for (const TCountry& c : out.countries) {
            const auto found = catalogue.find(*c.nativeName);
            TCountryName name{found == catalogue.end() ? *c.nativeName : found->second, {}};
            // Mirrors the variants given to the records, so the same countries have variant 1
            // here, built on the translated name.
            if (!c.nameVariants.empty())
                name.variants.push_back(std::make_pair(uint8_t(1), name.name + " (1)"));
            language.names.push_back(name);
        }
        out.languages.push_back(language);
    }
    return true;
}

} // namespace resourcewriter
