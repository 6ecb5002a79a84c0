#pragma once
// SDK settings for the QML settings' tests: the values the engine holds, each call the QML side
// makes (with whether another thread could have taken the global lock at that moment), the
// offboard listener the engine was given, and the answers of the language match and of
// SetVoiceByPath. Also a probe of the global lock from another thread.
#include "support/QmlTestSdk.h"
#include <xqmanager.h>

#include <API/Error.h>
#include <API/Language.h>
#include <API/StdString.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace qortest {

// Whether another thread can take the global lock now: one tries for up to `wait`. A thread that
// is still waiting when the answer is given finishes once the lock goes, and is joined here.
class GlobalLockProbe {
public:
    ~GlobalLockProbe()
    {
        for (std::thread& t : m_threads)
            t.join();
    }
    bool freeForOtherThreads(std::chrono::milliseconds wait)
    {
        auto taken = std::make_shared<std::atomic<bool>>(false);
        m_threads.emplace_back([taken] {
            const std::shared_ptr<Qorvane::XqManager> manager = Qorvane::XqManager::instance();
            manager->attachThreadData();
            *taken = true;
            manager->detachThreadData();
        });
        const auto until = std::chrono::steady_clock::now() + wait;
        while (!*taken && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return *taken;
    }

private:
    std::vector<std::thread> m_threads;
};

// A language that has only a name; it deletes itself at its last release.
class NamedLanguage : public qor::ILanguage {
public:
    explicit NamedLanguage(const char* name) : m_Name(name, -1) {}
    int getPointerManagement() const override { return 1; }
    int Assign(const qor::ILanguage& other) override { return m_Name.Assign(other.GetName()); }
    void SetName(const qor::IString& name) override { m_Name.Assign(name); }
    const qor::IString& GetName() const override { return m_Name; }
    void SetLanguageCode(const qor::IString&) override {}
    const qor::IString& GetLanguageCode() const override { return m_Empty; }
    void SetRegionCode(const qor::IString&) override {}
    const qor::IString& GetRegionCode() const override { return m_Empty; }
    void SetScriptCode(const qor::IString&) override {}
    const qor::IString& GetScriptCode() const override { return m_Empty; }
    void SetVariant(qor::EScriptVariant) override {}
    qor::EScriptVariant GetVariant() const override { return qor::EScriptVariant(0); }
    bool IsRightToLeft() const override { return false; }
    const qor::IString& ToString() override { return m_Name; }
    const char* ToANSIString() override { return ""; }

private:
    // Standalone strings: the test SDK runs without the platform's heap.
    qor::StdString m_Name;
    qor::StdString m_Empty;
};

class RecordingSdkSettings : public TokenRecordingSettings {
public:
    struct Call {
        std::string what;
        // Whether the global lock was held against other threads during the call.
        bool locked;
    };

    // The engine's values.
    qor::EUnitSystem m_UnitSystem = qor::EMetric;
    qor::EMapLanguage m_MapLanguage = qor::EAutomaticLanguage;
    bool m_AllowConnection = false;
    qor::Listener<qor::IOffboardListener> m_Listener;
    // The name of the language the match finds; none when unset.
    std::optional<std::string> m_MatchName;
    int m_VoiceResult = 0;
    bool m_VoiceThrows = false;
    bool m_TokenReadThrows = false;
    // Probe the lock at each call, waiting this long for another thread to take it: a call under
    // the lock costs the whole wait, so checks that expect the lock keep it short, and checks that
    // expect it free make it long (a loaded machine may start the probe late).
    bool m_ProbeLock = true;
    std::chrono::milliseconds m_ProbeWait{30};
    // Const reads record too.
    mutable std::vector<Call> m_Calls;

    // The online services' notice, to the listener the engine holds (none before SetAllowConnection).
    template <class F> void Notify(F&& notice)
    {
        if (qor::IOffboardListener* listener = m_Listener.getRawPointer())
            notice(*listener);
    }
    int CallsTo(const std::string& prefix) const
    {
        int n = 0;
        for (const Call& c : m_Calls)
            n += c.what.rfind(prefix, 0) == 0;
        return n;
    }

    qor::EUnitSystem GetUnitSystem() const override { return Record("GetUnitSystem"), m_UnitSystem; }
    void SetUnitSystem(qor::EUnitSystem value) override
    {
        Record("SetUnitSystem " + std::to_string(value));
        m_UnitSystem = value;
    }
    bool GetAllowConnection() const override { return Record("GetAllowConnection"), m_AllowConnection; }
    void SetAllowConnection(bool allow, qor::Listener<qor::IOffboardListener> listener) override
    {
        Record(std::string("SetAllowConnection ") + (allow ? "1" : "0"));
        m_AllowConnection = allow;
        m_Listener = std::move(listener);
    }
    qor::EMapLanguage GetMapLanguage() const override { return Record("GetMapLanguage"), m_MapLanguage; }
    void SetMapLanguage(qor::EMapLanguage value) override
    {
        Record("SetMapLanguage " + std::to_string(value));
        m_MapLanguage = value;
    }
    int GetBestLanguageMatch(qor::ILanguage*& out, const qor::IString& language, const qor::IString& region,
                             const qor::IString& script, int variant) override
    {
        Record("GetBestLanguageMatch " + language.ConvertToString(0, -1) + " " + region.ConvertToString(0, -1) + " " +
               script.ConvertToString(0, -1) + " " + std::to_string(variant));
        out = m_MatchName ? new NamedLanguage(m_MatchName->c_str()) : nullptr;
        return m_MatchName ? 0 : -36;
    }
    int SetLanguage(const qor::IString& name) override
    {
        Record("SetLanguage '" + name.ConvertToString(0, -1) + "'");
        return 0;
    }
    int SetVoiceByPath(const qor::IString& path, const qor::ILanguage* language) override
    {
        Record("SetVoiceByPath " + path.ConvertToString(0, -1) + (language ? " with a language" : ""));
        if (m_VoiceThrows)
            qor::error::ThrowApiException(-11);
        return m_VoiceResult;
    }
    int SetAppAuthorization(const qor::IString& token) override
    {
        Record("SetAppAuthorization " + token.ConvertToString(0, -1));
        return TokenRecordingSettings::SetAppAuthorization(token);
    }
    int GetAppAuthorization(qor::IString& token) const override
    {
        Record("GetAppAuthorization");
        if (m_TokenReadThrows)
            qor::error::ThrowApiException(-7);
        return TokenRecordingSettings::GetAppAuthorization(token);
    }

private:
    void Record(std::string what) const
    {
        const bool locked = m_ProbeLock && !m_Probe.freeForOtherThreads(m_ProbeWait);
        m_Calls.push_back({std::move(what), locked});
    }
    mutable GlobalLockProbe m_Probe;
};

} // namespace qortest
