#pragma once
// A list of alarm positions (landmark or overlay-item positions) read by the application; their
// distances are measured from the list's reference coordinates.
#include <API/Coordinates.h>

namespace qor {

template <class T> class ICoordinatesReferenceList {
public:
    virtual ~ICoordinatesReferenceList() = default;
    // Does nothing: the lists belong to their service.
    virtual void Release() = 0;
    // The service's reference position with altitude 0; before the first position the
    // coordinates stay as they were (invalid at first: 2147483647 for both angles).
    virtual const ICoordinates& GetReferenceCoordinates() const = 0;
    virtual int GetCount() const = 0;
    // Null outside [0, GetCount()); borrowed: a handle of the application's own keeps it alive.
    virtual const T* GetItem(int index) const = 0;
};

} // namespace qor
