// The map view's debug switches, tile queries and random landmarks over a recording scene view
// and a recording landmark store.
#include "support/CaptureLog.h"
#include "support/FakeSdkServices.h"
#include "support/MapViewFixture.h"
#include "support/VtableSlot.h"
#include <API/MapViewExtensions.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Engine/ApiImpl/LandmarkStoreMgrImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <QTreeTools/QTreeDef.h>
#include <Sphere/SceneView.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <utility>
#include <string>
#include <vector>

namespace {
namespace MapViewDebug_test {

namespace {

using Heard = std::vector<std::string>;

// Stands in for the scene view and notes the order of the calls it gets. The overrides do not call
// the base class, so a refresh or a freeze has no effect beyond its entry in the list.
class DebugSceneView : public SceneView {
public:
    explicit DebugSceneView(Heard* heard)
        : SceneView(9, 0, 0, 800, 600, nullptr, nullptr, nullptr, 96, 1.0, nullptr, false), m_heard(heard)
    {
    }
    void SetForceUpdateFlag() override { m_heard->push_back("refresh"); }
    void SetWireFrameMode(bool on) override
    {
        m_wire = on;
        m_heard->push_back("wire " + std::to_string(on));
    }
    bool IsWireFrameMode() const override { return m_wire; }
    void SetFreeze(bool on) override { m_heard->push_back("freeze " + std::to_string(on)); }
    pz::vector<unsigned long> GetVisibleTilesList() const override { return m_tiles; }

    // Starts as true, unlike the false a view without a scene view answers, so a test can tell
    // that the value really came from here.
    bool m_wire = true;
    pz::vector<unsigned long> m_tiles;

private:
    // Borrowed from the fixture and written through on each recorded call, so the list has to
    // outlive the scene view's use.
    Heard* m_heard;
};

class MapViewDebug : public qortest::MapViewTest {
protected:
    void Attach()
    {
        // The view holds it; it goes with the view, before the platform stops.
        const pz::shared_ptr<DebugSceneView> scene = pz::make_shared<DebugSceneView>(&m_heard);
        // A plain pointer next to the view's shared one: it lets tests set the scene view's fields
        // and is valid only while the view keeps the object.
        m_scene = scene.get();
        AttachOver(scene, {0.f, 0.f, 1.f, 1.f});
        // Attaching may itself refresh or ask for frames. The list is emptied and the frame count
        // noted afterwards, so that tests see only their own calls.
        m_heard.clear();
        m_frames = m_host.needsRenderCalls;
    }
    int NewFrames() { return m_host.needsRenderCalls - m_frames; }

