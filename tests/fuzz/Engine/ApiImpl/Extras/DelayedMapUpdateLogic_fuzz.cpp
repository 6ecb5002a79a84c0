// The delayed map update's two files from outside: any bytes as the remembered decision
// ("_delay.upd") and the preset ("_preset_delay.upd") of the maps folder, then a decision. A
// second decision for the same version must give the same delay: what the first wrote (or left)
// must read back as that decision.
//
// Input: [flags] [version] [split] then the bytes, the delay file's before split and the
// preset's after it. flags: bit 0 a delay file, bit 1 a preset, bit 2 the user asks.
#include "support/FuzzPlatform.h"
#include <Engine/ApiImpl/Extras/DelayedMapUpdateLogic.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

pz::Time DelayFuzzNow() { return pz::Time(int64(1800000000) * 1000000); }
int DelayFuzzDraw(int, int high) { return high; }
void DelayFuzzDump(int, const char16_t*, const char*) {}

// The maps folder under a data path of the process's own, set up once.
const std::string& DelayFuzzMaps()
{
    static const std::string maps = [] {
        const std::string res = qorfuzz::ScratchPath("res");
        const std::string data = qorfuzz::ScratchPath("data");
        std::filesystem::create_directories(res);
        std::filesystem::create_directories(data + "/Data/Maps");
        const std::u16string res16 = qorfuzz::ToU16(res), data16 = qorfuzz::ToU16(data);
        if (!pz::Platform::GetPlatformData()->m_pSystem->SetAppPaths(res16.c_str(), false, data16.c_str(), true))
            std::abort();
        CDelayedMapUpdateLogic::SetClock(DelayFuzzNow);
        CDelayedMapUpdateLogic::SetRandom(DelayFuzzDraw);
        CDelayedMapUpdateLogic::SetDump(DelayFuzzDump);
        return data + "/Data/Maps/";
    }();
    return maps;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3 || size > 4096)
        return 0;
    const std::string& maps = DelayFuzzMaps();
    const uint8_t flags = data[0];
    const uint32 version = data[1] % 4;
    const size_t split = 3 + (size - 3) * data[2] / 255;
    const std::string delayPath = maps + "_delay.upd", presetPath = maps + "_preset_delay.upd";
    std::error_code ignored;
    std::filesystem::remove(delayPath, ignored);
    std::filesystem::remove(presetPath, ignored);
    if ((flags & 1) && !qorfuzz::WriteFile(delayPath, data + 3, split - 3))
        return 0;
    if ((flags & 2) && !qorfuzz::WriteFile(presetPath, data + split, size - split))
        return 0;

    const pz::Time publish(DelayFuzzNow().GetTime() - int64(3600) * 1000000);
    const uint64 first = CDelayedMapUpdateLogic::GetDelay(publish, version, 48 * 3600000u, 0, (flags & 4) != 0);
    // On user demand the first decision is no wait, written as such.
    const uint64 second = CDelayedMapUpdateLogic::GetDelay(publish, version, 48 * 3600000u, 0, false);
    if (first != second || ((flags & 4) && first != 0))
        std::abort();
    if (!std::filesystem::exists(delayPath))
        std::abort();
    return 0;
}
