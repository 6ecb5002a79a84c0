// Unified composed records from outside bytes, of a map whose records hold at most 8 links: the
// parser must stay inside the bytes (at most 8 x 8 of them) and the caller's ids, and say how
// many bytes the record took.
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/LinkRouteTestSupport.h"
#include "support/FuzzPlatform.h"

#include <cstdint>
#include <memory>
#include <vector>

using qorfuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::unique_ptr<qortest::LinkRouteMap> map = [] {
        qortest::TRouteMapOptions o;
        o.bitForm = false;
        o.ufMaxComposedSize = 8;
        return std::unique_ptr<qortest::LinkRouteMap>(new qortest::LinkRouteMap(o));
    }();
    if (!map->IsValid())
        return 0;
    DBReader::CDBReader& reader = map->Reader();
    const uint32 n = reader.MapBaseValues()->UF_MAX_COMPOSED_SIZE;
    Check(n == 8);
    // Exact copies, so that the sanitizer sees any access past either.
    std::vector<uint8_t> record(data, data + size);
    std::vector<int64> ids(n);
    uint32 consumed = 0;
    const uint32 count = reader.ParseUFComposedData(record.empty() ? nullptr : record.data(), uint32(record.size()), 0,
                                                    qttools::TTileIdOps::BuildID(5, 3, 10), ids.data(), &consumed);
    Check(count == 0xFFFFFFFFu || (count <= n && consumed <= size && consumed <= 8 * n));
    return 0;
}
