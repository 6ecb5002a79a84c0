#pragma once
// Stand-in for the application's paths of markers and paths until they land here: no track
// importer is here yet, so no path is made from a track (-45) unless a maker is set on the seam.
// Its owner replaces the bodies in this file.
#include <API/Listener.h>
#include <API/Path.h>
#include <API/ProgressListener.h>
#include <Engine/ApiImpl/ProducerSeam.h>
#include <Platform/Alloc/MemMgr.h>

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
};

} // namespace qorImpl
