// Shut-down with work in flight: a request that the server holds and a worker waiting for it are
// both over before the first service goes.
#include "support/Eventually.h"
#include "support/HttpTestServer.h"
#include "support/SdkDataTree.h"
#include "support/SdkServiceRecord.h"
#include <Engine/SDK/SDKObject.h>
#include <Platform/Internet/HTTPConnectionPool.h>
#include <Platform/Internet/HttpEngine.h>
#include <Platform/Threads/ThreadsPool.h>
#include <Platform/Utils/Platform.h>

#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

namespace {
namespace SDKShutdownThreads_test {

namespace {

// When a request ended, and with what.
class RequestEnd {
public:
    // The result and the flag are written under one lock, so whoever sees the request as over also
    // sees its result.
    void Set(int32 result)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_nResult = result;
        m_bOver = true;
        m_Cv.notify_all();
    }
    // The condition is looked at before sleeping and after each waking: a request that ended
    // earlier does not block the caller, and a spurious wake-up does not let it go.
    void WaitOver()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Cv.wait(lock, [this] { return m_bOver; });
    }
    bool Over()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_bOver;
    }
    int32 Result()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_nResult;
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Cv;
    bool m_bOver = false;
    // Differs from the -3 the test expects, so a result never set cannot pass for a cancelled
    // request.
    int32 m_nResult = 1;
};

// Owned by the pool, which deletes it once the request ended (while the platform lives).
class Ending : public pz::HttpEngineObserver {
public:
    // Keeps a reference only: the RequestEnd has to outlive the request, which the pool may end as
    // late as the shut-down.
    explicit Ending(RequestEnd& end) : m_End(end) {}
    void HttpHeaderReceived(const pz::HttpEngineHeader&) override {}
    int32 HttpDataReceived(const signed char*, uint32) override { return 0; }
    void HttpRequestCompleted(int32) override {}
    // This overload alone records the end; the one without the text is left empty.
    void HttpRequestCompleted(int32 result, const char*) override { m_End.Set(result); }

private:
    RequestEnd& m_End;
};

TEST(SdkShutdown, RequestsAndWorkersAreOverBeforeAnyServiceGoes)
{
    qortest::HttpTestServer server;
    ASSERT_TRUE(server.Start());
    server.Silent("/held");
    qortest::FileScratch dir;
    qortest::MakeSdkDataTree(dir / "phone");
    qortest::ScopedMapListStorage mapStorage;
    qortest::SdkArgs args;
    args.phone = dir / "phone";
    args.mmc = args.phone;
    ASSERT_EQ(args.Create().second, 0);

    RequestEnd request;
    std::atomic<bool> workerOver{false};
    std::atomic<bool> workerWaits{false};
    qortest::FarewellBook book;
    // Asked as the recorded services go; each record keeps the answer in its seen field, which the
    // loop at the end reads.
    book.look = [&] { return request.Over() && workerOver.load(); };
    auto* sdk = static_cast<qorImpl::CSdk*>(qor::SDKPtr);
    qortest::InstallRecordedServices(*sdk->GetRegistry(), book);

    ASSERT_TRUE(pz::HTTPConnectionPool::Instance()->MakeRequest(
        pz::StringA(server.Url("/held").c_str()), pz::SafeHttpEngineObserver(new Ending(request)), 0, 0, true));
    // The request must have reached the server, or the shut-down would find nothing in flight
    // there.
    ASSERT_TRUE(qortest::Eventually([&] { return server.RequestCount() == 1; }));
    {
        // The worker ends only when the request does.
        pz::procedure<void> work([&] {
            // Set before the worker blocks, so the test releases the SDK only once the worker is
            // really running.
            workerWaits = true;
            request.WaitOver();
            workerOver = true;
        });
        ASSERT_TRUE(pz::ThreadsPool::Instance()->Execute(work));
    }
    ASSERT_TRUE(qortest::Eventually([&] { return workerWaits.load(); }));

    // The request has to be cancelled before the workers are waited for. The server never answers
    // it and the worker ends only with it, so the other order would wait for ever.
    sdk->Release();
    // The code of a cancelled request; an answer or another error would give a different number.
    EXPECT_EQ(request.Result(), -3) << "the request was not cancelled";
    EXPECT_TRUE(workerOver.load());
    EXPECT_EQ(book.Names(), qortest::ShutdownOrder());
    for (const qortest::Farewell& f : book.gone)
        EXPECT_TRUE(f.seen) << f.name << " went with work in flight";
    server.Stop();
}

} // namespace

} // namespace SDKShutdownThreads_test
} // namespace
