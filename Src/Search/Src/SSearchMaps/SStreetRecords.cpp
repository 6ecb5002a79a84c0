// Stands for the street record reader and the street-name processing until they land here: the
// record readers call them with their final arguments. Their owner replaces the bodies.
#include <Search/SAddressMatch.h>
#include <Search/SSearchMaps.h>

#include <Engine/Searching/SearchDecoder.h>

CSSearchMaps::TStreetReader& CSSearchMaps::StreetReader()
{
    static TStreetReader reader;
    return reader;
}

bool CSSearchMaps::ReadLocationStreet(uint64 offset, TLocationData& data, TAddressMatchInfo* matchInfo, uint8 header,
                                      uint8 options, const Candidate& cand, bool& hasHouseNumbers, bool& linksRead)
{
    hasHouseNumbers = false;
    linksRead = false;
    const TStreetReader& reader = StreetReader();
    if (!reader)
        return true; // no name, no links: nothing a caller keeps
    return reader(*this, offset, data, matchInfo, header, options, cand, hasHouseNumbers, linksRead);
}

bool CSSearchMaps::ProcessStreetName(pz::StringWBase& name, const uint8& ignoredKey, const uint8& minScore, bool& flag)
{
    (void)name, (void)ignoredKey, (void)minScore;
    flag = false;
    return false;
}

bool CSSearchMaps::IsHouseNumberPresentInStreetName(TLocationData& data, pz::StringW& streetName,
                                                    const char16_t* houseNumber)
{
    if (streetName.IsEmpty()) {
        const int32 open = data.m_Name.Find(u'[');
        if (open < 0)
            return false;
        streetName.SetString(data.m_Name.GetString(), uint32(open));
        streetName.Normalize(false);
    }
    pz::StringW number(houseNumber ? houseNumber : u"");
    number.Normalize(false);
    if (number.IsEmpty())
        return false;
    const int32 at = streetName.Find(number.GetString());
    if (at < 0)
        return false;
    const char16_t* s = streetName.GetString();
    const char16_t after = s[uint32(at) + number.GetLength()];
    return (at == 0 || s[at - 1] == u' ') && (after == 0 || after == u' ');
}
