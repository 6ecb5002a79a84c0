#pragma once
// Stand-in for the weather service until place information lands here: no weather resource is
// loaded, so there are no translations to reload. Its owner replaces the bodies in this file.
namespace qorImpl {
namespace weather {

class CService {
public:
    virtual ~CService() = default;
    // Reloads the weather resource's translations when the resource is loaded.
    virtual void LanguageChanged() {}
};

} // namespace weather
} // namespace qorImpl
