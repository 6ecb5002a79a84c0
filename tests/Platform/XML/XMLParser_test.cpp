/*
 * Declares trees of expected elements on an XMLParser, parses short documents and checks which
 * callbacks ran and what the typed targets hold afterwards. A test first creates nodes under a
 * root, giving each a name, perhaps a target variable and callbacks for its attributes and its
 * end, then calls the fixture's Parse, which reads the document through the error filter. The
 * tests settle how elements are matched when wrappers are unknown, elements are refused or
 * containers nest, how text reaches a target, and what happens to position, error and tree when a
 * parse is stopped, restarted or changed from within a callback.
 */
#include <Platform/IO/FilterStream.h>
#include <Platform/IO/MemStream.h>
#include <Platform/XML/XMLErrProcessor.h>
#include <Platform/XML/XMLParser.h>
#include "support/PlatformFixture.h"

#include <memory>
#include <string>
#include <vector>

namespace {
namespace XMLParser_test {

namespace {

using pz::BinMem;
using pz::StringA;
using pz::XMLParser;
using TAttrs = pz::ExpatParser::TAttrsList;
using Structural = XMLParser::TConverter<void>;

// Holds the parser together with the targets and records that the declared nodes write to, so the
// callbacks can capture this and the tests can read the results after parsing.
class XMLParserTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        // The platform has to be up before the parser is created, since the parser and expat take
        // memory from it.
        PlatformTest::SetUp();
        owned.reset(new XMLParser());
        parser = owned.get();
        ASSERT_TRUE(parser->Init(XMLParser::TEndCallback(), nullptr, nullptr));
    }
    // The tree and expat's memory go back before the platform does.
    void TearDown() override
    {
        owned.reset();
        // As members these strings would live until the fixture is destroyed, after the platform
        // is gone, so their text is released here. The parser goes first because its nodes point
        // at them.
        time = StringA();
        name = StringA();
        PlatformTest::TearDown();
    }
    // Through the error filter, as the readers parse.
    bool Parse(const std::string& doc)
    {
        // The stream and its host exist only within this call, so doc may be a temporary string.
        BinMem host(const_cast<char*>(doc.data()), static_cast<unsigned long>(doc.size()), false);
        pz::FilterStream in;
        pz::FilterStream::TFilters filters;
        filters.push_back(pz::XMLErrProcessor::CreateXMLErrFilter());
        EXPECT_TRUE(in.Open(&host, filters, static_cast<unsigned long>(XMLParser::GetParseBufferSize())));
        return parser->Parse(in);
    }
    // The GPX track tree: trk, trkseg, trkpt (refused without lat), with ele and time under trkpt.
    void DeclareTrack()
    {
        // Without a parent the node becomes the root. The arguments after the name are the target,
        // the callback that sees the attributes at the start tag, and the callback at the end tag.
        void* trk = parser->CreateNode<Structural>(nullptr, "trk", nullptr, nullptr, [this] { ++tracks; });
        void* seg = parser->CreateNode<Structural>(trk, "trkseg", nullptr, nullptr, nullptr);
        void* pt = parser->CreateNode<Structural>(
            seg, "trkpt", nullptr,
            [this](void*, const TAttrs& attrs) {
                // A missing attribute gives null, which must not be assigned to a std::string, so
                // latText becomes empty instead. Returning false refuses the element, and its end
                // callback then does not run either.
                const char* lat = attrs.Find("lat", false);
                latText = lat ? lat : "";
                return lat != nullptr;
            },
            [this] { points.push_back(latText + "/" + std::to_string(ele) + "/" + time.GetString()); });
        // Children end before their parent, so ele and time are already filled when the trkpt
        // callback above puts the point together.
        parser->AddValueNode<double>(pt, "ele", &ele, nullptr, nullptr);
        parser->AddValueNode<StringA>(pt, "time", &time, nullptr, nullptr);
        // Declared under trkseg, not trkpt; the test of the refused element relies on this
        // difference.
        parser->AddValueNode<StringA>(seg, "name", &name, nullptr, nullptr);
    }

