// Starts the platform, shows what it does, and stops it cleanly: the main job until the QML
// layer exists.
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/IO/Log.h>
#include <Platform/Threads/AsyncCall.h>
#include <Platform/Threads/ThreadsPool.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/PlatformThreadData.h>
#include <Platform/Utils/System.h>
#include <atomic>
#include <cstdio>

namespace {
// Prints every log line the platform writes.
class StdoutHook : public pz::LogInterface {
public:
    void Log(int, char* text, unsigned length) override { std::printf("%.*s\n", static_cast<int>(length), text); }
    int GetLogLevel() const override { return 0; }
    bool UseSystemLog() const override { return false; }
};
} // namespace

int main()
{
    if (!pz::Platform::Initialize(false)) {
        std::fprintf(stderr, "platform start-up failed\n");
        return 1;
    }
    pz::Platform::PPlatformData* data = pz::Platform::GetPlatformData();
    data->m_pLog->SetLogHookInterface(new StdoutHook);
    pz::MemMgr* mem = data->m_pMemMgr;
    std::printf("platform started; main thread working buffer %lu bytes\n",
                pz::Platform::PThreadWorkBuffPtr::WorkBuffPtrSize(false));

    // Some heap traffic, so that the counters and the peak report have something to show.
    void* blocks[64];
    for (int i = 0; i < 64; ++i)
        blocks[i] = mem->Malloc(4096u << (i % 4));
    std::printf("in use %ld bytes, maximum %ld bytes\n", mem->GetCurrentAllocSize(), mem->GetMaxAllocSize());
    mem->TrackAllocations(true);
    for (void* p : blocks)
        mem->Free(p);

    PZ_SET_LAST_ERROR(pz::Exception::eInvalidValue, 0, "apps/PlatformRun/main", "demo");
    std::printf("last error: %s\n", pz::Platform::GetLastErrorData()->ToString().GetString());

    // The engine's threads hand work to the API thread through the main timer; without host
    // hooks this program is the host that ticks it.
    pz::MultiTimer* mainTimer = pz::Platform::GetMainTimer(true);
    pz::MultiTimer* bckTimer = pz::Platform::GetBckTimer(true);
    std::printf("main timer %u ms, background timer %u ms\n", mainTimer->GetPeriod(), bckTimer->GetPeriod());
    std::atomic<int> handed{0};
    pz::ThreadsPool* pool = pz::ThreadsPool::Instance();
    auto session = pool->Execute(pz::procedure<void>([&handed] {
        pz::EmulTimer::_SingleShotMaker(__FILE__, __LINE__)(0, [&handed] { handed.fetch_add(1); });
    }));
    pool->Wait(session, -1);
    auto call = pz::async_call_notify<int>(pz::procedure<int>([] { return 6 * 7; }),
                                           pz::function<void, int>([&handed](int v) { handed.fetch_add(v); }), true);
    for (int i = 0; i < 2000 && handed.load() != 43; ++i) {
        mainTimer->TimerEvent();
        pz::Thread::Sleep(1);
    }
    std::printf("work handed to the API thread: %s\n", handed.load() == 43 ? "yes" : "no");
    if (call) {
        call->StopThread();
        // Its thread lets go of its own reference just after its end: the last one goes here.
        for (int i = 0; i < 5000 && call.use_count() > 1; ++i)
            pz::Thread::Sleep(1);
    }
    // Engine objects go before the platform that holds their memory.
    call.reset();
    session.reset();
    pz::Platform::DumpPlatformContext();

    mem->ReportAllocStatus(false);
    data->m_pLog->ResetLogHookInterface();
    pz::Platform::Uninitialize(false);
    std::printf("platform stopped: %s\n", pz::Platform::GetPlatformDataPtr() ? "no" : "yes");
    return 0;
}
