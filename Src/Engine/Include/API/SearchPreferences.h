#pragma once
// What an application passes with every search call: how many results, which datasets (map
// points of interest, landmark stores, overlays), around which point and how strict. The SDK
// produces the object (reference count 1) and takes it back through SDK::Release.
#include <API/Shared.h>

namespace pz {
class Stream;
}

namespace qor {

class ICoordinates;
class ILandmarkStoresCollection;
class IOverlayCollection;

class ISearchPreferences : public IShared {
public:
    ~ISearchPreferences() override = default;

    // Takes every setting of other, bounds included as other holds them; 0.
    virtual int Assign(const ISearchPreferences& other) = 0;
    virtual int MaxMatches() const = 0;
    // Below 1 is taken as 1.
    virtual void SetMaxMatches(int n) = 0;
    virtual bool ExactMatch() const = 0;
    virtual void SetExactMatch(bool exact) = 0;
    // Whether addresses are searched at all (by every kind, or by every kind but around a
    // position and along a route).
    virtual bool SearchAddresses() const = 0;
    // On: addresses by every kind of search; off: none.
    virtual void SetSearchAddresses(bool on) = 0;
    virtual bool SearchMapPOIs() const = 0;
    virtual void SetSearchMapPOIs(bool on) = 0;
    // The landmark stores searched, each with its categories; changed in place.
    virtual ILandmarkStoresCollection& LandmarkStores() = 0;
    virtual const ILandmarkStoresCollection& LandmarkStores() const = 0;
    // The overlays searched, each with its categories; changed in place.
    virtual IOverlayCollection& OverlayCollection() = 0;
    virtual const IOverlayCollection& OverlayCollection() const = 0;
    virtual const ICoordinates& ReferencePoint() const = 0;
    virtual void SetReferencePoint(const ICoordinates& point) = 0;
    virtual void SetSearchOnlyOnboard(bool onboardOnly) = 0;
    virtual bool GetSearchOnlyOnboard() const = 0;
    // Metres; a negative distance is ignored. 0x7FFFFFFF: not set.
    virtual void SetThresholdDistance(int metres) = 0;
    virtual int GetThresholdDistance() const = 0;
    virtual void SetAllowFuzzyResults(bool allow) = 0;
    virtual bool GetAllowFuzzyResults() const = 0;
    virtual void SetEstimateMissingHouseNumbers(bool estimate) = 0;
    virtual bool GetEstimateMissingHouseNumbers() const = 0;
    // The preferences are not stored: both read and write nothing and answer false.
    virtual bool LoadFrom(pz::Stream& stream) = 0;
    virtual bool SaveTo(pz::Stream& stream) const = 0;
};

} // namespace qor
