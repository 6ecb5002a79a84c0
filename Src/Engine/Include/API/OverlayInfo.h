#pragma once
// Stand-in for the description of one online overlay until it lands here: only what the overlay
// collections, categories and managers ask of it. Its owner completes this file, in slot order.
#include <API/List.h>
#include <API/Shared.h>

namespace qor {

class IOverlayCategory;

class IOverlayInfo : public ISdkOwner {
public:
    virtual ~IOverlayInfo() = default;
    // The overlay id.
    virtual int GetUid() const = 0;
    // The categories under parentUid (0: the top level) in a new list the caller releases;
    // 0 on success.
    virtual int GetCategories(IList<IOverlayCategory>*& out, int parentUid) const = 0;
    virtual bool HasCategories(int parentUid) const = 0;
    // Metres around an item of the overlay within which it raises alarms.
    virtual unsigned int GetImpactRadius() const = 0;
};

} // namespace qor
