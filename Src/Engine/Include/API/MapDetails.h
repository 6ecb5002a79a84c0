#pragma once
// The SDK's map details service as the API sees it: facts of the open map (version, release,
// capabilities, coverage, data providers), of the countries and of the sun at a place.
// The SDK owns it for its whole life. Results are the API's codes (0 success, negative failure);
// outputs are left as they were on failure unless an operation says otherwise.
#include <API/Shared.h>
#include <API/List.h>

#include <cstdint>

namespace qor {

class ICoordinates;
class IIcon;
class IRectangleGeographicArea;
class IString;
class ITime;

// The makers of map data, by the order of their texts in the translations.
enum EMapProviderId : int {
    EMPI_Breskavo = 0,
    EMPI_Navteq = 1,
    EMPI_TomTom = 2,
    EMPI_NavInfo = 3,
    EMPI_Navturk = 4,
    EMPI_NavUri = 5,
    EMPI_Transnavicom = 6,
    EMPI_Suncart = 7,
    EMPI_MapmyIndia = 8,
    EMPI_Sensis = 9,
    EMPI_Micropartes = 10,
    EMPI_Ritu = 11,
    EMPI_OpenStreetMap = 12,
    EMPI_Kingway = 13,
    EMPI_Vietmap = 14,
};

class IMapDetails : public ISdkOwner {
public:
    virtual ~IMapDetails() = default;

    // Coverage: 0 offline, 1 online tile, 2 online without data, 3 unknown.
    virtual int GetMapCoverage(const ICoordinates& where) const = 0;
    virtual int GetMapCoverage(const IList<ICoordinates>& places) const = 0;
    // At the country's reference point; 3 for an empty code or a country without one.
    virtual int GetCountryMapCoverage(const IString& iso3) const = 0;
    // Always assigned; empty when the place has no country.
    virtual void GetCountryName(IString& name, const ICoordinates& where) const = 0;
    virtual void GetCountryCode(IString& code, const ICoordinates& where) const = 0;
    // Appends the wiki language codes of every country at the place.
    virtual void GetLanguageCodes(IList<IString>& codes, const ICoordinates& where) const = 0;
    // -45 without a map; 0 stored and -11 for a country the map does not know.
    virtual int GetCountryMapCapabilities(int& capabilities, const IString& iso3) const = 0;
    // -15 for a code not of 3 characters, -11 for an unknown country.
    virtual int GetCountryName(IString& name, const IString& iso3) const = 0;
    // -11 for an unknown country, with the default flag assigned.
    virtual int GetCountryFlag(IIcon& flag, const IString& iso3) const = 0;
    virtual int GetCountryBoundingRectangle(IRectangleGeographicArea& rect, const IString& iso3) const = 0;
    // The day of when, or of the local date without it; -1 when the sun cannot be computed.
    virtual int GetSunriseAndSunset(ITime& sunrise, ITime& sunset, const ICoordinates& where, const ITime* when) const = 0;
    // At when, or now without it.
    virtual bool IsNight(const ICoordinates& where, const ITime* when) const = 0;
    // Not supported: -4.
    virtual int GetMapProviderIds(IList<int>& ids) const = 0;
    // -11 for an id past the table; -1 without interface strings.
    virtual int GetProviderName(IString& name, EMapProviderId id) const = 0;
    // The attribution notice with the provider's name; -11 for an id past the table; -1 without
    // interface strings, and -1 with the text untouched when the translated notice holds a
    // conversion other than one "%s" or formats to nothing.
    virtual int GetProviderSentence(IString& text, EMapProviderId id) const = 0;
    // Only providers 1 and 2 have a logo; -11 for the others.
    virtual int GetProviderLogo(IIcon& logo, EMapProviderId id) const = 0;
    // Bit k - 1 set for each extended capability k = 1..12 of the open map.
    virtual int GetMapExtendedCapabilities() const = 0;
    // Countries by index in code order; -12 for an index out of range.
    virtual int GetCountryData(int index, IString& name, IIcon& flag, IString& iso3) const = 0;
    virtual int GetCountryDataCount() const = 0;
    virtual int GetCountryName(unsigned index, IString& name) const = 0;
    virtual int GetCountryIcon(unsigned index, IIcon& flag) const = 0;
    virtual int GetCountryCode(unsigned index, IString& iso3) const = 0;
    virtual int GetLanguageCodes(unsigned index, IList<IString>& codes) const = 0;
    // 0 without a map.
    virtual int GetMapVer() const = 0;
    // Left as they were without a map.
    virtual void GetMapReleaseInfo(ITime& released, IString& text) const = 0;
};

} // namespace qor
