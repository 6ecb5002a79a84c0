// The resource updater: its report over the loopback server, its answer side fed through the
// observer's pipeline, applying the received files and its lifecycle.
#include "Platform/IO/FileTestUtil.h"
#include "support/Eventually.h"
#include "support/HostHooks.h"
#include "support/HttpTestServer.h"
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/Internet/HttpEngineHeader.h>
#include <Platform/Internet/ResourceUpdater.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace {
namespace ResourceUpdater_test {

namespace {

using pz::ResourceUpdater;
using qortest::Exists;
using qortest::ReadText;
using qortest::U16;
using qortest::U8;
using qortest::WriteText;

// The peer: OpenSSL's MD5 in lower-case hex.
std::string PeerMd5(const std::string& bytes)
{
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(bytes.data(), bytes.size(), d, &n, EVP_md5(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < n; ++i) {
        out += hex[d[i] >> 4];
        out += hex[d[i] & 15];
    }
    return out;
}

std::string Le32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// One file of an answer: its path and digest, each after a 32-bit length, then its bytes.
std::string AnswerChunk(const std::string& path, const std::string& digest, const std::string& content)
{
    return Le32(uint32_t(path.size())) + path + Le32(uint32_t(digest.size())) + digest + content;
}

// Set on a thread that builds a report: the updater asks for the required exceptions there.
thread_local bool t_bBuildsReport = false;

class Listener : public ResourceUpdater::IResourceUpdaterListener {
public:
    void ResourceUpdateFinish(uint32 count, int32 result) override
    {
        Add("finish " + std::to_string(count) + " " + std::to_string(result));
    }
    void ResourceReady(const wchar* path) override { Add("ready " + U8(path)); }
    void ResourceUpdated(const wchar* path, int32 result) override
    {
        Add("updated " + U8(path) + " " + std::to_string(result));
    }
    const char* GetReqURL() const override { return m_Url.empty() ? nullptr : m_Url.c_str(); }
    uint32 GetReqId() const override { return 31; }
    pz::pair<const uint32*, const uint32*> GetRequiredExceptions() const override
    {
        t_bBuildsReport = true;
        pz::pair<const uint32*, const uint32*> r;
        r.first = m_Exceptions.data();
        r.second = m_Exceptions.data() + m_Exceptions.size();
        return r;
    }
    pz::HTTPConnectionPool::ITransfer* GetTransferStats() override { return nullptr; }

    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Events;
    }
    std::string m_Url;
    std::vector<uint32> m_Exceptions;

private:
    void Add(const std::string& e)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Events.push_back(e);
    }
    std::mutex m_Mutex;
    std::vector<std::string> m_Events;
};

// Counts the ends of the collection threads, which the platform reports on the ending thread as
// its record goes.
class UpdaterHost : public qortest::TimerHostHooks {
public:
    void UnregisterThread(unsigned long) override
    {
        if (t_bBuildsReport)
            ++m_nCollectionsEnded;
    }
    // Plain on purpose: only the updater's wait for its collection thread orders the count before
    // the test reads it (the thread sanitizer checks that order).
    int m_nCollectionsEnded = 0;
};

// A running platform with its resource and data folders in a scratch folder, a host whose
// external timer this thread drives (it is the API thread), and a loopback server.
class Updater : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        ASSERT_FALSE(m_Dir.path().empty());
        std::filesystem::create_directories(P("res"));
        std::filesystem::create_directories(P("data"));
        ASSERT_TRUE(pz::Platform::GetPlatformData()->m_pSystem->SetAppPaths(U16(P("res")).c_str(), true,
                                                                             U16(P("data")).c_str(), true));
        pz::Platform::RegisterExtFunct(&m_Host);
        m_pTimer = pz::Platform::GetMainTimer(true);
        ASSERT_NE(m_pTimer, nullptr);
        ASSERT_TRUE(m_Server.Start());
        m_Listener.m_Url = m_Server.Url("/check");
    }
    void TearDown() override
    {
        m_Gate.Open();
        m_pUpdater.reset();
        m_Server.Stop();
        pz::Platform::StopMainTimer();
        pz::Platform::RegisterExtFunct(nullptr);
        PlatformTest::TearDown();
    }
    std::string P(const std::string& rel) const { return m_Dir / rel; }
    void Make(const std::string& rel, const std::string& text, long mtime = 0)
    {
        std::filesystem::create_directories(std::filesystem::path(P(rel)).parent_path());
        WriteText(P(rel), text);
        if (mtime) {
            std::filesystem::last_write_time(P(rel), std::filesystem::file_time_type::clock::now() -
                                                         std::chrono::hours(1000) + std::chrono::seconds(mtime));
        }
    }
    ResourceUpdater& Init(std::vector<const char16_t*> folders)
    {
        m_pUpdater.reset(new ResourceUpdater(&m_Listener));
        pz::vector<pz::StringW> list;
        for (const char16_t* f : folders)
            list.push_back(pz::StringW(f));
        EXPECT_TRUE(m_pUpdater->Init(u"Data\\Temporary\\ResDownload", list));
        return *m_pUpdater;
    }
    std::string Download(const std::string& rel = "") const
    {
        return m_Dir / ("res/Data/Temporary/ResDownload/" + rel);
    }
    // Ticks the main timer until pred holds.
    template <class Pred> bool TickUntil(Pred pred)
    {
        return qortest::Eventually([&] {
            m_pTimer->TimerEvent();
            return pred();
        });
    }
    size_t Finishes()
    {
        size_t f = 0;
        for (const std::string& e : m_Listener.Events())
            f += e.rfind("finish", 0) == 0;
        return f;
    }
    bool Finished(size_t n = 1)
    {
        return TickUntil([&] { return Finishes() >= n; });
    }
    // One check whose answer is plain: the server's copy of the report.
    qortest::SeenRequest RunCheck(ResourceUpdater& u)
    {
        m_Server.Reply("/check", 200, "");
        const size_t before = m_Server.RequestCount();
        u.TimerEvent();
        EXPECT_TRUE(qortest::Eventually([&] { return m_Server.RequestCount() > before; }));
        EXPECT_TRUE(Finished(Finishes() + 1));
        return m_Server.Last();
    }
    // Answer chunks through the observer's pipeline, as the pooled engine hands them on.
    int32 Answer(ResourceUpdater& u, const std::vector<std::string>& pieces)
    {
        pz::HttpEngineHeader header(pz::StringA("HTTP/1.1 200 OK\r\nX-Q47-ENCODING: Chunked\r\n\r\n"), false);
        u._HttpHeaderReceived(header);
        for (const std::string& piece : pieces)
            if (int32 r = u._HttpDataReceived(reinterpret_cast<const signed char*>(piece.data()), uint32(piece.size())))
                return r;
        return 0;
    }
    std::vector<std::string> FilesUnder(const std::string& root) const
    {
        std::vector<std::string> out;
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (it->is_regular_file())
                out.push_back(std::filesystem::relative(it->path(), root).string());
        std::sort(out.begin(), out.end());
        return out;
    }

    qortest::FileScratch m_Dir;
    UpdaterHost m_Host;
    pz::MultiTimer* m_pTimer = nullptr;
    qortest::Gate m_Gate; // outlives the server's handlers
    qortest::HttpTestServer m_Server;
    Listener m_Listener;
    std::unique_ptr<ResourceUpdater> m_pUpdater;
};

