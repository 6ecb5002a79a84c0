#include "support/PlatformFixture.h"
#include <Search/LocationEngine.h>

#include <gtest/gtest.h>
#include <string>
#include <type_traits>

namespace {
namespace LocationEngine_test {

// Whatever is filled from an item (a landmark) sees every field of the record it wraps, those the
// record gains later too.
static_assert(std::is_base_of<TLocationData, CSearchResults::ItemPOI>::value, "an item is its whole record");

class PoiItems : public qortest::PlatformTest {};

TEST_F(PoiItems, WrapTheWholeResultRecord)
{
    TLocationData record;
    record.m_Name = pz::StringW(u"Museum");
    record.m_Pos = pz::Vec2<int>(3, -4);
    const CSearchResults::ItemPOI item{record};
    EXPECT_EQ(std::string(pz::StringA(item.m_Name).GetString()), "Museum");
    EXPECT_EQ(item.m_Pos, pz::Vec2<int>(3, -4));
}

} // namespace LocationEngine_test
} // namespace
