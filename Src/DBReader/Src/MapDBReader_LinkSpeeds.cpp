// Speed groups and conditional speeds of link records, in their public forms.
#include "LinkRouteParse.h"

namespace DBReader {

namespace {

// Gives ReadCondSpeed the shape of the per-entry reader that ReadCondSpeedGroups takes as its last
// argument. As a template over the source, it serves both bit readers; the byte-coded parser
// passes ReadCondSpeedUf in its place.
template <class In> bool CondEntry(In& in, TLinkConditionalSpeeds& e)
{
    return linkrec::ReadCondSpeed(in, e);
}

} // namespace

// The flag picks the coding of the record. The byte path needs no bit decoder, leaves pos alone
// and moves cursor past the bytes read; the bit path hands the decoder, cursor and pos to
// CBitRecordIn. Both sources are given recordBytes as their bound.
bool CDBReader::ParseLinkSpeeds(uint8*& cursor, uint32& pos, const bool& byteCoded, uint8& speed, uint8& speedReverse,
                                uint8 groupIndex, uint32 recordBytes)
{
    if (!m_pMapBaseValues || !cursor)
        return false;
    const uint32 groups = m_pMapBaseValues->LINK_SPEED_COUNT;
    if (byteCoded) {
        linkrec::CByteRecordIn in(cursor, recordBytes);
        if (!linkrec::ReadSpeedGroups(in, groups, speed, speedReverse, groupIndex))
            return false;
        // Moved only after a full read, so a failed parse leaves the caller's cursor at the start
        // of the speeds.
        cursor += in.Consumed();
        return true;
    }
    if (!m_pLinksDecoder) {
        linkrec::LogNoBitDecoder(PZ_FUNC_NAME);
        return false;
    }
    linkrec::CBitRecordIn in(*m_pLinksDecoder, cursor, pos, recordBytes);
    return linkrec::ReadSpeedGroups(in, groups, speed, speedReverse, groupIndex);
}

// Here the bits come from the accumulator and refill, so there is no record pointer to test and no
// byte length to pass.
bool CDBReader::ParseLinkSpeeds(uint64& accumulator, pz::procedure<bool>& refill, uint32& pos, uint8& speed,
                                uint8& speedReverse, uint8 groupIndex)
{
    if (!m_pMapBaseValues)
        return false;
    if (!m_pLinksDecoder) {
        linkrec::LogNoBitDecoder(PZ_FUNC_NAME);
        return false;
    }
    linkrec::CBitChunkIn in(*m_pLinksDecoder, accumulator, refill, pos);
    return linkrec::ReadSpeedGroups(in, m_pMapBaseValues->LINK_SPEED_COUNT, speed, speedReverse, groupIndex);
}

// One entry does not depend on LINK_SPEED_COUNT, so unlike the group parsers this works without
// m_pMapBaseValues. A missing decoder returns false without a log line, whereas ParseLinkSpeeds
// logs it.
bool CDBReader::ParseConditionalLinkSpeed(uint8*& record, uint32& pos, TLinkConditionalSpeeds& entry, uint32 recordBytes)
{
    if (!m_pLinksDecoder || !record)
        return false;
    linkrec::CBitRecordIn in(*m_pLinksDecoder, record, pos, recordBytes);
    return linkrec::ReadCondSpeed(in, entry);
}

bool CDBReader::ParseConditionalLinkSpeed(uint64& accumulator, pz::procedure<bool>& refill, uint32& pos,
                                          TLinkConditionalSpeeds& entry)
{
    if (!m_pLinksDecoder)
        return false;
    linkrec::CBitChunkIn in(*m_pLinksDecoder, accumulator, refill, pos);
    return linkrec::ReadCondSpeed(in, entry);
}

namespace {

// The groups into (entries, count) from either bit source.
template <class In>
bool CondGroups(const CMapBaseValues* values, In& in, uint8 groupIndex, TLinkConditionalSpeeds* entries, uint8& count)
{
    // The && tests values before LINK_SPEED_COUNT is read, which is why the callers check only the
    // decoder and, where they have one, the record pointer.
    return values && linkrec::ReadCondSpeedGroups(in, values->LINK_SPEED_COUNT, groupIndex, entries, count, CondEntry<In>);
}

} // namespace

bool CDBReader::ParseConditionalLinkSpeeds(uint8*& record, uint32& pos, TLinkRoutingData& out, uint8 groupIndex,
                                           uint32 recordBytes)
{
    if (!m_pLinksDecoder || !record)
        return false;
    linkrec::CBitRecordIn in(*m_pLinksDecoder, record, pos, recordBytes);
    return CondGroups(m_pMapBaseValues, in, groupIndex, out.arrCondSpeeds, out.nbCondSpeedCount);
}

bool CDBReader::ParseConditionalLinkSpeeds(uint64& accumulator, pz::procedure<bool>& refill, uint32& pos,
                                           TLinkRoutingData& out, uint8 groupIndex)
{
    if (!m_pLinksDecoder)
        return false;
    linkrec::CBitChunkIn in(*m_pLinksDecoder, accumulator, refill, pos);
    return CondGroups(m_pMapBaseValues, in, groupIndex, out.arrCondSpeeds, out.nbCondSpeedCount);
}

// Differs from the TLinkRoutingData form only in the fields it fills: m_arrCondSpeeds and its
// count m_ucCondSpeedsCount.
bool CDBReader::ParseConditionalLinkSpeeds(uint8*& record, uint32& pos, TLinkAllData& out, uint8 groupIndex,
                                           uint32 recordBytes)
{
    if (!m_pLinksDecoder || !record)
        return false;
    linkrec::CBitRecordIn in(*m_pLinksDecoder, record, pos, recordBytes);
    return CondGroups(m_pMapBaseValues, in, groupIndex, out.m_arrCondSpeeds, out.m_ucCondSpeedsCount);
}

bool CDBReader::ParseConditionalLinkSpeeds(uint64& accumulator, pz::procedure<bool>& refill, uint32& pos,
                                           TLinkAllData& out, uint8 groupIndex)
{
    if (!m_pLinksDecoder)
        return false;
    linkrec::CBitChunkIn in(*m_pLinksDecoder, accumulator, refill, pos);
    return CondGroups(m_pMapBaseValues, in, groupIndex, out.m_arrCondSpeeds, out.m_ucCondSpeedsCount);
}

// Byte-coded counterpart: no bit decoder and no pos are involved, and since it bypasses CondGroups
// it has to test m_pMapBaseValues itself.
bool CDBReader::ParseConditionalLinkSpeeds_Uf(uint8*& cursor, TLinkRoutingData& out, uint8 groupIndex, uint32 recordBytes)
{
    if (!m_pMapBaseValues || !cursor)
        return false;
    linkrec::CByteRecordIn in(cursor, recordBytes);
    if (!linkrec::ReadCondSpeedGroups(in, m_pMapBaseValues->LINK_SPEED_COUNT, groupIndex, out.arrCondSpeeds,
                                      out.nbCondSpeedCount, linkrec::ReadCondSpeedUf))
        return false;
    // As with the byte-coded speeds, a false return leaves cursor where it was.
    cursor += in.Consumed();
    return true;
}

} // namespace DBReader
