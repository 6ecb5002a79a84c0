#pragma once
// A landmark of the API: one named place with its coordinates, icons, address, contact
// information, entrance locations, geographic area, categories and extra-info strings; and its
// entrance locations.
#include <API/AddressInfo.h>
#include <API/ApiObject.h>
#include <API/ContactInfo.h>
#include <API/Coordinates.h>
#include <API/GeographicArea.h>
#include <API/Icon.h>
#include <API/LandmarkCategory.h>
#include <API/List.h>
#include <API/String.h>
#include <API/Time.h>

namespace qor {

// The kind of an entrance, as the map data names it; 0 for none.
enum EEntranceLocationType : int {};

// The entrances of a place, in the order they were added. The order of the virtual operations is
// part of the interface: keep it.
class IEntranceLocations : public IShared {
public:
    virtual int GetCount() const = 0;
    // 0 for an index out of range.
    virtual EEntranceLocationType GetType(int index) const = 0;
    // Null for an index out of range.
    virtual const ICoordinates* GetCoordinates(int index) const = 0;
    // Replaces the entries by copies of other's; false when one cannot be had (those copied so far
    // are kept).
    virtual bool Assign(const IEntranceLocations& other) = 0;
    // Appends a copy; false only without memory (the list unchanged then).
    virtual bool AddEntranceLocation(EEntranceLocationType type, const ICoordinates& coordinates) = 0;
    // Removes every entry; the storage is kept.
    virtual void Clear() = 0;
};

// The order of the virtual operations is part of the interface: keep it.
class ILandmark : public IShared {
public:
    // Becomes a copy of other; 0.
    virtual int Assign(const ILandmark& other) = 0;
    // The initial state, keeping the landmark id, a rectangle's corners and the extra icon.
    virtual void Reset() = 0;
    virtual int GetLandmarkId() const = 0;
    virtual int GetLandmarkStoreId() const = 0;
    // The store id's bits 27 and up for an id above 0, else -1.
    virtual int GetLandmarkStoreType() const = 0;
    virtual const ICoordinates& GetCoordinates() const = 0;
    virtual ICoordinates& GetCoordinates() = 0;
    virtual void SetCoordinates(const ICoordinates& coordinates) = 0;
    // Null while the landmark has no entrance object.
    virtual const IEntranceLocations* GetEntrances() const = 0;
    // Makes an empty entrance object on the first call.
    virtual IEntranceLocations* GetEntrancesAccess() = 0;
    // Never null.
    virtual const IGeographicArea* GetGeographicArea() const = 0;
    // Copies area into an area of its own kind.
    virtual void SetGeographicArea(const IGeographicArea& area) = 0;
    virtual const IIcon& GetIcon() const = 0;
    virtual void SetIcon(const IIcon& icon) = 0;
    virtual const IIcon& GetExtraIcon() const = 0;
    virtual void SetExtraIcon(const IIcon& icon) = 0;
    virtual const IAddressInfo& GetAddress() const = 0;
    virtual IAddressInfo& GetAddress() = 0;
    virtual void SetAddress(const IAddressInfo& address) = 0;
    virtual const IString& GetName() const = 0;
    // Copies the length name reports (-1: up to the terminator).
    virtual void SetName(const IString& name) = 0;
    virtual const IString& GetDescription() const = 0;
    virtual void SetDescription(const IString& description) = 0;
    virtual const IString& GetAuthor() const = 0;
    virtual void SetAuthor(const IString& author) = 0;
    virtual int GetProviderId() const = 0;
    virtual void SetProviderId(int id) = 0;
    virtual const ITime& GetTimeStamp() const = 0;
    virtual void SetTimeStamp(const ITime& time) = 0;
    virtual const IContactInfo& GetContactInfo() const = 0;
    virtual IContactInfo& GetContactInfo() = 0;
    virtual void SetContactInfo(const IContactInfo& contact) = 0;
    // Free text and "key = value" items, in their stored order.
    virtual const IList<IString>& GetExtraInfo() const = 0;
    virtual IList<IString>& GetExtraInfo() = 0;
    virtual void SetExtraInfo(const IList<IString>& items) = 0;
    // The categories of the landmark's store that hold it: the store's result, -15 (list
    // untouched) for a landmark in no registered store.
    virtual int GetCategories(IList<ILandmarkCategory>& list) const = 0;
};

class Landmark : public ApiObject<ILandmark, true> {
public:
    Landmark() = default;
    Landmark(const String& name, const Coordinates& coordinates);

    // A copy of the landmark's area; when that is empty, the rectangle of its display-box extra
    // info ("xq_display_box_relevant = ", else "xq_display_box = "), or the default rectangle.
    GeographicArea getGeographicArea() const;
    // The value after key of the first extra-info item that starts with key; the default string
    // when there is none, or when that item holds nothing after the key.
    String findExtraInfo(const String& key) const;
    using ApiObject<ILandmark, true>::ApiObject;
};

template <> struct ApiHandle<ILandmark> {
    using type = Landmark;
};

// A display box: longitude, latitude, longitude, latitude of two opposite corners in any order,
// split at spaces; missing numbers count as 0 and numbers after the fourth are ignored.
struct DisplayBoxCorners {
    double topLatitude = 0.0;
    double leftLongitude = 0.0;
    double bottomLatitude = 0.0;
    double rightLongitude = 0.0;
};
DisplayBoxCorners ParseDisplayBox(const String& text);

} // namespace qor
