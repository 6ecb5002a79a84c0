#pragma once
// The encyclopaedia client: for a landmark it finds the article of the public online
// encyclopaedia, picks the language edition to show and collects the introduction, the page and
// the image list through a chain of HTTPS requests on the connection pool.
//
//   RequestInfo ─┬─ (article named) ──────────────┐
//                └─ search 0x22000005 (fallback) ──┴─ language links 0x22000000
//                                                     ├─ image lists 0x22000002
//                                                     └─ extract 0x22000001 ── CheckInfoCompleted
//
// Observers run on transfer threads. They reach the client through a state object they share
// with it (lock, current request, generation); the client's destructor detaches it, and a step of
// a chain that was cancelled or replaced meanwhile starts nothing and installs nothing.
#include <API/ExternalInfo.h>
#include <API/Icon.h>
#include <API/Landmark.h>
#include <API/Listener.h>
#include <API/ProgressListener.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/OffboardDataTransferStatistics.h>
#include <Engine/ApiImpl/PlaceInfoRequests.h>
#include <Engine/ApiImpl/SafeProgressListener.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Internet/HttpEngineObserver.h>
#include <Platform/JSON/JsonParser.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/RegExp.h>
#include <Platform/Strings/String.h>
#include <Platform/Threads/ThreadSync.h>

#include <atomic>

namespace pz {
// The encyclopaedia's domain; its language editions are the sub-domains named by language code.
extern StringA WIKI_DOMAIN;
} // namespace pz

namespace qorImpl {

class CWikiInfo;
class WikiTitleManager;
class WikiExtractManager;
class WikiImagesManager;
class CWikiImage;

namespace wiki {

constexpr uint32 kLanguagesType = 0x22000000;
constexpr uint32 kExtractType = 0x22000001;
constexpr uint32 kImageListType = 0x22000002;
constexpr uint32 kImageType = 0x22000003;
constexpr uint32 kSearchType = 0x22000005;

// Whether a language code may name a host: 2 to 12 characters of "a" to "z" and "-".
bool IsHostLanguage(const pz::StringA& language);
// "https://" + language + "." (when not empty) + the domain + "/w/api.php?" + query.
pz::StringA ApiUrl(const pz::StringA& language, const char* query);
// The request id of a listener's requests: its uid.
size_t Tag(const qor::Listener<qor::IProgressListener>& listener);
pz::StringW Wide(const qor::IString& s);

// The extract answer's body made display text; false when it holds no `extract":"`. re is a
// regular-expression object of the pool, compiled here.
bool CleanExtract(pz::StringA& text, pz::RegExp& re);

// One hit of the name search.
struct TWikiSearchObj {
    int32 index = 0;
    pz::StringA title;
    double latitude = 0;
    double longitude = 0;
};
// The hits of a search answer in answer order; false when it does not parse.
bool ParseSearchAnswer(const unsigned char* body, unsigned long length, pz::deque<TWikiSearchObj>& hits);
// The smallest-index hit with the title (ignoring case) below 10,000 m of position, or null.
const TWikiSearchObj* ChooseSearchHit(pz::deque<TWikiSearchObj>& hits, const pz::StringA& title,
                                      const CCoordinates& position);

// The language links of an answer appended to the manager's entries; false when it does not parse.
bool ParseLanglinksAnswer(const unsigned char* body, unsigned long length, WikiTitleManager& manager);

} // namespace wiki

// The chain's current request; guarded by the state's lock.
class CWikiRequest {
public:
    explicit CWikiRequest(const qor::Listener<qor::IProgressListener>& listener) : m_Notifier(listener) {}
    // Stores the listener and makes completion deliverable again.
    void Rearm(const qor::Listener<qor::IProgressListener>& listener);

    SafeProgressListener m_Notifier;
    pz::shared_ptr<WikiTitleManager> m_pTitleManager;
    pz::shared_ptr<WikiExtractManager> m_pExtractManager;
    pz::shared_ptr<WikiImagesManager> m_pImagesManager;
    int32 m_nImagesInFlight = 0;
};

// What observers and managers share with the client, with the chain's current request.
class CWikiState : public place_info::TOwnedState<CWikiInfo> {
public:
    CWikiState() : m_Request(qor::Listener<qor::IProgressListener>()) {}

