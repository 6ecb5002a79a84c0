// The SDK registry's accessors: neutral answers without a registry, members made on demand once,
// the current map view and its listeners, and the alarm service list.
#include "support/FakeSdk.h"
#include "support/FakeSdkServices.h"
#include "support/LeavingObserverCases.h"
#include "support/PlatformFixture.h"
#include "support/RendererFonts.h"
#include <Engine/ApiImpl/AlarmServiceImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/SDK/SDKInternal.h>
#include <Platform/Alloc/MemMgr.h>
#include <Sphere/MainController.h>

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
namespace SDKRegistry_test {

namespace {

using qorImpl::SDK;

// Accessors that make nothing and accessors that make their member, each as an untyped answer.
struct Accessor {
    // Printed with a failed expectation, so that a loop over a table still tells which accessor
    // broke.
    const char* name;
    // The cast to const void* lets accessors with unrelated return types share one table. Through
    // it a test can only compare addresses: with null, or with an earlier answer.
    std::function<const void*()> get;
};

// Two tests walk this table: one expects null from each entry while there is no registry, the
// other a non-null address that stays the same on the second call. An accessor added here has to
// satisfy both.
const std::vector<Accessor>& OnDemandAccessors()
{
    // Built at the first call and kept until the process ends, so the returned reference stays
    // valid for every caller.
    static const std::vector<Accessor> all = {
        {"debug", [] { return static_cast<const void*>(SDK::GetDebug()); }},
        {"generic categories", [] { return static_cast<const void*>(SDK::GetGenericCategories()); }},
        {"search", [] { return static_cast<const void*>(SDK::GetSearchService()); }},
        {"map details", [] { return static_cast<const void*>(SDK::GetMapDetails()); }},
        {"weather", [] { return static_cast<const void*>(SDK::GetWeather()); }},
        {"push notifications", [] { return static_cast<const void*>(SDK::GetPushNotificationService()); }},
        {"scene configuration", [] { return static_cast<const void*>(SDK::GetMapSceneConfiguration()); }},
        {"fleet optimisation", [] { return static_cast<const void*>(SDK::GetVRP()); }},
        {"projection", [] { return static_cast<const void*>(SDK::GetProjectionService()); }},
        {"timezone", [] { return static_cast<const void*>(SDK::GetTimezone()); }},
        {"ISO conversions", [] { return static_cast<const void*>(SDK::GetIsoConversions()); }},
        {"operation scheduler", [] { return static_cast<const void*>(SDK::GetOperationScheduler()); }},
        {"string formatter", [] { return static_cast<const void*>(SDK::StringFormatter()); }},
        {"file system", [] { return static_cast<const void*>(SDK::FileSystem()); }},
        {"rendering utilities", [] { return static_cast<const void*>(SDK::RenderingUtils()); }},
        {"content store", [] { return static_cast<const void*>(SDK::GetContentStore(true)); }},
        {"font renderer", [] { return static_cast<const void*>(SDK::GetFontRenderer()); }},
    };
    return all;
}

// Brings up the platform but no registry. A test that needs one puts a ScopedRegistry on its own
// stack, which is what lets the first test run without any.
class SDKRegistryTest : public qortest::PlatformTest {
};

TEST_F(SDKRegistryTest, WithoutARegistryEveryAccessorIsNeutralAndMakesNothing)
{
    // With a registry left standing the null checks would mean nothing, so the test stops here
    // instead of failing entry by entry.
    ASSERT_EQ(sdk_internal::TCollection::Get(), nullptr);
    EXPECT_FALSE(SDK::IsValid());
    for (const Accessor& a : OnDemandAccessors())
        EXPECT_EQ(a.get(), nullptr) << a.name;
    // These are checked for the null answer alone. They are not in the on-demand table because its
    // entries must also give a non-null, repeatable address once a registry exists. Where an
    // accessor returns a holder, get() is taken while the temporary lives and the address is only
    // compared with null.
    const std::vector<Accessor> held = {
        {"settings", [] { return static_cast<const void*>(SDK::GetSettings()); }},
        {"online services", [] { return static_cast<const void*>(SDK::GetOnlineServices()); }},
        {"position provider", [] { return static_cast<const void*>(SDK::GetDefPositionProvider().get()); }},
        {"localization", [] { return static_cast<const void*>(SDK::GetSTTLocalization()); }},
        {"current view", [] { return static_cast<const void*>(SDK::GetCurrentMapView()); }},
        {"current screen", [] { return static_cast<const void*>(SDK::GetCurrentScreen()); }},
        {"alarm list", [] { return static_cast<const void*>(SDK::GetAlarmServiceList()); }},
        {"statistics stats", [] { return static_cast<const void*>(SDK::GetStatisticsTransferStats()); }},
        {"acquisition stats", [] { return static_cast<const void*>(SDK::GetDataAcqTransferStats()); }},
        {"group 31", [] { return static_cast<const void*>(SDK::GetTransferStatistics().get()); }},
        {"api string", [] { return static_cast<const void*>(SDK::GetApiString("x").get()); }},
        {"sdk string", [] { return static_cast<const void*>(SDK::GetSdkString(u"x").get()); }},
        {"sphere", [] { return static_cast<const void*>(SDK::GetSphereRender(true).first.get()); }},
    };
    for (const Accessor& a : held)
        EXPECT_EQ(a.get(), nullptr) << a.name;
    // A bool has no null; false is its neutral answer, also for the update mode, which is true in
    // a fresh registry.
    EXPECT_FALSE(SDK::IsAutoUpdateMode());
    EXPECT_FALSE(SDK::IsBackgroundRunning());
    // These calls return nothing to compare. What counts is that they come back without a registry
    // to write to; a crash here is the failure.
    SDK::SetCurrentMapView(nullptr, true);
    SDK::RegisterCurrentMapViewChangeListener(nullptr);
    SDK::SetAutoUpdateMode(true);
}

TEST_F(SDKRegistryTest, AMemberMadeOnDemandIsMadeOnceAndOwnedByTheRegistry)
{
    // Declared in the order of dependence: locals are destroyed in reverse, so the fonts go first,
    // then the registry, and the fake SDK last.
    qortest::ScopedFakeSdk sdk;
    qortest::ScopedRegistry registry;
    qortest::ScopedFontInit fonts;
    EXPECT_TRUE(SDK::IsValid());
    for (const Accessor& a : OnDemandAccessors()) {
        // The first call may make the member; the second must answer the same address, so a member
        // made anew for each caller would be caught.
        const void* first = a.get();
        EXPECT_NE(first, nullptr) << a.name;
        EXPECT_EQ(a.get(), first) << a.name;
    }
    // Read only: nothing is made by the accessors that only read.
    EXPECT_EQ(SDK::GetContentStore(false), SDK::GetContentStore(true));
    // The table above has no sphere entry, so no controller was asked for yet, and asking with
    // false must not make one.
    EXPECT_EQ(SDK::GetSphereRender(false).first.get(), nullptr);
}

// The main controller is made on the first demand that asks for it and kept; a production that
// fails answers nothing, not made, and leaves no instance behind.
TEST_F(SDKRegistryTest, TheSphereRenderIsMadeOnceAndAFailedProductionMakesNone)
{
    qortest::ScopedFakeSdk sdk;
    qortest::ScopedRegistry registry;
    {
        // The faults last for this block only. The production after it must succeed on the same
        // registry, without any reset in between.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(0));
        // The pair holds the controller and whether this very call made it. The test sees all
        // three outcomes: null with false after a failure, a pointer with true when made, the same
        // pointer with false when it was there already.
        const std::pair<pz::shared_ptr<MainController>, bool> failed = SDK::GetSphereRender(true);
        EXPECT_FALSE(failed.first);
        EXPECT_FALSE(failed.second);
    }
    // A half-made controller left here could be found by the next demand, which would then answer
    // false for "made".
    EXPECT_EQ(MainController::Instance(), nullptr);
    const std::pair<pz::shared_ptr<MainController>, bool> made = SDK::GetSphereRender(true);
    // Fatal on purpose: with a null pointer the comparison with Instance() below could pass as
    // null equal to null.
    ASSERT_TRUE(made.first);
    EXPECT_TRUE(made.second);
    EXPECT_EQ(MainController::Instance(), made.first.get());
    const std::pair<pz::shared_ptr<MainController>, bool> again = SDK::GetSphereRender(true);
    EXPECT_EQ(again.first.get(), made.first.get());
    // Kept from the call before, so nothing was made this time.
    EXPECT_FALSE(again.second);
}

// Reads the fields of the ScopedRegistry directly and then writes one, to show that the static
// accessors look at this same object.
TEST_F(SDKRegistryTest, TheRegistryStartsWithThePartsInitialState)
{
    qortest::ScopedRegistry registry;
    EXPECT_EQ(registry.m_ForegroundState, 1u);
    EXPECT_TRUE(registry.m_bAutoUpdateMode);
    EXPECT_EQ(registry.m_MemoryCardState, 0u);
    EXPECT_EQ(static_cast<int>(registry.m_DataSavePolicy), 3);
    EXPECT_FALSE(SDK::IsBackgroundRunning());
    // IsBackgroundRunning follows this field: 1 gave false above, 0 gives true.
    registry.m_ForegroundState = 0;
    EXPECT_TRUE(SDK::IsBackgroundRunning());
    // The same kind of call that had nothing to write to without a registry now changes the mode
    // from its initial true.
    SDK::SetAutoUpdateMode(false);
    EXPECT_FALSE(SDK::IsAutoUpdateMode());
}

// A listener that writes "<name>:<new>,<old>" with the views' names.
class NamedListener : public qorImpl::ICurrentMapViewChangeListener {
public:
    // The vector is borrowed and shared by several listeners, so one list shows the order in which
    // they were called. It must outlive them.
    NamedListener(const char* name, std::vector<std::string>* heard) : m_Name(name), m_pHeard(heard) {}
    void OnCurrentViewChange(const qorImpl::CMapView* newView, const qorImpl::CMapView* oldView) override
    {
        // The third name is what GetCurrentMapView answers during the call. A change from b to a
        // heard by listener 1 gives "1:a,b,b", which shows that the new view is stored only after
        // the listeners ran.
        m_pHeard->push_back(m_Name + ":" + Name(newView) + "," + Name(oldView) + "," + Name(SDK::GetCurrentMapView()));
    }
    // The address that Name writes as "a"; it has to be set before the first notice.
    static const qorImpl::CMapView* s_A;
    // Null gives "-", the view in s_A gives "a" and whatever else gives "b", so a test can tell no
    // more than two views apart.
    static std::string Name(const qorImpl::CMapView* view) { return !view ? "-" : view == s_A ? "a" : "b"; }

private:
    std::string m_Name;
    std::vector<std::string>* m_pHeard;
};
const qorImpl::CMapView* NamedListener::s_A = nullptr;

// The list is followed through the whole test: [1,2], then [1,2,1] after a second registration of
// the first listener, [2,1] after one removal and [2] after the last.
TEST_F(SDKRegistryTest, CurrentViewListenersHearNewAndPreviousInRegistrationOrder)
{
    qortest::ScopedRegistry registry;
    qorImpl::CMapView a, b;
    NamedListener::s_A = &a;
    std::vector<std::string> heard;
    // Each listener registers itself as it is made.
    NamedListener first("1", &heard), second("2", &heard);

    // The flag asks for the notice. Nothing was current before, so the old view is "-".
    SDK::SetCurrentMapView(&a, true);
    // The third field: the listeners still see the previous view as the current one.
    EXPECT_EQ(heard, (std::vector<std::string>{"1:a,-,-", "2:a,-,-"}));
    EXPECT_EQ(SDK::GetCurrentMapView(), &a);

    heard.clear();
    // Without the flag the view changes just the same, but no listener is called.
    SDK::SetCurrentMapView(&b, false);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(SDK::GetCurrentMapView(), &b);

    // Registered twice: heard twice; one unregistration leaves one, the order of the rest kept.
    SDK::RegisterCurrentMapViewChangeListener(&first);
    // The list is now [1,2,1] and the view goes from b to a; the silent change before must still
    // count as the previous view.
    SDK::SetCurrentMapView(&a, true);
    EXPECT_EQ(heard, (std::vector<std::string>{"1:a,b,b", "2:a,b,b", "1:a,b,b"}));
    heard.clear();
    // Removal takes the first match, not the last: [1,2,1] becomes [2,1], and listener 2 is now
    // called before listener 1.
    SDK::UnregisterCurrentMapViewChangeListener(&first);
    SDK::SetCurrentMapView(nullptr, true);
    EXPECT_EQ(heard, (std::vector<std::string>{"2:-,a,a", "1:-,a,a"}));
    // The first of these empties the list of listener 1; the second finds no entry and must leave
    // listener 2 alone.
    SDK::UnregisterCurrentMapViewChangeListener(&first);
    SDK::UnregisterCurrentMapViewChangeListener(&first);
    heard.clear();
    SDK::SetCurrentMapView(&a, true);
    EXPECT_EQ(heard, (std::vector<std::string>{"2:a,-,-"}));
    // The view is a local destroyed before the registry, so it is taken off first, silently.
    SDK::SetCurrentMapView(nullptr, false);
}

// A listener that takes itself or another off the list as it hears of the change.
class LeavingListener : public qorImpl::ICurrentMapViewChangeListener {
public:
    LeavingListener(std::string name, std::vector<std::string>* heard) : m_Name(std::move(name)), m_pHeard(heard) {}
    // Writes its name before it leaves, so a listener that removes itself is still seen to have
    // heard this change. The views are ignored; only who was called matters.
    void OnCurrentViewChange(const qorImpl::CMapView*, const qorImpl::CMapView*) override
    {
        m_pHeard->push_back(m_Name);
        if (m_pTarget)
            SDK::UnregisterCurrentMapViewChangeListener(m_pTarget);
        // The removal happens at the first notice only. The second notice then shows the list as
        // that removal left it, without changing it again.
        m_pTarget = nullptr;
    }
    // Who is taken off at the next notice: another listener, this one itself, or nobody when null.
    // Borrowed.
    ICurrentMapViewChangeListener* m_pTarget = nullptr;

private:
    std::string m_Name;
    std::vector<std::string>* m_pHeard;
};

// Every listener still registered hears the change once, whoever leaves during the notice.
TEST_F(SDKRegistryTest, ListenerLeavingDuringANoticeSkipsNoOther)
{
    using Lines = std::vector<std::string>;
    // Outside the loop, so the view outlives the registry of each case.
    qorImpl::CMapView a;
    // Each case names a remover and a removed listener by index, 0 to 2, and the lines expected
    // from the notice during which the removal happens and from the one after it.
    for (const qortest::LeavingObserverCase& c : qortest::LeavingObserverCases()) {
        SCOPED_TRACE(testing::Message() << c.remover << " removes " << c.removed);
        // A new registry for each case: a removal in one must not shorten the list of the next.
        qortest::ScopedRegistry registry;
        Lines heard;
        // The elements are built in place and in order, so the addresses registered are those of
        // the array and the list starts as a, b, c.
        LeavingListener listeners[3] = {{"a", &heard}, {"b", &heard}, {"c", &heard}};
        // Set after construction because the target's address is needed, and it may be that of the
        // remover.
        listeners[c.remover].m_pTarget = &listeners[c.removed];
        // The list is altered while it is being walked. Were the walk to go on by a plain index,
        // the removal of an entry already passed would shift the rest down and one of them would
        // be skipped.
        SDK::SetCurrentMapView(&a, true);
        EXPECT_EQ(heard, c.first);
        heard.clear();
        // The second notice shows who is really left on the list.
        SDK::SetCurrentMapView(nullptr, true);
        EXPECT_EQ(heard, c.second);
    }
}

TEST_F(SDKRegistryTest, TheListenerListGrowsByDoublingThenByAThousandAndAFailedGrowthAddsNothing)
{
    qortest::ScopedRegistry registry;
    std::vector<std::string> heard;
    NamedListener listener("x", &heard);
    // The list's growth from empty: the listener's own registration is taken back first.
    SDK::UnregisterCurrentMapViewChangeListener(&listener);
    // Holds each new capacity once, in the order it was seen. The first sample is taken after the
    // first registration, so 0 is not among them.
    std::vector<size_t> capacities;
    // Enough to pass the last growth step: capacity 3024 is full after 3024 entries and the next
    // one takes it to 4024.
    for (int i = 0; i < 3100; ++i) {
        // The same listener is good enough for every entry, as the list does not filter
        // duplicates.
        SDK::RegisterCurrentMapViewChangeListener(&listener);
        const size_t capacity = registry.m_CurrentMapViewListeners.capacity();
        if (capacities.empty() || capacities.back() != capacity)
            capacities.push_back(capacity);
    }
    // Doubling up to 1024, then steps of 1000: 2024, 3024, 4024.
    EXPECT_EQ(capacities, (std::vector<size_t>{1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2024, 3024, 4024}));

    // Fills the 924 places still free after 3100 entries, so that the next registration cannot do
    // without a larger block.
    while (registry.m_CurrentMapViewListeners.size() < registry.m_CurrentMapViewListeners.capacity())
        SDK::RegisterCurrentMapViewChangeListener(&listener);
    const size_t full = registry.m_CurrentMapViewListeners.size();
    // Handed over by address, so the plan must live until it is taken out again. It is in force
    // for the one registration that has to grow the list.
    pz::MemMgr::PFaultPlan refuse;
    pz::MemMgr::SetFaultPlan(&refuse);
    SDK::RegisterCurrentMapViewChangeListener(&listener);
    pz::MemMgr::SetFaultPlan(nullptr);
    // The refused growth lost no entry and counted none that was not stored.
    EXPECT_EQ(registry.m_CurrentMapViewListeners.size(), full);
    // The list is still usable: the same registration succeeds as soon as memory is to be had.
    SDK::RegisterCurrentMapViewChangeListener(&listener);
    EXPECT_EQ(registry.m_CurrentMapViewListeners.size(), full + 1);
}

// Counts its destructions.
class CountedAlarm : public qorImpl::CAlarmService {
public:
    // The counter belongs to the test and must outlive the alarm.
    explicit CountedAlarm(int* gone) : m_pGone(gone) {}
    ~CountedAlarm() override { ++*m_pGone; }

private:
    int* m_pGone;
};

// DeleteAlarmService does two things that do not depend on each other: it takes at most one entry
// off the list and destroys the object it was given.
TEST_F(SDKRegistryTest, DeleteAlarmServiceTakesTheFirstEqualEntryAndDestroysListedOrNot)
{
    qortest::ScopedRegistry registry;
    int aGone = 0, bGone = 0, strayGone = 0;
    CountedAlarm* a = new CountedAlarm(&aGone);
    CountedAlarm* b = new CountedAlarm(&bGone);
    // A reference to the registry's own list, so the deletions below show in it directly.
    pz::vector<qorImpl::CAlarmService*>& list = *SDK::GetAlarmServiceList();
    list.push_back(a);
    list.push_back(b);
    // Listed twice on purpose: [a, b, a] tells a removal of the first match from one of the last
    // or of all.
    list.push_back(a);
    SDK::DeleteAlarmService(a);
    EXPECT_EQ(aGone, 1);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], b);
    // Only the address is compared here, since the object behind this entry is already destroyed.
    EXPECT_EQ(list[1], a) << "only the first entry goes";
    // Nothing may follow the leftover pointer any more, so the test drops it by hand and keeps
    // [b].
    list.pop_back();

