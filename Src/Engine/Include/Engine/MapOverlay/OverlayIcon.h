#pragma once
// One item of an overlay tile as its manager makes it: the interface the overlay items, the
// selection and the alarm service work through, with the defaults most items keep; and the base
// of a tile's line and area items.
#include <API/Geometry.h>
#include <API/List.h>
#include <API/Listener.h>
#include <API/OverlayItem.h>
#include <API/Parameter.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

namespace qor {
class IIcon;
class IParameter;
class IProgressListener;
class IString;
} // namespace qor
namespace qorImpl {
class IAlarmServiceCore;
}

class IOverlayManagerBase;

// An item's alarm directions: only the first count angles (degrees) are valid.
struct TOverlayDirections {
    float angle[2] = {0.0f, 0.0f};
    uint32 count = 0;
};

class IOverlayIcon : public pzAlloc {
public:
    // The alarm state kept by the alarm service.
    enum : uint32 {
        kAlarmedNow = 1u << 0,      // alarmed in the current check
        kAlarmedBefore = 1u << 1,   // alarmed in the previous check, not again yet
        kAlarmedOnce = 1u << 3,     // alarmed at some time
    };

    explicit IOverlayIcon(const pz::shared_ptr<IOverlayManagerBase>& manager) : m_manager(manager) {}
    virtual ~IOverlayIcon() = default;

    virtual int GetUid() const = 0;
    virtual qorImpl::CCoordinates GetPosition() const = 0;
    virtual pz::StringW GetName() const = 0;
    // The item's direction record, null when it has none.
    virtual const TOverlayDirections* GetDirections() const = 0;
    // Borrowed; null without an image.
    virtual const qor::IIcon* GetIcon() const = 0;
    // Metres.
    virtual uint32 GetImpactRadius() const = 0;
    virtual pz::StringW GetPreviewUrl(const qor::SizeType<int>& size) const = 0;
    virtual int GetPreviewData(qor::IString& out, qor::EPreviewDataType type) const = 0;
    virtual int GetPreviewData(qor::IList<qor::IParameter>& out) const = 0;
    virtual bool HasPreviewExtendedData() const { return false; }
    virtual int GetPreviewExtendedData(qor::IList<qor::IParameter>&, qor::Listener<qor::IProgressListener>) const
    {
        return -4;
    }
    virtual void CancelGetPreviewExtendedData(qor::Listener<qor::IProgressListener>) const {}
    virtual int GetCategoryId() const { return 0; }
    // Degrees either side of a direction within which the heading counts.
    virtual uint32 GetAlarmFOV(bool navigating) const { return (void)navigating, 45; }
    // The item's directions face the way it is seen from, against the course.
    virtual bool IsAlarmOppositeToGPS() const { return true; }
    virtual int GetPriority() const = 0;
    virtual bool IsAlarming() const { return false; }
    virtual void AlarmPassedOver(const qorImpl::IAlarmServiceCore&) {}

    uint32 m_flags = 0;
    pz::weak_ptr<IOverlayManagerBase> m_manager;
};

class IOverlayGeometry : public pzAlloc {
public:
    virtual ~IOverlayGeometry() = default;
};

using TOverlayGeometryList = pz::deque<pz::shared_ptr<IOverlayGeometry>>;
using TOverlayItemIconList = pz::deque<pz::shared_ptr<IOverlayIcon>>;
