// The map view's GeoJSON import: geometries into the three marker collections, properties as
// compact JSON names, the file form's naming and failures, and progress by the bytes read.
#include "support/CommaLocale.h"
#include "support/MarkerTestSupport.h"
#include "support/PlatformFixture.h"
#include <API/DataBuffer.h>
#include <Engine/ApiImpl/DataBufferImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/MarkerCollectionImpl.h>
#include <Engine/ApiImpl/MarkerImpl.h>
#include <Platform/Utils/Platform.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace MapViewGeoJson_test {

namespace {

using Result = qorImpl::CMapView::TGeoJsonCollections;
using Strings = std::vector<std::string>;

// A view that needs no screen and has no listener. Release does nothing, so its owner, a
// unique_ptr or the stack, is what destroys it.
class PlainView : public qorImpl::CMapView {
public:
    PlainView() : qorImpl::CMapView(qor::Listener<qor::IMapViewListener>()) { Init(); }
    void Release() override {}
};

// Every report, in order; progress is asked for at every change.
class HeardProgress : public qor::IProgressListener {
public:
    // The flag is widened to an int by to_string, so a start that promises progress reads "start
    // 1".
    void notifyStart(bool hasProgress) override { heard.push_back("start " + std::to_string(hasProgress)); }
    int getNotifyProgressInterval() const override { return 0; }
    void notifyProgress(int progress) override { heard.push_back(std::to_string(progress)); }
    void notifyComplete(int result, qor::String hint) override
    {
        // The quotes make an empty text visible: a clean end reads "complete 0 ''" and a failed
        // parse "complete -15 ''".
        heard.push_back("complete " + std::to_string(result) + " '" + hint->ConvertToString(0, -1) + "'");
    }
    Strings heard;
};

// A feature of one geometry, with the members given (properties among them, or not).
std::string Feature(const std::string& geometry, const std::string& members = "")
{
    // Both arguments are pasted in as raw JSON, so a test can pass "null" or a broken geometry.
    // The members come before the geometry, and their comma is added only when there are some,
    // which keeps the text valid without them.
    return R"({"type":"Feature",)" + members + (members.empty() ? "" : ",") + R"("geometry":)" + geometry + "}";
}
// Joins the features with commas and checks none of them. Tests rely on that to put malformed
// entries between good ones.
std::string Collection(const Strings& features)
{
    std::string out = R"({"type":"FeatureCollection","features":[)";
    for (size_t i = 0; i < features.size(); ++i)
        out += (i ? "," : "") + features[i];
    return out + "]}";
}

// Coordinates are whole numbers at 3200000 to the degree, so 42880000 reads "13.4". The six
// significant digits of %g hide the small error that storing whole units can leave.
std::string Degrees(int units)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", units / 3200000.0);
    return text;
}

// A marker as "part 0 points|part 1 points..." with points "lon,lat" apart by ';'.
std::string Geometry(const qor::IMarker& marker)
{
    // The cast to a reference throws if the marker is of another class. A marker without a core
    // gives an empty text, and so does one without points, so this text alone can't tell those two
    // apart.
    const qorImpl::CMarkerCore* core = dynamic_cast<const qorImpl::CMarker&>(marker).GetCore();
    std::string out;
    for (size_t p = 0; core && p < core->m_parts.size(); ++p) {
        const qorImpl::CMarkerCore::TPart& part = core->m_parts[p];
        out += p ? "|" : "";
        for (unsigned i = 0; i < part.Size(); ++i)
            out += (i ? ";" : "") + Degrees(part.coordinates[i].x) + "," + Degrees(part.coordinates[i].y);
    }
    return out;
}
std::string Name(const qor::IMarker& marker)
{
    const qorImpl::CMarkerCore* core = dynamic_cast<const qorImpl::CMarker&>(marker).GetCore();
    // The question mark keeps a marker without a core apart from one whose name is empty, which
    // several cases below expect.
    return core ? core->m_name.GetPtr() : "?";
}