    std::unique_ptr<XMLParser> owned;
    XMLParser* parser = nullptr;
    std::vector<std::string> points;
    // Carries the latitude from the start of a trkpt to its end callback, which gets no
    // attributes.
    std::string latText;
    int tracks = 0;
    // The starting 0 matters: a point parsed before any ele is recorded with "0.000000".
    double ele = 0;
    StringA time;
    StringA name;
};

TEST_F(XMLParserTest, TrackPointsThroughUnknownWrappers)
{
    DeclareTrack();
    // gpx, extensions and wrap are not declared, yet the nodes below them must still be found. The
    // text of the unknown b element joins that of ele, so "12" and ".5" give 12.5. The third point
    // has two time elements, and the later one wins.
    const std::string doc = "<gpx><trk><extensions><trkseg>"
                            "<trkpt lat=\"1\"><ele>10</ele><time>t1</time></trkpt>"
                            "<trkpt lat=\"2\"><ele>12<b>.5</b></ele><time>t2</time></trkpt>"
                            "</trkseg></extensions></trk>"
                            "<wrap><trk><trkseg><trkpt lat=\"3\"><time>a</time><time>b</time></trkpt></trkseg></trk></wrap>"
                            "</gpx>";
    ASSERT_TRUE(Parse(doc)) << parser->GetErrorString();
    // Targets keep their values between points: the third has no ele of its own.
    EXPECT_EQ(points, (std::vector<std::string>{"1/10.000000/t1", "2/12.500000/t2", "3/12.500000/b"}));
    // One trk stands directly in gpx, the other inside wrap.
    EXPECT_EQ(tracks, 2);
}

TEST_F(XMLParserTest, RefusedElementIsTransparent)
{
    DeclareTrack();
    ASSERT_TRUE(Parse("<trk><trkseg><trkpt lon=\"5\"><name>inside</name><ele>9</ele></trkpt></trkseg></trk>"));
    // The refused trkpt's children are matched against trkseg: name is its child, ele is not.
    EXPECT_TRUE(points.empty());
    // Had the whole subtree been skipped, name would be empty; had the refused node been entered
    // all the same, ele would be 9.
    EXPECT_STREQ(name.GetString(), "inside");
    EXPECT_EQ(ele, 0);
}

TEST_F(XMLParserTest, ValueTexts)
{
    DeclareTrack();
    struct Case {
        std::string ele;
        double expected;
    } cases[] = {{"12.5", 12.5}, {"12<b>.5</b>", 12.5}, {" 7 ", 7}, {"", StringA("").ToFloat(0, 0)}};
    for (const Case& c : cases) {
        // Set to a value no case expects: the first two cases both give 12.5, so a second parse
        // that wrote nothing would otherwise go unnoticed.
        ele = -1;
        // Init readies the parser for another document and keeps the tree, which is declared once
        // before the loop.
        ASSERT_TRUE(parser->Init(XMLParser::TEndCallback(), nullptr, nullptr));
        ASSERT_TRUE(Parse("<trk><trkseg><trkpt lat=\"1\"><ele>" + c.ele + "</ele></trkpt></trkseg></trk>"));
        EXPECT_EQ(ele, c.expected) << c.ele;
    }
}

// Expat hands a text over in pieces (at each line and entity): the pieces join whole, also
// after an earlier value node took its text over, and across a text longer than any first room.
TEST_F(XMLParserTest, TextsOfManyPiecesJoinWhole)
{
    DeclareTrack();
    // longText is what the parser should deliver, escaped is the same text as it must stand in the
    // document.
    std::string longText;
    std::string escaped;
    // The joined text comes to 228,890 bytes: 7 fixed characters in each of 20,000 rounds plus
    // 88,890 digits. Each round brings a line end and an entity, so the pieces run into the tens
    // of thousands.
    for (int k = 0; k < 20000; ++k) {
        longText += "line " + std::to_string(k) + "\n&";
        escaped += "line " + std::to_string(k) + "\n&amp;";
    }
    // The short time comes first, so the long text is gathered after a value node has already
    // finished once.
    ASSERT_TRUE(Parse("<trk><trkseg><trkpt lat=\"1\"><time>first &amp; short</time></trkpt>"
                      "<trkpt lat=\"2\"><time>" + escaped + "</time></trkpt><name>a&amp;b\nc</name></trkseg></trk>"));
    // Stops the test here if a point is missing, as points[0] is read next.
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0], "1/0.000000/first & short");
    EXPECT_EQ(std::string(time.GetString()), longText);
    EXPECT_EQ(std::string(name.GetString()), "a&b\nc");
}

