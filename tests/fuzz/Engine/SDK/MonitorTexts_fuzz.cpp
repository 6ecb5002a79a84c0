// Texts from outside that the online services controller reads as the HTTP pool's request
// monitor: a 429 reply's Retry-After value, and the URL of a request whose host key it gives
// (relayed or not).
//
// Input: the text's bytes (up to the first NUL).
#include "support/FuzzPlatform.h"
#include <Engine/SDK/OnlineServicesController.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

class MonitorFuzzSettings : public IOnlineServicesController::IOnlineServiceRestrictionStateListener {
public:
    void OnlineServiceStateChanged(pz::TServicesIDs, bool) override {}
};

COnlineServicesController& MonitorFuzzController()
{
    static MonitorFuzzSettings settings;
    static pz::shared_ptr<IOnlineServicesController> controller = [] {
        COnlineServicesController::TEndpoints endpoints = COnlineServicesController::DefaultEndpoints();
        endpoints.m_relayUrl = "https://relay.test/";
        COnlineServicesController::SetEndpoints(endpoints);
        return IOnlineServicesController::Instance(settings);
    }();
    return static_cast<COnlineServicesController&>(*controller);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const char* c = text.c_str();
    const uint32 ms = COnlineServicesController::RetryAfterMs(c);
    const char* first = c + std::strspn(c, " \t");
    const bool number = (*first >= '0' && *first <= '9') || (*first == '.' && first[1] >= '0' && first[1] <= '9');
    if (!number)
        qorfuzz::Check(ms == 0);
    COnlineServicesController& online = MonitorFuzzController();
    const pz::StringA host = online.GetHostName(c);
    // The key is the URL's beginning, and the key of a key is itself.
    qorfuzz::Check(std::strncmp(host.GetString(), c, host.GetLength()) == 0);
    const pz::StringA again = online.GetHostName(host.GetString());
    qorfuzz::Check(std::strcmp(again.GetString(), host.GetString()) == 0);
    return 0;
}
