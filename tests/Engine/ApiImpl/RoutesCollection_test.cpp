// The map view's route collection: where AddRoute puts paths and ranges, how the main route (the
// last one) moves, what each change asks of the routes' data providers, and what the readers by
// route system answer.
#include "support/AssertionLines.h"
#include "support/RoutesViewFixture.h"
#include <Engine/ApiImpl/RoutesCollection.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/Navigation/IRouteDataProvider.h>
#include <Icon/IconImpl.h>

#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>

namespace {
namespace RoutesCollection_test {

using qor::RouteRenderSettings;
using qortest::FakeRouteSys;
using Journal = std::vector<std::string>;

// A route with a name whose data provider writes what it is asked into the journal, noting when
// the view asked about is not the SDK's current one, or when the route has already left it.
class ShownRoute : public FakeRouteSys {
public:
    // Writes down the two calls by which a route joins and leaves a map view; the other methods do
    // nothing or answer null or false. An entry reads "a 0" for route a with flags 0 and "a off"
    // for its removal. A suffix appears only when the view was not current or the route had
    // already left, so the plain entries expected below also prove both conditions.
    class Presentation : public IRouteDataProvider {
    public:
        explicit Presentation(ShownRoute& route) : m_route(route) {}
        void ShowTurnArrow(unsigned, qorImpl::CMapView*, pz::Vec2<int>&, double&) override {}
        void HideTurnArrow(unsigned, qorImpl::CMapView*) override {}
        const dp::CDataProvider* GetWaypointsDataProvider() const override { return nullptr; }
        bool IsTrafficRouteLink(unsigned, unsigned) const override { return false; }
        bool IsTrafficRouteTile(unsigned) const override { return false; }
        void AddToMapView(qorImpl::CMapView* view, unsigned flags) override
        {
            m_route.Note(std::to_string(flags) + (qorImpl::SDK::GetCurrentMapView() == view ? "" : " not current"));
        }
        void RemoveFromMapView(qorImpl::CMapView* view) override
        {
            // The collection is looked up during the call itself, so the entry shows whether the
            // route is still listed while its provider is being told.
            m_route.Note(std::string("off") + (view->RoutesCollection()->ExistRoute(m_route) ? "" : " after leaving"));
        }

    private:
        ShownRoute& m_route;
    };

    ShownRoute(std::string name, Journal& journal) : m_name(std::move(name)), m_journal(journal) {}
    IRouteDataProvider* GetDataProvider() const override { return &m_presentation; }
    // A negative m_resultType means no override, and the base class answers.
    int GetResultType() const override { return m_resultType >= 0 ? m_resultType : FakeRouteSys::GetResultType(); }
    void Note(const std::string& what) { m_journal.push_back(m_name + " " + what); }

    std::string m_name;
    int m_resultType = -1;

private:
    Journal& m_journal;
    // Mutable because the const GetDataProvider hands out a non-const pointer. The constructor
    // merely binds a reference to the route, which is allowed while the route is still being
    // built.
    mutable Presentation m_presentation{*this};
};

class RoutesCollection : public qortest::RoutesViewTest {
protected:
    // A view that writes the list's notices into the journal.
    class ListeningView : public View {
    public:
        ListeningView(qorImpl::CScreen* screen, Journal& journal) : View(screen), m_journal(journal) {}
        void ItemAdded(const pz::shared_ptr<qorImpl::CRoutesCollection::TRoute>* route) override
        {
            // A null pointer stands for the whole list at once; RemoveAll sends such a notice
            // instead of one for each route.
            m_journal.push_back(route ? "view added" : "view added all");
            View::ItemAdded(route);
        }
        void ItemRemoved(const pz::shared_ptr<qorImpl::CRoutesCollection::TRoute>* route) override
        {
            m_journal.push_back(route ? "view removed" : "view removed all");
            View::ItemRemoved(route);
        }

    private:
        Journal& m_journal;
    };

