/*
 * Encodes buildings as a bit stream whose numbers go through two symbol tables, one for
 * coordinates and one for indexes and counts. CSymbolTable gives the symbols their codes and also
 * emits the table a reader needs to decode them. CBuildingsOut joins both tables to one bit writer
 * and gathers failures, and WriteBuilding lays out a building on top of it. The section encoder
 * and the single building encoder share that path, so a symbol missing from a table shows up in
 * their ok result.
 */
#include <MapWriter/BuildingsWriter.h>
#include <MapWriter/HuffmanWriter.h>

namespace mapwriter {

CSymbolTable::CSymbolTable(const std::vector<uint16_t>& symbols) : m_Symbols(symbols)
{
    // The tree is laid out like a heap, inner nodes first and leaves after, so code lengths differ
    // by at most one bit and earlier symbols get the shorter ones.
    const size_t leaves = symbols.size(), inner = leaves ? leaves - 1 : 0;
    for (size_t j = 0; j < leaves; ++j) {
        std::vector<bool> path;
        // Walking up from the leaf, an even node is a right child and adds a 1. Three symbols get
        // the codes 1, 00 and 01. A lone symbol is the root itself and has an empty code.
        for (size_t node = inner + j; node > 0; node = (node - 1) / 2)
            path.insert(path.begin(), node % 2 == 0);
        m_Codes[symbols[j]] = path;
    }
}

std::vector<uint8_t> CSymbolTable::Table() const
{
    const size_t leaves = m_Symbols.size(), inner = leaves ? leaves - 1 : 0;
    std::vector<uint16_t> values;
    // Children are stored as distances from their parent. Three symbols give 1, 2, 2, 3 and then
    // the symbols themselves.
    for (size_t k = 0; k < inner; ++k) {
        values.push_back(uint16_t(k + 1)); // child 2k + 1 = k + (k + 1)
        values.push_back(uint16_t(k + 2));
    }
    values.insert(values.end(), m_Symbols.begin(), m_Symbols.end());
    return EncodeHuffman(uint16_t(inner), uint16_t(leaves), values);
}

bool CSymbolTable::Write(CBitWriter& out, uint16_t symbol) const
{
    // A symbol without a code writes nothing and leaves it to the caller to record the failure.
    const auto code = m_Codes.find(symbol);
    if (code == m_Codes.end())
        return false;
    for (bool bit : code->second)
        out.Bit(bit);
    return true;
}

namespace {

// Holds references to both tables, so they must outlive it.
class CBuildingsOut {
public:
    CBuildingsOut(const CSymbolTable& points, const CSymbolTable& indexes) : m_Points(points), m_Indexes(indexes) {}

    // The lookup sees just the low 16 bits, so the range check is what rejects a larger value.
    // Write stands first so that it still runs after an earlier failure.
    void Point(uint32_t v) { m_bOk = m_Points.Write(m_Bits, uint16_t(v)) && v <= 0xFFFF && m_bOk; }
    void SignedPoint(int32_t v) { Point(SignInBit0(v)); }
    void Index(uint32_t v) { m_bOk = m_Indexes.Write(m_Bits, uint16_t(v)) && v <= 0xFFFF && m_bOk; }
    CBitWriter& Bits() { return m_Bits; }
    bool Ok() const { return m_bOk && m_Bits.Ok(); }

private:
    const CSymbolTable& m_Points;
    const CSymbolTable& m_Indexes;
    CBitWriter m_Bits;
    bool m_bOk = true;
};

void WriteBuilding(CBuildingsOut& out, const TBuildingDesc& b, bool highPrecision)
{
    if (highPrecision)
        out.Bits().Bits(b.type, 2);
    // Without high precision the body is laid out as type 1 whatever b.type says; the section
    // encoder writes the type bit itself.
    const uint8_t type = highPrecision ? b.type : 1;
    if (type != 2)
        out.Index(b.vertexSymbol);
    out.Point(b.x);
    out.Point(b.y);
    for (const auto& d : b.deltas) {
        out.SignedPoint(d.first);
        out.SignedPoint(d.second);
    }
    if (type == 2)
        out.Index(b.sideCm);
    if (type == 1 && highPrecision) {
        out.Index(uint32_t(b.triangles.size()));
        for (size_t i = 0; i < b.triangles.size(); ++i) {
            const TTriangleDesc& t = b.triangles[i];
            if (i > 0)
                out.Index(t.mode);
            // A mode whose low byte is 0 shares nothing, so all three indexes follow. With mode 3
            // just the mode and the third index are written.
            if (i == 0 || (t.mode & 0xFF) == 0) {
                out.Index(t.first);
                out.Index(t.second);
            }
            out.Index(t.third);
        }
    } else if (type == 1) {
        out.Index(uint32_t(b.indices.size()));
        for (uint16_t i : b.indices)
            out.Index(i);
    }
    // The edge list and its flag bit exist in high precision alone.
    if (!highPrecision)
        return;
    out.Bits().Bit(b.hasEdgeList);
    if (!b.hasEdgeList)
        return;
    out.Index(uint32_t(b.edgeList.size()));
    for (uint16_t e : b.edgeList)
        out.Index(e);
}

} // namespace

std::vector<uint8_t> EncodeBuildingsSection(const TBuildingsSectionDesc& desc, const CSymbolTable& points,
                                            const CSymbolTable& indexes, bool* ok)
{
    CBuildingsOut out(points, indexes);
    // The count comes from desc.count, not from the length of the buildings list. It goes out in
    // groups of seven bits, lowest first: 200 becomes 0xC8 and 0x01. In high precision these
    // groups are index symbols, so the index table must contain them.
    uint32_t count = desc.count;
    do {
        const uint32_t group = count & 0x7F;
        count >>= 7;
        if (desc.highPrecision)
            out.Index(group | (count ? 0x80 : 0));
        else
            out.Bits().Bits(group | (count ? 0x80 : 0), 8);
    } while (count);
    for (const TBuildingDesc& b : desc.buildings) {
        if (!desc.highPrecision)
            out.Bits().Bit(b.typeBit != 0);
        WriteBuilding(out, b, desc.highPrecision);
        // Low precision buildings are padded to whole bytes one by one, while high precision ones
        // run on without gaps.
        if (!desc.highPrecision)
            out.Bits().Align();
    }
    out.Bits().Align();
    if (ok)
        *ok = out.Ok();
    return out.Bits().Bytes();
}

// Writes the bare body, with neither the count nor the low precision type bit that a section has.
std::vector<uint8_t> EncodeBuilding(const TBuildingDesc& building, bool highPrecision, const CSymbolTable& points,
                                    const CSymbolTable& indexes, bool* ok)
{
    CBuildingsOut out(points, indexes);
    WriteBuilding(out, building, highPrecision);
    out.Bits().Align();
    if (ok)
        *ok = out.Ok();
    return out.Bits().Bytes();
}

} // namespace mapwriter
