#pragma once
// The settings of a landmark browse session: the order, a name filter, one category or all, and
// the position distances are measured from.
#include <API/Coordinates.h>
#include <API/Landmark.h>
#include <API/List.h>
#include <API/String.h>

namespace qor {

struct LandmarkBrowseSessionSettings {
    bool descending = false;
    // 0 by name, 1 by landmark id, 2 by distance from referencePosition; any other value by id.
    int ordering = 0;
    String nameFilter;
    // -2: all categories.
    int categoryId = -2;
    Coordinates referencePosition;
};

// A sorted, filtered view of a store's landmarks, paged by the caller; given back through Release.
// The order of the virtual operations is part of the interface: keep it.
class ILandmarkBrowseSession {
public:
    virtual ~ILandmarkBrowseSession() = default;
    virtual int GetId() const = 0;
    virtual int GetLandmarkStoreId() const = 0;
    virtual int GetLandmarkCount() = 0;
    // The landmarks at positions start to end - 1 of the session's order.
    virtual int GetLandmarks(IList<ILandmark>& list, unsigned int start, unsigned int end) = 0;
    // The position of the landmark in the session's order, or a negative code.
    virtual int GetLandmarkPos(int landmarkId) = 0;
    virtual LandmarkBrowseSessionSettings GetSettings() const = 0;
    // Destroys the session.
    virtual void Release() = 0;
};

} // namespace qor
