#pragma once
// The route a reroute starts from, handed to its calculation module: the current route object
// on the device, or, when only its links are known (a server process), those links decoded
// from the preferences. A new route passes none.
#include <Platform/STL/stl_deque.h>
#include <Platform/Types.h>

class IBaseRoute;

struct TOrigRouteData {
    struct TRouteLink {
        // Travelled against the link's digitised direction.
        static constexpr uint8 kFlagInverse = 0x01;
        // The route may be recalculated from this link on.
        static constexpr uint8 kFlagRecalculationAllowed = 0x02;

        bool IsInverse() const { return (m_flags & kFlagInverse) != 0; }
        bool IsRecalculationAllowed() const { return (m_flags & kFlagRecalculationAllowed) != 0; }

        // Tile grid id in the high word, link record in the low word.
        uint64 m_linkId = 0;
        uint8 m_flags = 0;
    };

    // Not owned; null when only the links are known.
    const IBaseRoute* m_pRoute = nullptr;
    // In travel order; read when m_pRoute is null.
    pz::deque<TRouteLink> m_links;
};
