// Outside bytes read as a run of camera frames (or, when the first byte is odd, user-data
// records) through one decoder pair, as playback reads a recording. Each frame read is turned by
// a half and a quarter turn and written again; its written form must read back to the same bytes.
#include "support/FuzzPlatform.h"

#include <EventSource/DataTypes/CameraFrame.h>
#include <EventSource/DataTypes/DeviceStatusRecords.h>
#include <Platform/IO/MemStream.h>

#include "support/SensorRecordDecoders.h"

#include <cstring>

namespace {

template <class T> void ReadRun(pz::BinMem& in)
{
    qortest::RecordDecoders<T> decoders;
    T record;
    for (long at = in.Tell(); at < in.GetSize(); at = in.Tell()) {
        record.Deserialize(in, decoders.base, decoders.kind);
        if (in.Tell() <= at)
            __builtin_trap();
        if constexpr (std::is_same<T, esm::datatypes::CameraFrame>::value) {
            record.ProduceRotated(90);
            record.ProduceRotated(180);
        }
        pz::BinMem written;
        record.Serialize(written);
        if (!written.SeekStart())
            continue;
        T again;
        again.Deserialize(written, decoders.base, decoders.kind);
        pz::BinMem rewritten;
        again.Serialize(rewritten);
        if (rewritten.GetSize() != written.GetSize() ||
            std::memcmp(rewritten.GetBuffer(), written.GetBuffer(), static_cast<size_t>(written.GetSize())) != 0)
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qorfuzz::StartPlatform();
    if (size == 0)
        return 0;
    pz::BinMem in(const_cast<uint8_t*>(data + 1), size - 1, false);
    if (data[0] & 1)
        ReadRun<esm::datatypes::UserData>(in);
    else
        ReadRun<esm::datatypes::CameraFrame>(in);
    return 0;
}
