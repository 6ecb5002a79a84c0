#pragma once
// CGuidedSearchPreferences: the four settings of the guided address search, held by the search
// service and lent to the application through the interface. Plain values without bounds.
#include <API/GuidedAddressSearchPreferences.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Types.h>

namespace qorImpl {

// Final: the interface's destructor is not virtual, so nothing may derive and be deleted as this.
class CGuidedSearchPreferences final : public qor::IGuidedAddressSearchPreferences, public pzAlloc {
public:
    int GetMaximumMatches() const override { return m_maximumMatches; }
    void SetMaximumMatches(int n) override { m_maximumMatches = n; }
    void SetSearchOnlyOnboard(bool onboardOnly) override { m_searchOnlyOnboard = onboardOnly; }
    bool GetSearchOnlyOnboard() const override { return m_searchOnlyOnboard; }
    void SetAutomaticLevelSkip(bool skip) override { m_automaticLevelSkip = skip; }
    bool GetAutomaticLevelSkip() const override { return m_automaticLevelSkip; }
    void SetAllowFuzzyResults(bool allow) override { m_allowFuzzyResults = allow; }
    bool GetAllowFuzzyResults() const override { return m_allowFuzzyResults; }

private:
    bool m_searchOnlyOnboard = false;
    int32 m_maximumMatches = 40;
    bool m_automaticLevelSkip = true;
    bool m_allowFuzzyResults = true;
};

} // namespace qorImpl
