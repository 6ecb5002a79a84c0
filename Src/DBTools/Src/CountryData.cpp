#include <DBTools/CountryData.h>
#include <Platform/Threads/ThreadSync.h>

#include <cstring>

namespace countrydata {

// Installed at start-up and removed at shut-down while workers may still ask for the instance.
pz::ThreadSync& CallbackSync()
{
    static pz::ThreadSync sync;
    return sync;
}

CCountryDataResource::TCreateCallback& Callback()
{
    static CCountryDataResource::TCreateCallback callback;
    return callback;
}

} // namespace countrydata

pz::shared_ptr<CCountryDataResource> CCountryDataResource::CreateInstance(const pz::StringW& path,
                                                                         const pz::TLanguageCode& language, bool)
{
    (void)path, (void)language;
    return pz::shared_ptr<CCountryDataResource>();
}

pz::shared_ptr<CCountryDataResource> CCountryDataResource::GetInstance()
{
    TCreateCallback callback;
    {
        pz::ThreadSyncLock lock(countrydata::CallbackSync());
        callback = countrydata::Callback();
    }
    // Called outside the lock: the callback may load the resource.
    return callback.obj_ref() ? callback() : pz::shared_ptr<CCountryDataResource>();
}

void CCountryDataResource::SetCreateCallback(const TCreateCallback& callback)
{
    pz::ThreadSyncLock lock(countrydata::CallbackSync());
    countrydata::Callback() = callback;
}

void CCountryDataResource::RemoveCreateCallback() { SetCreateCallback(TCreateCallback()); }

CCountryData CCountryDataResource::GetCountryDataByIso3Code(const TFixedSizeIso<3>& code) const
{
    (void)code;
    return CCountryData();
}

void CCountryDataResource::SelectLanguage(const pz::TLanguageCode& language) { (void)language; }

pz::StringA CCountryDataResource::LoadCountryName(const TFixedSizeIso<3>& code) const
{
    (void)code;
    return pz::StringA();
}

bool CountryNameTranslationsTokens::CheckPartialMatch(const pz::StringW& text) const
{
    const pz::StringA wanted(text.GetString());
    const char* tokens = m_Tokens.GetString();
    const size_t length = std::strlen(wanted.GetString());
    if (length == 0)
        return true;
    for (const char* at = std::strstr(tokens, wanted.GetString()); at; at = std::strstr(at + 1, wanted.GetString()))
        if (at == tokens || at[-1] == ' ')
            return true;
    return false;
}
