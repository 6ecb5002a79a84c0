/*
 * Tests how a data location turns a source number into a service id, transfer statistics, a URL
 * and an online state, and where it puts the online cache. Answers come from the locator, faked
 * here for the length of a scope, or from entries added for a pair of source and parameter. Which
 * of the two is asked, and in what order, depends on the source, so two of the tests run through
 * tables of sources.
 */
#include <DataProvider/DataLocation.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>

#include "support/FakeDataProviderSdk.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <memory>

#include <string>
#include <vector>

namespace {
namespace DataLocation_test {

using dp::CDataLocation;

// A null pointer becomes an empty string, since a std::string must not be built from null. The
// tests therefore do not tell null from empty.
std::string Text(const pz::StringA& s) { return s.GetPtr() ? s.GetPtr() : ""; }

class DataLocationTest : public qortest::PlatformTest {
protected:
    // Made on the running platform, whose heap its table takes.
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_pLocation.reset(new CDataLocation());
    }
    void TearDown() override
    {
        // Freed while the platform still runs, because its table lives on the platform's heap.
        m_pLocation.reset();
        PlatformTest::TearDown();
    }
    std::unique_ptr<CDataLocation> m_pLocation;
};

TEST_F(DataLocationTest, ServiceIdsAndStatisticsBySource)
{
    qortest::ScopedFakeLocator scope;
    qortest::FakeLocator& locator = scope.Locator();
    // Each id gets an object of its own, so comparing pointers tells whose statistics came back.
    for (int id : {1, 2, 11, 15, 26, 38})
        locator.m_Stats[id] = pz::make_shared<qortest::NullTransfer>();
    // Source 6 is where the two answers part: service 11 but statistics 15. An unknown source such
    // as 200 falls to 11, while 257 answers as source 1, which is what its low 8 bits give (257 -
    // 256 = 1).
    const struct {
        uint32 source;
        uint32 service;
        int stats;
    } cases[] = {{0, 11, 11},   {1, 1, 1},     {2, 2, 2},     {3, 2, 2},     {4, 11, 11},  {5, 11, 11},
                 {6, 11, 15},   {7, 11, 11},   {10, 11, 11},  {11, 38, 38},  {12, 26, 26}, {13, 26, 26},
                 {14, 11, 11},  {200, 11, 11}, {257, 1, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(m_pLocation->GetServiceId(c.source), c.service) << c.source;
        EXPECT_EQ(m_pLocation->GetTransferStats(c.source).get(), locator.m_Stats[c.stats].get()) << c.source;
    }
}

// Sources 1..6 ask their service first and fall back on an entry; 12 and 13 ask service 26 and
// then the foreign-database address, never an entry; 11 and the others use entries alone.
TEST_F(DataLocationTest, ServiceUrlsBySource)
{
    // 12 and 13 get entries too, so that their empty result below shows those entries being passed
    // over.
    for (uint32 source : {1u, 2u, 3u, 4u, 5u, 6u, 11u, 12u, 13u, 7u})
        m_pLocation->AddExternalServiceUrl(source, 0, pz::StringW(u"https://entry/"), pz::StringW(u"https://second/"),
                                         dp::eForeignQtreeNone, true);
    // The service asked for a URL need not be the one GetServiceId names: source 2 has id 2 but
    // asks 11. For 11 and 7 the locator does hold a URL under their service id, yet nothing is
    // asked and the entry is used.
    const struct {
        uint32 source;
        std::vector<std::string> asked;
        int service; // the service whose URL the locator has, 0 for none
        std::string withService;
        std::string without;
    } cases[] = {
        {1, {"1!"}, 1, "https://svc", "https://entry/"},    {2, {"11!"}, 11, "https://svc", "https://entry/"},
        {3, {"2!"}, 2, "https://svc", "https://entry/"},    {4, {"11!"}, 11, "https://svc", "https://entry/"},
        {5, {"11!"}, 11, "https://svc", "https://entry/"},  {6, {"11!"}, 11, "https://svc", "https://entry/"},
        {12, {"26!"}, 26, "https://svc", ""},               {13, {"26!"}, 26, "https://svc", ""},
        {11, {}, 38, "https://entry/", "https://entry/"},   {7, {}, 11, "https://entry/", "https://entry/"},
    };
    // The out flag tells an entry's URL (which gets no application token) from a service's.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        // Starts true, so that a source left without a URL shows the flag being cleared.
        bool registered = true;
        {
            qortest::ScopedFakeLocator scope;
            EXPECT_EQ(Text(m_pLocation->GetServiceUrl(c.source, 0, true, &registered)), c.without);
            EXPECT_EQ(scope.Locator().Asked(), c.asked);
            EXPECT_EQ(registered, !c.without.empty());
        }
        qortest::ScopedFakeLocator scope;
        scope.Locator().m_Urls[c.service] = "https://svc";
        registered = true;
        EXPECT_EQ(Text(m_pLocation->GetServiceUrl(c.source, 0, true, &registered)), c.withService);
        EXPECT_EQ(registered, c.withService == "https://entry/");
    }
}

TEST_F(DataLocationTest, WithoutALocatorEveryUrlIsAnEntrys)
{
    m_pLocation->AddExternalServiceUrl(12, 0, pz::StringW(u"https://fdw/"), pz::StringW(), dp::eForeignQtreeNone, true);
    m_pLocation->AddExternalServiceUrl(1, 0, pz::StringW(u"https://maps/"), pz::StringW(), dp::eForeignQtreeNone, true);
    // Source 12 uses its entry here, which it does not do while a locator is present.
    EXPECT_EQ(Text(m_pLocation->GetServiceUrl(12, 0, true)), "https://fdw/");
    EXPECT_EQ(Text(m_pLocation->GetServiceUrl(1, 0, true)), "https://maps/");
    EXPECT_EQ(Text(m_pLocation->GetServiceUrl(3, 0, true)), "");
    EXPECT_TRUE(m_pLocation->IsOnline(2));
    EXPECT_FALSE(m_pLocation->GetTransferStats(1));
}

// The foreign-database address is a setting: empty unless the host sets it.
TEST_F(DataLocationTest, TheForeignDatabaseAddressIsASetting)
{
    qortest::ScopedFakeLocator scope;
    EXPECT_EQ(Text(m_pLocation->GetServiceUrl(12, 0, true)), "");
    CDataLocation::SetForeignDatabaseAddress(pz::StringA("https://fdw.example"));
    EXPECT_EQ(Text(m_pLocation->GetServiceUrl(13, 0, true)), "https://fdw.example");
    // The address is set on the class and outlives this test's location, so it is emptied again
    // for tests that expect sources 12 and 13 to have none.
    CDataLocation::SetForeignDatabaseAddress(pz::StringA());
}

TEST_F(DataLocationTest, ExternalEntries)
{
    m_pLocation->AddExternalServiceUrl(11, 2, pz::StringW(u"https://a/\u00e9"), pz::StringW(u"https://b/"),
                                     dp::eForeignQtreeWebMercator, false);
    EXPECT_EQ(Text(m_pLocation->GetServiceUrl(11, 2, true)), "https://a/\xc3\xa9") << "in UTF-8";
    EXPECT_EQ(Text(m_pLocation->GetServiceUrl(11, 2, false)), "https://b/");
    EXPECT_EQ(Text(m_pLocation->GetServiceUrl(11, 9, true)), "");
    EXPECT_EQ(m_pLocation->GetExternalServiceQtree(11, 2), dp::eForeignQtreeWebMercator);
    // The entry was added with false because true is the answer for a pair without an entry, as
    // the check on (11, 7) shows.
    EXPECT_FALSE(m_pLocation->GetExternalServiceHighResData(11, 2));
    EXPECT_EQ(m_pLocation->GetExternalServiceQtree(11, 7), dp::eForeignQtreeNone);
    EXPECT_TRUE(m_pLocation->GetExternalServiceHighResData(11, 7));
    // A second entry for the pair replaces the whole entry.
    m_pLocation->AddExternalServiceUrl(11, 2, pz::StringW(u"https://c/"), pz::StringW(), dp::eForeignQtreeWgs2x1, true);
    EXPECT_EQ(Text(m_pLocation->GetServiceUrl(11, 2, true)), "https://c/");
    // The earlier second URL is gone: an empty one in the new entry is not filled from the old.
    EXPECT_EQ(Text(m_pLocation->GetServiceUrl(11, 2, false)), "");
    EXPECT_EQ(m_pLocation->GetExternalServiceQtree(11, 2), dp::eForeignQtreeWgs2x1);
    EXPECT_TRUE(m_pLocation->GetExternalServiceHighResData(11, 2));
}

TEST_F(DataLocationTest, OnlineByServiceAndTheMaximumDownload)
{
    qortest::ScopedFakeLocator scope;
    scope.Locator().m_Available = {38};
    // Source 11 belongs to service 38, the only one available.
    EXPECT_TRUE(m_pLocation->IsOnline(11));
    EXPECT_FALSE(m_pLocation->IsOnline(2));
    m_pLocation->SetMaximumDownload(7);
    // The 7 has no effect: the maximum reported stays the largest signed 32-bit number.
    EXPECT_EQ(m_pLocation->GetMaximumDownload(), 2147483647);
}

TEST_F(DataLocationTest, TheCacheFolder)
{
    {
        qortest::ScopedFakeLocator scope;
        scope.Locator().m_StoragePath = u"/online/cache/";
        EXPECT_EQ(std::u16string(m_pLocation->GetOnlineCacheStoragePath().GetString()), u"/online/cache/");
    }
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir(root.path()).mkpath("res") && QDir(root.path()).mkpath("data"));
    const std::u16string resources = root.path().toStdU16String() + u"/res/";
    const std::u16string data = root.path().toStdU16String() + u"/data/";
    pz::System* system = pz::Platform::GetPlatformDataPtr()->m_pSystem;
    ASSERT_TRUE(system->SetAppPaths(resources.c_str(), true, data.c_str(), true));
    // The locator's scope has ended, so the path is now built from the data folder given to
    // SetAppPaths. Only that folder exists so far; the call must create the three levels below it.
    const pz::StringW path = m_pLocation->GetOnlineCacheStoragePath();
    const std::u16string got(path.GetString());
    EXPECT_EQ(got, data + u"Data/Temporary/LayersData/");
    EXPECT_TRUE(QDir(QString::fromStdU16String(got)).exists()) << "created with its parents";
    EXPECT_EQ(std::u16string(m_pLocation->GetOnlineCacheStoragePath().GetString()), got) << "an existing folder is kept";
}

} // namespace DataLocation_test
} // namespace
