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

void AbstractData::Serialize(pz::Stream& out)
{
    m_baseData->Serialize(out);
    EncodeRecordBlock(out, [this](pz::StructEncoder& encoder) { encode(encoder); });
}

void AbstractData::Deserialize(pz::Stream& in, pz::shared_ptr<ISharedDecoder> baseDecoder,
                               pz::shared_ptr<ISharedDecoder> kindDecoder)
{
    m_baseData->Deserialize(in, std::move(baseDecoder));
    pz::BinMem block;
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
