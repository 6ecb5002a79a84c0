// Map sign texts into a guidance point's signs: the items with their control words, the spoken
// forms from the phoneme text, the two ready-made descriptions, and the panel's colours from the
// map's colour schemes or from the country's road shields.
#include <Routing/Description/RDBuilder.h>
#include <Routing/Description/RDSignpost.h>

#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBTools/CountryData.h>
#include <DBTools/DBTools.h>
#include <DBTools/FixedSizeIso.h>
#include <Platform/IO/Log.h>
#include <Platform/Strings/StrOps.h>
#include <Platform/Utils/System.h>
#include <Routing/Description/RDRouteLinkAttributes.h>
#include <Routing/Description/RDSigns.h>

#include <cstring>

namespace {

constexpr char16_t kItemSeparator = 0x0007;
// U+0008 between the spoken forms of one item, a single byte in UTF-8.
constexpr char kPhonemeSeparator[] = "\x08";
// Phoneme entries name their item by a character: the item's index plus this.
constexpr int32 kPhonemeIndexBase = 0x14;
// The translated "towards" line, with one string placeholder.
constexpr uint32 kSignpostLineTextId = 0xD3DC83F5u;

// A piece of a UTF-16 text, not owning it.
struct TPiece {
    const char16_t* p;
    uint32 n;
};

void StructuralProblem(const char* what, const char* function)
{
    pz::LogHelper(pz::Log::eDebug, __FILE__, __LINE__, "Routing")
        .LogA_("<%s><%s> Signpost structural problem: %s", "Routing", function, what);
}

void SetUtf8(pz::StringA& out, const char16_t* text, uint32 length) { out.SetString(text, length); }

// The decimal integer at the start of text (an optional sign, then digits), kept modulo 2^32:
// only its low 8 bits are used, and they survive any number of digits.
uint32 LeadingInteger(const char16_t* text, uint32 length)
{
    uint32 i = 0;
    bool negative = false;
    if (i < length && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    uint32 value = 0;
    for (; i < length && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = value * 10u + uint32(text[i] - u'0');
    return negative ? 0u - value : value;
}

// Reads one item into sign; an item that fails a check keeps the fields set so far.
void ReadItem(const char16_t* item, uint32 length, CRDSign& sign, const TSignpostControl& control, bool complete,
              const char* function)
{
    sign.m_nType = control.m_type;
    sign.m_nConnectionInfo = control.m_connection;
    sign.m_bHasAmbiguity = control.m_ambiguity;
    sign.m_nRow = control.m_row;
    sign.m_nColumn = control.m_column;
    if (!complete) {
        StructuralProblem("invalid signpost item", function);
        return;
    }
    const char16_t* payload = item + control.m_words;
    const uint32 size = length - control.m_words;
    if (control.m_type == TSignpostControl::eTypeRouteNumber) {
        if (size < 2)
            StructuralProblem("invalid route number", function);
        else if (payload[0] < u'0' || payload[0] > u'9')
            StructuralProblem("invalid route number shield type", function);
        else {
            sign.m_nShieldType = uint32(payload[0] - u'0');
            SetUtf8(sign.m_strText, payload + 1, size - 1);
        }
    } else if (control.m_type == TSignpostControl::eTypePictogram) {
        if (size == 0)
            StructuralProblem("invalid pictogram", function);
        else
            sign.m_nPictogramType = LeadingInteger(payload, size) & 0xFFu;
    } else if (size == 0)
        StructuralProblem("invalid signpost item", function);
    else
        SetUtf8(sign.m_strText, payload, size);
}

// Pieces of text between any of the two separators, empty ones skipped.
template <class F> void ForEachPiece(const pz::StringW& text, char16_t a, char16_t b, F&& f)
{
    const char16_t* p = text.GetPtr();
    const uint32 n = text.GetLength();
    uint32 start = 0;
    for (uint32 i = 0; i <= n; ++i) {
        if (i < n && p[i] != a && p[i] != b)
            continue;
        if (i > start && !f(TPiece{p + start, i - start}))
            return;
        start = i + 1;
    }
}

// The phoneme text onto the items: a first "S[" or "P[" piece gives every item that is not a
// pictogram its tag and text; the entries after a "P[" piece add transcriptions.
void ReadPhonemes(const pz::StringW& phonemes, CRDSigns& signs, const char* function)
{
    enum { eNone, eSpoken, ePhonetic } block = eNone;
    pz::StringA tag;
    pz::vector<IRDSign*>& items = signs.m_signs;
    ForEachPiece(phonemes, u']', kItemSeparator, [&](const TPiece& piece) {
        if (block == eSpoken)
            return false;
        if (block == eNone) {
            if (piece.n < 2 || (piece.p[0] != u'S' && piece.p[0] != u'P') || piece.p[1] != u'[')
                return false;
            block = piece.p[0] == u'P' ? ePhonetic : eSpoken;
            SetUtf8(tag, piece.p, piece.n);
            tag += "]";
            for (IRDSign* item : items) {
                CRDSign* sign = static_cast<CRDSign*>(item);
                if (sign->m_nType == TSignpostControl::eTypePictogram)
                    continue;
                sign->m_strTextPhoneme = tag;
                const bool road = sign->m_nType == TSignpostControl::eTypeRouteNumber || sign->m_nType == 4;
                sign->m_strTextPhoneme.GetPtr()[0] = road ? 'R' : 'S';
                sign->m_strTextPhoneme += sign->m_strText.GetPtr();
            }
            return true;
        }
        // One transcription: the item's index character (after an opening "("), then the text.
        const uint32 at = piece.p[0] == u'(' ? 1u : 0u;
        const int32 index = at < piece.n ? int32(piece.p[at]) - kPhonemeIndexBase : -1;
        if (index < 0 || size_t(index) >= items.size()) {
            StructuralProblem("phoneme order does not match", function);
            return false;
        }
        CRDSign* sign = static_cast<CRDSign*>(items[size_t(index)]);
        pz::StringA transcription;
        SetUtf8(transcription, piece.p + at + 1, piece.n - at - 1);
        pz::StringA& phoneme = sign->m_strTextPhoneme;
        if (!phoneme.IsEmpty())
            phoneme += kPhonemeSeparator;
        pz::StringA phonetic = tag;
        phonetic.GetPtr()[0] = 'P';
        phoneme += phonetic.GetPtr();
        phoneme += "(";
        phoneme += transcription.GetPtr();
        const uint32 length = transcription.GetLength();
        if (length == 0 || transcription.GetPtr()[length - 1] != ')')
            phoneme += ")";
        return true;
    });
}

// format with its first "%s" replaced by argument; every other character is copied as it is,
// so that a translation is never read as a printf format. Without a placeholder the format
// stands alone; without a format the argument does.
void ApplyLineFormat(pz::StringA& line, const pz::StringA& format, bool hasFormat, const pz::StringA& argument)
{
    if (!hasFormat) {
        line = argument;
        return;
    }
    const char* f = format.GetPtr();
    const char* placeholder = std::strstr(f, "%s");
    if (!placeholder) {
        line = format;
        return;
    }
    line.SetString(f, uint32(placeholder - f));
    line += argument.GetPtr();
    line += placeholder + 2;
}

void AppendListed(pz::StringA& list, const pz::StringA& text)
{
    if (!list.IsEmpty())
        list += ", ";
    list += text.GetPtr();
}

// The two descriptions from the items' texts (UTF-8), by type in ascending order and, within a
// type, in item order.
void BuildDescriptions(CRDSigns& signs, CDBTools* tools)
{
    const pz::vector<IRDSign*>& items = signs.m_signs;
    const auto has = [&](uint32 type) {
        for (const IRDSign* item : items)
            if (item->GetType() == type && !item->GetText().IsEmpty())
                return true;
        return false;
    };
    const auto append = [&](pz::StringA& list, uint32 type, size_t most) {
        size_t taken = 0;
        for (size_t i = 0; i < items.size() && taken < most; ++i)
            if (items[i]->GetType() == type && !items[i]->GetText().IsEmpty()) {
                AppendListed(list, items[i]->GetText());
                ++taken;
            }
    };
    const bool t1 = has(TSignpostControl::eTypeDestination), t7 = has(TSignpostControl::eTypeExit);
    const bool rn = has(TSignpostControl::eTypeRouteNumber);
    const size_t all = items.size();

    pz::StringA towards, destinations, numbers;
    append(towards, TSignpostControl::eTypeDestination, 2);
    if (!t1 && !t7 && !rn)
        append(towards, TSignpostControl::eTypeDirection, all);
    if (!t1)
        append(towards, TSignpostControl::eTypeExit, all);
    if (!towards.IsEmpty())
        signs.m_strDescription1 = towards;
    append(destinations, TSignpostControl::eTypeDestination, all);
    append(destinations, TSignpostControl::eTypeDirection, all);
    append(destinations, TSignpostControl::eTypeExit, all);
    if (!rn && destinations.IsEmpty())
        return;
    append(numbers, TSignpostControl::eTypeRouteNumber, all);

    const DBReader::CDBReader* reader = tools ? tools->GetReader() : nullptr;
    const DBReader::ILanguageUtils* language = reader ? reader->GetLanguageUtils() : nullptr;
    const char16_t* translated = language ? language->GetString(kSignpostLineTextId) : nullptr;
    pz::StringA format;
    if (translated)
        format = translated;
    pz::StringA line;
    if (rn) {
        ApplyLineFormat(line, format, translated != nullptr, numbers);
        if (!destinations.IsEmpty()) {
            line += ", ";
            line += destinations.GetPtr();
        }
    } else
        ApplyLineFormat(line, format, translated != nullptr, destinations);
    if (line.IsEmpty())
        return;
    // The first character upper-cased, whatever its length in UTF-8.
    pz::StringW wide(line);
    wide.GetPtr()[0] = pz::towupper(wide.GetPtr()[0]);
    wide += u".";
    signs.m_strDescription2 = wide;
}

uint32 Argb(const uint8* rgb) { return 0xFF000000u | uint32(rgb[0]) << 16 | uint32(rgb[1]) << 8 | uint32(rgb[2]); }

} // namespace

bool TSignpostControl::Decode(const char16_t* item, uint32 length)
{
    if (length == 0)
        return false;
    const uint32 c = item[0];
    m_type = c & 0xFu;
    m_connection = (c >> 4) & 0x3u;
    m_ambiguity = ((c >> 6) & 1u) != 0;
    m_layout = (c >> 13) & 0x7u;
    if (m_layout == 1) {
        m_words = 2;
        m_row = uint8((c >> 7) & 0x3Fu);
        m_column = length >= 2 ? uint8(item[1] & 0xFu) : 0;
    } else {
        m_words = 1;
        m_column = uint8((c >> 7) & 0x7u);
        m_row = uint8((c >> 10) & 0x7u);
    }
    return length >= m_words;
}

bool CRDBuilder::ProcessSignpostInformation(const pz::StringW& phonemes, const pz::StringW& text, CDBTools* tools,
                                            CRDSigns* signs)
{
    // Named once: the log's own function-name buffer is rewritten by every later lookup.
    const char* const function = "CRDBuilder::ProcessSignpostInformation";
    if (signs)
        signs->Reset();
    bool content = false;
    bool allocated = true;
    ForEachPiece(text, kItemSeparator, kItemSeparator, [&](const TPiece& piece) {
        TSignpostControl control;
        const bool complete = control.Decode(piece.p, piece.n);
        if (TSignpostControl::IsContent(control.m_type)) {
            content = true;
            if (!signs)
                return false;
        }
        if (!signs)
            return true;
        CRDSign* sign = new CRDSign;
        if (!sign) {
            allocated = false;
            return false;
        }
        signs->m_signs.push_back(sign);
        ReadItem(piece.p, piece.n, *sign, control, complete, function);
        return true;
    });
    if (!allocated)
        return false;
    if (!signs)
        return content;

    DBReader::CDBReader* pDBReader = tools ? tools->GetReader() : nullptr;
    PZ_ASSERT(pDBReader != nullptr);
    ReadPhonemes(phonemes, *signs, function);
    BuildDescriptions(*signs, tools);
    return content;
}

bool CRDBuilder::AddSignpostColorScheme(unsigned short scheme, CRDSigns* signs)
{
    const DBReader::CDBReader* reader = m_pDBTools ? m_pDBTools->GetReader() : nullptr;
    return AddSignpostColorScheme(reader ? reader->MapBaseValues() : nullptr, scheme, signs);
}

bool CRDBuilder::AddSignpostColorScheme(const DBReader::CMapBaseValues* values, unsigned short scheme, CRDSigns* signs)
{
    if (!signs || scheme == 0 || !values || values->MAP_PROVIDER != 2)
        return false;
    // A number past the table names no entry: the shields colour the sign instead.
    if (scheme > values->SIGN_COLOR_SCHEMES.size())
        return false;
    const uint8* colors = values->SIGN_COLOR_SCHEMES[scheme - 1u].m_Colors;
    signs->m_nBackgroundColor = Argb(colors);
    signs->m_nBorderColor = Argb(colors + 3);
    signs->m_nTextColor = Argb(colors + 6);
    return true;
}

bool CRDBuilder::AddSignpostColorScheme(const IRDRouteLinkAttributes& before, const IRDRouteLinkAttributes& after,
                                        CRDSigns* signs)
{
    if (!signs)
        return true;
    const pz::shared_ptr<CCountryDataResource> resource = CCountryDataResource::GetInstance();
    CCountryData::Shield shield = resource ? resource->GetDefaultShield() : CCountryData::Shield();
    const auto countryOf = [](const IRDRouteLinkAttributes& attributes) {
        TIso3 country;
        const char* region = attributes.GetRegion();
        country.SetIsoFromString(region ? region : "");
        return country;
    };
    const TIso3 country = countryOf(before);

    bool found = false;
    uint32 best = 0;
    for (const IRDSign* item : signs->m_signs) {
        if (item->GetType() != TSignpostControl::eTypeRouteNumber || item->GetShieldType() == 0 ||
            item->GetConnectionInfo() != 1)
            continue;
        const CCountryData::Shield candidate = CCountryDataResource::GetShieldForCountry(country, int(item->GetShieldType()));
        // Without country data there is no shield to rank.
        if (!candidate.IsValid())
            continue;
        const uint32 priority = candidate.GetRoutePriority();
        if (!found || priority < best) {
            shield = candidate;
            best = priority;
            found = true;
        }
    }
    if (!found) {
        const pz::vector<DBReader::TLinkName>& namesBefore = before.GetNames();
        const pz::vector<DBReader::TLinkName>& namesAfter = after.GetNames();
        if (!namesBefore.empty() && namesBefore[0].m_uiKind != 0)
            shield = CCountryDataResource::GetShieldForCountry(country, int(namesBefore[0].m_uiKind));
        else if (!namesAfter.empty() && namesAfter[0].m_uiKind != 0)
            shield = CCountryDataResource::GetShieldForCountry(countryOf(after), int(namesAfter[0].m_uiKind));
    }
    // An empty shield has no colours: the sign keeps its own.
    if (shield.IsValid()) {
        signs->m_nBackgroundColor = shield.GetSignpostBackgroundColor();
        signs->m_nBorderColor = signs->m_nTextColor = shield.GetSignpostTextColor();
    }
    return true;
}

int CRDBuilder::GetRoadCodeImportance(int importance)
{
    if (importance < 50)
        return 0;
    if (importance < 100)
        return 1;
    if (importance < 256)
        return 2;
    return 3;
}