// The download folder is deleted whole at every check: a relative folder that is empty or
// leaves the resource base is refused. A second Init while the timer runs is refused too.
TEST_F(Updater, InitRefusesASecondCallAndFoldersOutsideTheBase)
{
    const char16_t* refused[] = {nullptr, u"", u".", u"./", u"..", u"../x", u"/abs", u"\\abs", u"a/../..",
                                 u"a\\..\\..\\b", u"a/..", u"C:\\x", u"file:x"};
    for (const char16_t* folder : refused) {
        ResourceUpdater u(&m_Listener);
        EXPECT_FALSE(u.Init(folder, pz::vector<pz::StringW>())) << (folder ? U8(folder) : "null");
        EXPECT_FALSE(u.IsRunning());
    }
    ResourceUpdater& u = Init({u"Data\\Res"});
    EXPECT_TRUE(u.IsRunning());
    EXPECT_EQ(U8(u.GetDownloadFolder().GetString()), Download().substr(0, Download().size() - 1));
    pz::vector<pz::StringW> other;
    other.push_back(pz::StringW(u"Other"));
    EXPECT_FALSE(u.Init(u"Elsewhere", other));
    EXPECT_EQ(U8(u.GetDownloadFolder().GetString()), Download().substr(0, Download().size() - 1));
    ASSERT_EQ(u.GetResourceFolders().size(), 1u);
}

