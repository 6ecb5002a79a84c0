// The terrain profile of a link's routing block from outside bytes. Byte 0: bit 0 bNoBuffer, bit
// 1 an output without a sample buffer, bit 2 no output at all, bit 3 a map whose shape point
// limit (the sample buffer's room) is 4 rather than 1200; the rest is the block. The pointer form
// stays inside the bytes and never stores more samples than the buffer holds; a null output
// walks the whole block to the same position; the chunked form over the same bytes reads the same
// values after the same bits (with bNoBuffer it stops after the surface, so only the surface is
// compared then).
#include <DBReader/LinkRoutingData.h>
#include <DBReader/MapDBReader.h>

#include "support/ChunkedBits.h"
#include "support/FuzzPlatform.h"
#include "support/LinkRouteTestSupport.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using qorfuzz::Check;

constexpr float kGuard = 777.0f;

std::unique_ptr<qortest::LinkRouteMap> MakeMap(uint32_t shapePoints)
{
    qortest::TRouteMapOptions o;
    o.speedsAndExtraInfo = true;
    o.linkMaxShapePoints = shapePoints;
    std::unique_ptr<qortest::LinkRouteMap> map(new qortest::LinkRouteMap(o));
    map->Storage().m_bKeepReads = false;
    map->Storage().m_bKeepReports = false;
    return map;
}

struct TRead {
    std::unique_ptr<DBReader::TLinkRoutingData> out = qortest::FilledRouting(0x5A);
    std::vector<float> samples;
    TRead(uint32 room, bool buffer)
    {
        samples.assign(room + 8, kGuard);
        out->nbLinkDrawType = 24;
        out->pElvSamples = buffer ? samples.data() : nullptr;
    }
    bool Guarded(uint32 room) const
    {
        for (size_t i = room; i < samples.size(); ++i)
            if (samples[i] != kGuard)
                return false;
        return true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::unique_ptr<qortest::LinkRouteMap> maps[2] = {MakeMap(1200), MakeMap(4)};
    if (size < 1)
        return 0;
    qortest::LinkRouteMap& map = *maps[(data[0] & 8) ? 1 : 0];
    if (!map.IsValid())
        return 0;
    const bool noBuffer = data[0] & 1, buffer = !(data[0] & 2), output = !(data[0] & 4);
    const uint32 room = map.Reader().MapBaseValues()->LINK_MAX_SHAPE_POINTS;
    // An exact copy, so that the sanitizer sees any read past the block.
    std::vector<uint8_t> block(data + 1, data + size);
    uint8* record = block.empty() ? nullptr : block.data();
    const uint32 bytes = uint32(block.size());

    TRead pointer(room, buffer);
    DBReader::TLinkRoutingData* out = output ? pointer.out.get() : nullptr;
    uint32 pos = 0;
    const bool read = record && map.Reader().ReadTerrainProfile(out, record, pos, noBuffer, bytes);
    Check(!read || pos <= bytes * 8);
    Check(pointer.Guarded(room));
    if (!read)
        return 0;
    Check(!output || !buffer || pointer.out->unElvSampleCount <= (room < 1000 ? room : 1000));
    const bool surfaceOnly = output && !buffer && noBuffer;
    if (!surfaceOnly) {
        uint32 walked = 0;
        Check(map.Reader().ReadTerrainProfile(nullptr, record, walked, false, bytes) && walked == pos);
    }

    qortest::ChunkSource source(block);
    uint64 accumulator = 0;
    pz::procedure<bool> refill = source.Refill(accumulator);
    uint32 counter = 0;
    TRead chunked(room, buffer);
    const bool again = map.Reader().ReadTerrainProfile(accumulator, refill, output ? chunked.out.get() : nullptr, counter, noBuffer);
    Check(again && chunked.Guarded(room));
    if (!output || noBuffer)
        return 0;
    Check(counter == pos);
    Check(chunked.out->unSurfaceType == pointer.out->unSurfaceType && chunked.out->unAttributes == pointer.out->unAttributes);
    Check(chunked.out->unTerrainValue1 == pointer.out->unTerrainValue1 &&
          chunked.out->unTerrainValue4 == pointer.out->unTerrainValue4);
    Check(chunked.out->unElvSampleCount == pointer.out->unElvSampleCount);
    if (buffer)
        Check(std::memcmp(chunked.samples.data(), pointer.samples.data(), sizeof(float) * pointer.out->unElvSampleCount) == 0);
    return 0;
}
