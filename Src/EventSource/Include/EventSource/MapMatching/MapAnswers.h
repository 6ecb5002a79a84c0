#pragma once
// The answers of the map access about the road: where a position lies (the nearest road's names
// and its administrative areas) and the ramps near a motorway position. Each is built once by
// the map data handler and never changed after it is handed out.
#include <EventSource/DataTypes/MapAccessor.h>

#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

namespace esm {
namespace mm {

class ReverseGeocode : public datatypes::IReverseGeocode {
public:
    const pz::vector<pz::StringW>& GetStreetNames() const override { return m_streetNames; }
    const pz::StringW& GetDistrictName() const override { return m_districtName; }
    const pz::StringW& GetCityName() const override { return m_cityName; }
    const pz::StringW& GetCountyName() const override { return m_countyName; }
    const pz::StringW& GetStateName() const override { return m_stateName; }
    const pz::StringW& GetCountryName() const override { return m_countryName; }
    const pz::StringW& GetCountryISO3() const override { return m_countryISO3; }
    ~ReverseGeocode() override = default;

    // The six fields of a bracketed administrative text "[district;city;county;state;country;ISO]";
    // empty fields stay, a trailing one included. Any other number of fields reports the
    // assertion and changes nothing: false.
    bool SetAdminFields(const pz::StringW& text);

    pz::vector<pz::StringW> m_streetNames;
    pz::StringW m_districtName;
    pz::StringW m_cityName;
    pz::StringW m_countyName;
    pz::StringW m_stateName;
    pz::StringW m_countryName;
    pz::StringW m_countryISO3;
};

class TRamp : public datatypes::IRamp {
public:
    bool IsOnRight() const override { return m_isOnRight; }
    bool IsOnRoute() const override { return m_isOnRoute; }
    uint64_t GetLinkId() const override { return m_linkId; }
    ~TRamp() override = default;

    bool m_isOnRight = true;
    // No search sets it: the ramps found here know nothing of a route.
    bool m_isOnRoute = false;
    uint64 m_linkId = ~uint64(0);
    // For the search's caller only.
    bool m_found = false;
};

class RampInfo : public datatypes::IRampInfo {
public:
    pz::shared_ptr<datatypes::IRamp> GetAheadRamp() const override { return m_aheadRamp; }
    pz::shared_ptr<datatypes::IRamp> GetBehindRamp() const override { return m_behindRamp; }
    ~RampInfo() override = default;

    pz::shared_ptr<datatypes::IRamp> m_aheadRamp;
    pz::shared_ptr<datatypes::IRamp> m_behindRamp;
};

} // namespace mm
} // namespace esm