// Before a successful Init there is no download folder: nothing is received, and applying does
// not walk the file system from its root.
TEST_F(Updater, NothingIsReceivedOrAppliedBeforeInit)
{
    ResourceUpdater u(&m_Listener);
    EXPECT_FALSE(u.Init(u"../x", pz::vector<pz::StringW>()));
    const std::string chunk = AnswerChunk("Data/Res/a.txt", PeerMd5("A"), "A");
    uint32 size = uint32(chunk.size());
    EXPECT_EQ(u.DecodedDataChunk(reinterpret_cast<const signed char*>(chunk.data()), &size), -6);
    EXPECT_FALSE(Exists("Data/Res/a.txt._dw"));
    EXPECT_FALSE(u.ApplyUpdates());
    EXPECT_TRUE(m_Listener.Events().empty());
    EXPECT_TRUE(FilesUnder(m_Dir.path()).empty());
}

TEST_F(Updater, FoldersAreRegisteredOnceInHostForm)
{
    ResourceUpdater& u = Init({u"\\Data\\Res", u"Data/Res/", u"Data/Other"});
    u.RegisterResourceFolder(u"/Data/Other/");
    ASSERT_EQ(u.GetResourceFolders().size(), 2u);
    EXPECT_EQ(U8(u.GetResourceFolders()[0].GetString()), "Data/Res/");
    EXPECT_EQ(U8(u.GetResourceFolders()[1].GetString()), "Data/Other/");
}

// No URL: no check, no report, no request.
TEST_F(Updater, NoUrlKeepsItIdle)
{
    Make("res/Data/Res/a.txt", "abc");
    m_Listener.m_Url.clear();
    ResourceUpdater& u = Init({u"Data\\Res"});
    u.TimerEvent();
    EXPECT_EQ(u.GetState(), ResourceUpdater::eIdle);
    EXPECT_FALSE(u.GetRequestBody());
    EXPECT_EQ(m_Server.RequestCount(), 0u);
}

// The report: one struct record per file, folders in registration order; the required
// exceptions packed in the first record only; CR LF counted as LF. A plain answer delivers
// nothing, and the stored report goes again unchanged at the next check.
TEST_F(Updater, ReportNamesEachFileWithItsDigest)
{
    Make("res/Data/Res/a.txt", "abc");
    Make("data/Data/Cfg/b.txt", "x\r\ny\r");
    m_Listener.m_Exceptions = {1, 300};
    ResourceUpdater& u = Init({u"Data\\Res", u"Data/Cfg"});
    qortest::SeenRequest seen = RunCheck(u);
    const std::string expected = std::string("\x03\x0A\x0E") + "Data\\Res\\a.txt" + "\x12\x20" + PeerMd5("abc") +
                                 std::string("\x1A\x03\x01\xAC\x02\x04", 6) + std::string("\x03\x0A\x0E") +
                                 "Data\\Cfg\\b.txt" + "\x12\x20" + PeerMd5("x\ny\r") + "\x04";
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.body, expected);
    EXPECT_EQ(m_Listener.Events(), std::vector<std::string>{"finish 0 0"});
    EXPECT_EQ(u.GetState(), ResourceUpdater::eIdle);
    ASSERT_TRUE(u.GetRequestBody());

    Make("res/Data/Res/a.txt", "changed, but the stored report goes");
    EXPECT_EQ(RunCheck(u).body, expected);
}

