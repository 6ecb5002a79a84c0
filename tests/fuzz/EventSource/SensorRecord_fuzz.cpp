// Outside bytes read as a recording: a type byte, then a record of that kind, over and over. As
// playback does, each entry gets an empty record of its kind and is decoded by the kind's shared
// decoder; each record read is written again, and its written form must read back to the same
// bytes. A record's kind follows its decoded base block, so the interface casts must still reach
// only records of their class.
#include "support/FuzzPlatform.h"

#include <EventSource/DataTypes/CameraFrame.h>
#include <EventSource/DataTypes/DataTypesFactory.h>
#include <EventSource/DataTypes/DeviceStatusRecords.h>
#include <EventSource/DataTypes/Position.h>
#include <EventSource/DataTypes/SharedDecoderFactory.h>
#include <Platform/IO/MemStream.h>

#include <cstring>
#include <typeinfo>

namespace {

using namespace esm::datatypes;

template <class I, class T> void CastReachesOnly(const IData& record)
{
    const pz::shared_ptr<I> cast = record.CastPtr<I>();
    if (cast && typeid(*cast) != typeid(T))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qorfuzz::StartPlatform();
    SharedDecoderFactory factory;
    pz::BinMem in(const_cast<uint8_t*>(data), size, false);
    signed char type = 0;
    while (in.Read(type)) {
        const EDataType kind = static_cast<EDataType>(type);
        pz::shared_ptr<IData> record = DataTypesFactory::CreateDataPtr(kind);
        if (!record)
            break;
        const long at = in.Tell();
        record->Deserialize(in, factory.GetBaseDataDecoder(), factory.GetInstanceDecoder(kind));
        // Every entry must move on: a damaged block ends the stream.
        if (in.Tell() <= at && at < in.GetSize())
            __builtin_trap();
        CastReachesOnly<IPosition, Position>(*record);
        CastReachesOnly<IUserData, UserData>(*record);
        CastReachesOnly<ICameraFrame, CameraFrame>(*record);

        pz::BinMem written;
        record->Serialize(written);
        if (!written.SeekStart())
            continue;
        pz::shared_ptr<IData> again = DataTypesFactory::CreateDataPtr(kind);
        if (!again)
            __builtin_trap();
        again->Deserialize(written, factory.GetBaseDataDecoder(), factory.GetInstanceDecoder(kind));
        pz::BinMem rewritten;
        again->Serialize(rewritten);
        if (rewritten.GetSize() != written.GetSize() ||
            std::memcmp(rewritten.GetBuffer(), written.GetBuffer(), static_cast<size_t>(written.GetSize())) != 0)
            __builtin_trap();
    }
    return 0;
}
