// The encyclopaedia client's image filter on 1,500 images with long HTML descriptions (photographs
// and others, addresses repeated in other letter case): FilterImagesList against the same filter,
// cleaning, order and de-duplication written with libpcre2's global substitution, std::stable_sort
// over keys normalised once and a std::unordered_set of lower-cased addresses. The summary gives
// the ratio; both sides must keep the same images in the same order.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "Platform/IO/FileTestUtil.h"
#include "support/BenchMain.h"
#include "support/StdReplaceAll.h"
#include "support/SilentLog.h"
#include "support/WikiAnswers.h"
#include <Engine/ApiImpl/WikiInfoImpl/WikiImages.h>
#include <Platform/Strings/Normalize.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>
#include <benchmark/benchmark.h>
#include <pcre2.h>

#include <QString>

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

const char kTitle[] = "Eiffel Tower";
// A quoted attribute value is consumed as a unit, so a '>' inside quotes does not end the tag: <a
// title="a>b"> matches whole. The + needs at least one character, which leaves a bare <> in the
// text.
const char kTagPattern[] = "<(?:\"[^\"]*\"['\"]*|'[^']*'['\"]*|[^'\">])+>";

// The last digit of the index picks the case. 0 and 1 carry the title in the file name (1 with
// .JPG in capitals), 2 is a .png, 3 has "map" in its name, 4 names the tower in its description,
// and 9 shares the address of the entry five before it, so 9 pairs with 4 and 19 with 14.
std::vector<qortest::WikiImageEntry> Entries()
{
    // Each copy gives every cleaning step some work: tags with both kinds of quotes, named and
    // numeric entities, a backslash before a line feed, and double spaces.
    const std::string paragraph =
        "<div class=\"description en\" lang=\"en\"><b>View</b> of the &lt;tower&gt; from the "
        "<a href=\"/wiki/Champ_de_Mars\" title='Champ de Mars'>Champ de Mars</a>, &amp; the river\\\n"
        "  at  dusk;\n<span style=\"color:#333\">photographed in spring</span>&#38;summer.</div>\n";
    std::vector<qortest::WikiImageEntry> entries;
    for (int i = 0; i < 1500; ++i) {
        qortest::WikiImageEntry e;
        const std::string n = std::to_string(i);
        const int kind = i % 10;
        e.title = kind == 0   ? "File:Eiffel Tower " + n + ".jpg"
                  : kind == 1 ? "File:Night view " + n + " of the Eiffel Tower.JPG"
                  : kind == 2 ? "File:Plan " + n + ".png"
                  : kind == 3 ? "File:Metro map " + n + ".jpg"
                              : "File:Paris photo " + n + ".jpg";
        e.url = "https://upload.wiki.test/wikipedia/commons/" + n + "/" + n + "a/Photo_" + n + ".jpg";
        // Every tenth repeats an earlier address in capitals.
        if (kind == 9)
            e.url = "https://UPLOAD.wiki.test/wikipedia/commons/" + std::to_string(i - 5) + "/" + std::to_string(i - 5) +
                    "a/PHOTO_" + std::to_string(i - 5) + ".JPG";
        // Four to eight copies, so that description lengths differ between neighbouring entries.
        for (int p = 0; p < 4 + i % 5; ++p)
            e.description += paragraph;
        if (kind == 4)
            e.description += "The Eiffel tower behind the trees.";
        entries.push_back(e);
    }
    return entries;
}

// Built on the first call and kept, so later calls cost nothing. FilterEngine makes its calls
// before its timed loop.
const std::string& Answer()
{
    static const std::string answer = qortest::WikiImageListAnswer(Entries());
    return answer;
}

// ---- The peer ----

struct PeerImage {
    std::string fileName, title, url, thumbnail, description;
};

using qorbench::ReplaceAll;

// Compares bytes at each offset. The bound i + n <= size keeps the comparison inside the text, and
// a text shorter than the needle gives false without entering the loop.
bool HasNoCase(const std::string& text, const char* needle)
{
    const size_t n = std::strlen(needle);
    for (size_t i = 0; i + n <= text.size(); ++i)
        if (strncasecmp(text.data() + i, needle, n) == 0)
            return true;
    return false;
}

// Positions and lengths taken from the result count UTF-16 units, not bytes of the UTF-8 input.
std::u16string NormalisedKey(const std::string& utf8)
{
    std::u16string text = QString::fromStdString(utf8).toStdU16String();
    pz::wcs_normalize(&text[0], false);
    const size_t first = text.find_first_not_of(u" \t\r\n");
    const size_t last = text.find_last_not_of(u" \t\r\n");
    // Text of nothing but white space has no first character to keep; without this test substr
    // would throw on npos.
    return first == std::u16string::npos ? std::u16string() : text.substr(first, last - first + 1);
}

