// The weather service's reply handler over any bytes: the first byte picks the reply kind, the
// second the chunk size; the rest goes to the handler in chunks, then the end call when every
// chunk was taken. Whatever the bytes, a result is 0, -1 or -15, the records already in the list
// stay, and a refused chunk or a failed end leaves the records of the reply unfilled.
#include "support/FakeSdkServices.h"
#include "support/FuzzPlatform.h"
#include "support/WeatherFiles.h"
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/WeatherServiceImpl.h>
#include <Engine/SDK/SDKObject.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

using qorfuzz::Check;

namespace {

using TResults = qorImpl::CListImpl<qor::weather::LocationForecast, qor::weather::LocationForecast>;

// An SDK, and a service whose resource (two parameters, two conditions) lies where it looks.
struct Held {
    std::unique_ptr<qortest::ScopedRegistry> registry;
    std::unique_ptr<qorImpl::CSdk> sdk;
    std::unique_ptr<qorImpl::weather::CService> service;
    Held()
    {
        registry = std::make_unique<qortest::ScopedRegistry>();
        sdk.reset(new qorImpl::CSdk());
        qor::SDKPtr = sdk.get();
        const std::string root = qorfuzz::ScratchPath("weather-res");
        std::filesystem::create_directories(root + "/Data/Res");
        resourcewriter::TWeather w;
        w.parameters = {"Temperature", "WindSpeed"};
        w.icons = qortest::WeatherIcons(2);
        w.conditions = {{"Light rain", 0, 1}, {"Clear", 1, -1}};
        w.languages.push_back({"eng", qortest::WeatherTexts(w, "eng"), ""});
        qortest::WriteWeatherFile(root + "/Data/Res/Weather.proto", w);
        const std::u16string res = qorfuzz::ToU16(root);
        pz::Platform::GetPlatformData()->m_pSystem->SetAppPaths(res.c_str(), false, res.c_str(), false);
        service = std::make_unique<qorImpl::weather::CService>();
        Check(service->InitResource());
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qorfuzz::StartPlatform();
    static Held* held = new Held();
    if (size < 2)
        return 0;
    const auto kind = static_cast<qorImpl::weather::CService::EReply>(data[0] % 4);
    const size_t step = size_t(data[1]) + 1;
    data += 2, size -= 2;
    TResults results;
    results.AppendItem(qor::weather::LocationForecast());
    {
        const qorImpl::weather::CService::TDataHandler handler = held->service->MakeDataHandler(kind, results);
        int result = 0;
        for (size_t at = 0; at < size && result == 0; at += step) {
            const size_t n = size - at < step ? size - at : step;
            result = handler(data + at, unsigned(n));
            Check(result == 0 || result == -15);
        }
        if (result == 0) {
            result = handler(nullptr, 0);
            Check(result == 0 || result == -1);
        } else {
            Check(results.GetCount() == 1);
        }
        Check(results.GetCount() >= 1);
    }
    // The handler released its reference: the list is the caller's alone again.
    Check(results.GetRefCount() == 1);
    return 0;
}
