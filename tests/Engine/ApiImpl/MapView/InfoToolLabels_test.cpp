// The info tool's label callback over a written map: what each data source and node kind adds to
// the cursor selection, and landmarks the map lacks completed by caught online requests.
#include "support/CaptureLog.h"
#include "support/InfoToolLabelsFixture.h"
#include "support/InfoToolProbe.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace InfoToolLabels_test {

using qortest::Heard;
using qortest::LandmarkTileReader;
using qortest::Names;
using qortest::TReported;

class InfoToolLabels : public qortest::InfoToolLabelsTest {
protected:
    void SetUp() override
    {
        InfoToolLabelsTest::SetUp();
        m_nodeTile.reset(new dp::CNodeDataProvider::CNodeTile(dp::TTileId(LandmarkTileReader::Tile())));
    }
    void TearDown() override
    {
        // The view reports these labels: it goes first, then they, then the platform.
        if (m_realView)
            m_tool->Swap(m_realView);
        m_realView.reset();
        m_tool.reset();
        m_nodes.clear();
        m_items.clear();
        m_labelItems.clear();
        m_nodeTile.reset();
        InfoToolLabelsTest::TearDown();
    }
    // A node label of the written map: kind, named (filled from the map) or not.
    ILabelItem* NodeLabel(const char16_t* text, uint16 kind, bool named = true, bool detailed = true)
    {
        auto data = std::make_unique<dp::CNodeDataProvider::CNodeTile::CNodeData>(m_nodeTile.get());
        std::vector<int32> names;
        if (named)
            names.push_back(int32(m_map->AddName(std::u16string(text))));
        data->m_drawNode = m_map->Node(kind, names);
        data->m_drawNode.m_bDetailed = detailed;
        ILabelItem* label = Label(text, data.get());
        m_nodes.push_back(std::move(data));
        return label;
    }
    // A label over object (null: a label without one), kept by the test.
    ILabelItem* Label(const char16_t* text, dp::ITileObject* object, pz::Vec2<int> position = pz::Vec2<int>(70, 80))
    {
        m_labelItems.push_back(std::make_unique<qortest::TestLabel>(text, position, object));
        return m_labelItems.back().get();
    }
    template <class T> T* Keep(std::unique_ptr<T> object)
    {
        T* kept = object.get();
        m_items.push_back(std::move(object));
        return kept;
    }
    void Report(std::vector<TReported> labels) { m_labels->labels = std::move(labels); }
    const qorImpl::CLandmark* Selected(int index) { return qortest::Engine(Tool().GetLmkSelection().GetItem(index)); }

    std::unique_ptr<dp::CNodeDataProvider::CNodeTile> m_nodeTile;
    std::vector<std::unique_ptr<dp::CNodeDataProvider::CNodeTile::CNodeData>> m_nodes;
    std::vector<std::unique_ptr<dp::ITileObject>> m_items;
    std::vector<std::unique_ptr<ILabelItem>> m_labelItems;
};

