// The translations resource writer.
#include <ResourceWriter/TranslationsWriter.h>

#include <ResourceWriter/WireBytes.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace resourcewriter {

namespace {

using wire::Bytes;
using wire::Deflated;
using wire::Key;
using wire::Varint;

// First word index, word count, set bits, then the words from the first to the last non-zero one.
std::string TranslatedSet(const TTranslation& t)
{
    // One bit per string, rounded up to whole words: 33 strings take two words, an empty list
    // none.
    std::vector<uint32_t> words((t.strings.size() + 31) / 32, 0);
    // String n is bit n % 32 of word n / 32, so index 37 sets bit 5 of word 1. An index beyond the
    // last word is ignored, which keeps the write inside the vector.
    auto mark = [&words](size_t n) {
        if (n / 32 < words.size())
            words[n / 32] |= 1u << (n % 32);
    };
    if (t.allTranslated) {
        for (size_t n = 0; n < t.strings.size(); ++n)
            mark(n);
    } else {
        for (uint32_t n : t.translated)
            mark(n);
    }
    // Both scans stop where first meets last, so a set without any bit ends as an empty range.
    // With 100 strings of which 40 and 70 are translated, words 1 and 2 remain and the output is
    // 1, 2, 2, 256, 64.
    size_t first = 0, last = words.size();
    while (first < last && words[first] == 0)
        ++first;
    while (last > first && words[last - 1] == 0)
        --last;
    uint32_t bits = 0;
    for (size_t k = first; k < last; ++k)
        bits += uint32_t(__builtin_popcount(words[k]));
    std::string set;
    // In an all-zero set the first scan has run to words.size(), which is no useful start, so 0 is
    // written instead.
    Varint(set, first == last ? 0 : first);
    Varint(set, last - first);
    Varint(set, bits);
    for (size_t k = first; k < last; ++k)
        Varint(set, words[k]);
    return set;
}

// The declared sizes describe the uncompressed block, each string counted with its terminating
// zero. For "é" and "ab" that is 6 bytes in field 1 and 5 UTF-16 units in field 2.
std::string StringsRecord(const TTranslation& t)
{
    std::string plain;
    uint64_t units = 0;
    for (const std::string& s : t.strings) {
        plain += s;
        plain += '\0';
        units += Utf16Length(s) + 1;
    }
    std::string block = plain;
    if (t.deflate) {
        // The packed form is used only when strictly smaller, and an empty result, which Deflated
        // gives on failure, keeps the plain block. Nothing records the choice explicitly, but
        // without an override a block shorter than field 1 is a deflated one.
        std::string packed = Deflated(plain);
        if (!packed.empty() && packed.size() < plain.size())
            block = packed;
    }
    std::string record;
    Key(record, 1, 0);
    // An override changes the declared number alone, never the block. Zero is a valid override; a
    // negative value selects the computed size.
    Varint(record, t.strSizeOverride >= 0 ? uint64_t(t.strSizeOverride) : plain.size());
    Key(record, 2, 0);
    Varint(record, t.resSizeOverride >= 0 ? uint64_t(t.resSizeOverride) : units);
    Bytes(record, 3, block);
    if (t.withTranslatedSet)
        Bytes(record, 4, TranslatedSet(t));
    return record;
}

// No count is stored: the length that Bytes writes in front tells where the list ends. The values
// 1 and 300 become the three bytes 01 AC 02.
std::string Packed(const std::vector<uint32_t>& values)
{
    std::string out;
    for (uint32_t v : values)
        Varint(out, v);
    return out;
}

// Appends to the list without clearing it and keeps what it read before a bad item, so callers
// pass an empty list and drop it on failure.
bool UintList(const QJsonValue& v, std::vector<uint32_t>& out)
{
    if (!v.isArray())
        return false;
    for (const QJsonValue item : v.toArray()) {
        if (!item.isDouble())
            return false;
        out.push_back(uint32_t(item.toDouble()));
    }
    return true;
}

} // namespace

