#include "support/FuzzPlatform.h"
#include <Platform/IO/Log.h>
#include <Platform/Utils/Platform.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace qorfuzz {
namespace {

class SilentLog : public pz::LogInterface {
public:
    void Log(int, char*, unsigned) override {}
    int GetLogLevel() const override { return pz::Log::kSilent; }
    bool UseSystemLog() const override { return false; }
};

std::filesystem::path& Scratch()
{
    static std::filesystem::path dir;
    return dir;
}

void RemoveScratch()
{
    std::error_code ignored;
    std::filesystem::remove_all(Scratch(), ignored);
}

} // namespace

void StartPlatform()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    if (!pz::Platform::Initialize(false)) {
        std::fprintf(stderr, "fuzz: the platform did not start\n");
        std::abort();
    }
    pz::Platform::GetPlatformData()->m_pLog->SetLogHookInterface(new SilentLog());
}

std::string ScratchPath(const std::string& name)
{
    std::filesystem::path& dir = Scratch();
    if (dir.empty()) {
        const std::filesystem::path root = std::filesystem::is_directory("/dev/shm")
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        dir = root / ("qor-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        std::atexit(&RemoveScratch);
    }
    return (dir / name).string();
}

std::u16string ToU16(const std::string& path)
{
    // Scratch paths are ASCII.
    return std::u16string(path.begin(), path.end());
}

bool WriteFile(const std::string& path, const void* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = (size == 0 || std::fwrite(data, 1, size, f) == size);
    return std::fclose(f) == 0 && ok;
}

} // namespace qorfuzz
