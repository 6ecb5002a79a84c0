#pragma once
// The map access that map matching hands out with every matched position, and the answers its
// operations return. Map matching's map data handler implements them; the sensor records only
// carry the handle. The order of the virtual operations is part of each interface, destructor last.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>

#include <cstdint>

namespace esm {
namespace datatypes {

// Where a position lies: the names of the nearest road and of its administrative areas.
class IReverseGeocode : public pzAlloc {
public:
    using Ptr = pz::shared_ptr<IReverseGeocode>;

    virtual const pz::vector<pz::StringW>& GetStreetNames() const = 0;
    virtual const pz::StringW& GetDistrictName() const = 0;
    virtual const pz::StringW& GetCityName() const = 0;
    virtual const pz::StringW& GetCountyName() const = 0;
    virtual const pz::StringW& GetStateName() const = 0;
    virtual const pz::StringW& GetCountryName() const = 0;
    // ISO 3166 alpha-3.
    virtual const pz::StringW& GetCountryISO3() const = 0;
    virtual ~IReverseGeocode() = default;
};

// A ramp near a motorway position.
class IRamp : public pzAlloc {
public:
    virtual bool IsOnRight() const = 0;
    virtual bool IsOnRoute() const = 0;
    virtual uint64_t GetLinkId() const = 0;
    virtual ~IRamp() = default;
};

// The ramps around a position; empty pointers where there is none.
class IRampInfo : public pzAlloc {
public:
    virtual pz::shared_ptr<IRamp> GetAheadRamp() const = 0;
    virtual pz::shared_ptr<IRamp> GetBehindRamp() const = 0;
    virtual ~IRampInfo() = default;
};

class IMapAccessor : public pzAlloc {
public:
    virtual bool IsInitialized() const = 0;
    virtual uint32_t GetMapVersion() const = 0;
    virtual uint16_t GetMapProvider() const = 0;
    // Degrees in; empty when no answer can be given.
    virtual IReverseGeocode::Ptr GetReverseGeocode(double latitude, double longitude) = 0;
    // (position along the link in percent, elevation) pairs; never empty, an empty list without a
    // usable profile.
    virtual pz::shared_ptr<pz::vector<pz::pair<float, float>>> GetElevationProfile(unsigned long linkId) const = 0;
    virtual bool GetIsIntersectionBetween(unsigned long linkIdA, unsigned long linkIdB) = 0;
    // Degrees, the matched link, along its geometry or not, metres; empty off a usable motorway link.
    virtual pz::shared_ptr<IRampInfo> GetNearRampInfo(double latitude, double longitude, unsigned long linkId,
                                                      bool forward, double radius) = 0;
    virtual bool GetIsNearSplit(double latitude, double longitude, unsigned long linkId, double searchRadius,
                                double maxSectionLength) = 0;
    virtual ~IMapAccessor() = default;
};

} // namespace datatypes
} // namespace esm
