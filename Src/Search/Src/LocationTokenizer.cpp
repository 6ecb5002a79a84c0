/*
 * Splits packed result texts into address fields, contact fields and a description. Tokenize trims
 * the text and picks by type the street, city, postal code or place layout; all four read through
 * PackedTextReader, whose clamped reads let the position arithmetic run outside the text.
 * Administrative lists in square brackets go through WriteAdminList to PrepareCityName, which
 * assigns the parts by their number. In TokenizePoi the positions found by one step steer the
 * next, so the order of its steps matters. ExtractName stands apart and splits a country or state
 * code off a name.
 */
#include <Search/LocationTokenizer.h>

#include <DBTools/ProtoStrings.h>

#include <utility>

namespace {

constexpr uint32 kCountryCodeLength = 3;
constexpr uint32 kStateCodeLength = 2;

// The first "[" after the first character, or -1.
int32 AdminBracket(const pz::StringW& name)
{
    // Looks at the first "[" alone: at index 0 it gives -1 even if another follows, so the name in
    // front of the bracket is not empty.
    const int32 at = name.Find(u'[');
    return at > 0 ? at : -1;
}

} // namespace

// Splits a code off the end of a name: "Paris[FRA]" gives "Paris" and "FRA" for the country kind,
// "Austin TX[USA]" gives "Austin" and "TX" for the state kind. Where no code is found, code keeps
// its old value; other kinds just trim the name.
void LocationTokenizer::ExtractName(pz::StringW& name, pz::StringW& code, uint8 kind) const
{
    if (kind == kNameWithCountryCode) {
        const int32 bracket = AdminBracket(name);
        if (bracket > 0) {
            code = name.Mid(uint32(bracket) + 1, kCountryCodeLength);
            name.Truncate(uint32(bracket));
        }
    } else if (kind == kNameWithStateCode) {
        const int32 bracket = AdminBracket(name);
        if (bracket > 0)
            name.Truncate(uint32(bracket));
        // "name XX": a space with exactly two characters after it, not at the start.
        const uint32 length = name.GetLength();
        const char16_t* chars = name.GetPtr();
        int32 space = -1;
        for (uint32 i = length; i-- > 0;) {
            if (chars[i] == u' ') {
                space = int32(i);
                break;
            }
        }
        // In "New York NY" the last space is at 8 and 8 + 1 + 2 is the length 11, so "NY" is the
        // code; "New York" has its space at 3 and length 8, and stays whole.
        if (space > 0 && length == uint32(space) + 1 + kStateCodeLength) {
            code = name.Mid(uint32(space) + 1, kStateCodeLength);
            name.Truncate(uint32(space));
        }
    }
    name.Trimmed();
}


const char16_t* const LocationTokenizer::DIST1_DELIMITER = u"{";
const char16_t* const LocationTokenizer::DIST2_DELIMITER = u"}";
const char16_t* const LocationTokenizer::STREETNUMBER_START_DELIMITER = u"<";
const char16_t* const LocationTokenizer::STREETNUMBER_STOP_DELIMITER = u">";
const char16_t* const LocationTokenizer::ZIP_START_DELIMITER = u"(";
const char16_t* const LocationTokenizer::ZIP_STOP_DELIMITER = u")";
const char16_t* const LocationTokenizer::TEL_DELIMITER = u"Tel:";
const char16_t* const LocationTokenizer::WEB_DELIMITER = u"Web:";
const char16_t* const LocationTokenizer::EMAIL_DELIMITER = u"Email:";
const char16_t* const LocationTokenizer::EXTERNAL_DELIMITER = u"Ext:";
const char16_t* const LocationTokenizer::NEARBY_STREET_DELIMITER = u"Near:";
// The number in these three names is the character's code: 13 is the carriage return that ends a
// line, 44 the comma, 59 the semicolon.
const char16_t* const LocationTokenizer::TOKEN_DELIMITER13 = u"\r";
const char16_t* const LocationTokenizer::TOKEN_DELIMITER44 = u",";
const char16_t* const LocationTokenizer::TOKEN_DELIMITER59 = u";";

