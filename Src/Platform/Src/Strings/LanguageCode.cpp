/*
 * Parses tags of the form language-region-script-variant, normalises them and scores how well two
 * of them fit together. A tag is split by the position of its dashes, and each part is folded to
 * its usual case and packed into an integer. Normalisation then replaces legacy codes and fills in
 * region and script from constant tables, and the scoring methods compare the packed fields
 * directly. They work best on normalised codes, since a region left at 0 is not treated like ZZZ
 * everywhere. A higher score means a better fit, although several method names speak of cost.
 */
#include <Platform/IO/Log.h>
#include <Platform/Strings/DString.h>
#include <Platform/Strings/IsoCodes.h>
#include <Platform/Strings/LanguageCode.h>
#include <Platform/Types.h>
#include <Platform/Utils/System.h>
#include <array>
#include <cstddef>
#include <cstring>

namespace pz {
namespace languagecode {

// Packs up to four characters, the first into the low byte: "eng" becomes 0x676E65. ASCII letters
// leave the top bit clear, so such a code is positive, and the sign stays free to mark a script
// during normalisation.
constexpr int32 Code(const char* s)
{
    uint32 code = 0;
    // Stopping at the terminator leaves the higher bytes zero and keeps the loop from reading past
    // a short text.
    for (unsigned i = 0; i < 4 && s[i]; ++i)
        code |= static_cast<uint32>(static_cast<unsigned char>(s[i])) << (8 * i);
    return static_cast<int32>(code);
}

// The normalisation leaves qaa and qtz alone, and qtz also serves as the answer "no
// macrolanguage". Among the regions, ZZZ stands for "none given".
constexpr int32 kQaa = Code("qaa");
constexpr int32 kQtz = Code("qtz");
constexpr int32 kEng = Code("eng");
constexpr int32 kZho = Code("zho");
constexpr int32 kCmn = Code("cmn");
constexpr int32 kYue = Code("yue");
constexpr int32 kFas = Code("fas");
constexpr int32 kAra = Code("ara");
constexpr int32 kZZZ = Code("ZZZ");
constexpr int32 kUSA = Code("USA");
constexpr int32 kCHN = Code("CHN");
constexpr int32 kHKG = Code("HKG");
constexpr int32 kTWN = Code("TWN");
// AAA and XAA stand for groups of countries; ContainsRegion resolves them through the lists
// further down.
constexpr int32 kAAA = Code("AAA");
constexpr int32 kXAA = Code("XAA");
constexpr int32 kLatn = Code("Latn");
constexpr int32 kHans = Code("Hans");
constexpr int32 kHant = Code("Hant");
constexpr int32 kArab = Code("Arab");
// The variant digit of a tag times 256, so '1' is stored as 256 and '2' as 512.
constexpr int32 kVariant1 = 256;
constexpr int32 kVariant2 = 512;

// A legacy or short code: the replacing language (0 keeps it) and what the row sets (0 = not set).
struct PCodeRow {
    int32 from;
    int32 language;
    int32 region;
    int32 script;
    int32 variant;
};

// Lets the tables be written as text while they hold packed integers. As everything is constexpr,
// they need no start-up work.
constexpr PCodeRow Row(const char* from, const char* lang, const char* region, const char* script, int32 variant)
{
    return PCodeRow{Code(from), Code(lang), Code(region), Code(script), variant};
}

// Codes of older map data: bibliographic and private codes, and the transliterated variants
// (variant 1 and 2) of map names.
constexpr PCodeRow kLegacyRows[] = {
    Row("alb", "sqi", "", "Latn", 0),
    Row("cze", "ces", "", "Latn", 0),
    Row("wel", "cym", "", "Latn", 0),
    Row("slo", "slk", "", "Latn", 0),
    Row("baq", "eus", "", "Latn", 0),
    Row("scr", "hrv", "", "Latn", 0),
    Row("may", "zsm", "", "Latn", 0),
    Row("mac", "mkd", "", "Cyrl", 0),
    Row("scc", "srp", "", "Cyrl", 0),
    Row("kjp", "jpn", "", "Kana", 0),
    Row("pus", "", "", "Arab", 0),
    Row("kat", "", "", "Geor", 0),
    Row("osm", "qtz", "", "Zyyy", 0),
    Row("cmd", "cmn", "CHN", "Hans", 0),
    Row("mne", "srp", "MNE", "Cyrl", 0),
    Row("nze", "eng", "NZL", "Latn", 0),
    Row("eng", "eng", "GBR", "Latn", 0),
    Row("enu", "eng", "USA", "Latn", 0),
    Row("mol", "ron", "MDA", "Latn", 0),
    Row("nan", "yue", "HKG", "Hant", 0),
    Row("mat", "mkd", "", "Latn", kVariant1),
    Row("sct", "srp", "", "Latn", kVariant1),
    Row("bet", "bel", "", "Latn", kVariant1),
    Row("tkt", "tur", "", "Latn", kVariant1),
    Row("ukt", "ukr", "", "Latn", kVariant1),
    Row("grt", "ell", "", "Latn", kVariant1),
    Row("rst", "rus", "", "Latn", kVariant1),
    Row("but", "bul", "", "Latn", kVariant1),
    Row("lax", "lav", "", "Latn", kVariant2),
    Row("max", "mkd", "", "Latn", kVariant2),
    Row("scx", "srp", "", "Latn", kVariant2),
    Row("bex", "bel", "", "Latn", kVariant2),
    Row("thx", "tha", "", "Latn", kVariant2),
    Row("lix", "lit", "", "Latn", kVariant2),
    Row("six", "slv", "", "Latn", kVariant2),
    Row("ukx", "ukr", "", "Latn", kVariant2),
    Row("slx", "slk", "", "Latn", kVariant2),
    Row("rmx", "ron", "", "Latn", kVariant2),
    Row("mnx", "srp", "MNE", "Latn", kVariant2),
    Row("box", "bos", "", "Latn", kVariant2),
    Row("kox", "kor", "", "Latn", kVariant2),
    Row("mox", "ron", "MDA", "Latn", kVariant2),
    Row("pox", "pol", "", "Latn", kVariant2),
    Row("grx", "ell", "", "Latn", kVariant2),
    Row("srx", "hrv", "", "Latn", kVariant2),
    Row("esx", "est", "", "Latn", kVariant2),
    Row("bux", "bul", "", "Latn", kVariant2),
    Row("hux", "hun", "", "Latn", kVariant2),
    Row("rux", "rus", "", "Latn", kVariant2),
    Row("tux", "tur", "", "Latn", kVariant2),
    Row("czx", "ces", "", "Latn", kVariant2),
    Row("cyt", "qtz", "", "Latn", kVariant2),
    Row("pyn", "zho", "ZZZ", "Latn", kVariant2),
};

// Codes met in resource tags. A row region is used only when the tag gives none, so "msa" gets
// MYS and "ind" IDN only then.
constexpr PCodeRow kShortRows[] = {
    Row("msa", "zsm", "MYS", "Latn", 0), Row("cmd", "cmn", "CHN", "Hans", 0),
    Row("ind", "", "IDN", "Latn", 0),    Row("yue", "cmn", "TWN", "Hant", 0),
    Row("cze", "ces", "", "Latn", 0),    Row("eng", "eng", "GBR", "Latn", 0),
    Row("nan", "yue", "HKG", "Hant", 0),
};

// The first match wins, and a normalisation makes only one such lookup. With the resource rows
// "nan" becomes "yue", and the row for "yue" itself is not applied afterwards.
template <std::size_t N> const PCodeRow* FindRow(const PCodeRow (&rows)[N], int32 language)
{
    for (const PCodeRow& row : rows)
        if (row.from == language)
            return &row;
    return nullptr;
}

struct PScriptRow {
    int32 language;
    int32 script;
};

// Languages that get a script other than Latin by default. One that is not listed still passes the
// macrolanguage tests in NormalizeLanguage before Latin is assumed, so "arz" gets Arab without a
// row here.
constexpr PScriptRow kDefaultScripts[] = {
    {Code("tha"), Code("Thai")}, {Code("ara"), kArab},        {Code("urd"), kArab},        {Code("fas"), kArab},
    {Code("mya"), Code("Mymr")}, {Code("heb"), Code("Hebr")}, {Code("mkd"), Code("Cyrl")}, {Code("tuk"), Code("Cyrl")},
    {Code("bel"), Code("Cyrl")}, {Code("bul"), Code("Cyrl")}, {Code("srp"), Code("Cyrl")}, {Code("ukr"), Code("Cyrl")},
    {Code("rus"), Code("Cyrl")}, {Code("kaz"), Code("Cyrl")}, {Code("bod"), Code("Tibt")}, {Code("hye"), Code("Armn")},
    {Code("guj"), Code("Gujr")}, {Code("khk"), Code("Mong")}, {Code("mal"), Code("Mlym")}, {Code("tel"), Code("Telu")},
    {Code("tgl"), Code("Tglg")}, {Code("ell"), Code("Grek")}, {Code("tam"), Code("Taml")}, {Code("khm"), Code("Khmr")},
    {Code("kan"), Code("Knda")}, {Code("pan"), Code("Guru")}, {Code("ben"), Code("Beng")}, {Code("hin"), Code("Deva")},
    {Code("mar"), Code("Deva")}, {Code("sin"), Code("Sinh")}, {Code("jpn"), Code("Jpan")}, {Code("lao"), Code("Laoo")},
    {Code("tir"), Code("Ethi")}, {Code("kor"), Code("Hang")}, {Code("kat"), Code("Geor")},
};

struct PMacroGroup {
    const char* macro;
    const char* members; // three letters each, blank separated
};

// Readers step through the members by fours, so there must be exactly one blank between two of
// them, also where two literals are joined, and none at the end. Each list contains the
// macrolanguage itself, so looking up "zho" gives "zho". A member belongs in one group only,
// because the search yields a single answer.
constexpr PMacroGroup kMacroGroups[] = {
    {"ara", "aao abh abv acm acq acw acx acy adf aeb aec afb ajp apc apd ara arb arq ars ary arz auz avl ayh ayl "
            "ayn ayp bbz pga shu ssh"},
    {"zho", "zho cdo cjy cmn cpx czh czo gan hak hsn lzh mnp nan wuu yue"},
    {"est", "est ekk vro"},
    {"lav", "lav ltg lvs"},
    {"msa", "msa msi btj bjn bve bvu coa dup hji ind jak jax kvb kvr kxd lce lcf liw max meo mfa mfb min mly mqg "
            "mui orn ors pel pse tmw urk vkk vkt xmm zlm zmi zsm"},
    {"fas", "fas pes prs"},
    {"hbs", "hbs bos hrv srp"},
    {"sqi", "sqi aae aat aln"},
    {"nor", "nor nno nob"},
};

// The standard does not make std::strlen constexpr, and the size of the member array must be known
// at compile time.
constexpr std::size_t TextLength(const char* s)
{
    std::size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

constexpr std::size_t CountMembers()
{
    std::size_t n = 0;
    // Each member takes four characters except the last, which has no blank after it, hence the +
    // 1: "est ekk vro" has 11 characters, and 12 / 4 gives 3.
    for (const PMacroGroup& g : kMacroGroups)
        n += (TextLength(g.members) + 1) / 4;
    return n;
}

struct PMemberRow {
    int32 member;
    int32 macro;
};

// Member -> macrolanguage, sorted by the packed member at compile time for a binary search.
constexpr std::array<PMemberRow, CountMembers()> SortedMembers()
{
    std::array<PMemberRow, CountMembers()> rows{};
    std::size_t n = 0;
    for (const PMacroGroup& g : kMacroGroups) {
        const int32 macro = Code(g.macro);
        // At the last member p[3] is the terminator. A step of 3 lands on it and ends the loop,
        // where a step of 4 would jump past the end of the text.
        for (const char* p = g.members; *p; p += (p[3] ? 4 : 3)) {
            const char three[4] = {p[0], p[1], p[2], 0};
            PMemberRow row{Code(three), macro};
            // Inserts the row into the part that is already sorted. The order is that of signed
            // integers, the same comparison that GetMacroLanguage uses in its search.
            std::size_t j = n++;
            for (; j > 0 && rows[j - 1].member > row.member; --j)
                rows[j] = rows[j - 1];
            rows[j] = row;
        }
    }
    return rows;
}

constexpr auto kMembers = SortedMembers();

// One bit per hash of a member: a clear bit says at once that a language belongs to no
// macrolanguage, which most do not; a set one leaves the search to say.
constexpr uint32 MemberHash(int32 language) { return (uint32(language) * 2654435761u) >> 22; }

// The shift in MemberHash leaves ten bits, a value from 0 to 1023: the upper four choose one of 16
// words and the lower six a bit in it. A hash of 200 sets bit 8 of word 3. The shift, the number
// of words and the test in GetMacroLanguage must change together.
constexpr std::array<uint64, 16> MemberFilter()
{
    std::array<uint64, 16> bits{};
    for (const PMemberRow& row : kMembers)
        bits[MemberHash(row.member) >> 6] |= uint64(1) << (MemberHash(row.member) & 63);
    return bits;
}

constexpr auto kMemberFilter = MemberFilter();

// Turns a bare name into its packed text, so the lists below need no quotes. It is undefined again
// after the last of them.
#define PZ_LC(a) Code(#a)
// Searched when one side of ContainsRegion is AAA. The order carries no meaning, since InGroup
// simply walks the list.
constexpr int32 kAsiaPacific[] = {
    PZ_LC(AUS), PZ_LC(BRN), PZ_LC(MMR), PZ_LC(KHM), PZ_LC(CHN), PZ_LC(TLS), PZ_LC(HKG), PZ_LC(IDN),
    PZ_LC(JPN), PZ_LC(LAO), PZ_LC(MAC), PZ_LC(MYS), PZ_LC(MNG), PZ_LC(NZL), PZ_LC(PRK), PZ_LC(PNG),
    PZ_LC(PHL), PZ_LC(SGP), PZ_LC(KOR), PZ_LC(TWN), PZ_LC(THA), PZ_LC(VNM),
};
// Searched in the same way when one side is XAA.
constexpr int32 kAmericas[] = {
    PZ_LC(USA), PZ_LC(ARG), PZ_LC(BOL), PZ_LC(CHL), PZ_LC(COL), PZ_LC(CRI), PZ_LC(CUB),
    PZ_LC(ECU), PZ_LC(SLV), PZ_LC(GTM), PZ_LC(HND), PZ_LC(MEX), PZ_LC(NIC), PZ_LC(PAN),
    PZ_LC(PRY), PZ_LC(PER), PZ_LC(PRI), PZ_LC(DOM), PZ_LC(URY), PZ_LC(VEN),
};

template <std::size_t N> bool InGroup(const int32 (&group)[N], int32 region)
{
    for (int32 member : group)
        if (member == region)
            return true;
    return false;
}

// An unordered pair: IsScriptAlias tries it both ways round, so each pair is listed once. The
// relation does not carry over: Hang and Jpan are both aliases of Hans but not of each other.
struct PAlias {
    int32 a;
    int32 b;
};

// Symmetric; Kana and Hira are deliberately not aliases of each other.
constexpr PAlias kScriptAliases[] = {
    {PZ_LC(Hani), PZ_LC(Hans)}, {PZ_LC(Hani), PZ_LC(Hant)}, {PZ_LC(Hans), PZ_LC(Hant)}, {PZ_LC(Hang), PZ_LC(Hani)},
    {PZ_LC(Hang), PZ_LC(Hans)}, {PZ_LC(Hang), PZ_LC(Hant)}, {PZ_LC(Kore), PZ_LC(Hang)}, {PZ_LC(Kore), PZ_LC(Hani)},
    {PZ_LC(Kore), PZ_LC(Hans)}, {PZ_LC(Kore), PZ_LC(Hant)}, {PZ_LC(Jpan), PZ_LC(Hrkt)}, {PZ_LC(Jpan), PZ_LC(Hira)},
    {PZ_LC(Jpan), PZ_LC(Kana)}, {PZ_LC(Jpan), PZ_LC(Hani)}, {PZ_LC(Jpan), PZ_LC(Hans)}, {PZ_LC(Jpan), PZ_LC(Hant)},
    {PZ_LC(Hrkt), PZ_LC(Hira)}, {PZ_LC(Hrkt), PZ_LC(Kana)},
};
#undef PZ_LC

constexpr int32 kRightToLeft[] = {kArab, Code("Syrc"), Code("Thaa"), Code("Nkoo"), Code("Hebr")};

// A region that was not set is 0 and a normalised one without a country is ZZZ; both count as not
// given.
bool RegionIsNone(int32 region) { return region == 0 || region == kZZZ; }

// Where each part of a tag starts, and its length; length 0 = absent.
struct PParts {
    // These point into the text that was split, so they are valid only as long as that text is.
    const char* start[4] = {};
    unsigned length[4] = {};
};

// The values index the arrays of PParts. The loop in FixLanguageCode also relies on language,
// region and script being 0, 1 and 2.
enum { ePartLanguage = 0, ePartRegion = 1, ePartScript = 2, ePartVariant = 3 };

// The parts by where each '-' stands: language 3, region 3, script 4 and variant 1 characters,
// each optional. A '-' anywhere else ends the parsing quietly, which is why 'en-US' gives nothing.
void SplitTag(const char* text, PParts& parts)
{
    // Looks for the terminator before reading p[i], so a text shorter than i gives '\0' instead of
    // a read past its end.
    auto at = [](const char* p, unsigned i) {
        for (unsigned k = 0; k < i; ++k)
            if (!p[k])
                return '\0';
        return p[i];
    };
    auto take = [&parts](int part, const char* p, unsigned n) {
        parts.start[part] = p;
        parts.length[part] = n;
    };
    const char* p = text;
    // Without a dash only the length tells the parts apart: "eng" is a language and "Latn" a
    // script, and another length leaves every part absent.
    if (!std::strchr(p, '-')) {
        const std::size_t n = std::strlen(p);
        if (n == 3)
            take(ePartLanguage, p, 3);
        else if (n == 4)
            take(ePartScript, p, 4);
        return;
    }
    // For "zho-TWN-Hant-0" this takes "zho" and moves on to "TWN-Hant-0"; the region step then
    // leaves "Hant-0", which the script step at the end splits into "Hant" and "0".
    if (at(p, 3) == '-') {
        take(ePartLanguage, p, 3);
        p += 4;
        // The last part again goes by its length, so a region or script may be left out:
        // "srp-Latn" has a script directly after the language, and "srp-1" a variant.
        if (!std::strchr(p, '-')) {
            const std::size_t n = std::strlen(p);
            if (n == 3)
                take(ePartRegion, p, 3);
            else if (n == 4)
                take(ePartScript, p, 4);
            else if (n == 1)
                take(ePartVariant, p, 1);
            return;
        }
        if (at(p, 3) == '-') {
            take(ePartRegion, p, 3);
            p += 4;
            if (!std::strchr(p, '-')) {
                const std::size_t n = std::strlen(p);
                if (n == 4)
                    take(ePartScript, p, 4);
                else if (n == 1)
                    take(ePartVariant, p, 1);
                return;
            }
        }
    }
    // Reached while a dash is still ahead, after the optional language and region: "zho-Hant-1"
    // arrives here as "Hant-1". The variant must be a single character that ends the text or is
    // followed by another dash; text after that dash is ignored.
    if (at(p, 4) == '-') {
        take(ePartScript, p, 4);
        p += 5;
        if (p[0] && (!p[1] || p[1] == '-'))
            take(ePartVariant, p, 1);
    } else if (p[0] && at(p, 1) == '-') {
        take(ePartVariant, p, 1);
    }
}

// The first `count` units of a wide text, each as one byte.
int32 PackUnits(const char16_t* text, unsigned count)
{
    // A null text gives 0. Each 16-bit unit keeps only its low byte, and neither case nor range is
    // checked, so the codes must come in their usual case. `count` must not exceed 4, or the shift
    // would leave the 32 bits.
    uint32 code = 0;
    for (unsigned i = 0; text && i < count && text[i]; ++i)
        code |= static_cast<uint32>(static_cast<uint8>(text[i])) << (8 * i);
    return static_cast<int32>(code);
}

// Only ASCII letters are changed and the locale has no influence, unlike with std::tolower and
// std::toupper.
char FoldLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char FoldUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Folds and checks one part into its packed code; false on a character outside the part's range.
bool PackPart(const char* p, unsigned n, int part, int32& code)
{
    // The value is collected in a local, so `code` keeps its old content when a character is
    // refused.
    uint32 packed = 0;
    for (unsigned i = 0; i < n; ++i) {
        char c = p[i];
        // Languages become lower case, regions upper case, and scripts get a capital first letter:
        // "ENG-usa-LATN" gives eng, USA and Latn. Later comparisons can therefore be plain integer
        // compares.
        bool upper = part == ePartRegion || (part == ePartScript && i == 0);
        c = upper ? FoldUpper(c) : FoldLower(c);
        bool ok = upper ? (c >= 'A' && c <= 'Z') : (c >= 'a' && c <= 'z');
        // A variant is a digit, which the letter test above refuses, so the result of that test is
        // replaced here.
        if (part == ePartVariant)
            ok = p[i] >= '0' && p[i] <= '9';
        if (!ok)
            return false;
        packed |= static_cast<uint32>(static_cast<unsigned char>(c)) << (8 * i);
    }
    code = static_cast<int32>(packed);
    return true;
}

} // namespace languagecode

// ---- Parsing ----------------------------------------------------------------------------------

bool TLanguageCode::FixLanguageCode(const char* text, TLanguageCode* out)
{
    // Two-letter codes are turned away here as well as null; FromISO takes care of them by
    // converting them first.
    if (!text || std::strlen(text) <= 2)
        return false;
    languagecode::PParts parts;
    languagecode::SplitTag(text, parts);
    int32 codes[3] = {};
    // An absent part keeps the code 0 and is no error; only a character outside the range of its
    // part is.
    for (int part = languagecode::ePartLanguage; part <= languagecode::ePartScript; ++part)
        if (parts.length[part] && !languagecode::PackPart(parts.start[part], parts.length[part], part, codes[part]))
            return false;
    int32 digit = 0;
    if (parts.length[languagecode::ePartVariant] &&
        !languagecode::PackPart(parts.start[languagecode::ePartVariant], 1, languagecode::ePartVariant, digit))
        return false;
    // `out` may be null if only the check is wanted. It is filled before the range of the variant
    // is tested, so "eng-USA-Latn-3" returns false with language, region and script already
    // written.
    if (out) {
        out->m_Language = codes[languagecode::ePartLanguage];
        out->m_Region = codes[languagecode::ePartRegion];
        out->m_Script = codes[languagecode::ePartScript];
        out->m_Variant = 0;
    }
    if (!parts.length[languagecode::ePartVariant])
        return true;
    const char v = static_cast<char>(digit);
    if (v > '2')
        return false;
    // PackPart admits only digits and the test above stops at '2', so the result is 0, 256 or 512.
    if (out)
        out->m_Variant = (v - '0') * 256;
    return true;
}

// Parses into a temporary, because FixLanguageCode can fail after it has written to its target. On
// failure the text is logged and the object keeps its default state, without being normalised.
TLanguageCode::TLanguageCode(const char* text, ENormalizeVariant variant)
{
    TLanguageCode parsed;
    if (!FixLanguageCode(text, &parsed)) {
        LogHelper(Log::eError, __FILE__, __LINE__, "E")
            .LogA_("<%s><%s> Broken iso: %s", "Platform", PZ_FUNC_NAME, text ? text : "nullptr");
        return;
    }
    *this = parsed;
    NormalizeLanguage(variant);
}

// Takes the three codes as they are, without the folding and checking that a tag goes through, and
// applies the default normalisation.
TLanguageCode::TLanguageCode(const char16_t* language, const char16_t* region, const char16_t* script, int variant)
    : m_Language(languagecode::PackUnits(language, 3)), m_Region(languagecode::PackUnits(region, 3)),
      m_Script(languagecode::PackUnits(script, 4)), m_Variant(variant)
{
    NormalizeLanguage(eNormalizeDefault);
}

// Tries the three-letter form first. "en-US" splits into nothing and leaves the language 0, so it
// is converted to "eng-USA" and parsed again. "en" is too short for the first parse, which logs it
// before the conversion supplies "eng".
TLanguageCode TLanguageCode::FromISO(const char* text)
{
    TLanguageCode code(text, eNormalizeDefault);
    // A null text leaves here, before a StringA would be built from it.
    if (code.m_Language != 0 || !text)
        return code;
    // The lenient conversion makes an unknown country cost only the region: "de-XX" still gives
    // "deu".
    StringA converted = IsoLangCountry::ConvertLangCountryIso2_to_Iso3(StringA(text), true);
    // An empty conversion would only log the failed text a second time.
    if (converted.IsEmpty())
        return TLanguageCode();
    return TLanguageCode(converted.GetString(), eNormalizeDefault);
}

// ---- Normalisation ----------------------------------------------------------------------------

TLanguageCode& TLanguageCode::NormalizeLanguage(ENormalizeVariant variant)
{
    if (m_Language == languagecode::kQaa || m_Language == languagecode::kQtz)
        return *this;

    // Remembers whether a region was given, which m_Region no longer tells once ZZZ has been
    // filled in. A ZZZ written in the tag counts as given, so "eng-ZZZ" does not receive a default
    // country.
    int32 explicitRegion = 0;
    if (m_Region <= 0) {
        m_Region = languagecode::kZZZ;
    } else {
        explicitRegion = m_Region;
        // Three region codes stand for others. Only the local variable changes here; m_Region
        // takes the value over further down.
        if (explicitRegion == languagecode::Code("AAB"))
            explicitRegion = languagecode::kTWN;
        else if (explicitRegion == languagecode::Code("AAC"))
            explicitRegion = languagecode::kHKG;
        else if (explicitRegion == languagecode::Code("AAD"))
            explicitRegion = languagecode::kCHN;
    }
    if (m_Variant <= 0)
        m_Variant = 0;

    // The table depends on where the code comes from: "yue" stays as it is for map data but
    // becomes "cmn" with TWN for resources. The default variant uses neither table.
    const languagecode::PCodeRow* row = nullptr;
    if (variant == eNormalizeMapData)
        row = languagecode::FindRow(languagecode::kLegacyRows, m_Language);
    else if (variant == eNormalizeResource || variant == eNormalizeResourceNoScript)
        row = languagecode::FindRow(languagecode::kShortRows, m_Language);
    int32 rowRegion = 0, rowScript = 0, rowVariant = 0;
    if (row) {
        // The language is replaced before the test for zho below, so a row can lead into the
        // Chinese branch: "pyn" becomes zho with ZZZ, Latn and variant 2, and ends as cmn.
        if (row->language)
            m_Language = row->language;
        rowRegion = row->region;
        rowScript = row->script;
        rowVariant = row->variant;
    } else if (m_Language == languagecode::kEng) {
        // Both tables have a row for "eng" that supplies GBR, so only the default variant should
        // get this far, and there English without a region becomes USA.
        if (variant == eNormalizeDefault)
            rowRegion = languagecode::kUSA;
        else
            PZ_ASSERT(false);
    }

    if (m_Language == languagecode::kZho) {
        // Script and variant of the row override those of the code. They are set before the call
        // because NormalizeChinese reads m_Variant to choose between Latin and Chinese script.
        if (rowScript)
            m_Script = rowScript;
        if (rowVariant)
            m_Variant = rowVariant;
        NormalizeChinese(explicitRegion ? explicitRegion : rowRegion, m_Script);
    } else {
        // This script applies unless m_Script is negative. The sign marks a script to be kept,
        // while a positive or zero one gives way to the row or the default of the language.
        int32 script = rowScript;
        if (!script) {
            // When no region was given, m_Region is already ZZZ at this point, so the choice of a
            // Chinese script never sees 0; ZZZ leads to Hans.
            const int32 region = explicitRegion ? explicitRegion : (rowRegion ? rowRegion : m_Region);
            for (const languagecode::PScriptRow& s : languagecode::kDefaultScripts)
                if (s.language == m_Language)
                    script = s.script;
            // After the listed languages: Persian and Arabic varieties, Chinese ones by region.
            if (!script && ContainsLanguage(m_Language, languagecode::kFas))
                script = languagecode::kArab;
            if (!script && GetMacroLanguage(m_Language) == languagecode::kZho)
                script = (region == languagecode::kHKG || region == languagecode::kTWN) ? languagecode::kHant
                                                                                        : languagecode::kHans;
            if (!script && ContainsLanguage(m_Language, languagecode::kAra))
                script = languagecode::kArab;
            if (!script)
                script = languagecode::kLatn;
        }
        // Negated in unsigned arithmetic: a stored word of 0x80000000 must not overflow.
        m_Script = m_Script < 0 ? int32(0u - uint32(m_Script)) : script;
        // A given region wins over the one from the row, and ZZZ is the last resort. For map data
        // "enu" gets USA, but "enu-CAN" keeps CAN.
        m_Region = explicitRegion ? explicitRegion : (rowRegion ? rowRegion : languagecode::kZZZ);
        if (rowVariant)
            m_Variant = rowVariant;
    }

    // Done last, because both branches above set a script. ToString then writes language and
    // region only.
    if (variant == eNormalizeResourceNoScript) {
        m_Script = 0;
        m_Variant = 0;
    }
    return *this;
}

// "zho" names no spoken language: it becomes Mandarin, or Cantonese for Hong Kong, with the
// script its region or its variant implies. `region` is the one given (0 for none).
void TLanguageCode::NormalizeChinese(int32 region, int32 script)
{
    m_Language = languagecode::kCmn;
    // A script of either sign counts as given here, unlike in the branch for other languages,
    // where only a negative one is kept.
    const int32 given = script < 0 ? int32(0u - uint32(script)) : script;
    if (!given) {
        // Without a script the region decides: none gives cmn, CHN and Hans; HKG gives yue and
        // Hant; TWN gives cmn and Hant; SGP gives cmn and Hans. A variant other than 0 means
        // transliterated text and selects Latin instead.
        if (languagecode::RegionIsNone(region)) {
            m_Region = languagecode::kCHN;
            m_Script = m_Variant ? languagecode::kLatn : languagecode::kHans;
        } else if (region == languagecode::kHKG) {
            m_Language = languagecode::kYue;
            m_Region = languagecode::kHKG;
            m_Script = m_Variant ? languagecode::kLatn : languagecode::kHant;
        } else {
            m_Region = region;
            m_Script = m_Variant ? languagecode::kLatn
                                 : (region == languagecode::kTWN ? languagecode::kHant : languagecode::kHans);
        }
        return;
    }
    // Only 0 is replaced. ZZZ passes through, which is why "pyn" ends with region ZZZ and not CHN.
    if (!region)
        region = languagecode::kCHN;
    if (region == languagecode::kHKG)
        m_Language = languagecode::kYue;
    if (given == languagecode::kHant) {
        m_Region = languagecode::kTWN;
        m_Script = languagecode::kHant;
    } else if (given == languagecode::kLatn) {
        m_Region = region;
        m_Script = languagecode::kLatn;
        // With a given Latin script the variant becomes 2, whatever value it had before.
        m_Variant = languagecode::kVariant2;
    } else {
        m_Region = region;
        m_Script = given;
    }
}

// ---- Relations --------------------------------------------------------------------------------

int TLanguageCode::GetMacroLanguage(int language) const
{
    // A clear bit proves that the language is in no group. A set one may come from another member
    // with the same hash, so the search still decides.
    const uint32 hash = languagecode::MemberHash(language);
    if (!(languagecode::kMemberFilter[hash >> 6] & (uint64(1) << (hash & 63))))
        return languagecode::kQtz;
    std::size_t lo = 0, hi = languagecode::kMembers.size();
    while (lo < hi) {
        std::size_t mid = (lo + hi) / 2;
        if (languagecode::kMembers[mid].member < language)
            lo = mid + 1;
        else
            hi = mid;
    }
    // Callers must test for qtz before they compare two results, as ContainsLanguage does;
    // otherwise two languages without a macrolanguage would seem to share one.
    return (lo < languagecode::kMembers.size() && languagecode::kMembers[lo].member == language)
               ? languagecode::kMembers[lo].macro
               : languagecode::kQtz;
}

// Works in both directions despite its name: cmn and yue match because both belong to zho. The
// code 0 matches nothing, not even another 0.
bool TLanguageCode::ContainsLanguage(int a, int b) const
{
    if (a == b && a != 0)
        return true;
    const int macro = GetMacroLanguage(a);
    return macro != languagecode::kQtz && macro == GetMacroLanguage(b);
}

bool TLanguageCode::ContainsRegion(int a, int b) const
{
    // ZZZ fits each region that is set, and 0 fits none. This has to come before the group tests,
    // because neither list contains its own group code and AAA against AAA would fail there.
    if (a != 0 && b != 0 && (a == b || a == languagecode::kZZZ || b == languagecode::kZZZ))
        return true;
    if (a == languagecode::kAAA || b == languagecode::kAAA)
        return languagecode::InGroup(languagecode::kAsiaPacific, a == languagecode::kAAA ? b : a);
    // The lookup uses the side that is not the group code, so (MEX, XAA) and (XAA, MEX) both
    // search for MEX.
    if (a == languagecode::kXAA || b == languagecode::kXAA)
        return languagecode::InGroup(languagecode::kAmericas, a == languagecode::kXAA ? b : a);
    return false;
}

bool TLanguageCode::IsScriptAlias(int a, int b) const
{
    // Equal scripts count as aliases, except that two absent ones do not.
    if (a == b)
        return a != 0;
    for (const languagecode::PAlias& alias : languagecode::kScriptAliases)
        if ((a == alias.a && b == alias.b) || (a == alias.b && b == alias.a))
            return true;
    return false;
}

bool TLanguageCode::IsRightToLeft() const
{
    // Expects a normalised script. After the normalisation without script m_Script is 0, and the
    // answer is false.
    for (int32 script : languagecode::kRightToLeft)
        if (m_Script == script)
            return true;
    return false;
}

// ---- Text form --------------------------------------------------------------------------------

void TLanguageCode::ToString(char* out) const
{
    // Writes at `out` and moves it on, so the calls below line up one after another. The longest
    // text is like "cmn-TWN-Hant-0", 14 characters and the terminator, so the buffer needs at
    // least 15 bytes.
    auto put = [&out](int32 code, unsigned width) {
        const uint32 bits = static_cast<uint32>(code);
        for (unsigned i = 0; i < width; ++i) {
            const char c = static_cast<char>((bits >> (8 * i)) & 0xFF);
            if (!c)
                break;
            *out++ = c;
        }
    };
    put(m_Language, 3);
    if (m_Region) {
        *out++ = '-';
        put(m_Region, 3);
    }
    // The variant is written only behind a script, so a code without one loses its variant in the
    // text. A script still marked by a negative sign is written like an unmarked one.
    if (m_Script) {
        *out++ = '-';
        put(m_Script < 0 ? int32(0u - uint32(m_Script)) : m_Script, 4);
        *out++ = '-';
        *out++ = m_Variant == languagecode::kVariant2 ? '2' : (m_Variant == languagecode::kVariant1 ? '1' : '0');
    }
    *out = 0;
}

StringA TLanguageCode::ToString() const
{
    char text[16];
    ToString(text);
    return StringA(text);
}

// ---- Scores -----------------------------------------------------------------------------------

int TLanguageCode::MatchCostScript(const TLanguageCode& other, const TLanguageCode& reference) const
{
    // Scores run from 0 to 5. For rus in Cyrl, eng with USA gets 5, bul in Cyrl 3 and deu in Latn
    // 1; the latter two gain one point if theirs is the language of the reference.
    if (m_Language == languagecode::kQaa)
        return 0;
    const int usa = other.m_Region == languagecode::kUSA ? 1 : 0;
    const int preferred = reference.m_Language == other.m_Language ? 1 : 0;
    if (m_Script == languagecode::kLatn) {
        if (other.m_Language == languagecode::kEng)
            return 4 + usa;
        if (other.m_Script == languagecode::kLatn)
            return 3 + preferred;
        if (other.m_Variant == languagecode::kVariant2 && other.m_Language != m_Language)
            return 2;
        return 0;
    }
    if (m_Script == other.m_Script)
        return 3 + preferred;
    if (other.m_Language == languagecode::kEng)
        return 4 + usa;
    if (IsScriptAlias(m_Script, other.m_Script))
        return 2;
    if (other.m_Script == languagecode::kLatn)
        return 1 + preferred;
    return 0;
}

// The language score, 0 for unrelated languages.
int TLanguageCode::LanguageScore(const TLanguageCode& other) const
{
    // qaa fits only itself, with 12. That is also the top of the normal scale: 9 for the region, 2
    // for the script and 1 for the variant.
    const bool qaa = m_Language == languagecode::kQaa, otherQaa = other.m_Language == languagecode::kQaa;
    if (qaa || otherQaa)
        return (qaa && otherQaa) ? 12 : 0;
    const bool same = m_Language == other.m_Language && m_Language != 0;
    if (!same && !ContainsLanguage(m_Language, other.m_Language))
        return 0;
    const bool none = languagecode::RegionIsNone(m_Region), otherNone = languagecode::RegionIsNone(other.m_Region);
    int score;
    // The region sets the base, from 9 down to 6. eng-GBR against eng-USA starts at 8 through the
    // rule for English and reaches 11 with equal script and variant; against eng-AUS it starts at
    // 7 and reaches 10. That rule looks only at the other side, so eng-USA against eng-GBR gets
    // 10.
    if (!none && !otherNone && m_Region == other.m_Region)
        score = 9;
    else if (none && otherNone)
        score = same ? 9 : 8;
    else if (ContainsRegion(m_Region, other.m_Region))
        score = same ? 8 : 7;
    else if (same && m_Language == languagecode::kEng && other.m_Region == languagecode::kUSA)
        score = 8;
    else
        score = same ? 7 : 6;
    // An alias earns half of what an equal script does. cmn-CHN-Hans against yue-HKG-Hant has a
    // base of 6, plus 1 for the alias and 1 for the equal variant, which makes 8.
    if (m_Script == other.m_Script)
        score += 2;
    else if (IsScriptAlias(m_Script, other.m_Script))
        score += 1;
    if (m_Variant == other.m_Variant)
        score += 1;
    return score;
}

int TLanguageCode::MatchCostLang(const TLanguageCode& other) const { return LanguageScore(other); }

// Related languages score at least 6 and the script score ends at 5, so falling back on the script
// can never lift an unrelated language above a related one.
int TLanguageCode::MatchCostISO(const TLanguageCode& other, const TLanguageCode& reference) const
{
    if (m_Language == languagecode::kQaa)
        return other.m_Language == languagecode::kQaa ? 12 : 0;
    const int score = LanguageScore(other);
    return score ? score : MatchCostScript(other, reference);
}

int TLanguageCode::MatchScriptISO(const TLanguageCode& other, const TLanguageCode& reference) const
{
    if (m_Language == languagecode::kQaa && other.m_Language == languagecode::kQaa)
        return 12;
    // The script score goes into the upper 16 bits and the language score, at most 12, into the
    // lower ones. Script therefore decides first and language only breaks ties: 3 and 12 give
    // 196620.
    return MatchCostScript(other, reference) * 65536 + LanguageScore(other);
}

namespace languagecode {
// The normalised empty code: no language, no region, Latin script.
constexpr TLanguageCode EmptyReference()
{
    // With its language left at 0, this reference gives the bonus in MatchCostScript only to a
    // code that has no language either.
    TLanguageCode code;
    code.m_Region = kZZZ;
    code.m_Script = kLatn;
    return code;
}
} // namespace languagecode

int TLanguageCode::MatchCostISO(const TLanguageCode& other) const
{
    return MatchCostISO(other, languagecode::EmptyReference());
}

int TLanguageCode::MatchScriptISO(const TLanguageCode& other) const
{
    return MatchScriptISO(other, languagecode::EmptyReference());
}

// The flags can settle the score without the tag: for qaa only `second` counts, and for other
// codes both flags together give the full 12.
int LanguageCodeUtil::CalculateMatchCost(const TLanguageCode& code, bool first, const char* tag, bool second)
{
    if (code.m_Language == languagecode::kQaa)
        return second ? 12 : 0;
    if (first && second)
        return 12;
    // The tag is parsed only here, so a broken one is logged only when the flags have not decided.
    // The resource rows apply, which means that a plain "eng" is scored as GBR.
    return code.MatchCostISO(TLanguageCode(tag, TLanguageCode::eNormalizeResource));
}

} // namespace pz
