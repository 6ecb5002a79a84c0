/*
 * Converts between three-letter texts, packed integers and country ids, with the table of known
 * countries swapped under the conversion functions. These take no map argument, so a test puts its
 * map or its missing reader in place before the first call. A miss reads as id 0 in one direction
 * and as packed ZZZ (0x5A5A5A) in the other.
 */
#include <DBTools/CountryDataUtils.h>
#include <DBTools/FixedSizeIso.h>

#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/CountryMapTestSupport.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace CountryDataUtils_test {

using namespace CountryDataUtils;

// The order counts: the tests expect ids to be positions in this list starting at 1, so DEU has id
// 2.
const char* const kCodes[] = {"AUT", "DEU", "FRA"};

std::vector<mapwriter::TCountryDesc> ThreeCountries()
{
    std::vector<mapwriter::TCountryDesc> out;
    for (const char* code : kCodes)
        out.push_back({code, 0, 0, {}});
    return out;
}

class CountryDataUtilsTest : public qortest::PlatformTest {};

TEST_F(CountryDataUtilsTest, CodesAndIdsOfTheMapConvertBothWays)
{
    qortest::ScopedCountryMap map(ThreeCountries());
    ASSERT_TRUE(map.IsValid());
    EXPECT_EQ(ConvertIso3CstringToCountryId("DEU"), 2u);
    // The first letter is in the low byte: D is 0x44, E 0x45 and U 0x55, which gives 0x554544.
    EXPECT_EQ(ConvertIso3IntegerToCountryId(0x554544), 2u);
    uint32 id = 0;
    for (const char* code : kCodes) {
        SCOPED_TRACE(code);
        const uint32 packed = TIso3(code).GetPacked();
        EXPECT_EQ(ConvertIso3IntegerToCountryId(packed), ++id);
        EXPECT_EQ(ConvertCountryIdToIso3Integer(ConvertIso3IntegerToCountryId(packed)), packed);
    }
    // Codes and ids the table lacks.
    EXPECT_EQ(ConvertIso3CstringToCountryId("ITA"), 0u);
    EXPECT_EQ(ConvertIso3IntegerToCountryId(0), 0u);
    // Ids start at 1, so 0 lies just below the table's range and 4 just above it.
    for (uint32 unknown : {0u, 4u, 0xFFFFFFFFu})
        EXPECT_EQ(ConvertCountryIdToIso3Integer(unknown), 0x5A5A5Au) << unknown;
}

TEST_F(CountryDataUtilsTest, ATextNotOfThreeBytesIsAssertedAndFindsNothing)
{
    qortest::ScopedCountryMap map(ThreeCountries());
    ASSERT_TRUE(map.IsValid());
    for (const char* text : {"DE", "DEUT", ""}) {
        SCOPED_TRACE(text);
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(ConvertIso3CstringToCountryId(text), 0u);
        EXPECT_EQ(qortest::AssertionLines(log).size(), 1u);
        // Stops the test before the index below when nothing was logged; the size check above only
        // records its failure and goes on.
        ASSERT_FALSE(qortest::AssertionLines(log).empty());
        EXPECT_NE(qortest::AssertionLines(log)[0].find("|false"), std::string::npos);
    }
}

TEST_F(CountryDataUtilsTest, WithoutAReaderNoCountryIsKnown)
{
    DBReader::RegisterDBReaderSingleton(pz::shared_ptr<DBReader::CDBReader>());
    EXPECT_EQ(ConvertIso3CstringToCountryId("DEU"), 0u);
    EXPECT_EQ(ConvertIso3IntegerToCountryId(0x554544), 0u);
    EXPECT_EQ(ConvertCountryIdToIso3Integer(2), 0x5A5A5Au);
}

} // namespace CountryDataUtils_test
} // namespace
