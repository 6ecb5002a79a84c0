#include <Platform/Serialization/NestedDecoders.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>

namespace pz {
namespace nested_decoder_levels {

// Nested decode calls open on this thread; each decoder is driven by one thread at a time.
thread_local unsigned int g_open = 0;

// Counts one level for the life of a nested decode call.
class PLevel {
public:
    PLevel() { ++g_open; }
    ~PLevel() { --g_open; }
    PLevel(const PLevel&) = delete;
    PLevel& operator=(const PLevel&) = delete;
};

} // namespace nested_decoder_levels

DecStat _CBDecodeNested(StructDecoder& nested, Stream& in, _CBFieldType wireType)
{
    nested_decoder_levels::PLevel level;
    if (nested_decoder_levels::g_open > kCBMaxNestedLevels)
        return eFailed;
    return nested.StructDecoder::decode(in, wireType);
}

// The instances over the foundation's own types.
template class _CBStructDecoder<Vec2<double>>;
template class _CBStructDecoder<Envelope<int>>;
template class _CBStructArrayDecoder<vector<StringA>>;
template class _CBStructArrayDecoder<vector<pair<int, StringA>>>;
template class _CBStructArrayDecoder<deque<pair<StringA, StringA>>>;
template class _CBStructArrayDecoder<vector<pair<unsigned int, StringA>>>;
template class _CBStructArrayDecoder<vector<pair<unsigned int, unsigned int>>>;
template class _CBStructArrayDecoder<vector<Vec2<int>>>;
template class _CBStructArrayDecoder<deque<pair<int, long>>>;

} // namespace pz
