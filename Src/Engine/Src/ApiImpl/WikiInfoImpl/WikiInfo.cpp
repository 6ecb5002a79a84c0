/*
 * Looks up the encyclopedia page of a landmark through a chain of HTTP requests. RequestInfo drops
 * the previous request, then starts at the language links step if the landmark names a page, or at
 * a title search if it only has names. The object and its observers share one CWikiState, which
 * holds the lock, the current request with its managers, and a generation number. Each observer
 * created here carries the generation it started under, so CancelInfo outdates a running chain by
 * raising the number. Success is reported once title, extract and image list are complete, and the
 * getters return null before their manager is.
 */
#include <Engine/ApiImpl/WikiInfoImpl/WikiInfo.h>

#include <API/AddressInfo.h>
#include <DBTools/CountryData.h>
#include <Engine/ApiImpl/OffboardDataTransferStatistics.h>
#include <Engine/ApiImpl/ProjectionImpl/HttpRequestProjection.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/WikiInfoImpl/WikiImages.h>
#include <Engine/SDK/OnlineServicesController.h>
#include <Platform/IO/Log.h>
#include <Platform/Internet/HTTPConnectionPool.h>
#include <Platform/Strings/IsoCodes.h>
#include <Platform/Strings/StrOps.h>

namespace pz {
StringA WIKI_DOMAIN("wikipedia.org");
} // namespace pz