    CWikiRequest m_Request;
    pz::StringA m_RequestLang;
};
using PWikiState = pz::shared_ptr<CWikiState>;

// Base of every step's observer: the user-agent line is its one extra header.
class CWikiEngineObserver : public pz::HttpEngineObserver {
public:
    uint32 SentHeaderCount() const override { return 1; }
    pz::StringA SentHeader(uint32) const override { return GetAgentHeader(); }
};

// The members and the completion handling all steps share.
class CWikiStepObserver : public CWikiEngineObserver {
public:
    CWikiStepObserver(const qor::Listener<qor::IProgressListener>& listener, PWikiState state, uint32 generation);
    ~CWikiStepObserver() override;

    void HttpHeaderReceived(const pz::HttpEngineHeader& header) override;
    int32 HttpDataReceived(const signed char* data, uint32 count) override;
    using pz::HttpEngineObserver::HttpRequestCompleted;
    pz::StringA Authorization() const override { return pz::StringA(); }

    int32 GetStatusCode() const { return m_nStatusCode; }
    pz::BinMem& Body() { return m_Body; }

protected:
    // Logs line (its last two conversions take the result and the status) and decides: true
    // when the step's work runs; otherwise the code is reported as the common handling says.
    bool CommonCompletion(int32 result, const pz::StringA& line);
    void Report(int32 code);

    SafeProgressListener m_Notifier;
    PWikiState m_pState;
    uint32 m_nGeneration;
    int32 m_nStatusCode = -1;
    uint32 m_nContentLength = 0;
    pz::BinMem m_Body;
};

class WikiSearchObserver : public CWikiStepObserver {
public:
    WikiSearchObserver(const pz::StringA& name, const pz::StringA& language, const CCoordinates& position,
                       const qor::Listener<qor::IProgressListener>& listener, PWikiState state, uint32 generation,
                       const pz::StringA& fallbackName, const pz::StringA& fallbackLanguage);
    void HttpRequestCompleted(int32 result) override;

private:
    pz::StringA m_Name;
    pz::StringA m_Language;
    pz::StringA m_FallbackName;
    pz::StringA m_FallbackLanguage;
    CCoordinates m_Position;
    pz::deque<wiki::TWikiSearchObj> m_Hits;
    qor::Listener<qor::IProgressListener> m_Listener;
};

class WikiTitleManager : public pzAlloc {
public:
    struct TEntry {
        pz::StringA language;
        pz::StringA url;
        pz::StringA title;
    };

    WikiTitleManager(const pz::StringA& requestLanguage, const pz::StringA& baseLanguage, const pz::StringA& baseTitle,
                     PWikiState state, uint32 generation);

    void AddBaseLang();
    bool ParseTitlePage(pz::JsonParser::TPairBase* pair, pz::JsonParser& parser);
    bool ParseTitleLanglinks(pz::JsonParser::TPairBase* pair, pz::JsonParser& parser);
    // Keeps the entries of the request, base and English language, chooses the page and asks for
    // the image lists; false when no entry is kept, or when no image-list request was queued.
    bool FilterLanguagesList();
    // The extract of the chosen page, then the completion check; a refused extract request ends
    // the chain with -1.
    void RequestExtractAndImages();

    const CString& GetTitle() const { return m_Title; }
    const CString& GetLanguage() const { return m_Language; }
    const CString& GetURL() const { return m_URL; }
    bool IsCompleted() const { return m_bCompleted.load(std::memory_order_acquire); }
    void SetCompleted() { m_bCompleted.store(true, std::memory_order_release); }
    const pz::StringA& GetBaseTitle() const { return m_BaseTitle; }
    const pz::vector<TEntry>& GetEntries() const { return m_Entries; }

private:
    PWikiState m_pState;
    uint32 m_nGeneration;
    pz::vector<TEntry> m_Entries;
    pz::StringA m_BaseLanguage;
    pz::StringA m_BaseTitle;
    CString m_Language;
    CString m_Title;
    CString m_URL;
    std::atomic<bool> m_bCompleted{false};
    // Image-list requests the filter got queued.
    int32 m_nListsQueued = 0;
};

class WikiExtractManager : public pzAlloc {
public:
    // Runs the owner's completion check, as the manager's arrival may complete the chain.
    WikiExtractManager(PWikiState state, uint32 generation);
    bool IsCompleted() const { return m_bCompleted.load(std::memory_order_acquire); }
    const CString& GetExtract() const { return m_Extract; }
    void SetExtract(const pz::StringA& text);
    void SetCompleted();

private:
    PWikiState m_pState;
    uint32 m_nGeneration;
    CString m_Extract;
    std::atomic<bool> m_bCompleted{false};
};

class WikiTitleObserver : public CWikiStepObserver {
public:
    WikiTitleObserver(const qor::Listener<qor::IProgressListener>& listener, pz::shared_ptr<WikiTitleManager> manager,
                      PWikiState state, uint32 generation);
    void HttpRequestCompleted(int32 result) override;

private:
    pz::shared_ptr<WikiTitleManager> m_pManager;
};

class WikiExtractObserver : public CWikiStepObserver {
public:
    WikiExtractObserver(const qor::Listener<qor::IProgressListener>& listener,
                        pz::shared_ptr<WikiExtractManager> manager, PWikiState state, uint32 generation);
    void HttpRequestCompleted(int32 result) override;

private:
    pz::shared_ptr<WikiExtractManager> m_pManager;
};

class CWikiInfo : public pzAlloc {
public:
    CWikiInfo();
    ~CWikiInfo();
    CWikiInfo(const CWikiInfo&) = delete;
    CWikiInfo& operator=(const CWikiInfo&) = delete;

