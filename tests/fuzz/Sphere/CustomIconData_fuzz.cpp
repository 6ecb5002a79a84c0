// A style-embedded icon over outside bytes: the first byte is the kind, the rest the image. The
// blob's type follows the kind and its bytes are exactly the rest of the input.
#include "support/FuzzPlatform.h"
#include <Platform/IO/MemStream.h>
#include <Sphere/Labels/CustomIconData.h>

#include <cstdint>
#include <cstring>

using qorfuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    pz::shared_ptr<pz::BinMem> stream = pz::make_shared<pz::BinMem>();
    if (!stream)
        return 0;
    if (size && stream->Write(data, (unsigned long)size) != size)
        return 0;
    const CustomIconData icon(stream, 7u);
    const pz::shared_ptr<pz::BlobData> blob = icon.DoIconGetBlobData();
    Check(bool(blob));
    const int kind = size ? data[0] : 255;
    const int32_t expected = kind == 2 ? pz::BlobData::eBlobPNG
                             : kind == 5 ? pz::BlobData::eBlobCVG
                             : kind == 1 ? pz::BlobData::eBlobJPEG
                                         : pz::BlobData::eBlobNone;
    Check(blob->GetType() == expected);
    const size_t rest = size ? size - 1 : 0;
    Check(blob->GetSize() == rest);
    Check(rest == 0 || std::memcmp(blob->GetData(), data + 1, rest) == 0);
    return 0;
}
