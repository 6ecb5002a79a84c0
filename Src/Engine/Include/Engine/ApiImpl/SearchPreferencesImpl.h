#pragma once
// CSearchPreferences: the settings of one search as the application gives them. The search
// service rebuilds its working copy from the caller's at every request, and each search object
// copies that into its own and then into the request record. Every qor::ISearchPreferences of
// the system is one of these: Assign reads what the interface does not offer from the class.
#include <API/SearchPreferences.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/LandmarkStoresCollection.h>
#include <Engine/MapOverlay/OverlayCollection.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/IO/StreamSerializable.h>
#include <Platform/Math/Vectors/Vector2.h>

namespace qorImpl {

class CSearchPreferences : public qor::ISearchPreferences, public pz::IStreamSerializable, public pzAlloc {
public:
    // The search-addresses modes: none, by every kind of search, by every kind but around a
    // position and along a route (the default, which only copying carries on).
    enum : int { eAddressesNone = 0, eAddressesAlways = 1, eAddressesByKind = 2 };
    static constexpr int kNoThreshold = 0x7FFFFFFF;

    CSearchPreferences() = default;
    CSearchPreferences(const CSearchPreferences&) = delete;
    CSearchPreferences& operator=(const CSearchPreferences&) = delete;
    ~CSearchPreferences() override = default;

    // In order: exact match, maximum matches and the addresses mode as they are, map POIs, fuzzy
    // results, house-number estimation, landmark stores, overlays, free text, coordinates,
    // threshold distance as it is, onboard only, reference point. 0.
    int Assign(const qor::ISearchPreferences& other) override;

    int MaxMatches() const override { return m_maxMatches; }
    void SetMaxMatches(int n) override { m_maxMatches = n < 1 ? 1 : n; }
    bool ExactMatch() const override { return m_exactMatch; }
    void SetExactMatch(bool exact) override { m_exactMatch = exact; }
    bool SearchAddresses() const override
    {
        return m_searchAddressesMode == eAddressesAlways || m_searchAddressesMode == eAddressesByKind;
    }
    void SetSearchAddresses(bool on) override { m_searchAddressesMode = on ? eAddressesAlways : eAddressesNone; }
    // kindAdmitsAddresses: the search kind is neither around a position nor along a route.
    bool SearchAddresses(bool kindAdmitsAddresses) const
    {
        if (m_searchAddressesMode == eAddressesAlways)
            return true;
        return m_searchAddressesMode == eAddressesByKind && kindAdmitsAddresses;
    }
    bool SearchMapPOIs() const override { return m_searchMapPOIs; }
    void SetSearchMapPOIs(bool on) override { m_searchMapPOIs = on; }
    qor::ILandmarkStoresCollection& LandmarkStores() override { return m_landmarkStores; }
    const qor::ILandmarkStoresCollection& LandmarkStores() const override { return m_landmarkStores; }
    qor::IOverlayCollection& OverlayCollection() override { return m_overlays; }
    const qor::IOverlayCollection& OverlayCollection() const override { return m_overlays; }
    const qor::ICoordinates& ReferencePoint() const override { return m_referencePoint; }
    void SetReferencePoint(const qor::ICoordinates& point) override { m_referencePoint.Assign(point); }
    void SetSearchOnlyOnboard(bool onboardOnly) override { m_searchOnlyOnboard = onboardOnly; }
    bool GetSearchOnlyOnboard() const override { return m_searchOnlyOnboard; }
    void SetThresholdDistance(int metres) override
    {
        if (metres >= 0)
            m_thresholdDistance = metres;
    }
    int GetThresholdDistance() const override { return m_thresholdDistance; }
    void SetAllowFuzzyResults(bool allow) override { m_allowFuzzyResults = allow; }
    bool GetAllowFuzzyResults() const override { return m_allowFuzzyResults; }
    void SetEstimateMissingHouseNumbers(bool estimate) override { m_estimateMissingHouseNumbers = estimate; }
    bool GetEstimateMissingHouseNumbers() const override { return m_estimateMissingHouseNumbers; }
    bool LoadFrom(pz::Stream&) override { return false; }
    bool SaveTo(pz::Stream&) const override { return false; }

    void SetTextFreeSearch(const pz::StringW& text) { m_freeText.Assign(text.GetPtr(), int(text.GetLength())); }
    const CString& TextFreeSearch() const { return m_freeText; }
    void SetCoordinates(const pz::Vec2<int>& position) { m_coordinates = position; }
    const pz::Vec2<int>& GetCoordinates() const { return m_coordinates; }
    // The addresses mode unchanged, the by-kind default included.
    void CopySearchAddressesFlag(const CSearchPreferences& other) { m_searchAddressesMode = other.m_searchAddressesMode; }
    int GetSearchAddressesMode() const { return m_searchAddressesMode; }

private:
    bool m_exactMatch = false;
    int32 m_maxMatches = 40;
    int32 m_searchAddressesMode = eAddressesByKind;
    CLandmarkStoresCollection m_landmarkStores;
    COverlayCollection m_overlays;
    CString m_freeText;
    pz::Vec2<int> m_coordinates{0, 0};
    int32 m_thresholdDistance = kNoThreshold;
    bool m_searchMapPOIs = true;
    bool m_searchOnlyOnboard = false;
    bool m_allowFuzzyResults = true;
    bool m_estimateMissingHouseNumbers = true;
    CCoordinates m_referencePoint{kNoPosition, kNoPosition, 0.0};
};

} // namespace qorImpl