namespace {

// A piece of a packed text: start and length, already cut to the text.
struct TextPiece {
    int32 a = 0;
    int32 n = 0;
    bool Empty() const { return n <= 0; }
};

// A packed text with the rules' reads: positions are signed, since the rules' arithmetic reaches
// below 0 and past the end; every read is clamped to the text.
class PackedTextReader {
public:
    // Keeps a pointer into the text, not a copy, so the string has to stay alive and unchanged
    // while the reader is used.
    explicit PackedTextReader(const pz::StringW& text) : m_chars(text.GetPtr()), m_len(int32(text.GetLength())) {}

    int32 Length() const { return m_len; }
    // The code unit at i, 0 outside the text.
    char16_t At(int32 i) const { return i >= 0 && i < m_len ? m_chars[i] : u'\0'; }
    // The first s at or after from (as pz::StringWBase::Find finds it); -1 when none, also when
    // from lies past the end. The length is known, so no search measures the text again.
    int32 Find(const char16_t* s, int32 from) const
    {
        const char16_t first = s[0];
        for (int32 i = from < 0 ? 0 : from; i < m_len; ++i) {
            if (m_chars[i] != first)
                continue;
            int32 k = 1;
            while (s[k] && i + k < m_len && m_chars[i + k] == s[k])
                ++k;
            if (!s[k])
                return i;
        }
        return -1;
    }
    // Whether s begins at i.
    bool StartsAt(int32 i, const char16_t* s) const
    {
        int32 k = 0;
        while (s[k] && i + k < m_len && m_chars[i + k] == s[k])
            ++k;
        return !s[k];
    }
    // The text from a, n long, cut to the text; empty for n <= 0 or a start outside it.
    TextPiece Cut(int32 a, int32 n) const
    {
        // In a text of 10, a start of 7 with length 5 gives 3 characters; a start of -1 gives
        // nothing and is not moved to 0.
        if (a < 0 || a >= m_len || n <= 0)
            return TextPiece();
        return TextPiece{a, n < m_len - a ? n : m_len - a};
    }
    pz::StringW Text(TextPiece span) const
    {
        pz::StringW piece;
        if (!span.Empty())
            piece.SetString(m_chars + span.a, uint32(span.n));
        return piece;
    }
    // Into a string of the caller's, whose buffer serves the next pieces as well.
    void TextInto(TextPiece span, pz::StringW& out) const
    {
        if (span.Empty())
            out.Empty();
        else
            out.SetString(m_chars + span.a, uint32(span.n));
    }
    pz::StringW Piece(int32 a, int32 n) const { return Text(Cut(a, n)); }
    pz::StringW From(int32 a) const { return Piece(a, m_len - a); }
    void AppendTo(pz::StringW& out, TextPiece span) const
    {
        if (!span.Empty())
            out.Append(m_chars + span.a, span.n);
    }
    // Where a leading brace block closes, or -1 when the text opens none.
    int32 BraceEnd() const
    {
        // The brace has to be the first character: "{12}Main" gives 3. An unclosed block gives -1
        // too, so its "{" then stays part of the text.
        if (At(0) != u'{')
            return -1;
        const int32 p = Find(LocationTokenizer::DIST2_DELIMITER, 1);
        return p >= 1 ? p : -1;
    }

private:
    const char16_t* m_chars;
    int32 m_len;
};

void WriteField(LocationTokenizer::IAddress& address, qor::EAddressField field, const pz::StringW& value)
{
    if (!value.IsEmpty())
        address.SetField(value, field);
}

void WriteField(LocationTokenizer::IAddress& address, qor::EAddressField field, const PackedTextReader& t,
                TextPiece value, pz::StringW& scratch)
{
    if (value.Empty())
        return;
    t.TextInto(value, scratch);
    address.SetField(scratch, field);
}

// The administrative list goes through field 15 (district), which PrepareCityName reads in place
// beside the fields it fills; the field is emptied afterwards.
void WriteAdminList(LocationTokenizer::IAddress& address, const pz::StringW& list, bool cityFirst)
{
    address.SetField(list, qor::AF_District);
    // The list is read from one field of the address while others are filled, which works because
    // PrepareCityName copies the parts before it writes. A null target is skipped there.
    LocationTokenizer::PrepareCityName(address.GetField(qor::AF_District), address.GetField(qor::AF_Settlement),
                                       address.GetField(qor::AF_City), address.GetField(qor::AF_County),
                                       address.GetField(qor::AF_State), address.GetField(qor::AF_Country),
                                       address.GetField(qor::AF_CountryCode), cityFirst);
    address.SetField(pz::StringW(), qor::AF_District);
}

const char16_t* TranslatedText(CProtoStrings* strings, uint32 id)
{
    const char16_t* text = strings->GetString(id, true);
    return text ? text : u"";
}

// The name of a contact field: the translated text, or the English one without translations.
const pz::StringW& ContactFieldName(CProtoStrings* strings, uint32 id, const char16_t* english, pz::StringW& name)
{
    name.SetString(strings ? TranslatedText(strings, id) : english);
    return name;
}

void RemoveTelephone(LocationTokenizer::IContact& contact)
{
    // The telephone is held at index 0 of the contact, where TokenizePoi puts it, so a reused
    // contact does not show an old number. Other fields stay.
    if (contact.GetFieldsCount() > 0)
        contact.RemoveField(0);
}

} // namespace

