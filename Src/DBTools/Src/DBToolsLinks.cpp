// Link records by id, and the translation between detailed links and the unified links
// (routing shortcuts) made of them.
//
//   detailed id:  tile << 32 | record offset
//   unified id:   unified tile << 32 | record index << 2 | selector
//   directed id:  tile << 32 | (offset or index) << 1 | direction
#include <DBTools/DBTools.h>
#include <DBTools/UFUtils.h>

#include <DBReader/LinkAllData.h>
#include <DBReader/LinkRoutingData.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBReader/UnifiedTiles.h>
#include <QTreeTools/QTreeIdOps.h>

#include <Platform/IO/Log.h>
#include <Platform/Utils/System.h>

#include <cstring>

#include "LinkIds.h"

namespace {

constexpr uint16 kCountryCodeFlag = 0x2000;
constexpr uint16 kCountryCodeFormat = 0x20;
constexpr uint32 kNoShortcut = 0xFFFFFFFFu;

using dbtools::Connects;
using dbtools::ConnectionId;
using dbtools::HighWord;
using dbtools::LowWord;
using dbtools::kNotAvailable;
using dbtools::kRouteReadFlags;

// Level 12 for bit 31, one level less per 2-bit step the marker lies below it.
uint32 TileLevel(uint32 tileId)
{
    return qttools::TTileIdOps::GetLevel(tileId);
}

// The levels the backward search follows: detailed links of the three lowest levels and the
// unified records of selectors 0 and 1.
bool Followed(uint8 level)
{
    return level <= 2 || level >= 254;
}

// A read that found the link: a record whose tile is not available holds only the marker (and
// whatever the record held before).
bool ReadAvailable(CDBTools& tools, DBReader::TLinkRoutingData& record, uint64 id)
{
    return tools.ReadLinkRouteData(&record, int64(id)) && record.ullLinkId != kNotAvailable;
}

// The shortcut of a detailed link (a link of its unified tile) or of a unified one (of its own
// tile) that the record names: 1 when the link enters it (its directed id appended), 0 when not,
// -1 when the relation cannot be had.
int EnterShortcut(const CDBTools& tools, DBReader::TLinkRoutingData& record, bool direction, CUFUtils& relations,
                  pz::deque<unsigned long>& unified)
{
    int64 ufId = int64(record.unUFLinkRef);
    if (record.nbRoadClass <= 4)
        tools.ComputeUnifiedTileIdFromDetId(HighWord(record.ullLinkId), ufId);
    else
        ufId = int64(uint64(HighWord(record.ullLinkId)) << 32 | record.unUFLinkRef);
    uint64_t shortcut = uint64_t(ufId);
    bool isFirst = false, enters = false;
    if (!relations.GetLinkUFRelationship(record, direction, shortcut, isFirst, enters))
        return -1;
    if (!enters)
        return 0;
    unified.push_back(uint64(HighWord(uint64(ufId))) << 32 | uint64(LowWord(uint64(ufId))) << 1 | (isFirst ? 0u : 1u));
    return 1;
}

} // namespace

bool CDBTools::ReadLinkRouteData(DBReader::TLinkRoutingData* record, int64 linkId)
{
    const DBReader::CMapBaseValues* values = m_pReader ? m_pReader->MapBaseValues() : nullptr;
    if (!values || !record)
        return false;
    const uint32 t = HighWord(uint64(linkId)), low = LowWord(uint64(linkId));
    const uint32 unifiedLevel = uint32(values->MAP_DETAILED_LEVEL) - values->UF_LEVEL_SHIFT;
    const uint8 transport = uint8(m_TransportType);
    // A map with fewer speed groups than the transport's index (none at all, or a damaged count)
    // leaves the speeds as the record held them: they start as none, so that no earlier link's
    // or earlier search's values (or whatever the memory held) decide the costs.
    record->nbSpeed = record->nbSpeedReverse = 255;
    record->nbCondSpeedCount = 0;
    if (TileLevel(t) != unifiedLevel || values->UF_ID_SELECTOR == 0) {
        if (!m_pReader->ReadLinkRoute(t, low, nullptr, record, kRouteReadFlags, m_Customization, transport)) {
            pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
                .LogA("<%s><%s> Route record at index %u and tile %u could not be read! ", "DBTools", PZ_FUNC_NAME, low, t);
            return false;
        }
        record->ullLinkId = m_pReader->IsTileFound() ? uint64(linkId) : kNotAvailable;
        return true;
    }

    record->nbLinkDrawType = 255;
    DBReader::TUFHeaderRec header;
    std::memset(&header, 0xFF, sizeof header);
    const uint32 selector = low & 3;
    if (!m_pReader->GetUnifiedTileOffset(selector, t, header)) {
        record->ullLinkId = kNotAvailable;
        return true;
    }
    if (m_pReader->ReadUFRutData(uint8(selector), low >> 2, record, kRouteReadFlags, header, m_Customization, transport) <= 0) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
            .LogA("<%s><%s> UF Route record at index %u and tile %u could not be read! ", "DBTools", PZ_FUNC_NAME, low, t);
        return false;
    }
    // The id now addresses the component list; the secondary word keeps the unified link's own.
    record->ullLinkId = uint64(t) << 32 | record->unRecordOffset;
    record->unRecordOffset = low;
    return true;
}

