// The public-transport settings record of the online route request.
#include <Routing/RoutingEngine.h>

#include <API/RoutePreferences.h>
#include <Platform/IO/StreamBase.h>

#include <algorithm>

namespace {

// The record's departure slot: the service takes the request's own time stamp.
constexpr long kDepartureFromTimestamp = -1;
// The count goes out as a single unsigned char, so 255 is the largest it can hold: of 300 ids, 255
// is written as the count and the first 255 ids follow.
constexpr int kMaxGroupIds = 255;

} // namespace

bool CRoutingEngine::CPreferencesSerializer::SavePTSettings(const qor::IRoutePreferences& preferences,
                                                            pz::Stream& stream)
{
    // Bit 0 is set for a nonzero algorithm type, bits 1-2 hold the sorting strategy, bit 3
    // wheelchair, bit 4 bikes. Algorithm 1, strategy 2 and bikes give 1 + 4 + 16 = 21.
    unsigned long flags = preferences.GetAlgorithmType() != 0 ? 1u : 0u;
    flags |= (static_cast<unsigned long>(preferences.GetSortingStrategy()) & 3u) << 1;
    flags |= (preferences.GetUseWheelchair() ? 1u : 0u) << 3;
    flags |= (preferences.GetUseBikes() ? 1u : 0u) << 4;
    const qor::IList<int>& ids = preferences.GetRouteGroupIdsEarlierLater();
    const int count = std::min(ids.GetCount(), kMaxGroupIds);
    bool ok = stream.Write(flags) && stream.Write(kDepartureFromTimestamp) &&
              stream.Write(static_cast<unsigned int>(preferences.GetMinimumTransferTimeInMinutes())) &&
              stream.Write(static_cast<unsigned int>(preferences.GetMaximumTransferTimeInMinutes())) &&
              stream.Write(static_cast<unsigned int>(preferences.GetMaximumWalkDistance())) &&
              stream.Write(static_cast<int>(preferences.GetRouteTypePreferences())) &&
              stream.Write(static_cast<unsigned char>(count));
    for (int i = 0; ok && i < count; ++i) {
        // A null item still writes a 0, so that the number of ids matches the count already in the
        // stream.
        const int* id = ids.GetItem(i);
        ok = stream.Write(static_cast<int>(id ? *id : 0));
    }
    return ok;
}