// The digest that decides whether a file changed must not depend on where a 64 KiB read
// block ends: a CR LF split by the boundary counts as LF like any other.
TEST_F(Updater, CrLfAcrossA64KiBBoundaryHashesAsLf)
{
    for (size_t before : {size_t(65535), size_t(65536 * 2 - 1), size_t(65534)}) {
        const std::string a(before, 'a');
        Make("res/Data/Big/t.txt", a + "\r\n" + "tail\r\n");
        ResourceUpdater& u = Init({u"Data/Big"});
        const std::string body = RunCheck(u).body;
        const std::string digest = PeerMd5(a + "\n" + "tail\n");
        EXPECT_NE(body.find(digest), std::string::npos) << before;
        m_pUpdater.reset();
    }
}

TEST_F(Updater, NoFilesGiveAnEmptyBodySentAsAGet)
{
    std::filesystem::create_directories(P("res/Data/Res"));
    ResourceUpdater& u = Init({u"Data\\Res"});
    qortest::SeenRequest seen = RunCheck(u);
    EXPECT_EQ(seen.method, "GET");
    EXPECT_EQ(seen.body, "");
}

// A chunk's path and digest split over two offers open the file on the second; of 1000
// content bytes in one offer 512 are written, the other 488 arrive with EndChunk.
TEST_F(Updater, AnswerWritesWholeStorageUnitsAndOpensOnceHeaderIsWhole)
{
    ResourceUpdater& u = Init({u"Data\\Res"});
    const std::string content(1000, 'q');
    const std::string chunk = AnswerChunk("Data\\Res\\n.bin", PeerMd5(content), content);
    const size_t header = chunk.size() - content.size();
    const signed char* bytes = reinterpret_cast<const signed char*>(chunk.data());
    uint32 size = uint32(header - 3);
    EXPECT_EQ(u.DecodedDataChunk(bytes, &size), 0);
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(Exists(Download("Data/Res/n.bin._dw")));
    size = uint32(chunk.size());
    EXPECT_EQ(u.DecodedDataChunk(bytes, &size), 0);
    EXPECT_EQ(size, header + 512) << "the rest stays with the decoder";
    EXPECT_TRUE(Exists(Download("Data/Res/n.bin._dw")));
    EXPECT_EQ(u.EndChunk(bytes + size, uint32(chunk.size() - size)), 0);
    EXPECT_FALSE(Exists(Download("Data/Res/n.bin._dw")));
    EXPECT_EQ(ReadText(Download("Data/Res/n.bin")), content);

    // The same through the pipeline, the header split 3 bytes before its end.
    const std::string second = AnswerChunk("Data/Res/m.txt", PeerMd5("hello"), "hello");
    const std::string framed = qortest::MirtaChunk(second);
    const size_t cut = framed.size() - 5 - 3;
    EXPECT_EQ(Answer(u, {framed.substr(0, cut), framed.substr(cut)}), 0);
    EXPECT_EQ(ReadText(Download("Data/Res/m.txt")), "hello");
}

// Verified files are reported one by one, then the finish; a wrong digest leaves nothing.
TEST_F(Updater, ReadyFilesThenTheFinishAndNothingForAWrongDigest)
{
    ResourceUpdater& u = Init({u"Data\\Res"});
    ASSERT_EQ(Answer(u, {qortest::MirtaChunk(AnswerChunk("Data\\Res\\a.txt", PeerMd5("A\n"), "A\r\n")) +
                         qortest::MirtaChunk(AnswerChunk("Data\\Res\\bad.txt", PeerMd5("other"), "bad")) +
                         qortest::MirtaChunk(AnswerChunk("Data\\Res\\sub\\b.txt", PeerMd5("B"), "B"))}),
              0);
    u._HttpRequestCompleted(0, "");
    ASSERT_TRUE(Finished());
    EXPECT_EQ(m_Listener.Events(),
              (std::vector<std::string>{"ready Data/Res/a.txt", "ready Data/Res/sub/b.txt", "finish 2 0"}));
    EXPECT_EQ(FilesUnder(Download()), (std::vector<std::string>{"Data/Res/a.txt", "Data/Res/sub/b.txt"}));
    EXPECT_EQ(u.GetState(), ResourceUpdater::eReadyToApply);
}

