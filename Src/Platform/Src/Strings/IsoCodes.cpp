/*
 * Converts language and country codes between their two- and three-letter forms, singly or as
 * whole tags such as "en-US" and "eng-USA". Two constant text tables are packed into integers and
 * sorted at compile time, once by each key, and the public lookups run a binary search over the
 * copy sorted by the key they are given. The tag conversion splits its text at the dashes and
 * sends the parts through those lookups by way of small adapters. If that fails, it tries a short
 * list of exceptions and then, if the caller allows it, the language alone. A lookup answers 0 for
 * an unknown code.
 */
#include <Platform/Strings/DString.h>
#include <Platform/Strings/IsoCodes.h>
#include <Platform/Types.h>
#include <array>
#include <cstddef>
#include <cstring>

namespace pz {
namespace isocodes {

// One table row as readable text. The codes must be exactly two and three letters long, because
// the packing below reads that many characters without looking for the terminator.
struct PTextRow {
    const char* iso2;
    const char* iso3;
};

// The same row as integers, so that the search compares numbers instead of strings. The
// three-letter code fills only the low 24 bits of an int and is therefore never negative.
struct PCodeRow {
    unsigned short iso2;
    int iso3;
};

// Puts the first letter into the low byte: "en" is 0x65 and 0x6E and becomes 0x6E65. Code that
// hands packed values to the public lookups must use this same byte order.
constexpr unsigned short Pack2(const char* s)
{
    // The casts to unsigned char keep a character above 0x7F from being sign-extended over the
    // other byte where char is signed.
    return static_cast<unsigned short>(static_cast<unsigned char>(s[0]) | static_cast<unsigned char>(s[1]) << 8);
}

// Same byte order as Pack2: "eng" becomes 0x676E65.
constexpr int Pack3(const char* s)
{
    return static_cast<unsigned char>(s[0]) | static_cast<unsigned char>(s[1]) << 8 |
           static_cast<unsigned char>(s[2]) << 16;
}

// ISO 639-1 with the 639-2 terminology codes; 'bh' (a collective code) is left out and the
// withdrawn 'sh' kept because older data still carries it.
constexpr PTextRow kLangText[] = {
    {"aa", "aar"}, {"ab", "abk"}, {"ae", "ave"}, {"af", "afr"}, {"ak", "aka"}, {"am", "amh"}, {"an", "arg"},
    {"ar", "ara"}, {"as", "asm"}, {"av", "ava"}, {"ay", "aym"}, {"az", "aze"}, {"ba", "bak"}, {"be", "bel"},
    {"bg", "bul"}, {"bi", "bis"}, {"bm", "bam"}, {"bn", "ben"}, {"bo", "bod"}, {"br", "bre"}, {"bs", "bos"},
    {"ca", "cat"}, {"ce", "che"}, {"ch", "cha"}, {"co", "cos"}, {"cr", "cre"}, {"cs", "ces"}, {"cu", "chu"},
    {"cv", "chv"}, {"cy", "cym"}, {"da", "dan"}, {"de", "deu"}, {"dv", "div"}, {"dz", "dzo"}, {"ee", "ewe"},
    {"el", "ell"}, {"en", "eng"}, {"eo", "epo"}, {"es", "spa"}, {"et", "est"}, {"eu", "eus"}, {"fa", "fas"},
    {"ff", "ful"}, {"fi", "fin"}, {"fj", "fij"}, {"fo", "fao"}, {"fr", "fra"}, {"fy", "fry"}, {"ga", "gle"},
    {"gd", "gla"}, {"gl", "glg"}, {"gn", "grn"}, {"gu", "guj"}, {"gv", "glv"}, {"ha", "hau"}, {"he", "heb"},
    {"hi", "hin"}, {"ho", "hmo"}, {"hr", "hrv"}, {"ht", "hat"}, {"hu", "hun"}, {"hy", "hye"}, {"hz", "her"},
    {"ia", "ina"}, {"id", "ind"}, {"ie", "ile"}, {"ig", "ibo"}, {"ii", "iii"}, {"ik", "ipk"}, {"io", "ido"},
    {"is", "isl"}, {"it", "ita"}, {"iu", "iku"}, {"ja", "jpn"}, {"jv", "jav"}, {"ka", "kat"}, {"kg", "kon"},
    {"ki", "kik"}, {"kj", "kua"}, {"kk", "kaz"}, {"kl", "kal"}, {"km", "khm"}, {"kn", "kan"}, {"ko", "kor"},
    {"kr", "kau"}, {"ks", "kas"}, {"ku", "kur"}, {"kv", "kom"}, {"kw", "cor"}, {"ky", "kir"}, {"la", "lat"},
    {"lb", "ltz"}, {"lg", "lug"}, {"li", "lim"}, {"ln", "lin"}, {"lo", "lao"}, {"lt", "lit"}, {"lu", "lub"},
    {"lv", "lav"}, {"mg", "mlg"}, {"mh", "mah"}, {"mi", "mri"}, {"mk", "mkd"}, {"ml", "mal"}, {"mn", "mon"},
    {"mr", "mar"}, {"ms", "msa"}, {"mt", "mlt"}, {"my", "mya"}, {"na", "nau"}, {"nb", "nob"}, {"nd", "nde"},
    {"ne", "nep"}, {"ng", "ndo"}, {"nl", "nld"}, {"nn", "nno"}, {"no", "nor"}, {"nr", "nbl"}, {"nv", "nav"},
    {"ny", "nya"}, {"oc", "oci"}, {"oj", "oji"}, {"om", "orm"}, {"or", "ori"}, {"os", "oss"}, {"pa", "pan"},
    {"pi", "pli"}, {"pl", "pol"}, {"ps", "pus"}, {"pt", "por"}, {"qu", "que"}, {"rm", "roh"}, {"rn", "run"},
    {"ro", "ron"}, {"ru", "rus"}, {"rw", "kin"}, {"sa", "san"}, {"sc", "srd"}, {"sd", "snd"}, {"se", "sme"},
    {"sg", "sag"}, {"sh", "hbs"}, {"si", "sin"}, {"sk", "slk"}, {"sl", "slv"}, {"sm", "smo"}, {"sn", "sna"},
    {"so", "som"}, {"sq", "sqi"}, {"sr", "srp"}, {"ss", "ssw"}, {"st", "sot"}, {"su", "sun"}, {"sv", "swe"},
    {"sw", "swa"}, {"ta", "tam"}, {"te", "tel"}, {"tg", "tgk"}, {"th", "tha"}, {"ti", "tir"}, {"tk", "tuk"},
    {"tl", "tgl"}, {"tn", "tsn"}, {"to", "ton"}, {"tr", "tur"}, {"ts", "tso"}, {"tt", "tat"}, {"tw", "twi"},
    {"ty", "tah"}, {"ug", "uig"}, {"uk", "ukr"}, {"ur", "urd"}, {"uz", "uzb"}, {"ve", "ven"}, {"vi", "vie"},
    {"vo", "vol"}, {"wa", "wln"}, {"wo", "wol"}, {"xh", "xho"}, {"yi", "yid"}, {"yo", "yor"}, {"za", "zha"},
    {"zh", "zho"}, {"zu", "zul"},
};

// ISO 3166-1 with the withdrawn 'AN' 'ANT', still met in older data.
constexpr PTextRow kCountryText[] = {
    {"AD", "AND"}, {"AE", "ARE"}, {"AF", "AFG"}, {"AG", "ATG"}, {"AI", "AIA"}, {"AL", "ALB"}, {"AM", "ARM"},
    {"AN", "ANT"}, {"AO", "AGO"}, {"AQ", "ATA"}, {"AR", "ARG"}, {"AS", "ASM"}, {"AT", "AUT"}, {"AU", "AUS"},
    {"AW", "ABW"}, {"AX", "ALA"}, {"AZ", "AZE"}, {"BA", "BIH"}, {"BB", "BRB"}, {"BD", "BGD"}, {"BE", "BEL"},
    {"BF", "BFA"}, {"BG", "BGR"}, {"BH", "BHR"}, {"BI", "BDI"}, {"BJ", "BEN"}, {"BL", "BLM"}, {"BM", "BMU"},
    {"BN", "BRN"}, {"BO", "BOL"}, {"BQ", "BES"}, {"BR", "BRA"}, {"BS", "BHS"}, {"BT", "BTN"}, {"BV", "BVT"},
    {"BW", "BWA"}, {"BY", "BLR"}, {"BZ", "BLZ"}, {"CA", "CAN"}, {"CC", "CCK"}, {"CD", "COD"}, {"CF", "CAF"},
    {"CG", "COG"}, {"CH", "CHE"}, {"CI", "CIV"}, {"CK", "COK"}, {"CL", "CHL"}, {"CM", "CMR"}, {"CN", "CHN"},
    {"CO", "COL"}, {"CR", "CRI"}, {"CU", "CUB"}, {"CV", "CPV"}, {"CW", "CUW"}, {"CX", "CXR"}, {"CY", "CYP"},
    {"CZ", "CZE"}, {"DE", "DEU"}, {"DJ", "DJI"}, {"DK", "DNK"}, {"DM", "DMA"}, {"DO", "DOM"}, {"DZ", "DZA"},
    {"EC", "ECU"}, {"EE", "EST"}, {"EG", "EGY"}, {"EH", "ESH"}, {"ER", "ERI"}, {"ES", "ESP"}, {"ET", "ETH"},
    {"FI", "FIN"}, {"FJ", "FJI"}, {"FK", "FLK"}, {"FM", "FSM"}, {"FO", "FRO"}, {"FR", "FRA"}, {"GA", "GAB"},
    {"GB", "GBR"}, {"GD", "GRD"}, {"GE", "GEO"}, {"GF", "GUF"}, {"GG", "GGY"}, {"GH", "GHA"}, {"GI", "GIB"},
    {"GL", "GRL"}, {"GM", "GMB"}, {"GN", "GIN"}, {"GP", "GLP"}, {"GQ", "GNQ"}, {"GR", "GRC"}, {"GS", "SGS"},
    {"GT", "GTM"}, {"GU", "GUM"}, {"GW", "GNB"}, {"GY", "GUY"}, {"HK", "HKG"}, {"HM", "HMD"}, {"HN", "HND"},
    {"HR", "HRV"}, {"HT", "HTI"}, {"HU", "HUN"}, {"ID", "IDN"}, {"IE", "IRL"}, {"IL", "ISR"}, {"IM", "IMN"},
    {"IN", "IND"}, {"IO", "IOT"}, {"IQ", "IRQ"}, {"IR", "IRN"}, {"IS", "ISL"}, {"IT", "ITA"}, {"JE", "JEY"},
    {"JM", "JAM"}, {"JO", "JOR"}, {"JP", "JPN"}, {"KE", "KEN"}, {"KG", "KGZ"}, {"KH", "KHM"}, {"KI", "KIR"},
    {"KM", "COM"}, {"KN", "KNA"}, {"KP", "PRK"}, {"KR", "KOR"}, {"KW", "KWT"}, {"KY", "CYM"}, {"KZ", "KAZ"},
    {"LA", "LAO"}, {"LB", "LBN"}, {"LC", "LCA"}, {"LI", "LIE"}, {"LK", "LKA"}, {"LR", "LBR"}, {"LS", "LSO"},
    {"LT", "LTU"}, {"LU", "LUX"}, {"LV", "LVA"}, {"LY", "LBY"}, {"MA", "MAR"}, {"MC", "MCO"}, {"MD", "MDA"},
    {"ME", "MNE"}, {"MF", "MAF"}, {"MG", "MDG"}, {"MH", "MHL"}, {"MK", "MKD"}, {"ML", "MLI"}, {"MM", "MMR"},
    {"MN", "MNG"}, {"MO", "MAC"}, {"MP", "MNP"}, {"MQ", "MTQ"}, {"MR", "MRT"}, {"MS", "MSR"}, {"MT", "MLT"},
    {"MU", "MUS"}, {"MV", "MDV"}, {"MW", "MWI"}, {"MX", "MEX"}, {"MY", "MYS"}, {"MZ", "MOZ"}, {"NA", "NAM"},
    {"NC", "NCL"}, {"NE", "NER"}, {"NF", "NFK"}, {"NG", "NGA"}, {"NI", "NIC"}, {"NL", "NLD"}, {"NO", "NOR"},
    {"NP", "NPL"}, {"NR", "NRU"}, {"NU", "NIU"}, {"NZ", "NZL"}, {"OM", "OMN"}, {"PA", "PAN"}, {"PE", "PER"},
    {"PF", "PYF"}, {"PG", "PNG"}, {"PH", "PHL"}, {"PK", "PAK"}, {"PL", "POL"}, {"PM", "SPM"}, {"PN", "PCN"},
    {"PR", "PRI"}, {"PS", "PSE"}, {"PT", "PRT"}, {"PW", "PLW"}, {"PY", "PRY"}, {"QA", "QAT"}, {"RE", "REU"},
    {"RO", "ROU"}, {"RS", "SRB"}, {"RU", "RUS"}, {"RW", "RWA"}, {"SA", "SAU"}, {"SB", "SLB"}, {"SC", "SYC"},
    {"SD", "SDN"}, {"SE", "SWE"}, {"SG", "SGP"}, {"SH", "SHN"}, {"SI", "SVN"}, {"SJ", "SJM"}, {"SK", "SVK"},
    {"SL", "SLE"}, {"SM", "SMR"}, {"SN", "SEN"}, {"SO", "SOM"}, {"SR", "SUR"}, {"SS", "SSD"}, {"ST", "STP"},
    {"SV", "SLV"}, {"SX", "SXM"}, {"SY", "SYR"}, {"SZ", "SWZ"}, {"TC", "TCA"}, {"TD", "TCD"}, {"TF", "ATF"},
    {"TG", "TGO"}, {"TH", "THA"}, {"TJ", "TJK"}, {"TK", "TKL"}, {"TL", "TLS"}, {"TM", "TKM"}, {"TN", "TUN"},
    {"TO", "TON"}, {"TR", "TUR"}, {"TT", "TTO"}, {"TV", "TUV"}, {"TW", "TWN"}, {"TZ", "TZA"}, {"UA", "UKR"},
    {"UG", "UGA"}, {"UM", "UMI"}, {"US", "USA"}, {"UY", "URY"}, {"UZ", "UZB"}, {"VA", "VAT"}, {"VC", "VCT"},
    {"VE", "VEN"}, {"VG", "VGB"}, {"VI", "VIR"}, {"VN", "VNM"}, {"VU", "VUT"}, {"WF", "WLF"}, {"WS", "WSM"},
    {"YE", "YEM"}, {"YT", "MYT"}, {"ZA", "ZAF"}, {"ZM", "ZMB"}, {"ZW", "ZWE"},
};

// The two counts are repeated as the sizes of the sorted arrays below, so adding or dropping a row
// means changing both places.
static_assert(sizeof(kLangText) / sizeof(kLangText[0]) == 184, "language rows");
static_assert(sizeof(kCountryText) / sizeof(kCountryText[0]) == 250, "country rows");

// The rows packed and sorted at compile time, once by each key, for binary searches that
// neither allocate nor need start-up work.
template <std::size_t N> constexpr std::array<PCodeRow, N> SortedRows(const PTextRow (&text)[N], bool byIso3)
{
    // Before C++20 a constexpr function may not leave a local variable uninitialised, hence the
    // braces.
    std::array<PCodeRow, N> rows{};
    for (std::size_t i = 0; i < N; ++i) {
        PCodeRow row{Pack2(text[i].iso2), Pack3(text[i].iso3)};
        // Insertion sort: the rows before i are in order already, and larger ones move up until
        // the new row fits. The alphabetical order of the text is not the packed order, since the
        // last letter weighs most: "ab" packs to 0x6261 and "ba" to 0x6162, so "ba" comes first.
        std::size_t j = i;
        for (; j > 0; --j) {
            const PCodeRow& prev = rows[j - 1];
            // Stopping at an equal key as well keeps rows with the same key in their table order.
            if (byIso3 ? prev.iso3 <= row.iso3 : prev.iso2 <= row.iso2)
                break;
            rows[j] = prev;
        }
        rows[j] = row;
    }
    return rows;
}

// Find3 needs the array ordered by iso2 and Find2 the one ordered by iso3. Both have the same
// type, so the compiler does not notice a swap, and the binary search would then miss codes.
constexpr std::array<PCodeRow, 184> kLangBy2 = SortedRows(kLangText, false);
constexpr std::array<PCodeRow, 184> kLangBy3 = SortedRows(kLangText, true);
constexpr std::array<PCodeRow, 250> kCountryBy2 = SortedRows(kCountryText, false);
constexpr std::array<PCodeRow, 250> kCountryBy3 = SortedRows(kCountryText, true);

// Narrows [lo, hi) to the first row whose iso2 is not below the key and then checks whether it is
// an exact hit. For 184 or 250 rows this takes at most eight steps.
template <std::size_t N> int Find3(const std::array<PCodeRow, N>& rows, unsigned short iso2)
{
    std::size_t lo = 0, hi = N;
    while (lo < hi) {
        std::size_t mid = (lo + hi) / 2;
        if (rows[mid].iso2 < iso2)
            lo = mid + 1;
        else
            hi = mid;
    }
    // lo equals N when the key is above the last row, so the bound is tested before the row is
    // read. A zero key is turned away because 0 also means "not found".
    return (iso2 != 0 && lo < N && rows[lo].iso2 == iso2) ? rows[lo].iso3 : 0;
}

// The mirror image of Find3 over an array sorted by iso3. If two rows shared a key, the search
// would settle on the first of them.
template <std::size_t N> unsigned short Find2(const std::array<PCodeRow, N>& rows, int iso3)
{
    std::size_t lo = 0, hi = N;
    while (lo < hi) {
        std::size_t mid = (lo + hi) / 2;
        if (rows[mid].iso3 < iso3)
            lo = mid + 1;
        else
            hi = mid;
    }
    return (iso3 != 0 && lo < N && rows[lo].iso3 == iso3) ? rows[lo].iso2 : 0;
}

// A whole tag and its replacement. The match is made on the full text, and the replacement is
// returned as it stands, without going through the tables.
struct PException {
    const char* from;
    const char* to;
};

// Tags the tables cannot express: legacy Chinese codes, the bibliographic Czech code and the
// Latin-American Spanish group.
constexpr PException kIso3Exceptions[] = {
    {"cmd", "zh"}, {"cze", "cs"}, {"nan", "zh-TW"}, {"spa-XAA", "es-419"}, {"yue", "zh-HK"},
};
// The result "cmd" is not a row of the language table; the normalisation of language codes has
// rows of its own that replace it for map data and resources.
constexpr PException kIso2Exceptions[] = {
    {"zy", "cmd"},
};

// Appends one packed code of `width` letters.
bool AppendCode(StringA& out, unsigned code, unsigned width)
{
    // Four bytes are enough because the callers pass a width of 2 or 3. The letters come out low
    // byte first, which undoes the packing, and the explicit length makes a terminator
    // unnecessary.
    char text[4] = {};
    for (unsigned i = 0; i < width; ++i)
        text[i] = static_cast<char>((code >> (8 * i)) & 0xFF);
    return out.Append(text, static_cast<int32>(width));
}

// The run-time counterpart of Pack2 and Pack3. It reads exactly `width` characters, so the length
// of the part must have been checked before the call.
unsigned PackPart(const char* p, unsigned width)
{
    unsigned code = 0;
    for (unsigned i = 0; i < width; ++i)
        code |= static_cast<unsigned>(static_cast<unsigned char>(p[i])) << (8 * i);
    return code;
}

// One direction of the tag conversion: parts of `inWidth` letters become parts of `outWidth`.
template <std::size_t NE> StringA ConvertTag(const StringA& tag, bool lenient, unsigned inWidth, unsigned outWidth,
                                             unsigned (*lang)(unsigned), unsigned (*country)(unsigned),
                                             const PException (&exceptions)[NE])
{
    // The parts are kept as pointers into the tag's own text, which must therefore stay unchanged
    // until the conversion is done.
    const char* text = tag.GetString();
    const char* parts[2] = {nullptr, nullptr};
    unsigned count = 0;
    for (const char* p = text; *p;) {
        // Dashes are skipped one by one, so leading, trailing or doubled ones create no empty
        // part: "en--US" is split like "en-US".
        if (*p == '-') {
            ++p;
            continue;
        }
        const char* start = p;
        while (*p && *p != '-')
            ++p;
        // A part of another length ends the conversion with no fallback at all.
        if (static_cast<unsigned>(p - start) != inWidth)
            return StringA();
        // A third or later part must have the right length too, but it is not kept and does not
        // show in the result.
        if (count < 2)
            parts[count] = start;
        ++count;
    }

    // Case is not folded. The tables hold languages in lower case and countries in upper case, so
    // "EN-us" gives 0 for both parts.
    unsigned langCode = parts[0] ? lang(PackPart(parts[0], inWidth)) : 0;
    unsigned countryCode = parts[1] ? country(PackPart(parts[1], inWidth)) : 0;

    StringA out;
    // The plain conversion needs a known language and, if a second part was given, a known
    // country. "deu-AUT" gives "de-AT", while "spa-XAA" moves on because no country row has XAA.
    if (langCode && (!parts[1] || countryCode)) {
        bool ok = AppendCode(out, langCode, outWidth);
        if (ok && parts[1])
            ok = out.Append("-") && AppendCode(out, countryCode, outWidth);
        if (ok)
            return out;
        // A failed append may have left half a tag behind, and the steps below build on an empty
        // string.
        out.Empty();
    }
    // The exceptions come before the lenient fallback, which would otherwise shorten "spa-XAA" to
    // "es" instead of giving "es-419". The whole text must match: "cze" becomes "cs", but
    // "cze-CZE" matches nothing here.
    for (const PException& e : exceptions) {
        if (std::strcmp(text, e.from) == 0) {
            out.SetString(e.to);
            return out;
        }
    }
    // A lenient caller gets the language without its unknown country, so "eng-XAA" becomes "en"; a
    // strict caller gets an empty string for the same tag.
    if (lenient && langCode) {
        bool ok = AppendCode(out, langCode, outWidth);
        if (ok && countryCode)
            ok = out.Append("-") && AppendCode(out, countryCode, outWidth);
        if (!ok)
            out.Empty();
    }
    return out;
}

// These four adapters give the public lookups one common signature, so that ConvertTag can serve
// both directions through function pointers. A result of 0 passes through unchanged and means
// "unknown" there too.
unsigned Lang2To3(unsigned code)
{
    return static_cast<unsigned>(IsoLang::ConvertLanguageIso2_to_Iso3(static_cast<unsigned short>(code)));
}
unsigned Lang3To2(unsigned code) { return IsoLang::ConvertLanguageIso3_to_Iso2(static_cast<int>(code)); }
unsigned Country2To3(unsigned code)
{
    return static_cast<unsigned>(IsoCountry::ConvertCountryIso2_to_Iso3(static_cast<unsigned short>(code)));
}
unsigned Country3To2(unsigned code) { return IsoCountry::ConvertCountryIso3_to_Iso2(static_cast<int>(code)); }

} // namespace isocodes

// The four public lookups take and return packed codes, not text: 0x6E65 for "en" gives 0x676E65
// for "eng".
int IsoLang::ConvertLanguageIso2_to_Iso3(unsigned short iso2) { return isocodes::Find3(isocodes::kLangBy2, iso2); }

unsigned short IsoLang::ConvertLanguageIso3_to_Iso2(int iso3) { return isocodes::Find2(isocodes::kLangBy3, iso3); }

int IsoCountry::ConvertCountryIso2_to_Iso3(unsigned short iso2) { return isocodes::Find3(isocodes::kCountryBy2, iso2); }

unsigned short IsoCountry::ConvertCountryIso3_to_Iso2(int iso3) { return isocodes::Find2(isocodes::kCountryBy3, iso3); }

// The widths must agree with the adapters: three letters in, two letters out. "eng-USA" gives
// "en-US".
StringA IsoLangCountry::ConvertLangCountryIso3_to_Iso2(const StringA& tag, bool lenient)
{
    return isocodes::ConvertTag(tag, lenient, 3, 2, isocodes::Lang3To2, isocodes::Country3To2,
                                isocodes::kIso3Exceptions);
}

// The opposite direction: "de-AT" gives "deu-AUT", while "es-419" gives an empty string, because
// its second part has three characters instead of two.
StringA IsoLangCountry::ConvertLangCountryIso2_to_Iso3(const StringA& tag, bool lenient)
{
    return isocodes::ConvertTag(tag, lenient, 2, 3, isocodes::Lang2To3, isocodes::Country2To3,
                                isocodes::kIso2Exceptions);
}

} // namespace pz
