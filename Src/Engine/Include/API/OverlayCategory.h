#pragma once
// One category of an online overlay, with its sub-categories read from the overlay's
// description, and its value handle OverlayCategory.
#include <API/ApiObject.h>
#include <API/List.h>

namespace qor {

class IIcon;
class IOverlayInfo;
class IString;

class IOverlayCategory : public IShared {
public:
    virtual int Assign(const IOverlayCategory& other) = 0;
    // Same uid and overlay uid; the name and icon do not count.
    virtual bool Equals(const IOverlayCategory& other) const = 0;
    virtual int GetUid() const = 0;
    virtual int GetOverlayUid() const = 0;
    // Borrowed from the category.
    virtual const IString& GetName() const = 0;
    virtual const IIcon& GetIcon() const = 0;
    // The sub-categories in a new list the caller releases; -4 without a description.
    virtual int GetSubCategories(IList<IOverlayCategory>*& out) const = 0;
    // The description of the owning overlay; null when none is known.
    virtual const IOverlayInfo* GetOverlayInfo() const = 0;
    virtual bool HasSubCategories() const = 0;
};

class OverlayCategory : public ApiObject<IOverlayCategory, true> {
public:
    OverlayCategory() = default;
    using ApiObject<IOverlayCategory, true>::ApiObject;
};

template <> struct ApiHandle<IOverlayCategory> {
    using type = OverlayCategory;
};

} // namespace qor
