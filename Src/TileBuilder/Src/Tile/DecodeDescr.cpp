/*
 * Decodes a descriptors record: a box, a centre, counts per geometry type and per key, and the
 * values of those keys. The struct decoder runs begin and then map, which hands it further map
 * methods for the nested records. The counter m_valuesInKey ties the nested calls together:
 * beginKeyStats zeroes it, beginValStats counts in it and endKeyStats stores the total, so one
 * key's values have to be finished before the next key begins.
 */
#include <TileBuilder/Tile/DecodeDescr.h>

#include <Platform/Serialization/NestedDecoders.h>
#include <Platform/Serialization/StructDecoder.h>

namespace tb {

namespace {

using SignedToWide = pz::StructDecoder::PCastVal<int, int64>;
using SignedToReal = pz::StructDecoder::PCastVal<int, double>;
using Narrow8 = pz::StructDecoder::PCastVal<uint64, uint8>;
using Narrow32 = pz::StructDecoder::PCastVal<uint64, uint32>;

} // namespace

// Indexed by m_geomType, so the order is part of the data format: 2 reads as "Line".
// GetGeomTypeStat takes its upper bound from the size of this array.
const char* const tileGeometry[4] = {"None", "Point", "Line", "Polygon"};

// m_options stays as it is: options are set before decoding and begin calls this method, so
// clearing them here would lose them.
void TDecodeDescr::Reset()
{
    m_sourceDataId = 0;
    m_groupId = 0;
    m_valuesInKey = 0;
    m_sourceType.Empty();
    m_bbox = CBox();
    m_geomStats.clear();
    m_keyStats.clear();
}

bool TDecodeDescr::begin(bool& skip)
{
    (void)skip;
    // Starting from empty lists keeps the entries of an earlier descriptors chunk from adding up
    // with the new ones.
    Reset();
    return true;
}

bool TDecodeDescr::map(pz::StructDecoder& decoder)
{
    using GeomList = pz::vector<TGeomStat>;
    using KeyList = pz::vector<TKeyStats>;
    return decoder.add_struct<CBox>(1, m_bbox, &TDecodeDescr::mapBBox) &&
           decoder.add_struct<pz::Vec2<double>>(2, m_centre, &TDecodeDescr::mapPoint) &&
           decoder.add_struct_array<GeomList>(3, m_geomStats, &TDecodeDescr::mapGeomStats) &&
           decoder.add_struct_array<KeyList>(
               4, m_keyStats, [this](pz::StructDecoder& d, TKeyStats* s) { return mapKeyStats(d, s); },
               [this](TKeyStats* s) { return endKeyStats(s); },
               [this](TKeyStats* s, bool& skip) { return beginKeyStats(s, skip); }) &&
           decoder.add(5, Narrow32(m_sourceDataId)) && decoder.add(6, m_sourceType) &&
           decoder.add(7, Narrow32(m_groupId));
}

bool TDecodeDescr::mapBBox(pz::StructDecoder& decoder, CBox& box)
{
    return decoder.add(1, SignedToWide(box.m_left)) && decoder.add(2, SignedToWide(box.m_top)) &&
           decoder.add(3, SignedToWide(box.m_right)) && decoder.add(4, SignedToWide(box.m_bottom));
}

bool TDecodeDescr::mapPoint(pz::StructDecoder& decoder, pz::Vec2<double>& point)
{
    // The third coordinate is read, so its wire type is checked, and dropped.
    thread_local int discarded = 0;
    return decoder.add(1, SignedToReal(point.x)) && decoder.add(2, SignedToReal(point.y)) &&
           decoder.add(3, pz::StructDecoder::PCastVal<int, int>(discarded));
}

bool TDecodeDescr::mapGeomStats(pz::StructDecoder& decoder, TGeomStat* stat)
{
    return decoder.add(1, Narrow8(stat->m_geomType)) && decoder.add(2, stat->m_count);
}

bool TDecodeDescr::mapKeyStats(pz::StructDecoder& decoder, TKeyStats* stat)
{
    using ValList = pz::vector<TValStats>;
    if (!decoder.add(1, stat->m_key) || !decoder.add(2, stat->m_count) || !decoder.add(3, Narrow8(stat->m_valuesType)))
        return false;
    // Without value decoding field 4 is not mapped, so beginValStats does not run and
    // m_allValuesCount ends as 0.
    if (!m_options.m_decodeValues)
        return true;
    return decoder.add_struct_array<ValList>(
        4, stat->m_values, &TDecodeDescr::mapValStats, [this](TValStats* s) { return endValStats(s); },
        [this](TValStats* s, bool& skip) { return beginValStats(s, skip); });
}

bool TDecodeDescr::mapValStats(pz::StructDecoder& decoder, TValStats* stat)
{
    return decoder.add(1, stat->m_value) && decoder.add(2, stat->m_count);
}

bool TDecodeDescr::beginKeyStats(TKeyStats* stat, bool& skip)
{
    (void)stat;
    (void)skip;
    m_valuesInKey = 0;
    return true;
}

bool TDecodeDescr::endKeyStats(TKeyStats* stat)
{
    stat->m_allValuesCount = m_valuesInKey;
    return true;
}

// Past the limit a record is only counted: the codec drops the element and skips its bytes.
bool TDecodeDescr::beginValStats(TValStats* stat, bool& skip)
{
    (void)stat;
    // Counted before the limit is tested, so that the total covers skipped records too: with
    // m_maxValues at 2 and five values, m_values gets two and m_allValuesCount becomes 5.
    ++m_valuesInKey;
    if (m_valuesInKey > m_options.m_maxValues)
        skip = true;
    return true;
}

bool TDecodeDescr::endValStats(TValStats* stat)
{
    (void)stat;
    return true;
}

} // namespace tb