// Map database node labels by kind: detailed nodes and states are landmarks, address points are
// read from the node, every other kind selects nothing.
TEST_F(InfoToolLabels, NodeKindsDecideWhatAMapLabelSelects)
{
    Attach();
    qortest::KnownPlaces::Known() = {"Tirol"};
    const struct {
        uint16 kind;
        const char* selected;
    } cases[] = {{0, "Wien"}, {3, "Wien"}, {6, "Wien"}, {7, ""}, {8, ""}, {9, ""}, {10, ""}, {11, "Wien"},
                 {12, "Wien"}, {13, ""}, {15, "Tirol-found"}, {16, ""}, {0x100, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        Report({{NodeLabel(c.kind == 15 ? u"Tirol" : u"Wien", c.kind), 1, 3}});
        m_heard.clear();
        Select();
        EXPECT_EQ(Names(Tool().GetLmkSelection()), c.selected);
        EXPECT_TRUE(m_requests.empty());
    }
    // The address point: read from the node, no request; an unreadable one leaves nothing.
    Report({{NodeLabel(u"12", 14), 1, 3}});
    Select();
    EXPECT_EQ(Tool().GetLmkSelection().GetCount(), 1);
    LandmarkTileReader plain(qortest::eNodesPlain);
    DBReader::RegisterDBReaderSingleton(plain.Shared());
    Select();
    EXPECT_EQ(Tool().GetLmkSelection().GetCount(), 0);
    EXPECT_TRUE(m_requests.empty());
    DBReader::RegisterDBReaderSingleton(m_map->Shared());
}

// A map label the open map cannot fill: a request that cannot start leaves a plain landmark of
// the label (the node's icon, or 6008 for countries and states); one that starts leaves nothing
// until it succeeds, then the listener hears the selection and the landmarks again.
TEST_F(InfoToolLabels, LandmarksTheMapLacksAreLookedUpOnline)
{
    Attach();
    const struct {
        const char* what;
        std::function<ILabelItem*()> label;
        unsigned param;
        const char* request;
        const char* name;
        bool countryIcon;
    } cases[] = {
        {"upper node", [this] { return NodeLabel(u"Hut", 11, true, false); }, 3, "node 11 at 6400000", "Hut", false},
        {"unnamed node", [this] { return NodeLabel(u"Hut", 11, false, false); }, 3, "node 11 at 6400000", "Hut", false},
        {"state", [this] { return NodeLabel(u"Tirol", 15); }, 3, "state Tirol", "Tirol", true},
        {"country", [this] { return Label(u"Austria", Keep(std::make_unique<dp::CCountryDataProvider::CCountryData>())); },
         8, "country Austria", "Austria", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool starts : {false, true}) {
            SCOPED_TRACE(starts);
            m_requestsStart = starts;
            m_requests.clear();
            Report({{c.label(), 1, c.param}});
            m_heard.clear();
            Select();
            ASSERT_EQ(m_heard.size(), 3u);
            EXPECT_EQ(m_heard[0], std::string("request ") + c.request);
            if (!starts) {
                EXPECT_EQ(m_heard[2], std::string("landmarks ") + c.name);
                ASSERT_EQ(Tool().GetLmkSelection().GetCount(), 1);
                EXPECT_EQ(Selected(0)->GetPosition(), pz::Vec2<int>(70, 80));
                if (c.countryIcon) {
                    EXPECT_EQ(Selected(0)->GetIcon().GetUid(), 6008);
                }
                continue;
            }
            EXPECT_EQ(m_heard[1], "selection");
            EXPECT_EQ(Tool().GetLmkSelection().GetCount(), 0);
            ASSERT_EQ(m_requests.size(), 1u);
            EXPECT_EQ(m_requests[0].tag, reinterpret_cast<unsigned long>(&Tool()));
            m_heard.clear();
            m_requests[0].Answer(u"Online");
            EXPECT_TRUE(m_heard.empty()) << "completions arrive at the next tick";
            Tick();
            EXPECT_EQ(m_heard, (Heard{"selection", "landmarks Online"}));
            // A Select from the completion's notice is not refused: the tool is no longer busy.
            m_heard.clear();
            m_requests[0].Answer(u"Again", 5);
            Tick();
            EXPECT_EQ(m_heard, Heard{}) << "a failure tells nothing";
        }
    }
}

// A country whose data is in the map is selected at once and starts nothing.
TEST_F(InfoToolLabels, ACountryFoundInTheMapStartsNoRequest)
{
    Attach();
    qortest::KnownPlaces::Known() = {"Austria"};
    Report({{Label(u"Austria", Keep(std::make_unique<dp::CCountryDataProvider::CCountryData>())), 1, 8}});
    Select();
    EXPECT_EQ(m_heard, (Heard{"selection", "landmarks Austria-found"}));
    EXPECT_TRUE(m_requests.empty());
}

// A success already posted when the next Select starts belongs to the selection before: it never
// reaches the new one, nor tells the listener.
TEST_F(InfoToolLabels, ALateSuccessNeverReachesTheNextSelection)
{
    Attach();
    Report({{NodeLabel(u"Hut", 11, true, false), 1, 3}});
    Select();
    ASSERT_EQ(m_requests.size(), 1u);
    m_requests[0].Answer(u"Late");
    Report({});
    Select();
    m_heard.clear();
    Tick();
    EXPECT_EQ(m_heard, Heard{});
    EXPECT_EQ(Tool().GetLmkSelection().GetCount(), 0);

    // Without a Select in between it is heard, once.
    Report({{NodeLabel(u"Hut", 11, true, false), 1, 3}});
    Select();
    m_requests.back().Answer(u"InTime");
    m_heard.clear();
    Tick();
    Tick();
    EXPECT_EQ(m_heard, (Heard{"selection", "landmarks InTime"}));
}

// Several lookups under the cursor: the last one decides whether one is pending. The success
// that arrives tells with the tool busy (a Select from its notice does nothing) and clears the
// flag; so does a failure.
TEST_F(InfoToolLabels, TheLastLookupDecidesWhetherOneIsPending)
{
    Attach();
    const struct {
        bool first, second, pending;
        const char* plain;
    } cases[] = {{true, false, false, "Inn"}, {false, true, true, "Hut"}, {true, true, true, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + std::to_string(c.second));
        m_requests.clear();
        m_startScript = {c.first, c.second};
        Report({{NodeLabel(u"Hut", 11, true, false), 1, 3}, {NodeLabel(u"Inn", 11, true, false), 1, 3}});
        Select();
        EXPECT_EQ(qorImpl::CInfoToolProbe::RequestPending(Tool()), c.pending);
        EXPECT_EQ(Names(Tool().GetLmkSelection()), c.plain);
    }
    ASSERT_EQ(m_requests.size(), 2u);
    int nested = 0;
    m_app.onGeneral = [&] {
        ++nested;
        Select();
    };
    m_requests[1].Answer(u"Online");
    m_heard.clear();
    Tick();
    m_app.onGeneral = nullptr;
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(m_heard, (Heard{"selection", "landmarks Online"})) << "the nested Select changed nothing";
    EXPECT_FALSE(qorImpl::CInfoToolProbe::RequestPending(Tool()));
    qorImpl::CInfoToolProbe::SetRequestPending(Tool(), true);
    m_requests[0].Answer(u"", 5);
    Tick();
    EXPECT_FALSE(qorImpl::CInfoToolProbe::RequestPending(Tool()));
}

// The tool gone, a completion does nothing.
TEST_F(InfoToolLabels, ACompletionAfterTheToolIsGoneDoesNothing)
{
    Attach();
    Report({{NodeLabel(u"Hut", 11, true, false), 1, 3}});
    Select();
    ASSERT_EQ(m_requests.size(), 1u);
    m_requests[0].Answer(u"Orphan");
    m_tool->Swap(m_realView);
    m_realView.reset();
    m_tool.reset();
    m_heard.clear();
    Tick();
    EXPECT_EQ(m_heard, Heard{});
}

// The engine services' labels: overlays to every manager in order (source 6 and 8/6), traffic to
// the traffic overlay, a highlight's landmark unchanged; stores that recognise nothing, other
// params and sources, and labels without tile object add nothing.
TEST_F(InfoToolLabels, ServiceLabelsGoToTheirOwners)
{
    Attach();
    AddManager("first").items = {"a"};
    AddManager("second").items = {"b"};
    AddTraffic().events = {"jam"};
    dp::ITileObject* symbol = Keep(std::make_unique<qortest::TestSymbol>(u"sym", pz::Vec2<int>(1, 2)));
    const struct {
        unsigned source, param;
        Heard heard;
        int items, events;
    } cases[] = {
        {6, 0, {"first icon 6/0", "second icon 6/0"}, 2, 0},
        {0x106, 2, {"first icon 262/2", "second icon 262/2"}, 2, 0},
        {8, 6, {"first icon 8/6", "second icon 8/6"}, 2, 0},
        {8, 3, {"traffic icon 8/3"}, 0, 1},
        {8, 5, {}, 0, 0},
        {8, 4, {}, 0, 0},
        {8, 11, {}, 0, 0},
        {1, 5, {}, 0, 0},
        {14, 3, {}, 0, 0},
        {7, 3, {}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.source) + "/" + std::to_string(c.param));
        Report({{Label(u"x", symbol), c.source, c.param}});
        m_heard.clear();
        Select();
        const Heard gathered(m_heard.begin(), m_heard.begin() + long(c.heard.size()));
        EXPECT_EQ(gathered, c.heard);
        EXPECT_EQ(Tool().GetOverlayItemSelection().GetCount(), c.items);
        EXPECT_EQ(Tool().GetTrafficSelection().GetCount(), c.events);
        EXPECT_EQ(Tool().GetLmkSelection().GetCount(), 0);
    }
    Report({{Label(u"no object", nullptr), 6, 0}, {Label(u"no object", nullptr), 1, 3}});
    m_heard.clear();
    Select();
    EXPECT_EQ(m_heard, Heard{"selection"});

    qortest::HighlightSymbol highlight(u"Marked");
    Report({{Label(u"x", &highlight), 8, 9}});
    Select();
    ASSERT_EQ(Tool().GetLmkSelection().GetCount(), 1);
    EXPECT_EQ(qortest::Utf8(Selected(0)->GetName()), "Marked");
    EXPECT_EQ(qortest::Utf8(Selected(0)->GetDescription()), "highlighted");
    EXPECT_EQ(Selected(0)->GetLandmarkId(), 42);
    // Its coordinates as they were, even where they are no engine units (here: no position).
    const qor::ICoordinates& at = Selected(0)->GetCoordinates();
    EXPECT_EQ(at.GetLatitude(), highlight.GetLandmark().GetCoordinates().GetLatitude());
    EXPECT_EQ(at.GetLongitude(), highlight.GetLandmark().GetCoordinates().GetLongitude());
    EXPECT_EQ(at.GetLatitude(), 2147483647.0);
}

