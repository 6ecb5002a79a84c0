#include <EventSource/DataTypes/ISharedDecoder.h>

namespace esm {
namespace datatypes {

ISharedDecoder::~ISharedDecoder() = default;

} // namespace datatypes
} // namespace esm
