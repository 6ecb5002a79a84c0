// The SDK object's own operations: its services through their interfaces, the feature keys, the
// operations that answer null, the default scene, the version, the detector engine list, and the
// retry of the members whose initialisation failed.
#include "support/EmptyScene.h"
#include "support/FakeSdkServices.h"
#include "support/PlatformFixture.h"
#include "support/RendererFonts.h"
#include <API/ContentStore.h>
#include <API/Debug.h>
#include <API/Error.h>
#include <API/GenericCategoriesMapping.h>
#include <API/HttpDetails.h>
#include <API/LandmarkStoreManager.h>
#include <API/List.h>
#include <API/MapDetails.h>
#include <API/MapScene.h>
#include <API/MapSceneConfiguration.h>
#include <API/OverlayService.h>
#include <API/ProjectionService.h>
#include <API/PushNotificationService.h>
#include <API/TimezoneService.h>
#include <API/Traffic.h>
#include <API/TransferStatistics.h>
#include <API/VRPService.h>
#include <API/WeatherService.h>
#include <DBTools/MapDetails.h>
#include <Engine/ApiImpl/ContentStoreImpl.h>
#include <Engine/ApiImpl/GenericCategoriesMapping.h>
#include <Engine/ApiImpl/ISOCodeConversionsImpl.h>
#include <Engine/ApiImpl/LandmarkStoreMgrImpl.h>
#include <Engine/ApiImpl/MapSceneConfigurationImpl.h>
#include <Engine/ApiImpl/OffboardDataTransferStatistics.h>
#include <Engine/ApiImpl/OperationSchedulerImpl.h>
#include <Engine/ApiImpl/OverlayServiceImpl.h>
#include <Engine/ApiImpl/ProjectionServiceImpl.h>
#include <Engine/ApiImpl/PushNotificationServiceImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/TimezoneServiceImpl.h>
#include <Engine/ApiImpl/TrafficImpl.h>
#include <Engine/ApiImpl/VRPServiceImpl.h>
#include <Engine/ApiImpl/WeatherServiceImpl.h>
#include <Engine/SDK/SDKObject.h>
#include <Icon/IconService.h>
#include <Platform/Graphics/FontRenderer.h>
#include <Platform/Utils/AppVariant.h>
#include <Renderer/FontRenderer.h>