// Answer paths outside the download folder, or named like an unfinished file, are refused:
// nothing is written anywhere and nothing reported; the chunks after them arrive as usual.
TEST_F(Updater, AnswerPathsOutsideTheDownloadFolderAreRefused)
{
    ResourceUpdater& u = Init({u"Data\\Res"});
    const char* paths[] = {"../x", "/etc/x", "C:\\x", "a/../../x", "..\\..\\..\\x",
                           "https://h/x", "", "..", "Data/Res/x._dw"};
    std::string body;
    for (const char* p : paths)
        body += qortest::MirtaChunk(AnswerChunk(p, PeerMd5("evil"), "evil"));
    body += qortest::MirtaChunk(AnswerChunk("Data/Res/ok.txt", PeerMd5("ok"), "ok"));
    ASSERT_EQ(Answer(u, {body}), 0);
    u._HttpRequestCompleted(0, "");
    ASSERT_TRUE(Finished());
    EXPECT_EQ(m_Listener.Events(), (std::vector<std::string>{"ready Data/Res/ok.txt", "finish 1 0"}));
    EXPECT_EQ(FilesUnder(m_Dir.path()), (std::vector<std::string>{"res/Data/Temporary/ResDownload/Data/Res/ok.txt"}));
    EXPECT_FALSE(Exists("/etc/x"));
}

// In state 4 no check starts; ApplyUpdates moves each file over the newest existing copy, else
// under the data path (kind 1), and reports 0 or -6; then the next check recomputes the digests.
TEST_F(Updater, ApplyMovesFilesOverTheNewestCopies)
{
    Make("res/Data/Res/a.txt", "old res copy", 1000);
    Make("data/Data/Res/a.txt", "newer data copy", 2000);
    std::filesystem::create_directories(P("data/Data/Res/blocked.txt/inside")); // a folder in the way
    ResourceUpdater& u = Init({u"Data\\Res"});
    ASSERT_EQ(Answer(u, {qortest::MirtaChunk(AnswerChunk("Data/Res/a.txt", PeerMd5("new A"), "new A")) +
                         qortest::MirtaChunk(AnswerChunk("Data/Res/b.txt", PeerMd5("new B"), "new B")) +
                         qortest::MirtaChunk(AnswerChunk("Data/Res/blocked.txt", PeerMd5("C"), "C"))}),
              0);
    u._HttpRequestCompleted(0, "");
    ASSERT_TRUE(Finished());
    u.TimerEvent();
    EXPECT_EQ(u.GetState(), ResourceUpdater::eReadyToApply);
    EXPECT_EQ(m_Server.RequestCount(), 0u) << "no check while files wait";

    EXPECT_TRUE(u.ApplyUpdates());
    auto events = m_Listener.Events();
    events.erase(events.begin(), events.begin() + 4);
    std::sort(events.begin(), events.end());
    EXPECT_EQ(events, (std::vector<std::string>{"updated " + P("data/Data/Res/a.txt") + " 0",
                                                "updated " + P("data/Data/Res/b.txt") + " 0",
                                                "updated " + P("data/Data/Res/blocked.txt") + " -6"}));
    EXPECT_EQ(ReadText(P("data/Data/Res/a.txt")), "new A");
    EXPECT_EQ(ReadText(P("res/Data/Res/a.txt")), "old res copy");
    EXPECT_FALSE(Exists(Download()));
    EXPECT_EQ(u.GetState(), ResourceUpdater::eIdle);

    // The report was dropped with the answer: the next one is computed from the files as now.
    const std::string body = RunCheck(u).body;
    EXPECT_NE(body.find(PeerMd5("new A")), std::string::npos);
    EXPECT_NE(body.find(PeerMd5("new B")), std::string::npos);
}