// Kind 0 holds points, 1 lines and 2 polygons. An empty entry gives null, and a list that is too
// short throws. The pointer is borrowed, so the result has to outlive its use.
qorImpl::CMarkerCollection* At(const Result& result, int kind)
{
    const std::shared_ptr<qor::MarkerCollection>& entry = result.first.at(static_cast<size_t>(kind));
    return entry ? static_cast<qorImpl::CMarkerCollection*>(entry->get()) : nullptr;
}
// The geometries of a collection's markers; "none" for an empty entry.
Strings Geometries(const Result& result, int kind)
{
    // A missing collection gives "none", while a collection without markers gives an empty list.
    // The tests need that difference, because a dropped feature still leaves its collection
    // behind.
    qorImpl::CMarkerCollection* collection = At(result, kind);
    if (!collection)
        return {"none"};
    Strings out;
    for (int i = 0; i < collection->GetCount(); ++i)
        out.push_back(Geometry(*collection->GetMarker(i)));
    return out;
}

class GeoJsonImport : public qortest::MarkerSdkTest {
protected:
    void SetUp() override
    {
        // The view is made after the base set-up and destroyed before the base tear-down, so it
        // lives wholly within what the base fixture provides.
        MarkerSdkTest::SetUp();
        m_view = std::make_unique<PlainView>();
    }
    void TearDown() override
    {
        m_view.reset();
        MarkerSdkTest::TearDown();
    }
    static qor::DataBuffer Buffer(const std::string& text)
    {
        qor::DataBuffer buffer;
        // The size is passed along with the bytes, so the text is not cut at a zero byte and an
        // empty text is a valid buffer of size 0.
        EXPECT_EQ(buffer.get()->SetData(text.data(), static_cast<int>(text.size())), 0);
        return buffer;
    }
    Result Import(const qor::DataBuffer& buffer, const qor::String& name)
    {
        // The listener is the fixture's own and adds to one list across imports. A test that
        // checks the whole list after several imports has to clear it in between.
        return m_view->AddGeoJsonAsMarkerCollection(buffer, name, qor::Listener<qor::IProgressListener>(&m_heard));
    }
    Result Import(const std::string& text) { return Import(Buffer(text), qor::String("roads")); }
    // The name of the only marker of a one-feature import of any kind.
    std::string OnlyName(const Result& result)
    {
        // Takes the first kind that has a collection. If there is not exactly one marker the
        // answer is a text such as "count 2", so a failed comparison shows what was there instead.
        for (int kind = 0; kind < 3; ++kind)
            if (qorImpl::CMarkerCollection* c = At(result, kind))
                return c->GetCount() == 1 ? Name(*c->GetMarker(0)) : "count " + std::to_string(c->GetCount());
        return "no collection";
    }

    std::unique_ptr<PlainView> m_view;
    HeardProgress m_heard;
};

} // namespace

TEST_F(GeoJsonImport, EachGeometryGoesToTheCollectionOfItsKindInFileOrder)
{
    const Result result = Import(Collection({
        Feature(R"({"type":"Point","coordinates":[13.4,52.5]})"),
        Feature(R"({"type":"LineString","coordinates":[[1,2],[3,4]]})"),
        Feature(R"({"type":"Polygon","coordinates":[[[0,0],[4,0],[4,4],[0,0]],[[1,1],[2,1],[2,2],[1,1]]]})"),
        Feature(R"({"type":"MultiPoint","coordinates":[[1,2],[3,4]]})"),
        Feature(R"({"type":"MultiLineString","coordinates":[[[1,2],[3,4]],[[5,6],[7,8]]]})"),
        Feature(R"({"type":"MultiPolygon","coordinates":[[[[0,0],[1,0],[1,1],[0,0]]],[[[5,5],[6,5],[6,6],[5,5]]]]})"),
        // No marker and no failure for what is none of the six.
        Feature(R"({"type":"GeometryCollection","geometries":[{"type":"Point","coordinates":[1,2]}]})"),
        Feature(R"({"type":"point","coordinates":[1,2]})"),
        Feature("null"),
        R"({"type":"Feature"})",
    }));
    EXPECT_EQ(result.second, 0);
    ASSERT_EQ(result.first.size(), 3u);
    // The multipoint becomes one marker with two points in a single part, and not two markers. The
    // multi-line below likewise becomes one marker, but with a part for each line.
    EXPECT_EQ(Geometries(result, 0), (Strings{"13.4,52.5", "1,2;3,4"}));
    EXPECT_EQ(Geometries(result, 1), (Strings{"1,2;3,4", "1,2;3,4|5,6;7,8"}));
    // Rings keep the file's order: the exterior first, then the hole; a multipolygon's rings are
    // numbered across its polygons.
    EXPECT_EQ(Geometries(result, 2), (Strings{"0,0;4,0;4,4;0,0|1,1;2,1;2,2;1,1", "0,0;1,0;1,1;0,0|5,5;6,5;6,6;5,5"}));
    for (int kind = 0; kind < 3; ++kind) {
        ASSERT_TRUE(At(result, kind));
        EXPECT_EQ(At(result, kind)->GetType(), kind);
        EXPECT_EQ(At(result, kind)->GetName()->ConvertToString(0, -1), "roads");
    }
    EXPECT_EQ(m_view->MarkerCollections().GetCount(), 0) << "the import shows nothing";
    EXPECT_EQ(m_heard.heard.front(), "start 1");
    EXPECT_EQ(m_heard.heard.back(), "complete 0 ''");

    // A second import on the same view starts afresh. Collections are made for the kinds met in
    // the text, so with a single point the line and polygon entries stay empty.
    const Result points = Import(Collection({Feature(R"({"type":"Point","coordinates":[1,2]})")}));
    EXPECT_EQ(Geometries(points, 0), (Strings{"1,2"}));
    EXPECT_EQ(Geometries(points, 1), (Strings{"none"}));
    EXPECT_EQ(Geometries(points, 2), (Strings{"none"}));
}