    bool HasInfo(const qor::ILandmark* landmark) const;
    // 0 started; -22 map service restricted, -11 nothing to look for, -1 refused by the pool.
    int RequestInfo(const qor::ILandmark* landmark, qor::Listener<qor::IProgressListener> listener);
    const qor::IString* GetPageTitle() const;
    const qor::IString* GetPageLanguage() const;
    const qor::IString* GetPageURL() const;
    const qor::IString* GetPageDescription() const;
    void CancelInfo();

    // ---- Images of the chosen page (API thread) ----
    // The number of images once the list is complete, else -1.
    int GetImagesCount() const;
    // 0 answered or started; -1 no such image; -38 two downloads in flight or refused.
    int RequestImage(qor::Listener<qor::IProgressListener> listener, qor::IIcon& icon, int index,
                     qor::EExternalImageQuality quality);
    // 0 answered (posted: -1 for an image that cannot be had, else 0 with the description); -1
    // no such image.
    int RequestImageInfo(qor::Listener<qor::IProgressListener> listener, int index, qor::IString* description);
    // 0; -1 list not complete; -11 no such image; -7 null out.
    int GetImageDescription(int index, qor::IString* out) const;
    int GetImageURL(int index, qor::IString* out) const;
    int GetImageTitle(int index, qor::IString* out) const;
    // 0 with the cached file's path; -11 otherwise.
    int GetImagePath(int index, qor::EExternalImageQuality quality, qor::IString* out) const;
    bool IsImageCached(int index, qor::EExternalImageQuality quality, pz::StringW& path) const;
    // Cancel every request, of any type, under the listener's uid; nothing for an empty listener.
    static void CancelImageContentRequest(qor::Listener<qor::IProgressListener> listener);
    static void CancelImageInfoRequest(qor::Listener<qor::IProgressListener> listener);
    static pz::StringW GetImageQualityString(qor::EExternalImageQuality quality);

    // ---- Steps of the chain (API thread or transfer threads) ----
    int SearchWikipedia(const pz::StringA& name, const pz::StringA& language, const CCoordinates& position,
                        qor::Listener<qor::IProgressListener> listener, const pz::StringA& fallbackName,
                        const pz::StringA& fallbackLanguage);
    int RequestWikiLanguages(pz::StringA& language, pz::StringA title, qor::Listener<qor::IProgressListener> listener);
    bool RequestExtract(const pz::StringA& language, const pz::StringA& title);
    bool RequestImageList(const pz::StringA& language, const pz::StringA& title);
    bool CheckInfoCompleted();
    // Ends the current chain with code through its notifier (a chain that could not go on).
    void ReportChainEnd(int32 code);

    static pz::StringA GetWikiBaseString(const qor::ILandmark& landmark);
    static pz::StringA GetLmkNameString(const qor::ILandmark& landmark, bool english);
    static pz::StringA GetRequestLang();

    const PWikiState& GetState() const { return m_pState; }

private:
    // The images manager of the current chain when its list is complete, else null.
    pz::shared_ptr<WikiImagesManager> CompleteImages() const;
    // index's image of a complete list copied into image; false when there is none.
    bool GetImage(int index, CWikiImage& image) const;
    // Shared by the three text getters.
    template <class F> int GetImageText(int index, qor::IString* out, F text) const;

    PWikiState m_pState;
};

} // namespace qorImpl
