// A country's address format from outside: the input is the format text as the country data
// carries it (UTF-8), laid out for a full address by the address parser with every field and
// with a filter, joined into the one-line address, and taken into a landmark's name and details.
// Nothing may crash or loop; no line starts or ends with a separator (the field texts have none
// at their ends), the lines are at most the format's lines, and the joined address is trimmed.
#include <DBTools/CountryData.h>
#include <Engine/ApiImpl/AddressParser.h>
#include <Engine/ApiImpl/LandmarkFormat.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Platform/STL/shared_ptr.h>

#include "support/FuzzPlatform.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

using namespace qorImpl;

// Every country has the input's format.
class FormatResource : public CCountryDataResource {
public:
    CCountryData GetCountryDataByIso3Code(const TIso3& code) const override
    {
        const CCountryDataImplPtr country = pz::make_shared<CCountryDataImpl>();
        if (!country)
            return CCountryData();
        country->m_Iso3 = code;
        country->m_AddressFormat.SetString(m_Format.data(), uint32(m_Format.size()));
        return CCountryData(country);
    }
    std::string m_Format;
};

struct Held {
    pz::shared_ptr<FormatResource> resource = pz::make_shared<FormatResource>();
    Held() { CCountryDataResource::SetInstance(resource); }
};

bool IsSeparatorEnd(char16_t c) { return c == u' ' || c == u','; }

void CheckLines(CAddressInfo::CAddressParser& parser, int formatLines)
{
    qorfuzz::Check(parser.GetLineCount() <= formatLines);
    for (int i = 0; i < parser.GetLineCount(); ++i) {
        const pz::StringW& line = parser.GetLine(i);
        const uint32 length = line.GetLength();
        qorfuzz::Check(length == 0 || (!IsSeparatorEnd(line.GetPtr()[0]) && !IsSeparatorEnd(line.GetPtr()[length - 1])));
    }
}

void CheckJoined(const qor::IString& text)
{
    const int length = text.GetLength();
    qorfuzz::Check(length == 0 || (text.GetData()[0] != u' ' && text.GetData()[length - 1] != u' ' &&
                                   text.GetData()[length - 1] != u','));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qorfuzz::StartPlatform();
    if (size > 4096)
        return 0;
    static Held* held = new Held();
    // The resource's texts end at their first zero byte.
    held->resource->m_Format.assign(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
    const uint8_t shown = size ? data[0] : 0xFF;

    CLandmark landmark;
    CAddressInfo& address = landmark.GetAddress();
    const char16_t* texts[] = {u"Ext",   u"Floor 2", u"Tower", u"Room 5", u"Zone A", u"High Street", u"12",
                               u"AB1 2CD", u"Hamlet", u"Town",  u"Shire", u"State",  u"ST",          u"Land",
                               u"GBR",   u"Docks",   u"First", u"Second", u"Part"};
    for (int f = 0; f < qor::AF_FieldCount; ++f)
        address.SetFieldName(texts[f], qor::EAddressField(f));

    // The format's lines as the parser counts them: its "!" after the text it converted.
    pz::StringW format;
    format.SetString(held->resource->m_Format.c_str());
    int formatLines = 1;
    for (const char16_t* c = format.GetPtr(); *c; ++c)
        formatLines += *c == u'!';

    {
        CAddressInfo::CAddressParser parser(&address);
        parser.Parse();
        CheckLines(parser, formatLines);
    }
    {
        pz::vector<bool> filter;
        filter.assign(size_t(qor::AF_FieldCount), false);
        for (size_t f = 0; f < filter.size(); ++f)
            filter[f] = (shown >> (f % 8)) & 1;
        CAddressInfo::CAddressParser parser(&address);
        parser.Parse(filter);
        CheckLines(parser, formatLines);
    }

    CString text;
    CObjListImpl<qor::IString, CString, qor::String> lines;
    CLandmarkFormat::FormatAddress(text, address, nullptr, nullptr, &lines);
    CheckJoined(text);
    qorfuzz::Check(lines.GetCount() <= formatLines);
    CListImpl<int, int> include, exclude;
    for (const int id : {5, 6, 9, 13, 40})
        include.AppendItem(id);
    exclude.AppendItem(6);
    CLandmarkFormat::FormatAddress(text, address, &include, &exclude, nullptr);
    CheckJoined(text);

    CString name, details;
    for (const bool skipCountry : {false, true}) {
        CLandmarkFormat::FormatLandmarkDetails(name, details, landmark, skipCountry);
        landmark.SetName(CString(u"<12>High Street", -1));
        CLandmarkFormat::FormatLandmarkDetails(name, details, landmark, skipCountry);
        landmark.SetName(CString());
    }
    return 0;
}
