// A writer process killed with SIGKILL at random moments while it adds, deletes and trims: after
// each kill the cache opens with every tile of the generations the writer had committed and not
// yet deleted, payload and stamp as written.
#include <DataProvider/GenericTilesCache/GenericTilesCache.h>
#include <DataProvider/GenericTilesCache/GenericTilesCacheImpl.h>

#include "support/GenericTilesCacheTestSupport.h"

#include <QTreeTools/QTreeIdOps.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {
namespace GenericTilesCacheTrimKill_test {

using dp::cache::CGenericTilesCache;
using dp::cache::TCacheParams;
using qortest::CacheAccess;

constexpr uint32 kPage = 1024;
constexpr uint32 kPerGeneration = 600;
// The writer's folder; the writer test does nothing without it.
constexpr const char* kFolderVar = "QOR_GTC_KILL_FOLDER";
constexpr const char* kWriterTest = "GenericTilesCacheTrimKill.DISABLED_WriterTrimsUntilKilled";
// The generations the writer has committed, one number a line.
constexpr const char* kCommitLog = "committed";

// Four id ranges in turn: the generation being written, the two live ones and the one being
// deleted never share an id. Level 13, sixteen tiles to a zone.
uint64 Tile(uint32 generation, uint32 i)
{
    const uint32 n = (generation % 4) * kPerGeneration + i;
    return qttools::TTileIdOps64::BuildID64(n % 64, n / 64, 13);
}

// One to three pages.
uint32 Size(uint32 generation, uint32 i) { return 300 + (generation * 131 + i * 397) % 2600; }

pz::BinMem Payload(uint32 generation, uint32 i)
{
    pz::BinMem mem;
    const uint32 n = Size(generation, i);
    for (uint32 k = 0; k < n; ++k) {
        const unsigned char b = static_cast<unsigned char>(generation * 31 + i * 7 + k * 13);
        mem.Write(&b, 1);
    }
    mem.SeekStart();
    return mem;
}

bool OpenIn(CGenericTilesCache& c, const std::string& folder)
{
    TCacheParams p = CGenericTilesCache::DefaultParams();
    p.m_pageSize = kPage;
    const std::u16string wide(folder.begin(), folder.end());
    return c.OpenCache(pz::StringW(wide.c_str()), pz::StringW(u"cache"), p);
}

// The last generation in the writer's log (its last whole line); -1 when there is none.
long LastCommitted(const std::string& folder)
{
    std::ifstream in(folder + "/" + kCommitLog);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t end = text.rfind('\n');
    if (end == std::string::npos)
        return -1;
    const std::size_t start = text.rfind('\n', end - 1);
    return std::strtol(text.c_str() + (start == std::string::npos || end == 0 ? 0 : start + 1), nullptr, 10);
}

// Whether the tile reads back as generation wrote it.
bool Intact(CGenericTilesCache& c, uint32 generation, uint32 i)
{
    pz::BinMem out;
    uint32 stamp = 0;
    if (!c.GetCachedTile(Tile(generation, i), out, stamp) || stamp != generation)
        return false;
    const pz::BinMem want = Payload(generation, i);
    return out.GetSize() == want.GetSize() &&
           std::memcmp(out.GetBuffer(), want.GetBuffer(), static_cast<size_t>(want.GetSize())) == 0;
}

class GenericTilesCacheTrimKill : public qortest::GenericTilesCacheTest {};

// Run by the test below in a process of its own. Each round writes a generation and commits it,
// logs it, deletes the generation before the last and trims away the freed pages (no more than
// are free, so that the trim deletes nothing itself and only moves tiles down).
TEST_F(GenericTilesCacheTrimKill, DISABLED_WriterTrimsUntilKilled)
{
    const char* folderVar = std::getenv(kFolderVar);
    if (!folderVar)
        GTEST_SKIP() << "run by KilledDuringTrimsLosesNoCommittedTile";
    const std::string folder(folderVar);
    CGenericTilesCache c;
    ASSERT_TRUE(OpenIn(c, folder));
    std::ofstream log(folder + "/" + kCommitLog, std::ios::app);
    // Bounded, should the killer be gone.
    const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (uint32 g = static_cast<uint32>(LastCommitted(folder) + 1); std::chrono::steady_clock::now() < stop; ++g) {
        for (uint32 i = 0; i < kPerGeneration; ++i)
            ASSERT_TRUE(c.AddCachedTile(Tile(g, i), Payload(g, i), Size(g, i), g));
        c.GetImpl()->CommitCacheToStorage(true);
        log << g << '\n' << std::flush;
        if (g < 2)
            continue;
        for (uint32 i = 0; i < kPerGeneration; ++i)
            c.DelCachedTile(Tile(g - 2, i));
        const std::size_t free = CacheAccess::FreePageCount(*c.GetImpl());
        if (free < 2)
            continue;
        const double fraction = static_cast<double>((free - 1) * kPage) / static_cast<double>(c.GetStorageDiskSize());
        for (int calls = 0; !c.TrimStorage(fraction, 1, false, true).first; ++calls)
            ASSERT_LT(calls, 1000000);
    }
}

TEST_F(GenericTilesCacheTrimKill, KilledDuringTrimsLosesNoCommittedTile)
{
    char exe[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof(exe) - 1), 0);
    const std::string filter = std::string("--gtest_filter=") + kWriterTest;
    std::vector<char*> argv = {exe, const_cast<char*>("--gtest_also_run_disabled_tests"),
                               const_cast<char*>(filter.c_str()), nullptr};
    // The writer runs its one test: none of the shard or filter settings this run was given.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "GTEST_", 6) != 0)
            env.push_back(*e);
    env.push_back(std::string(kFolderVar) + "=" + m_Folder);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    // The writer's output, shown when it ends by itself.
    const std::string output = m_Folder + "/writer.txt";
    const auto writerOutput = [&output] {
        std::ifstream in(output);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return text.substr(text.size() > 4000 ? text.size() - 4000 : 0);
    };
    std::mt19937 random(20261229);
    std::uniform_int_distribution<int> delayMs(0, 400);
    for (int kill = 0; kill < 8; ++kill) {
        const long before = LastCommitted(m_Folder);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            dup2(out, 2);
            execve(exe, argv.data(), envp.data());
            _exit(127);
        }
        // Killed only once it committed a generation of its own: then its trims are under way.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        int status = 0;
        bool exited = false;
        while (LastCommitted(m_Folder) == before && std::chrono::steady_clock::now() < deadline &&
               !(exited = waitpid(pid, &status, WNOHANG) == pid))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!exited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
            ::kill(pid, SIGKILL);
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
        }
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer ended by itself, kill " << kill << ":\n" << writerOutput();
        const long last = LastCommitted(m_Folder);
        ASSERT_GT(last, before);
        CGenericTilesCache c;
        ASSERT_TRUE(OpenIn(c, m_Folder));
        for (long g = std::max(0L, last - 1); g <= last; ++g) {
            uint32 lost = 0;
            for (uint32 i = 0; i < kPerGeneration; ++i)
                lost += !Intact(c, static_cast<uint32>(g), i);
            EXPECT_EQ(lost, 0u) << "generation " << g << " of " << last << ", kill " << kill;
        }
        c.CloseCache();
    }
}

} // namespace GenericTilesCacheTrimKill_test
} // namespace