TEST_F(GeoJsonImport, APositionHoldsExactlyLongitudeAndLatitudeOrItsFeatureIsDropped)
{
    struct Case {
        const char* geometry;
        Strings markers; // of the geometry's collection, which a dropped feature still makes
    };
    // One bad position costs the whole feature: a line of [1,2] and [3,4,5] leaves no marker, not
    // a line of one point. A list that is empty or missing is no error and leaves a marker without
    // points.
    const Case cases[] = {
        {R"({"type":"Point","coordinates":[13.4,52.5]})", {"13.4,52.5"}},
        {R"({"type":"Point","coordinates":[13.4,52.5,34.0]})", {}},
        {R"({"type":"Point","coordinates":[13.4]})", {}},
        {R"({"type":"LineString","coordinates":[[1,2],[3,4,5]]})", {}},
        {R"({"type":"MultiPoint","coordinates":[[1,2],[]]})", {}},
        // An empty or missing list gives a marker without coordinates.
        {R"({"type":"Point","coordinates":[]})", {""}},
        {R"({"type":"LineString","coordinates":[]})", {""}},
        {R"({"type":"Polygon"})", {""}},
        {R"({"type":"Point","coordinates":null})", {""}},
        // Coordinates not nested as the type says.
        {R"({"type":"Polygon","coordinates":[[1,2],[3,4]]})", {}},
        {R"({"type":"Point","coordinates":[[1,2]]})", {}},
        {R"({"type":"LineString","coordinates":[1,2]})", {}},
        {R"({"type":"Point","coordinates":"1,2"})", {}},
        {R"({"type":"Point","coordinates":{"x":1,"y":2}})", {}},
        // An empty line adds no part: the next line takes its number.
        {R"({"type":"MultiLineString","coordinates":[[],[[1,2],[3,4]]]})", {"1,2;3,4"}},
    };
    for (const Case& c : cases) {
        const Result result = Import(Collection({Feature(c.geometry)}));
        // A dropped feature is no failure of the import, so the answer is 0 in all these cases and
        // the markers alone show the difference.
        EXPECT_EQ(result.second, 0) << c.geometry;
        // The text has a single feature, so at most one of the three entries is filled and the
        // last one found is the feature's own. No collection and a collection without markers both
        // end as an empty list here.
        Strings all;
        for (int kind = 0; kind < 3; ++kind)
            if (At(result, kind))
                all = Geometries(result, kind);
        EXPECT_EQ(all, c.markers) << c.geometry;
    }
}