// ApplyUpdates takes only names that stay inside: a file in the download folder whose name
// reads as a way out ("\" is a plain character here) is not moved anywhere.
TEST_F(Updater, ApplyKeepsTargetsInsideTheResourceFolders)
{
    ResourceUpdater& u = Init({u"Data\\Res"});
    Make("res/Data/Temporary/ResDownload/Data/Res/ok.txt", "ok");
    Make("res/Data/Temporary/ResDownload/Data/Res/..\\..\\..\\..\\escaped.txt", "out");
    Make("res/Data/Temporary/ResDownload/C:evil.txt", "out");
    EXPECT_TRUE(u.ApplyUpdates());
    EXPECT_EQ(m_Listener.Events(), std::vector<std::string>{"updated " + P("data/Data/Res/ok.txt") + " 0"});
    EXPECT_EQ(FilesUnder(m_Dir.path()), std::vector<std::string>{"data/Data/Res/ok.txt"});
    EXPECT_FALSE(Exists(P("../escaped.txt")));
}

TEST_F(Updater, FailedRequestDropsTheDownloadsAndFinishesWithItsResult)
{
    ResourceUpdater& u = Init({u"Data\\Res"});
    ASSERT_EQ(Answer(u, {qortest::MirtaChunk(AnswerChunk("Data/Res/a.txt", PeerMd5("A"), "A"))}), 0);
    ASSERT_TRUE(Exists(Download("Data/Res/a.txt")));
    u._HttpRequestCompleted(-24, "");
    ASSERT_TRUE(Finished());
    EXPECT_EQ(m_Listener.Events(), std::vector<std::string>{"finish 0 -24"});
    EXPECT_EQ(u.GetState(), ResourceUpdater::eIdle);
    EXPECT_FALSE(Exists(Download()));
}

// The destructor waits for a running collection and cancels a running request with wait: the
// request's completion comes before the updater is gone, and no notice reaches the listener later.
TEST_F(Updater, DestructorWaitsForTheCollectionAndTheRequest)
{
    for (int i = 0; i < 50; ++i)
        Make("res/Data/Res/f" + std::to_string(i) + ".txt", std::string(4000, char('a' + i % 26)));
    // Destroyed during the collection (a request it may still send is answered 404 or cancelled);
    // its thread is over when the destructor returns.
    Init({u"Data\\Res"}).TimerEvent();
    m_pUpdater.reset();
    EXPECT_EQ(m_Host.m_nCollectionsEnded, 1);
    // Destroyed during the request, which the server holds; on a path of its own, so that a late
    // request of the first updater is not taken for it.
    m_Server.Handle("/held", [this](const httplib::Request&, httplib::Response& res) {
        m_Gate.Pass();
        res.set_content("", "text/plain");
    });
    m_Listener.m_Url = m_Server.Url("/held");
    Init({u"Data\\Res"}).TimerEvent();
    ASSERT_TRUE(qortest::Eventually([&] { return m_Gate.Arrived() > 0; }, 10000));
    EXPECT_EQ(m_pUpdater->GetState(), ResourceUpdater::eRequesting);
    m_pUpdater.reset();
    EXPECT_EQ(m_Host.m_nCollectionsEnded, 2);
    m_Gate.Open();
    for (int i = 0; i < 20; ++i)
        m_pTimer->TimerEvent();
    EXPECT_TRUE(m_Listener.Events().empty());
}

} // namespace

// A download folder that could not be built whole named the data root itself, whose files the
// updater then applied into place and whose folder it deleted.
TEST_F(Updater, AnInitShortOfMemoryNeverTakesTheDataRoot)
{
    Make("res/Data/Res/keep.txt", "kept");
    pz::vector<pz::StringW> folders;
    folders.push_back(pz::StringW(u"Data\\Res"));
    for (uint64 k = 1; k <= 40; ++k) {
        m_pUpdater.reset(new ResourceUpdater(&m_Listener));
        bool ok;
        {
            pz::MemMgr::PFaultPlan plan = qortest::ScopedHeapFaults::Kth(k);
            plan.count = 2; // the memory manager retries once while host hooks are installed
            qortest::ScopedHeapFaults faults(plan);
            ok = m_pUpdater->Init(u"Data\\Temporary\\ResDownload", folders);
        }
        m_pUpdater->ApplyUpdates();
        m_pUpdater.reset();
        ASSERT_EQ(ReadText(P("res/Data/Res/keep.txt")), "kept") << "after refusing allocation " << k << " ok " << ok;
    }
}

} // namespace ResourceUpdater_test
} // namespace
