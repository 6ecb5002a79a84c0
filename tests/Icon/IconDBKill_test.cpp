// The writable icon database under a writer that dies or fails inside its updates: each reopen
// holds every import and removal that completed, the one under way either done or not, a sound
// tree, and the next import still goes in.
#include "support/IconDbSamples.h"
#include "support/PlatformFixture.h"
#include <Icon/IconService.h>

#include <zlib.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <dlfcn.h>
#include <filesystem>
#include <functional>
#include <map>
#include <poll.h>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The test binary stands in for the C library's write, below Qt's file buffer: armed on one
// file, it counts the writes that reach it and, at the chosen one, kills the process before a
// byte of it is written, or fails it and the next g_Fails - 1 (EIO, nothing written).
namespace icondb_test_writes {
std::string g_Path;
long g_Count = 0;
long g_At = 0;
int g_Fails = 0;

bool IsArmedFile(int fd)
{
    if (g_Path.empty())
        return false;
    char buffer[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer - 1);
    return n > 0 && std::string(buffer, static_cast<size_t>(n)) == g_Path;
}
} // namespace icondb_test_writes

extern "C" ssize_t write(int fd, const void* data, size_t n)
{
    using namespace icondb_test_writes;
    using TWrite = ssize_t (*)(int, const void*, size_t);
    static TWrite real = reinterpret_cast<TWrite>(dlsym(RTLD_NEXT, "write"));
    if (n > 0 && IsArmedFile(fd) && ++g_Count >= g_At && g_At > 0) {
        if (g_Fails == 0)
            ::raise(SIGKILL);
        if (g_Count < g_At + g_Fails) {
            errno = EIO;
            return -1;
        }
    }
    return real ? real(fd, data, n) : -1;
}

