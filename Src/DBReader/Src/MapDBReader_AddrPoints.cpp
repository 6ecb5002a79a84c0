// Stand-in for the link address-point decoder until it lands: a record that carries an
// address-point block cannot be walked yet, so it fails rather than be misread.
#include <DBReader/MapDBReader.h>

namespace DBReader {

bool CDBReader::SkipLinkAddressPoints(uint8*, uint32&, uint32)
{
    return false;
}

} // namespace DBReader
