// The highlights of a map view's info tool over a detached view that records its layers: the
// provider's answers to the layer and the data-provider framework, activation and replacement,
// the highlight queries, and contours read from a written map.
#include "support/FakeLandmark.h"
#include "support/FakeLandmarkList.h"
#include "support/FakeSdk.h"
#include "support/FakeSdkServices.h"
#include "support/LandmarkMapSupport.h"
#include "support/LayerRecordingMapView.h"
#include "support/ApiThreadFixture.h"
#include "support/PlatformFixture.h"
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/MapView/HighlightDataProvider.h>
#include <Engine/ApiImpl/MapView/InfoTool.h>
#include <Engine/MapOverlay/OverlayItem.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Icon/IconImpl.h>
#include <Engine/ApiImpl/ScreenImpl.h>
#include <Engine/MapRes/LandmarkContour.h>
#include <Engine/SDK/SDKHttp.h>
#include <MapWriter/NodeWriter.h>
#include <QTreeTools/QTreeDef.h>
#include <Sphere/Labels/LabelRecords.h>

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace HighlightDataProvider_test {

using qorImpl::CHighlightDataProvider;
using qorImpl::CInfoToolHighlights;
using Landmarks = qortest::FakeLandmarkList;
using Settings = qor::RenderSettings<>;

// Reads up to the terminating zero, so the text must have one. Comparing as std::string lets a
// failed expectation print readable text.
std::string Utf8(const char16_t* text) { return QString::fromUtf16(text).toStdString(); }

// A recording view on a screen of 160 DPI.
class DpiView : public qortest::LayerRecordingMapView {
public:
    class Screen : public qorImpl::CScreen {
    public:
        int GetDPI() const override { return 160; }
    };
    // Only the address of m_dpiScreen is stored, so it does not matter that the view sets it up in
    // its own constructor.
    DpiView() { m_screen = &m_dpiScreen; }
    // m_dpiScreen is destroyed before the base class is, so the base pointer is cleared first and
    // does not dangle while the base destructor runs.
    ~DpiView() override { m_screen = nullptr; }

private:
    Screen m_dpiScreen;
};

// An overlay item with a name, coordinates and an icon, each optional.
class OverlayItem : public qor::IOverlayItem {
public:
    // The answers the tests do not need are fixed: an error code of -4, an empty value or null.
    // Only the name, the coordinates and the icon come from the fields below.
    int Assign(const qor::IOverlayItem&) override { return -4; }
    // Equality is identity: two items with the same name and place still count as different.
    bool Equals(const qor::IOverlayItem& other) const override { return &other == this; }
    int GetUid() const override { return 0; }
    const qor::IOverlayInfo* GetOverlayInfo() const override { return nullptr; }
    qor::Coordinates GetCoordinates() const override { return m_coordinates; }
    qor::String GetName() const override { return m_name; }
    // Lends the icon, which stays owned by the item; null when none was set.
    const qor::IIcon* GetIcon() const override { return m_icon.get(); }
    qor::String GetPreviewUrl(const qor::SizeType<int>&) const override { return qor::String(); }
    int GetPreviewData(qor::IString&, qor::EPreviewDataType) const override { return -4; }
    int GetPreviewData(qor::IList<qor::IParameter>&) const override { return -4; }
    bool HasPreviewExtendedData() const override { return false; }
    int GetPreviewExtendedData(qor::IList<qor::IParameter>&, qor::Listener<qor::IProgressListener>) const override
    {
        return -4;
    }
    void CancelGetPreviewExtendedData(qor::Listener<qor::IProgressListener>) const override {}
    int GetCategoryId() const override { return 0; }
    int getPointerManagement() const override { return 1; }

    // Public so that a test can fill them directly before it hands the item over to a list.
    qor::String m_name;
    qor::Coordinates m_coordinates;
    std::unique_ptr<icon::IconImpl> m_icon;
};
using OverlayItems = qorImpl::CObjListImpl<qor::IOverlayItem, qorImpl::COverlayItem, qor::OverlayItem>;

class Highlights : public qortest::ApiThreadTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first and the view last, because the SDK is told of the view as
        // its current one and needs the finished object.
        ApiThreadTest::SetUp();
        m_registry = std::make_unique<qortest::ScopedRegistry>();
        m_sdk = std::make_unique<qortest::ScopedFakeSdk>();
        m_highlights = std::make_unique<CInfoToolHighlights::THighlights>();
        m_view = std::make_unique<DpiView>();
        qorImpl::SDK::SetCurrentMapView(m_view.get(), false);
    }
    void TearDown() override
    {
        // The providers are detached while both the map and the view still exist, since Tool()
        // refers to both. The map goes next, then the SDK forgets the view, and only then is the
        // view destroyed, so that no pointer to it is left in the SDK.
        Tool().DetachAll();
        m_highlights.reset();
        qorImpl::SDK::SetCurrentMapView(nullptr, false);
        m_view.reset();
        m_sdk.reset();
        m_registry.reset();
        ApiThreadTest::TearDown();
    }
    // The providers only keep the tool's address, to tell whether they still belong to one.
    qorImpl::CInfoTool* ToolAddress() { return reinterpret_cast<qorImpl::CInfoTool*>(&m_toolTag); }
    // Makes a new tool object on each call. What lasts between calls is the map of providers in
    // m_highlights, so a test can activate with one temporary and query with the next.
    CInfoToolHighlights Tool() { return CInfoToolHighlights(ToolAddress(), m_view.get(), *m_highlights); }
    // A landmark per name, at (lat 1 + i, lon 2 + i), with the extra info given to all.
    static Landmarks List(const std::vector<std::u16string>& names, const std::vector<std::string>& extras = {})
    {
        Landmarks list;
        for (size_t i = 0; i < names.size(); ++i) {
            qortest::FakeLandmark* landmark = list.Add();
            landmark->SetName(qorImpl::CString(names[i].c_str(), -1));
            landmark->GetCoordinates().Set(1.0 + double(i), 2.0 + double(i), 0.0);
            for (const std::string& e : extras)
                landmark->GetExtraInfo().ToStd().push_back(qor::String(e.c_str()));
        }
        return list;
    }
    // Leaves the other settings at their defaults, so a test that changes one field knows it is
    // the only difference.
    static Settings WithOptions(int options)
    {
        Settings s;
        s.options = options;
        return s;
    }
    // Looks up with find, so asking for an unknown id gives null and does not add an entry. The
    // pointer is borrowed: it is good only until the highlight is replaced or deactivated, unless
    // the test holds a shared pointer.
    CHighlightDataProvider* Provider(unsigned id)
    {
        auto found = m_highlights->find(id);
        return found == m_highlights->end() ? nullptr : found->second.get();
    }

    std::unique_ptr<qortest::ScopedRegistry> m_registry;
    std::unique_ptr<qortest::ScopedFakeSdk> m_sdk;
    std::unique_ptr<DpiView> m_view;
    std::unique_ptr<CInfoToolHighlights::THighlights> m_highlights;
    int m_toolTag = 0;
};

