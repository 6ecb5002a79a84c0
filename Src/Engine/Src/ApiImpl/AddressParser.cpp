#include <Engine/ApiImpl/AddressParser.h>

#include <DBTools/CountryData.h>
#include <DBTools/FixedSizeIso.h>
#include <Platform/Strings/IsoCodes.h>
#include <Platform/Strings/StrOps.h>
#include <Platform/Utils/System.h>

namespace qorImpl {

// Named apart: the engine compiles its files in unity batches.
namespace address_parser {
namespace {

// The keywords in the order they are tried: a name that is a prefix of several (an empty one, say)
// takes the first.
struct TTagKeyword {
    const char16_t* name;
    qor::EAddressField field;
};
constexpr TTagKeyword kTagKeywords[] = {
    {u"street", qor::AF_StreetName}, {u"number", qor::AF_StreetNumber}, {u"zip code", qor::AF_PostalCode},
    {u"City", qor::AF_City},         {u"SETTLEMENT", qor::AF_Settlement}, {u"COUNTY", qor::AF_County},
    {u"COUNTRY", qor::AF_Country},
};

// The country data's default entry, for a two-letter code it does not know.
constexpr char kUnknownCountry[] = "ZZZ";
// The format of an address without a country code.
constexpr char kDefaultCountry[] = "GBR";
// What the format language never names: Parse() shows every field below it.
constexpr size_t kNamedFields = 18;

// The alpha-3 code under which the address format of a country code is kept.
TIso3 FormatCountry(const qor::IString& code)
{
    TIso3 iso(kDefaultCountry);
    switch (code.GetLength()) {
    case 3: {
        // Taken as it is, case and all: the resource's codes are upper case.
        pz::StringA utf8;
        utf8.SetString(code.GetData(), 3);
        iso.SetIsoFromString(utf8.GetPtr(), static_cast<int32>(utf8.GetLength()));
        break;
    }
    case 2: {
        pz::StringW upper(code.GetData(), 2);
        upper.ToUpper();
        const char16_t* letters = upper.GetPtr();
        // A unit beyond one byte would pack as another letter.
        const int packed = letters[0] <= 0xFF && letters[1] <= 0xFF
                               ? pz::IsoCountry::ConvertCountryIso2_to_Iso3(
                                     static_cast<unsigned short>(letters[0] | letters[1] << 8))
                               : 0;
        iso = packed > 0 ? TIso3(static_cast<unsigned>(packed)) : TIso3(kUnknownCountry);
        break;
    }
    default: break;
    }
    return iso;
}

} // namespace
} // namespace address_parser

CAddressInfo::CAddressParser::CAddressParser(const qor::IAddressInfo* address) : m_pAddress(address)
{
    if (!address)
        return;
    const pz::StringA format =
        CCountryDataResource::LoadCountryAddressFormat(address_parser::FormatCountry(address->GetFieldName(qor::AF_CountryCode)));
    m_Format.SetString(format.GetPtr(), format.GetLength());
}

void CAddressInfo::CAddressParser::Parse(const pz::vector<bool>& filter)
{
    m_Lines.clear();
    m_Filter.assign(filter.begin(), filter.end());
    while (HasNextLine()) {
        const size_t before = m_Lines.size();
        m_Lines.push_back(pz::StringW());
        if (m_Lines.size() == before) {
            // Out of memory: the lines made so far stand.
            m_Lines.get_allocator().set_alloc_failed(false);
            return;
        }
        if (!GetNextLine(m_Lines.back()))
            return;
    }
}

void CAddressInfo::CAddressParser::Parse()
{
    pz::vector<bool> all(m_Filter);
    if (all.size() > address_parser::kNamedFields)
        all.resize(address_parser::kNamedFields);
    while (all.size() < address_parser::kNamedFields) {
        const size_t before = all.size();
        all.push_back(true);
        if (all.size() == before)
            break;
    }
    Parse(all);
}

bool CAddressInfo::CAddressParser::GetNextLine(pz::StringW& line)
{
    const int32 end = static_cast<int32>(m_Format.GetLength());
    if (m_nPos >= end)
        return false;
    const int32 bang = m_Format.Find(u'!', static_cast<uint32>(m_nPos));
    const int32 stop = bang < 0 ? end : bang;
    if (!ParseLine(m_nPos, stop, line))
        return false;
    m_nPos = bang < 0 ? end : bang + 1;
    return true;
}

bool CAddressInfo::CAddressParser::ParseLine(int from, int to, pz::StringW& line)
{
    const char16_t* format = m_Format.GetPtr();
    // The units of the last separator written, taken back when nothing follows it.
    uint32 pending = 0;
    bool remember = false;
    bool appended = false;
    for (int i = from; i < to;) {
        const char16_t c = format[i];
        if (c == u'?' || c == u',' || c == u'~') {
            line.Truncate(line.GetLength() - pending);
            pending = 0;
            if (!line.IsEmpty()) {
                const bool space = c == u'?';
                if (!line.Append(space ? u" " : u", ", space ? 1 : 2))
                    return false;
                pending = space ? 1 : 2;
            }
            remember = c == u'~' && appended;
            ++i;
            continue;
        }
        if (c == u'|') {
            if (!remember && !appended) {
                ++i;
                continue;
            }
            // The alternative is skipped: past its ">". Without one nothing can follow.
            const int32 nAdvance = m_Format.Find(u'>', static_cast<uint32>(i));
            PZ_ASSERT(nAdvance != -1);
            if (nAdvance == -1)
                break;
            i = nAdvance + 1;
            continue;
        }
        const int32 nAdvance = m_Format.Find(u'>', static_cast<uint32>(i));
        PZ_ASSERT(nAdvance != -1);
        if (nAdvance == -1)
            break;
        if (!AppendString(format + i + 1, static_cast<unsigned>(nAdvance - i - 1), line, appended))
            return false;
        // The separator before a tag that wrote text stays.
        if (appended)
            pending = 0;
        i = nAdvance + 1;
    }
    line.Truncate(line.GetLength() - pending);
    return true;
}

bool CAddressInfo::CAddressParser::AppendString(const char16_t* name, unsigned int length, pz::StringW& line,
                                                bool& appended)
{
    appended = false;
    const qor::EAddressField field = FieldOfTag(name, length);
    if (static_cast<size_t>(field) >= m_Filter.size() || !m_Filter[static_cast<size_t>(field)] || !m_pAddress)
        return true;
    const qor::IString& text = m_pAddress->GetFieldName(field);
    if (text.GetLength() <= 0)
        return true;
    if (!line.Append(text.GetData(), text.GetLength()))
        return false;
    appended = true;
    return true;
}

qor::EAddressField CAddressInfo::CAddressParser::FieldOfTag(const char16_t* name, unsigned int length)
{
    for (const address_parser::TTagKeyword& keyword : address_parser::kTagKeywords)
        if (pz::wcsncmp_nocase(name, keyword.name, length) == 0)
            return keyword.field;
    return qor::AF_State;
}

} // namespace qorImpl
