// The file layer under several threads: the buffer pool's own lock, the streams cache and the
// multi-file read cache used under their owner's lock, and the platform's active files suspending,
// moving and closing streams that other threads are using. Meant to run under ThreadSanitizer too.
#include "Platform/IO/FileTestUtil.h"
#include "support/PlatformFixture.h"

#include <Platform/IO/BinFile.h>
#include <Platform/IO/BuffBinFile.h>
#include <Platform/IO/MultiFileReadCache.h>
#include <Platform/IO/StreamsCache.h>
#include <Platform/Threads/ThreadSync.h>
#include <Platform/Utils/ActiveFiles.h>
#include <Platform/Utils/BuffSystem.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {
namespace FileLayerLocking_test {

namespace {

using pz::BinFile;
using pz::BuffBinFile;
using pz::Platform;
using qortest::U16;

unsigned char PatternByte(uint64 i, unsigned seed) { return static_cast<unsigned char>((i * 7 + seed * 13) ^ (i >> 9)); }

std::string Pattern(size_t n, unsigned seed)
{
    std::string s(n, 0);
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(PatternByte(i, seed));
    return s;
}

// Runs body(t) on n threads and waits for all of them.
template <class F> void OnThreads(int n, F body)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < n; ++t)
        threads.emplace_back(body, t);
    for (std::thread& th : threads)
        th.join();
}

// Calls the platform's suspension over and over on a thread of its own until stopped.
class Suspender {
public:
    Suspender()
        : m_Thread([this] {
              while (!m_Stop.load()) {
                  if (!Platform::SuspendActiveFiles())
                      m_Failed.store(true);
                  m_Rounds.fetch_add(1);
                  std::this_thread::yield();
              }
          })
    {
    }
    ~Suspender() { Stop(); }
    void Stop()
    {
        m_Stop.store(true);
        if (m_Thread.joinable())
            m_Thread.join();
    }
    bool Failed() const { return m_Failed.load(); }
    int Rounds() const { return m_Rounds.load(); }

private:
    std::atomic<bool> m_Stop{false};
    std::atomic<bool> m_Failed{false};
    std::atomic<int> m_Rounds{0};
    std::thread m_Thread;
};

// A platform whose data path is the scratch folder's "data", so that files there are suspended.
class FileLayerLocking : public qortest::AppFoldersTest {
protected:
    static size_t ListedCount()
    {
        pz::PActiveFiles* list = Platform::GetPlatformData()->m_pActiveFiles;
        pz::ThreadSyncLock lock(list->m_Sync);
        return list->m_Files.size();
    }
};

// ---- buffer pool ----

// Every thread stamps the whole of each buffer it takes and checks the stamp before giving it
// back: two takers of one buffer, or a buffer lost from the free list, show.
TEST_F(FileLayerLocking, BufferPoolCreatedThreadSafeHandsEachBufferToOneTaker)
{
    pz::BuffSystem pool;
    ASSERT_TRUE(pool.Create(2, 32, 32, true, true));
    constexpr int kThreads = 4;
    std::atomic<int> clobbered{0};
    OnThreads(kThreads, [&](int t) {
        for (int i = 0; i < 400; ++i) {
            const uint64 want = 8 + static_cast<uint64>((i * 37 + t * 11) % 200);
            pz::BuffSystem::PBuffer b = pool.AllocBuffer(want);
            if (!b.m_pData) {
                clobbered.fetch_add(1);
                continue;
            }
            uint64 size = pool.AllocSize(b.m_pData);
            void* data = b.m_pData;
            if (i % 5 == 0) { // grow in place, still in use
                data = pool.Realloc(data, size + 40);
                size = pool.AllocSize(data);
            }
            std::memset(data, 'a' + t, size);
            std::this_thread::yield();
            const unsigned char* p = static_cast<const unsigned char*>(data);
            for (uint64 k = 0; k < size; ++k)
                if (p[k] != 'a' + t) {
                    clobbered.fetch_add(1);
                    break;
                }
            if (i % 7 == 0)
                (void)pool.GetAllocBuffCount();
            pool.Free(data);
        }
    });
    EXPECT_EQ(clobbered.load(), 0);
    EXPECT_EQ(pool.GetAllocBuffCount(), 0u);
    // Each thread holds one buffer at a time: the pool never needs more than one per thread.
    EXPECT_LE(pool.GetBuffCount(), static_cast<uint32>(kThreads));
    EXPECT_EQ(pool.GetFreeBuffCount(), pool.GetBuffCount());
}

