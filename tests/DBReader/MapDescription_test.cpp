/*
 * Checks that a JSON description of a world map yields the same bytes as calling the section
 * encoders directly, and that malformed descriptions are refused.
 */
#include <MapWriter/MapDescription.h>
#include <MapWriter/WorldMapWriter.h>

#include "support/DBReaderTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {
namespace MapDescription_test {

using Bytes = std::vector<uint8_t>;

TEST(MapDescription, JsonGivesTheSectionsOfTheEncoders)
{
    // In the raw string the doubled backslashes reach the JSON parser unchanged and stand for one
    // backslash each.
    const std::string json = R"({
        "worldMap": "Data\\Res\\WM_7.map",
        "sections": [
            { "id": 0, "baseValues": { "versionLow": 7, "versionHigh": 187, "provider": 2,
                                       "linkMaxPoints": 500, "addrMatchA": 65545, "addrMatchB": 65555,
                                       "typeTables": { "roads": [1, 2], "areas": [], "pois": [4, 5, 8] } } },
            { "id": 5, "lanes": ["ab", "c"], "figures": [[2, 0]] },
            { "id": 6, "signSchemes": [[1, 2, 3, 4, 5, 6, 7, 8, 9]] },
            { "id": 14, "extended": [[11, 16]] },
            { "id": 4, "linksDecoder": [1, 2, 3, 4, 5] },
            { "id": 9, "hex": "00 ff 10" } ] })";
    // The base values spelled out in the JSON must match the plain ones field by field. Naming
    // type tables there corresponds to switching hasTypeTables on here.
    mapwriter::TBaseValuesDesc values = qortest::PlainBaseValues();
    values.hasTypeTables = true;
    values.roadTypes = {1, 2};
    values.poiEntries = {4, 5, 8};
    mapwriter::CWorldMapWriter expected;
    // Sections follow the order of the JSON, not of their ids: 4 comes after 14.
    expected.Section(0, mapwriter::EncodeBaseValues(values))
        .Section(5, mapwriter::EncodeLanePatterns({"ab", "c"}, {{2, 0}}, {}))
        .Section(6, mapwriter::EncodeSignPatterns({{1, 2, 3, 4, 5, 6, 7, 8, 9}}))
        .Section(14, mapwriter::EncodeExtendedValues({{11, 16}}))
        .Section(4, mapwriter::EncodeLinksDecoderParams(1, 2, 3, 4, 5))
        .Section(9, {0x00, 0xFF, 0x10});

    qortest::WorldMapFolder folder;
    std::string error;
    ASSERT_TRUE(mapwriter::WriteMapTree(json, folder.Path("root"), error)) << error;
    // The backslashes in the worldMap path have become folders below the given root.
    std::ifstream in(folder.Path("root/Data/Res/WM_7.map"), std::ios::binary);
    const Bytes written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, expected.Bytes());

    mapwriter::CWorldMapWriter unused;
    std::string path;
    // Three refusals: a top level that is an array, a hex string with the non-hex digit g, and a
    // section without an id.
    EXPECT_FALSE(mapwriter::BuildWorldMap("[1, 2]", unused, path, error));
    EXPECT_FALSE(mapwriter::BuildWorldMap(R"({"sections": [{"id": 9, "hex": "0g"}]})", unused, path, error));
    EXPECT_FALSE(mapwriter::BuildWorldMap(R"({"sections": [{"hex": "00"}]})", unused, path, error));
}

} // namespace MapDescription_test
} // namespace
