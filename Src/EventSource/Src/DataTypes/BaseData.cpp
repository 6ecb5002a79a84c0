/*
 * Holds what every record has in common, its kind and two timestamps, and moves them through a
 * record block of their own. encode and map are two halves of one format: field numbers and types
 * must match, or existing recordings are misread. AbstractData calls encode directly to write this
 * block ahead of the record's own.
 */
#include <EventSource/DataTypes/BaseData.h>

#include "RecordBlock.h"
#include <EventSource/DataTypes/DataTypesFactory.h>
#include <EventSource/DataTypes/ISharedDecoder.h>
#include <Platform/Serialization/StructDecoder.h>
#include <Platform/Serialization/StructEncoder.h>

namespace esm {
namespace datatypes {

IBaseData::~IBaseData() = default;

pz::shared_ptr<BaseData> BaseData::CreatePtr(EDataType kind, long acquisitionTimestamp)
{
    return pz::make_shared<BaseData>(kind, acquisitionTimestamp);
}

void BaseData::Serialize(pz::Stream& out)
{
    EncodeRecordBlock(out, [this](pz::StructEncoder& encoder) { encode(encoder); });
}

void BaseData::encode(pz::StructEncoder& encoder) const
{
    // The kind travels as a signed byte, zig-zag coded within those 8 bits.
    encoder.encode(1, static_cast<signed char>(m_type));
    encoder.encode(2, m_acquisitionTimestamp);
    encoder.encode(3, m_recordedTimestamp);
}

// If the block cannot be read or there is no decoder, the members keep their values.
void BaseData::Deserialize(pz::Stream& in, pz::shared_ptr<ISharedDecoder> decoder)
{
    pz::BinMem block;
    if (!ReadRecordBlock(in, block) || !decoder)
        return;
    decoder->SetTarget(this);
    decoder->Decode_all(block);
}

bool BaseData::map(pz::StructDecoder& decoder)
{
    // The byte read back is sign-extended into the 32-bit kind.
    decoder.add(1, pz::StructDecoder::PCastVal<signed char, EDataType>(m_type));
    decoder.add(2, m_acquisitionTimestamp);
    decoder.add(3, m_recordedTimestamp);
    return true;
}

pz::StringA BaseData::ToString() const
{
    const pz::StringA description = DataTypesFactory::GetDescription(m_type);
    // long is 32 bits wide on some platforms, so the cast makes the argument fit %lld.
    return pz::StringA::FormatString("[%s] timestamp=%lld", description.GetString(),
                                     static_cast<long long>(m_acquisitionTimestamp));
}

} // namespace datatypes
} // namespace esm
