#pragma once
// The description of one online overlay: its id, name, icon, priority and categories.
#include <API/List.h>
#include <API/Shared.h>

namespace qor {

class IOverlayCategory;
class IIcon;
class IString;

class IOverlayInfo : public ISdkOwner {
public:
    virtual ~IOverlayInfo() = default;
    // The overlay id.
    virtual int GetUid() const = 0;
    // The overlay's name, owned by the description; null when it has none.
    virtual const IString* GetName() const { return nullptr; }
    // Owned by the description; null without one.
    virtual const IIcon* GetIcon() const { return nullptr; }
    virtual unsigned short GetPriority() const { return 0; }
    // The categories under parentUid (0: the top level) in a new list the caller releases;
    // 0 on success.
    virtual int GetCategories(IList<IOverlayCategory>*& out, int parentUid) const = 0;
    // The category of uid, not owned by the caller; 0 on success.
    virtual int GetCategory(IOverlayCategory*& out, int uid) const { return (void)uid, out = nullptr, -4; }
    virtual bool HasCategories(int parentUid) const = 0;
    // Metres around an item of the overlay within which it raises alarms.
    virtual unsigned int GetImpactRadius() const = 0;
    virtual IOverlayInfo* GetSocialReportsOverlayInfo() { return nullptr; }
    virtual const IOverlayInfo* GetSocialReportsOverlayInfo() const { return nullptr; }
    virtual IOverlayInfo* GetSocialLabelsOverlayInfo() { return nullptr; }
    virtual const IOverlayInfo* GetSocialLabelsOverlayInfo() const { return nullptr; }
};

} // namespace qor