// Geometry members come in any order: coordinates met before the type are read by that type,
// whatever the feature before had.
TEST_F(GeoJsonImport, CoordinatesBeforeTheTypeAreReadByTheirOwnType)
{
    // The polygon comes first so that a type left over from it would be applied to the point after
    // it, whose coordinates arrive before its own type. Read as rings, [13.4,52.5] would be badly
    // nested and the point dropped.
    const Result result = Import(Collection({
        Feature(R"({"type":"Polygon","coordinates":[[[0,0],[2,0],[2,2],[0,0]]]})"),
        Feature(R"({"coordinates":[13.4,52.5],"type":"Point"})"),
        Feature(R"({"coordinates":[[1,2],[3,4]],"type":"LineString"})"),
        Feature(R"({"coordinates":[[[[0,0],[1,0],[1,1],[0,0]]],[[[5,5],[6,5],[6,6],[5,5]]]],"type":"MultiPolygon"})"),
        Feature(R"({"type":"Point","coordinates":[7,8]})"),
    }));
    ASSERT_EQ(result.second, 0);
    EXPECT_EQ(Geometries(result, 0), (Strings{"13.4,52.5", "7,8"}));
    EXPECT_EQ(Geometries(result, 1), (Strings{"1,2;3,4"}));
    EXPECT_EQ(Geometries(result, 2), (Strings{"0,0;2,0;2,2;0,0", "0,0;1,0;1,1;0,0|5,5;6,5;6,6;5,5"}));
}

TEST_F(GeoJsonImport, PropertiesNameTheMarkerAsCompactJson)
{
    struct Case {
        const char* members; // before the geometry, so that a properties value left open would take it
        const char* name;
    };
    // White space goes, true and false become 1 and 0, and fractions get five decimals: 3.25
    // becomes 3.25000 and 1e-7 becomes 0.00000. Whole numbers are kept as such: 9007199254740993
    // is 2^53 + 1, which a double would round. In the last case a later null takes back the name
    // an earlier object gave.
    const Case cases[] = {
        {R"("properties":{"name":"Main St","lanes":-5,"width":3.25,"oneway":true,"toll":false})",
         R"({"properties":{"name":"Main St","lanes":-5,"width":3.25000,"oneway":1,"toll":0}})"},
        {"\"properties\" : {\n \"a\" : [ 1 , -2.5 , { \"b\" : 9007199254740993 } ] ,\t\"c\" : { } , \"d\" : 1e-7 }",
         R"({"properties":{"a":[1,-2.50000,{"b":9007199254740993}],"c":{},"d":0.00000}})"},
        {R"("properties":{})", R"({"properties":{}})"},
        {R"("properties":{"a":null})", R"({"properties":{"a":null}})"},
        {R"("properties":{"a":null,"b":{"c":null},"d":[null,1,null]})",
         R"({"properties":{"a":null,"b":{"c":null},"d":[null,1,null]}})"},
        // Keys and strings stay JSON strings: quotes, backslashes and control characters escaped,
        // UTF-8 as it is.
        {R"("properties":{"q\"k":"say \"hi\" \\ \/\n\t\u0001 \u00e9"})",
         "{\"properties\":{\"q\\\"k\":\"say \\\"hi\\\" \\\\ /\\n\\t\\u0001 \xc3\xa9\"}}"},
        // No name without an object.
        {"", ""},
        {R"("properties":null)", ""},
        {R"("properties":"text")", ""},
        {R"("properties":5)", ""},
        {R"("properties":[{"a":1}])", ""},
        {R"("properties":{"a":1},"properties":null)", ""},
    };
    for (const Case& c : cases) {
        const Result result = Import(Collection({Feature(R"({"type":"Point","coordinates":[1,2]})", c.members)}));
        EXPECT_EQ(result.second, 0) << c.members;
        EXPECT_EQ(OnlyName(result), c.name) << c.members;
        // The geometry follows the properties in the text. A reader still inside the properties at
        // that point would take it for part of them, and the marker would lack its position.
        EXPECT_EQ(Geometries(result, 0), (Strings{"1,2"})) << c.members;
    }
    // A decimal comma of the caller's locale does not reach the text.
    if (locale_t comma = qortest::CommaLocale()) {
        // The comma locale applies to this thread until the block ends. Where the system offers no
        // such locale, this part is skipped.
        qortest::ScopedThreadLocale scoped(comma);
        const Result result =
            Import(Collection({Feature(R"({"type":"Point","coordinates":[1,2]})", R"("properties":{"w":0.5})")}));
        // With the comma in force a plain print of 0.5 would give 0,50000, which would break the
        // JSON of the name.
        EXPECT_EQ(OnlyName(result), R"({"properties":{"w":0.50000}})");
    }
}

