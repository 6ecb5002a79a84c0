/*
 * Drives a settings object through its setters and its service-state callback and compares what
 * reaches its collaborators. The fakes and the listener defined here append short strings to one
 * shared journal, so a single comparison checks which reactions ran and in what order. The
 * registry lends out the settings and holds the neighbouring services, which a test can replace or
 * take away. Postponed work reaches the journal when a test calls Tick(), so immediate and
 * postponed reactions are compared separately, with the journal cleared in between.
 */
#include "support/CaptureLog.h"
#include "support/FakeSettingsServices.h"
#include <Engine/ApiImpl/SDKImpl.h>

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {
namespace SdkSettings_test {

namespace {

using qortest::Journal;

// Writes what the settings' reactions tell the application into the test's journal.
class JournalOffboard : public qor::IOffboardListener {
public:
    explicit JournalOffboard(Journal* journal) : m_pJournal(journal) {}
    void onConnectionStatusUpdated(bool connected) override { m_pJournal->push_back("conn" + std::to_string(connected)); }
    void onConnectionStatusUpdated(qor::EServiceGroupType group, bool connected) override
    {
        // Both values print as integers, so group 2 going online becomes "group2:1".
        m_pJournal->push_back("group" + std::to_string(group) + ":" + std::to_string(connected));
    }
    void onWorldwideRoadMapSupportDisabled(EReason) override { m_pJournal->push_back("disabled"); }
    void onWorldwideRoadMapSupportEnabled() override { m_pJournal->push_back("enabled"); }
    void onWorldwideRoadMapSupportStatus(EStatus) override { m_pJournal->push_back("status"); }

private:
    // Borrowed: the journal has to outlive the listener, which does not delete it.
    Journal* m_pJournal;
};

using SdkSettingsTest = qortest::SettingsTest;

TEST_F(SdkSettingsTest, NewSettingsStartFromDefaultsWhateverTheLastSdkSet)
{
    m_pSettings->SetUnitSystem(qor::EImperialUS);
    m_pSettings->SetDecimalSeparator(u',');
    m_pSettings->SetDigitGroupSeparator(u'.');
    ASSERT_EQ(m_pSettings->SetTilesMaxSpace(4096), 0);
    m_pSettings->SetDeviceName(qorImpl::CString("phone", -1));
    m_pSettings->SetDeviceModel(qorImpl::CString("x1", -1));
    m_pSettings->SetApplicationVersion(1, 2, 3);
    EXPECT_EQ(m_pSettings->GetDecimalSeparator(), u',');
    // The separator also lands in pz::System, which outlives the settings object, so a rebuilt
    // object has to clear what the old one left there.
    EXPECT_EQ(pz::System::m_GroupSep[0], u'.');

    // The loan is withdrawn first because reset() destroys the old object, and the registry would
    // otherwise keep a dangling pointer. The new object is constructed while the registry lends no
    // settings.
    m_pRegistry->Lend(m_pRegistry->m_pSettings, static_cast<qorImpl::CSdkSettings*>(nullptr));
    m_pSettings.reset(new qorImpl::CSdkSettings());
    m_pRegistry->Lend(m_pRegistry->m_pSettings, m_pSettings.get());

    EXPECT_EQ(m_pSettings->GetUnitSystem(), qor::EMetric);
    EXPECT_EQ(m_pSettings->GetDecimalSeparator(), 0);
    EXPECT_EQ(m_pSettings->GetDigitGroupSeparator(), 0);
    EXPECT_EQ(m_pSettings->GetTilesMaxSpace(), 0);
    EXPECT_EQ(m_pSettings->GetDeviceName().GetLength(), 0);
    EXPECT_EQ(m_pSettings->GetDeviceModel().GetLength(), 0);
    EXPECT_EQ(m_pSettings->GetMapLanguage(), qor::EAutomaticLanguage);
    // The build revision 9C0907E7 read as hexadecimal overflows into the sign bit.
    int major = 0, minor = 0, revision = 0;
    m_pSettings->GetApplicationVersion(major, minor, revision);
    EXPECT_EQ(major, 7);
    EXPECT_EQ(minor, 1);
    // 0x9C0907E7 is 2617837543; less 2^32 (4294967296) that gives -1677129753.
    EXPECT_EQ(revision, -1677129753);
    EXPECT_EQ(qorImpl::SDK::GetOnlineServices(), m_pSettings->GetOnlineServices());
}

TEST_F(SdkSettingsTest, TilesMaxSpaceRefusesNegativesAndChecksTheCacheOnlyForALimit)
{
    // Every case starts from a stored 100, so the refused -1 shows as 100 kept together with the
    // result -15. Zero is stored without a cache check, while 1 already triggers one.
    const struct {
        int space;
        int result;
        int stored;
        Journal heard;
    } cases[] = {
        {-1, -15, 100, {}},
        {0, 0, 0, {}},
        {1, 0, 1, {"check:1"}},
        {250000, 0, 250000, {"check:1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.space);
        ASSERT_EQ(m_pSettings->SetTilesMaxSpace(100), 0);
        // Drops the cache check caused by setting the starting value of 100.
        m_Journal.clear();
        EXPECT_EQ(m_pSettings->SetTilesMaxSpace(c.space), c.result);
        EXPECT_EQ(m_pSettings->GetTilesMaxSpace(), c.stored);
        EXPECT_EQ(m_Journal, c.heard);
    }
}

TEST_F(SdkSettingsTest, ConnectionAndTokenGoToTheController)
{
    // The token starts non-empty, so a length of 0 proves that the call overwrote it.
    qorImpl::CString token("stale", -1);
    EXPECT_EQ(m_pSettings->GetAppAuthorization(token), 0);
    EXPECT_EQ(token.GetLength(), 0);

    // Refusing the connection still installs the listener.
    JournalOffboard app(&m_Journal);
    m_pSettings->SetAllowConnection(false, qor::Listener<qor::IOffboardListener>(&app));
    EXPECT_EQ(m_pSettings->GetOnlineServices()->GetOffboardListener().getRawPointer(), &app);
    EXPECT_FALSE(m_pSettings->GetAllowConnection());
}

// The settings' tests allow the connection: the services list they would ask for stays on the
// machine, at a port where nothing listens.
TEST_F(SdkSettingsTest, TheOnlineServicesAskOnlyTheLoopback)
{
    const std::string announce = m_pSettings->GetOnlineServices()->GetDefAnnounceUrl();
    // rfind() limited to position 0 is a prefix test: it yields 0 on a match and npos otherwise.
    EXPECT_EQ(announce.rfind("http://127.0.0.1:", 0), 0u) << announce;
}

// Each service's reaction, then the group's status (synchronous through the relay), then the
// map views redraw; the road-map support event waits for the next tick.
TEST_F(SdkSettingsTest, OnlineStateChangesReactPerServiceAndAlwaysRefreshTheViews)
{
    JournalOffboard app(&m_Journal);
    m_pSettings->SetAllowConnection(true, qor::Listener<qor::IOffboardListener>(&app));
    m_pTraffic->m_pManager = pz::shared_ptr<CTrafficManager>(pz::make_shared<qortest::RecordingTrafficManager>(&m_Journal));
    // Services 1, 2, 5 and 8 report groups 0, 2, 1 and 3. Service 7 reacts on its own account only
    // when it comes online, and 4 causes nothing but the redraw.
    const struct {
        int service;
        bool online;
        Journal atOnce;
        Journal atTick;
    } cases[] = {
        {1, true, {"group0:1", "refresh"}, {"enabled"}},
        {1, false, {"group0:0", "refresh"}, {}},
        {2, true, {"group2:1", "refresh"}, {}},
        {5, false, {"trafficOnline:0", "group1:0", "refresh"}, {}},
        {5, true, {"trafficOnline:1", "group1:1", "refresh"}, {}},
        {7, true, {"routingOnline", "refresh"}, {}},
        {7, false, {"refresh"}, {}},
        {8, true, {"content:1", "group3:1", "refresh"}, {}},
        {11, false, {"overlaysOnline:0", "refresh"}, {}},
        {4, true, {"refresh"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.service) + (c.online ? " online" : " offline"));
        qortest::ScopedCaptureLog log;
        m_Journal.clear();
        m_pSettings->OnlineServiceStateChanged(static_cast<pz::TServicesIDs>(c.service), c.online);
        EXPECT_EQ(m_Journal, c.atOnce);
        // Without this the entries made at once would be compared again as if the tick had
        // produced them.
        m_Journal.clear();
        Tick();
        EXPECT_EQ(m_Journal, c.atTick);
        // One log line goes with the single "enabled" event of the first case, and none with the
        // other nine cases.
        EXPECT_EQ(log.Matching("Send WorldwideRoadMapSupportReady").size(), c.atTick.size());
    }
}

TEST_F(SdkSettingsTest, OnlineStateChangesWithoutTheServicesOnlyRefresh)
{
    JournalOffboard app(&m_Journal);
    m_pSettings->SetAllowConnection(true, qor::Listener<qor::IOffboardListener>(&app));
    // No traffic manager, and no navigation, content store or overlays at all.
    m_pRegistry->m_pNavigationService.reset();
    m_pRegistry->m_pContentStore.reset();
    m_pRegistry->m_pOverlayService.reset();
    for (int service : {5, 7, 8, 11})
        m_pSettings->OnlineServiceStateChanged(static_cast<pz::TServicesIDs>(service), true);
    // The groups of services 5 and 8 are reported even though nothing stands behind them; 7 and 11
    // leave just the redraw. The journal was not cleared before, so SetAllowConnection must not
    // have written to it either.
    EXPECT_EQ(m_Journal, (Journal{"group1:1", "refresh", "refresh", "group3:1", "refresh", "refresh"}));
    // The reaction to service 8 must not create a content store on demand.
    EXPECT_EQ(m_pRegistry->m_pContentStore.get(), nullptr);
}

} // namespace

} // namespace SdkSettings_test
} // namespace