// ---- streams cache ----

// The owner of a cache: its recursive lock around every call, open streams included.
class OwnedCache {
public:
    using Cache = pz::CStreamsCache<unsigned int>;
    // A stream's bytes follow from its id and version; the version is its timestamp.
    static std::string Content(unsigned id, unsigned version) { return Pattern(100 + (id * 53 + version * 29) % 900, id * 31 + version); }

    bool Put(unsigned id, unsigned version)
    {
        const std::string data = Content(id, version);
        pz::ThreadSyncLock lock(m_Sync);
        Cache::COutputStreamPtr out(m_Cache.CreateOutputStream(id, pz::Time(version)));
        if (!out.get())
            return false;
        const uint32 n = out->Write(reinterpret_cast<const byte*>(data.data()), static_cast<uint32>(data.size()));
        if (n != data.size())
            out.Invalidate();
        return true;
    }
    // Opens under the lock, then reads piece by piece, each piece under the lock: a stream lives
    // across the owner's calls. False when the bytes do not match the version read.
    bool CheckRead(unsigned id)
    {
        Cache::CInputStream* in = nullptr;
        unsigned version = 0;
        {
            pz::ThreadSyncLock lock(m_Sync);
            in = m_Cache.CreateInputStream(id);
            if (!in)
                return true; // absent or being read elsewhere
            version = static_cast<unsigned>(in->GetTimestamp().GetTime());
        }
        const std::string want = Content(id, version);
        std::string got;
        bool ok = true;
        for (;;) {
            byte buf[77];
            pz::ThreadSyncLock lock(m_Sync);
            const uint32 n = in->Read(buf, sizeof buf);
            if (n == 0)
                break;
            got.append(reinterpret_cast<char*>(buf), n);
        }
        ok = got == want;
        pz::ThreadSyncLock lock(m_Sync);
        ok = ok && in->Size() == want.size();
        in->Release();
        return ok;
    }
    void Touch(unsigned id)
    {
        pz::ThreadSyncLock lock(m_Sync);
        m_Cache.SetTimestamp(id, m_Cache.GetTimestamp(id));
    }
    void Remove(unsigned id)
    {
        pz::ThreadSyncLock lock(m_Sync);
        m_Cache.RemoveStream(id);
    }
    // Walks every id under the lock; false when the ids are not ascending.
    bool Walk()
    {
        pz::ThreadSyncLock lock(m_Sync);
        long last = -1;
        for (Cache::TIterator it = m_Cache.GetIterator(); !it.IsEnd(); ++it) {
            if (static_cast<long>(it.GetId()) <= last)
                return false;
            last = it.GetId();
        }
        return true;
    }

    pz::ThreadSync m_Sync;
    Cache m_Cache;
};