    Heard m_heard;
    DebugSceneView* m_scene = nullptr;
    int m_frames = 0;
};

} // namespace

TEST_F(MapViewDebug, SwitchesStayOnAViewNotValidWhileTheGettersReadTheStoredValue)
{
    // Nothing is attached in this test, so the two setters must leave the stored switches at
    // false.
    m_view->EnableTrolDisplay(true);
    m_view->EnableFocusViewportDisplay(true);
    EXPECT_FALSE(m_view->IsTrolDisplayEnabled());
    EXPECT_FALSE(m_view->IsFocusViewportDisplayEnabled());
    EXPECT_FALSE(m_view->IsWireMode());
    // Writing the state directly goes round the setters' test and shows that the getters simply
    // report what is stored.
    m_view->GetRenderState()->m_trolDisplay = true;
    m_view->GetRenderState()->m_focusViewportDisplay = true;
    EXPECT_TRUE(m_view->IsTrolDisplayEnabled()) << "no validity test in the getter";
    EXPECT_TRUE(m_view->IsFocusViewportDisplayEnabled());
}

TEST_F(MapViewDebug, SettersRefreshAndAskForAFrameButTheFreeze)
{
    Attach();
    EXPECT_FALSE(m_view->IsTrolDisplayEnabled()) << "false from the start";
    EXPECT_TRUE(m_view->IsWireMode()) << "the scene view's";

    // The list of calls is compared as a whole, so for the wire mode the switch has to reach the
    // scene view before the refresh. The freeze is passed on with neither a refresh nor a frame.
    const struct {
        const char* what;
        std::function<void()> call;
        Heard heard;
        bool frame;
    } cases[] = {
        {"wire", [&] { m_view->SetWireMode(false); }, {"wire 0", "refresh"}, true},
        {"trol", [&] { m_view->EnableTrolDisplay(true); }, {"refresh"}, true},
        {"focus", [&] { m_view->EnableFocusViewportDisplay(true); }, {"refresh"}, true},
        {"freeze", [&] { m_view->ToggleCullingFreeze(true); }, {"freeze 1"}, false},
    };
    for (const auto& c : cases) {
        m_heard.clear();
        // Counted anew for each row, because the rows before it have already asked for frames.
        // Only whether the number grew matters, not by how much.
        const int before = m_host.needsRenderCalls;
        c.call();
        EXPECT_EQ(m_heard, c.heard) << c.what;
        EXPECT_EQ(m_host.needsRenderCalls > before, c.frame) << c.what;
    }
    // Read after the whole table has run: the scene view was told false, while the other two
    // switches live in the view's render state.
    EXPECT_FALSE(m_view->IsWireMode());
    EXPECT_TRUE(m_view->IsTrolDisplayEnabled());
    EXPECT_TRUE(m_view->IsFocusViewportDisplayEnabled());
}

TEST(MapViewTiles, LevelsOfTheLowWordPlusTheHighNibble)
{
    // The highest set bit of the low 32 bits gives (bit - 7) / 2, and the top four bits of the id
    // are added. Bit 31 gives 12, so with a top nibble of 1 the level is 13 and with 15 it is 27.
    // Lower bits, as in 0x80001234, do not count.
    const struct {
        uint64_t id;
        int level;
    } cases[] = {
        {0x80, 0},                             // marker bit 7
        {0x200, 1},                            // bit 9
        {0x80000000u, 12},                     // bit 31
        {0x80001234u, 12},                     // the marker is the highest bit
        {(uint64_t(1) << 60) | 0x80000000u, 13},
        {(uint64_t(0xF) << 60) | 0x80000000u, 27},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qorImpl::CMapView::TileLevel(c.id), c.level) << std::hex << c.id;
}

TEST_F(MapViewDebug, TilesAppendedSortedAsUnsignedAndIndexAligned)
{
    qorImpl::CListImpl<long, long> ids;
    qorImpl::CListImpl<int, int> levels;
    // The entries already in the lists are to stay in front, and -7 is neither an id nor a level
    // that the call would produce.
    ids.AppendItem(-7);
    levels.AppendItem(-7);
    // The shift by 60 needs a 64-bit unsigned long, as the id has to keep its top nibble when it
    // is turned into a long.
    const unsigned long deep = (1ul << 60) | 0x80000000ul;
    // Handed over from largest to smallest, so the expected order comes about only by sorting. The
    // levels must follow their ids: 0x200 has level 1, 0x80000005 has 12 and the deep one 13.
    qorImpl::CMapView::AppendTiles({deep, 0x80000005ul, 0x200ul}, ids, levels);
    const std::vector<long> wantIds = {-7, 0x200, 0x80000005, static_cast<long>(deep)};
    const std::vector<int> wantLevels = {-7, 1, 12, 13};
    ASSERT_EQ(ids.GetCount(), 4);
    ASSERT_EQ(levels.GetCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(*ids.GetItem(i), wantIds[size_t(i)]) << i;
        EXPECT_EQ(*levels.GetItem(i), wantLevels[size_t(i)]) << i;
    }
    qorImpl::CMapView::AppendTiles({}, ids, levels);
    EXPECT_EQ(ids.GetCount(), 4) << "no tiles: both lists as they were";
}

TEST_F(MapViewDebug, VisibleTilesComeFromTheSceneView)
{
    qorImpl::CListImpl<long, long> ids;
    qorImpl::CListImpl<int, int> levels;
    m_view->GetVisibleTiles(ids, levels);
    // Without a scene view the lists are left as they were rather than filled with something.
    EXPECT_EQ(ids.GetCount(), 0) << "no scene view";
    Attach();
    // The deeper tile comes first here but has to be second in the result, where its level is 12
    // from bit 31 plus 1 from the top nibble.
    m_scene->m_tiles = {(1ul << 60) | 0x80000000ul, 0x80000000ul};
    m_view->GetVisibleTiles(ids, levels);
    ASSERT_EQ(ids.GetCount(), 2);
    EXPECT_EQ(*ids.GetItem(0), 0x80000000l);
    EXPECT_EQ(*levels.GetItem(1), 13);
}

TEST_F(MapViewDebug, TileIdRoundsHalfAwayAndTheCentreAreaIsTheTileInDegrees)
{
    // A position exactly half a unit from a tile's edge, on either side of zero: rounding away
    // from zero lands on the far side of the edge.
    const qttools::CQTDef& grid = qttools::CQTOps::m_QTDefs;
    // Half a unit before a tile's edge, away from zero: the id is that of the tile beyond the
    // edge, where truncation would stay inside. Edges whose half units survive the trip through
    // degrees exactly are searched for, walking diagonally from tile to tile.
    const auto exact = [](double v) { return (v / 3200000.0) * 3200000.0 == v; };
    for (int sign : {1, -1}) {
        // Both coordinates share the sign, so the walk moves away from zero along a diagonal and
        // each half unit is rounded in the direction of travel.
        pz::Vec2<int> p(sign * 1000, sign * 2000);
        bool tested = false;
        for (int step = 0; step < 500 && !tested; ++step) {
            pz::Envelope<int> e;
            grid.GetTileEnvelope64_Shifted(grid.GetTileId(p, -1), e);
            // The right and bottom edges already belong to the next tile, while left and top still
            // belong to this one. That is why only the negative side needs the extra -1.
            const pz::Vec2<int> beyond = sign > 0 ? pz::Vec2<int>(e.right, e.bottom) : pz::Vec2<int>(e.left - 1, e.top - 1);
            // With an edge at 1000 the position is 999.5, which rounds to 1000 in the next tile
            // but truncates to 999 in this one. With a left edge at -1000 it is -1000.5, which
            // rounds to -1001 beyond it but truncates to -1000 inside.
            const double x = sign > 0 ? e.right - 0.5 : e.left - 0.5;
            const double y = sign > 0 ? e.bottom - 0.5 : e.top - 0.5;
            if (exact(x) && exact(y)) {
                // Latitude is the first argument, hence y before x.
                const qorImpl::CCoordinates at(y / 3200000.0, x / 3200000.0, 0.0);
                EXPECT_EQ(m_view->GetTileId(at), grid.GetTileId(beyond, -1)) << x << " " << y;
                // The check above would say nothing if both points lay in the same tile.
                EXPECT_NE(grid.GetTileId(beyond, -1), grid.GetTileId(p, -1));
                tested = true;
            }
            p = beyond;
        }
        // The search gives up after 500 tiles. Without this line a walk that never found a usable
        // edge would pass having checked nothing.
        EXPECT_TRUE(tested) << sign;
    }

    const uint32_t tile = grid.GetTileId(pz::Vec2<int>(123456789, 98765432), -1);
    pz::Envelope<int> e;
    grid.GetTileEnvelope64_Shifted(tile, e);
    qorImpl::CRectangleGeographicArea area;
    m_view->GetTileCenter(static_cast<long>(tile), area);
    // The tile's edges are handed on unswapped: top is the smaller y and still becomes the top
    // left corner's latitude.
    EXPECT_DOUBLE_EQ(area.TopLeft().GetLatitude(), e.top / 3200000.0);
    EXPECT_DOUBLE_EQ(area.TopLeft().GetLongitude(), e.left / 3200000.0);
    EXPECT_DOUBLE_EQ(area.BottomRight().GetLatitude(), e.bottom / 3200000.0);
    EXPECT_DOUBLE_EQ(area.BottomRight().GetLongitude(), e.right / 3200000.0);
}

namespace {

// Keeps the arguments of the last call and answers with m_answer, which a test sets beforehand.
class RecordingStore : public qorImpl::CLandmarkStore {
public:
    int GenerateRandomData(const char16_t* text, unsigned count, const pz::Envelope<int>& envelope) override
    {
        m_text = text;
        m_count = count;
        m_envelope = envelope;
        // Taken during the call, since by the time it returns to the test the use has been given
        // back and the count would read 0.
        m_useCountInCall = GetUseCount();
        return m_answer;
    }
    const char16_t* m_text = nullptr;
    unsigned m_count = 0;
    pz::Envelope<int> m_envelope;
    int m_useCountInCall = 0;
    int m_answer = 0;
};

class OneStoreMgr : public qorImpl::CLandmarkStoreMgr {
public:
    qorImpl::CLandmarkStore* GetLandmarkStore(int storeId) override
    {
        if (storeId != 42)
            return nullptr;
        // The store is handed out with one use added, which the caller has to give back. An
        // unknown id gives null and adds nothing.
        m_store.IncUseCount();
        return &m_store;
    }
    // Held by value, so a test can still read what was recorded after the use count has dropped to
    // 0.
    RecordingStore m_store;
};

} // namespace

TEST_F(MapViewDebug, RandomLandmarksPassTheStoresAnswerThroughAndLogIt)
{
    OneStoreMgr stores;
    qortest::ScopedRegistry registry;
    registry.Lend(registry.m_pLandmarkStoreMgr, &stores);
    const short text[] = {'a', 0};
    // South-east corner first: taken as given.
    const qorImpl::CCoordinates se(-1.0, 2.0, 0.0);
    const qorImpl::CCoordinates nw(1.0, -2.0, 0.0);

    qortest::ScopedCaptureLog log;
    // The store is looked up before anything else is reported: an unknown id ends in -5.
    EXPECT_EQ(m_view->GenerateRandomLmkData(7, text, 3, se, nw), -5);
    EXPECT_TRUE(log.Matching("GenerateRandomLmkData").empty()) << "an unknown store logs nothing";

    EXPECT_EQ(m_view->GenerateRandomLmkData(42, text, 3, se, nw), 0);
    // Degrees times 3200000, longitude for x and latitude for y: the first corner (-1, 2) becomes
    // left 6400000 and top -3200000. Left is greater than right here, so the envelope must not be
    // put in order on the way.
    EXPECT_EQ(stores.m_store.m_envelope, pz::Envelope<int>(6400000, -3200000, -6400000, 3200000, false));
    EXPECT_EQ(stores.m_store.m_count, 3u);
    // The same address, so the text reaches the store without being copied or converted.
    EXPECT_EQ(static_cast<const void*>(stores.m_store.m_text), static_cast<const void*>(text));
    EXPECT_EQ(stores.m_store.m_useCountInCall, 1);
    EXPECT_EQ(stores.m_store.GetUseCount(), 0) << "the use given back";

    stores.m_store.m_answer = -9;
    EXPECT_EQ(m_view->GenerateRandomLmkData(42, text, -1, nw, se), -9);
    // The count is passed on without a range test, and -1 as an unsigned int is 0xFFFFFFFF.
    EXPECT_EQ(stores.m_store.m_count, 0xFFFFFFFFu);
    const auto lines = log.Matching("CMapView::GenerateRandomLmkData");
    ASSERT_EQ(lines.size(), 2u);
    // The success line is logged at error level too, so it shows up even where only errors are
    // kept. The text is compared only up to the duration, which differs from run to run.
    EXPECT_EQ(lines[0].level, pz::Log::eError);
    for (const auto& line : lines)
        EXPECT_EQ(line.text.rfind("E/E ", 0), 0u) << "tag E: " << line.text;
    EXPECT_NE(lines[0].text.find("<SDK><CMapView::GenerateRandomLmkData> Success : took "), std::string::npos);
    EXPECT_NE(lines[1].text.find("<SDK><CMapView::GenerateRandomLmkData> Error : -9"), std::string::npos);
    // The manager is a local of this test, so it is taken out of the registry before it goes out
    // of scope.
    registry.Lend(registry.m_pLandmarkStoreMgr, static_cast<qorImpl::CLandmarkStoreMgr*>(nullptr));
}

TEST_F(MapViewDebug, StubsAnswerZeroAndTheCursorIsOnTheMap)
{
    qor::IMapDebugDetails::TLinkDebugInfo link;
    EXPECT_EQ(m_view->GetLinkInfo(link, 1u, 2u), 0);
    EXPECT_EQ(m_view->HighlightMatch(qor::XyType<int>{1, 2}, 3u, 4), 0);
    EXPECT_EQ(m_view->HighlightMatch(qorImpl::CCoordinates(1.0, 2.0, 0.0), 3u, 4), 0);
    Attach();
    // Compared with the view's own transform of the same pixel and not with fixed map coordinates,
    // so the test does not depend on where the camera stands.
    ASSERT_EQ(m_view->SetCursorScreenPosition({100, 200}), 0);
    EXPECT_EQ(m_view->GetCursorWorldPosition(), m_view->TransformScreenToMap(pz::Vec2<int>(100, 200)));
}

// The application calls the debug details through the table: an operation one line off calls
// its neighbour. A virtual destructor takes slots 0 and 1.
TEST(MapDebugDetailsSlots, OperationsInOrder)
{
    using D = qor::IMapDebugDetails;
    using qortest::SlotOf;
    // The rows stand in the order of the interface's declarations, and the casts pick one overload
    // of a name. An operation added to the interface needs its row at the same place, or each row
    // after it is off by one.
    const std::pair<size_t, const char*> table[] = {
        {SlotOf(&D::GetLinkInfo), "GetLinkInfo"},
        {SlotOf(static_cast<int (D::*)(const qor::XyType<int>&, unsigned, int)>(&D::HighlightMatch)), "HighlightMatch point"},
        {SlotOf(static_cast<int (D::*)(const qor::ICoordinates&, unsigned, int)>(&D::HighlightMatch)), "HighlightMatch coordinates"},
        {SlotOf(&D::SetWireMode), "SetWireMode"},
        {SlotOf(&D::IsWireMode), "IsWireMode"},
        {SlotOf(&D::ToggleCullingFreeze), "ToggleCullingFreeze"},
        {SlotOf(&D::EnableTrolDisplay), "EnableTrolDisplay"},
        {SlotOf(&D::IsTrolDisplayEnabled), "IsTrolDisplayEnabled"},
        {SlotOf(&D::EnableFocusViewportDisplay), "EnableFocusViewportDisplay"},
        {SlotOf(&D::IsFocusViewportDisplayEnabled), "IsFocusViewportDisplayEnabled"},
        {SlotOf(&D::GetTileCenter), "GetTileCenter"},
        {SlotOf(&D::GetTileId), "GetTileId"},
        {SlotOf(&D::GetVisibleTiles), "GetVisibleTiles"},
        {SlotOf(&D::GetDistanceOnClosestRoute), "GetDistanceOnClosestRoute"},
        {SlotOf(&D::RouteMatch), "RouteMatch"},
        {SlotOf(&D::LoadAndDisplayPolygons), "LoadAndDisplayPolygons"},
        {SlotOf(&D::LoadAndDisplayLinksList), "LoadAndDisplayLinksList"},
        {SlotOf(&D::LoadAndDisplayPolygonsCoord), "LoadAndDisplayPolygonsCoord"},
        {SlotOf(&D::TileAndDisplayPolygon), "TileAndDisplayPolygon"},
        {SlotOf(&D::RemoveDisplayPolygons), "RemoveDisplayPolygons"},
        {SlotOf(&D::GenerateRandomLmkData), "GenerateRandomLmkData"},
        {SlotOf(&D::MeasureDistanceAndAngle), "MeasureDistanceAndAngle"},
        {SlotOf(&D::GetClosestAddress), "GetClosestAddress"},
        {SlotOf(&D::FormatAddress), "FormatAddress"},
        {SlotOf(&D::VisualSplitPathLoops), "VisualSplitPathLoops"},
        {SlotOf(&D::HideSplitPathLoops), "HideSplitPathLoops"},
        {SlotOf(&D::RenderRouteTerrainProfile), "RenderRouteTerrainProfile"},
        {SlotOf(&D::TerrainProfileHitTest), "TerrainProfileHitTest"},
        {SlotOf(&D::MatchOnOppositeMultiplyNavigationLink), "MatchOnOppositeMultiplyNavigationLink"},
        {SlotOf(&D::DisplayCustomMarkers_OverlayItemFOV), "DisplayCustomMarkers_OverlayItemFOV"},
        {SlotOf(&D::DisplayCustomMarkers_Arrow), "DisplayCustomMarkers_Arrow"},
        {SlotOf(&D::DisplayCustomMarkers_Polygon), "DisplayCustomMarkers_Polygon"},
        {SlotOf(&D::HideCustomMarkers), "HideCustomMarkers"},
        {SlotOf(static_cast<D::TGeoJsonCollections (D::*)(const qor::String&, qor::Listener<qor::IProgressListener>)>(
             &D::AddGeoJsonAsMarkerCollection)),
         "AddGeoJsonAsMarkerCollection file"},
        {SlotOf(static_cast<D::TGeoJsonCollections (D::*)(const qor::DataBuffer&, const qor::String&,
                                                         qor::Listener<qor::IProgressListener>)>(
             &D::AddGeoJsonAsMarkerCollection)),
         "AddGeoJsonAsMarkerCollection buffer"},
        {SlotOf(&D::CreateStoreLocator), "CreateStoreLocator"},
        {SlotOf(static_cast<int (D::*)(int, const qor::IList<qor::IRectangleGeographicArea>&, qor::StoreLocationList,
                                       qor::Listener<qor::IProgressListener>, int, const qor::IList<qor::IString>&,
                                       bool)>(&D::QueryStoreLocator)),
         "QueryStoreLocator areas"},
        {SlotOf(static_cast<int (D::*)(int, qor::StoreLocationList, qor::Listener<qor::IProgressListener>)>(
             &D::QueryStoreLocator)),
         "QueryStoreLocator details"},
        {SlotOf(&D::QueryStoreLocatorConfiguration), "QueryStoreLocatorConfiguration"},
        {SlotOf(&D::CancelQueryStoreLocator), "CancelQueryStoreLocator"},
    };
    // Row 0 must be in slot 2, right behind the destructor's two, so SetWireMode in row 3 is
    // expected in slot 5.
    for (size_t i = 0; i < std::size(table); ++i)
        EXPECT_EQ(table[i].first, i + 2) << table[i].second;
}

// Feature 20091216 is the view's own debug details: its members answer through the table.
TEST_F(MapViewDebug, TheFeatureReachesTheViewsMembers)
{
    auto* details = static_cast<qor::IMapDebugDetails*>(m_view->GetMapFeature(qor::kMapViewDebugDetailsFeature));
    // Both sides are compared as pointers to the interface, because converting the view to one of
    // its bases can change the address.
    ASSERT_EQ(details, static_cast<qor::IMapDebugDetails*>(m_view.get()));
    qor::IMapDebugDetails::TLinkDebugInfo link;
    EXPECT_EQ(details->GetLinkInfo(link, 1u, 2u), 0);
    Attach();
    // The scene view starts with wire mode on; switching it off first means that the true read
    // back can only come from the call through the table.
    m_scene->m_wire = false;
    details->SetWireMode(true);
    EXPECT_TRUE(details->IsWireMode());
    details->EnableTrolDisplay(true);
    EXPECT_TRUE(details->IsTrolDisplayEnabled());
    EXPECT_EQ(details->MatchOnOppositeMultiplyNavigationLink(), -11) << "the view's own: no navigation match";
}

} // namespace MapViewDebug_test
} // namespace