pz::StringW LocationTokenizer::FillNearText(const char16_t* format, const pz::StringW& place)
{
    const char16_t* conversion = nullptr;
    // The format is a translated text, so it is checked and filled by hand: "Near %s" with "Main
    // St" gives "Near Main St". A second "%s", another use of "%" or none at all gives the place
    // alone.
    for (const char16_t* c = format; *c; ++c) {
        if (*c != u'%')
            continue;
        if (conversion || c[1] != u's')
            return place;
        conversion = c;
    }
    if (!conversion)
        return place;
    pz::StringW text;
    text.Append(format, int32(conversion - format));
    text += place.GetPtr();
    text += conversion + 2;
    return text;
}

void LocationTokenizer::Tokenize(const pz::StringW& text, pz::StringW& description, IAddress& address,
                                 IContact& contact, int type, CProtoStrings* strings, bool forcePoi)
{
    SEARCH_INFO info;
    info.type = type;
    info.text = text;
    info.text.TrimLeft();
    info.text.TrimRight();
    // Address and description start empty, so elements that the text lacks do not keep old values.
    // The contact is not cleared; the branches for the known types replace or remove its
    // telephone.
    address.Clear();
    description.Empty();
    switch (type) {
    case 0:
        TokenizeStreet(std::move(info), description, address);
        if (strings)
            description = TranslatedText(strings, kRoadsId);
        RemoveTelephone(contact);
        break;
    case 2:
        TokenizeZip(std::move(info), address);
        RemoveTelephone(contact);
        if (strings)
            description = TranslatedText(strings, kAreasId);
        break;
    case 3:
    case 4:
        TokenizePoi(std::move(info), description, address, contact, strings);
        break;
    case 1:
    case 5:
    case 6:
    case 7:
        if (forcePoi) {
            TokenizePoi(std::move(info), description, address, contact, strings);
        } else {
            TokenizeCity(std::move(info), address);
            RemoveTelephone(contact);
        }
        if (strings) {
            if (type == 1) {
                description = TranslatedText(strings, kCitiesId);
                description += u"/";
                description += TranslatedText(strings, kDistrictId);
            } else if (type == 5) {
                description = TranslatedText(strings, kCountryId);
            } else if (type == 6) {
                description = TranslatedText(strings, kStateId);
            } else {
                description = u"County";
            }
        }
        break;
    default:
        break;
    }
    // Done once here for all types, so the layouts may write their pieces with blanks around them.
    address.TrimFields();
}

int LocationTokenizer::TokenizeSet(const pz::StringW* text, pz::deque<pz::StringW>& tokens, const char16_t* delimiter)
{
    if (!text || text->IsEmpty())
        return 0;
    const PackedTextReader t(*text);
    // Empty parts count: "A;;B" gives three and "A;" two, while an empty text gives none. The
    // delimiter must be a single character, as the position moves on by one. Parts are added
    // behind what tokens already holds.
    int count = 0;
    int32 a = 0;
    for (int32 p = t.Find(delimiter, a); p >= 0; p = t.Find(delimiter, a)) {
        tokens.push_back(t.Piece(a, p - a));
        ++count;
        a = p + 1;
    }
    tokens.push_back(t.From(a));
    return count + 1;
}

