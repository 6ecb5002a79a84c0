/*
 * Makes the small resources the engine needs beside the map data. Country records, translations
 * and the map scheme are built in memory and returned for the caller to store, while the fonts are
 * written straight to a folder. ReadIsoCodes comes before DemoCountries, which takes its map as
 * the filter and source of two-letter codes. The steps that touch files return false and put the
 * reason in error. Country names, translations and scheme share the language code "eng".
 */
#include "DemoResources.h"

#include <MapSchemeWriter/MapSchemeWriter.h>
#include <Platform/Graphics/FontRenderer.h>

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QImage>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <system_error>

namespace mapdemodata {

namespace {

// Encodes the image into memory: the QBuffer writes into bytes, which therefore has to outlive it.
std::string Png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The length is passed along because PNG data contains zero bytes, at which a plain C string
    // would end.
    return std::string(bytes.constData(), size_t(bytes.size()));
}

} // namespace

// Adds to the map without clearing it, and the final check counts whatever it holds, so the caller
// should pass an empty one.
bool ReadIsoCodes(const std::string& path, std::map<std::string, std::string>& iso2ByIso3, std::string& error)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        error = "cannot read " + path;
        return false;
    }
    // Malformed JSON or a missing key raises no error here: Qt hands on empty values, the loop
    // runs zero times and the call fails below with "lists no codes".
    for (const QJsonValue& v : QJsonDocument::fromJson(file.readAll()).object().value("3166-1").toArray()) {
        const QJsonObject entry = v.toObject();
        const std::string iso2 = entry.value("alpha_2").toString().toStdString(),
                          iso3 = entry.value("alpha_3").toString().toStdString();
        // A missing field reads as an empty string, so incomplete entries are skipped. If a
        // three-letter code comes twice, the later entry wins.
        if (iso2.size() == 2 && iso3.size() == 3)
            iso2ByIso3[iso3] = iso2;
    }
    if (iso2ByIso3.empty()) {
        error = path + " lists no codes";
        return false;
    }
    return true;
}

resourcewriter::TCountries DemoCountries(const std::vector<TCountryShape>& countries,
                                         const std::map<std::string, std::string>& iso2ByIso3)
{
    // Pointers into the caller's vector spare copies of the outlines; they are used within this
    // call only. Shapes without rings are left out because the code below takes rings.front().
    std::vector<const TCountryShape*> coded;
    for (const TCountryShape& c : countries)
        if (iso2ByIso3.count(c.iso3) && !c.rings.empty())
            coded.push_back(&c);
    // Sorting also puts equal codes side by side, which lets the loop find duplicates by looking
    // at the last record alone.
    std::sort(coded.begin(), coded.end(), [](const TCountryShape* a, const TCountryShape* b) { return a->iso3 < b->iso3; });
    resourcewriter::TCountries out;
    out.withImages = false;
    resourcewriter::TCountryLanguage english;
    english.tag = "eng";
    for (const TCountryShape* c : coded) {
        if (!out.countries.empty() && out.countries.back().iso3 == c->iso3)
            continue;
        // Largest means the most points, not the greatest area: a ring of 500 points beats one of
        // 40 whatever ground they cover. On a tie the earlier ring stays.
        const std::vector<TPoint>* largest = &c->rings.front();
        for (const auto& ring : c->rings)
            if (ring.size() > largest->size())
                largest = &ring;
        // The limits start inside out, minima at the highest value and maxima at the lowest, so
        // the first point sets all four.
        int32_t west = std::numeric_limits<int32_t>::max(), east = std::numeric_limits<int32_t>::min();
        int32_t south = west, north = east;
        for (const TPoint& p : *largest) {
            west = std::min(west, p.first);
            east = std::max(east, p.first);
            south = std::min(south, p.second);
            north = std::max(north, p.second);
        }
        resourcewriter::TCountry record;
        record.iso3 = c->iso3;
        record.iso2 = iso2ByIso3.at(c->iso3);
        record.nativeName = c->name;
        // Longitude comes first, then latitude. Widening to double before the sum keeps the half
        // that integer division would drop: 3 and 6 give 4.5, not 4.
        record.referencePoint = std::make_pair(float((double(west) + east) / 2 / kUnitsPerDegree),
                                               float((double(south) + north) / 2 / kUnitsPerDegree));
        // In the order west, south, east, north, in degrees. It bounds the chosen ring only, so
        // outlying islands with rings of their own may lie outside.
        record.boundingRect = std::array<float, 4>{float(west / kUnitsPerDegree), float(south / kUnitsPerDegree),
                                                   float(east / kUnitsPerDegree), float(north / kUnitsPerDegree)};
        // The record and its name are added in the same pass, and the duplicate check skips both,
        // so a country and its name share one index.
        out.countries.push_back(record);
        english.names.push_back({c->name, {}});
    }
    out.languages.push_back(english);
    return out;
}