bool CDBTools::GetLinkDrawData(uint32 offset, DBReader::TLinkAllData* record, uint32 uiTileID, uint16 flags)
{
    if (uiTileID == 0xFFFFFFFFu) {
        pz::System::Assert(false, "false", PZ_FUNC_NAME, __FILE__, __LINE__);
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
            .LogA("<%s><%s> uiTileID == PZ_UINT_MAX!", "DBTools", PZ_FUNC_NAME);
        return false;
    }
    if (!m_pReader || !record)
        return false;
    // Level-0 tiles hold no links; tile id 0 has no level marker and goes to the reader.
    if (uiTileID != 0 && !(uiTileID & 0x80000000u) && TileLevel(uiTileID) == 0)
        return false;
    if (m_pReader->ReadLinkDraw(uiTileID, offset, nullptr, record, flags, nullptr, m_Customization, uint8(m_TransportType)) <= 0)
        return false;
    if (!(flags & kCountryCodeFlag))
        return true;
    record->wszCountryISO3.Empty();
    if (record->m_uiCountryRef == 0xFFFFFFFFu)
        return true;
    uint16 country = 0, format = kCountryCodeFormat;
    m_pReader->LoadAdminArea(m_pReader->GetResourceTileId(record->m_uiTileID, DBReader::eMapDataAdmin),
                             record->m_uiCountryRef, record->wszCountryISO3, country, format, nullptr, nullptr,
                             m_Customization);
    if (record->wszCountryISO3.GetLength() != 3)
        pz::System::Assert(false, "pLinkAllData->wszCountryISO3.GetLength() == 3", PZ_FUNC_NAME, __FILE__, __LINE__);
    return true;
}

CDBTools::TUFValidity CDBTools::VerifyUFLink(DBReader::TLinkRoutingData const* record, int64 ufLinkId)
{
    if (!record)
        return 1;
    const uint32 selector = LowWord(uint64(ufLinkId)) & 3, index = LowWord(uint64(ufLinkId)) >> 2;
    const uint32 t = HighWord(uint64(ufLinkId));
    if (!record->nbUFHeaderBit0) {
        if (!record->nbUFHeaderBit1)
            return 0;
        return m_pReader && m_pReader->HasManyUnifiedTiles(selector, t) ? 2 : 1;
    }
    if (!m_pReader)
        return 1;

    // The record continues in the next part of the unified tile, at the same index. Scratch
    // records start clean: the reader fills only what a record holds (no direction byte without
    // a unified reference) and stores elevation samples through any sample pointer it finds.
    DBReader::TLinkRoutingData part{};
    part.nbUFHeaderBit0 = 1;
    part.nbUFHeaderBit1 = 0;
    bool taken = false, failed = false;
    DBReader::TUFHeaderRec header;
    while (m_pReader->GetNextUnifiedTileOffset(selector, t, header)) {
        taken = true;
        if (m_pReader->ReadUFRutData(uint8(selector), index, &part, kRouteReadFlags, header, m_Customization,
                                     uint8(m_TransportType)) <= 0) {
            pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
                .LogA("<%s><%s> UF Route record at index %u and tile %u could not be read! ", "DBTools", PZ_FUNC_NAME,
                      index, t);
            failed = true;
            break;
        }
        if (!part.nbUFHeaderBit0)
            break;
    }
    // The cursor is the reader's: the next query of this tile starts from its first part again.
    if (taken || failed)
        m_pReader->GetFirstUnifiedTileOffset(selector);
    if (failed || part.nbUFHeaderBit0)
        return 1;
    if (part.nbUFHeaderBit1)
        return m_pReader->HasManyUnifiedTiles(selector, t) ? 2 : 1;
    return 0;
}

bool CDBTools::ComputeUnifiedTileIdFromDetId(uint32 detailedTileId, int64& ufId) const
{
    const DBReader::CMapBaseValues* values = m_pReader ? m_pReader->MapBaseValues() : nullptr;
    const uint32 s = values ? values->UF_LEVEL_SHIFT : 0;
    const uint32 u = values ? uint32(values->MAP_DETAILED_LEVEL) - s : 0;
    const uint32 level = TileLevel(detailedTileId);
    const uint32 columnBits = level + 4;
    const uint32 column = detailedTileId & ((1u << columnBits) - 1);
    const uint32 row = (detailedTileId & ~qttools::TTileIdOps::Marker(level)) >> columnBits;
    const uint32 unified = qttools::TTileIdOps::Marker(u) | (column >> s) | ((row >> s) << (u + 4));
    ufId = int64(uint64(unified) << 32 | LowWord(uint64(ufId)));
    return true;
}

