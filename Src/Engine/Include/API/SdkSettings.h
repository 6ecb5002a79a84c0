#pragma once
// The SDK's settings as the application sees them: units, number separators, the application's
// and device's identity, the online permissions, the interface and map languages and the voice.
// Nothing here is persisted: every SDK starts from the defaults.
#include <API/Listener.h>
#include <API/NetworkProvider.h>
#include <API/OffboardListener.h>
#include <API/Shared.h>

namespace qor {

class ILanguage;
class IString;
class ITransferStatistics;
class IVoice;
template <class T> class IList;

enum EUnitSystem : int {
    EMetric = 0,
    EImperialUK = 1,
    EImperialUS = 2,
};

enum EMapLanguage : int {
    // Map labels follow the interface language.
    EAutomaticLanguage = 0,
    // Map labels in each place's own language.
    ENativeLanguage = 1,
};

class ISdkSettings : public ISdkOwner {
public:
    virtual ~ISdkSettings() = default;

    virtual EUnitSystem GetUnitSystem() const = 0;
    virtual void SetUnitSystem(EUnitSystem unitSystem) = 0;
    // 0: no separator.
    virtual void SetDecimalSeparator(char16_t separator) = 0;
    virtual char16_t GetDecimalSeparator() const = 0;
    virtual void SetDigitGroupSeparator(char16_t separator) = 0;
    virtual char16_t GetDigitGroupSeparator() const = 0;
    virtual bool GetAllowConnection() const = 0;
    // Installs listener as the offboard listener, then sets the permission.
    virtual void SetAllowConnection(bool allow, Listener<IOffboardListener> listener) = 0;
    virtual void SetAllowOffboardServiceOnExtraChargedNetwork(EServiceGroupType group, bool allow) = 0;
    virtual bool GetAllowOffboardServiceOnExtraChargedNetwork(EServiceGroupType group,
                                                              ITransferStatistics** statistics) const = 0;
    virtual int GetOnlineServiceRestriction(EServiceGroupType group) const = 0;
    virtual int GetTopicNotificationsServiceRestriction() const = 0;

    // A new language (the caller's reference): the interface language; -14 when none can be made.
    virtual int GetLanguage(ILanguage*& out) const = 0;
    // A new language: the interface language that matches the codes best; -15 for malformed
    // codes (out untouched), -36 when no interface language is offered.
    virtual int GetBestLanguageMatch(ILanguage*& out, const IString& languageCode, const IString& regionCode,
                                     const IString& scriptCode, int variant) = 0;
    // A new list of the offered interface languages.
    virtual int GetLanguageList(IList<ILanguage>*& out) = 0;
    // Switches the interface language to the one of that native name: -5 when it is the current
    // one, -11 when none has it or it cannot be selected.
    virtual int SetLanguage(const IString& nativeName) = 0;
    virtual EMapLanguage GetMapLanguage() const = 0;
    virtual void SetMapLanguage(EMapLanguage mode) = 0;

    // A new copy of the current voice.
    virtual int GetVoice(IVoice*& out) const = 0;
    // A new list of the voices that suit the three-letter language and the empty or three-letter
    // country, best first; -15 for malformed codes (an empty list in out).
    virtual int GetBestVoiceMatch(IList<IVoice>*& out, const IString& languageCode, const IString& countryCode) = 0;

    virtual int SetNetworkProvider(Listener<INetworkProvider> provider) = 0;
    // The online tile cache's limit in kibibytes, 0 for none; -15 for a negative value.
    virtual int SetTilesMaxSpace(int space) = 0;
    virtual int GetTilesMaxSpace() const = 0;
    virtual void SetApplicationName(const IString& name) = 0;
    virtual const IString& GetApplicationName() const = 0;
    virtual void SetApplicationVersion(int major, int minor, int revision) = 0;
    virtual void GetApplicationVersion(int& major, int& minor, int& revision) const = 0;
    virtual void SetDeviceName(const IString& name) = 0;
    virtual const IString& GetDeviceName() const = 0;
    virtual void SetDeviceModel(const IString& model) = 0;
    virtual const IString& GetDeviceModel() const = 0;
    // Makes the voice whose file is path the current one; language, when given, is the
    // text-to-speech language. -1 no content store, -11 no such voice or language refused, -15
    // bundle refused, -45 no voice prompt.
    virtual int SetVoiceByPath(const IString& path, const ILanguage* language) = 0;
    virtual Listener<INetworkProvider> GetNetworkProvider() const = 0;
    virtual int SetAppAuthorization(const IString& token) = 0;
    // Fills token with the application token (empty when none was set).
    virtual int GetAppAuthorization(IString& token) const = 0;
};

} // namespace qor
