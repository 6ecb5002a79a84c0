#pragma once
// The SDK's landmark store manager as the API sees it.
// The SDK owns it for its whole life; the operations join with their subsystem, in slot order.
#include <API/LandmarkStore.h>
#include <API/List.h>
#include <API/Listener.h>
#include <API/Shared.h>
#include <API/String.h>

namespace qor {

// The kinds of landmark stores; a store's id carries its kind in bits 27 and up.
enum ELandmarkStoreType : int {
    LST_MapPois = 3,   // the read-only store over the map's points of interest
    LST_MapCities = 4, // the read-only store over the map's places
};

// Events of the landmark store manager; each has an empty default, so a listener overrides only
// what it needs. Ids are store, landmark and category ids.
class ILandmarkStoreListener {
public:
    virtual ~ILandmarkStoreListener() = default;
    virtual void onLandmarkCreated(int storeId, int landmarkId) { (void)storeId, (void)landmarkId; }
    virtual void onLandmarkUpdated(int storeId, int landmarkId) { (void)storeId, (void)landmarkId; }
    virtual void onLandmarksUpdated(int storeId, const List<int>& ids) { (void)storeId, (void)ids; }
    virtual void onLandmarkRemoved(int storeId, int landmarkId) { (void)storeId, (void)landmarkId; }
    virtual void onLandmarksRemoved(int storeId, const List<int>& ids) { (void)storeId, (void)ids; }
    virtual void onCategoryCreated(int storeId, int categoryId) { (void)storeId, (void)categoryId; }
    virtual void onCategoryUpdated(int storeId, int categoryId) { (void)storeId, (void)categoryId; }
    virtual void onCategoryRemoved(int storeId, int categoryId) { (void)storeId, (void)categoryId; }
    virtual void onLandmarkStoreCreated(int storeId) { (void)storeId; }
    virtual void onLandmarkStoreRegistered(int storeId) { (void)storeId; }
    virtual void onLandmarkStoreRemoved(unsigned int storeId) { (void)storeId; }
    virtual void onBrowseSessionInvalidated(int storeId, int sessionId) { (void)storeId, (void)sessionId; }
};

// The registered stores in ascending id order: user stores first, then the map's points of interest.
class ILandmarkStoreEnumerator {
public:
    virtual ~ILandmarkStoreEnumerator() = default;
    virtual int Count() const = 0;
    // -11 for an index outside 0..Count()-1.
    virtual int GetId(int index) const = 0;
    // Null for an index outside 0..Count()-1.
    virtual const IString* GetName(int index) const = 0;
};

// The order of the virtual operations is part of the interface: keep it.
class ILandmarkStoreManager : public ISdkOwner {
public:
    virtual ~ILandmarkStoreManager() = default;
    // A new user store: its id, or a negative result. A negative zoom level takes the store's default; a null folder
    // the landmarks folder of the writable application path.
    virtual int CreateLandmarkStore(const IString& name, int zoomLevel, const IString* folder) = 0;
    // The store file at path, renamed to name unless that is empty: its id, or a negative result.
    virtual int RegisterLandmarkStore(const IString& name, const IString& path) = 0;
    // Deletes a user store nobody borrows, with its file: 0, or a negative result.
    virtual int RemoveLandmarkStore(int storeId) = 0;
    virtual ILandmarkStoreEnumerator* Enumerator() = 0;
    virtual int GetLandmarkStoreType(int storeId) const = 0;
    // Lent until ReleaseLandmarkStore (or the store's Release); null for an unknown id.
    virtual ILandmarkStore* GetLandmarkStore(int storeId) = 0;
    virtual void ReleaseLandmarkStore(ILandmarkStore* store) = 0;
    // 0, or -14 when the listener cannot be kept.
    virtual int AddListener(Listener<ILandmarkStoreListener> listener) = 0;
    virtual void RemoveListener(Listener<ILandmarkStoreListener> listener) = 0;
    virtual int GetMapPoisLandmarkStoreId() const = 0;
    virtual int GetAddressLandmarkStoreId() const = 0;
    virtual int GetCitiesLandmarkStoreId() const = 0;
    virtual int Count() const = 0;
    virtual int GetId(int index) const = 0;
    virtual const IString* GetName(int index) const = 0;
};

} // namespace qor
