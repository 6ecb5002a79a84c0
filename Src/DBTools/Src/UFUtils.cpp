/*
 * Tells how a link sits in a shortcut, a link composed of other links: whether it is the first or
 * the last component, and whether leaving it by the far end leads on to the neighbouring
 * component. SetInfo has to succeed first, since it allocates the component buffer without which
 * no relationship is answered. Links up to level 4 are looked up in the component list read from
 * the map; links above it carry the answer in a flag byte of their own record. The scratch record
 * and the buffer belong to the object and are overwritten by later queries.
 */
#include <DBTools/DBTools.h>
#include <DBTools/UFUtils.h>

#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>

#include <Platform/IO/Log.h>

#include "LinkIds.h"

#include <climits>

namespace {

// The shortcut flag byte of a link above level 4.
constexpr uint8 kFirstComponent = 0x01;
// A join bit names one node when set and the other when clear, so it means something only together
// with its component bit.
constexpr uint8 kFirstJoinsAtFirstNode = 0x02;
constexpr uint8 kLastComponent = 0x04;
constexpr uint8 kLastJoinsAtSecondNode = 0x08;

using dbtools::HighWord;

} // namespace

// The scratch record starts clean (no sample pointer for the reader to write through).
CUFUtils::CUFUtils() : m_ufLinkData{} {}

CUFUtils::~CUFUtils()
{
    if (m_components)
        pzAlloc::operator delete[](m_components);
}

// On failure m_components stays null, which the relationship and component reading methods test
// before they answer.
bool CUFUtils::SetInfo(CDBTools* tools)
{
    m_tools = tools;
    if (m_components)
        return true;
    const DBReader::CDBReader* reader = tools ? tools->GetReader() : nullptr;
    const uint32 most = reader && reader->MapBaseValues() ? reader->MapBaseValues()->UF_MAX_COMPOSED_SIZE : 0;
    // Room for at least one 8-byte id, even when the map states no size: 0 and 1 give 8 bytes, 50
    // gives 400. The product is 64 bits wide, so a large count cannot wrap to a small buffer.
    const uint64 bytes = uint64(most > 1 ? most : 1) * 8;
    // The count comes from the map file: a buffer past what the logged count can state is no
    // plausible one and is not asked for (logged as that limit).
    const bool plausible = bytes <= uint64(INT_MAX);
    m_components = plausible ? static_cast<int64*>(pzAlloc::operator new[](size_t(bytes))) : nullptr;
    if (!m_components) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
            .LogA("<%s><%s> Failed to allocate %d bytes for storing UF Components", "DBTools", PZ_FUNC_NAME,
                  plausible ? int(bytes) : INT_MAX);
        return false;
    }
    return true;
}

// Both outputs are written only when the result is true. enteredAtFirst says by which node the
// link is entered; the question of connection concerns the opposite node.
bool CUFUtils::GetLinkUFRelationship(DBReader::TLinkRoutingData& link, bool enteredAtFirst, uint64_t& shortcutId,
                                     bool& isFirst, bool& connected)
{
    DBReader::CDBReader* reader = m_tools ? m_tools->GetReader() : nullptr;
    if (!reader || !m_components)
        return false;
    if (!m_tools->ReadLinkRouteData(&m_ufLinkData, int64(shortcutId)) || uint32(m_ufLinkData.ullLinkId) == 0x7FFFFFFFu)
        return false;
    if (link.nbRoadClass > 4)
        return GetUfLinkUFRelationship(link, enteredAtFirst, isFirst, connected);

    const uint32 count = ReadUFComponents(m_ufLinkData);
    if (count == 0xFFFFFFFFu)
        return false;
    if (count == 0) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
            .LogA("<%s><%s> UF Link With 0 components: %d: %d", "DBTools", PZ_FUNC_NAME, int(HighWord(shortcutId)),
                  int(uint32(shortcutId)));
        return false;
    }
    // A sole component is first and last at once, so the direction of travel picks the side and
    // there is no neighbour to miss.
    if (count == 1) {
        isFirst = enteredAtFirst;
        connected = true;
        return true;
    }
    uint64 neighbour;
    // The first place is tested before the last, so a link standing at both ends counts as first.
    // Components in between are not matched and end in the warning.
    if (link.ullLinkId == uint64(m_components[0])) {
        isFirst = true;
        neighbour = uint64(m_components[1]);
    } else if (link.ullLinkId == uint64(m_components[count - 1])) {
        isFirst = false;
        neighbour = uint64(m_components[count - 2]);
    } else {
        pz::LogHelper(pz::Log::eWarning, __FILE__, __LINE__, "E")
            .LogA("<%s><%s> Can't Find Child component in UF Link UF[ %d : %d ], Child[ %d : %d ]", "DBTools", PZ_FUNC_NAME,
                  int(HighWord(shortcutId)), int(uint32(shortcutId)), int(uint32(link.ullLinkId)),
                  int(HighWord(link.ullLinkId)));
        return false;
    }
    // The end by which the link is left.
    const uint32 a = link.nbConnStartCount, b = link.nbConnEndCount;
    // Connections at the first node come before those at the second. With a = 2 and b = 3, a link
    // entered at its first node is left by the second and searches from 2 up to 5; entered at the
    // second, from 0 up to 2.
    const uint32 from = enteredAtFirst ? a : 0, to = enteredAtFirst ? a + b : a;
    connected = dbtools::Connects(link, from, to, neighbour);
    return true;
}