// What the layer and the labeller are told, by option set.
TEST_F(Highlights, OptionsDecideLayerDataTypeOverlapFadingAndText)
{
    struct Case {
        int options;
        int dataType;
        int overlap;
        bool fading;
        std::string text;
        bool layer;
    };
    // The rows show what each option bit changes. Adding 8 blanks the text and sets the overlap
    // policy to 3 with 1 or to 2 with 4. Adding 16 turns fading off. Adding 32 makes the data type
    // 6 and puts the icon placeholder before the name, even where 8 alone would blank the text.
    // With 2 alone there is no layer.
    const Case cases[] = {
        {1, 4, 0, true, "Inn", true},           {4, 8, 0, true, "Inn", true},
        {1 | 8, 4, 3, true, "", true},          {4 | 8, 8, 2, true, "", true},
        {1 | 16, 4, 0, false, "Inn", true},     {1 | 32, 6, 0, true, "%%0%% Inn", true},
        {4 | 8 | 32, 6, 2, true, "%%0%% Inn", true}, {2, 4, 0, true, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        // The view is shared by all rows, so its record is emptied first; otherwise entry 0 would
        // still be the layer of the first row.
        m_view->m_created.clear();
        ASSERT_TRUE(Tool().ActivateHighlight(List({u"Inn"}), WithOptions(c.options), 7));
        CHighlightDataProvider* p = Provider(7);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetDataType(), c.dataType);
        EXPECT_EQ(p->GetType().GetPtr(), std::string("highlighted_lmks"));
        EXPECT_EQ(p->GetReduceLevel(), 12u);
        EXPECT_EQ(p->GetSourceId(), 8u);
        EXPECT_EQ(p->GetParamId(), 9u);
        ASSERT_EQ(m_view->m_created.size(), c.layer ? 1u : 0u);
        // Without a layer the provider holds no items although a landmark was given, so the item
        // checks below have nothing to look at.
        if (!c.layer) {
            EXPECT_TRUE(p->GetItems().empty());
            continue;
        }
        EXPECT_EQ(m_view->m_created[0].anchor, -1);
        EXPECT_EQ(p->GetLayerId(), m_view->m_created[0].id);
        ASSERT_EQ(p->GetItems().size(), 1u);
        const CHighlightDataProvider::CItem& item = *p->GetItems()[0];
        EXPECT_EQ(item.GetOverlapPolicy(), c.overlap);
        EXPECT_EQ(item.IsFading(), c.fading);
        EXPECT_EQ(Utf8(item.GetText()), c.text);
        EXPECT_TRUE(item.IsSelectable());
        EXPECT_FALSE(item.AllowTSOLFilter());
        // The priority drops by the highlight's id: id 7 gives 65783, and id 100 in the next test
        // gives 65690.
        EXPECT_EQ(item.GetLabelPriority(), 65790 - 7);
    }
}

