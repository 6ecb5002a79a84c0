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
