// Outside bytes read as a run of sensor records into one empty position through one decoder
// pair, as playback reads a recording; each record read is written again, and its written form
// must read back to the same bytes.
#include "support/FuzzPlatform.h"

#include <EventSource/DataTypes/Position.h>
#include <Platform/IO/MemStream.h>

#include "support/SensorRecordDecoders.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qorfuzz::StartPlatform();
    qortest::RecordDecoders<esm::datatypes::Position> decoders;
    pz::BinMem in(const_cast<uint8_t*>(data), size, false);
    esm::datatypes::Position record;
    // Every step must move on: a damaged block ends the stream.
    for (long at = in.Tell(); at < in.GetSize(); at = in.Tell()) {
        record.Deserialize(in, decoders.base, decoders.kind);
        if (in.Tell() <= at)
            __builtin_trap();
        pz::BinMem written;
        record.Serialize(written);
        if (!written.SeekStart())
            continue;
        esm::datatypes::Position again;
        again.Deserialize(written, decoders.base, decoders.kind);
        pz::BinMem rewritten;
        again.Serialize(rewritten);
        if (rewritten.GetSize() != written.GetSize() ||
            std::memcmp(rewritten.GetBuffer(), written.GetBuffer(), static_cast<size_t>(written.GetSize())) != 0)
            __builtin_trap();
    }
    return 0;
}
