#pragma once
// The four settings of the guided address search. The search service owns the one object and
// lends it to the application, which never deletes it: the destructor is not public.
namespace qor {

class IGuidedAddressSearchPreferences {
public:
    // Results per level.
    virtual int GetMaximumMatches() const = 0;
    virtual void SetMaximumMatches(int n) = 0;
    virtual void SetSearchOnlyOnboard(bool onboardOnly) = 0;
    virtual bool GetSearchOnlyOnboard() const = 0;
    // Kept for the application; no search reads it.
    virtual void SetAutomaticLevelSkip(bool skip) = 0;
    virtual bool GetAutomaticLevelSkip() const = 0;
    virtual void SetAllowFuzzyResults(bool allow) = 0;
    virtual bool GetAllowFuzzyResults() const = 0;

protected:
    // Not virtual and not public: an application holding the interface cannot delete the
    // service's object through it.
    ~IGuidedAddressSearchPreferences() = default;
};

} // namespace qor