// Writers, readers (whose streams outlive a lock hold), recency changes, removals and walks on
// several threads, while another thread keeps suspending the cache file. Every stream read must
// hold the bytes of the version it was committed with, also after a reload.
TEST_F(FileLayerLocking, StreamsCacheUnderItsOwnersLockWhileTheFileIsSuspended)
{
    const std::string path = P("data/streams.bin");
    unsigned versions[24] = {};
    {
        OwnedCache owner;
        // Few chunks, so that writes evict while others read.
        ASSERT_TRUE(owner.m_Cache.Init(40, 256, U16(path).c_str(), true));
        std::atomic<int> bad{0};
        Suspender suspender;
        OnThreads(4, [&](int t) {
            for (int i = 0; i < 60; ++i) {
                const unsigned id = static_cast<unsigned>((i * 7 + t * 5) % 24);
                switch ((i + t) % 5) {
                case 0:
                case 1:
                    // Each id is written by one thread only, so its last version is known.
                    if (id % 4 == static_cast<unsigned>(t) && !owner.Put(id, ++versions[id]))
                        bad.fetch_add(1);
                    break;
                case 2:
                    if (!owner.CheckRead(id))
                        bad.fetch_add(1);
                    break;
                case 3:
                    owner.Touch(id);
                    if (!owner.Walk())
                        bad.fetch_add(1);
                    break;
                default:
                    if (i % 3 == 0 && id % 4 == static_cast<unsigned>(t))
                        owner.Remove(id);
                    else if (!owner.CheckRead(id))
                        bad.fetch_add(1);
                }
            }
        });
        suspender.Stop();
        EXPECT_FALSE(suspender.Failed());
        EXPECT_EQ(bad.load(), 0);
        pz::ThreadSyncLock lock(owner.m_Sync);
        owner.m_Cache.Close();
    }
    // What survived the close reloads with the bytes of its last version.
    OwnedCache again;
    ASSERT_TRUE(again.m_Cache.Init(40, 256, U16(path).c_str(), true));
    for (unsigned id = 0; id < 24; ++id) {
        pz::Time stamp;
        if (again.m_Cache.GetSizeAndStamp(id, stamp) == 0)
            continue;
        EXPECT_EQ(static_cast<unsigned>(stamp.GetTime()), versions[id]) << "id " << id;
        EXPECT_TRUE(again.CheckRead(id)) << "id " << id;
    }
    again.m_Cache.Close();
}

// ---- multi-file read cache ----

class FilesCache : public pz::MultiFileReadCache<unsigned int> {
public:
    pz::BinFile* GetFileData(const unsigned int& key, unsigned int, unsigned int&, unsigned int& keyLocation,
                             unsigned int& size) override
    {
        if (key >= files.size())
            return nullptr;
        keyLocation = 0;
        size = sizes[key];
        return files[key].get();
    }
    int64 GetKey(const unsigned int& key, unsigned int, unsigned int chunkIndex) const override
    {
        return static_cast<int64>((static_cast<uint64>(key) << 32) | chunkIndex);
    }
    std::vector<std::unique_ptr<BinFile>> files;
    std::vector<unsigned int> sizes;
};

// Readers and an invalidating thread share the cache under one lock while the platform suspends
// its files; every read copies the file's own bytes.
TEST_F(FileLayerLocking, MultiFileReadCacheUnderItsOwnersLockWhileFilesAreSuspended)
{
    constexpr unsigned kChunk = 1024;
    constexpr unsigned kFiles = 3;
    FilesCache cache;
    for (unsigned k = 0; k < kFiles; ++k) {
        const unsigned size = 20000 + k * 3333;
        const std::string path = P("data/f" + std::to_string(k));
        qortest::WriteText(path, Pattern(size, k));
        cache.files.push_back(std::make_unique<BinFile>());
        ASSERT_TRUE(cache.files.back()->Open(U16(path).c_str(), BinFile::eRead));
        cache.sizes.push_back(size);
    }
    cache.m_nChunkSize = kChunk;
    ASSERT_TRUE(cache.m_Cache.resize(8, true, kChunk, 0.5f)); // far fewer chunks than the files hold
    pz::ThreadSync sync;
    std::atomic<int> bad{0};
    {
        Suspender suspender;
        OnThreads(4, [&](int t) {
            for (int i = 0; i < 150; ++i) {
                const unsigned key = static_cast<unsigned>(i + t) % kFiles;
                const unsigned pos = static_cast<unsigned>((i * 2711 + t * 977) % cache.sizes[key]);
                pz::ThreadSyncLock lock(sync);
                if (t == 3 && i % 4 == 0) {
                    cache.Invalidate(key, 0, pos, pos + 3000);
                    continue;
                }
                unsigned char buf[2500];
                const unsigned n = cache.Read(key, 0, pos, buf, sizeof buf);
                const unsigned want = std::min<unsigned>(sizeof buf, cache.sizes[key] - pos);
                if (n != want)
                    bad.fetch_add(1);
                for (unsigned b = 0; b < n; ++b)
                    if (buf[b] != PatternByte(pos + b, key)) {
                        bad.fetch_add(1);
                        break;
                    }
            }
        });
        suspender.Stop();
        EXPECT_FALSE(suspender.Failed());
    }
    EXPECT_EQ(bad.load(), 0);
    cache.m_Cache.resize(0, true, kChunk, 0.5f);
}

