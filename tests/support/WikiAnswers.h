#pragma once
// Answers of the encyclopaedia's MediaWiki API as the service writes them (keys in its order):
// search hits with coordinates, a page's language links, a page's plain-text extract, the images
// of a page with their address and description.
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace qortest {

struct WikiHit {
    std::string title;
    int index = 0;
    bool hasCoordinates = true;
    double lat = 0;
    double lon = 0;
};

struct WikiLink {
    std::string lang;
    std::string title;
    std::string url;
};

inline std::string WikiSearchAnswer(const std::vector<WikiHit>& hits)
{
    nlohmann::ordered_json pages = nlohmann::ordered_json::array();
    for (const WikiHit& h : hits) {
        nlohmann::ordered_json page = {{"pageid", 100 + h.index}, {"ns", 0}, {"title", h.title}, {"index", h.index}};
        if (h.hasCoordinates)
            page["coordinates"] = nlohmann::ordered_json::array({{{"lat", h.lat}, {"lon", h.lon}, {"primary", true}, {"globe", "earth"}}});
        pages.push_back(page);
    }
    return nlohmann::ordered_json({{"batchcomplete", true}, {"query", {{"pages", pages}}}}).dump();
}

inline std::string WikiLinksAnswer(const std::string& title, const std::vector<WikiLink>& links)
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const WikiLink& l : links)
        list.push_back({{"lang", l.lang}, {"url", l.url}, {"title", l.title}});
    return nlohmann::ordered_json({{"batchcomplete", true},
                           {"query", {{"pages", {{{"pageid", 7}, {"ns", 0}, {"title", title}, {"langlinks", list}}}}}}})
        .dump();
}

// As the service writes it: the key after the page's title, the text JSON-escaped.
inline std::string WikiExtractAnswer(const std::string& title, const std::string& text)
{
    return nlohmann::ordered_json({{"batchcomplete", true},
                           {"query", {{"pages", {{{"pageid", 7}, {"ns", 0}, {"title", title}, {"extract", text}}}}}}})
        .dump();
}

struct WikiImageEntry {
    std::string title; // "File:..." as the service names it
    std::string url;
    std::string description; // HTML, as the service writes it; empty: no description metadata
};

inline std::string WikiImageListAnswer(const std::vector<WikiImageEntry>& images)
{
    nlohmann::ordered_json pages = nlohmann::ordered_json::array();
    int id = 500;
    for (const WikiImageEntry& i : images) {
        nlohmann::ordered_json info = {{"url", i.url}, {"descriptionurl", "https://commons.wiki.test/wiki/" + i.title}};
        if (!i.description.empty())
            info["extmetadata"] = {{"ImageDescription", {{"value", i.description}, {"source", "commons-desc-page"}}}};
        pages.push_back({{"pageid", id++},
                         {"ns", 6},
                         {"title", i.title},
                         {"imagerepository", "shared"},
                         {"imageinfo", nlohmann::ordered_json::array({info})}});
    }
    return nlohmann::ordered_json({{"batchcomplete", true}, {"query", {{"pages", pages}}}}).dump();
}

} // namespace qortest