TEST_F(GeoJsonImport, ProgressFollowsTheBytesReadAtEachFeature)
{
    Strings features;
    // The padding grows from 0 to 200 characters, which spreads the features over the text. It has
    // 1187 bytes, and the six features begin at 3, 11, 22, 36, 54 and 75 percent.
    for (int i = 0; i < 6; ++i)
        features.push_back(Feature(R"({"type":"Point","coordinates":[1,2]})",
                                   R"("properties":{"pad":")" + std::string(static_cast<size_t>(40 * i), 'x') + "\"}"));
    const std::string text = Collection(features);
    // The reader has taken a feature's opening brace when the feature begins.
    Strings expected = {"start 1"};
    // Starting from 0 means that a feature still within the first percent brings no report, which
    // is what the import does with long texts as well.
    int last = 0;
    for (size_t at = text.find("{\"type\":\"Feature\""); at != std::string::npos;
         at = text.find("{\"type\":\"Feature\"", at + 1)) {
        // The extra 1 counts the opening brace already read, and the division rounds down: the
        // first feature is at offset 40, and 41 x 100 / 1187 gives 3.
        const int percent = static_cast<int>((at + 1) * 100 / text.size());
        if (percent != last)
            expected.push_back(std::to_string(percent));
        last = percent;
    }
    expected.push_back("complete 0 ''");
    ASSERT_EQ(Import(text).second, 0);
    EXPECT_EQ(m_heard.heard, expected);
    // Guards the test itself: with the start and the end there must be at least five percentages,
    // or the loop above has hardly found anything to compare.
    EXPECT_GE(expected.size(), 7u);
}

TEST_F(GeoJsonImport, TextThatIsNoJsonAnswersThreeEmptyEntries)
{
    const std::string good = Feature(R"({"type":"Point","coordinates":[1,2]})");
    // The texts are an empty one, one that is never closed, one with an extra character after the
    // end, one whose second feature is broken, and one with a number in place of a feature. Three
    // of them hold a good feature first, and its collection must not be handed out either.
    for (const std::string& text : {std::string(), std::string("{\"features\":[") + good, Collection({good}) + "x",
                                    Collection({good, "{\"type\":}"}), std::string("{\"features\":[1]}")}) {
        m_heard.heard.clear();
        const Result result = Import(text);
        EXPECT_EQ(result.second, -15) << text;
        EXPECT_EQ(result.first, std::vector<std::shared_ptr<qor::MarkerCollection>>(3)) << text;
        EXPECT_EQ(m_heard.heard.front(), "start 1") << text;
        EXPECT_EQ(m_heard.heard.back(), "complete -15 ''") << text;
        // The code is also left as the platform's last error, so a caller who looks there finds
        // the same -15 as in the result.
        EXPECT_EQ(pz::Platform::GetLastErrorData()->m_Type, pz::Exception::eResultCode);
        EXPECT_EQ(pz::Platform::GetLastErrorData()->m_SysErr, -15);
    }
}