TEST_F(Highlights, IconPlaceholderOnlyWhereTheNameHasNone)
{
    // The first name already holds the placeholder, in the middle, and stays as it is. The other
    // two get it in front with a space, even the empty name, which becomes the placeholder and the
    // space alone.
    ASSERT_TRUE(Tool().ActivateHighlight(List({u"A%%0%%B", u"", u"Cafe"}), WithOptions(1 | 32), 100));
    const auto& items = Provider(100)->GetItems();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(Utf8(items[0]->GetText()), "A%%0%%B");
    EXPECT_EQ(Utf8(items[1]->GetText()), "%%0%% ");
    EXPECT_EQ(Utf8(items[2]->GetText()), "%%0%% Cafe");
    EXPECT_EQ(items[0]->GetLabelPriority(), 65690);
}

// Selecting or hovering a highlight's label hands on the item's own landmark.
TEST_F(Highlights, AnItemsLabelCarriesItsLandmark)
{
    ASSERT_TRUE(Tool().ActivateHighlight(List({u"Inn"}), WithOptions(1), 5));
    const auto& items = Provider(5)->GetItems();
    ASSERT_EQ(items.size(), 1u);
    const dp::ITileObject* object = items[0].get();
    // This is a cast across from one interface to another, so it has to be dynamic. It gives null
    // unless the item's actual class implements both.
    const auto* carried = dynamic_cast<const qorImpl::IHighlightedLandmark*>(object);
    ASSERT_NE(carried, nullptr);
    // Compares addresses: the label must hand on the landmark of the item itself, not an equal
    // copy.
    EXPECT_EQ(&carried->GetLandmark(), &items[0]->GetLandmark());
    EXPECT_EQ(Utf8(carried->GetLandmark().GetName().GetPtr()), "Inn");
}

// The same list and settings keep the provider; any settings field, or a landmark, replaces it
// and takes the old one's layer off the view.
TEST_F(Highlights, SameHighlightKeptChangedOneReplaced)
{
    Settings s = WithOptions(4);
    ASSERT_TRUE(Tool().ActivateHighlight(List({u"A", u"B"}), s, 3));
    CHighlightDataProvider* first = Provider(3);
    // List makes new landmarks on each call, so the provider can only be kept if the lists are
    // compared by content and not by address.
    ASSERT_TRUE(Tool().ActivateHighlight(List({u"A", u"B"}), s, 3));
    EXPECT_EQ(Provider(3), first) << "Group alone compares as the options it shows with";
    EXPECT_EQ(m_view->m_created.size(), 1u);
    EXPECT_TRUE(m_view->m_removed.empty());

    s.textColor = qor::Rgba(1, 2, 3, 255);
    ASSERT_TRUE(Tool().ActivateHighlight(List({u"A", u"B"}), s, 3));
    EXPECT_NE(Provider(3), first);
    // The recording view numbers its layers from 100 in the order they are made. The first
    // provider had 100, so that is the one taken off when the text colour changes.
    EXPECT_EQ(m_view->m_removed, std::vector<long>{100});
    CHighlightDataProvider* second = Provider(3);
    ASSERT_TRUE(Tool().ActivateHighlight(List({u"A", u"b"}), s, 3));
    EXPECT_NE(Provider(3), second) << "names compare case-sensitively";
    ASSERT_TRUE(Tool().ActivateHighlight(List({u"A"}), s, 3));
    // Three replacements, by a colour, by the case of a name and by a shorter list, took off three
    // layers in order. The layer of the last highlight is still shown.
    EXPECT_EQ(m_view->m_removed, (std::vector<long>{100, 101, 102}));
}

