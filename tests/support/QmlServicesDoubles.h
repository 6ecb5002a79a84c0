#pragma once
// Recording doubles of what the services manager meets in the engine: the sound service and a
// player of the SDK's own, the content store with installed voices, the position service with its
// current data source, and settings that log their language and voice calls. Each writes what it
// is asked into the test SDK's call list (QmlSdk().m_Calls), in order.
#include "support/QmlTestSdk.h"
#include <qtsoundplayer.h>
#include <xqmanager.h>

#include <API/ContentStore.h>
#include <API/ContentStoreItem.h>
#include <API/DataSource.h>
#include <API/Error.h>
#include <API/PositionService.h>
#include <API/SoundPlayingService.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/LanguageImpl.h>

#include <QThread>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace qortest {

inline void Call(const std::string& text)
{
    QmlSdk().m_Calls.push_back(text);
}

// Whether another thread finds the global lock taken (it waits up to a second for it, so that a
// busy machine's late start of the thread is not taken for a held lock). A thread that
// could not take it is kept until JoinLockProbes(), once the holder has let go.
inline std::vector<std::thread>& LockProbes()
{
    static std::vector<std::thread> probes;
    return probes;
}
inline bool GlobalLockHeld()
{
    auto entered = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<Qorvane::XqManager> manager = Qorvane::XqManager::instance();
    std::thread probe([manager, entered] {
        manager->attachThreadData();
        *entered = true;
        manager->detachThreadData();
    });
    for (int i = 0; i < 1000 && !*entered; ++i)
        QThread::msleep(1);
    const bool held = !*entered;
    if (held)
        LockProbes().push_back(std::move(probe));
    else
        probe.join();
    return held;
}
inline void JoinLockProbes()
{
    for (std::thread& probe : LockProbes())
        probe.join();
    LockProbes().clear();
}

inline std::string LockState()
{
    return GlobalLockHeld() ? "locked" : "unlocked";
}

// A player of the SDK's own, for the branch where the SDK gives one.
class RecordingSoundPlayer : public qor::ISoundPlayer {
public:
    int Play(qor::ISoundSource*, const qor::ISoundPlayingPreferences&, qor::ISoundPlayingListener*) override
    {
        return -4;
    }
    int Cancel(qor::ISoundPlayingListener*) override { return -11; }
    bool CanPlayMimeType(qor::EMimeType type) const override { return static_cast<int>(type) == 2; }
    int PlayingSoundsCount() const override { return 0; }
    void Release() override
    {
        Call("SdkPlayer.Release(" + LockState() + ")");
        delete this;
    }
};

inline std::string PlayerName(const qor::ISoundPlayer* player)
{
    if (!player)
        return "null";
    if (dynamic_cast<const Qorvane::QtSoundPlayer*>(player))
        return "QtSoundPlayer";
    return dynamic_cast<const RecordingSoundPlayer*>(player) ? "SdkPlayer" : "other";
}

class RecordingSoundService : public qor::ISoundPlayingService {
public:
    explicit RecordingSoundService(int serial) : m_Serial(serial) { Last() = this; }
    // The newest service made, null once it was released.
    static RecordingSoundService*& Last()
    {
        static RecordingSoundService* last = nullptr;
        return last;
    }
    int Play(const qor::ISound&, qor::ISoundPlayingListener* listener, qor::ISoundPlayingPreferences* preferences) override
    {
        Call(Name() + ".Play(" + (preferences ? "preferences" : "no preferences") + ")");
        m_pListener = listener;
        return 0;
    }
    void Release() override
    {
        Call(Name() + ".Release(" + LockState() + ")");
        if (Last() == this)
            Last() = nullptr;
        delete this;
    }
    int SetPlayer(qor::ISoundPlayer* player, qor::EMimeType type) override
    {
        Call(Name() + ".SetPlayer(" + PlayerName(player) + "," + std::to_string(static_cast<int>(type)) + ")");
        m_pPlayer = player;
        return 0;
    }
    std::string Name() const { return "SoundService#" + std::to_string(m_Serial); }

    int m_Serial;
    qor::ISoundPlayer* m_pPlayer = nullptr;
    qor::ISoundPlayingListener* m_pListener = nullptr;
};

