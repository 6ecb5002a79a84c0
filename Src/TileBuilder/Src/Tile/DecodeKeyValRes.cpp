/*
 * Decodes two text blobs, for keys and for values, and two number lists; begin makes the blobs
 * that map fills.
 */
#include <TileBuilder/Tile/DecodeKeyValRes.h>

#include <Platform/Serialization/RepeatedFieldDecoder.h>
#include <Platform/Serialization/StructDecoder.h>

namespace tb {

void TDecodeKeyValRes::Reset()
{
    m_keysBlob.reset();
    m_valuesBlob.reset();
    m_iconIds.clear();
    m_labelKeyOffsets.clear();
}

bool TDecodeKeyValRes::begin(bool& skip)
{
    (void)skip;
    // New blobs are made rather than the old ones emptied, because copies of the decoder may still
    // read from those.
    m_keysBlob = pz::make_shared<pz::BinMem>();
    m_valuesBlob = pz::make_shared<pz::BinMem>();
    return m_keysBlob && m_valuesBlob;
}

bool TDecodeKeyValRes::map(pz::StructDecoder& decoder)
{
    // begin has made both blobs; a record whose begin failed is not mapped.
    return m_keysBlob && m_valuesBlob && decoder.add(2, *m_keysBlob) && decoder.add(3, *m_valuesBlob) &&
           decoder.add_array(4, m_iconIds) && decoder.add_array(5, m_labelKeyOffsets);
}

} // namespace tb
