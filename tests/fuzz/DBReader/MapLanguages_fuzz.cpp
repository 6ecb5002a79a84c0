// The languages section from outside bytes: whatever it holds, a load that succeeds gives names
// that end inside the section and codes for every language number.
#include <DBReader/StringReader.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Strings/StrOps.h>

#include "support/FakeLanguageUtils.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> section(data, data + size);
    // Rooms of many languages with long names are more than a fuzz run may take.
    if (size >= 10 && (uint64(data[8] | data[9] << 8) + 1) * (uint64(data[4] | data[5] << 8) + 1) * 2 > (1u << 22))
        return 0;
    qortest::FakeIsoLanguageUtils utils;
    DBReader::CStringReader reader(&utils);
    pz::BinMem stream(section.empty() ? nullptr : section.data(), (unsigned long)section.size(), false);
    if (!reader.ReadLanguages(stream))
        return 0;
    const DBReader::CMapLanguagesList& list = reader.GetLanguages();
    if (list.GetCount() != int(reader.GetLangCount()) + 2 || reader.GetReadBufferBytes() < uint32(reader.GetMaxPackedSize()) + 2)
        std::abort();
    for (int i = 0; i <= int(reader.GetLangCount()); ++i) {
        const DBReader::CMapLanguagesList::TLanguageInfo* info = list.GetLanguageInfo(i);
        if (!info || pz::wcslen(info->m_pName) > size || pz::wcslen(info->m_pSecondName) > size)
            std::abort();
    }
    for (int i = 0; i <= list.GetCount(); ++i)
        (void)list.GetLanguageCode(i);
    return 0;
}
