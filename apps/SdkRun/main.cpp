// Creates the SDK on a generated data tree (the files it needs to start), ticks it as a host
// would, and releases it: the SDK's main job until the QML host exists.
#include <API/ApiCallLogger.h>
#include <API/Listener.h>
#include <API/ProgressListener.h>
#include <API/Sdk.h>
#include <API/String.h>
#include <API/TimerService.h>
#include <Engine/SDK/SDKObject.h>
#include <DataTreeWriter/DataTreeWriter.h>
#include <MapWriter/OpenableMaps.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/Utils/Platform.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

// The data tree: every resource the start-up requires, those it opens written by the format
// writers. False with a message.
bool MakeTree(const std::string& root, std::string& error)
{
    // The icon database holds no icons: the start-up opens it, and nothing here draws one.
    datatreewriter::TDataTree tree;
    // The country data of the installed ISO 3166 list, with one tiny flag and shield image (an
    // empty vector-graphics image of 16 x 12).
    const std::string image = std::string("\x0A\0\0\0Pomret.cvg\x02\0\0\0\0\0\0\0\x01\x86\x40\x84\xB0", 27);
    if (!resourcewriter::CountriesFromIsoCodes({image}, {{"deu", "de"}, {"fra", "fr"}}, tree.countries, error))
        return false;
    // British English unit words, which the distance texts read.
    tree.translations.ids = {0x7839df19u, 0xb121857au, 0xb121860eu, 0xb1218648u,
                             0xb12187b7u, 0xec49635du, 0xecadbeefu, 0xecadbefau};
    tree.translations.translations.emplace_back("eng", "English - British",
                                                std::vector<std::string>{"min", "ft", "km", "mi", "yd", "m", "h", "s"});
    // A world map of version 7.187 and two region maps of that version, as the storage client
    // opens them.
    mapwriter::TBaseValuesDesc values;
    values.versionLow = 7;
    values.versionHigh = 187;
    values.provider = 2;
    values.linkMaxPoints = 500;
    values.addrMatchA = 65535 + 10;
    values.addrMatchB = 65535 + 20;
    tree.worldMap = mapwriter::EncodeOpenableWorldMap(values);
    for (uint32_t id : {1u, 2u})
        tree.regionMaps.emplace_back(id, mapwriter::EncodeOpenableRegionMap(id, values.versionHigh, values.versionLow));
    return datatreewriter::WriteDataTree(root, tree, error);
}

} // namespace

int main()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "qorvane-sdk-XXXXXX").string();
    std::string error = "cannot make a temporary folder";
    if (!mkdtemp(tmpl.data()) || !MakeTree(tmpl, error)) {
        std::fprintf(stderr, "cannot make the data tree: %s\n", error.c_str());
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
        if (qor::SDKPtr)
            status = 1;
    }
    std::error_code ec;
    std::filesystem::remove_all(tmpl, ec);
    return status;
}
