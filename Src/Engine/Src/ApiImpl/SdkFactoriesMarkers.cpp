// The SDK's factories of markers and paths. Markers, matches, their lists and marker collections
// are made here; a path over the application's list shares that list; a path from a track file image
// goes to the track importer, which reports to the listener when there is one.
#include "SdkFactories.h"

#include <API/Listener.h>
#include <API/MapViewPathCollection.h>
#include <API/ProgressListener.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/MarkerCollectionImpl.h>
#include <Engine/ApiImpl/MarkerImpl.h>
#include <Engine/ApiImpl/MarkerMatchImpl.h>
#include <Engine/ApiImpl/PathImpl.h>
#include <Engine/SDK/SDKObject.h>


namespace qorImpl {

using sdk_factories::Made;
using sdk_factories::Nothing;

int CSdk::Produce(qor::IPath*& out)
{
    CPath* path = new CPath();
    if (path && !path->GetMarker()) {
        path->Release();
        path = nullptr;
    }
    return Made(out, path);
}
int CSdk::Produce(qor::IPath*& out, const qor::IList<qor::ICoordinates>& coordinates, const qor::IList<int>* waypoints)
{
    int result = 0;
    out = CPath::Make(coordinates, waypoints, true, result);
    return result;
}

int CSdk::Produce(qor::IPath*& out, const qor::IDataBuffer& data, int format,
                  qor::Listener<qor::IProgressListener> listener)
{
    CPath* path = nullptr;
    // Present: a plain pointer, or a weakly held listener still alive.
    const int result = listener.isEmpty() ? CPath::CreateFromTrack(data, format, path)
                                          : CPath::CreateFromTrack(data, format, listener, path);
    if (result == 0)
        out = path;
    return result;
}

int CSdk::Produce(qor::IList<qor::PathMatch>*& out) { return Made(out, new CListImpl<qor::PathMatch, qor::PathMatch>()); }
int CSdk::Produce(qor::IMarker*& out) { return Made(out, CMarker::Produce()); }
int CSdk::Produce(qor::IList<qor::IMarker>*& out)
{
    return Made(out, new CObjListImpl<qor::IMarker, CMarker, qor::Marker>());
}
int CSdk::Produce(qor::IMarkerMatch*& out) { return Made(out, CMarkerMatch::Produce()); }
int CSdk::Produce(qor::IList<qor::IMarkerMatch>*& out)
{
    return Made(out, new CObjListImpl<qor::IMarkerMatch, CMarkerMatch, qor::MarkerMatch>());
}
int CSdk::Produce(qor::IMarkerCollection*& out, int type, const qor::IString* name)
{
    return Made(out, CMarkerCollection::Produce(static_cast<qor::EMarkerType>(type), name));
}

} // namespace qorImpl