namespace qorImpl {

namespace wiki {

// Accepts 2 to 12 characters from a-z and the hyphen: "en" and "zh-yue" pass, "e", "EN" and "en.x"
// do not. The text becomes part of the host name in ApiUrl, where a dot or slash would change
// which host or path is requested.
bool IsHostLanguage(const pz::StringA& language)
{
    const uint32 n = language.GetLength();
    if (n < 2 || n > 12)
        return false;
    for (const char* p = language.GetPtr(); *p; ++p)
        if (!((*p >= 'a' && *p <= 'z') || *p == '-'))
            return false;
    return true;
}

pz::StringA ApiUrl(const pz::StringA& language, const char* query)
{
    pz::StringA url("https://");
    if (!language.IsEmpty()) {
        url += language.GetPtr();
        url += ".";
    }
    url += pz::WIKI_DOMAIN.GetPtr();
    url += "/w/api.php?";
    url += query;
    return url;
}

size_t Tag(const qor::Listener<qor::IProgressListener>& listener)
{
    return reinterpret_cast<size_t>(listener.getUid());
}

pz::StringW Wide(const qor::IString& s) { return pz::StringW(s.GetData() ? s.GetData() : u"", uint32(s.GetLength())); }

} // namespace wiki

using place_info::Queue;
using wiki::Tag;
using wiki::Wide;

void CWikiRequest::Rearm(const qor::Listener<qor::IProgressListener>& listener)
{
    m_Notifier = SafeProgressListener(listener);
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

CWikiInfo::CWikiInfo() : m_pState(pz::make_shared<CWikiState>())
{
    if (m_pState) {
        // Observers hold the state, not this object, and reach it through this pointer, which the
        // destructor clears.
        m_pState->m_pOwner = this;
        m_pState->m_pStats = SDK::GetDataTransferStatistics(qor::EViewOnlineServiceType(0));
        m_pState->m_RequestLang = GetRequestLang();
    }
}

// The state is shared with observers and can outlive this object. Cancelling outdates the chain
// first; clearing the owner under the lock then keeps a late step from reaching a destroyed
// object.
CWikiInfo::~CWikiInfo()
{
    CancelInfo();
    if (m_pState) {
        pz::ThreadSyncLock lock(m_pState->m_Sync);
        m_pState->m_pOwner = nullptr;
    }
}

// Returns the trimmed text after the key in the first entry that contains it, so "xq_wiki_info =
// en:Big Ben" gives "en:Big Ben". The spaces around the equals sign belong to the key: an entry
// written without them is not found. The first match ends the scan even if its value is empty.
pz::StringA CWikiInfo::GetWikiBaseString(const qor::ILandmark& landmark)
{
    static const char16_t kKey[] = u"xq_wiki_info = ";
    const qor::IList<qor::IString>& extra = landmark.GetExtraInfo();
    for (int i = 0, n = extra.GetCount(); i < n; ++i) {
        const qor::IString* item = extra.GetItem(i);
        if (!item)
            continue;
        pz::StringW text = Wide(*item);
        const int32 at = text.Find(kKey);
        if (at < 0)
            continue;
        // The array size includes the terminator, so one is subtracted to skip exactly the 15
        // characters of the key.
        pz::StringW value(text.GetPtr() + at + (sizeof kKey / sizeof kKey[0] - 1));
        value.TrimLeft();
        value.TrimRight();
        return pz::StringA(value);
    }
    return pz::StringA();
}

// Unlike GetWikiBaseString, this splits each entry at its first equals sign and trims both sides,
// so spacing and letter case of the key do not matter, and the value may contain further equals
// signs. An entry with an empty value is passed over and the scan goes on.
pz::StringA CWikiInfo::GetLmkNameString(const qor::ILandmark& landmark, bool english)
{
    const char16_t* key = english ? u"xq_wiki_eng_name" : u"xq_wiki_native_name";
    const qor::IList<qor::IString>& extra = landmark.GetExtraInfo();
    for (int i = 0, n = extra.GetCount(); i < n; ++i) {
        const qor::IString* item = extra.GetItem(i);
        if (!item)
            continue;
        const pz::StringW text = Wide(*item);
        const int32 eq = text.Find(u'=');
        if (eq < 0)
            continue;
        pz::StringW name(text.GetPtr(), uint32(eq));
        pz::StringW value(text.GetPtr() + eq + 1);
        name.TrimLeft();
        name.TrimRight();
        value.TrimLeft();
        value.TrimRight();
        if (!value.IsEmpty() && pz::wcscmp_nocase(name.GetPtr(), key) == 0)
            return pz::StringA(value);
    }
    return pz::StringA();
}

// The two letters are packed into the low 16 bits, first letter lowest: 0x6E65 gives 'e' (0x65),
// then 'n' (0x6E). A zero byte adds nothing, so a zero code yields an empty string.
pz::StringA CWikiInfo::GetRequestLang()
{
    const unsigned code = pz::IsoLang::ConvertLanguageIso3_to_Iso2(SDK::GetUILanguage().m_Language) & 0xFFFF;
    pz::StringA out;
    if (code & 0xFF)
        out += static_cast<char>(code & 0xFF);
    if (code >> 8)
        out += static_cast<char>(code >> 8);
    return out;
}

// Checks the same three texts RequestInfo can start from. True means only that there is something
// to look up; the request can still be refused by service restrictions.
bool CWikiInfo::HasInfo(const qor::ILandmark* landmark) const
{
    if (!landmark)
        return false;
    return !GetWikiBaseString(*landmark).IsEmpty() || !GetLmkNameString(*landmark, false).IsEmpty() ||
           !GetLmkNameString(*landmark, true).IsEmpty();
}

// Returns 0 once the first step is queued, -22 if the service is restricted, -11 if there is
// nothing to look up, and -1 if the step could not be started. The previous request is cancelled
// first, so it is gone even when an error is returned.
int CWikiInfo::RequestInfo(const qor::ILandmark* landmark, qor::Listener<qor::IProgressListener> listener)
{
    CancelInfo();
    COnlineServicesController* online = SDK::GetOnlineServices();
    const uint32 restrictions = online ? online->GetServiceRestrictions(pz::TServicesIDs(1)) : 0;
    // Either bit alone blocks the request. Without a controller the mask is 0 and the request goes
    // ahead.
    if (restrictions & (0x1 | 0x4))
        return -22;
    if (!landmark || !m_pState)
        return -11;
    // Read again for each request, because the interface language can change after construction.
    m_pState->m_RequestLang = GetRequestLang();

    const pz::StringA base = GetWikiBaseString(*landmark);
    if (!base.IsEmpty()) {
        // For "de:Berlin" the colon is at 2 and the language is "de". Without a colon the language
        // stays empty, and RequestWikiLanguages replaces it with "en".
        const int32 colon = base.Find(':');
        pz::StringA language = colon < 0 ? pz::StringA() : pz::StringA(base.GetPtr(), uint32(colon));
        pz::StringA title = base;
        title.CutLeft(":");
        return RequestWikiLanguages(language, title, listener);
    }

    const pz::StringA native = GetLmkNameString(*landmark, false);
    const pz::StringA english = GetLmkNameString(*landmark, true);
    if (native.IsEmpty() && english.IsEmpty())
        return -11;
    const CCoordinates position(landmark->GetCoordinates().GetLatitude(), landmark->GetCoordinates().GetLongitude(),
                                0.0);
    const pz::StringA country(Wide(landmark->GetAddress().GetFieldName(qor::AF_CountryCode)));

    // The English name on the "en" site is the default. A three-letter country code with known
    // wiki languages switches to the first of them and the native name: if the list starts with
    // "fr", the native name is searched there and the English pair becomes the fallback.
    pz::StringA language("en");
    pz::StringA name = english;
    if (!country.IsEmpty()) {
        // Another length is asserted by the code and counts as no country.
        const TIso3 iso(country.GetPtr());
        if (country.GetLength() == 3) {
            const pz::shared_ptr<CCountryDataResource> resource = SDK::GetCountryDataResource();
            CCountryData data = resource ? resource->GetCountryDataByIso3Code(iso) : CCountryData();
            pz::vector<pz::StringA>* languages = data.IsValid() ? data.GetWikiLanguages() : nullptr;
            if (languages && !languages->empty()) {
                language = (*languages)[0];
                name = native;
            }
        }
    }
    // Left empty when the first search already goes to "en"; the observer takes empty strings to
    // mean there is no second attempt.
    pz::StringA fallbackName, fallbackLanguage;
    if (language.Compare("en") != 0) {
        fallbackName = english;
        fallbackLanguage = "en";
    }
    return SearchWikipedia(name, language, position, listener, fallbackName, fallbackLanguage);
}

// Queues a title search whose observer either moves on to RequestWikiLanguages or calls this
// method again with the fallback pair. An empty language is allowed and addresses the bare domain.
int CWikiInfo::SearchWikipedia(const pz::StringA& name, const pz::StringA& language, const CCoordinates& position,
                               qor::Listener<qor::IProgressListener> listener, const pz::StringA& fallbackName,
                               const pz::StringA& fallbackLanguage)
{
    // The language becomes a host name: only a plain code may.
    if (!language.IsEmpty() && !wiki::IsHostLanguage(language))
        return -1;
    pz::StringA query("action=query&generator=search&prop=coordinates&origin=*&format=json&formatversion=2&gsrsearch=");
    // The name is free text; left raw, an ampersand in it would begin a new parameter.
    query += EncodeQueryValue(name).GetPtr();
    query.FormatAppend_("&gsrlimit=%d", 10);
    const pz::StringA url = wiki::ApiUrl(language, query.GetPtr());

    // Held from arming the notifier until the request is queued, so CancelInfo cannot raise the
    // generation between reading it and queuing.
    pz::ThreadSyncLock lock(m_pState->m_Sync);
    m_pState->m_Request.Rearm(listener);
    auto* observer = new WikiSearchObserver(name, language, position, listener, m_pState, m_pState->m_nGeneration,
                                            fallbackName, fallbackLanguage);
    return Queue(url, observer, wiki::kSearchType, Tag(listener), m_pState->m_pStats.get()) ? 0 : -1;
}

// An empty language is rewritten to "en" in the caller's variable too. The title manager is
// installed in the request before queuing, and the observer gets the same manager to work on.
int CWikiInfo::RequestWikiLanguages(pz::StringA& language, pz::StringA title,
                                    qor::Listener<qor::IProgressListener> listener)
{
    if (language.IsEmpty())
        language = "en";
    if (!wiki::IsHostLanguage(language))
        return -1;
    pz::StringA query("action=query&prop=langlinks&lllimit=max&llprop=url&origin=*&format=json&formatversion=2"
                      "&redirects&titles=");
    query += EncodeQueryValue(title).GetPtr();
    const pz::StringA url = wiki::ApiUrl(language, query.GetPtr());

    pz::ThreadSyncLock lock(m_pState->m_Sync);
    CWikiRequest& request = m_pState->m_Request;
    request.Rearm(listener);
    const uint32 generation = m_pState->m_nGeneration;
    const pz::shared_ptr<WikiTitleManager> manager =
        pz::make_shared<WikiTitleManager>(m_pState->m_RequestLang, language, title, m_pState, generation);
    if (!manager)
        return -1;
    request.m_pTitleManager = manager;
    // Done before queuing, so it is in place when the answer is handled.
    manager->AddBaseLang();
    auto* observer = new WikiTitleObserver(listener, manager, m_pState, generation);
    return Queue(url, observer, wiki::kLanguagesType, Tag(request.m_Notifier.GetListener()), m_pState->m_pStats.get())
               ? 0
               : -1;
}

// Takes no listener: it uses the one armed by an earlier search or language step, so it must
// follow one of them. An empty language is refused here.
bool CWikiInfo::RequestExtract(const pz::StringA& language, const pz::StringA& title)
{
    if (!wiki::IsHostLanguage(language))
        return false;
    pz::StringA underscored = title;
    // Page titles use underscores in addresses: "Big Ben" becomes "Big_Ben".
    underscored.ReplaceAll(" ", "_");
    pz::StringA query("action=query&prop=extracts&exintro&explaintext&origin=*&format=json&formatversion=2"
                      "&redirects&titles=");
    query += EncodeQueryValue(underscored).GetPtr();
    const pz::StringA url = wiki::ApiUrl(language, query.GetPtr());

    pz::ThreadSyncLock lock(m_pState->m_Sync);
    CWikiRequest& request = m_pState->m_Request;
    const uint32 generation = m_pState->m_nGeneration;
    const pz::shared_ptr<WikiExtractManager> manager = pz::make_shared<WikiExtractManager>(m_pState, generation);
    if (!manager)
        return false;
    request.m_pExtractManager = manager;
    const qor::Listener<qor::IProgressListener> listener = request.m_Notifier.GetListener();
    auto* observer = new WikiExtractObserver(listener, manager, m_pState, generation);
    return Queue(url, observer, wiki::kExtractType, Tag(listener), m_pState->m_pStats.get());
}

// Can be called after any step, in whatever order they finish: it returns false until all three
// managers exist and are done. For images, a complete list is enough.
bool CWikiInfo::CheckInfoCompleted()
{
    pz::ThreadSyncLock lock(m_pState->m_Sync);
    CWikiRequest& request = m_pState->m_Request;
    if (!request.m_pTitleManager || !request.m_pExtractManager || !request.m_pImagesManager)
        return false;
    if (!request.m_pExtractManager->IsCompleted() || !request.m_pTitleManager->IsCompleted() ||
        !request.m_pImagesManager->IsListCompleted())
        return false;
    request.m_Notifier.NotifyComplete(0, qor::String(), true);
    return true;
}

// Ends the request with the given code, whatever state the managers are in.
void CWikiInfo::ReportChainEnd(int32 code)
{
    pz::ThreadSyncLock lock(m_pState->m_Sync);
    m_pState->m_Request.m_Notifier.NotifyComplete(code, qor::String(), true);
}

// The order matters: the generation is raised before the pool is emptied, otherwise a step already
// running could queue a follow-up request after its type had been cancelled.
void CWikiInfo::CancelInfo()
{
    if (!m_pState)
        return;
    {
        // From here on, steps of the chain that ran start nothing and install nothing.
        pz::ThreadSyncLock lock(m_pState->m_Sync);
        ++m_pState->m_nGeneration;
    }
    if (pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance())
        for (uint32 type : {wiki::kLanguagesType, wiki::kExtractType, wiki::kImageListType, wiki::kSearchType})
            pool->Cancel(type, false, 0, true, false);
    // The managers are moved into locals so that the references held here are released after the
    // lock is, in the order images, title, extract.
    pz::shared_ptr<WikiImagesManager> images;
    pz::shared_ptr<WikiTitleManager> title;
    pz::shared_ptr<WikiExtractManager> extract;
    {
        pz::ThreadSyncLock lock(m_pState->m_Sync);
        CWikiRequest& request = m_pState->m_Request;
        images = std::move(request.m_pImagesManager);
        title = std::move(request.m_pTitleManager);
        extract = std::move(request.m_pExtractManager);
        request.m_pImagesManager.reset();
        request.m_pTitleManager.reset();
        request.m_pExtractManager.reset();
        request.m_nImagesInFlight = 0;
    }
    images.reset();
    title.reset();
    extract.reset();
}

// The pointer leads into the title manager, so it must not be kept across CancelInfo or a new
// RequestInfo, which drop that manager. The same holds for the language and the URL.
const qor::IString* CWikiInfo::GetPageTitle() const
{
    pz::ThreadSyncLock lock(m_pState->m_Sync);
    const auto& manager = m_pState->m_Request.m_pTitleManager;
    return manager && manager->IsCompleted() ? &manager->GetTitle() : nullptr;
}

const qor::IString* CWikiInfo::GetPageLanguage() const
{
    pz::ThreadSyncLock lock(m_pState->m_Sync);
    const auto& manager = m_pState->m_Request.m_pTitleManager;
    return manager && manager->IsCompleted() ? &manager->GetLanguage() : nullptr;
}

const qor::IString* CWikiInfo::GetPageURL() const
{
    pz::ThreadSyncLock lock(m_pState->m_Sync);
    const auto& manager = m_pState->m_Request.m_pTitleManager;
    return manager && manager->IsCompleted() ? &manager->GetURL() : nullptr;
}

// Depends on the extract manager alone, so the description can be available while the title is
// still null, or the reverse.
const qor::IString* CWikiInfo::GetPageDescription() const
{
    pz::ThreadSyncLock lock(m_pState->m_Sync);
    const auto& manager = m_pState->m_Request.m_pExtractManager;
    return manager && manager->IsCompleted() ? &manager->GetExtract() : nullptr;
}

} // namespace qorImpl
