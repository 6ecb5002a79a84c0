// The encyclopaedia client's images against the loopback MediaWiki over HTTPS: the image lists
// of the chosen page collected into one manager, the downloads with their answers, their limit
// of two in flight, their cancellation, and downloads that outlive their chain or the client.
#include "WikiImagesFixture.h"
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>

namespace {
namespace WikiImagesThreads_test {

using namespace qortest;
using qorImpl::CLandmark;

// Drives the encyclopaedia client end to end: a request starts a chain whose image lists land in
// one images manager, and downloads from that manager fill the cache folder, the target icon and
// the listener's report. The chain tests script a loopback wiki and run the whole request, while
// the download tests install a ready list and go straight to RequestImage. Gates hold the server's
// handlers so that a test can look at the count in flight, cancel or destroy the client at a known
// moment. Reports are read after ticks, so waiting for one goes through Completes or Tick. The
// last test forks a writer and kills it to check the cache file's wholeness.
const std::string kListQuery = "/w/api.php?action=query&generator=images&gimlimit=500&prop=imageinfo"
                               "&iiprop=url|extmetadata&iiextmetadatafilter=ImageDescription&origin=*&format=json"
                               "&redirects&formatversion=2&&utf8&titles=";

// A chain from "fr:Tour Eiffel" with the interface in German: lists of de, fr and en.
class WikiImageChainTest : public WikiImagesTest {
protected:
    // Scripts six image entries over three languages, of which three survive the filter: Karte.png
    // and Metro map.jpg drop out, and the two "bei Nacht" entries differ only in the case of their
    // addresses and count as one. A test that wants another answer for a language calls Images
    // again afterwards.
    void ScriptTour()
    {
        m_Wiki.Links("fr", "Tour Eiffel",
                     WikiLinksAnswer("Tour Eiffel", {{"de", "Eiffelturm", "https://de.wiki.test/wiki/Eiffelturm"},
                                                     {"en", "Eiffel Tower", "https://en.wiki.test/wiki/Eiffel_Tower"}}));
        m_Wiki.Extract("de", "Eiffelturm", WikiExtractAnswer("Eiffelturm", "Der Eiffelturm ist ein Turm."));
        m_Wiki.Images("de", "Eiffelturm",
                      WikiImageListAnswer({{"Datei:Eiffelturm bei Nacht.jpg", kUpload + "a/ab/Nacht.jpg", "Nacht"},
                                           {"Datei:Karte.png", kUpload + "k/Karte.png", "Karte"}}));
        m_Wiki.Images("fr", "Tour_Eiffel",
                      WikiImageListAnswer({{"Fichier:Paris:Tour.jpg", kUpload + "b/bc/Tour.jpg", "La tour Eiffel"},
                                           {"Fichier:Eiffelturm bei Nacht.jpg", kUpload + "A/AB/NACHT.jpg", "Nuit"}}));
        m_Wiki.Images("en", "Eiffel_Tower",
                      WikiImageListAnswer({{"File:Seine & Eiffelturm.jpg", kUpload + "c/cd/Seine.jpg", "Seine"},
                                           {"File:Metro map.jpg", kUpload + "d/de/Metro.jpg", "Metro"}}));
    }
    // The landmark lives only for this call, so the chain runs on without it. The progress must
    // outlive the chain, which reports to it later.
    int RequestTour(WikiProgress& progress)
    {
        CLandmark landmark;
        AddExtra(landmark, "xq_wiki_info = fr:Tour Eiffel");
        return Request(landmark, progress);
    }
    const std::string kUpload = "https://upload.wiki.test/wikipedia/commons/";
};

TEST_F(WikiImageChainTest, ListsOfEveryKeptLanguageCollectIntoOneManagerFilteredOnce)
{
    ScriptTour();
    // The capture must stand before the request, since the completion lines counted below are
    // logged while the chain runs.
    ScopedCaptureLog log(1);
    WikiProgress& progress = NewProgress();
    ASSERT_EQ(RequestTour(progress), 0);
    ASSERT_TRUE(Completes(progress));
    // Further ticks after the first report give a second one the chance to show; without them the
    // comparison with exactly one event would prove little.
    Settle(3);
    EXPECT_EQ(progress.Events(), std::vector<std::string>{"complete 0"});
    std::vector<std::string> lists;
    for (const std::string& seen : m_Wiki.Seen())
        if (seen.find(" images ") != std::string::npos)
            lists.push_back(seen);
    // The three list requests may arrive in any order, so the comparison is made on the sorted
    // lines.
    std::sort(lists.begin(), lists.end());
    EXPECT_EQ(lists, (std::vector<std::string>{"de images Eiffelturm", "en images Eiffel_Tower", "fr images Tour_Eiffel"}));
    std::vector<std::string> targets;
    for (const SeenRequest& r : m_Wiki.Server().Requests())
        if (r.target.find("generator=images") != std::string::npos)
            targets.push_back(r.Header("Host") + r.target);
    // Compares the address as sent, Host header included, so a changed parameter, order or
    // escaping in the query shows here. The page title goes out with an underscore, although the
    // landmark named it with a space.
    EXPECT_NE(std::find(targets.begin(), targets.end(), "fr.wiki.test" + kListQuery + "Tour_Eiffel"), targets.end());
    EXPECT_EQ(log.Matching("<Wiki> http request completed imagelist: error_code: 0, status_code: 200").size(), 3u);

    // The title is the chosen page's: the German one. A second filtering would have cut the
    // namespace of "Paris:Tour.jpg" again; the same address in capitals leaves one image.
    ASSERT_EQ(m_pInfo->GetImagesCount(), 3);
    // Titles come without namespace and extension: "Fichier:Paris:Tour.jpg" loses "Fichier:" and
    // ".jpg" and leaves "Paris:Tour". The order is fixed whatever order the lists arrived in, and
    // the two images with "Eiffelturm" in their names stand first.
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        qorImpl::CString title;
        ASSERT_EQ(m_pInfo->GetImageTitle(i, &title), 0);
        names.push_back(WikiText(&title));
    }
    EXPECT_EQ(names[0], "Eiffelturm bei Nacht");
    EXPECT_EQ(names[1], "Seine & Eiffelturm");
    EXPECT_EQ(names[2], "Paris:Tour");
}

TEST_F(WikiImageChainTest, ListRequestsGoUnderTheirTypeWithTheManagersIdentity)
{
    ScriptTour();
    // The gate must be in place before the request, or the first handlers would answer without
    // stopping.
    m_Wiki.Hold(&m_Gate);
    WikiProgress& progress = NewProgress();
    ASSERT_EQ(RequestTour(progress), 0);
    // Links and extract pass; the lists wait.
    m_Gate.Release(1);
    // One passed and at least three arrived means that two or more requests are held at the
    // server, so the chain cannot finish while the pool is inspected.
    ASSERT_TRUE(Eventually([&] { return m_Gate.Passed() == 1 && m_Gate.Arrived() >= 3; }));
    pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance();
    // Waits for a running list request first: over an empty result the loop below would check
    // nothing and still pass.
    ASSERT_TRUE(Eventually([&] { return !pz::HTTPConnectionPoolProbe::RunningTagsAndObservers(*pool, 0x22000002).empty(); }));
    size_t identity = 0;
    {
        pz::ThreadSyncLock lock(m_pInfo->GetState()->m_Sync);
        // The manager's address serves as the tag of its requests. It is read under the state's
        // lock because the chain's own threads use the same request record.
        identity = reinterpret_cast<size_t>(Current().m_pImagesManager.get());
    }
    ASSERT_NE(identity, 0u);
    for (const auto& running : pz::HTTPConnectionPoolProbe::RunningTagsAndObservers(*pool, 0x22000002))
        EXPECT_EQ(running.first, identity);
    // The held handlers have to be let go before completion can be awaited, as the chain reports
    // only after its lists are answered.
    m_Gate.Open();
    ASSERT_TRUE(Completes(progress));
    EXPECT_EQ(progress.Events(), std::vector<std::string>{"complete 0"});
}

TEST_F(WikiImageChainTest, AnUnparsableListReportsAndNeverCompletes)
{
    ScriptTour();
    // Replaces the English answer with JSON that breaks off, while the German and French lists
    // stay good. One bad list is enough for the whole chain to report -1, and the two good ones do
    // not yield a partial count: GetImagesCount answers -1.
    m_Wiki.Images("en", "Eiffel_Tower", "{\"query\": [");
    WikiProgress& progress = NewProgress();
    ASSERT_EQ(RequestTour(progress), 0);
    ASSERT_TRUE(Completes(progress));
    Settle(5);
    EXPECT_EQ(progress.Events(), std::vector<std::string>{"complete -1"});
    EXPECT_EQ(m_pInfo->GetImagesCount(), -1);
}

// One image "Tower.jpg" in a complete list, downloads answered by the loopback server.
class WikiDownloadTest : public WikiImagesTest {
protected:
    // The base class has to run first, because InstallList reads the state of the client it
    // creates. No chain runs here: the list goes straight into the current request, so the server
    // sees nothing but downloads.
    void SetUp() override
    {
        WikiImagesTest::SetUp();
        m_pManager = InstallList(WikiImageListAnswer({{"File:Tower.jpg", "https://upload.wiki.test/commons/a/ab/Tower.jpg", "T"},
                                                      {"File:Other.jpg", "https://upload.wiki.test/commons/c/cd/Other.jpg", "O"}}),
                                 u"Tower");
    }
    // The test's own reference to the manager goes before the base class takes down the gates, the
    // server and the client.
    void TearDown() override
    {
        m_pManager.reset();
        WikiImagesTest::TearDown();
    }
    // The index counts in the filtered list, and the quality is the picture's width in pixels. The
    // return value tells only whether the request was accepted; the outcome arrives later through
    // the progress.
    int Download(WikiProgress& progress, icon::CProtofileIcon& icon, int quality = 720, int index = 0)
    {
        return m_pInfo->RequestImage(qor::Listener<qor::IProgressListener>(&progress), icon, index,
                                     qor::EExternalImageQuality(quality));
    }
    // Reads the flag under the manager's lock, since a download may set it from another thread.
    // The index is not checked and must lie within the list.
    bool Invalid(int index)
    {
        pz::ThreadSyncLock lock(m_pManager->GetSync());
        return m_pManager->GetImages()[size_t(index)].IsInvalid();
    }
    // Serves path with a handler that waits at gate before it answers body.
    void HoldAt(const std::string& path, Gate& gate, const std::string& body)
    {
        // The gate is captured by reference and must outlive the handler, which is why tests pass
        // the fixture's gates. The body is copied, so it may be a local of the caller.
        m_Wiki.Server().Handle(path, [&gate, body](const httplib::Request&, httplib::Response& res) {
            gate.Pass();
            res.set_content(body, "image/jpeg");
        });
    }

