#pragma once
// A category of landmarks within one store: an id, a name, an icon and the store's id; and its
// value handle LandmarkCategory.
#include <API/ApiObject.h>
#include <API/Icon.h>
#include <API/String.h>

namespace qor {

// The order of the virtual operations is part of the interface: keep it.
class ILandmarkCategory : public IShared {
public:
    // Name, icon, id and store id from other's getters; 0.
    virtual int Assign(const ILandmarkCategory& other) = 0;
    // -1 for a category no store has taken.
    virtual int GetId() const = 0;
    virtual const IString& GetName() const = 0;
    virtual void SetName(const IString& name) = 0;
    virtual const IIcon& GetIcon() const = 0;
    // Keeps a clone of icon.
    virtual void SetIcon(const IIcon& icon) = 0;
    // -11 for a category of no store.
    virtual int GetLandmarkStoreId() const = 0;
};

class LandmarkCategory : public ApiObject<ILandmarkCategory, true> {
public:
    LandmarkCategory() = default;
    using ApiObject<ILandmarkCategory, true>::ApiObject;
};

template <> struct ApiHandle<ILandmarkCategory> {
    using type = LandmarkCategory;
};

} // namespace qor
