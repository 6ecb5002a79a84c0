#pragma once
// The matching of result records' composed names without a map of records: a reader whose only
// word tables are the abbreviation pairs and conjunction words a test gives, an engine over it
// and keyword tokens set by hand (word i with bit i), for the result side's matching tests, fuzz
// target and benchmark.
#include <DBTools/DBTools.h>
#include <Engine/Searching/SearchDecoder.h>
#include <MapWriter/StringRecordWriter.h>
#include <Search/SKeywordTokens.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchResults.h>

#include "support/PlatformFixture.h"
#include "support/StringReaderTestSupport.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace qortest {

class ComposedNameMatcher {
public:
    // pairs: (component word, query word) listed as abbreviations of each other.
    ComposedNameMatcher(const std::vector<std::pair<std::string, std::string>>& pairs = {},
                        const std::vector<std::string>& conjunctions = {})
        : m_Tables(Tables(pairs, conjunctions)), m_Strings(TestLanguagesSection(), &m_Tables)
    {
        m_pTools = CDBTools::CreateInstance(DBReader::eDBAccessSearch, &m_Strings.Reader());
        m_pEngine.reset(new CSSearchEngine(m_pTools.get(), &m_Info, nullptr, nullptr));
        m_pTokens.reset(new CSKeywordTokens(m_pEngine.get()));
        m_pEngine->m_pTokens = m_pTokens.get();
        m_pResults.reset(new CSSearchResults(m_pEngine.get()));
        m_pEngine->m_pSearchResults = m_pResults.get();
    }
    ~ComposedNameMatcher()
    {
        m_pResults.reset();
        m_pTokens.reset();
        m_pEngine.reset();
        m_pTools.reset();
    }
    bool IsValid() const { return m_Strings.IsValid() && m_pTools; }

    // The query's tokens: word i with mask bit i.
    void SetWords(const std::vector<std::u16string>& words)
    {
        m_pTokens->m_tokens.clear();
        m_pTokens->m_auxTokens.clear();
        for (size_t i = 0; i < words.size(); ++i) {
            CSKeywordTokens::Token t;
            t.m_text.SetString(words[i].c_str());
            t.m_mask = 1ull << (i & 63);
            t.m_nextAux = CSKeywordTokens::kNoAux;
            m_pTokens->m_tokens.push_back(t);
        }
    }
    // Links token i to a new auxiliary token of kind.
    void LinkAux(size_t i, uint16 kind)
    {
        CSKeywordTokens::Token aux;
        aux.m_text = m_pTokens->m_tokens[i].m_text;
        aux.m_kind = kind;
        aux.m_nextAux = CSKeywordTokens::kNoAux;
        m_pTokens->m_tokens[i].m_nextAux = uint8(m_pTokens->m_auxTokens.size());
        m_pTokens->m_auxTokens.push_back(aux);
    }

    CSSearchResults& Results() { return *m_pResults; }
    // The reader's language utilities, whose country-name source a test may set.
    FakeMapLanguageUtils& LanguageUtils() { return m_Strings.Utils(); }
    TLocationSearchInfo& Info() { return m_Info; }
    CSKeywordTokens& Tokens() { return *m_pTokens; }
    CSSearchEngine& Engine() { return *m_pEngine; }

private:
    static std::vector<uint8_t> Tables(const std::vector<std::pair<std::string, std::string>>& pairs,
                                       const std::vector<std::string>& conjunctions)
    {
        // One key a pair: each pair its own group, so that no group order is needed.
        std::vector<mapwriter::TAbbrevPairDesc> p;
        for (size_t i = 0; i < pairs.size(); ++i)
            p.push_back({uint32_t(i + 1), pairs[i].first, pairs[i].second});
        std::vector<mapwriter::TConjunctionDesc> c;
        for (const std::string& w : conjunctions)
            c.push_back({0, w, w});
        return mapwriter::EncodeAbbreviations(p, true, c);
    }

    std::vector<uint8_t> m_Tables;
    StringTileReader m_Strings;
    pz::shared_ptr<CDBTools> m_pTools;
    TLocationSearchInfo m_Info;
    std::unique_ptr<CSSearchEngine> m_pEngine;
    std::unique_ptr<CSKeywordTokens> m_pTokens;
    std::unique_ptr<CSSearchResults> m_pResults;
};

// A test over a fresh matcher with no pairs or conjunctions.
class ComposedNameTest : public PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_pMatcher.reset(new ComposedNameMatcher());
        ASSERT_TRUE(m_pMatcher->IsValid());
    }
    void TearDown() override
    {
        m_pMatcher.reset();
        PlatformTest::TearDown();
    }
    CSSearchResults& R() { return m_pMatcher->Results(); }
    CSSearchEngine& E() { return m_pMatcher->Engine(); }

    std::unique_ptr<ComposedNameMatcher> m_pMatcher;
};

} // namespace qortest
