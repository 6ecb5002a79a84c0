#pragma once
// The one SDK settings object: unit system, number separators, the application's and device's
// identity, the interface and map languages, the voices, the tile cache limit, and the front of
// the online services controller it owns. Used on the API thread under the SDK lock; only the
// tile cache limit is read elsewhere (atomically). Nothing is persisted.
#include <API/SdkSettings.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/LanguageImpl.h>
#include <Engine/ApiImpl/VoiceImpl.h>
#include <Engine/SDK/OnlineServicesController.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Strings/LanguageCode.h>

#include <atomic>
#include <vector>

namespace qorImpl {

class CSdkSettings : public qor::ISdkSettings,
                     public IOnlineServicesController::IOnlineServiceRestrictionStateListener,
                     public pzAlloc {
public:
    // Every value at its default; the process-wide separators go back to none.
    CSdkSettings();
    ~CSdkSettings() override;
    CSdkSettings(const CSdkSettings&) = delete;
    CSdkSettings& operator=(const CSdkSettings&) = delete;

    qor::EUnitSystem GetUnitSystem() const override { return m_UnitSystem; }
    void SetUnitSystem(qor::EUnitSystem unitSystem) override { m_UnitSystem = unitSystem; }
    void SetDecimalSeparator(char16_t separator) override;
    char16_t GetDecimalSeparator() const override;
    void SetDigitGroupSeparator(char16_t separator) override;
    char16_t GetDigitGroupSeparator() const override;
    bool GetAllowConnection() const override;
    void SetAllowConnection(bool allow, qor::Listener<qor::IOffboardListener> listener) override;
    void SetAllowOffboardServiceOnExtraChargedNetwork(qor::EServiceGroupType group, bool allow) override;
    bool GetAllowOffboardServiceOnExtraChargedNetwork(qor::EServiceGroupType group,
                                                      qor::ITransferStatistics** statistics) const override;
    int GetOnlineServiceRestriction(qor::EServiceGroupType group) const override;
    int GetTopicNotificationsServiceRestriction() const override;

    int GetLanguage(qor::ILanguage*& out) const override;
    int GetBestLanguageMatch(qor::ILanguage*& out, const qor::IString& languageCode, const qor::IString& regionCode,
                             const qor::IString& scriptCode, int variant) override;
    int GetLanguageList(qor::IList<qor::ILanguage>*& out) override;
    int SetLanguage(const qor::IString& nativeName) override;
    qor::EMapLanguage GetMapLanguage() const override { return m_MapLanguage; }
    void SetMapLanguage(qor::EMapLanguage mode) override;

    int GetVoice(qor::IVoice*& out) const override;
    int GetBestVoiceMatch(qor::IList<qor::IVoice>*& out, const qor::IString& languageCode,
                          const qor::IString& countryCode) override;

    int SetNetworkProvider(qor::Listener<qor::INetworkProvider> provider) override;
    int SetTilesMaxSpace(int space) override;
    int GetTilesMaxSpace() const override { return m_TilesMaxSpace.load(); }
    void SetApplicationName(const qor::IString& name) override { m_AppName.Assign(name); }
    const qor::IString& GetApplicationName() const override { return m_AppName; }
    void SetApplicationVersion(int major, int minor, int revision) override;
    void GetApplicationVersion(int& major, int& minor, int& revision) const override;
    void SetDeviceName(const qor::IString& name) override { m_DeviceName.Assign(name); }
    const qor::IString& GetDeviceName() const override { return m_DeviceName; }
    void SetDeviceModel(const qor::IString& model) override { m_DeviceModel.Assign(model); }
    const qor::IString& GetDeviceModel() const override { return m_DeviceModel; }
    int SetVoiceByPath(const qor::IString& path, const qor::ILanguage* language) override;
    qor::Listener<qor::INetworkProvider> GetNetworkProvider() const override;
    int SetAppAuthorization(const qor::IString& token) override;
    int GetAppAuthorization(qor::IString& token) const override;

    // Engine side.

    // The controller this object owns (never null while it lives).
    COnlineServicesController* GetOnlineServices();
    const COnlineServicesController* GetOnlineServices() const;
    // The controller's report that a service went online or offline.
    void OnlineServiceStateChanged(pz::TServicesIDs service, bool online) override;

    // Fills the voice list: recorded voices of the content store, then one text-to-speech voice
    // per speech language. Without reload a filled list stays. 0, -1 without a content store,
    // -11 when there is no voice at all.
    int LoadVoiceList(bool reload);
    const CVoice& GetCurrentVoice() const { return m_CurrentVoice; }
    // Installs a bundle file in the voice prompt directly; when transformFailed is set or the
    // bundle is refused, falls back to text-to-speech with the empty voice.
    void SetRawBundleFileOrTTS(CString path, bool transformFailed);

    // The start-up's interface language: the language name and the map language code follow it.
    void SetStartupLanguage(const pz::TLanguageCode& code);
    const pz::TLanguageCode& GetMapLanguageCode() const { return m_MapLanguageCode; }
    // Tells the services that the language changed to code; for the empty code only the route
    // waypoints and the map views hear of it.
    void ResetLanguageSettings(const pz::TLanguageCode& code);

private:
    qor::EUnitSystem m_UnitSystem = qor::EMetric;
    std::atomic<int> m_TilesMaxSpace{0};
    CVoice m_CurrentVoice;
    std::vector<CVoice> m_Voices;
    qor::EMapLanguage m_MapLanguage = qor::EAutomaticLanguage;
    pz::TLanguageCode m_MapLanguageCode;
    CString m_LanguageName;
    CString m_AppName;
    CString m_DeviceName;
    CString m_DeviceModel;
    int m_VersionMajor = 0;
    int m_VersionMinor = 0;
    int m_VersionRevision = 0;
    pz::shared_ptr<IOnlineServicesController> m_pOnlineServices;
};

} // namespace qorImpl
