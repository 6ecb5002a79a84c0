// The landmark texts: the one-line address, the display name, the details line, the waypoint
// name, and the completion of an address from the map.
#include <Engine/ApiImpl/LandmarkFormat.h>

#include <API/LocalizationManager.h>
#include <DBTools/ProtoStrings.h>
#include <Engine/ApiImpl/AddressParser.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Platform/STL/stl_vector.h>
#include <Search/LocationTokenizer.h>

namespace qorImpl {

// Named apart: the engine compiles its files in unity batches, whose anonymous namespaces meet.
namespace landmark_text {
namespace {

// Translated strings: "Unknown", "Near %s", "Unnamed street".
constexpr uint32 kUnknownText = 0xB590BF1Eu;
constexpr uint32 kNearText = LocationTokenizer::kNearId;
constexpr uint32 kUnnamedStreetText = 0x75409B2Du;
// The icon the search gives a postal area: its name is the city with the postal code.
constexpr int kPostalAreaIcon = 6108;
// The street a nameless waypoint's landmark is formatted with, so that its street and number
// stay out of the details; never shown.
constexpr char16_t kStandInStreet[] = u"Unknown_xyz";

using TFieldFilter = pz::vector<bool>;

pz::StringW TextOf(const qor::IString& text) { return pz::StringW(text.GetData(), uint32(text.GetLength())); }
pz::StringW FieldOf(const qor::IAddressInfo& address, qor::EAddressField field)
{
    return TextOf(address.GetFieldName(field));
}
bool HasField(const qor::IAddressInfo& address, qor::EAddressField field)
{
    return address.GetFieldName(field).GetLength() > 0;
}
void Assign(qor::IString& out, const pz::StringW& text) { out.Assign(text.GetPtr(), int(text.GetLength())); }

// The text of a translated string in the interface language; empty without one.
pz::StringW Translated(uint32 id)
{
    const CProtoStrings* strings = dynamic_cast<const CProtoStrings*>(SDK::GetLocalization());
    const char16_t* text = strings ? strings->GetString(id, true) : nullptr;
    return pz::StringW(text ? text : u"");
}

// The translated "Near %s" around place; nothing for no place.
pz::StringW NearText(const pz::StringW& format, const pz::StringW& place)
{
    if (place.IsEmpty())
        return pz::StringW();
    return LocationTokenizer::FillNearText(format.IsEmpty() ? u"" : format.GetPtr(), place);
}

TFieldFilter NoFields()
{
    TFieldFilter filter;
    filter.assign(size_t(qor::AF_FieldCount), false);
    return filter;
}

void MarkFields(TFieldFilter& filter, const qor::IList<int>& fields, bool on)
{
    const int count = fields.GetCount();
    for (int i = 0; i < count; ++i)
        if (const int* id = fields.GetItem(i))
            if (unsigned(*id) < unsigned(qor::AF_FieldCount) && size_t(*id) < filter.size())
                filter[size_t(*id)] = on;
}

// The address's lines for the filter joined into one: each trimmed, one equal to the line before
// it and empty ones left out. lines, when given, receives every line joined.
pz::StringW JoinedAddress(const qor::IAddressInfo& address, const TFieldFilter& filter,
                          qor::IList<qor::IString>* lines)
{
    CAddressInfo::CAddressParser parser(&address);
    parser.Parse(filter);
    pz::StringW result;
    const int count = parser.GetLineCount();
    for (int i = 0; i < count; ++i) {
        const pz::StringW& raw = parser.GetLine(i);
        if (i > 0 && raw.Compare(parser.GetLine(i - 1).GetPtr()) == 0)
            continue;
        pz::StringW line(raw);
        line.Trimmed();
        if (line.IsEmpty())
            continue;
        if (!result.IsEmpty())
            result += u", ";
        result += line.GetPtr();
        if (lines)
            lines->AppendItem(CString(line.GetPtr(), int(line.GetLength())));
    }
    const uint32 length = result.GetLength();
    if (length >= 2 && result.GetPtr()[length - 2] == u',' && result.GetPtr()[length - 1] == u' ')
        result.Truncate(length - 2);
    return result;
}

// Street and house number as the country's format orders them.
pz::StringW StreetAndNumber(const qor::IAddressInfo& address)
{
    TFieldFilter filter = NoFields();
    filter[qor::AF_StreetName] = filter[qor::AF_StreetNumber] = true;
    return JoinedAddress(address, filter, nullptr);
}

pz::StringW DisplayName(const qor::ILandmark& landmark)
{
    if (landmark.GetName().GetLength() > 0)
        return TextOf(landmark.GetName());
    const qor::IAddressInfo& address = landmark.GetAddress();
    if (HasField(address, qor::AF_StreetName))
        return StreetAndNumber(address);
    if (HasField(address, qor::AF_City)) {
        pz::StringW name = FieldOf(address, qor::AF_City);
        if (landmark.GetIcon().GetUid() == kPostalAreaIcon) {
            name += u' ';
            name += address.GetFieldName(qor::AF_PostalCode).GetData();
        }
        return name;
    }
    for (const qor::EAddressField field : {qor::AF_Settlement, qor::AF_County, qor::AF_State, qor::AF_Country})
        if (HasField(address, field))
            return FieldOf(address, field);
    return Translated(kUnknownText);
}

void Details(pz::StringW& name, pz::StringW& details, const qor::ILandmark& landmark, bool skipCountry)
{
    const qor::IAddressInfo& address = landmark.GetAddress();
    name = DisplayName(landmark);
    name.Trimmed();
    // An address-like name, "<12> High Street" say, is shown by street and number; one holding
    // "<<" is a name of its own.
    if (name.GetPtr()[0] == u'<' && name.Find(u"<<") < 0)
        name = StreetAndNumber(address);

    // The fields the name does not say already.
    TFieldFilter filter = NoFields();
    const auto add = [&](qor::EAddressField field) {
        const qor::IString& text = address.GetFieldName(field);
        const bool added = text.GetLength() > 0 && name.Find(text.GetData()) < 0;
        if (added)
            filter[field] = true;
        return added;
    };
    if (add(qor::AF_StreetName))
        filter[qor::AF_StreetNumber] = true;
    for (const qor::EAddressField field :
         {qor::AF_Settlement, qor::AF_City, qor::AF_District, qor::AF_County, qor::AF_State})
        add(field);
    if (!skipCountry)
        add(qor::AF_Country);
    details = JoinedAddress(address, filter, nullptr);
    details.Trimmed();
    if (details.GetPtr()[0] == u',' && details.GetPtr()[1] == u' ')
        details.Remove(0, 2);

    // A place whose settlement and city are one name shows it once.
    const pz::StringW settlement = FieldOf(address, qor::AF_Settlement);
    if (!settlement.IsEmpty() && settlement.Compare(address.GetFieldName(qor::AF_City).GetData()) == 0) {
        const uint32 length = settlement.GetLength();
        const int32 at = details.Find(settlement.GetPtr());
        if (at == 0) {
            pz::StringW rest = details.Mid(length);
            if (rest.Find(settlement.GetPtr()) >= 0) {
                rest.TrimLeft(u", ");
                details = rest;
            }
        } else if (at > 0) {
            pz::StringW rest = details.Mid(uint32(at) + length);
            if (rest.Find(settlement.GetPtr()) > 0) {
                rest.TrimLeft(u", ");
                pz::StringW joined = details.Left(uint32(at));
                joined += rest.GetPtr();
                details = joined;
            }
        }
    }
    if (details.IsEmpty() && landmark.GetDescription().GetLength() > 0)
        details = TextOf(landmark.GetDescription());
    if (name.IsEmpty() && details.IsEmpty())
        details = TextOf(landmark.GetName());
}

// The pieces of text split at ";" and ",", each trimmed.
pz::vector<pz::StringW> Tokens(const pz::StringW& text)
{
    pz::vector<pz::StringW> tokens;
    uint32 start = 0;
    const uint32 length = text.GetLength();
    for (uint32 i = 0; i <= length; ++i) {
        if (i < length && text.GetPtr()[i] != u';' && text.GetPtr()[i] != u',')
            continue;
        pz::StringW token = text.Mid(start, i - start);
        token.Trimmed();
        tokens.push_back(std::move(token));
        start = i + 1;
    }
    return tokens;
}

// An empty text is no token: an empty field is an absent one.
bool IsToken(const pz::vector<pz::StringW>& tokens, const pz::StringW& text)
{
    if (text.IsEmpty())
        return false;
    for (const pz::StringW& token : tokens)
        if (token.Compare(text.GetPtr()) == 0)
            return true;
    return false;
}

void AppendDetails(pz::StringW& out, const pz::StringW& details)
{
    out += u", ";
    out += details.GetPtr();
}


void FormatAddress(qor::IString& out, const qor::IAddressInfo& address, const qor::IList<int>* include,
                   const qor::IList<int>* exclude, qor::IList<qor::IString>* lines)
{
    TFieldFilter filter;
    filter.assign(size_t(qor::AF_FieldCount), include == nullptr);
    if (include)
        MarkFields(filter, *include, true);
    if (exclude)
        MarkFields(filter, *exclude, false);
    Assign(out, JoinedAddress(address, filter, lines));
}

void FormatName(qor::IString& out, const qor::ILandmark& landmark)
{
    Assign(out, DisplayName(landmark));
}

void FormatLandmarkDetails(qor::IString& name, qor::IString& details, const qor::ILandmark& landmark, bool skipCountry)
{
    pz::StringW shownName, shownDetails;
    Details(shownName, shownDetails, landmark, skipCountry);
    Assign(name, shownName);
    Assign(details, shownDetails);
}

void FillAddress(qor::ILandmark* landmark, bool force)
{
    if (!landmark)
        return;
    qor::IAddressInfo& address = landmark->GetAddress();
    if (!force && (HasField(address, qor::AF_City) || HasField(address, qor::AF_Settlement) ||
                   HasField(address, qor::AF_County)))
        return;
    // Through the changeable coordinates: the landmark's cached position is dropped.
    const qor::ICoordinates& at = landmark->GetCoordinates();
    const CMapView* view = SDK::GetPrimaryMapView();
    if (!view)
        return;
    CObjListImpl<qor::ILandmark, CLandmark, qor::Landmark> nearest;
    view->GetNearestLocations(nearest, CCoordinates(at.GetLatitude(), at.GetLongitude(), 0.0));
    const qor::ILandmark* first = nearest.GetItem(0);
    if (!first)
        return;
    const qor::IAddressInfo& found = first->GetAddress();
    const auto fill = [&](qor::EAddressField field, bool onlyFromText) {
        if (!HasField(address, field) && (!onlyFromText || HasField(found, field)))
            address.SetFieldName(found.GetFieldName(field), field);
    };
    fill(qor::AF_StreetName, false);
    fill(qor::AF_City, false);
    fill(qor::AF_County, false);
    fill(qor::AF_Settlement, true);
    if (force) {
        fill(qor::AF_Country, true);
        fill(qor::AF_CountryCode, true);
    }
}

void WaypointName(const qor::ILandmark& constLandmark, CString& out, bool fillAddress)
{
    // The landmark is changed on purpose, as its callers expect.
    qor::ILandmark& landmark = const_cast<qor::ILandmark&>(constLandmark);
    if (fillAddress)
        FillAddress(&landmark, false);

    qor::IAddressInfo& address = landmark.GetAddress();
    pz::StringW name = TextOf(landmark.GetName());
    const pz::StringW street = FieldOf(address, qor::AF_StreetName);
    const pz::StringW number = FieldOf(address, qor::AF_StreetNumber);
    const pz::StringW settlement = FieldOf(address, qor::AF_Settlement);
    const pz::StringW city = FieldOf(address, qor::AF_City);
    const pz::StringW county = FieldOf(address, qor::AF_County);
    const pz::StringW state = FieldOf(address, qor::AF_State);
    const pz::StringW near = Translated(kNearText);
    const pz::StringW cityText = NearText(near, city);
    const pz::StringW settlementText = NearText(near, settlement);

    // "Near <city>" says nothing that a street does not say better.
    if (!street.IsEmpty() && !name.IsEmpty() &&
        (name.Compare(cityText.GetPtr()) == 0 || name.Compare(settlementText.GetPtr()) == 0))
        name.Empty();

    // "Label; Place" that names one of the landmark's places is shown as it is.
    const int32 semicolon = name.Find(u"; ");
    if (semicolon > 0) {
        const pz::StringW after = name.Mid(uint32(semicolon) + 2);
        bool place = false;
        for (const pz::StringW* text : {&settlement, &city, &county, &state})
            place = place || (!text->IsEmpty() && after.Find(text->GetPtr()) >= 0);
        if (!after.IsEmpty() && place) {
            name.ReplaceChars(u";", u',');
            Assign(out, name);
            return;
        }
    }

    // The landmark formatted without its name; a stand-in street keeps street and number out of
    // the details of a named landmark without one.
    landmark.SetName(CString());
    const bool standInStreet = street.IsEmpty() && !name.IsEmpty();
    if (standInStreet)
        address.SetFieldName(CString(kStandInStreet, -1), qor::AF_StreetName);
    pz::StringW shownName, details;
    Details(shownName, details, landmark, true);
    shownName.Trimmed();
    details.Trimmed();
    if (shownName.Compare(kStandInStreet) == 0)
        shownName.Empty();
    landmark.SetName(CString(name.GetPtr(), int(name.GetLength())));
    if (standInStreet)
        address.SetFieldName(CString(), qor::AF_StreetName);

    bool streetFound = false, placeFound = false, detailsFound = false;
    if (!name.IsEmpty()) {
        const pz::vector<pz::StringW> tokens = Tokens(name);
        streetFound = IsToken(tokens, street);
        // "<12>High Street, ...": the number in the brackets, the street inside the first token.
        const int32 close = name.Find(u'>');
        if (!streetFound && !street.IsEmpty() && !number.IsEmpty() && name.GetPtr()[0] == u'<' && close >= 1 &&
            name.Find(u"<<") < 0 && name.Find(u">>") < 0 && name.Find(number.GetPtr()) == 1 && !tokens.empty())
            streetFound = tokens[0].Find(street.GetPtr()) > 0;
        placeFound = IsToken(tokens, city) || IsToken(tokens, settlement) || IsToken(tokens, cityText) ||
                     IsToken(tokens, settlementText);
        detailsFound = IsToken(tokens, details);
    }

    const bool addDetails = !details.IsEmpty() && !detailsFound && !placeFound;
    pz::StringW result;
    if (streetFound || name.IsEmpty()) {
        if (!shownName.IsEmpty()) {
            result = shownName;
            if (!details.IsEmpty())
                AppendDetails(result, details);
        } else if (!name.IsEmpty()) {
            result = name;
            if (addDetails)
                AppendDetails(result, details);
        } else {
            result = Translated(kUnnamedStreetText);
            if (!details.IsEmpty())
                AppendDetails(result, details);
        }
    } else {
        result = name;
        if (addDetails)
            AppendDetails(result, details);
    }
    Assign(out, result);
}

} // namespace
} // namespace landmark_text

void CLandmarkFormat::FormatAddress(qor::IString& out, const qor::IAddressInfo& address, const qor::IList<int>* include,
                                    const qor::IList<int>* exclude, qor::IList<qor::IString>* lines)
{
    landmark_text::FormatAddress(out, address, include, exclude, lines);
}

void CLandmarkFormat::FormatName(qor::IString& out, const qor::ILandmark& landmark)
{
    landmark_text::FormatName(out, landmark);
}

void CLandmarkFormat::FormatLandmarkDetails(qor::IString& name, qor::IString& details, const qor::ILandmark& landmark,
                                            bool skipCountry)
{
    landmark_text::FormatLandmarkDetails(name, details, landmark, skipCountry);
}

void CLandmarkFormat::GetFormattedWaypointName(const qor::ILandmark& landmark, CString& out, bool fillAddress)
{
    landmark_text::WaypointName(landmark, out, fillAddress);
}

void CLandmarkFormat::FillLandmarkAddressInfo(qor::ILandmark* landmark, bool force)
{
    landmark_text::FillAddress(landmark, force);
}

} // namespace qorImpl
