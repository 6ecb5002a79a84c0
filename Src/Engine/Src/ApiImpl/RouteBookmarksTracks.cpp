// A waypoint's track in its attached data: "__Track__" and one struct of delta-coded points
// (track units of 1/3,200,000 degree, altitudes in centimetres), read back by the paths' own
// track record decoder.
#include <Engine/ApiImpl/RouteBookmarksImpl.h>

#include <API/Path.h>
#include <Engine/ApiImpl/PathImpl.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Serialization/StructEncoder.h>

#include <cmath>
#include <cstring>

namespace qorImpl {

namespace {

const char kTrackTag[] = "__Track__";
// Leaves out the terminating zero: the array has 10 bytes, the stored tag 9.
constexpr size_t kTrackTagSize = sizeof kTrackTag - 1;
// At this scale 180 degrees is 576,000,000, and even a step from -180 to 180 is 1,152,000,000, so
// both still fit a 32-bit int.
constexpr double kTrackDegreeUnits = 3200000.0;

// Comparing the capacity afterwards turns a reservation that fell short into a false result, which
// EncodeTrackData reports as -14.
bool ReserveTrackArray(pz::vector<int>& v, size_t n)
{
    v.reserve(n);
    return v.capacity() >= n;
}

// Derives a new track from the stored one and stores it in its place.
template <class Derive> int ReplaceWaypointTrack(qor::ILandmark& waypoint, Derive derive)
{
    // Both paths are owned here. The stored track is released on every way out after a successful
    // fetch, and the derived one whenever it exists, even if deriving or storing it failed.
    qor::IPath* track = nullptr;
    int result = CRoutesBookmarks::GetWaypointTrackData(waypoint, track);
    if (result)
        return result;
    qor::IPath* derived = nullptr;
    result = derive(*track, derived);
    // A derive step that reports success but gives no path is turned into -14, because the next
    // step dereferences the pointer.
    if (!result && !derived)
        result = -14;
    if (!result)
        result = CRoutesBookmarks::SetWaypointTrackData(waypoint, *derived);
    if (derived)
        derived->Release();
    track->Release();
    return result;
}

} // namespace

bool CRoutesBookmarks::HasTrackData(const uint8* data, size_t size)
{
    // The size test comes first so that memcmp never reads past a short or empty buffer. It is
    // strict: a buffer holding the 9 tag bytes and nothing more does not count as a track.
    return size > kTrackTagSize && std::memcmp(data, kTrackTag, kTrackTagSize) == 0;
}

// Builds four integer arrays, writes the tag and the struct to a temporary stream and copies that
// to out as the last step, so an earlier failure leaves out untouched. Fewer than two points give
// -15; failed reservations, writes or encoding give -14.
int CRoutesBookmarks::EncodeTrackData(const qor::IPath& path, pz::BinMem& out)
{
    const qor::IList<qor::ICoordinates>* coordinates = path.GetCoordinates();
    const int count = coordinates ? coordinates->GetCount() : 0;
    if (count < 2)
        return -15;
    const size_t n = static_cast<size_t>(count);
    pz::vector<int> longitudes, latitudes, altitudes, waypoints;
    if (!ReserveTrackArray(longitudes, n) || !ReserveTrackArray(latitudes, n) || !ReserveTrackArray(altitudes, n) || !ReserveTrackArray(waypoints, 2))
        return -14;
    int64 x = 0, y = 0, centimetres = 0;
    for (int i = 0; i < count; ++i) {
        const qor::ICoordinates* c = coordinates->GetItem(i);
        // A null item repeats the previous point, so its stored differences are 0; as the very
        // first item it counts as 0, 0 with altitude 0.
        const int64 px = c ? std::llround(c->GetLongitude() * kTrackDegreeUnits) : x;
        const int64 py = c ? std::llround(c->GetLatitude() * kTrackDegreeUnits) : y;
        // Differences of the truncated centimetres, as of the rounded units: the sum of the
        // stored values is every point's own truncated altitude, with no drift along the track.
        const int64 cm = c ? static_cast<int64>(std::trunc(c->GetAltitude() * 100.0)) : centimetres;
        // The first entry is absolute and the later ones are steps from the point before.
        // Longitudes 10.0 and 10.00001 become 32,000,000 and 32,000,032 units and are stored as
        // 32,000,000 and 32.
        longitudes.push_back(static_cast<int>(i ? px - x : px));
        latitudes.push_back(static_cast<int>(i ? py - y : py));
        altitudes.push_back(static_cast<int>(i ? cm - centimetres : cm));
        x = px;
        y = py;
        centimetres = cm;
    }
    const qor::IList<int>& own = path.GetWayPoints();
    // The path's own waypoint entries are stored as they are, not as differences. With fewer than
    // two of them, the first and last point stand in: a track of 5 points gets 0 and 4.
    if (own.GetCount() >= 2) {
        if (!ReserveTrackArray(waypoints, static_cast<size_t>(own.GetCount())))
            return -14;
        for (int i = 0; i < own.GetCount(); ++i)
            waypoints.push_back(*own.GetItem(i));
    } else {
        waypoints.push_back(0);
        waypoints.push_back(count - 1);
    }
    const pz::shared_ptr<pz::BinMem> mem = pz::make_shared<pz::BinMem>();
    // The tag is written as raw bytes ahead of the struct, which is why reading starts
    // kTrackTagSize bytes in.
    if (!mem || mem->Write(static_cast<const void*>(kTrackTag), kTrackTagSize) != kTrackTagSize)
        return -14;
    bool ok;
    {
        // The inner block ends the encoder's life before the stream it writes to is copied. The
        // field numbers belong to the stored format: 1 longitudes, 2 latitudes, 3 waypoints, 4
        // altitudes.
        pz::StructEncoder e{pz::shared_ptr<pz::Stream>(mem)};
        ok = e.begin() && e.encode(1, longitudes.data(), longitudes.data() + n) &&
             e.encode(2, latitudes.data(), latitudes.data() + n) &&
             e.encode(3, waypoints.data(), waypoints.data() + waypoints.size()) &&
             e.encode(4, altitudes.data(), altitudes.data() + n) && e.end();
    }
    if (!ok)
        return -14;
    out = *mem;
    // Comparing the sizes catches a copy that came out shorter than its source.
    return out.GetSize() == mem->GetSize() ? 0 : -14;
}

// The path is encoded before anything is changed, so a path that cannot be encoded leaves the
// waypoint as it was. On success the waypoint also moves to the track's first point.
int CRoutesBookmarks::SetWaypointTrackData(qor::ILandmark& waypoint, const qor::IPath& path)
{
    pz::BinMem record;
    if (const int result = EncodeTrackData(path, record))
        return result;
    TLmkInfo info;
    // The present info is read first and only its buffer part replaced, so the other fields are
    // written back with the values they had.
    GetLmkInfo(waypoint, info);
    const unsigned long size = static_cast<unsigned long>(record.GetSize());
    info.m_buffer.resize(size);
    if (info.m_buffer.size() != size)
        return -14;
    std::memcpy(info.m_buffer.data(), record.GetBuffer(), size);
    info.m_hasBuffer = true;
    // EncodeTrackData has already refused a path without a coordinate list or with fewer than two
    // entries, so the list and index 0 exist here.
    waypoint.SetCoordinates(*path.GetCoordinates()->GetItem(0));
    if (SetLmkInfo(waypoint, info))
        return 0;
    // If the info with the track is not accepted, it is offered again with an empty buffer; the
    // caller gets -14 whatever the second attempt gives.
    info.m_buffer.clear();
    SetLmkInfo(waypoint, info);
    return -14;
}

// Returns -11 when the waypoint carries no track and -21 when the tag is there but the data behind
// it does not decode. On success the caller has to release the path.
int CRoutesBookmarks::GetWaypointTrackData(const qor::ILandmark& waypoint, qor::IPath*& path)
{
    path = nullptr;
    TLmkInfo info;
    GetLmkInfo(waypoint, info);
    if (!HasTrackData(info.m_buffer.data(), info.m_buffer.size()))
        return -11;
    pz::BinMem in(info.m_buffer.data() + kTrackTagSize, static_cast<unsigned long>(info.m_buffer.size() - kTrackTagSize),
                  false);
    return DecodeTrackData(in, path) ? 0 : -21;
}

// Looks at tag and size only and decodes nothing, so a true here does not rule out -21 from
// GetWaypointTrackData.
bool CRoutesBookmarks::WaypointHasTrackData(const qor::ILandmark& waypoint)
{
    TLmkInfo info;
    GetLmkInfo(waypoint, info);
    return HasTrackData(info.m_buffer.data(), info.m_buffer.size());
}

int CRoutesBookmarks::ReverseWaypointTrackData(qor::ILandmark& waypoint)
{
    // Storing goes through SetWaypointTrackData, so the waypoint's coordinates move to the first
    // point of the reversed path.
    return ReplaceWaypointTrack(waypoint, [](qor::IPath& track, qor::IPath*& out) { return track.CloneReverse(out); });
}

int CRoutesBookmarks::SetWaypointTrackDepartureAndDestination(qor::ILandmark& waypoint,
                                                              const qor::ICoordinates& departure,
                                                              const qor::ICoordinates& destination)
{
    // Capturing by reference is enough, as the lambda is called before ReplaceWaypointTrack
    // returns and is not kept.
    return ReplaceWaypointTrack(waypoint, [&](qor::IPath& track, qor::IPath*& out) {
        return track.CloneStartEnd(departure, destination, out);
    });
}

} // namespace qorImpl