    // No entry matches, so the list keeps b while the object still goes.
    SDK::DeleteAlarmService(new CountedAlarm(&strayGone));
    EXPECT_EQ(strayGone, 1) << "not listed, still destroyed";
    EXPECT_EQ(list.size(), 1u);
    // Null is accepted and changes nothing.
    SDK::DeleteAlarmService(nullptr);
    EXPECT_EQ(list.size(), 1u);
    SDK::DeleteAlarmService(b);
    EXPECT_EQ(bGone, 1);
    EXPECT_EQ(list.size(), 0u);
}

TEST_F(SDKRegistryTest, ScratchStringsHoldTheTextWhileLent)
{
    qortest::ScopedRegistry registry;
    {
        // The answer is a holder: the text may be read as long as it lives. Here a named variable
        // keeps it for the block; the checks below read from a temporary, which lasts to the end
        // of its full expression.
        auto lent = SDK::GetApiString(u"Straße");
        ASSERT_NE(lent.get(), nullptr);
        EXPECT_EQ(lent->ConvertToString(0, -1), "Straße");
    }
    // The narrow overload, read within the same expression that borrowed the string.
    EXPECT_EQ(SDK::GetApiString("abc")->ConvertToString(0, -1), "abc");
    EXPECT_STREQ(SDK::GetSdkString(u"Straße")->GetString(), "Straße");
    // The third source of text: an SDK string object instead of a literal. The umlaut shows that
    // it is converted, not cut down to bytes.
    const qorImpl::CString text(u"Ünter", -1);
    EXPECT_STREQ(SDK::GetSdkString(text)->GetString(), "Ünter");
}

} // namespace

} // namespace SDKRegistry_test
} // namespace
