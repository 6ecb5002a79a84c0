#pragma once
// An icon: a shared value identified by its uid (-1: no icon), rendered into the host's bitmaps.
#include <API/Geometry.h>
#include <API/Shared.h>

#include <utility>

namespace qor {

class IBitmap;
class IAdjustableBitmap;

class IIcon : public IShared {
public:
    virtual int GetType() const = 0;
    virtual int GetUid() const = 0;
    virtual int Assign(const IIcon& other) = 0;
    virtual int Render(IBitmap& bitmap) const = 0;
    // The extra render data is for icons that draw differently; by default it is ignored.
    virtual int Render(IAdjustableBitmap& bitmap, const void* data) const;
    virtual int Render(IBitmap& bitmap, const void* data) const { return (void)data, Render(bitmap); }
    virtual SizeType<int> GetSize() const = 0;
    // (x factor, y factor): the longer side's factor is the ratio of the sides, the other's 1.
    virtual std::pair<float, float> GetAspectRatio() const = 0;
    virtual bool IsValid() const { return GetUid() != -1; }
    virtual IIcon* Clone() const = 0;
    // Icons are equal by uid, whatever object holds them.
    virtual bool Equals(const IIcon& other) const { return GetUid() == other.GetUid(); }
};

} // namespace qor

#include <API/OpenGLContext.h>

namespace qor {

inline int IIcon::Render(IAdjustableBitmap& bitmap, const void* data) const
{
    return (void)data, Render(static_cast<IBitmap&>(bitmap));
}

} // namespace qor
