#pragma once
// A landmark store as the API sees it: the store manager lends it and takes it back through Release. Neither shared nor
// copied.
#include <API/GeographicArea.h>
#include <API/Icon.h>
#include <API/Landmark.h>
#include <API/LandmarkBrowseSession.h>
#include <API/LandmarkCategory.h>
#include <API/List.h>
#include <API/Listener.h>
#include <API/ProgressListener.h>
#include <API/String.h>

namespace qor {

class IDataBuffer;

// Documents the store imports.
enum ELandmarkFileFormat { LFF_Unknown = 0, LFF_Kml = 1, LFF_GeoJson = 2, LFF_Gpx = 3 };

// The order of the virtual operations is part of the interface: keep it.
class ILandmarkStore {
public:
    virtual ~ILandmarkStore() = default;
    virtual int GetLandmarkStoreId() const = 0;
    // 1 a user store, 3 the store over the map's points of interest.
    virtual int GetLandmarkStoreType() const = 0;
    virtual const IString& GetLandmarkStoreName() const = 0;
    // A store that does not edit, import or browse answers -4 (not supported) and changes nothing.
    virtual int AddCategory(ILandmarkCategory&) { return -4; }
    virtual int RemoveCategory(int, bool) { return -4; }
    virtual int GetCategoryById(ILandmarkCategory&, int) { return -4; }
    virtual int UpdateCategory(const ILandmarkCategory&) { return -4; }
    virtual int GetCategories(IList<ILandmarkCategory>&) { return -4; }
    virtual int AddLandmark(ILandmark&, int) { return -4; }
    virtual int GetCategories(IList<ILandmarkCategory>&, int) { return -4; }
    virtual int GetLandmark(ILandmark&, int) { return -4; }
    virtual int RemoveLandmark(int) { return -4; }
    virtual int RemoveAllLandmarks() { return -4; }
    virtual int GetLandmarksCount(int&, int) { return -4; }
    virtual int GetLandmarks(IList<ILandmark>&, int) { return -4; }
    virtual int GetLandmarks(IList<ILandmark>&, const IGeographicArea&, int) { return -4; }
    virtual int CreateLandmarkBrowseSession(ILandmarkBrowseSession*&, LandmarkBrowseSessionSettings) { return -4; }
    virtual int UpdateLandmark(ILandmark&) { return -4; }
    virtual int ImportLandmarks(const IDataBuffer&, ELandmarkFileFormat, const IIcon&, int, Listener<IProgressListener>)
    {
        return -4;
    }
    virtual int ImportLandmarks(const IString&, ELandmarkFileFormat, const IIcon&, int, Listener<IProgressListener>)
    {
        return -4;
    }
    virtual void CancelImportLandmarks() {}
    virtual void GetFilePath(IString&) const {}
    virtual int StartFastUpdateMode() { return -4; }
    virtual int StopFastUpdateMode(bool) { return -4; }
    virtual bool IsFastUpdateMode() const { return false; }
    // Gives one lending back: the use count afterwards, never below 0. The manager owns the store.
    virtual int Release() = 0;
};

} // namespace qor
