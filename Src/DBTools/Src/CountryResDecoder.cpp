// The first pass over the countries resource: the country records and the sections' positions.
#include "CountryDataResourceImpl.h"

#include <Platform/Utils/AppVariant.h>
#include <Platform/Utils/System.h>

namespace decoder {

namespace {

using TInfo = TCountryResDecoder::TCountryInfo;
using pz::StructDecoder;
// Lets a coordinate held in the resource as float be decoded straight into a field of another
// type.
template <class To> StructDecoder::PCastVal<float, To> AsDouble(To& target)
{
    return StructDecoder::PCastVal<float, To>(target);
}

// Only the low four bits select a variant, so the result is 0 to 15: an application variant of
// 0x23 gives 3.
uint32 Variant() { return pz::TAppVariant::m_nAppVariant & 0xF; }

// The shield fields sit in the one info record that every country and shield is decoded into. They
// are zeroed before each use so that nothing from the previous shield shows up in the next.
void ClearShield(TInfo& info)
{
    info.m_ShieldType = info.m_RoutePriority = info.m_RoadCodeImportance = 0;
    for (float& v : info.m_TextRect)
        v = 0;
    info.m_TextColor = info.m_SignpostBackgroundColor = info.m_SignpostTextColor = 0;
    info.m_AllowTwoLines = info.m_UsePrefix = info.m_UseSuffix = 0;
    info.m_ShieldImageOffset = 0;
}

// Resets what the previous country left in the shared record. The resource pointer and the file
// stay, as they are set once in the constructor and serve all the countries.
bool BeginCountry(TInfo& info, bool& skip)
{
    skip = false;
    info.m_LeftDriveSide = false;
    info.m_Iso3.Empty();
    info.m_Iso2.Empty();
    info.m_AddressFormat.Empty();
    info.m_NativeName.Empty();
    info.m_Longitude = info.m_Latitude = 0;
    info.m_West = info.m_South = info.m_East = info.m_North = 0;
    info.m_FlagOffset = 0;
    ClearShield(info);
    info.m_Shields.clear();
    info.m_WikiLanguages.clear();
    info.m_OfficialLanguages.clear();
    info.m_NativeNameVariants.clear();
    info.m_FlagVariants.clear();
    return true;
}

// Clears only the single-shield fields: the list of shields already finished for this country must
// survive until EndCountry.
bool BeginShield(TInfo& info, bool& skip)
{
    skip = false;
    ClearShield(info);
    return true;
}

// The numbers are the field numbers of the encoded shield record and must match the data. The
// chain stops at the first field that fails, and that failure is the result.
bool MapShield(StructDecoder& d, TInfo& info)
{
    const pz::function<bool, StructDecoder&, TInfo&> mapRect = [](StructDecoder& r, TInfo& i) {
        return r.add(1, i.m_TextRect[0]) && r.add(2, i.m_TextRect[1]) && r.add(3, i.m_TextRect[2]) &&
               r.add(4, i.m_TextRect[3]);
    };
    return d.add(1, info.m_ShieldType) && d.add_struct<TInfo>(2, info, mapRect) && d.add(3, info.m_TextColor) &&
           d.add(4, info.m_AllowTwoLines) && d.add(5, info.m_UsePrefix) && d.add(6, info.m_UseSuffix) &&
           d.add(7, info.m_ShieldImageOffset) && d.add(8, info.m_RoutePriority) &&
           d.add(9, info.m_SignpostBackgroundColor) && d.add(10, info.m_SignpostTextColor) &&
           d.add(11, info.m_RoadCodeImportance);
}

// Turns the decoded fields into a shield object of its own and appends it to the country's list,
// since BeginShield wipes those fields for the next one.
bool EndShield(TInfo& info)
{
    pz::shared_ptr<CShieldImpl> shield = pz::make_shared<CShieldImpl>();
    if (!shield)
        return false;
    shield->m_TextRect.left = info.m_TextRect[0];
    shield->m_TextRect.top = info.m_TextRect[1];
    shield->m_TextRect.right = info.m_TextRect[2];
    shield->m_TextRect.bottom = info.m_TextRect[3];
    // The offset is still relative to the images section here; end() makes it absolute.
    shield->m_pImage = pz::make_shared<TCountryResIconBlobDataSource>(info.m_ShieldImageOffset, info.m_File);
    shield->m_Type = info.m_ShieldType;
    shield->m_RoutePriority = info.m_RoutePriority;
    shield->m_RoadCodeImportance = info.m_RoadCodeImportance;
    shield->m_TextColor = info.m_TextColor;
    shield->m_SignpostBackgroundColor = info.m_SignpostBackgroundColor;
    shield->m_SignpostTextColor = info.m_SignpostTextColor;
    shield->m_UsePrefix = info.m_UsePrefix != 0;
    shield->m_UseSuffix = info.m_UseSuffix != 0;
    shield->m_AllowTextOnTwoLines = info.m_AllowTwoLines != 0;
    const size_t before = info.m_Shields.size();
    info.m_Shields.push_back(shield);
    return info.m_Shields.size() > before;
}

// Builds the country from the decoded fields and hands it to the resource. Variants are resolved
// here because the whole list must have been read first. The first match wins and without one the
// plain value stays: for variant 3, flags (1, 100) and (3, 250) give offset 250.
bool EndCountry(TInfo& info)
{
    const uint32 variant = Variant();
    for (const pz::pair<uint32, uint32>& flag : info.m_FlagVariants)
        if (flag.first == variant) {
            info.m_FlagOffset = flag.second;
            break;
        }
    for (const pz::pair<uint32, pz::StringA>& name : info.m_NativeNameVariants)
        if (name.first == variant) {
            info.m_NativeName = name.second;
            break;
        }
    CCountryDataImplPtr country = pz::make_shared<CCountryDataImpl>();
    if (!country)
        return false;
    country->m_NativeName = info.m_NativeName;
    country->m_Iso2.SetIsoFromString(info.m_Iso2.GetString(), int32(std::strlen(info.m_Iso2.GetString())));
    country->m_Iso3.SetIsoFromString(info.m_Iso3.GetString(), int32(std::strlen(info.m_Iso3.GetString())));
    country->m_AddressFormat = info.m_AddressFormat;
    country->m_ReferencePoint = pz::vec2d(info.m_Longitude, info.m_Latitude);
    // South goes to top and north to bottom, so top holds the smaller latitude, opposite to how a
    // drawn map looks.
    country->m_BoundingRectangle.left = info.m_West;
    country->m_BoundingRectangle.top = info.m_South;
    country->m_BoundingRectangle.right = info.m_East;
    country->m_BoundingRectangle.bottom = info.m_North;
    country->m_pFlag = pz::make_shared<TCountryResIconBlobDataSource>(info.m_FlagOffset, info.m_File);
    country->m_Shields = info.m_Shields;
    country->m_WikiLanguages = info.m_WikiLanguages;
    country->m_OfficialLanguages = info.m_OfficialLanguages;
    country->m_LeftDriveSide = info.m_LeftDriveSide;
    info.m_pResource->AddCountryData(country);
    return true;
}

// Reads one country record into the shared info. Nested points, rectangles and shields decode into
// that same record, so they need no storage of their own; shields leave it through EndShield,
// which collects them in m_Shields.
bool MapCountry(StructDecoder& d, TInfo& info)
{
    using TNames = pz::vector<pz::pair<uint32, pz::StringA>>;
    using TFlags = pz::vector<pz::pair<uint32, uint32>>;
    const pz::function<bool, StructDecoder&, TNames::iterator> mapName = [](StructDecoder& n, TNames::iterator it) {
        return n.add(1, it->first) && n.add(2, it->second);
    };
    const pz::function<bool, StructDecoder&, TFlags::iterator> mapFlag = [](StructDecoder& f, TFlags::iterator it) {
        return f.add(1, it->first) && f.add(2, it->second);
    };
    const pz::function<bool, StructDecoder&, TInfo&> mapPoint = [](StructDecoder& p, TInfo& i) {
        return p.add(1, AsDouble(i.m_Longitude)) && p.add(2, AsDouble(i.m_Latitude));
    };
    const pz::function<bool, StructDecoder&, TInfo&> mapRect = [](StructDecoder& r, TInfo& i) {
        return r.add(1, AsDouble(i.m_West)) && r.add(2, AsDouble(i.m_South)) && r.add(3, AsDouble(i.m_East)) &&
               r.add(4, AsDouble(i.m_North));
    };
    return d.add(1, info.m_Iso3) && d.add(2, info.m_Iso2) && d.add(3, info.m_AddressFormat) &&
           d.add(4, info.m_NativeName) && d.add_struct_array(5, info.m_NativeNameVariants, mapName) &&
           d.add_struct<TInfo>(6, info, mapPoint) && d.add_struct<TInfo>(7, info, mapRect) &&
           d.add(8, info.m_FlagOffset) && d.add_struct<TInfo>(9, info, &MapShield, &EndShield, &BeginShield) &&
           d.add(10, info.m_LeftDriveSide) && d.add_array(11, info.m_WikiLanguages) &&
           d.add_array(12, info.m_OfficialLanguages) && d.add_struct_array(13, info.m_FlagVariants, mapFlag);
}

} // namespace

// Only the address of the resource is kept, so it must outlive the decoder; the file is shared
// with the image sources made later.
TCountryResDecoder::TCountryResDecoder(CCountryDataResourceImpl& resource, const pz::shared_ptr<pz::BinFile>& file)
{
    m_Info.m_pResource = &resource;
    m_Info.m_File = file;
}

// A country needs the order begin, map, end: clear the fields, fill them, build the object. For
// translations and images only the section's position is taken, to be used after this pass.
bool TCountryResDecoder::map(pz::StructDecoder& decoder)
{
    return decoder.add_struct<TInfo>(1, m_Info, &MapCountry, &EndCountry, &BeginCountry) &&
           decoder.add(2, m_Info.m_pResource->m_Translations) && decoder.add(3, m_Images);
}

// Image offsets can be completed only now, when the position of the images section is known: with
// the section at 4096, a flag at 250 ends up at 4346. Run it once per decoding, as each run adds
// the base again.
bool TCountryResDecoder::end()
{
    const uint32 base = uint32(m_Images.m_offset);
    for (const CCountryDataImplPtr& country : m_Info.m_pResource->m_Countries) {
        if (!country)
            continue;
        // The cast relies on EndCountry and EndShield, which create their image sources as exactly
        // this type.
        if (country->m_pFlag)
            static_cast<TCountryResIconBlobDataSource&>(*country->m_pFlag).AddToOffset(base);
        for (const pz::shared_ptr<CShieldImpl>& shield : country->m_Shields)
            if (shield && shield->m_pImage)
                static_cast<TCountryResIconBlobDataSource&>(*shield->m_pImage).AddToOffset(base);
    }
    return true;
}

} // namespace decoder