TEST_F(Highlights, LayerRefusedFailsAndEmptyListStillMakesTheLayer)
{
    // m_failing holds the positions, counted from 0, of the layer creations the view refuses. Here
    // it is the very first.
    m_view->m_failing = {0};
    EXPECT_FALSE(Tool().ActivateHighlight(List({u"A"}), WithOptions(1), 1));
    Landmarks out;
    // The failed highlight stays registered under its id: the query succeeds with an empty list,
    // where an unknown id would give -11.
    EXPECT_EQ(Tool().GetHighlight(out, 1), 0);
    EXPECT_EQ(out.GetCount(), 0) << "a failed highlight holds no items";

    EXPECT_TRUE(Tool().ActivateHighlight(List({}), WithOptions(1), 2));
    // Refused creations are recorded too, so the count is 2: the failed one of id 1 and the good
    // one of id 2. The next creation therefore has position 2.
    EXPECT_EQ(m_view->m_created.size(), 2u);
    EXPECT_TRUE(Provider(2)->GetItems().empty());

    // A highlight that failed is not the same as one shown: asked again, it is built anew.
    m_view->m_failing = {2};
    EXPECT_FALSE(Tool().ActivateHighlight(List({}), WithOptions(1), 3));
    EXPECT_TRUE(Tool().ActivateHighlight(List({}), WithOptions(1), 3));
    // Id 3 adds two more, the refused one at position 2 and the accepted one at position 3. A
    // count of 3 would mean that the second call had taken the failed highlight for a shown one.
    EXPECT_EQ(m_view->m_created.size(), 4u);
    EXPECT_EQ(Provider(3)->GetLayerId(), m_view->m_created.back().id);
}

TEST_F(Highlights, QueriesAndDeactivation)
{
    ASSERT_TRUE(Tool().ActivateHighlight(List({u"A", u"B"}), WithOptions(1), 5));
    ASSERT_TRUE(Tool().ActivateHighlight(List({u"C"}), WithOptions(1), 9));

    Landmarks out;
    // An id without a highlight gives -11, the same code DeactivateHighlight uses below.
    EXPECT_EQ(Tool().GetHighlight(out, 4), -11);
    ASSERT_EQ(Tool().GetHighlight(out, 5), 0);
    ASSERT_EQ(out.GetCount(), 2);
    EXPECT_EQ(Utf8(out.GetItem(1)->GetName().GetData()), "B");
    const qorImpl::CCoordinates at(out.GetItem(1)->GetCoordinates());
    EXPECT_DOUBLE_EQ(at.GetLatitude(), 2.0);

    // Longitude runs from left to right and latitude from top to bottom, with the smaller value at
    // the top. A lies at latitude 1, longitude 2 and B at latitude 2, longitude 3, so the box
    // spans longitudes 2 to 3 and latitudes 1 to 2.
    const pz::Envelope<int> rect = Tool().GetHighlightRect(5);
    EXPECT_EQ(rect.left, qorImpl::DegreesToUnits(2.0));
    EXPECT_EQ(rect.right, qorImpl::DegreesToUnits(3.0));
    EXPECT_EQ(rect.top, qorImpl::DegreesToUnits(1.0));
    EXPECT_EQ(rect.bottom, qorImpl::DegreesToUnits(2.0));
    EXPECT_EQ(Tool().GetHighlightRect(6), pz::Envelope<int>());

    // Without an id the tool answers with the provider of the lowest one: 5 here, and 9 once 5 has
    // been deactivated.
    EXPECT_EQ(Tool().GetHighlightDataProvider(), Provider(5));
    // The item index comes first, then the highlight id. An unknown highlight gives -15, and an
    // index past the end gives -12: highlight 5 has two items, so 2 is the first bad index.
    EXPECT_EQ(Tool().GetHighlightGroupItemIndex(0, 6), -15);
    EXPECT_EQ(Tool().GetHighlightGroupItemIndex(2, 5), -12);
    EXPECT_EQ(Tool().GetHighlightGroupItemIndex(1, 5), 1) << "no group holds it: the item itself";

    EXPECT_EQ(Tool().DeactivateHighlight(6), -11);
    EXPECT_EQ(Tool().DeactivateHighlight(5), 0);
    EXPECT_EQ(m_view->m_removed, std::vector<long>{100});
    EXPECT_EQ(Tool().GetHighlightDataProvider(), Provider(9));
    Tool().DeactivateHighlights();
    EXPECT_EQ(m_view->m_removed, (std::vector<long>{100, 101}));
    EXPECT_EQ(Tool().GetHighlightDataProvider(), nullptr);
    EXPECT_EQ(Tool().GetHighlightGroupItemIndex(0, 9), -15);
}

