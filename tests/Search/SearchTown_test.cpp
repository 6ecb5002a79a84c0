// The offline engine end to end over a town written by the map writer's search index writer:
// the keyword pass finds the names' keys in the split keyword tables, the index search registers
// the places, and the reading publishes them; and the index the writer lays out.
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include "support/SearchTownMap.h"

#include <Engine/Searching/AtomicSearchObj.h>
#include <Search/LocationEngine.h>

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

std::string Utf8(const pz::StringW& s) { return pz::StringA(s).GetPtr(); }

class SearchTown : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        qortest::ReleaseBeforeEachPlatformStop(&CLocationEngine::CExecutionController::Release);
        m_map = std::make_unique<qortest::LocationRecordsMap>(qortest::ELocRecordForm::eCompactArea);
        ASSERT_TRUE(m_map->IsValid());
        ASSERT_FALSE(qortest::WriteSearchTown(*m_map).empty());
        ASSERT_TRUE(m_map->Publish());
        m_engine = CLocationEngine::Create();
        ASSERT_NE(m_engine, nullptr);
        ASSERT_TRUE(m_engine->Init(&m_map->Reader(), DBReader::eDBAccessShared));
    }
    void TearDown() override
    {
        CLocationEngine::Delete(m_engine);
        m_map.reset();
        PlatformTest::TearDown();
    }
    // The names the run of text finds, in their order, "|" between, without their administrative
    // part (" [...]").
    std::string Run(const char16_t* text, bool wordStarts = false, uint16 maxMatches = 15)
    {
        TSearchInput in;
        in.m_flags = wordStarts ? 0x04 : 0;
        in.m_type = TSearchInput::eFreeText;
        in.m_text.SetString(text);
        in.m_allowFuzzy = false;
        in.m_maxMatches = maxMatches;
        for (uint32 c = 0; c < 32; ++c)
            in.AddPoiCategory(c);
        const pz::Envelope<int> tile = m_map->NodeEnvelope();
        in.m_refPosition = pz::Vec2<int>(tile.left, tile.bottom);
        EXPECT_TRUE(m_engine->StartLocationsSearching(in, nullptr, false));
        std::string out;
        for (TLocationData& r : m_engine->GetSearchPoiResults()->m_locations) {
            const std::string name = Utf8(r.m_Name);
            out += (out.empty() ? "" : "|") + name.substr(0, name.find(" ["));
        }
        return out;
    }

    std::unique_ptr<qortest::LocationRecordsMap> m_map;
    CLocationEngine* m_engine = nullptr;
};

// Each word is looked up by its key, so case, diacritics and the digraphs that stand for them do
// not matter; the town comes before its district and the points of interest, those by their
// distance; word starts count only when the request asks for them.
TEST_F(SearchTown, TextSearchesFindThePlacesByTheirWords)
{
    const struct {
        const char16_t* text;
        bool wordStarts;
        const char* found;
    } cases[] = {
        {u"quellbach", false, "Quellbach|Quellbach Nord|Hotel Quellbach|Museum Quellbach|Bahnhof Quellbach"},
        {u"hotel", false, "Hotel Quellbach|Hotel zur Post"},
        {u"post hotel", false, "Hotel zur Post"},
        {u"cafe", false, "Café am Markt|Mühle Café"},
        {u"Café Markt", false, "Café am Markt"},
        {u"muehle", false, "Mühle Café"},
        {u"Mühlental", false, "Mühlental"},
        {u"quell", false, ""},
        {u"quell", true, "Quellbach|Quellbach Nord|Hotel Quellbach|Museum Quellbach|Bahnhof Quellbach"},
        {u"nirgendwo", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(pz::StringW(c.text)) + (c.wordStarts ? " (word starts)" : ""));
        EXPECT_EQ(Run(c.text, c.wordStarts), c.found);
        EXPECT_EQ(m_engine->GetError(), 0);
    }
}

TEST_F(SearchTown, TheRequestsMaximumCutsTheList)
{
    EXPECT_EQ(Run(u"quellbach", false, 2), "Quellbach|Quellbach Nord");
}

} // namespace