int CDBTools::ReadUFComposedDataAndDirection(int64 ufLinkId, int64 componentListRef, uint32 selector, int64* components)
{
    if (!m_pReader || !components)
        return -1;
    const uint32 n = m_pReader->ReadUFComposedData(LowWord(uint64(componentListRef)), HighWord(uint64(componentListRef)),
                                                   selector & 3, components, m_Customization, nullptr);
    if (n == 0xFFFFFFFFu)
        return -1;
    DBReader::TLinkRoutingData record{};
    if (!ReadAvailable(*this, record, uint64(ufLinkId)))
        return -1;
    if (n == 0)
        return 0;
    const bool firstEnteredAtStart = !(record.nbUFRefLow & 2);
    uint64 previous = 0;
    for (uint32 i = 0; i < n; ++i) {
        const uint64 g = uint64(components[i]);
        uint32 direction = firstEnteredAtStart ? 1 : 0;
        if (i > 0) {
            if (!ReadAvailable(*this, record, g))
                return -1;
            const uint32 a = record.nbConnStartCount, b = record.nbConnEndCount;
            if (Connects(record, 0, a, previous))
                direction = 1;
            else if (Connects(record, a, a + b, previous))
                direction = 0;
            else
                return -1;
        }
        components[i] = int64(uint64(HighWord(g)) << 32 | uint64(LowWord(g)) << 1 | direction);
        previous = g;
    }
    return int(n);
}

void CDBTools::GetUFList(pz::deque<unsigned long> const& path, pz::deque<unsigned long>& unified)
{
    CUFUtils relations;
    relations.SetInfo(this);
    DBReader::TLinkRoutingData record{};
    bool inUnified = false;
    for (size_t k = 0; k < path.size(); ++k) {
        const uint64 a = path[k];
        const uint64 detailed = uint64(HighWord(a)) << 32 | (LowWord(a) >> 1);
        const bool direction = (a & 1) == 0;
        if (!ReadAvailable(*this, record, detailed))
            continue;
        if (record.nbRoadClass >= 3 && record.nbRoadClass <= 253) {
            inUnified = false;
            continue;
        }
        if (record.unUFLinkRef != kNoShortcut && EnterShortcut(*this, record, direction, relations, unified) == 1) {
            inUnified = true;
            continue;
        }
        if (!inUnified)
            inUnified = FindUFBackward(detailed, direction, record, relations, unified);
    }
}

bool CDBTools::FindUFBackward(unsigned long linkId, bool fromStart, DBReader::TLinkRoutingData& record, CUFUtils& relations,
                              pz::deque<unsigned long>& unified)
{
    const DBReader::CMapBaseValues* values = m_pReader ? m_pReader->MapBaseValues() : nullptr;
    const uint32 most = values ? values->UF_MAX_COMPOSED_SIZE : 0;
    // M comes from the map file. The walk is determined by its link and side, so once one comes
    // round again (a ring) the further steps only repeat it and end as the step count would:
    // true, nothing appended. Repeats are caught against a mark moved at powers of two.
    uint64 mark = linkId;
    bool markFromStart = fromStart;
    uint32 power = 1, sinceMark = 0;
    uint64 previous = linkId;
    for (uint32 step = 0; step + 1 < most; ++step) {
        const uint32 a = record.nbConnStartCount, b = record.nbConnEndCount;
        const uint32 from = fromStart ? 0 : a, to = fromStart ? a : a + b;
        if (from == to)
            return false;
        uint32 i = from;
        while (i < to && i < DBReader::kLinkMaxConnections && !Followed(record.arrConnections[i].nbRoadClass))
            ++i;
        if (i >= to || i >= DBReader::kLinkMaxConnections)
            return false;
        const uint64 next = ConnectionId(record.arrConnections[i]);
        if (!ReadAvailable(*this, record, next))
            return false;
        const uint32 na = record.nbConnStartCount, nb = record.nbConnEndCount;
        if (Connects(record, 0, na, previous))
            fromStart = false;
        else if (Connects(record, na, na + nb, previous))
            fromStart = true;
        else
            return false;
        previous = next;
        if (record.unUFLinkRef != kNoShortcut) {
            const int entered = EnterShortcut(*this, record, fromStart, relations, unified);
            if (entered != 0)
                return entered == 1;
        }
        if (previous == mark && fromStart == markFromStart)
            return true;
        if (++sinceMark == power) {
            mark = previous;
            markFromStart = fromStart;
            power *= 2;
            sinceMark = 0;
        }
    }
    return true;
}
