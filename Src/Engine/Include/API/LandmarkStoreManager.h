#pragma once
// The SDK's landmark store manager as the API sees it.
// The SDK owns it for its whole life; the operations join with their subsystem, in slot order.
#include <API/Shared.h>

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
    virtual void onLandmarksUpdated(int storeId) { (void)storeId; }
    virtual void onLandmarkRemoved(int storeId, int landmarkId) { (void)storeId, (void)landmarkId; }
    virtual void onLandmarksRemoved(int storeId) { (void)storeId; }
    virtual void onCategoryCreated(int storeId, int categoryId) { (void)storeId, (void)categoryId; }
    virtual void onCategoryUpdated(int storeId, int categoryId) { (void)storeId, (void)categoryId; }
    virtual void onCategoryRemoved(int storeId, int categoryId) { (void)storeId, (void)categoryId; }
    virtual void onLandmarkStoreCreated(int storeId) { (void)storeId; }
    virtual void onLandmarkStoreRegistered(int storeId) { (void)storeId; }
    virtual void onLandmarkStoreRemoved(unsigned int storeId) { (void)storeId; }
    virtual void onBrowseSessionInvalidated(int storeId) { (void)storeId; }
};

class ILandmarkStoreManager : public ISdkOwner {
public:
    virtual ~ILandmarkStoreManager() = default;
};

} // namespace qor
