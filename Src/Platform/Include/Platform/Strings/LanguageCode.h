#pragma once
// The engine's language tag: an ISO 639-2/3 language, an ISO 3166 alpha-3 region, an ISO 15924
// script and a variant, parsed from texts such as 'eng-USA' or 'srp-SRB-Latn-1', normalised and
// scored against other tags to pick the best of several available languages.
//
// Each field holds its code's ASCII bytes in reading order, zero-filled, so the language and
// region read as texts and the script (followed by the variant, whose low byte is 0) does too.
// The 16 bytes are also the record of a language in the map database's language list.
//
//   m_Language  'e' 'n' 'g' 00        0 = none
//   m_Region    'U' 'S' 'A' 00        0 = none before normalisation, "ZZZ" = none after it
//   m_Script    'L' 'a' 't' 'n'       0 = none; negative: the negation of a script to keep
//   m_Variant   0, 256 or 512         text digit 0, 1 or 2
//
// Reserved: language "qaa" matches only itself and "qtz" stands for none; regions "AAA" and
// "XAA" are region groups; "AAB", "AAC", "AAD" become "TWN", "HKG", "CHN".
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

namespace pz {

class TLanguageCode {
public:
    enum ENormalizeVariant : int32 {
        eNormalizeDefault = 0,
        // Legacy codes of map data (the map database's language list).
        eNormalizeMapData = 1,
        // Resources and tag texts (translations, string resources).
        eNormalizeResource = 2,
        // As eNormalizeResource, then script and variant cleared.
        eNormalizeResourceNoScript = 3,
    };

    int32 m_Language = 0;
    int32 m_Region = 0;
    int32 m_Script = 0;
    int32 m_Variant = 0;

    TLanguageCode() = default;
    // Parses and normalises; a text that does not parse logs "Broken iso" and leaves all fields 0.
    TLanguageCode(const char* text, ENormalizeVariant variant);
    // Packs the first three units of language and region and four of script, as they are (no
    // case change; null or empty gives 0), then normalises with the default variant.
    TLanguageCode(const char16_t* language, const char16_t* region, const char16_t* script, int variant);

    // As the text constructor, falling back to two-letter tags ('en-US') when no language results.
    static TLanguageCode FromISO(const char* text);
    // Parses and validates a tag; with out given stores the parts found (absent ones 0). False for
    // null or short texts, characters outside a part's range and variant digits other than 0 to 2.
    static bool FixLanguageCode(const char* text, TLanguageCode* out);

    // Replaces legacy codes and fills in the default region and script; "qaa" and "qtz" are left
    // as they are.
    TLanguageCode& NormalizeLanguage(ENormalizeVariant variant);

    // The macrolanguage of a packed language code, or "qtz" when it has none (or is not known).
    int GetMacroLanguage(int language) const;
    // The same non-zero language, or members of one macrolanguage.
    bool ContainsLanguage(int a, int b) const;
    // Equal non-zero regions, "ZZZ" against any region, or a group ("AAA", "XAA") and a member.
    bool ContainsRegion(int a, int b) const;
    // The same non-zero script, or related Han, Hangul and Japanese scripts.
    bool IsScriptAlias(int a, int b) const;
    bool IsRightToLeft() const;

    // The text form, at most 15 characters and the terminator: 'eng-USA-Latn-0'.
    void ToString(char* out) const;
    StringA ToString() const;

    // Scores, higher is better. `reference` is the language the caller prefers among equal
    // scripts; the one-argument forms use the normalised empty code.
    int MatchCostScript(const TLanguageCode& other, const TLanguageCode& reference) const;
    // 0 for unrelated languages, at most 12.
    int MatchCostLang(const TLanguageCode& other) const;
    // The language score when related, else the script score.
    int MatchCostISO(const TLanguageCode& other) const;
    // What MatchCostISO gives an exact match; nothing scores higher.
    static constexpr int kMaxMatchCost = 12;
    int MatchCostISO(const TLanguageCode& other, const TLanguageCode& reference) const;
    // Script score x 65536 + language score: ranks by script first.
    int MatchScriptISO(const TLanguageCode& other) const;
    int MatchScriptISO(const TLanguageCode& other, const TLanguageCode& reference) const;

private:
    void NormalizeChinese(int32 region, int32 script);
    int LanguageScore(const TLanguageCode& other) const;
};

static_assert(sizeof(TLanguageCode) == 16, "the language list record of the map database");

class LanguageCodeUtil {
public:
    // How well `code` serves the language of `tag` (normalised as a resource tag). A "qaa" code
    // scores 12 when second is set, else 0; first and second together score 12.
    static int CalculateMatchCost(const TLanguageCode& code, bool first, const char* tag, bool second);
};

} // namespace pz
