// The saved marker collections of a map view: a sequence of collection records. None may crash,
// leak or hang; a bad record ends the reading with the collections before it kept.
#include "support/FakeSdk.h"
#include <Engine/ApiImpl/DataBufferImpl.h>
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/MapViewMarkerCollections.h>
#include <Engine/ApiImpl/MarkerMatchImpl.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 16384)
        return 0;
    qortest::ScopedFakeSdk sdk;
    qorImpl::CMapViewMarkerCollections list(nullptr);
    const qorImpl::CDataBuffer buffer(data, size);
    const int result = list.Deserialize(buffer);
    if (size == 0 && (result != 0 || list.GetCount() != 0))
        std::abort();
    // What was read answers a hit test like any list outside a view.
    qorImpl::CObjListImpl<qor::IMarkerMatch, qorImpl::CMarkerMatch, qor::MarkerMatch> matches;
    list.HitTest(qorImpl::CRectangleGeographicArea(pz::Envelope<int>(-1000, -1000, 1000, 1000, false)), matches, nullptr);
    return 0;
}
