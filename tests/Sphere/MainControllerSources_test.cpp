// The imagery sources of a style registered as external tile services, read back through the data
// location, and the download limit passed on to it.
#include <Sphere/MainController.h>
#include <Sphere/StyleContainer.h>

#include <DataProvider/DataLocation.h>
#include <DataProvider/DataProviderController.h>

#include "../../Src/DataProvider/Src/Downloader.h"

#include <support/ApiThreadFixture.h>
#include <support/DataProviderTestSupport.h>
#include <support/Eventually.h>
#include <support/OnlineDownloaderFixture.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace {
namespace MainControllerSources_test {

// One source entry: its key and the fields of its record (null: absent).
struct TSource {
    // Sets the order in which the entries are registered. For a "wmts" entry it is the source id
    // too, while the satellite types have fixed ids.
    long key;
    const char16_t* type;
    const char16_t* url;
    const char16_t* secondUrl;
    // Counts for "wmts" only; the first row of the table gives a satellite source "Wgs2x1" and
    // still expects tiling 1.
    const char16_t* tiling;
    int highRes; // -1 absent
};

// Builds three levels: the list maps each source's key to an entry, the entry holds the record
// under key 2, and the record holds the fields. Callers pass the result on as a raw pointer, so
// they must keep the handle during that call.
pz::shared_ptr<CStyleContainer> SourceList(std::vector<TSource> const& sources)
{
    pz::shared_ptr<CStyleContainer> list = pz::make_shared<CStyleContainer>();
    for (TSource const& s : sources) {
        pz::shared_ptr<CStyleContainer> record = pz::make_shared<CStyleContainer>();
        const std::pair<long, const char16_t*> texts[] = {{40, s.type}, {34, s.url}, {35, s.secondUrl}, {36, s.tiling}};
        for (auto const& t : texts) {
            // A null text leaves its key out altogether, which is how the absent type, URL and
            // tiling cases come about.
            if (t.second) {
                const pz::StringW text(t.second);
                record->InsertKeyValue(t.first, &text);
            }
        }
        // Key 38 is left out for -1; otherwise the comparison turns the number into a bool.
        if (s.highRes >= 0)
            record->InsertKeyValue(38, s.highRes != 0);
        pz::shared_ptr<CStyleContainer> entry = pz::make_shared<CStyleContainer>();
        // The record goes in through a handle to the interface type, hence the extra variable here
        // and for the entry below.
        pz::shared_ptr<IStyleContainer> child = record;
        entry->InsertKeyValue(2, child);
        pz::shared_ptr<IStyleContainer> entryChild = entry;
        list->InsertKeyValue(s.key, entryChild);
    }
    return list;
}

// Makes plain strings, which compare by content and which the test framework can print.
std::string Text(pz::StringA const& s) { return s.GetPtr(); }

// One registration as the data location answers it.
struct TRegistration {
    bool registered;
    std::string url, secondUrl;
    int tiling;
    bool highRes;
    bool operator==(TRegistration const& o) const
    {
        return registered == o.registered && url == o.url && secondUrl == o.secondUrl && tiling == o.tiling &&
               highRes == o.highRes;
    }
};
// The test framework finds this by the namespace of its argument. Without it a failed comparison
// would print the raw bytes of the struct.
void PrintTo(TRegistration const& r, std::ostream* os)
{
    *os << (r.registered ? "(" : "unregistered (") << r.url << ", " << r.secondUrl << ", " << r.tiling << ", "
        << r.highRes << ")";
}

// Makes the data provider controller but no main controller, as the functions under test are
// static.
class SourcesTest : public qortest::ApiThreadTest {
protected:
    void SetUp() override
    {
        ApiThreadTest::SetUp();
        m_pProviders = dp::CDataProviderController::Produce();
        ASSERT_TRUE(m_pProviders);
        // SetSourcesFromStyle without a controller argument works on the current instance, so that
        // has to be the one read back here.
        ASSERT_EQ(dp::CDataProviderController::GetInstance(), m_pProviders.get());
    }
    void TearDown() override
    {
        m_pProviders.reset();
        // The template is static and would outlast the test; the one that checks the empty default
        // relies on this reset.
        MainController::SetDefaultSatelliteTemplate(pz::StringW());
        ApiThreadTest::TearDown();
    }
    // Reads one source back through the four getters. A source that was never registered answers
    // with empty URLs, tiling 0 and high resolution true, so only the registered flag tells it
    // from a real one.
    TRegistration Registered(unsigned int source) const
    {
        dp::CDataProviderController::IDataLocation* location = m_pProviders->GetDataLocation();
        TRegistration r;
        // This first call also fills the registered flag through the pointer; true asks for the
        // main URL and false, below, for the second.
        r.url = Text(location->GetServiceUrl(11, source, true, &r.registered));
        r.secondUrl = Text(location->GetServiceUrl(11, source, false));
        r.tiling = location->GetExternalServiceQtree(11, source);
        r.highRes = location->GetExternalServiceHighResData(11, source);
        return r;
    }

