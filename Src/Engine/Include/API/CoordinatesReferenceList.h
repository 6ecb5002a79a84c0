#pragma once
// A list of alarm positions (landmark or overlay-item positions) read by the application; their
// distances are measured from the list's reference coordinates.

namespace qor {

template <class T> class ICoordinatesReferenceList {
public:
    virtual ~ICoordinatesReferenceList() = default;
    virtual int GetCount() const = 0;
    // Null outside [0, GetCount()).
    virtual const T* GetItem(int index) const = 0;
};

} // namespace qor