// The ampersand comes after the angle brackets, so a doubly escaped &amp;lt; ends as the text &lt;
// and does not turn into a bracket.
const char* const kEntities[][2] = {{"&lt;", "<"},  {"&#60;", "<"}, {"&gt;", ">"},
                                   {"&#62;", ">"}, {"&amp;", "&"}, {"&#38;", "&"}};
const char* const kSpacing[][2] = {{"\\\n", " "}, {"\\\t", " "}, {"  ", " "}, {"  ", " "},
                                   {"\\", ""},     {"\n", " "},     {"  ", " "}, {"  ", " "}};

// The list is taken by value because the steps edit and erase entries; the caller's input stays
// intact for the next iteration. The title must already have gone through NormalisedKey, as it is
// searched for in keys made that way.
std::vector<std::string> PeerFilter(std::vector<PeerImage> images, pcre2_code* re, const std::u16string& title)
{
    // Runs before the cleaning, so dropped images cost no substitution. The search for "map"
    // therefore sees the raw description, including tag attributes.
    images.erase(std::remove_if(images.begin(), images.end(),
                                [](const PeerImage& i) {
                                    const size_t n = i.fileName.size();
                                    // The length test comes first, as n - 4 would otherwise point
                                    // before the start of the name.
                                    return n < 4 || strcasecmp(i.fileName.c_str() + n - 4, ".jpg") != 0 ||
                                           HasNoCase(i.description, "map") || HasNoCase(i.fileName, "map");
                                }),
                 images.end());
    std::string out;
    for (PeerImage& i : images) {
        // "File:Eiffel Tower 0.jpg" gives the title "Eiffel Tower 0" and the file name
        // "Eiffel_Tower_0.jpg"; the title is cut before spaces become underscores. The ending .jpg
        // holds neither colon nor backslash, so at least four bytes remain for the size() - 4
        // below.
        const size_t colon = i.fileName.find(':');
        if (colon != std::string::npos)
            i.fileName.erase(0, colon + 1);
        ReplaceAll(i.fileName, "\\", "");
        i.title = i.fileName.substr(0, i.fileName.size() - 4);
        std::replace(i.fileName.begin(), i.fileName.end(), ' ', '_');
        // ".../commons/0/0a/Photo_0.jpg" becomes ".../commons/thumb/0/0a/Photo_0.jpg/".
        i.thumbnail = i.url;
        ReplaceAll(i.thumbnail, "/commons/", "/commons/thumb/");
        i.thumbnail += "/";
        std::string& d = i.description;
        // Entities are decoded before tags are removed, so the escaped &lt;tower&gt; becomes a tag
        // and disappears with the others.
        for (const auto& r : kEntities)
            ReplaceAll(d, r[0], r[1]);
        // An empty replacement can only shorten the text, so its size plus one for the terminating
        // zero is enough. The length goes in as capacity and comes back as the length without that
        // zero.
        out.resize(d.size() + 1);
        PCRE2_SIZE length = out.size();
        // The return value is the number of replacements. Zero or a negative error code, such as
        // for malformed UTF-8, leaves the description as it was.
        if (pcre2_substitute(re, reinterpret_cast<PCRE2_SPTR>(d.data()), d.size(), 0, PCRE2_SUBSTITUTE_GLOBAL, nullptr,
                             nullptr, reinterpret_cast<PCRE2_SPTR>(""), 0, reinterpret_cast<PCRE2_UCHAR*>(&out[0]),
                             &length) > 0)
            d.assign(out.data(), length);
        for (const auto& r : kSpacing)
            ReplaceAll(d, r[0], r[1]);
        const size_t first = d.find_first_not_of(" \n");
        const size_t last = d.find_last_not_of(" \n");
        d = first == std::string::npos ? std::string() : d.substr(first, last - first + 1);
    }
    images.erase(std::remove_if(images.begin(), images.end(),
                                [](const PeerImage& i) {
                                    return i.fileName.empty() || i.fileName.find('/') != std::string::npos ||
                                           i.fileName.find('\0') != std::string::npos;
                                }),
                 images.end());
    struct Key {
        // Position of the title in each text, or -1 where it does not occur.
        long inName, inDescription;
        size_t length;
        // Points into the image list, which must not be erased from or resized once the keys are
        // built.
        const std::string* url;
        size_t index;
    };
    std::vector<Key> keys;
    keys.reserve(images.size());
    for (size_t k = 0; k < images.size(); ++k) {
        const std::u16string description = NormalisedKey(images[k].description);
        const size_t a = NormalisedKey(images[k].fileName).find(title);
        const size_t b = description.find(title);
        keys.push_back({a == std::u16string::npos ? -1 : long(a), b == std::u16string::npos ? -1 : long(b),
                        description.size(), &images[k].url, k});
    }
    // A title in the name beats none, and an earlier position beats a later one: 0 comes before
    // 14, and 14 before -1. Equal positions return false at once without trying the later
    // criteria, so the stable sort keeps their input order. The description, its length and the
    // address decide only when the earlier criteria do not.
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        if (a.inName >= 0 || b.inName >= 0)
            return a.inName >= 0 && (b.inName < 0 || a.inName < b.inName);
        if (a.inDescription >= 0 || b.inDescription >= 0)
            return a.inDescription >= 0 && (b.inDescription < 0 || a.inDescription < b.inDescription);
        if (a.length != b.length)
            return a.length < b.length;
        return strcasecmp(a.url->c_str(), b.url->c_str()) < 0;
    });
    // Going through the sorted keys keeps the best-placed image of each address. Of the 1,500
    // entries, 300 fall to the .png and "map" tests and 150 to repeated addresses, which leaves
    // 1,050.
    std::unordered_set<std::string> seen;
    std::vector<std::string> kept;
    for (const Key& k : keys) {
        std::string lower = *k.url;
        for (char& c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        // The cast above is needed because tolower is undefined for negative char values; here
        // insert reports whether the address is new.
        if (seen.insert(lower).second)
            kept.push_back(images[k.index].fileName);
    }
    return kept;
}