namespace {
namespace IconDBKill_test {

namespace fs = std::filesystem;
using icon::DB::Service;

std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

pz::BinMem MemOf(const std::string& bytes)
{
    pz::BinMem m;
    m.Write(bytes.data(), static_cast<unsigned long>(bytes.size()));
    m.SeekStart();
    return m;
}

// The bytes of the n-th icon a writer imports.
std::string IconBytes(int n) { return qortest::SampleCvg(0x10000u + uint32_t(n) * 977u, 16 + n % 9, 20); }

// The uid an import gives those bytes (no two of the tests' icons share 27 CRC bits).
int UidOf(const std::string& bytes)
{
    const unsigned crc = unsigned(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
    return int((5u << 27) | (crc & 0x7FFFFFFu));
}

// One update of a writer: an import of bytes, or the removal of uid.
struct TOp {
    bool import;
    std::string bytes;
    int uid;
};

TOp Import(int n) { return {true, IconBytes(n), UidOf(IconBytes(n))}; }
TOp Remove(int n) { return {false, std::string(), UidOf(IconBytes(n))}; }

// The endless script: two imports, then their removals (the tree keeps its size, its leaves split
// and merge).
TOp Churn(int i) { return i % 4 < 2 ? Import(i) : Remove(i - 2); }

// Whether an update went through: an import that stores or finds its bytes, a removal.
bool Update(Service& db, const TOp& op)
{
    if (!op.import)
        return db.RemoveIcon(op.uid) == 0;
    pz::BinMem data = MemOf(op.bytes);
    const unsigned long long r = db.Import(data, icon::eImageCVG);
    return int(uint32_t(r)) == op.uid && ((r >> 32) == 0 || (r >> 32) == 0xFFFFFFFBu);
}

// What a file must hold: uid to bytes.
using THeld = std::map<int, std::string>;

void Apply(THeld& held, const TOp& op)
{
    if (op.import)
        held[op.uid] = op.bytes;
    else
        held.erase(op.uid);
}

// The file at path holds every icon of held with its bytes, nothing else but what the updates
// under way or failed (open) may have done, a sound tree, and takes one more import. Answers what
// it holds.
THeld Verify(const std::string& path, const THeld& held, const std::vector<const TOp*>& open)
{
    auto mayRemove = [&open](int uid) {
        for (const TOp* op : open)
            if (!op->import && op->uid == uid)
                return true;
        return false;
    };
    auto mayImport = [&open](int uid, const std::string& bytes) {
        for (const TOp* op : open)
            if (op->import && op->uid == uid && op->bytes == bytes)
                return true;
        return false;
    };
    THeld found;
    {
        Service db;
        EXPECT_EQ(db.Open(U16(path).c_str(), false, false), 0);
        const int count = db.GetIconCount();
        for (int i = 0; i < count; ++i) {
            const int uid = db.GetKeyByIndex(i);
            const auto rec = db.Load(unsigned(uid));
            found[uid] = std::string(reinterpret_cast<const char*>(rec.first.GetBuffer()), size_t(rec.first.GetSize()));
        }
        int index = 0;
        Service::CResource* r = count > 0 ? db.GetResource(index) : nullptr;
        EXPECT_TRUE(count == 0 || (r && r->m_Table.check_structure())) << "the tree after the cut";
    }
    for (const auto& h : held) {
        const auto at = found.find(h.first);
        if (at == found.end())
            EXPECT_TRUE(mayRemove(h.first)) << "lost icon " << h.first;
        else
            EXPECT_EQ(at->second, h.second) << "icon " << h.first;
    }
    for (const auto& f : found)
        if (!held.count(f.first)) {
            EXPECT_TRUE(mayImport(f.first, f.second)) << "icon " << f.first << " of no update";
        }
    // A copy takes the next import: no free list runs through a written node.
    const std::string copy = path + ".next";
    fs::copy_file(path, copy, fs::copy_options::overwrite_existing);
    {
        Service db;
        EXPECT_EQ(db.Open(U16(copy).c_str(), false, false), 0);
        pz::BinMem data = MemOf(IconBytes(99999));
        EXPECT_EQ(db.Import(data, icon::eImageCVG) >> 32, 0u) << "the next import";
        int index = 0;
        Service::CResource* r = db.GetResource(index);
        EXPECT_TRUE(r && r->m_Table.check_structure());
    }
    fs::remove(copy);
    return found;
}

class IconDBKillTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_Dir = fs::temp_directory_path() / ("qor-icondb-kill-" + std::to_string(getpid()));
        fs::create_directories(m_Dir);
        m_Base = (m_Dir / "base.db").string();
        m_Work = (m_Dir / "work.db").string();
        // 40 icons: a root over leaves that splits and merges take turns on.
        Service db;
        ASSERT_EQ(db.Open(U16(m_Base).c_str(), false, false), 0);
        for (int n = 0; n < 40; ++n) {
            ASSERT_TRUE(Update(db, Import(n))) << n;
            Apply(m_BaseHeld, Import(n));
        }
    }
    void TearDown() override
    {
        icondb_test_writes::g_Path.clear();
        fs::remove_all(m_Dir);
        qortest::PlatformTest::TearDown();
    }
    void FreshWork() const { fs::copy_file(m_Base, m_Work, fs::copy_options::overwrite_existing); }
    // Counts the writes to path; from the at-th (0: none) kills, or fails that many.
    static void Arm(const std::string& path, long at, int fails)
    {
        icondb_test_writes::g_Path = fs::canonical(path).string();
        icondb_test_writes::g_Count = 0;
        icondb_test_writes::g_At = at;
        icondb_test_writes::g_Fails = fails;
    }

    // How many writes reach the work file from its opening to the end of ops (0 on a failure).
    long CountWrites(const std::vector<TOp>& ops) const
    {
        FreshWork();
        Arm(m_Work, 0, 0);
        long writes = 0;
        {
            Service db;
            bool done = db.Open(U16(m_Work).c_str(), false, false) == 0;
            for (const TOp& op : ops)
                done = done && Update(db, op);
            writes = done ? icondb_test_writes::g_Count : 0;
            icondb_test_writes::g_Path.clear();
        }
        return writes;
    }

    // Imports that split leaves and the root's row, removals that merge them, imports again.
    static std::vector<TOp> Script()
    {
        std::vector<TOp> ops;
        for (int n = 40; n < 56; ++n)
            ops.push_back(Import(n));
        for (int n = 0; n < 30; ++n)
            ops.push_back(Remove(n));
        for (int n = 56; n < 64; ++n)
            ops.push_back(Import(n));
        return ops;
    }

