// Outside bytes as a whole overlay-info stream: through the full decodes, each single-chunk
// decoder and the tiles' info sections, then every accessor, with offsets and ids taken from the
// input itself. Every call ends without a crash, leak or hang; a slice copied from the image blob
// is never longer than the blob, and the info sections are never longer than the input.
// Every chunk length, blob length and text count is checked against the bytes left before
// anything is copied or allocated, and the struct codec grows a text only as its bytes arrive:
// so no single allocation is larger than twice the input (64 KiB for a small one). A larger
// request is refused, counted, and fails the run.
#include "support/FuzzPlatform.h"
#include <TileBuilder/Tile/InfoDecoder.h>

#include <Platform/Alloc/MemMgr.h>
#include <Platform/IO/MemStream.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

pz::BinMem Input(const uint8_t* data, size_t size)
{
    return pz::BinMem(const_cast<uint8_t*>(data), static_cast<unsigned long>(size), false);
}

// The little-endian value of up to eight input bytes from at, 0 past the end.
int64 ValueAt(const uint8_t* data, size_t size, size_t at, size_t bytes)
{
    uint64 v = 0;
    for (size_t i = 0; i < bytes && at + i < size; ++i)
        v |= uint64(data[at + i]) << (8 * i);
    return int64(v);
}

void Query(const tb::COverlayInfoDecode& decoder, const uint8_t* data, size_t size)
{
    decoder.GetName();
    decoder.GetAttribution();
    decoder.GetSourceType();
    float a = 0, b = 0, c = 0, d = 0;
    decoder.GetBBox(a, b, c, d);
    decoder.GetCenterPoint(a, b, c);
    pz::StringA text;
    uint64 count = 0;
    for (uint64 i = 0; i < decoder.GetGeomTypeCount() && i < 256; ++i)
        decoder.GetGeomTypeStat(uint8(i), text, count);
    for (uint64 k = 0; k < decoder.GetKeysCount(); ++k) {
        decoder.GetKey(k);
        decoder.GetKeyCount(k);
        decoder.GetAllValuesCount(k);
        decoder.GetValuesType(k);
        for (uint64 v = 0; v < decoder.GetValuesCount(k); ++v) {
            decoder.GetValue(k, v);
            decoder.GetValueCount(k, v);
        }
    }
    const auto& icons = decoder.GetDecIconsRes().m_icons;
    const auto& blob = decoder.GetDecIconsRes().m_imageBlob;
    for (size_t i = 0; i <= icons.size(); ++i) {
        const uint32 id = i < icons.size() ? icons[i].m_id : uint32(ValueAt(data, size, 0, 4));
        uint32 width = 0, height = 0;
        decoder.GetIconSize(id, width, height);
        for (const tb::EIconType type : {tb::eIconType0, tb::eIconType1}) {
            pz::BinMem out;
            decoder.GetIconContentById(id, out, type);
            qorfuzz::Check(out.GetSize() == 0 || (blob && out.GetSize() <= blob->GetSize()));
        }
        pz::BinMem out;
        decoder.GetIconContentAtIdx(uint32(i), out);
    }
    // Offsets from the input, the label key offsets and the blob ends.
    pz::vector<int64> offsets;
    for (size_t at = 0; at < size && at < 64; at += 8)
        offsets.push_back(ValueAt(data, size, at, 1 + at % 4));
    for (uint64 o : decoder.GetLabelKeyOffsets())
        offsets.push_back(int64(o));
    for (const auto& blobOf : {decoder.GetDecKeyValRes().m_keysBlob, decoder.GetDecKeyValRes().m_valuesBlob})
        if (blobOf)
            offsets.push_back(blobOf->GetSize());
    for (int64 offset : offsets) {
        decoder.GetKeyAtOffset(offset, text);
        decoder.GetValueAtOffset(offset, text);
        decoder.GetKeyPlaceholderAtOffset(offset, text);
        decoder.GetValPlaceholderAtOffset(offset, text);
        decoder.TranslatePlaceholder(text, text);
    }
    pz::vector<tb::TExtraInfo> extra;
    decoder.GetExtraInfo(extra);
    qorfuzz::Check(extra.size() == decoder.GetOverlayInfo().m_extraInfo.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The floor admits the block allocator's 64 KiB blocks (which the struct codec takes from the
    // platform's pool whatever the input) with the heap's and the pool's headers.
    const size_t kFloor = (64 << 10) + 4096;
    pz::MemMgr::PFaultPlan plan;
    plan.minSize = static_cast<unsigned long>(std::max(2 * size, kFloor) + 1);
    pz::MemMgr::SetFaultPlan(&plan);
    for (const bool full : {true, false}) {
        tb::COverlayInfoDecode decoder;
        pz::BinMem in = Input(data, size);
        if (full)
            decoder.Decode(in, pz::StringA("eng-USA"));
        else
            decoder.DecodeProviderInfo(in, pz::StringA("deu"));
        Query(decoder, data, size);
        // A copy answers alike; a second decode over the first only adds extra info.
        tb::COverlayInfoDecode copy(decoder);
        pz::BinMem again = Input(data, size);
        copy.Decode(again, pz::StringA("eng"));
        Query(copy, data, size);
    }
    {
        tb::COverlayInfoDecode decoder;
        pz::BinMem a = Input(data, size), b = Input(data, size), c = Input(data, size), d = Input(data, size),
                   e = Input(data, size);
        decoder.DecodeInfo(a);
        decoder.DecodeIcons(b);
        decoder.DecodeDescriptors(c, tb::TOptionsDecodeDescr());
        decoder.DecodeTranslations(d, pz::StringA("eng"));
        decoder.DecodeStorageSettings(e);
        Query(decoder, data, size);
    }
    {
        pz::BinMem in = Input(data, size);
        pz::BinMem out;
        tb::COverlayInfoDecode().GetTilesInfoSections(in, out);
        qorfuzz::Check(out.GetSize() <= long(size));
    }
    const uint64 refused = pz::MemMgr::GetRefusedCount();
    pz::MemMgr::SetFaultPlan(nullptr);
    qorfuzz::Check(refused == 0);
    return 0;
}
