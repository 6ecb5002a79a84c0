// A writer process killed with SIGKILL at random moments while it adds, deletes and trims: after
// each kill the cache opens with every tile of the generations the writer had committed and not
// yet deleted, payload and stamp as written.
#include <DataProvider/GenericTilesCache/GenericTilesCache.h>
#include <DataProvider/GenericTilesCache/GenericTilesCacheImpl.h>

#include "support/GenericTilesCacheTestSupport.h"

#include <QTreeTools/QTreeIdOps.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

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

// A file system over SQLite's default one that ends the process, as a kill would, at a chosen
// write to a main database file: the writes of one commit are cut at a known point.
struct CutFile {
    sqlite3_file base;
    sqlite3_file* real;
};
sqlite3_vfs* g_defaultVfs = nullptr;
sqlite3_vfs g_cutVfs;
sqlite3_io_methods g_cutMethods;
// Writes left before the process ends; below 0, none ends it.
int g_writesLeft = -1;

sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<CutFile*>(f)->real; }

int CutOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags)
{
    if (!(flags & SQLITE_OPEN_MAIN_DB))
        return g_defaultVfs->xOpen(g_defaultVfs, name, f, flags, outFlags);
    CutFile* cut = reinterpret_cast<CutFile*>(f);
    cut->real = reinterpret_cast<sqlite3_file*>(cut + 1);
    const int rc = g_defaultVfs->xOpen(g_defaultVfs, name, cut->real, flags, outFlags);
    cut->base.pMethods = rc == SQLITE_OK ? &g_cutMethods : nullptr;
    return rc;
}

void InstallCutVfs()
{
    g_defaultVfs = sqlite3_vfs_find(nullptr);
    g_cutVfs = *g_defaultVfs;
    g_cutVfs.zName = "cut";
    g_cutVfs.szOsFile = static_cast<int>(sizeof(CutFile)) + g_defaultVfs->szOsFile;
    g_cutVfs.xOpen = CutOpen;
    g_cutMethods = sqlite3_io_methods{};
    g_cutMethods.iVersion = 1;
    g_cutMethods.xClose = [](sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); };
    g_cutMethods.xRead = [](sqlite3_file* f, void* p, int n, sqlite3_int64 at) {
        return Real(f)->pMethods->xRead(Real(f), p, n, at);
    };
    g_cutMethods.xWrite = [](sqlite3_file* f, const void* p, int n, sqlite3_int64 at) {
        if (g_writesLeft == 0)
            _exit(9);
        if (g_writesLeft > 0)
            --g_writesLeft;
        return Real(f)->pMethods->xWrite(Real(f), p, n, at);
    };
    g_cutMethods.xTruncate = [](sqlite3_file* f, sqlite3_int64 n) { return Real(f)->pMethods->xTruncate(Real(f), n); };
    g_cutMethods.xSync = [](sqlite3_file* f, int flags) { return Real(f)->pMethods->xSync(Real(f), flags); };
    g_cutMethods.xFileSize = [](sqlite3_file* f, sqlite3_int64* n) { return Real(f)->pMethods->xFileSize(Real(f), n); };
    g_cutMethods.xLock = [](sqlite3_file* f, int l) { return Real(f)->pMethods->xLock(Real(f), l); };
    g_cutMethods.xUnlock = [](sqlite3_file* f, int l) { return Real(f)->pMethods->xUnlock(Real(f), l); };
    g_cutMethods.xCheckReservedLock = [](sqlite3_file* f, int* out) {
        return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
    };
    g_cutMethods.xFileControl = [](sqlite3_file* f, int op, void* arg) {
        return Real(f)->pMethods->xFileControl(Real(f), op, arg);
    };
    g_cutMethods.xSectorSize = [](sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); };
    g_cutMethods.xDeviceCharacteristics = [](sqlite3_file* f) {
        return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
    };
    sqlite3_vfs_register(&g_cutVfs, 1);
}

// A writer ended at the n-th database write of a commit: the next open rolls that commit back
// or has it whole, and the generation committed before it is there in full either way.
TEST_F(GenericTilesCacheTrimKill, EndedInsideTocCommitKeepsTheCommitBefore)
{
    for (int cut : {0, 1, 2, 3, 5, 8}) {
        const std::string folder = m_Folder + "/cut" + std::to_string(cut);
        std::filesystem::create_directories(folder);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            InstallCutVfs();
            CGenericTilesCache c;
            if (!OpenIn(c, folder))
                _exit(2);
            for (uint32 g = 0; g < 2; ++g) {
                for (uint32 i = 0; i < kPerGeneration; ++i)
                    if (!c.AddCachedTile(Tile(g, i), Payload(g, i), Size(g, i), g))
                        _exit(3);
                g_writesLeft = g == 1 ? cut : -1;
                c.GetImpl()->CommitCacheToStorage(true);
            }
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && (WEXITSTATUS(status) == 9 || WEXITSTATUS(status) == 0))
            << "cut " << cut << ", status " << status;
        const uint32 generations = WEXITSTATUS(status) == 0 ? 2 : 1;
        CGenericTilesCache c;
        ASSERT_TRUE(OpenIn(c, folder));
        for (uint32 g = 0; g < generations; ++g) {
            uint32 lost = 0;
            for (uint32 i = 0; i < kPerGeneration; ++i)
                lost += !Intact(c, g, i);
            EXPECT_EQ(lost, 0u) << "generation " << g << ", cut " << cut;
        }
        c.CloseCache();
    }
}

} // namespace GenericTilesCacheTrimKill_test
} // namespace