resourcewriter::TTranslations DemoTranslations()
{
    // The British English texts of the manoeuvres a route's instructions name, by their text ids
    // (the routing's legacy direction ids and short-name ids), and of the nearby-street form.
    static const std::pair<uint32_t, const char*> kTexts[] = {
        {0x0144B097u, "Near %s"},
        {0x066A21B6u, "\xc2\xab"},
        {0x0AF7E9F7u, "Leave the roundabout to the left"},
        {0x1007C084u, "go left, then immediately right."},
        {0x36430A87u, "Take the ferry"},
        {0x3680C9DEu, "Turn sharp left"},
        {0x3DC6328Du, "Continue straight ahead"},
        {0x41D7866Bu, "Take the exit"},
        {0x48AD4640u, "turn slightly left."},
        {0x545BB62Cu, "Leave the roundabout to the right"},
        {0x59D07587u, "bear left."},
        {0x65C49B75u, "Take the car transport by train"},
        {0x810DC9F7u, "go right, then immediately right."},
        {0x8A849B69u, "Turn right"},
        {0x99EED325u, "Turn sharp right"},
        {0x9E8E5292u, "Leave the roundabout at the %s exit"},
        {0xA80446A7u, "take the ferry."},
        {0xA8CF3795u, "take the train."},
        {0xBD10390Au, "Turn half left"},
        {0xC6D9E12Eu, "\xc2\xbb"},
        {0xCD51E303u, "turn slightly right."},
        {0xCEF5349Fu, "go left, then immediately left."},
        {0xD30E8ABBu, "go straight ahead."},
        {0xE0949C9Cu, "bear right."},
        {0xE31EB0CCu, "go right, then immediately left."},
        {0xE54D4979u, "Turn half right"},
        {0xE908D801u, "Make a U-Turn"},
        {0xE9D92992u, "Continue on the roundabout"},
        {0xEBAEE91Au, "Turn left"},
    };
    // Ids and texts are parallel lists: the first id, 0x0144B097, belongs to the first text, "Near
    // %s". The table stands in ascending id order and the loop keeps it; a new text goes in at its
    // id's place to preserve that.
    resourcewriter::TTranslations t;
    std::vector<std::string> english;
    for (const auto& [id, text] : kTexts) {
        t.ids.push_back(id);
        english.emplace_back(text);
    }
    t.translations.emplace_back("eng", "English - British", std::move(english));
    return t;
}

std::string DemoMapScheme()
{
    namespace msw = mapschemewriter;
    msw::TMapScheme scheme;
    scheme.schemes.emplace_back();
    scheme.schemes.back().id = std::string("d");
    // The line atlas takes its coverage from the cap images (310 x 96): opaque white everywhere
    // draws every line as a solid band of its width.
    QImage cap(310, 96, QImage::Format_ARGB32);
    // A QImage created by size has undefined pixels until it is filled.
    cap.fill(QColor(255, 255, 255, 255));
    std::vector<std::string> blobs;
    for (const char* name : {"links_round_caps", "links_square_caps", "links_no_caps"}) {
        blobs.push_back(Png(cap));
        msw::TTexture texture;
        texture.id = std::string(name);
        // The reference is made from an index into blobs, so the image must be pushed first; the
        // three textures take 0, 1 and 2.
        texture.image = msw::BlobReference(blobs, blobs.size() - 1);
        scheme.textures.push_back(texture);
    }
    // Copied once the loop is through, since the references need all three images in this same
    // order.
    scheme.blobs = blobs;
    // The engine selects its interface language's names at start-up; none are needed here.
    msw::TLanguage english;
    english.code = std::string("eng");
    scheme.translations = std::vector<msw::TLanguage>{english};
    return msw::WriteMapScheme(scheme);
}

bool WriteDemoFonts(const std::string& fontFolder, const std::string& folder, std::string& error)
{
    namespace fs = std::filesystem;
    // Slots 0 to 2; the later slots (other scripts) stay empty, which the cache records as such.
    const char* const faces[][2] = {{"DejaVuSans.ttf", "Font-2.sys"},
                                    {"DejaVuSans-Bold.ttf", "Font-Bold2.sys"},
                                    {"DejaVuSans-Oblique.ttf", "Font-Italic2.sys"}};
    std::error_code ec;
    // An error is not looked at here: if the folder cannot be made, the first copy below fails and
    // reports it.
    fs::create_directories(folder, ec);
    for (const auto& face : faces) {
        const fs::path to = fs::path(folder) / face[1];
        // copy_file refuses a target that exists, so an earlier run's font is removed first. When
        // there is none, remove does nothing, and the copy sets ec anew.
        fs::remove(to, ec);
        if (!fs::copy_file(fs::path(fontFolder) / face[0], to, ec)) {
            error = "cannot copy " + (fs::path(fontFolder) / face[0]).string() + ": " + ec.message();
            return false;
        }
    }
    std::string slash = folder;
    if (slash.empty() || slash.back() != '/')
        slash += '/';
    pz::FontRenderer maker;
    // Runs after the copies, because the range cache is made for the fonts now lying in the
    // folder. The path is passed with a closing slash.
    if (!maker.CreateFontRanges(pz::StringW(std::u16string(slash.begin(), slash.end()).c_str()))) {
        error = "cannot write the font range cache in " + folder;
        return false;
    }
    return true;
}

} // namespace mapdemodata
