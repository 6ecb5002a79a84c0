/*
 * Turns the administrative records of a described tile into its section bytes, and a list of ISO
 * codes into the country table. TileAdminSection checks each record, stores its level names
 * through AppendName, encodes it with the offsets it got back and files a reference under the
 * record's name for the links to use. TileAdminNames hands out the same level names unchecked, for
 * sizing the languages section.
 */
#include "AdminSections.h"

#include <MapWriter/AdminRecordWriter.h>
#include <MapWriter/CountryWriter.h>

#include <QJsonArray>

#include <cmath>

namespace mapwriter {

namespace {

constexpr int kLevels = 4;
// The reader takes a record from one 64-byte read.
constexpr size_t kMaxRecordBytes = 64;
// Country ids are 16 bits in the record.
constexpr double kMaxCountryId = 0xFFFF;

} // namespace

std::vector<QJsonValue> TileAdminNames(const QJsonObject& tile)
{
    // Entries that are null or no text are passed on as they are; the caller has to skip them.
    std::vector<QJsonValue> names;
    for (const QJsonValue& rv : tile.value(QLatin1String("admin")).toArray())
        for (const QJsonValue& nv : rv.toObject().value(QLatin1String("levels")).toArray())
            names.push_back(nv);
    return names;
}

bool TileAdminSection(const QJsonObject& tile, uint32_t level, const TAreaMapDesc& map, std::vector<uint8_t>& names,
                      std::vector<uint8_t>& admin, std::map<std::string, uint32_t>& refs, std::string& error)
{
    admin.clear();
    refs.clear();
    if (!tile.contains(QLatin1String("admin")))
        return true;
    if (!tile.value(QLatin1String("admin")).isArray()) {
        error = "a tile's admin is a list of records";
        return false;
    }
    // Text to offset in names, for this tile's administrative names alone: a text that an area
    // already stored there is written again.
    std::map<std::u16string, uint32_t> stored;
    for (const QJsonValue& rv : tile.value(QLatin1String("admin")).toArray()) {
        const QJsonObject ro = rv.toObject();
        const std::string name = ro.value(QLatin1String("name")).toString().toStdString();
        const QJsonValue country = ro.value(QLatin1String("country"));
        const double id = country.toDouble(-1);
        if (!country.isDouble() || !(id >= 0 && id <= kMaxCountryId) || std::floor(id) != id) {
            error = "administrative record " + name + ": its country is an id of 0..65535";
            return false;
        }
        const QJsonArray levels = ro.value(QLatin1String("levels")).toArray();
        if (levels.size() > kLevels) {
            error = "administrative record " + name + " has more than four levels";
            return false;
        }
        TAdminRecordDesc record;
        record.countryId = uint16_t(id);
        for (int n = 0; n < levels.size(); ++n) {
            // The position in the list is the level, so a null keeps its place: ["Wien", null,
            // "Wien"] sets levels 1 and 3, both with the same offset.
            if (levels[n].isNull())
                continue;
            if (!levels[n].isString()) {
                error = "administrative record " + name + ": a level's name is a text or null";
                return false;
            }
            const std::u16string text = levels[n].toString().toStdU16String();
            auto found = stored.find(text);
            if (found == stored.end()) {
                uint32_t offset = 0;
                if (!AppendName(text, level, map, names, offset, error))
                    return false;
                found = stored.emplace(text, offset).first;
            }
            record.present[n] = true;
            record.offsets[n] = found->second;
        }
        const std::vector<uint8_t> bytes = EncodeAdminRecord(record);
        if (bytes.size() > kMaxRecordBytes) {
            error = "administrative record " + name + " is longer than the reader's 64 bytes";
            return false;
        }
        // The reference is made from the record's start, so it must be taken before the bytes are
        // appended below. A record without a name is written too, but no link can refer to it.
        if (!name.empty() && !refs.emplace(name, AdminRecordRef(uint32_t(admin.size()))).second) {
            error = "administrative record " + name + " is listed twice in its tile";
            return false;
        }
        admin.insert(admin.end(), bytes.begin(), bytes.end());
    }
    return true;
}

bool CountriesPayload(const QJsonObject& section, std::vector<uint8_t>& out, std::string& error)
{
    std::vector<TCountryDesc> countries;
    for (const QJsonValue& v : section.value(QLatin1String("countries")).toArray()) {
        const std::string iso = v.toString().toStdString();
        // The length is counted in UTF-8 bytes; a value that is no text reads as an empty string
        // and is refused here as well.
        if (iso.size() != 3) {
            error = "a country of the table is its three-letter ISO code, not \"" + iso + "\"";
            return false;
        }
        TCountryDesc country;
        country.iso = iso;
        countries.push_back(country);
    }
    if (countries.size() > 0xFFFF) {
        error = "the country table holds at most 65535 countries";
        return false;
    }
    out = EncodeCountries(countries);
    return true;
}

} // namespace mapwriter