void LocationTokenizer::PrepareCityName(const pz::StringW* list, pz::StringW* settlement, pz::StringW* city,
                                        pz::StringW* county, pz::StringW* state, pz::StringW* country,
                                        pz::StringW* countryCode, bool cityFirst)
{
    pz::deque<pz::StringW> tokens;
    const int n = TokenizeSet(list, tokens, TOKEN_DELIMITER59);
    if (n == 0)
        return;
    const auto set = [&tokens](pz::StringW* target, int i) {
        if (target)
            *target = tokens[size_t(i)];
    };
    int m = n;
    // From five parts on, the last two are country and country code, and the parts before them are
    // assigned by their number. "Soho;London;Greater London;England;United Kingdom;GBR" has six,
    // so m is 4 and fills settlement, city, county and state. With seven or more, just country and
    // code are set.
    if (n >= 5) {
        set(countryCode, n - 1);
        set(country, n - 2);
        if (countryCode)
            countryCode->Trimmed();
        if (country)
            country->Trimmed();
        m = n - 2;
    }
    switch (m) {
    case 1:
        set(city, 0);
        break;
    case 2:
        // Two parts can be read in two ways: city texts mean city and county, the other kinds
        // settlement and city.
        if (cityFirst) {
            set(city, 0);
            set(county, 1);
        } else {
            set(settlement, 0);
            set(city, 1);
        }
        break;
    case 3:
        set(city, 0);
        set(county, 1);
        set(state, 2);
        break;
    case 4:
        set(settlement, 0);
        set(city, 1);
        set(county, 2);
        set(state, 3);
        break;
    default:
        break;
    }
}

// Reads an optional brace block, a house number in "<>", the street, an administrative list in
// "[]" and a postal code in "()", in that order. "<12>Main St[Soho;London](W1)" gives number 12,
// street Main St, settlement Soho, city London and postal code W1.
void LocationTokenizer::TokenizeStreet(SEARCH_INFO info, pz::StringW& /*description*/, IAddress& address)
{
    const PackedTextReader t(info.text);
    const int32 len = t.Length();
    int32 start = 0;
    const int32 brace = t.BraceEnd();
    if (brace >= 1)
        start = brace + 1;
    pz::StringW number;
    if (t.At(start) == u'<') {
        const int32 q = t.Find(STREETNUMBER_STOP_DELIMITER, 2);
        if (q >= 0) {
            number = t.Piece(start + 1, q - start - 1);
            start = q + 1;
        }
    }
    int32 streetEnd = 0;
    int32 zipFrom = 0;
    pz::StringW list;
    const int32 b = t.Find(u"[", start);
    if (b < 0) {
        streetEnd = t.Find(TOKEN_DELIMITER13, start);
        if (streetEnd < 0)
            streetEnd = len;
        zipFrom = streetEnd;
    } else {
        streetEnd = b;
        const int32 e = t.Find(u"]", b + 1);
        if (e >= 1) {
            list = t.Piece(b + 1, e - b - 1);
            zipFrom = e;
        } else {
            zipFrom = b;
        }
    }
    pz::StringW zip;
    if (zipFrom < len - 1) {
        const int32 z = t.Find(ZIP_START_DELIMITER, zipFrom);
        if (z >= 0) {
            const int32 y = t.Find(ZIP_STOP_DELIMITER, z + 1);
            if (y >= 1)
                zip = t.Piece(z + 1, y - z - 1);
        }
    }
    WriteField(address, qor::AF_StreetNumber, number);
    WriteField(address, qor::AF_StreetName, t.Piece(start, streetEnd - start));
    WriteField(address, qor::AF_PostalCode, zip);
    if (!list.IsEmpty())
        WriteAdminList(address, list, false);
}

