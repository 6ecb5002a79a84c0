#pragma once
// Stand-in for the weather service until place information lands here: no weather resource is
// loaded, so there are no translations to reload. Its owner replaces the bodies in this file.
#include <API/WeatherService.h>

namespace qorImpl {
namespace weather {

class CService : public qor::weather::IService {
public:
    virtual ~CService() = default;
    // Reloads the weather resource's translations when the resource is loaded.
    virtual void LanguageChanged() {}
};

} // namespace weather
} // namespace qorImpl