    qortest::ScopedFakeMapCache m_MapCache;
    pz::shared_ptr<dp::CDataProviderController> m_pProviders;
};

TEST_F(SourcesTest, EachSourceTypeRegistersItsService)
{
    // What the location answers when the style entry was passed over, as happens for an unknown or
    // missing type.
    const TRegistration none{false, "", "", 0, true};
    // A satellite source with key 7 is looked up under 2, or 3 for the WGS type, and its URL "abc"
    // becomes "abc/{Z}/{Y}/{X}". A "wmts" source keeps its URL and is looked up under its own key.
    // Its tiling gives 1 for "WebMercator", 2 for "Wgs2x1" and 0 for other or missing text.
    const struct {
        const char* what;
        TSource source;
        unsigned int id;
        TRegistration expected;
    } rows[] = {
        {"satellite", {7, u"satelliteExternal", u"abc", u"ignored", u"Wgs2x1", 0}, 2, {true, "abc/{Z}/{Y}/{X}", "", 1, true}},
        {"satellite WGS", {7, u"satelliteExternalWGS", u"abc", nullptr, nullptr, -1}, 3, {true, "abc/{Z}/{Y}/{X}", "", 2, true}},
        {"satellite without URL", {7, u"satelliteExternal", nullptr, nullptr, nullptr, -1}, 2, {true, "/{Z}/{Y}/{X}", "", 1, true}},
        {"wmts Web Mercator", {5, u"wmts", u"https://w/a", u"https://w/b", u"WebMercator", -1}, 5, {true, "https://w/a", "https://w/b", 1, true}},
        {"wmts WGS 2x1, low resolution", {6, u"wmts", u"u", nullptr, u"Wgs2x1", 0}, 6, {true, "u", "", 2, false}},
        {"wmts other tiling", {5, u"wmts", u"u", u"v", u"EPSG:3857", 1}, 5, {true, "u", "v", 0, true}},
        {"wmts no tiling", {5, u"wmts", u"u", u"v", nullptr, -1}, 5, {true, "u", "v", 0, true}},
        {"tiling matches case", {5, u"wmts", u"u", u"v", u"webmercator", -1}, 5, {true, "u", "v", 0, true}},
        {"type matches case", {5, u"WMTS", u"u", u"v", u"WebMercator", -1}, 5, none},
        {"satellite type matches case", {2, u"SatelliteExternal", u"u", nullptr, nullptr, -1}, 2, none},
        {"no type", {5, nullptr, u"u", u"v", u"WebMercator", -1}, 5, none},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.what);
        // The old controller goes before the new one is made, so the two never overlap and a
        // registration from an earlier row cannot answer for this one.
        m_pProviders.reset();
        m_pProviders = dp::CDataProviderController::Produce();
        ASSERT_TRUE(m_pProviders);
        pz::shared_ptr<CStyleContainer> list = SourceList({r.source});
        MainController::SetSourcesFromStyle(list.get());
        EXPECT_EQ(Registered(r.id), r.expected);
    }
}

TEST_F(SourcesTest, TheSatelliteTemplateIsASettingEmptyByDefault)
{
    // Holds in whatever order the tests run because TearDown puts the empty template back.
    EXPECT_TRUE(MainController::GetDefaultSatelliteTemplate().IsEmpty());
    const char16_t* setting = u"https://imagery.example/export?f=image&bbox={L},{T},{R},{B}";
    MainController::SetDefaultSatelliteTemplate(pz::StringW(setting));
    pz::shared_ptr<CStyleContainer> list = SourceList({{1, u"satelliteExternal", u"s", nullptr, nullptr, -1},
                                                       {2, u"satelliteExternalWGS", u"t", nullptr, nullptr, -1}});
    MainController::SetSourcesFromStyle(list.get());
    // The template becomes the second URL of both satellite types, with its placeholders
    // untouched. The records themselves name no second URL.
    const std::string expected = "https://imagery.example/export?f=image&bbox={L},{T},{R},{B}";
    EXPECT_EQ(Registered(2), (TRegistration{true, "s/{Z}/{Y}/{X}", expected, 1, true}));
    EXPECT_EQ(Registered(3), (TRegistration{true, "t/{Z}/{Y}/{X}", expected, 2, true}));
}

