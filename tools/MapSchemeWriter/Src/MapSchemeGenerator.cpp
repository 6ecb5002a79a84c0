// A deterministic description of the built-in file's shape, for round trips, seeds and benchmarks.
#include <MapSchemeWriter/MapSchemeWriter.h>

#include <cstdio>

namespace mapschemewriter {

namespace {

// Sixty codes, as many as the built-in file has languages; regions make separate records.
const char* const kLanguages[] = {
    "ara",     "bul",     "ces",     "dan",     "deu",     "deu-AUT", "deu-CHE", "ell",     "eng",     "eng-USA",
    "eng-AUS", "eng-GBR", "spa",     "spa-MEX", "est",     "fin",     "fra",     "fra-CAN", "heb",     "hrv",
    "hun",     "ind",     "ita",     "jpn",     "kor",     "lit",     "lav",     "msa",     "nld",     "nor",
    "pol",     "por",     "por-BRA", "ron",     "rus",     "slk",     "slv",     "srp",     "swe",     "tha",
    "tur",     "ukr",     "vie",     "zho",     "zho-TWN", "zho-HKG", "cat",     "eus",     "glg",     "isl",
    "mlt",     "sqi",     "mkd",     "bos",     "kaz",     "aze",     "hye",     "kat",     "hin",     "ben"};

const char* const kTextures[] = {"links_round_caps",  "links_no_caps",       "links_square_caps",
                                 "link_construction", "bridge_construction", "pedestrian"};

std::string Text(const char* pattern, int a, int b)
{
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, pattern, a, b);
    return buffer;
}

// Bytes of a given size that compress like images do not: a simple generator.
std::string BlobBytes(uint32_t seed, size_t size, const char* magic)
{
    std::string out(magic);
    uint32_t x = seed * 2654435761u + 1;
    while (out.size() < size) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out += char(uint8_t(x));
    }
    return out;
}

} // namespace

TMapScheme GenerateBuiltInShape(int languages)
{
    TMapScheme m;
    // 255 vector-graphics blobs and 3 PNG ones, about 287 KB together.
    std::vector<std::string> blobs;
    for (uint32_t k = 0; k < 255; ++k)
        blobs.push_back(BlobBytes(k, 1130 + (k * 37) % 400, "Pomret.cvg"));
    for (uint32_t k = 0; k < 3; ++k)
        blobs.push_back(BlobBytes(1000 + k, 2000, "\x89PNG\r\n\x1a\n"));
    std::vector<uint32_t> refs;
    {
        uint32_t at = 0;
        for (const std::string& blob : blobs) {
            refs.push_back(at);
            std::string length;
            AppendVarint(length, blob.size());
            at += uint32_t(length.size() + blob.size());
        }
    }

    TScheme scheme;
    scheme.id = "default-day";
    const auto label = [&refs](std::optional<uint32_t> id, uint32_t icon) {
        TLabel l;
        l.id = id;
        l.icon = refs[icon % 255];
        l.iconSize = 6.5f;
        l.textColor = 0xFF333333u;
        l.textOuterColor = 0x80FFFFFFu;
        l.textSize = 2.5f;
        return l;
    };
    scheme.defCity = label(std::nullopt, 0);
    for (uint32_t k = 0; k < 8; ++k)
        scheme.cities.push_back(label(k, k));
    scheme.defPoi = label(std::nullopt, 1);
    for (uint32_t k = 0; k < 275; ++k)
        scheme.pois.push_back(label(k, k + 8));
    for (uint32_t k = 0; k < 13; ++k)
        scheme.chains.push_back(TChain{k + 1, refs[(k + 200) % 255]});
    for (uint32_t k = 0; k < 25; ++k)
        scheme.symbols.push_back(TChain{k, refs[(k + 220) % 255]});
    scheme.link = TLink{0.8f, 0.8f, 0.6f, 0.6f};
    m.schemes.push_back(scheme);

    for (uint32_t k = 0; k < 275; ++k) {
        TPoiCategory c;
        c.id = k;
        if (k == 126)
            for (uint32_t s = 0; s < 103; ++s)
                c.subcategories.push_back(s + 1);
        m.poiCategories.push_back(c);
    }
    for (uint32_t k = 0; k < 22; ++k) {
        TGenericCategory g;
        g.icon = refs[(k + 100) % 255];
        for (uint16_t c = 0; c < 12; ++c)
            g.categories.push_back(uint16_t((k * 12 + c) % 275));
        g.id = 1000 + k;
        m.genericCategories.push_back(g);
    }
    for (uint32_t k = 0; k < 6; ++k)
        m.textures.push_back(TTexture{std::string(kTextures[k]), refs[k < 3 ? 255 + k : 250 + k]});

    std::vector<TLanguage> translations;
    const int count = languages < 60 ? languages : 60;
    for (int l = 0; l < count; ++l) {
        TLanguage language;
        language.code = kLanguages[l];
        language.strings.push_back(Text("Scheme %d-%d", l, 0));
        for (int c = 0; c < 275; ++c) {
            language.strings.push_back(Text("Category %d in language %d", c, l));
            language.strings.push_back(c % 3 ? Text("synonym %d/%d", c, l) : std::string());
            if (c == 126)
                for (int s = 0; s < 103; ++s) {
                    language.strings.push_back(Text("Subcategory %d, %d", s, l));
                    language.strings.push_back(Text("sub synonym %d, %d", s, l));
                }
        }
        for (int g = 0; g < 22; ++g) {
            language.strings.push_back(Text("Group %d (%d)", g, l));
            language.strings.push_back(Text("group synonym %d (%d)", g, l));
        }
        translations.push_back(language);
    }
    m.translations = translations;
    m.blobs = blobs;
    return m;
}

} // namespace mapschemewriter
