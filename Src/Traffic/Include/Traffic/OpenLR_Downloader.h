#pragma once
// What the traffic downloader tells the sessions that wait on a download. The download sessions
// themselves land with the downloader; the listener interface and its list are all its users need.
#include <Platform/DateTime/Time.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>

// One tile of a request: its id and the stamps of the parts the requester already has.
struct TTrafficTileInfo {
    uint32 m_tileId = 0;
    uint32 m_eventsStamp = 0;
    uint32 m_flowStamp = 0;
};

class COpenLR_Downloader {
public:
    // Told of a download's progress on the downloader's threads.
    class IListener {
    public:
        virtual ~IListener() = default;
        virtual void Started() = 0;
        // result 0 is success; tiles may be null.
        virtual void Finished(int result, pz::deque<TTrafficTileInfo>* tiles) = 0;
        virtual void RoutingSpeedAdjustReceived(float factor) = 0;
        virtual void TileUpdated(unsigned int tileId, unsigned char* data, unsigned int size, bool f1, bool f2, bool f3,
                                 bool f4, unsigned int validity, const pz::Time& stamp) = 0;
        virtual void ValidityUpdated(unsigned int seconds) = 0;
        virtual void NoTrafficDataAvailable() = 0;
        virtual void URLChanged() = 0;
    };
    typedef pz::vector<pz::shared_ptr<IListener>> TListenerList;
};
