// Starts the platform, shows what it does, and stops it cleanly: the main job until the QML
// layer exists.
#include <Platform/IO/Log.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/PlatformThreadData.h>
#include <Platform/Utils/System.h>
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

    mem->ReportAllocStatus(false);
    data->m_pLog->ResetLogHookInterface();
    pz::Platform::Uninitialize(false);
    std::printf("platform stopped: %s\n", pz::Platform::GetPlatformDataPtr() ? "no" : "yes");
    return 0;
}
