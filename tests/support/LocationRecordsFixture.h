#pragma once
// The test of a reader of location records: a map of qortest::LocationRecordsMap's form, an engine over it
// with the query's words as main tokens, and the map list loaded.
#include <Engine/Searching/SearchDecoder.h>
#include <MapWriter/LocationRecordWriter.h>
#include <MapWriter/NodeWriter.h>
#include <Search/SKeywordTokens.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchMaps.h>
#include <Search/SSearchResults.h>

#include "support/LocationRecordsTestSupport.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace qortest {

// A region of the form, an engine over it with the query's words as main tokens, and the map
// list loaded.
class LocationRecordsTest : public qortest::PlatformTest {
protected:
    void TearDown() override
    {
        CSSearchResults::Hooks() = nullptr;
        m_pMaps.reset();
        m_pTokens.reset();
        m_pResults.reset();
        m_pEngine.reset();
        m_pInfo.reset();
        m_pMap.reset();
        PlatformTest::TearDown();
    }
    qortest::LocationRecordsMap& Map(qortest::ELocRecordForm form, uint16_t maxExtraInfo = 0, bool withLinks = false,
                                     bool realStorage = false)
    {
        m_pMap.reset(new qortest::LocationRecordsMap(form, maxExtraInfo, withLinks, realStorage));
        EXPECT_TRUE(m_pMap->IsValid());
        return *m_pMap;
    }
    // Publishes the map and makes the run over it; words become main tokens, bit i each.
    CSSearchMaps& Open(const std::vector<std::u16string>& words = {})
    {
        EXPECT_TRUE(m_pMap->Publish());
        m_pInfo.reset(new TLocationSearchInfo);
        m_pInfo->m_input.m_estimateHouseNumbers = false; // the tests that estimate ask for it
        m_pEngine.reset(new CSSearchEngine(&m_pMap->Tools(), m_pInfo.get(), nullptr, nullptr));
        m_pEngine->m_countryId = qortest::LocationRecordsMap::kCountryId;
        m_pTokens.reset(new CSKeywordTokens(m_pEngine.get()));
        for (size_t i = 0; i < words.size(); ++i) {
            CSKeywordTokens::Token t;
            t.m_text.SetString(words[i].c_str());
            t.m_mask = 1ull << i;
            m_pTokens->m_tokens.push_back(t);
        }
        m_pEngine->m_pTokens = m_pTokens.get();
        m_pResults.reset(new CSSearchResults(m_pEngine.get()));
        m_pEngine->m_pSearchResults = m_pResults.get();
        m_pMaps.reset(new CSSearchMaps(m_pEngine.get()));
        m_pEngine->m_pMaps = m_pMaps.get();
        EXPECT_TRUE(m_pMaps->CollectFiles(pz::Vec2<int>(0, 0)));
        EXPECT_TRUE(m_pMaps->Load(0));
        return *m_pMaps;
    }
    static Candidate At(uint32 offset)
    {
        Candidate c;
        c.m_recordId = offset;
        return c;
    }
    // The query's tokens as the request's house-number tokens, registered as the index search does.
    void RegisterHouseNumberTokens()
    {
        m_pResults->m_hnTokens.clear();
        m_pResults->m_hnTokenMask = 0;
        for (const CSKeywordTokens::Token& t : m_pTokens->m_tokens) {
            pz::StringW text(t.m_text);
            m_pResults->RegisterHNToken(t.m_mask, text);
        }
    }
    // A place node of the node tile at (x, y) from the tile's left and bottom edges.
    mapwriter::TNodeRecordDesc Place(uint8_t type, uint32 x, uint32 y, const std::vector<uint32_t>& names) const
    {
        mapwriter::TNodeRecordDesc n;
        n.type = type;
        n.x = x;
        n.y = y;
        n.names = mapwriter::NameFields(names);
        n.admin = type == 11 || type == 12 ? 6 : 3; // an odd value gives a point of interest an extent
        const bool search = m_pMap->Form() != qortest::ELocRecordForm::ePlain;
        n.hasWiki = search && (type < 7 || type == 11 || type == 12 || type == 18);
        n.hasExtra = n.hasWiki && m_pMap->Form() == qortest::ELocRecordForm::eCompactArea;
        n.hasImportance = n.hasContour = search;
        return n;
    }
    // An area node at (40, 60) with rings given as point offsets from the node; the first ring
    // end 0 as maps write it.
    uint32 AddArea(const std::vector<std::vector<std::pair<int, int>>>& rings, uint32 s1 = 700, uint32 s2 = 9)
    {
        mapwriter::TNodeRecordDesc n = Place(3, 40, 60, {m_pMap->AddName(u"See")});
        n.hasContour = true;
        n.contour.surface1 = s1;
        n.contour.surface2 = s2;
        n.contour.partCounts = {0};
        std::pair<int, int> at{0, 0};
        for (const auto& ring : rings) {
            n.contour.partCounts.push_back(uint32_t(ring.size()));
            for (const auto& p : ring) {
                n.contour.deltas.push_back({p.first - at.first, p.second - at.second});
                at = p;
            }
        }
        return m_pMap->AddNode(n);
    }
    // The position of AddArea's node.
    pz::Vec2<int> AreaOrigin() const
    {
        const pz::Envelope<int> tile = m_pMap->NodeEnvelope();
        return pz::Vec2<int>(tile.left + 40, tile.bottom - 60);
    }
    mapwriter::TNodeLocationDesc NodeRecord(uint8_t kind, uint32 nodeOffset) const
    {
        mapwriter::TNodeLocationDesc r;
        r.kind = kind;
        r.nodeOffset = nodeOffset;
        r.tile = qortest::LocationRecordsMap::NodeTile();
        r.compact = m_pMap->Form() != qortest::ELocRecordForm::ePlain;
        r.hasArea = m_pMap->Form() == qortest::ELocRecordForm::eCompactArea;
        return r;
    }

    std::unique_ptr<qortest::LocationRecordsMap> m_pMap;
    std::unique_ptr<TLocationSearchInfo> m_pInfo;
    std::unique_ptr<CSSearchEngine> m_pEngine;
    std::unique_ptr<CSKeywordTokens> m_pTokens;
    std::unique_ptr<CSSearchResults> m_pResults;
    std::unique_ptr<CSSearchMaps> m_pMaps;
};

} // namespace qortest