// The display boxes join the positions with ShowContour only; the relevant box wins.
TEST_F(Highlights, RectJoinsTheDisplayBoxesWithContours)
{
    // The box text is in the order left, top, right, bottom, so the relevant box spans 10 to 12
    // across and -1 to 0.5 down.
    const std::vector<std::string> extras = {"xq_display_box = 0 0 1 1", "xq_display_box_relevant = 10,-1 12 0.5"};
    ASSERT_TRUE(Tool().ActivateHighlight(List({u"A"}, extras), WithOptions(1), 1));
    ASSERT_TRUE(Tool().ActivateHighlight(List({u"A"}, extras), WithOptions(1 | 2), 2));
    EXPECT_EQ(Tool().GetHighlightRect(1).right, qorImpl::DegreesToUnits(2.0));
    const pz::Envelope<int> rect = Tool().GetHighlightRect(2);
    // The landmark at longitude 2, latitude 1 gives the left and bottom edges, the relevant box
    // the right edge at 12 and the top edge at -1. Had the plain box been joined as well, the left
    // edge would be 0.
    EXPECT_EQ(rect.left, qorImpl::DegreesToUnits(2.0));
    EXPECT_EQ(rect.right, 12 * 3200000);
    EXPECT_EQ(rect.top, -3200000);
    EXPECT_EQ(rect.bottom, qorImpl::DegreesToUnits(1.0));
}

TEST_F(Highlights, TilesReduceToLevelTwelveAndTakeTheItemsInside)
{
    ASSERT_TRUE(Tool().ActivateHighlight(List({u"A", u"B"}), WithOptions(1), 1));
    CHighlightDataProvider* p = Provider(1);
    const pz::Vec2<int> a = p->GetItems()[0]->GetPos();
    const dp::TTileId deep = qttools::CQTOps::m_QTDefs.GetTileId64_Shifted(a, 14);
    const dp::TTileId level12 = qttools::CQTOps::m_QTDefs.GetTileId64_Shifted(a, 12);
    dp::TTileId best = 0;
    // A tile of level 14 cannot be served directly. The call says no but names the level 12 tile
    // above it in best, which is the one to ask for instead.
    EXPECT_FALSE(p->IsTileCached(deep, best));
    EXPECT_EQ(best, level12);
    EXPECT_TRUE(p->IsTileCached(level12, best));
    EXPECT_EQ(best, level12);

    const dp::TTilePtr tile = p->CreateTile(level12);
    p->Process(tile, pz::BinMem(-1));
    auto* items = static_cast<CHighlightDataProvider::TTile*>(tile.get());
    // The provider has two items, but B lies a degree further on in both directions and falls
    // outside this tile.
    ASSERT_EQ(items->GetItemsCount(0), 1u);
    // The tile shares the provider's item and does not copy it.
    EXPECT_EQ(items->GetItemAt(0, 0).get(), p->GetItems()[0].get());
    // Asked for an entry the tile does not hold, GetItemAt gives an empty pointer rather than
    // failing.
    EXPECT_FALSE(items->GetItemAt(1, 0));
    EXPECT_EQ(p->GetDataProvider().get(), p);
}

TEST_F(Highlights, PropertiesInPixelsOfTheViewDpi)
{
    Settings s = WithOptions(1);
    s.imageSizeMM = 250;
    s.textSizeMM = 5;
    s.textColor = qor::Rgba(1, 2, 3, 4);
    ASSERT_TRUE(Tool().ActivateHighlight(List({u"A"}), s, 1));
    TSymbolProperties out;
    Provider(1)->UpdateProperties(*Provider(1)->GetItems()[0], 0, out);
    // The icon size is capped at 200 mm, so 250 is computed as 200: 160 * 200 / 25.4 is about 1260
    // pixels. The divisor is 25.4 in single precision widened to double; a plain 25.4 would differ
    // by more than EXPECT_DOUBLE_EQ allows.
    EXPECT_DOUBLE_EQ(out.m_iconSize, 160 * 200 / 25.399999618530273);
    EXPECT_DOUBLE_EQ(out.m_textSize, 160 * 5 / 25.399999618530273);
    // Alpha sits in the highest byte and red in the lowest, so the colour 1, 2, 3, 4 reads
    // backwards in hexadecimal.
    EXPECT_EQ(out.m_textColor, 0x04030201u);
    EXPECT_EQ(out.m_iconColor, 0xFF0062FFu);

    TSymbolProperties untouched;
    const TSymbolProperties before;
    ASSERT_TRUE(Tool().ActivateHighlight(List({u"A"}), Settings(), 2));
    // Default settings must leave the caller's icon size and text colour alone. Both objects are
    // built the same way and only one is passed in, so any difference comes from the call.
    Provider(2)->UpdateProperties(*Provider(2)->GetItems()[0], 0, untouched);
    EXPECT_EQ(untouched.m_iconSize, before.m_iconSize);
    EXPECT_EQ(untouched.m_textColor, before.m_textColor);
}