    fs::path m_Dir;
    std::string m_Base, m_Work;
    THeld m_BaseHeld;
};

// A writer process over the work file: from index from on, each update of ops (or of the endless
// script when ops is null), the index of each completed one down the pipe.
pid_t StartWriter(const std::string& path, const std::vector<TOp>* ops, int from, int report,
                  const std::function<void()>& arm)
{
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    if (arm)
        arm();
    Service db;
    if (db.Open(U16(path).c_str(), false, false) != 0)
        _exit(3);
    for (int i = from; !ops || i < int(ops->size()); ++i) {
        const TOp op = ops ? (*ops)[size_t(i)] : Churn(i);
        if (!Update(db, op) || ::write(report, &i, sizeof i) != static_cast<ssize_t>(sizeof i))
            _exit(2);
    }
    _exit(0);
}

// Waits for the writer and answers how many updates it reported, counting from from.
int Reaped(pid_t pid, int fd, int from, int* status)
{
    ::waitpid(pid, status, 0);
    int i = 0, done = from;
    while (::read(fd, &i, sizeof i) == static_cast<ssize_t>(sizeof i))
        done = i + 1;
    ::close(fd);
    return done;
}

// Killed before each of its writes in turn, a writer leaves every update it finished.
TEST_F(IconDBKillTest, AWriterKilledBeforeAnyOfItsWritesKeepsEveryCompletedUpdate)
{
    const std::vector<TOp> ops = Script();
    const long writes = CountWrites(ops);
    ASSERT_GT(writes, long(ops.size()));
    for (long at = 1; at <= writes; ++at) {
        SCOPED_TRACE("killed at write " + std::to_string(at));
        FreshWork();
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const std::string work = m_Work;
        const pid_t pid = StartWriter(work, &ops, 0, fds[1], [&] { Arm(work, at, 0); });
        ASSERT_GT(pid, 0);
        ::close(fds[1]);
        int status = 0;
        const int done = Reaped(pid, fds[0], 0, &status);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
        THeld held = m_BaseHeld;
        for (int i = 0; i < done; ++i)
            Apply(held, ops[size_t(i)]);
        std::vector<const TOp*> open;
        if (done < int(ops.size()))
            open.push_back(&ops[size_t(done)]);
        Verify(m_Work, held, open);
        if (HasFailure())
            break;
    }
}

// Writers killed at random times, each going on from what the last one left: every reopen holds
// every completed update.
TEST_F(IconDBKillTest, AWriterKilledAtRandomTimesKeepsEveryCompletedUpdate)
{
    FreshWork();
    THeld held = m_BaseHeld;
    std::mt19937 random(272);
    int next = 40;
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = StartWriter(m_Work, nullptr, next, fds[1], nullptr);
        ASSERT_GT(pid, 0);
        ::close(fds[1]);
        // A random while after its first update: mostly inside a later one.
        pollfd in{fds[0], POLLIN, 0};
        ASSERT_EQ(::poll(&in, 1, 10000), 1) << "the writer reported nothing";
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
        ::kill(pid, SIGKILL);
        int status = 0;
        const int done = Reaped(pid, fds[0], next, &status);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself, status " << status;
        for (int i = next; i < done; ++i)
            Apply(held, Churn(i));
        const TOp open = Churn(done);
        const THeld found = Verify(m_Work, held, {&open});
        if (HasFailure())
            break;
        // The update under way is the next writer's first unless it is in the file already.
        next = done;
        if (found.count(open.uid) != held.count(open.uid)) {
            Apply(held, open);
            ++next;
        }
    }
}

// A write that fails inside an update fails that update: the file holds every other one. The
// refused bytes stay in the stream's buffer and go out before its next seek, where they were meant
// to go. Refused once, the database takes up the tree in the file and goes on; refused again as it
// does, it closes the table, and every later update fails too.
TEST_F(IconDBKillTest, AWriteThatFailsLeavesEveryOtherUpdateInTheFile)
{
    const std::vector<TOp> ops = Script();
    const long writes = CountWrites(ops);
    int failures = 0;
    for (long at = 1; at <= writes * 2; ++at) {
        const int fails = at <= writes ? 1 : 2;
        SCOPED_TRACE("failed write " + std::to_string((at - 1) % writes + 1) + ", times " + std::to_string(fails));
        FreshWork();
        THeld held = m_BaseHeld;
        std::vector<const TOp*> failed;
        {
            Arm(m_Work, (at - 1) % writes + 1, fails);
            Service db;
            ASSERT_EQ(db.Open(U16(m_Work).c_str(), false, false), 0);
            for (const TOp& op : ops) {
                if (Update(db, op)) {
                    Apply(held, op);
                    continue;
                }
                ASSERT_TRUE(failed.empty() || (fails == 2 && failed.back() == &op - 1)) << "a second update failed";
                failed.push_back(&op);
                ++failures;
            }
            icondb_test_writes::g_Path.clear();
        }
        Verify(m_Work, held, failed);
        if (HasFailure())
            break;
    }
    EXPECT_GE(failures, 2 * writes) << "faults that fell inside updates";
}

} // namespace IconDBKill_test
} // namespace
