#include "RecordBlock.h"

#include <typeinfo>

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
    if (!in.Read(size) || size < 0 || size > in.GetSize() - in.Tell()) {
        in.SeekEnd();
        return false;
    }
    if (typeid(in) == typeid(pz::BinMem)) {
        pz::BinMem& mem = static_cast<pz::BinMem&>(in);
        block.Open(const_cast<unsigned char*>(mem.ReadCursor()), static_cast<unsigned long>(size), false);
        mem.Consume(static_cast<unsigned long>(size));
        return true;
    }
    if (!block.SetSize(size) ||
        in.Read(block.GetBuffer(), static_cast<unsigned long>(size)) != static_cast<unsigned long>(size)) {
        in.SeekEnd();
        return false;
    }
    return block.SeekStart();
}

} // namespace datatypes
} // namespace esm