    void SetUp() override
    {
        RoutesViewTest::SetUp();
        // The listening view takes its place in m_view and is then made the SDK's current one,
        // which is what the providers compare their view with.
        m_view.reset(new ListeningView(&m_screen, m_journal));
        qorImpl::SDK::SetCurrentMapView(m_view.get(), false);
    }
    void TearDown() override
    {
        // The view goes first, while m_routes still keeps alive the routes its collection may
        // refer to. The journal is a fixture member and outlasts both.
        m_view.reset();
        m_routes.clear();
        RoutesViewTest::TearDown();
    }

    // A path of the given length (shortest routes compare by distance).
    pz::shared_ptr<ShownRoute> Path(const char* name, uint32 metres = 100)
    {
        pz::shared_ptr<ShownRoute> route(new ShownRoute(name, m_journal), [](ShownRoute* r) { delete r; });
        // A single straight link gives the route its whole length. The extra reference in m_routes
        // keeps the route alive after the collection has dropped it, so tests can go on using it.
        route->m_links.emplace_back(1, metres, pz::Vec2<int>(0, 0), pz::Vec2<int>(int(metres), 0));
        route->GetPreferences().SetRouteType(qor::ERouteType_Shortest);
        m_routes.push_back(route);
        return route;
    }
    pz::shared_ptr<ShownRoute> Range(const char* name, uint32 metres)
    {
        // A range starts as a path and then gets a range list. That list is the same for all
        // ranges here, so their order in the tests follows from the metres alone.
        pz::shared_ptr<ShownRoute> route = Path(name, metres);
        qorImpl::CListImpl<int, int> ranges;
        ranges.AppendItem(600);
        route->GetPreferences().SetRouteRanges(ranges, 100);
        return route;
    }
    int Add(const pz::shared_ptr<ShownRoute>& route, bool main = false, const char16_t* label = nullptr,
            const qor::IList<qor::IIcon>* icons = nullptr, RouteRenderSettings settings = RouteRenderSettings())
    {
        return qortest::ShowRoute(Routes(), route, label, icons, settings, main);
    }
    // The names in list order.
    std::string Order()
    {
        std::string order;
        for (int i = 0; i < Routes().GetCount(); ++i) {
            const auto* route = dynamic_cast<const qorImpl::CRoute*>(Routes().GetRoute(i));
            // The static_cast holds because the tests put nothing but ShownRoute objects into this
            // view's collection.
            order += (order.empty() ? "" : " ") + static_cast<const ShownRoute&>(*route->GetRoutePtr()).m_name;
        }
        return order;
    }
    // The lookup goes by the wrapped route, not by the wrapper, so a temporary CRoute around the
    // same pointer finds the entry.
    int IndexOf(const pz::shared_ptr<ShownRoute>& route) { return Routes().GetIndex(qorImpl::CRoute(route)); }

