#pragma once
// Stand-in for the application's paths of markers and paths until they land here: no track
// importer is here yet, so no path is made from a track (-45) unless a maker is set on the seam.
// Its owner replaces the bodies in this file.
#include <API/Coordinates.h>
#include <API/List.h>
#include <API/Listener.h>
#include <API/Path.h>
#include <API/ProgressListener.h>
#include <Engine/ApiImpl/ProducerSeam.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_vector.h>

class CDBTools;

namespace qor {
class IDataBuffer;
}

namespace qorImpl {

class CPath : public qor::IPath, public pzAlloc {
public:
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
};

} // namespace qorImpl