// Each item is a landmark of the point-of-interest store named by its icon; an item without
// icon or coordinates stays an empty landmark in its place.
TEST_F(Highlights, OverlayItemsBecomeLandmarks)
{
    OverlayItems items;
    // The raw pointers are kept to fill in the fields. Once AdoptTag hands an item to its
    // qor::OverlayItem, the test no longer deletes it.
    auto* cafe = new OverlayItem();
    cafe->m_name = qor::String("Cafe");
    cafe->m_coordinates = qor::Coordinates(1.0, 2.0);
    cafe->m_icon = std::make_unique<icon::IconImpl>(77);
    auto* bare = new OverlayItem();
    bare->m_name = qor::String("Bare");
    bare->m_coordinates = qor::Coordinates(3.0, 4.0);
    items.ToStd().push_back(qor::OverlayItem(cafe, qor::AdoptTag{}));
    items.ToStd().push_back(qor::OverlayItem(bare, qor::AdoptTag{}));
    ASSERT_TRUE(Tool().ActivateHighlight(items, WithOptions(1), 2));
    const auto& got = Provider(2)->GetItems();
    // The bare item has coordinates but no icon and still takes its place, so an item index means
    // the same in the overlay list and in the highlight.
    ASSERT_EQ(got.size(), 2u);
    const qorImpl::CLandmark& first = got[0]->GetLandmark();
    EXPECT_EQ(Utf8(first.GetName().GetPtr()), "Cafe");
    EXPECT_EQ(first.GetLandmarkStoreId(), 0x18000000);
    // The landmark's id within the store is the uid of the icon, 77.
    EXPECT_EQ(first.GetLandmarkId(), 77);
    EXPECT_EQ(first.GetIcon().GetUid(), 77);
    // The position has longitude as x and latitude as y, the reverse of the order in which the
    // coordinates are given.
    EXPECT_EQ(first.GetPosition(), pz::Vec2<int>(qorImpl::DegreesToUnits(2.0), qorImpl::DegreesToUnits(1.0)));
    const qorImpl::CLandmark& second = got[1]->GetLandmark();
    EXPECT_TRUE(second.GetName().IsEmpty());
    EXPECT_EQ(second.GetLandmarkStoreId(), -1);
}

// The view's own tool: its providers outlive it without reaching back into it or its view.
TEST_F(Highlights, ProvidersOfAGoneToolLeaveTheViewAlone)
{
    auto tool = pz::make_shared<qorImpl::CInfoTool>(m_view.get());
    ASSERT_TRUE(tool->ActivateHighlight(List({u"A"}), WithOptions(1), 6));
    // The lower id is activated second, so the check below tells the lowest id apart from the
    // first one activated.
    ASSERT_TRUE(tool->ActivateHighlight(List({u"B"}), WithOptions(1), 3));
    const auto* lowest = static_cast<const CHighlightDataProvider*>(tool->GetHighlightDataProvider());
    ASSERT_NE(lowest, nullptr);
    EXPECT_EQ(lowest->GetId(), 3u);
    // This shared pointer is what keeps the provider alive after the tool. It must be taken before
    // the reset, because lowest is a plain pointer and is still used afterwards.
    const pz::shared_ptr<dp::CDataProvider> held = lowest->GetDataProvider();
    EXPECT_EQ(lowest->GetInfoTool(), tool.get());
    tool.reset();
    // The tool clears the back pointer when it goes, which is how a provider that outlives it
    // learns that it belongs to none.
    EXPECT_EQ(lowest->GetInfoTool(), nullptr);
    EXPECT_TRUE(m_view->m_removed.empty()) << "the other provider went with the tool";
    const size_t layers = m_view->m_created.size();
    // Destroying the orphan must neither take its layer off the view nor make a new one, so both
    // records are compared with their state before the call.
    static_cast<CHighlightDataProvider*>(held.get())->Destroy();
    EXPECT_TRUE(m_view->m_removed.empty());
    EXPECT_EQ(m_view->m_created.size(), layers);
}

// ---- Contours -------------------------------------------------------------------------------

