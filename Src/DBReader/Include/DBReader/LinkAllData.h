#pragma once
// The drawing record of one link, as far as the speed parsers fill it; the link draw reader
// grows it into the whole record.
#include <DBReader/LinkRoutingData.h>

namespace DBReader {

struct TLinkAllData {
    TLinkConditionalSpeeds m_arrCondSpeeds[kLinkMaxCondSpeeds];
    uint8 m_ucCondSpeedsCount = 0;
};

} // namespace DBReader
