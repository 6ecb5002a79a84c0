// The lane patterns section from outside bytes: a load must stay inside the section, and every
// pattern handed out afterwards must lie inside the loaded tables.
#include <DBReader/LanePatterns.h>

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> section(data, data + size);
    DBReader::CLanePatterns patterns;
    if (!patterns.Load(section.empty() ? nullptr : section.data(), uint32(section.size())))
        return 0;
    volatile uint32 sum = 0;
    for (uint32 id = 0; id < 64; ++id) {
        char* bytes = nullptr;
        for (uint16 n = patterns.GetLanePattern(id, bytes), i = 0; i < n; ++i)
            sum = sum + uint8(bytes[i]);
        uint16* values = nullptr;
        for (uint16 n = patterns.GetLaneFigPattern(id, values), i = 0; i < n; ++i)
            sum = sum + values[i];
        for (uint16 n = patterns.GetLaneConPattern(id, values), i = 0; i < n; ++i)
            sum = sum + values[i];
    }
    return 0;
}