class GeoJsonFileImport : public GeoJsonImport {
protected:
    void SetUp() override
    {
        GeoJsonImport::SetUp();
        // The text has to be a writable array, because mkdtemp replaces the six X in place with
        // the name it has chosen.
        char dir[] = "/tmp/qor-geojson-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_dir = dir;
    }
    void TearDown() override
    {
        std::error_code ec;
        // This form reports through the error code instead of throwing, so the base tear-down
        // below is reached even if the folder can't be removed.
        std::filesystem::remove_all(m_dir, ec);
        GeoJsonImport::TearDown();
    }
    std::string Write(const std::string& relative, const std::string& text)
    {
        const std::filesystem::path path = m_dir / relative;
        std::filesystem::create_directories(path.parent_path());
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete when its path is returned. Binary mode keeps its size equal to that of the
        // text.
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    Result ImportFile(const std::string& path)
    {
        return m_view->AddGeoJsonAsMarkerCollection(qor::String(path.c_str()),
                                                    qor::Listener<qor::IProgressListener>(&m_heard));
    }
    std::filesystem::path m_dir;
};

TEST_F(GeoJsonFileImport, CollectionsAreNamedAfterTheFileWithoutFolderAndType)
{
    const std::string text = Collection({Feature(R"({"type":"LineString","coordinates":[[1,2],[3,4]]})")});
    struct Case {
        const char* file;
        const char* name;
    };
    // Dots in a folder's name do not count, and just the last ending of the file goes: "a.b.json"
    // gives "a.b", while "trails" has no ending and stays whole.
    const Case cases[] = {
        {"trails.geojson", "trails"},
        {"deep/er.d/trails.geojson", "trails"},
        {"trails", "trails"},
        {"a.b.json", "a.b"},
    };
    for (const Case& c : cases) {
        m_heard.heard.clear();
        const Result result = ImportFile(Write(c.file, text));
        EXPECT_EQ(result.second, 0) << c.file;
        ASSERT_TRUE(At(result, 1)) << c.file;
        EXPECT_EQ(At(result, 1)->GetName()->ConvertToString(0, -1), c.name) << c.file;
        EXPECT_EQ(Geometries(result, 1), (Strings{"1,2;3,4"}));
        // The text has 121 bytes and its one feature begins at offset 40, so the single percentage
        // is 41 x 100 / 121 = 33, rounded down.
        EXPECT_EQ(m_heard.heard, (Strings{"start 1", "33", "complete 0 ''"})) << c.file;
    }
}

// The file form hands its bytes to the buffer form of the view's own interface: a derived view's
// buffer form, reached through the debug details as the application reaches them.
TEST_F(GeoJsonFileImport, TheFileFormGoesThroughTheViewsBufferForm)
{
    // Overriding one form hides the others of that name in this class. The using line brings the
    // file form back for calls made on the class itself.
    class TracingView : public PlainView {
    public:
        TGeoJsonCollections AddGeoJsonAsMarkerCollection(const qor::DataBuffer& buffer, const qor::String& name,
                                                         qor::Listener<qor::IProgressListener> listener) override
        {
            seen = name->ConvertToString(0, -1) + " " + std::to_string(buffer->GetSize());
            return PlainView::AddGeoJsonAsMarkerCollection(buffer, name, listener);
        }
        using PlainView::AddGeoJsonAsMarkerCollection;
        std::string seen;
    };
    TracingView view;
    const std::string text = Collection({Feature(R"({"type":"Point","coordinates":[1,2]})")});
    const std::string path = Write("trails.geojson", text);
    qor::IMapDebugDetails* details = static_cast<qor::IMapDebugDetails*>(view.GetMapFeature(20091216));
    // The pointer has to be that of the view's own debug interface. The call below goes through
    // it, and any other address would not lead to the override.
    ASSERT_EQ(details, static_cast<qor::IMapDebugDetails*>(&view));
    const Result result = details->AddGeoJsonAsMarkerCollection(qor::String(path.c_str()), {});
    EXPECT_EQ(result.second, 0);
    // The override has seen the name without folder and ending together with the full size, so the
    // file form had settled the name and read the file before it made the call.
    EXPECT_EQ(view.seen, "trails " + std::to_string(text.size()));
    EXPECT_EQ(Geometries(result, 0), (Strings{"1,2"}));
}

TEST_F(GeoJsonFileImport, FailuresAnswerThreeEmptyEntriesAndCompleteTheListener)
{
    // Big enough that only its buffer asks the heap for that much.
    const std::string big = Collection({Feature(R"({"type":"Point","coordinates":[1,2]})",
                                                R"("properties":{"pad":")" + std::string(200000, 'x') + "\"}")});
    // With 200000 characters of padding the text has 200132 bytes. Its one feature begins within
    // the first percent, so neither this file nor its half brings a percentage between start and
    // end.
    const std::string bigFile = Write("big.geojson", big);
    const std::string folder = (m_dir / "folder.geojson").string();
    std::filesystem::create_directories(folder);
    struct Case {
        std::string path;
        bool refuseBuffer;
        int code;
        Strings heard;
    };
    // Failures before the parsing, a file that can't be read or memory refused for its buffer,
    // complete the listener without a start. The cut file is read and its parsing begins, so
    // "start 1" comes first. The cut falls inside the padding and leaves a string open.
    const Case cases[] = {
        {(m_dir / "missing.geojson").string(), false, -6, {"complete -6 ''"}},
        {folder, false, -6, {"complete -6 ''"}},
        {bigFile, true, -14, {"complete -14 ''"}},
        {Write("cut.geojson", big.substr(0, big.size() / 2)), false, -15, {"start 1", "complete -15 ''"}},
    };
    for (const Case& c : cases) {
        m_heard.heard.clear();
        Result result;
        {
            // Requests of at least the file's size are refused and smaller ones are served, so the
            // failure is tied to the buffer for the file's bytes.
            const pz::MemMgr::PFaultPlan plan = qortest::ScopedHeapFaults::AtLeast(big.size());
            // The pointer lets the refusal apply to one case alone, and the block ends it before
            // the checks, which need memory themselves.
            std::unique_ptr<qortest::ScopedHeapFaults> faults;
            if (c.refuseBuffer)
                faults = std::make_unique<qortest::ScopedHeapFaults>(plan);
            result = ImportFile(c.path);
        }
        EXPECT_EQ(result.second, c.code) << c.path;
        EXPECT_EQ(result.first, std::vector<std::shared_ptr<qor::MarkerCollection>>(3)) << c.path;
        EXPECT_EQ(m_heard.heard, c.heard) << c.path;
        EXPECT_EQ(pz::Platform::GetLastErrorData()->m_Type, pz::Exception::eResultCode) << c.path;
        EXPECT_EQ(pz::Platform::GetLastErrorData()->m_SysErr, c.code) << c.path;
    }
    // The file that was refused memory is now read without trouble, which shows that the -14 came
    // from the heap and that the earlier failures do not disturb a later import.
    const Result whole = ImportFile(bigFile);
    EXPECT_EQ(whole.second, 0);
    EXPECT_EQ(OnlyName(whole), R"({"properties":{"pad":")" + std::string(200000, 'x') + "\"}}");
}

