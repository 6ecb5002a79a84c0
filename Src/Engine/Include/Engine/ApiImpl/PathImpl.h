#pragma once
// The application's paths: a coordinate list that several paths may share, waypoint indexes
// into it and a marker that keeps the name and the bounding rectangle. No track importer is here
// yet, so no path is made from a track (-45) unless a maker is set on the seam.
#include <API/Coordinates.h>
#include <API/List.h>
#include <API/Listener.h>
#include <API/Path.h>
#include <API/ProgressListener.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/ProducerSeam.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>

class CDBTools;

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

    // Copies waypoints when given; shares the caller's very list when share is set and the list
    // is one of the engine's, otherwise holds a copy.
    void Set(const qor::IList<qor::ICoordinates>& coordinates, const qor::IList<int>* waypoints, bool share);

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

    // Makes the path at once, then imports the track image in a task of the worker pool that
    // reports progress and completion to listener; 0 when the task started, -1 otherwise.
    using TTrackTaskSeam = TProducerSeam<CPath, int(CPath*& path, const qor::IDataBuffer& data, int format,
                                                    const qor::Listener<qor::IProgressListener>& listener)>;
    static int CreateFromTrack(const qor::IDataBuffer& data, int format, qor::Listener<qor::IProgressListener> listener,
                               CPath*& path)
    {
        return TTrackTaskSeam::Produce(path, data, format, listener);
    }
    // Imports the track image into a new path at once: 0 and the path, else a negative result.
    using TTrackSeam = TProducerSeam<CPath*, int(CPath*& path, const qor::IDataBuffer& data, int format)>;
    static int CreateFromTrack(const qor::IDataBuffer& data, int format, CPath*& path)
    {
        return TTrackSeam::Produce(path, data, format);
    }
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

} // namespace qorImpl
