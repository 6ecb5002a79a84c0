#include "support/PlatformFixture.h"
#include <Search/LocationEngine.h>

#include <gtest/gtest.h>

namespace {
namespace LocationEngine_test {

class LocationEngines : public qortest::PlatformTest {};

// An engine hands out its one list; its consumers count it and read it through the cursor.
TEST_F(LocationEngines, HandOutTheirOwnResultList)
{
    CLocationEngine* engine = CLocationEngine::Create();
    ASSERT_NE(engine, nullptr);
    CSearchResults* results = engine->GetSearchPoiResults();
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(engine->GetSearchPoiResults(), results) << "the same list every time";
    EXPECT_EQ(results->GetCount(), 0u);
    EXPECT_EQ(results->m_cursor.m_pLocation, nullptr);
    TLocationData record;
    record.m_Name = pz::StringW(u"Museum");
    results->m_locations.push_back(record);
    EXPECT_EQ(results->GetItem(0).m_pLocation->m_Name.Compare(u"Museum"), 0);
    CLocationEngine::Delete(engine);
}

} // namespace LocationEngine_test
} // namespace
