#include <EventSource/DataTypes/AbstractData.h>

#include "RecordBlock.h"
#include <EventSource/DataTypes/ISharedDecoder.h>
#include <Platform/Serialization/StructDecoder.h>
#include <Platform/Serialization/StructEncoder.h>
#include <utility>

namespace esm {
namespace datatypes {

IData::~IData() = default;

AbstractData::AbstractData(EDataType kind, long acquisitionTimestamp)
    : m_baseData(BaseData::CreatePtr(kind, acquisitionTimestamp))
{
}

AbstractData::~AbstractData() = default;

EDataType AbstractData::GetType() const
{
    return m_baseData->GetType();
}

long AbstractData::GetAcquisitionTimestamp() const
{
    return m_baseData->GetAcquisitionTimestamp();
}

long AbstractData::GetRecordedTimestamp() const
{
    return m_baseData->GetRecordedTimestamp();
}

void AbstractData::SetRecordedTimestamp(long timestamp)
{
    m_baseData->SetRecordedTimestamp(timestamp);
}

// The base part is always the BaseData made in the constructor: both blocks go through one block
// encoder and one block window, as the record is written and read by the million.
void AbstractData::Serialize(pz::Stream& out)
{
    BaseData& base = static_cast<BaseData&>(*m_baseData);
    BlockEncoder block;
    EncodeRecordBlock(out, block, [&base](pz::StructEncoder& encoder) { base.encode(encoder); });
    block.Rewind();
    EncodeRecordBlock(out, block, [this](pz::StructEncoder& encoder) { encode(encoder); });
}

void AbstractData::Deserialize(pz::Stream& in, pz::shared_ptr<ISharedDecoder> baseDecoder,
                               pz::shared_ptr<ISharedDecoder> kindDecoder)
{
    // As BaseData::Deserialize: a damaged base block leaves in at its end, so the kind block
    // is not read either.
    pz::BinMem block;
    if (ReadRecordBlock(in, block) && baseDecoder) {
        baseDecoder->SetTarget(static_cast<BaseData*>(m_baseData.get()));
        baseDecoder->Decode_all(block);
    }
    if (!ReadRecordBlock(in, block) || !kindDecoder)
        return;
    // The decoder casts the target back to its record class: hand it the whole object.
    kindDecoder->SetTarget(dynamic_cast<void*>(this));
    kindDecoder->Decode_all(block);
}

pz::shared_ptr<IData> AbstractData::GetPtr() const
{
    return weak_from_this().lock();
}

bool AbstractData::begin(bool&)
{
    return true;
}

bool AbstractData::end()
{
    return true;
}

} // namespace datatypes
} // namespace esm