// A written map registered as the open one, with one node whose contour has three parts (the
// stored boundaries start with 0), and the contour requests the HTTP engine is asked to send.
class HighlightContours : public Highlights {
protected:
    // One recorded request. The lists are copied, because the sender only gets references that
    // need not last beyond the call.
    struct Sent {
        uint32 version;
        std::vector<uint32> tiles, offsets;
        std::vector<uint8> kinds;
        unsigned long tag;
    };
    void SetUp() override
    {
        Highlights::SetUp();
        m_map = std::make_unique<qortest::LandmarkTileReader>();
        ASSERT_TRUE(m_map->IsValid());
        const mapwriter::TNodesSectionDesc section = qortest::ThreePartContourSection();
        m_map->SetNodes(mapwriter::EncodeNodesSection(section));
        // The section has a single node, and its record offset together with the tile forms the
        // contour id the tests ask for.
        m_offset = mapwriter::NodeRecordOffsets(section)[0];
        // The map has to be registered before any highlight is activated, as the providers look
        // for the open map there.
        DBReader::RegisterDBReaderSingleton(m_map->Shared());
        const DBReader::TReaderCustomization custom = {DBReader::eDBAccessShared, nullptr, nullptr};
        // Writes the contour entries of this node into m_extras, so the tests start from entries
        // that agree with the map and then change one at a time.
        ASSERT_TRUE(mapres::AppendContourExtras(m_map->Reader(), qortest::LandmarkTileReader::Tile(), m_offset, custom,
                                                m_extras));
        // Stands in for the network: it records the request and returns true to accept it. The
        // references to the output lists are kept as addresses, so Answer can fill them later, but
        // only while the provider that asked still exists.
        CSDKHttpEngine::SetContourSender([this](const uint32& version, const pz::vector<uint32>& tiles,
                                                const pz::vector<uint32>& offsets, const pz::vector<uint8>& kinds,
                                                pz::vector<uint32>& parts, pz::vector<pz::Vec2<int>>& points,
                                                uint64 tag, qorImpl::TOffboardDataTransferStatistics*,
                                                CSDKHttpEngine::TOperationObserver observer) {
            m_sent.push_back({version, {tiles.begin(), tiles.end()}, {offsets.begin(), offsets.end()},
                              {kinds.begin(), kinds.end()}, static_cast<unsigned long>(tag)});
            m_parts = &parts;
            m_points = &points;
            m_observer = observer;
            return true;
        });
    }
    void TearDown() override
    {
        // The sender captures this fixture, so it is removed before anything it writes to goes
        // away. The reader is unregistered before the map is destroyed, and the base fixture comes
        // last because the view and the providers belong to it.
        CSDKHttpEngine::RemoveSenders();
        m_observer = CSDKHttpEngine::TOperationObserver();
        // Swapping with an empty list releases the memory as well, which clear need not do.
        pz::vector<pz::StringW>().swap(m_extras);
        DBReader::RegisterDBReaderSingleton(pz::shared_ptr<DBReader::CDBReader>());
        m_map.reset();
        Highlights::TearDown();
    }
    std::vector<std::string> Extras() const
    {
        std::vector<std::string> out;
        for (const pz::StringW& e : m_extras)
            out.push_back(Utf8(e.GetPtr()));
        return out;
    }
    // The key has to include the " = " so that the new entry keeps its form. The list is taken by
    // value, so calls can be nested and the caller's list stays unchanged. A key that is not found
    // changes nothing, and an empty value leaves an entry that counts as missing.
    static std::vector<std::string> Replace(std::vector<std::string> extras, const std::string& key,
                                            const std::string& value)
    {
        for (std::string& e : extras)
            if (e.compare(0, key.size(), key) == 0)
                e = key + value;
        return extras;
    }
    // The download answers: each piece's points, as the engine appends them.
    void Answer(const std::vector<std::vector<pz::Vec2<int>>>& pieces)
    {
        for (const auto& piece : pieces) {
            m_points->insert(m_points->end(), piece.begin(), piece.end());
            // Stores the running total of points, which is the end of each piece: pieces of 2 and
            // 3 points give 2 and 5.
            m_parts->push_back(uint32(m_points->size()));
        }
        // The lists must be complete before the observer is told of success with 0. The Tick then
        // lets the API thread handle the result, so a test can look at the paths right after
        // Answer.
        m_observer.Complete(0);
        Tick();
    }

    std::unique_ptr<qortest::LandmarkTileReader> m_map;
    uint32 m_offset = 0;
    pz::vector<pz::StringW> m_extras;
    std::vector<Sent> m_sent;
    // These two are null until a request has been sent, so Answer may only follow an activation
    // that caused a download.
    pz::vector<uint32>* m_parts = nullptr;
    pz::vector<pz::Vec2<int>>* m_points = nullptr;
    CSDKHttpEngine::TOperationObserver m_observer;
};

