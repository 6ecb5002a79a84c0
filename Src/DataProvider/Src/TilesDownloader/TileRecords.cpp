/*
 * Decodes the records of a tile reply: begin resets the fields, map binds them to field numbers,
 * and end accepts or refuses the result.
 */
#include "TileRecords.h"

#include <Platform/Serialization/RepeatedFieldDecoder.h>
#include <Platform/Serialization/StructDecoder.h>

#include <cstring>

namespace dp {
namespace dec {

bool TStatus::begin(bool& skip)
{
    skip = false;
    m_timeMs = 0;
    m_unused = 0;
    m_unchanged.clear();
    m_stamp = 0;
    return true;
}

bool TStatus::map(pz::StructDecoder& decoder)
{
    using TIds = pz::_CBFieldDecoderRepeated<pz::deque<unsigned long>, pz::_CBFieldDecoder<unsigned long>>;
    return decoder.add(1, m_timeMs) && decoder.add(2, m_unused) && decoder.add_decoder<TIds>(3, m_unchanged);
}

bool TStatus::end()
{
    // Division drops the fraction: 1999 ms gives 1, but 999 ms gives 0 and is refused.
    m_stamp = TDatasetTimestamp(m_timeMs / 1000);
    return m_stamp != 0;
}

bool TData::begin(bool& skip)
{
    skip = false;
    m_tileId = 0;
    // One object serves many records and the hash may be absent, so the previous tile's must not
    // linger.
    std::memset(m_hash, 0, sizeof m_hash);
    m_payload.m_offset = -1;
    m_payload.m_size = 0;
    return true;
}

bool TData::map(pz::StructDecoder& decoder)
{
    return decoder.add(1, m_tileId) && decoder.add_array(2, m_hash, kHashSize) && decoder.add(3, m_payload);
}

} // namespace dec
} // namespace dp