TEST_F(XMLParserTest, FolderInFolderKeepsTheOuterFoldersPlacemarks)
{
    std::vector<std::string> placemarks;
    // One target serves both name nodes, because the end callback of a Placemark reads it before
    // the next name is parsed.
    StringA placeName;
    void* kml = parser->CreateNode<Structural>(nullptr, "kml", nullptr, nullptr, nullptr);
    for (const char* container : {"Document", "Folder"}) {
        void* c = parser->CreateNode<Structural>(kml, container, nullptr, nullptr, nullptr);
        // container is captured by value: the loop variable is gone by the time Parse runs the
        // callback.
        void* pm = parser->CreateNode<Structural>(c, "Placemark", nullptr, nullptr, [&, container] {
            placemarks.push_back(std::string(container) + ":" + placeName.GetString());
        });
        parser->AddValueNode<StringA>(pm, "name", &placeName, nullptr, nullptr);
    }
    // No Folder is declared inside Folder, so the inner ones count as unknown elements and b is
    // matched against the outer node. If an inner end tag closed the outer Folder, c would be
    // looked for under kml, which has no Placemark of its own, and would be lost.
    const std::string doc = "<kml><Folder><Placemark><name>a</name></Placemark>"
                            "<Folder><Placemark><name>b</name></Placemark><Folder/></Folder>"
                            "<Placemark><name>c</name></Placemark></Folder>"
                            "<Document><Placemark><name>d</name></Placemark></Document></kml>";
    ASSERT_TRUE(Parse(doc)) << parser->GetErrorString();
    EXPECT_EQ(placemarks, (std::vector<std::string>{"Folder:a", "Folder:b", "Folder:c", "Document:d"}));
}

TEST_F(XMLParserTest, AttributeCallbackDeclaresChildrenOnce)
{
    std::vector<std::string> lines;
    StringA coordinates;
    std::vector<void*> declared;
    void* kml = parser->CreateNode<Structural>(nullptr, "kml", nullptr, nullptr, nullptr);
    void* pm = parser->CreateNode<Structural>(kml, "Placemark", nullptr, nullptr, nullptr);
    for (const char* geometry : {"Point", "LineString"}) {
        // The attribute callback receives its own node and hangs the coordinates child below it,
        // just before the parser comes to the children.
        parser->CreateNode<Structural>(
            pm, geometry, nullptr,
            [&](void* node, const TAttrs&) {
                // Runs at each start tag, so it runs twice for Point. The second call must hand
                // back the existing node instead of adding a twin.
                declared.push_back(parser->CreateNode<XMLParser::TConverter<StringA>>(node, "coordinates", &coordinates,
                                                                                     nullptr, nullptr));
                return true;
            },
            [&, geometry] { lines.push_back(std::string(geometry) + " " + coordinates.GetString()); });
    }
    const std::string doc = "<kml><Placemark><Point><coordinates>1,2</coordinates></Point></Placemark>"
                            "<Placemark><Point><coordinates>3,4</coordinates></Point>"
                            "<LineString><coordinates>5,6 7,8</coordinates></LineString></Placemark></kml>";
    ASSERT_TRUE(Parse(doc));
    EXPECT_EQ(lines, (std::vector<std::string>{"Point 1,2", "Point 3,4", "LineString 5,6 7,8"}));
    ASSERT_EQ(declared.size(), 3u);
    // The two Point elements share one coordinates node, while LineString has its own under the
    // same name.
    EXPECT_EQ(declared[0], declared[1]);
    EXPECT_NE(declared[0], declared[2]);
}

TEST_F(XMLParserTest, DeclaringFindingAndReusingNodes)
{
    double first = 0, second = 0;
    int firstEnds = 0, secondEnds = 0;
    void* root = parser->CreateNode<Structural>(nullptr, "r", nullptr, nullptr, nullptr);
    void* v = parser->AddValueNode<double>(root, "v", &first, nullptr, [&] { ++firstEnds; });
    // Declaring a value node again returns the same node and replaces its target and end callback,
    // which is why 4 arrives in second and firstEnds stays 0.
    EXPECT_EQ(parser->AddValueNode<double>(root, "v", &second, nullptr, [&] { ++secondEnds; }), v);
    // Without a parent, Find returns the root whatever name is asked for.
    EXPECT_EQ(parser->Find(nullptr, "anything"), root);
    EXPECT_EQ(parser->Find(static_cast<XMLParser::TNodeBase*>(root), "v"), v);
    EXPECT_EQ(parser->Find(static_cast<XMLParser::TNodeBase*>(root), "w"), nullptr);
    // A converter node under a name already taken is not added.
    EXPECT_EQ(parser->AddValueNode(root, "v", XMLParser::TConvertFunct([](const StringA&) { return true; }), nullptr,
                                  nullptr),
              nullptr);
    std::string seen;
    // A converter gets the complete text of the element at once, that of nested unknown elements
    // included: "x" and "y" arrive as "xy".
    void* f = parser->AddValueNode(root, "f", XMLParser::TConvertFunct([&](const StringA& t) {
                                      seen = t.GetString();
                                      return true;
                                  }),
                                  nullptr, nullptr);
    EXPECT_NE(f, nullptr);
    // A reused node keeps its kind: a target of another type is not taken.
    StringA text("kept");
    // This callback counts into the same variable as the one before it, so the expected 1 shows
    // that a single callback ran, but not which of the two.
    EXPECT_EQ(parser->AddValueNode<StringA>(root, "v", &text, nullptr, [&] { ++secondEnds; }), v);
    ASSERT_TRUE(Parse("<r><v>4</v><f>x<i>y</i></f></r>"));
    EXPECT_STREQ(text.GetString(), "kept");
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 4);
    EXPECT_EQ(firstEnds, 0);
    EXPECT_EQ(secondEnds, 1);
    EXPECT_EQ(seen, "xy");
}