// An installed voice: a completed item with a file.
class VoiceItem : public qor::IContentStoreItem {
public:
    explicit VoiceItem(const char* file) : m_FileName(file, -1) {}
    int Assign(const qor::IContentStoreItem&) override { return -4; }
    void Release() override {}
    bool IsCompleted() const override { return true; }
    const qor::IString& GetName() const override { return m_Name; }
    const qor::IString& GetFileName() const override { return m_FileName; }
    const qor::ILanguage& GetLanguage() const override { return m_Language; }
    uint64_t GetId() const override { return 1; }

private:
    qorImpl::CString m_Name;
    qorImpl::CString m_FileName;
    qorImpl::CLanguage m_Language;
};

class RecordingContentStore : public qor::IContentStore {
public:
    int GetLocalContentList(int type, qor::IList<qor::IContentStoreItem>& out) override
    {
        Call("ContentStore.GetLocalContentList(" + std::to_string(type) + ")");
        for (const VoiceItem& item : m_Voices)
            out.AppendItem(item);
        return 0;
    }
    std::vector<VoiceItem> m_Voices;
};

class RecordingDataSource : public qor::sense::IDataSource {
public:
    int addListener(qor::Listener<qor::sense::IDataSourceListener> listener, qor::sense::EDataType type,
                    const qor::List<qor::Parameter>& parameters, bool last) override
    {
        const auto* list = parameters.getConst();
        Call("DataSource.addListener(" + std::to_string(static_cast<int>(type)) + "," +
             std::to_string(list ? list->GetCount() : 0) + "," + (last ? "true" : "false") + ")");
        m_Listeners.push_back(std::move(listener));
        return 0;
    }
    void removeListener(qor::Listener<qor::sense::IDataSourceListener>) override {}
    std::vector<qor::Listener<qor::sense::IDataSourceListener>> m_Listeners;
};

class RecordingPositionService : public qor::IPositionService {
public:
    int SetDataSource(std::shared_ptr<qor::sense::IDataSource> source) override
    {
        Call("PositionService.SetDataSource");
        m_Set.push_back(std::move(source));
        return 0;
    }
    std::shared_ptr<qor::sense::IDataSource> GetDataSource() const override
    {
        Call("PositionService.GetDataSource");
        return m_pCurrent;
    }
    std::vector<std::shared_ptr<qor::sense::IDataSource>> m_Set;
    std::shared_ptr<qor::sense::IDataSource> m_pCurrent;
};

// Settings that log the calls the services manager and its settings make at construction.
class ConstructionSettings : public TokenRecordingSettings {
public:
    int GetBestLanguageMatch(qor::ILanguage*& out, const qor::IString& language, const qor::IString& region,
                             const qor::IString& script, int variant) override
    {
        Call("SdkSettings.GetBestLanguageMatch(" + language.ConvertToString(0, -1) + "," +
             region.ConvertToString(0, -1) + "," + script.ConvertToString(0, -1) + "," + std::to_string(variant) +
             ")");
        out = nullptr;
        return -36; // no interface language offered
    }
    int SetLanguage(const qor::IString& name) override
    {
        Call("SdkSettings.SetLanguage(" + name.ConvertToString(0, -1) + ")");
        return 0;
    }
    int SetVoiceByPath(const qor::IString& path, const qor::ILanguage* language) override
    {
        Call("SdkSettings.SetVoiceByPath(" + path.ConvertToString(0, -1) + "," + (language ? "language" : "none") +
             "," + (qor::TypedApiError<int>::excInhibitor ? "held back" : "thrown") + ")");
        return m_VoiceResult;
    }
    int m_VoiceResult = 0;
};

// Everything above, installed into the test SDK: a new sound service at every request.
struct ServicesDoubles {
    ServicesDoubles()
    {
        QmlTestSdk& sdk = QmlSdk();
        sdk.m_pSettings = &m_Settings;
        sdk.m_pContentStore = &m_Store;
        sdk.m_pPositionService = &m_Positions;
        m_Positions.m_pCurrent = m_pCurrentSource;
        m_Store.m_Voices.emplace_back("/voices/first.voice");
        m_Store.m_Voices.emplace_back("/voices/second.voice");
        sdk.m_ProduceSoundService = [this](qor::ISoundPlayingService*& out) {
            out = new RecordingSoundService(++m_SoundServices);
            return 0;
        };
    }
    ConstructionSettings m_Settings;
    RecordingContentStore m_Store;
    RecordingPositionService m_Positions;
    std::shared_ptr<RecordingDataSource> m_pCurrentSource = std::make_shared<RecordingDataSource>();
    int m_SoundServices = 0;
};

} // namespace qortest