void LocationTokenizer::TokenizeCity(SEARCH_INFO info, IAddress& address)
{
    const PackedTextReader t(info.text);
    int32 start = 0;
    // The search starts one character into the name, so a "[" right at its start is not taken as
    // the list.
    int32 from = 1;
    const int32 brace = t.BraceEnd();
    if (brace >= 1) {
        start = brace + 1;
        from = brace + 2;
    }
    const int32 b = t.Find(u"[", from);
    // City texts carry their data in the list; without a closed one no field is written.
    if (b < 0)
        return;
    const int32 e = t.Find(u"]", b + 1);
    if (e <= 0)
        return;
    WriteAdminList(address, t.Piece(b + 1, e - b - 1), true);
    const pz::StringW* city = address.GetField(qor::AF_City);
    // Trimmed changes the string itself, so the test uses a copy. The name before the bracket is a
    // fallback: in "London[;England]" the list has an empty city, so London is used, with England
    // as county.
    pz::StringW trimmedCity(city ? *city : pz::StringW());
    if (trimmedCity.Trimmed().IsEmpty())
        WriteField(address, qor::AF_City, t.Piece(start, b - start).Trimmed());
}

void LocationTokenizer::TokenizeZip(SEARCH_INFO info, IAddress& address)
{
    const PackedTextReader t(info.text);
    int32 from = 0;
    const int32 brace = t.BraceEnd();
    if (brace >= 1)
        from = brace + 1;
    // The postal code always starts at index 0: a leading brace block stays in it.
    const int32 b = t.Find(u"[", from);
    // Without a list the whole text is the postal code; "75001[Paris]" gives 75001 and the city
    // Paris. An unclosed list is dropped and the code before it kept.
    if (b < 0) {
        WriteField(address, qor::AF_PostalCode, info.text);
        return;
    }
    const int32 e = t.Find(u"]", b + 1);
    WriteField(address, qor::AF_PostalCode, t.Piece(0, b));
    if (e >= 1 && e - b - 1 > 0)
        WriteAdminList(address, t.Piece(b + 1, e - b - 1), false);
}

