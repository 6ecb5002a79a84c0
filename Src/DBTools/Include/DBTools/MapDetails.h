#pragma once
// The map details service of the SDK: what the open map, the country data and the sun say about
// places and countries. It holds nothing; each call takes the process-wide reader, the country
// data resource and the interface strings afresh. The bodies live with the engine
// (Engine/Src/ApiImpl/MapDetails.cpp), as they reach the SDK's services.
#include <API/MapDetails.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Vectors/Vector2.h>

namespace qorImpl {

class CMapDetails : public qor::IMapDetails, public pzAlloc {
public:
    CMapDetails() = default;

    int GetMapCoverage(const qor::ICoordinates& where) const override;
    int GetMapCoverage(const qor::IList<qor::ICoordinates>& places) const override;
    int GetCountryMapCoverage(const qor::IString& iso3) const override;
    void GetCountryName(qor::IString& name, const qor::ICoordinates& where) const override;
    void GetCountryCode(qor::IString& code, const qor::ICoordinates& where) const override;
    void GetLanguageCodes(qor::IList<qor::IString>& codes, const qor::ICoordinates& where) const override;
    int GetCountryMapCapabilities(int& capabilities, const qor::IString& iso3) const override;
    int GetCountryName(qor::IString& name, const qor::IString& iso3) const override;
    int GetCountryFlag(qor::IIcon& flag, const qor::IString& iso3) const override;
    int GetCountryBoundingRectangle(qor::IRectangleGeographicArea& rect, const qor::IString& iso3) const override;
    int GetSunriseAndSunset(qor::ITime& sunrise, qor::ITime& sunset, const qor::ICoordinates& where,
                            const qor::ITime* when) const override;
    bool IsNight(const qor::ICoordinates& where, const qor::ITime* when) const override;
    int GetMapProviderIds(qor::IList<int>& ids) const override;
    int GetProviderName(qor::IString& name, qor::EMapProviderId id) const override;
    int GetProviderSentence(qor::IString& text, qor::EMapProviderId id) const override;
    int GetProviderLogo(qor::IIcon& logo, qor::EMapProviderId id) const override;
    int GetMapExtendedCapabilities() const override;
    int GetCountryData(int index, qor::IString& name, qor::IIcon& flag, qor::IString& iso3) const override;
    int GetCountryDataCount() const override;
    int GetCountryName(unsigned index, qor::IString& name) const override;
    int GetCountryIcon(unsigned index, qor::IIcon& flag) const override;
    int GetCountryCode(unsigned index, qor::IString& iso3) const override;
    int GetLanguageCodes(unsigned index, qor::IList<qor::IString>& codes) const override;
    int GetMapVer() const override;
    void GetMapReleaseInfo(qor::ITime& released, qor::IString& text) const override;

    // The coverage value of a tile location of the reader: 0 gives 1, 1 and 2 give 0, 3 gives 2,
    // anything else 3.
    static int CoverageOfLocation(int location);
    // The packed code of the first country of the place's level-12 tile; 0 for none.
    static unsigned FirstCountryAt(const pz::Vec2<int>& point);
};

} // namespace qorImpl