#include <cstring>
#include <functional>
#include <memory>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
namespace SdkOperations_test {

namespace {

using qorImpl::SDK;

// The SDK object installed as the process's SDK over a registry of the test's; both go before
// the platform's leak report.
class SdkOperationsTest : public qortest::PlatformTest {
protected:
    // The SDK object and the registry both exist before the global pointer is set, so code that
    // goes through the pointer finds the two in place.
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_pSdk.reset(new qorImpl::CSdk());
        m_pRegistry.reset(new qortest::ScopedRegistry());
        qor::SDKPtr = m_pSdk.get();
    }
    void TearDown() override
    {
        // The registry goes first, so its members are destroyed while the SDK object and the
        // global pointer to it are still there. The base class comes last, once nothing of the
        // test's is left alive.
        m_pRegistry.reset();
        m_pSdk.reset();
        qor::SDKPtr = nullptr;
        PlatformTest::TearDown();
    }
    std::unique_ptr<qorImpl::CSdk> m_pSdk;
    std::unique_ptr<qortest::ScopedRegistry> m_pRegistry;
};

// Pairs an accessor with the place its answer should come from. Both sides yield untyped pointers,
// so the comparison is one of plain addresses.
struct ServiceCase {
    const char* name;
    // What the SDK object answers, and the registry's member seen through the same interface.
    std::function<const void*(qorImpl::CSdk&)> answer;
    // Read after the accessor has run, so a member that the accessor makes on demand exists by
    // then.
    std::function<const void*()> member;
};

TEST_F(SdkOperationsTest, EachAccessorAnswersItsOwnRegistryMember)
{
    sdk_internal::TCollection& r = *m_pRegistry;
    // These five members are filled by hand; the other rows work with whatever the registry holds
    // or the accessor makes.
    r.m_pTraffic.reset(new qorImpl::CTraffic());
    r.m_pLandmarkStoreMgr.reset(new qorImpl::CLandmarkStoreMgr());
    r.m_pOverlayService.reset(new qorImpl::COverlayService());
    r.m_pSettings.reset(new qorImpl::CSdkSettings());
    r.m_pIconService.reset(new icon::Service());
    // The casts to the interface are needed: in a class with several bases, an interface's address
    // can differ from the object's, and as untyped pointers the two would then compare unequal.
    // The formatter, file system and rendering rows have no member to read, so they are compared
    // with the static accessors. The lambdas hold the registry by reference and look the member up
    // when called, not when the table is built.
    const std::vector<ServiceCase> cases = {
        {"content store", [](qorImpl::CSdk& s) -> const void* { return s.ContentStore(); },
         [&r]() -> const void* { return static_cast<qor::IContentStore*>(r.m_pContentStore.get()); }},
        {"traffic", [](qorImpl::CSdk& s) -> const void* { return s.Traffic(); },
         [&r]() -> const void* { return static_cast<qor::ITraffic*>(r.m_pTraffic.get()); }},
        {"landmark stores", [](qorImpl::CSdk& s) -> const void* { return s.LandmarkStoreManager(); },
         [&r]() -> const void* { return static_cast<qor::ILandmarkStoreManager*>(r.m_pLandmarkStoreMgr.get()); }},
        {"overlays", [](qorImpl::CSdk& s) -> const void* { return s.OverlayService(); },
         [&r]() -> const void* { return static_cast<qor::IOverlayService*>(r.m_pOverlayService.get()); }},
        {"settings", [](qorImpl::CSdk& s) -> const void* { return s.SdkSettings(); },
         [&r]() -> const void* { return static_cast<qor::ISdkSettings*>(r.m_pSettings.get()); }},
        {"icons", [](qorImpl::CSdk& s) -> const void* { return s.IconDatabase(); },
         [&r]() -> const void* { return static_cast<qor::IIconDatabase*>(r.m_pIconService.get()); }},
        {"map details", [](qorImpl::CSdk& s) -> const void* { return s.MapDetails(); },
         [&r]() -> const void* { return static_cast<qor::IMapDetails*>(r.m_pMapDetails.get()); }},
        {"categories", [](qorImpl::CSdk& s) -> const void* { return s.GenericCategoryMapping(); },
         [&r]() -> const void* {
             // This member is reached through the on-demand helper, while the other rows read
             // theirs with a plain get.
             return static_cast<qor::IGenericCategoriesMapping*>(OnDemand(r.m_pGenericCategories));
         }},
        {"formatter", [](qorImpl::CSdk& s) -> const void* { return s.StringFormatter(); },
         []() -> const void* { return SDK::StringFormatter(); }},
        {"file system", [](qorImpl::CSdk& s) -> const void* { return s.FileSystem(); },
         []() -> const void* { return SDK::FileSystem(); }},
        {"rendering", [](qorImpl::CSdk& s) -> const void* { return s.RenderingUtils(); },
         []() -> const void* { return SDK::RenderingUtils(); }},
        {"scheduler", [](qorImpl::CSdk& s) -> const void* { return s.OperationScheduler(); },
         [&r]() -> const void* { return static_cast<qor::IOperationScheduler*>(r.m_pOperationScheduler.get()); }},
        {"scene configuration", [](qorImpl::CSdk& s) -> const void* { return s.MapSceneConfiguration(); },
         [&r]() -> const void* {
             return static_cast<qor::IMapSceneConfiguration*>(r.m_pMapSceneConfiguration.get());
         }},
        {"fleet", [](qorImpl::CSdk& s) -> const void* { return s.VRP(); },
         [&r]() -> const void* { return static_cast<qor::vrp::IService*>(r.m_pVRP.get()); }},
        {"timezone", [](qorImpl::CSdk& s) -> const void* { return s.Timezone(); },
         [&r]() -> const void* { return static_cast<qor::ITimezoneService*>(r.m_pTimezone.get()); }},
        {"projection", [](qorImpl::CSdk& s) -> const void* { return s.Projection(); },
         [&r]() -> const void* { return static_cast<qor::IProjectionService*>(r.m_pProjection.get()); }},
        {"weather", [](qorImpl::CSdk& s) -> const void* { return s.Weather(); },
         [&r]() -> const void* { return static_cast<qor::weather::IService*>(r.m_pWeather.get()); }},
        {"ISO codes", [](qorImpl::CSdk& s) -> const void* { return s.IsoConversions(); },
         [&r]() -> const void* { return static_cast<qor::IISOCodeConversions*>(r.m_pIsoConversions.get()); }},
    };
    for (const ServiceCase& c : cases) {
        const void* answer = c.answer(*m_pSdk);
        // Without this check, an accessor and a member that were both null would pass as equal.
        EXPECT_NE(answer, nullptr) << c.name;
        EXPECT_EQ(answer, c.member()) << c.name;
        // A repeated call must give the same object, not a fresh one.
        EXPECT_EQ(c.answer(*m_pSdk), answer) << c.name;
    }
}

TEST_F(SdkOperationsTest, TheAbsentServicesAndUnknownKeysAreNull)
{
    EXPECT_EQ(m_pSdk->SocialOverlay(), nullptr);
    EXPECT_EQ(m_pSdk->Login(), nullptr);
    EXPECT_EQ(m_pSdk->FlutterChannel(), nullptr);
    EXPECT_EQ(SDK::GetSocial(), nullptr);
    // Several of these sit right beside valid keys: 20091129 and 20091131 on either side of
    // 20091130, and 20210206 just after 20210205. A lookup by range or nearest key would answer
    // them wrongly.
    for (int key : {1, 0, -1, 20091129, 20091131, 20210206})
        EXPECT_EQ(m_pSdk->Feature(key), nullptr) << key;
    // Nothing was made for them.
    EXPECT_EQ(m_pRegistry->m_pDebug.get(), nullptr);
    EXPECT_EQ(m_pRegistry->m_pPushNotifications.get(), nullptr);
}

TEST_F(SdkOperationsTest, FeatureKeysNameTheirObjectsAsTheKeysInterface)
{
    qortest::FakeOnlineServices* online = m_pRegistry->UseOnlineServices();
    // Two separate fakes are used so that an exchange of the keys 20100222 and 20201202 would be
    // noticed. The registry takes ownership of both.
    auto* ui = new qortest::FakeLocalization("ui");
    auto* tts = new qortest::FakeLocalization("tts");
    m_pRegistry->m_pLocalization.reset(ui);
    m_pRegistry->m_pTTSLocalization.reset(tts);

    // The push service has to be asked for before the table below is built, because the table
    // copies the member's pointer, and that stays null until the first request.
    void* push = m_pSdk->Feature(20100721);
    ASSERT_NE(push, nullptr);
    qorImpl::CPushNotificationService* service = m_pRegistry->m_pPushNotifications.get();
    const struct {
        int key;
        const void* object;
    } cases[] = {
        {20091130, static_cast<qor::IDebug*>(SDK::GetDebug())},
        {20091215, static_cast<qor::IHttpDetails*>(online)},
        {20100222, static_cast<qor::ILocalizationManager*>(ui)},
        {20100721, static_cast<qor::IPushNotificationService*>(service)},
        {20201202, static_cast<qor::ILocalizationManager*>(tts)},
        {20210205, static_cast<qor::ITopicNotificationService*>(service)},
    };
    for (const auto& c : cases) {
        // Rules out a match between two nulls.
        EXPECT_NE(c.object, nullptr) << c.key;
        EXPECT_EQ(m_pSdk->Feature(c.key), c.object) << c.key;
    }
    // Made on demand once: the same service both times and behind both of its keys.
    EXPECT_EQ(m_pSdk->Feature(20100721), push);
    EXPECT_EQ(m_pRegistry->m_pPushNotifications.get(), service);
    // Both keys lead to one service object, but through different interfaces at different
    // addresses. The untyped result must therefore be cast back to the interface that belongs to
    // its key, not to the other one.
    EXPECT_NE(static_cast<const void*>(static_cast<qor::ITopicNotificationService*>(service)), push);
}

TEST_F(SdkOperationsTest, FeaturesWithoutTheirObjectAreNull)
{
    // No settings, so no online services; no localizations; no memory for the push service.
    EXPECT_EQ(m_pSdk->Feature(20091215), nullptr);
    EXPECT_EQ(m_pSdk->Feature(20100222), nullptr);
    EXPECT_EQ(m_pSdk->Feature(20201202), nullptr);
    {
        // The inner block limits the failing allocations to this one request, so the last check of
        // the test can allocate again.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
        EXPECT_EQ(m_pSdk->Feature(20210205), nullptr);
    }
    // The failed attempt leaves the member empty, which is what lets the next request make the
    // service.
    EXPECT_EQ(m_pRegistry->m_pPushNotifications.get(), nullptr);
    EXPECT_NE(m_pSdk->Feature(20210205), nullptr);
}

TEST_F(SdkOperationsTest, TransferStatisticsAreThoseOfGroup31)
{
    // Slot 0 gets group 31 and the five others get different groups, so an answer taken from a
    // wrong slot would show a wrong number.
    const unsigned groups[] = {31, 1, 2, 11, 8, 38};
    for (int i = 0; i < 6; ++i)
        m_pRegistry->m_TransferStatistics[i] = pz::make_shared<qorImpl::TOffboardDataTransferStatistics>(groups[i]);
    qor::ITransferStatistics* statistics = m_pSdk->TransferStatistics();
    ASSERT_NE(statistics, nullptr);
    // The downcast is valid because the slots were filled with this very type above.
    EXPECT_EQ(static_cast<qorImpl::TOffboardDataTransferStatistics*>(statistics)->GetServiceGroup(), 31u);
    // Just the first slot is emptied. The other five still hold statistics, so the null below
    // shows that none of them is used as a substitute.
    m_pRegistry->m_TransferStatistics[0].reset();
    EXPECT_EQ(m_pSdk->TransferStatistics(), nullptr);
}

TEST_F(SdkOperationsTest, VersionCapabilitiesVariantAndSavePolicy)
{
    const qor::SdkVersion version = m_pSdk->GetSdkVersion();
    EXPECT_EQ(version.major, 7);
    EXPECT_EQ(version.minor, 1);
    EXPECT_EQ(version.year, 23);
    EXPECT_EQ(version.week, 43);
    EXPECT_STREQ(version.revision, "9C0907E7");
    EXPECT_EQ(m_pSdk->GetCapabilities(), 0xFFFFFFFFu);

    // The variant is static and outlives the test, so the old value is kept here and put back
    // below for the tests that follow.
    const uint32_t kept = pz::TAppVariant::GetAppVariant();
    pz::TAppVariant::SetAppVariant(0x01FF0123u);
    EXPECT_EQ(m_pSdk->GetAppVariant(), 0x01FF0123u);
    pz::TAppVariant::SetAppVariant(kept);

    EXPECT_EQ(m_pSdk->GetDataSavePolicy(), qor::DSP_Default);
    m_pSdk->SetDataSavePolicy(qor::DSP_MemoryCard);
    EXPECT_EQ(m_pSdk->GetDataSavePolicy(), qor::DSP_MemoryCard);
    // The policy is kept in the registry and not in the SDK object, so it depends on a registry
    // being installed.
    EXPECT_EQ(m_pRegistry->m_DataSavePolicy, qor::DSP_MemoryCard);
}

TEST_F(SdkOperationsTest, TheDetectorEngineListIsEmptyAndLeavesMinus45)
{
    // The recorded result is set to 0 first, so the -45 found below must come from the call
    // itself.
    qor::RecordResult(0);
    const qor::List<qor::adas::NNEngineType> types = m_pSdk->GetAvailableDetectorsEngineTypes();
    EXPECT_EQ(types.getConst(), nullptr);
    EXPECT_EQ(qor::TypedApiError<int>::apiError, -45);
}

// A scene that frees itself and counts what is alive.
class CountedScene : public qortest::EmptyScene {
public:
    // The counter belongs to the caller and is written again by the destructor, so it has to
    // outlive the scene.
    explicit CountedScene(int* alive) : m_pAlive(alive) { ++*m_pAlive; }
    ~CountedScene() override { --*m_pAlive; }
    std::pair<qor::IMapSceneObject*, int> CreatePositionTracker(const qor::IList<qor::SceneObjectData>*,
                                                                std::shared_ptr<qor::sense::IDataSource>) override
    {
        return {nullptr, -45};
    }
    qor::IMapSceneObject* GetDefaultPositionTracker() override { return nullptr; }
    // The scene deletes itself, so it must be made with new and not be touched after this call.
    void Release() override { delete this; }

private:
    int* m_pAlive;
};

// An SDK object whose scene factory makes counted scenes (or none, with m_Result set).
class SceneSdk : public qorImpl::CSdk {
public:
    // Failed attempts are counted as well, and the output is written in both cases: a new scene
    // when the result is 0, null otherwise.
    int Produce(qor::IScene*& out, bool) override
    {
        ++m_Produced;
        out = m_Result == 0 ? new CountedScene(&m_Alive) : nullptr;
        return m_Result;
    }
    // Set by the test before it asks for a scene; any value but 0 makes the factory fail with that
    // value.
    int m_Result = 0;
    int m_Produced = 0;
    int m_Alive = 0;
};

TEST_F(SdkOperationsTest, TheDefaultSceneIsMadeOnlyWhenAskedAndThenKept)
{
    SceneSdk sdk;
    // The global pointer now refers to a local object, so it must be set back before this test
    // returns.
    qor::SDKPtr = &sdk;
    EXPECT_EQ(sdk.DefScene(false), nullptr);
    // Asking without permission to create does not even try the factory.
    EXPECT_EQ(sdk.m_Produced, 0);

    sdk.m_Result = -14;
    EXPECT_EQ(sdk.DefScene(true), nullptr);
    // A failed attempt stores no handle, so a later request starts afresh.
    EXPECT_EQ(m_pRegistry->m_pDefScene, nullptr);

    sdk.m_Result = 0;
    qor::IScene* scene = sdk.DefScene(true);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(sdk.DefScene(false), scene);
    EXPECT_EQ(sdk.DefScene(true), scene);
    // One attempt failed and one succeeded, which makes 2; the two requests after that got the
    // kept scene without a new attempt.
    EXPECT_EQ(sdk.m_Produced, 2);
    // The scene points back at the registry's handle, which owns it.
    EXPECT_EQ(scene->GetApiHandle(), m_pRegistry->m_pDefScene);
    // The scene has to go while the local SDK object is alive, because its destructor lowers the
    // counter held there. Leaving it to the teardown would write to a dead object.
    m_pRegistry->m_pDefScene.reset();
    EXPECT_EQ(sdk.m_Alive, 0);
    qor::SDKPtr = m_pSdk.get();
}

// Members whose initialisation fails are cleared, and the next call tries again.
struct RetryCase {
    const char* name;
    // Makes the member's initialisation call the given function, whose answer decides whether it
    // succeeds.
    std::function<void(std::function<bool()>)> failInit;
    std::function<void()> restore;
    // Asks for the member and makes it if needed, whereas the function below just reads what the
    // registry holds.
    std::function<const void*()> get;
    std::function<const void*()> member;
};

// A store whose Init answers what the test says.
class ScriptedStore : public qorImpl::CContentStore {
public:
    // The counter tells how many stores exist, which reveals whether a store that failed to
    // initialise was really destroyed.
    ScriptedStore(std::function<bool()> init, int* alive) : m_Init(std::move(init)), m_pAlive(alive) { ++*m_pAlive; }
    ~ScriptedStore() override { --*m_pAlive; }
    bool Init() override { return m_Init(); }

private:
    std::function<bool()> m_Init;
    int* m_pAlive;
};

TEST_F(SdkOperationsTest, AFailedInitialisationIsClearedAndTriedAgain)
{
    // Declared ahead of the table because its lambdas refer to it, and the stores lower it when
    // they are destroyed.
    int stores = 0;
    const std::vector<RetryCase> cases = {
        {"content store",
         [&stores](std::function<bool()> init) {
             // The callback makes a new store for each attempt. The stores get copies of the init
             // function, but the copies share one counter by reference, so the second store sees
             // that the first has already tried.
             sdk_internal::SetServiceCreateCallback<qorImpl::CContentStore>(
                 [init, &stores]() -> qorImpl::CContentStore* { return new ScriptedStore(init, &stores); });
         },
         [] { sdk_internal::RemoveServiceCreateCallback<qorImpl::CContentStore>(); },
         []() -> const void* { return SDK::GetContentStore(true); },
         [this]() -> const void* { return m_pRegistry->m_pContentStore.get(); }},
        {"font renderer",
         [](std::function<bool()> init) {
             // The renderer handed to the callback is ignored; the scripted answer alone decides.
             renderer::CFontRenderer::SetInitCallback([init](pz::FontRenderer&) { return init(); });
         },
         [] { renderer::CFontRenderer::RemoveInitCallback(); },
         []() -> const void* { return SDK::GetFontRenderer(); },
         [this]() -> const void* { return m_pRegistry->m_pFontRenderer.get(); }},
    };
    for (const RetryCase& c : cases) {
        int inits = 0;
        // The first call raises the count to 1, and 1 > 1 is false, so it fails. The second raises
        // it to 2 and succeeds, as would any later one.
        c.failInit([&inits] { return ++inits > 1; });
        EXPECT_EQ(c.get(), nullptr) << c.name;
        // The member is empty again after the failure, so a half-initialised object is never
        // handed out.
        EXPECT_EQ(c.member(), nullptr) << c.name;
        const void* made = c.get();
        EXPECT_NE(made, nullptr) << c.name;
        EXPECT_EQ(c.member(), made) << c.name;
        EXPECT_EQ(c.get(), made) << c.name;
        // Three requests but two initialisations: the third found the finished member and did not
        // initialise it again.
        EXPECT_EQ(inits, 2) << c.name;
        // The installed function refers to the counter of this loop pass, so it must be removed
        // before that counter goes out of scope.
        c.restore();
    }
    // The store that failed was destroyed; the one kept is the registry's.
    EXPECT_EQ(stores, 1);
    // Destroying the store lowers the local counter, so this has to happen before the test
    // returns.
    m_pRegistry->m_pContentStore.reset();
    EXPECT_EQ(stores, 0);
}

TEST_F(SdkOperationsTest, NoMemoryForTheMemberMakesNothingAndIsTriedAgain)
{
    qortest::ScopedFontInit fonts;
    {
        // Allocation fails inside this block alone. Here the object cannot even be created, unlike
        // the test above, where it is created and its initialisation fails.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
        EXPECT_EQ(SDK::GetFontRenderer(), nullptr);
    }
    EXPECT_EQ(m_pRegistry->m_pFontRenderer.get(), nullptr);
    // The earlier failure is not remembered: once memory is available, the same call makes the
    // renderer.
    EXPECT_NE(SDK::GetFontRenderer(), nullptr);
}

TEST_F(SdkOperationsTest, WithoutARegistryTheOperationsAreNeutral)
{
    // The test's registry object stays alive; it is merely no longer the installed one, so the
    // operations below find none.
    sdk_internal::TCollection::Set(nullptr);
    const std::vector<std::pair<const char*, std::function<const void*()>>> answers = {
        {"content store", [this]() -> const void* { return m_pSdk->ContentStore(); }},
        {"map details", [this]() -> const void* { return m_pSdk->MapDetails(); }},
        {"weather", [this]() -> const void* { return m_pSdk->Weather(); }},
        {"icons", [this]() -> const void* { return m_pSdk->IconDatabase(); }},
        {"scene", [this]() -> const void* { return m_pSdk->DefScene(true); }},
        {"debug key", [this]() -> const void* { return m_pSdk->Feature(20091130); }},
        {"push key", [this]() -> const void* { return m_pSdk->Feature(20210205); }},
        {"statistics", [this]() -> const void* { return m_pSdk->TransferStatistics(); }},
    };
    for (const auto& a : answers)
        EXPECT_EQ(a.second(), nullptr) << a.first;
    EXPECT_EQ(m_pSdk->GetDataSavePolicy(), qor::DSP_Default);
    // With no registry there is nowhere to store the policy, so the call has no effect. The check
    // on the registry's own field below confirms it.
    m_pSdk->SetDataSavePolicy(qor::DSP_Phone);
    // The registry is installed again before the teardown destroys it.
    sdk_internal::TCollection::Set(m_pRegistry.get());
    EXPECT_EQ(m_pRegistry->m_DataSavePolicy, qor::DSP_Default);
}

// One request to an icon service: the optional maker function, the id, and the expected result
// code and presence of an icon.
struct IconCase {
    const char* name;
    icon::Service::TIconFromUid maker;
    unsigned id;
    int result;
    bool icon;
};

qor::IIcon* NoIcon(unsigned, bool) { return nullptr; }
// The icon carries the id it was asked for, which lets the test check that the id reached the
// maker unchanged. The caller has to release it.
qor::IIcon* AnyIcon(unsigned id, bool) { return new icon::IconImpl(id); }

TEST_F(SdkOperationsTest, TheIconDatabaseAnswersIconIds)
{
    // The same ids recur with and without a maker. 0x08000001 gives an icon through the maker but
    // -15 without one; 0x00000005 gives -11 either way; 0x7FFFFFFF gives an icon even when the
    // maker has none, so the service answers that id itself.
    const IconCase cases[] = {
        {"maker's icon", &AnyIcon, 0x08000001u, 0, true},
        {"maker has none", &NoIcon, 0x00000005u, -11, false},
        {"own icon with a maker", &NoIcon, 0x7FFFFFFFu, 0, true},
        {"own icon", nullptr, 0x7FFFFFFFu, 0, true},
        {"no icon id", nullptr, 0xFFFFFFFFu, -11, false},
        {"database kind", nullptr, 0x00000005u, -11, false},
        {"other kind", nullptr, 0x08000001u, -15, false},
    };
    for (const IconCase& c : cases) {
        const icon::Service service(c.maker);
        const qor::IIconDatabase& database = service;
        // The output starts as a made-up non-null address, so a failing call passes only if it
        // writes null. This differs from the language match, which leaves its output alone on
        // malformed codes.
        qor::IIcon* out = reinterpret_cast<qor::IIcon*>(1);
        EXPECT_EQ(database.GetIconById(out, c.id), c.result) << c.name;
        // Fatal on purpose: if a failing call left the made-up address in place, going on would
        // call methods through it.
        ASSERT_EQ(out != nullptr, c.icon) << c.name;
        if (out) {
            EXPECT_EQ(static_cast<unsigned>(out->GetUid()), c.id) << c.name;
            out->Release();
        }
    }
}

} // namespace

} // namespace SdkOperations_test
} // namespace
