// The encyclopaedia client's readers: the landmark's article keys and names, the choice of a
// search hit, the language filter with the page it chooses, and the cleaning of an extract.
#include "WikiInfoFixture.h"

namespace {
namespace WikiText_test {

using namespace qortest;
using qorImpl::CLandmark;
using qorImpl::CWikiInfo;

class WikiPlain : public PlatformTest {};

TEST_F(WikiPlain, BaseStringAndNamesFollowTheirKeys)
{
    struct Case {
        std::vector<const char*> extra;
        const char* base;
        const char* native;
        const char* english;
    };
    const Case cases[] = {
        {{"a = b", "see xq_wiki_info =  fr:Tour Eiffel \t", "xq_wiki_info = de:Later"}, "fr:Tour Eiffel", "", ""},
        // The key text is case-sensitive for the base string.
        {{"XQ_WIKI_INFO = fr:X"}, "", "", ""},
        // Names: keys ignore case and blanks, empty values are skipped, the first "=" splits.
        {{"  XQ_Wiki_Native_Name  =  ", " xq_wiki_native_name= Tour = Eiffel ", "XQ_WIKI_ENG_NAME=Eiffel Tower"},
         "",
         "Tour = Eiffel",
         "Eiffel Tower"},
        {{"xq_wiki_eng_name", "xq_wiki_eng_names = no", "xq_wiki_eng_name = \xC3\x89iffel"}, "", "", "\xC3\x89iffel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra[0]);
        CLandmark landmark;
        for (const char* e : c.extra)
            landmark.GetExtraInfo().AppendItem(qorImpl::CString(e, -1));
        EXPECT_STREQ(CWikiInfo::GetWikiBaseString(landmark).GetPtr(), c.base);
        EXPECT_STREQ(CWikiInfo::GetLmkNameString(landmark, false).GetPtr(), c.native);
        EXPECT_STREQ(CWikiInfo::GetLmkNameString(landmark, true).GetPtr(), c.english);
    }
}

// A hit distance metres north of the landmark at 0, 0 (found with the engine's own distance).
double LatitudeAt(double metres)
{
    const qorImpl::CCoordinates origin(0, 0, 0);
    double lo = 0, hi = 1;
    for (int i = 0; i < 200; ++i) {
        const double mid = (lo + hi) / 2;
        (qorImpl::CCoordinates(mid, 0, 0).GetDistance(origin) < metres ? lo : hi) = mid;
    }
    return hi;
}

TEST_F(WikiPlain, SearchHitByDistanceTitleAndIndex)
{
    struct Case {
        std::vector<WikiHit> hits;
        const char* want; // null: none qualifies
    };
    const double near = LatitudeAt(9999.0);
    const double far = LatitudeAt(10000.0);
    const Case cases[] = {
        {{{"LAC assal", 3, true, near, 0}}, "LAC assal"},
        {{{"Lac Assal", 3, true, far, 0}}, nullptr},
        {{{"Lac Assal", 3, false, 0, 0}}, "Lac Assal"}, // no coordinates: at 0, 0
        {{{"Lac Assal (lake)", 1, true, 0, 0}}, nullptr},
        {{{"lac assal", 9, true, 0, 0}, {"Lac Assal", 2, true, far, 0}, {"LAC ASSAL", 4, true, near, 0}}, "LAC ASSAL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hits[0].title);
        const std::string body = WikiSearchAnswer(c.hits);
        pz::deque<qorImpl::wiki::TWikiSearchObj> hits;
        ASSERT_TRUE(qorImpl::wiki::ParseSearchAnswer(reinterpret_cast<const unsigned char*>(body.data()),
                                                     body.size(), hits));
        ASSERT_EQ(hits.size(), c.hits.size());
        const auto* hit = qorImpl::wiki::ChooseSearchHit(hits, pz::StringA("Lac Assal"), qorImpl::CCoordinates(0, 0, 0));
        EXPECT_STREQ(hit ? hit->title.GetPtr() : nullptr, c.want);
    }
    pz::deque<qorImpl::wiki::TWikiSearchObj> hits;
    EXPECT_FALSE(qorImpl::wiki::ParseSearchAnswer(reinterpret_cast<const unsigned char*>("{\"query\":"), 9, hits));
}

TEST_F(WikiPlain, ExtractCleaningCutsUnescapesAndTidies)
{
    struct Case {
        const char* text; // the extract's value as the answer carries it, escapes written out
        const char* want;
    };
    const std::string pad45(45, 'a');
    const std::string pad50(50, 'a');
    // Marks on every side of the pieces the replacement works in, over a long text.
    std::string longText, longWant;
    for (int i = 0; i < 400; ++i) {
        longText += "ab[" + std::to_string(i) + "]" + std::string(size_t(i % 7), 'c');
        longWant += "ab" + std::string(size_t(i % 7), 'c');
    }
    const Case cases[] = {
        {"Tower[1] of iron[23].[x] [ 4]", "Tower of iron.[x] [ 4]"},
        {longText.c_str(), longWant.c_str()},
        // Text that is no UTF-8 keeps its marks, as the expression matches nothing in it.
        {"Bad \xFF byte[1]", "Bad \xFF byte[1]"},
        {"Say \\\"hi\\\"\\n\\n\\n\\nend\\t\\u00e9", "Say \"hi\"\nend\\t\\u00e9"},
        {"Paris (French: (Tour) Eiffel) is , tall ; very  old", "Paris is, tall; very old"},
        {"Never (closed ( at all", "Never (closed ( at all"},
        {"  \\n lead and trail \\n  ", "lead and trail"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        pz::StringA text(("{\"query\":{\"pages\":[{\"title\":\"Fruit extract\",\"extract\":\"" + std::string(c.text) +
                          "\"}]}}")
                             .c_str());
        pz::RegExp* re = pz::RegExp::Produce();
        ASSERT_NE(re, nullptr);
        EXPECT_TRUE(qorImpl::wiki::CleanExtract(text, *re));
        pz::RegExp::Release(re);
        EXPECT_STREQ(text.GetPtr(), c.want);
    }
    // The first "(" at index 49 goes with its parenthetical, at index 50 it stays.
    for (const auto& pad : {std::make_pair(pad45 + "abcd", true), std::make_pair(pad50, false)}) {
        pz::StringA text(("{\"extract\":\"" + pad.first + "(x) y\"}").c_str());
        pz::RegExp* re = pz::RegExp::Produce();
        ASSERT_NE(re, nullptr);
        EXPECT_TRUE(qorImpl::wiki::CleanExtract(text, *re));
        pz::RegExp::Release(re);
        EXPECT_EQ(std::string(text.GetPtr()), pad.second ? pad.first + " y" : pad.first + "(x) y");
    }
    pz::StringA bare("{\"title\":\"Fruit extract\"}");
    pz::RegExp* re = pz::RegExp::Produce();
    ASSERT_NE(re, nullptr);
    EXPECT_FALSE(qorImpl::wiki::CleanExtract(bare, *re));
    pz::RegExp::Release(re);
}

// The filter on a title manager of a live client: the image lists it asks for land in the
// client's images manager.
class WikiFilter : public WikiInfoTest {};

TEST_F(WikiFilter, HasInfoFromAnyOfTheThreeEntries)
{
    for (const char* entry : {"xq_wiki_info = X", "xq_wiki_native_name = X", "xq_wiki_eng_name = X", "other = X", ""}) {
        SCOPED_TRACE(entry);
        CLandmark landmark;
        if (*entry)
            AddExtra(landmark, entry);
        EXPECT_EQ(m_pInfo->HasInfo(&landmark), std::string(entry).rfind("xq_", 0) == 0);
    }
    EXPECT_TRUE(m_Wiki.Seen().empty());
}

TEST_F(WikiFilter, KeepsRequestBaseAndEnglishAndChoosesThePage)
{
    struct Case {
        const char* ui;
        const char* base;
        std::vector<WikiLink> links;
        const char* language;
        const char* title;
        const char* url;
        std::vector<std::string> lists;
    };
    const Case cases[] = {
        {"deu-DEU", "fr", {{"de", "Eiffelturm", "https://de.wiki.test/wiki/Eiffelturm"}, {"en", "Eiffel Tower", "https://en.wiki.test/wiki/Eiffel_Tower"}},
         "de", "Eiffelturm", "https://de.wiki.test/wiki/Eiffelturm", {"de", "fr", "en"}},
        {"jpn-JPN", "fr", {{"en", "Eiffel Tower", "https://en.wiki.test/wiki/Eiffel_Tower"}, {"it", "Torre Eiffel", "https://it.wiki.test/wiki/Torre_Eiffel"}},
         "en", "Eiffel Tower", "https://en.wiki.test/wiki/Eiffel_Tower", {"fr", "en"}},
        {"fra-FRA", "fr", {{"en", "Eiffel Tower", "https://en.wiki.test/wiki/Eiffel_Tower"}},
         "fr", "Tour Eiffel", "https://fr.wiki.test/wiki/Tour%20Eiffel", {"fr", "en"}},
        {"jpn-JPN", "fr", {{"en", "First", "https://en.wiki.test/wiki/First"}, {"EN", "Second", "https://en.wiki.test/wiki/Second"}},
         "en", "Second", "https://en.wiki.test/wiki/Second", {"fr", "en"}},
        // A code that cannot name a host is dropped, whatever class it would fall in.
        {"jpn-JPN", "fr", {{"ja.evil.test/x", "Evil", "https://evil.test/"}, {"j", "Short", "https://j.wiki.test/"}},
         "fr", "Tour Eiffel", "https://fr.wiki.test/wiki/Tour%20Eiffel", {"fr"}},
    };
    // One transfer at a time: the image lists reach the server in the order they were queued.
    pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance();
    uint32 engines = 0, perType = 0, waiting = 0;
    pool->GetMaxConnections(engines, perType, waiting);
    pool->SetMaxConnections(1, 1, 16);
    size_t seen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ui) + " " + c.links[0].lang);
        m_pRegistry->m_UILanguage = pz::TLanguageCode(c.ui, pz::TLanguageCode::eNormalizeDefault);
        m_pInfo->CancelInfo();
        const qorImpl::PWikiState state = m_pInfo->GetState();
        qorImpl::WikiTitleManager manager(CWikiInfo::GetRequestLang(), pz::StringA(c.base), pz::StringA("Tour Eiffel"),
                                          state, state->m_nGeneration);
        manager.AddBaseLang();
        const std::string body = WikiLinksAnswer("Tour Eiffel", c.links);
        ASSERT_TRUE(qorImpl::wiki::ParseLanglinksAnswer(reinterpret_cast<const unsigned char*>(body.data()),
                                                        body.size(), manager));
        ASSERT_TRUE(manager.FilterLanguagesList());
        EXPECT_EQ(WikiText(&manager.GetLanguage()), c.language);
        EXPECT_EQ(WikiText(&manager.GetTitle()), c.title);
        EXPECT_EQ(WikiText(&manager.GetURL()), c.url);
        ASSERT_NE(Current().m_pImagesManager, nullptr);
        ASSERT_TRUE(Eventually([&] { return m_Wiki.Seen().size() == seen + c.lists.size(); }));
        // "<host language> images <title>" of each list asked for.
        const std::vector<std::string> all = m_Wiki.Seen();
        std::vector<std::string> lists;
        for (size_t i = seen; i < all.size(); ++i)
            lists.push_back(all[i].substr(0, all[i].find(' ')));
        seen = all.size();
        EXPECT_EQ(lists, c.lists);
    }
    pool->SetMaxConnections(engines, perType, waiting);
}

} // namespace WikiText_test
} // namespace