std::vector<PeerImage> PeerInput()
{
    std::vector<PeerImage> images;
    // The braces fill the fields in declaration order: the entry's title becomes fileName, while
    // title and thumbnail stay empty until PeerFilter derives them.
    for (const qortest::WikiImageEntry& e : Entries())
        images.push_back({e.title, std::string(), e.url, std::string(), e.description});
    return images;
}

// Each side leaves the names from its last iteration here. FilterEngine reads the peer's list, so
// FilterPcre2 has to run first; otherwise the comparison is against an empty list.
std::vector<std::string> g_PeerResult, g_EngineResult;

void FilterPcre2(benchmark::State& state)
{
    const std::vector<PeerImage> input = PeerInput();
    // The title key and the compiled pattern are made once, outside the timed loop.
    const std::u16string title = NormalisedKey(kTitle);
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* re =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kTagPattern), PCRE2_ZERO_TERMINATED, PCRE2_UTF, &error, &offset, nullptr);
    for (auto _ : state) {
        g_PeerResult = PeerFilter(input, re, title);
        benchmark::DoNotOptimize(g_PeerResult.data());
    }
    pcre2_code_free(re);
    state.counters["kept"] = double(g_PeerResult.size());
}

// The answer is parsed once, untimed. Each iteration gives a new manager the parsed list, because
// the filter's result is read back from the manager's own list.
void FilterEngine(benchmark::State& state)
{
    const qorImpl::PWikiState owner = pz::make_shared<qorImpl::CWikiState>();
    qorImpl::WikiImagesManager parsed(owner, 0, pz::StringW(kTitle));
    {
        // The inner block ends the lock's life before the timed loop starts, and also on the early
        // return.
        pz::ThreadSyncLock lock(parsed.GetSync());
        if (!qorImpl::wiki::ParseImageListAnswer(reinterpret_cast<const unsigned char*>(Answer().data()),
                                                 static_cast<unsigned long>(Answer().size()), parsed)) {
            state.SkipWithError("the answer does not parse");
            return;
        }
    }
    for (auto _ : state) {
        qorImpl::WikiImagesManager manager(owner, 0, pz::StringW(kTitle));
        manager.GetImages() = parsed.GetImages();
        if (!manager.FilterImagesList()) {
            state.SkipWithError("no filter");
            break;
        }
        g_EngineResult.clear();
        for (const qorImpl::CWikiImage& image : manager.GetImages())
            g_EngineResult.emplace_back(image.GetImageFileName().GetPtr());
        benchmark::DoNotOptimize(g_EngineResult.data());
    }
    state.counters["kept"] = double(g_EngineResult.size());
    // Vector equality covers both the names and their order.
    state.counters["same as peer"] = g_EngineResult == g_PeerResult ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Declared outside the lambda, which captures it by reference, so it lives until
    // RunWithPlatform returns.
    qortest::FileScratch scratch;
    return qorbench::RunWithPlatform(argc, argv, "pcre2", "engine", [&scratch] {
        pz::Platform::GetPlatformData()->m_pLog->SetLogHookInterface(new qorbench::SilentLog);
        const std::string res = scratch / "res", data = scratch / "data";
        std::filesystem::create_directories(res);
        std::filesystem::create_directories(data);
        pz::Platform::GetPlatformData()->m_pSystem->SetAppPaths(qortest::U16(res).c_str(), false,
                                                                qortest::U16(data).c_str(), true);
        // Registered before the engine's benchmark, which compares itself with the result this one
        // stores.
        benchmark::RegisterBenchmark("FilterImages1500/pcre2", &FilterPcre2)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("FilterImages1500/engine", &FilterEngine)->Unit(benchmark::kMillisecond);
    });
}
