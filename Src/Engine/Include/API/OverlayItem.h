#pragma once
// One item of an overlay as the application sees it (a selected overlay symbol, a traffic event
// icon), and the same item with the distance at which it raised an alarm; with their handles.
#include <API/ApiObject.h>
#include <API/Coordinates.h>
#include <API/Geometry.h>
#include <API/List.h>
#include <API/Listener.h>
#include <API/Parameter.h>
#include <API/String.h>

namespace qor {

class IIcon;
class IOverlayInfo;
class IParameter;
class IProgressListener;

// The form of an item's preview text; its values come with the online overlay items.
enum EPreviewDataType : int {};

class IOverlayItem : public IShared {
public:
    virtual int Assign(const IOverlayItem& other) = 0;
    // Both hold the same overlay icon object (also both none); the uid does not count.
    virtual bool Equals(const IOverlayItem& other) const = 0;
    virtual int GetUid() const = 0;
    // The description of the owning overlay; null once its manager is gone.
    virtual const IOverlayInfo* GetOverlayInfo() const = 0;
    // Empty coordinates without an item.
    virtual Coordinates GetCoordinates() const = 0;
    virtual String GetName() const = 0;
    // Borrowed from the item; null without one.
    virtual const IIcon* GetIcon() const = 0;
    virtual String GetPreviewUrl(const SizeType<int>& size) const = 0;
    virtual int GetPreviewData(IString& out, EPreviewDataType type) const = 0;
    virtual int GetPreviewData(IList<IParameter>& out) const = 0;
    virtual bool HasPreviewExtendedData() const = 0;
    virtual int GetPreviewExtendedData(IList<IParameter>& out, Listener<IProgressListener> listener) const = 0;
    virtual void CancelGetPreviewExtendedData(Listener<IProgressListener> listener) const = 0;
    virtual int GetCategoryId() const = 0;
};

class OverlayItem : public ApiObject<IOverlayItem, true> {
public:
    OverlayItem() = default;
    using ApiObject<IOverlayItem, true>::ApiObject;
};

template <> struct ApiHandle<IOverlayItem> {
    using type = OverlayItem;
};

class IOverlayItemPosition : public IShared {
public:
    virtual int Assign(const IOverlayItemPosition& other) = 0;
    virtual const IOverlayItem& GetOverlayItem() const = 0;
    // Metres.
    virtual int GetDistance() const = 0;
};

class OverlayItemPosition : public ApiObject<IOverlayItemPosition, true> {
public:
    OverlayItemPosition() = default;
    using ApiObject<IOverlayItemPosition, true>::ApiObject;
};

template <> struct ApiHandle<IOverlayItemPosition> {
    using type = OverlayItemPosition;
};

} // namespace qor