// Fills m_components and returns the number of ids, or 0xFFFFFFFF without a reader or buffer. For
// level 3 the selector is 0xFC.
uint32 CUFUtils::ReadUFComponents(const DBReader::TLinkRoutingData& shortcut)
{
    DBReader::CDBReader* reader = m_tools ? m_tools->GetReader() : nullptr;
    if (!reader || !m_components)
        return 0xFFFFFFFFu;
    // After the read the shortcut's id addresses its component list; the selector is the
    // complement of its level byte.
    return reader->ReadUFComposedData(uint32(shortcut.ullLinkId), HighWord(shortcut.ullLinkId),
                                      uint8(~shortcut.nbRoadClass), m_components, m_tools->GetCustomization(), nullptr);
}

// Returns the first matching position, or -1. A position below nbConnStartCount lies at the first
// node. The second bound keeps the counts of a record from leading past its array.
int CUFUtils::FindConnection(const DBReader::TLinkRoutingData& record, uint64 linkId)
{
    const uint32 count = uint32(record.nbConnStartCount) + record.nbConnEndCount;
    for (uint32 i = 0; i < count && i < DBReader::kLinkMaxConnections; ++i)
        if (dbtools::ConnectionId(record.arrConnections[i]) == linkId)
            return int(i);
    return -1;
}

bool CUFUtils::GetUfLinkUFRelationship(DBReader::TLinkRoutingData& link, bool enteredAtFirst, bool& isFirst,
                                       bool& connected)
{
    // An object whose buffer was refused answers nothing, whichever way it is asked.
    if (!m_components)
        return false;
    const uint8 f = link.nbUFRefLow;
    if ((f & kFirstComponent) && (f & kLastComponent)) {
        isFirst = enteredAtFirst;
        connected = true;
        return true;
    }
    if (f & kFirstComponent) {
        isFirst = true;
        // The join must lie at the node by which the link is left. With flags 0x03 the join is at
        // the first node: entering there gives false, entering at the second gives true.
        connected = enteredAtFirst ? !(f & kFirstJoinsAtFirstNode) : (f & kFirstJoinsAtFirstNode) != 0;
        return true;
    }
    if (!(f & kLastComponent)) {
        pz::LogHelper(pz::Log::eWarning, __FILE__, __LINE__, "E")
            .LogA("<%s><%s> Can't Find UF Child component in UF Link UF[ %d : %d ], Child[ %d : %d ]", "DBTools",
                  PZ_FUNC_NAME, int(HighWord(m_ufLinkData.ullLinkId)), int(uint32(m_ufLinkData.ullLinkId)),
                  int(uint32(link.ullLinkId)), int(HighWord(link.ullLinkId)));
        return false;
    }
    isFirst = false;
    // The last component's bit names the second node, hence the reversed test: 0x0C connects when
    // entered at the first node, 0x04 when entered at the second.
    connected = enteredAtFirst ? (f & kLastJoinsAtSecondNode) != 0 : !(f & kLastJoinsAtSecondNode);
    return true;
}