// ---- streams under the platform's suspension, move and close ----

// A reader of a plain stream, a reader and a writer of buffered streams, each on its own thread,
// while the platform suspends them from another: reads come at the right positions and every byte
// written reaches the file.
TEST_F(FileLayerLocking, SuspensionFromAnotherThreadLosesNoPositionNorByte)
{
    constexpr size_t kSize = 64 * 1024;
    const std::string data = Pattern(kSize, 5);
    qortest::WriteText(P("data/plain"), data);
    qortest::WriteText(P("data/buffered"), data);
    std::atomic<int> bad{0};
    {
        Suspender suspender;
        // Thread 3 reads the plain file as a map reader does, its content vouched fixed.
        OnThreads(4, [&](int t) {
            if (t == 2) {
                BuffBinFile out;
                if (!out.Open(W("data/written").c_str(), BinFile::eReadWriteNew)) {
                    bad.fetch_add(1);
                    return;
                }
                for (size_t at = 0; at < kSize; at += 100) {
                    const size_t n = std::min<size_t>(100, kSize - at);
                    if (out.Write(data.data() + at, n) != n)
                        bad.fetch_add(1);
                }
                out.Close();
                return;
            }
            const bool plain = t != 1;
            std::unique_ptr<BinFile> in(plain ? new BinFile : new BuffBinFile);
            in->SetFixedContent(t == 3);
            if (!in->Open(W(plain ? "data/plain" : "data/buffered").c_str(), BinFile::eRead)) {
                bad.fetch_add(1);
                return;
            }
            char buf[333];
            for (size_t at = 0; at < kSize;) {
                const unsigned long n = in->Read(buf, sizeof buf);
                if (n == 0 || std::memcmp(buf, data.data() + at, n) != 0) {
                    bad.fetch_add(1);
                    break;
                }
                at += n;
            }
            in->Close();
        });
        suspender.Stop();
        EXPECT_FALSE(suspender.Failed());
    }
    EXPECT_EQ(bad.load(), 0);
    const std::string written = qortest::ReadText(P("data/written"));
    EXPECT_EQ(written.size(), data.size());
    EXPECT_EQ(std::mismatch(written.begin(), written.end(), data.begin(), data.end()).first - written.begin(),
              static_cast<long>(std::min(written.size(), data.size())))
        << "first byte that differs";
    EXPECT_EQ(ListedCount(), 0u);
}

// An owner gives its open stream another path while the platform, on its own thread, walks the
// list and reads the path of every listed stream (this one lies outside the data path, so it is
// read on every round and never suspended). The path's storage is replaced under the reader
// unless both sides hold the list's lock; ThreadSanitizer shows the race.
TEST_F(FileLayerLocking, ResumeFileOnANewPathWhileThePlatformReadsThePaths)
{
    ASSERT_EQ(::mkdir(P("other").c_str(), 0700), 0);
    const std::string data = Pattern(4096, 3);
    qortest::WriteText(P("other/a"), data);
    qortest::WriteText(P("other/b"), data);
    const std::u16string a = W("other/a"), b = W("other/b");
    BinFile file;
    ASSERT_TRUE(file.Open(a.c_str(), BinFile::eRead));
    int renames = 0;
    {
        Suspender suspender;
        // Until the platform has walked the list often meanwhile; the deadline only bounds a hang.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while ((renames < 200 || suspender.Rounds() < 200) && std::chrono::steady_clock::now() < deadline) {
            ASSERT_TRUE(file.ResumeFile(renames % 2 ? a.c_str() : b.c_str()));
            ++renames;
        }
        suspender.Stop();
        EXPECT_FALSE(suspender.Failed());
        EXPECT_GE(suspender.Rounds(), 200);
    }
    EXPECT_EQ(std::u16string(file.GetPath()), renames % 2 ? b : a);
    std::string got(data.size(), 0);
    EXPECT_EQ(file.Read(&got[0], got.size()), data.size());
    EXPECT_TRUE(got == data);
    file.Close();
    EXPECT_EQ(ListedCount(), 0u);
}

