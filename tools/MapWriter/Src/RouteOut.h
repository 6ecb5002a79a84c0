#pragma once
// The field codes of link records, one per call, in the form the record is written in: bit form
// with the map's code parameters, byte form (bytes, little-endian words, base-128 numbers)
// without. Internal to the link record writers.
#include <MapWriter/BitWriter.h>
#include <MapWriter/LinkRouteWriter.h>
#include <MapWriter/MapBytes.h>

namespace mapwriter {

// One field code per call, in the form the record is written in.
class CRouteOut {
public:
    explicit CRouteOut(const TLinkCodeParams* params) : m_pParams(params) {}

    bool IsBits() const { return m_pParams != nullptr; }
    void Plain(uint32_t v) { IsBits() ? void(m_Bits.Bits(v, 8)) : void(m_Bytes.U8(v)); }
    void Small(uint32_t v) { IsBits() ? void(m_Bits.ClassCode(v, *m_pParams)) : void(m_Bytes.U8(v)); }
    void Small16(uint32_t v) { IsBits() ? void(m_Bits.ClassCode(v, *m_pParams)) : void(m_Bytes.U16(v)); }
    void Word(uint32_t v) { IsBits() ? void(m_Bits.ByteGroups(v)) : void(m_Bytes.U16(v)); }
    void Value(uint32_t v) { IsBits() ? void(m_Bits.ByteGroups(v)) : void(m_Bytes.VarUInt(v)); }
    void Wide(uint32_t v) { IsBits() ? void(m_Bits.ClassCode(v, *m_pParams)) : void(m_Bytes.VarUInt(v)); }
    void Raw(uint32_t v, uint32_t n) { m_Bits.Bits(v, n); }
    void Ref24(uint32_t v)
    {
        if (IsBits())
            m_Bits.Bits(v, 24);
        else
            m_Bytes.U8(v & 0xFF).U8((v >> 8) & 0xFF).U8((v >> 16) & 0xFF);
    }
    void LengthFlags(uint32_t length, uint32_t flags)
    {
        if (IsBits()) {
            m_Bits.ClassCode(length, *m_pParams);
            m_Bits.Bits(flags, 2);
        } else {
            m_Bytes.VarUInt(uint64_t(length) << 2 | flags);
        }
    }
    // Bit form: 4 bits each; byte form: a nibble sequence over both groups, low nibble first.
    void Costs(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
    {
        std::vector<uint8_t> all(a);
        all.insert(all.end(), b.begin(), b.end());
        if (IsBits()) {
            for (uint8_t c : all)
                m_Bits.Bits(c, 4);
            return;
        }
        for (size_t i = 0; i < all.size(); i += 2)
            m_Bytes.U8(uint32_t(all[i]) | (i + 1 < all.size() ? uint32_t(all[i + 1]) << 4 : 0));
    }
    // The record, or nothing when a value did not fit its code.
    std::vector<uint8_t> Bytes()
    {
        if (!IsBits())
            return m_Bytes.Bytes();
        if (!m_Bits.Ok())
            return {};
        m_Bits.Align();
        return m_Bits.Bytes();
    }
    CMapBytes& ByteOut() { return m_Bytes; }
    CBitWriter& BitOut() { return m_Bits; }
    const TLinkCodeParams* Params() const { return m_pParams; }

private:
    const TLinkCodeParams* m_pParams;
    CBitWriter m_Bits;
    CMapBytes m_Bytes;
};

// The routing block of a detailed record (header to representative point) into out.
void WriteLinkRoute(CRouteOut& out, const TLinkRouteDesc& desc);
// The speed-group block's mask and values, and the conditional-speed groups after them.
void WriteSpeedValues(CRouteOut& out, const TLinkCostDesc& cost);
void WriteCondSpeedGroups(CRouteOut& out, const TLinkCostDesc& cost, bool unified);

} // namespace mapwriter