// The entries go in ascending key order, so a later entry under the same source id wins.
TEST_F(SourcesTest, AWmtsEntryWithKeyTwoAfterASatelliteSourceReplacesIt)
{
    // Written with key 2 first, but the order of keys counts: key 1 registers the satellite source
    // as 2, then the entry with key 2 takes its place.
    pz::shared_ptr<CStyleContainer> list = SourceList({{2, u"wmts", u"w", u"x", u"Wgs2x1", 0},
                                                       {1, u"satelliteExternal", u"s", nullptr, nullptr, -1}});
    MainController::SetSourcesFromStyle(list.get());
    EXPECT_EQ(Registered(2), (TRegistration{true, "w", "x", 2, false}));

    // Keys 3 and 9: the WGS satellite source comes after the entry with key 3.
    list = SourceList({{3, u"wmts", u"w", u"x", nullptr, -1}, {9, u"satelliteExternalWGS", u"s", nullptr, nullptr, -1}});
    MainController::SetSourcesFromStyle(list.get());
    EXPECT_EQ(Registered(3), (TRegistration{true, "s/{Z}/{Y}/{X}", "", 2, true}));
}

TEST_F(SourcesTest, NothingWithoutAListOrAController)
{
    // With no list the call returns without touching the registrations.
    MainController::SetSourcesFromStyle(nullptr);
    pz::shared_ptr<CStyleContainer> list = SourceList({{5, u"wmts", u"w", u"x", nullptr, -1}});
    // A null controller passed outright is not replaced by the current instance: that instance
    // exists here, and source 5 stays unregistered in it.
    MainController::SetSourcesFromStyle(nullptr, list.get());
    MainController::SetMaximumDownload(nullptr, 3);
    EXPECT_FALSE(Registered(5).registered);
    // With no instance left the one-argument forms have nowhere to write. Returning normally is
    // the whole check, as there is nothing to read back.
    m_pProviders.reset();
    ASSERT_EQ(dp::CDataProviderController::GetInstance(), nullptr);
    MainController::SetSourcesFromStyle(list.get());
    MainController::SetMaximumDownload(40);
}

// The seam of the style tests runs in place of the registration.
TEST_F(SourcesTest, ASourcesProcedureRunsInsteadOfTheRegistration)
{
    // Static because a lambda that converts to a plain function pointer cannot capture a local
    // variable.
    static IStyleContainer* s_seen = nullptr;
    MainController::SetSourcesFromStyleProc([](IStyleContainer* sources) { s_seen = sources; });
    pz::shared_ptr<CStyleContainer> list = SourceList({{5, u"wmts", u"w", u"x", nullptr, -1}});
    MainController::SetSourcesFromStyle(list.get());
    // The procedure is static too, so it is taken out again before the test ends; the last two
    // lines show that registration works once more.
    MainController::SetSourcesFromStyleProc(nullptr);
    EXPECT_EQ(s_seen, list.get());
    EXPECT_FALSE(Registered(5).registered);
    MainController::SetSourcesFromStyle(list.get());
    EXPECT_TRUE(Registered(5).registered);
}

// A data location that keeps the limit it is given.
class LimitLocation : public dp::CDataLocation {
public:
    void SetMaximumDownload(int value) override
    {
        // Notes the value first and then hands it on, so the base class acts as it would without
        // the recording.
        m_limits.push_back(value);
        CDataLocation::SetMaximumDownload(value);
    }
    std::vector<int> m_limits;
};

TEST_F(SourcesTest, TheDownloadLimitReachesTheDataLocation)
{
    // The controller on the next line owns this object. The raw pointer stays good because that
    // controller lives to the end of the test.
    LimitLocation* location = new LimitLocation();
    dp::CDataProviderController controller{pz::unique_ptr<dp::CDataProviderController::IDataLocation>(location)};
    MainController::SetMaximumDownload(&controller, 7);
    MainController::SetMaximumDownload(&controller, 40);
    EXPECT_EQ(location->m_limits, (std::vector<int>{7, 40}));
    // The framework's own location stores the limit and still answers the largest batch.
    MainController::SetMaximumDownload(40);
    // 2147483647 is 2^31 - 1, the largest 32-bit int, and not the 40 just set.
    EXPECT_EQ(m_pProviders->GetDataLocation()->GetMaximumDownload(), 2147483647);
}

