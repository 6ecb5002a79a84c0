#pragma once
// The image handle of the API: a shared icon, the icon database's icon of an id, or the default
// icon when there is none.
#include <API/ApiObject.h>
#include <API/Icon.h>
#include <API/List.h>

namespace qor {

// The SDK's icon database: the icons of the engine's resources by id.
class IIconDatabase : public ISdkOwner {
public:
    virtual ~IIconDatabase() = default;
    // A new icon (count 1, the caller's) and 0; -11 when there is no icon of that id, -15 for an
    // id of a kind the database does not hold, -14 when no icon can be made.
    virtual int GetIconById(IIcon*& out, unsigned id) const = 0;
};

class Image : public ApiObject<IIcon, true> {
public:
    Image() = default;
    // The database's icon of id, else the default icon. The database's result is recorded with
    // the API exception allowed.
    explicit Image(int id);
    using ApiObject<IIcon, true>::ApiObject;
};

template <> struct ApiHandle<IIcon> {
    using type = Image;
};

} // namespace qor