// Whatever the heap refuses, the import answers and leaves nothing behind; a collection holds no
// more than the run that was refused nothing.
TEST_F(GeoJsonImport, RefusedMemoryNeverBreaksTheImport)
{
    const std::string text = Collection({
        Feature(R"({"type":"Point","coordinates":[1,2]})", R"("properties":{"a":[1,"x"]})"),
        Feature(R"({"type":"Polygon","coordinates":[[[0,0],[2,0],[2,2],[0,0]]]})"),
        Feature(R"({"type":"MultiLineString","coordinates":[[[1,2],[3,4]],[[5,6],[7,8]]]})"),
    });
    // The buffer and the name are made before the sweep begins, so that a refusal falls on the
    // work of the import and not on preparing its input.
    const qor::DataBuffer buffer = Buffer(text);
    const qor::String name("roads");
    qortest::RefusalSweep sweep;
    while (sweep.Next()) {
        Result result;
        {
            // The refusal lasts for this block alone. The result was declared outside it and is
            // examined once memory can be had again.
            auto refusing = sweep.Refusing();
            result = Import(buffer, name);
        }
        // A refused request may still end in 0, so success is accepted beside the two failure
        // codes. Whichever it is, the list must have its three entries.
        EXPECT_TRUE(result.second == 0 || result.second == -14 || result.second == -15) << sweep.Step();
        ASSERT_EQ(result.first.size(), 3u);
        for (int kind = 0; kind < 3; ++kind) {
            if (qorImpl::CMarkerCollection* c = At(result, kind)) {
                // The text holds one feature of each kind, so a complete run gives one marker per
                // collection. More than one would mean that something was added twice after a
                // refusal.
                EXPECT_LE(c->GetCount(), 1) << sweep.Step();
            }
        }
    }
    // Guards against an empty sweep: unless more than ten steps had a request refused, the loop
    // has proved little.
    EXPECT_GT(sweep.RefusedSteps(), 10u);
}

} // namespace MapViewGeoJson_test
} // namespace