    Journal m_journal;
    std::vector<pz::shared_ptr<ShownRoute>> m_routes;
};

// Null becomes the text "(null)", so an absent label cannot pass for an empty one.
std::u16string Text(const qor::IString* text) { return text ? std::u16string(text->GetData(), size_t(text->GetLength())) : u"(null)"; }

// ---------------------------------------------------------------------------------------------
// Render settings

TEST_F(RoutesCollection, DefaultSettingsAndEveryFieldCompared)
{
    const RouteRenderSettings defaults;
    // 30 is binary 11110. Main is not among these bits, so tests that need it have to add it.
    EXPECT_EQ(defaults.options, 30u);
    EXPECT_EQ(defaults.innerSizeMM, -1.0);
    EXPECT_EQ(defaults.turnArrowInnerSizeMM, -1.0);
    for (const qor::Rgba& colour : {defaults.innerColor, defaults.outerColor, defaults.textColor, defaults.traveledInnerColor,
                                    defaults.turnArrowInnerColor, defaults.turnArrowOuterColor, defaults.fillColor,
                                    defaults.waypointTextInnerColor, defaults.waypointTextOuterColor})
        EXPECT_EQ(colour.Value(), 0u);
    for (double size : {defaults.outerSizeMM, defaults.imageSizeMM, defaults.textSizeMM, defaults.turnArrowOuterSizeMM,
                        defaults.waypointTextSizeMM})
        EXPECT_EQ(size, 0.0);
    EXPECT_EQ(defaults.lineType, 0);
    const qor::Rgba red(1, 0, 0, 0);
    // Each entry changes one field of a fresh default record. If the comparison ignored that
    // field, the two records would still be equal and the check would fail at its index.
    const std::vector<std::function<void(RouteRenderSettings&)>> changes = {
        [](RouteRenderSettings& s) { s.options = 31; },
        [&](RouteRenderSettings& s) { s.innerColor = red; },
        [&](RouteRenderSettings& s) { s.outerColor = red; },
        [](RouteRenderSettings& s) { s.innerSizeMM = -0.5; },
        [](RouteRenderSettings& s) { s.outerSizeMM = 1; },
        [](RouteRenderSettings& s) { s.imageSizeMM = 1; },
        [](RouteRenderSettings& s) { s.textSizeMM = 1; },
        [&](RouteRenderSettings& s) { s.textColor = red; },
        [](RouteRenderSettings& s) { s.lineType = 1; },
        [&](RouteRenderSettings& s) { s.traveledInnerColor = red; },
        [&](RouteRenderSettings& s) { s.turnArrowInnerColor = red; },
        [&](RouteRenderSettings& s) { s.turnArrowOuterColor = red; },
        [](RouteRenderSettings& s) { s.turnArrowInnerSizeMM = 2; },
        [](RouteRenderSettings& s) { s.turnArrowOuterSizeMM = 2; },
        [&](RouteRenderSettings& s) { s.fillColor = red; },
        [](RouteRenderSettings& s) { s.waypointTextSizeMM = 2; },
        [&](RouteRenderSettings& s) { s.waypointTextInnerColor = red; },
        [&](RouteRenderSettings& s) { s.waypointTextOuterColor = red; },
    };
    // The number does not follow the struct by itself: a new field needs its own entry above and a
    // higher count here.
    ASSERT_EQ(changes.size(), 18u);
    for (size_t i = 0; i < changes.size(); ++i) {
        RouteRenderSettings changed;
        changes[i](changed);
        EXPECT_NE(changed, defaults) << "field " << i;
    }
    // Without a route: the defaults and -11.
    for (int index : {-1, 0}) {
        // The collection is empty, so 0 is as much out of range as -1. The label and the icon list
        // are still real, empty objects that can be read without a null check.
        const qor::MapViewRoute none = Routes().GetMapViewRoute(index);
        EXPECT_EQ(none.result, -11);
        EXPECT_EQ(none.renderSettings, defaults);
        EXPECT_EQ(none.label->GetLength(), 0);
        EXPECT_EQ(none.labelIcons->GetCount(), 0);
    }
}

// ---------------------------------------------------------------------------------------------
// Where routes go

TEST_F(RoutesCollection, AddRoutePlacesPathsBeforeTheMainRouteAndRangesInFrontLowestFirst)
{
    struct Step {
        const char* name;
        int range; // metres of a range; 0: a path
        bool main;
    };
    // Traced for "b c a": a becomes main as the first path, b goes before it (b a), and c goes
    // directly before it too (b c a). When b is added with Main, the list is a b, and c again goes
    // in front of the last one: a c b. Main does not move a range: r200 carries it and still lands
    // between r100 and r300, ahead of the path p.
    const struct {
        const char* what;
        std::vector<Step> steps;
        const char* order;
    } cases[] = {
        {"the first path becomes main", {{"a", 0, false}}, "a"},
        {"a path without Main goes before the main route", {{"a", 0, false}, {"b", 0, false}, {"c", 0, false}}, "b c a"},
        {"with Main it is appended", {{"a", 0, false}, {"b", 0, true}, {"c", 0, false}}, "a c b"},
        {"ranges in front, lowest first", {{"p", 0, true}, {"r300", 300, false}, {"r100", 100, false}, {"r200", 200, true}},
         "r100 r200 r300 p"},
        {"an equal range after its equals", {{"r1", 100, false}, {"r2", 100, false}}, "r1 r2"},
        {"ranges alone are appended in order", {{"r2", 200, false}, {"r1", 100, false}, {"r3", 300, false}}, "r1 r2 r3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs an empty list, since the first path is treated differently from later
        // ones.
        Routes().RemoveAll();
        for (const Step& s : c.steps)
            ASSERT_EQ(Add(s.range ? Range(s.name, uint32(s.range)) : Path(s.name), s.main), 0) << s.name;
        EXPECT_EQ(Order(), c.order);
        // The index follows the list.
        for (int i = 0; i < Routes().GetCount(); ++i)
            EXPECT_EQ(Routes().GetIndex(*Routes().GetRoute(i)), i);
    }
}

TEST_F(RoutesCollection, AddRouteRefusesRoutesWithoutDataOrOfAnotherKind)
{
    auto odd = Path("odd");
    odd->m_resultType = 2;
    // An empty CRoute holds no route, and the odd one reports result type 2. Both are refused with
    // -15 before anything is stored or announced.
    EXPECT_EQ(Routes().AddRoute(qorImpl::CRoute(), RouteRenderSettings(), nullptr, nullptr), -15);
    EXPECT_EQ(Add(odd), -15);
    EXPECT_EQ(Routes().GetCount(), 0);
    EXPECT_EQ(m_journal, Journal{}) << "nothing added, nobody told";
}

TEST_F(RoutesCollection, AddingAShownRouteReplacesItsLabelAndAppliesTheSettings)
{
    auto a = Path("a"), b = Path("b"), c = Path("c");
    qorImpl::CRoutesCollection::TIconList icons;
    qortest::FillIcons(icons, {pz::make_shared<icon::CProtofileIcon>()});
    ASSERT_EQ(Add(a, true, u"a1", &icons), 0);
    ASSERT_EQ(Add(b, true), 0);
    ASSERT_EQ(Add(c, true), 0);
    ASSERT_EQ(Order(), "a b c");
    RouteRenderSettings wide;
    wide.innerSizeMM = 3;
    m_journal.clear();
    // The route is already at index 0, so no second entry is made: the null label leaves an empty
    // text, the null icons leave no list, and the new settings take effect. All three providers
    // are visited with flags 3, not just that of a, and the view hears of no addition.
    ASSERT_EQ(Add(a, false, nullptr, nullptr, wide), 0);
    EXPECT_EQ(Order(), "a b c") << "its index kept";
    EXPECT_EQ(Text(Routes().GetLabelText(0)), u"");
    EXPECT_EQ(Routes().GetLabelIcons(0), nullptr);
    EXPECT_FALSE(Routes().HasLabel(a.get()));
    EXPECT_EQ(Routes().GetRenderSettings(a.get())->innerSizeMM, 3);
    EXPECT_EQ(m_journal, (Journal{"a 3", "b 3", "c 3"})) << "a settings change";

    // With Main in the settings the same call also moves the route, from index 0 to 2, so its new
    // label has to be read at index 2.
    wide.options |= RouteRenderSettings::Main;
    ASSERT_EQ(Add(a, false, u"a2", &icons, wide), 0);
    EXPECT_EQ(Order(), "b c a") << "Main moves it";
    EXPECT_EQ(Text(Routes().GetLabelText(2)), u"a2");
    ASSERT_NE(Routes().GetLabelIcons(2), nullptr);
    EXPECT_EQ(Routes().GetLabelIcons(2)->GetCount(), 1);
}

// ---------------------------------------------------------------------------------------------
// What the providers are told

TEST_F(RoutesCollection, EveryChangeVisitsTheRoutesInListOrderWithItsFlags)
{
    auto a = Path("a"), b = Path("b");
    const qorImpl::CString text(u"x", -1);
    // The cases build on one another and cannot be reordered: the list is a, then b a, stays so
    // through the label and settings steps, becomes a b once b is main, and ends as b. Flags are 0
    // when the list changes, 2 for labels and icons, and 3 for settings, even equal ones. Making
    // the main route main again succeeds and tells nobody.
    const struct {
        const char* what;
        std::function<int()> change;
        Journal heard;
    } cases[] = {
        {"a added", [&] { return Add(a); }, {"view added", "a 0"}},
        {"b added before a", [&] { return Add(b); }, {"view added", "b 0", "a 0"}},
        {"a label", [&] { return Routes().SetLabelText(0, &text); }, {"b 2", "a 2"}},
        {"icons", [&] { return Routes().SetLabelIcons(1, nullptr); }, {"b 2", "a 2"}},
        {"unchanged settings", [&] { return Routes().SetRenderSettings(0, *Routes().GetRenderSettings(0)); }, {"b 3", "a 3"}},
        {"b made main", [&] { return Routes().SetMainRoute(0); }, {"a 0", "b 0"}},
        {"b is main already", [&] { return Routes().SetMainRoute(1); }, {}},
        {"a removed", [&] { return Routes().RemoveRoute(0); }, {"a off", "view removed", "b 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_journal.clear();
        // The collection makes its view current before each provider call.
        qorImpl::SDK::SetCurrentMapView(nullptr, false);
        EXPECT_EQ(c.change(), 0);
        EXPECT_EQ(m_journal, c.heard);
    }
}

TEST_F(RoutesCollection, RemovalAsksTheProviderFirstAndRefusesBadIndices)
{
    auto a = Path("a"), b = Path("b"), c = Path("c");
    // Adding with Main appends, which gives the order a b c.
    for (const auto& route : {a, b, c})
        ASSERT_EQ(Add(route, true), 0);
    m_journal.clear();
    // With three routes, 3 is the first index past the end. A bad index must leave the journal
    // empty: no provider is asked and the view is not told.
    for (int bad : {-1, 3, 100})
        EXPECT_EQ(Routes().RemoveRoute(bad), -11) << bad;
    EXPECT_EQ(Routes().RemoveRoute(qorImpl::CRoute(Path("d"))), -11) << "not shown";
    EXPECT_EQ(m_journal, Journal{});

    EXPECT_EQ(Routes().RemoveRoute(qorImpl::CRoute(b)), 0);
    EXPECT_EQ(Order(), "a c");
    // The order matters: the provider of b is told while b is still listed, then the view, and
    // then the remaining routes are visited with flags 0. The index of c drops from 2 to 1.
    EXPECT_EQ(m_journal, (Journal{"b off", "view removed", "a 0", "c 0"}));
    EXPECT_FALSE(Routes().ExistRoute(*b));
    EXPECT_EQ(IndexOf(c), 1);

    m_journal.clear();
    Routes().RemoveAll();
    // The remaining routes are not visited in between, as they would be after single removals:
    // there is no "c 0" after "a off".
    EXPECT_EQ(m_journal, (Journal{"a off", "c off", "view removed all"})) << "the view told once";
    EXPECT_EQ(Routes().GetCount(), 0);
    EXPECT_EQ(Routes().GetMainRoute(), nullptr);
    EXPECT_EQ(IndexOf(a), -11);
}

// ---------------------------------------------------------------------------------------------
// The main route

TEST_F(RoutesCollection, SettingsWithAndWithoutMainMoveTheRoute)
{
    auto a = Path("a"), b = Path("b"), c = Path("c");
    for (const auto& route : {a, b, c})
        ASSERT_EQ(Add(route, true), 0);
    RouteRenderSettings main;
    main.options |= RouteRenderSettings::Main;
    const RouteRenderSettings plain;
    // The steps share one list. Main on index 0 turns a b c into b c a; plain settings on index 2,
    // where a now is the main route, send it to the front again, so c becomes main. In the last
    // step index 1 is b, which is not main, so plain settings change no position.
    const struct {
        const char* what;
        int index;
        const RouteRenderSettings& settings;
        int result;
        const char* order;
    } cases[] = {
        {"out of range", 3, main, -11, "a b c"},
        {"negative", -1, main, -11, "a b c"},
        {"Main moves a to the end", 0, main, 0, "b c a"},
        {"clearing Main on the main route moves it to the front", 2, plain, 0, "a b c"},
        {"without Main elsewhere nothing moves", 1, plain, 0, "a b c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Routes().SetRenderSettings(c.index, c.settings), c.result);
        EXPECT_EQ(Order(), c.order);
    }
    // A bad index gives -14 here, while SetRenderSettings and RemoveRoute answer -11.
    for (int bad : {-1, 3})
        EXPECT_EQ(Routes().SetMainRoute(bad), -14) << bad;
    EXPECT_EQ(Routes().SetMainRoute(0), 0);
    EXPECT_EQ(Order(), "b c a");
    EXPECT_TRUE(Routes().IsMainRoute(2));
    EXPECT_TRUE(Routes().IsMainRoute(a.get()));
    EXPECT_FALSE(Routes().IsMainRoute(b.get()));
    // The main route is the very object at the last index, not a copy of it.
    EXPECT_EQ(Routes().GetMainRoute(), Routes().GetRoute(2));
}

TEST_F(RoutesCollection, MainIsAnsweredForTheLastIndexAndStoredByRoute)
{
    auto a = Path("a"), b = Path("b");
    ASSERT_EQ(Add(a, true), 0);
    // Appending b makes it the main route by position, but the stored settings of a are not
    // touched by that.
    ASSERT_EQ(Add(b, true), 0);
    // a keeps the Main it was added with until its index is asked.
    EXPECT_TRUE(Routes().GetRenderSettings(a.get())->Has(RouteRenderSettings::Main));
    EXPECT_TRUE(Routes().GetMapViewRoute(0).renderSettings.Has(RouteRenderSettings::Main)) << "as stored";
    // Asking by index brings the stored record in line with the position: Main is cleared from a,
    // and the query by route two lines below sees the change. The two checks of the stored value
    // therefore have to come before this one.
    EXPECT_FALSE(Routes().GetRenderSettings(0)->Has(RouteRenderSettings::Main));
    EXPECT_TRUE(Routes().GetRenderSettings(1)->Has(RouteRenderSettings::Main));
    EXPECT_FALSE(Routes().GetRenderSettings(a.get())->Has(RouteRenderSettings::Main));
    // Index 2 is one past the end. An unknown index and a route that is not shown both answer
    // null.
    EXPECT_EQ(Routes().GetRenderSettings(2), nullptr);
    EXPECT_EQ(Routes().GetRenderSettings(Path("c").get()), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Labels

TEST_F(RoutesCollection, LabelsTextAndIcons)
{
    auto a = Path("a");
    ASSERT_EQ(Add(a), 0);
    const qorImpl::CString text(u"12 min", -1);
    qorImpl::CRoutesCollection::TIconList icons, none;
    const pz::shared_ptr<icon::CProtofileIcon> icon = pz::make_shared<icon::CProtofileIcon>();
    qortest::FillIcons(icons, {icon});
    // One route is shown, so 1 is already past the end. The setters answer -11 and the getter
    // null.
    for (int bad : {-1, 1}) {
        EXPECT_EQ(Routes().SetLabelText(bad, &text), -11);
        EXPECT_EQ(Routes().SetLabelIcons(bad, &icons), -11);
        EXPECT_EQ(Routes().GetLabelText(bad), nullptr);
    }
    EXPECT_FALSE(Routes().HasLabel(a.get()));

    ASSERT_EQ(Routes().SetLabelIcons(0, &icons), 0);
    EXPECT_TRUE(Routes().HasLabel(a.get())) << "icons alone label it";
    // This list is held across the next change. SetLabelIcons has to put another list in its
    // place, because clearing this one would take the icon away from a reader that still uses it.
    const auto shared = Routes().GetLabelIcons(a.get());
    ASSERT_TRUE(shared && shared->size() == 1);
    EXPECT_EQ(icon::IIconBase::GetProtofileIcon(shared->front().get()), icon.get());
    ASSERT_EQ(Routes().SetLabelIcons(0, &none), 0);
    EXPECT_EQ(Routes().GetLabelIcons(0), nullptr) << "an empty list answers null";
    EXPECT_EQ(Routes().GetLabelIcons(a.get()), nullptr);
    EXPECT_EQ(shared->size(), 1u) << "a copy handed out stays whole";

    ASSERT_EQ(Routes().SetLabelText(0, &text), 0);
    EXPECT_EQ(Text(Routes().GetLabelText(0)), u"12 min");
    EXPECT_TRUE(Routes().HasLabel(a.get()));
    // By route the text comes back as a value, so a route that is not shown yields an empty text,
    // where a bad index yields a null pointer.
    EXPECT_EQ(std::u16string(Routes().GetLabelText(a.get()).GetPtr()), u"12 min");
    // A null text removes the label, yet the getter by index then answers an empty string and not
    // null.
    ASSERT_EQ(Routes().SetLabelText(0, nullptr), 0);
    EXPECT_EQ(Text(Routes().GetLabelText(0)), u"");
    EXPECT_FALSE(Routes().HasLabel(a.get()));
    EXPECT_TRUE(Routes().GetLabelText(Path("b").get()).IsEmpty());
}

// ---------------------------------------------------------------------------------------------
// Copies handed out

TEST_F(RoutesCollection, MapViewRouteIsANewCopyAndSettingsOutliveTheirRoute)
{
    auto a = Path("a");
    const qorImpl::CString text(u"via A", -1);
    qorImpl::CRoutesCollection::TIconList icons;
    qortest::FillIcons(icons, {pz::make_shared<icon::CProtofileIcon>()});
    RouteRenderSettings settings;
    settings.outerSizeMM = 2;
    ASSERT_EQ(Routes().AddRoute(qorImpl::CRoute(a), settings, &text, &icons), 0);

    const qor::MapViewRoute shown = Routes().GetMapViewRoute(0);
    EXPECT_EQ(shown.result, 0);
    // The copy has its own wrapper around the same live route, so the pointers differ while Equals
    // holds. Label and icon list are likewise separate objects with the same content.
    EXPECT_NE(shown.route.getConst(), Routes().GetRoute(0));
    EXPECT_TRUE(shown.route->Equals(*Routes().GetRoute(0))) << "the same live route";
    EXPECT_NE(static_cast<const qor::IString*>(shown.label.getConst()), Routes().GetLabelText(0));
    EXPECT_EQ(Text(shown.label.getConst()), u"via A");
    EXPECT_NE(static_cast<const void*>(shown.labelIcons.getConst()), static_cast<const void*>(Routes().GetLabelIcons(0)));
    EXPECT_EQ(shown.labelIcons->GetCount(), 1);
    // The route is alone and so the main one, yet its settings equal those passed in: becoming
    // main by position does not write Main into the stored record.
    EXPECT_EQ(shown.renderSettings, settings);

    // A reader's settings stay readable after the route left: they are its own copy.
    const pz::shared_ptr<const RouteRenderSettings> held = Routes().GetRenderSettings(a.get());
    ASSERT_TRUE(held);
    ASSERT_EQ(Routes().RemoveRoute(0), 0);
    EXPECT_EQ(held->outerSizeMM, 2);
    EXPECT_EQ(Routes().GetRenderSettings(a.get()), nullptr);
}

TEST_F(RoutesCollection, WithoutAViewTheAssertionIsLoggedAndNothingListens)
{
    // The capture has to start before the collection is built, because the assertion is raised in
    // the constructor.
    qortest::ScopedCaptureLog log;
    auto a = Path("a");
    {
        // The inner block ends the collection's life before the journal is checked, so a call made
        // during destruction would be noticed too.
        qorImpl::CRoutesCollection alone(nullptr);
        const std::vector<std::string> asserted = qortest::AssertionLines(log);
        ASSERT_EQ(asserted.size(), 1u);
        EXPECT_NE(asserted[0].find("|pObserver != nullptr"), std::string::npos) << asserted[0];
        // Adding, looking up and clearing work without an observer; just the notices and the
        // provider calls are left out.
        ASSERT_EQ(qortest::ShowRoute(alone, a), 0);
        EXPECT_TRUE(alone.ExistRoute(*a));
        alone.RemoveAll();
    }
    EXPECT_EQ(m_journal, Journal{}) << "no view to tell, no provider asked without one";
}

} // namespace RoutesCollection_test
} // namespace