// A tile download of one provider pair that tells when the pool is done with it.
class ProbeDownloader : public dp::online::CDownloader {
public:
    ProbeDownloader(uint32 type, uint32 param, std::shared_ptr<std::atomic<bool>> done)
        : CDownloader(type, param, {}), m_pDone(std::move(done))
    {
    }
    // The pool deletes the downloader when it has finished with it, which makes the destructor the
    // signal that the test waits for.
    ~ProbeDownloader() override { *m_pDone = true; }
    int32 HttpDataReceived(const signed char*, uint32) override { return 0; }
    void HttpRequestCompleted(int32) override {}
    pz::StringA RelativeUrl() const override { return pz::StringA("/probe"); }

private:
    // Shared and atomic, since the test reads the flag after the probe is gone and the probe may
    // end on another thread.
    std::shared_ptr<std::atomic<bool>> m_pDone;
};

class SourceHostTest : public qortest::OnlineDownloaderTest {
protected:
    void TearDown() override
    {
        // The extra server stops before the base fixture takes down what it set up.
        m_OwnHost.Stop();
        OnlineDownloaderTest::TearDown();
    }
    // The headers of the one request that a download of the pair sent to server.
    qortest::SeenRequest Fetch(uint32 type, uint32 param, qortest::HttpTestServer& server)
    {
        // The server keeps counting over several fetches, so the check below compares against the
        // count before this one.
        const size_t before = server.RequestCount();
        auto done = std::make_shared<std::atomic<bool>>(false);
        Register(dp::online::CDownloader::GetRequestType(type, param, 1));
        pz::shared_ptr<pz::BinMem> body = pz::make_shared<pz::BinMem>();
        body->Write("x", 1);
        // Writing leaves the position behind the byte; without going back, a reader would start at
        // the end of the body.
        body->SeekStart();
        // Allocated with a bare new because the pool takes the probe over and deletes it. The test
        // must not touch it after this call.
        EXPECT_TRUE((new ProbeDownloader(type, param, done))->MakeRequest(body, 1, 1));
        // The request count and the last request are read only after the download has ended, or
        // they could still change.
        EXPECT_TRUE(qortest::Eventually([&] { return done->load(); }));
        EXPECT_EQ(server.RequestCount(), before + 1);
        return server.Last();
    }

    qortest::HttpTestServer m_OwnHost;
};

// A host that a style names is anyone's: the application's token goes only to the online
// services' own host.
TEST_F(SourceHostTest, AStylesSourceHostGetsNoAuthorization)
{
    ASSERT_TRUE(m_OwnHost.Start());
    Host().m_Authorization = "Authorization: Bearer app-token";
    // Points the online services at the test's own host, which is where the last fetch, Fetch(3,
    // 9), arrives. The fixture's m_Server plays the host named by the style.
    Locator().m_Urls[2] = m_OwnHost.Url("");
    const std::string styleHost = m_Server.Url("");
    // The pointer from the temporary StringW lasts to the end of this statement, and SourceList
    // has made its own string of the text by then.
    pz::shared_ptr<CStyleContainer> list =
        SourceList({{9, u"wmts", pz::StringW(styleHost.c_str()).GetPtr(), nullptr, u"WebMercator", -1}});
    MainController::SetSourcesFromStyle(list.get());
    // A second list adds to the first one: source 9 stays registered and the loop below still
    // fetches it.
    list = SourceList({{1, u"satelliteExternal", pz::StringW(styleHost.c_str()).GetPtr(), nullptr, nullptr, -1}});
    MainController::SetSourcesFromStyle(list.get());

    for (unsigned int source : {9u, 2u}) {
        SCOPED_TRACE(source);
        // Fetch expects one more request at m_Server, so the missing header is that of a request
        // which did reach the style's host.
        const qortest::SeenRequest seen = Fetch(11, source, m_Server);
        EXPECT_FALSE(seen.Has("Authorization"));
    }
    // The counterpart: the same token does go out to the own host, so its absence above is not due
    // to a token that was never set.
    const qortest::SeenRequest own = Fetch(3, 9, m_OwnHost);
    EXPECT_EQ(own.Header("Authorization"), "Bearer app-token");
}

} // namespace MainControllerSources_test
} // namespace
