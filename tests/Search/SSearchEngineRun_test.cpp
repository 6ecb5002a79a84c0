#include "Search/SearchRunFixture.h"

#include <algorithm>

namespace {
namespace SSearchEngineRun_test {

class SearchRun : public qortest::SearchRunTest {
protected:
    void ExpectComponentsCleared()
    {
        EXPECT_EQ(m_Engine->m_pMaps, nullptr);
        EXPECT_EQ(m_Engine->m_pTokens, nullptr);
        EXPECT_EQ(m_Engine->m_pSearchResults, nullptr);
    }
    // A candidate in the first queue once the first keyword pass is over: no retry.
    void QueueAfterFirstPass() { m_QueueAfterFirstPass = true; }
};

TEST_F(SearchRun, ExternalProviderLocationIsLeftToTheCaller)
{
    qortest::ScopedCaptureLog log;
    FreeText(u"Graz");
    m_pInfo->m_input.m_externalSource = reinterpret_cast<IExternalLocation*>(&m_Progress);
    m_Engine->m_error = 3;
    EXPECT_FALSE(m_Engine->Execute());
    EXPECT_EQ(m_Engine->m_error, 3);
    EXPECT_EQ(m_Engine->m_hint, 0x1000);
    EXPECT_TRUE(m_Trail.empty());
    EXPECT_TRUE(log.Matching("Search").empty());
}

TEST_F(SearchRun, MissingRequestStructuresFailWithTheirError)
{
    FreeText(u"Graz");
    CSSearchEngine noRequest(&m_Map->Tools(), nullptr, m_pOut.get(), nullptr);
    EXPECT_TRUE(noRequest.Execute());
    EXPECT_EQ(noRequest.m_error, 12);
    CSSearchEngine noOutput(&m_Map->Tools(), m_pInfo.get(), nullptr, nullptr);
    EXPECT_TRUE(noOutput.Execute());
    EXPECT_EQ(noOutput.m_error, 12);
    EXPECT_TRUE(m_Trail.empty());
}

TEST_F(SearchRun, Outcomes)
{
    struct Case {
        const char* name;
        uint32 type;
        const char16_t* text;
        bool clearTokens;
        bool result;
        int32 error;
        const char* line;
    };
    const Case cases[] = {
        {"nothing found", 0, u"Graz", false, true, 0, "0 locations sent successfully to caller"},
        {"broken marker", 0, u"Graz<ISO>AT<\\ISO>", false, true, 10, "Invalid input string"},
        {"obsolete type", 6, u"Graz", false, true, 10, "Not supported - obsolete search type"},
        {"around a point", 1, u"Graz", false, false, 0, "Unrecognized search type"},
        {"no keyword", 0, u"Graz", true, true, 10, "None of keywords confirmed after keywords analysis"},
        {"separators only", 0, u" ,;-. ", false, true, 10, "No valid search keywords, search aborted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qortest::ScopedCaptureLog log;
        FreeText(c.text);
        m_pInfo->m_input.m_type = c.type;
        m_Answer = [&c](CSSearchEngine& engine, TSearchComponentCall& call, bool&) {
            if (c.clearTokens && std::string(call.m_op) == "TokensInit")
                engine.m_pTokens->m_tokens.clear();
        };
        EXPECT_EQ(m_Engine->Execute(), c.result);
        EXPECT_EQ(m_Engine->m_error, c.error);
        EXPECT_TRUE(Logged(log, c.line));
        EXPECT_EQ(Logged(log, "Starting search -> type: " + std::to_string(c.type) + ", position: 0, 0; query: '"),
                  true);
        EXPECT_EQ(Logged(log, "Finished search"), c.error == 0 && c.result);
        EXPECT_FALSE(Logged(log, "Abort search"));
        EXPECT_EQ(m_Engine->m_hint, c.error == 0 && c.result ? 0x1002 : 0x1000);
        ExpectComponentsCleared();
    }
}

TEST_F(SearchRun, ListOfCountries)
{
    qortest::ScopedCaptureLog log;
    Address(u"", 0xFFFFFFFFu);
    ASSERT_TRUE(m_Engine->Execute());
    EXPECT_EQ(m_Engine->m_error, 0);
    EXPECT_EQ(m_Engine->m_hint, 0x1000); // no hint on this road, although nothing was listed
    // Tokens before maps; no keyword pass and no result initialisation.
    EXPECT_LT(Index("TokensInit(-1,-1)"), Index("CollectFiles(-1,-1)"));
    EXPECT_EQ(Count("FillCountries"), 1u);
    EXPECT_EQ(Index("ProcessObjectType(-1,0)"), -1);
    EXPECT_TRUE(Logged(log, "locations sent successfully to caller"));
    ExpectComponentsCleared();

    // A country list that cannot be filled is a failure without a reason.
    m_Fail = {"FillCountries"};
    Address(u"", 0xFFFFFFFFu);
    EXPECT_FALSE(m_Engine->Execute());
    EXPECT_EQ(m_Engine->m_error, 0);
    ExpectComponentsCleared();
}

TEST_F(SearchRun, RetryOnlyWhenTheResultsAskForIt)
{
    // Empty queues after the first pass: one retry, after the first pass's info is dropped.
    FreeText(u"Graz");
    ASSERT_TRUE(m_Engine->Execute());
    EXPECT_EQ(Count("ProcessObjectType(-1,0)"), 1u);
    EXPECT_EQ(Count("ProcessObjectType(-1,1)"), 1u);
    EXPECT_TRUE(m_Engine->m_bRetry);

    m_Trail.clear();
    QueueAfterFirstPass();
    FreeText(u"Graz");
    ASSERT_TRUE(m_Engine->Execute());
    EXPECT_EQ(Count("ProcessObjectType(-1,1)"), 0u);
    EXPECT_FALSE(m_Engine->m_bRetry);
    EXPECT_EQ(Count("FillLocations"), 1u);
}

TEST_F(SearchRun, ResultsAndHints)
{
    struct Case {
        const char* name;
        bool address;
        bool queued;
        bool found;
        bool moreMatches;
        int32 hint;
        const char* fill;
    };
    const Case cases[] = {
        {"free text, nothing queued", false, false, false, false, 0x1002, nullptr},
        {"free text, found", false, true, true, false, 0x1000, "FillLocations"},
        {"free text, queued, nothing read", false, true, false, false, 0x1002, "FillLocations"},
        {"free text, more matches", false, true, true, true, 0x1000, "FillLocations"},
        {"address, found", true, true, true, false, 0x1000, "FillLocalities"},
        {"address, more matches", true, true, true, true, 0x1001, "FillLocalities"},
        {"address, more matches, nothing read", true, true, false, true, 0x1002, "FillLocalities"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Trail.clear();
        m_pOut->m_locations.clear();
        m_QueueAfterFirstPass = c.queued;
        m_ResultsAnswer = [&c, this](CSSearchResults& results, const char* op, bool&) {
            const std::string o = op;
            if ((o == "Published" || o == "FillLocalities") && c.found) {
                m_pOut->m_locations.push_back(TLocationData());
                results.m_queueOverflow = c.moreMatches;
            }
        };
        if (c.address)
            Address(u"Haupt", 5, 900, 2, 0x08);
        else
            FreeText(u"Graz");
        qortest::ScopedCaptureLog log;
        ASSERT_TRUE(m_Engine->Execute());
        EXPECT_EQ(m_Engine->m_error, 0);
        EXPECT_EQ(m_Engine->m_hint, c.hint);
        EXPECT_EQ(Count("FillLocations") + Count("FillLocalities"), c.fill ? 1u : 0u);
        if (c.fill) {
            EXPECT_EQ(Count(c.fill), 1u);
        }
        EXPECT_TRUE(Logged(log, std::to_string(m_pOut->m_locations.size()) + " locations sent successfully to caller"));
        EXPECT_EQ(Logged(log, "Elapsed time for GenerateResults: "), true);
    }
}

TEST_F(SearchRun, KeywordPassVisitsTheIndexTypesOfEachMap)
{
    struct Case {
        const char* name;
        qortest::ELocMapKind kind;
        std::vector<int> placeTypes;
        const char* searcher;
    };
    std::vector<int> split;
    for (int t = 5; t <= 53; t += 6)
        split.push_back(t);
    const Case cases[] = {
        {"plain index", qortest::ELocMapKind::eKeyLengths, {1}, "Search(-1,-1)"},
        {"split index", qortest::ELocMapKind::eSplit, split, "SearchSplit(-1,-1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstallMap(c.kind);
        m_Trail.clear();
        QueueAfterFirstPass();
        FreeText(u"Graz");
        m_pInfo->m_input.m_allowFuzzy = 1;
        int searches = 0;
        // Exact: every type; fuzzy: the even ones. One more index search after the first.
        m_Answer = [&searches](CSSearchEngine&, TSearchComponentCall& call, bool& result) {
            const std::string op = call.m_op;
            if (op == "CollectFiles")
                call.m_value = 1;
            else if (op == "ProcessObjectType")
                call.m_value = call.m_fuzzy ? 0x5555555555555555ull : ~0ull;
            else if (op == "IsTokenFuzzyCandidate")
                result = true;
            else if (op == "Validate")
                call.m_value = 1;
            else if (op == "Search" || op == "SearchSplit")
                call.m_value = ++searches < 2;
        };
        ASSERT_TRUE(m_Engine->Execute());

        std::vector<std::string> want;
        for (int t = 0; t < 56; ++t) {
            const bool place = std::find(c.placeTypes.begin(), c.placeTypes.end(), t) != c.placeTypes.end();
            const std::string args = "(0," + std::to_string(t);
            want.push_back((place ? "FillPlaceInfo" : "FillRanges") + args + ")");
            if (t % 2 == 0)
                want.push_back((place ? "FillPlaceInfo" : "FillFuzzyRanges") + args + ",f)");
        }
        want.push_back("FillCollectedPlaceRanges(0,-1)");
        std::vector<std::string> got;
        const int fixed = Index("FillFixedRanges(0,-1)");
        ASSERT_GE(fixed, 0);
        for (size_t i = size_t(fixed) + 1; i < m_Trail.size() && got.size() < want.size(); ++i)
            got.push_back(m_Trail[i]);
        EXPECT_EQ(got, want);
        EXPECT_LT(Index("TokensProcess(0,-1)"), Index("Validate(-1,-1)"));
        EXPECT_EQ(Count(c.searcher), 2u);
    }
}

TEST_F(SearchRun, NoFuzzyCandidateLeavesTheFuzzyMaskEmpty)
{
    SelectMaps(1);
    CSearchComponentHooks::THook select = m_Answer;
    m_Answer = [select](CSSearchEngine& engine, TSearchComponentCall& call, bool& result) {
        select(engine, call, result);
        if (std::string(call.m_op) == "ProcessObjectType")
            call.m_value = ~0ull;
        if (std::string(call.m_op) == "IsTokenFuzzyCandidate")
            result = false;
    };
    QueueAfterFirstPass();
    FreeText(u"Graz Mitte");
    m_pInfo->m_input.m_allowFuzzy = 1;
    ASSERT_TRUE(m_Engine->Execute());
    EXPECT_EQ(Count("IsTokenFuzzyCandidate(-1,-1,f)"), 2u); // both words asked
    EXPECT_EQ(Count("ProcessObjectType(-1,0,f)"), 0u);
    EXPECT_EQ(Count("FillRanges(0,0)"), 1u);
    EXPECT_EQ(Count("FillFuzzyRanges(0,0,f)"), 0u);
}

TEST_F(SearchRun, FuzzyActivationTestsOnlyTokensWithText)
{
    struct Token {
        uint16 kind;
        const char16_t* text;
    };
    struct Case {
        const char* name;
        uint8 allowed;
        std::vector<Token> tokens;
        size_t asked;
    };
    const Case cases[] = {
        {"fuzzy not allowed", 0, {{1, u"graz"}}, 0},
        {"kind 0 skipped", 1, {{0, u"graz"}}, 0},
        {"place key at once", 1, {{0x101, u""}}, 1},
        {"blank word skipped", 1, {{1, u"   "}}, 0},
        {"word", 1, {{0, u"x"}, {1, u"   "}, {2, u" graz "}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Trail.clear();
        FreeText(u"Graz");
        m_pInfo->m_input.m_allowFuzzy = c.allowed;
        CSKeywordTokens tokens(m_Engine.get());
        for (const Token& t : c.tokens) {
            CSKeywordTokens::Token token;
            token.m_kind = t.kind;
            token.m_text.SetString(t.text);
            tokens.m_tokens.push_back(token);
        }
        m_Engine->m_pTokens = &tokens;
        m_Answer = [](CSSearchEngine&, TSearchComponentCall& call, bool& result) {
            if (std::string(call.m_op) == "IsTokenFuzzyCandidate")
                result = false;
        };
        EXPECT_FALSE(m_Engine->ActivatePartialFuzzySearch());
        EXPECT_EQ(Count("IsTokenFuzzyCandidate(-1,-1,f)"), c.asked);
        m_Answer = [](CSSearchEngine&, TSearchComponentCall& call, bool& result) {
            if (std::string(call.m_op) == "IsTokenFuzzyCandidate")
                result = true;
        };
        EXPECT_EQ(m_Engine->ActivatePartialFuzzySearch(), c.asked > 0);
        m_Answer = nullptr;
        m_Engine->m_pTokens = nullptr;
    }
}

TEST_F(SearchRun, PhaseFailuresWithoutReason)
{
    struct Case {
        const char* op;
        const char* line;
    };
    const Case cases[] = {
        {"PreparePlaceInfoContainers", "Error preparing place info containers!"},
        {"FillFixedRanges", "Error filling fixed ranges for map: 1!"},
        {"FillRanges", "Error filling ranges for map: 1!"},
        {"FillFuzzyRanges", "Error filling fuzzy ranges for map: 1!"},
        {"FillPlaceInfo", "Error filling place information for map: 1!"},
        {"FillCollectedPlaceRanges", "Filling collecte place ranges failed in map 1"},
        {"Search", "Error filling PQs for map: 1!"},
        {"ProcessObjectType", nullptr},
        {"TokensProcess", nullptr},
        {"CollectFiles", nullptr},
        {"TokensInit", nullptr},
        {"FillLocations", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        qortest::ScopedCaptureLog log;
        // Two maps; the second fails.
        m_Fail.clear();
        int map = -1; // the map loaded last
        m_Answer = [&c, &map](CSSearchEngine&, TSearchComponentCall& call, bool& result) {
            const std::string op = call.m_op;
            if (op == "Load")
                map = call.m_map;
            if (op == "CollectFiles")
                call.m_value = 2;
            else if (op == "ProcessObjectType")
                call.m_value = ~0ull;
            else if (op == "IsTokenFuzzyCandidate")
                result = true;
            else if (op == "Validate")
                call.m_value = 1;
            if (op == c.op && (call.m_map >= 1 || (call.m_map == -1 && map != 0)))
                result = false;
        };
        if (std::string(c.op) == "FillLocations")
            m_Fail = {c.op};
        QueueAfterFirstPass();
        FreeText(u"Graz");
        m_pInfo->m_input.m_allowFuzzy = 1;
        EXPECT_FALSE(m_Engine->Execute());
        EXPECT_EQ(m_Engine->m_error, 0);
        if (c.line) {
            const std::vector<qortest::LogLine> lines = log.Matching(c.line);
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].level, pz::Log::eError);
        }
        EXPECT_FALSE(Logged(log, "Finished search"));
        EXPECT_FALSE(Logged(log, "Abort search"));
        ExpectComponentsCleared();
    }
}

TEST_F(SearchRun, KeywordPassOverNoMapLogsZeroTimings)
{
    qortest::ScopedCaptureLog log;
    SelectMaps(0);
    FreeText(u"Graz");
    ASSERT_TRUE(m_Engine->Execute());
    for (const char* line : {"Filling fixed ranges: 0.00 ms;", "Filling place ranges: 0.00 ms;",
                             "Filling standard ranges: 0.00 ms;", "Filling fuzzy ranges: 0.00 ms;",
                             "Filling index entries: 0.00 ms;"})
        EXPECT_EQ(log.Matching(line).size(), 2u) << line; // first pass and retry
    EXPECT_EQ(Index("Load(0,-1)"), -1);
}

TEST_F(SearchRun, Cancellation)
{
    struct Case {
        const char* at; // the call during which another thread cancels
        int map;
        bool searched;  // the index searches of map 1 still ran
    };
    const Case cases[] = {
        {"CollectFiles", -1, false},
        {"TokensInit", -1, false},
        {"TokensProcess", 1, false}, // before the index collection
        {"Search", 0, false},        // after map 0's searches
        {"FillLocations", -1, true}, // the reading sees it
        {"Published", -1, true},     // too late: the run is done
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        qortest::ScopedCaptureLog log;
        m_pInfo->m_aborted = 0;
        m_Trail.clear();
        int map = -1;
        m_Answer = [&c, &map, this](CSSearchEngine&, TSearchComponentCall& call, bool&) {
            const std::string op = call.m_op;
            if (op == "CollectFiles")
                call.m_value = 2;
            else if (op == "ProcessObjectType")
                call.m_value = 1;
            else if (op == "Validate")
                call.m_value = 1;
            if (op == "Load")
                map = call.m_map;
            if (op == c.at && (c.map == -1 || call.m_map == c.map || (op == "Search" && map == c.map)))
                m_pInfo->Abort();
        };
        QueueAfterFirstPass();
        m_ResultsAnswer = [&c, this](CSSearchResults&, const char* op, bool&) {
            if (std::string(op) == c.at)
                m_pInfo->Abort();
        };
        FreeText(u"Graz");
        const bool late = std::string(c.at) == "Published";
        EXPECT_TRUE(m_Engine->Execute());
        EXPECT_EQ(m_Engine->m_error, late ? 0 : 11);
        EXPECT_EQ(Logged(log, "Abort search -> type: 0, position: 0, 0; query: 'Graz'"), !late);
        EXPECT_EQ(Count("Search(-1,-1)") == 2, c.searched);
        EXPECT_EQ(m_pInfo->m_aborted, 1); // never cleared
        ExpectComponentsCleared();
    }
}

} // namespace SSearchEngineRun_test
} // namespace
