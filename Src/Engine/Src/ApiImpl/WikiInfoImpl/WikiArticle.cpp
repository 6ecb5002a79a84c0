#include <Engine/ApiImpl/WikiInfoImpl/WikiInfo.h>

#include <Engine/ApiImpl/WikiInfoImpl/WikiImages.h>

#include <string>

namespace qorImpl {

namespace wiki {

bool CleanExtract(pz::StringA& text, pz::RegExp& re)
{
    re.SetUtf8(true);
    re.SetPattern("(\\[\\d+\\])");
    re.SetParseString(text);
    // One search checks the whole text as UTF-8: a text that fails it, or holds no mark, stays.
    if (re.Compile() && re.PartialMatch()) {
        // Every match checks the rest of its subject as UTF-8 again, which makes one pass over a
        // long answer quadratic. A mark starts at a '[' and holds no other, so the text is
        // replaced in pieces of a few hundred bytes that start at a '[' (the first at 0).
        static const uint32 kPiece = 256;
        const char* p = text.GetPtr();
        const uint32 n = text.GetLength();
        // Collected in one buffer: appending to a string measures it every time.
        std::string replaced;
        replaced.reserve(n);
        pz::StringA piece;
        re.SetRePattern("");
        re.SetReplaceString(piece);
        for (uint32 start = 0; start < n;) {
            uint32 end = start + kPiece < n ? start + kPiece : n;
            while (end < n && p[end] != '[')
                ++end;
            re.SetParseString(p + start, static_cast<int>(end - start));
            if (re.GlobalReplace())
                replaced.append(piece.GetPtr(), piece.GetLength());
            else
                replaced.append(p + start, end - start);
            start = end;
        }
        text = pz::StringA(replaced.data(), static_cast<uint32>(replaced.size()));
    }
    // The key with its closing quote, the colon and the value's opening quote: a title such as
    // "Fruit extract" holds the bare word earlier.
    static const char kKey[] = "extract\":\"";
    const int32 at = text.Find(kKey);
    if (at < 0)
        return false;
    text.Remove(0, static_cast<uint32>(at) + sizeof kKey - 1);
    const int32 quote = text.ReverseFind('"');
    if (quote >= 0)
        text.Remove(static_cast<uint32>(quote), text.GetLength() - static_cast<uint32>(quote));
    text.ReplaceAll("\\\"", "\"");
    text.ReplaceAll("\\n", "\n");
    text.ReplaceAll("\n\n", "\n");
    text.ReplaceAll("\n\n", "\n");

    // A parenthetical after the opening words (pronunciation, dates) goes whole, nested ones too.
    const int32 open = text.Find('(');
    if (open >= 0 && open <= 49) {
        const char* p = text.GetPtr();
        int32 opened = 1, closed = 0;
        for (uint32 i = uint32(open) + 1, n = text.GetLength(); i < n; ++i) {
            if (p[i] == '(') {
                ++opened;
            } else if (p[i] == ')') {
                ++closed;
                if (closed == opened) {
                    text.Remove(uint32(open), i - uint32(open) + 1);
                    break;
                }
            }
        }
    }
    text.ReplaceAll("  ", " ");
    text.ReplaceAll(" , ", ", ");
    text.ReplaceAll(" ; ", "; ");
    text.TrimLeft(" \n");
    text.TrimRight(" \n");
    return true;
}

bool ParseLanglinksAnswer(const unsigned char* body, unsigned long length, WikiTitleManager& manager)
{
    pz::JsonParser parser;
    pz::JsonParser::TParentPair* query = parser.AddParentPair(nullptr, "query");
    const bool ready = query && parser.AddParentPair(query, "pages",
                                                     [&manager](pz::JsonParser::TPairBase* page, pz::JsonParser& p) {
                                                         return manager.ParseTitlePage(page, p);
                                                     });
    return ready && parser.Parse(body, length, true);
}

} // namespace wiki

namespace wiki_article_detail {

bool SameCode(const pz::StringA& a, const pz::StringA& b)
{
    return a.GetLength() == b.GetLength() && a.CompareNoCase(b.GetPtr()) == 0;
}

} // namespace wiki_article_detail

using namespace wiki_article_detail;

// ---- Title manager ----

WikiTitleManager::WikiTitleManager(const pz::StringA& requestLanguage, const pz::StringA& baseLanguage,
                                   const pz::StringA& baseTitle, PWikiState state, uint32 generation)
    : m_pState(std::move(state)), m_nGeneration(generation), m_BaseLanguage(baseLanguage), m_BaseTitle(baseTitle),
      m_Language(requestLanguage.GetPtr(), -1)
{
}

void WikiTitleManager::AddBaseLang()
{
    pz::StringA address("https://");
    address += m_BaseLanguage.GetPtr();
    address += ".";
    address += pz::WIKI_DOMAIN.GetPtr();
    address += "/wiki/";
    address += m_BaseTitle.GetPtr();
    TEntry entry;
    entry.language = m_BaseLanguage;
    entry.title = m_BaseTitle;
    pz::StringA::UrlEncode(address, entry.url);
    m_Entries.push_back(entry);
}

bool WikiTitleManager::ParseTitlePage(pz::JsonParser::TPairBase* pair, pz::JsonParser& parser)
{
    parser.AddParentPair(pair, "langlinks", [this](pz::JsonParser::TPairBase* link, pz::JsonParser& p) {
        return ParseTitleLanglinks(link, p);
    });
    return true;
}

bool WikiTitleManager::ParseTitleLanglinks(pz::JsonParser::TPairBase* pair, pz::JsonParser& parser)
{
    const size_t before = m_Entries.size();
    m_Entries.push_back(TEntry());
    if (m_Entries.size() == before)
        return true;
    // The pairs are bound to the newest entry before its values come: a vector that moved its
    // entries leaves no pair on an old place.
    TEntry& entry = m_Entries.back();
    parser.AddValuePair(pair, "lang", entry.language);
    parser.AddValuePair(pair, "title", entry.title);
    parser.AddValuePair(pair, "url", entry.url);
    return true;
}

bool WikiTitleManager::FilterLanguagesList()
{
    const pz::StringA requestLanguage(pz::StringW(m_Language.GetData(), uint32(m_Language.GetLength())));
    pz::vector<TEntry> kept;
    int32 request = -1, base = -1, english = -1;
    for (TEntry& entry : m_Entries) {
        // Host names ignore case; a code goes into one in lower case, and any other is dropped.
        pz::StringA code = entry.language;
        code.ToLower();
        if (!wiki::IsHostLanguage(code))
            continue;
        int32* slot = SameCode(code, requestLanguage) ? &request
                      : SameCode(code, m_BaseLanguage) ? &base
                      : SameCode(code, pz::StringA("en")) ? &english
                                                          : nullptr;
        if (!slot)
            continue;
        entry.language = code;
        *slot = static_cast<int32>(kept.size());
        kept.push_back(entry);
    }
    m_Entries.swap(kept);
    if (request < 0 && base < 0 && english < 0)
        return false;
    const TEntry& chosen = m_Entries[size_t(request >= 0 ? request : english >= 0 ? english : base)];
    m_Language.Assign(chosen.language.GetPtr(), -1);
    m_Title.Assign(chosen.title.GetPtr(), -1);
    m_URL.Assign(chosen.url.GetPtr(), -1);

    m_nListsQueued = 0;
    // All lists are queued under one hold of the lock, which their answers take before they
    // count: no answer can find its list the last one while another is still to be queued.
    m_pState->Run(m_nGeneration, [&](CWikiInfo& owner) {
        for (int32 index : {request, base, english}) {
            if (index < 0)
                continue;
            const TEntry& entry = m_Entries[size_t(index)];
            if (owner.RequestImageList(entry.language, entry.title))
                ++m_nListsQueued;
        }
    });
    return true;
}

void WikiTitleManager::RequestExtractAndImages()
{
    const pz::StringA language(pz::StringW(m_Language.GetData(), uint32(m_Language.GetLength())));
    const pz::StringA title(pz::StringW(m_Title.GetData(), uint32(m_Title.GetLength())));
    m_pState->Run(m_nGeneration, [&](CWikiInfo& owner) {
        // Without an image list or the extract the chain could never complete.
        if (m_nListsQueued == 0) {
            owner.ReportChainEnd(-1);
            return;
        }
        if (!owner.RequestExtract(language, title))
            owner.ReportChainEnd(-1);
        owner.CheckInfoCompleted();
    });
}

// ---- Extract manager ----

WikiExtractManager::WikiExtractManager(PWikiState state, uint32 generation)
    : m_pState(std::move(state)), m_nGeneration(generation)
{
    m_pState->Run(m_nGeneration, [](CWikiInfo& owner) { owner.CheckInfoCompleted(); });
}

void WikiExtractManager::SetExtract(const pz::StringA& text) { m_Extract.Assign(text.GetPtr(), -1); }

void WikiExtractManager::SetCompleted()
{
    m_bCompleted.store(true, std::memory_order_release);
    m_pState->Run(m_nGeneration, [](CWikiInfo& owner) { owner.CheckInfoCompleted(); });
}

// ---- Observers ----

WikiTitleObserver::WikiTitleObserver(const qor::Listener<qor::IProgressListener>& listener,
                                     pz::shared_ptr<WikiTitleManager> manager, PWikiState state, uint32 generation)
    : CWikiStepObserver(listener, std::move(state), generation), m_pManager(std::move(manager))
{
}

void WikiTitleObserver::HttpRequestCompleted(int32 result)
{
    pz::StringA line;
    line.Format_("<Wiki> Http request completed for page: %s, error_code: %d, status_code: %d",
                 m_pManager->GetBaseTitle().GetPtr(), result, m_nStatusCode);
    if (!CommonCompletion(result, line))
        return;
    WikiTitleManager& manager = *m_pManager;
    if (!wiki::ParseLanglinksAnswer(m_Body.GetBuffer(), static_cast<unsigned long>(m_Body.GetSize()), manager) ||
        !manager.FilterLanguagesList()) {
        Report(-1);
        return;
    }
    manager.SetCompleted();
    manager.RequestExtractAndImages();
}

WikiExtractObserver::WikiExtractObserver(const qor::Listener<qor::IProgressListener>& listener,
                                         pz::shared_ptr<WikiExtractManager> manager, PWikiState state,
                                         uint32 generation)
    : CWikiStepObserver(listener, std::move(state), generation), m_pManager(std::move(manager))
{
}

void WikiExtractObserver::HttpRequestCompleted(int32 result)
{
    pz::StringA line;
    line.Format_("<Wiki> Http request completed extract: error_code: %d, status_code: %d", result, m_nStatusCode);
    if (!CommonCompletion(result, line))
        return;
    pz::RegExp* re = pz::RegExp::Produce();
    if (!re) {
        m_pState->Run(m_nGeneration, [](CWikiInfo& owner) { owner.ReportChainEnd(-1); });
        return;
    }
    pz::StringA text(reinterpret_cast<const char*>(m_Body.GetBuffer()), static_cast<uint32>(m_Body.GetSize()));
    const bool cut = wiki::CleanExtract(text, *re);
    pz::RegExp::Release(re);
    if (!cut) {
        Report(-1);
        return;
    }
    m_pManager->SetExtract(text);
    m_pManager->SetCompleted();
}

} // namespace qorImpl
