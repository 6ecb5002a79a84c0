#include <DBReader/Storage/Client/ZoneCache.h>

namespace DBReader {

// The tile disk cache's zone cache.
template class TZoneCache<unsigned int, unsigned int, TZoneInfoPtr>;

} // namespace DBReader
