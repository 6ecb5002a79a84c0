/*
 * Writes the head of a location index and, after it, the whole index. EncodeLocIndexHead works out
 * the sizes from the described content and picks the layout by version; EncodeLocIndex appends the
 * bodies in the order the format needs. For versions 2 and 3 both take their part lists from
 * PartedHead, which keeps them in step. Blocks described only by their size are filled with zeros.
 */
#include <MapWriter/LocationHeadWriter.h>

#include <MapWriter/MapBytes.h>

namespace mapwriter {

namespace {

void Words(CMapBytes& out, const std::vector<uint32_t>& values)
{
    for (uint32_t v : values)
        out.U32(v);
}

// The part lists of one version in their order on disk, then the fields after block 7's parts.
std::vector<uint8_t> EncodeParted(const TLocHeadDesc& desc, bool offsets64, bool version3)
{
    CMapBytes out;
    // This is the only count written for the part lists, so every list written must have as many
    // items as block1.
    out.U32(uint32_t(desc.block1.size()));
    Words(out, desc.block1);
    Words(out, desc.block2);
    if (version3) {
        Words(out, desc.block3);
        Words(out, desc.block4);
    }
    Words(out, desc.values);
    Words(out, desc.block6);
    for (uint64_t v : desc.block7)
        out.U64(v);
    out.U32(desc.block5Size).U32(desc.block5Value);
    if (offsets64)
        out.U64(desc.block8Size);
    else
        out.U32(uint32_t(desc.block8Size));
    out.U32(desc.tailValue);
    for (uint32_t v : desc.tailValues)
        out.U32(v);
    if (version3)
        out.U8(desc.tailByte1).U8(desc.tailByte2);
    return out.Bytes();
}

} // namespace

std::vector<uint8_t> EncodeLocHeadV1(const TLocHeadV1Desc& desc)
{
    CMapBytes out;
    out.U32(desc.block6Size).U64(desc.block7Size).U32(desc.block8Size).U32(desc.tailValue);
    for (uint32_t v : desc.tailValues)
        out.U32(v);
    return out.Bytes();
}

std::vector<uint8_t> EncodeLocHeadV2(const TLocHeadDesc& desc, bool offsets64)
{
    return EncodeParted(desc, offsets64, false);
}

std::vector<uint8_t> EncodeLocHeadV3(const TLocHeadDesc& desc, bool offsets64)
{
    return EncodeParted(desc, offsets64, true);
}

} // namespace mapwriter

namespace mapwriter {

namespace {

uint64_t Sum(const std::vector<uint32_t>& sizes)
{
    // 64 bits keep a sum of 32-bit sizes from wrapping.
    uint64_t total = 0;
    for (uint32_t v : sizes)
        total += v;
    return total;
}

// The head's part lists sized to the sections, the rest of its fields by meaning.
TLocHeadDesc PartedHead(const TLocIndexDesc& desc)
{
    TLocHeadDesc d = desc.blocks;
    // There is one part per section; without sections, block1 of the description sets the number.
    // Shorter lists are padded with zeros and longer ones cut, which gives them the one length the
    // head needs.
    const size_t n = desc.sections.empty() ? d.block1.size() : desc.sections.size();
    for (std::vector<uint32_t>* list : {&d.block1, &d.block2, &d.block3, &d.block4, &d.values, &d.block6})
        list->resize(n);
    for (size_t s = 0; s < desc.baseTables.size() && s < n; ++s)
        d.block6[s] = uint32_t(desc.baseTables[s].size());
    d.block7.assign(n, 0);
    for (size_t s = 0; s < desc.sections.size(); ++s)
        d.block7[s] = desc.sections[s].size();
    // The table is encoded here just for its size, as the width of an offset depends on wideHash.
    d.block5Size = uint32_t(EncodeLocHashTable(desc.hash, desc.wideHash).size());
    d.block5Value = desc.placeCount;
    d.block8Size = desc.records.size();
    d.tailValue = 0;
    for (int i = 0; i < 9; ++i)
        d.tailValues[i] = desc.kindBounds[i];
    d.tailByte1 = desc.mainCompressed;
    d.tailByte2 = desc.fuzzyCompressed;
    return d;
}

void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

void Zeros(std::vector<uint8_t>& out, uint64_t count)
{
    out.insert(out.end(), size_t(count), uint8_t(0));
}

} // namespace

std::vector<uint8_t> EncodeLocHashTable(const std::vector<uint64_t>& offsets, bool wide)
{
    CMapBytes out;
    for (uint64_t v : offsets) {
        if (wide)
            out.U64(v);
        else
            out.U32(uint32_t(v));
    }
    return out.Bytes();
}

std::vector<uint8_t> EncodeLocIndexHead(const TLocIndexDesc& desc)
{
    if (desc.version == 1) {
        // Version 1 has room for one section and no hash table, so a richer description gives an
        // empty result.
        if (desc.sections.size() > 1 || !desc.hash.empty())
            return {};
        TLocHeadV1Desc d;
        d.block6Size = desc.blocks.block6.empty() ? 0 : desc.blocks.block6[0];
        d.block7Size = desc.sections.empty() ? 0 : desc.sections[0].size();
        d.block8Size = uint32_t(desc.records.size());
        for (int i = 0; i < 8; ++i)
            d.tailValues[i] = desc.kindBounds[i];
        return EncodeLocHeadV1(d);
    }
    if (desc.version == 2)
        return EncodeLocHeadV2(PartedHead(desc), desc.offsets64);
    if (desc.version == 3)
        return EncodeLocHeadV3(PartedHead(desc), desc.offsets64);
    return {};
}

std::vector<uint8_t> EncodeLocIndex(const TLocIndexDesc& desc)
{
    std::vector<uint8_t> out = EncodeLocIndexHead(desc);
    // An empty head means a version or shape that cannot be written, and no body is added.
    if (out.empty())
        return out;
    if (desc.version == 1) {
        Zeros(out, desc.blocks.block6.empty() ? 0 : desc.blocks.block6[0]);
        if (!desc.sections.empty())
            Append(out, desc.sections[0]);
    } else {
        const TLocHeadDesc d = PartedHead(desc);
        Zeros(out, Sum(d.block1) + Sum(d.block2));
        // The version 2 head does not list block3 and block4, so their sizes add nothing to the
        // body.
        if (desc.version == 3)
            Zeros(out, Sum(d.block3) + Sum(d.block4));
        // Without base tables, zeros of the sizes in block6 hold their place, so that the sections
        // start where the head puts them.
        if (desc.baseTables.empty())
            Zeros(out, Sum(d.block6));
        for (size_t s = 0; s < desc.baseTables.size() && s < d.block6.size(); ++s)
            Append(out, desc.baseTables[s]);
        for (const std::vector<uint8_t>& section : desc.sections)
            Append(out, section);
        Append(out, EncodeLocHashTable(desc.hash, desc.wideHash));
    }
    Append(out, desc.records);
    // The strings come last, and no size for them is put into the head.
    Append(out, desc.strings);
    return out;
}

} // namespace mapwriter