// The open map's version: read locally, one path a part, in the view's path collection with the
// settings' colours and widths; gone with the highlight.
TEST_F(HighlightContours, NodeOfThreePartsGivesThreePathsFromTheMap)
{
    Settings s = WithOptions(2);
    s.outerColor = qor::Rgba(9, 8, 7, 255);
    s.outerSizeMM = 0.5;
    ASSERT_TRUE(Tool().ActivateHighlight(List({u"Park"}, Extras()), s, 4));
    // The entries carry the version of the open map, so the contour is read from it and no request
    // goes out.
    EXPECT_TRUE(m_sent.empty());
    const qorImpl::CPathCollection::TPaths paths = Provider(4)->GetContourPaths();
    ASSERT_EQ(paths.size(), 3u);
    // The number of points in each of the three parts, in the order they are stored.
    const int counts[] = {2, 3, 2};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(paths[i]->GetCoordinates()->GetCount(), counts[i]);
    qorImpl::CPathCollection& shown = *m_view->PathCollection();
    ASSERT_EQ(shown.GetCount(), 3);
    EXPECT_EQ(shown.GetBorderColor(0), s.outerColor);
    EXPECT_EQ(shown.GetFillColor(0), s.innerColor);
    EXPECT_DOUBLE_EQ(shown.GetBorderSize(0), 0.5);
    // The test does not set the inner width; 1.5 is the default of the settings.
    EXPECT_DOUBLE_EQ(shown.GetInnerSize(0), 1.5);
    EXPECT_EQ(Tool().DeactivateHighlight(4), 0);
    EXPECT_EQ(shown.GetCount(), 0);
}

// Another version downloads every id, also those the map holds; the answer is drawn once it came.
TEST_F(HighlightContours, OtherMapVersionDownloadsAllAndDrawsTheAnswer)
{
    // Two ids of 8 bytes, each with the tile in the first four and the offset in the next four,
    // lowest byte first. Only one byte of m_offset is written, so the node's offset must be below
    // 256. The second id is tile 5, offset 7.
    const uint8_t ids[16] = {uint8_t(qortest::LandmarkTileReader::Tile()), uint8_t(qortest::LandmarkTileReader::Tile() >> 8),
                             uint8_t(qortest::LandmarkTileReader::Tile() >> 16), uint8_t(qortest::LandmarkTileReader::Tile() >> 24),
                             uint8_t(m_offset), 0, 0, 0, 5, 0, 0, 0, 7, 0, 0, 0};
    // Any version other than that of the written map forces the download. The count must be raised
    // to 2 along with the ids, or only the first would be used.
    std::vector<std::string> extras = Replace(Extras(), "xq_map_version = ", "999");
    extras = Replace(extras, "xq_obj_type = ", "255");
    extras = Replace(extras, "xq_n_contours = ", "2");
    extras = Replace(extras, "xq_contour_IDs = ",
                     QByteArray(reinterpret_cast<const char*>(ids), 16).toBase64().toStdString());
    ASSERT_TRUE(Tool().ActivateHighlight(List({u"Road"}, extras), WithOptions(2), 4));
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent[0].version, 999u);
    EXPECT_EQ(m_sent[0].tiles, (std::vector<uint32>{qortest::LandmarkTileReader::Tile(), 5}));
    EXPECT_EQ(m_sent[0].offsets, (std::vector<uint32>{m_offset, 7}));
    EXPECT_EQ(m_sent[0].kinds, (std::vector<uint8>{0, 0})) << "road links";
    // The tag ties the request to the provider that made it.
    EXPECT_EQ(m_sent[0].tag, Provider(4)->GetContourRequestId());
    // Nothing is drawn while the answer is outstanding, not even the part the open map could have
    // given.
    EXPECT_TRUE(Provider(4)->GetContourPaths().empty());

    Answer({{{1, 1}, {2, 2}}, {{3, 3}, {4, 4}, {5, 5}}});
    ASSERT_EQ(Provider(4)->GetContourPaths().size(), 2u) << "two road links, two paths";
    EXPECT_EQ(m_view->PathCollection()->GetCount(), 2);
}

// No contour and no request: a count of 0, fewer ids than counted, a key missing; the labels
// are not affected.
TEST_F(HighlightContours, NothingDrawnNorAskedForIncompleteEntries)
{
    // The second row also changes the version, so it shows that a count higher than the ids
    // present stops the download as well as the local reading.
    const std::vector<std::vector<std::string>> cases = {
        Replace(Extras(), "xq_n_contours = ", "0"),
        Replace(Replace(Extras(), "xq_n_contours = ", "2"), "xq_map_version = ", "999"),
        Replace(Extras(), "xq_display_box = ", ""),
        Replace(Extras(), "xq_contour_IDs = ", "!!"),
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(Tool().ActivateHighlight(List({u"Park"}, cases[i]), WithOptions(1 | 2), 4));
        EXPECT_TRUE(Provider(4)->GetContourPaths().empty());
        // Option 1 is set along with 2, so the label must still be there when the contour is
        // dropped.
        EXPECT_EQ(Provider(4)->GetItems().size(), 1u);
    }
    // Checked after the loop, so that a request from any of the rows would show.
    EXPECT_TRUE(m_sent.empty());
    EXPECT_EQ(m_view->PathCollection()->GetCount(), 0);
}

} // namespace HighlightDataProvider_test
} // namespace
