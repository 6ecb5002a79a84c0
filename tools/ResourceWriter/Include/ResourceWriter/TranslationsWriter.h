#pragma once
// Writes the translations resource: a group-mode document of the string ids, one translation
// record per language (code, own name, strings record) and the aliases.
//
//   03 | 0A ids | 12 translation ... | 1A aliases | 04
//   translation: 0A code, 12 name, 1A strings (08 nStrSize, 10 nResSize, 1A block, 22 set)
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace resourcewriter {

struct TTranslation {
    TTranslation() = default;
    TTranslation(std::string c, std::string n, std::vector<std::string> s)
        : code(std::move(c)), name(std::move(n)), strings(std::move(s))
    {
    }

    std::string code;                 // "eng", "deu-AUT"
    std::string name;                 // own name, UTF-8
    std::vector<std::string> strings; // UTF-8, one per id
    // Indexes of the translated strings; all of them when unset.
    bool allTranslated = true;
    std::vector<uint32_t> translated;
    bool withTranslatedSet = true; // false leaves field 4 out
    bool withStrings = true;       // false leaves the strings record (field 3) out
    // Raw deflate when that is shorter than the plain block; false stores it as is.
    bool deflate = true;
    // Test overrides of the sizes written (negative: the true ones).
    int64_t strSizeOverride = -1;
    int64_t resSizeOverride = -1;
};

struct TTranslations {
    std::vector<uint32_t> ids; // ascending
    std::vector<TTranslation> translations;
    std::vector<std::pair<uint32_t, uint32_t>> aliases; // (alias, target); none: no record
};

// The file's bytes.
std::string WriteTranslations(const TTranslations& resource);
// The UTF-16 length of a UTF-8 text, in code units.
uint32_t Utf16Length(const std::string& text);

// The resource from its JSON description:
//   {"ids": [1, 2], "aliases": [[alias, target]],
//    "translations": [{"code": "eng", "name": "English", "strings": ["h", "m"],
//                      "translated": [0, 1], "deflate": true, "translatedSet": true}]}
// "translated" absent means all. False with a reason for malformed input.
bool TranslationsFromJson(const std::string& json, TTranslations& out, std::string& error);

} // namespace resourcewriter