    // Serves path with the header and the body's first bytes, then waits at gate.
    void HeaderThenHold(const std::string& path, Gate& gate, const std::string& body)
    {
        m_Wiki.Server().Handle(path, [&gate, body](const httplib::Request&, httplib::Response& res) {
            // The provider is called again with the offset reached so far: at 0 it sends 100
            // bytes, and at 100 it stops at the gate and then ends the body. An arrival at the
            // gate thus means that the first part has already been written. The body needs at
            // least 100 bytes.
            res.set_chunked_content_provider("image/jpeg", [&gate, body](size_t offset, httplib::DataSink& sink) {
                if (offset == 0)
                    return sink.write(body.data(), 100);
                gate.Pass();
                sink.done();
                return true;
            });
        });
    }

    // The thumbnail address puts "thumb" after "/commons" and appends the width and the name:
    // /commons/a/ab/Tower.jpg at 720 becomes /commons/thumb/a/ab/Tower.jpg/720px-Tower.jpg.
    const std::string kPath720 = "/commons/thumb/a/ab/Tower.jpg/720px-Tower.jpg";
    const std::string kOther720 = "/commons/thumb/c/cd/Other.jpg/720px-Other.jpg";
    pz::shared_ptr<qorImpl::WikiImagesManager> m_pManager;
};

TEST_F(WikiDownloadTest, AnswersDecideFileIconAndReport)
{
    const std::string jpeg = MakeJpeg(40, 30);
    struct Case {
        const char* name;
        std::function<void(HttpTestServer&, const std::string&)> serve;
        const char* report;
        bool cached;
        bool invalid;
    };
    // The table separates lasting failures from passing ones. A wrong format or a 404 marks the
    // image invalid, so later requests end without asking the server; a 500 or a length mismatch
    // leaves it valid and open to another try. The 404 row serves nothing itself and relies on the
    // default handler set in the loop.
    const Case cases[] = {
        {"jpeg", [&](HttpTestServer& s, const std::string& p) { s.Reply(p, 200, jpeg, {}, "image/jpeg"); }, "complete 0", true, false},
        // No announced length: the body is taken as it comes.
        {"chunked jpeg",
         [&](HttpTestServer& s, const std::string& p) {
             s.Handle(p, [&](const httplib::Request&, httplib::Response& res) {
                 // Sends at most 100 bytes a call, so a body of 250 bytes would go out as 100, 100
                 // and 50, and the call at offset 250 ends it.
                 res.set_chunked_content_provider("image/jpeg", [&](size_t offset, httplib::DataSink& sink) {
                     if (offset < jpeg.size())
                         sink.write(jpeg.data() + offset, std::min<size_t>(100, jpeg.size() - offset));
                     else
                         sink.done();
                     return true;
                 });
             });
         },
         "complete 0", true, false},
        {"png", [](HttpTestServer& s, const std::string& p) { s.Reply(p, 200, PngBytes(), {}, "image/png"); }, "complete -6", false, true},
        {"gif", [](HttpTestServer& s, const std::string& p) { s.Reply(p, 200, GifBytes(), {}, "image/gif"); }, "complete -6", false, true},
        {"webp", [](HttpTestServer& s, const std::string& p) { s.Reply(p, 200, WebpBytes(), {}, "image/webp"); }, "complete -6", false, true},
        {"404", [](HttpTestServer&, const std::string&) {}, "complete -11", false, true},
        {"500", [&](HttpTestServer& s, const std::string& p) { s.Reply(p, 500, jpeg); }, "complete -1", false, false},
        {"announced length differs",
         [&](HttpTestServer& s, const std::string& p) { s.Reply(p, 200, jpeg, {{"X-Q47-UNCOMPRESSED-SIZE", "5"}}, "image/jpeg"); },
         "complete -27", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedCaptureLog log(1);
        // A new list for each case, because an invalid mark left by the case before would answer
        // the request without reaching the server.
        m_pManager = InstallList(WikiImageListAnswer({{"File:Tower.jpg", "https://upload.wiki.test/commons/a/ab/Tower.jpg", "T"}}),
                                 u"Tower");
        // A file cached by an earlier case would also end the download early, so the folder is
        // emptied as well.
        std::filesystem::remove_all(m_Folder);
        // Set before the case's own handler, which replaces it where there is one; otherwise the
        // handler of the previous case would still answer.
        m_Wiki.Server().Handle(kPath720, [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        c.serve(m_Wiki.Server(), kPath720);
        WikiProgress& progress = NewProgress();
        TargetIcon icon;
        ASSERT_EQ(Download(progress, icon), 0);
        ASSERT_TRUE(Completes(progress));
        Settle(2);
        EXPECT_EQ(progress.Events(), std::vector<std::string>{c.report});
        EXPECT_EQ(m_Wiki.Server().Last().target, kPath720);
        EXPECT_EQ(m_Wiki.Server().Last().Header("Host"), "upload.wiki.test");
        EXPECT_EQ(CachedFiles(), c.cached ? std::vector<std::string>{"MQp-Tower.jpg"} : std::vector<std::string>{});
        if (c.cached) {
            EXPECT_EQ(ReadText(m_Folder + "MQp-Tower.jpg"), jpeg);
            EXPECT_TRUE(icon.IsValid());
            // The icon's identity is compared with that of an icon built from the same kind of
            // values, which ties the downloaded picture to the expected arguments and not merely
            // to being valid.
            EXPECT_EQ(icon.GetUid(), icon::CProtofileIcon(pz::Icon(), 31, 0, 0).GetUid());
        }
        EXPECT_EQ(Invalid(0), c.invalid);
        EXPECT_EQ(log.Matching("<Wiki> Http request completed for image: 0, error_code: 0, status_code: ").size(), 1u);
        EXPECT_EQ(InFlight(), 0);
    }
}

TEST_F(WikiDownloadTest, CachedAndInvalidImagesAnswerAtTheNextTickWithoutARequest)
{
    std::filesystem::create_directories(m_Folder);
    const std::string jpeg = MakeJpeg(24, 16);
    // Width 1080 looks for the prefix "HQp-", so this file stands in the cache exactly where the
    // request below will look.
    WriteText(m_Folder + "HQp-Tower.jpg", jpeg);
    WikiProgress& progress = NewProgress();
    TargetIcon icon;
    EXPECT_EQ(Download(progress, icon, 1080), 0);
    EXPECT_TRUE(icon.IsValid()) << "the icon is set at once";
    // The listener is not called from within RequestImage: the icon is ready on return, but the
    // report waits for the tick.
    EXPECT_TRUE(progress.Events().empty());
    Tick();
    EXPECT_EQ(progress.Events(), std::vector<std::string>{"complete 0"});

    {
        pz::ThreadSyncLock lock(m_pManager->GetSync());
        m_pManager->GetImages()[1].SetInvalid();
    }
    WikiProgress& invalid = NewProgress();
    EXPECT_EQ(Download(invalid, icon, 720, 1), 0);
    EXPECT_TRUE(invalid.Events().empty());
    Tick();
    EXPECT_EQ(invalid.Events(), std::vector<std::string>{"complete -1"});
    // With two images the valid indexes are 0 and 1, so -1 and 2 are the nearest ones outside.
    // They are refused by the return value alone, and the event count below stays at 1.
    for (int bad : {-1, 2})
        EXPECT_EQ(Download(invalid, icon, 720, bad), -1);
    Settle(3);
    EXPECT_EQ(invalid.Events().size(), 1u);
    EXPECT_EQ(m_Wiki.Server().RequestCount(), 0u);
}

TEST_F(WikiDownloadTest, WidthGoesIntoTheAddressAndThePrefixIntoTheCacheName)
{
    const std::string jpeg = MakeJpeg(8, 8);
    struct Case {
        int quality;
        const char* path;
        const char* file;
    };
    // 480 and 1080 have prefixes of their own, as 720 has "MQp-". A width outside these, such as
    // 600, still goes into the address but is cached under the bare file name.
    const Case cases[] = {{480, "/commons/thumb/a/ab/Tower.jpg/480px-Tower.jpg", "LQp-Tower.jpg"},
                          {1080, "/commons/thumb/a/ab/Tower.jpg/1080px-Tower.jpg", "HQp-Tower.jpg"},
                          {600, "/commons/thumb/a/ab/Tower.jpg/600px-Tower.jpg", "Tower.jpg"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quality);
        std::filesystem::remove_all(m_Folder);
        m_Wiki.Server().Reply(c.path, 200, jpeg, {}, "image/jpeg");
        WikiProgress& progress = NewProgress();
        TargetIcon icon;
        ASSERT_EQ(Download(progress, icon, c.quality), 0);
        ASSERT_TRUE(Completes(progress));
        EXPECT_EQ(progress.Events(), std::vector<std::string>{"complete 0"});
        EXPECT_EQ(CachedFiles(), std::vector<std::string>{c.file});
        pz::StringW path;
        // The cache lookup must build the same name from index and quality as the download did, or
        // a stored picture would be fetched again.
        EXPECT_TRUE(m_pInfo->IsImageCached(0, qor::EExternalImageQuality(c.quality), path));
    }
}

TEST_F(WikiDownloadTest, ABodyAboveTheReplyBoundStopsWithoutAFile)
{
    std::string big = MakeJpeg(8, 8);
    // 16 MiB are 16777216 bytes, and the body has one more. It still begins as a proper JPEG, so
    // the size and not the format ends the download.
    big.resize((16u << 20) + 1, '\0');
    m_Wiki.Server().Reply(kPath720, 200, big, {}, "image/jpeg");
    WikiProgress& progress = NewProgress();
    TargetIcon icon;
    ASSERT_EQ(Download(progress, icon), 0);
    // 16 MiB over TLS take a while under the sanitizers.
    ASSERT_TRUE(Eventually(
        [&] {
            // The wait ticks by itself, since the report is delivered by a tick and would
            // otherwise never show.
            Tick();
            return !progress.Events().empty();
        },
        60000));
    EXPECT_EQ(progress.Events(), std::vector<std::string>{"complete -27"});
    EXPECT_TRUE(CachedFiles().empty());
}

TEST_F(WikiDownloadTest, AFileThatCannotBeMadeOrWrittenWholeLeavesNothing)
{
    const std::string jpeg = MakeJpeg(64, 64);
    m_Wiki.Server().Reply(kPath720, 200, jpeg, {}, "image/jpeg");
    {
        // The cache folder is a file: nothing can be made in it.
        std::filesystem::remove_all(m_Folder);
        // The last character is cut because m_Folder ends in a slash, and a path with a trailing
        // slash cannot name a plain file.
        WriteText(m_Folder.substr(0, m_Folder.size() - 1), "not a folder");
        WikiProgress& progress = NewProgress();
        TargetIcon icon;
        ASSERT_EQ(Download(progress, icon), 0);
        ASSERT_TRUE(Completes(progress));
        EXPECT_EQ(progress.Events(), std::vector<std::string>{"complete -6"});
        EXPECT_TRUE(Invalid(0));
        // The plain file has to go, or the folder could not be created for the second part.
        std::filesystem::remove(m_Folder.substr(0, m_Folder.size() - 1));
    }
    {
        // Files may not grow past 100 bytes: the write stops short.
        m_Wiki.Server().Reply(kOther720, 200, jpeg, {}, "image/jpeg");
        std::filesystem::create_directories(m_Folder);
        rlimit saved{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
        // write fail with an error that the code under test can handle.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        // Only the soft limit is lowered; the hard one stays, so the process may raise the soft
        // limit again without privileges.
        small.rlim_cur = 100;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        WikiProgress& progress = NewProgress();
        TargetIcon icon;
        // Takes image 1, since the first part left image 0 invalid and a request for it would not
        // reach the file writer.
        ASSERT_EQ(Download(progress, icon, 720, 1), 0);
        // The result is kept and asserted only after limit and signal handler are restored,
        // because a failing ASSERT returns at once and would leave both changed for the tests that
        // follow.
        const bool completed = Completes(progress);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        ASSERT_TRUE(completed);
        EXPECT_EQ(progress.Events(), std::vector<std::string>{"complete -6"});
        EXPECT_TRUE(Invalid(1));
        EXPECT_TRUE(CachedFiles().empty());
    }
}

TEST_F(WikiDownloadTest, TwoDownloadsInFlightAtMostAndCancelByListener)
{
    const std::string jpeg = MakeJpeg(8, 8);
    HoldAt(kPath720, m_Hold1, jpeg);
    // The two downloads are held at different stages: the first before any answer, the second with
    // its header and first bytes already sent.
    HeaderThenHold(kOther720, m_Hold2, jpeg);
    WikiProgress& first = NewProgress();
    WikiProgress& second = NewProgress();
    WikiProgress& third = NewProgress();
    TargetIcon a, b, c;
    ASSERT_EQ(Download(first, a, 720, 0), 0);
    ASSERT_EQ(Download(second, b, 720, 1), 0);
    ASSERT_TRUE(Eventually([&] { return m_Hold1.Arrived() == 1 && m_Hold2.Arrived() == 1; }));
    // The limit counts downloads, not images: this one asks for image 0 at another width and is
    // still refused, at once and by return value.
    EXPECT_EQ(Download(third, c, 480, 0), -38);
    m_Hold1.Open();
    ASSERT_TRUE(Completes(first));
    EXPECT_EQ(first.Events(), std::vector<std::string>{"complete 0"});
    m_Wiki.Server().Reply("/commons/thumb/a/ab/Tower.jpg/480px-Tower.jpg", 200, jpeg, {}, "image/jpeg");
    EXPECT_EQ(Download(third, c, 480, 0), 0) << "accepted again after one ended";
    ASSERT_TRUE(Completes(third));

    // The second still waits after its header: cancelled by its listener it reports nothing, and
    // an empty listener cancels nothing.
    qorImpl::CWikiInfo::CancelImageContentRequest(qor::Listener<qor::IProgressListener>());
    // Nothing is expected to happen, so there is no condition to wait for; the pause gives a
    // mistaken cancellation time to lower the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(InFlight(), 1);
    qorImpl::CWikiInfo::CancelImageInfoRequest(qor::Listener<qor::IProgressListener>(&second));
    // The second gate is still closed, so the count can reach 0 only through the cancellation and
    // not by the download's own end.
    ASSERT_TRUE(Eventually([&] { return InFlight() == 0; }));
    Settle(5);
    EXPECT_TRUE(second.Events().empty());
    EXPECT_EQ(CachedFiles(), (std::vector<std::string>{"LQp-Tower.jpg", "MQp-Tower.jpg"}));
}

// Downloads of a cancelled chain count down only their own chain's count.
TEST_F(WikiDownloadTest, DownloadsOfAnEarlierChainLeaveTheNextChainsLimit)
{
    const std::string jpeg = MakeJpeg(8, 8);
    HoldAt(kPath720, m_Hold1, jpeg);
    HoldAt(kOther720, m_Hold1, jpeg);
    WikiProgress& early1 = NewProgress();
    WikiProgress& early2 = NewProgress();
    TargetIcon a, b;
    ASSERT_EQ(Download(early1, a, 720, 0), 0);
    ASSERT_EQ(Download(early2, b, 720, 1), 0);
    ASSERT_TRUE(Eventually([&] { return m_Hold1.Arrived() == 2; }));
    m_pInfo->CancelInfo();
    // The count is 0 although both handlers are still held at the gate: the new request record
    // starts afresh and does not wait for the old downloads.
    EXPECT_EQ(InFlight(), 0);

    // The next chain's list, and two downloads of its own in flight.
    m_pManager = InstallList(WikiImageListAnswer({{"File:Tower.jpg", "https://upload.wiki.test/commons/a/ab/Tower.jpg", "T"},
                                                  {"File:Other.jpg", "https://upload.wiki.test/commons/c/cd/Other.jpg", "O"}}),
                             u"Tower");
    // Another width gives these downloads addresses and cache names of their own, so they cannot
    // meet the handlers or files of the earlier chain.
    HoldAt("/commons/thumb/a/ab/Tower.jpg/480px-Tower.jpg", m_Hold2, jpeg);
    HoldAt("/commons/thumb/c/cd/Other.jpg/480px-Other.jpg", m_Hold2, jpeg);
    WikiProgress& late1 = NewProgress();
    WikiProgress& late2 = NewProgress();
    WikiProgress& late3 = NewProgress();
    TargetIcon c, d, e;
    ASSERT_EQ(Download(late1, c, 480, 0), 0);
    ASSERT_EQ(Download(late2, d, 480, 1), 0);
    ASSERT_EQ(InFlight(), 2);

    // The earlier chain's downloads end: they still write their files and report.
    m_Hold1.Open();
    ASSERT_TRUE(Completes(early1));
    ASSERT_TRUE(Completes(early2));
    EXPECT_EQ(early1.Events(), std::vector<std::string>{"complete 0"});
    // Had the two ended downloads lowered this chain's count, it would stand at 0 and the request
    // below would be accepted as a third one in flight.
    EXPECT_EQ(InFlight(), 2);
    EXPECT_EQ(Download(late3, e, 1080, 0), -38);
    m_Hold2.Open();
    ASSERT_TRUE(Completes(late1));
    ASSERT_TRUE(Completes(late2));
    EXPECT_EQ(InFlight(), 0);
}

// A download that ends after the client is gone writes its file and reports (run under ASan too).
TEST_F(WikiDownloadTest, DownloadAfterTheClientIsGoneStillWritesAndReports)
{
    const std::string jpeg = MakeJpeg(20, 10);
    HoldAt(kPath720, m_Hold1, jpeg);
    WikiProgress& progress = NewProgress();
    TargetIcon icon;
    ASSERT_EQ(Download(progress, icon), 0);
    ASSERT_TRUE(Eventually([&] { return m_Hold1.Arrived() == 1; }));
    // The test drops its own reference too, so that it does not keep the manager alive for the
    // download. From here on InFlight and Invalid must not be called, as both read through these
    // pointers.
    m_pManager.reset();
    m_pInfo.reset();
    m_Hold1.Open();
    ASSERT_TRUE(Completes(progress));
    EXPECT_EQ(progress.Events(), std::vector<std::string>{"complete 0"});
    EXPECT_EQ(ReadText(m_Folder + "MQp-Tower.jpg"), jpeg);
    EXPECT_TRUE(icon.IsValid());
}

// A writer killed at any moment leaves under the cached name either nothing or the whole file,
// for an image and a photo alike.
class WikiImageKill : public PlatformTest {};

TEST_F(WikiImageKill, AWriterKilledPartWayLeavesNoPartialFileUnderTheCachedName)
{
    FileScratch scratch;
    const std::string folder = scratch.path() + "/";
    std::string body = MakeJpeg(64, 64);
    // 12 MiB make a write long enough for a kill to fall inside it.
    body.resize(12u << 20, 'x');
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        // Encyclopaedia images and business photos share the cache and its writer.
        const std::string path = folder + (round % 2 ? "AbC123o.jpg" : "MQp-Tower.jpg");
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const pz::StringW target(U16(path).c_str());
            // Rewrites the same file until killed. A failed write ends the loop, and the exit
            // status 3 then fails the check for SIGKILL in the parent.
            while (qorImpl::wiki::WriteWholeFile(target, body.data(), static_cast<unsigned long>(body.size()))) {
            }
            // Leaves without running exit handlers or the test framework's teardown, which belong
            // to the parent.
            _exit(3);
        }
        // Once a write is under way, at a different moment each round.
        const bool writing = Eventually([&] {
            std::error_code ec;
            // Counts entries of any name, so a file under another name also shows that writing has
            // begun. A folder that cannot be read counts as 0.
            return std::distance(std::filesystem::directory_iterator(folder, ec), std::filesystem::directory_iterator()) > 0;
        });
        // The delays run from 300 to 3800 microseconds in steps of 700, so the six kills fall at
        // different points of the write.
        if (writing)
            std::this_thread::sleep_for(std::chrono::microseconds(700 * round + 300));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Asserted only after the kill and waitpid, so a failure leaves no child behind that goes
        // on writing.
        ASSERT_TRUE(writing);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
        // A missing file is a valid outcome, as the kill may come before the first write is
        // finished. If the name exists, its content must equal the whole body.
        if (FileExists(path)) {
            EXPECT_EQ(ReadText(path), body);
        }
    }
}

} // namespace WikiImagesThreads_test
} // namespace
