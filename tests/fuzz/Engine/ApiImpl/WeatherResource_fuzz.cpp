// The weather resource over any bytes: the load, the texts of two languages, the whole condition
// catalogue and the bytes of each of its icons. Whatever the bytes, an icon blob lies inside the
// file, and the catalogue lists two entries per condition.
#include "support/FakeSdkServices.h"
#include "support/FuzzPlatform.h"
#include <Engine/ApiImpl/WeatherResource.h>
#include <Engine/SDK/SDKObject.h>
#include <Icon/IconImpl.h>
#include <Platform/Utils/BlobData.h>

#include <cstdint>
#include <memory>
#include <string>

using qorfuzz::Check;

namespace {

struct Held {
    std::unique_ptr<qortest::ScopedRegistry> registry;
    std::unique_ptr<qorImpl::CSdk> sdk;
    Held()
    {
        registry = std::make_unique<qortest::ScopedRegistry>();
        sdk.reset(new qorImpl::CSdk());
        qor::SDKPtr = sdk.get();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qorfuzz::StartPlatform();
    static Held* held = new Held();
    (void)held;
    static const std::string path = qorfuzz::ScratchPath("Weather.proto");
    if (!qorfuzz::WriteFile(path, data, size))
        return 0;
    qorImpl::weather::CResource resource{pz::StringW(path.c_str())};
    if (!resource.Init())
        return 0;
    for (const char* language : {"fra-CAN", "eng"})
        resource.InitTranslations(pz::TLanguageCode(language, pz::TLanguageCode::eNormalizeResource));
    const auto catalogue = resource.GetCatalogue();
    Check(catalogue != nullptr);
    const qor::weather::LocationForecast all = resource.GetAllConditions();
    Check(all.forecast->GetCount() == int(2 * catalogue->Conditions().size()));
    for (const auto& c : catalogue->Conditions()) {
        for (uint32 position : {c.second.m_nDayIcon, c.second.m_nNightIcon}) {
            const pz::shared_ptr<pz::BlobData> blob =
                qorImpl::weather::TWeatherIconBlobDataSource(1, position, pz::StringW(path.c_str())).GetData();
            if (blob)
                Check(blob->GetSize() < size && blob->GetType() == pz::BlobData::eBlobCVG);
        }
    }
    return 0;
}
