// Creates the SDK on a generated data tree (the files it needs to start), ticks it as a host
// would, and releases it: the SDK's main job until the QML host exists.
#include <API/ApiCallLogger.h>
#include <API/Listener.h>
#include <API/ProgressListener.h>
#include <API/Sdk.h>
#include <API/String.h>
#include <API/TimerService.h>
#include <Engine/SDK/SDKObject.h>
#include <MapWriter/RegionMapWriter.h>
#include <MapWriter/OpenableMaps.h>
#include <ResourceWriter/CountriesWriter.h>
#include <ResourceWriter/TranslationsWriter.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/Utils/Platform.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

class HostTimer : public qor::ITimerService {
public:
    void onRegisterListener(qor::ITimerListener* listener) override { m_pListener = listener; }
    void onUnregisterListener() override { m_pListener = nullptr; }
    int onStartTimer(int ms) override
    {
        std::printf("host timer started: %d ms\n", ms);
        return 0;
    }
    void onStopTimer() override { std::printf("host timer stopped\n"); }
    qor::ITimerListener* m_pListener = nullptr;
};

class Progress : public qor::IProgressListener {
public:
    void notifyStart(bool) override { std::printf("start-up began\n"); }
    void notifyComplete(int result, qor::String) override { std::printf("start-up ended: %d\n", result); }
};

bool MakeTree(const std::filesystem::path& root)
{
    static const char* const kRequired[] = {"Data/Res/Icon.db",
                                            "Data/Res/Countries.proto",    "Data/Res/MapScheme.proto",
                                            "Data/Res/Traffic.proto",      "Data/Res/Renderer/Fonts2.chf",
                                            "Data/Res/Renderer/Font-2.sys", "Data/SceneRes/Basic1.style",
                                            "Data/Res/Weather.proto"};
    std::error_code ec;
    for (const char* file : kRequired) {
        std::filesystem::create_directories((root / file).parent_path(), ec);
        std::ofstream(root / file) << "placeholder";
        if (!std::filesystem::exists(root / file))
            return false;
    }
    // The country data of the installed ISO 3166 list, with one tiny flag and shield image (an
    // empty vector-graphics image of 16 x 12).
    resourcewriter::TCountries countries;
    std::string error;
    const std::string image = std::string("\x0A\0\0\0Pomret.cvg\x02\0\0\0\0\0\0\0\x01\x86\x40\x84\xB0", 27);
    if (resourcewriter::CountriesFromIsoCodes({image}, {{"deu", "de"}, {"fra", "fr"}}, countries, error)) {
        const std::string bytes = resourcewriter::WriteCountries(countries);
        if (!std::ofstream(root / "Data/Res/Countries.proto", std::ios::binary)
                 .write(bytes.data(), std::streamsize(bytes.size())))
            return false;
    }
    // British English unit words, which the distance texts read.
    resourcewriter::TTranslations translations;
    translations.ids = {0x7839df19u, 0xb121857au, 0xb121860eu, 0xb1218648u, 0xb12187b7u, 0xec49635du, 0xecadbeefu, 0xecadbefau};
    translations.translations.emplace_back("eng", "English - British",
                                           std::vector<std::string>{"min", "ft", "km", "mi", "yd", "m", "h", "s"});
    const std::string strings = resourcewriter::WriteTranslations(translations);
    if (!std::ofstream(root / "Data/Res/Translations.proto", std::ios::binary)
             .write(strings.data(), std::streamsize(strings.size())))
        return false;
    // A world map of version 7.187 and two region maps of that version, as the storage client
    // opens them.
    mapwriter::TBaseValuesDesc values;
    values.versionLow = 7;
    values.versionHigh = 187;
    values.provider = 2;
    values.linkMaxPoints = 500;
    values.addrMatchA = 65535 + 10;
    values.addrMatchB = 65535 + 20;
    const auto write = [](const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return bool(out);
    };
    if (!write(root / "Data/Res/WM_1_0.map", mapwriter::EncodeOpenableWorldMap(values)))
        return false;
    std::filesystem::create_directories(root / "Data/Maps", ec);
    for (uint32_t id : {1u, 2u})
        if (!write(root / "Data/Maps" / ("Region" + std::to_string(id) + ".cmap"),
                   mapwriter::EncodeOpenableRegionMap(id, values.versionHigh, values.versionLow)))
            return false;
    return true;
}

} // namespace

int main()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "qorvane-sdk-XXXXXX").string();
    if (!mkdtemp(tmpl.data()) || !MakeTree(tmpl)) {
        std::fprintf(stderr, "cannot make the data tree\n");
        return 1;
    }
    HostTimer host;
    Progress progress;
    const auto made = qor::CreateSDKInstance(
        qor::String("qorSDK/1.0"), 0xFFFFFFFFu, qor::String(tmpl.c_str()), qor::String(tmpl.c_str()),
        qor::Listener<qor::ITimerService>(&host), qor::DSP_MemoryCard, qor::String("eng"), qor::String(""), false,
        qor::Listener<qor::IApiCallLogger>(), qor::Listener<qor::IProgressListener>(&progress), nullptr);
    int status = 0;
    if (made.second != 0 || !made.first) {
        std::fprintf(stderr, "SDK creation failed: %d\n", made.second);
        status = 1;
    } else {
        int shots = 0;
        {
            // On the platform's heap: freed before the SDK takes the platform down.
            pz::procedure<void> shot([&shots] { ++shots; });
            for (int i = 0; i < 3; ++i) {
                pz::EmulTimer::SingleShot(0, pz::EmulTimer::TSingleShotProc(shot, &shots),
                                          pz::Platform::GetMainTimer(false), __FILE__, __LINE__);
                if (host.m_pListener)
                    host.m_pListener->onTimer();
            }
        }
        std::printf("three host ticks ran %d posted shots\n", shots);
        static_cast<qorImpl::CSdk*>(qor::SDKPtr)->Release();
        std::printf("SDK released: %s\n", qor::SDKPtr ? "no" : "yes");
    }
    std::error_code ec;
    std::filesystem::remove_all(tmpl, ec);
    return status;
}
