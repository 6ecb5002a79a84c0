/*
 * Receives the answer to a title search and decides how the chain goes on. The base observer
 * gathers status and body and runs the check common to the steps; the search observer then parses
 * the body into hits and looks for one that is near the landmark and has its title. A match starts
 * the language links step, no match starts a search with the fallback pair if there is one. Both
 * go through the shared state with the observer's generation, so an outdated chain ends silently.
 */
#include <Engine/ApiImpl/WikiInfoImpl/WikiInfo.h>

#include <Platform/IO/Log.h>
#include <Platform/Internet/HttpEngineHeader.h>

#include <algorithm>

namespace qorImpl {

// ---- Common members and completion ----

CWikiStepObserver::CWikiStepObserver(const qor::Listener<qor::IProgressListener>& listener, PWikiState state,
                                     uint32 generation)
    : m_Notifier(listener), m_pState(std::move(state)), m_nGeneration(generation), m_Body(-1)
{
}

CWikiStepObserver::~CWikiStepObserver() = default;

// The status is stored because the completion call delivers only a result code, and
// CommonCompletion needs both.
void CWikiStepObserver::HttpHeaderReceived(const pz::HttpEngineHeader& header)
{
    m_nStatusCode = header.GetStatusCode();
    m_nContentLength = static_cast<uint32>(header.GetContentLength());
}

// A short write returns -14, so a truncated body is signalled as an error.
int32 CWikiStepObserver::HttpDataReceived(const signed char* data, uint32 count)
{
    return m_Body.Write(data, count) == count ? 0 : -14;
}

void CWikiStepObserver::Report(int32 code) { m_Notifier.NotifyComplete(code, qor::String()); }

// True means the caller may parse the body. On false it simply returns, as StepCompleted has been
// handed Report for passing on a code.
bool CWikiStepObserver::CommonCompletion(int32 result, const pz::StringA& line)
{
    pz::LogHelper(pz::Log::eDebug, __FILE__, __LINE__, "E").LogA("%s", line.GetPtr());
    return place_info::StepCompleted(m_nStatusCode, true, result, [this](int32 code) { Report(code); });
}

// ---- Search answer ----

namespace wiki {

// The expected pairs are registered first and filled during Parse, following query, pages, then
// title, index and coordinates of each page.
bool ParseSearchAnswer(const unsigned char* body, unsigned long length, pz::deque<TWikiSearchObj>& hits)
{
    pz::JsonParser parser;
    pz::JsonParser::TParentPair* query = parser.AddParentPair(nullptr, "query");
    if (!query)
        return false;
    bool stored = true;
    const auto onPage = [&hits, &stored](pz::JsonParser::TPairBase* page, pz::JsonParser& p) {
        // An unchanged size means the element was not added; the flag carries that out of the
        // callback and makes the whole parse count as failed.
        const size_t before = hits.size();
        hits.push_back(TWikiSearchObj());
        if (hits.size() == before) {
            stored = false;
            return false;
        }
        // The parser is given references to this element's fields, so hits needs a container that
        // leaves elements in place as it grows, as a deque does.
        TWikiSearchObj& hit = hits.back();
        const auto onCoordinates = [&hit](pz::JsonParser::TPairBase* c, pz::JsonParser& q) {
            return q.AddValuePair(c, "lat", hit.latitude) && q.AddValuePair(c, "lon", hit.longitude);
        };
        return p.AddValuePair(page, "title", hit.title) && p.AddValuePair(page, "index", hit.index) &&
               p.AddParentPair(page, "coordinates", onCoordinates) != nullptr;
    };
    if (!parser.AddParentPair(query, "pages", onPage))
        return false;
    return parser.Parse(body, length, true) && stored;
}

// Sorts hits in place by index, then returns the first one closer than 10000 whose title matches
// without regard to case. With "Paris" at 20000 as index 1 and "paris" at 300 as index 2, the
// second wins. The pointer leads into hits.
const TWikiSearchObj* ChooseSearchHit(pz::deque<TWikiSearchObj>& hits, const pz::StringA& title,
                                      const CCoordinates& position)
{
    std::stable_sort(hits.begin(), hits.end(),
                     [](const TWikiSearchObj& a, const TWikiSearchObj& b) { return a.index < b.index; });
    for (const TWikiSearchObj& hit : hits) {
        const CCoordinates at(hit.latitude, hit.longitude, 0.0);
        if (at.GetDistance(position) < 10000.0 && hit.title.CompareNoCase(title.GetPtr()) == 0)
            return &hit;
    }
    return nullptr;
}

} // namespace wiki

WikiSearchObserver::WikiSearchObserver(const pz::StringA& name, const pz::StringA& language,
                                       const CCoordinates& position,
                                       const qor::Listener<qor::IProgressListener>& listener, PWikiState state,
                                       uint32 generation, const pz::StringA& fallbackName,
                                       const pz::StringA& fallbackLanguage)
    : CWikiStepObserver(listener, std::move(state), generation), m_Name(name), m_Language(language),
      m_FallbackName(fallbackName), m_FallbackLanguage(fallbackLanguage), m_Position(position), m_Listener(listener)
{
}

void WikiSearchObserver::HttpRequestCompleted(int32 result)
{
    pz::StringA line;
    line.Format_("<Wiki> Http request completed search: error_code: %d, status_code: %d", result, m_nStatusCode);
    if (!CommonCompletion(result, line))
        return;
    if (!wiki::ParseSearchAnswer(m_Body.GetBuffer(), static_cast<unsigned long>(m_Body.GetSize()), m_Hits)) {
        Report(-1);
        return;
    }
    int32 next = 0;
    bool ran = false;
    if (wiki::ChooseSearchHit(m_Hits, m_Name, m_Position)) {
        // The language is copied because RequestWikiLanguages may rewrite its argument.
        ran = m_pState->Run(m_nGeneration, [&](CWikiInfo& owner) {
            pz::StringA language = m_Language;
            next = owner.RequestWikiLanguages(language, m_Name, m_Listener);
        });
    } else if (!m_FallbackName.IsEmpty() && !m_FallbackLanguage.IsEmpty()) {
        ran = m_pState->Run(m_nGeneration, [&](CWikiInfo& owner) {
            // Empty fallback arguments limit the chain to one retry.
            next = owner.SearchWikipedia(m_FallbackName, m_FallbackLanguage, m_Position, m_Listener, pz::StringA(),
                                         pz::StringA());
        });
    } else {
        // With nothing left to try, this takes the same -1 report as a step that failed to start.
        next = -1;
        ran = true;
    }
    // A chain cancelled or replaced meanwhile goes no further and reports nothing.
    if (ran && next != 0)
        Report(-1);
}

} // namespace qorImpl
