#include "RecordBlock.h"

#include <Platform/Serialization/StructEncoder.h>

namespace esm {
namespace datatypes {

void WriteRecordBlock(pz::Stream& out, pz::StructEncoder& encoder)
{
    pz::BinMem& mem = encoder.GetMem();
    const long size = mem.GetSize();
    out.Write(size);
    out.Write(mem.GetBuffer(), static_cast<unsigned long>(size));
}

bool ReadRecordBlock(pz::Stream& in, pz::BinMem& block)
{
    long size = 0;
    const long left = in.GetSize() - in.Tell();
    if (!in.Read(size) || size < 0 || size > left - static_cast<long>(sizeof size) || !block.SetSize(size)) {
        in.SeekEnd();
        return false;
    }
    if (in.Read(block.GetBuffer(), static_cast<unsigned long>(size)) != static_cast<unsigned long>(size)) {
        in.SeekEnd();
        return false;
    }
    return block.SeekStart();
}

} // namespace datatypes
} // namespace esm