// Foreign-database labels (sources 12 and 13) are logged and described by their source and param.
TEST_F(InfoToolLabels, ForeignDatabaseLabelsAreDescribedBySourceAndParam)
{
    Attach();
    qortest::ScopedCaptureLog log;
    dp::ITileObject* feature = Keep(std::make_unique<qortest::TestSymbol>(u"Parcel 7", pz::Vec2<int>(11, 22)));
    const struct {
        unsigned source, param;
        const char* description;
    } cases[] = {{12, 3, "prv 12, source id: 3"}, {13, 0, "prv 13, source id: 0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        log.Clear();
        Report({{Label(u"label text", feature), c.source, c.param}});
        Select();
        ASSERT_EQ(Tool().GetLmkSelection().GetCount(), 1);
        EXPECT_EQ(qortest::Utf8(Selected(0)->GetName()), "Parcel 7");
        EXPECT_EQ(qortest::Utf8(Selected(0)->GetDescription()), c.description);
        EXPECT_EQ(Selected(0)->GetPosition(), pz::Vec2<int>(11, 22));
        EXPECT_EQ(Selected(0)->GetIcon().GetUid(), 6008);
        EXPECT_EQ(log.Matching("<SDK><").size(), 1u);
        EXPECT_EQ(log.Matching("> fdw label").size(), 1u);
    }
}

// When the SDK makes no landmark of ours, nothing is left half made in the selection.
TEST_F(InfoToolLabels, NoLandmarkIsLeftWhenNoneCanBeMade)
{
    Attach();
    m_sdk.refuseLandmarks = true;
    m_requestsStart = false;
    Report({{NodeLabel(u"Wien", 3), 1, 3}, {Label(u"Austria", Keep(std::make_unique<dp::CCountryDataProvider::CCountryData>())), 1, 8}});
    Select();
    EXPECT_EQ(Tool().GetLmkSelection().GetCount(), 0);
}

} // namespace InfoToolLabels_test
} // namespace