// Finds all positions first and writes the fields at the end. The lines "Cafe[Soho;London]", "Main
// St <12>", "(W1)", "Tel:123,456" and "Open daily" give settlement Soho, city London, street Main
// St, number 12, postal code W1, telephone 123 (cut at the comma) and the description "Open
// daily". The name on the first line is not written anywhere.
void LocationTokenizer::TokenizePoi(SEARCH_INFO info, pz::StringW& description, IAddress& address,
                                    IContact& contact, CProtoStrings* strings)
{
    const PackedTextReader t(info.text);
    const int32 len = t.Length();
    const char16_t* const cr = TOKEN_DELIMITER13;

    // First line and list.
    const int32 brace = t.BraceEnd();
    const int32 s0 = brace >= 1 ? brace : 0;
    const int32 b = t.Find(u"[", s0);
    int32 listStart = -1;
    TextPiece list;
    int32 l1 = 0;
    if (b < 0) {
        l1 = t.Find(cr, 0);
        if (l1 < 0)
            l1 = len;
    } else {
        listStart = b + 1;
        const int32 e = t.Find(u"]", b + 1);
        if (e >= 1 && e - b - 1 > 0)
            list = t.Cut(b + 1, e - b - 1);
        l1 = t.Find(cr, b);
        if (l1 < 0)
            l1 = 0;
    }
    // c marks the end of the last element recognised, and the free text starts behind it. A step
    // may set it back, even to -1 when a closing sign is missing; the tests against zipEnd and
    // numEnd below move it forward again.
    int32 c = l1;

    // Street line.
    int32 streetStart = 0;
    int32 streetLen = 0;
    if (l1 < len - 1) {
        // The second line counts as the street when a line break ends it; a last line without one
        // is left to the later steps.
        const int32 s = t.Find(cr, l1 + 1);
        if (s >= 1) {
            streetStart = l1 + 1;
            streetLen = s - l1 - 1;
            c = s;
        }
    }
    int32 streetEnd = streetStart + streetLen;

    // Postal code: only a "(" that opens a line.
    TextPiece zip;
    int32 zipStart = 0;
    int32 zipEnd = 0;
    const int32 z = t.Find(ZIP_START_DELIMITER, streetStart);
    const bool zipLooked = z == 0 || (z > 0 && t.At(z - 1) == u'\r');
    if (zipLooked) {
        zipStart = z + 1;
        const int32 y = t.Find(ZIP_STOP_DELIMITER, z + 1);
        c = y;
        if (y <= zipStart) {
            zipEnd = zipStart;
        } else if (y < streetEnd) {
            zip = t.Cut(zipStart, y - z - 1);
            zipEnd = y;
            // z opens a line here and so equals streetStart, which makes the length -1: the postal
            // code has taken the street line and no street is written.
            streetLen = z - streetStart - 1;
            streetEnd = streetStart + streetLen;
        } else if (t.At(y + 1) == u'\r') {
            // Past the street line the ")" must end its line, so "(W1) x" is not taken as a postal
            // code.
            zip = t.Cut(zipStart, y - z - 1);
            zipEnd = y;
        } else {
            zipEnd = zipStart;
        }
    }

    // House number.
    TextPiece number;
    int32 numStart = 0;
    int32 numEnd = 0;
    const int32 n = t.Find(STREETNUMBER_START_DELIMITER, streetStart);
    if (n >= 0) {
        numStart = n + 1;
        const int32 g = t.Find(STREETNUMBER_STOP_DELIMITER, n + 1);
        c = g;
        bool valid = false;
        if (n < streetEnd) {
            // Inside the street line the number must be closed on the same line and not be empty;
            // it is then cut out of the street, from its front or its tail.
            valid = n + 1 < g && g < streetEnd;
            if (valid) {
                if (n == streetStart) {
                    // The number, its ">" and the space after it.
                    streetStart = g + 2;
                    streetLen = streetEnd - streetStart;
                } else {
                    // The space before the "<".
                    streetLen = n - streetStart - 1;
                }
                streetEnd = streetStart + streetLen;
            }
        } else {
            valid = g >= 1;
        }
        if (valid) {
            number = t.Cut(n + 1, g - n - 1);
            numEnd = g;
        } else {
            numEnd = n + 1;
        }
    }

    // Floor, between the number and a line-opening postal code.
    TextPiece floor;
    if (zipLooked) {
        const int32 h = t.Find(STREETNUMBER_START_DELIMITER, numStart);
        // The floor is a second "<" behind the number and ahead of the postal code: "Main St <12>
        // <3>" before a line "(W1)" gives floor 3.
        if (numStart < h && h < zipStart) {
            const int32 f = t.Find(STREETNUMBER_STOP_DELIMITER, h + 1);
            c = f;
            if (h + 1 < f && f < zipStart)
                floor = t.Cut(h + 1, f - h - 1);
        }
    }

    // Keyword lines: a keyword counts after index 0 only, its first occurrence.
    struct Keyword {
        const char16_t* word;
        int32 size;
        int32 at;
        TextPiece value;
    } keywords[] = {{TEL_DELIMITER, TEL_SIZE, -1, {}},
                    {WEB_DELIMITER, 4, -1, {}},
                    {EMAIL_DELIMITER, 6, -1, {}},
                    {EXTERNAL_DELIMITER, 4, -1, {}},
                    {NEARBY_STREET_DELIMITER, 5, -1, {}}};
    // The first occurrence of each, found in one pass as a search of each from 0 finds it.
    int missing = 5;
    for (int32 i = 0; i < len && missing > 0; ++i) {
        const char16_t unit = t.At(i);
        // A first-letter filter that spares most comparisons: a new keyword needs its first letter
        // here and missing raised by one.
        if (unit != u'T' && unit != u'W' && unit != u'E' && unit != u'N')
            continue;
        for (Keyword& k : keywords) {
            if (k.at < 0 && k.word[0] == unit && t.StartsAt(i, k.word)) {
                k.at = i;
                --missing;
            }
        }
    }
    for (Keyword& k : keywords) {
        const int32 p = k.at;
        if (p < 1)
            continue;
        const int32 from = p + k.size;
        int32 end = t.Find(cr, from + 1);
        if (end < 0)
            end = len;
        k.value = t.Cut(from, end - from);
        // c follows the order of the table, so with several keywords the free text starts after
        // the line of the last one listed that is present.
        c = end;
    }
    const Keyword& tel = keywords[0];
    const Keyword& web = keywords[1];
    const Keyword& email = keywords[2];
    const Keyword& ext = keywords[3];
    const Keyword& near = keywords[4];

    // Free text after the last element recognised.
    TextPiece freeLine;
    TextPiece rest;
    if (c < zipEnd)
        c = zipEnd + 1;
    // Nothing recognised past the start leaves c at 0 and means no free text.
    bool hasFree = true;
    if (c < numEnd)
        c = numEnd + 1;
    else if (c == 0)
        hasFree = false;
    if (hasFree && c < len - 1) {
        const int32 from = c + 1;
        const int32 e = t.Find(cr, from);
        if (e >= 1) {
            freeLine = t.Cut(from, e - from);
            rest = t.Cut(e + 1, len - e - 1);
        } else {
            freeLine = t.Cut(from, len - from);
        }
    }

    // Writes, through two strings whose buffers serve every piece.
    pz::StringW value;
    pz::StringW name;
    // A telephone line in second place would pass for the street: in the lines "Cafe", "Tel:123",
    // "Open" the street line starts at 5, as does the keyword, so it is not written.
    const int32 limit = tel.at >= 1 ? tel.at : len;
    if (!list.Empty() && listStart < limit) {
        t.TextInto(list, value);
        WriteAdminList(address, value, false);
    }
    if (streetLen > 0 && streetStart < limit)
        WriteField(address, qor::AF_StreetName, t, t.Cut(streetStart, streetLen), value);
    // Comes after the street name because it replaces it. Without translations the line is
    // ignored.
    if (!near.value.Empty() && strings) {
        const char16_t* format = TranslatedText(strings, kNearId);
        if (*format)
            address.SetField(FillNearText(format, t.Text(near.value)), qor::AF_StreetName);
    }
    WriteField(address, qor::AF_PostalCode, t, zip, value);
    WriteField(address, qor::AF_StreetNumber, t, number, value);
    WriteField(address, qor::AF_BuildingFloor, t, floor, value);

    if (!tel.value.Empty()) {
        TextPiece phone = tel.value;
        const int32 comma = t.Find(TOKEN_DELIMITER44, phone.a);
        if (comma >= 0 && comma < phone.a + phone.n)
            phone.n = comma - phone.a;
        ContactFieldName(strings, kPhoneId, u"Phone", name);
        t.TextInto(phone, value);
        // The telephone has to come before the other contact fields, so that in an empty contact
        // it gets index 0, where RemoveTelephone looks for it.
        if (contact.GetFieldsCount() == 0)
            contact.AddField(qor::CIFT_Phone, value, name);
        else
            contact.SetField(0, qor::CIFT_Phone, value.GetPtr(), name.GetPtr());
    } else {
        RemoveTelephone(contact);
    }
    if (!web.value.Empty()) {
        t.TextInto(web.value, value);
        contact.AddField(qor::CIFT_Web, value, ContactFieldName(strings, kUrlId, u"URL", name));
    }
    if (!email.value.Empty()) {
        t.TextInto(email.value, value);
        contact.AddField(qor::CIFT_Email, value, ContactFieldName(strings, kEmailId, u"Email", name));
    }
    if (!ext.value.Empty()) {
        // Entry by entry between ";": "type:value", types 3 and 4 kept.
        name.SetString(EXTERNAL_DELIMITER);
        const int32 extEnd = ext.value.a + ext.value.n;
        for (int32 a = ext.value.a; a <= extEnd;) {
            int32 stop = t.Find(TOKEN_DELIMITER59, a);
            if (stop < 0 || stop > extEnd)
                stop = extEnd;
            // The colon may belong to a later entry, hence the test against stop.
            // "3:abc;7:x;4:a:b" gives "abc" as type 3 and "a:b" as type 4; an entry without a type
            // counts as 0 and is dropped.
            const int32 colon = t.Find(u":", a);
            if (colon >= 0 && colon < stop) {
                const uint32 type = colon > a ? info.text.ToUInt(uint32(a), uint32(colon - a)) : 0;
                if (type == 3 || type == 4) {
                    t.TextInto(t.Cut(colon + 1, stop - colon - 1), value);
                    contact.AddField(qor::EContactInfoFieldType(type), value, name);
                }
            }
            a = stop + 1;
        }
    }

    description.Empty();
    t.AppendTo(description, freeLine);
    if (!rest.Empty()) {
        if (!description.IsEmpty())
            description += u" ";
        t.AppendTo(description, rest);
    }
}