// Counts without decoding, so the text must be valid UTF-8. One ASCII letter, a euro sign and an
// emoji are 8 bytes but 1 + 1 + 2 = 4 units.
uint32_t Utf16Length(const std::string& text)
{
    uint32_t units = 0;
    for (unsigned char c : text) {
        // Lead bytes start a unit, four-byte leads a surrogate pair.
        if ((c & 0xC0) != 0x80)
            ++units;
        if (c >= 0xF0)
            ++units;
    }
    return units;
}

// Every nested record is finished in a string of its own before it is added, because its length is
// written ahead of its content.
std::string WriteTranslations(const TTranslations& resource)
{
    std::string doc(1, '\x03');
    Bytes(doc, 1, Packed(resource.ids));
    for (const TTranslation& t : resource.translations) {
        std::string record;
        Bytes(record, 1, t.code);
        Bytes(record, 2, t.name);
        if (t.withStrings)
            Bytes(record, 3, StringsRecord(t));
        Bytes(doc, 2, record);
    }
    // Pairs are split into two parallel lists matched by position, so both must grow together: (5,
    // 1) and (6, 1) give 5, 6 and 1, 1. Without aliases field 3 is absent.
    if (!resource.aliases.empty()) {
        std::vector<uint32_t> aliases, targets;
        for (const auto& a : resource.aliases) {
            aliases.push_back(a.first);
            targets.push_back(a.second);
        }
        std::string record;
        Bytes(record, 1, Packed(aliases));
        Bytes(record, 2, Packed(targets));
        Bytes(doc, 3, record);
    }
    doc += '\x04';
    return doc;
}

// Stops at the first problem with the reason in error. By then the result may be partly filled, so
// it is meaningful only when true is returned.
bool TranslationsFromJson(const std::string& json, TTranslations& out, std::string& error)
{
    QJsonParseError parsed;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(json.data(), int(json.size())), &parsed);
    if (!doc.isObject()) {
        // A root such as an array parses without error, hence the separate text for that case.
        error = parsed.error != QJsonParseError::NoError ? parsed.errorString().toStdString()
                                                          : "the description is no JSON object";
        return false;
    }
    const QJsonObject root = doc.object();
    out = TTranslations();
    if (!UintList(root.value("ids"), out.ids)) {
        error = "\"ids\" must be a list of numbers";
        return false;
    }
    // Aliases are optional: a missing key yields an empty array and the loop does not run.
    for (const QJsonValue pair : root.value("aliases").toArray()) {
        std::vector<uint32_t> two;
        if (!UintList(pair, two) || two.size() != 2) {
            error = "an alias must be [alias, target]";
            return false;
        }
        out.aliases.emplace_back(two[0], two[1]);
    }
    if (!root.value("translations").isArray()) {
        error = "\"translations\" must be a list";
        return false;
    }
    for (const QJsonValue value : root.value("translations").toArray()) {
        const QJsonObject item = value.toObject();
        if (!item.value("code").isString() || !item.value("name").isString() || !item.value("strings").isArray()) {
            error = "a translation needs \"code\", \"name\" and \"strings\"";
            return false;
        }
        TTranslation t(item.value("code").toString().toStdString(), item.value("name").toString().toStdString(), {});
        for (const QJsonValue s : item.value("strings").toArray()) {
            if (!s.isString()) {
                error = "strings must be texts";
                return false;
            }
            t.strings.push_back(s.toString().toStdString());
        }
        // The key's presence decides, not its content: an empty list means that no string is
        // translated.
        if (item.contains("translated")) {
            t.allTranslated = false;
            if (!UintList(item.value("translated"), t.translated)) {
                error = "\"translated\" must be a list of indexes";
                return false;
            }
        }
        // A missing or non-boolean value counts as true, so only a literal false turns either
        // option off.
        t.deflate = item.value("deflate").toBool(true);
        t.withTranslatedSet = item.value("translatedSet").toBool(true);
        out.translations.push_back(std::move(t));
    }
    return true;
}

} // namespace resourcewriter
