#pragma once
// The application's paths: a coordinate list that several paths may share, waypoint indexes
// into it and a marker that keeps the name and the bounding rectangle. Paths are read from and
// written to track files (PathImport.cpp, PathExport.cpp).
#include <API/Coordinates.h>
#include <API/List.h>
#include <API/Listener.h>
#include <API/Path.h>
#include <API/ProgressListener.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/SafeProgressListener.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>

class CDBTools;

namespace pz {
class BinMem;
}

namespace qor {
class IDataBuffer;
}

namespace qorImpl {

class CMarker;

class CPath : public qor::IPath, public pzAlloc {
public:
    using TCoordinateList = CObjListImpl<qor::ICoordinates, CCoordinates, qor::Coordinates>;

    CPath();
    CPath(const qor::IList<qor::ICoordinates>& coordinates, const qor::IList<int>* waypoints, bool share);
    ~CPath() override;
    CPath(const CPath&) = delete;
    CPath& operator=(const CPath&) = delete;

    // Released through its own Release; empty when memory runs out.
    static pz::shared_ptr<CPath> Produce(const qor::IList<qor::ICoordinates>& coordinates,
                                         const qor::IList<int>* waypoints, bool share);
    // A new path set as Set does (count 1), or null with the failure in result (-14 when memory
    // runs out): a path whose marker or list could not take every point is never handed out.
    static CPath* Make(const qor::IList<qor::ICoordinates>& coordinates, const qor::IList<int>* waypoints,
                       bool share, int& result);

    // Copies waypoints when given; shares the caller's very list when share is set and the list
    // is one of the engine's, otherwise holds a copy. 0, or the first failure (-14 when the
    // marker or the copy cannot take the coordinates).
    int Set(const qor::IList<qor::ICoordinates>& coordinates, const qor::IList<int>* waypoints, bool share);

    int Assign(const qor::IPath& other) override;
    bool Equals(const qor::IPath& other) const override;
    const qor::IList<qor::ICoordinates>* GetCoordinates() const override { return m_coordinates.get(); }
    const qor::IList<int>& GetWayPoints() const override { return m_waypoints; }
    void GetArea(qor::IRectangleGeographicArea& area) const override;
    qor::String GetName() const override;
    int SetName(const qor::IString& name) override;
    unsigned int GetLength() override;
    bool IsValid() const override { return static_cast<bool>(m_coordinates); }
    int CloneStartEnd(const qor::ICoordinates& start, const qor::ICoordinates& end, qor::IPath*& out) override;
    int CloneReverse(qor::IPath*& out) override;
    int Export(qor::IDataBuffer*& out, int format) override;

    // Engine units, left <= right and top <= bottom.
    pz::Envelope<int> GetArea() const;
    // The marker that draws the path (its part 0 the coordinates); null only without memory.
    // Brought up to date with the list first.
    CMarker* GetMarker() const;

    // Appends the track's coordinates to coordinates and sets name to the format's: 0, -4 for a
    // format not read, -15 for a track that does not decode or holds fewer than two points.
    // progress hears each change of the percentage decoded.
    static int ImportTrack(pz::shared_ptr<TCoordinateList>& coordinates, CString& name, pz::BinMem& data, int format,
                           ProgressListenerTemplate<qor::Listener<qor::IProgressListener>> progress);
    // Makes the path at once (empty, not valid) and imports the track in a job of the worker pool,
    // which fills the path on the API thread; start, progress and completion reach the listener
    // there. 0 when the job was queued; -1 (out null, nothing kept) without the pool; -14.
    static int CreateFromTrack(const qor::IDataBuffer& data, int format, qor::Listener<qor::IProgressListener> listener,
                               CPath*& out);
    // Imports the track into a new path at once: 0 and the path, else the import's result or -14.
    static int CreateFromTrack(const qor::IDataBuffer& data, int format, CPath*& out);
    // The track coordinates first..last as engine points (and altitudes, when asked for), and
    // the ascending indexes into points at which the track is cut: near the middle of its loops
    // (overGeometry) or into pieces of about equal length. points loses the points within 3 m of
    // the one kept before them when cut at loops. False, with nothing appended, for a range
    // outside the list or when memory is short. tools is not used.
    static bool SplitLoops(const qor::IList<qor::ICoordinates>& coordinates, uint32 first, uint32 last,
                           CDBTools& tools, pz::vector<pz::Vec2<int>>& points, pz::vector<uint32>& cuts,
                           pz::vector<float>* altitudes, bool overGeometry);

private:
    using TListRef = pz::shared_ptr<TCoordinateList>;
    // The application may edit a shared list behind the path's back: the cached length and the
    // marker's copy follow it when its change count moved.
    void Refresh() const;
    // out gets a new path over list with this path's name and the waypoints first and last.
    int MakeClone(TListRef list, const qor::IList<int>& waypoints, qor::IPath*& out) const;

    CListImpl<int, int> m_waypoints;
    TListRef m_coordinates;
    mutable unsigned int m_length = 0;
    CMarker* m_marker = nullptr;
    mutable unsigned m_seenChanges = 0;
};

// Decodes a route bookmark's waypoint track record (after its tag) into a new path in out; false
// for a record that does not decode, has no coordinates or fewer latitudes or altitudes than
// longitudes, or when memory is short.
bool DecodeTrackData(pz::BinMem& data, qor::IPath*& out);

} // namespace qorImpl
