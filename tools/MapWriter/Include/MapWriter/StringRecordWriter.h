#pragma once
// The map's names: the languages section (1), the abbreviations section (13) and the string
// records of a tile's string data.
//
// Languages section (little-endian):
//   u32 first | u16 L | u16 largest entry count | u16 longest name | u32 packed size | u32 reserved
//   L x (u32 language, u32 region, u32 script, u32 variant)
//   UTF-16: L terminated names, then L terminated second names
// Abbreviations section (base-128 counts, keys and lengths; UTF-8 texts):
//   N | N x (key, first, second) | [M | M x (key, word, second text)]
// String record (bits least significant first): multilingual, [count present, [entries - 2]],
// spoken forms, first language - 1, per further entry language - 1, string index, [has spoken
// form]; then the OTM texts of the string indexes in first-use order, then the spoken forms.
#include <MapWriter/BitWriter.h>
#include <MapWriter/OtmWriter.h>

#include <cstdint>
#include <string>
#include <vector>

namespace mapwriter {

// A code word of up to four letters, first letter lowest.
uint32_t PackLetters(const char* letters);

struct TMapLanguageDesc {
    std::string language, region, script; // three, three and four letters
    uint32_t variant = 0;
    // Sets bit 0 of the language word's fourth byte (a flag that readers drop).
    bool flagged = false;
    std::u16string name, secondName;
};

struct TLanguagesSectionDesc {
    uint32_t first = 0;
    uint16_t largestEntryCount = 2;
    uint16_t maxStringLength = 32;
    uint32_t packedSize = 64; // its low 16 bits, doubled, are the largest record's size - 2
    uint32_t reserved = 0;
    std::vector<TMapLanguageDesc> languages;
    // Written in place of the names when set (a section short of names).
    bool rawNames = false;
    std::vector<uint8_t> nameBytes;
};
std::vector<uint8_t> EncodeLanguagesSection(const TLanguagesSectionDesc& desc);

struct TAbbrevPairDesc {
    uint32_t key = 0;
    std::string first, second;
};
struct TConjunctionDesc {
    uint32_t key = 0;
    std::string word, second;
};
// The conjunction list is written (its count too) only with withConjunctions.
std::vector<uint8_t> EncodeAbbreviations(const std::vector<TAbbrevPairDesc>& pairs, bool withConjunctions,
                                         const std::vector<TConjunctionDesc>& conjunctions);

// One entry of a string record: its 1-based language and its string index (entry 0 has index 0,
// which is not written), with the entry's spoken form when it has one.
struct TStringEntryDesc {
    uint32_t language = 1;
    uint32_t stringIndex = 0;
    bool hasSpoken = false;
    std::u16string spoken;
};
struct TStringRecordDesc {
    // Several entries; with count, the entry count is written (else there must be two).
    bool multilingual = false;
    bool withCount = false;
    bool spokenForms = false;
    uint32_t countBits = 0;    // the map's entry-count width
    uint32_t languageBits = 1; // the map's language-index width
    std::vector<TStringEntryDesc> entries;
    std::vector<std::u16string> texts; // by string index
};
// Appends the record; false when a text cannot be coded or an index has no text.
bool EncodeStringRecord(CBitWriter& out, const TOtmDictionaryDesc& dictionary, const TStringRecordDesc& record);
// The record alone, padded to whole bytes (empty when it cannot be coded).
std::vector<uint8_t> StringRecordBytes(const TOtmDictionaryDesc& dictionary, const TStringRecordDesc& record);

} // namespace mapwriter