// The platform moves the file a thread is reading, back and forth, and closes streams that other
// threads opened, while streams are opened and closed around it: the reader goes on at the same
// position on the new path, and the list ends empty.
TEST_F(FileLayerLocking, MoveAndCloseFromAnotherThread)
{
    constexpr size_t kSize = 32 * 1024;
    const std::string data = Pattern(kSize, 9);
    qortest::WriteText(P("data/a"), data);
    std::atomic<bool> readerDone{false};
    std::atomic<int> bad{0};
    std::atomic<int> moves{0};
    // Opened before the mover starts, which would otherwise move the file from under the open.
    BuffBinFile in;
    ASSERT_TRUE(in.Open(W("data/a").c_str(), BinFile::eRead));
    OnThreads(4, [&](int t) {
        if (t == 0) { // the reader
            char buf[100];
            for (size_t at = 0; at < kSize;) {
                // Halfway, the reader lets a few moves happen under it.
                while (at >= kSize / 2 && moves.load() < 3 && !bad.load())
                    std::this_thread::yield();
                const unsigned long n = in.Read(buf, sizeof buf);
                if (n == 0 || std::memcmp(buf, data.data() + at, n) != 0) {
                    bad.fetch_add(1);
                    break;
                }
                at += n;
            }
            in.Close();
            readerDone.store(true);
        } else if (t == 1) { // the mover
            bool atA = true;
            while (!readerDone.load()) {
                const std::u16string from = W(atA ? "data/a" : "data/b"), to = W(atA ? "data/b" : "data/a");
                if (Platform::MoveActiveFile(from.c_str(), to.c_str(), true)) {
                    atA = !atA;
                    moves.fetch_add(1);
                }
                std::this_thread::yield();
            }
        } else { // openers and a closer of each other's streams
            const std::u16string mine = W("data/own" + std::to_string(t));
            const std::u16string other = W("data/own" + std::to_string(3 - t));
            for (int i = 0; i < 150 && !readerDone.load(); ++i) {
                BinFile f;
                if (!f.Open(mine.c_str(), BinFile::eReadWriteAlways))
                    bad.fetch_add(1);
                f.Write("x", 1);
                Platform::CloseActiveFile(other.c_str());
                std::this_thread::yield();
            }
        }
    });
    EXPECT_EQ(bad.load(), 0);
    EXPECT_GT(moves.load(), 0);
    EXPECT_EQ(ListedCount(), 0u);
}

// Another thread asks whether a stream is open without its lock: it sees the state the last
// finished operation left, never the closed middle of a move, while the stream's own thread
// inside an operation sees each change at once.
TEST_F(FileLayerLocking, OpenStateSeenByOthersIsTheLastFinishedOperations)
{
    qortest::WriteText(P("data/a"), Pattern(4096, 3));
    BinFile in;
    ASSERT_TRUE(in.Open(W("data/a").c_str(), BinFile::eRead));
    std::atomic<bool> stop{false};
    std::atomic<int> closedSeen{0};
    std::atomic<int> moves{0};
    std::thread watcher([&] {
        while (!stop.load())
            if (!in.IsOpen())
                closedSeen.fetch_add(1);
    });
    bool atA = true;
    for (int i = 0; i < 200; ++i) {
        const std::u16string from = W(atA ? "data/a" : "data/b"), to = W(atA ? "data/b" : "data/a");
        if (Platform::MoveActiveFile(from.c_str(), to.c_str(), true)) {
            atA = !atA;
            moves.fetch_add(1);
        }
    }
    {
        BinFile::TOpGuard op(in);
        in.Close();
        EXPECT_FALSE(in.IsOpen());
        EXPECT_TRUE(in.Open(W(atA ? "data/a" : "data/b").c_str(), BinFile::eRead));
        EXPECT_TRUE(in.IsOpen());
    }
    stop.store(true);
    watcher.join();
    EXPECT_GT(moves.load(), 0);
    EXPECT_EQ(closedSeen.load(), 0);
    in.Close();
    EXPECT_FALSE(in.IsOpen());
}

} // namespace

} // namespace FileLayerLocking_test
} // namespace
