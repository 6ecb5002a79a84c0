// Token text from outside (the application's token, or one the services list issues): the
// audience the online services controller reads from it, a 64-character token's default or the
// aud claim of a JSON web token's base64url segments.
//
// Input: the token's UTF-8 bytes.
#include "support/FuzzPlatform.h"
#include <Engine/ApiImpl/CString.h>
#include <Engine/SDK/OnlineServicesController.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/Utils/Platform.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

class TokenFuzzSettings : public IOnlineServicesController::IOnlineServiceRestrictionStateListener {
public:
    void OnlineServiceStateChanged(pz::TServicesIDs, bool) override {}
};

IOnlineServicesController& TokenFuzzController()
{
    static TokenFuzzSettings settings;
    static pz::shared_ptr<IOnlineServicesController> controller = IOnlineServicesController::Instance(settings);
    return *controller;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    IOnlineServicesController& online = TokenFuzzController();
    // The engine's string, as the SDK hands the application's text on (the standalone API string
    // reports bad UTF-8 by exception).
    qorImpl::CString token;
    token.Assign(reinterpret_cast<const char*>(data), static_cast<int>(size));
    online.SetApiToken(&token);
    const pz::StringA first = online.GetTokenAud();
    // A second ask answers the same, from the cache or computed again.
    const pz::StringA second = online.GetTokenAud();
    if (std::strcmp(first.GetString(), second.GetString()) != 0)
        std::abort();
    // Decoded segments are shorter than the text: only the default may be longer than the token.
    if (first.GetLength() > size && std::strcmp(first.GetString(), "xq-pellucor-aud") != 0)
        std::abort();
    // The posted token notice and refresh run, so nothing piles up between inputs.
    if (pz::MultiTimer* timer = pz::Platform::GetMainTimer(false))
        timer->TimerEvent();
    return 0;
}
