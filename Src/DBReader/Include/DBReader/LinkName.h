#pragma once
// One name of a link: the street name or a road code of a route over it, with the tagged spoken
// form that speech output needs. A link's names text holds them all at once, split by
// CDBReader::ProcessLinkName.
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

namespace DBReader {

struct TLinkName {
    pz::StringW m_strName;
    pz::StringW m_strPhoneme; // empty when the link has no spoken form
    uint32 m_uiKind = 0;      // 0 the main name, else the kind digit 1..9 that tagged it
    uint8 m_ucPriority = 255; // display priority set by the consumers; smaller first

    TLinkName() = default;
    TLinkName(const TLinkName& other);
    TLinkName(TLinkName&&) = default;
    TLinkName& operator=(const TLinkName&) = default;
    TLinkName& operator=(TLinkName&&) = default;

    // 1 when a's priority is smaller than b's, else 0: a strict order for the engine's sort.
    static int SortNames(TLinkName a, TLinkName b);
};

} // namespace DBReader
