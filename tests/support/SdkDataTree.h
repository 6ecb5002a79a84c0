#pragma once
// A data root holding the files the SDK needs to start (with a world map and two region maps made
// by the map writer, and the scene resource writer's scene description files), and a host that records what the SDK asks of its timer and of a progress
// listener. While the SDK runs over the tree, a ScopedMapListStorage is the map reader's storage.
#include "Platform/IO/FileTestUtil.h"
#include "support/ArrowObj.h"
#include "support/CountriesResource.h"
#include "support/IconDbSamples.h"
#include "support/TranslationsResource.h"
#include "support/WorldMapDBTestSupport.h"
#include <API/ApiCallLogger.h>
#include <API/Listener.h>
#include <API/ProgressListener.h>
#include <API/Sdk.h>
#include <API/String.h>
#include <API/TimerService.h>
#include <SceneResourceWriter/SceneResourceWriter.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qortest {

inline void MakeSdkDataTree(const std::string& root)
{
    static const char* const kRequired[] = {"Data/Res/Countries.proto",    "Data/Res/MapScheme.proto",
                                            "Data/Res/Traffic.proto",      "Data/Res/Renderer/Fonts2.chf",
                                            "Data/Res/Renderer/Font-2.sys", "Data/SceneRes/Basic1.style",
                                            "Data/Res/Weather.proto"};
    for (const char* file : kRequired) {
        const std::filesystem::path path = std::filesystem::path(root) / file;
        std::filesystem::create_directories(path.parent_path());
        WriteText(path.string(), "x");
    }
    // The read-only icon database is opened at start-up: the stand-in icons.
    WriteStandInIconDb((std::filesystem::path(root) / "Data/Res/Icon.db").string());
    WriteTranslationsFile((std::filesystem::path(root) / "Data/Res/Translations.proto").string(), SampleTranslations());
    WriteCountriesFile((std::filesystem::path(root) / "Data/Res/Countries.proto").string(), SampleCountries());
    const std::filesystem::path maps = std::filesystem::path(root) / "Data/Maps";
    std::filesystem::create_directories(maps);
    AppMapsRoot::WriteFile((std::filesystem::path(root) / "Data/Res/WM_1_0.map").string(), WorldMapBytes());
    AppMapsRoot::WriteFile((maps / "Region1.cmap").string(), RegionMapBytes(1));
    AppMapsRoot::WriteFile((maps / "Region2.cmap").string(), RegionMapBytes(2));
    // The scene description's schema and the sample description (one globe scene, its camera and
    // one full-screen view) where an installation keeps them.
    sceneresourcewriter::WriteDataTree(root);
    // The position tracker's default model.
    const std::filesystem::path arrow = std::filesystem::path(root) / "Data/Res/Obj/arrow.obj";
    std::filesystem::create_directories(arrow.parent_path());
    WriteText(arrow.string(), arrow_obj::Text());
}

class RecordingHostTimer : public qor::ITimerService {
public:
    void onRegisterListener(qor::ITimerListener* listener) override { m_pListener = listener; }
    void onUnregisterListener() override { m_pListener = nullptr; }
    int onStartTimer(int ms) override
    {
        m_Starts.push_back(ms);
        return 0;
    }
    void onStopTimer() override { ++m_Stops; }

    qor::ITimerListener* m_pListener = nullptr;
    std::vector<int> m_Starts;
    int m_Stops = 0;
};

class RecordingProgress : public qor::IProgressListener {
public:
    void notifyStart(bool) override
    {
        m_Events.push_back("start");
        if (m_OnStart)
            m_OnStart();
    }
    void notifyComplete(int result, qor::String) override { m_Events.push_back("complete " + std::to_string(result)); }
    std::vector<std::string> m_Events;
    // Run when the start is told.
    std::function<void()> m_OnStart;
};

// Keeps every log line the SDK hands its host, with its level.
class RecordingLogger : public qor::IApiCallLogger {
public:
    void onLog(int level, char* text, unsigned int length) override { m_Lines.push_back({level, std::string(text, length)}); }
    int onGetLogLevel() const override { return 0; }
    bool onUseSystemLogging() const override { return false; }
    // Whether a line at that level holds the text.
    bool Has(int level, const std::string& text) const
    {
        for (const auto& line : m_Lines)
            if (line.first == level && line.second.find(text) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::pair<int, std::string>> m_Lines;
};

// Creation with the Qt host's usual arguments over the given roots.
struct SdkArgs {
    std::string version = "qorSDK/1.0";
    std::string phone;
    std::string mmc;
    qor::EDataSavePolicy policy = qor::DSP_MemoryCard;
    std::string language = "eng";
    std::string ttsLanguage;
    qor::ITimerService* timer = nullptr;
    qor::IProgressListener* progress = nullptr;
    qor::CrashCallback crash = nullptr;
    qor::IApiCallLogger* logger = nullptr;
    // A flavour other than 0xFF makes the platform report its leaks when it stops.
    unsigned int appVariant = 0xFFFFFFFFu;

    std::pair<qor::ISdk*, int> Create() const
    {
        return qor::CreateSDKInstance(qor::String(version.c_str()), appVariant, qor::String(phone.c_str()),
                                      qor::String(mmc.c_str()), qor::Listener<qor::ITimerService>(timer), policy,
                                      qor::String(language.c_str()), qor::String(ttsLanguage.c_str()), false,
                                      qor::Listener<qor::IApiCallLogger>(logger),
                                      qor::Listener<qor::IProgressListener>(progress), crash);
    }
};

} // namespace qortest
