// Link names texts from outside bytes: UTF-16 units (little-endian byte pairs), the names text up
// to the first zero unit and the phonetic text after it. Every name keeps its kind and the main
// names come first.
#include <DBReader/LinkName.h>
#include <DBReader/MapDBReader.h>
#include "support/FuzzPlatform.h"

#include <cstdint>
#include <vector>

using qorfuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<char16_t> units;
    for (size_t i = 0; i + 1 < size; i += 2)
        units.push_back(char16_t(data[i] | data[i + 1] << 8));
    units.push_back(0);
    units.push_back(0);
    size_t split = 0;
    while (units[split])
        ++split;
    pz::vector<DBReader::TLinkName> names;
    Check(DBReader::CDBReader::ProcessLinkName(units.data(), units.data() + split + 1, names));
    bool tagged = false;
    for (const DBReader::TLinkName& n : names) {
        Check(n.m_uiKind <= 9 && n.m_ucPriority == 255);
        Check(!tagged || n.m_uiKind != 0);
        tagged = tagged || n.m_uiKind != 0;
    }
    return 0;
}
