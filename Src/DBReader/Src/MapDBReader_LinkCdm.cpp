// Conditional manoeuvre records of link routing records, in their public forms.
#include "LinkRouteParse.h"

namespace DBReader {

namespace {

// Reads one conditional manoeuvre record into the slot arrCdm[nCdmCount], from a bit record, a
// byte record or refilled chunks. The count is not raised here, so the caller must raise it before
// the next call, or that call overwrites the slot.
bool HasRoom(const TLinkRoutingData& out)
{
    return out.nCdmCount >= 0 && uint32(out.nCdmCount) < kLinkMaxCdm;
}

} // namespace

bool CDBReader::ParseLinkCdm(uint8*& record, TLinkRoutingData& out, uint8, uint32& pos, uint32 recordBytes)
{
    if (!record || !HasRoom(out))
        return false;
    TLinkCdmRecord& rec = out.arrCdm[out.nCdmCount];
    // Bit records report progress through pos and leave record alone; byte records move record and
    // leave pos alone.
    if (m_pLinksDecoder) {
        linkrec::CBitRecordIn in(*m_pLinksDecoder, record, pos, recordBytes);
        return linkrec::ReadCdm(in, rec, out.unRecordOffset, __PRETTY_FUNCTION__);
    }
    linkrec::CByteRecordIn in(record, recordBytes);
    if (!linkrec::ReadCdm(in, rec, out.unRecordOffset, __PRETTY_FUNCTION__))
        return false;
    record += in.Consumed();
    return true;
}

bool CDBReader::ParseLinkCdm(uint64& accumulator, pz::procedure<bool>& refill, TLinkRoutingData& out, uint8, uint32& pos)
{
    if (!m_pLinksDecoder || !HasRoom(out))
        return false;
    linkrec::CBitChunkIn in(*m_pLinksDecoder, accumulator, refill, pos);
    return linkrec::ReadCdm(in, out.arrCdm[out.nCdmCount], out.unRecordOffset, __PRETTY_FUNCTION__);
}

} // namespace DBReader
