// The search preferences' copy: what the interface offers is read through it, the rest from the
// class every implementation of the interface is.
#include <Engine/ApiImpl/SearchPreferencesImpl.h>

namespace qorImpl {

int CSearchPreferences::Assign(const qor::ISearchPreferences& other)
{
    const CSearchPreferences& from = static_cast<const CSearchPreferences&>(other);
    m_exactMatch = other.ExactMatch();
    // As the source holds them: its bounds were applied when they were set.
    m_maxMatches = other.MaxMatches();
    m_searchAddressesMode = from.m_searchAddressesMode;
    m_searchMapPOIs = other.SearchMapPOIs();
    m_allowFuzzyResults = other.GetAllowFuzzyResults();
    m_estimateMissingHouseNumbers = other.GetEstimateMissingHouseNumbers();
    const qor::ILandmarkStoresCollection& stores = other.LandmarkStores();
    if (&stores != &m_landmarkStores)
        m_landmarkStores = static_cast<const CLandmarkStoresCollection&>(stores);
    m_overlays.CopyEntries(static_cast<const COverlayCollection&>(other.OverlayCollection()));
    if (&from != this)
        m_freeText.Assign(from.m_freeText);
    m_coordinates = from.m_coordinates;
    m_thresholdDistance = from.m_thresholdDistance;
    m_searchOnlyOnboard = from.m_searchOnlyOnboard;
    m_referencePoint.Assign(other.ReferencePoint());
    return 0;
}

} // namespace qorImpl