TEST_F(XMLParserTest, NewRootStartsOutsideTheTree)
{
    int aEnds = 0, bEnds = 0;
    void* a = parser->CreateNode<Structural>(nullptr, "a", nullptr, nullptr, [&] { ++aEnds; });
    parser->CreateNode<Structural>(a, "stop", nullptr,
                                  [&](void*, const TAttrs&) {
                                      // With no message given, the error reads "Callback abort".
                                      // The callback still returns true; it is the error that
                                      // stops the parse, before a can end.
                                      parser->SetParseError(true, nullptr);
                                      return true;
                                  },
                                  nullptr);
    EXPECT_FALSE(Parse("<a><stop/></a>"));
    EXPECT_STREQ(parser->GetErrorString(), "Callback abort");
    // Stopped inside the old tree; the new one must not be searched from there.
    parser->CreateNode<Structural>(nullptr, "b", nullptr, nullptr, [&] { ++bEnds; });
    ASSERT_TRUE(parser->Init(XMLParser::TEndCallback(), nullptr, nullptr));
    // The error set by the callback is withdrawn by hand before the next parse; the test after
    // this one leaves that to Reset.
    parser->SetParseError(false, nullptr);
    // Both forms of an empty element, <b/> and <b></b>, must run the end callback, and the unknown
    // x around them is no obstacle.
    EXPECT_TRUE(Parse("<x><b/><b></b></x>"));
    EXPECT_EQ(aEnds, 0);
    EXPECT_EQ(bEnds, 2);
}

TEST_F(XMLParserTest, RestartClearsPositionAndError)
{
    int finishes = 0;
    ASSERT_TRUE(parser->Init([&] { ++finishes; }, nullptr, nullptr));
    int ends = 0;
    void* a = parser->CreateNode<Structural>(nullptr, "a", nullptr, nullptr, [&] { ++ends; });
    parser->CreateNode<Structural>(a, "stop", nullptr,
                                  [&](void*, const TAttrs&) {
                                      parser->SetParseError(true, "stopped");
                                      return true;
                                  },
                                  nullptr);
    EXPECT_FALSE(Parse("<a><stop/></a>"));
    // Reset drops the error and the position inside a, while the tree and the finish callback
    // stay: the next "<a/>" is matched against the root again and ends once.
    parser->Reset(nullptr);
    EXPECT_STREQ(parser->GetErrorString(), "");
    EXPECT_TRUE(Parse("<a/>"));
    EXPECT_EQ(ends, 1);
    // After each final block, the stopped one too.
    EXPECT_EQ(finishes, 2);
}

TEST_F(XMLParserTest, CallbackThatReplacesTheTreeMidParse)
{
    int bEnds = 0;
    void* a = parser->CreateNode<Structural>(nullptr, "a", nullptr, nullptr, nullptr);
    parser->CreateNode<Structural>(a, "swap", nullptr,
                                  [&](void*, const TAttrs&) {
                                      // The running callback belongs to the very tree that is
                                      // replaced here, so after it returns the parser must not go
                                      // on with the old nodes.
                                      parser->CreateNode<Structural>(nullptr, "b", nullptr, nullptr, [&] { ++bEnds; });
                                      return true;
                                  },
                                  nullptr);
    // One b stands inside swap and one after it. Both have to match the new root, and the end tags
    // of swap and a, which the new tree does not know, must not disturb that.
    EXPECT_TRUE(Parse("<a><swap><b/></swap><b/></a>"));
    EXPECT_EQ(bEnds, 2);
}

} // namespace

} // namespace XMLParser_test
} // namespace
