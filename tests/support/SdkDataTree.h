#pragma once
// A data root holding the files the SDK needs to start, written by the data tree writer (the
// stand-in icons, the sample translations and countries, a world map and two region maps, the
// scene description files and the tracker's arrow), and a host that records what the SDK asks of
// its timer and of a progress listener. While the SDK runs over the tree, a ScopedMapListStorage
// is the map reader's storage.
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
#include <DataTreeWriter/DataTreeWriter.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qortest {

// False when a file could not be written.
inline bool MakeSdkDataTree(const std::string& root)
{
    datatreewriter::TDataTree tree;
    // The read-only icon database is opened at start-up: the stand-in icons.
    tree.icons = StandInIcons();
    tree.translations = SampleTranslations();
    tree.countries = SampleCountries();
    tree.worldMap = WorldMapBytes();
    tree.regionMaps = {{1, RegionMapBytes(1)}, {2, RegionMapBytes(2)}};
    tree.arrowModel = arrow_obj::Text();
    std::string error;
    return datatreewriter::WriteDataTree(root, tree, error);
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
