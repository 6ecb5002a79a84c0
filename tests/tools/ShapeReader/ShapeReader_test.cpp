// The shape reader over Natural Earth's country outlines (python3-geopandas) and over small files
// written with shapelib's own write API, on disk and in memory.
#include "Platform/IO/FileTestUtil.h"
#include "support/TinyShapeFile.h"
#include <ShapeReader/ShapeReader.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {
namespace ShapeReader_test {

using shapereader::TShapeFileBytes;
using shapereader::TShapeRecord;

// Base path without an extension, the form the path overload of ReadPolygons takes. The data set
// has to be installed here, or the first test stops at its first assertion.
const char* const kNaturalEarth =
    "/usr/lib/python3/dist-packages/geopandas/datasets/naturalearth_lowres/naturalearth_lowres";

// Compares the first attribute only, so the records must have been read with the name first in the
// field list. The pointer leads into the caller's vector and lasts only while that vector is
// unchanged; null means no match.
const TShapeRecord* Find(const std::vector<TShapeRecord>& records, const std::string& name)
{
    for (const TShapeRecord& r : records)
        if (r.values.at(0) == name)
            return &r;
    return nullptr;
}

TEST(ShapeReader, NaturalEarthHoldsItsCountriesPointsAndLargestRing)
{
    std::vector<TShapeRecord> records;
    std::string error;
    // Values come back in the order of this list: at(0) is the name, at(1) the ISO code.
    ASSERT_TRUE(shapereader::ReadPolygons(kNaturalEarth, {"name", "iso_a3"}, records, error)) << error;
    const shapereader::TShapeStats stats = shapereader::StatsOf(records);
    // These totals belong to the installed data set, so another edition of it can change them
    // without any change in the reader.
    EXPECT_EQ(stats.records, 177u);
    EXPECT_EQ(stats.points, 10643u);
    EXPECT_EQ(stats.largestRing, 556u);
    // The attributes are Latin-1: the name arrives as UTF-8.
    const TShapeRecord* ivory = Find(records, "C\xC3\xB4te d'Ivoire");
    ASSERT_NE(ivory, nullptr);
    EXPECT_EQ(ivory->values.at(1), "CIV");
    // Every ring closed, as the format stores it.
    for (const TShapeRecord& r : records)
        for (const auto& ring : r.rings) {
            // The smallest closed ring is a triangle with its first point repeated, 4 points. The
            // assertion also stops the test before front() and back() could touch an empty ring.
            ASSERT_GE(ring.size(), 4u) << r.values[0];
            EXPECT_EQ(ring.front(), ring.back()) << r.values[0];
        }
    // France's mainland ring reaches the Atlantic near the Spanish border, where the town lies.
    const TShapeRecord* france = Find(records, "France");
    ASSERT_NE(france, nullptr);
    // One vertex of any ring inside the box is enough; x is the longitude and y the latitude, in
    // degrees.
    bool nearBorder = false;
    for (const auto& ring : france->rings)
        for (const auto& p : ring)
            nearBorder = nearBorder || (p.first > -2.0 && p.first < -1.6 && p.second > 43.2 && p.second < 43.6);
    EXPECT_TRUE(nearBorder);
}

TEST(ShapeReader, FilesAndTheirBytesReadAlike)
{
    qortest::FileScratch dir;
    const std::string base = dir / "tiny";
    ASSERT_TRUE(qortest::WriteTinyShapeFile(base, SHPT_POLYGON, qortest::TinyCountries()));
    std::vector<TShapeRecord> fromFiles, fromBytes;
    std::string error;
    ASSERT_TRUE(shapereader::ReadPolygons(base, {"name"}, fromFiles, error)) << error;
    ASSERT_TRUE(shapereader::ReadPolygons(qortest::TinyShapeFileBytes(base), {"name"}, fromBytes, error)) << error;
    const auto expected = qortest::TinyCountries();
    // Has to stop the test on a mismatch, as the loop indexes by the expected count.
    ASSERT_EQ(fromFiles.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(fromFiles[i].values, std::vector<std::string>{expected[i].name});
        // A null shape still yields a record, with its attributes and no rings, so shapes and
        // attributes stay paired by index.
        EXPECT_EQ(fromFiles[i].rings, expected[i].null ? std::vector<shapereader::TShapeRing>() : expected[i].rings)
            << expected[i].name;
        EXPECT_EQ(fromBytes[i].values, fromFiles[i].values);
        EXPECT_EQ(fromBytes[i].rings, fromFiles[i].rings);
    }
}

TEST(ShapeReader, BadInputIsRefusedWithAReasonAndNothingKept)
{
    qortest::FileScratch dir;
    const std::string polygons = dir / "polygons", lines = dir / "lines";
    ASSERT_TRUE(qortest::WriteTinyShapeFile(polygons, SHPT_POLYGON, qortest::TinyCountries()));
    ASSERT_TRUE(qortest::WriteTinyShapeFile(lines, SHPT_ARC, {{"a", {{{0, 0}, {1, 1}}}}}));
    const TShapeFileBytes good = qortest::TinyShapeFileBytes(polygons);
    // The dbf of one record fewer than the shapes.
    const std::string fewer = dir / "fewer";
    // Only its dbf is borrowed: one attribute record set against the three shapes of the good
    // files gives the "1 records, the shapes 3" message.
    ASSERT_TRUE(qortest::WriteTinyShapeFile(fewer, SHPT_POLYGON, {qortest::TinyCountries()[0]}));

    struct Case {
        const char* what;
        // Damages one copy of the good files in place; an empty lambda leaves them whole, so that
        // the field list alone causes the refusal.
        std::function<void(TShapeFileBytes&)> change;
        std::vector<std::string> fields;
        // A part of the expected message, not the whole of it.
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"not polygons", [&](TShapeFileBytes& f) { f = qortest::TinyShapeFileBytes(lines); }, {"name"}, "not polygons"},
        {"unknown attribute", [](TShapeFileBytes&) {}, {"name", "pop"}, "no attribute \"pop\""},
        {"no dbf", [](TShapeFileBytes& f) { f.dbf.clear(); }, {"name"}, ".dbf"},
        {"no shx", [](TShapeFileBytes& f) { f.shx.clear(); }, {"name"}, ".shp and .shx"},
        {"records differ", [&](TShapeFileBytes& f) { f.dbf = qortest::TinyShapeFileBytes(fewer).dbf; }, {"name"},
         "the attributes hold 1 records, the shapes 3"},
        // The index still names the first shape's bytes, which are gone.
        {"cut shapes", [](TShapeFileBytes& f) { f.shp.resize(120); }, {"name"}, "cannot be read"},
        // An index claiming about 0.9 GB of records, which shapelib would allocate.
        {"index longer than its bytes", [](TShapeFileBytes& f) { f.shx[24] = 0x1C; }, {"name"}, "declares a file longer"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so no damage carries over to the next.
        TShapeFileBytes files = good;
        c.change(files);
        // Starts with one record, so finding it empty afterwards shows that a refused read clears
        // the output.
        std::vector<TShapeRecord> out(1);
        std::string error;
        EXPECT_FALSE(shapereader::ReadPolygons(files, c.fields, out, error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_TRUE(out.empty()) << c.what;
    }
    std::vector<TShapeRecord> out;
    std::string error;
    EXPECT_FALSE(shapereader::ReadPolygons(dir / "absent", {"name"}, out, error));
    EXPECT_NE(error.find("absent.shp"), std::string::npos) << error;
    // The same damaged index on disk.
    {
        // Opening with both in and out keeps the existing contents, where out alone would truncate
        // the file. The enclosing block closes the stream, so the changed byte is written out
        // before the read below.
        std::fstream shx(polygons + ".shx", std::ios::binary | std::ios::in | std::ios::out);
        // Byte 24 is the high byte of the header's big-endian file length, counted in 16-bit
        // words: 0x1C there claims at least 469,762,048 words, or 939,524,096 bytes.
        shx.seekp(24);
        shx.put(char(0x1C));
    }
    EXPECT_FALSE(shapereader::ReadPolygons(polygons, {"name"}, out, error));
    EXPECT_NE(error.find("declares a file longer"), std::string::npos) << error;
}

} // namespace ShapeReader_test
} // namespace
